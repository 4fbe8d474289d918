// The scripted answerer every window test uses: it answers from its queue, records
// every text shown and fails the test on anything it was not told to expect.
#include "WidgetTestSupport.h"

#include "platform/ui/ScriptedDialogService.h"

#include <QLineEdit>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace platform::ui;

namespace {

class ScriptedDialogServiceTest : public uitest::WidgetTest {};

// Builds an Alert for the tests. The parameters are not in Alert's own field order: buttons come
// before info here because more tests set them, and the braces below put them back as message,
// info, style, buttons.
Alert alert(const QString& message, const QStringList& buttons = {}, const QString& info = {},
            AlertStyle style = AlertStyle::Warning)
{
    return Alert{message, info, style, buttons};
}

TEST_F(ScriptedDialogServiceTest, AnswersInOrderAndRecordsEveryTextShown)
{
    // The script installs itself on construction, so it must exist before the first dialogs()
    // call, which then reaches this object.
    ScriptedDialogService script;
    ExpectedAlert question;
    question.message = QStringLiteral("Scrutor");
    question.informativeText = QStringLiteral("삭제하시겠습니까?");
    question.buttons = QStringList{QStringLiteral("확인"), QStringLiteral("아니요")};
    question.style = AlertStyle::Warning;
    // The answer is the second of the two buttons, 아니요, so a service that merely gave the first
    // button would fail the check below.
    question.answer = kAlertSecondButtonReturn;
    // The queue is used in the order it is built: alert, open panel, save panel, alert. The calls
    // below must come in that same order. The %20 in the open panel's path has to come back as
    // written, not decoded to a space.
    script.expectAlert(question)
        .expectOpenPanel({QStringLiteral("/tmp/a%20b.hrf")})
        .expectSavePanel(QStringLiteral("/tmp/결과.rst"))
        .expectAlert(QStringLiteral("저장할 내용이 없습니다."));

    // The helper's default Warning style is what matches question.style here, since the call
    // passes none.
    EXPECT_EQ(dialogs().runAlert(alert(QStringLiteral("Scrutor"), {QStringLiteral("확인"), QStringLiteral("아니요")},
                                       QStringLiteral("삭제하시겠습니까?"))),
              kAlertSecondButtonReturn);
    OpenPanel open;
    open.directory = QStringLiteral("/tmp");
    open.fileTypes = {QStringLiteral("hrf")};
    EXPECT_EQ(dialogs().runOpenPanel(open), QStringList{QStringLiteral("/tmp/a%20b.hrf")});
    SavePanel save;
    // The name proposed to the panel and the path it answers differ on purpose: the first is only
    // recorded, the second comes from the queue.
    save.fileName = QStringLiteral("새 결과");
    EXPECT_EQ(dialogs().runSavePanel(save), QStringLiteral("/tmp/결과.rst"));
    // The last expectation gives only a text, so the Critical style does not count as a mismatch,
    // and the answer falls back to the first button.
    EXPECT_EQ(dialogs().runAlert(alert(QStringLiteral("저장할 내용이 없습니다."), {}, {}, AlertStyle::Critical)),
              kAlertFirstButtonReturn);

    // Asserted rather than expected, because the lines below index up to shown()[3]. All four
    // dialogs are recorded, but shownMessages() holds only the two alert texts, as the panels have
    // none.
    ASSERT_EQ(script.shown().size(), 4);
    EXPECT_EQ(script.shownMessages(), (QStringList{QStringLiteral("Scrutor"), QStringLiteral("저장할 내용이 없습니다.")}));
    EXPECT_EQ(script.shown()[0].informativeText, QStringLiteral("삭제하시겠습니까?"));
    EXPECT_EQ(script.shown()[1].kind, ShownDialog::Kind::OpenPanel);
    EXPECT_EQ(script.shown()[1].fileTypes, QStringList{QStringLiteral("hrf")});
    EXPECT_EQ(script.shown()[2].fileName, QStringLiteral("새 결과"));
    EXPECT_EQ(script.shown()[3].buttons, QStringList{QStringLiteral("확인")}) << "no button named: one 확인";
    EXPECT_EQ(script.shown()[3].style, AlertStyle::Critical);
    EXPECT_EQ(script.pendingExpectations(), 0);
}

TEST_F(ScriptedDialogServiceTest, SheetCompletionsArriveLaterOnTheGuiThreadAndNotForAGoneParent)
{
    ScriptedDialogService script;
    // The third expectation names Modality::Sheet because beginOpenPanel runs as a sheet over its
    // parent, unlike the runOpenPanel call in the test above.
    script.expectSheet(QStringLiteral("검색이 완료되었습니다."))
        .expectSheet(QStringLiteral("gone"))
        .expectOpenPanel({QStringLiteral("/data/폴더")}, Modality::Sheet);
    QWidget parent;
    QList<int> answers;
    dialogs().beginSheet(alert(QStringLiteral("검색이 완료되었습니다.")), &parent, [&](int a) { answers << a; });
    // Allocated on the heap so that it can be deleted while its sheet's answer is still pending.
    auto* doomed = new QWidget;
    // The sign is flipped so that an answer wrongly delivered for the deleted parent would show up
    // in the list as a different value from the first sheet's.
    dialogs().beginSheet(alert(QStringLiteral("gone")), doomed, [&](int a) { answers << -a; });
    QStringList folder;
    dialogs().beginOpenPanel(OpenPanel{}, &parent, [&](const QStringList& p) { folder = p; });
    EXPECT_TRUE(answers.isEmpty()) << "a sheet answers after beginSheet returned";
    delete doomed;
    // settle() delivers the pending completions. They write to answers and folder by reference, so
    // those locals must still be alive here.
    script.settle();
    // Exactly one answer: the first sheet's. The deleted parent's expectation was used up when its
    // sheet began, but its completion never ran.
    EXPECT_EQ(answers, QList<int>{kAlertFirstButtonReturn});
    EXPECT_EQ(folder, QStringList{QStringLiteral("/data/폴더")});
    EXPECT_EQ(script.shown()[0].modality, Modality::Sheet);
}

TEST_F(ScriptedDialogServiceTest, CompletionsStillQueuedWhenTheScriptEndsAreDropped)
{
    // The int lives on the heap so that freeing it makes any late write through the captured
    // pointer visible to AddressSanitizer.
    auto answer = std::make_unique<int>(0);
    {
        ScriptedDialogService script;
        script.expectSheet(QStringLiteral("점검을 완료했습니다."));
        // With a null parent there is no window whose deletion could drop the completion, so only
        // the end of the script can do it. settle() is deliberately not called before the scope
        // closes.
        dialogs().beginSheet(alert(QStringLiteral("점검을 완료했습니다.")), nullptr,
                             [p = answer.get()](int a) { *p = a; });
    }
    answer.reset(); // the test's state is gone before the event loop runs again
    QCoreApplication::processEvents(); // AddressSanitizer: nothing touches it
}

// EXPECT_NONFATAL_FAILURE passes only when its block raises exactly one failure holding the given
// text. Each script is therefore created inside the block, so that failures raised by its
// destructor are counted too.
TEST_F(ScriptedDialogServiceTest, UnexpectedOrMismatchedDialogsFailTheTest)
{
    // Nothing expected: answered with the first button, the test fails naming the text.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogService script;
            EXPECT_EQ(dialogs().runAlert(alert(QStringLiteral("점검을 중단하였습니다."),
                                               {QStringLiteral("a"), QStringLiteral("b")})),
                      kAlertFirstButtonReturn);
        },
        "unexpected alert (application-modal) \"점검을 중단하였습니다.\"");
    // An unexpected open panel returns an empty list, as a cancelled one would, so the calling
    // code can carry on after the failure is recorded.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogService script;
            EXPECT_TRUE(dialogs().runOpenPanel(OpenPanel{}).isEmpty());
        },
        "unexpected open panel");
    // A sheet where an application-modal alert was expected.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogService script;
            script.expectAlert(QStringLiteral("x"));
            dialogs().beginSheet(alert(QStringLiteral("x")), nullptr, {});
            script.settle();
        },
        "sheet");
    // A different text: the expectation stays and is reported as never shown.
    const std::vector<std::string> failures = uitest::failuresOf([] {
        // This case raises two failures, which EXPECT_NONFATAL_FAILURE would reject, so they are
        // collected as a list. The script must end inside the lambda for the second one to be
        // caught.
        ScriptedDialogService script;
        script.expectAlert(QStringLiteral("검색할 파일명을 입력해 주세요."));
        EXPECT_EQ(dialogs().runAlert(alert(QStringLiteral("검색할 디스크를 선택해 주세요."))), kAlertFirstButtonReturn);
    });
    ASSERT_EQ(failures.size(), 2u);
    // The first failure comes from the alert itself and names both the text shown and the one next
    // in the queue. The second comes when the script ends with that expectation unused.
    EXPECT_NE(failures[0].find("unexpected alert (application-modal) \"검색할 디스크를 선택해 주세요.\""), std::string::npos);
    EXPECT_NE(failures[0].find("next expected: alert \"검색할 파일명을 입력해 주세요.\""), std::string::npos);
    EXPECT_NE(failures[1].find("never shown: alert (application-modal) \"검색할 파일명을 입력해 주세요.\""),
              std::string::npos);
    // The answer asks for a third button while the alert offers two, 예 and 아니오, so the expected
    // answer cannot be given.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogService script;
            script.expectAlert(QStringLiteral("x"), kAlertThirdButtonReturn);
            dialogs().runAlert(alert(QStringLiteral("x"), {QStringLiteral("예"), QStringLiteral("아니오")}));
        },
        "names no button");
    // Only the text and the buttons are set. The text matches, so the failure is about the
    // buttons, and it lists the ones really shown, joined by a bar.
    ExpectedAlert wrongButtons;
    wrongButtons.message = QStringLiteral("x");
    wrongButtons.buttons = QStringList{QStringLiteral("예")};
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogService script;
            script.expectAlert(wrongButtons);
            dialogs().runAlert(alert(QStringLiteral("x"), {QStringLiteral("예"), QStringLiteral("아니오")}));
        },
        "예|아니오");
}

