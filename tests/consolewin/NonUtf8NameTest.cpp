// A per-PC result copied from another system keeps a name that is not UTF-8 (CP949
// bytes here). The file pane lists it by its bytes, showing U+FFFD where a byte does
// not decode; it opens, takes part in the whole-folder merge and can be deleted.
#include "ShellTestSupport.h"

#include "data/FileHRF.h"
#include "data/FileTLS.h"
#include "platform/NativeName.h"
#include "support/WindowShots.h"

#include <QTableView>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::ui::kAlertFirstButtonReturn;
using platform::ui::Modality;
using shelltest::Shell;
using shelltest::spinUntil;

// "영업부_김철수.hrf" in CP949.
const QByteArray kCp949Name = QByteArray("\xbf\xb5\xbe\xf7\xba\xce_\xb1\xe8\xc3\xb6\xbc\xf6.hrf");

// The check works on the raw bytes, so it does not depend on the name conversion under test. With
// lstat, a symbolic link would count as existing even if its target were gone.
bool existsNative(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// Three sample results are written and the last is renamed to the CP949 bytes. The tests use two
// forms of that path: `native` holds the bytes for system calls, and `path` is the decoded string
// under which the pane and the tabs know the file.
class NonUtf8Name : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shell.start());
        s = shelltest::settings();
        const QStringList hrfs = shelltest::writeSampleHrfs(s->HRFFolderPath());
        // The third result takes the CP949 name.
        native = QFile::encodeName(s->HRFFolderPath()) + '/' + kCp949Name;
        ASSERT_EQ(::rename(QFile::encodeName(hrfs.at(2)).constData(), native.constData()), 0);
        path = platform::decodeNativeName(native);
        // If the name decoded without escapes, the tests would pass without touching the special
        // case, so the setup insists on escaped bytes.
        ASSERT_TRUE(platform::hasEscapedBytes(path));
        // The files were written and renamed after the shell had started, so the pane has to read
        // the folder again.
        shell.pane()->initFileArr();
    }
    void TearDown() override
    {
        ::unlink(native.constData());
        shell.window()->hide();
        shell.dialogs.settle(100);
        uitest::WidgetTest::TearDown();
    }
    // The row is looked up each time because the position in the list is not fixed; -1 means the
    // file is not listed.
    int row() const { return int(shell.pane()->hrfFileArr().indexOf(path)); }

    Shell shell;
    PXUserDefaults* s = nullptr;
    QByteArray native;
    QString path;
};

TEST_F(NonUtf8Name, IsListedShownAndOpens)
{
    PXFileTabViewController* pane = shell.pane();
    ASSERT_EQ(pane->hrfFileArr().size(), 3);
    ASSERT_GE(row(), 0);
    QAbstractItemModel* model = pane->hrfTableView()->model();
    const QString shown = model->data(model->index(row(), 0)).toString();
    // "\xc3\xb6" inside the CP949 bytes happens to be UTF-8 for "ö": it shows as such.
    const QString bad2(2, QChar(0xFFFD));
    // Traced through the bytes: the six before the underscore give six U+FFFD, then b1 e8 give
    // two, c3 b6 together give the one "ö", and bc f6 give two more before ".hrf". This is only
    // the text shown; the real path still carries the bytes.
    EXPECT_EQ(shown, QString(6, QChar(0xFFFD)) + QLatin1Char('_') + bad2 + QChar(0xF6) + bad2 + QStringLiteral(".hrf"));

    pane->hrfTableView()->selectRow(row());
    pane->doubleClickOnHRFTable();
    ASSERT_TRUE(shell.waitForTabs(1));
    windowshots::showAndSave(shell.window(), "console-non-utf8-name");
    // The tab is found under the same escaped path that the pane lists, so the string must stay
    // identical from the list to the tab.
    auto* form = qobject_cast<PXHRFFormViewController*>(shell.tabs()->formForKey(path));
    ASSERT_NE(form, nullptr);
    // The form loads its file after the tab has appeared, so hrf() is looked at only once loading
    // is over.
    ASSERT_TRUE(shelltest::waitForLoad(form));
    ASSERT_NE(form->hrf(), nullptr) << "the file was read by its bytes";
    EXPECT_GT(form->hrf()->m_pUserInfo.getCount(), 0u);
    EXPECT_EQ(shell.dialogs.shownMessages(), QStringList());
}

TEST_F(NonUtf8Name, TheWholeFolderMergeTakesIt)
{
    const QString savePath = s->TLSFolderPath() + QStringLiteral("/all.tls");
    platform::ui::ExpectedAlert yes = shelltest::consoleAlert(
        QStringLiteral("HRF 파일을 전체 취합하시겠습니까?\n('예' 를 선택하시면 전체 취합됩니다.)"), kAlertFirstButtonReturn,
        QStringList{QStringLiteral("예"), QStringLiteral("아니요")});
    int ended = 0;
    QObject::connect(shell.app.get(), &PXAppDelegate::mergeEnded, [&ended] { ++ended; });
    // The question and the save panel are both queued before the menu is triggered, as they follow
    // one another within the same command.
    shell.dialogs.expectAlert(yes).expectSavePanel(savePath, Modality::Sheet);
    shell.window()->mergeAllMenu->trigger();
    shell.dialogs.settle();
    // The merge may still be running when the dialogs are done, so the test waits for mergeEnded
    // before it opens the saved file.
    ASSERT_TRUE(spinUntil([&] { return ended >= 1; }));
    shell.dialogs.settle();
    FileTLS merged;
    ASSERT_TRUE(merged.openWithFileName(savePath, true));
    // The count is read back from the file on disk. A merge that skipped the renamed result would
    // give 2.
    EXPECT_EQ(merged.m_pUserInfo.getCount(), 3u) << "all three results merged, the CP949-named one too";
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
}

TEST_F(NonUtf8Name, CanBeDeleted)
{
    PXFileTabViewController* pane = shell.pane();
    ASSERT_GE(row(), 0);
    pane->hrfTableView()->selectRow(row());
    pane->prepareMenu(pane->hrfTableView(), row());
    shell.dialogs.expectAlert(QStringLiteral("Scrutor"), kAlertFirstButtonReturn);
    pane->removeFile();
    // The bytes are checked on disk and the list separately, since removing just the row would
    // leave the file behind.
    EXPECT_FALSE(existsNative(native));
    EXPECT_EQ(pane->hrfFileArr().size(), 2);
    EXPECT_EQ(row(), -1);
}

} // namespace
