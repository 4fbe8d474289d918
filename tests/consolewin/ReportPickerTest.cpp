// The pages the type list does not offer, reached through the print window's type
// branches, and their two pickers: the software picker and the evidence-image picker.
#include "PrintWindowSupport.h"

#include "console/windows/PXHtmlInvestigationReportWindow.h"
#include "console/windows/PXSelectSWWindowController.h"
#include "data/HtmlExport.h"
#include "platform/ui/ListTableModel.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/Fixtures.h"
#include "support/TestTime.h"
#include "support/WindowShots.h"
#include "ui/WidgetTestSupport.h"
#include "support/TestTime.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <QTest>

using namespace platform::ui;
using printwindow::hrfFolder;
using printwindow::rstFolder;
using printwindow::viewText;
using printwindow::waitIdle;

namespace {

// Two folders matter here: the result folder for ordinary pages, and the one holding both the
// evidence pictures and the investigation report. Both are emptied before each test, since a
// leftover picture would turn up in the image picker and a leftover report could pass for a new
// one.
class ReportPickerTest : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        printwindow::emptyFolder(rstFolder());
        printwindow::emptyFolder(hrfFolder());
        resultfiles::writeSections(resultPath(), reportfixture::kResult);
    }
    QString resultPath() const { return dir.filePath(QStringLiteral("result.rst")); }
    // Waits for the first page, so a later isBusy() or waitIdle() concerns only what the test
    // itself started.
    void load(PXPrintWindowController& window)
    {
        window.setRSTFileName(resultPath());
        window.windowDidLoad();
        window.show();
        ASSERT_TRUE(waitIdle(window));
    }
    QTemporaryDir dir;
};

// Keeps each answer as its own list, so a test can check both what came back and that it came back
// once.
class RecordingDelegate : public SelectSWDelegate {
public:
    void selectSW(const QList<int>& unticked) override { answers << unticked; }
    QList<QList<int>> answers;
};

// Ticks the picker's rows whose product is one of `products`.
void tickProducts(PXSelectSWWindowController* picker, const QStringList& products)
{
    // Goes through setData() with the check-state role, as a click in the table's first column
    // does. It only ticks; rows of other products keep their state.
    auto* model = picker->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (products.contains(model->rowAt(r).check4))
            model->setData(model->index(r, 0), Qt::Checked, Qt::CheckStateRole);
}

// Drives the picker alone, without the print window. The rows are sorted before any is ticked, so
// an answer given by row position could not pass for one given by record.
TEST_F(ReportPickerTest, SoftwarePickerHandsBackTheProgramsLeftUntickedByTheirRecords)
{
    FileRST rst;
    reportfixture::fill(rst, reportfixture::kResult);
    PXSelectSWWindowController picker;
    // Watches the model through the sorting and ticking below. In this mode a broken model rule is
    // logged as a warning and does not fail the test by itself.
    QAbstractItemModelTester tester(picker.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    RecordingDelegate delegate;
    picker.setDelegate(&delegate);
    picker.setSelectedArr(PXSelectSWWindowController::itemsOf(rst.m_pSWList));
    auto* model = picker.model();
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("001"));
    // Nothing is ticked at the start, unlike in the image picker, where all pictures are.
    EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Type text and the product's remark, not the stored values.
    EXPECT_EQ(model->index(1, 2).data().toString(), QStringLiteral("상용"));
    EXPECT_EQ(model->index(2, 2).data().toString(), QStringLiteral("-"));
    EXPECT_EQ(model->index(0, 6).data().toString(), QStringLiteral("OS"));
    EXPECT_EQ(model->index(3, 6).data().toString(), QStringLiteral("-"));

    // Sorted by product with a click on its header: the rows move, each keeps its record.
    picker.show();
    // The click below is aimed by the header's geometry, which is settled only once the window is
    // on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker, testtime::guardMs(30000)));
    QHeaderView* header = picker.listView()->horizontalHeader();
    // Aims 5 pixels inside section 4, the product column, at half the header's height. The event
    // goes to the viewport, which is the widget that receives the mouse in a scroll area.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
    // In ascending order the Latin names come before the Korean one, with "Foo's Tool" first.
    EXPECT_EQ(model->rowAt(0).check4, QStringLiteral("Foo's Tool"));
    tickProducts(&picker, {QStringLiteral("Photoshop"), QStringLiteral("한글 <2022>")});
    ScriptedDialogService script; // nothing is asked
    ASSERT_TRUE(clickChild(&picker, QStringLiteral("acceptButton")));
    ASSERT_EQ(delegate.answers.size(), 1);
    // Of the five records 0 to 4, Photoshop and 한글 are 1 and 3. The rest comes back in the
    // numbering from before the sort.
    EXPECT_EQ(delegate.answers[0], (QList<int>{0, 2, 4}));
    EXPECT_FALSE(picker.isVisible());
}

