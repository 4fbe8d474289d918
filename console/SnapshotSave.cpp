#include "console/SnapshotSave.h"

#include "data/FileHRF.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "platform/NativeName.h"
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace snapshotsave {

namespace {

struct Registry {
    QHash<QString, int> waiting;   // path -> saves waiting for it
    QList<QString> busy;           // paths being written
    QList<QEventLoop*> waiters;    // loops of those waiting saves
    int running = 0;               // saves running or waiting
    QSet<QString> declined;        // paths whose last save the person declined
    QList<QPair<QPointer<QObject>, std::function<void()>>> afterSaves;
};

// GUI thread only.
Registry& registry()
{
    static Registry r;
    return r;
}

std::mutex s_hookMutex;
std::function<void(const QString&)> s_hook;

QString keyOf(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

// What the worker and the GUI thread share of one save.
struct Shared {
    std::atomic<bool> ok{false};
    bool answered = false;          // GUI thread
    bool released = false;          // GUI thread: the path is free for the next save
    QEventLoop* loop = nullptr;     // GUI thread; null once the wait is over
    QString key;
    std::function<void()> after;    // GUI thread; run once, when the worker has answered
};

void finish(Shared& save)
{
    if (auto after = std::exchange(save.after, {}))
        after();
}

void release(Shared& save)
{
    if (std::exchange(save.released, true))
        return;
    Registry& r = registry();
    r.busy.removeOne(save.key);
    for (QEventLoop* w : std::as_const(r.waiters))
        w->quit();
}

// Counts a save on the GUI thread for as long as it runs or waits; the last one to
// end hands on what waited for it.
class Running {
public:
    Running() { ++registry().running; }
    ~Running()
    {
        Registry& r = registry();
        if (--r.running > 0)
            return;
        for (auto& [context, then] : std::exchange(r.afterSaves, {})) {
            if (context)
                QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

} // namespace

std::unique_ptr<FileRST> snapshotOf(const FileRST& rst)
{
    auto copy = std::make_unique<FileRST>();
    copy->setM_strFileName(rst.getFileName());
    copy->setSaveGuard(rst.saveGuard());
    copy->m_pHeader = rst.m_pHeader;
    copy->m_pBaseInfo = rst.m_pBaseInfo;
    copy->m_pUserInfo = rst.m_pUserInfo;
    copy->m_pSWList = rst.m_pSWList;
    copy->m_pPCHistory = rst.m_pPCHistory;
    return copy;
}

std::unique_ptr<FileTLS> snapshotOf(const FileTLS& tls)
{
    auto copy = std::make_unique<FileTLS>();
    copy->setM_strFileName(tls.getFileName());
    copy->setSaveGuard(tls.saveGuard());
    copy->m_pHeader = tls.m_pHeader;
    copy->m_pUserInfo = tls.m_pUserInfo;
    copy->m_pSWList = tls.m_pSWList;
    copy->m_pPCHistory = tls.m_pPCHistory;
    copy->m_pKeyList = tls.m_pKeyList;
    return copy;
}

std::unique_ptr<FileHRF> snapshotOf(const FileHRF& hrf)
{
    auto copy = std::make_unique<FileHRF>();
    copy->setM_strFileName(hrf.getFileName());
    copy->setSaveGuard(hrf.saveGuard());
    copy->m_pHeader = hrf.m_pHeader;
    copy->m_pUserInfo = hrf.m_pUserInfo;
    copy->m_pSWList = hrf.m_pSWList;
    return copy;
}

bool mayReplace(FileFramework::SaveGuard& guard, const QString& path, QWidget* parent)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return true; // no one to ask: the writer refuses another file on its own
    Registry& r = registry();
    const QString key = keyOf(path);
    r.declined.remove(key);
    // Only the document's own file; a file opened through a link is refused, not asked about.
    if (path != guard.knownPath)
        return true;
    platform::FileIdentity found;
    if (platform::fileAtName(guard.knownOrigin, &found) != platform::FileAtName::Another)
        return true;
    const int answer = platform::ui::dialogs().runAlert(platform::ui::replaceQuestion(platform::displayNativeName(QFileInfo(path).fileName())), parent);
    if (answer != platform::ui::kAlertFirstButtonReturn) {
        r.declined.insert(key);
        return false;
    }
    guard.knownOrigin.file = found;
    return true;
}

bool declined(const QString& path)
{
    return registry().declined.contains(keyOf(path));
}

bool run(const QString& path, std::function<bool()> write, std::function<bool()> before, std::function<void()> after)
{
    QCoreApplication* app = QCoreApplication::instance();
    const bool onGuiThread = app && QThread::currentThread() == app->thread();
    std::function<void(const QString&)> hook;
    {
        std::lock_guard lock(s_hookMutex);
        hook = s_hook;
    }
    auto body = [hook, path, write = std::move(write)] {
        if (hook)
            hook(path);
        return write();
    };
    if (!onGuiThread) {
        // Already off the GUI thread (or no application): a thread of its own all the same.
        if (before && !before())
            return false;
        bool ok = false;
        std::thread t([&] { ok = body(); });
        t.join();
        if (after)
            after();
        return ok;
    }

    const Running running;
    Registry& r = registry();
    const QString key = keyOf(path);
    while (r.busy.contains(key)) {
        QEventLoop wait;
        r.waiters.append(&wait);
        ++r.waiting[key];
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        if (--r.waiting[key] == 0)
            r.waiting.remove(key);
        r.waiters.removeOne(&wait);
    }
    r.busy.append(key);

    auto shared = std::make_shared<Shared>();
    shared->key = key;
    shared->after = std::move(after);
    if (before && !before()) {
        release(*shared);
        return false;
    }
    QEventLoop loop;
    shared->loop = &loop;
    std::thread worker([shared, body, app] {
        shared->ok.store(body());
        QMetaObject::invokeMethod(
            app,
            [shared] {
                shared->answered = true;
                finish(*shared);
                release(*shared);
                if (shared->loop)
                    shared->loop->quit();
            },
            Qt::QueuedConnection);
    });
    if (!shared->answered)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    shared->loop = nullptr;
    // Normally the worker has ended already; when the application quit ended the wait
    // early, this is where quitting joins it.
    worker.join();
    finish(*shared);
    release(*shared);
    return shared->ok.load();
}

int waitingFor(const QString& path)
{
    return registry().waiting.value(keyOf(path));
}

bool saving()
{
    return registry().running > 0;
}

void afterSaves(QObject* context, std::function<void()> then)
{
    if (!context || !then)
        return;
    Registry& r = registry();
    if (r.running > 0)
        r.afterSaves.append({QPointer<QObject>(context), std::move(then)});
    else
        QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
}

void setWriteHookForTesting(std::function<void(const QString& path)> hook)
{
    std::lock_guard lock(s_hookMutex);
    s_hook = std::move(hook);
}

} // namespace snapshotsave
