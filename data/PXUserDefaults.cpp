/*
 * Holds the program's settings, its folder layout and a text summary of the host's network
 * addresses. Settings are read from a platform domain into one in-memory copy shared by every
 * instance; getters read that copy, and setters change it and the domain under the same mutex.
 * Creating the shared instance loads the copy, starts a request for the external address, makes
 * the folders and then starts a worker that builds the summary. The request thread and the summary
 * worker meet through m_outMutex and its condition variable. Both kinds of worker are cancelled
 * and joined before an instance is destroyed or the application object goes away.
 */
#include "data/PXUserDefaults.h"

#include "platform/Application.h"
#include "platform/Download.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/NetworkInterfaces.h"
#include "platform/PXFolderInfo.h"
#include "platform/SettingsDomain.h"
#include "platform/VolumeInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include <chrono>
#include <cmath>
#include <limits>

#ifndef SCRUTOR_ADDRESS_ECHO_URL
#define SCRUTOR_ADDRESS_ECHO_URL ""
#endif

namespace {

// ---- process-wide state -------------------------------------------------------
// The shared instance; creation and replacement happen under g_instanceMutex, so two
// threads asking at once get the same object.
std::mutex g_instanceMutex;
// Guarded by g_instanceMutex. Callers get the bare pointer, so outside resetForTesting an instance
// is put aside rather than deleted.
PXUserDefaults* g_instance = nullptr;
// Instances put aside by resetStandardUserDefaults: callers may still hold them.
QList<PXUserDefaults*> g_retired;
// Survives resetForTesting, so the shutdown routine is registered once per process however often
// the instance is made anew.
bool g_postRoutineAdded = false;

// The in-memory copy of the domain and the one mutex over it.
QMutex g_copyMutex;
// Belongs to the process, not to an instance: replacing the instance leaves the settings as they
// are.
QVariantMap g_copy;
// "DefaultPath" is set in the copy at first use and reaches the domain with the next change.
bool g_defaultPathPending = false;

QMutex g_echoMutex;
QString g_builtInEchoURL = QStringLiteral(SCRUTOR_ADDRESS_ECHO_URL);

QString builtInEchoURL()
{
    QMutexLocker lock(&g_echoMutex);
    return g_builtInEchoURL;
}

std::atomic<int> g_requestTimeoutMs{10000};
// Shorter than the request's own time-out: a summary goes ahead without the external address after
// 2 seconds, though the answer may still arrive and be stored up to 10 seconds after the start.
std::atomic<int> g_answerWaitMs{2000};

const QString kDefaultPath = QStringLiteral("DefaultPath");

// ---- value kinds ----------------------------------------------------------------
bool isNumber(const QVariant& v)
{
    // Booleans count as numbers here, so integerForKey gives 1 for a stored true.
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& v)
{
    return v.typeId() == QMetaType::Float || v.typeId() == QMetaType::Double;
}

bool numberIsTrue(const QVariant& v)
{
    // Fractions are compared as doubles, because 0.4 turned into an integer would be 0 and read as
    // false.
    return isFloating(v) ? v.toDouble() != 0.0 : v.toLongLong() != 0;
}

// A text's boolean value: YES when, after leading white space, it begins with
// "Y", "y", "T" or "t", or with a decimal number whose first significant digit is 1-9.
bool textIsTrue(const QString& text)
{
    // " +007" is true: the space, the sign and the zeros are skipped and 7 decides. "0.5" is
    // false, since the scan stops at the point. "+Y" is false too, because letters are looked at
    // only before the sign is skipped.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t'))
            return true;
        if (c == QLatin1Char('+') || c == QLatin1Char('-'))
            ++i;
    }
    while (i < text.size() && text[i] == QLatin1Char('0'))
        ++i;
    return i < text.size() && text[i] >= QLatin1Char('1') && text[i] <= QLatin1Char('9');
}

// Whatever a value holds, read as a boolean (the named boolean getters).
bool anyIsTrue(const QVariant& v)
{
    // Wider than boolForKey, which takes numbers only: a stored text such as "YES" is true here.
    // Lists, maps and missing values are false.
    if (isNumber(v))
        return numberIsTrue(v);
    if (v.typeId() == QMetaType::QString)
        return textIsTrue(v.toString());
    return false;
}

// ---- folder layout ----------------------------------------------------------------
enum class BaseRule { NetworkShare, Removable, Home };

