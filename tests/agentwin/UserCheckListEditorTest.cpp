// The user-checklist editor through its window: open, edit a cell, add through the
// entry form, sort, save and reopen; a checklist that does not open; failed saves and
// exports; drops walked on the worker (closing and dropping again while it walks).
#include "agent/windows/PXUserCheckListWindwoControllerWindowController.h"
#include "agent/windows/ToolWindows.h"

#include "agent/InspectFixture.h"
#include "agentwin/AgentTestSupport.h"
#include "data/DataFileTestSupport.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QAbstractItemModelTester>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using platform::ui::ScriptedDialogService;
using Editor = PXUserCheckListWindwoControllerWindowController;

namespace {

// Runs the checklist editor against a real file on disk, with scripted dialogs answering its
// alerts, panels and modal forms. A test first writes the file, because the editor loads it while
// it is constructed, then queues the expected dialogs ahead of the call that opens them, and reads
// the file back with a separate section reader. The fixture owns the dialog script and a temporary
// folder, and clears the checklist path before and after a test. Dropped folders are walked on a
// worker, so those tests wait for the walk before they count rows.
const QString kRowEditor = QStringLiteral(
    "17\t아크미\tEditor\t1.0\tEditor.app\tEditor.app\tacme\t편집기\t1000\t2\tG7\t그룹\t3\t/Applications/Editor.app\t12345\t"
    "da39a3ee5e6b4b0d3255bfef95601890afd80709");
// The ninth column (price) and the fourteenth hold "-", which has to survive a save as "-" and not
// turn into empty text.
const QString kRowViewer = QStringLiteral("18\tZeta\tViewer\t2.0\tViewer.app\tViewer.app\tzeta\tViewer Pro\t-\t1\tG1\tg\t1\t-\t77\tabc");

// Pass at least one row: the line break before the end marker is unconditional, so an empty list
// would leave a blank line inside the section.
QString editorChecklistText(const QStringList& rows)
{
    return QStringLiteral("#HEADER_START\n20240101\n#HEADER_END\n#CHECKLIST_START\n") + rows.join(QLatin1Char('\n'))
        + QStringLiteral("\n#CHECKLIST_END\n");
}

// A file that cannot be opened reads as empty bytes, the same as an empty file, so the export test
// checks the size before it looks at the content.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Editors are locals of the test bodies, so they are destroyed before the fixture's dialog script
// and temporary folder.
class UserCheckListEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = inspecttest::settings();
        path = settings->userCheckListFilePath();
        // The path may hold a folder instead of a file, since the failed-save test puts one there;
        // QFile::remove does not delete folders, hence the two branches.
        QFileInfo(path).isDir() ? void(QDir(path).removeRecursively()) : void(QFile::remove(path));
        // Creates the parent folder, so that a test can write the checklist file straight away.
        QDir().mkpath(QFileInfo(path).path());
    }
    void TearDown() override
    {
        QFileInfo(path).isDir() ? void(QDir(path).removeRecursively()) : void(QFile::remove(path));
    }

    QStringList savedRows() const { return inspecttest::readSections(path).value(QStringLiteral("#CHECKLIST")); }
    // Returns the row in the order of the form's fields, not of the file's columns. The file's
    // second column comes first here, followed by its eighth and seventh.
    static QStringList values(const Editor& e, int row)
    {
        const UserCheckListEntry& entry = e.resultArray()->rowAt(row);
        return QStringList(entry.values.begin(), entry.values.end());
    }
    // The entry form, filled and confirmed with Return in its price field.
    void expectForm(const QStringList& typed)
    {
        // The list is captured by value because the handler runs later, when addButton opens the
        // form, and by then the caller's temporary list is gone.
        dialogs.expectModalWindow(QStringLiteral("PXUserDefineWindowController"), [typed](QWidget* form) {
            // The order has to match the order of an entry's values, and each name has to match a
            // field's object name in the form. The seventh value is the executable name, which the
            // form insists on.
            const char* names[] = {"representativeCopyRightField", "representativeProgramField", "companyField",
                                   "productNameField", "productVersionField", "originalFileNameField", "exeFileNameField",
                                   "priceField"};
            // value(k) gives an empty string past the end of the list, so a short list clears the
            // remaining fields.
            for (int k = 0; k < 8; ++k)
                form->findChild<QLineEdit*>(QLatin1String(names[k]))->setText(typed.value(k));
            QTest::keyClick(form->findChild<QLineEdit*>(QStringLiteral("priceField")), Qt::Key_Return);
            // Return has already confirmed the form by now: callers see the new row even though
            // the handler answers with Cancel.
            return platform::ui::kModalResponseCancel;
        });
    }
    // Drags `mime` onto the table and drops it there, as the window system delivers it.
    static bool dropOn(Editor& e, QMimeData& mime)
    {
        // An item view receives its drag and drop events on the viewport, not on the table widget
        // itself.
        QWidget* target = e.table()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so the caller's mime data has to live only until
        // dropOn is done.
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        // Both steps count: a drop accepted after a refused drag enter would still give false, as
        // a real drag would not get that far.
        return enter.isAccepted() && drop.isAccepted();
    }
    bool waitForWalk(Editor& e) { return agentwintest::spinUntil([&] { return !e.isWalking(); }); }

    QTemporaryDir dir;
    // Borrowed from the shared fixture code; nothing here deletes it.
    PXUserDefaults* settings = nullptr;
    QString path;
    ScriptedDialogService dialogs;
};

} // namespace

