// Merging through the running console: the save panel, the progress strip and its
// "%d / %d" label, the merged list opened in a tab, cancelling, one merge at a time,
// unreadable per-PC results named to the user, and a merged list that may not take
// the place of an open tab.
#include "ShellTestSupport.h"

#include "console/TlsDocument.h"
#include "data/FileTLS.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTableView>
#include <QProgressBar>
#include <QPushButton>

#include <condition_variable>
#include <unistd.h>
#include <mutex>

namespace {

using platform::ui::ExpectedAlert;
using platform::ui::kAlertFirstButtonReturn;
using platform::ui::kAlertSecondButtonReturn;
using platform::ui::Modality;
using shelltest::Shell;
using shelltest::spinUntil;

// The expected message sheet, answered with its first button. The button titles are left open
// (nullopt); Modality::Sheet is named here, while the tests that call consoleAlert for questions
// leave the modality at its default.
ExpectedAlert sheetTelling(const QString& text)
{
    return shelltest::consoleAlert(text, platform::ui::kAlertFirstButtonReturn, std::nullopt, Modality::Sheet);
}

// Holds a merge before its first file until released or cancelled.
class Gate {
public:
    // Blocks the caller until open() is called or `tls` is cancelled. The wait is bounded: 6000
    // rounds of 5 ms, about 30 seconds, after which the merge goes on anyway, so a forgotten gate
    // slows a test but can't hang it for good. wait_for gives the mutex up while it sleeps, which
    // is what lets open() in.
    void wait(const FileTLS& tls)
    {
        std::unique_lock lock(m_mutex);
        // A cancel sets only the merged list's flag: look at it every few milliseconds.
        for (int i = 0; i < 6000 && !(m_open || tls.isCanceled()); ++i)
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    // Stays open once opened: nothing sets m_open back, so a merge that reaches the gate later
    // passes at once, and it doesn't matter whether open() or wait() comes first.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// A started console with sample per-PC results in its folder. Tests that look at a running merge,
// or that must queue an alert raised at its end, call holdMerges() first, then mergeFromPane(),
// then gate.open() and waitForEnd().
class ConsoleMergeWindow : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shell.start());
        s = shelltest::settings();
        hrfs = shelltest::writeSampleHrfs(s->HRFFolderPath());
        // The samples were written after the console had started, so the pane has to list its
        // folders afresh.
        shell.pane()->initFileArr();
        QFile::remove(s->packageFilePath());
        connect();
    }
    void TearDown() override
    {
        // Opened before anything else: a test that stopped at a failed ASSERT may have left a
        // merge held, and the hook uses this fixture's gate, which must still be alive when it
        // does.
        gate.open();
        shell.window()->hide();
        shell.dialogs.settle(100);
        uitest::WidgetTest::TearDown();
    }
    void connect()
    {
        // valueChanged comes only when the value differs from the last one, so `values` holds the
        // steps without immediate repeats.
        QObject::connect(shell.window()->progressIndicator, &QProgressBar::valueChanged,
                         [this](int v) { values.append(v); });
        QObject::connect(shell.app.get(), &PXAppDelegate::mergeEnded, [this] { ++ended; });
    }
    // Starts a merge of `files` from the file pane's menu into `savePath`.
    void mergeFromPane(const QStringList& files, const QString& savePath)
    {
        // The panel's answer is queued before the request that brings the panel up. Unless
        // holdMerges() was called, the merge may already have ended when this returns.
        shell.dialogs.expectSavePanel(savePath, Modality::Sheet);
        shell.app->fileTabViewController_mergeFiles(shell.pane(), files, true);
        shell.dialogs.settle();
    }
    // `count` is the total since the test began, not the number still to come: a wait for a second
    // merge in the same test needs 2, as 1 would return at once.
    bool waitForEnd(int count = 1)
    {
        return spinUntil([&] { return ended >= count; });
    }
    // Must come before the merge is started, since the hook runs ahead of its first file.
    // Cancelling releases a held merge just as gate.open() does.
    void holdMerges()
    {
        shell.app->merge().setBeforeMergeForTesting([this](const FileTLS& tls) { gate.wait(tls); });
    }

    Shell shell;
    PXUserDefaults* s = nullptr;
    QStringList hrfs;
    QList<int> values;
    // Merges ended so far, cancelled and failed ones included.
    int ended = 0;
    Gate gate;
};

