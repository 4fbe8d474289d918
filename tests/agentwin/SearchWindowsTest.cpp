// The file search and application-list test windows with their workers: the alerts,
// a search to its end, stop then restart at once, and closing while a worker runs.
// Volumes come from fake sources over fixture folders.
#include "agent/windows/PXAppScrutorController.h"
#include "agent/windows/PXFileSearchModel.h"
#include "agent/windows/PXFileSearchWindowController.h"
#include "agent/windows/ToolWindows.h"
#include "data/PXUserDefaults.h"
#include "platform/ui/ListTableModel.h"
#include "platform/ui/ScriptedDialogService.h"
#include "agent/FakeVolumes.h"
#include "support/Fixtures.h"
#include "ui/WidgetTestSupport.h"
#include "support/TestTime.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QTableView>
#include <QUrl>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::ui::ScriptedDialogService;

namespace {

class SearchWindowsTest : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
        settings->removeObjectForKey(QStringLiteral("selectedFolderInfo"));
        settings->removeObjectForKey(QStringLiteral("detailSearch"));
        root = dir.path() + QStringLiteral("/vol");
        fixtures::makeDirs(root);
        disks.add(root, QStringLiteral("ext4"), {false, true, false}, QStringLiteral("디스크"));
    }

    std::unique_ptr<PXInputUserInfoController> volumes(bool ticked = true)
    {
        auto info = std::make_unique<PXInputUserInfoController>(QStringLiteral("pc"));
        for (unsigned long i = 0; i < info->countOfVolumes(); ++i)
            info->setSelectVolume(ticked, i);
        return info;
    }

    // Many files in many folders, so that a walk lasts long enough to be interrupted.
    void manyFiles(int folders, int perFolder)
    {
        for (int f = 0; f < folders; ++f)
            for (int i = 0; i < perFolder; ++i)
                fixtures::writeFile(QStringLiteral("%1/d%2/f%3.txt").arg(root).arg(f, 3, 10, QLatin1Char('0')).arg(i), 0);
    }

    // A "*" search over many files, asked to stop as soon as it has started (after its
    // first rows reached the list when `firstRows`); answers the rows shown at the stop.
    QStringList startAndStop(PXFileSearchWindowController& w, ScriptedDialogService& scripted, bool firstRows)
    {
        w.show();
        w.findChild<QLineEdit*>(QStringLiteral("inputTextField"))->setText(QStringLiteral("*"));
        scripted.expectSheet(QStringLiteral("검색이 완료되었습니다."));
        w.search();
        // A fast machine may finish the walk before its first rows are shown: then there
        // is nothing left to stop.
        if (firstRows)
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.results()->rowCount() > 0 || !w.isSearching(); }, testtime::guardMs(60000)));
        const QStringList shown = w.results()->rows();
        if (w.isSearching())
            w.search();
        EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("searchBtn"))->text(), QStringLiteral("검색"));
        return shown;
    }

    QTemporaryDir dir;
    QString root;
    inspecttest::FakeVolumes disks;
};

void type(QWidget& window, const QString& text)
{
    window.findChild<QLineEdit*>(QStringLiteral("inputTextField"))->setText(text);
}

QString buttonTitle(QWidget& window)
{
    return window.findChild<QPushButton*>(QStringLiteral("searchBtn"))->text();
}

} // namespace

TEST_F(SearchWindowsTest, FileSearchAsksForTextAndVolumeFirst)
{
    ScriptedDialogService scripted;
    PXFileSearchWindowController w(volumes(false));
    w.show();
    scripted.expectSheet(QStringLiteral("검색할 파일명을 입력해 주세요."));
    w.search();
    type(w, QStringLiteral("*"));
    scripted.expectSheet(QStringLiteral("검색할 디스크를 선택해 주세요."));
    w.search();
    scripted.settle();
    EXPECT_FALSE(w.isSearching());
    EXPECT_FALSE(w.workerRunning());
    w.close();
}

