#include "console/windows/PXCheckListWindowController.h"

PXCheckListWindowController::PXCheckListWindowController(QWidget* parent) : QWidget(parent, Qt::Window) {}

PXCheckListWindowController::~PXCheckListWindowController() = default;

void PXCheckListWindowController::showWindow()
{
    show();
    raise();
}
