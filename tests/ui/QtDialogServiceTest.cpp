// The Qt-backed dialog service, driven offscreen by timers that click what a person
// would click.
#include "WidgetTestSupport.h"

#include "platform/ui/DialogService.h"
#include "platform/ui/QtDialogService.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <QAction>
#include <QApplication>
#include <QWindow>
#include <QtTest/QTest>

#include "support/Fixtures.h"
#include "support/TestTime.h"

using namespace platform::ui;
using uitest::soon;
using uitest::whenShown;

namespace {

// Drives alerts, sheets, file and print panels and modal windows through the real Qt widgets. A
// blocking call returns only after something inside its event loop ends it, so a test queues its
// action with soon or whenShown first, then makes the call, then checks the locals the action
// filled in. The sheet forms return at once, so their tests find the box among the parent's
// children and process events until the callback has run. Runs of modal windows are also guarded
// by a Watchdog.
class QtDialogServiceTest : public uitest::WidgetTest {
protected:
    QtDialogService service;
};

// The button of a box labelled `text`.
QAbstractButton* buttonLabelled(QMessageBox* box, const QString& text)
{
    // The comparison is exact, so a label with an added mnemonic "&" would not match. The result
    // is nullptr when nothing matches, and callers use it at once, so they must ask for a label
    // the box really has.
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// ---------------------------------------------------------------- alerts

struct AlertCase {
    // Empty means the caller names no button; the box then shows a single "확인".
    QStringList buttons;
    QStringList shown; // in order, left to right
    int click;         // index into shown
    // The position in the given list plus 1000: a click at index 2 of three buttons answers 1002.
    int answer;
};

// The label plays no part in the number: "취소" in the middle of three buttons keeps its place and
// "아니오" after it still answers 1002. Sorting the buttons by role, as a button box may do, would
// break both the order and the answers.
TEST_F(QtDialogServiceTest, AlertAnswersNumberButtonsFrom1000InTheGivenOrder)
{
    const QList<AlertCase> cases = {
        {{}, {QStringLiteral("확인")}, 0, 1000},
        {{QStringLiteral("예"), QStringLiteral("아니오")}, {QStringLiteral("예"), QStringLiteral("아니오")}, 1, 1001},
        {{QStringLiteral("예"), QStringLiteral("취소"), QStringLiteral("아니오")},
         {QStringLiteral("예"), QStringLiteral("취소"), QStringLiteral("아니오")}, 2, 1002},
        {{QStringLiteral("확인"), QStringLiteral("아니요")}, {QStringLiteral("확인"), QStringLiteral("아니요")}, 0, 1000},
    };
    for (const AlertCase& c : cases) {
        SCOPED_TRACE(c.buttons.join(u',').toStdString());
        Alert alert;
        // Markup in the message must reach the person as typed, so the box has to use plain text;
        // with rich text the tags would vanish and "삭제하시겠습니까?" would appear in bold.
        alert.message = QStringLiteral("<b>삭제하시겠습니까?</b>");
        alert.informativeText = QStringLiteral("a & b");
        alert.style = AlertStyle::Critical;
        alert.buttons = c.buttons;
        QStringList seenOrder;
        QString seenText;
        bool firstIsDefault = false;
        // Registered before runAlert, which blocks until the box is answered. The captured locals
        // stay valid because runAlert returns within this same pass of the loop.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            QList<QAbstractButton*> bs = box->buttons();
            // The list from buttons() need not follow the layout, so the buttons are sorted by x
            // to get the order a person sees from left to right.
            std::sort(bs.begin(), bs.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
            for (QAbstractButton* b : bs)
                seenOrder << b->text();
            seenText = box->text();
            firstIsDefault = box->defaultButton() == buttonLabelled(box, c.shown.first());
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            // The click ends the alert, so everything read from the box is copied out before it.
            buttonLabelled(box, c.shown[c.click])->click();
        });
        EXPECT_EQ(service.runAlert(alert), c.answer);
        EXPECT_EQ(seenOrder, c.shown);
        EXPECT_EQ(seenText, alert.message);
        EXPECT_TRUE(firstIsDefault);
    }
}

// Neither "예" nor "아니요" counts as a cancel button, so Esc and a close request both have nothing to
// answer with and must leave the box up.
TEST_F(QtDialogServiceTest, AlertWithSeveralButtonsIgnoresEscapeAndEndsOnlyThroughAButton)
{
    Alert alert;
    alert.message = QStringLiteral("HRF 파일을 전체 취합하시겠습니까?");
    alert.buttons = {QStringLiteral("예"), QStringLiteral("아니요")};
    whenShown<QMessageBox>([&](QMessageBox* box) {
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        // Lets a close that was merely queued take effect, so that the visibility check below
        // cannot pass too early.
        QCoreApplication::processEvents();
        EXPECT_TRUE(box->isVisible());
        buttonLabelled(box, QStringLiteral("아니요"))->click();
    });
    EXPECT_EQ(service.runAlert(alert), kAlertSecondButtonReturn);
}

// The keys a person answers with, sent where the box has its focus: Return answers the
// first button, Esc the cancel button ("취소", "...(취소)", or the only one), in an
// application-modal alert and in a sheet alike; a question without a cancel button
// stays open on Esc.
TEST_F(QtDialogServiceTest, ReturnAnswersTheFirstButtonAndEscapeTheCancelButton)
{
    const QString yes = QStringLiteral("예");
    const QString ok = QStringLiteral("확인");
    const QString cancel = QStringLiteral("취소");
    const QString no = QStringLiteral("아니오");
    const QString noCancel = QStringLiteral("아니오(취소)");
    struct Case {
        QStringList buttons;
        Qt::Key key;
        int answer; // 0: the key leaves the box open
    };
    // The cancel button is found by its label and not by its place: with "예, 취소, 아니오" Esc answers
    // the second button, not the last. An alert without named buttons has just one, which serves
    // both keys. "예, 아니오" has no cancel button, hence the 0.
    const Case cases[] = {
        {{yes, noCancel}, Qt::Key_Escape, kAlertSecondButtonReturn},
        {{yes, noCancel}, Qt::Key_Return, kAlertFirstButtonReturn},
        {{ok, cancel}, Qt::Key_Escape, kAlertSecondButtonReturn},
        {{yes, cancel, no}, Qt::Key_Escape, kAlertSecondButtonReturn},
        {{yes, cancel, no}, Qt::Key_Return, kAlertFirstButtonReturn},
        {{}, Qt::Key_Escape, kAlertFirstButtonReturn},
        {{}, Qt::Key_Return, kAlertFirstButtonReturn},
        {{yes, no}, Qt::Key_Escape, 0},
    };
    // A key press goes to the widget with the focus, as it would from a keyboard; the box itself
    // takes it when no child has the focus. The events are processed so that a closing box is gone
    // before its state is read.
    auto press = [](QMessageBox* box, Qt::Key key) {
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
        QCoreApplication::processEvents();
    };
    for (const Case& c : cases) {
        // Both forms share the expected answers, so the eight cases make sixteen runs.
        for (const bool sheet : {false, true}) {
            SCOPED_TRACE((c.buttons.join(u',') + (c.key == Qt::Key_Escape ? " Esc" : " Return")
                          + (sheet ? " sheet" : "")).toStdString());
            Alert alert;
            alert.message = QStringLiteral("보고서.hrf\n\n파일이 이미 존재합니다.\n덮어쓰시겠습니까?");
            alert.buttons = c.buttons;
            bool leftOpen = false;
            auto act = [&](QMessageBox* box) {
                QPointer<QMessageBox> guard(box); // a sheet's box goes once answered
                press(box, c.key);
                // The pointer is tested first because an answered sheet may already have deleted
                // its box.
                leftOpen = guard && guard->isVisible();
                if (leftOpen) // ended by a click, so a fault fails instead of hanging
                    guard->buttons().constLast()->click();
            };
            // Marks "not answered yet". Button answers start at 1000, so -1 cannot be mistaken for
            // one.
            int answer = -1;
            if (sheet) {
                // Declared inside this branch and alive until the wait below is over; the box is
                // its child and would go with it.
                QWidget parent;
                parent.show();
                service.beginSheet(alert, &parent, [&](int a) { answer = a; });
                auto* box = parent.findChild<QMessageBox*>();
                ASSERT_NE(box, nullptr);
                // The box pointer is copied, but act and the locals it fills are captured by
                // reference, so the wait that follows must finish before this block is left.
                soon([&, box] { act(box); });
                QTRY_VERIFY_WITH_TIMEOUT(answer != -1, testtime::guardMs(10000));
            } else {
                whenShown<QMessageBox>(act);
                answer = service.runAlert(alert);
            }
            // For the 0 case the answer is not compared, since it comes from the closing click in
            // act and not from the key.
            if (c.answer) {
                EXPECT_FALSE(leftOpen);
                EXPECT_EQ(answer, c.answer);
            } else {
                EXPECT_TRUE(leftOpen);
            }
        }
    }
}

// When an alert goes, an X server without a window manager sends the keyboard focus
// to the root window and leaves no window of ours active: the window's shortcuts
// (Ctrl+Q among them) went nowhere until a click. The alert's parent is asked to be
// active again, so a shortcut sent through the window system after the alert reaches it.
TEST_F(QtDialogServiceTest, AfterAnAlertItsParentIsActiveAgainAndTakesItsShortcuts)
{
    // The shortcut works through an action added to the window, and with its default context it
    // fires only while that window is active. That makes the count of triggers a test of
    // activation as well as of key delivery.
    QWidget window;
    auto* quit = new QAction(&window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    window.addAction(quit);
    int quits = 0;
    QObject::connect(quit, &QAction::triggered, [&] { ++quits; });
    window.show();
    window.activateWindow();
    // The window has to be active before the alert opens; otherwise the later check could not tell
    // a restored activation from one that had never been there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testtime::guardMs(5000)));

    Alert alert;
    alert.message = QStringLiteral("정품라이선스 수량을 확인 하셨습니까?");
    alert.buttons = {QStringLiteral("예"), QStringLiteral("아니요")};
    whenShown<QMessageBox>([&](QMessageBox* box) {
        // This callback still runs inside runAlert. The active window is therefore cleared after
        // the answer but before the call returns, and the service has to activate the parent after
        // that point.
        buttonLabelled(box, QStringLiteral("예"))->click();
        QCoreApplication::processEvents();
        // What the X server leaves once the alert is unmapped: the focus on its root.
        QApplication::setActiveWindow(nullptr);
    });
    EXPECT_EQ(service.runAlert(alert, &window), kAlertFirstButtonReturn);
    // Gives the activation request time to be delivered before the active window is read.
    QCoreApplication::processEvents();

    EXPECT_EQ(QApplication::activeWindow(), &window);
    // Through the window system, as a key from the X server goes.
    QTest::keyClick(window.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1) << "Ctrl+Q reached the window's action";
}

// The callback writes to locals of this test, so the wait for it has to finish before the test
// returns. With no buttons named, the sheet offers the single "확인" and answers as its first
// button.
TEST_F(QtDialogServiceTest, SheetIsWindowModalOnItsParentAndCompletesLaterOnTheGuiThread)
{
    QWidget parent;
    parent.show();
    Alert alert;
    alert.message = QStringLiteral("검색이 완료되었습니다.");
    int answer = -1;
    int calls = 0;
    QThread* thread = nullptr;
    service.beginSheet(alert, &parent, [&](int a) {
        answer = a;
        ++calls;
        thread = QThread::currentThread();
    });
    EXPECT_EQ(calls, 0) << "a sheet answers after beginSheet returned";

    auto* box = parent.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(box->isVisible());
    // Watches the box without owning it, to show later that the service frees it.
    QPointer<QMessageBox> guard(box);
    soon([box] { buttonLabelled(box, QStringLiteral("확인"))->click(); });
    // Waits for the count and not for the answer, so the checks after it run once the callback has
    // completely finished its writes or is about to be compared again.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, testtime::guardMs(10000));
    EXPECT_EQ(answer, kAlertFirstButtonReturn);
    EXPECT_EQ(thread, qApp->thread());
    // Processing events from outside an event loop does not carry out a deleteLater, so the
    // deferred deletion is delivered explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the sheet's box is freed once answered";
    parent.hide();
}

// The box is a child of the parent and dies with it. Nobody answered, so reporting any button to
// the caller would be an invented answer.
TEST_F(QtDialogServiceTest, SheetWhoseParentGoesAwayNeverCompletes)
{
    auto* parent = new QWidget;
    parent->show();
    int calls = 0;
    service.beginSheet(Alert{QStringLiteral("x"), {}, AlertStyle::Warning, {}}, parent, [&](int) { ++calls; });
    delete parent;
    // A completion that had been queued before the deletion would arrive here and be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

// ---------------------------------------------------------------- panels

class QtPanelTest : public QtDialogServiceTest {
protected:
    // Builds a fresh folder for each test. The name with a space and a literal "%20" shows up
    // wrong decoding, "other.txt" is a second file of another type, and "Tool.app" is a folder
    // that has to pass as a file.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fixtures::writeText(dir.filePath(QStringLiteral("결과 파일%20a.hrf")), "x");
        fixtures::writeText(dir.filePath(QStringLiteral("other.txt")), "x");
        fixtures::makeDirs(dir.filePath(QStringLiteral("Tool.app/Contents")));
    }
    QTemporaryDir dir;
};

// Decoding the chosen path as a URL would turn "결과 파일%20a.hrf" into "결과 파일 a.hrf", a file that
// does not exist. The answer must be the very name on the disk.
TEST_F(QtPanelTest, OpenPanelAnswersThePathAsListedNeverPercentDecoded)
{
    OpenPanel panel;
    panel.title = QStringLiteral("열기");
    panel.directory = dir.path();
    panel.fileTypes = {QStringLiteral("hrf")};
    const QString chosen = dir.filePath(QStringLiteral("결과 파일%20a.hrf"));
    whenShown<QFileDialog>([&](QFileDialog* dlg) {
        // Both sides are resolved first, so a temporary folder reached through a symbolic link
        // still compares equal.
        EXPECT_EQ(QDir(dlg->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        EXPECT_EQ(dlg->nameFilters(), QStringList{QStringLiteral("(*.hrf)")});
        EXPECT_EQ(dlg->fileMode(), QFileDialog::ExistingFile);
        dlg->selectFile(chosen);
        // QFileDialog::accept is protected, while QDialog declares it public. The call through the
        // base is virtual, so the file dialog's own checks of the selection still run.
        static_cast<QDialog*>(dlg)->accept(); // the panel's own accept
    });
    EXPECT_EQ(service.runOpenPanel(panel), QStringList{chosen});
}

// Normally a file dialog enters a chosen folder. Here the folder carries the wanted extension, so
// accepting it must end the panel and answer the path of "Tool.app" itself. Allowing several
// selections is what changes the mode from ExistingFile to ExistingFiles.
TEST_F(QtPanelTest, OpenPanelTakesABundleFolderOfItsTypeAsAFile)
{
    OpenPanel panel;
    panel.directory = dir.path();
    panel.fileTypes = {QStringLiteral("app")};
    panel.allowsMultipleSelection = true;
    const QString bundle = dir.filePath(QStringLiteral("Tool.app"));
    whenShown<QFileDialog>([&](QFileDialog* dlg) {
        EXPECT_EQ(dlg->fileMode(), QFileDialog::ExistingFiles);
        dlg->selectFile(bundle);
        static_cast<QDialog*>(dlg)->accept(); // the panel's own accept
    });
    EXPECT_EQ(service.runOpenPanel(panel), QStringList{bundle});
}

TEST_F(QtPanelTest, OpenPanelWithSeveralSelectionAnswersEveryChosenPath)
{
    OpenPanel panel;
    panel.directory = dir.path();
    panel.allowsMultipleSelection = true;
    whenShown<QFileDialog>([&](QFileDialog* dlg) {
        // This is the object name of the name field in Qt's own dialog, so the lookup depends on
        // the non-native dialog being used.
        auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        // Several names are typed in quotes with spaces between them; without the quotes the space
        // inside "결과 파일%20a.hrf" could not be told from a separator.
        edit->setText(QStringLiteral("\"other.txt\" \"결과 파일%20a.hrf\""));
        static_cast<QDialog*>(dlg)->accept();
    });
    QStringList chosen = service.runOpenPanel(panel);
    // The order of the answer is not part of the check. After sorting, "other.txt" comes first
    // because Latin letters sort before Hangul.
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{dir.filePath(QStringLiteral("other.txt")),
                                   dir.filePath(QStringLiteral("결과 파일%20a.hrf"))}));
}

// Permission to create folders shows up as the ReadOnly option being off, and the prompt becomes
// the label of the accept button. A cancelled panel gives an empty list, which is how a caller
// tells it from a choice.
TEST_F(QtPanelTest, FolderPanelShowsFoldersOnlyAndCancelAnswersNothing)
{
    OpenPanel panel;
    panel.directory = dir.path();
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.canCreateDirectories = true;
    panel.prompt = QStringLiteral("Save");
    whenShown<QFileDialog>([&](QFileDialog* dlg) {
        EXPECT_EQ(dlg->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dlg->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_FALSE(dlg->testOption(QFileDialog::ReadOnly));
        EXPECT_EQ(dlg->labelText(QFileDialog::Accept), QStringLiteral("Save"));
        dlg->reject();
    });
    EXPECT_TRUE(service.runOpenPanel(panel).isEmpty());
}

// The typed "합계%2F표" has no extension, so the first file type is added and the answer ends in
// "합계%2F표.rst". The "%2F" has to survive: decoded, it would become a slash and point into another
// folder.
TEST_F(QtPanelTest, SavePanelAppendsTheFirstTypeToATypedName)
{
    SavePanel panel;
    panel.directory = dir.path();
    panel.fileName = QStringLiteral("새 결과");
    panel.fileTypes = {QStringLiteral("rst")};
    whenShown<QFileDialog>([&](QFileDialog* dlg) {
        EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
        auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        // The proposed name is checked before it is overwritten, which shows that it appears
        // without the extension.
        EXPECT_EQ(edit->text(), QStringLiteral("새 결과"));
        edit->setText(QStringLiteral("합계%2F표"));
        static_cast<QDialog*>(dlg)->accept(); // the panel's own accept
    });
    EXPECT_EQ(service.runSavePanel(panel), dir.filePath(QStringLiteral("합계%2F표.rst")));
}

TEST_F(QtPanelTest, PrintPanelIsQtsPrintDialogOverThePrinterAndOffersAPdfFile)
{
    QPrinter printer;
    // Writing to a PDF file means the test does not depend on a printer being set up on the
    // machine.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(QStringLiteral("보고서.pdf"));
    whenShown<QPrintDialog>([&](QPrintDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("인쇄"));
        EXPECT_EQ(dlg->printer(), &printer);
        EXPECT_TRUE(dlg->testOption(QAbstractPrintDialog::PrintToFile));
        EXPECT_TRUE(dlg->testOption(QAbstractPrintDialog::PrintShowPageSize));
        dlg->printer()->setOutputFileName(pdf);
        // done() sets the result directly without going through accept(), so the file name set on
        // the line before is the one left on the printer.
        dlg->done(QDialog::Accepted);
    });
    EXPECT_TRUE(service.runPrintPanel(PrintPanel{QStringLiteral("인쇄"), true}, &printer));
    EXPECT_EQ(printer.outputFileName(), pdf);

    // The second member of PrintPanel was true above and is false by default here, which is what
    // switches the page size option off.
    whenShown<QPrintDialog>([](QPrintDialog* dlg) {
        EXPECT_FALSE(dlg->testOption(QAbstractPrintDialog::PrintShowPageSize));
        dlg->reject();
    });
    EXPECT_FALSE(service.runPrintPanel(PrintPanel{}, &printer));
    // No action is queued for this call, so a panel that opened after all would leave the test
    // waiting.
    EXPECT_FALSE(service.runPrintPanel(PrintPanel{}, nullptr)) << "no printer, no panel";
}

// Qt's print dialog checks a PDF file name by opening it for appending. A name that is
// a link leading nowhere (the dialog's proposed "print.pdf", say) gets the replace
// question instead, and nothing is ever created where the link leads: "예" takes the
// name (the printed file replaces the link itself), "아니오(취소)" cancels the panel. A
// plain name still goes through Qt's own check.
TEST_F(QtPanelTest, PrintPanelAsksAtALinkLeadingNowhereAndNeverFollowsIt)
{
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    // The folder really exists, so opening the link for writing would succeed and create the
    // target. If it were missing, the check that nothing was made could pass for the wrong reason.
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString question = QStringLiteral("print.pdf\n\n파일이 이미 존재합니다.\n덮어쓰시겠습니까?");
    const struct {
        bool link;
        // Zero for the plain name, where no question is scripted and no answer is needed.
        int answer;
        bool accepted;
    } cases[] = {{true, kAlertFirstButtonReturn, true}, {true, kAlertSecondButtonReturn, false}, {false, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.link << ' ' << c.answer);
        const QString name = dir.filePath(QStringLiteral("print.pdf"));
        // The answer is part of the name, giving made1000.pdf, made1001.pdf and made0.pdf, so that
        // a file from one case cannot affect the next.
        const QString target = elsewhere + QStringLiteral("/made%1.pdf").arg(c.answer);
        // Removes the link left by the case before, not its target; QFile::link does not replace
        // an existing name.
        QFile::remove(name);
        if (c.link) {
            ASSERT_TRUE(QFile::link(target, name));
        }
        // The print panel runs in the real service while the replace question is answered from
        // this script. It is made anew for each case, so expectations do not carry over.
        ScriptedDialogService script;
        if (c.link)
            script.expectAlert(question, c.answer);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(name);
        whenShown<QPrintDialog>([](QPrintDialog* dlg) {
            // Restricted to direct children so that a button box deeper inside the dialog's option
            // widgets cannot be picked by mistake.
            auto* box = dlg->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_NE(box, nullptr);
            box->button(QDialogButtonBox::Ok)->click(); // as Return does
        });
        EXPECT_EQ(service.runPrintPanel(PrintPanel{}, &printer), c.accepted);
        // Nothing left pending proves that the question was actually asked for a link, with
        // exactly the expected text.
        EXPECT_EQ(script.pendingExpectations(), 0);
        EXPECT_FALSE(QFileInfo::exists(target)) << "the link was followed";
        EXPECT_EQ(QFileInfo(name).isSymLink(), c.link) << "a link stays until the print replaces it";
        // exists() follows links and is false for one that leads nowhere, so this holds together
        // with isSymLink() being true. For the plain name it shows that Qt's trial file was
        // removed again.
        EXPECT_FALSE(QFileInfo::exists(name)) << "the check leaves nothing at the name";
        if (c.accepted) {
            EXPECT_EQ(printer.outputFileName(), name);
        }
    }
}

// The asynchronous form must not call back from inside beginOpenPanel, since a caller may still be
// setting up its state at that moment. The dialog is nevertheless already there, as a child of the
// parent, when the call returns.
TEST_F(QtPanelTest, SheetPanelCompletesOnTheGuiThreadAfterReturning)
{
    QWidget parent;
    parent.show();
    OpenPanel panel;
    panel.directory = dir.path();
    QStringList got;
    int calls = 0;
    service.beginOpenPanel(panel, &parent, [&](const QStringList& paths) {
        got = paths;
        ++calls;
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
    });
    EXPECT_EQ(calls, 0);
    auto* dlg = parent.findChild<QFileDialog*>();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowModality(), Qt::WindowModal);
    const QString chosen = dir.filePath(QStringLiteral("other.txt"));
    soon([dlg, chosen] {
        dlg->selectFile(chosen);
        static_cast<QDialog*>(dlg)->accept(); // the panel's own accept
    });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, testtime::guardMs(10000));
    EXPECT_EQ(got, QStringList{chosen});
    parent.hide();
}