// Runs type 3 twice: once accepted, which builds a page from the ticked programs, and once closed,
// which must leave that page alone.
TEST_F(ReportPickerTest, UsersOfSelectedSoftwareListExactlyTheProgramsTicked)
{
    PXPrintWindowController window;
    load(window);
    ScriptedDialogService script;
    // Registered first, because selectPrintType(3) opens the picker modally and comes back only
    // when it has closed.
    script.expectModalWindow(QStringLiteral("PXSelectSWWindowController"), [](QWidget* w) {
        auto* picker = static_cast<PXSelectSWWindowController*>(w);
        windowshots::showAndSave(picker, "console-software-picker");
        tickProducts(picker, {QStringLiteral("Photoshop"), QStringLiteral("한글 <2022>")});
        clickChild(picker, QStringLiteral("acceptButton"));
        return kModalResponseOK;
    });
    window.selectPrintType(3);
    ASSERT_TRUE(waitIdle(window));
    // This type offers no columns to choose, so none of the boxes shows.
    for (int b = 1; b <= 9; ++b)
        EXPECT_FALSE(window.checkButton(b)->isVisible()) << b;
    EXPECT_EQ(window.currentPagePath(), rstFolder() + QStringLiteral("/선택적 SW별 사용자현황.html"));
    const QString text = window.currentPage()->text;
    EXPECT_TRUE(text.contains(u"<title>선택적 SW별 사용자현황 - Scrutor2020</title>"));
    EXPECT_TRUE(text.contains(u"&nbsp;SW별 사용자현황&nbsp;"));
    EXPECT_TRUE(text.contains(u"<td align='center'>한글 &lt;2022&gt;</td>"));
    EXPECT_TRUE(text.contains(u"<td align='center'>Photoshop</td>"));
    EXPECT_FALSE(text.contains(u"Mac OS High Sierra"));
    // The apostrophe is looked for in its escaped form. The plain name would never be in the
    // page's source, and the check would hold whatever was listed.
    EXPECT_FALSE(text.contains(u"Foo&#39;s Tool"));
    EXPECT_TRUE(text.contains(u"총 합계 : 4개")) << "3 users of 한글 (one unknown) and 1 of Photoshop";
    EXPECT_TRUE(QFile::exists(window.currentPagePath()));
    EXPECT_TRUE(viewText(window).contains(u"Photoshop"));

    // Closed without accepting: no page is built.
    const QString before = window.currentPage()->text;
    script.expectModalWindow(QStringLiteral("PXSelectSWWindowController"), [](QWidget* w) {
        w->close();
        return kModalResponseCancel;
    });
    // No wait follows: a cancelled picker must not start a worker, so the window has to be idle as
    // soon as the call returns.
    window.selectPrintType(3);
    EXPECT_FALSE(window.isBusy());
    EXPECT_EQ(window.currentPage()->text, before);
    window.close();
}