TEST_F(SearchWindowsTest, FileSearchListsMatchesAndReportsTheEnd)
{
    fixtures::writeFile(root + QStringLiteral("/Notes.txt"), 1500);
    fixtures::writeFile(root + QStringLiteral("/sub/보고서.TXT"), 10);
    fixtures::writeFile(root + QStringLiteral("/sub/other.dat"), 10);
    ScriptedDialogService scripted;
    PXFileSearchWindowController w(volumes());
    w.show();
    type(w, QStringLiteral("*.TXT"));
    QSignalSpy ended(&w, &PXFileSearchWindowController::searchEnded);
    scripted.expectSheet(QStringLiteral("검색이 완료되었습니다."));
    w.search();
    EXPECT_EQ(buttonTitle(w), QStringLiteral("검색 중지"));
    ASSERT_TRUE(ended.wait(testtime::guardMs(60000)));
    scripted.settle();
    EXPECT_EQ(ended.first().first().toBool(), true);
    EXPECT_EQ(w.results()->rows(), (QStringList{root + QStringLiteral("/Notes.txt"), root + QStringLiteral("/sub/보고서.TXT")}));
    EXPECT_EQ(w.results()->data(w.results()->index(0, 1)).toString(), QStringLiteral("1.50KB"));
    EXPECT_EQ(buttonTitle(w), QStringLiteral("검색"));
    EXPECT_EQ(w.findChild<QProgressBar*>(QStringLiteral("progressBar"))->value(), 1000);
    EXPECT_FALSE(w.isSearching());
    w.close();
}

TEST_F(SearchWindowsTest, FileSearchStopThenRestartFillsTheListOnce)
{
    manyFiles(40, 50);
    ScriptedDialogService scripted;
    PXFileSearchWindowController w(volumes());
    QSignalSpy ended(&w, &PXFileSearchWindowController::searchEnded);
    startAndStop(w, scripted, false);
    w.search(); // start again at once, the first worker perhaps still running
    ASSERT_TRUE(ended.wait(testtime::guardMs(60000)));
    scripted.settle();
    EXPECT_EQ(ended.size(), 1);
    const QStringList paths = w.results()->rows();
    EXPECT_EQ(paths.size(), 40 + 40 * 50);
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), paths.size()) << "a stale worker added rows";
    w.close();
}

TEST_F(SearchWindowsTest, FileSearchStoppedEndsWithTheAlertAndKeepsPartialResults)
{
    manyFiles(60, 50);
    ScriptedDialogService scripted;
    PXFileSearchWindowController w(volumes());
    QSignalSpy ended(&w, &PXFileSearchWindowController::searchEnded);
    const QStringList shown = startAndStop(w, scripted, true);
    ASSERT_FALSE(shown.isEmpty());
    if (ended.isEmpty()) // unless it ended while its first rows were awaited
        ASSERT_TRUE(ended.wait(testtime::guardMs(60000)));
    ASSERT_EQ(ended.size(), 1);
    scripted.settle();
    // The rows listed before the stop stay, in their places; a stopped walk lists no
    // entry twice and never more than the tree holds.
    const QStringList rows = w.results()->rows();
    EXPECT_EQ(rows.mid(0, shown.size()), shown);
    EXPECT_LE(rows.size(), 60 + 60 * 50);
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), rows.size());
    // The end is the worker's last post: its thread returns just after it.
    EXPECT_TRUE(testtime::spinUntil([&] { return !w.workerRunning(); }));
    EXPECT_FALSE(w.isSearching());
    w.close();
}

TEST_F(SearchWindowsTest, FileSearchDoesNotEnterAnotherVolumeMountedInsideTheTickedOne)
{
    // The mount table (a fake one here) says a second volume is mounted inside the first:
    // its mount point is listed, what lies below it is not, unless it is ticked itself.
    fixtures::writeFile(root + QStringLiteral("/top.txt"), 1);
    fixtures::writeFile(root + QStringLiteral("/inner/below.txt"), 1);
    disks.add(root + QStringLiteral("/inner"), QStringLiteral("ext4"), {false, true, false}, QStringLiteral("안쪽"));
    for (const bool innerTicked : {false, true}) {
        SCOPED_TRACE(innerTicked ? "inner volume ticked too" : "outer volume only");
        ScriptedDialogService scripted;
        auto info = volumes(false);
        ASSERT_EQ(info->countOfVolumes(), 2ul);
        for (unsigned long i = 0; i < info->countOfVolumes(); ++i)
            info->setSelectVolume(info->volumePathStringWithIndex(i) == root || innerTicked, i);
        PXFileSearchWindowController w(std::move(info));
        w.show();
        type(w, QStringLiteral("*"));
        QSignalSpy ended(&w, &PXFileSearchWindowController::searchEnded);
        scripted.expectSheet(QStringLiteral("검색이 완료되었습니다."));
        w.search();
        ASSERT_TRUE(ended.wait(testtime::guardMs(60000)));
        scripted.settle();
        QStringList expected{root + QStringLiteral("/inner"), root + QStringLiteral("/top.txt")};
        if (innerTicked)
            expected << root + QStringLiteral("/inner/below.txt");
        EXPECT_EQ(w.results()->rows(), expected);
        w.close();
    }
}