BaseRule baseRuleForApplication()
{
    // The rule depends on the volume the program runs from. The share test comes first, so a
    // writable share that is also marked removable counts as a share. A read-only volume ends at
    // Home, since the data could not be written beside the program.
    const platform::VolumeInfo v = platform::volumeInfoForPath(platform::applicationFilePath());
    const bool shareType = v.fileSystemType == QLatin1String("afpfs") || v.fileSystemType == QLatin1String("smbfs");
    if (v.writable && v.unmountable && shareType)
        return BaseRule::NetworkShare;
    if (v.unmountable && v.removable && v.writable)
        return BaseRule::Removable;
    return BaseRule::Home;
}

QString baseFolder(BaseRule rule, bool isKivo)
{
    const QString name = isKivo ? QStringLiteral("/Scrutor") : QStringLiteral("/.Scrutor");
    // Home puts the folder under the user's documents; the other two rules keep it beside the
    // program, so that it travels with the volume.
    if (rule == BaseRule::Home)
        return platform::documentsPath() + name;
    return platform::applicationDirPath() + name;
}

QString libraryScrutorFolder()
{
    return platform::dataHomePath() + QStringLiteral("/Scrutor");
}

void makeFolderIfMissing(const QString& path)
{
    // A folder that cannot be made stays missing; the data files then report it.
    if (!QFileInfo::exists(path))
        QDir().mkpath(path);
}

// ---- write-back -------------------------------------------------------------------
// Changes one key in the copy and the same key in the domain. An invalid value removes it.
// Writes back only the keys given, in one locked cycle; an invalid value removes its key.
void changeKeys(QVariantMap changes)
{
    // Held over both the copy and the domain update, so that two threads changing the same key
    // leave the same last value in both. The mutex is not recursive: copyValue must not be called
    // from here.
    QMutexLocker lock(&g_copyMutex);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value().isValid())
            g_copy.insert(it.key(), it.value());
        else
            g_copy.remove(it.key());
    }
    // A waiting default path rides along with the first real change. If the caller sets that key
    // itself, its own value goes out instead.
    if (g_defaultPathPending && !changes.contains(kDefaultPath))
        changes.insert(kDefaultPath, g_copy.value(kDefaultPath));
    // Cleared only after a successful update, so a failed one sends the path again with the next
    // change. The copy keeps the new values either way.
    if (platform::SettingsDomain(PXUserDefaults::domainName()).update(changes))
        g_defaultPathPending = false;
}

void changeKey(const QString& key, const QVariant& value)
{
    changeKeys(QVariantMap{{key, value}});
}

QVariant copyValue(const QString& key)
{
    QMutexLocker lock(&g_copyMutex);
    return g_copy.value(key);
}

QList<PXUserDefaults*> allInstances()
{
    // Hands out a snapshot, so that callers can join worker threads without holding the instance
    // mutex.
    std::lock_guard lock(g_instanceMutex);
    QList<PXUserDefaults*> all = g_retired;
    if (g_instance)
        all.append(g_instance);
    return all;
}

// Workers must not outlive the application object they use: they are stopped and
// joined when it goes away. The instances themselves stay for late callers.
void stopAllInstances()
{
    // Instances put aside are stopped too, as their requests may still be running.
    for (PXUserDefaults* p : allInstances())
        p->stopWorkersForShutdown();
}

// The longest address-echo answer taken: a dotted IPv4 address and a line end fit many
// times over; anything longer is a failed request, never read on.
constexpr qint64 kMaxAnswerBytes = 4 * 1024;

void runRequest(const QString& url, const QString& body, int timeoutMs,
                const std::function<void(const QString&)>& completion, platform::DownloadCancel& cancel)
{
    platform::DownloadRequest request;
    request.url = QUrl(url);
    request.body = body.toUtf8();
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")}};
    // The whole request, a trickling one too, ends within the time-out.
    request.inactivityTimeoutMs = timeoutMs;
    request.totalTimeoutMs = timeoutMs;
    request.maxBodyBytes = kMaxAnswerBytes;
    // Blocks this worker thread until the answer, a time-out or a cancel from another thread
    // through `cancel`.
    const platform::DownloadResult result = platform::fetchBlocking(request, &cancel);

    // Three outcomes: an answer with another status than 200 is logged, a request that did not
    // finish is logged with its error, and only a finished 200 reaches the completion, which runs
    // on this thread.
    if (result.finished() && result.httpStatus != 200) {
        qCWarning(lcData).noquote() << QStringLiteral("[PXUserDefaults] sendrequest task status code: %1").arg(result.httpStatus);
    } else if (!result.finished()) {
        qCWarning(lcData).noquote()
            << QStringLiteral("[PXUserDefaults] sendrequest task error(%1): %2").arg(result.errorCode).arg(result.errorText);
    } else if (completion) {
        completion(QString::fromUtf8(result.body));
    }
}

} // namespace

