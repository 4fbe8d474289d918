// The real engine through the real windows (offscreen): from the start button through
// the user-information form to the saved result file and the result table's rows; a
// forced run from "runWithForceInspect"; a run stopped with the space bar; and the
// form's ways out, which never leave a copyright-holder selection behind.
#include "AgentTestSupport.h"
#include "agent/FakeVolumes.h"

#include "agent/windows/KeyDownWindow.h"
#include "agent/windows/PXMainView.h"
#include "agent/windows/PXResultWindowController.h"
#include "agent/windows/PXServerSettingsWindow.h"
#include "platform/Clock.h"
#include "platform/MountedVolumes.h"
#include "platform/UserAccount.h"
#include "platform/VolumeInfo.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/Fixtures.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace agentwintest;
using platform::ui::ScriptedDialogService;

namespace {

const QString kVersion = QStringLiteral("20240301000000");

// The real engine with a hook before each application is matched.
class HookedEngine : public PXAppDelegateEngine {
public:
    HookedEngine(PXProcessProgress* progress, PXInspectControllerDelegate* delegate, std::function<void(int)> hook)
    {
        m_engine.setProcessWindowController(progress);
        m_engine.setDelegate(delegate);
        // An empty function means no hook, and the engine then runs untouched. The parameter is
        // this object's own copy, so moving it away leaves the caller's hook usable for another
        // engine.
        if (hook)
            m_engine.setApplicationHookForTesting(std::move(hook));
    }
    void prepareRun() override { m_engine.prepareRun(); }
    void loadProcess() override { m_engine.loadProcess(); }

private:
    // Held by value, so the real engine is created and destroyed together with this wrapper, which
    // the delegate owns.
    PXInspectController m_engine;
};

class AgentEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // its volume folder.
        ASSERT_TRUE(m_volumeDir.isValid());
        m_volume = QDir(m_volumeDir.path()).filePath(QStringLiteral("맥디스크"));
        // Three bundles: one the checklist knows, two it does not.
        fixtures::writePlists({
            {m_volume + QStringLiteral("/Applications/Alpha.app/Contents/Info.plist"), false,
             QStringLiteral("{'CFBundleExecutable': 'Alpha', 'CFBundleShortVersionString': '3.2.1', 'CFBundleName': 'Alpha'}")},
            {m_volume + QStringLiteral("/Applications/Beta.app/Contents/Info.plist"), true,
             QStringLiteral("{'CFBundleExecutable': 'Beta', 'CFBundleShortVersionString': '5.0'}")},
            {m_volume + QStringLiteral("/Applications/감마.app/Contents/Info.plist"), false,
             QStringLiteral("{'CFBundleExecutable': 'Gamma', 'CFBundleShortVersionString': '1.0'}")},
        });
        // Each file sits where its bundle's CFBundleExecutable points. For 감마.app that name is
        // "Gamma", which differs from the name of the bundle folder.
        fixtures::writeFile(m_volume + QStringLiteral("/Applications/Alpha.app/Contents/MacOS/Alpha"), 1000, 1);
        fixtures::writeFile(m_volume + QStringLiteral("/Applications/Beta.app/Contents/MacOS/Beta"), 2000, 2);
        fixtures::writeFile(m_volume + QStringLiteral("/Applications/감마.app/Contents/MacOS/Gamma"), 3000, 3);

        PXUserDefaults* s = settings();
        // The settings object is shared by all tests of the process, so values saved by an earlier
        // run, such as the company name or the selected volumes, would otherwise leak into this
        // one.
        for (const char* key : {"searchFont", "searchOnlyFont", "selectedVolumes", "fileName", "selectedFolderInfo",
                                "companyName", "detailSearch", "fontSearch", "onlyFontSearch", "selecteSearch",
                                "endAfterSearch", "useHashCode", "WebScrutorUserName", "WebScrutorDepartmentName"})
            s->removeObjectForKey(QString::fromLatin1(key));
        // The only record names Alpha.app, so "Alpha Pro" can come from that bundle alone; Beta
        // and 감마 have no entry. The text is written before a test makes its delegate.
        writeDatabase(s->checkListFilePath(), QStringLiteral(
            "#HEADER_START\n%1\n#HEADER_END\n#CHECKLIST_START\n"
            "101\tAlpha Soft\tAlpha Pro\t3.0\tAlpha.app\tAlpha.app\tAlpha Disp\tAlpha Disp P\t150,000\t0\tG1\t그래픽\t1\t-\tR1\tW1\tL1\n"
            "#CHECKLIST_END\n").arg(kVersion));