TEST_F(UserCheckListEditorTest, OpenEditSortSaveAndReopen)
{
    datafile::writeSectionText(path, editorChecklistText({kRowEditor, kRowViewer}));
    Editor editor;
    // Checks the model's signals and indexes on each change the test makes. In Warning mode a
    // violation is logged and does not fail the test by itself.
    QAbstractItemModelTester tester(editor.resultArray(), QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(editor.resultArray()->rowCount(), 2);
    EXPECT_EQ(values(editor, 0), (QStringList{"아크미", "편집기", "acme", "Editor", "1.0", "Editor.app", "Editor.app", "1000"}));
    // A freshly loaded list has nothing to save.
    EXPECT_FALSE(editor.saveButtonWidget()->isEnabled());

    // An edit in place enables saving; a pasted tab becomes a space.
    ASSERT_TRUE(editor.resultArray()->setData(editor.resultArray()->index(1, 1), QStringLiteral("Caf\u00e9\tPro"), Qt::EditRole));
    EXPECT_TRUE(editor.saveButtonWidget()->isEnabled());

    // The form refuses an empty executable name, then adds a new entry.
    dialogs.expectModalWindow(QStringLiteral("PXUserDefineWindowController"), [](QWidget* form) {
        // Confirming with the fields empty raises the alert and leaves the form open, so the
        // cancel click is needed to end it.
        platform::ui::clickChild(form, QStringLiteral("confirmButton"));
        platform::ui::clickChild(form, QStringLiteral("cancelButton"));
        return platform::ui::kModalResponseCancel;
    });
    // Queued after the form because the alert appears from inside it, once the form is already
    // running.
    dialogs.expectAlert({.message = "'실행파일명'은 반드시 입력해야합니다.", .buttons = QStringList{"확인"},
                         .style = platform::ui::AlertStyle::Critical});
    editor.addButton();
    EXPECT_EQ(editor.resultArray()->rowCount(), 2);
    // The empty last value leaves the price blank; the saved row further down shows that it stays
    // blank and does not become "-".
    expectForm({"사내", "도구 \u00c5", "우리", "Tool", "3.1", "Tool.app", "Tool", ""});
    editor.addButton();
    ASSERT_EQ(editor.resultArray()->rowCount(), 3);

    // A header click sorts the list itself: product descending.
    editor.table()->sortByColumn(3, Qt::DescendingOrder);
    // Descending by product the three rows are Viewer, Tool, Editor, and this is also the order in
    // which they are saved.
    EXPECT_EQ(editor.resultArray()->rowAt(0).value(QStringLiteral("product")), QStringLiteral("Viewer"));
    editor.saveButton();
    EXPECT_FALSE(editor.saveButtonWidget()->isEnabled());
    // The one message is the refusal of the empty executable name; a successful save shows none,
    // and the forms are not counted.
    EXPECT_TRUE(dialogs.shownMessages().size() == 1);

    const QStringList rows = savedRows();
    ASSERT_EQ(rows.size(), 3);
    // Saving renumbers from 4000000 in list order, so the loaded number 18 is gone. The accent is
    // folded and the pasted tab is a space, while the seven columns the editor does not show come
    // back unchanged.
    EXPECT_EQ(rows[0], QStringLiteral("4000000\tZeta\tViewer\t2.0\tViewer.app\tViewer.app\tzeta\tCafe Pro\t-\t1\tG1\tg\t1\t-\t77\tabc"));
    // An entry made in the form has no hidden columns to carry over, so the last seven are written
    // as "-".
    EXPECT_EQ(rows[1], QStringLiteral("4000001\t사내\tTool\t3.1\tTool.app\tTool\t우리\t도구 A\t\t-\t-\t-\t-\t-\t-\t-"));
    EXPECT_EQ(rows[2], QStringLiteral("4000002\t아크미\tEditor\t1.0\tEditor.app\tEditor.app\tacme\t편집기\t1000\t2\tG7\t그룹\t3\t"
                                      "/Applications/Editor.app\t12345\tda39a3ee5e6b4b0d3255bfef95601890afd80709"));

    // Reopened: the saved order and values.
    Editor again;
    ASSERT_EQ(again.resultArray()->rowCount(), 3);
    EXPECT_EQ(values(again, 0), (QStringList{"Zeta", "Cafe Pro", "zeta", "Viewer", "2.0", "Viewer.app", "Viewer.app", "-"}));
    EXPECT_EQ(values(again, 1), (QStringList{"사내", "도구 A", "우리", "Tool", "3.1", "Tool.app", "Tool", ""}));

    // Deleting needs a selection.
    dialogs.expectAlert({.message = "삭제 프로그램을 선택해 주십시오.", .style = platform::ui::AlertStyle::Critical});
    again.removeButton();
    again.table()->selectRow(1);
    // With a row selected the same call removes it without asking; row 1 is the Tool entry added
    // through the form.
    again.removeButton();
    EXPECT_EQ(again.resultArray()->rowCount(), 2);
    // A removal counts as an unsaved change, just like an edit.
    EXPECT_TRUE(again.saveButtonWidget()->isEnabled());
}

TEST_F(UserCheckListEditorTest, AChecklistThatDoesNotOpenIsKeptUntilASaveIsConfirmed)
{
    fixtures::writeText(path, "garbage that is no section file");
    const QByteArray before = readBytes(path);
    // Queued before the editor is created, because the constructor loads the file and raises the
    // alert.
    dialogs.expectAlert({.message = "사용자 체크리스트를 열 수 없습니다.", .style = platform::ui::AlertStyle::Critical});
    Editor editor;
    EXPECT_EQ(editor.resultArray()->rowCount(), 0);
    expectForm({"-", "-", "-", "X", "1", "X.app", "X", "-"});
    editor.addButton();

    // The second button is the "no" answer: the save stops, the old bytes stay and the change is
    // still waiting to be saved.
    dialogs.expectAlert({.message = "기존 파일을 덮어쓰시겠습니까?", .answer = platform::ui::kAlertSecondButtonReturn,
                         .buttons = QStringList{"예", "아니오"}});
    editor.saveButton();
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(editor.saveButtonWidget()->isEnabled());

    dialogs.expectAlert("기존 파일을 덮어쓰시겠습니까?");
    editor.saveButton();
    // The number starts at 4000000 again, since nothing was loaded from the unreadable file.
    EXPECT_EQ(savedRows(), QStringList{QStringLiteral("4000000\t-\tX\t1\tX.app\tX\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-")});
    // Now it opens: the next save asks nothing.
    editor.saveButton();
}

TEST_F(UserCheckListEditorTest, AFailedSaveSaysSoAndKeepsTheChanges)
{
    // A folder where the file belongs: it cannot be read, and nothing can replace it.
    fixtures::makeDirs(path);
    dialogs.expectAlert("사용자 체크리스트를 열 수 없습니다.");
    Editor editor;
    expectForm({"-", "-", "-", "X", "1", "X.app", "X", "-"});
    editor.addButton();
    // Two dialogs in a row from one save: the question, answered with yes by default, then the
    // failure once the write does not go through.
    dialogs.expectAlert("기존 파일을 덮어쓰시겠습니까?");
    dialogs.expectAlert({.message = "저장하지 못했습니다.", .style = platform::ui::AlertStyle::Critical});
    editor.saveButton();
    // The button stays enabled after the failure, so the user can try again with the entry still
    // in the list.
    EXPECT_TRUE(editor.saveButtonWidget()->isEnabled());
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(UserCheckListEditorTest, ExportMatchesTheGoldenFileAndReportsFailure)
{
    // Fixes the time before the export, because the file name contains it: 5 March 2024, 09:07:01
    // gives 2024년03월05일09시07분01초.
    platform::FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 1)));
    Editor editor;
    dialogs.expectAlert({.message = "저장할 내용이 없습니다.", .style = platform::ui::AlertStyle::Critical});
    editor.excelSaveButton();

    // Markup characters and both kinds of quotes go into the values, so the golden file also pins
    // how the export writes them.
    expectForm({"A&B <주>", "\"따옴표\" 'x'", "회사", "제품", "1.0", "a.app", "a.app", "1,000"});
    editor.addButton();
    const QString apps = dir.filePath(QStringLiteral("apps"));
    fixtures::writePlists({{apps + "/Tool.app/Contents/Info.plist", false,
                            "{'CFBundleIdentifier': 'com.acme.tool', 'CFBundleShortVersionString': '2.0'}"}});
    dialogs.expectOpenPanel({apps + "/Tool.app"});
    editor.fileSelectButton();
    EXPECT_TRUE(dialogs.shown().last().allowsMultipleSelection);
    EXPECT_EQ(dialogs.shown().last().fileTypes, QStringList{"app"});

    const QString out = dir.filePath(QStringLiteral("내보내기"));
    fixtures::makeDirs(out);
    dialogs.expectOpenPanel({out}, platform::ui::Modality::Sheet);
    editor.excelSaveButton();
    // The folder panel is a sheet, so its outcome is handled before the file is looked for.
    dialogs.settle();
    const QString file = out + QStringLiteral("/사용자 정의 체크리스트_2024년03월05일09시07분01초.xls");
    const QByteArray bytes = readBytes(file);
    ASSERT_GE(bytes.size(), 2) << file.toStdString();
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    QFile golden(QStringLiteral(SCRUTOR_SOURCE_DIR "/tests/agentwin/golden/user-checklist-editor-export.html"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // Skips the two mark bytes and counts 16-bit units: 102 bytes would give 50. The units are
    // read in the machine's own byte order, so this expects a little-endian host.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(golden.readAll()).toStdString());

    // A folder the file cannot be written into: said, nothing left behind.
    const QString notAFolder = dir.filePath(QStringLiteral("plain-file"));
    fixtures::writeText(notAFolder, "x");
    dialogs.expectOpenPanel({notAFolder}, platform::ui::Modality::Sheet);
    dialogs.expectAlert({.message = "저장하지 못했습니다.", .style = platform::ui::AlertStyle::Critical});
    editor.excelSaveButton();
    dialogs.settle();
}

// The application panel takes folders named "*.app" only (with or without an
// Info.plist); a plain folder, a file or a name ending in "/" is skipped with a log
// line and no alert.
TEST_F(UserCheckListEditorTest, ApplicationPanelTakesOnlyApplicationFolders)
{
    const QString apps = dir.filePath(QStringLiteral("apps"));
    fixtures::writePlists({{apps + "/Tool.app/Contents/Info.plist", false, "{'CFBundleIdentifier': 'com.acme.tool'}"}});
    fixtures::makeDirs(apps + QStringLiteral("/Bare.app"));
    fixtures::makeDirs(apps + QStringLiteral("/plain"));
    fixtures::writeText(apps + QStringLiteral("/file.app"), "x");
    Editor editor;
    // One editor serves all the cases, so each case names only the rows it adds.
    struct Case {
        const char* name;
        QStringList chosen;
        QStringList added; // executable names
    };
    const Case cases[] = {
        {"plain folder", {apps + "/plain"}, {}},
        {"name ending in a slash", {apps + "/Tool.app/"}, {}},
        {"file named .app", {apps + "/file.app"}, {}},
        {"missing", {apps + "/Gone.app"}, {}},
        {"bundles among them", {apps + "/plain", apps + "/Tool.app", apps + "/Bare.app"}, {"Tool.app", "Bare.app"}},
    };
    // Rows added by earlier cases; new ones are looked up from this index on.
    int rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps a log line of an earlier case from satisfying this
        // one.
        platform::LogCapture log;
        dialogs.expectOpenPanel(c.chosen);
        editor.fileSelectButton();
        dialogs.settle();
        ASSERT_EQ(editor.resultArray()->rowCount(), rows + c.added.size());
        for (qsizetype i = 0; i < c.added.size(); ++i)
            EXPECT_EQ(editor.resultArray()->rowAt(rows + int(i)).value(QStringLiteral("exe")), c.added[i]);
        // The first four cases add nothing and leave the button disabled; the last adds two rows
        // and enables it.
        EXPECT_EQ(editor.saveButtonWidget()->isEnabled(), rows + c.added.size() > 0);
        // Fewer rows than chosen paths means something was skipped. In the last case three are
        // chosen and two added, so the plain folder must be logged.
        if (c.added.size() < c.chosen.size()) {
            EXPECT_TRUE(log.contains(QStringLiteral("not an application"))) << log.messages().join(u'\n').toStdString();
        }
        rows += int(c.added.size());
    }
    // A bundle without an Info.plist gives "-" where the plist would speak.
    const UserCheckListEntry& bare = editor.resultArray()->rowAt(1);
    EXPECT_EQ(bare.value(QStringLiteral("company")), QStringLiteral("-"));
    EXPECT_EQ(bare.value(QStringLiteral("version")), QStringLiteral("-"));
    EXPECT_TRUE(dialogs.shownMessages().isEmpty());
}