// An evidence folder: a picture of the first PC, one in a sub-folder named by its key, a
// link to a picture elsewhere, one of another PC with an upper-case extension, and one
// of nobody.
class EvidenceFolder {
public:
    // Needs the evidence folder emptied beforehand and has to exist before a picker or report
    // reads it. The file names run department, user, PC key, title, joined by "_".
    explicit EvidenceFolder(const QString& folder) : m_folder(folder)
    {
        // EXPECT, since a googletest ASSERT cannot be used in a constructor.
        EXPECT_TRUE(m_outside.isValid());
        // The sizes matter to the report: this picture is wider than high and the next one higher
        // than wide, so each meets a different limit there.
        picture(QStringLiteral("영업부 <R&D>_김 \"철수\"_MAC-01_포토샵.jpg"), QSize(400, 200));
        picture(QStringLiteral("영업부 <R&D>_김 \"철수\"/영업부 <R&D>_김 \"철수\"_MAC-01_한글#2.jpg"), QSize(100, 200));
        picture(QStringLiteral("개발부_이'영희_MAC-02_워드.JPG"), QSize(300, 100));
        // No PC has the key MAC-09, so this picture must stay out of the list although it is a
        // proper JPEG.
        picture(QStringLiteral("아무개_누구_MAC-09_x.jpg"), QSize(10, 10));
        const QString elsewhere = m_outside.filePath(QStringLiteral("밖.jpg"));
        // A real picture, so the link to it is left out for being a link and not for being
        // unreadable.
        QImage(8, 8, QImage::Format_RGB32).save(elsewhere, "JPG");
        // The link's own name fits the first PC exactly; only its being a link keeps it out of
        // listed().
        fixtures::makeSymlink(elsewhere, folder + QStringLiteral("/영업부 <R&D>_김 \"철수\"_MAC-01_링크.jpg"));
    }
    void picture(const QString& relative, QSize size)
    {
        const QString path = m_folder + u'/' + relative;
        // Creates the sub-folder for a name that has one, since QImage::save() does not make
        // folders.
        QDir().mkpath(QFileInfo(path).path());
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path, "JPG")) << relative.toStdString();
    }
    // The paths are relative to the folder and in code-point order. 개 comes before 영, and the
    // sub-folder's "/" before the "_" that follows the same department and user.
    static QStringList listed()
    {
        return {QStringLiteral("개발부_이'영희_MAC-02_워드.JPG"),
                QStringLiteral("영업부 <R&D>_김 \"철수\"/영업부 <R&D>_김 \"철수\"_MAC-01_한글#2.jpg"),
                QStringLiteral("영업부 <R&D>_김 \"철수\"_MAC-01_포토샵.jpg")};
    }

private:
    QString m_folder;
    // Lives as long as this object, so the link has a target throughout the test.
    QTemporaryDir m_outside;
};

