// The print window's view as a print preview: page numbers over parts, the page
// control, a PC too long for one step cut a sheet at a time while the window keeps
// answering (heartbeat counted in timer ticks, never in time), the preview's sheets
// against the printed PDF, and the image picker's walk on a worker.
#include "PrintWindowSupport.h"

#include "console/UsageReports.h"
#include "data/HtmlExport.h"
#include "console/windows/PXHtmlInvestigationReportWindow.h"
#include "console/windows/ReportRendering.h"
#include "console/windows/SheetPreview.h"
#include "platform/ui/ListTableModel.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/TestTime.h"
#include "ui/WidgetTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numeric>

using namespace platform::ui;
using printwindow::resultOf;
using printwindow::rstFolder;
using printwindow::viewText;
using printwindow::waitIdle;

namespace {

// Lets a worker on which it is called take one step per permit given (every step once
// opened); it waits meanwhile, up to a hang guard. Outlives the test's frame: the worker
// holds its own reference.
struct Permits {
    std::mutex mutex;
    std::condition_variable cv;
    int permits = 0;
    int calls = 0;
    bool waiting = false, opened = false;
    void take()
    {
        std::unique_lock lock(mutex);
        ++calls;
        waiting = true;
        cv.wait_for(lock, std::chrono::milliseconds(testtime::guardMs(60000)), [&] { return opened || permits > 0; });
        waiting = false;
        if (!opened && permits > 0)
            --permits;
    }
    void give(int n)
    {
        {
            std::lock_guard lock(mutex);
            permits += n;
        }
        cv.notify_all();
    }
    void open()
    {
        {
            std::lock_guard lock(mutex);
            opened = true;
        }
        cv.notify_all();
    }
    int callsSoFar()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
    // Waiting with no permit left: it goes on only when given one.
    bool held()
    {
        std::lock_guard lock(mutex);
        return waiting && permits == 0 && !opened;
    }
};

// Every name in a folder, hidden ones too.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class PrintPreviewTest : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        printwindow::emptyFolder(rstFolder());
    }
    void TearDown() override { EXPECT_TRUE(script.shownMessages().isEmpty()); }
    QString write(const QString& sections)
    {
        const QString path = dir.filePath(QStringLiteral("result.rst"));
        resultfiles::writeSections(path, sections);
        return path;
    }
    void load(PXPrintWindowController& window, const QString& path)
    {
        window.setRSTFileName(path);
        window.windowDidLoad();
        window.show();
        ASSERT_TRUE(waitIdle(window));
    }
    // The usage by PC with every column.
    void showUsageByPc(PXPrintWindowController& window)
    {
        window.printTypeComboBox()->setCurrentIndex(1);
        window.selectPrintType(1);
        for (int b = 1; b <= 7; ++b)
            window.checkButton(b)->setChecked(true);
        window.pressCheckBtn(7);
    }
    bool waitCounted(PXPrintWindowController& window)
    {
        return testtime::spinUntil([&] { return !window.isBusy() && window.pageCountFinal(); }, 120000);
    }
    QTemporaryDir dir;
    ScriptedDialogService script;
};

TEST(SheetIndexTest, NumbersSheetsAcrossPartsEstimatingThoseNotCountedYet)
{
    reportview::SheetIndex index;
    index.reset({100, 100, 200});
    EXPECT_EQ(index.total(), 3) << "nothing counted: one sheet a part";
    EXPECT_EQ(index.at(1), std::make_pair(1, 0));
    EXPECT_FALSE(index.complete());

    index.setSheets(0, 2); // 2 sheets for 100 characters: the others are estimated alike
    EXPECT_EQ(index.sheets(1), 2);
    EXPECT_EQ(index.sheets(2), 4);
    EXPECT_EQ(index.total(), 8);
    EXPECT_EQ(index.pageOf(2, 0), 4);
    EXPECT_EQ(index.at(5), std::make_pair(2, 1));

    index.setSheets(1, 1);
    index.setSheets(2, 5, false); // being cut: at least 5
    EXPECT_FALSE(index.known(2));
    EXPECT_EQ(index.sheets(2), 5);
    index.setSheets(2, 6);
    EXPECT_TRUE(index.complete());
    EXPECT_EQ(index.total(), 9);
    const struct {
        int page;
        std::pair<int, int> at;
    } cases[] = {{0, {0, 0}}, {1, {0, 1}}, {2, {1, 0}}, {3, {2, 0}}, {8, {2, 5}}, {20, {2, 5}}, {-4, {0, 0}}};
    for (const auto& c : cases) {
        EXPECT_EQ(index.at(c.page), c.at) << c.page;
        EXPECT_EQ(index.pageOf(c.at.first, c.at.second), std::clamp(c.page, 0, 8));
    }
}