TEST_F(ConsoleMergeWindow, ThreeResultsMergeIntoATabWithTheStripCounting)
{
    const QString savePath = s->TLSFolderPath() + QStringLiteral("/three.tls");
    // Without the hold the merge could be over before the running state is checked below.
    holdMerges();
    mergeFromPane(hrfs, savePath);
    const platform::ui::ShownDialog panel = shell.dialogs.shown().last();
    EXPECT_EQ(panel.directory, s->TLSFolderPath());
    EXPECT_EQ(panel.fileTypes, QStringList{QStringLiteral("tls")});
    EXPECT_TRUE(panel.fileName.endsWith(QStringLiteral("_mac")));
    // The stamp follows the running clock, so only its shape is checked: 8 + 1 + 6 characters and
    // "_mac", 19 in all.
    EXPECT_EQ(panel.fileName.size(), QStringLiteral("yyyyMMdd_HHmmss_mac").size());
    EXPECT_TRUE(shell.app->isMerging());
    EXPECT_TRUE(shell.window()->progressBaseView->isVisible());
    EXPECT_FALSE(shell.window()->saveItem->isEnabled());
    gate.open();
    ASSERT_TRUE(waitForEnd());
    // Three files give the steps 0, 1 and 2, and the end sets 100. The label isn't moved on by
    // that last step and keeps "2 / 3".
    EXPECT_EQ(values, (QList<int>{0, 1, 2, 100}));
    EXPECT_EQ(shell.window()->progressLabel->text(), QStringLiteral("2 / 3"));
    EXPECT_FALSE(shell.window()->progressBaseView->isVisible());
    EXPECT_FALSE(shell.app->isMerging());
    EXPECT_FALSE(shell.app->hasMerge());
    // The tab may open a little after mergeEnded, so it is waited for separately.
    ASSERT_TRUE(shell.waitForTabs(1));
    EXPECT_EQ(shell.tabs()->keys(), QStringList{savePath});
    FileTLS merged;
    ASSERT_TRUE(merged.openWithFileName(savePath, true));
    EXPECT_EQ(merged.m_pUserInfo.getCount(), 3u);
    EXPECT_EQ(shell.pane()->tlsFileArr(), QStringList{savePath});
}

TEST_F(ConsoleMergeWindow, TheMergedListIsShownFromTheMergeNotReadBack)
{
    const QString savePath = s->TLSFolderPath() + QStringLiteral("/shown.tls");
    // The file is moved away the moment the merge has ended: a form that read it back
    // would find nothing there. Connected before the merge starts, which may end
    // while the save panel is being answered.
    const QString moved = savePath + QStringLiteral(".moved");
    QObject::connect(shell.app.get(), &PXAppDelegate::mergeEnded, [&] { QFile::rename(savePath, moved); });
    mergeFromPane(hrfs, savePath);
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(shell.waitForTabs(1));
    auto* form = qobject_cast<PXTLSFormViewController*>(shell.tabs()->formForKey(savePath));
    ASSERT_TRUE(form);
    ASSERT_TRUE(shelltest::waitForLoad(form));
    ASSERT_TRUE(form->document()) << "the form read the file back";
    EXPECT_GT(form->BaseTableView()->model()->rowCount(), 0);
    EXPECT_EQ(form->document()->userInfo().size(), 3);
    EXPECT_FALSE(form->isNewFile());
    EXPECT_EQ(form->filePath(), savePath);
    // Shows that the rename really took place; otherwise a form reading the file back would have
    // passed too.
    EXPECT_TRUE(QFileInfo::exists(moved));
}

TEST_F(ConsoleMergeWindow, CancellingLeavesNoMergedListAndBringsTheSaveItemsBack)
{
    holdMerges();
    const QString savePath = s->TLSFolderPath() + QStringLiteral("/cancelled.tls");
    mergeFromPane(hrfs, savePath);
    ASSERT_TRUE(shell.app->isMerging());
    // The gate stays shut here: the held merge gets away only because Gate::wait looks at the
    // cancelled flag.
    shell.window()->cancelButton->click();
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(QFile::exists(savePath));
    // Gives a tab opening that might still be queued its chance, so that the empty list below
    // means something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shell.tabs()->keys().isEmpty());
    EXPECT_TRUE(shell.window()->saveItem->isEnabled());
    EXPECT_TRUE(shell.window()->SaveMenu->isEnabled());
    EXPECT_TRUE(shell.window()->SaveAsMenu->isEnabled());
    EXPECT_EQ(PXMainWindow::itemImage(shell.window()->saveItem), QStringLiteral("03_sv_02_pu"));
    EXPECT_FALSE(shell.window()->progressBaseView->isVisible());
}