// ---------------------------------------------------------------- modal windows

// A window with a field and a confirm button that stops its own run with OK.
class SampleWindow : public QWidget {
public:
    SampleWindow()
    {
        setObjectName(QStringLiteral("SampleWindow"));
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        ok = new QPushButton(QStringLiteral("확인"), this);
        layout->addWidget(field);
        layout->addWidget(ok);
        // The button reaches the service through dialogs(), as code without a reference to it has
        // to. The window itself is the connection's context, so the connection ends with the
        // window.
        connect(ok, &QPushButton::clicked, this, [this] { dialogs().stopModal(this, kModalResponseOK); });
    }
    // Set to make closeEvent turn down a close, as a window with unfinished input might.
    bool refuseClose = false;
    QLineEdit* field;
    QPushButton* ok;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (refuseClose)
            e->ignore();
        else
            QWidget::closeEvent(e);
    }
};

// Ends a run that the code under test failed to end, so a fault fails instead of hanging.
class Watchdog {
public:
    // Keeps a reference to the service, so the service must outlive it; the fixture's member does.
    // It is created just before the run, and leaving the scope destroys the timer, so a run that
    // ended in time is not reported.
    explicit Watchdog(QtDialogService& s)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [&s] {
            ADD_FAILURE() << "the modal run did not end";
            // No test expects -4242, so the comparison of the answers fails too, beside the
            // failure added here.
            s.stopModal(nullptr, -4242);
        });
        m_timer.start(20000);
    }

