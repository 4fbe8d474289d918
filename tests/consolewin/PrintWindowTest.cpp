// The print window driven offscreen with the scripted dialogs: loading, the type list
// and its saved states, the pages written and shown, printing through the panel and
// print-all into PDF files, and the faults it must not have (stale pages, unreadable
// results).
#include "PrintWindowSupport.h"

#include "console/UsageReports.h"
#include "data/HtmlExport.h"
#include "platform/Delay.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/FileSizeLimit.h"
#include "support/Fixtures.h"
#include "support/WindowShots.h"
#include "ui/WidgetTestSupport.h"
#include "support/TestTime.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QTest>


using namespace platform::ui;
using printwindow::pdfText;
using printwindow::printTo;
using printwindow::rstFolder;
using printwindow::viewText;
using printwindow::waitIdle;

namespace {

// The pages' names are the type list's two texts with ".html" added. page() puts the result folder
// before them, and a print-all PDF takes the same name with ".pdf".
const QString kBySoftware = QStringLiteral("SW별 사용현황.html");
const QString kByPc = QStringLiteral("PC별 사용현황.html");

// Each test starts with a fresh temporary folder for the investigation result and an emptied
// result folder. The result folder comes from the user defaults and not from the temporary folder,
// so a page left by one test would still be there for the next if SetUp() did not clear it.
class PrintWindowTest : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() skips the test body, so no test runs with a result path that
        // has no folder.
        ASSERT_TRUE(dir.isValid());
        printwindow::emptyFolder(rstFolder());
        resultfiles::writeSections(resultPath(), reportfixture::kResult);
    }
    // The name holds Korean, a space and "%41". Code that took the path for a URL and decoded it
    // would look for "결과 A.rst" and find nothing.
    QString resultPath() const { return dir.filePath(QStringLiteral("결과 %41.rst")); }
    QString page(const QString& name) const { return rstFolder() + u'/' + name; }

    // A loaded window, shown, with its first page on view.
    void load(PXPrintWindowController& window, const QString& path)
    {
        // The path is set before windowDidLoad(), and the wait comes last because the first page
        // is built by workers. A failed ASSERT here leaves only this helper; the calling test goes
        // on with the failure recorded.
        window.setRSTFileName(path);
        window.windowDidLoad();
        window.show();
        ASSERT_TRUE(waitIdle(window));
    }

    // The text of a written page, as Python's codecs read a UTF-16 file with its mark.
    QString writtenPage(const QString& name) const
    {
        // Python's utf-16 codec takes the byte order from the mark and drops the mark. The text
        // comes back through the pipe as UTF-8. This reads the file without any of the program's
        // own encoding code, so an error there cannot cancel itself out.
        const QByteArray text = fixtures::runPython(
            QStringLiteral("import sys; sys.stdout.buffer.write(open(sys.argv[1], encoding='utf-16').read().encode())"),
            {page(name)});
        return QString::fromUtf8(text);
    }

    // Removed with everything in it when the fixture goes, which is after the test's own window
    // has been destroyed.
    QTemporaryDir dir;
};

