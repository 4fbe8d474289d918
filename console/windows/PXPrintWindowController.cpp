#include "console/windows/PXPrintWindowController.h"

PXPrintWindowController::PXPrintWindowController(QWidget* parent) : QWidget(parent, Qt::Window) {}

PXPrintWindowController::~PXPrintWindowController() = default;

void PXPrintWindowController::setRSTFileName(const QString& path)
{
    (void)path;
}

void PXPrintWindowController::run() {}