        // The machine as the form sees it: the start-up volume and the fixture volume.
        m_volumes.emplace();
        // The order matters: fillAndConfirm expects "/" in row 0 of the form's table and the
        // fixture volume in row 1.
        m_volumes->add(QStringLiteral("/"), QStringLiteral("ext4"), {false, true, false}, QStringLiteral("/"));
        m_volumes->add(m_volume, QStringLiteral("hfsplus"), {false, true, false}, QStringLiteral("맥디스크"));
    }

    PXAppDelegateServices services(std::function<void(int)> hook = {})
    {
        // The null run is harmless because only the default engine factory would use it, and that
        // factory is replaced on the next line. The recorded exits and the fixed launch answer
        // stay in effect.
        PXAppDelegateServices s = testServices(nullptr, &rec);
        // The hook is captured by value and copied for every engine made, so it does not depend on
        // the argument of services() still being alive.
        s.makeEngine = [hook](PXProcessProgress* progress, PXInspectControllerDelegate* delegate) {
            return std::unique_ptr<PXAppDelegateEngine>(new HookedEngine(progress, delegate, hook));
        };
        // No server: the date request fails at once and is ignored.
        s.checklistDateUrl = [](const QString&) { return QUrl(QStringLiteral("http://127.0.0.1:1/")); };
        return s;
    }

    // Fills the form for the fixture volume only and confirms it.
    static int fillAndConfirm(QWidget* form, const QString& company, const QString& user)
    {
        platform::ui::findChildNamed<QLineEdit>(form, QStringLiteral("companyNameField"))->setText(company);
        platform::ui::findChildNamed<QLineEdit>(form, QStringLiteral("userNameField"))->setText(user);
        auto* table = platform::ui::findChildNamed<QTableView>(form, QStringLiteral("volumeTable"));
        QAbstractItemModel* model = table->model();
        // The rows below are addressed by number, so a third volume or a missing one has to show
        // up here first.
        EXPECT_EQ(model->rowCount(), 2);
        // Both ticks are set explicitly, so the outcome does not depend on what the form ticks by
        // itself.
        model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole);
        platform::ui::clickChild(form, QStringLiteral("confirmButton"));
        return platform::ui::kModalResponseOK;
    }

    bool waitForRunEnd(PXAppDelegate& d)
    {
        // Both conditions are needed: the running flag may already be down while the run thread is
        // still finishing, and the tests go on to look at files and close the window.
        return spinUntil([&] { return !d.isRunningInspect() && !d.hasRunThread(); });
    }

    QTemporaryDir m_volumeDir;
    QString m_volume;
    // Optional so that the fake volumes come into being in SetUp, after the folder has been
    // prepared, and not when the fixture is constructed.
    std::optional<inspecttest::FakeVolumes> m_volumes;
    ScriptedDialogService dialogs;
    // The services keep a pointer to this record. As a member of the fixture it outlives the
    // delegate, which is a local of each test.
    Recorded rec;
};

TEST_F(AgentEndToEnd, StartButtonToSavedResultFileAndRows)
{
    const QDateTime now(QDate(2024, 3, 5), QTime(10, 20, 30));
    // Declared before the delegate, so the fixed time covers the delegate's whole life. It
    // supplies the "20240305" in the expected file name.
    platform::FixedClock clock(now);
    PXAppDelegate d({}, services());
    ASSERT_TRUE(d.applicationDidFinishLaunching());

    // The form and the final sheet must be scripted before the click, because the click sets off
    // the sequence in which they appear.
    dialogs.expectModalWindow(QStringLiteral("PXInputUserInfoWindow"), [](QWidget* form) {
        return fillAndConfirm(form, QStringLiteral("개발팀"), QStringLiteral("홍길동"));
    });
    dialogs.expectSheet(QStringLiteral("점검을 완료했습니다."));
    d.mainView()->startBtn->click();
    ASSERT_TRUE(waitForRunEnd(d));
    dialogs.settle();
    // The run's end does not by itself guarantee that the result window has its path, so the event
    // loop is turned until the path arrives.
    ASSERT_TRUE(spinUntil([&] { return d.resultWindowController()->savePath().endsWith(QStringLiteral(".hrf")); }));

    const QString expected = QDir(settings()->HRFFolderPath()).filePath(QStringLiteral("개발팀_홍길동_20240305_mac.hrf"));
    EXPECT_EQ(d.resultWindowController()->savePath(), expected);
    // Row 0 was unticked and row 1 ticked in the form, so only the fixture volume may be stored.
    EXPECT_EQ(settings()->stringArrayForKey(QStringLiteral("selectedVolumes")), QStringList{m_volume});

    // The table shows the run's final rows.
    QStringList products;
    for (const PXResultController& r : d.resultWindowController()->resultArray())
        products << r.product();
    EXPECT_TRUE(products.contains(QStringLiteral("Alpha Pro"))) << products.join(u',').toStdString();

    // The file on disk, read by the tests' own unscrambler, holds the same rows.
    const std::optional<QByteArray> bytes = fixture::readFile(expected);
    ASSERT_TRUE(bytes.has_value());
    const std::optional<QString> text = fixture::unscrambleText(*bytes);
    ASSERT_TRUE(text.has_value());
    // The tabs on both sides make this match a whole field and not a part of a longer product
    // name.
    EXPECT_TRUE(text->contains(QStringLiteral("\tAlpha Pro\t")));
    EXPECT_TRUE(text->contains(QStringLiteral("개발팀")));
    // The start marker is cut off together with its own line end, so each remaining line end
    // stands for one row: three rows count as 3, and an empty section as 0. The count is then
    // compared with the rows in the window.
    const qsizetype rowsInFile = text->section(QStringLiteral("#SWLIST_START\r\n"), 1).section(QStringLiteral("#SWLIST_END"), 0, 0)
                                     .count(QStringLiteral("\r\n"));
    EXPECT_EQ(rowsInFile, d.resultWindowController()->resultArray().size());

    // Buttons back, quitting allowed.
    EXPECT_TRUE(d.mainView()->startBtn->isEnabled());
    EXPECT_TRUE(d.mainView()->fontInFile->isEnabled());
    EXPECT_TRUE(d.windowClose());
    // Closing goes through the recorded exit service, so the process lives on. The list must hold
    // exactly one exit, with status 0.
    EXPECT_EQ(rec.exits, QList<int>{0});
}

