#pragma once
// The agent's main window class: the space bar asks a running inspection to stop by
// posting "progressStop" and does nothing else (the engine reports the run's end once
// it has really stopped). Every other key is ignored and not passed on. A space typed
// into a text field inside the window stays a space.
#include <QMainWindow>

class KeyDownWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit KeyDownWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // The space bar's action.
    void spaceBarPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
