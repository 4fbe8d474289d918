#include "console/windows/PXHRFFormViewController.h"

#include "data/FileHRF.h"

PXHRFFormViewController::PXHRFFormViewController(const QString& filePath, QWidget* parent)
    : PXFormViewController(parent)
{
    setFilePath(filePath);
}

PXHRFFormViewController::PXHRFFormViewController(const QString& computerName, const QString& companyName,
                                                 const QString& userName, const QString& pcType, QWidget* parent)
    : PXFormViewController(parent)
{
    (void)computerName, (void)companyName, (void)userName, (void)pcType;
    setNewFile(true);
}

PXHRFFormViewController::~PXHRFFormViewController() = default;

FileHRF* PXHRFFormViewController::hrf() const
{
    return nullptr;
}
