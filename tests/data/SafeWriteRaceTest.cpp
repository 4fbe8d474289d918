// Someone who can create entries in a result folder swaps names for links to a decoy
// (or the folder itself for a link to another folder) while the system writes. The
// writer's steps are interrupted by a hook that makes the swap at each step in turn;
// whatever the moment, the decoy never changes and a write that reports success left a
// file of its own at the name. A thread flipping a name between a link and a file while
// thousands of saves run shows the same without a hook.
#include "data/HistoryLogger.h"
#include "data/HtmlExport.h"
#include "data/Logger.h"
#include "data/ValidatedReplace.h"
#include "data/FileFilter.h"
#include "platform/SafeWrite.h"
#include "platform/SettingsDomain.h"
#include "SampleFile.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::SafeWriteStep;

// lstat looks at the name itself, where stat would follow the link. A missing name answers false,
// so a false result does not prove that a file is there.
bool isLinkAt(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Puts a link to `target` at `at` in one step (a link made aside, renamed over the name).
void plantLinkAt(const QString& target, const QString& at)
{
    // The aside name sits in the same folder as `at`, so the rename below stays on one file
    // system. A leftover from an earlier call is unlinked first, because symlink fails when its
    // name exists.
    const QByteArray aside = QFile::encodeName(at + QStringLiteral(".planting"));
    ::unlink(aside.constData());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), aside.constData()), 0);
    // rename replaces whatever holds the name, so there is no moment at which the name is missing.
    // A failed ASSERT here only leaves this function; the calling test goes on.
    ASSERT_EQ(::rename(aside.constData(), QFile::encodeName(at).constData()), 0);
}

// Runs `swap` once, at `step` of the next write.
class SwapAtStep {
public:
    // Installs the hook on construction, so the object must be alive while the write runs, and
    // `prepare` must be finished before it is made. What `swap` captures by reference has to
    // outlive the object.
    SwapAtStep(SafeWriteStep step, std::function<void()> swap)
    {
        // The flag lives behind a shared_ptr so that copies of the callable share it and the const
        // call can still set it. It is set before `swap` runs, so reaching the same step again
        // cannot repeat the swap.
        platform::setSafeWriteHook([step, swap = std::move(swap), done = std::make_shared<bool>(false)](SafeWriteStep now) {
            if (now == step && !*done) {
                *done = true;
                swap();
            }
        });
    }
    // Installs an empty hook and does not bring back an earlier one, so these objects are not
    // meant to be nested.
    ~SwapAtStep() { platform::setSafeWriteHook({}); }
};

// Saves a fresh document with one header record and one list record. It asserts nothing and hands
// back the result, because it serves both as set-up, where failure is an error, and as the raced
// write, where a refusal can be acceptable.
bool saveSampleAt(const QString& path)
{
    SampleFile doc(QFileInfo(path).absolutePath());
    doc.m_pHeader.add(QStringLiteral("1\t2026"), QStringLiteral("\t"));
    doc.m_pList.add(QStringList{"a", "1", "-"});
    return doc.saveAsFileName(path, true);
}

// Gets a data file body by saving a real FileFilter with one record and reading the bytes back, so
// the "reference database" writer hands replaceDataFileValidated content in the form the program
// itself writes.
QByteArray filterBodyIn(const QString& folder)
{
    FileFilter filter;
    filter.m_pHeader.add(QStringLiteral("1"), QStringLiteral("\t"));
    filter.m_pSWList.add(QStringList{"Maker", "Tool", "1.0", "Tool.app"});
    const QString path = folder + QStringLiteral("/filter-body.dat");
    EXPECT_TRUE(filter.saveAsFileName(path, true));
    return fixtures::bytesOf(path);
}

// One writer of the system at work. `prepare` sets up the file in `folder` and answers
// the name whose swap matters (for a document opened through a link: the file the link
// led to) and the action that writes.
struct RacingWriter {
    const char* name;
    // Split in two so that set-up writes finish before a hook is installed. Only the returned
    // action is run under SwapAtStep; a write made inside `prepare` would not be interrupted.
    std::function<std::pair<QString, std::function<bool()>>(const QString& folder)> prepare;
};