// Chooses a type through the list's popup, as a person would with the keyboard.
void chooseType(PXPrintWindowController& window, int index)
{
    // Setting the combo box's index in code does not emit activated(), which Qt keeps for a choice
    // made by the user. Going through the popup does.
    QComboBox* list = window.printTypeComboBox();
    list->showPopup();
    QAbstractItemView* view = list->view();
    // This only moves the highlight in the popup; the Return key below makes it the choice.
    view->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

// Boxes are numbered from 1, so box b is at b - 1 in the list. Tests of the usage by PC pass 7,
// because boxes 8 and 9 are hidden there.
QList<bool> states(PXPrintWindowController& window, int count = 9)
{
    QList<bool> out;
    for (int b = 1; b <= count; ++b)
        out << window.checkButton(b)->isChecked();
    return out;
}

// The boxes' left edges in points.
QList<int> lefts(PXPrintWindowController& window, int count = 9)
{
    // Compared in points, the expected positions hold at any screen scale.
    QList<int> out;
    for (int b = 1; b <= count; ++b) {
        const int x = window.checkButton(b)->x();
        int points = 0;
        // Inverts pixels() by counting up to the first whole point that is not left of the box. A
        // box placed at pixels(140) gives 140, as long as pixels(139) is smaller.
        while (window.pixels(points) < x)
            ++points;
        out << points;
    }
    return out;
}

// Follows one load from the boxes to the file and on to the view: the list and its boxes first,
// then the bytes on disk, then the text drawn.
TEST_F(PrintWindowTest, LoadingShowsTheUsageBySoftwarePageWrittenAsTheFixtureSays)
{
    PXPrintWindowController window;
    load(window, resultPath());
    QComboBox* list = window.printTypeComboBox();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QStringLiteral("SW별 사용현황"));
    EXPECT_EQ(list->itemText(1), QStringLiteral("PC별 사용현황"));
    EXPECT_EQ(list->currentIndex(), 0);
    // Boxes 2 and 8 start unticked. Other tests build on this: a click on box 8 adds its column,
    // and print-all right after loading leaves out the one of box 2.
    EXPECT_EQ(states(window), (QList<bool>{true, false, true, true, true, true, true, false, true}));
    // The load layout until a type is chosen.
    EXPECT_EQ(lefts(window), (QList<int>{20, 80, 140, 210, 280, 340, 400, 460, 545}));
    // Box 8 begins at 460 points, so with a width of 70 it ends at 530, 15 points before box 9 at
    // 545.
    EXPECT_EQ(window.checkButton(8)->width(), window.pixels(70));
    EXPECT_EQ(window.checkButton(9)->text(), QStringLiteral("비고"));

    // The page is in the result folder, UTF-16 with its mark, byte for byte the golden one.
    const QByteArray bytes = *fixture::readFile(page(kBySoftware));
    // The golden page is kept as UTF-8 and has to be encoded before its bytes can be compared with
    // the UTF-16 file.
    QFile golden(reportfixture::goldenPath(QStringLiteral("usage-by-software-load.html")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QString goldenText = QString::fromUtf8(golden.readAll());
    EXPECT_EQ(bytes, HtmlExport::encode(goldenText));
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(writtenPage(kBySoftware).toStdString(), goldenText.toStdString());
    EXPECT_EQ(window.currentPagePath(), page(kBySoftware));
    // And the view shows it.
    const QString shown = viewText(window);
    EXPECT_TRUE(shown.contains(u"SW별 사용현황"));
    // In the page's source the name is escaped as "&lt;2022&gt;". Plain angle brackets here mean
    // the view rendered the page and did not show its source.
    EXPECT_TRUE(shown.contains(u"한글 <2022>"));
    EXPECT_TRUE(shown.contains(u"영리 및 민/형사상 증거자료로 활용할 수 없습니다."));
    window.close();
}

// Goes from type 0 to 1, changes a box there, returns to 0 and then to 1 again. Each return shows
// that the saved states belong to one type and that a change in one does not reach the other.
TEST_F(PrintWindowTest, EachTypeBringsBackTheColumnsLastUsedForIt)
{
    PXPrintWindowController window;
    load(window, resultPath());

    chooseType(window, 1);
    ASSERT_TRUE(waitIdle(window));
    EXPECT_EQ(window.printTypeComboBox()->currentIndex(), 1);
    EXPECT_EQ(window.checkButton(1)->text(), QStringLiteral("회사(부서)명"));
    EXPECT_EQ(window.checkButton(2)->text(), QStringLiteral("사용자"));
    EXPECT_EQ(window.checkButton(3)->text(), QStringLiteral("유형(비상용 포함)"));
    EXPECT_EQ(lefts(window, 7), (QList<int>{20, 140, 225, 370, 455, 540, 650}));
    EXPECT_FALSE(window.checkButton(8)->isVisible());
    EXPECT_FALSE(window.checkButton(9)->isVisible());
    // Box 2 is ticked here although it was unticked for the usage by software a moment ago, so the
    // states come from this type's own saved set.
    EXPECT_EQ(states(window, 7), (QList<bool>{true, true, false, true, true, false, false}));
    // The whole cell is matched, so the word counts only where it heads a column.
    EXPECT_TRUE(window.currentPage()->text.contains(u"<td align='center'>사용자</td>"));
    EXPECT_TRUE(QFile::exists(page(kByPc)));

    // "사용자" unticked: the page loses the column at once.
    window.checkButton(2)->click();
    // The click starts a rebuild on a worker. Until the window is idle, currentPage() may still be
    // the page from before the click.
    ASSERT_TRUE(waitIdle(window));
    EXPECT_FALSE(window.currentPage()->text.contains(u"<td align='center'>사용자</td>"));
    EXPECT_FALSE(viewText(window).contains(u"사용자"));

    chooseType(window, 0);
    ASSERT_TRUE(waitIdle(window));
    // The same states as after loading: unticking box 2 for type 1 left type 0 as it was.
    EXPECT_EQ(states(window), (QList<bool>{true, false, true, true, true, true, true, false, true}));
    // The type 0 layout now, not the load layout.
    EXPECT_EQ(lefts(window), (QList<int>{20, 95, 170, 255, 340, 415, 490, 565, 665}));
    EXPECT_EQ(window.currentPagePath(), page(kBySoftware));

    chooseType(window, 1);
    ASSERT_TRUE(waitIdle(window));
    EXPECT_FALSE(window.checkButton(2)->isChecked()) << "사용자 stays unticked for its type";
    EXPECT_FALSE(window.currentPage()->text.contains(u"<td align='center'>사용자</td>"));

    // A list opened and closed without a choice keeps the type and its boxes.
    window.printTypeComboBox()->showPopup();
    // Hiding the popup makes no choice. The short spin gives anything posted by the closing time
    // to run before the boxes are read.
    window.printTypeComboBox()->hidePopup();
    modalrun::spin(20);
    EXPECT_EQ(states(window, 7), (QList<bool>{true, false, false, true, true, false, false}));
    window.close();
}

TEST_F(PrintWindowTest, BoxesEightAndNineRebuildOnlyTheUsageBySoftwarePage)
{
    PXPrintWindowController window;
    load(window, resultPath());
    // Box 8 is unticked after loading, so this click turns the price column on.
    window.checkButton(8)->click();
    ASSERT_TRUE(waitIdle(window));
    EXPECT_TRUE(window.currentPage()->text.contains(u"<td align='center'>소비자가</td><td align='center'>합계</td>"));
    EXPECT_TRUE(viewText(window).contains(u"-1,200,000"));

    // The index is changed in code, so the type's branch is called by hand on the next line.
    window.printTypeComboBox()->setCurrentIndex(1);
    window.selectPrintType(1);
    ASSERT_TRUE(waitIdle(window));
    const QString before = window.currentPage()->text;
    // Box 9 is hidden for this type and cannot be clicked, so its handler is called directly. The
    // window is checked without waiting, because a build that had started would make it busy at
    // once.
    window.pressCheckBtn(9);
    EXPECT_FALSE(window.isBusy()) << "box 9 builds nothing for the usage by PC";
    EXPECT_EQ(window.currentPage()->text, before);
    window.close();
}

// run() returns only when the window has closed, so everything done to the open window happens in
// the handler, which has to be registered first.
TEST_F(PrintWindowTest, RunsApplicationModalUntilClosed)
{
    ScriptedDialogService script;
    // The handler returns a value, so its checks are EXPECT: a googletest ASSERT needs a function
    // returning void. The cast relies on the window name the expectation was given.
    script.expectModalWindow(QStringLiteral("PXPrintWindowController"), [](QWidget* w) {
        auto* window = static_cast<PXPrintWindowController*>(w);
        EXPECT_TRUE(waitIdle(*window));
        EXPECT_TRUE(window->currentPage().has_value());
        clickChild(window, QStringLiteral("closeButton"));
        return kModalResponseOK;
    });
    PXPrintWindowController window;
    window.setRSTFileName(resultPath());
    window.run();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(script.pendingExpectations(), 0);
}

TEST_F(PrintWindowTest, AnUnreadableResultIsToldThenShowsEmptyPages)
{
    const QString broken = dir.filePath(QStringLiteral("broken.rst"));
    fixtures::writeText(broken, "not a result");
    ScriptedDialogService script;
    // Registered before the window loads, since the alert comes up during the load.
    script.expectAlert(QStringLiteral("결과 파일을 열 수 없습니다."));
    PXPrintWindowController window;
    load(window, broken);
    EXPECT_EQ(script.pendingExpectations(), 0);
    const QString text = window.currentPage()->text;
    EXPECT_TRUE(text.contains(u"<b>총 0대 PC 0 종 SW 0개</td>"));
    // The share reads 100.00% even with zero programs, where there is no total to divide by.
    EXPECT_TRUE(text.contains(u"<td align='center'><b>100.00%</td>"));
    // The software table keeps its 13 columns when it has no rows, so code that looks up a column
    // still finds it.
    EXPECT_EQ(window.rst()->m_pSWList.getFields().size(), 13) << "empty tables, not missing ones";

    window.printTypeComboBox()->setCurrentIndex(1);
    window.selectPrintType(1);
    ASSERT_TRUE(waitIdle(window));
    EXPECT_TRUE(window.currentPage()->text.contains(u"총 합계 : 0개"));
    // A sheet of the usage by PC carries its number between dashes. With no PC there is still one
    // such number, 0.
    EXPECT_TRUE(window.currentPage()->text.contains(u"-0-"));
    window.close();
}

// A page that cannot be written: the alert, and the view and the printer get the page
// just built, never the older file of the same name.
TEST_F(PrintWindowTest, APageThatCannotBeWrittenIsToldAndNoStalePageIsShownOrPrinted)
{
    // Saved before the size limit is set, under the very name the window will write to, so a view
    // or printer that read the file would show this text.
    const QString old = QStringLiteral("<html><body>OLD PAGE 예전 결과</body></html>");
    ASSERT_TRUE(HtmlExport().raw(old).save(page(kBySoftware)));
    const QByteArray oldBytes = *fixture::readFile(page(kBySoftware));

    ScriptedDialogService script;
    script.expectSheet(QStringLiteral("저장하지 못했습니다."));
    PXPrintWindowController window;
    {
        // The result folder takes no page: every write past 512 bytes fails.
        testsupport::ScopedFileSizeLimit full(512);
        // load() waits until the window is idle, so the write is tried and refused inside this
        // scope. The limit must end here, as the PDF printed below needs more than 512 bytes.
        load(window, resultPath());
    }
    // Lets the sheet come up and be answered, so the pending count below is final.
    script.settle();
    EXPECT_EQ(script.pendingExpectations(), 0);
    EXPECT_EQ(*fixture::readFile(page(kBySoftware)), oldBytes) << "the old file stays as it was";
    EXPECT_FALSE(viewText(window).contains(u"OLD PAGE"));
    EXPECT_TRUE(viewText(window).contains(u"한글 <2022>"));

    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    script.expectPrintPanel(printTo(pdf));
    window.pressPrint();
    ASSERT_TRUE(waitIdle(window));
    const QString printed = pdfText(pdf);
    // The product comes from the result and is not in the old page, so finding it shows that the
    // new page was printed. The next line alone would also hold for an empty PDF.
    EXPECT_TRUE(printed.contains(u"Photoshop")) << printed.toStdString();
    EXPECT_FALSE(printed.contains(u"OLD PAGE"));
    window.close();
}

// Two prints in a row, one accepted and one cancelled. The signal list and the PDF file together
// tell the two apart.
TEST_F(PrintWindowTest, PrintAsksThePanelWithMarginsOfFivePointsAndPrintsThePageShown)
{
    PXPrintWindowController window;
    load(window, resultPath());
    ScriptedDialogService script;
    const QString pdf = dir.filePath(QStringLiteral("한 페이지.pdf"));
    // The answers are used in the order given: the first press of print gets the accepting panel,
    // the second the cancelled one.
    script
        .expectPrintPanel([&](QPrinter* printer) {
            // Read before the handler changes the printer, so these are the margins the window
            // itself set.
            EXPECT_EQ(printer->pageLayout().margins(QPageLayout::Point), QMarginsF(5, 5, 5, 5));
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return true;
        })
        .expectPrintPanelCancelled();
    QList<bool> ended;
    QObject::connect(&window, &PXPrintWindowController::printOperationDidRun, [&](bool ok) { ended << ok; });
    window.pressPrint();
    ASSERT_TRUE(waitIdle(window));
    EXPECT_EQ(ended, QList<bool>{true});
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_TRUE(script.shown()[0].showsPageSetup);
    EXPECT_EQ(printwindow::pdfPages(pdf), 1);
    // pdfLetters() drops white space, because a PDF may space the title differently from the page.
    EXPECT_TRUE(printwindow::pdfLetters(pdf).contains(u"SW별사용현황"));

    // Cancelled: nothing is printed.
    QFile::remove(pdf);
    window.pressPrint();
    ASSERT_TRUE(waitIdle(window));
    // Still the single entry of the first print: a cancelled panel does not emit the signal.
    EXPECT_EQ(ended, QList<bool>{true});
    EXPECT_FALSE(QFile::exists(pdf));
    window.close();
}

// Print-all right after loading: the usage by software, then the usage by PC with the
// boxes as they stand (box 2 unticked: no "사용자" column), each into a PDF beside its
// page when there is no printer; a failed first print does not stop it.
TEST_F(PrintWindowTest, PrintAllPrintsEveryTypeInOrderIntoPdfFilesAndGoesOnAfterAFailure)
{
    // Declared before the window, so it stays in force until the window has been destroyed.
    platform::ScopedDelays fast(0.01);
    PXPrintWindowController window;
    load(window, resultPath());
    // The first PDF cannot be written: a folder stands where it would go.
    ASSERT_TRUE(QDir().mkpath(rstFolder() + QStringLiteral("/SW별 사용현황.pdf")));

    ScriptedDialogService script;
    // All four properties of the closing sheet are set, so the folder it names and its single
    // button are matched along with the message.
    ExpectedAlert done;
    done.message = QStringLiteral("완료되었습니다.");
    done.modality = Modality::Sheet;
    done.informativeText = rstFolder();
    done.buttons = QStringList{QStringLiteral("확인")};
    script.expectAlert(done);

    // Records the index and the result at the moment each print ends. Read after the run,
    // indexCompleted() would only show its last value.
    QList<std::pair<qint64, bool>> printed;
    QStringList pages;
    QObject::connect(&window, &PXPrintWindowController::printOperationDidRun, [&](bool ok) {
        printed << std::pair{window.indexCompleted(), ok};
        pages << window.currentPagePath();
    });
    window.pressPrintAll();
    ASSERT_TRUE(waitIdle(window));
    script.settle();
    EXPECT_EQ(script.pendingExpectations(), 0);
    // The first print fails while the index is still -1; the second succeeds at index 0, and the
    // index ends at 1. It is raised after the signal, and after a failed print too.
    EXPECT_EQ(printed, (QList<std::pair<qint64, bool>>{{-1, false}, {0, true}}));
    EXPECT_EQ(pages, (QStringList{page(kBySoftware), page(kByPc)}));
    EXPECT_EQ(window.indexCompleted(), 1);
    EXPECT_EQ(window.printTypeComboBox()->currentIndex(), 1);

    const QString pdf = rstFolder() + QStringLiteral("/PC별 사용현황.pdf");
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"회사(부서)명"));
    // Choosing this type from the list would bring back its saved states with box 2 ticked.
    // Print-all leaves the boxes as they are, so the column is missing.
    EXPECT_FALSE(text.contains(u"사용자")) << "box 2 as it stood, unticked";
    EXPECT_TRUE(text.contains(u"Mac OS High Sierra"));
    window.close();
}

