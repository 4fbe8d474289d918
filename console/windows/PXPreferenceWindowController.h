#pragma once
// Placeholder of the preferences window until it is built: the preferences command
// makes it once, keeps it, and runs it with `run` on every call.
#include <QWidget>

class PXPreferenceWindowController : public QWidget {
    Q_OBJECT
public:
    explicit PXPreferenceWindowController(QWidget* parent = nullptr);
    ~PXPreferenceWindowController() override;
    // Runs the window application-modal through the dialog service.
    void run();
};
