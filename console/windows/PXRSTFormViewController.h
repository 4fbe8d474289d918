#pragma once
// Placeholder of the investigation-result form until the form itself is built: the
// entry points the document tabs and the save commands use.
#include "console/windows/PXFormViewController.h"

#include <memory>
#include <optional>

class FileRST;

class PXRSTFormViewController : public PXFormViewController {
    Q_OBJECT
public:
    // A form on the investigation result at `filePath`; none: a new, empty result.
    explicit PXRSTFormViewController(const std::optional<QString>& filePath, QWidget* parent = nullptr);
    ~PXRSTFormViewController() override;

    // A new document's investigation result; null keeps the empty one the form made.
    void setRSTFile(std::unique_ptr<FileRST> result);
    // The text of the company-name field (for the default file name).
    QString companyName() const;
    // The base-information check (with its own alerts).
    bool canSave() const override;
};