// ---- creation -------------------------------------------------------------------------

QString PXUserDefaults::domainName()
{
    return QStringLiteral("kr.co.scrutor.Kivo");
}

QString PXUserDefaults::addressEchoURLKey()
{
    return QStringLiteral("AddressEchoURL");
}

PXUserDefaults::PXUserDefaults() = default;

PXUserDefaults::~PXUserDefaults()
{
    stopWorkers();
}

PXUserDefaults* PXUserDefaults::standardUserDefaults()
{
    // No preference given: if this call makes the instance, create takes true.
    return create(std::nullopt);
}

PXUserDefaults* PXUserDefaults::standardUserDefaultsWithisKivoVer(bool isKivo)
{
    // The argument counts only when this call makes the instance; later calls get the existing one
    // unchanged.
    return create(isKivo);
}

PXUserDefaults* PXUserDefaults::create(std::optional<bool> isKivo)
{
    // Held for the whole set-up, so no other thread sees a half-made instance. Nothing called from
    // here may call standardUserDefaults, which would lock the same mutex again.
    std::lock_guard lock(g_instanceMutex);
    if (g_instance)
        return g_instance;
    if (!g_postRoutineAdded) {
        qAddPostRoutine(&stopAllInstances);
        g_postRoutineAdded = true;
    }

    auto* self = new PXUserDefaults();
    g_instance = self;
    // Folder-tree children take their first tick from the precision-inspection lists.
    PXFolderInfo::setTickListsSource([] {
        // Takes g_instanceMutex through standardUserDefaults, so this may run only after create
        // has returned. Asking for the instance each time also follows a later replacement.
        PXUserDefaults* defaults = standardUserDefaults();
        return FolderTickLists{defaults->selectedPathArrInPrecisionInspect().toStringList(),
                               defaults->filterPathArrInPrecisionInspect().toStringList()};
    });
    {
        QMutexLocker copyLock(&g_copyMutex);
        // Replaces the whole copy with what the domain holds, before anything reads a setting.
        g_copy = platform::SettingsDomain(domainName()).readAll();
    }
    // The request reads its service address from the copy, so it starts once that is read.
    self->getOutIpAddress();

    const BaseRule rule = baseRuleForApplication();
    // Must be set before the base folder is worked out, because the folder's name depends on it.
    self->setIsKivo(isKivo.value_or(true));
    const QString base = baseFolder(rule, self->isKivo());
    {
        QMutexLocker copyLock(&g_copyMutex);
        // The computed path replaces any stored one, so the layout follows the place the program
        // runs from now. The path accessors read it from the copy, so it must be there before they
        // are used.
        g_copy.insert(kDefaultPath, base);
        g_defaultPathPending = true;
    }
    // These names must match the ones the folder path accessors pass to checkOutSubfolder.
    for (const char* sub : {"HRF", "TLS", "RST", "TMP_HRF", "TMP_TLS", "TMP_RST", "Logs"})
        makeFolderIfMissing(base + QStringLiteral("/CheckOut/") + QLatin1String(sub));
    makeFolderIfMissing(libraryScrutorFolder());

    // Comes after the request has been started: the summary waits for the external address only
    // while a request is marked as in flight.
    self->startSummaryJob();
    return self;
}

void PXUserDefaults::resetStandardUserDefaults()
{
    std::lock_guard lock(g_instanceMutex);
    if (g_instance)
        g_retired.append(g_instance);
    // The replacement skips the set-up in create: no reading of the domain, no address request and
    // no summary job. The settings in g_copy stay, and IPAddress builds the summary on its first
    // call.
    g_instance = new PXUserDefaults();
}

void PXUserDefaults::resetForTesting()
{
    QList<PXUserDefaults*> all;
    {
        std::lock_guard lock(g_instanceMutex);
        all = g_retired;
        if (g_instance)
            all.append(g_instance);
        g_retired.clear();
        g_instance = nullptr;
    }
    // Deleted outside the instance mutex, since each destructor waits for its worker threads.
    // Pointers handed out earlier are invalid from here on.
    for (PXUserDefaults* p : all)
        delete p;
    // Cleared after the workers are gone; the stored domain itself is not touched.
    QMutexLocker lock(&g_copyMutex);
    g_copy.clear();
    g_defaultPathPending = false;
}

