// Printing with progress and a way to stop: a PC too long for one step printed a sheet
// at a time (the worker's layouts counted, never timed), and a print stopped half-way,
// by the stop control or by "닫기", leaving no PDF anywhere and telling the user.
#include "PrintWindowSupport.h"

#include "console/PrintedFile.h"
#include "console/ReportPage.h"
#include "platform/Delay.h"
#include "platform/SpoolFolder.h"
#include "console/windows/ReportRendering.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/ChildProcess.h"
#include "support/Fixtures.h"
#include "support/TestTime.h"
#include "support/WindowShots.h"
#include "ui/WidgetTestSupport.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <numeric>

using namespace platform::ui;
using printwindow::resultOf;
using printwindow::rstFolder;
using printwindow::waitIdle;

namespace {

// Holds the print worker after sheet `at` until let go (or a hang guard runs out), and
// keeps the highest sheet number the worker reached.
struct SheetGate {
    std::mutex mutex;
    std::condition_variable cv;
    int at = 0;
    bool held = false, release = false;
    int highest = 0;
    QList<int> seen;
    void reached(int sheet)
    {
        std::unique_lock lock(mutex);
        seen << sheet;
        highest = std::max(highest, sheet);
        if (sheet != at)
            return;
        held = true;
        cv.wait_for(lock, std::chrono::milliseconds(testtime::guardMs(60000)), [&] { return release; });
        held = false;
    }
    void open()
    {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        cv.notify_all();
    }
    bool isHeld()
    {
        std::lock_guard lock(mutex);
        return held;
    }
};

// Every PDF file below `folder`.
QStringList pdfsBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, {QStringLiteral("*.pdf")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

class PrintProgressTest : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(temp.isValid());
        printwindow::emptyFolder(rstFolder());
        // The window's temporary files go where the test can see them.
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
    }
    void TearDown() override
    {
        gate->open();
        PXPrintWindowController::setSheetPrintedHook({});
        reportview::setLayoutHook({});
        if (m_oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemp);
    }
    // The usage by PC with every column, its sheets counted.
    void showUsageByPc(PXPrintWindowController& window, const QList<int>& rows)
    {
        const QString path = dir.filePath(QStringLiteral("result.rst"));
        resultfiles::writeSections(path, resultOf(rows));
        window.setRSTFileName(path);
        window.windowDidLoad();
        window.show();
        ASSERT_TRUE(waitIdle(window));
        window.printTypeComboBox()->setCurrentIndex(1);
        window.selectPrintType(1);
        for (int b = 1; b <= 7; ++b)
            window.checkButton(b)->setChecked(true);
        window.pressCheckBtn(7);
        ASSERT_TRUE(testtime::spinUntil([&] { return !window.isBusy() && window.pageCountFinal(); }, 120000));
    }
    void holdAtSheet(int sheet)
    {
        gate->at = sheet;
        PXPrintWindowController::setSheetPrintedHook([g = gate](int n) { g->reached(n); });
    }

    QTemporaryDir dir;
    QTemporaryDir temp;
    std::shared_ptr<SheetGate> gate = std::make_shared<SheetGate>();
    ScriptedDialogService script;

private:
    QByteArray m_oldTemp;
};