// `scratch` holds the files that must stay outside the raced folders: the filter body and the
// printed sources. Both tests that loop over this list run every writer at three steps, so a
// writer added here is covered by both.
std::vector<RacingWriter> racingWriters(const QString& scratch)
{
    const QByteArray body = filterBodyIn(scratch);
    // The document is held by a shared_ptr because the returned std::function needs a copyable
    // callable and has to keep the document alive after `prepare` returns. The second record makes
    // the later save differ from what is on disk.
    const auto openedDocument = [](const QString& opened) {
        auto doc = std::make_shared<SampleFile>(QFileInfo(opened).absolutePath());
        EXPECT_TRUE(doc->openWithFileName(opened, true));
        doc->m_pList.add(QStringList{"b", "2", "-"});
        return doc;
    };
    return {
        {"document",
         [openedDocument](const QString& folder) {
             const QString path = folder + QStringLiteral("/doc.hrf");
             EXPECT_TRUE(saveSampleAt(path));
             auto doc = openedDocument(path);
             return std::make_pair(path, std::function<bool()>([doc] { return doc->save(); }));
         }},
        {"document opened through a link",
         [openedDocument](const QString& folder) {
             const QString real = folder + QStringLiteral("/real.hrf");
             const QString path = folder + QStringLiteral("/doc.hrf");
             EXPECT_TRUE(saveSampleAt(real));
             // The link text is relative, so it is resolved from the folder the link stands in and
             // still leads to real.hrf after the folder has been renamed.
             EXPECT_EQ(::symlink("real.hrf", QFile::encodeName(path).constData()), 0);
             auto doc = openedDocument(path);
             // Answers the real file, not the link that was opened: the save is expected to write
             // where the link led, so that is the name to swap. doc.hrf itself stays a link and
             // would fail the isLinkAt checks.
             return std::make_pair(real, std::function<bool()>([doc] { return doc->save(); }));
         }},
        {"document under a new name",
         [](const QString& folder) {
             const QString path = folder + QStringLiteral("/chosen.hrf");
             EXPECT_TRUE(fixtures::putFile(path, "old"));
             // Here the document is built and saved inside the action, so nothing was opened at
             // this name beforehand, unlike the two writers above.
             return std::make_pair(path, std::function<bool()>([path] { return saveSampleAt(path); }));
         }},
        {"page under a fixed name",
         [](const QString& folder) {
             const QString path = folder + QStringLiteral("/수사보고서.html");
             EXPECT_TRUE(fixtures::putFile(path, "old"));
             return std::make_pair(path, std::function<bool()>([path] {
                 return HtmlExport::sheet(QStringLiteral("표"), {QStringLiteral("A")}, {{QStringLiteral("1")}}, 1)
                     .saveUnderFixedName(path);
             }));
         }},
        {"export",
         [](const QString& folder) {
             const QString path = folder + QStringLiteral("/목록.xls");
             EXPECT_TRUE(fixtures::putFile(path, "old"));
             return std::make_pair(path, std::function<bool()>([path] {
                 return HtmlExport::sheet(QStringLiteral("표"), {QStringLiteral("A")}, {{QStringLiteral("1")}}, 1).save(path);
             }));
         }},
        {"settings",
         [](const QString& folder) {
             const QString path = platform::SettingsDomain(QStringLiteral("race.test"), folder).filePath();
             // Storing 1 creates the file, so there is a regular file for the swap to replace. The
             // action stores 2 through a new SettingsDomain object for the same domain and folder.
             EXPECT_TRUE(platform::SettingsDomain(QStringLiteral("race.test"), folder).setValue(QStringLiteral("k"), 1));
             return std::make_pair(path, std::function<bool()>([folder] {
                 return platform::SettingsDomain(QStringLiteral("race.test"), folder).setValue(QStringLiteral("k"), 2);
             }));
         }},
        {"file handed over",
         [scratch](const QString& folder) {
             const QString path = folder + QStringLiteral("/수사보고서.pdf");
             // The case folder's name is part of the source name, for example printed-case19, so
             // no two cases of a test share a source. It lies outside `folder`, so it can still be
             // found when the folder itself is swapped.
             const QString printed = scratch + QStringLiteral("/printed-") + QFileInfo(folder).fileName();
             EXPECT_TRUE(fixtures::putFile(path, "old"));
             EXPECT_TRUE(fixtures::putFile(printed, "%PDF-1.4 printed"));
             return std::make_pair(path, std::function<bool()>([path, printed] {
                 return platform::publishFile(printed, path, "printed page");
             }));
         }},
        {"reference database",
         [body](const QString& folder) {
             const QString path = folder + QStringLiteral("/macfilterlist.dat");
             EXPECT_TRUE(fixtures::putFile(path, body));
             return std::make_pair(path, std::function<bool()>([path, body] {
                 // The new body equals the bytes already in place. What counts is where the write
                 // lands, not a change of content.
                 return replaceDataFileValidated(path, body, DataFileKind::Filter);
             }));
         }},
    };
}