void PXUserDefaults::setAddressTimingsForTesting(int requestTimeoutMs, int answerWaitMs)
{
    g_requestTimeoutMs.store(requestTimeoutMs);
    g_answerWaitMs.store(answerWaitMs);
}

void PXUserDefaults::resetAddressTimingsForTesting()
{
    setAddressTimingsForTesting(10000, 2000);
}

void PXUserDefaults::setBuiltInAddressEchoURLForTesting(const QString& url)
{
    // Takes effect at the next getOutIpAddress that finds no setting; a request already running
    // keeps its address.
    QMutexLocker lock(&g_echoMutex);
    g_builtInEchoURL = url;
}

// ---- workers ----------------------------------------------------------------------------

void PXUserDefaults::startSummaryJob()
{
    std::lock_guard lock(m_workerMutex);
    // A joinable thread means the job was started before, so at most one summary job exists per
    // instance.
    if (m_stopping.load() || m_summaryJob.joinable())
        return;
    // The thread uses `this`, so it must be joined before the object goes; stopWorkers sees to
    // that.
    m_summaryJob = std::thread([this] {
        std::lock_guard build(m_buildMutex);
        // Checked under the build mutex: if IPAddress or setIPAddress got there first, their value
        // stands and nothing is built.
        if (m_stopping.load() || m_ipAddressSet)
            return;
        m_ipAddress = buildSummaryLocked();
        m_ipAddressSet = true;
    });
}

void PXUserDefaults::stopWorkersForShutdown()
{
    stopWorkers();
}

void PXUserDefaults::stopWorkers()
{
    QList<QThread*> requests;
    QList<std::function<void()>> aborts;
    std::thread job;
    {
        std::lock_guard lock(m_workerMutex);
        // Set under the same mutex that startRequest and startSummaryJob hold while checking it,
        // so no worker can be added once the lists have been taken. The swaps leave them empty,
        // which makes a second call harmless.
        m_stopping.store(true);
        requests.swap(m_requests);
        aborts.swap(m_requestAborts);
        job.swap(m_summaryJob);
    }
    {
        // Locking before the wake-up closes a gap: a waiter has either not yet tested m_stopping
        // and will see it, or is already asleep and gets the signal.
        std::lock_guard lock(m_outMutex);
        m_outChanged.notify_all();
    }
    // All requests are cancelled before the first wait; otherwise shutdown could last a full
    // time-out for each one. No mutex is held from here on, because the finishing threads need
    // m_outMutex.
    for (const auto& abort : aborts)
        abort();
    for (QThread* t : requests) {
        // A QThread must have finished before it is deleted.
        t->wait();
        delete t;
    }
    // The job, if it was waiting for the external address, has been woken above and goes on
    // without it.
    if (job.joinable())
        job.join();
}

void PXUserDefaults::sendRequest(const QString& url, const QString& body, const void* /*sender*/,
                                 std::function<void(const QString&)> completion)
{
    // The completion runs on the request's thread, not the caller's, and only for a 200 answer.
    // Once the workers are stopping, the call does nothing.
    startRequest(url, body, std::move(completion), {});
}

bool PXUserDefaults::startRequest(const QString& url, const QString& body,
                                  std::function<void(const QString&)> completion, std::function<void()> onDone)
{
    // Shared by the thread and its abort entry, so cancelling stays valid whichever of the two
    // goes first.
    auto cancel = std::make_shared<platform::DownloadCancel>();
    const int timeoutMs = g_requestTimeoutMs.load();
    // Held until the thread has started, so stopWorkers can't pick up one that is listed but not
    // yet running.
    std::lock_guard lock(m_workerMutex);
    if (m_stopping.load())
        return false;
    QThread* thread = QThread::create([url, body, timeoutMs, completion = std::move(completion),
                                       onDone = std::move(onDone), cancel] {
        runRequest(url, body, timeoutMs, completion, *cancel);
        // Runs after success and failure alike, which lets the caller clear its in-flight mark.
        if (onDone)
            onDone();
    });
    // The instance owns the thread from here; finished or not, it stays listed until stopWorkers
    // deletes it.
    m_requests.append(thread);
    m_requestAborts.append([cancel] { cancel->cancel(); });
    thread->start();
    return true;
}