TEST_F(ConsoleMergeWindow, MergeAllAsksFirstAndTakesTheWholeFolder)
{
    const ExpectedAlert question =
        shelltest::consoleAlert(QStringLiteral("HRF 파일을 전체 취합하시겠습니까?\n('예' 를 선택하시면 전체 취합됩니다.)"),
                                kAlertSecondButtonReturn, QStringList{QStringLiteral("예"), QStringLiteral("아니요")});
    shell.dialogs.expectAlert(question);
    shell.window()->mergeAllMenu->trigger();
    shell.dialogs.settle();
    EXPECT_EQ(shell.dialogs.shown().size(), 1) << "no panel after 아니요";

    // The same question, answered with the first button this time.
    ExpectedAlert yes = question;
    yes.answer = kAlertFirstButtonReturn;
    const QString savePath = s->TLSFolderPath() + QStringLiteral("/all.tls");
    shell.dialogs.expectAlert(yes).expectSavePanel(savePath, Modality::Sheet);
    shell.window()->mergeAllMenu->trigger();
    shell.dialogs.settle();
    ASSERT_TRUE(waitForEnd());
    FileTLS merged;
    ASSERT_TRUE(merged.openWithFileName(savePath, true));
    EXPECT_EQ(merged.m_pUserInfo.getCount(), 3u);

    // An empty folder: nothing happens after "예".
    for (const QString& h : hrfs)
        QFile::remove(h);
    shell.dialogs.expectAlert(yes);
    shell.window()->mergeAllMenu->trigger();
    shell.dialogs.settle();
    // The question was asked and used up; no save panel was queued, as none should follow for an
    // empty folder.
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
    EXPECT_FALSE(shell.app->isMerging());
}

TEST_F(ConsoleMergeWindow, ASecondRequestWhileOneRunsIsRefusedAndSaid)
{
    holdMerges();
    const QString first = s->TLSFolderPath() + QStringLiteral("/first.tls");
    mergeFromPane(hrfs, first);
    ASSERT_TRUE(shell.app->isMerging());
    shell.dialogs.expectAlert(sheetTelling(QStringLiteral("진행중인 프로세스가 있습니다.")));
    shell.app->fileTabViewController_mergeFiles(shell.pane(), hrfs, true);
    shell.dialogs.expectAlert(sheetTelling(QStringLiteral("진행중인 프로세스가 있습니다.")));
    // The refusal comes in place of the whole-folder question, which is not asked while a merge
    // runs.
    shell.app->allMergeHRFfiles();
    shell.dialogs.settle();
    gate.open();
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_EQ(ended, 1);
    // The first merge's save panel and the two refusals.
    EXPECT_EQ(shell.dialogs.shown().size(), 3);
}

