#include "console/windows/PXPreferenceWindowController.h"

PXPreferenceWindowController::PXPreferenceWindowController(QWidget* parent) : QWidget(parent, Qt::Window) {}

PXPreferenceWindowController::~PXPreferenceWindowController() = default;

void PXPreferenceWindowController::run() {}