// A PC of 1,000 findings: printed a sheet at a time as the view cuts it, so no layout
// takes more than a few sheets' worth of the part, the PDF has the sheets the view
// counted, and the progress display follows the sheets with the stop control at hand.
TEST_F(PrintProgressTest, APcOfThousandsOfFindingsIsPrintedASheetAtATimeWithItsProgress)
{
    PXPrintWindowController window;
    showUsageByPc(window, {2, 1000});
    ASSERT_TRUE(window.currentPage());
    const qsizetype longPart = reportpages::part(*window.currentPage(), 1).size();
    const int sheets = window.pageCount();
    ASSERT_GT(sheets, 10);

    const auto largest = std::make_shared<std::atomic<qsizetype>>(0);
    reportview::setLayoutHook([largest](qsizetype characters) {
        qsizetype seen = largest->load();
        while (characters > seen && !largest->compare_exchange_weak(seen, characters)) {
        }
    });
    holdAtSheet(5);
    const QString pdf = dir.filePath(QStringLiteral("긴 PC.pdf"));
    script.expectPrintPanel(printwindow::printTo(pdf));
    QList<bool> ended;
    QObject::connect(&window, &PXPrintWindowController::printOperationDidRun, [&](bool ok) { ended << ok; });
    window.pressPrint();
    ASSERT_TRUE(testtime::spinUntil([&] { return gate->isHeld(); }, 120000));
    auto* progress = window.findChild<QProgressBar*>(QStringLiteral("progress"));
    auto* stop = window.findChild<QPushButton*>(QStringLiteral("stopPrintButton"));
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->maximum(), sheets) << "the sheets the view counted";
    EXPECT_TRUE(stop->isVisible());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(QFile::exists(pdf)) << "nothing at the name before the print is whole";
    windowshots::showAndSave(&window, "console-print-progress");
    gate->open();
    ASSERT_TRUE(waitIdle(window, 300000));
    EXPECT_EQ(ended, QList<bool>{true});
    EXPECT_FALSE(stop->isVisible());

    EXPECT_EQ(printwindow::pdfPages(pdf), sheets);
    QList<int> inOrder(sheets);
    std::iota(inOrder.begin(), inOrder.end(), 1);
    EXPECT_EQ(gate->seen, inOrder) << "one step a sheet";
    EXPECT_LT(largest->load(), longPart / 5) << "a layout of most of the long part";
    EXPECT_TRUE(printwindow::pdfText(pdf, sheets).contains(u"SN-999"));
    EXPECT_TRUE(pdfsBelow(temp.path()).isEmpty());
    window.close();
}

// A print stopped half-way, by the stop control or by closing the window: the worker
// stops at its next sheet, no PDF is left at the chosen name, beside it or in the
// private folder it was printed into, and the user is told.
TEST_F(PrintProgressTest, APrintStoppedHalfWayLeavesNoPdfAndIsTold)
{
    for (const bool byClosing : {false, true}) {
        SCOPED_TRACE(byClosing ? "닫기" : "stop control");
        gate = std::make_shared<SheetGate>();
        printwindow::emptyFolder(rstFolder());
        const QString out = dir.filePath(byClosing ? QStringLiteral("closed") : QStringLiteral("stopped"));
        ASSERT_TRUE(QDir().mkpath(out));
        const QString pdf = out + QStringLiteral("/보고서.pdf");
        {
            PXPrintWindowController window;
            showUsageByPc(window, QList<int>(12, 3));
            ASSERT_EQ(window.pageCount(), 12);
            holdAtSheet(3);
            script.expectPrintPanel(printwindow::printTo(pdf));
            QList<bool> ended;
            QObject::connect(&window, &PXPrintWindowController::printOperationDidRun, [&](bool ok) { ended << ok; });
            window.pressPrint();
            ASSERT_TRUE(testtime::spinUntil([&] { return gate->isHeld(); }, 120000));
            // Half-way, the sheets so far go into a private file, not to the name.
            EXPECT_EQ(pdfsBelow(temp.path()).size(), 1);
            EXPECT_TRUE(pdfsBelow(out).isEmpty());

            if (byClosing) {
                script.expectAlert(QStringLiteral("인쇄가 취소되었습니다."));
                window.pressClose();
            } else {
                script.expectSheet(QStringLiteral("인쇄가 취소되었습니다."));
                window.findChild<QPushButton*>(QStringLiteral("stopPrintButton"))->click();
            }
            gate->open();
            ASSERT_TRUE(testtime::spinUntil([&] { return !ended.isEmpty(); }, 120000));
            script.settle();
            EXPECT_EQ(ended, QList<bool>{false});
            EXPECT_EQ(script.pendingExpectations(), 0);
            EXPECT_LE(gate->highest, 4) << "the worker went on past the stop";
        }
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_TRUE(pdfsBelow(out).isEmpty());
        EXPECT_TRUE(pdfsBelow(rstFolder()).isEmpty());
        EXPECT_TRUE(pdfsBelow(temp.path()).isEmpty()) << pdfsBelow(temp.path()).join(u' ').toStdString();
    }
    const QStringList told = script.shownMessages();
    EXPECT_EQ(told, (QStringList{QStringLiteral("인쇄가 취소되었습니다."), QStringLiteral("인쇄가 취소되었습니다.")}));
}

