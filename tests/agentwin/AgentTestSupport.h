#pragma once
// Test support of the agent's windows: the settings object without network, expected
// alerts, a fake engine whose run the test releases or stops, and a delegate made with
// test services.
#include "agent/InspectFixture.h"
#include "agent/PXInspectController.h"
#include "agent/windows/PXAppDelegate.h"
#include "data/PXUserDefaults.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/SectionFixture.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace agentwintest {

// The settings object, started once without an address-echo service.
using inspecttest::settings;

// An expected alert with its buttons (and style) checked.
inline platform::ui::ExpectedAlert alertWith(const QString& message, int answer, const QStringList& buttons,
                                             std::optional<platform::ui::AlertStyle> style = std::nullopt)
{
    platform::ui::ExpectedAlert e;
    e.message = message;
    e.answer = answer;
    e.buttons = buttons;
    e.style = style;
    return e;
}

// Turns the event loop until `done` answers true (or the hang guard fires).
using testtime::spinUntil;

// Writes a reference database from readable section text.
inline void writeDatabase(const QString& path, const QString& text)
{
    ASSERT_TRUE(fixture::writeFile(path, fixture::scrambleText(fixture::withCrLf(text)))) << path.toStdString();
}

inline void writeMainChecklist(const QString& version)
{
    writeDatabase(settings()->checkListFilePath(),
                  QStringLiteral("#HEADER_START\n%1\n#HEADER_END\n#CHECKLIST_START\n#CHECKLIST_END\n").arg(version));
}

// What a fake run does and saw. The test releases the run or posts "progressStop".
struct FakeRun {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    bool stopRequested = false;
    std::optional<QList<PXResultController>> result;
    std::optional<QString> path;

    std::atomic<int> started{0};
    std::atomic<int> returned{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> destroyedBeforeReturn{0};
    std::atomic<bool> holderRun{false};
    QStringList holders;               // written on the run thread before `started`
    std::optional<QStringList> files;  // the document list the run was given

    void release()
    {
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    }
};

class FakeEngine : public PXAppDelegateEngine {
public:
    FakeEngine(FakeRun* run, PXInspectControllerDelegate* delegate)
        : m_run(run), m_delegate(delegate), m_context(std::make_unique<QObject>())
    {
        platform::NotificationCenter::defaultCenter().addObserver(this, PXInspectController::kProgressStop, [run] {
            std::lock_guard lock(run->m);
            run->stopRequested = true;
            run->cv.notify_all();
        });
    }
    ~FakeEngine() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        if (m_entered && !m_left)
            ++m_run->destroyedBeforeReturn;
        ++m_run->destroyed;
    }
    void prepareRun() override { m_input = m_delegate->inspectRunInput(); }
    void loadProcess() override
    {
        if (m_input.isSelectedSearch && !m_input.selectedSearchArray.isEmpty())
            run(m_input.selectedSearchArray);
        else
            run(std::nullopt);
    }

private:
    // As the engine does: through a context that dies with it.
    void post(std::function<void()> f) { QMetaObject::invokeMethod(m_context.get(), std::move(f), Qt::QueuedConnection); }
    void run(const std::optional<QStringList>& holders)
    {
        m_entered = true;
        m_run->holderRun = holders.has_value();
        m_run->holders = holders.value_or(QStringList());
        m_run->files = m_input.files;
        PXInspectControllerDelegate* d = m_delegate;
        post([d] { d->didStartInspect(); });
        ++m_run->started;
        QList<PXResultController> partial;
        PXResultController r;
        r.setProduct(QStringLiteral("부분 결과"));
        partial << r;
        d->didUpdateInspectWithResult(partial);
        bool stopped;
        {
            std::unique_lock lock(m_run->m);
            m_run->cv.wait(lock, [this] { return m_run->released || m_run->stopRequested; });
            stopped = !m_run->released;
            m_run->released = false;
            m_run->stopRequested = false;
        }
        if (stopped) {
            post([d] { d->didFinishInspectWithResult(std::nullopt, std::nullopt); });
        } else {
            const auto result = m_run->result;
            const auto path = m_run->path;
            post([d, result, path] { d->didFinishInspectWithResult(result, path); });
        }
        ++m_run->returned;
        m_left = true;
    }

    FakeRun* m_run;
    PXInspectControllerDelegate* m_delegate;
    std::unique_ptr<QObject> m_context;
    PXInspectRunInput m_input;
    std::atomic<bool> m_entered{false};
    std::atomic<bool> m_left{false};
};

// What the test services recorded.
struct Recorded {
    QList<int> exits;
    int downloads = 0;
    int relaunches = 0;
};

// Services for a delegate under test: a fake engine, recorded exits, downloads and
// relaunches; the instance rule answers "go on" unless `realInstanceRule`.
inline PXAppDelegateServices testServices(FakeRun* run, Recorded* rec, bool realInstanceRule = false)
{
    PXAppDelegateServices s;
    s.makeEngine = [run](PXProcessProgress*, PXInspectControllerDelegate* d) {
        return std::unique_ptr<PXAppDelegateEngine>(new FakeEngine(run, d));
    };
    if (!realInstanceRule)
        s.launchCheck = [] { return platform::LaunchCheck::Go; };
    s.relaunch = [rec] {
        ++rec->relaunches;
        return true;
    };
    s.exit = [rec](int status) { rec->exits << status; };
    s.openDownloader = [rec] { ++rec->downloads; };
    return s;
}

} // namespace agentwintest
