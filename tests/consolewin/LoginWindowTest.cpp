// The login window offscreen with the scripted dialogs: when it is shown, the three
// failure texts, a successful login, cancel and close as cancel, and a window that keeps
// turning its event loop while the password is checked.
#include "console/windows/PXLoginWindowController.h"

#include "console/CryptoUtils.h"
#include "console/idpwController.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/SectionFixture.h"
#include "support/WindowShots.h"
#include "ui/WidgetTestSupport.h"
#include "support/TestTime.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using platform::ui::ExpectedAlert;
using platform::ui::kModalResponseCancel;
using platform::ui::ScriptedDialogService;

namespace {

// Types into the fields, presses "확인" and waits until the answer has been shown.
void attempt(PXLoginWindowController* w, const QString& id, const QString& password)
{
    w->loginWindowIDField->setText(id);
    w->loginWindowPWField->setText(password);
    // The spy is set up before the click because the answer can arrive while the click is still
    // being handled; a spy made afterwards would miss that signal.
    QSignalSpy finished(w, &PXLoginWindowController::checkFinished);
    platform::ui::clickChild(w, QStringLiteral("okButton"));
    // QSignalSpy::wait only notices signals emitted after it starts, so it is skipped when one has
    // already been recorded. Otherwise an answer given inside the click would leave the wait
    // running to its time limit and fail the test.
    if (finished.isEmpty()) {
        EXPECT_TRUE(finished.wait(testtime::guardMs(60000)));
    }
}

// The login failures share one title and one button and differ only in the informative text, so
// the caller passes just that text.
ExpectedAlert failure(const QString& why)
{
    ExpectedAlert a;
    a.message = QStringLiteral("로그인 실패");
    a.informativeText = why;
    a.buttons = QStringList{QStringLiteral("확인")};
    return a;
}

// Every test starts without an account file at the path the console itself uses. The file is
// removed before as well as after a test, because one left by an aborted run would make
// runLoginIfNeeded open a window where NoAccounts is expected. Tests that need an account create
// it through makeAccount.
class LoginWindowTest : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        path = idpwController::accountFilePath();
        QFile::remove(path);
    }
    void TearDown() override
    {
        QFile::remove(path);
        uitest::WidgetTest::TearDown();
    }
    void makeAccount(const QString& id, const QString& password)
    {
        ASSERT_TRUE(idpwController(path).addIDAndPW(id, password));
    }

    QString path;
};

} // namespace

TEST_F(LoginWindowTest, NoAccountFileNoLogin)
{
    ScriptedDialogService script; // anything shown would fail the test
    EXPECT_EQ(runLoginIfNeeded(nullptr), LoginOutcome::NoAccounts);
    // A file that exists but holds an empty list must count like a missing one, so the mere
    // presence of the file does not bring up the window.
    ASSERT_TRUE(fixture::writeFile(path, fixture::scramble("[]\n")));
    EXPECT_EQ(runLoginIfNeeded(nullptr), LoginOutcome::NoAccounts);
    EXPECT_TRUE(script.shown().isEmpty());
}

TEST_F(LoginWindowTest, FailureTextsThenASuccessfulLogin)
{
    makeAccount(QStringLiteral("조사관"), QStringLiteral("비밀 번호"));
    ScriptedDialogService script;
    // The handler runs inside runLoginIfNeeded while the window is up, so it has to be registered
    // before that call. It captures the script by reference in order to add the alert for each
    // attempt as it goes.
    script.expectModalWindow(QStringLiteral("PXLoginWindowController"), [&](QWidget* shown) {
        auto* w = qobject_cast<PXLoginWindowController*>(shown);
        EXPECT_TRUE(w);
        EXPECT_EQ(w->loginWindowPWField->echoMode(), QLineEdit::Password);
        // Any empty field gives the same text, whichever one it is. The last two rows guard exact
        // comparison: "조사" is only the beginning of the stored "조사관" and must not match it, and
        // the password with one extra trailing space must be refused rather than trimmed.
        struct Case {
            const char* id;
            const char* password;
            const char* why;
        } cases[] = {
            {"", "", "아이디 및 패스워드를 입력하세요."},
            {"조사관", "", "아이디 및 패스워드를 입력하세요."},
            {"", "비밀 번호", "아이디 및 패스워드를 입력하세요."},
            {"조사", "비밀 번호", "아이디가 존재하지 않습니다."},
            {"조사관", "비밀 번호 ", "패스워드가 일치하지 않습니다."},
        };
        for (const Case& c : cases) {
            // The alert is queued before the attempt that causes it. Checking afterwards that
            // nothing is pending ties each text to its own attempt, so an alert that came late or
            // not at all is noticed in the right round.
            script.expectAlert(failure(QString::fromUtf8(c.why)));
            attempt(w, QString::fromUtf8(c.id), QString::fromUtf8(c.password));
            EXPECT_TRUE(w->isVisible()) << c.id << "/" << c.password;
            EXPECT_EQ(script.pendingExpectations(), 0) << c.why;
        }
        // No alert is queued for this attempt: the correct pair closes the window without a
        // message.
        attempt(w, QStringLiteral("조사관"), QStringLiteral("비밀 번호"));
        EXPECT_FALSE(w->isVisible());
        return kModalResponseCancel; // not used: the login ended the run
    });
    EXPECT_EQ(runLoginIfNeeded(nullptr), LoginOutcome::LoggedIn);
    // The five wrong attempts give one alert each and the successful sixth adds none, which makes
    // five equal titles.
    EXPECT_EQ(script.shownMessages(), QStringList(5, QStringLiteral("로그인 실패")));
}