TEST_F(ScriptedDialogServiceTest, PrintPanelsAreAnsweredOverThePrinterAndNoPrinterIsTheDefault)
{
    ScriptedDialogService script;
    EXPECT_TRUE(dialogs().defaultPrinterName().isEmpty()) << "no test reaches a real printer";
    QPrinter printer;
    // Set before the panel runs, so that the callback can check it receives the caller's printer
    // and not a fresh one with default margins.
    printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Point);
    script
        .expectPrintPanel([](QPrinter* p) {
            // The panel sees the printer as the caller set it up, and may change it.
            EXPECT_EQ(p->pageLayout().margins(QPageLayout::Point), QMarginsF(5, 5, 5, 5));
            p->setOutputFileName(QStringLiteral("/tmp/x.pdf"));
            return true;
        })
        .expectPrintPanelCancelled();
    // The callback's true becomes the panel's result, and the file name it set is read from the
    // caller's printer afterwards. The second, cancelled panel returns false.
    EXPECT_TRUE(dialogs().runPrintPanel(PrintPanel{QStringLiteral("인쇄"), true}, &printer));
    EXPECT_EQ(printer.outputFileName(), QStringLiteral("/tmp/x.pdf"));
    EXPECT_FALSE(dialogs().runPrintPanel(PrintPanel{}, &printer));
    ASSERT_EQ(script.shown().size(), 2);
    EXPECT_EQ(int(script.shown()[0].kind), int(ShownDialog::Kind::PrintPanel));
    EXPECT_EQ(script.shown()[0].title, QStringLiteral("인쇄"));
    EXPECT_TRUE(script.shown()[0].showsPageSetup);
    EXPECT_FALSE(script.shown()[1].showsPageSetup);

    // A print panel nobody expected is cancelled and fails the test; one expected but
    // never shown fails it too.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogService inner;
            EXPECT_FALSE(dialogs().runPrintPanel(PrintPanel{QStringLiteral("인쇄"), false}, &printer));
        },
        "unexpected print panel (application-modal) \"인쇄\"");
    // The inner script is installed over the outer one for the length of the block, so its unused
    // expectation is reported when the block ends and the outer script stays unaffected.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogService inner;
            inner.expectPrintPanelCancelled();
        },
        "expected but never shown: print panel");
}

