/*
 * A run walks the selected volumes for application bundles and fonts while the reference databases
 * open on a helper thread, matches the finds against them and writes the rows to a result file.
 * Control goes from startInspect through createHrfFile to mainBranch or documentBranch, where a
 * Pass gathers rows, records and export lines. The branch returns an Ending, which is reported
 * once its workers are gone. m_isRunning is the stop flag shared by all steps: true asks the run
 * to stop, and pollStop clears it. End reports are queued to the main thread, while row updates
 * reach the delegate directly from the pass.
 */
#include "agent/PXInspectController.h"

#include "agent/BundlePrefetch.h"
#include "agent/InspectIndex.h"
#include "data/CommonLib.h"
#include "data/FieldText.h"
#include "data/FileCheckList.h"
#include "data/FileExe.h"
#include "data/FileFilter.h"
#include "data/FileFontList.h"
#include "data/FileHRF.h"
#include "data/FilePackage.h"
#include "data/Logger.h"
#include "data/PXUserDefaults.h"
#include "docfonts/FontApi.h"
#include "platform/Clock.h"
#include "platform/FileDigest.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/NoFollowFile.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsDomain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkInterface>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

using platform::MetadataItem;
using platform::MetadataPredicate;

const QString PXInspectController::kProgressStop = QStringLiteral("progressStop");
const QString PXInspectController::kHandOverSuite = QStringLiteral("kr.co.scrutor.Kivo.handover");

namespace {

const QString kTab = QStringLiteral("\t");
const QString kDash = QStringLiteral("-");
const QString kApple = QStringLiteral("Apple, Inc");
const QString kFirstGrade = QStringLiteral("1단계");

// Guards the list the current query hands over.
std::mutex g_queryMutex;

// The emptiness test follows the cleaning, so a value that cleans to nothing also becomes "-" and
// its column is not left blank.
QString orDash(const QString& value)
{
    const QString clean = cleanField(value);
    return clean.isEmpty() ? kDash : clean;
}

QString orDash(const std::optional<QString>& value)
{
    return value ? orDash(*value) : kDash;
}

QString dayText(const QDateTime& when)
{
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

// Gives local midnight of that day, the counterpart of dayText, which also works in local time.
// The time of day is lost on a round trip.
std::optional<QDateTime> dateOfDayText(const QString& text)
{
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    return QDateTime(day, QTime(0, 0));
}

// The first of the dates that is present, as a day text; today when none is.
QString firstDay(std::initializer_list<std::optional<QDateTime>> dates)
{
    // A present but invalid date is passed over like an absent one, so it cannot turn into an
    // empty day text.
    for (const auto& d : dates) {
        if (d && d->isValid())
            return dayText(*d);
    }
    return dayText(platform::Clock::now());
}

std::optional<QString> settingText(const QString& key)
{
    return PXUserDefaults::standardUserDefaults()->stringForKey(key);
}

bool isOne(const std::optional<QString>& text)
{
    // An absent setting counts as off, as does every text other than exactly "1".
    return text && *text == QLatin1String("1");
}

// The creation date of a file as the data layer reads it (birth time, seconds).
std::optional<QDateTime> fileCreationDate(const QString& path)
{
    return CommonLib::getDateFromString(CommonLib::getFileCreateDate2(path));
}

// Names a file independently of the path that led to it. Inode numbers repeat between file
// systems, so the device has to be part of the identity.
struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};

// QSet finds this by argument type. It must hash just the fields that operator== compares.
size_t qHash(const FileId& id, size_t seed = 0)
{
    return qHashMulti(seed, quint64(id.dev), quint64(id.ino));
}

std::optional<FileId> fileIdOf(const QString& path)
{
    struct stat st {};
    // lstat does not follow a symbolic link, so a link has an identity of its own and is not taken
    // for the file it points to.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// Text decoded strictly; absent when the bytes are not valid in that encoding.
std::optional<QString> decodeStrict(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    // Without state between calls, a sequence cut off at the end of the bytes counts as an error
    // instead of being kept for a next call.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Reads a document whole: a regular file (opened without blocking), at most
// the document limit. Absent, with a log line, otherwise.
std::optional<QByteArray> readDocument(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Opening a named pipe for reading would otherwise wait for a writer; with O_NONBLOCK the open
    // returns and the file type check below turns the pipe away.
    platform::UniqueFd fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid()) {
        qCWarning(lcAgent).noquote() << PX_WHERE(QStringLiteral("document does not open: %1").arg(platform::loggedFile(path)));
        return std::nullopt;
    }
    struct stat st {};
    // The check uses the open descriptor, not the path, so type and size belong to the very file
    // that is read afterwards.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        qCWarning(lcAgent).noquote() << PX_WHERE(QStringLiteral("not a regular file: %1").arg(platform::loggedFile(path)));
        return std::nullopt;
    }
    if (st.st_size > PXInspectController::kMaxDocumentSize) {
        qCWarning(lcAgent).noquote()
            << PX_WHERE(QStringLiteral("document larger than 512 MiB skipped: %1 (%2 bytes)")
                            .arg(platform::loggedFile(path))
                            .arg(qint64(st.st_size)));
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = platform::readWhole(fd.get(), PXInspectController::kMaxDocumentSize);
    // A length other than the one fstat gave means the file changed while it was read or the read
    // ended early; a partial document is not handed on.
    if (!bytes || bytes->size() != st.st_size) {
        qCWarning(lcAgent).noquote() << PX_WHERE(QStringLiteral("fail to read: %1").arg(platform::loggedFile(path)));
        return std::nullopt;
    }
    return bytes;
}

// One font item of the font loop: a query item or an entry of the user's font folder.
struct FontItem {
    QString name;
    QString path;
    std::optional<QDateTime> created;
    std::optional<QDateTime> lastUsed;
};

} // namespace

// Length in bytes of a UTF-16 text up to its first zero unit, which is not counted. The bytes 41
// 00 42 00 00 00 give 4. Only pairs at even offsets are tested, so the zero half of a unit does
// not end the text; the buffer must hold a zero unit, since nothing else stops the loop.
uint32_t g_fnWLen(const char* buffer)
{
    uint32_t n = 0;
    while (buffer[n] != 0 || buffer[n + 1] != 0)
        n += 2;
    return n;
}

// ---- construction -------------------------------------------------------------------

PXInspectController::PXInspectController() : m_mainContext(std::make_unique<QObject>())
{
    // Queued calls run on the thread their context object lives on. Moving it to the application's
    // thread makes postToMain work even if the controller was created elsewhere; without an
    // application object it stays where it is.
    if (QCoreApplication* app = QCoreApplication::instance())
        m_mainContext->moveToThread(app->thread());
}


// The call is queued even when made on the main thread, so the work runs after the caller has
// returned to the event loop. Work still queued when the context object is destroyed is dropped.
void PXInspectController::postToMain(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_mainContext.get(), std::move(work), Qt::QueuedConnection);
}

QList<MetadataItem> PXInspectController::terminteTempArray() const
{
    // The list is copied while the lock is held, so the caller's copy does not change under a
    // query that finishes meanwhile.
    std::lock_guard lock(g_queryMutex);
    return m_terminteTempArray;
}

void PXInspectController::setTerminteTempArray(const QList<MetadataItem>& items)
{
    std::lock_guard lock(g_queryMutex);
    m_terminteTempArray = items;
}

QList<MetadataItem> PXInspectController::terminateTempFontArray() const
{
    return m_terminateTempFontArray;
}

void PXInspectController::setTerminateTempFontArray(const QList<MetadataItem>& items)
{
    m_terminateTempFontArray = items;
}

// ---- stop handling --------------------------------------------------------------------

void PXInspectController::observeStop()
{
    // The registration is made under this object's address, by which forgetStop removes it.
    platform::NotificationCenter::defaultCenter().addObserver(this, kProgressStop, [this] { stopMessage(); });
}

void PXInspectController::forgetStop()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Turns a stop notice into the flag that the run polls. It does not wait for the run: the alert is
// queued at once, and the run ends at its next check.
void PXInspectController::stopMessage()
{
    // Despite the member's name, true here means that a stop is requested.
    m_isRunning.store(true);
    // Once per request: further notices are not observed any more.
    forgetStop();
    PXInspectControllerDelegate* delegate = m_delegate;
    if (delegate) {
        postToMain([delegate] {
            delegate->showAlert(QStringLiteral("점검을 중단하였습니다."),
                                PXInspectControllerDelegate::AlertStyle::Modal, {});
        });
    }
}

// Reading a request also uses it up: the next call answers false. A caller that gets true must
// therefore end the run itself and pass the answer up, or the request is lost.
bool PXInspectController::pollStop()
{
    if (!m_isRunning.load())
        return false;
    m_isRunning.store(false);
    return true;
}

void PXInspectController::stoppedDuringQuery(std::future<std::unique_ptr<References>>& references)
{
    // An unfinished walk is never taken as an empty result: the run ends as stopped,
    // reported once the databases opened alongside are no longer being read.
    if (references.valid())
        references.wait();
    // No pollStop took the request on this path, so the flag is cleared here.
    m_isRunning.store(false);
    endStopped();
}

// Ends a stopped run. The two absent values tell the delegate that there is neither a result list
// nor a file.
void PXInspectController::endStopped()
{
    qCInfo(lcAgent).noquote() << QStringLiteral("inspection stopped; no result file written");
    forgetStop();
    reportEnd([](PXInspectControllerDelegate* delegate) { delegate->didFinishInspectWithResult(std::nullopt, std::nullopt); });
}

