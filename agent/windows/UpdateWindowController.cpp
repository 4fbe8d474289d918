/*
 * Downloads the reference data files in a chain inside one modal window. showWindow() prepares the
 * window and the lists, starts the first request and then blocks in the modal loop. Each answer
 * arrives in onFinished(), which uses m_stage to pick the judge; a judge either starts the next
 * download or stops the chain through stopRun(). Only one request is in flight at a time, so one
 * Download object and one m_stage are enough. m_bRun decides whether an answer still counts.
 */
#include "agent/windows/UpdateWindowController.h"

#include "data/PXUserDefaults.h"
#include "data/ServerAddresses.h"
#include "data/ValidatedReplace.h"
#include "platform/Clock.h"
#include "platform/Delay.h"
#include "platform/Log.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/UpdateWindow.h"

#include <QFileInfo>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QString kDownloadPath = QStringLiteral("/cmmn/download.nis?type=file&filename=");

} // namespace

UpdateWindowController::UpdateWindowController(QWidget* parent) : m_parent(parent)
{
}

UpdateWindowController::~UpdateWindowController() = default;

void UpdateWindowController::initWithIsKivo(bool isKivo)
{
    m_isListVersion = isKivo;
    m_settings = PXUserDefaults::standardUserDefaultsWithisKivoVer(isKivo);
}

// Dereferences m_settings, so initWithIsKivo() or the fallback in showWindow() must have run
// before.
QString UpdateWindowController::checklistServer() const
{
    return QStringLiteral("https://") + serverAddresses::checklistServerHost(*m_settings);
}

qint64 UpdateWindowController::showWindow()
{
    // Without an earlier initWithIsKivo() the standard settings are used.
    if (!m_settings)
        m_settings = PXUserDefaults::standardUserDefaults();
    ensureWindow(m_parent);
    // Made once and used again by later calls. The connection belongs in this block: a second one
    // would have each answer judged twice.
    if (!m_download) {
        m_download = std::make_unique<platform::Download>();
        QObject::connect(m_download.get(), &platform::Download::finished, m_download.get(),
                         [this](const platform::DownloadResult& r) { onFinished(r); });
    }
    m_bRun = false;

    // Has to come before the first download, which needs the window state set here, and the later
    // ones, which need the lists.
    windowDidLoad();
    if (isNetworkEnable()) {
        // Set before the request starts, because onFinished() drops any answer while it is false.
        m_bRun = true;
        downloadWindowsKeyFiles();
    } else {
        m_window->moveStatusDown(15);
        m_window->setStatusText(QStringLiteral("인터넷 연결 오류."));
        m_window->setProgressVisible(false);
        // No request will end to enable the button on this path, so it is enabled here; otherwise
        // the user could not leave the window.
        setWindowCloseButtonStatus(true);
        // Shown once the window runs; it stays open until the user closes it.
        QTimer::singleShot(0, m_window.get(), [this] {
            if (!m_window->isVisible())
                return;
            platform::ui::dialogs().runAlert(platform::ui::noConnectionAlert(), m_window.get());
        });
    }

    // Blocks until the window closes. The downloads and their answers are handled inside this
    // loop.
    platform::ui::dialogs().runModalWindow(m_window.get(), platform::ui::kModalResponseCancel);

    // Nothing of a request still in flight is used once the window has gone.
    m_bRun = false;
    // Should the abort itself report a finish, onFinished() ignores it, since m_bRun is already
    // false.
    m_download->abort();
    m_window->hide();
    return m_updateStatus.load();
}

void UpdateWindowController::setWindowCloseButtonStatus(bool enabled)
{
    m_window->setCloseEnabled(enabled);
}

