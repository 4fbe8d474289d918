#include "console/windows/PXInputUserWindowController.h"

PXInputUserWindowController::PXInputUserWindowController(QWidget* parent) : QWidget(parent, Qt::Window) {}

PXInputUserWindowController::PXInputUserWindowController(const QString& computerName, const QString& companyName,
                                                         const QString& userName, const QString& pcType,
                                                         QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    (void)computerName, (void)companyName, (void)userName, (void)pcType;
}

PXInputUserWindowController::~PXInputUserWindowController() = default;

void PXInputUserWindowController::run() {}