TEST_F(SearchWindowsTest, PseudoProgressClimbsToNinetyFivePercentAndWaits)
{
    PXFileSearchWindowController w(volumes());
    auto* bar = w.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    // The bar shows the counter before each step: 0, then 1, then up by 5 to 901, then
    // up by 1 to 950, where it stays (230 ticks of half a second: about two minutes).
    QList<int> shown;
    for (int tick = 0; tick < 300; ++tick) {
        w.progressing();
        shown << bar->value();
    }
    const struct {
        int tick;
        int value;
    } cases[] = {{0, 0}, {1, 1}, {2, 6}, {180, 896}, {181, 901}, {182, 902}, {229, 949}, {230, 950}, {299, 950}};
    for (const auto& c : cases)
        EXPECT_EQ(shown.at(c.tick), c.value) << "tick " << c.tick;
    EXPECT_EQ(bar->maximum(), 1000);
}

namespace {

// Stands in for the desktop's file manager.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

TEST_F(SearchWindowsTest, FileSearchSortsTheListItselfByNameSizeOrPath)
{
    const QStringList paths{root + QStringLiteral("/b/zeta"), root + QStringLiteral("/a/Beta"),
                            root + QStringLiteral("/c/alpha"), root + QStringLiteral("/a/gone")};
    fixtures::writeFile(paths[0], 5);
    fixtures::writeFile(paths[1], 700);
    fixtures::writeFile(paths[2], 60);
    PXFileSearchWindowController w(volumes());
    w.results()->setRows(paths);
    const auto order = [&](std::initializer_list<int> indexes) {
        QStringList out;
        for (int i : indexes)
            out << paths[i];
        return out;
    };
    const struct {
        int column;
        Qt::SortOrder order;
        QStringList expected;
    } cases[] = {
        {0, Qt::AscendingOrder, order({1, 2, 3, 0})},  // with case: "Beta" before "alpha"
        {0, Qt::DescendingOrder, order({0, 3, 2, 1})},
        {1, Qt::AscendingOrder, order({3, 0, 2, 1})},  // numerically; the missing file first
        {1, Qt::DescendingOrder, order({1, 2, 0, 3})},
        {2, Qt::AscendingOrder, order({1, 3, 0, 2})},
    };
    for (const auto& c : cases) {
        // The order is found on a worker: the window goes on meanwhile.
        w.results()->sort(c.column, c.order);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.results()->isSorting(); }, testtime::guardMs(30000)));
        EXPECT_EQ(w.results()->rows(), c.expected) << c.column;
    }
    EXPECT_EQ(w.results()->data(w.results()->index(0, 1)).toString(), QStringLiteral("700Byte"));
}

// Names that are not UTF-8 show with U+FFFD, in the table and the export, while their
// sizes and reveal use the bytes the file system holds.
TEST_F(SearchWindowsTest, NamesThatAreNotUtf8KeepTheirBytesForSizeAndReveal)
{
    const QByteArray folder = QFile::encodeName(root) + "/caf\xe9 folder";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QByteArray file = folder + "/na\xefve \xff.txt";
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, QByteArray(1500, 'x').constData(), 1500), 1500);
    ::close(fd);

    ScriptedDialogService scripted;
    PXFileSearchWindowController w(volumes());
    w.show();
    type(w, QStringLiteral("*.txt"));
    QSignalSpy ended(&w, &PXFileSearchWindowController::searchEnded);
    scripted.expectSheet(QStringLiteral("검색이 완료되었습니다."));
    w.search();
    ASSERT_TRUE(ended.wait(testtime::guardMs(60000)));
    scripted.settle();
    ASSERT_EQ(w.results()->rowCount(), 1);
    const QChar odd(QChar::ReplacementCharacter);
    EXPECT_EQ(w.results()->data(w.results()->index(0, 0)).toString(), QStringLiteral("na%1ve %1.txt").arg(odd));
    EXPECT_EQ(w.results()->data(w.results()->index(0, 1)).toString(), QStringLiteral("1.50KB"));
    EXPECT_EQ(w.results()->data(w.results()->index(0, 2)).toString(),
              root + QStringLiteral("/caf%1 folder/na%1ve %1.txt").arg(odd));

    // Reveal opens the folder by its own bytes.
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    w.findChild<QTableView*>(QStringLiteral("searchResultListView"))->selectAll();
    w.showInFinder();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(QByteArray::fromPercentEncoding(opened.urls[0].toEncoded(QUrl::FullyEncoded)), "file://" + folder);

    // The export shows the name as the table does, with its size.
    const QList<QStringList> rows = agent::filesearch::exportRows(w.results()->rows());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("na%1ve %1.txt").arg(odd), QStringLiteral("1.50KB"),
                                    root + QStringLiteral("/caf%1 folder/na%1ve %1.txt").arg(odd)}));
    w.close();
}