// The picker is checked and operated inside the modal handler. What it wrote is then checked three
// ways: as the window's page, as the file's bytes and as sheets in the view.
TEST_F(ReportPickerTest, ImagePickerListsThePcsPicturesAndWritesTheReportOfTheTickedOnes)
{
    EvidenceFolder evidence(hrfFolder());
    PXPrintWindowController window;
    load(window);
    ScriptedDialogService script;
    script.expectModalWindow(QStringLiteral("PXHtmlInvestigationReportWindow"), [](QWidget* w) {
        auto* picker = static_cast<PXHtmlInvestigationReportWindow*>(w);
        // The folder is read in the background, and the list is complete only once the walk has
        // ended.
        EXPECT_TRUE(testtime::spinUntil([&] { return !picker->isWalking(); }, 60000));
        windowshots::showAndSave(picker, "console-image-picker");
        EXPECT_EQ(picker->imageArray(), EvidenceFolder::listed());
        EXPECT_EQ(picker->tickedImages(), EvidenceFolder::listed()) << "all start ticked";
        // Row 1 is the picture in the sub-folder. Its columns are the number, the user, the title
        // taken from the name, and the file name without its folder. Column 4, read on row 0, is
        // the full path without the extension.
        QAbstractItemModel* model = picker->captureImageListTable()->model();
        EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("002"));
        EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("김 \"철수\""));
        EXPECT_EQ(model->index(1, 2).data().toString(), QStringLiteral("한글#2"));
        EXPECT_EQ(model->index(1, 3).data().toString(), QStringLiteral("영업부 <R&D>_김 \"철수\"_MAC-01_한글#2.jpg"));
        EXPECT_EQ(model->index(0, 4).data().toString(), hrfFolder() + QStringLiteral("/개발부_이'영희_MAC-02_워드"));
        // The header of the tick column: all ticked, so all unticked; then all ticked.
        QHeaderView* header = picker->captureImageListTable()->horizontalHeader();
        // Emits the header's signal directly, so no click position is needed. With all ticked it
        // clears all; with none ticked it ticks all three.
        header->sectionClicked(0);
        EXPECT_TRUE(picker->tickedImages().isEmpty());
        header->sectionClicked(0);
        EXPECT_EQ(picker->tickedImages().size(), 3);
        clickChild(picker, QStringLiteral("allNoneSelectButton"));
        EXPECT_TRUE(picker->tickedImages().isEmpty());
        clickChild(picker, QStringLiteral("allSelectButton"));
        // Row 0 is the 워드 picture. Unticking it leaves two, which is why the report must lack that
        // title and hold two images.
        model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        picker->scrutorCheck()->setChecked(true);
        clickChild(picker, QStringLiteral("createButton"));
        // The report is written on a worker. The handler waits for it, so the picker is done
        // before the modal run ends.
        EXPECT_TRUE(testtime::spinUntil([&] { return !picker->isCreating(); }, 60000));
        return kModalResponseOK;
    });
    window.selectPrintType(7);
    ASSERT_TRUE(waitIdle(window));
    EXPECT_TRUE(window.checkButton(1)->isVisible());
    EXPECT_EQ(window.checkButton(1)->text(), QStringLiteral("조사자"));
    EXPECT_FALSE(window.checkButton(2)->isVisible());

    // The report goes beside the evidence pictures and not into the result folder, which lets it
    // name them by relative paths.
    const QString path = hrfFolder() + QStringLiteral("/수사보고서.html");
    EXPECT_EQ(window.currentPagePath(), path);
    const QString text = window.currentPage()->text;
    EXPECT_FALSE(text.contains(u"워드"));
    // The picture in the sub-folder by its path relative to the page, escaped.
    EXPECT_TRUE(text.contains(
        u"<img src='%EC%98%81%EC%97%85%EB%B6%80%20%3CR%26D%3E_%EA%B9%80%20%22%EC%B2%A0%EC%88%98%22/"));
    EXPECT_TRUE(text.contains(u"<td>담당수사관</td><td>홍 &lt;조사&gt;</td>"));
    EXPECT_TRUE(text.contains(u"<meta http-equiv='Content-Type' content='text/html; charset=utf-16'>"));
    EXPECT_EQ(*fixture::readFile(path), HtmlExport::encode(text));
    // The view shows it a printed sheet at a time: one picture a sheet, each found
    // through the page's folder.
    const printwindow::AllSheets sheets = printwindow::allSheets(window);
    EXPECT_TRUE(sheets.text.contains(u"담당수사관"));
    EXPECT_TRUE(sheets.text.contains(u"한글#2"));
    // Each piece after the first begins with a picture's address. The part up to the next quote is
    // that address: "a.jpg' width='1035'>" gives "a.jpg".
    const QStringList names = text.split(QStringLiteral("<img src='")).mid(1);
    ASSERT_EQ(names.size(), 2);
    for (const QString& n : names)
        EXPECT_TRUE(sheets.images.contains(n.section(u'\'', 0, 0))) << n.toStdString();
    window.close();
}

