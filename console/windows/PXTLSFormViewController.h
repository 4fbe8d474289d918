#pragma once
// Placeholder of the merged-list form until the form itself is built: the entry point
// the document tabs use.
#include "console/windows/PXFormViewController.h"

class PXTLSFormViewController : public PXFormViewController {
    Q_OBJECT
public:
    // A form on the merged list at `filePath`.
    explicit PXTLSFormViewController(const QString& filePath, QWidget* parent = nullptr);
    ~PXTLSFormViewController() override;
};
