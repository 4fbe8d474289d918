#include "console/windows/PXNewFileWindowController.h"

PXNewFileWindowController::PXNewFileWindowController(QWidget* parent) : QWidget(parent, Qt::Window) {}

PXNewFileWindowController::~PXNewFileWindowController() = default;

void PXNewFileWindowController::run() {}