// The script is declared outside the inner scope so that it outlives the window. A sheet coming
// late, even after the window is destroyed, would still be recorded.
TEST_F(PrintWindowTest, ClosingStopsPrintAllWithoutItsSheet)
{
    platform::ScopedDelays fast(0.01);
    ScriptedDialogService script; // no sheet may come
    {
        PXPrintWindowController window;
        load(window, resultPath());
        window.pressPrintAll();
        EXPECT_TRUE(window.isBusy());
        window.pressClose();
        EXPECT_FALSE(window.isVisible());
        // Runs whatever was already posted while the closed window still exists; the spin after
        // the scope does the same once it is gone.
        modalrun::spin(100);
    }
    modalrun::spin(50);
    EXPECT_EQ(script.shown().size(), 0);
}

// Red pixels on a page of a PDF, as poppler renders it.
int redPixels(const QString& pdf, int page, const QString& folder)
{
    // With -singlefile pdftoppm adds only ".png" to the prefix and no page number, so a second
    // call replaces the first picture. At 72 dpi one pixel is one point.
    const QString prefix = folder + QStringLiteral("/render");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
                                         QStringLiteral("-l"), QString::number(page), pdf, prefix});
    p.waitForFinished(testtime::guardMs(60000));
    // An image that does not load has height 0, so the loops do not run and the count is 0.
    const QImage image(prefix + QStringLiteral(".png"));
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds 1 for a clearly red pixel. (200, 50, 50) counts; white fails on green, and so
            // does a pale edge such as (255, 128, 128).
            red += c.red() > 150 && c.green() < 110 && c.blue() < 110;
        }
    return red;
}