namespace {

// Stands in for the desktop's file manager.
class OpenedFolders : public QObject {
    Q_OBJECT
public:
    QStringList folders;
public slots:
    void open(const QUrl& url) { folders.append(url.toLocalFile()); }
};

} // namespace

TEST_F(SearchWindowsTest, RevealShowsTheFoldersOfEverySelectedResult)
{
    OpenedFolders opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    const QString a = root + QStringLiteral("/가"), b = root + QStringLiteral("/b %41");
    fixtures::writeFile(a + QStringLiteral("/1.txt"), 1);
    fixtures::writeFile(a + QStringLiteral("/2.txt"), 1);
    fixtures::writeFile(b + QStringLiteral("/3.txt"), 1);
    PXFileSearchWindowController w(volumes());
    w.results()->setRows({a + QStringLiteral("/1.txt"), b + QStringLiteral("/3.txt"), a + QStringLiteral("/2.txt")});
    auto* view = w.findChild<QTableView*>(QStringLiteral("searchResultListView"));
    view->selectAll();
    w.showInFinder();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(opened.folders, (QStringList{a, b}));
}

// ---- the application-list test window ---------------------------------------------------

namespace {

void writeBundles(const QString& root, int count)
{
    QList<fixtures::PlistSpec> specs;
    for (int i = 0; i < count; ++i)
        specs.append({QStringLiteral("%1/Applications/App%2.app/Contents/Info.plist").arg(root).arg(i), false,
                      QStringLiteral("{'CFBundleExecutable': 'App%1', 'CFBundleName': 'App %1'}").arg(i)});
    specs.append({root + QStringLiteral("/Elsewhere/Other.app/Contents/Info.plist"), false, QStringLiteral("{}")});
    fixtures::writePlists(specs);
    for (int i = 0; i < count; ++i)
        fixtures::writeFile(QStringLiteral("%1/Applications/App%2.app/Contents/MacOS/App%2").arg(root).arg(i), 4096, i);
}

} // namespace

TEST_F(SearchWindowsTest, AppListListsBundlesOffTheGuiThreadAndCounts)
{
    writeBundles(root, 3);
    ScriptedDialogService scripted;
    PXAppScrutorController w(volumes());
    w.show();
    QSignalSpy ended(&w, &PXAppScrutorController::listingEnded);
    scripted.expectAlert(QStringLiteral("검색이 완료되었습니다."));
    w.ScrutorStart();
    // Off the GUI thread: the rows and the end reach the window only through its event
    // loop, which has not turned yet, whether or not the worker is already done.
    EXPECT_EQ(ended.size(), 0);
    EXPECT_EQ(w.results()->rowCount(), 0);
    ASSERT_TRUE(ended.wait(testtime::guardMs(60000)));
    EXPECT_EQ(w.results()->rowCount(), 3); // Applications folder only
    EXPECT_EQ(w.countText(), QStringLiteral("Count : 3"));
    EXPECT_EQ(w.results()->data(w.results()->index(2, 0)).toString(), QStringLiteral("003"));
    EXPECT_EQ(w.results()->rows()[0].result.Hash.size(), 32);
    EXPECT_TRUE(w.isRun());
    w.close();
}

