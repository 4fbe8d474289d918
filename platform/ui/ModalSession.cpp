#include "platform/ui/ModalSession.h"

#include <QDialog>
#include <QKeyEvent>

namespace platform::ui {

namespace {
QList<ModalSession*> g_runs; // innermost last
}

ModalSession::ModalSession(QWidget* window, int closeAnswer, std::function<void()> onEnd)
    : m_window(window), m_closeAnswer(closeAnswer), m_answer(closeAnswer), m_onEnd(std::move(onEnd))
{
    g_runs.append(this);
    if (!window) {
        finish(closeAnswer);
        return;
    }
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this] { finish(m_closeAnswer); });
}

ModalSession::~ModalSession()
{
    g_runs.removeOne(this);
    if (m_window)
        m_window->removeEventFilter(this);
}

void ModalSession::stop(int answer)
{
    if (m_finished)
        return;
    finish(answer);
    if (m_window)
        m_window->hide();
}

bool ModalSession::stopRun(QWidget* window, int answer)
{
    for (qsizetype i = g_runs.size() - 1; i >= 0; --i) {
        if (!window || g_runs[i]->window() == window) {
            g_runs[i]->stop(answer);
            return true;
        }
    }
    return false;
}

void ModalSession::finish(int answer)
{
    if (m_finished)
        return;
    m_finished = true;
    m_answer = answer;
    if (m_onEnd)
        m_onEnd();
}

bool ModalSession::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || m_finished)
        return false;
    switch (event->type()) {
    case QEvent::Hide:
        // A spontaneous hide is the window system minimising the window, not a way out.
        if (!event->spontaneous())
            finish(m_closeAnswer);
        break;
    case QEvent::KeyPress: {
        // Reaches the window only when no child took the key. A dialog rejects itself.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier
            && !qobject_cast<QDialog*>(m_window.data())) {
            m_window->close();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace platform::ui
