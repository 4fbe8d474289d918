#include "console/windows/PXRSTFormViewController.h"

#include "data/FileRST.h"

PXRSTFormViewController::PXRSTFormViewController(const std::optional<QString>& filePath, QWidget* parent)
    : PXFormViewController(parent)
{
    if (filePath)
        setFilePath(*filePath);
    else
        setNewFile(true);
}

PXRSTFormViewController::~PXRSTFormViewController() = default;

void PXRSTFormViewController::setRSTFile(std::unique_ptr<FileRST> result)
{
    (void)result;
}

QString PXRSTFormViewController::companyName() const
{
    return QString();
}

bool PXRSTFormViewController::canSave() const
{
    return PXFormViewController::canSave();
}