void PXUserDefaults::getOutIpAddress()
{
    // The setting wins when present, even empty (no request); otherwise the built-in address.
    const QVariant setting = objectForKey(addressEchoURLKey());
    QString service = setting.isValid() ? setting.toString().trimmed() : builtInEchoURL();
    // "/ip" is added below, so an address ending in "/" or "//" still gives a single slash.
    while (service.endsWith(QLatin1Char('/')))
        service.chop(1);
    if (service.isEmpty()) {
        qCInfo(lcData).noquote() << QStringLiteral("[PXUserDefaults] no address-echo service set; external address left empty");
        return;
    }
    {
        // One request at a time. The mark is set before the thread starts, because a fast request
        // could finish first and its clearing would then be overwritten. The lock is dropped
        // before startRequest takes the worker mutex.
        std::lock_guard lock(m_outMutex);
        if (m_outRequestInFlight)
            return;
        m_outRequestInFlight = true;
    }
    const bool started = startRequest(
        service + QStringLiteral("/ip"), QString(), [this](const QString& answer) { storeOutIpAnswer(answer); },
        [this] { finishOutIpRequest(); });
    // Without a thread the done callback never runs, so the mark is cleared here; otherwise
    // waiters would go on expecting an answer.
    if (!started)
        finishOutIpRequest();
}

void PXUserDefaults::storeOutIpAnswer(const QString& answer)
{
    const QString address = answer.trimmed();
    // Only a plain IPv4 address is stored, so an error page sent with status 200 can't end up in
    // the summary. The log gives the answer's length, not its text.
    if (!hostid::isDottedIPv4(address)) {
        qCWarning(lcData).noquote()
            << QStringLiteral("[PXUserDefaults] address-echo answer is not an IPv4 address (%1 characters); ignored").arg(answer.size());
        return;
    }
    std::lock_guard lock(m_outMutex);
    // The first valid address stays for the life of the instance; later answers don't change it.
    if (!m_outIpAddress)
        m_outIpAddress = address;
    m_outChanged.notify_all();
}

void PXUserDefaults::finishOutIpRequest()
{
    std::lock_guard lock(m_outMutex);
    // On failure this is what ends the wait in buildSummaryLocked early, instead of letting the
    // full 2 seconds pass.
    m_outRequestInFlight = false;
    m_outChanged.notify_all();
}

std::optional<QString> PXUserDefaults::outIpAddressForTesting() const
{
    std::lock_guard lock(m_outMutex);
    return m_outIpAddress;
}

void PXUserDefaults::waitForOutIpRequestForTesting()
{
    std::unique_lock lock(m_outMutex);
    // Has no time limit of its own: it relies on finishOutIpRequest or stopWorkers to wake it.
    m_outChanged.wait(lock, [this] { return !m_outRequestInFlight || m_stopping.load(); });
}

// ---- host identity summary -----------------------------------------------------------------

QList<hostid::NetworkService> PXUserDefaults::deviceName(const QString& listing)
{
    return hostid::parseServiceOrder(listing);
}

void PXUserDefaults::refresh()
{
    std::lock_guard lock(m_buildMutex);
    refreshLocked();
}

// The caller must hold m_buildMutex, which guards the interface map and the adapter names filled
// here.
void PXUserDefaults::refreshLocked()
{
    // Emptied before the scan, so after a failed scan no addresses from an earlier one remain.
    m_allInterfaces.clear();
    const QString key = m_networkInformationInterfaceAddressKey.isEmpty() ? hostid::kAddressKey
                                                                          : m_networkInformationInterfaceAddressKey;
    const platform::InterfaceScan scan = platform::networkInterfaceSource()->scan();
    switch (scan.failure) {
    case platform::InterfaceScanFailure::None:
        break;
    case platform::InterfaceScanFailure::Socket:
        qCWarning(lcData).noquote() << QStringLiteral("NetworkInformation refresh failed: socket could not be opened");
        return;
    case platform::InterfaceScanFailure::Query:
        qCWarning(lcData).noquote() << QStringLiteral("NetworkInformation refresh failed: ioctl execution failed");
        return;
    }
    for (const platform::NetworkInterfaceInfo& i : scan.interfaces) {
        const QString hw = hostid::formatHardwareAddress(i.hardwareAddress);
        if (i.ipv4Addresses.isEmpty() && hw.isEmpty())
            continue;
        // A name is listed once per scan, in the order first seen; further entries of the same
        // name add to its families.
        if (!m_allInterfaces.contains(i.name)) {
            m_allInterfaces.insert(i.name, {});
            m_adapterName.append(i.name);
        }
        auto& families = m_allInterfaces[i.name];
        // A later address of the same family replaces the earlier one.
        for (const QString& ip : i.ipv4Addresses)
            families[hostid::kFamilyIPv4][key] = ip;
        // An interface without a hardware address gets no link entry, rather than an empty one.
        if (!hw.isEmpty())
            families[hostid::kFamilyLink][key] = hw;
    }
}