TEST(SheetIndexTest, APageStillComingIsNeverCompleteUntilItsLastPartsCameAndWereCounted)
{
    reportview::SheetIndex index;
    index.reset({100}, true);
    index.setSheets(0, 2);
    EXPECT_FALSE(index.complete()) << "more parts to come";
    EXPECT_EQ(index.total(), 2);
    index.append({100, 50}, true);
    EXPECT_EQ(index.parts(), 3);
    EXPECT_EQ(index.sheets(1), 2) << "estimated from the part counted";
    EXPECT_EQ(index.total(), 5);
    EXPECT_EQ(index.at(3), std::make_pair(1, 1));
    EXPECT_EQ(index.at(4), std::make_pair(2, 0));
    index.setSheets(1, 3);
    index.setSheets(2, 1);
    EXPECT_FALSE(index.complete());
    index.append({}, false);
    EXPECT_TRUE(index.complete());
    EXPECT_EQ(index.total(), 6);
    index.reset({100}, true);
    index.append({100}, false);
    index.setSheets(0, 1);
    EXPECT_FALSE(index.complete()) << "the last part not counted";
    index.setSheets(1, 1);
    EXPECT_TRUE(index.complete());
}

// 300,000 parts fed and counted as the window feeds and counts them (the first part
// alone, then batches growing with the page; counted in order, a part now and then
// taking several sheets, one far part shown out of turn), with the page control's
// lookups between the counts: no lookup and no count visits more than a logarithmic
// number of parts, and the numbers stay those of the sheets counted.
TEST(SheetIndexTest, AtThreeHundredThousandPartsALookupOrACountVisitsLogarithmicallyManyParts)
{
    constexpr int kParts = 300000;
    const quint64 log2n = quint64(std::ceil(std::log2(double(kParts))));
    const quint64 lookupBound = log2n + 2;
    const quint64 countBound = (1 + reportview::SheetIndex::kRefreshedPerCount) * (log2n + 1) + 8;
    reportview::SheetIndex index;
    quint64 worstLookup = 0, worstCount = 0, worstAppend = 0;
    const auto cost = [&](quint64& worst, quint64 per, const std::function<void()>& step) {
        const quint64 before = index.visits();
        step();
        worst = std::max(worst, (index.visits() - before) / std::max<quint64>(per, 1));
    };
    const auto lengthOf = [](int p) { return qsizetype(900 + p % 7 * 40); };
    const auto sheetsOf = [](int p) { return p % 97 == 0 ? 3 : 1; };

    QList<qsizetype> batch;
    for (int p = 0; p < kParts; ++p) {
        batch << lengthOf(p);
        const bool last = p + 1 == kParts;
        if (p > 0 && !last && batch.size() < std::max(16, p / 8))
            continue;
        if (p == 0)
            index.reset(batch, true);
        else
            cost(worstAppend, batch.size(), [&] { index.append(batch, !last); });
        batch.clear();
    }
    ASSERT_EQ(index.parts(), kParts);
    EXPECT_LE(worstAppend, log2n + 1) << "per part appended";

    index.setSheets(kParts - 1, 2, false, 4); // the last part shown first, still being cut
    int shownPart = 0;
    for (int p = 0; p < kParts; ++p) {
        cost(worstCount, 1, [&] { index.setSheets(p, sheetsOf(p)); });
        if (p % 50 != 0)
            continue;
        // What the page control asks a few times a second.
        cost(worstLookup, 1, [&] { (void)index.total(); });
        cost(worstLookup, 1, [&] { (void)index.pageOf(shownPart, 0); });
        cost(worstLookup, 1, [&] { shownPart = index.at(index.total() / 2).first; });
        cost(worstLookup, 1, [&] { (void)index.sheets(shownPart); });
    }
    EXPECT_TRUE(index.complete());
    EXPECT_LE(worstCount, countBound);
    EXPECT_LE(worstLookup, lookupBound);

    int sheets = 0;
    for (int p = 0; p < kParts; ++p)
        sheets += sheetsOf(p);
    ASSERT_EQ(index.total(), sheets);
    for (const int p : {0, 1, 97, 12345, kParts / 2, kParts - 1}) {
        SCOPED_TRACE(p);
        int page = 0;
        for (int q = 0; q < p; ++q)
            page += sheetsOf(q);
        EXPECT_EQ(index.pageOf(p, 0), page);
        EXPECT_EQ(index.at(page), std::make_pair(p, 0));
        EXPECT_EQ(index.at(page + sheetsOf(p) - 1), std::make_pair(p, sheetsOf(p) - 1));
    }
}

