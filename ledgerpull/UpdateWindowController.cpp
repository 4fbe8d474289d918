/*
 * Runs one modal update session and reports how it ended. showWindow builds the session objects,
 * arms a start timer and blocks in the modal loop; the timer starts the worker, whose
 * updateKeyFile fetches and stores one file type after another through downloadKeyFile. The two
 * threads share m_bRun, m_updateStatus and m_cancel: closing the window clears the first, marks
 * the run stopped and cancels the request, and the worker checks them between steps. Window
 * changes travel the other way through post, bound to m_session so that they cannot outlast the
 * session.
 */
#include "ledgerpull/UpdateWindowController.h"

#include "data/PXUserDefaults.h"
#include "data/ServerAddresses.h"
#include "data/ValidatedReplace.h"
#include "platform/Clock.h"
#include "platform/Delay.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/SafeWrite.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/UpdateWindow.h"

#include <QFileInfo>

#include <chrono>

using namespace std::chrono_literals;

namespace ledgerpull {

namespace {

// One row per download type. KeyFileType values index kTypes directly, so the rows must stay in
// the order of that enum.
struct TypeInfo {
    // Names the file in WebScrutor requests and in failure logs, and selects the data-file kind
    // that the body is checked against.
    const char* fileName;
    // A member pointer, called on the current settings object at each attempt, so no path is
    // cached here.
    QString (PXUserDefaults::*path)() const;
    const char* status;
    const char* logLine;  // list-server request; null: none
    const char* listPath; // path on the list server; null: not served there
};

const TypeInfo kTypes[] = {
    {"ver.dat", &PXUserDefaults::verFilePath, "버전 체크 중입니다.", nullptr, nullptr},
    {"macchecklist.dat", &PXUserDefaults::checkListFilePath, "체크리스트 DB를 업데이트 중입니다.", "체크리스트 : %1",
     "/scrutor/download/list/check/mac/"},
    {"macpcklist.dat", &PXUserDefaults::packageFilePath, "패키지 DB를 업데이트 중입니다.", "패키지 : %1",
     "/scrutor/download/list/package/mac/"},
    {"macfilterlist.dat", &PXUserDefaults::filterFilePath, "필터 DB를 업데이트 중입니다.", "필터 : %1",
     "/scrutor/download/list/filter/mac/"},
    {"userchecklist.dat", &PXUserDefaults::userCheckListFilePath, "유저 체크 리스트 DB를 업데이트 중입니다.",
     "유저 체크리스트 : %1", "/scrutor/download/list/user/mac/"},
    {"fontchecklist.dat", &PXUserDefaults::fontListFilePath, "폰트리스트 DB를 업데이트 중입니다.", "폰트리스트 : %1",
     "/scrutor/download/list/font/mac/"},
};
constexpr int kTypeCount = int(sizeof kTypes / sizeof kTypes[0]);

// A body with no data-file class (the version file) is still written whole or not at all.
bool writeWhole(const QString& path, const QByteArray& body, QString* why)
{
    // A device, FIFO or socket at the path keeps its name; a link there is replaced.
    platform::SafeWrite file(path, "update file");
    // The steps short-circuit: a failed open or write never reaches commit, and the outcome then
    // supplies the reason.
    if (file.open() && file.write(body) && file.commit())
        return true;
    *why = file.outcome() == platform::SafeWrite::Outcome::NotRegular ? QStringLiteral("not a regular file")
                                                                       : file.errorString();
    return false;
}

} // namespace

UpdateWindowController::UpdateWindowController()
{
    // Single shot, so each showWindow leads to at most one start of the worker.
    m_startTimer.setSingleShot(true);
    QObject::connect(&m_startTimer, &QTimer::timeout, [this] { startWorker(); });
}

UpdateWindowController::~UpdateWindowController()
{
    m_startTimer.stop();
    m_bRun.store(false);
    // Cancelling comes before the worker is released, since a worker still inside a blocking
    // request would otherwise hold up the join.
    if (m_cancel)
        m_cancel->cancel();
    m_worker.reset();
}

void UpdateWindowController::initWithIsKivo(bool isKivo)
{
    // Kept besides the settings pointer because applyTestHooks needs the same flag to fetch the
    // settings object again after a reset.
    m_isListVersion = isKivo;
    m_settings = PXUserDefaults::standardUserDefaultsWithisKivoVer(isKivo);
}

void UpdateWindowController::applyTestHooks(const LedgerpullTestHooks& hooks)
{
    platform::ui::setDialogService(hooks.dialogs);
    platform::setDelayMapping(hooks.delays);
    platform::setInternetReachabilityForTesting(hooks.reachability);
    // This library's settings object never asks the Internet for the external address.
    PXUserDefaults::setBuiltInAddressEchoURLForTesting(QString());
    if (hooks.resetSettings) {
        PXUserDefaults::resetForTesting();
        // Fetched again so that m_settings does not keep referring to the object from before the
        // reset. If none was fetched yet, showWindow does it later.
        if (m_settings)
            m_settings = PXUserDefaults::standardUserDefaultsWithisKivoVer(m_isListVersion);
    }
}

qint64 UpdateWindowController::showWindow()
{
    if (!m_settings) // created through `init`: the bundle's accessor leaves the flag off
        m_settings = PXUserDefaults::standardUserDefaultsWithisKivoVer(false);
    ensureWindow();
    // Created before the worker, which takes it as its context, and released after it at the end
    // of the session.
    m_session = std::make_unique<QObject>();
    m_worker = std::make_unique<platform::Worker>(m_session.get());
    m_cancel = std::make_unique<platform::DownloadCancel>();
    m_bRun.store(false);

    windowDidLoad();
    if (isNetworkEnable()) {
        m_bRun.store(true);
        // Nothing is requested during these ten seconds. Closing the window in that time stops the
        // timer, and the session ends as stopped.
        m_startTimer.start(platform::delayMs(10s));
    } else {
        // Queued rather than run here, so the alert appears once the modal loop below is
        // processing events. m_bRun stays false, so the result remains kUpdateStatusNotRun.
        post([this] {
            platform::ui::dialogs().runAlert(platform::ui::noConnectionAlert(), m_window.get());
            closeWindow();
        });
    }

    platform::ui::dialogs().runModalWindow(m_window.get(), platform::ui::kModalResponseCancel);

    // However the session ended, no request or worker outlives it.
    m_startTimer.stop();
    m_bRun.store(false);
    // The order matters: cancelling lets a blocked request return, the reset then joins the
    // worker, and dropping the session last discards whatever the worker still had queued for the
    // window.
    m_cancel->cancel();
    m_worker.reset();
    m_session.reset();
    m_window->hide();
    return m_updateStatus.load();
}

void UpdateWindowController::windowDidLoad()
{
    // Reset for every session, so a second showWindow cannot return the outcome of the first.
    m_updateStatus.store(kUpdateStatusNotRun);
    m_window->setCloseEnabled(true);
    m_window->setProgressVisible(true);
    m_window->setProgress(0.0);
    m_window->setStatusText(QStringLiteral("인터넷 연결상태를 확인 중입니다."));
}

void UpdateWindowController::windowWillClose()
{
    m_startTimer.stop();
    qint64 running = kUpdateStatusNotRun;
    // The exchange succeeds only while no outcome is stored. If the worker has already recorded
    // done or failed, that result stays and closing the window does not turn it into stopped.
    if (m_bRun.load() && m_updateStatus.compare_exchange_strong(running, kUpdateStatusStopped))
        m_bRun.store(false);
    if (m_updateStatus.load() == kUpdateStatusStopped && m_cancel)
        m_cancel->cancel();
    platform::ui::dialogs().stopModal(m_window.get(), platform::ui::kModalResponseCancel);
}

void UpdateWindowController::closeWindow()
{
    if (!m_session)
        return;
    // The session is the timer's context: if it ends within the second, the call is dropped and
    // cannot close the window of a later session.
    QTimer::singleShot(platform::delayMs(1s), m_session.get(), [this] {
        if (m_window)
            m_window->close();
    });
}

void UpdateWindowController::startWorker()
{
    // Guards against a timeout that arrives after the run was stopped, and against starting a
    // worker that has already run.
    if (!m_bRun.load() || !m_worker || m_worker->generation() != 0)
        return;
    m_worker->start([this](const platform::Worker::Run& run) {
        // Set only while the body runs, because post uses it to choose its route and the run
        // object belongs to the caller.
        m_run = &run;
        updateKeyFile();
        m_run = nullptr;
    });
}

void UpdateWindowController::post(std::function<void()> fn)
{
    // Inside the worker's body the run delivers fn. Otherwise it is queued on the session and runs
    // only when the event loop gets to it; with neither present, fn is dropped.
    if (m_run)
        m_run->post(std::move(fn));
    else if (m_session)
        QMetaObject::invokeMethod(m_session.get(), std::move(fn), Qt::QueuedConnection);
}

void UpdateWindowController::postStatus(const QString& text)
{
    // The text is captured by value because the closure runs later, after the caller has returned.
    post([this, text] { m_window->setStatusText(text); });
}

void UpdateWindowController::postProgress(double fraction)
{
    post([this, fraction] { m_window->setProgress(fraction); });
}

void UpdateWindowController::finishRun(const QString& alertCode)
{
    // Alert and closing share one closure, so the one-second countdown begins only after
    // errorAlert has returned.
    post([this, alertCode] {
        errorAlert(alertCode);
        closeWindow();
    });
}

void UpdateWindowController::updateKeyFile()
{
    // Read once at the start, so a run that crosses New Year records the year in which it began.
    const QString year = platform::Clock::now().toString(QStringLiteral("yyyy"));
    // Starts at CheckList: the version file has a table row but is not fetched by this loop.
    for (int type = CheckList; type <= FontList; ++type) {
        if (!m_bRun.load())
            break;
        std::optional<QString> error;
        // Attempts follow each other without a pause. error keeps the reason of the latest one and
        // is empty after a success, which also ends the loop.
        for (int attempt = 1; attempt <= kAttempts; ++attempt) {
            if (!m_bRun.load()) {
                m_updateStatus.store(kUpdateStatusStopped);
                return;
            }
            error = downloadKeyFile(type);
            if (!error)
                break;
            qCWarning(lcLedgerpull).noquote()
                << QStringLiteral("%1 attempt %2 failed: %3").arg(QLatin1String(kTypes[type].fileName)).arg(attempt).arg(*error);
        }
        // The pause follows failed types as well as stored ones. Testing for a stop before looking
        // at error makes a download broken off by closing the window count as stopped, with no
        // failure alert.
        if (!m_bRun.load() || !m_cancel->pause(platform::delayMs(1s))) {
            m_updateStatus.store(kUpdateStatusStopped);
            return;
        }
        if (error) {
            // The files of the earlier types stay replaced.
            m_updateStatus.store(kUpdateStatusFailed);
            finishRun(QStringLiteral("DOWNLOAD_FAIL"));
            return;
        }
    }
    // Reached with m_bRun cleared when the stop came after the pause of the previous type, either
    // at the top of the loop or after the last type.
    if (!m_bRun.load()) {
        m_updateStatus.store(kUpdateStatusStopped);
        return;
    }
    // Stored before the closing messages are posted, so the window closing afterwards finds an
    // outcome and leaves it alone.
    m_updateStatus.store(kUpdateStatusDone);
    m_settings->setUpdated(year);
    postProgress(1.0);
    postStatus(QStringLiteral("업데이트가 완료되었습니다."));
    finishRun(QStringLiteral("DOWNLOAD_DONE"));
}

QString UpdateWindowController::addressFor(int type) const
{
    if (type < 0 || type >= kTypeCount || !m_settings)
        return {};
    const TypeInfo& t = kTypes[type];
    if (type == VersionFile) {
        // Port 8080 of the fallback host, unless the setting names its own port.
        QString host = serverAddresses::fallbackDownloadHost(*m_settings);
        // QUrl::port() answers -1 when the text names no port: a host ending in ":9000" is kept, a
        // bare one gets the default.
        if (QUrl(QStringLiteral("http://") + host).port() < 0)
            host += QStringLiteral(":8080");
        const QString fallback =
            QStringLiteral("http://") + host + QStringLiteral("/cmmn/download.nis?type=file&filename=");
        return fallback + QFileInfo((m_settings->*t.path)()).fileName();
    }
    if (m_isWebScrutor) {
        return QStringLiteral("http://%1%2%3")
            .arg(m_settings->webScrutorIPAddress().toString(), QStringLiteral("/cmmn/download.nis?type=keyfile&filename="),
                 QLatin1String(t.fileName));
    }
    // The list server is asked for a folder path without a file name. The version file, whose
    // listPath is null, has already returned above.
    return QStringLiteral("http://") + serverAddresses::listServerHost(*m_settings) + QLatin1String(t.listPath);
}

std::optional<QString> UpdateWindowController::downloadKeyFile(int type)
{
    if (type < 0 || type >= kTypeCount)
        return QStringLiteral("no such type %1").arg(type);
    if (!m_settings)
        return QStringLiteral("no settings object");
    const TypeInfo& t = kTypes[type];
    const QString path = (m_settings->*t.path)();
    postStatus(QString::fromUtf8(t.status));
    const QString address = addressFor(type);
    if (m_isWebScrutor) {
        if (type == CheckList)
            qCInfo(lcLedgerpull).noquote() << QStringLiteral("WebScrutor : %1").arg(address);
    } else if (t.logLine) {
        qCInfo(lcLedgerpull).noquote() << QString::fromUtf8(t.logLine).arg(address);
    }

    platform::DownloadRequest request;
    request.url = QUrl(address);
    request.inactivityTimeoutMs = platform::delayMs(60s);
    request.lowSpeedBytes = platform::kLowSpeedBytes;
    request.lowSpeedWindowMs = platform::delayMs(60s);
    const platform::DownloadResult result = platform::fetchBlocking(request, m_cancel.get());
    if (!result.finished())
        return QStringLiteral("Error(%1): %2").arg(result.errorCode).arg(result.errorText);
    // A finished transfer is not enough: an unsuitable status or an empty body counts as a failed
    // attempt and leaves the stored file untouched.
    if (!result.statusIn(200, 298) || result.body.isEmpty())
        return QStringLiteral("status %1, %2 bytes").arg(result.httpStatus).arg(result.body.size());
    // A window closed meanwhile: nothing of this request is written.
    if (m_cancel && m_cancel->isCancelled())
        return QStringLiteral("cancelled");

    QString why;
    // The kind decides how the body is stored: with one, it must pass validation as that kind;
    // without one, writeWhole takes it unchecked.
    const std::optional<DataFileKind> kind = dataFileKindForName(QLatin1String(t.fileName));
    const bool stored = kind ? replaceDataFileValidated(path, result.body, *kind, &why) : writeWhole(path, result.body, &why);
    if (!stored)
        return why;
    // The share counts table rows, including the version file's: CheckList gives 2/6, about 0.33,
    // and FontList 6/6.
    postProgress(double(type + 1) / 6.0);
    return std::nullopt;
}

std::optional<QString> UpdateWindowController::downloadWindowsKeyFiles()
{
    if (!m_settings)
        return QStringLiteral("no settings object");
    postStatus(QStringLiteral("윈도우즈용 패키지 파일을 다운로드중입니다."));
    const QString path = m_settings->windowPackageFilePath();
    platform::DownloadRequest request;
    request.url = QUrl(QStringLiteral("%1/%2").arg(
        QStringLiteral("http://") + serverAddresses::updateHost(*m_settings) + QStringLiteral("/file/keyfile60"),
        QFileInfo(path).fileName()));
    request.inactivityTimeoutMs = platform::delayMs(2s);
    request.lowSpeedBytes = platform::kLowSpeedBytes;
    request.lowSpeedWindowMs = platform::delayMs(60s);
    const platform::DownloadResult result = platform::fetchBlocking(request, m_cancel.get());
    if (!result.finished())
        return QStringLiteral("Error(%1): %2").arg(result.errorCode).arg(result.errorText);
    QString why;
    if (!replaceDataFileValidated(path, result.body, DataFileKind::Package, &why))
        return why;
    return std::nullopt;
}

} // namespace ledgerpull