// Every test gets its own temporary folder with one decoy file in a folder of its own. The decoy's
// bytes show a write through a link to the file; the listing of its folder shows a write through a
// link to the folder.
class SafeWriteRace : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on the decoy
    // being in place.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(decoyFolder()));
        ASSERT_TRUE(fixtures::putFile(decoy(), decoyBytes));
    }
    QString decoyFolder() const { return dir.filePath(QStringLiteral("decoy")); }
    QString decoy() const { return decoyFolder() + QStringLiteral("/someone-elses-file"); }
    QStringList decoyEntries() const
    {
        // Hidden is needed to see temporary files whose names begin with a dot, and System to see
        // entries such as broken links and FIFOs. Without them a stray entry could go unnoticed.
        return QDir(decoyFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    const QByteArray decoyBytes = "export PATH=/usr/bin\n";
};

} // namespace

// Eight writers at three steps make 24 cases, each in a new folder, so what one case leaves behind
// cannot affect the next.
TEST_F(SafeWriteRace, ANameSwappedForALinkAtAnyStepNeverRedirectsAWrite)
{
    int caseNumber = 0;
    for (const RacingWriter& w : racingWriters(dir.path())) {
        for (SafeWriteStep step : {SafeWriteStep::FolderOpened, SafeWriteStep::TempCreated, SafeWriteStep::BeforeRename}) {
            SCOPED_TRACE(testing::Message() << w.name << ", swapped at step " << int(step));
            const QString folder = dir.filePath(QStringLiteral("case%1").arg(++caseNumber));
            ASSERT_TRUE(QDir().mkpath(folder));
            auto [name, write] = w.prepare(folder);
            bool written = false;
            {
                // `name` comes from a structured binding, so it is captured through an explicit
                // copy instead of the default capture. The inner block removes the hook before the
                // checks start.
                SwapAtStep hook(step, [&, name = name] { plantLinkAt(decoy(), name); });
                written = write();
            }
            EXPECT_EQ(fixtures::bytesOf(decoy()), decoyBytes) << "the decoy never changes";
            // Catches a file created beside the decoy, which comparing the decoy's bytes would
            // miss.
            EXPECT_EQ(decoyEntries(), QStringList{QStringLiteral("someone-elses-file")});
            // A swap at one of the two earlier steps may be noticed and refused, so false is
            // accepted there. Only a reported success has to show a file at the name.
            if (written)
                EXPECT_FALSE(isLinkAt(name)) << "a write that succeeded replaced the link itself";
            // A swap after the last check is replaced by the rename: the write goes on.
            if (step == SafeWriteStep::BeforeRename)
                EXPECT_TRUE(written);
            // Checked after refused writes too. The planted link's own aside name ends in
            // .planting and has been renamed away, so it cannot match this pattern.
            EXPECT_TRUE(QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).isEmpty())
                << "no temporary file is left behind";
        }
    }
}