private:
    QTimer m_timer;
};

struct WayOut {
    const char* name;
    // Runs inside the modal loop with the window shown, and has to end the run itself.
    std::function<void(SampleWindow*)> act;
    int answer;
};

// The second argument of runModalWindow is the answer for a run that ends without an explicit
// stop. Closing, Esc and hiding therefore give Cancel, while stopModal and the confirm button
// bring their own value.
TEST_F(QtDialogServiceTest, EveryWayOutOfAModalWindowEndsItsRunWithItsAnswer)
{
    const QList<WayOut> ways = {
        {"close()", [](SampleWindow* w) { w->close(); }, kModalResponseCancel},
        {"Esc in a field", [](SampleWindow* w) { QTest::keyClick(w->field, Qt::Key_Escape); }, kModalResponseCancel},
        {"Esc on the window", [](SampleWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }, kModalResponseCancel},
        {"its confirm button", [](SampleWindow* w) { w->ok->click(); }, kModalResponseOK},
        {"stopModal", [](SampleWindow* w) { dialogs().stopModal(w, kModalResponseStop); }, kModalResponseStop},
        {"hide()", [](SampleWindow* w) { w->hide(); }, kModalResponseCancel},
        {"stop then close: the first way out wins",
         [](SampleWindow* w) {
             // The close that follows would on its own answer Cancel; the OK recorded first has to
             // stand.
             dialogs().stopModal(w, kModalResponseOK);
             w->close();
         },
         kModalResponseOK},
    };
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.name);
        SampleWindow window;
        bool wasModal = false;
        soon([&] {
            // Read before the way out is taken, because afterwards the window may be hidden and no
            // longer modal.
            wasModal = window.isVisible() && QApplication::activeModalWidget() == &window;
            way.act(&window);
        });
        Watchdog dog(service);
        EXPECT_EQ(service.runModalWindow(&window, kModalResponseCancel), way.answer);
        EXPECT_TRUE(wasModal);
        EXPECT_FALSE(window.isVisible());
        // The window starts non-modal and the run changes that for its own duration. A modality
        // left behind would make the window block others when it is next shown normally.
        EXPECT_EQ(window.windowModality(), Qt::NonModal) << "modality is restored";
    }
}