// Shared last step of every run. The run thread is joined on the main thread before the delegate
// hears anything, so a delegate that starts a new run from its report finds m_runThread free
// again. Without a delegate nothing is queued, and the thread stays joinable until the destructor.
void PXInspectController::reportEnd(std::function<void(PXInspectControllerDelegate*)> report)
{
    PXInspectControllerDelegate* delegate = m_delegate;
    if (!delegate)
        return;
    postToMain([this, delegate, report = std::move(report)] {
        // The run thread's last act was queuing this: it ends at once.
        if (m_runThread.joinable() && m_runThread.get_id() != std::this_thread::get_id())
            m_runThread.join();
        // The search information is cleared before the report, because the report may show an
        // alert or terminate the application.
        delegate->clearSearchInfo();
        report(delegate);
    });
}

// ---- starting a run ---------------------------------------------------------------------

void PXInspectController::prepareRun()
{
    // The input is fetched once, on the starting thread, before the run thread exists. The run
    // then reads its own copy and need not ask the delegate across threads.
    m_runInput = m_delegate ? m_delegate->inspectRunInput() : PXInspectRunInput{};
}

void PXInspectController::startRunThread()
{
    // A thread that has finished but is not joined still counts as joinable, so a new run can
    // start only after reportEnd has joined the last one.
    if (m_runThread.joinable())
        return;
    prepareRun();
    m_runThread = std::thread([this] { loadProcess(); });
}

// Body of the run thread. A run limited to chosen companies needs both the switch and a non-empty
// list; if either is missing, the general run is done.
void PXInspectController::loadProcess()
{
    if (m_runInput.isSelectedSearch && !m_runInput.selectedSearchArray.isEmpty())
        startInspect(QString(), m_runInput.selectedSearchArray);
    else
        startInspect(QString());
}

// ---- queries ------------------------------------------------------------------------

