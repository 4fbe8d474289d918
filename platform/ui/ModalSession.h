#pragma once
// One application-modal run of a window: watches every way the window can go away
// and keeps the answer of the first one. Both dialog services build their runs on it;
// the runs of the process form one stack, so stopModal() finds a run whatever
// service started it. GUI thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace platform::ui {

class ModalSession : public QObject {
public:
    // `onEnd` runs once, when the run ends (closed, hidden, deleted or stopped).
    ModalSession(QWidget* window, int closeAnswer, std::function<void()> onEnd);
    ~ModalSession() override;
    ModalSession(const ModalSession&) = delete;
    ModalSession& operator=(const ModalSession&) = delete;

    QWidget* window() const { return m_window; }
    bool isFinished() const { return m_finished; }
    int answer() const { return m_answer; }
    // Ends the run with `answer` and hides the window; no effect once ended.
    void stop(int answer);
    // Stops the innermost run of `window` (nullptr: the innermost run); false when
    // there is none.
    static bool stopRun(QWidget* window, int answer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(int answer);

    QPointer<QWidget> m_window;
    int m_closeAnswer;
    int m_answer;
    bool m_finished = false;
    std::function<void()> m_onEnd;
};

} // namespace platform::ui