// The parts of a page are the report's text: their file is this user's alone and has
// no name while it is used, so nobody else reads it and a crash leaves none of it.
TEST(PartStoreTest, ThePartsFileIsThisUsersAloneAndHasNoName)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const mode_t oldMask = ::umask(022);
    {
        reportview::PartStore store;
        store.append(u"<p>사용자0의 보고서</p>");
        EXPECT_EQ(store.part(0), QStringLiteral("<p>사용자0의 보고서</p>"));
        EXPECT_EQ(store.partsInMemory(), 0);
        // The file, found among the process's open files by where it lies.
        QList<struct stat> files;
        for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char where[4096] = {};
            const QByteArray link = "/proc/self/fd/" + fd.toLatin1();
            if (::readlink(link.constData(), where, sizeof where - 1) <= 0 ||
                !QFile::decodeName(where).startsWith(temp.path() + u'/'))
                continue;
            struct stat st {};
            ASSERT_EQ(::fstat(fd.toInt(), &st), 0);
            if (S_ISREG(st.st_mode))
                files << st;
        }
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files.first().st_mode & 07777, mode_t(0600));
        EXPECT_EQ(files.first().st_nlink, nlink_t(0)) << "it has a name";
        EXPECT_TRUE(QDir(temp.path())
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                        .isEmpty());
    }
    ::umask(oldMask);
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
}

TEST(PagedPartTest, EveryRowLandsOnExactlyOneSheetThatHoldsNoMoreThanASheet)
{
    FileRST rst;
    reportfixture::fill(rst, resultOf({600}));
    reportpages::CheckStates all{};
    all.fill(true);
    const reportpages::Page page = reportpages::usageByPc(reportfixture::tablesOf(rst), all);
    ASSERT_EQ(reportpages::partCount(page), 1);
    const QSizeF sheet = reportview::sheetSize(QPrinter(QPrinter::HighResolution));
    const QString part = reportpages::part(page, 0);
    EXPECT_EQ(reportview::PagedPart::make(part, page.headLength, {}, sheet, 700), nullptr) << "too few rows";
    auto paged = reportview::PagedPart::make(part, page.headLength, {}, sheet, 500);
    ASSERT_NE(paged, nullptr);
    EXPECT_EQ(paged->rows(), 600 + 2) << "the header, 600 programs, the sum";

    ASSERT_TRUE(paged->paginateTo(0));
    EXPECT_EQ(paged->sheets(), 1) << "the first sheet is cut alone";
    paged->paginateTo(std::numeric_limits<int>::max());
    ASSERT_TRUE(paged->complete());
    ASSERT_GT(paged->sheets(), 5);
    int next = 0;
    for (int s = 0; s < paged->sheets(); ++s) {
        SCOPED_TRACE(s);
        const auto [from, count] = paged->rowsOn(s);
        EXPECT_EQ(from, next);
        EXPECT_GT(count, 5);
        next = from + count;
        int sub = -1;
        std::unique_ptr<QTextDocument> doc = paged->sheet(s, &sub);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(sub, 0);
        EXPECT_EQ(doc->pageCount(), 1);
        const QString text = reportview::sheetText(*doc, 0, sheet);
        // The PC's spanning cells go on over every sheet, the rows follow in order.
        EXPECT_TRUE(text.contains(u"사용자0")) << text.left(300).toStdString();
        EXPECT_EQ(text.contains(u"PC별 사용현황"), s == 0);
        EXPECT_EQ(text.contains(u"합 계"), s == paged->sheets() - 1);
        if (s > 0)
            EXPECT_TRUE(text.contains(QStringLiteral("SN-%1").arg(from - 1))) << "row " << from;
    }
    EXPECT_EQ(next, 602);
}