TEST_F(UserCheckListEditorTest, DropsAreWalkedOnTheWorker)
{
    const QString top = dir.filePath(QStringLiteral("drop"));
    // Helper.app lies inside Zed.app and must not turn up as an entry of its own.
    fixtures::writePlists({{top + "/사진/A.app/Contents/Info.plist", false, "{'CFBundleIdentifier': 'kr.co.photo'}"},
                           {top + "/Zed.app/Contents/Helpers/Helper.app/Contents/Info.plist", false, "{}"},
                           {top + "/other/B.app/Contents/Info.plist", false, "{'CFBundleVersion': '9'}"}});
    Editor editor;
    editor.window()->show(); // drops reach shown windows only
    // A drop that carries no file names is accepted and changes nothing.
    {
        QMimeData text;
        text.setText(QStringLiteral("just text"));
        EXPECT_TRUE(dropOn(editor, text));
    }
    EXPECT_FALSE(editor.isWalking());
    EXPECT_EQ(editor.resultArray()->rowCount(), 0);
    EXPECT_FALSE(editor.saveButtonWidget()->isEnabled());

    // File names: a folder, then "/" ends the drop before the next folder.
    {
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(top + "/사진"), QUrl::fromLocalFile(QStringLiteral("/")),
                       QUrl::fromLocalFile(top + "/other")});
        EXPECT_TRUE(dropOn(editor, files));
    }
    // A second drop while the first may still walk: both arrive, in order.
    editor.acceptDrop({top});
    ASSERT_TRUE(waitForWalk(editor));
    QStringList exes;
    for (const UserCheckListEntry& e : editor.resultArray()->rows())
        exes << e.value(QStringLiteral("exe")) + QLatin1Char('/') + e.value(QStringLiteral("company"));
    // The first drop gives only A.app. The second walks its folders in name order: Zed.app, other,
    // 사진. The company is the second part of the identifier, so kr.co.photo gives "co", and a
    // bundle without an identifier gives "-".
    EXPECT_EQ(exes, (QStringList{"A.app/co", "Zed.app/-", "B.app/-", "A.app/co"})) << exes.join(',').toStdString();
    EXPECT_TRUE(editor.saveButtonWidget()->isEnabled());
}

