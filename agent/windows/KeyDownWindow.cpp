#include "agent/windows/KeyDownWindow.h"

#include "agent/PXInspectController.h"
#include "platform/NotificationCenter.h"

#include <QKeyEvent>
#include <QShortcut>

KeyDownWindow::KeyDownWindow(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    // A shortcut, so the space bar reaches the window even while a button has the focus
    // (a button would take it as a click); a text field keeps its spaces.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    space->setContext(Qt::WindowShortcut);
    connect(space, &QShortcut::activated, this, &KeyDownWindow::spaceBarPressed);
}

void KeyDownWindow::spaceBarPressed()
{
    // Only asks: the run's end is reported by the engine once it has really stopped.
    platform::NotificationCenter::defaultCenter().post(PXInspectController::kProgressStop);
}

void KeyDownWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->text() == QLatin1String(" "))
        spaceBarPressed();
    event->accept();
}