// The caller must hold m_buildMutex. The order matters: wait for the external address, read the
// service list, scan the interfaces, pick the usable adapters, then compose the text.
QString PXUserDefaults::buildSummaryLocked()
{
    {
        std::unique_lock lock(m_outMutex);
        if (!m_outIpAddress || m_outIpAddress->isEmpty())
            m_outChanged.wait_for(lock, std::chrono::milliseconds(g_answerWaitMs.load()), [this] {
                // The wait ends at the first of these: an address is there, no request is running,
                // the workers are stopping, or the time is up. Other threads asking for the
                // summary wait meanwhile on m_buildMutex.
                return m_outIpAddress.has_value() || !m_outRequestInFlight || m_stopping.load();
            });
    }
    const auto source = platform::networkInterfaceSource();
    m_deviceName = deviceName(source->serviceOrderListing());

    // refreshLocked only appends names, so they are cleared here; otherwise each rebuild would
    // list the adapters again.
    m_adapterName.clear();
    m_networkInformationInterfaceAddressKey = hostid::kAddressKey;
    refreshLocked();

    m_addressArray = hostid::usableAdapters(m_deviceName, m_adapterName, m_allInterfaces,
                                            m_networkInformationInterfaceAddressKey);
    QString external;
    {
        std::lock_guard lock(m_outMutex);
        // Read again after the scan, so an answer that came in meanwhile is still used; with none,
        // the external part is empty.
        external = m_outIpAddress.value_or(QString());
    }
    m_ipStr = hostid::composeSummary(m_addressArray, external);
    return m_ipStr;
}

QString PXUserDefaults::getIpAddress()
{
    std::lock_guard lock(m_buildMutex);
    // Builds anew at each call and leaves the value kept for IPAddress alone, so the two can
    // differ, for instance when the external address arrived late.
    return buildSummaryLocked();
}

std::optional<QString> PXUserDefaults::getIPAddress2()
{
    return hostid::firstPlainIPv4(platform::networkInterfaceSource()->hostAddresses());
}

QString PXUserDefaults::IPAddress()
{
    std::lock_guard lock(m_buildMutex);
    // Built once and then kept. If the summary job is at work, the lock above waits for it and its
    // result is returned.
    if (!m_ipAddressSet) {
        m_ipAddress = buildSummaryLocked();
        m_ipAddressSet = true;
    }
    return m_ipAddress;
}

void PXUserDefaults::setIPAddress(const QString& summary)
{
    std::lock_guard lock(m_buildMutex);
    m_ipAddress = summary;
    // An empty summary counts as set too: the job and IPAddress will not replace it.
    m_ipAddressSet = true;
}

std::optional<QString> PXUserDefaults::IPAddress2()
{
    return standardUserDefaults()->getIPAddress2();
}

// ---- folders and data files ------------------------------------------------------------------

QString PXUserDefaults::defaultPath() const
{
    // Gives an empty string while the copy holds no path, such as after resetForTesting.
    return copyValue(kDefaultPath).toString();
}

QString PXUserDefaults::checkOutPath() const
{
    return defaultPath() + QStringLiteral("/CheckOut");
}

QString PXUserDefaults::checkOutSubfolder(const char* name) const
{
    // With a default path of "/d/Scrutor", "HRF" gives "/d/Scrutor/CheckOut/HRF".
    return checkOutPath() + QLatin1Char('/') + QLatin1String(name);
}

QString PXUserDefaults::libraryPath() const
{
    // Under Home the data files live in the data folder, apart from the documents; otherwise they
    // share the base folder beside the program. The volume is examined at each call.
    if (baseRuleForApplication() == BaseRule::Home)
        return libraryScrutorFolder();
    return defaultPath();
}

QString PXUserDefaults::dataFilePath(const char* name) const
{
    return libraryPath() + QLatin1Char('/') + QLatin1String(name);
}