// "생성" builds and writes the report on a worker: while a hook holds the worker just
// before the write, the GUI thread goes on turning (counted) and nothing is written yet;
// once let go, the report is written, kept and the picker closes, as before.
TEST_F(ReportPickerTest, TheImagePickerWritesItsReportOffTheGuiThreadWhileTheWindowTurns)
{
    // Uses the picker without a modal run, so this test turns the event loop itself while the
    // worker is held.
    EvidenceFolder evidence(hrfFolder());
    FileRST rst;
    reportfixture::fill(rst, reportfixture::kResult);
    PXHtmlInvestigationReportWindow picker;
    // The picker gets pointers into rst, which is declared before it and so is destroyed after it.
    picker.settingValue(&rst.m_pUserInfo, &rst.m_pBaseInfo, hrfFolder());
    picker.show();
    picker.dataCheck();
    ASSERT_TRUE(testtime::spinUntil([&] { return !picker.isWalking(); }, 60000));

    // The mutex guards all three values. The worker sets thread and held, the test sets release.
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool held = false, release = false;
        QThread* thread = nullptr;
    };
    // Shared with the hook, so the gate still exists for the worker if the test returns early.
    const auto gate = std::make_shared<Gate>();
    PXHtmlInvestigationReportWindow::setBeforeWriteHook([gate] {
        std::unique_lock lock(gate->mutex);
        gate->thread = QThread::currentThread();
        gate->held = true;
        // Waiting gives the mutex up, which lets the test read held meanwhile. The predicate also
        // covers a release set before the wait begins, and the time limit frees the worker if no
        // release comes.
        gate->cv.wait_for(lock, std::chrono::milliseconds(testtime::guardMs(60000)), [&] { return gate->release; });
    });
    // A failed ASSERT returns from the test at once. This then lets the worker go and removes the
    // hook, which is static and would otherwise stay set for later pickers. Declared after the
    // picker, it runs before the picker is destroyed.
    struct Cleanup {
        std::shared_ptr<Gate> gate;
        ~Cleanup()
        {
            {
                std::lock_guard lock(gate->mutex);
                gate->release = true;
            }
            gate->cv.notify_all();
            PXHtmlInvestigationReportWindow::setBeforeWriteHook({});
        }
    } cleanup{gate};
    const auto held = [&] {
        std::lock_guard lock(gate->mutex);
        return gate->held;
    };

    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    // An interval of 0 fires on each pass of the event loop, so the count grows only while the GUI
    // thread is free.
    turn.start(0);
    const QString report = hrfFolder() + QStringLiteral("/수사보고서.html");
    clickChild(&picker, QStringLiteral("createButton"));
    ASSERT_TRUE(testtime::spinUntil(held, 60000));
    // Counted from the moment the worker is known to be held. With 7 turns so far the test waits
    // for 27, and all 20 fall while the write is blocked.
    const int before = turns;
    ASSERT_TRUE(testtime::spinUntil([&] { return turns >= before + 20; }, 60000)) << "the GUI thread stood still";
    EXPECT_TRUE(picker.isCreating());
    EXPECT_TRUE(picker.isVisible());
    EXPECT_FALSE(QFile::exists(report));
    {
        std::lock_guard lock(gate->mutex);
        // Read under the mutex, as the worker wrote it there. The lock ends with this block,
        // before the notify, so the woken worker can take it.
        EXPECT_NE(gate->thread, QThread::currentThread());
        gate->release = true;
    }
    gate->cv.notify_all();
    ASSERT_TRUE(testtime::spinUntil([&] { return !picker.isCreating(); }, 60000));
    EXPECT_TRUE(QFile::exists(report));
    // An ASSERT, because the next line dereferences the page.
    ASSERT_TRUE(picker.createdPage());
    EXPECT_EQ(*fixture::readFile(report), HtmlExport::encode(picker.createdPage()->text));
    EXPECT_FALSE(picker.isVisible()) << "closed once written";
}

TEST_F(ReportPickerTest, AnImagePickerClosedWithoutWritingShowsNoOlderReport)
{
    EvidenceFolder evidence(hrfFolder());
    // The older report stands at exactly the path this type uses, so a view that simply opened the
    // file would show it.
    ASSERT_TRUE(HtmlExport().raw(QStringLiteral("<html>OLD REPORT</html>")).save(hrfFolder() + QStringLiteral("/수사보고서.html")));
    PXPrintWindowController window;
    load(window);
    ScriptedDialogService script;
    script.expectModalWindow(QStringLiteral("PXHtmlInvestigationReportWindow"), [](QWidget* w) {
        w->close();
        return kModalResponseCancel;
    });
    window.selectPrintType(7);
    ASSERT_TRUE(waitIdle(window));
    EXPECT_FALSE(viewText(window).contains(u"OLD REPORT"));
    // The usage page from loading must be gone as well: a cancelled report leaves the view blank.
    EXPECT_TRUE(viewText(window).trimmed().isEmpty());
    window.close();
}

