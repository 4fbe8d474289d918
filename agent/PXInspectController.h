#pragma once
// The agent's inspection engine. The application delegate makes one per run, gives it
// the progress display and itself as delegate, and calls one of the start operations
// on the run thread. A run finds the application bundles and font files of the chosen
// volumes, matches them against the reference databases, writes the per-PC result file
// and the executable export, and reports its end on the main thread. A font-search run
// reads the fonts used inside the listed HWP and PDF documents instead.
//
// The engine must be created on the main thread; its completion reports are queued
// there and are dropped when the engine is destroyed first. A run's end is reported
// only once the threads it started have finished (its own run thread included, when
// startRunThread started it). "progressStop" (posted on the default notification
// centre) asks a running run to stop.
//
// A run reads nothing of the delegate on the run thread: prepareRun (or startRunThread)
// copies the holder selection and the document list on the main thread.
#include "agent/PXInspectControllerDelegate.h"
#include "agent/PXResultController.h"
#include "platform/MetadataQuery.h"
#include "platform/PropertyList.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <thread>

class FileHRF;

// Bytes before the first two consecutive zero bytes at an even offset: the byte length
// of a zero-terminated UTF-16 text.
uint32_t g_fnWLen(const char* buffer);

class PXInspectController {
public:
    // The notice that stops a run.
    static const QString kProgressStop;
    // Name of the settings suite that receives "HRFFolderPath" and "HRFFileName".
    static const QString kHandOverSuite;
    // Documents above this size are skipped by the font-search run.
    static constexpr qint64 kMaxDocumentSize = qint64(512) * 1024 * 1024;
    // Answer code of an alert's first button.
    static constexpr int kAlertFirstButton = 1000;

    PXInspectController();
    // A run thread still going is asked to stop and joined; its reports are dropped.
    ~PXInspectController();
    PXInspectController(const PXInspectController&) = delete;
    PXInspectController& operator=(const PXInspectController&) = delete;

    // ---- metadata queries (run thread) --------------------------------------------
    // Each answers the items found, absent when the run was stopped during the walk.
    // Application bundles.
    std::optional<QList<platform::MetadataItem>> doAppQueryWithScopes(const QStringList& scopes);
    // Files named "*.<extension>".
    std::optional<QList<platform::MetadataItem>> doAQueryWithScopes_extension(const QStringList& scopes,
                                                                              const QString& extension);
    // One query; items matching several predicates come once per predicate, in
    // predicate order. With "/" among the scopes it is a root search: the start-up
    // volume is searched whole, and of other volumes only what lies below the scopes.
    std::optional<QList<platform::MetadataItem>>
    doAQueryWithScopes_format(const QStringList& scopes, const QList<platform::MetadataPredicate>& predicates);
    // The same two with the user's font folder in the place of "/" as the root scope.
    std::optional<QList<platform::MetadataItem>> doAQueryWithScopes2_extension(const QStringList& scopes,
                                                                               const QString& extension);
    std::optional<QList<platform::MetadataItem>>
    doAQueryWithScopes2_format(const QStringList& scopes, const QList<platform::MetadataPredicate>& predicates);
    // Gathering notices of the walk: the finished one takes the results.
    void queryDidFinishGathering(const platform::MetadataQuery& query);
    void queryDidStartGathering() {}
    void queryDidProgressGathering() {}

    // ---- starting a run (main thread) ---------------------------------------------
    // Copies what the run takes from the delegate (holder selection, document list).
    void prepareRun();
    // prepareRun, then loadProcess on a run thread that the engine owns and joins: the
    // end of the run is reported after that thread has ended. Once per engine.
    void startRunThread();
    // Whether a run thread started here is still to be joined.
    bool hasRunThread() const { return m_runThread.joinable(); }
    // The copies prepareRun made.
    const PXInspectRunInput& runInput() const { return m_runInput; }

    // ---- a run (run thread) -------------------------------------------------------
    // The delegate's choice of start operation, made from the prepared copies: the
    // copyright-holder run when a selection with holders is active, else the plain run.
    void loadProcess();
    // Starts a run with the stored options; returns when its end was handed to the
    // main thread. The folder argument is not used.
    void startInspect(const QString& folder);
    // A copyright-holder run: only main-checklist hits of these holders count.
    void startInspect(const QString& folder, const QStringList& selectedArray);
    // The "progressStop" handler: asks the run to stop and tells the user.
    void stopMessage();