TEST_F(AgentEndToEnd, ForcedRunFromTheLaunchArgument)
{
    const QDateTime now(QDate(2024, 3, 6), QTime(8, 0));
    platform::FixedClock clock(now);
    PXAppDelegate d({QStringLiteral("ScrutorAgent_Kivo"), QStringLiteral("runWithForceInspect")}, services());
    ASSERT_TRUE(d.applicationDidFinishLaunching());
    PXServerSettingsWindow* w = d.webScrutorPreferenceWindow();
    // The settings window is expected to be open as soon as launching returns. The check also
    // protects the pointer, which is used right after it.
    ASSERT_TRUE(w && w->isVisible());
    w->webScrutorPreferenceIPAddressField->setText(QStringLiteral("127.0.0.1"));
    w->webScrutorPreferenceUserNameField->setText(QStringLiteral("김철수"));
    w->webScrutorPreferenceDepartmentField->setText(QStringLiteral("총무팀"));
    w->okButton->click();
    // Over "/" (no application folder there on this machine), and no finish alert.
    ASSERT_TRUE(waitForRunEnd(d));
    ASSERT_TRUE(spinUntil([&] { return !d.resultWindowController()->savePath().isEmpty(); }));
    // The name starts with an underscore because the company part is empty: SetUp removed the
    // stored company and no form is filled in here. The user part is the full name of the account,
    // not the "김철수" typed into the window.
    const QString name = QStringLiteral("_%1_20240306_mac.hrf").arg(platform::fullUserName());
    EXPECT_EQ(d.resultWindowController()->savePath(), QDir(settings()->HRFFolderPath()).filePath(name));
    EXPECT_TRUE(QFileInfo::exists(d.resultWindowController()->savePath()));
    EXPECT_TRUE(d.window()->isVisible());
    // Passes when at least one of the two is false; it does not tell which one.
    EXPECT_FALSE(d.isRunByForceInspect() && d.doNotShowFinishAlert());
    EXPECT_TRUE(d.windowClose());
}