void UpdateWindowController::windowDidLoad()
{
    setWindowCloseButtonStatus(false);
    m_updateStatus = kUpdateStatusNotRun;

    // The five lists are parallel: index i means the same file in the names, paths, URLs and both
    // texts. An entry added or moved in one must be changed in the others, and kEntries must
    // match. The order is also the download order.
    m_arrFilename = {QStringLiteral("macchecklist.dat"), QStringLiteral("userchecklist.dat"),
                     QStringLiteral("fontchecklist.dat"), QStringLiteral("macfilterlist.dat"),
                     QStringLiteral("macpcklist.dat")};
    m_arrFilepath = {m_settings->checkListFilePath(), m_settings->userCheckListFilePath(),
                     m_settings->fontListFilePath(), m_settings->filterFilePath(), m_settings->packageFilePath()};
    m_arrProgress = {QStringLiteral("체크리스트 DB를 업데이트 중입니다."),
                     QStringLiteral("유저 체크 리스트 DB를 업데이트 중입니다."),
                     QStringLiteral("폰트리스트 DB를 업데이트 중입니다."), QStringLiteral("필터 DB를 업데이트 중입니다."),
                     QStringLiteral("패키지 DB를 업데이트 중입니다.")};
    m_arrCompleted = {QStringLiteral("체크리스트 DB를 업데이트 하였습니다."),
                      QStringLiteral("유저 체크 리스트 DB를 업데이트 하였습니다."),
                      QStringLiteral("폰트리스트 DB를 업데이트 하였습니다."),
                      QStringLiteral("필터 DB를 업데이트 하였습니다."),
                      QStringLiteral("패키지 DB를 업데이트 하였습니다.")};
    // This runs at each showWindow(). The other lists are assigned whole, but this one is appended
    // to and would grow without the clear.
    m_arrUrl.clear();
    for (const QString& name : std::as_const(m_arrFilename))
        m_arrUrl.append(checklistServer() + kDownloadPath + name);

    m_window->setProgressVisible(true);
    m_window->setProgress(0.0);
    m_window->setStatusText(QStringLiteral("인터넷 연결상태를 확인 중입니다."));
}

void UpdateWindowController::windowWillClose()
{
    if (m_bRun && m_updateStatus.load() == kUpdateStatusNotRun) {
        m_bRun = false;
        m_updateStatus = kUpdateStatusStopped;
    }
    // Ends the loop in showWindow(), which then aborts the request and hides the window.
    platform::ui::dialogs().stopModal(m_window.get(), platform::ui::kModalResponseCancel);
}

void UpdateWindowController::closeWindow()
{
    // Before the first showWindow() there may be no window, and the call then does nothing.
    if (m_window)
        m_window->close();
}

void UpdateWindowController::start(int stage, const QString& url)
{
    // onFinished() reads this to tell which file has arrived, so it must be set before the request
    // starts.
    m_stage = stage;
    platform::DownloadRequest request;
    request.url = QUrl(url);
    // Qt has no time-out of its own: a silent server would keep the window shut, and
    // its close button is disabled while a request runs, so a trickle is cut off too.
    request.inactivityTimeoutMs = platform::delayMs(60s);
    request.lowSpeedBytes = platform::kLowSpeedBytes;
    request.lowSpeedWindowMs = platform::delayMs(60s);
    m_download->start(request);
}

void UpdateWindowController::downloadWindowsKeyFiles()
{
    m_window->setStatusText(QStringLiteral("윈도우즈용 패키지 파일을 다운로드 중입니다."));
    // Asks for the same file name as the last list entry. The stage of -1 lies outside the indices
    // 0 to 4 and sends the body to the Windows package path instead.
    start(kWindowsPackageStage, checklistServer() + kDownloadPath + QStringLiteral("macpcklist.dat"));
}

void UpdateWindowController::download_file(int index)
{
    // An index outside the list starts no request.
    if (index < 0 || index >= kEntries)
        return;
    m_window->setStatusText(m_arrProgress.at(index));
    start(index, m_arrUrl.at(index));
}