// A page of 300,000 PCs, fed to the preview part by part as the window feeds it (the
// first alone, then batches growing with the page): each part's text is written to disk
// once and never copied again, the preview holds a few parts whatever it was fed, and
// the GUI thread turns between batches (counted).
TEST(PreviewAtAnySizeTest, ThreeHundredThousandPartsAreWrittenOnceAndThePreviewHoldsAFew)
{
    constexpr int kParts = 300000;
    const QString head = QStringLiteral("<html><body><center>");
    const auto store = std::make_shared<reportview::PartStore>();
    store->setHeadLength(head.size());
    QObject context;
    QList<reportview::Sheet> shown;
    int counts = 0;
    reportview::SheetRenderer renderer(
        &context, [&](reportview::Sheet sheet) { shown << std::move(sheet); },
        [&](quint64, int, int, bool, int) { ++counts; });
    reportview::SheetIndex index;
    const QSizeF sheet = reportview::sheetSize(QPrinter(QPrinter::HighResolution));

    qint64 characters = 0;
    int turns = 0, batches = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start(0);
    QList<qsizetype> batch;
    for (int p = 0; p < kParts; ++p) {
        const QString part = head + QStringLiteral("<p>PC %1</p>-%1-").arg(p);
        store->append(part);
        characters += part.size();
        batch << part.size();
        const bool last = p + 1 == kParts;
        if (p > 0 && !last && batch.size() < std::max(16, p / 8))
            continue;
        if (p == 0) {
            renderer.setPage(store, 1, {}, sheet);
            index.reset(batch, true);
            renderer.request(0, 0);
        } else {
            index.append(batch, !last);
            renderer.addParts(index.parts());
        }
        batch.clear();
        ++batches;
        const int before = turns;
        ASSERT_TRUE(testtime::spinUntil([&] { return turns > before; }, 60000));
    }
    EXPECT_LT(batches, 200) << "a post a batch, not one a part";
    EXPECT_EQ(index.parts(), kParts);
    EXPECT_TRUE(testtime::spinUntil([&] { return !shown.isEmpty(); }, 60000));
    EXPECT_TRUE(shown.first().text.contains(u"PC 0"));
    EXPECT_EQ(store->count(), kParts);
    EXPECT_EQ(store->charactersWritten(), characters) << "each part written once, nothing after";
    EXPECT_EQ(store->partsInMemory(), 0);

    // The last part and one in the middle come from disk; the preview still holds a few.
    for (const int part : {kParts - 1, kParts / 2}) {
        shown.clear();
        renderer.request(part, 0);
        ASSERT_TRUE(testtime::spinUntil([&] { return !shown.isEmpty(); }, 60000));
        EXPECT_TRUE(shown.first().text.contains(QStringLiteral("PC %1").arg(part))) << shown.first().text.toStdString();
        EXPECT_LE(renderer.partsHeld(), 3);
    }
    EXPECT_GT(counts, 0) << "counting went on meanwhile";
    EXPECT_EQ(store->charactersWritten(), characters);
}

TEST_F(PrintPreviewTest, ThePageControlCountsTheSheetsAndMovesThroughThemAsPrinted)
{
    // PC 1 takes several sheets; the others one each.
    PXPrintWindowController window;
    load(window, write(resultOf({3, 120, 2})));
    showUsageByPc(window);
    ASSERT_TRUE(waitCounted(window));
    const int sheets = window.pageCount();
    ASSERT_GE(sheets, 5);
    EXPECT_EQ(window.pageCountLabel()->text(), QStringLiteral("/ %1쪽").arg(sheets));
    EXPECT_EQ(window.pageSpinBox()->maximum(), sheets);
    EXPECT_EQ(window.currentPageNumber(), 1);
    EXPECT_TRUE(viewText(window).contains(u"사용자0"));
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("previousPageButton"))->isEnabled());

    // Next, through PC 1's sheets, and back.
    auto* next = window.findChild<QPushButton*>(QStringLiteral("nextPageButton"));
    next->click();
    ASSERT_TRUE(waitIdle(window));
    EXPECT_EQ(window.currentPageNumber(), 2);
    EXPECT_EQ(window.pageSpinBox()->value(), 2);
    EXPECT_TRUE(viewText(window).contains(u"사용자1"));
    EXPECT_TRUE(viewText(window).contains(u"SN-0"));
    next->click();
    ASSERT_TRUE(waitIdle(window));
    EXPECT_EQ(window.currentPageNumber(), 3);
    EXPECT_FALSE(viewText(window).contains(u"SN-0"));
    window.previousPage();
    ASSERT_TRUE(waitIdle(window));
    EXPECT_TRUE(viewText(window).contains(u"SN-0"));

    // Any page through the number box: the last holds PC 2 and the grand total.
    window.pageSpinBox()->setValue(sheets);
    ASSERT_TRUE(waitIdle(window));
    EXPECT_EQ(window.currentPageNumber(), sheets);
    EXPECT_TRUE(viewText(window).contains(u"총 합계 : 125개"));
    EXPECT_FALSE(next->isEnabled());
    // Back from PC 2 lands on PC 1's last sheet.
    window.previousPage();
    ASSERT_TRUE(waitIdle(window));
    EXPECT_EQ(window.currentPageNumber(), sheets - 1);
    EXPECT_TRUE(viewText(window).contains(u"-2-"));
    EXPECT_TRUE(viewText(window).contains(u"SN-119"));

    // The sheets are the printed pages.
    const QString pdf = dir.filePath(QStringLiteral("pc.pdf"));
    script.expectPrintPanel(printwindow::printTo(pdf));
    window.pressPrint();
    ASSERT_TRUE(waitIdle(window));
    EXPECT_EQ(printwindow::pdfPages(pdf), sheets);

    // Switching the type starts again at its first sheet.
    window.printTypeComboBox()->setCurrentIndex(0);
    window.selectPrintType(0);
    ASSERT_TRUE(waitCounted(window));
    EXPECT_EQ(window.currentPageNumber(), 1);
    EXPECT_EQ(window.pageCount(), 1);
    EXPECT_TRUE(viewText(window).contains(u"SW별 사용현황"));
    window.close();
}