TEST_F(ConsoleMergeWindow, AnUnreadableResultIsNamedAndTheRestMerged)
{
    QFile broken(s->HRFFolderPath() + QStringLiteral("/broken.hrf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("garbage");
    broken.close();
    const QString savePath = s->TLSFolderPath() + QStringLiteral("/partial.tls");
    holdMerges();
    // The broken file stands between two good ones, so the merge has to carry on past it: two of
    // the three end up in the list.
    mergeFromPane({hrfs.at(0), broken.fileName(), hrfs.at(1)}, savePath);
    // Queued while the merge is held, because the alert comes up as soon as the merge finishes.
    shell.dialogs.expectAlert(sheetTelling(QStringLiteral("결과 파일을 열 수 없습니다.\nbroken.hrf")));
    gate.open();
    ASSERT_TRUE(waitForEnd());
    shell.dialogs.settle();
    ASSERT_TRUE(shell.waitForTabs(1));
    FileTLS merged;
    ASSERT_TRUE(merged.openWithFileName(savePath, true));
    EXPECT_EQ(merged.m_pUserInfo.getCount(), 2u);
}

TEST_F(ConsoleMergeWindow, NothingReadableWritesNothingAndSaysSo)
{
    // Neither file is ever created. The message names them in the order given, by file name alone,
    // and adds that nothing was saved.
    const QStringList gone{s->HRFFolderPath() + QStringLiteral("/gone1.hrf"), s->HRFFolderPath() + QStringLiteral("/gone2.hrf")};
    const QString savePath = s->TLSFolderPath() + QStringLiteral("/none.tls");
    holdMerges();
    mergeFromPane(gone, savePath);
    shell.dialogs.expectAlert(sheetTelling(
        QStringLiteral("결과 파일을 열 수 없습니다.\ngone1.hrf\ngone2.hrf\n\n취합 결과를 저장하지 않았습니다.")));
    gate.open();
    ASSERT_TRUE(waitForEnd());
    shell.dialogs.settle();
    EXPECT_FALSE(QFile::exists(savePath));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shell.tabs()->keys().isEmpty());
}

TEST_F(ConsoleMergeWindow, AMergedListThatCannotBeWrittenIsReportedWithItsPath)
{
    // The folders in this path don't exist, so the merge itself succeeds and only the writing
    // fails. This message carries the full path.
    const QString savePath = s->TLSFolderPath() + QStringLiteral("/missing/folder/x.tls");
    holdMerges();
    mergeFromPane(hrfs, savePath);
    shell.dialogs.expectAlert(sheetTelling(QStringLiteral("결과 파일을 저장하지 못했습니다.\n") + savePath));
    gate.open();
    ASSERT_TRUE(waitForEnd());
    shell.dialogs.settle();
    EXPECT_TRUE(shell.tabs()->keys().isEmpty());
}

TEST_F(ConsoleMergeWindow, AMergedListMayNotReplaceAnOpenTab)
{
    const QString open = s->TLSFolderPath() + QStringLiteral("/open.tls");
    ASSERT_TRUE(shell.open(open));
    const QByteArray before = shelltest::readBytes(open);
    const ExpectedAlert refused =
        shelltest::consoleAlert(QStringLiteral("다른 탭에 열려 있는 파일에는 저장할 수 없습니다.\n") + open);
    // The refusal comes after the panel, once the name is known, and before any merge starts; the
    // open file's bytes must stay as they were.
    shell.dialogs.expectSavePanel(open, Modality::Sheet).expectAlert(refused);
    shell.app->fileTabViewController_mergeFiles(shell.pane(), hrfs, true);
    shell.dialogs.settle();
    EXPECT_FALSE(shell.app->isMerging());
    EXPECT_EQ(shelltest::readBytes(open), before);
}

// The proposed name may hold a link that leads nowhere (into someone else's folder): the
// panel takes it for a free name, so the console asks before replacing it, and the merged
// list then replaces the link itself; nothing is ever written where it leads.
TEST_F(ConsoleMergeWindow, ADanglingLinkAtTheChosenNameIsAskedAboutAndNeverFollowed)
{
    const QString decoyFolder = QFileInfo(s->TLSFolderPath()).absolutePath() + QStringLiteral("/decoy");
    ASSERT_TRUE(QDir().mkpath(decoyFolder));
    // "Not replaced" goes first, so `ended` is still 0 when it is checked and the second round can
    // wait for 1. Each round has a name of its own, as symlink() fails on one that exists.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "not replaced");
        const QString name = replace ? QStringLiteral("yes_mac.tls") : QStringLiteral("no_mac.tls");
        const QString savePath = s->TLSFolderPath() + u'/' + name;
        ASSERT_EQ(::symlink(QFile::encodeName(decoyFolder + QStringLiteral("/planted.tls")).constData(),
                            QFile::encodeName(savePath).constData()),
                  0);
        shell.dialogs.expectSavePanel(savePath, Modality::Sheet)
            .expectSheet(name + QStringLiteral("\n\n파일이 이미 존재합니다.\n덮어쓰시겠습니까?"),
                         replace ? kAlertFirstButtonReturn : kAlertSecondButtonReturn);
        shell.app->fileTabViewController_mergeFiles(shell.pane(), hrfs, true);
        shell.dialogs.settle();
        if (replace) {
            ASSERT_TRUE(waitForEnd());
            FileTLS merged;
            ASSERT_TRUE(merged.openWithFileName(savePath, true));
            EXPECT_EQ(merged.m_pUserInfo.getCount(), 3u);
        } else {
            EXPECT_FALSE(shell.app->isMerging());
            EXPECT_EQ(ended, 0);
        }
        // isSymLink looks at the link itself, where an existence check would follow it and find
        // nothing. Declined, the link is still there; replaced, an ordinary file has taken its
        // place.
        EXPECT_EQ(QFileInfo(savePath).isSymLink(), !replace);
        // Hidden entries are listed too, so a temporary file left in the link's target folder
        // would also be noticed.
        EXPECT_TRUE(QDir(decoyFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << "nothing was written where the link leads";
    }
}

} // namespace