// The dialog service of the tests with its application-modal alerts held open: while
// one is up, `whileShown` runs (as the alert's own event loop would run meanwhile).
class HeldAlerts : public ScriptedDialogService {
public:
    std::function<void()> whileShown;
    int runAlert(const Alert& alert, QWidget* parent) override
    {
        if (whileShown)
            whileShown();
        return ScriptedDialogService::runAlert(alert, parent);
    }
};

// "닫기" during a print: the print is stopped before the user is told, so while the
// alert is up the worker runs to its end and publishes nothing, and no PDF appears after
// either. Held half-way and held after its last sheet, when only the hand-over is left.
TEST_F(PrintProgressTest, APrintClosedIsStoppedBeforeTheAlertSaysSoAndNeverPublished)
{
    for (const int heldAt : {3, 12}) {
        SCOPED_TRACE(heldAt);
        gate = std::make_shared<SheetGate>();
        printwindow::emptyFolder(rstFolder());
        const QString out = dir.filePath(QStringLiteral("held%1").arg(heldAt));
        ASSERT_TRUE(QDir().mkpath(out));
        const QString pdf = out + QStringLiteral("/보고서.pdf");
        HeldAlerts alerts;
        {
            PXPrintWindowController window;
            showUsageByPc(window, QList<int>(12, 3));
            ASSERT_EQ(window.pageCount(), 12);
            holdAtSheet(heldAt);
            alerts.expectPrintPanel(printwindow::printTo(pdf));
            QList<bool> ended;
            QObject::connect(&window, &PXPrintWindowController::printOperationDidRun, [&](bool ok) { ended << ok; });
            window.pressPrint();
            ASSERT_TRUE(testtime::spinUntil([&] { return gate->isHeld(); }, 120000));

            alerts.expectAlert(QStringLiteral("인쇄가 취소되었습니다."));
            bool shown = false;
            alerts.whileShown = [&] {
                shown = true;
                gate->open();
                EXPECT_TRUE(testtime::spinUntil([&] { return !ended.isEmpty(); }, 120000));
                EXPECT_FALSE(QFile::exists(pdf)) << "published while the alert said it was cancelled";
            };
            window.pressClose();
            alerts.whileShown = nullptr;
            EXPECT_TRUE(shown);
            EXPECT_EQ(ended, QList<bool>{false});
            alerts.settle();
        }
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_TRUE(pdfsBelow(out).isEmpty());
        EXPECT_TRUE(pdfsBelow(temp.path()).isEmpty()) << pdfsBelow(temp.path()).join(u' ').toStdString();
        EXPECT_EQ(alerts.shownMessages(), QStringList{QStringLiteral("인쇄가 취소되었습니다.")}) << "told once";
    }
}

// Print-all with no printer (a PDF beside each page): the stop control during the first
// report ends that report's print alone (its PDF removed, the user told); the next
// report is printed all the same, and the run ends with "완료되었습니다.".
TEST_F(PrintProgressTest, StoppingOneReportOfAPrintAllGoesOnWithTheNext)
{
    platform::ScopedDelays fast(0.01);
    // 240 programs: the usage by software takes several sheets, so it is stopped between two.
    QString sections = resultOf(QList<int>(12, 3));
    QString more;
    for (int s = 40; s < 240; ++s)
        more += QStringLiteral("%1|1|%1|회사%1|프로그램 %1|10,000|1|-|상용|-|-|-|1\n").arg(s);
    sections.insert(sections.indexOf(u"#SWLIST_END"), more);
    const QString path = dir.filePath(QStringLiteral("result.rst"));
    resultfiles::writeSections(path, sections);
    PXPrintWindowController window;
    window.setRSTFileName(path);
    window.windowDidLoad();
    window.show();
    ASSERT_TRUE(waitIdle(window));
    holdAtSheet(1);
    QList<std::pair<qint64, bool>> ended;
    QObject::connect(&window, &PXPrintWindowController::printOperationDidRun,
                     [&](bool ok) { ended << std::pair{window.indexCompleted(), ok}; });
    window.pressPrintAll();
    ASSERT_TRUE(testtime::spinUntil([&] { return gate->isHeld(); }, 120000));
    EXPECT_EQ(window.currentPagePath(), rstFolder() + QStringLiteral("/SW별 사용현황.html"));

    script.expectSheet(QStringLiteral("인쇄가 취소되었습니다."));
    ExpectedAlert done;
    done.message = QStringLiteral("완료되었습니다.");
    done.modality = Modality::Sheet;
    done.informativeText = rstFolder();
    done.buttons = QStringList{QStringLiteral("확인")};
    script.expectAlert(done);
    window.findChild<QPushButton*>(QStringLiteral("stopPrintButton"))->click();
    gate->open();
    ASSERT_TRUE(waitIdle(window, 120000));
    script.settle();
    EXPECT_EQ(script.pendingExpectations(), 0);
    EXPECT_EQ(ended, (QList<std::pair<qint64, bool>>{{-1, false}, {0, true}}));
    EXPECT_EQ(window.indexCompleted(), 1);
    EXPECT_EQ(script.shownMessages(),
              (QStringList{QStringLiteral("인쇄가 취소되었습니다."), QStringLiteral("완료되었습니다.")}));
    EXPECT_FALSE(QFile::exists(rstFolder() + QStringLiteral("/SW별 사용현황.pdf"))) << "the stopped report's PDF";
    EXPECT_EQ(pdfsBelow(rstFolder()), QStringList{rstFolder() + QStringLiteral("/PC별 사용현황.pdf")});
    EXPECT_EQ(printwindow::pdfPages(rstFolder() + QStringLiteral("/PC별 사용현황.pdf")), 12);
    EXPECT_TRUE(pdfsBelow(temp.path()).isEmpty());
    window.close();
}