TEST_F(PrintPreviewTest, APcOfSeventyFiveThousandRowsIsCutASheetAtATimeWhileTheWindowAnswers)
{
    PXPrintWindowController window;
    load(window, write(resultOf({2, 75000})));
    // The heartbeat: ticks of a timer on the GUI thread, noted beside the counts the
    // worker sends while it cuts the long PC into sheets.
    int ticks = 0;
    QList<int> ticksAtCount;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(1);
    showUsageByPc(window);
    ASSERT_TRUE(waitIdle(window, testtime::guardMs(300000)));
    EXPECT_TRUE(viewText(window).contains(u"사용자0"));

    window.goToPage(2); // the long PC's first sheet
    ASSERT_TRUE(waitIdle(window, testtime::guardMs(300000)));
    EXPECT_TRUE(viewText(window).contains(u"사용자1"));
    EXPECT_TRUE(viewText(window).contains(u"SN-0"));
    EXPECT_FALSE(viewText(window).contains(u"총 합계"));
    EXPECT_FALSE(window.pageCountFinal()) << "shown long before the PC is cut whole";

    // While the worker goes on cutting, the count grows and the heartbeat ticks between.
    int last = window.sheetIndex().counted(1);
    int ticksBefore = ticks;
    int grown = 0, tickedBetween = 0;
    ASSERT_TRUE(testtime::spinUntil(
        [&] {
            if (window.sheetIndex().counted(1) > last) {
                last = window.sheetIndex().counted(1);
                ++grown;
                tickedBetween += ticks > ticksBefore;
                ticksBefore = ticks;
            }
            return grown >= 6;
        },
        300000));
    EXPECT_GE(tickedBetween, 5);
    EXPECT_FALSE(window.pageCountFinal());
    EXPECT_TRUE(window.pageCountLabel()->text().endsWith(u"쪽 이상"));
    // And the next sheet comes while the rest is still being cut.
    window.nextPage();
    ASSERT_TRUE(waitIdle(window, testtime::guardMs(300000)));
    EXPECT_EQ(window.currentPageNumber(), 3);
    EXPECT_TRUE(viewText(window).contains(u"사용자1"));
    EXPECT_FALSE(viewText(window).contains(u"SN-0\n"));
    window.close();
}