TEST_F(ScriptedDialogServiceTest, ExpectationsLeftUnansweredFailWhenTheScriptEnds)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogService script;
            script.expectAlert(QStringLiteral("파일 오류!"));
        },
        "expected but never shown: alert (application-modal) \"파일 오류!\"");
}

TEST_F(ScriptedDialogServiceTest, InstallsItselfForItsLifetimeAndNests)
{
    // Holds only if no earlier test left a service installed. The same check at the end shows that
    // the outermost script removes itself.
    EXPECT_EQ(installedDialogService(), nullptr);
    {
        ScriptedDialogService outer;
        EXPECT_EQ(&dialogs(), &outer);
        {
            ScriptedDialogService inner;
            EXPECT_EQ(&dialogs(), &inner);
        }
        // The end of the inner script brings back the one installed before it, so scripts must end
        // in the reverse order of their creation, as nested scopes ensure.
        EXPECT_EQ(&dialogs(), &outer);
    }
    EXPECT_EQ(installedDialogService(), nullptr);
}

// A form like the entry form: a required field, confirm and cancel.
class EntryForm : public QWidget {
public:
    // The object names matter: the script matches and records the window by its name, and
    // clickChild and findChildNamed look up the children by theirs. Confirm ends the modal run
    // through stopModal, while cancel merely closes the window.
    EntryForm()
    {
        setObjectName(QStringLiteral("PXUserDefineWindowController"));
        auto* layout = new QVBoxLayout(this);
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("name"));
        auto* confirm = new QPushButton(QStringLiteral("확인"), this);
        confirm->setObjectName(QStringLiteral("confirmButton"));
        auto* cancel = new QPushButton(QStringLiteral("취소"), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        layout->addWidget(name);
        layout->addWidget(confirm);
        layout->addWidget(cancel);
        connect(confirm, &QPushButton::clicked, this, [this] {
            if (name->text().isEmpty()) {
                // dialogs() is looked up at the click, so the alert goes to whichever script is
                // installed then. The return leaves the form open with its modal run still going.
                dialogs().runAlert(Alert{QStringLiteral("'실행파일명'은 반드시 입력해야합니다."), {},
                                         AlertStyle::Critical, {QStringLiteral("확인")}},
                                   this);
                return;
            }
            dialogs().stopModal(this, kModalResponseOK);
        });
        connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    }
    // Owned by the form through Qt's parent link. Public so that a test can read the text after
    // the run has ended.
    QLineEdit* name;
};

