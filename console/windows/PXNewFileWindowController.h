#pragma once
// Placeholder of the new-document chooser until it is built: the application delegate's
// new-document command makes one and runs it with `run`.
#include <QWidget>

class PXNewFileWindowController : public QWidget {
    Q_OBJECT
public:
    explicit PXNewFileWindowController(QWidget* parent = nullptr);
    ~PXNewFileWindowController() override;
    // Runs the chooser application-modal through the dialog service; what follows a
    // choice (a new tab, or the user-input dialog) happens before it returns.
    void run();
};