TEST_F(AgentEndToEnd, SpaceBarStopsTheRunWithoutAFile)
{
    // These locals are declared before the delegate because the hook refers to them from the run
    // thread, so they must outlive the delegate and its run.
    std::mutex m;
    std::condition_variable cv;
    bool reached = false, go = false;
    PXAppDelegate d({}, services([&](int position) {
        // Only position 1 parks the run; for every other position the hook returns at once.
        if (position != 1)
            return;
        std::unique_lock lock(m);
        reached = true;
        cv.notify_all();
        // Waiting gives the mutex back, which lets the test thread read "reached". The condition
        // on "go" covers spurious wake-ups and a release that comes before the wait.
        cv.wait(lock, [&] { return go; });
    }));
    ASSERT_TRUE(d.applicationDidFinishLaunching());
    const QString hrf = QDir(settings()->HRFFolderPath()).filePath(QStringLiteral("영업팀_이영희_%1_mac.hrf")
                                                                        .arg(platform::Clock::now().toString(QStringLiteral("yyyyMMdd"))));
    // A file left from an earlier run on the same day would spoil the check at the end that none
    // was written.
    QFile::remove(hrf);

    dialogs.expectModalWindow(QStringLiteral("PXInputUserInfoWindow"), [](QWidget* form) {
        return fillAndConfirm(form, QStringLiteral("영업팀"), QStringLiteral("이영희"));
    });
    dialogs.expectAlert(QStringLiteral("점검을 중단하였습니다."));
    d.mainView()->startBtn->click();
    // Polls under the lock while the event loop keeps turning, so calls the run posts to this
    // thread are still delivered. From here on the run is known to be parked in the hook, which
    // makes the next checks free of timing.
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(m);
        return reached;
    }));
    EXPECT_TRUE(d.isRunningInspect());
    EXPECT_FALSE(d.windowClose());
    d.window()->spaceBarPressed();
    // The space bar only asks: the run is still in progress until the engine ends it.
    EXPECT_TRUE(d.isRunningInspect());
    {
        // The flag is set under the same mutex the hook waits with, so the wake-up cannot be lost.
        // Without this block the run would stay parked and waitForRunEnd could not succeed.
        std::lock_guard lock(m);
        go = true;
        cv.notify_all();
    }
    ASSERT_TRUE(waitForRunEnd(d));
    dialogs.settle();
    EXPECT_FALSE(QFileInfo::exists(hrf));
    EXPECT_TRUE(d.mainView()->startBtn->isEnabled());
    EXPECT_TRUE(d.mainView()->detailSearch->isEnabled());
    EXPECT_TRUE(d.window()->isVisible());
    EXPECT_TRUE(d.windowClose());
    // One exit only: the close that was refused during the run must not have recorded another.
    EXPECT_EQ(rec.exits, QList<int>{0});
}

TEST_F(AgentEndToEnd, EveryWayOutOfTheFormDropsTheHolderSelection)
{
    // One delegate goes through all the ways out, so each round also shows that the form can be
    // opened again after the previous one.
    PXAppDelegate d({}, services());
    ASSERT_TRUE(d.applicationDidFinishLaunching());
    const std::function<int(QWidget*)> waysOut[] = {
        [](QWidget* form) {
            platform::ui::clickChild(form, QStringLiteral("cancelButton"));
            return platform::ui::kModalResponseCancel;
        },
        [](QWidget* form) {
            form->close();
            return platform::ui::kModalResponseCancel;
        },
        // Left running: the service ends it as the close button would.
        [](QWidget*) { return platform::ui::kModalResponseCancel; },
    };
    for (const auto& wayOut : waysOut) {
        dialogs.expectModalWindow(QStringLiteral("PXInputUserInfoWindow"), wayOut);
        // The checks follow without waiting for anything, so the form must have been opened and
        // ended by the time this call returns.
        d.selectSearchConfirm({QStringLiteral("Alpha Soft")});
        EXPECT_FALSE(d.isSelectedSearch());
        EXPECT_TRUE(d.selectedSearchArray().isEmpty());
        EXPECT_FALSE(d.options().ticked(OptionButtonsModel::Selecte));
        EXPECT_FALSE(d.isRunningInspect());
        EXPECT_EQ(d.options().back(OptionButtonsModel::Start), OptionButtonsModel::blue());
    }
}

TEST_F(AgentEndToEnd, HolderRunGetsItsListAndItsEndDropsIt)
{
    PXAppDelegate d({}, services());
    ASSERT_TRUE(d.applicationDidFinishLaunching());
    dialogs.expectModalWindow(QStringLiteral("PXInputUserInfoWindow"), [&d](QWidget* form) {
        // Checked while the form is open: the selection must still be there at this point, or the
        // run would start without its holders.
        EXPECT_TRUE(d.isSelectedSearch());
        return fillAndConfirm(form, QStringLiteral("개발팀"), QStringLiteral("박보검"));
    });
    dialogs.expectSheet(QStringLiteral("점검을 완료했습니다."));
    // A holder the checklist does not name: its hit must not count.
    d.selectSearchConfirm({QStringLiteral("Nobody Inc")});
    ASSERT_TRUE(waitForRunEnd(d));
    dialogs.settle();
    // A completed run has to clear the same three things as leaving the form does: the flag, the
    // list and the tick.
    EXPECT_FALSE(d.isSelectedSearch());
    EXPECT_TRUE(d.selectedSearchArray().isEmpty());
    EXPECT_FALSE(d.options().ticked(OptionButtonsModel::Selecte));
    // Only hits of the chosen holders count: the list reached the run.
    ASSERT_FALSE(d.resultWindowController()->resultArray().isEmpty());
    // Alpha.app is on the volume and in the checklist under "Alpha Soft", and the first test does
    // find "Alpha Pro". It is absent here only if the list with "Nobody Inc" was applied. The
    // check for a non-empty result keeps this loop from passing without looking at a row.
    for (const PXResultController& r : d.resultWindowController()->resultArray())
        EXPECT_NE(r.product(), QStringLiteral("Alpha Pro"));
}

} // namespace