bool PXInspectController::scopeCovers(const QString& scope, const QString& path)
{
    // An empty scope covers nothing. Without this exit its comparison would accept each path that
    // begins with a slash.
    if (scope.isEmpty())
        return false;
    QString s = scope;
    // Trailing slashes go, but a lone "/" stays, as the root case below needs it.
    while (s.size() > 1 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    // The root needs its own rule: the general one would look for a second slash right after the
    // first.
    if (s == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // "/Volumes/A" covers "/Volumes/A/x" but not "/Volumes/AB". Reading the character at s.size()
    // stays in range, because a path that starts with s and is not equal to it must be longer.
    return path == s || (path.startsWith(s) && path.at(s.size()) == QLatin1Char('/'));
}

// A walk from "/" also enters other mounted volumes. This drops what lies on them unless another
// scope asks for it: with scopes "/" and "/Volumes/A", an item on "/Volumes/A" stays and one on
// "/Volumes/B" goes. Items keep their order.
QList<MetadataItem> PXInspectController::filterRootSearch(const QList<MetadataItem>& items, const QStringList& scopes,
                                                          const QString& rootScope, const QStringList& mountPoints)
{
    QStringList others;
    for (const QString& s : scopes) {
        if (s != rootScope)
            others << s;
    }
    QStringList foreignMounts;
    for (const QString& m : mountPoints) {
        // The root mount is left out, since it covers every absolute path and would make each item
        // count as lying elsewhere.
        if (m != QLatin1String("/") && !m.isEmpty())
            foreignMounts << m;
    }
    QList<MetadataItem> kept;
    kept.reserve(items.size());
    for (const MetadataItem& item : items) {
        const bool elsewhere = std::any_of(foreignMounts.begin(), foreignMounts.end(),
                                           [&](const QString& m) { return scopeCovers(m, item.path); });
        const bool inScope = std::any_of(others.begin(), others.end(),
                                         [&](const QString& s) { return scopeCovers(s, item.path); });
        if (!elsewhere || inScope)
            kept.append(item);
    }
    return kept;
}

// Puts the results where runQuery picks them up; both sides take the same lock.
void PXInspectController::queryDidFinishGathering(const platform::MetadataQuery& query)
{
    std::lock_guard lock(g_queryMutex);
    m_terminteTempArray = query.results();
}

// Common path of all queries. An absent answer means that the walk did not finish, an empty list
// that it finished and found nothing; callers must keep the two apart, because only the first ends
// the run. A scope equal to rootScope is widened to the whole start-up volume, and the result is
// then filtered by mount point.
std::optional<QList<MetadataItem>> PXInspectController::runQuery(const QStringList& scopes,
                                                                 const QList<MetadataPredicate>& predicates,
                                                                 const QString& rootScope)
{
    const bool rootSearch = scopes.contains(rootScope);
    QStringList walked = scopes;
    if (rootSearch) {
        // The whole start-up volume, then the other scopes for what lies elsewhere.
        walked.removeAll(rootScope);
        walked.prepend(QStringLiteral("/"));
    }
    // The query gets the address of the stop flag, so a request can reach it in the middle of a
    // walk.
    platform::MetadataQuery query(walked, predicates, &m_isRunning);
    queryDidStartGathering();
    if (m_queryHook)
        m_queryHook(walked);
    query.start();
    if (query.waitForFinished() != platform::MetadataQuery::State::Finished)
        return std::nullopt;
    queryDidFinishGathering(query);

    QList<MetadataItem> items;
    {
        std::lock_guard lock(g_queryMutex);
        // The swap takes the results and leaves the shared list empty, so nothing of this query is
        // left for the next one.
        items.swap(m_terminteTempArray);
    }
    if (!rootSearch)
        return items;
    QStringList mounts;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        mounts << volume.rootPath();
    QStringList others = scopes;
    others.removeAll(rootScope);
    // The filter is given "/" as its root even if rootScope was a folder, because the walk itself
    // was started from "/".
    return filterRootSearch(items, QStringList{QStringLiteral("/")} + others, QStringLiteral("/"), mounts);
}

std::optional<QList<MetadataItem>> PXInspectController::doAQueryWithScopes_format(
    const QStringList& scopes, const QList<MetadataPredicate>& predicates)
{
    return runQuery(scopes, predicates, QStringLiteral("/"));
}

std::optional<QList<MetadataItem>> PXInspectController::doAppQueryWithScopes(const QStringList& scopes)
{
    return doAQueryWithScopes_format(scopes, {MetadataPredicate::applicationBundles()});
}

std::optional<QList<MetadataItem>> PXInspectController::doAQueryWithScopes_extension(const QStringList& scopes,
                                                                                    const QString& extension)
{
    return doAQueryWithScopes_format(scopes, {MetadataPredicate::extension(extension)});
}

std::optional<QList<MetadataItem>> PXInspectController::doAQueryWithScopes2_format(
    const QStringList& scopes, const QList<MetadataPredicate>& predicates)
{
    // Here the user's font folder takes the role of the root scope: if it is among the scopes, the
    // whole start-up volume is walked.
    return runQuery(scopes, predicates, userFontFolder());
}

std::optional<QList<MetadataItem>> PXInspectController::doAQueryWithScopes2_extension(const QStringList& scopes,
                                                                                     const QString& extension)
{
    return doAQueryWithScopes2_format(scopes, {MetadataPredicate::extension(extension)});
}

QString PXInspectController::userFontFolder()
{
    return platform::dataHomePath() + QStringLiteral("/fonts");
}

// The reference databases a pass reads. They do not depend on what the walk finds, so
// a run opens them on a helper thread while it walks.
struct PXInspectController::References {
    FilePackage packages;
    bool packagesOpened = false;
    FileUserCheckList user;
    bool userOpened = false;
    FileCheckList main;
    bool mainOpened = false;
    FileFilter filter;
    bool filterOpened = false;
    FileFontList fonts;
    bool fontsOpened = false;

    // Opens what the run will need and notes for each database whether that worked; a failure is
    // judged later by the branch. The filter is tried only after the main checklist has opened,
    // since the application loop does not start without that checklist. The flags for skipped
    // databases stay false.
    static std::unique_ptr<References> load(bool forApplications, bool forFonts)
    {
        PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
        auto r = std::make_unique<References>();
        r->packagesOpened = r->packages.openWithFileName(settings->windowPackageFilePath(), true);
        r->userOpened = r->user.openWithFileName(settings->userCheckListFilePath(), true);
        if (forApplications) {
            r->mainOpened = r->main.openWithFileName(settings->checkListFilePath(), true);
            if (r->mainOpened)
                r->filterOpened = r->filter.openWithFileName(settings->filterFilePath(), true);
        }
        if (forFonts)
            r->fontsOpened = r->fonts.openWithFileName(settings->fontListFilePath(), true);
        return r;
    }
};

namespace {

// Appends the examined paths to the inspection log on a thread of its own, in the
// order given, so the pass does not wait for the log file.
class OrderedLog {
public:
    OrderedLog() : m_thread([this] { run(); }) {}
    // Closing does not throw queued paths away: run() leaves its loop only with an empty queue, so
    // the join waits until the last path is written.
    ~OrderedLog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    void append(const QString& path)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(path);
        }
        m_changed.notify_all();
    }
    // Returns when every path given so far is in the log.
    void drain()
    {
        std::unique_lock lock(m_mutex);
        // An empty queue is not enough. run() takes a path out before writing it, and m_writing
        // covers that gap.
        m_changed.wait(lock, [this] { return m_queue.empty() && !m_writing; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // One condition serves both directions, append to writer and writer to drain; each
            // waiter tests its own predicate again after waking.
            m_changed.wait(lock, [this] { return m_closing || !m_queue.empty(); });
            if (m_queue.empty())
                return; // closing, nothing left
            const QString path = std::move(m_queue.front());
            m_queue.pop_front();
            m_writing = true;
            // The lock is released for the write, so append() waits for the queue only and not for
            // the log file.
            lock.unlock();
            Logger::sharedInstance()->appendFilePath(path);
            lock.lock();
            m_writing = false;
            // Wakes drain(), which may be waiting for this very path.
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QString> m_queue;
    bool m_writing = false;
    bool m_closing = false;
    // Declared last, so the mutex, the condition, the queue and the flags exist before the thread
    // starts to use them.
    std::thread m_thread;
};

} // namespace

// ---- run start ----------------------------------------------------------------------

void PXInspectController::runStart()
{
    // Shared opening of both kinds of run: opens the log, announces the start and resets the state
    // left by the run before. It must come before the first query, because the queries watch the
    // stop flag that is reset here.
    Logger::sharedInstance()->startInspect();
    if (PXInspectControllerDelegate* delegate = m_delegate)
        postToMain([delegate] { delegate->didStartInspect(); });
    if (m_processWindowController)
        m_processWindowController->setStatusMakeReady();
    // Clearing comes before observing. The other way round, a stop notice that arrives between the
    // two steps would be wiped out.
    m_isRunning.store(false);
    observeStop();
    objectCount = 0;
    isOverlap = false;
    isFilter = false;
    // The switches are read once into members, so a setting changed during the run does not alter
    // its course half-way.
    endAfterSearch = settingText(QStringLiteral("endAfterSearch"));
    detailSearch = settingText(QStringLiteral("detailSearch"));
    onlyFontSearch = settingText(QStringLiteral("onlyFontSearch"));
    overlapSearch = settingText(QStringLiteral("overlapSearch"));
    fontSearch = settingText(QStringLiteral("fontSearch"));
    if (m_processWindowController)
        m_processWindowController->setProgressMax(100.0);
}

namespace {

QStringList selectedVolumes()
{
    return PXUserDefaults::standardUserDefaults()->stringArrayForKey(QStringLiteral("selectedVolumes")).value_or(QStringList());
}

QString joinPath(const QString& folder, const QString& name)
{
    // Joins "/" and "Applications" to "/Applications" without a doubled slash, and "/Volumes/A" to
    // "/Volumes/A/Applications".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QStringList applicationFolders(const QStringList& volumes)
{
    QStringList scopes;
    for (const QString& v : volumes)
        scopes << joinPath(v, QStringLiteral("Applications"));
    return scopes;
}

} // namespace

// General run. The settings decide whether fonts, applications or both are searched; a run given
// documents searches neither and leaves both lists absent, by which createHrfFile recognises it.
// If a walk is stopped, the run ends here and no branch is entered.
void PXInspectController::startInspect(const QString& folder)
{
    Q_UNUSED(folder);
    runStart();
    const QStringList volumes = selectedVolumes();

    std::optional<QList<MetadataItem>> fonts;
    std::optional<QList<MetadataItem>> apps;
    const bool documents = m_runInput.files.has_value();
    const bool wantFonts = !documents && (isOne(onlyFontSearch) || isOne(fontSearch));
    // Applications need the setting to be present and exactly "0"; with the setting absent they
    // are not searched.
    const bool wantApps = !documents && onlyFontSearch && *onlyFontSearch == QLatin1String("0");
    // A detailed search takes the whole volumes, otherwise only the Applications folder on each of
    // them is walked.
    const QStringList appScopes = isOne(detailSearch) ? volumes : applicationFolders(volumes);
    // The nine font extensions, in this order.
    QList<MetadataPredicate> fontPredicates;
    for (const char* ext : {"otf", "ttf", "ttc", "fon", "hft", "fnt", "mcf", "ps", "atm"})
        fontPredicates << MetadataPredicate::extension(QString::fromLatin1(ext));

    // The databases open while the volumes are walked.
    std::future<std::unique_ptr<References>> references;
    // std::launch::async forces a thread of its own; the default policy could put the loading off
    // until get() and lose the overlap with the walk.
    if (wantFonts || wantApps)
        references = std::async(std::launch::async, References::load, wantApps, wantFonts);

    if (wantFonts && wantApps && appScopes == volumes) {
        // Same scopes: one walk gathers both; items come by predicate, so the split
        // keeps the order of separate queries.
        const auto all = doAQueryWithScopes_format(volumes, QList<MetadataPredicate>{MetadataPredicate::applicationBundles()}
                                                                + fontPredicates);
        if (!all)
            return stoppedDuringQuery(references);
        // Both lists are made present even if nothing is found, so that an empty result is not
        // mistaken for a search that was not wanted.
        apps.emplace();
        fonts.emplace();
        // Predicate 0 is the bundle predicate, which was put first in the list above; 1 to 9 are
        // the font extensions.
        for (const MetadataItem& item : *all)
            (item.predicate == 0 ? *apps : *fonts).append(item);
    } else {
        // Different scopes, or only one kind wanted: each kind gets its own walk.
        if (wantFonts) {
            fonts = doAQueryWithScopes_format(volumes, fontPredicates);
            if (!fonts)
                return stoppedDuringQuery(references);
        }
        if (wantApps) {
            apps = doAppQueryWithScopes(appScopes);
            if (!apps)
                return stoppedDuringQuery(references);
        }
    }
    // get() waits for the loading if the walk was faster, and moves the databases into the member
    // that mainBranch takes over.
    if (references.valid())
        m_references = references.get();
    if (m_processWindowController)
        m_processWindowController->setStatusFinishReady();
    createHrfFile(apps, fonts);
}

// Run limited to chosen companies. Only the Applications folders are walked, whatever detailSearch
// says, and fonts are not searched. The company list takes effect later, in matchMainCheckList.
void PXInspectController::startInspect(const QString& folder, const QStringList& selectedArray)
{
    Q_UNUSED(folder);
    selectedCompnayArray = selectedArray;
    runStart();
    // Application databases are wanted here, the font list is not.
    std::future<std::unique_ptr<References>> references = std::async(std::launch::async, References::load, true, false);
    const std::optional<QList<MetadataItem>> apps = doAppQueryWithScopes(applicationFolders(selectedVolumes()));
    if (!apps)
        return stoppedDuringQuery(references);
    m_references = references.get();
    if (m_processWindowController)
        m_processWindowController->setStatusFinishReady();
    createHrfFile(apps, std::nullopt);
}

// ---- the matching pass -----------------------------------------------------------------

// How a pass ended. The branch returns it, and it is reported only after the branch has
// let go of everything it used (its read-ahead workers, the log writer, the databases),
// so the delegate never hears of the end while a worker of the run is still busy.
struct PXInspectController::Ending {
    enum class Kind { Stopped, NoCheckList, Completed };
    Kind kind = Kind::Stopped;
    QList<PXResultController> result = {};
    std::optional<QString> path = std::nullopt;
};

namespace {

// The kind is the same number that the row carries as its first value: 1 for a system or
// commercial application, 2 for another application, 8 for a font in a document, 9 for a font
// file.
PXResultController baseRecord(qint64 kind)
{
    PXResultController r;
    r.setGubunTag(kind);
    r.setSerialNo(kDash);
    return r;
}

// The values of one record as cleaned text, by column name.
struct RecordView {
    // Both the view and the table it refers to are short-lived helpers: the table must stay alive
    // and unchanged while the view is used.
    const TableMulti& table;
    qsizetype row;
    QString operator[](const char* column) const
    {
        // The position is looked up by name on each access, so the order of columns in the
        // database file does not matter.
        const qsizetype i = table.m_arrField().indexOf(QString::fromLatin1(column));
        return table.valueView(row, i).toString();
    }
};

QString headerRecord()
{
    // Three values separated by tabs; the seconds in the time stamp tell runs within the same
    // minute apart.
    return QStringLiteral("0\t%1\t-").arg(platform::Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

// Builds the one user record, eight values whose meaning lies in their position. Positions without
// a source are filled with "-" so that those after them do not shift.
QString userInfoRecord(const QString& address)
{
    // Typed values are taken as they stand (never percent-decoded), cleaned.
    QStringList values{orDash(settingText(QStringLiteral("companyName"))),
                       orDash(settingText(QStringLiteral("computerName"))),
                       orDash(settingText(QStringLiteral("userName"))),
                       kDash,
                       kDash,
                       orDash(settingText(QStringLiteral("pcType"))),
                       orDash(address),
                       QStringLiteral("N/A")};
    return values.join(kTab);
}

struct SystemVersion {
    QString productVersion;
    std::optional<QDateTime> created;
};

// The system version of every ticked volume that has a readable one, in volume order.
QList<SystemVersion> systemVersions()
{
    QList<SystemVersion> systems;
    const QStringList below{QStringLiteral("System"), QStringLiteral("Library"), QStringLiteral("CoreServices"),
                            QStringLiteral("SystemVersion.plist")};
    for (const QString& volume : selectedVolumes()) {
        // A ticked volume without a readable version file simply adds nothing, as is normal for a
        // data volume.
        if (const auto list = platform::PropertyList::readFileBelow(volume, below)) {
            const QString path = joinPath(volume, below.join(QLatin1Char('/')));
            // A readable file without a version entry still gives a system, with an empty version;
            // systemName then falls back to its general name.
            systems.append({list->text(QStringLiteral("ProductVersion")).value_or(QString()), fileCreationDate(path)});
        }
    }
    return systems;
}

// The query's font items, then the entries of the user's font folder that the query
// did not find already; all of them count in the total.
QList<FontItem> fontItemsFor(const QList<MetadataItem>& found)
{
    QList<FontItem> items;
    for (const MetadataItem& item : found)
        items.append({item.name, item.path, item.creationDate, item.lastUsedDate});
    const QString folder = PXInspectController::userFontFolder();
    // Only the top level is listed, hidden and special entries included. A subfolder counts as one
    // entry and is not entered.
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // With nothing in the folder there is nothing to compare, which saves a look at every found
    // file.
    if (entries.isEmpty())
        return items;
    // The comparison goes by file identity, because the query may have reached the same file by a
    // differently written path.
    QSet<FileId> ids;
    for (const MetadataItem& item : found) {
        if (const auto id = fileIdOf(item.path))
            ids.insert(*id);
    }
    for (const QString& name : entries) {
        const QString path = folder + QLatin1Char('/') + name;
        const auto id = fileIdOf(path);
        // An entry whose identity cannot be read is kept, since it cannot be shown to be a repeat.
        if (id && ids.contains(*id))
            continue;
        items.append({name, path, fileCreationDate(path), std::nullopt});
    }
    return items;
}

// One "#SWLIST" row: its 22 values and the record the result window shows.
struct Row {
    QStringList values;
    PXResultController record;
};

// The record's columns that every kind fills the same way.
void fillRecord(PXResultController& r, const QString& dbId, const QString& company, const QString& product,
                const QString& version, const QString& price, const QString& path)
{
    // The setters for display product, dates, software type and group are left to the callers,
    // which fill them differently. A caller that wants another marker, web or licence text must
    // set it after this call, as the three "-" below would replace it.
    r.setDbID(orDash(dbId));
    r.setCompany(orDash(company));
    r.setProduct(orDash(product));
    r.setVersions(orDash(version));
    r.setDispCompany(orDash(company));
    r.setPrice(orDash(price));
    r.setPath(orDash(path));
    r.setEtc(kDash);
    r.setWeb(kDash);
    r.setLic(kDash);
}

// For records from a checklist; rows without a database record set these four fields by hand.
void fillGroup(PXResultController& r, const RecordView& rec)
{
    r.setSwType(orDash(rec["SW_TYPE"]));
    r.setGrpID(orDash(rec["GRP_ID"]));
    r.setGrpName(orDash(rec["GRP_NAME"]));
    r.setGrpSeq(orDash(rec["GRP_SEQ"]));
}

Row systemRow(const SystemVersion& system)
{
    const QString name = PXInspectController::systemName(system.productVersion);
    const QString day = firstDay({system.created});
    // The 22 values go by position, in the same order in every row builder: kind, id, company,
    // product, version, original file, executable, displayed company and product, price, path,
    // day, a "-", software type, three group values, marker, install day, and three values for
    // registration, web and licence. A value added or left out shifts all that follow.
    Row row{{QStringLiteral("1"), kDash, kApple, name, system.productVersion, kDash, kDash, kApple, name,
             QStringLiteral("0"), kDash, day, kDash, QStringLiteral("0"), kDash, kDash, kDash, QStringLiteral("OS"), day,
             kDash, kDash, kDash},
            baseRecord(1)};
    PXResultController& r = row.record;
    fillRecord(r, kDash, kApple, name, system.productVersion, QStringLiteral("0"), kDash);
    r.setDispProduct(name);
    r.setCreateDate(system.created);
    // The system is taken as in use now, so the time of the run stands in for a last-used date.
    r.setLastUesdDate(platform::Clock::now());
    r.setSwType(QStringLiteral("0"));
    r.setGrpID(kDash);
    r.setGrpName(kDash);
    r.setGrpSeq(kDash);
    r.setEtc(QStringLiteral("OS"));
    r.setInstallDate(day);
    r.setGrade(kFirstGrade);
    return row;
}

// Builds the row and the record of a main-checklist hit. Names, price and group come from the
// database record; version, path and dates come from the application that was found.
Row mainCheckListRow(const MetadataItem& item, const std::optional<QString>& shortVersion, const RecordView& rec)
{
    const qint64 kind = inspect::isCommercial(rec["SW_TYPE"]) ? 1 : 2;
    const QString company = rec["COMPANY"];
    const QString product = rec["PRODUCT"];
    const QString install = firstDay({item.creationDate, item.lastUsedDate});
    // The two days prefer different dates. With creation on the 3rd and last use on the 9th,
    // install is the 3rd and create the 9th; with no last use both are the 3rd, and with no date
    // at all both are today.
    const QString create = item.lastUsedDate ? dayText(*item.lastUsedDate) : install;
    Row row{{QString::number(kind), rec["DB_ID"], company, product, shortVersion.value_or(QString()),
             rec["ORIGINAL_FILE"], rec["EXE_FILE"], company, product, rec["PRICE"], item.path, create, kDash,
             rec["SW_TYPE"], rec["GRP_ID"], rec["GRP_NAME"], rec["GRP_SEQ"], kDash, install, rec["REG"], rec["WEB"],
             rec["LIC"]},
            baseRecord(kind)};
    PXResultController& r = row.record;
    fillRecord(r, rec["DB_ID"], company, product, shortVersion.value_or(QString()), rec["PRICE"], item.path);
    r.setOriginalFile(orDash(item.name));
    r.setExeFile(orDash(rec["EXE_FILE"]));
    r.setDispProduct(orDash(product));
    r.setCreateDate(item.creationDate);
    // Without a last-used date the record gets midnight of the day that the row shows.
    r.setLastUesdDate(item.lastUsedDate ? item.lastUsedDate : dateOfDayText(create));
    fillGroup(r, rec);
    r.setInstallDate(create);
    r.setWeb(orDash(rec["WEB"]));
    r.setLic(orDash(rec["LIC"]));
    // Only commercial entries get the grade.
    if (kind != 2)
        r.setGrade(kFirstGrade);
    return row;
}

// Differs from the main checklist in its names: the company is DISP_COMPANY, and the product
// column gets productText, which carries the "(OSX)" mark, while the displayed product keeps the
// plain text. The user list supplies no registration, web or licence text, so these are "-".
Row userCheckListRow(const MetadataItem& item, const std::optional<QString>& shortVersion, const RecordView& rec,
                     const QString& productText)
{
    const qint64 kind = inspect::isCommercial(rec["SW_TYPE"]) ? 1 : 2;
    const QString company = rec["DISP_COMPANY"];
    const QString product = rec["PRODUCT"];
    // Same two dates, opposite preference: last use leads here and creation leads for the install
    // day below.
    const QString create = firstDay({item.lastUsedDate, item.creationDate});
    const QString install = firstDay({item.creationDate, item.lastUsedDate});
    Row row{{QString::number(kind), rec["DB_ID"], company, productText, shortVersion.value_or(QString()),
             rec["ORIGINAL_FILE"], rec["EXE_FILE"], company, product, rec["PRICE"], item.path, create, kDash,
             rec["SW_TYPE"], rec["GRP_ID"], rec["GRP_NAME"], rec["GRP_SEQ"], kDash, install, kDash, kDash, kDash},
            baseRecord(kind)};
    PXResultController& r = row.record;
    fillRecord(r, rec["DB_ID"], company, productText, shortVersion.value_or(QString()), rec["PRICE"], item.path);
    r.setOriginalFile(orDash(item.name));
    r.setExeFile(orDash(item.name));
    r.setDispProduct(orDash(product));
    r.setCreateDate(item.creationDate);
    r.setLastUesdDate(item.lastUsedDate);
    fillGroup(r, rec);
    r.setInstallDate(create);
    if (kind != 2)
        r.setGrade(kFirstGrade);
    return row;
}

// An application no list names: what its Info.plist says about itself.
struct UnknownApplication {
    QString company, name, version, marker;
};

// Collects the company, name, version and marker that both the row and the export line use, so the
// two agree.
UnknownApplication describeUnknown(const MetadataItem& item, const platform::BundleInfo& bundle,
                                   const std::optional<QString>& shortVersion, const QSet<QString>& packageNames)
{
    // A bundle's text may span several lines, while a record is a single one. An absent text stays
    // absent, so the fallbacks below still work.
    const auto oneLine = [](const std::optional<QString>& text) {
        return text ? std::optional<QString>(QString(*text).replace(QLatin1Char('\n'), QLatin1Char(' '))) : std::nullopt;
    };
    std::optional<QString> company = oneLine(bundle.value(QStringLiteral("NSHumanReadableCopyright")));
    if (!company)
        company = oneLine(bundle.value(QStringLiteral("CFBundleGetInfoString")));
    UnknownApplication u;
    u.company = company.value_or(kDash);
    // Without a bundle name, "Foo.app" is listed as "Foo".
    u.name = bundle.value(QStringLiteral("CFBundleName")).value_or(inspect::deletingPathExtension(item.name));
    u.version = oneLine(shortVersion).value_or(QString());
    // The comparison is exact, including upper and lower case.
    u.marker = packageNames.contains(u.name) ? QStringLiteral("패키지") : kDash;
    return u;
}

// No database record stands behind this row: the id and the price are "0", the kind is 2 and the
// software type "1". The file name goes into the executable column, the bundle's executable into
// the original-file column.
Row unknownApplicationRow(const MetadataItem& item, const std::optional<QString>& exe,
                          const std::optional<QString>& shortVersion, const UnknownApplication& u)
{
    const QString create = firstDay({item.lastUsedDate, item.creationDate});
    const QString install = firstDay({item.creationDate, item.lastUsedDate});
    Row row{{QStringLiteral("2"), QStringLiteral("0"), u.company, u.name, u.version, exe.value_or(QString()), item.name,
             u.company, u.name, QStringLiteral("0"), item.path, create, kDash, QStringLiteral("1"), kDash, kDash, kDash,
             u.marker, install, kDash, kDash, kDash},
            baseRecord(2)};
    PXResultController& r = row.record;
    fillRecord(r, QStringLiteral("0"), u.company, u.name, shortVersion.value_or(QString()), QStringLiteral("0"), item.path);
    r.setOriginalFile(orDash(item.name));
    r.setExeFile(orDash(item.name));
    r.setDispProduct(orDash(u.name));
    r.setCreateDate(item.creationDate);
    r.setLastUesdDate(item.lastUsedDate);
    r.setSwType(QStringLiteral("1"));
    r.setGrpID(kDash);
    r.setGrpName(kDash);
    r.setGrpSeq(kDash);
    r.setEtc(u.marker);
    r.setInstallDate(create);
    return row;
}

// Everything but the path and the dates comes from the font record, the version included; the file
// itself is not opened for one. The day goes only into the row's install column, while the record
// shows "-".
Row fontFileRow(const FontItem& item, const RecordView& rec)
{
    const QString install = firstDay({item.created, item.lastUsed});
    Row row{{QStringLiteral("9"), rec["DB_ID"], rec["COMPANY"], rec["PRODUCT"], rec["VERSION"], rec["ORIGINAL_FILE"],
             kDash, rec["COMPANY"], rec["PRODUCT"], rec["PRICE"], item.path, kDash, kDash, kDash, kDash, kDash, kDash,
             kDash, install, kDash, kDash, kDash},
            baseRecord(9)};
    PXResultController& r = row.record;
    fillRecord(r, rec["DB_ID"], rec["COMPANY"], rec["PRODUCT"], rec["VERSION"], rec["PRICE"], item.path);
    r.setOriginalFile(orDash(item.name));
    r.setExeFile(orDash(item.name));
    r.setDispProduct(orDash(rec["PRODUCT"]));
    r.setCreateDate(item.created);
    r.setLastUesdDate(item.lastUsed);
    r.setSwType(kDash);
    r.setGrpID(kDash);
    r.setGrpName(kDash);
    r.setGrpSeq(kDash);
    r.setInstallDate(kDash);
    r.setGrade(kFirstGrade);
    return row;
}

} // namespace

// The state of one matching pass and its steps. Each step answers NO when it found the
// stop flag set.
struct PXInspectController::Pass {
    PXInspectController& engine;
    FileHRF hrf;
    QList<PXResultController> result;
    // Lines for the executable export, already numbered and joined with tabs; createExeFile folds
    // them when it writes.
    QStringList exeLines;
    QSet<QString> swKeys; // folded "PRODUCT\tCOMPANY" of every stored row, when duplicates are looked for
    bool keepKeys = false;
    // Number of items begun so far, applications first and then fonts; progress() sets it against
    // total.
    double counter = 0;
    qint64 total = 0;
    OrderedLog* log = nullptr; // the main branch's writer of examined paths

    explicit Pass(PXInspectController& e) : engine(e) {}

    // What the application loop matches against.
    struct Matching {
        // These refer to tables inside the run's References, which must therefore outlive the
        // application loop.
        const TableMulti& main;
        const TableMulti& user;
        inspect::FilterIndex filterIndex;
        inspect::MainCheckListIndex mainIndex;
        inspect::UserCheckListIndex userIndex;
        // True only if the user checklist opened and holds records; otherwise that step is
        // skipped, digest included.
        bool userUsable = false;
        bool useHashCode = false;
        QSet<QString> packageNames;
    };
    // One application while it is matched.
    struct Application {
        const MetadataItem& item;
        const platform::BundleInfo& bundle;
        std::optional<QString> exe;
        std::optional<QString> shortVersion;
        // The outer level tells whether the digest was asked for, the inner one whether there was
        // one.
        std::optional<std::optional<QString>> digest; // made when first needed, at most once
    };
    // Open hands the application to the next list, Settled ends its matching, and Stopped ends the
    // whole run.
    enum class Outcome { Stopped, Settled, Open };

    void writeHeaderAndUserInfo(const QString& address);
    void addSystemRows();
    bool applicationLoop(const QList<MetadataItem>& apps, const References& refs);
    Outcome matchApplication(const Matching& m, Application& app);
    Outcome matchMainCheckList(const Matching& m, const Application& app);
    Outcome matchUserCheckList(const Matching& m, Application& app);
    void addUnknownApplication(const Matching& m, Application& app);
    bool fontLoop(const QList<FontItem>& items, const References& refs);

    std::optional<QString> digestOf(Application& app)
    {
        // A failed attempt is remembered too, so an executable that cannot be read is tried only
        // once per application.
        if (!app.digest)
            app.digest = engine.getSHA1(app.item.path, app.bundle);
        return *app.digest;
    }

    static QString overlapKey(const QString& product, const QString& company)
    {
        // Both parts go through the same cleaning and folding as the values in addRow. If the two
        // ways differed, repeats would no longer be found.
        return CommonLib::incodingForSpecialCharacter(orDash(product)) + kTab
               + CommonLib::incodingForSpecialCharacter(orDash(company));
    }

    bool holdsRow(const QString& product, const QString& company) const
    {
        // The set stays empty unless keepKeys is on, and the answer is then false.
        return swKeys.contains(overlapKey(product, company));
    }

    // Cleans and folds the 22 values and adds them to "#SWLIST".
    void addRow(const QStringList& values)
    {
        QStringList cleaned;
        cleaned.reserve(values.size());
        for (const QString& v : values)
            cleaned << orDash(v);
        // Folding is done on the whole line after joining, so the stored row and the keys of
        // overlapKey have the same form.
        const QString line = CommonLib::incodingForSpecialCharacter(cleaned.join(kTab));
        const qint64 stored = hrf.m_pSWList.insertRecord(line, kTab);
        // The key is read back from the stored row, so it describes what the list really holds. A
        // negative index means that nothing was stored, and then no key is kept either.
        if (stored >= 0 && keepKeys)
            swKeys.insert(hrf.m_pSWList.valueView(stored, PXResultController::PRODUCT).toString() + kTab
                          + hrf.m_pSWList.valueView(stored, PXResultController::COMPANY).toString());
    }

    // Adds the row, puts its record at `at` of the result list (the end when absent)
    // and tells the delegate.
    void add(Row row, std::optional<qsizetype> at = std::nullopt)
    {
        // The position `at` affects only the record in the result list; the "#SWLIST" row is
        // handed over without one. It must lie between 0 and the current size.
        addRow(row.values);
        if (at)
            result.insert(*at, std::move(row.record));
        else
            result.append(std::move(row.record));
        tell();
    }

    void tell()
    {
        // A direct call on the thread of the pass, not queued, with the whole list as it stands.
        // The delegate has to move to the main thread itself if it needs to.
        if (engine.m_delegate)
            engine.m_delegate->didUpdateInspectWithResult(result);
    }

    void progress()
    {
        if (engine.m_processWindowController)
            engine.m_processWindowController->setProgressCount(qint64(counter), total);
    }

    void addExeLine(const QStringList& values)
    {
        // The first value is a running number from 1, taken from the lines already present, so
        // lines must not be removed in between.
        QStringList line{QString::number(exeLines.size() + 1)};
        for (const QString& v : values)
            line << orDash(v);
        exeLines << line.join(kTab);
    }

    // The executables-list line of an application.
    void addExeLine(Application& app, const QString& company, const QString& product, const QString& version)
    {
        // A missing size or digest is passed on as an empty text and becomes "-" in the line. The
        // digest is reused if a worker or an earlier step has made it.
        addExeLine({company, product, version, app.item.name, app.item.size ? QString::number(*app.item.size) : QString(),
                    digestOf(app).value_or(QString()), app.item.path});
    }
};

QString PXInspectController::systemName(const QString& productVersion)
{
    const QStringList parts = productVersion.split(QLatin1Char('.'));
    // Three or more parts are cut to two, so "10.15.7" is looked up as "10.15"; "10.15" is used as
    // it is.
    const QString key = parts.size() >= 3 ? parts.at(0) + QLatin1Char('.') + parts.at(1) : productVersion;
    static const std::pair<const char*, const char*> kNames[] = {
        {"10.4", "(OSX) Mac OS X Tiger"},        {"10.5", "(OSX) Mac OS X Leopard"},
        {"10.6", "(OSX) Mac OS X Snow Leopard"}, {"10.7", "(OSX) Mac OS X Lion"},
        {"10.8", "(OSX) Mac OS X Mountain Lion"}, {"10.9", "(OSX) Mac OS X Mavericks"},
        {"10.10", "(OSX) Mac OS X Yosemite"},    {"10.11", "(OSX) Mac OS X El Capitan"},
        {"10.12", "Mac OS Sierra"},              {"10.13", "Mac OS High Sierra"},
        {"10.14", "Mac OS Mojave"},              {"10.15", "Mac OS Catalina"},
    };
    // The entries are tried by containment and the first hit wins. "10.10" finds its own entry,
    // because none of the shorter texts before it occurs in it.
    for (const auto& [text, name] : kNames) {
        if (key.contains(QLatin1String(text)))
            return QString::fromLatin1(name);
    }
    // A version that no entry names, such as "11.2", or an empty one gets the general name.
    return QStringLiteral("(OSX) Mac OS X");
}

// Chooses the branch, waits for its Ending and reports it. By the time the switch runs, the
// branch's local objects are destroyed, its threads joined and its databases released.
void PXInspectController::createHrfFile(const std::optional<QList<MetadataItem>>& appArray,
                                        const std::optional<QList<MetadataItem>>& fontPathArray)
{
    Ending ending;
    // Documents are used only if both lists are absent. A list that is present but empty goes to
    // the main branch and yields a result file without hits.
    const std::optional<QStringList> files = !appArray && !fontPathArray ? m_runInput.files : std::nullopt;
    if (files)
        ending = documentBranch(*files);
    else
        ending = mainBranch(appArray, fontPathArray);
    switch (ending.kind) {
    case Ending::Kind::Stopped:
        endStopped();
        break;
    case Ending::Kind::NoCheckList:
        endWithoutCheckList();
        break;
    case Ending::Kind::Completed:
        finishRun(ending.result, ending.path);
        break;
    }
}

// The final report is handed to the alert as its follow-up step instead of being made right away,
// so the delegate decides when the alert is done with.
void PXInspectController::endWithoutCheckList()
{
    forgetStop();
    reportEnd([](PXInspectControllerDelegate* delegate) {
        delegate->showAlert(QStringLiteral("체크리스트 없음"), PXInspectControllerDelegate::AlertStyle::Modal,
                            [delegate] { delegate->didFinishInspectWithResult(std::nullopt, std::nullopt); });
    });
}

// The main branch: operating-system rows and applications, then font files, then the
// result file and the executable export.
PXInspectController::Ending PXInspectController::mainBranch(const std::optional<QList<MetadataItem>>& appArray,
                                                           const std::optional<QList<MetadataItem>>& fontPathArray)
{
    Pass pass(*this);
    pass.keepKeys = isOne(overlapSearch);
    const QList<MetadataItem> apps = appArray.value_or(QList<MetadataItem>());
    // Taking the databases out of the member ties them to this call: they are released on each way
    // out, including the stopped ones.
    std::unique_ptr<References> refs = std::move(m_references);
    // Loads the databases now if no run start has prepared them.
    if (!refs)
        refs = References::load(!apps.isEmpty(), fontPathArray.has_value());
    // Declared after the pass, which keeps a pointer to it, and so destroyed first. Its destructor
    // writes the paths still queued, so a stopped run also logs what it had begun.
    OrderedLog log;
    pass.log = &log;

    // The font items are gathered before any matching, because the total for the progress display
    // must include them.
    const QList<FontItem> fontItems = fontPathArray ? fontItemsFor(*fontPathArray) : QList<FontItem>();
    pass.total = apps.size() + fontItems.size();
    pass.progress();

    const std::optional<QString> firstAddress = PXUserDefaults::IPAddress2();
    const QString summary = PXUserDefaults::standardUserDefaults()->IPAddress();
    // The address field is one text with "<BR>" between its lines. The first address fills two
    // places and the summary the other two.
    pass.writeHeaderAndUserInfo(QStringLiteral("내부 IP : %1<BR>외부 IP : 0.0.0.0<BR>%2<BR>%3<BR>%4")
                                    .arg(orDash(firstAddress), orDash(firstAddress), summary, summary));

    if (!apps.isEmpty()) {
        // Only a missing main checklist ends the run, and only if there are applications to match.
        // A missing filter list is logged and the run goes on.
        if (!refs->mainOpened) {
            qCWarning(lcAgent).noquote() << QStringLiteral("체크리스트 없음 ");
            return {Ending::Kind::NoCheckList};
        }
        if (!refs->filterOpened)
            qCWarning(lcAgent).noquote() << QStringLiteral("필터리스트 없음");
        pass.addSystemRows();
        if (!pass.applicationLoop(apps, *refs))
            return {Ending::Kind::Stopped};
    }
    // Fonts follow the applications, so the rows of the application loop are complete before the
    // first font row is added.
    if (fontPathArray && !pass.fontLoop(fontItems, *refs))
        return {Ending::Kind::Stopped};

    // All queued paths must be in the log before it is told that the inspection has finished.
    log.drain();
    Logger::sharedInstance()->finishInspect();
    // A failed save does not change the kind of ending: the run is still Completed, with an absent
    // path that finishRun turns into another message.
    std::optional<QString> savedPath = saveResult(pass.hrf);
    createExeFile(pass.exeLines);
    return {Ending::Kind::Completed, std::move(pass.result), std::move(savedPath)};
}

void PXInspectController::Pass::writeHeaderAndUserInfo(const QString& address)
{
    hrf.m_pHeader.insertRecord(headerRecord(), kTab);
    hrf.m_pUserInfo.insertRecord(userInfoRecord(address), kTab);
}

// One row of kind "1" per ticked volume with a readable system version.
void PXInspectController::Pass::addSystemRows()
{
    for (const SystemVersion& system : systemVersions())
        add(systemRow(system));
}

// Every application in query order; bundles are read ahead on worker threads, with the
// digest of every bundle that neither the filter nor the main checklist will settle.
bool PXInspectController::Pass::applicationLoop(const QList<MetadataItem>& apps, const References& refs)
{
    QSet<QString> packageNames;
    if (refs.packagesOpened) {
        const TableMulti& packages = refs.packages.m_pPackage;
        for (qsizetype r = 0; r < packages.size(); ++r) {
            // Only rows of at least four values count, and the third value is the name that
            // describeUnknown compares.
            if (packages.valueCount(r) >= 4)
                packageNames.insert(packages.valueView(r, 2).toString());
        }
    }
    const TableMulti& main = refs.main.m_pCheckList;
    const TableMulti& user = refs.user.m_pCheckList;
    const Matching m{main,
                     user,
                     inspect::FilterIndex(refs.filter.m_pSWList),
                     inspect::MainCheckListIndex(main),
                     inspect::UserCheckListIndex(user),
                     refs.userOpened && user.getCount() > 0,
                     PXUserDefaults::standardUserDefaults()->useHashCode(),
                     std::move(packageNames)};
    // Main-checklist records are inserted at this position, starting in front of the system rows.
    // With one system record present, two hits go to 0 and 1 and the system record moves to 2.
    engine.checkListIndex = 0;

    // Declared after `m`, because the worker threads use it through these lambdas. It is destroyed
    // first on each way out and joins the workers while `m` still exists.
    BundlePrefetch prefetch(
        apps,
        [&](const platform::BundleInfo& b) {
            // Runs on the workers while the main loop reads the same indexes. This works without a
            // lock as long as nobody changes the indexes after they are built.
            return !m.filterIndex.excludes(b.executableName(), b.shortVersion())
                   && m.mainIndex.recordsFor(b.executableName()).isEmpty();
        },
        [this](const QString& path, const platform::BundleInfo& b) { return engine.getSHA1(path, b); },
        BundlePrefetch::defaultThreads());

    int position = 0;
    for (const MetadataItem& item : apps) {
        // Returning here also stops the read-ahead: leaving the function destroys the prefetcher,
        // which cancels and joins its workers.
        if (engine.pollStop())
            return false;
        // The position counts from 1, as the hook sees it, so the prefetched item is position - 1.
        // Each index has to be taken exactly once and in order, or the window would not move on.
        ++position;
        if (engine.m_appHook)
            engine.m_appHook(position);
        counter += 1.0;
        log->append(item.path);
        BundlePrefetch::Result read = prefetch.take(position - 1);
        progress();
        // The application refers to the bundle inside `read`, which must live until matching is
        // over; only the digest is moved out. If the worker was not asked for a digest, the field
        // stays empty and digestOf can still make one.
        Application app{item, read.bundle, read.bundle.executableName(), read.bundle.shortVersion(),
                        std::move(read.digest)};
        if (matchApplication(m, app) == Outcome::Stopped)
            return false;
    }
    return true;
}

// Filter, main checklist, user checklist, else unknown: the first that settles it.
PXInspectController::Pass::Outcome PXInspectController::Pass::matchApplication(const Matching& m, Application& app)
{
    // A filtered application is settled without a row, so it appears neither in the result nor in
    // the export.
    engine.isFilter = m.filterIndex.excludes(app.exe, app.shortVersion);
    if (engine.isFilter)
        return Outcome::Settled;
    // Reset for each application, because both matching steps set it and also read it for their
    // answer.
    engine.isOverlap = false;
    Outcome outcome = matchMainCheckList(m, app);
    // Only an application still open goes on to the next list, so a main-checklist entry keeps the
    // user list from adding a second row.
    if (outcome == Outcome::Open)
        outcome = matchUserCheckList(m, app);
    if (outcome != Outcome::Open)
        return outcome;
    // Reached when no list named the application.
    addUnknownApplication(m, app);
    return Outcome::Settled;
}

// Every record naming the executable settles the application, even one that adds no
// row; rows go in front of the other kinds, in the order they are found.
PXInspectController::Pass::Outcome PXInspectController::Pass::matchMainCheckList(const Matching& m,
                                                                                 const Application& app)
{
    bool known = false;
    const std::optional<QString> bundleFirst = inspect::firstVersionPart(app.shortVersion);
    const QStringList& holders = engine.selectedCompnayArray;
    for (int i : m.mainIndex.recordsFor(app.exe)) {
        if (engine.pollStop())
            return Outcome::Stopped;
        const RecordView rec{m.main, i};
        // Set before the tests below, so a record with the right name and the wrong version still
        // keeps the application from being listed as unknown.
        known = true;
        const QString version = rec["VERSION"];
        // Empty, "null" in any case and "0" stand for no version, and such a record adds no row.
        if (version.isEmpty() || version.toLower() == QLatin1String("null") || version == QLatin1String("0"))
            continue;
        // Only the first parts are compared: a record for "12.1" fits a bundle "12.3.4", as both
        // give "12", but not a "13.0". A bundle without a version fits no record.
        if (!bundleFirst || inspect::firstVersionPart(version) != bundleFirst)
            continue;
        // With companies chosen, records of others add no row, though they still count as known.
        // An empty choice accepts all.
        if (!holders.isEmpty() && !holders.contains(rec["COMPANY"]))
            continue;
        // A row with the same product and company is already stored. The application counts as
        // settled and its remaining records are not tried.
        if (isOne(engine.overlapSearch) && holdsRow(rec["PRODUCT"], rec["COMPANY"])) {
            engine.isOverlap = true;
            break;
        }
        // Inserting and then raising the index keeps these records in the order found.
        add(mainCheckListRow(app.item, app.shortVersion, rec), qsizetype(engine.checkListIndex));
        ++engine.checkListIndex;
    }
    return engine.isOverlap || known ? Outcome::Settled : Outcome::Open;
}

// By executable name, or by digest when hash matching is on.
PXInspectController::Pass::Outcome PXInspectController::Pass::matchUserCheckList(const Matching& m, Application& app)
{
    // Open, not Settled: without a usable user list the application can still be reported as
    // unknown.
    if (!m.userUsable)
        return Outcome::Open;
    if (engine.pollStop())
        return Outcome::Stopped;
    // The digest is requested here whether or not hash matching is on. The lookup below then gets
    // the remembered answer and the file is not read again.
    if (!digestOf(app))
        qCInfo(lcAgent).noquote() << QStringLiteral("파일이 존재하지 않는다!!!!!!!!!");
    bool hit = false;
    // Records are taken by name or digest alone; unlike in the main checklist, no version is
    // compared and chosen companies play no part.
    for (int i : m.userIndex.recordsFor(app.exe, m.useHashCode, [&] { return digestOf(app); })) {
        if (engine.pollStop())
            return Outcome::Stopped;
        const RecordView rec{m.user, i};
        const QString product = rec["PRODUCT"];
        // "Foo" becomes "(OSX) Foo", and a name that already holds the mark anywhere is left
        // alone.
        const QString productText =
            product.contains(QStringLiteral("(OSX)")) ? product : QStringLiteral("(OSX) ") + product;
        const QString company = rec["DISP_COMPANY"];
        // The marked text is compared, since that is what the product column of a stored row
        // contains.
        if (isOne(engine.overlapSearch) && holdsRow(productText, company)) {
            engine.isOverlap = true;
            break;
        }
        Row row = userCheckListRow(app.item, app.shortVersion, rec, productText);
        addRow(row.values);
        const QString dbId = rec["DB_ID"];
        // An entry without a database id of its own also goes into the executable export, with the
        // version of the list and not that of the bundle.
        if (dbId.isEmpty() || dbId == QLatin1String("0"))
            addExeLine(app, company, productText, rec["VERSION"]);
        result.append(std::move(row.record));
        tell();
        hit = true;
    }
    // Unlike in the main checklist, a name alone does not settle anything; a row must have been
    // added or a repeat found.
    return engine.isOverlap || hit ? Outcome::Settled : Outcome::Open;
}

void PXInspectController::Pass::addUnknownApplication(const Matching& m, Application& app)
{
    const UnknownApplication u = describeUnknown(app.item, app.bundle, app.shortVersion, m.packageNames);
    Row row = unknownApplicationRow(app.item, app.exe, app.shortVersion, u);
    addRow(row.values);
    // Each unknown application goes into the export. This is where its digest is made if nothing
    // has needed it before.
    addExeLine(app, u.company, u.name, u.version);
    result.append(std::move(row.record));
    if (engine.m_processWindowController)
        engine.m_processWindowController->setProduct(orDash(u.name));
    tell();
}

// Every font item against every font-checklist record whose key its name contains.
bool PXInspectController::Pass::fontLoop(const QList<FontItem>& items, const References& refs)
{
    qCInfo(lcAgent).noquote() << QStringLiteral("정밀검사-오직폰트만검사 함수");
    // A missing font list does not end the run: the loop still logs and counts each item.
    if (!refs.fontsOpened)
        qCWarning(lcAgent).noquote() << QStringLiteral("폰트리스트없음");
    const TableMulti& fonts = refs.fonts.m_pFontList;
    const inspect::FontCheckListIndex fontIndex(fonts);
    for (const FontItem& item : items) {
        // The counter goes on from the applications, so with 40 of them the first font is shown as
        // item 41.
        counter += 1.0;
        progress();
        if (engine.pollStop())
            return false;
        log->append(item.path);
        // One file can match several records and adds a row for each. Repeats are not looked for
        // here, even with overlapSearch on.
        for (int i : fontIndex.recordsFor(item.name)) {
            if (engine.pollStop())
                return false;
            add(fontFileRow(item, RecordView{fonts, i}));
        }
    }
    return true;
}

// Reads the fonts named inside given documents and writes them as rows of kind 8. It needs no
// reference database and works in two steps: all documents are read first, then the rows are made.
// Stop requests are polled between documents only, so a run that gets to the second step is
// completed.
PXInspectController::Ending PXInspectController::documentBranch(const QStringList& files)
{
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    Pass pass(*this);
    pass.hrf.m_pHeader.insertRecord(headerRecord(), kTab);
    pass.hrf.m_pUserInfo.insertRecord(userInfoRecord(settings->IPAddress()), kTab);

    // The path is kept with every font name, because a document with five fonts gives five rows.
    struct Found {
        QString path;
        QString font;
    };
    QList<Found> found;
    const qint64 count = files.size();
    for (qint64 done = 0; done < count; ++done) {
        if (pollStop())
            return {Ending::Kind::Stopped};
        const QString& path = files.at(done);
        // A document that cannot be read adds no fonts but still moves the progress on;
        // readDocument has already logged the reason.
        if (std::optional<QByteArray> bytes = readDocument(path)) {
            nsHWP::FontApi api;
            nsHWP::FontResult fonts;
            const QString lower = path.toLower();
            const bool isHwp = lower.contains(QStringLiteral(".hwp"));
            const bool isPdf = !isHwp && lower.contains(QStringLiteral(".pdf"));
            bool ok = false;
            if (isHwp)
                ok = api.m_fnReadHwp(bytes->data(), unsigned(bytes->size()), fonts);
            else if (isPdf)
                ok = api.m_fnReadPdf(bytes->data(), unsigned(bytes->size()), fonts);
            if (ok) {
                for (unsigned i = 0; i < fonts.SIZE(); ++i) {
                    std::optional<QString> name;
                    // The two readers deliver names in different encodings, UTF-16 for HWP and
                    // UTF-8 for PDF. A name that is missing or does not decode is left out, while
                    // the other names of the document stay.
                    if (isHwp) {
                        // The view needs a length in bytes, which is what g_fnWLen returns, not a
                        // count of characters.
                        if (const char* units = fonts[i])
                            name = decodeStrict(QStringConverter::Utf16LE, QByteArrayView(units, g_fnWLen(units)));
                    } else if (const char* text = fonts.PDF(i)) {
                        // Decoding makes a copy, so the name outlives `fonts`, which goes away
                        // with each document.
                        name = decodeStrict(QStringConverter::Utf8, QByteArrayView(text, qstrlen(text)));
                    }
                    if (name)
                        found.append({path, *name});
                }
            }
        }
        if (m_processWindowController)
            m_processWindowController->setProgressCount(done + 1, count);
    }

    for (const Found& f : found) {
        const QString lower = f.path.toLower();
        const QString maker = lower.contains(QStringLiteral(".pdf")) ? QStringLiteral("Adobe")
                              : lower.contains(QStringLiteral(".hwp")) ? QStringLiteral("한글과컴퓨터")
                                                                         : QString();
        const QString fileName = QFileInfo(f.path).fileName();
        // The same 22 positions as in the other rows. The full path stands in both the
        // original-file and the path column, and the font name in both product columns.
        pass.addRow({QStringLiteral("8"), kDash, maker, f.font, kDash, f.path, fileName, maker, f.font, kDash, f.path,
                     kDash, kDash, QStringLiteral("폰트"), kDash, kDash, kDash, kDash, kDash, kDash, kDash, kDash});
        PXResultController r = baseRecord(8);
        r.setDbID(kDash);
        r.setCompany(orDash(maker));
        r.setProduct(orDash(f.font));
        r.setVersions(kDash);
        r.setOriginalFile(orDash(f.path));
        r.setExeFile(orDash(fileName));
        r.setDispCompany(orDash(maker));
        r.setDispProduct(orDash(f.font));
        r.setPrice(kDash);
        r.setPath(orDash(f.path));
        r.setSwType(QStringLiteral("폰트"));
        r.setGrpID(kDash);
        r.setGrpName(kDash);
        r.setGrpSeq(kDash);
        r.setEtc(kDash);
        r.setInstallDate(kDash);
        r.setWeb(kDash);
        r.setLic(kDash);
        r.setGrade(kDash);
        // The row was stored by addRow directly, so the record has to be added and announced here
        // as well.
        pass.result.append(r);
        pass.tell();
        if (m_processWindowController)
            m_processWindowController->setProduct(orDash(f.font));
    }

    Logger::sharedInstance()->finishInspect();
    // Count and total are both the number of fonts found, so the display ends at its full value.
    if (m_processWindowController)
        m_processWindowController->setProgressCount(found.size(), found.size());
    return {Ending::Kind::Completed, std::move(pass.result), saveResult(pass.hrf)};
}

// ---- end of a run ---------------------------------------------------------------------

// Saves the result file and hands its place over; answers its path when saved.
std::optional<QString> PXInspectController::saveResult(FileHRF& hrf)
{
    // An absent or unusable file name ends the saving before any path is built from it.
    const std::optional<QString> name = safeResultFileName(settingText(QStringLiteral("fileName")).value_or(QString()));
    if (!name) {
        qCWarning(lcAgent).noquote() << PX_WHERE(QStringLiteral("no usable result file name"));
        return std::nullopt;
    }
    const QString path = joinPath(PXUserDefaults::standardUserDefaults()->HRFFolderPath(), *name);
    if (!hrf.saveAsFileName(path, true)) {
        qCWarning(lcAgent).noquote() << PX_WHERE(QStringLiteral("result file not saved"));
        return std::nullopt;
    }
    // Written only after a successful save, so the hand-over settings are not pointed at a file
    // that was not written.
    writeHandOver(path);
    return path;
}

void PXInspectController::writeHandOver(const QString& savedPath)
{
    // Splits the path into folder and file name, which go into the suite in one update. A failure
    // is only logged, since the result file itself is already saved.
    const QFileInfo info(savedPath);
    platform::SettingsDomain suite(kHandOverSuite);
    if (!suite.update({{QStringLiteral("HRFFolderPath"), info.path()}, {QStringLiteral("HRFFileName"), info.fileName()}}))
        qCWarning(lcAgent).noquote() << PX_WHERE(QStringLiteral("hand-over settings not written"));
}

// Announces the end on the main thread: first willShowInspectEnd, then an alert where one is due,
// and the final step after it. The values are captured as copies because the run thread and its
// locals are gone by then.
void PXInspectController::finishRun(const QList<PXResultController>& result, const std::optional<QString>& path)
{
    forgetStop();
    const bool endAfter = isOne(endAfterSearch);
    reportEnd([endAfter, result, path](PXInspectControllerDelegate* delegate) {
        delegate->willShowInspectEnd(result);
        // This step may be kept by the alert and run after the surrounding function has returned,
        // so it holds its own copies as well.
        const auto finalStep = [delegate, endAfter, result, path] {
            // The application is either terminated or given the result, not both. The running mark
            // is cleared first, before termination is asked for.
            if (endAfter) {
                delegate->setIsRunningInspect(false);
                delegate->terminateApplication();
            } else {
                delegate->didFinishInspectWithResult(result, path);
            }
        };
        // The message about a failed save is shown in forced runs too. The message of success is
        // left out when the run was forced or the finish alert is switched off, and the final step
        // then runs at once.
        if (!path) {
            delegate->showAlert(QStringLiteral("결과 파일을 저장하지 못했습니다."),
                                PXInspectControllerDelegate::AlertStyle::Modal, finalStep);
        } else if (!delegate->isRunByForceInspect() && !delegate->doNotShowFinishAlert()) {
            delegate->showAlert(QStringLiteral("점검을 완료했습니다."),
                                PXInspectControllerDelegate::AlertStyle::SheetOnSecondWindow, finalStep);
        } else {
            finalStep();
        }
    });
}

// Makes the same choice as the final step in finishRun, for an alert that reports its button and
// passes the result along as context. Other buttons do nothing.
void PXInspectController::didFinishAlert(int returnCode, const FinishContext& contextInfo)
{
    if (returnCode != kAlertFirstButton || !m_delegate)
        return;
    if (isOne(endAfterSearch)) {
        m_delegate->setIsRunningInspect(false);
        m_delegate->terminateApplication();
    } else {
        m_delegate->didFinishInspectWithResult(contextInfo.showArray, contextInfo.hrfSavePath);
    }
}

// ---- executable export ------------------------------------------------------------------

void PXInspectController::createExeFile(const QStringList& lines)
{
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    const QString today = platform::Clock::now().toString(QStringLiteral("yyyyMMdd"));
    FileExe exe;
    // The header states the number of lines that follow, so it must be built from the same list.
    exe.m_pHeader.insertRecord(
        QStringLiteral("Registry Count : 0\tEXE File Count : %1\tCreate Date : %2\tOS : Mac").arg(lines.size()).arg(today),
        kTab);
    for (const QString& line : lines)
        exe.m_pExeInfo.insertRecord(CommonLib::incodingForSpecialCharacter(line), kTab);
    const QString path = joinPath(settings->HRFFolderPath(), QStringLiteral("temp.dat"));
    if (!exe.saveAsFileName(path, true))
        qCWarning(lcAgent).noquote() << PX_WHERE(QStringLiteral("executable export not saved"));

    // If an export was already recorded today, the file stays in place; otherwise today's date is
    // recorded and the file is removed again.
    const QString recorded = settings->exeFileDate().toString();
    if (!recorded.isEmpty() && recorded == today)
        return;
    settings->setExeFileDate(today);
    removePhotoFile(path);
}

void PXInspectController::removePhotoFile(const QString& path)
{
    QFile file(path);
    // exists() follows links and is false for one whose target is gone. The second test catches
    // that case, so the link itself is removed too.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return;
    if (!file.remove())
        qCWarning(lcAgent).noquote() << QStringLiteral("Error removing file: %1").arg(file.errorString());
}

// ---- digests and small helpers -------------------------------------------------------

std::optional<QString> PXInspectController::getSHA1(const QString& bundlePath, const platform::BundleInfo& bundle)
{
    // Runs on the prefetch workers as well as on the run thread, so it must go on using only its
    // arguments and no members.
    const std::optional<QString> exe = bundle.executableName();
    if (!exe)
        return std::nullopt;
    // The executable's name comes from the bundle's own property list. It is passed as a separate
    // step below "Contents/MacOS" and not joined into a path here.
    return platform::fileDigestBelow(bundlePath, {QStringLiteral("Contents"), QStringLiteral("MacOS"), *exe},
                                     QCryptographicHash::Sha1);
}

std::optional<QString> PXInspectController::getMD5(const QString& bundlePath, const platform::BundleInfo& bundle)
{
    // The same file as for getSHA1; a bundle that names no executable has no digest.
    const std::optional<QString> exe = bundle.executableName();
    if (!exe)
        return std::nullopt;
    return platform::fileDigestBelow(bundlePath, {QStringLiteral("Contents"), QStringLiteral("MacOS"), *exe},
                                     QCryptographicHash::Md5);
}

QString PXInspectController::getFileSize(double size)
{
    // Fractions of a byte are cut off first. 1023 gives "1023B", 1536 gives "1.5KB", and from
    // 1048576 on the unit is MB.
    const qint64 value = qint64(size);
    if (value < 1024)
        return QStringLiteral("%1B").arg(value);
    if (value < (qint64(1) << 20))
        return QString::asprintf("%.1fKB", double(value) / 1024.0);
    if (value < (qint64(1) << 30))
        return QString::asprintf("%.1fMB", double(value) / (1024.0 * 1024.0));
    return QString::asprintf("%.1fGB", double(value) / (1024.0 * 1024.0 * 1024.0));
}

QString PXInspectController::dataFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("Data.txt");
}

QString PXInspectController::getIpAddress()
{
    QString address = QStringLiteral("IPv4 address not available");
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        const QString text = a.toString();
        // The first IPv4 address outside the loopback range wins. The prefix is tested on the
        // text, where every 127.x.x.x address starts with "127".
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !text.startsWith(QLatin1String("127"))
            && text.split(QLatin1Char('.')).size() == 4) {
            address = text;
            break;
        }
    }
    // The hardware address is looked up independently and may belong to another interface than the
    // IP address; it is empty if none was found.
    return QStringLiteral("%1 (%2)").arg(address, getMacAddressInfo());
}

QString PXInspectController::getMacAddressInfo()
{
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString hw = iface.hardwareAddress();
        // Some interfaces report no hardware address or one of all zeros; both are passed over in
        // favour of the next interface.
        if (!hw.isEmpty() && hw != QLatin1String("00:00:00:00:00:00"))
            return hw.toLower();
    }
    return QString();
}

QString PXInspectController::incodingForSpecialCharacter(const QString& text)
{
    return CommonLib::incodingForSpecialCharacter(text);
}

PXInspectController::~PXInspectController()
{
    // Unsubscribing comes first, so no further stop notice is delivered to an object that is being
    // destroyed.
    forgetStop();
    if (m_runThread.joinable()) {
        // Raising the flag makes a run in progress end at its next check, which keeps the join
        // short. If the run has already ended, the join returns at once; it is still required,
        // because destroying a joinable std::thread terminates the program.
        m_isRunning.store(true);
        m_runThread.join();
    }
}
