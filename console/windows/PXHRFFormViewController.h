#pragma once
// Placeholder of the per-PC result form until the form itself is built: the entry
// points the document tabs use.
#include "console/windows/PXFormViewController.h"

class FileHRF;

class PXHRFFormViewController : public PXFormViewController {
    Q_OBJECT
public:
    // A form on the per-PC result at `filePath`.
    explicit PXHRFFormViewController(const QString& filePath, QWidget* parent = nullptr);
    // A new per-PC document with these values.
    PXHRFFormViewController(const QString& computerName, const QString& companyName, const QString& userName,
                            const QString& pcType, QWidget* parent = nullptr);
    ~PXHRFFormViewController() override;

    // The document's per-PC result (for the default file name); null while none is held.
    FileHRF* hrf() const;
};
