#include "console/windows/PXTLSFormViewController.h"

PXTLSFormViewController::PXTLSFormViewController(const QString& filePath, QWidget* parent)
    : PXFormViewController(parent)
{
    setFilePath(filePath);
}

PXTLSFormViewController::~PXTLSFormViewController() = default;
