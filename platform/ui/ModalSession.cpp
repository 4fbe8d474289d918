#include "platform/ui/ModalSession.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace platform::ui {

namespace {

QList<ModalSession*> g_runs; // innermost last

// The button Return presses in `window`, as a dialog would: the push button that has
// the focus, else the window's default button; only a shown, enabled one.
QPushButton* returnButton(QWidget* window)
{
    auto usable = [window](QPushButton* b) { return b && b->window() == window && b->isVisible() && b->isEnabled(); };
    if (auto* focused = qobject_cast<QPushButton*>(window->focusWidget()); usable(focused))
        return focused;
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (b->isDefault() && usable(b))
            return b;
    }
    return nullptr;
}

} // namespace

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
        // Reaches the window only when no child took the key. A dialog rejects itself
        // and presses its own default button.
        auto* key = static_cast<QKeyEvent*>(event);
        if (qobject_cast<QDialog*>(m_window.data()))
            break;
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            m_window->close();
            return true;
        }
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (QPushButton* button = returnButton(m_window)) {
                button->click();
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace platform::ui
