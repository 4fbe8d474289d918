/*
 * Stands in for the real dialogs in tests: each request is recorded in m_shown, then answered from
 * the front of the m_expected queue. The expect functions fill that queue, and take() removes the
 * head only when it fits the dialog just shown; otherwise the test fails and the caller gets a
 * fallback answer. Application-modal requests return their answer directly, while sheet requests
 * fix the answer at once and deliver it later through post() and the event loop, which settle()
 * drives. Modal windows are really shown, inside a ModalSession, so that closing or stopping them
 * works as in a normal run. The constructor installs the object as the dialog service, and the
 * destructor restores the previous one and reports unused expectations.
 */
#include "platform/ui/ScriptedDialogService.h"

#include "platform/ui/ModalSession.h"
#include "platform/ui/QtDialogService.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <gtest/gtest.h>

namespace platform::ui {

namespace {

const char* kindName(ShownDialog::Kind kind)
{
    switch (kind) {
    case ShownDialog::Kind::Alert:
        return "alert";
    case ShownDialog::Kind::OpenPanel:
        return "open panel";
    case ShownDialog::Kind::SavePanel:
        return "save panel";
    case ShownDialog::Kind::ModalWindow:
        return "modal window";
    case ShownDialog::Kind::PrintPanel:
        return "print panel";
    }
    return "?";
}

const char* modalityName(Modality m)
{
    return m == Modality::Sheet ? "sheet" : "application-modal";
}

// Builds the one-line text used in failure messages, with the details that identify each kind of
// dialog. The multi-argument arg() fills all places in one pass, so a "%1" inside an alert's own
// message is left as it is.
std::string describe(const ShownDialog& s)
{
    QString text = QString::fromLatin1(kindName(s.kind)) + QStringLiteral(" (") + QLatin1String(modalityName(s.modality))
        + QStringLiteral(")");
    switch (s.kind) {
    case ShownDialog::Kind::Alert:
        text += QStringLiteral(" \"%1\" / \"%2\" [%3]").arg(s.message, s.informativeText, s.buttons.join(u'|'));
        break;
    case ShownDialog::Kind::OpenPanel:
    case ShownDialog::Kind::SavePanel:
        text += QStringLiteral(" \"%1\" in \"%2\"").arg(s.title, s.directory);
        break;
    case ShownDialog::Kind::ModalWindow:
        text += QStringLiteral(" \"%1\"").arg(s.windowName);
        break;
    case ShownDialog::Kind::PrintPanel:
        text += QStringLiteral(" \"%1\"").arg(s.title);
        break;
    }
    return text.toStdString();
}

// The class test goes through the meta-object, so the name of a base class matches as well as the
// window's own class.
bool windowMatches(QWidget* window, const QString& nameOrClass)
{
    return window && (window->objectName() == nameOrClass || window->inherits(nameOrClass.toLatin1().constData()));
}

} // namespace

// The previous service is read in the initialiser list, before setDialogService() replaces it.
// Nested instances must therefore go away in reverse order, or an outer one would be restored out
// of turn.
ScriptedDialogService::ScriptedDialogService() : m_previous(installedDialogService())
{
    setDialogService(this);
}

ScriptedDialogService::~ScriptedDialogService()
{
    *m_alive = false; // completions not yet run would outlive the test's state
    setDialogService(m_previous);
    for (const Expected& e : m_expected) {
        ShownDialog s;
        s.kind = e.kind;
        // An alert carries its modality inside ExpectedAlert; the outer field stays Application
        // for alerts and counts only for the other kinds.
        s.modality = e.kind == ShownDialog::Kind::Alert ? e.alert.modality : e.modality;
        s.message = e.alert.message;
        s.windowName = e.windowName;
        ADD_FAILURE() << "expected but never shown: " << describe(s);
    }
}

ScriptedDialogService& ScriptedDialogService::expectAlert(ExpectedAlert expected)
{
    // Expected is filled by position: kind, alert, paths, modality, windowName, act, print. A
    // field added or moved in the struct must be followed here and in the other expect functions.
    Expected e{ShownDialog::Kind::Alert, std::move(expected), {}, Modality::Application, {}, {}, {}};
    m_expected.push_back(std::move(e));
    return *this;
}

ScriptedDialogService& ScriptedDialogService::expectAlert(const QString& message, int answer, Modality modality)
{
    ExpectedAlert a;
    a.message = message;
    a.answer = answer;
    a.modality = modality;
    return expectAlert(std::move(a));
}

ScriptedDialogService& ScriptedDialogService::expectSheet(const QString& message, int answer)
{
    return expectAlert(message, answer, Modality::Sheet);
}

ScriptedDialogService& ScriptedDialogService::expectOpenPanel(const QStringList& paths, Modality modality)
{
    m_expected.push_back(Expected{ShownDialog::Kind::OpenPanel, {}, paths, modality, {}, {}, {}});
    return *this;
}

ScriptedDialogService& ScriptedDialogService::expectSavePanel(const QString& path, Modality modality)
{
    // An empty path becomes an empty list, the same form as a cancelled open panel, so
    // answerPanel() can treat both kinds alike.
    m_expected.push_back(Expected{ShownDialog::Kind::SavePanel, {}, path.isEmpty() ? QStringList() : QStringList{path},
                                  modality, {}, {}, {}});
    return *this;
}

ScriptedDialogService& ScriptedDialogService::expectModalWindow(const QString& nameOrClass,
                                                                std::function<int(QWidget*)> act)
{
    m_expected.push_back(Expected{ShownDialog::Kind::ModalWindow, {}, {}, Modality::Application, nameOrClass,
                                  std::move(act), {}});
    return *this;
}

ScriptedDialogService& ScriptedDialogService::expectPrintPanel(std::function<bool(QPrinter*)> answer)
{
    m_expected.push_back(
        Expected{ShownDialog::Kind::PrintPanel, {}, {}, Modality::Application, {}, {}, std::move(answer)});
    return *this;
}

ScriptedDialogService& ScriptedDialogService::expectPrintPanelCancelled()
{
    return expectPrintPanel([](QPrinter*) { return false; });
}

QStringList ScriptedDialogService::shownMessages() const
{
    QStringList out;
    for (const ShownDialog& s : m_shown) {
        if (s.kind == ShownDialog::Kind::Alert)
            out << s.message;
    }
    return out;
}

// Needs the dialog to be appended to m_shown first, since the failure text describes the last
// entry. On a mismatch the head stays in the queue: it can still match a later dialog, and if none
// does, the destructor reports it too.
std::optional<ScriptedDialogService::Expected> ScriptedDialogService::take(
    const std::function<bool(const Expected&)>& matches)
{
    const std::string shown = describe(m_shown.last());
    if (m_expected.empty()) {
        ADD_FAILURE() << "unexpected " << shown;
        return std::nullopt;
    }
    const Expected& head = m_expected.front();
    if (!matches(head)) {
        // The quoted text is empty when a panel is next in the queue, because its expectation
        // holds neither a message nor a window name.
        ADD_FAILURE() << "unexpected " << shown << "; next expected: " << kindName(head.kind) << " \""
                      << (head.kind == ShownDialog::Kind::ModalWindow ? head.windowName : head.alert.message).toStdString()
                      << "\"";
        return std::nullopt;
    }
    // Moved out before pop_front(), which destroys the element that `head` refers to. As the entry
    // has left the queue before its callback runs, a dialog opened from within that callback meets
    // the next expectation.
    Expected e = std::move(m_expected.front());
    m_expected.pop_front();
    return e;
}

int ScriptedDialogService::answerAlert(const Alert& alert, Modality modality)
{
    ShownDialog s;
    s.kind = ShownDialog::Kind::Alert;
    s.modality = modality;
    s.message = alert.message;
    s.informativeText = alert.informativeText;
    s.buttons = alertButtons(alert);
    s.style = alert.style;
    m_shown.append(s);

    // Only kind and message decide the match. The other properties are compared afterwards, so a
    // wrong style or button list is reported as that difference and the expectation still counts
    // as used.
    const std::optional<Expected> e = take([&](const Expected& x) {
        return x.kind == ShownDialog::Kind::Alert && x.alert.message == alert.message;
    });
    if (!e)
        return kAlertFirstButtonReturn;
    const ExpectedAlert& x = e->alert;
    // One side is made a std::string so that the texts are compared, not the two char pointers.
    EXPECT_EQ(modalityName(x.modality), std::string(modalityName(modality))) << describe(s);
    if (x.informativeText) {
        EXPECT_EQ(x.informativeText->toStdString(), s.informativeText.toStdString()) << describe(s);
    }
    if (x.buttons) {
        EXPECT_EQ(x.buttons->join(u'|').toStdString(), s.buttons.join(u'|').toStdString()) << describe(s);
    }
    if (x.style) {
        EXPECT_EQ(int(*x.style), int(s.style)) << describe(s);
    }
    // Answers count up from kAlertFirstButtonReturn in button order: with three buttons the valid
    // range is kAlertFirstButtonReturn to kAlertFirstButtonReturn + 2. The count comes from
    // alertButtons(), so an alert that names no button still has its one default answer.
    const int last = kAlertFirstButtonReturn + int(s.buttons.size()) - 1;
    if (x.answer < kAlertFirstButtonReturn || x.answer > last) {
        ADD_FAILURE() << "scripted answer " << x.answer << " names no button of " << describe(s);
        return kAlertFirstButtonReturn;
    }
    return x.answer;
}

QStringList ScriptedDialogService::answerPanel(ShownDialog shown)
{
    m_shown.append(shown);
    // A panel is matched by kind alone; title, directory and file types are only recorded, for the
    // test to check through shown().
    const std::optional<Expected> e = take([&](const Expected& x) { return x.kind == shown.kind; });
    if (!e)
        return {};
    EXPECT_EQ(modalityName(e->modality), std::string(modalityName(shown.modality))) << describe(shown);
    return e->paths;
}

namespace {
// What open and save panels have in common.
template <typename Panel>
ShownDialog shownPanel(ShownDialog::Kind kind, const Panel& p, Modality m)
{
    ShownDialog s;
    s.kind = kind;
    s.modality = m;
    s.title = p.title;
    s.directory = p.directory;
    s.fileTypes = p.fileTypes;
    return s;
}
ShownDialog shownOpen(const OpenPanel& p, Modality m)
{
    ShownDialog s = shownPanel(ShownDialog::Kind::OpenPanel, p, m);
    s.allowsMultipleSelection = p.allowsMultipleSelection;
    s.canChooseFiles = p.canChooseFiles;
    s.canChooseDirectories = p.canChooseDirectories;
    return s;
}
ShownDialog shownSave(const SavePanel& p, Modality m)
{
    ShownDialog s = shownPanel(ShownDialog::Kind::SavePanel, p, m);
    s.fileName = p.fileName;
    return s;
}
} // namespace

// Queues `call` for a later pass of the event loop, tied to `parent` or, without one, to the
// application object. Qt drops the queued call when that object is destroyed first, so m_posted
// keeps a QPointer to it beside the done flag.
void ScriptedDialogService::post(QWidget* parent, std::function<void()> call)
{
    QObject* context = parent ? static_cast<QObject*>(parent) : QCoreApplication::instance();
    auto done = std::make_shared<bool>(false);
    m_posted.append({QPointer<QObject>(context), done});
    // The lambda owns its copies of both flags, so it can still read them after the service is
    // gone. `done` is set before the call runs, so a completion that itself calls settle() does
    // not wait for itself.
    QMetaObject::invokeMethod(
        context,
        [done, alive = m_alive, call = std::move(call)] {
            *done = true;
            if (*alive)
                call();
        },
        Qt::QueuedConnection);
}

void ScriptedDialogService::settle(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Evaluated anew on each pass, so a completion that opens another sheet extends the wait to
    // that one. An entry whose context has been destroyed no longer counts, as its call can't run
    // any more.
    auto pending = [this] {
        for (const auto& [context, done] : m_posted) {
            if (context && !*done)
                return true;
        }
        return false;
    };
    // The 20 ms limit lets the deadline be checked between batches of events even when new ones
    // keep arriving.
    while (pending() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(pending()) << "a sheet completion did not run within " << timeoutMs << " ms";
    m_posted.clear();
}

int ScriptedDialogService::runAlert(const Alert& alert, QWidget*)
{
    return answerAlert(alert, Modality::Application);
}

// The answer is taken from the queue now, so expectations are used up in the order the sheets are
// begun, but the completion runs only after the caller has returned to the event loop.
void ScriptedDialogService::beginSheet(const Alert& alert, QWidget* parent, std::function<void(int)> completion)
{
    const int answer = answerAlert(alert, Modality::Sheet);
    post(parent, [answer, completion = std::move(completion)] {
        if (completion)
            completion(answer);
    });
}

QStringList ScriptedDialogService::runOpenPanel(const OpenPanel& panel, QWidget*)
{
    return answerPanel(shownOpen(panel, Modality::Application));
}

QString ScriptedDialogService::runSavePanel(const SavePanel& panel, QWidget*)
{
    // value(0) gives an empty string for an empty list, which is how a cancelled panel is
    // answered.
    return answerPanel(shownSave(panel, Modality::Application)).value(0);
}

void ScriptedDialogService::beginOpenPanel(const OpenPanel& panel, QWidget* parent,
                                           std::function<void(const QStringList&)> completion)
{
    const QStringList paths = answerPanel(shownOpen(panel, Modality::Sheet));
    post(parent, [paths, completion = std::move(completion)] {
        if (completion)
            completion(paths);
    });
}

void ScriptedDialogService::beginSavePanel(const SavePanel& panel, QWidget* parent,
                                           std::function<void(const QString&)> completion)
{
    const QString path = answerPanel(shownSave(panel, Modality::Sheet)).value(0);
    post(parent, [path, completion = std::move(completion)] {
        if (completion)
            completion(path);
    });
}

int ScriptedDialogService::runModalWindow(QWidget* window, int closeAnswer)
{
    if (!window) {
        ADD_FAILURE() << "runModalWindow without a window";
        return closeAnswer;
    }
    ShownDialog s;
    s.kind = ShownDialog::Kind::ModalWindow;
    // Uses the object name first and the class name when that is empty, so the record shows a name
    // that expectModalWindow() would accept.
    s.windowName = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                   : window->objectName();
    m_shown.append(s);

    const std::optional<Expected> e = take([&](const Expected& x) {
        return x.kind == ShownDialog::Kind::ModalWindow && windowMatches(window, x.windowName);
    });
    if (!e)
        return closeAnswer;

    // The session must exist before show() and the callback: its event filter notices a close made
    // by the callback, and stopModal() can find the run only while it is registered.
    ModalSession session(window, closeAnswer, {});
    window->show();
    const int acted = e->act ? e->act(window) : closeAnswer;
    // Read before hide() below, which would itself end the session with closeAnswer. If the
    // callback returns 5 and leaves the window open, `ended` is false and 5 is the answer; if it
    // closed the window, the session's answer wins over the returned value.
    const bool ended = session.isFinished();
    const int answer = ended ? session.answer() : acted;
    if (!ended && session.window())
        session.window()->hide();
    return answer;
}

void ScriptedDialogService::stopModal(QWidget* window, int answer)
{
    ModalSession::stopRun(window, answer);
}

bool ScriptedDialogService::runPrintPanel(const PrintPanel& panel, QPrinter* printer, QWidget*)
{
    ShownDialog s;
    s.kind = ShownDialog::Kind::PrintPanel;
    s.title = panel.title;
    s.showsPageSetup = panel.showsPageSetup;
    m_shown.append(s);
    const std::optional<Expected> e = take([](const Expected& x) { return x.kind == ShownDialog::Kind::PrintPanel; });
    // A null printer answers false without calling the callback, though the expectation has been
    // used up.
    if (!e || !printer)
        return false;
    return e->print ? e->print(printer) : false;
}

bool clickChild(QWidget* root, const QString& objectName)
{
    auto* button = findChildNamed<QAbstractButton>(root, objectName);
    if (!button) {
        ADD_FAILURE() << "no button named " << objectName.toStdString();
        return false;
    }
    // click() does nothing on a disabled button, so without this check a test could go on as if
    // the press had worked.
    if (!button->isEnabled()) {
        ADD_FAILURE() << "button " << objectName.toStdString() << " is disabled";
        return false;
    }
    button->click();
    return true;
}

} // namespace platform::ui