TEST_F(PrintPreviewTest, TheFirstSheetOfTheUsageByPcIsShownWhileTheRestOfThePageIsStillBeingBuilt)
{
    // 40 PCs; PC 7 takes several sheets. The build is held once PC 0's part was handed
    // to the preview, until the first sheet is on screen (or a hang guard runs out).
    QList<int> rows(40, 3);
    rows[7] = 120;
    PXPrintWindowController window;
    load(window, write(resultOf(rows)));
    window.printTypeComboBox()->setCurrentIndex(1);
    for (int b = 1; b <= 7; ++b)
        window.checkButton(b)->setChecked(true);

    // The gate outlives the test's frame: the page worker holds its own reference.
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool held = false, release = false;
        QList<int> handed;
        void open()
        {
            {
                std::lock_guard lock(mutex);
                release = true;
            }
            cv.notify_all();
        }
    };
    const auto gate = std::make_shared<Gate>();
    PXPrintWindowController::setPartHandedHook([gate](int part) {
        std::unique_lock lock(gate->mutex);
        gate->handed << part;
        if (part != 0)
            return;
        gate->held = true;
        gate->cv.wait_for(lock, std::chrono::milliseconds(testtime::guardMs(60000)), [&] { return gate->release; });
        gate->held = false;
    });
    struct Cleanup {
        std::shared_ptr<Gate> gate;
        ~Cleanup()
        {
            gate->open();
            PXPrintWindowController::setPartHandedHook({});
        }
    } cleanup{gate};

    bool shown = false, shownWhileHeld = false, builtWhenShown = true;
    QObject::connect(&window, &PXPrintWindowController::pageShown, &window, [&] {
        std::lock_guard lock(gate->mutex);
        shown = true;
        shownWhileHeld = gate->held;
        builtWhenShown = window.currentPage() && window.currentPage()->fileName == u"PC별 사용현황.html";
    });
    window.selectPrintType(1);
    ASSERT_TRUE(testtime::spinUntil([&] { return shown; }, 60000));
    EXPECT_TRUE(shownWhileHeld) << "the first sheet waited for the whole page";
    EXPECT_FALSE(builtWhenShown);
    EXPECT_TRUE(viewText(window).contains(u"사용자0"));
    EXPECT_TRUE(window.isBusy());
    EXPECT_FALSE(window.pageCountFinal());
    EXPECT_TRUE(window.pageCountLabel()->text().endsWith(u"쪽 이상")) << window.pageCountLabel()->text().toStdString();

    gate->open();
    ASSERT_TRUE(waitCounted(window));
    {
        std::lock_guard lock(gate->mutex);
        // Parts go to the preview as they are built (the first alone, then in batches),
        // in order; those left when the build ends come with the whole page.
        QList<int> inOrder(gate->handed.size());
        std::iota(inOrder.begin(), inOrder.end(), 0);
        EXPECT_EQ(gate->handed, inOrder);
        EXPECT_GT(gate->handed.size(), 2);
        EXPECT_LT(gate->handed.size(), 40);
    }
    // The page built is the page as written without the preview, and its sheets are
    // counted as each part alone lays out.
    reportpages::CheckStates seven{};
    std::fill(seven.begin(), seven.begin() + 7, true);
    FileRST rst;
    reportfixture::fill(rst, resultOf(rows));
    const reportpages::Page page = reportpages::usageByPc(reportfixture::tablesOf(rst), seven);
    ASSERT_TRUE(window.currentPage());
    EXPECT_EQ(window.currentPage()->text, page.text);
    EXPECT_EQ(window.currentPage()->pageBreaks, page.pageBreaks);
    // The view reads the parts from disk, each written there once.
    const auto store = window.partStore();
    ASSERT_NE(store, nullptr);
    const QStringList parts = reportpages::parts(page);
    ASSERT_EQ(store->count(), parts.size());
    qint64 characters = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(store->part(i), parts.at(i)) << i;
        characters += parts.at(i).size();
    }
    EXPECT_EQ(store->charactersWritten(), characters);
    EXPECT_EQ(store->partsInMemory(), 0);
    int sheets = 0;
    const QSizeF size = reportview::sheetSize(QPrinter(QPrinter::HighResolution));
    reportview::runInQtThread([&] {
        for (const QString& part : reportpages::parts(page))
            sheets += reportview::layoutPart(part, {}, size)->pageCount();
    });
    EXPECT_EQ(window.pageCount(), sheets);
    EXPECT_EQ(window.pageCountLabel()->text(), QStringLiteral("/ %1쪽").arg(sheets));

    // The last sheet: PC 39 and the grand total; back to PC 7's first sheet by number.
    window.lastPage();
    ASSERT_TRUE(waitIdle(window));
    EXPECT_EQ(window.currentPageNumber(), sheets);
    EXPECT_TRUE(viewText(window).contains(u"사용자39"));
    EXPECT_TRUE(viewText(window).contains(u"총 합계"));
    window.goToPage(8);
    ASSERT_TRUE(waitIdle(window));
    EXPECT_TRUE(viewText(window).contains(u"사용자7"));
    EXPECT_FALSE(viewText(window).contains(u"사용자6"));
}

// Closing the window while the usage by PC is still being built (each part held by the
// page-held hook until the test lets it go): the build stops at its next part, so the
// window's end, when its owner lets it go, waits for the part in progress at most, and
// nothing of the stopped page is written: neither the page nor anything beside it.
TEST_F(PrintPreviewTest, ClosingTheWindowStopsThePageBeingBuiltAtItsNextPartAndLeavesNothingOfIt)
{
    const auto permits = std::make_shared<Permits>();
    struct Cleanup {
        std::shared_ptr<Permits> permits;
        ~Cleanup()
        {
            permits->open();
            PXPrintWindowController::setPageHeldHook({});
        }
    } cleanup{permits};
    int atClose = 0;
    {
        PXPrintWindowController window;
        load(window, write(resultOf(QList<int>(200, 3))));
        ASSERT_EQ(entriesOf(rstFolder()), QStringList{QStringLiteral("SW별 사용현황.html")});
        PXPrintWindowController::setPageHeldHook([permits](qsizetype) { permits->take(); });
        showUsageByPc(window);
        permits->give(3);
        ASSERT_TRUE(testtime::spinUntil([&] { return permits->callsSoFar() == 4 && permits->held(); }, 60000));
        atClose = permits->callsSoFar();
        window.close();
        permits->open(); // the part in progress goes on
    } // the window goes, as it goes when printResult returns
    const int atEnd = permits->callsSoFar();
    EXPECT_LE(atEnd - atClose, 1) << "parts built after the close, of 200";
    modalrun::spin(50);
    EXPECT_EQ(permits->callsSoFar(), atEnd) << "built on after the window was gone";
    EXPECT_EQ(entriesOf(rstFolder()), QStringList{QStringLiteral("SW별 사용현황.html")})
        << "the stopped page was written";
}