TEST_F(ScriptedDialogServiceTest, ModalWindowsAreActedOnLiveAndEndAsTheyWouldForAPerson)
{
    ScriptedDialogService script;
    EntryForm form;
    // The act runs inside runModalWindow while the form is visible. The first click uses up the
    // alert expectation queued below, which must therefore be registered before the run starts.
    script.expectModalWindow(QStringLiteral("PXUserDefineWindowController"), [](QWidget* w) {
        EXPECT_TRUE(w->isVisible());
        clickChild(w, QStringLiteral("confirmButton")); // empty field: an alert, still open
        EXPECT_TRUE(w->isVisible());
        findChildNamed<QLineEdit>(w, QStringLiteral("name"))->setText(QStringLiteral("Tool"));
        clickChild(w, QStringLiteral("confirmButton"));
        return kModalResponseAbort; // ignored: the window stopped itself
    });
    // The alert the form raises while it is acted on comes after the form in the queue.
    script.expectAlert(QStringLiteral("'실행파일명'은 반드시 입력해야합니다."));
    EXPECT_EQ(dialogs().runModalWindow(&form), kModalResponseOK);
    EXPECT_EQ(form.name->text(), QStringLiteral("Tool"));
    EXPECT_FALSE(form.isVisible());

    // Closed by its cancel button: the close answer. Left running: the act's answer.
    script.expectModalWindow(QStringLiteral("QWidget"), [](QWidget* w) {
        // The click closes the form without stopModal, so the run returns the close answer passed
        // to runModalWindow, kModalResponseAbort, and not the OK returned here.
        clickChild(w, QStringLiteral("cancelButton"));
        return kModalResponseOK;
    });
    // EntryForm has no Q_OBJECT, so Qt reports its class as QWidget. The expectation matches by
    // that name, yet the record below still carries the object name.
    EXPECT_EQ(dialogs().runModalWindow(&form, kModalResponseAbort), kModalResponseAbort);
    script.expectModalWindow(QStringLiteral("PXUserDefineWindowController"), [](QWidget*) { return 7; });
    // The act neither closes nor stops the form, so its own return value, 7, becomes the result.
    EXPECT_EQ(dialogs().runModalWindow(&form), 7);
    EXPECT_FALSE(form.isVisible()) << "the run's end hides the window";

    // A window's entry has a name and an alert's entry a message, so joining the two gives one
    // label per dialog. The alert is listed after the form that raised it.
    QStringList names;
    for (const ShownDialog& s : script.shown())
        names << s.windowName + s.message;
    EXPECT_EQ(names, (QStringList{QStringLiteral("PXUserDefineWindowController"),
                                  QStringLiteral("'실행파일명'은 반드시 입력해야합니다."),
                                  QStringLiteral("PXUserDefineWindowController"),
                                  QStringLiteral("PXUserDefineWindowController")}));
}