TEST_F(UserCheckListEditorTest, ClosingWhileAWalkRunsStopsAndJoinsIt)
{
    // A wide tree so the walk is still going when the window closes.
    const QString top = dir.filePath(QStringLiteral("wide"));
    // arg replaces both markers, so round 7 makes d7/e/f/X7.app.
    for (int i = 0; i < 300; ++i)
        fixtures::makeDirs(top + QStringLiteral("/d%1/e/f/X%1.app").arg(i));
    for (int round = 0; round < 3; ++round) {
        auto editor = std::make_unique<Editor>();
        // Capturing by reference is fine here, because runModal calls the handler while the editor
        // is still alive.
        dialogs.expectModalWindow(QStringLiteral("PXUserCheckListWindwoControllerWindowController"), [&](QWidget* w) {
            editor->acceptDrop({top});
            // The second drop arrives behind the first, so closing has to deal with both.
            editor->acceptDrop({top});
            platform::ui::clickChild(w, QStringLiteral("closeButton"));
            return platform::ui::kModalResponseOK;
        });
        // The handler's OK is not the result; the close button has already ended the window with
        // Cancel.
        EXPECT_EQ(editor->runModal(), platform::ui::kModalResponseCancel);
        EXPECT_FALSE(editor->isWalking());
        editor.reset(); // joins; posts of the stopped walk never reach the gone window
        // Delivers whatever is still in the event queue, now that the window is gone.
        QCoreApplication::processEvents();
    }
    // Left open, the same drop gives every bundle once per drop.
    Editor editor;
    editor.acceptDrop({top});
    ASSERT_TRUE(waitForWalk(editor));
    EXPECT_EQ(editor.resultArray()->rowCount(), 300);
}

TEST_F(UserCheckListEditorTest, TheEntryPointRunsTheEditorUntilItCloses)
{
    dialogs.expectModalWindow(QStringLiteral("PXUserCheckListWindwoControllerWindowController"), [](QWidget* w) {
        w->close();
        return platform::ui::kModalResponseOK;
    });
    // Closing the window itself gives Cancel as well, the same as the close button.
    EXPECT_EQ(agent::runUserCheckListEditor(nullptr), platform::ui::kModalResponseCancel);
}
