#pragma once
// Drives real Qt dialogs from timers, the way a person would, and checks that a
// test leaves no window open.
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/QtPrinters.h"

namespace uitest {

// Once a visible top-level widget of type T appears, runs `act` on it (from the event
// loop, so inside whatever modal loop shows it). Gives up after `timeoutMs`.
template <typename T>
void whenShown(std::function<void(T*)> act, int timeoutMs = 10000)
{
    auto* timer = new QTimer(qApp);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, act = std::move(act)] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                timer->deleteLater();
                timer->stop();
                act(t);
                return;
            }
        }
        if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " was shown";
        }
    });
    timer->start(10);
}

// Runs `act` from the event loop once the current call has entered its loop.
inline void soon(std::function<void()> act)
{
    QTimer::singleShot(0, qApp, std::move(act));
}

// Every visible top-level widget, for the check that a test closed what it opened.
inline QStringList visibleTopLevels()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            names << QString::fromLatin1(w->metaObject()->className()) + u':' + w->objectName();
    }
    return names;
}

// The messages of the test failures `f` reports, intercepted.
inline std::vector<std::string> failuresOf(const std::function<void()>& f)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        f();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

class WidgetTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(visibleTopLevels().isEmpty()) << visibleTopLevels().join(u' ').toStdString();
        // Deferred deletes of closed windows, so the next test starts clean.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace uitest