// A console printing a PDF, killed with SIGKILL half-way: run as a child of the test
// below (its TMPDIR the test's), it says "printing" once sheets are in its spool and
// waits there to be killed.
TEST(PrintSpoolChild, DISABLED_PrintsUntilKilled)
{
    if (qEnvironmentVariableIsEmpty("SCRUTOR_SPOOL_CHILD"))
        GTEST_SKIP() << "run by PrintProgressTest only";
    const QString path = QDir::home().filePath(QStringLiteral("result.rst"));
    resultfiles::writeSections(path, resultOf(QList<int>(12, 3)));
    ScriptedDialogService script;
    PXPrintWindowController window;
    window.setRSTFileName(path);
    window.windowDidLoad();
    ASSERT_TRUE(waitIdle(window));
    window.printTypeComboBox()->setCurrentIndex(1);
    window.selectPrintType(1);
    ASSERT_TRUE(waitIdle(window));
    PXPrintWindowController::setSheetPrintedHook([](int sheet) {
        if (sheet != 3)
            return;
        std::fputs("printing\n", stdout);
        std::fflush(stdout);
        for (;;)
            ::pause(); // until killed
    });
    const QString pdf = QDir::home().filePath(QStringLiteral("보고서.pdf"));
    script.expectPrintPanel(printwindow::printTo(pdf));
    window.pressPrint();
    testtime::spinUntil([] { return false; }, 600000);
}

