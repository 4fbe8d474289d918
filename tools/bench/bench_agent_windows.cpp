// Measures a whole inspection through the agent's real windows (offscreen, or under
// xvfb-run with QT_QPA_PLATFORM=xcb) against the
// same run without windows, on the generated volume and databases of bench_inspect:
//   - windows: the application delegate, its main window, the user-information form
//     (filled and confirmed by a scripted dialog answerer), the progress display and the
//     result table, from the start button to the saved result file shown in the table,
//     the real finish sheet shown, painted and answered on the way;
//   - headless: the engine on its own run thread, reporting to a delegate that only
//     keeps the result list.
// For both it records the longest gap between two turns of the GUI thread's event loop
// (a 1 ms heartbeat timer; a gap is the time between two of its ticks).
//
//   bench_agent_windows [bundles=2000] [fonts=2000] [rounds=10]
//
// Goals: the windows add at most 20% to the run; the GUI thread never stalls more than
// 100 ms in any round, the run's end included (run it under xvfb-run as well).
#include "BenchHeartbeat.h"
#include "BenchRun.h"
#include "agent/FakeVolumes.h"
#include "support/PrivateHome.h"
#include "agent/PXInputUserInfoController.h"
#include "agent/PXInspectController.h"
#include "agent/windows/PXAppDelegate.h"
#include "agent/windows/PXMainView.h"
#include "agent/windows/PXResultWindowController.h"
#include "data/PXUserDefaults.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtDialogService.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <QLoggingCategory>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

using benchvolume::ms;

namespace {

using benchgui::Heartbeat;

using benchgui::spinUntil;

// Answers what the windows ask during a run: the user-information form is filled for
// the bench volume and confirmed; alerts and sheets get their first button.
class BenchDialogs : public platform::ui::DialogService {
public:
    std::function<void(QWidget*)> fillForm;
    QStringList messages;
    // Called when the finish sheet is asked for, and when it is up (exposed).
    std::function<void()> sheetAsked;
    std::function<void()> sheetShown;

    int runAlert(const platform::ui::Alert& alert, QWidget*) override
    {
        messages << alert.message;
        return platform::ui::kAlertFirstButtonReturn;
    }
    // The finish sheet is the real one: it comes up, is painted, and is then answered
    // as a person would, so its appearance counts in the GUI gaps.
    void beginSheet(const platform::ui::Alert& alert, QWidget* parent, std::function<void(int)> completion) override
    {
        messages << alert.message;
        if (sheetAsked)
            sheetAsked();
        m_qt.beginSheet(alert, parent, std::move(completion));
        auto* poll = new QTimer(QCoreApplication::instance());
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed())
                    continue;
                poll->stop();
                poll->deleteLater();
                if (sheetShown)
                    sheetShown();
                QTimer::singleShot(30, box, [box] {
                    if (QPushButton* b = box->defaultButton())
                        b->click();
                });
                return;
            }
        });
        poll->start();
    }
    QStringList runOpenPanel(const platform::ui::OpenPanel&, QWidget*) override { return {}; }
    QString runSavePanel(const platform::ui::SavePanel&, QWidget*) override { return {}; }
    int runModalWindow(QWidget* window, int closeAnswer) override
    {
        m_answer = closeAnswer;
        window->show();
        if (window->objectName() == QLatin1String("PXInputUserInfoWindow") && fillForm)
            fillForm(window);
        window->hide();
        return m_answer;
    }
    void stopModal(QWidget* window, int answer) override
    {
        m_answer = answer;
        if (window)
            window->hide();
    }

private:
    int m_answer = 0;
    platform::ui::QtDialogService m_qt;
};

using benchrun::QuietDelegate;
using benchrun::QuietProgress;

struct Figures {
    double ms = 0;
    double startMs = 0; // the start button's own handling (form built, answered, run started)
    double longestGapMs = 0;
    double longestGapEndMs = 0;
    double endGapMs = 0; // the longest gap of the run's second half: its end
    qsizetype rows = 0;
    double sheetAskedMs = -1; // when the finish sheet was asked for / was up, after the click
    double sheetShownMs = -1;
    QList<benchgui::Heartbeat::Gap> longGaps; // gaps of 50 ms or more
};