// The table covers the types that need no picker. Two more pages have no type number here and are
// built by calling their methods directly.
TEST_F(ReportPickerTest, TheOtherPagesAreWrittenIntoTheirFolders)
{
    EvidenceFolder evidence(hrfFolder());
    PXPrintWindowController window;
    load(window);
    struct Case {
        int type;
        const char* file;
        QStringList titles;
    };
    // The number of titles also says how many boxes show: type 2 has six, so boxes 1 to 6 are
    // visible and 7 to 9 hidden. Type 4 writes the same file name as the usage by PC.
    const Case cases[] = {
        {2, "SW별 사용자현황.html", {QStringLiteral("유형"), QStringLiteral("SW명"), QStringLiteral("저작사"),
                                      QStringLiteral("제품시리얼"), QStringLiteral("회사(부서)명"), QStringLiteral("사용자")}},
        {4, "PC별 사용현황.html", {QStringLiteral("회사(부서)명"), QStringLiteral("사용자"), QStringLiteral("유형(비상용 포함)"),
                                    QStringLiteral("SW명"), QStringLiteral("저작사"), QStringLiteral("제품시리얼"),
                                    QStringLiteral("일괄인쇄")}},
        {5, "진술서.html", {QStringLiteral("조사자")}},
        {6, "진술서2.html", {QStringLiteral("조사자")}},
    };
    for (const Case& c : cases) {
        // Names the page in any failure of this round, as the checks are the same for each type.
        SCOPED_TRACE(c.file);
        window.selectPrintType(c.type);
        ASSERT_TRUE(waitIdle(window));
        EXPECT_EQ(window.currentPagePath(), rstFolder() + u'/' + QString::fromUtf8(c.file));
        EXPECT_TRUE(QFile::exists(window.currentPagePath()));
        for (int b = 1; b <= 9; ++b) {
            const bool shown = b <= c.titles.size();
            EXPECT_EQ(window.checkButton(b)->isVisible(), shown) << b;
            if (shown)
                EXPECT_EQ(window.checkButton(b)->text(), c.titles[b - 1]);
        }
        if (c.type == 2)
            windowshots::showAndSave(&window, "console-print-users-by-software");
    }

    window.checkButton(7)->setChecked(false);
    window.createHtmlType_0();
    ASSERT_TRUE(waitIdle(window));
    // This part of the name is in decomposed Hangul, where a syllable such as 점 is three code
    // points and not one. The composed form looks the same but would not compare equal.
    const QString words = QStringLiteral("점검결과 확인표").normalized(QString::NormalizationForm_D);
    EXPECT_EQ(window.currentPagePath(), rstFolder() + QStringLiteral("/SW ") + words + QStringLiteral(".html"));
    EXPECT_TRUE(QFile::exists(window.currentPagePath()));

    // Builds the report without the picker, so nothing is unticked and the pictures come straight
    // from the folder.
    window.MakeHtmlInvestigationReport();
    ASSERT_TRUE(waitIdle(window));
    EXPECT_EQ(window.currentPagePath(), hrfFolder() + QStringLiteral("/수사보고서.html"));
    const QString text = window.currentPage()->text;
    // 400 x 200 fits 1035 wide; 100 x 200 would be taller than 620 at that width.
    EXPECT_TRUE(text.contains(u"%ED%8F%AC%ED%86%A0%EC%83%B5.jpg' width='1035'>"));
    // At 1035 wide the 400 x 200 picture is about 518 high and stays under 620. The 100 x 200 one
    // would be 2070 high, so its height is set instead. The "#" is written as %23, since a bare
    // one would begin a fragment and cut the address short.
    EXPECT_TRUE(text.contains(u"%ED%95%9C%EA%B8%80%232.jpg' height='620'>"));
    EXPECT_TRUE(text.contains(u"value='한글#2'"));
    EXPECT_FALSE(text.contains(u"밖")) << "the link is not followed";
    window.close();
}

} // namespace