// A PDF is printed into a private folder that the print locks for its life. Killed, the
// print leaves it; the next print removes it, and in the same temporary folder leaves
// everything it cannot prove is a dead print's own: another user's folder of the mark
// (as root), one a live print holds (another process), a link to a folder, folders of
// like names without the mark or made by a person, and one with a file no print writes.
TEST_F(PrintProgressTest, APrintKilledLeavesItsSpoolToTheNextPrintWhichRemovesOnlyADeadPrintsOwn)
{
    const QString tmp = temp.path();
    const QString mark = printSpoolMark();
    const auto marked = [&] {
        QStringList out;
        for (const QString& name : QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (platform::SpoolFolder::hasMark(name, mark))
                out << name;
        return out;
    };

    // The dead one: a console killed with SIGKILL half-way through its print.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("SCRUTOR_SPOOL_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=PrintSpoolChild.DISABLED_PrintsUntilKilled")});
    QByteArray out;
    ASSERT_TRUE(testtime::spinUntil([&] {
        child.waitForReadyRead(20);
        out += child.readAllStandardOutput();
        return out.contains("printing\n") || child.state() == QProcess::NotRunning;
    }, 120000));
    ASSERT_TRUE(out.contains("printing\n")) << out.toStdString();
    const QStringList spools = marked();
    ASSERT_EQ(spools.size(), 1) << "the print's own folder, with the mark";
    const QString dead = tmp + u'/' + spools.first();
    EXPECT_TRUE(QFileInfo(dead + u'/' + QLatin1String(kPrintSpoolFile)).isFile()) << "the sheets so far";
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(testtime::guardMs(60000)));
    ASSERT_TRUE(QFileInfo::exists(dead)) << "left behind by the kill";

    // Those that must stay, each with what it holds.
    const auto folder = [&](const QString& path, mode_t mode, const QStringList& files) {
        EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
        for (const QString& f : files)
            EXPECT_TRUE(fixtures::putFile(path + u'/' + f, "%PDF-1.4 a person's\n"));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const QStringList pdfOnly{QString::fromLatin1(kPrintSpoolFile)};
    struct Stay {
        QString name;
        QStringList files;
    };
    QList<Stay> stays;
    const auto stay = [&](const QString& name, mode_t mode, const QStringList& files) {
        folder(tmp + u'/' + name, mode, files);
        stays << Stay{name, files};
    };
    stay(mark + QStringLiteral(".Mine42"), 0755, pdfOnly);                   // the mark's shape, a person's mode
    stay(QStringLiteral("Scrutor_Kivo-a1B2c3"), 0700, pdfOnly);              // a like name without the mark
    stay(QStringLiteral("Scrutor_Kivo-notes"), 0700, pdfOnly);               // a person's folder
    stay(mark + QStringLiteral(".extra1"), 0700, pdfOnly + QStringList{QStringLiteral("메모.txt")}); // a file no print writes
    // A link with the mark to a folder that looks dead.
    const QString linked = dir.filePath(QStringLiteral("linked"));
    folder(linked, 0700, pdfOnly);
    const QString link = tmp + u'/' + mark + QStringLiteral(".link01");
    ASSERT_EQ(::symlink(QFile::encodeName(linked).constData(), QFile::encodeName(link).constData()), 0);
    // Another user's, as root only.
    const bool root = ::geteuid() == 0;
    if (root) {
        const QString theirs = mark + QStringLiteral(".Other1");
        stay(theirs, 0700, pdfOnly);
        for (const QString& p : {tmp + u'/' + theirs, tmp + u'/' + theirs + u'/' + pdfOnly.first()})
            EXPECT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
    }
    // One a live print holds: another process keeps the lock on it until told to end.
    const QString live = mark + QStringLiteral(".Live01");
    stay(live, 0700, pdfOnly);
    testsupport::PipeSignal ready;
    testsupport::PipeSignal end;
    ASSERT_TRUE(ready.valid() && end.valid());
    const QByteArray livePath = QFile::encodeName(tmp + u'/' + live);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(livePath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(3);
        ready.send();
        (void)end.wait(240000); // until the test ends it (a guard against a hang only)
        ::_exit(0);
    }
    ASSERT_TRUE(ready.wait()) << "the holder took its lock";

    // The next print.
    {
        PXPrintWindowController window;
        showUsageByPc(window, QList<int>(12, 3));
        const QString pdf = dir.filePath(QStringLiteral("다음.pdf"));
        script.expectPrintPanel(printwindow::printTo(pdf));
        QList<bool> ended;
        QObject::connect(&window, &PXPrintWindowController::printOperationDidRun, [&](bool ok) { ended << ok; });
        window.pressPrint();
        ASSERT_TRUE(waitIdle(window, 120000));
        EXPECT_EQ(ended, QList<bool>{true});
        EXPECT_EQ(printwindow::pdfPages(pdf), 12);
        window.close();
    }
    end.send();
    EXPECT_EQ(testsupport::exitCodeOf(holder), 0);

    EXPECT_FALSE(QFileInfo::exists(dead)) << "the dead print's folder";
    for (const Stay& s : stays) {
        SCOPED_TRACE(s.name.toStdString());
        QStringList files = s.files;
        files.sort();
        EXPECT_EQ(QDir(tmp + u'/' + s.name).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QDir(linked).entryList(QDir::Files), pdfOnly);
    QStringList left = marked();
    left.sort();
    QStringList expected{QFileInfo(link).fileName()};
    for (const Stay& s : stays)
        if (platform::SpoolFolder::hasMark(s.name, mark))
            expected << s.name;
    expected.sort();
    EXPECT_EQ(left, expected) << "only those, and nothing of the print just made";
    if (!root)
        std::printf("[ note ] another user's folder is made as root only\n");
}

} // namespace