Figures headlessRun(const QString& volume)
{
    benchrun::selectRun(volume, QStringLiteral("벤치_측정_headless_mac.hrf"));

    QuietDelegate delegate;
    QuietProgress progress;
    Heartbeat beat;
    Figures f;
    QElapsedTimer t;
    {
        PXInspectController engine;
        engine.setDelegate(&delegate);
        engine.setProcessWindowController(&progress);
        beat.start();
        t.start();
        engine.startRunThread();
        if (!spinUntil([&] { return delegate.done.load() && !engine.hasRunThread(); }) || !delegate.saved)
            return {};
        f.ms = ms(t);
        f.endGapMs = beat.longestSinceMs(beat.nowMs() / 2);
        beat.stop();
    }
    f.longestGapMs = beat.longestMs();
    f.longestGapEndMs = beat.longestEndMs();
    f.rows = delegate.rows;
    return f;
}

Figures windowsRun(const QString& volume, BenchDialogs& dialogs)
{
    PXAppDelegateServices services;
    services.launchCheck = [] { return platform::LaunchCheck::Go; };
    services.exit = [](int) {};
    services.openDownloader = [] {};
    services.checklistDateUrl = [](const QString&) { return QUrl(QStringLiteral("http://127.0.0.1:1/")); };
    services.checklistDateTimeoutMs = 1000;

    PXAppDelegate d({}, services);
    if (!d.applicationDidFinishLaunching())
        return {};
    // Precision run with fonts, as the headless run.
    if (d.mainView()->detailSearch->state() == 0)
        d.mainView()->detailSearch->click();
    if (d.mainView()->fontSearch->state() == 0)
        d.mainView()->fontSearch->click();
    dialogs.fillForm = [volume](QWidget* form) {
        form->findChild<QLineEdit*>(QStringLiteral("companyNameField"))->setText(QStringLiteral("벤치"));
        form->findChild<QLineEdit*>(QStringLiteral("userNameField"))->setText(QStringLiteral("측정"));
        QAbstractItemModel* model = form->findChild<QTableView*>(QStringLiteral("volumeTable"))->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const bool bench = model->data(model->index(row, 0), Qt::DisplayRole).toString() == QLatin1String("bench");
            model->setData(model->index(row, 0), bench ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        }
        form->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))->click();
    };

    Heartbeat beat;
    Figures f;
    QElapsedTimer t;
    dialogs.sheetAsked = [&] { f.sheetAskedMs = beat.nowMs(); };
    dialogs.sheetShown = [&] { f.sheetShownMs = beat.nowMs(); };
    t.start();
    // The scripted form is answered inside the click, without the nested event loop a
    // person typing would turn: the gaps are measured from the click's return.
    d.mainView()->startBtn->click();
    f.startMs = ms(t);
    beat.start();
    if (!spinUntil([&] {
            return !d.isRunningInspect() && !d.hasRunThread() && !d.resultWindowController()->savePath().isEmpty();
        }))
        return {};
    f.ms = ms(t);
    f.endGapMs = beat.longestSinceMs(beat.nowMs() / 2);
    beat.stop();
    f.longestGapMs = beat.longestMs();
    f.longestGapEndMs = beat.longestEndMs();
    f.longGaps = beat.longGaps();
    f.rows = d.resultWindowController()->resultArray().size();
    dialogs.sheetAsked = {};
    dialogs.sheetShown = {};
    return f;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private home: settings, data folder, result folder and instance locks live there.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    testsupport::usePrivateHome(home.path());
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    benchrun::quietSettings()->setUseHashCode(true);

    const int bundles = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int fontCount = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int rounds = std::max(1, argc > 3 ? std::atoi(argv[3]) : 10);
    QTemporaryDir volumeDir;
    const QString volume = volumeDir.path() + QStringLiteral("/bench");
    if (!volumeDir.isValid() || !benchrun::generateVolumeAndDatabases(volume, bundles, fontCount))
        return 1;

    // The machine as the form sees it: the start-up volume and the bench volume.
    inspecttest::FakeVolumes disks;
    disks.add(QStringLiteral("/"), QStringLiteral("ext4"), {false, true, false}, QStringLiteral("/"));
    disks.add(volume, QStringLiteral("hfsplus"), {false, true, false}, QStringLiteral("bench"));
    BenchDialogs dialogs;
    platform::ui::setDialogService(&dialogs);

    std::printf("volume: %d bundles, %d font files; databases as bench_inspect; %d rounds, alternating\n\n", bundles,
                fontCount, rounds);
    // One unmeasured run of each first: the file cache and the first window show are
    // the same for both afterwards.
    if (headlessRun(volume).ms <= 0 || windowsRun(volume, dialogs).ms <= 0) {
        std::fprintf(stderr, "the warm-up runs did not end with a saved result file\n");
        platform::ui::setDialogService(nullptr);
        return 1;
    }
    std::vector<double> headless, windows, headlessGap, windowsGap, headlessEnd, windowsEnd;
    qsizetype headlessRows = 0, windowsRows = 0;
    for (int r = 0; r < rounds; ++r) {
        const Figures a = headlessRun(volume);
        const Figures b = windowsRun(volume, dialogs);
        if (a.ms <= 0 || b.ms <= 0) {
            std::fprintf(stderr, "a run did not end with a saved result file\n");
            platform::ui::setDialogService(nullptr);
            return 1;
        }
        std::printf("round %d: headless %8.1f ms (longest gap %6.1f ms, ending at %7.1f ms; at its end %6.1f ms)   "
                    "windows %8.1f ms (start button %5.1f ms; longest gap %6.1f ms, ending at %7.1f ms after it; at "
                    "its end %6.1f ms)\n",
                    r + 1, a.ms, a.longestGapMs, a.longestGapEndMs, a.endGapMs, b.ms, b.startMs, b.longestGapMs,
                    b.longestGapEndMs, b.endGapMs);
        // Where the long gaps of the windows run lie, against the finish sheet.
        std::printf("         finish sheet asked at %.1f ms, up at %.1f ms; gaps of 50 ms or more:", b.sheetAskedMs,
                    b.sheetShownMs);
        for (const auto& [length, end] : b.longGaps)
            std::printf(" %.1f ms ending at %.1f ms;", length, end);
        std::printf("\n");
        headless.push_back(a.ms);
        windows.push_back(b.ms);
        headlessGap.push_back(a.longestGapMs);
        windowsGap.push_back(b.longestGapMs);
        headlessEnd.push_back(a.endGapMs);
        windowsEnd.push_back(b.endGapMs);
        headlessRows = a.rows;
        windowsRows = b.rows;
    }
    platform::ui::setDialogService(nullptr);

    const double h50 = median(headless), w50 = median(windows);
    const auto over100 = std::count_if(windowsEnd.begin(), windowsEnd.end(), [](double g) { return g > 100.0; });
    std::printf("\nQT_QPA_PLATFORM=%s\n", qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("headless run (baseline)      median %8.1f ms, %lld rows, longest GUI gap %6.1f ms (median of rounds "
                "%6.1f ms)\n",
                h50, (long long)headlessRows, *std::max_element(headlessGap.begin(), headlessGap.end()),
                median(headlessGap));
    std::printf("through the windows          median %8.1f ms, %lld rows in the table, longest GUI gap %6.1f ms "
                "(median of rounds %6.1f ms)\n",
                w50, (long long)windowsRows, *std::max_element(windowsGap.begin(), windowsGap.end()),
                median(windowsGap));
    std::printf("at the run's end (its second half): headless longest %6.1f ms (median %6.1f ms), windows longest "
                "%6.1f ms (median %6.1f ms)\n",
                *std::max_element(headlessEnd.begin(), headlessEnd.end()), median(headlessEnd),
                *std::max_element(windowsEnd.begin(), windowsEnd.end()), median(windowsEnd));
    std::printf("windows / headless           %.2fx (goal <= 1.20x); rounds with a stall over 100 ms at the run's end: "
                "%lld of %d (goal none)\n",
                w50 / h50, (long long)over100, rounds);
    return 0;
}
