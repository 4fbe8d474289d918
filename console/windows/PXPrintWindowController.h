#pragma once
// Placeholder of the print window until it is built: the print commands make one, hand
// it the selected investigation result's path and run it with `run`.
#include <QWidget>

class PXPrintWindowController : public QWidget {
    Q_OBJECT
public:
    explicit PXPrintWindowController(QWidget* parent = nullptr);
    ~PXPrintWindowController() override;
    void setRSTFileName(const QString& path);
    // Runs the window application-modal through the dialog service.
    void run();
};