// A number typed into the page box while the sheets are counted stays as typed while
// counts arrive (the count beside it moves on); entered, it is shown once the count
// reaches it, or at once where the count already has. The count is let through a
// layout at a time (the layout hook), each count taken in and the page control brought
// up to date before the box is looked at.
TEST_F(PrintPreviewTest, ANumberTypedWhileTheSheetsAreCountedIsKeptAndItsSheetShownOnceCounted)
{
    const auto permits = std::make_shared<Permits>();
    struct Cleanup {
        std::shared_ptr<Permits> permits;
        ~Cleanup()
        {
            permits->open();
            reportview::setLayoutHook({});
        }
    } cleanup{permits};
    PXPrintWindowController window;
    struct Release { // before the window goes: its renderer may be waiting for a permit
        std::shared_ptr<Permits> permits;
        ~Release() { permits->open(); }
    } release{permits};
    load(window, write(resultOf(QList<int>(40, 120)))); // several sheets a PC
    bool shown = false;
    QObject::connect(&window, &PXPrintWindowController::pageShown, &window, [&] { shown = true; });
    reportview::setLayoutHook([permits](qsizetype) { permits->take(); });
    showUsageByPc(window);
    auto* refresh = window.findChild<QTimer*>(QStringLiteral("pageControlTimer"));
    ASSERT_NE(refresh, nullptr);
    QSpinBox* box = window.pageSpinBox();
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // The count goes on a layout at a time until `until`, then the page control catches up.
    const auto countUntil = [&](const std::function<bool()>& until) {
        return testtime::spinUntil([&] {
            if (until() && !refresh->isActive())
                return true;
            if (permits->held())
                permits->give(1);
            return false;
        }, 60000);
    };
    const auto type = [&](const char* keys) {
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(keys));
    };
    ASSERT_TRUE(countUntil([&] { return shown && window.sheetIndex().settled() >= 4; }));
    ASSERT_FALSE(window.pageCountFinal());

    // Where the count already is: at once.
    type("3");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(countUntil([&] { return window.currentPageNumber() == 3 && !window.isBusy(); }));
    EXPECT_FALSE(window.pageCountFinal());
    EXPECT_EQ(box->value(), 3);

    // Beyond it: what is typed stays while counts arrive.
    type("77");
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const int settled = window.sheetIndex().settled();
        ASSERT_TRUE(countUntil([&] { return window.sheetIndex().settled() > settled; }));
        EXPECT_EQ(edit->text(), QStringLiteral("77"));
        EXPECT_EQ(window.pageCountLabel()->text(), QStringLiteral("/ %1쪽 이상").arg(window.pageCount()));
    }
    ASSERT_LT(window.sheetIndex().settled(), 77);
    // Entered before its sheet is counted: the window waits for the count, showing the number.
    QTest::keyClick(box, Qt::Key_Return);
    modalrun::spin(5);
    EXPECT_EQ(window.currentPageNumber(), 3);
    EXPECT_EQ(edit->text(), QStringLiteral("77"));
    ASSERT_TRUE(countUntil([&] { return window.currentPageNumber() == 77 && !window.isBusy(); }));
    EXPECT_TRUE(window.pageCountFinal() || window.sheetIndex().settled() >= 77);
    EXPECT_EQ(box->value(), 77);
    // The very sheet the page control reaches by that number now.
    const QString typed = viewText(window);
    permits->open();
    window.goToPage(1);
    ASSERT_TRUE(waitIdle(window));
    EXPECT_NE(viewText(window), typed);
    window.goToPage(77);
    ASSERT_TRUE(waitIdle(window));
    EXPECT_EQ(viewText(window), typed);
    window.close();
}