TEST_F(SearchWindowsTest, AppListStopThenRestartFillsTheListOnce)
{
    writeBundles(root, 12);
    ScriptedDialogService scripted;
    PXAppScrutorController w(volumes());
    w.show();
    QSignalSpy ended(&w, &PXAppScrutorController::listingEnded);
    scripted.expectAlert(QStringLiteral("검색이 완료되었습니다."));
    w.ScrutorStart();
    w.ScrutorStop();
    w.ScrutorStart();
    w.ScrutorStart();
    ASSERT_TRUE(ended.wait(testtime::guardMs(60000)));
    QCoreApplication::processEvents();
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(w.results()->rowCount(), 12);
    EXPECT_EQ(w.countText(), QStringLiteral("Count : 12"));
    w.close();
}

TEST_F(SearchWindowsTest, ClosingAWindowWhileItsWorkerRunsStopsAndJoinsIt)
{
    manyFiles(40, 50);
    writeBundles(root, 12);
    const struct {
        const char* window;
        std::function<std::unique_ptr<VolumeListWindow>(std::unique_ptr<PXInputUserInfoController>)> start;
    } cases[] = {
        {"file search",
         [](std::unique_ptr<PXInputUserInfoController> info) -> std::unique_ptr<VolumeListWindow> {
             auto w = std::make_unique<PXFileSearchWindowController>(std::move(info));
             w->show();
             type(*w, QStringLiteral("*"));
             w->search();
             return w;
         }},
        {"application-list test",
         [](std::unique_ptr<PXInputUserInfoController> info) -> std::unique_ptr<VolumeListWindow> {
             auto w = std::make_unique<PXAppScrutorController>(std::move(info));
             w->show();
             w->ScrutorStart();
             return w;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        ScriptedDialogService scripted;
        std::unique_ptr<VolumeListWindow> w = c.start(volumes());
        w->close();
        EXPECT_FALSE(w->workerRunning());
        if (auto* search = qobject_cast<PXFileSearchWindowController*>(w.get())) {
            EXPECT_FALSE(search->isSearching());
            EXPECT_EQ(buttonTitle(*search), QStringLiteral("검색"));
        }
        // What the worker posted before it stopped reaches a closed window or nothing: no
        // alert on a closed window, nothing touched after it is gone.
        QCoreApplication::processEvents();
        w.reset();
        QCoreApplication::processEvents();
        EXPECT_TRUE(scripted.shownMessages().isEmpty());
    }
}

TEST_F(SearchWindowsTest, TheEntryPointsRunTheirWindowsUntilClosedWhileTheyWork)
{
    manyFiles(40, 50);
    writeBundles(root, 12);
    // Each window is closed by its close button while its worker runs: the run ends as a
    // cancel, and nothing the worker still posts reaches the window once it is gone.
    const struct {
        const char* window;
        std::function<int(QWidget*)> run;
        std::function<void(QWidget*)> start;
    } cases[] = {
        {"PXFileSearchWindowController", [](QWidget* parent) { return agent::runFileSearch(parent); },
         [](QWidget* w) {
             auto* volumes = w->findChild<QTableView*>(QStringLiteral("hddListView"))->model();
             volumes->setData(volumes->index(0, 0), Qt::Checked, Qt::CheckStateRole);
             type(*w, QStringLiteral("*"));
             platform::ui::clickChild(w, QStringLiteral("searchBtn"));
         }},
        {"PXAppScrutorController", [](QWidget* parent) { return agent::runAppListTest(parent); },
         [](QWidget* w) {
             auto* volumes = w->findChild<QTableView*>(QStringLiteral("volumeTable"))->model();
             volumes->setData(volumes->index(0, 0), Qt::Checked, Qt::CheckStateRole);
             platform::ui::clickChild(w, QStringLiteral("startButton"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        ScriptedDialogService scripted;
        bool joined = false;
        scripted.expectModalWindow(QString::fromLatin1(c.window), [&](QWidget* w) {
            auto* window = qobject_cast<VolumeListWindow*>(w);
            EXPECT_NE(window, nullptr);
            c.start(w);
            w->close();
            joined = window && !window->workerRunning();
            return platform::ui::kModalResponseOK;
        });
        EXPECT_EQ(c.run(nullptr), platform::ui::kModalResponseCancel);
        EXPECT_TRUE(joined);
        QCoreApplication::processEvents();
        EXPECT_TRUE(scripted.shownMessages().isEmpty()) << scripted.shownMessages().join('|').toStdString();
    }
}

#include "SearchWindowsTest.moc"