    // The matching pass over the items of the queries (absent lists: no such query).
    void createHrfFile(const std::optional<QList<platform::MetadataItem>>& appArray,
                       const std::optional<QList<platform::MetadataItem>>& fontPathArray);
    // Writes "temp.dat" into the result folder and keeps it only when an earlier run
    // of the same day was recorded in "exeTime".
    void createExeFile(const QStringList& lines);
    void removePhotoFile(const QString& path);
    // SHA-1 / MD5 of the bundle's executable, lower-case hexadecimal; absent when the
    // executable is missing or not a regular file.
    std::optional<QString> getSHA1(const QString& bundlePath, const platform::BundleInfo& bundle);
    std::optional<QString> getMD5(const QString& bundlePath, const platform::BundleInfo& bundle);
    static QString getFileSize(double size);
    static QString dataFilePath();
    // Context of the finish alert: the records and the result path.
    struct FinishContext {
        QList<PXResultController> showArray;
        QString hrfSavePath;
    };
    void didFinishAlert(int returnCode, const FinishContext& contextInfo);
    // The first plain IPv4 address of the host and its interface's hardware address.
    static QString getIpAddress();
    static QString getMacAddressInfo();
    static QString incodingForSpecialCharacter(const QString& text);

    // Whether `scope` covers `path`, comparing whole path components.
    static bool scopeCovers(const QString& scope, const QString& path);
    // The items a root search keeps: those on the start-up volume (below no other
    // mount point of `mountPoints`), and those below one of the other scopes.
    static QList<platform::MetadataItem> filterRootSearch(const QList<platform::MetadataItem>& items,
                                                          const QStringList& scopes, const QString& rootScope,
                                                          const QStringList& mountPoints);
    // The operating-system name for a system version ("10.15.7" -> "Mac OS Catalina").
    static QString systemName(const QString& productVersion);
    // The user's font folder.
    static QString userFontFolder();

    // ---- accessors -----------------------------------------------------------------
    PXProcessProgress* processWindowController() const { return m_processWindowController; }
    void setProcessWindowController(PXProcessProgress* controller) { m_processWindowController = controller; }
    PXInspectControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PXInspectControllerDelegate* delegate) { m_delegate = delegate; }
    QList<platform::MetadataItem> terminteTempArray() const;
    void setTerminteTempArray(const QList<platform::MetadataItem>& items);
    QList<platform::MetadataItem> terminateTempFontArray() const;
    void setTerminateTempFontArray(const QList<platform::MetadataItem>& items);

    // ---- tests ----------------------------------------------------------------------
    // Calls `hook` on the run thread before each application is matched (after its
    // stop poll would have passed), with its position from 1.
    void setApplicationHookForTesting(std::function<void(int)> hook) { m_appHook = std::move(hook); }
    // Calls `hook` on the run thread just before each metadata walk starts, with the
    // folders it walks.
    void setQueryHookForTesting(std::function<void(const QStringList&)> hook) { m_queryHook = std::move(hook); }
    // Whether the stop flag is set now.
    bool stopRequestedForTesting() const { return m_isRunning.load(); }

private:
    struct Pass;
    struct References;
    struct Ending;

    void runStart();
    void observeStop();
    void forgetStop();
    bool pollStop();
    void endStopped();
    void endWithoutCheckList();
    void stoppedDuringQuery(std::future<std::unique_ptr<References>>& references);
    std::optional<QList<platform::MetadataItem>> runQuery(const QStringList& scopes,
                                                          const QList<platform::MetadataPredicate>& predicates,
                                                          const QString& rootScope);
    Ending mainBranch(const std::optional<QList<platform::MetadataItem>>& appArray,
                      const std::optional<QList<platform::MetadataItem>>& fontPathArray);
    Ending documentBranch(const QStringList& files);
    std::optional<QString> saveResult(FileHRF& hrf);
    void writeHandOver(const QString& savedPath);
    void finishRun(const QList<PXResultController>& result, const std::optional<QString>& path);
    // Queues the end of the run on the main thread: joins the engine's run thread, has
    // the delegate forget the search information, then `report`.
    void reportEnd(std::function<void(PXInspectControllerDelegate*)> report);
    void postToMain(std::function<void()> work);

    // A context object on the main thread: work queued for the main thread goes
    // through it, so nothing runs after the engine is gone.
    std::unique_ptr<QObject> m_mainContext;

    PXProcessProgress* m_processWindowController = nullptr;
    PXInspectControllerDelegate* m_delegate = nullptr;
    QString appVersion;
    qint64 objectCount = 0;
    std::optional<QString> overlapSearch, fontSearch, onlyFontSearch, detailSearch, endAfterSearch;
    bool isOverlap = false;
    bool isFilter = false;
    QList<platform::MetadataItem> m_terminteTempArray;
    QList<platform::MetadataItem> m_terminateTempFontArray;
    // Set when the user asks the run to stop (the stop flag).
    std::atomic<bool> m_isRunning{false};
    quint64 checkListIndex = 0;
    QStringList selectedCompnayArray;

    // Databases opened ahead while the volumes were walked; taken by the pass.
    std::unique_ptr<References> m_references;

    PXInspectRunInput m_runInput;
    std::thread m_runThread;

    std::function<void(int)> m_appHook;
    std::function<void(const QStringList&)> m_queryHook;
};