// A window run modally answers Return as a dialog does: the push button with the
// focus, else the window's default button, never a disabled one.
TEST_F(QtDialogServiceTest, ReturnInAModalWindowPressesTheFocusedOrTheDefaultButton)
{
    struct Case {
        const char* name;
        Qt::Key key;
        bool focusOnCancel;
        bool defaultEnabled;
        int answer;
    };
    // The run gets Abort as its closing answer, which no case expects, so a key that merely closed
    // the window would fail. Stop stands for a key that pressed nothing, as with the disabled
    // default button.
    const Case cases[] = {
        {"Return in a field", Qt::Key_Return, false, true, kModalResponseOK},
        {"Enter in a field", Qt::Key_Enter, false, true, kModalResponseOK},
        {"Return on the focused cancel button", Qt::Key_Return, true, true, kModalResponseCancel},
        {"Return with the default button disabled", Qt::Key_Return, false, false, kModalResponseStop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleWindow window;
        auto* cancel = new QPushButton(QStringLiteral("취소"), &window);
        window.layout()->addWidget(cancel);
        QObject::connect(cancel, &QPushButton::clicked, &window, [&] { dialogs().stopModal(&window, kModalResponseCancel); });
        window.ok->setDefault(true);
        window.ok->setEnabled(c.defaultEnabled);
        soon([&] {
            QWidget* target = window.field;
            if (c.focusOnCancel) {
                // A push button with the focus takes precedence over the default one, so the same
                // key now answers Cancel although "확인" is still the default.
                cancel->setFocus();
                target = cancel;
            } else {
                window.field->setFocus();
            }
            // Key_Enter is the key on the number pad and arrives with the keypad modifier, whereas
            // Key_Return comes without one. Both must work.
            QTest::keyClick(target, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            QCoreApplication::processEvents();
            // Reached with the window still up when the key had no effect; without this stop the
            // run would go on until the Watchdog ends it.
            if (window.isVisible())
                service.stopModal(&window, kModalResponseStop);
        });
        Watchdog dog(service);
        EXPECT_EQ(service.runModalWindow(&window, kModalResponseAbort), c.answer);
    }
}

// Esc and close() both end in a refused close event and must leave the run going. An explicit stop
// does not ask the window, so the run then ends with OK; a Cancel would mean that a refused close
// had been counted.
TEST_F(QtDialogServiceTest, AWindowThatRefusesToCloseStaysInItsRun)
{
    SampleWindow window;
    window.refuseClose = true;
    bool stillShown = false;
    soon([&] {
        QTest::keyClick(window.field, Qt::Key_Escape);
        window.close();
        QCoreApplication::processEvents();
        stillShown = window.isVisible();
        service.stopModal(&window, kModalResponseOK);
    });
    Watchdog dog(service);
    EXPECT_EQ(service.runModalWindow(&window, kModalResponseCancel), kModalResponseOK);
    EXPECT_TRUE(stillShown);
}

// QDialog turns Esc into reject() and hides itself. The run notices that and gives its closing
// answer, Abort, while the dialog's own result stays available separately as Rejected.
TEST_F(QtDialogServiceTest, ADialogHandlesEscapeItselfAndItsRunEnds)
{
    QDialog dialog;
    soon([&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    Watchdog dog(service);
    EXPECT_EQ(service.runModalWindow(&dialog, kModalResponseAbort), kModalResponseAbort);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The window disappears while the run still holds a pointer to it, once immediately and once
// through the event loop. The run must end without touching the window again, so things like
// restoring its modality have to be skipped.
TEST_F(QtDialogServiceTest, AWindowDeletedDuringItsRunEndsItWithTheCloseAnswer)
{
    for (bool later : {false, true}) {
        SCOPED_TRACE(later ? "deleteLater" : "delete");
        QPointer<SampleWindow> window = new SampleWindow;
        soon([&] {
            if (later)
                window->deleteLater();
            else
                delete window.data();
        });
        Watchdog dog(service);
        EXPECT_EQ(service.runModalWindow(window, kModalResponseAbort), kModalResponseAbort);
        EXPECT_TRUE(window.isNull());
    }
}

// The window is on the heap because Qt deletes it after the close. That deletion is deferred and
// may still be waiting when the run returns, so it is delivered by hand before the pointer is
// checked.
TEST_F(QtDialogServiceTest, AWindowClosedWithDeleteOnCloseEndsItsRun)
{
    QPointer<SampleWindow> window = new SampleWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    soon([&] { window->close(); });
    Watchdog dog(service);
    EXPECT_EQ(service.runModalWindow(window, kModalResponseCancel), kModalResponseCancel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

// The outer run is told to stop while the inner one is on top of it, and its answer has to be kept
// until the inner run has returned. The log therefore reads "outer stopped", "inner 1" for OK,
// then "outer -1000" for Stop.
TEST_F(QtDialogServiceTest, ModalRunsNestAndEachEndsWithItsOwnAnswer)
{
    SampleWindow outer;
    SampleWindow inner;
    QStringList events;
    soon([&] {
        // The outer window opens the inner one, as an editor opens its entry form.
        soon([&] {
            EXPECT_EQ(QApplication::activeModalWidget(), &inner);
            // Stopping the outer run while the inner one runs ends it once the inner ends.
            service.stopModal(&outer, kModalResponseStop);
            events << QStringLiteral("outer stopped");
            inner.ok->click();
        });
        // Blocks inside a callback of the outer loop, so the outer run cannot return before this
        // line does, even though it has already been stopped.
        const int innerAnswer = service.runModalWindow(&inner, kModalResponseCancel);
        events << QStringLiteral("inner %1").arg(innerAnswer);
    });
    Watchdog dog(service);
    const int outerAnswer = service.runModalWindow(&outer, kModalResponseCancel);
    events << QStringLiteral("outer %1").arg(outerAnswer);
    EXPECT_EQ(events, (QStringList{QStringLiteral("outer stopped"), QStringLiteral("inner 1"),
                                   QStringLiteral("outer -1000")}));
    EXPECT_FALSE(outer.isVisible());
    EXPECT_FALSE(inner.isVisible());
}

// A stop is tied to the window it names. If it ended whichever run is current, the answer would be
// the OK meant for the idle window and not the Cancel from closing the running one.
TEST_F(QtDialogServiceTest, StopModalOfAWindowNotRunningDoesNothing)
{
    SampleWindow idle;
    SampleWindow running;
    soon([&] {
        service.stopModal(&idle, kModalResponseOK);
        QCoreApplication::processEvents();
        EXPECT_TRUE(running.isVisible());
        running.close();
    });
    Watchdog dog(service);
    EXPECT_EQ(service.runModalWindow(&running, kModalResponseCancel), kModalResponseCancel);
}

} // namespace