TEST_F(ScriptedDialogServiceTest, NestedAndDeletedModalWindows)
{
    ScriptedDialogService script;
    EntryForm inner;
    QWidget outer;
    outer.setObjectName(QStringLiteral("editor"));
    script.expectModalWindow(QStringLiteral("editor"), [&](QWidget* w) {
        // Runs the second window while the first is still modal. The inner run takes the next
        // expectation in the queue and must finish before this call returns.
        EXPECT_EQ(dialogs().runModalWindow(&inner), kModalResponseOK);
        dialogs().stopModal(w, kModalResponseStop);
        return 0;
    });
    script.expectModalWindow(QStringLiteral("PXUserDefineWindowController"), [](QWidget* w) {
        // A null window stops the innermost run. The form is already hidden on the next line,
        // before the act returns, and the 0 returned is ignored.
        dialogs().stopModal(nullptr, kModalResponseOK); // the innermost run
        EXPECT_FALSE(w->isVisible());
        return 0;
    });
    // Stop, not OK, shows that the null stop above ended only the inner run and left the outer one
    // to end itself.
    EXPECT_EQ(dialogs().runModalWindow(&outer), kModalResponseStop);

    // QPointer turns null when the widget is deleted, so the test can check the deletion without
    // touching freed memory.
    QPointer<QWidget> doomed = new QWidget;
    script.expectModalWindow(QStringLiteral("QWidget"), [](QWidget* w) {
        delete w;
        return kModalResponseOK;
    });
    // A window deleted during its run counts as closed: the result is the close answer, Cancel,
    // and not the act's OK.
    EXPECT_EQ(dialogs().runModalWindow(doomed, kModalResponseCancel), kModalResponseCancel);
    EXPECT_TRUE(doomed.isNull());
}

TEST_F(ScriptedDialogServiceTest, UnexpectedModalWindowFailsAndIsNotShown)
{
    // Declared outside the block so that its visibility can still be checked after the script has
    // ended.
    QWidget window;
    window.setObjectName(QStringLiteral("PXAgentInfoWindowController"));
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogService script;
            EXPECT_EQ(dialogs().runModalWindow(&window, kModalResponseCancel), kModalResponseCancel);
        },
        "unexpected modal window (application-modal) \"PXAgentInfoWindowController\"");
    EXPECT_FALSE(window.isVisible());
    // clickChild fails the test when no button has the given name, so a mistyped name in an act
    // does not pass unnoticed.
    EXPECT_NONFATAL_FAILURE(
        {
            QWidget w;
            clickChild(&w, QStringLiteral("missing"));
        },
        "no button named missing");
}

} // namespace