// These accessors only put paths together; whether the file or folder exists is for the caller to
// check.
QString PXUserDefaults::userCheckListFilePath() const { return dataFilePath("userchecklist.dat"); }
QString PXUserDefaults::HRFFolderPath() const { return checkOutSubfolder("HRF"); }
QString PXUserDefaults::RSTFolderPath() const { return checkOutSubfolder("RST"); }
QString PXUserDefaults::TLSFolderPath() const { return checkOutSubfolder("TLS"); }
QString PXUserDefaults::tempHRFFolderPath() const { return checkOutSubfolder("TMP_HRF"); }
QString PXUserDefaults::tempRSTFolderPath() const { return checkOutSubfolder("TMP_RST"); }
QString PXUserDefaults::tempTLSFolderPath() const { return checkOutSubfolder("TMP_TLS"); }
QString PXUserDefaults::LOGSFolderPath() const { return checkOutSubfolder("Logs"); }
QString PXUserDefaults::checkListFilePath() const { return dataFilePath("macchecklist.dat"); }
QString PXUserDefaults::filterFilePath() const { return dataFilePath("macfilterlist.dat"); }
QString PXUserDefaults::editionFilePath() const { return dataFilePath("edition.dat"); }
QString PXUserDefaults::packageFilePath() const { return dataFilePath("macpcklist.dat"); }
QString PXUserDefaults::windowPackageFilePath() const { return dataFilePath("package.dat"); }
QString PXUserDefaults::verFilePath() const { return dataFilePath("ver.dat"); }
QString PXUserDefaults::fontListFilePath() const { return dataFilePath("fontchecklist.dat"); }

// ---- generic access --------------------------------------------------------------------------

QVariant PXUserDefaults::objectForKey(const QString& key) const
{
    return copyValue(key);
}

void PXUserDefaults::setObject(const QVariant& value, const QString& key)
{
    changeKey(key, value);
}

void PXUserDefaults::setObjects(const QVariantMap& values)
{
    // One update for all keys, so related settings reach the domain together.
    changeKeys(values);
}

void PXUserDefaults::removeObjectForKey(const QString& key)
{
    // An invalid value is what changeKeys takes as a removal.
    changeKey(key, QVariant());
}

std::optional<QString> PXUserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = copyValue(key);
    // The typed getters don't convert: a number stored under the key gives nullopt, not its text.
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

std::optional<QVariantList> PXUserDefaults::arrayForKey(const QString& key) const
{
    const QVariant v = copyValue(key);
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList)
        return v.toList();
    return std::nullopt;
}

std::optional<QVariantMap> PXUserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant v = copyValue(key);
    if (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash)
        return v.toMap();
    return std::nullopt;
}

std::optional<QByteArray> PXUserDefaults::dataForKey(const QString& key) const
{
    const QVariant v = copyValue(key);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return std::nullopt;
}

std::optional<QUrl> PXUserDefaults::URLForKey(const QString& key) const
{
    const QVariant v = copyValue(key);
    if (v.typeId() == QMetaType::QUrl)
        return v.toUrl();
    return std::nullopt;
}

std::optional<QStringList> PXUserDefaults::stringArrayForKey(const QString& key) const
{
    const QVariant v = copyValue(key);
    // A string list is returned as it is; a general list must be checked item by item.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList out;
    for (const QVariant& e : v.toList()) {
        // One item of another kind rejects the whole list; an empty list is valid and gives an
        // empty result.
        if (e.typeId() != QMetaType::QString)
            return std::nullopt;
        out << e.toString();
    }
    return out;
}

qint64 PXUserDefaults::integerForKey(const QString& key) const
{
    const QVariant v = copyValue(key);
    if (!isNumber(v))
        return 0;
    if (isFloating(v)) {
        const double d = v.toDouble();
        // NaN and the infinities have no integer value, and converting them would be undefined.
        if (!std::isfinite(d))
            return 0;
        // As a double the largest qint64 rounds up to 2^63, which no longer fits; hence ">=". 1e30
        // gives the maximum and -1e30 the minimum, while 3.9 is cut to 3.
        if (d >= double(std::numeric_limits<qint64>::max()))
            return std::numeric_limits<qint64>::max();
        if (d <= double(std::numeric_limits<qint64>::min()))
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    return v.toLongLong();
}

float PXUserDefaults::floatForKey(const QString& key) const
{
    const QVariant v = copyValue(key);
    return isNumber(v) ? float(v.toDouble()) : 0.0f;
}

double PXUserDefaults::doubleForKey(const QString& key) const
{
    const QVariant v = copyValue(key);
    return isNumber(v) ? v.toDouble() : 0.0;
}

bool PXUserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = copyValue(key);
    // Strict: a stored text "YES" is false here, though the named boolean getters take it as true.
    return isNumber(v) && numberIsTrue(v);
}