TEST_F(SafeWriteRace, AFolderSwappedForALinkWhileAWriteRunsNeverRedirectsIt)
{
    int caseNumber = 0;
    for (const RacingWriter& w : racingWriters(dir.path())) {
        for (SafeWriteStep step : {SafeWriteStep::FolderOpened, SafeWriteStep::TempCreated, SafeWriteStep::BeforeRename}) {
            SCOPED_TRACE(testing::Message() << w.name << ", folder swapped at step " << int(step));
            const QString folder = dir.filePath(QStringLiteral("folder%1").arg(++caseNumber));
            const QString moved = folder + QStringLiteral(".moved");
            ASSERT_TRUE(QDir().mkpath(folder));
            auto [name, write] = w.prepare(folder);
            // Taken apart from the folder because, after the swap, the full path in `name` leads
            // through the link into the decoy's folder.
            const QString fileName = QFileInfo(name).fileName();
            {
                SwapAtStep hook(step, [&] {
                    // An open handle on the folder keeps referring to it under its new name, while
                    // a path spelled out again now reaches the decoy's folder. That difference is
                    // what this test brings out. A failed ASSERT only leaves the lambda.
                    ASSERT_EQ(::rename(QFile::encodeName(folder).constData(), QFile::encodeName(moved).constData()), 0);
                    ASSERT_EQ(::symlink(QFile::encodeName(decoyFolder()).constData(), QFile::encodeName(folder).constData()), 0);
                });
                (void)write();
            }
            EXPECT_EQ(fixtures::bytesOf(decoy()), decoyBytes);
            EXPECT_EQ(decoyEntries(), QStringList{QStringLiteral("someone-elses-file")})
                << "nothing was written into the folder the link leads to";
            // A finished write belongs in the folder that was moved, so the look goes there. A
            // missing file passes as well, since the result of the write is deliberately ignored.
            EXPECT_FALSE(isLinkAt(moved + u'/' + fileName));
        }
    }
}

// Needs no hook: the folder is replaced between opening and saving, so the swap is complete before
// the save begins. The document still holds the same path, but that path now means another folder.
TEST_F(SafeWriteRace, ADocumentWhoseFolderWasReplacedSinceItWasOpenedIsNotSaved)
{
    struct Case {
        const char* name;
        bool byLink; // the folder's name now leads elsewhere through a link; else a new folder stands there
    };
    for (const Case& c : {Case{"a link to another folder", true}, Case{"another folder", false}}) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QStringLiteral("results-") + QString::number(int(c.byLink)));
        const QString moved = folder + QStringLiteral(".moved");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/doc.hrf");
        ASSERT_TRUE(saveSampleAt(path));
        SampleFile doc(folder);
        ASSERT_TRUE(doc.openWithFileName(path, true));
        doc.m_pList.add(QStringList{"b", "2", "-"});
        // Read before the folder moves, while the added record exists only in memory. Finding the
        // same bytes in the moved folder later shows that the refused save did not reach the old
        // file either.
        const QByteArray before = fixtures::bytesOf(path);
        ASSERT_TRUE(QDir().rename(folder, moved));
        const QString elsewhere = c.byLink ? decoyFolder() : folder;
        if (c.byLink)
            ASSERT_EQ(::symlink(QFile::encodeName(decoyFolder()).constData(), QFile::encodeName(folder).constData()), 0);
        else
            ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_FALSE(doc.save()) << "refused: it would land in another folder";
        EXPECT_EQ(fixtures::bytesOf(moved + QStringLiteral("/doc.hrf")), before);
        EXPECT_EQ(fixtures::bytesOf(decoy()), decoyBytes);
        EXPECT_EQ(decoyEntries(), QStringList{QStringLiteral("someone-elses-file")});
        // With a link, the decoy listing above already covers the place the name leads to. With a
        // new folder there is no decoy in it, so it has to be still empty.
        if (!c.byLink)
            EXPECT_TRUE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