void UpdateWindowController::onFinished(const platform::DownloadResult& result)
{
    if (!m_bRun)
        return;
    if (m_stage == kWindowsPackageStage)
        judgeWindowsPackage(result);
    else
        judgeEntry(m_stage, result);
}

namespace {

QString transportText(const platform::DownloadResult& r)
{
    return QStringLiteral("Error(%1): %2").arg(r.errorCode).arg(r.errorText);
}

} // namespace

// A failed transfer or a refused status stops the run here, while a body that fails validation is
// only logged.
void UpdateWindowController::judgeWindowsPackage(const platform::DownloadResult& result)
{
    if (!result.finished())
        return stopRun(transportText(result));
    if (result.httpStatus < 200 || result.httpStatus > 298)
        return stopRun(platform::httpStatusText(result.httpStatus));
    // Nothing in a run depends on this file: a body that is not a package list leaves
    // the old one and the run goes on.
    const QString path = m_settings->windowPackageFilePath();
    QString why;
    if (!replaceDataFileValidated(path, result.body, DataFileKind::Package, &why))
        qCWarning(lcAgent).noquote() << QStringLiteral("%1 kept: %2 bytes received (%3)")
                                            .arg(QFileInfo(path).fileName())
                                            .arg(result.body.size())
                                            .arg(why);
    m_window->setStatusText(QStringLiteral("윈도우즈용 패키지 파일을 다운로드 하였습니다."));
    // The first link to the list proper; from here judgeEntry() starts each following entry.
    download_file(0);
}

// The tests go from the transfer to the contents, and the first that fails decides the text the
// user sees. Each failure returns before the next download, so later entries keep their old files
// while entries already replaced stay replaced.
void UpdateWindowController::judgeEntry(int index, const platform::DownloadResult& result)
{
    if (!result.finished())
        return stopRun(transportText(result));
    // The name the server gives must be the one asked for. As this precedes the status test, an
    // error page under another name is reported as a wrong file and not by its status.
    if (result.suggestedFileName != m_arrFilename.at(index))
        return stopRun(QStringLiteral("잘못된 파일입니다."));
    if (result.httpStatus < 200 || result.httpStatus > 298)
        return stopRun(platform::httpStatusText(result.httpStatus));
    if (result.body.isEmpty())
        return stopRun(QStringLiteral("파일 오류!"));
    QString why;
    const std::optional<DataFileKind> kind = dataFileKindForName(m_arrFilename.at(index));
    // The kind is tested first, so *kind is read only when the name is known. An unknown name
    // counts as a failure and replaces nothing.
    if (!kind || !replaceDataFileValidated(m_arrFilepath.at(index), result.body, *kind, &why)) {
        qCWarning(lcAgent).noquote() << QStringLiteral("%1 kept: %2").arg(m_arrFilename.at(index), why);
        return stopRun(QStringLiteral("파일 오류!"));
    }
    m_window->setStatusText(m_arrCompleted.at(index));
    // Counts completed entries: 0.2 after index 0 and 1.0 after index 4. The Windows package does
    // not move the bar.
    m_window->setProgress(double(index + 1) / kEntries);
    if (index + 1 < kEntries)
        download_file(index + 1);
    else
        finishRun();
}

// Starts no further request, which is what ends the chain. The window stays open so that the
// reason can be read.
void UpdateWindowController::stopRun(const QString& status)
{
    m_window->setStatusText(status);
    setWindowCloseButtonStatus(true);
}

void UpdateWindowController::finishRun()
{
    m_window->setStatusText(QStringLiteral("업데이트가 완료되었습니다."));
    const QString today = platform::Clock::now().toString(QStringLiteral("yyyy-MM-dd"));
    qCInfo(lcAgent).noquote() << QStringLiteral("cur-date: %1").arg(today);
    // Reached only after the last entry was replaced, so a run that stops early does not record
    // today's date. It is stored before the window closes and the modal run ends.
    m_settings->setUpdated(today);
    setWindowCloseButtonStatus(true);
    closeWindow();
}