// fromValue keeps the C++ type in the variant, and the getters decide by that type.
void PXUserDefaults::setInteger(qint64 value, const QString& key) { changeKey(key, QVariant::fromValue(value)); }
void PXUserDefaults::setFloat(float value, const QString& key) { changeKey(key, QVariant::fromValue(value)); }
void PXUserDefaults::setDouble(double value, const QString& key) { changeKey(key, QVariant::fromValue(value)); }
void PXUserDefaults::setBool(bool value, const QString& key) { changeKey(key, QVariant::fromValue(value)); }
void PXUserDefaults::setURL(const QUrl& value, const QString& key) { changeKey(key, QVariant::fromValue(value)); }

bool PXUserDefaults::synchronize()
{
    // Nothing is flushed here, because changeKeys passes each change to the domain as it is made.
    // A default path still waiting is not sent by this call.
    return true;
}

// ---- named settings ----------------------------------------------------------------------------

#define PX_BOOL_PAIR(setter, getter, key)                                                  \
    void PXUserDefaults::setter(bool on) { setBool(on, QStringLiteral(key)); }              \
    bool PXUserDefaults::getter() const { return anyIsTrue(copyValue(QStringLiteral(key))); }

// Each line makes a setter and a getter over one key. The key is the stored name, so changing it
// would lose the values saved under the old one.
PX_BOOL_PAIR(setPrecisionInspect, precisionInspect, "precisionInspect")
PX_BOOL_PAIR(setCloseAfterInspect, closeAgterInspect, "closeAfterInspect")
PX_BOOL_PAIR(setRedundantProcessing, redundantProcessing, "redundantProcessing")
PX_BOOL_PAIR(setSearchFont, searchFont, "searchFont")
PX_BOOL_PAIR(setUseHashCode, useHashCode, "useHashCode")
PX_BOOL_PAIR(setStartAtLaunch, startAtLaunch, "startAtLaunch")
PX_BOOL_PAIR(setSearchOnlyFont, searchOnlyFont, "searchOnlyFont")
#undef PX_BOOL_PAIR

// Setters that also flush at once do the same here: every change is written through.
#define PX_VALUE_PAIR(setter, getter, key)                                                        \
    void PXUserDefaults::setter(const QVariant& value) { setObject(value, QStringLiteral(key)); } \
    QVariant PXUserDefaults::getter() const { return copyValue(QStringLiteral(key)); }

PX_VALUE_PAIR(setReguForm, reguForm, "reguForm")
PX_VALUE_PAIR(setArea, area, "area")
PX_VALUE_PAIR(setLeadAgency, leadAgency, "leadAgency")
PX_VALUE_PAIR(setRegulator, regulator, "regulator")
PX_VALUE_PAIR(setSelectedPathArrInPrecisionInspect, selectedPathArrInPrecisionInspect, "selectedArr")
PX_VALUE_PAIR(setfilterPathArrInPrecisionInspect, filterPathArrInPrecisionInspect, "filterArr")
PX_VALUE_PAIR(setUpdated, lastUpdateDate, "lastUpdateDate")
PX_VALUE_PAIR(setWebScrutorIPAddress, webScrutorIPAddress, "WebScrutorIPAddress")
PX_VALUE_PAIR(setWebScrutorUserName, webScrutorUserName, "WebScrutorUserName")
PX_VALUE_PAIR(setWebScrutorDepartmentName, webScrutorDepartmentName, "WebScrutorDepartmentName")
PX_VALUE_PAIR(setWebScrutorIPAddressTemp, webScrutorIPAddressTemp, "WebScrutorIPAddressTemp")
PX_VALUE_PAIR(setWebScrutorUserNameTemp, webScrutorUserNameTemp, "WebScrutorUserNameTemp")
PX_VALUE_PAIR(setWebScrutorDepartmentNameTemp, webScrutorDepartmentNameTemp, "WebScrutorDepartmentNameTemp")
PX_VALUE_PAIR(setWebScrutorForceScrutorTime, webScrutorForceScrutorTime, "forceScrutorTime")
PX_VALUE_PAIR(setWebScrutorDateScrutorTime, webScrutorDateScrutorTime, "dateScrutorTime")
PX_VALUE_PAIR(setExeFileDate, exeFileDate, "exeTime")
#undef PX_VALUE_PAIR

QVariant SettingsFolderSetsStore::value(const QString& key) const
{
    // The instance is looked up at each call, so the store keeps working after the shared one is
    // replaced.
    return PXUserDefaults::standardUserDefaults()->objectForKey(key);
}

void SettingsFolderSetsStore::setValue(const QString& key, const QVariant& value)
{
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    // An invalid value removes the key, as with every other change.
    settings->setObject(value, key);
    settings->synchronize();
}