TEST_F(SafeWriteRace, TheSettingsFileReplacedByALinkIsReplacedNeverWrittenThrough)
{
    const QString folder = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(folder));
    platform::SettingsDomain domain(QStringLiteral("kr.example.test"), folder);
    ASSERT_TRUE(domain.setValue(QStringLiteral("userName"), QStringLiteral("홍길동")));
    // The file written by the first setValue is gone from the name here; the second setValue meets
    // the link.
    plantLinkAt(decoy(), domain.filePath());
    ASSERT_TRUE(domain.setValue(QStringLiteral("searchFont"), true));
    EXPECT_EQ(fixtures::bytesOf(decoy()), decoyBytes);
    EXPECT_FALSE(isLinkAt(domain.filePath()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(domain.filePath()).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries. The replacement must be
    // readable and writable by its owner alone, whatever the mode of the link's target.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(domain.readAll().value(QStringLiteral("searchFont")), QVariant(true));
}

// No hook: a thread flips the document's name between a link to the decoy and a
// regular file for as long as the saves run.
TEST_F(SafeWriteRace, TwoThousandSavesWhileANameFlipsNeverTouchTheDecoy)
{
    // The flipper makes its entries in this same folder, so its renames stay on one file system
    // and replace the name in a single step.
    const QString folder = dir.filePath(QStringLiteral("flip"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/doc.hrf");
    ASSERT_TRUE(saveSampleAt(path));
    SampleFile doc(folder);
    ASSERT_TRUE(doc.openWithFileName(path, true));
    doc.m_pList.add(QStringList{"b", "2", "-"});
    // As `ln -sfn decoy aside && mv -Tf aside name` and the same with a plain file, in a
    // loop: the name is a link and a regular file by turns.
    const QByteArray name = QFile::encodeName(path);
    const QByteArray asideLink = QFile::encodeName(folder + QStringLiteral("/.aside-link"));
    const QByteArray asideFile = QFile::encodeName(folder + QStringLiteral("/.aside-file"));
    const QByteArray decoyName = QFile::encodeName(decoy());
    std::atomic<bool> stop = false;
    std::atomic<int> flips = 0;
    // The lambda uses the test's locals by reference, so the thread must be joined before they go.
    // No ASSERT may stand between here and the join: its early return would destroy a joinable
    // std::thread, which ends the process.
    std::thread flipper([&] {
        while (!stop.load()) {
            ::unlink(asideLink.constData());
            if (::symlink(decoyName.constData(), asideLink.constData()) == 0
                && ::rename(asideLink.constData(), name.constData()) == 0)
                flips.fetch_add(1);
            const int fd = ::open(asideFile.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) {
                (void)::write(fd, "plain", 5);
                ::close(fd);
                // Done after the bytes are written and the descriptor is closed, so the name never
                // shows a half-written file from this thread.
                if (::rename(asideFile.constData(), name.constData()) == 0)
                    flips.fetch_add(1);
            }
        }
    });
    int saved = 0;
    // A save may be refused when it meets the link, so failures are counted and not treated as
    // errors. How many succeed depends on timing.
    for (int i = 0; i < 2000; ++i)
        saved += doc.save() ? 1 : 0;
    // The thread is stopped and joined before the checks, so the folder is at rest when the decoy
    // is read.
    stop.store(true);
    flipper.join();
    RecordProperty("saved", saved);
    RecordProperty("flips", flips.load());
    EXPECT_EQ(fixtures::bytesOf(decoy()), decoyBytes) << saved << " saves of 2000 succeeded, " << flips.load() << " flips";
    EXPECT_EQ(decoyEntries(), QStringList{QStringLiteral("someone-elses-file")});
}

TEST_F(SafeWriteRace, LogsAppendNeverThroughALinkPlantedAtTheirName)
{
    const QString folder = dir.filePath(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString history = folder + QStringLiteral("/history.log");
    // For this log the link is there before the logger first touches the name. The second log
    // below covers a link that appears between two writes.
    plantLinkAt(decoy(), history);
    HistoryLogger historyLog;
    historyLog.setFilePath(history);
    historyLog.append(QStringLiteral("line"));

    const QString inspection = folder + QStringLiteral("/serial.log");
    Logger log;
    log.setFilePath(inspection);
    log.startInspect();
    // Makes sure that startInspect left no link of its own, so the one that appendFilePath and
    // finishInspect meet is the one planted next.
    ASSERT_FALSE(isLinkAt(inspection));
    plantLinkAt(decoy(), inspection);
    log.appendFilePath(QStringLiteral("/Applications/One.app"));
    log.finishInspect();

    // Neither logger's calls are checked for success. Whether the lines were kept elsewhere or
    // dropped is left open; only the decoy counts.
    EXPECT_EQ(fixtures::bytesOf(decoy()), decoyBytes);
    EXPECT_EQ(decoyEntries(), QStringList{QStringLiteral("someone-elses-file")});
}

TEST_F(SafeWriteRace, AFileHandedOverTakesTheNameAndLeavesItsSourceAndTheDecoyAlone)
{
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    ASSERT_TRUE(fixtures::putFile(printed, "%PDF-1.4 printed"));
    const QString target = dir.filePath(QStringLiteral("수사보고서.pdf"));
    plantLinkAt(decoy(), target);
    QString error;
    ASSERT_TRUE(platform::publishFile(printed, target, "printed page", &error)) << error.toStdString();
    EXPECT_FALSE(isLinkAt(target));
    EXPECT_EQ(fixtures::bytesOf(target), QByteArray("%PDF-1.4 printed"));
    // The source must still be there with its bytes, so handing over may not be done by moving the
    // file.
    EXPECT_EQ(fixtures::bytesOf(printed), QByteArray("%PDF-1.4 printed"));
    EXPECT_EQ(fixtures::bytesOf(decoy()), decoyBytes);
    // A FIFO at the name is refused without waiting on it, and stays.
    const QString fifo = dir.filePath(QStringLiteral("pipe.pdf"));
    // Opening a FIFO for writing normally waits for a reader, and there is none here. A
    // publishFile that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    EXPECT_FALSE(platform::publishFile(printed, fifo, "printed page", &error));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Nothing to hand over: the old file stays.
    EXPECT_FALSE(platform::publishFile(dir.filePath(QStringLiteral("missing.pdf")), target, "printed page"));
    // Compares with the content from the first hand-over, so a target emptied or removed before
    // the source was found missing would show up.
    EXPECT_EQ(fixtures::bytesOf(target), QByteArray("%PDF-1.4 printed"));
}

// The streamed form: chunks written through the device land whole at commit, and an
// uncommitted write leaves the old file and no temporary file behind.
TEST_F(SafeWriteRace, AStreamedWriteReplacesTheFileOnlyAtCommit)
{
    const QString path = dir.filePath(QStringLiteral("streamed.bin"));
    ASSERT_TRUE(fixtures::putFile(path, "old"));
    QByteArray expected;
    {
        platform::SafeWrite out(path, "streamed");
        ASSERT_TRUE(out.open());
        QIODevice* device = out.device();
        ASSERT_NE(device, nullptr);
        for (int i = 0; i < 100; ++i) {
            // The digits of i repeated 1000 times: 1000 bytes for i = 7, 2000 for i = 42, and
            // 190000 bytes in all. Differing chunks reveal a lost or misplaced one.
            const QByteArray chunk = QByteArray::number(i).repeated(1000);
            ASSERT_EQ(device->write(chunk), chunk.size());
            expected += chunk;
        }
        EXPECT_EQ(fixtures::bytesOf(path), QByteArray("old")) << "nothing shows before the commit";
        ASSERT_TRUE(out.commit());
    }
    EXPECT_EQ(fixtures::bytesOf(path), expected);
    {
        // This writer leaves its block without a commit, so its destructor has to drop the data
        // and the temporary file. The two checks must stand after the block.
        platform::SafeWrite out(path, "streamed");
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(out.write(QByteArray("abandoned")));
    }
    EXPECT_EQ(fixtures::bytesOf(path), expected);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
}