TEST_F(PrintWindowTest, UsageByPcPrintsOneSheetPerPcWithItsNumberKoreanTextAndTheRedLine)
{
    PXPrintWindowController window;
    load(window, resultPath());
    window.printTypeComboBox()->setCurrentIndex(1);
    window.selectPrintType(1);
    // setChecked() does not emit clicked(), so the seven boxes change without a rebuild each. The
    // single pressCheckBtn() after the loop builds the page once with all of them.
    for (int b = 1; b <= 7; ++b)
        window.checkButton(b)->setChecked(true);
    window.pressCheckBtn(7);
    ASSERT_TRUE(waitIdle(window));

    ScriptedDialogService script;
    const QString pdf = dir.filePath(QStringLiteral("PC별.pdf"));
    script.expectPrintPanel(printTo(pdf));
    window.pressPrint();
    ASSERT_TRUE(waitIdle(window));

    // An ASSERT, because the loop below reads pages 1 to 4 one by one.
    ASSERT_EQ(printwindow::pdfPages(pdf), 4) << "one sheet per PC";
    for (int page = 1; page <= 4; ++page) {
        const QString letters = printwindow::pdfLetters(pdf, page);
        SCOPED_TRACE(page);
        EXPECT_TRUE(letters.contains(u"PC별사용현황"));
        EXPECT_TRUE(letters.contains(QStringLiteral("-%1-").arg(page)));
        // Sheet 1 must not hold "-2-": the next PC begins on a new sheet and does not run on below
        // this one.
        EXPECT_FALSE(letters.contains(QStringLiteral("-%1-").arg(page + 1)));
    }
    // The PC's address keeps its two lines; every name prints as it is.
    for (const char16_t* piece : {u"김\"철수\"", u"(MAC-01)", u"내부IP:10.0.0.1", u"외부IP:0.0.0.0", u"영업부<R&D>"})
        EXPECT_TRUE(printwindow::pdfLetters(pdf, 1).contains(QStringView(piece))) << QString::fromUtf16(piece).toStdString();
    EXPECT_TRUE(printwindow::pdfLetters(pdf, 1).contains(u"한글<2022>"));
    // The grand total and the red notice are looked for on the last sheet, after the fourth PC.
    const QString last = printwindow::pdfLetters(pdf, 4);
    EXPECT_TRUE(last.contains(u"총합계:8개"));
    EXPECT_TRUE(last.contains(u"2,620,000"));
    EXPECT_TRUE(last.contains(u"영리및민/형사상증거자료로활용할수없습니다."));
    EXPECT_GT(redPixels(pdf, 4, dir.path()), 20) << "the line is red";
    EXPECT_EQ(redPixels(pdf, 1, dir.path()), 0);
    // A Korean font travels with the file.
    const QString fonts = printwindow::pdfFonts(pdf);
    bool embedded = false;
    for (const QString& line : fonts.split(u'\n'))
        embedded |= line.startsWith(QLatin1String("Nanum")) && line.contains(QLatin1String(" yes "));
    EXPECT_TRUE(embedded) << fonts.toStdString();
    window.close();
}

TEST_F(PrintWindowTest, LayoutOfEachTypeWithItsPage)
{
    PXPrintWindowController window;
    // Sized before it is shown, so the saved pictures keep the same dimensions from run to run.
    window.resize(820, 700);
    load(window, resultPath());
    windowshots::showAndSave(&window, "console-print-usage-by-software");
    chooseType(window, 1);
    ASSERT_TRUE(waitIdle(window));
    windowshots::showAndSave(&window, "console-print-usage-by-pc");
    window.close();
}

} // namespace