// A usage by PC several times what the window keeps: written to its file as it is built
// and let go once written and spooled, so the page worker never holds more than that
// and the part being built (as the text's capacity, in characters), whatever the page;
// the file is byte for byte the page built whole, and the view reads every part from disk.
TEST_F(PrintPreviewTest, ALongUsageByPcIsWrittenAsItIsBuiltAndHeldNoFurtherThanAFixedAmountAndAPart)
{
    const QList<int> rows(100, 300);
    const auto held = std::make_shared<std::atomic<qsizetype>>(0);
    PXPrintWindowController::setPageHeldHook([held](qsizetype characters) {
        qsizetype most = held->load();
        while (characters > most && !held->compare_exchange_weak(most, characters)) {
        }
    });
    struct Cleanup {
        ~Cleanup() { PXPrintWindowController::setPageHeldHook({}); }
    } cleanup;

    PXPrintWindowController window;
    load(window, write(resultOf(rows)));
    showUsageByPc(window);
    ASSERT_TRUE(waitIdle(window));

    reportpages::CheckStates seven{};
    std::fill(seven.begin(), seven.begin() + 7, true);
    FileRST rst;
    reportfixture::fill(rst, resultOf(rows));
    const reportpages::Page page = reportpages::usageByPc(reportfixture::tablesOf(rst), seven);
    const QStringList parts = reportpages::parts(page);
    qsizetype longest = 0;
    for (const QString& part : parts)
        longest = std::max(longest, part.size());
    // Grown by doubling, the text never takes more than twice what it holds.
    const qsizetype bound = 2 * (PXPrintWindowController::kKeptPageText + longest);
    ASSERT_GT(page.text.size(), 2 * bound) << "a page long enough to show the bound";
    EXPECT_GT(held->load(), 0);
    EXPECT_LE(held->load(), bound) << "the page was held whole";

    QFile file(rstFolder() + QStringLiteral("/PC별 사용현황.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == HtmlExport::encode(page.text)) << "the bytes of the page saved whole";
    ASSERT_TRUE(window.currentPage());
    EXPECT_TRUE(window.currentPage()->text.isEmpty()) << "a long page's text is not kept";
    EXPECT_EQ(window.currentPage()->pageBreaks, page.pageBreaks);
    const auto store = window.partStore();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->count(), parts.size());
    for (const qsizetype i : {qsizetype(0), qsizetype(1), parts.size() / 2, parts.size() - 1})
        EXPECT_EQ(store->part(i), parts.at(i)) << i;
    EXPECT_EQ(store->partsInMemory(), 0);
}

TEST_F(PrintPreviewTest, ThePageControlKeepsItsTextsWholeAtTheDefaultAndMinimumSizes)
{
    PXPrintWindowController window;
    load(window, write(resultOf({1, 1})));
    window.pageCountLabel()->setText(QStringLiteral("/ 99999쪽 이상"));
    for (const bool minimum : {false, true}) {
        SCOPED_TRACE(minimum);
        if (minimum)
            window.resize(window.minimumSizeHint());
        QCoreApplication::processEvents();
        for (const char* name : {"previousPageButton", "nextPageButton", "printButton", "printAllButton", "closeButton"}) {
            auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << name;
        }
        QLabel* count = window.pageCountLabel();
        EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(count->text()));
        QSpinBox* number = window.pageSpinBox();
        EXPECT_GE(number->width(), number->fontMetrics().horizontalAdvance(QStringLiteral("99999")));
    }
    window.close();
}

TEST_F(PrintPreviewTest, TheImagePickerWalksThirtyThousandImagesOnAWorkerFillingItsListAsItGoes)
{
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    // 30,000 pictures of PC 0 in 30 folders, and some of nobody's.
    for (int f = 0; f < 30; ++f) {
        const QString sub = QStringLiteral("부서0_사용자0_%1").arg(f);
        ASSERT_TRUE(QDir(images.path()).mkpath(sub));
        for (int i = 0; i < 1000; ++i) {
            QFile file(images.path() + QStringLiteral("/%1/부서0_사용자0_MAC_%2.jpg").arg(sub).arg(i));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    for (int i = 0; i < 50; ++i) {
        QFile file(images.path() + QStringLiteral("/남_%1.jpg").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FileRST rst;
    reportfixture::fill(rst, resultOf({1}));

    PXHtmlInvestigationReportWindow picker;
    picker.settingValue(&rst.m_pUserInfo, &rst.m_pBaseInfo, images.path());
    picker.show();
    int ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(1);
    picker.dataCheck();
    EXPECT_TRUE(picker.isWalking()) << "the walk is the worker's";
    QAbstractItemModel* model = picker.captureImageListTable()->model();
    QSet<int> seen;
    bool unticked = false;
    ASSERT_TRUE(testtime::spinUntil(
        [&] {
            seen.insert(model->rowCount());
            if (!unticked && model->rowCount() > 0) {
                // A tick taken off while the list fills stays off.
                unticked = model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
            }
            return !picker.isWalking();
        },
        300000));
    EXPECT_GT(ticks, 0);
    EXPECT_GE(seen.size(), 3) << "the list filled as the walk went";
    const QStringList listed = picker.imageArray();
    ASSERT_EQ(listed.size(), 30000);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_FALSE(listed.contains(QStringLiteral("남_1.jpg")));
    ASSERT_TRUE(unticked);
    EXPECT_EQ(picker.tickedImages().size(), 29999);
    picker.close();
}

} // namespace
