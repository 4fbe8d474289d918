#pragma once
// Answers what the console asks around its merge command when no person is there (the
// merge benchmark and the picture taker): the package question goes on without
// packaging, every save panel names `savePath`, alerts and sheets get their first
// button, modal windows are closed at once.
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace benchconsole {

// Turns the event loop until `done` answers true; false after `ms`.
inline bool spinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

class MergeCommandDialogs : public platform::ui::DialogService {
public:
    explicit MergeCommandDialogs(QString savePath) : m_savePath(std::move(savePath)) {}

    int runAlert(const platform::ui::Alert& alert, QWidget*) override
    {
        messages << alert.message + alert.informativeText;
        if (alert.message.startsWith(QStringLiteral("패키지 파일이 없습니다")))
            return platform::ui::kAlertSecondButtonReturn;
        return platform::ui::kAlertFirstButtonReturn;
    }
    void beginSheet(const platform::ui::Alert& alert, QWidget* parent, std::function<void(int)> completion) override
    {
        messages << alert.message + alert.informativeText;
        QTimer::singleShot(0, parent, [completion] { completion(platform::ui::kAlertFirstButtonReturn); });
    }
    QStringList runOpenPanel(const platform::ui::OpenPanel&, QWidget*) override { return {}; }
    QString runSavePanel(const platform::ui::SavePanel&, QWidget*) override { return m_savePath; }
    void beginSavePanel(const platform::ui::SavePanel&, QWidget* parent,
                        std::function<void(const QString&)> completion) override
    {
        QTimer::singleShot(0, parent, [completion, path = m_savePath] { completion(path); });
    }
    int runModalWindow(QWidget* window, int closeAnswer) override
    {
        window->hide();
        return closeAnswer;
    }
    void stopModal(QWidget* window, int) override
    {
        if (window)
            window->hide();
    }

    // Every alert and sheet shown: message and informative text.
    QStringList messages;

private:
    QString m_savePath;
};

} // namespace benchconsole