TEST_F(LoginWindowTest, CancelCloseAndEscapeAreCancels)
{
    makeAccount(QStringLiteral("a"), QStringLiteral("b"));
    const std::pair<const char*, std::function<void(QWidget*)>> ways[] = {
        {"cancel button", [](QWidget* w) { platform::ui::clickChild(w, QStringLiteral("cancelButton")); }},
        {"close button", [](QWidget* w) { w->close(); }},
        {"Esc", [](QWidget* w) {
             // The key event goes straight to the window, so the test needs no keyboard focus, and
             // sendEvent returns only after it has been handled, so visibility can be checked
             // right away.
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(w, &esc);
         }},
    };
    for (const auto& [name, way] : ways) {
        // Each way of leaving gets its own script, so an expectation left over from one round
        // cannot satisfy the next.
        ScriptedDialogService script;
        script.expectModalWindow(QStringLiteral("PXLoginWindowController"), [&, way = way](QWidget* w) {
            way(w);
            EXPECT_FALSE(w->isVisible()) << name;
            return platform::ui::kModalResponseOK; // not used: the window went
        });
        EXPECT_EQ(runLoginIfNeeded(nullptr), LoginOutcome::Cancelled) << name;
    }
}

TEST_F(LoginWindowTest, ADamagedAccountFileStillAsksAndIsLeftAsItIs)
{
    // The content is a bare object, where the empty account file in the first test holds a list.
    // It must not count as "no accounts", since then damaging the file would skip the login.
    const QByteArray damaged = fixture::scramble("{\"KEY_ID\": \"a\"}");
    ASSERT_TRUE(fixture::writeFile(path, damaged));
    ScriptedDialogService script;
    script.expectModalWindow(QStringLiteral("PXLoginWindowController"), [&](QWidget* shown) {
        auto* w = qobject_cast<PXLoginWindowController*>(shown);
        // "a" is the very id written in the damaged file, yet it is reported as unknown: nothing
        // is taken from a file of the wrong shape.
        script.expectAlert(failure(QStringLiteral("아이디가 존재하지 않습니다.")));
        attempt(w, QStringLiteral("a"), QStringLiteral("b"));
        platform::ui::clickChild(w, QStringLiteral("cancelButton"));
        return kModalResponseCancel;
    });
    EXPECT_EQ(runLoginIfNeeded(nullptr), LoginOutcome::Cancelled);
    // The bytes are compared because neither the failed attempt nor the cancel may repair or
    // rewrite the file.
    EXPECT_EQ(fixture::readFile(path), damaged);
}

TEST_F(LoginWindowTest, TheEventLoopTurnsWhileThePasswordIsChecked)
{
    makeAccount(QStringLiteral("a"), QStringLiteral("b"));
    // The window is created directly instead of through runLoginIfNeeded, so no modal run is in
    // progress and the test decides when events are processed.
    PXLoginWindowController w(nullptr, path);
    w.loginWindowIDField->setText(QStringLiteral("a"));
    w.loginWindowPWField->setText(QStringLiteral("b"));
    int turns = 0;
    QTimer timer;
    // The timer can only fire when this thread's event loop runs. A check that blocked the thread
    // until it was done would leave the count at 0.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++turns; });
    timer.start(1);
    QSignalSpy finished(&w, &PXLoginWindowController::checkFinished);
    w.loginWindowOK();
    // The check runs on the window's worker: the click returns at once, with "확인" off.
    EXPECT_TRUE(w.isChecking());
    EXPECT_FALSE(w.okButton->isEnabled());
    w.loginWindowOK(); // a second press while checking starts nothing
    ASSERT_TRUE(finished.wait(testtime::guardMs(60000)));
    EXPECT_GT(turns, 0);
    // One signal for two presses shows that the second was dropped, not queued for later.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(w.okButton->isEnabled());
}

TEST_F(LoginWindowTest, Layout)
{
    PXLoginWindowController w(nullptr, path);
    w.loginWindowIDField->setText(QStringLiteral("조사관"));
    w.loginWindowPWField->setText(QStringLiteral("비밀 번호"));
    windowshots::showAndSave(&w, "console-login");
    w.hide();
}
