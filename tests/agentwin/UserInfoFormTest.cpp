// The user-information form: which alert a confirmation meets first, the file name and
// the overwrite question about that same name, the settings and inspection-log fields
// it stores, every way out other than confirm acting as cancel, and mounts while it is
// open. Volumes come from fake sources.
#include "data/FieldText.h"
#include "AgentTestSupport.h"
#include "agent/FakeVolumes.h"

#include "agent/windows/PXinputUserInfoWindowController.h"
#include "agent/windows/UserInfoForm.h"
#include "agent/windows/VolumeTableModel.h"
#include "data/Logger.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MountedVolumes.h"
#include "platform/UserAccount.h"
#include "platform/VolumeInfo.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using agentwintest::alertWith;
using platform::ui::ScriptedDialogService;
using userinfo::Entry;

namespace {

// Counts the two callbacks a form can make and keeps the pointer from the last confirmation, so a
// test can tell confirm from cancel and also see that only one of them came, and only once.
class RecordingDelegate : public PXinputUserInfoWindowControllerDelegate {
public:
    void didConfirmWithInfoController(PXInputUserInfoController* info) override
    {
        ++confirms;
        confirmed = info;
    }
    void userInfoWindowClose() override { ++closes; }
    int confirms = 0;
    int closes = 0;
    // Null until the first confirmation. It is borrowed: the form owns the info object, so tests
    // read through this pointer only while the form is alive.
    PXInputUserInfoController* confirmed = nullptr;
};

// The settings that a confirmation writes. SetUp clears them and anyRunKeyStored() looks for them,
// so a key left out of this list would neither be reset between tests nor be noticed when stored
// too early.
const QStringList kRunKeys{QStringLiteral("userName"), QStringLiteral("companyName"), QStringLiteral("computerName"),
                           QStringLiteral("pcType"),   QStringLiteral("fileName"),    QStringLiteral("selectedVolumes")};

class UserInfoFormTest : public ::testing::Test {
protected:
    // The settings outlive a test, so whatever an earlier one stored is removed first; a left-over
    // companyName, for example, would fill the company field. The order of the two volumes matters
    // as well: "/" becomes row 0 of the table and /media/usb row 1.
    void SetUp() override
    {
        settings = inspecttest::settings();
        for (const QString& key : kRunKeys + QStringList{QStringLiteral("selectedFolderInfo"), QStringLiteral("detailSearch")})
            settings->removeObjectForKey(key);
        volumes.add(QStringLiteral("/"), QStringLiteral("ext4"), {false, true, false});
        volumes.add(QStringLiteral("/media/usb"), QStringLiteral("ext4"), {true, true, true});
    }
    // The result folder is emptied and made again because a result file left behind would bring up
    // the overwrite question in a later test that does not script it.
    void TearDown() override { QDir(settings->HRFFolderPath()).removeRecursively(); QDir().mkpath(settings->HRFFolderPath()); }

    std::unique_ptr<PXinputUserInfoWindowController> makeForm()
    {
        return std::make_unique<PXinputUserInfoWindowController>(
            &delegate, std::make_unique<PXInputUserInfoController>(QStringLiteral("host-1")));
    }
    // Finds the field by its object name. findChild gives null for an unknown name and the callers
    // use the result unchecked, so renaming a field in the form means changing the name here too.
    static QLineEdit* field(PXinputUserInfoWindowController& form, const char* name)
    {
        return form.window()->findChild<QLineEdit*>(QLatin1String(name));
    }
    // Leaves the computer name as the form set it. The file part defaults to a fixed day, so
    // expected names such as c_u_20240305_mac.hrf do not depend on the date of the run.
    static void fill(PXinputUserInfoWindowController& form, const QString& company, const QString& user,
                     const QString& part = QStringLiteral("20240305"))
    {
        field(form, "companyNameField")->setText(company);
        field(form, "userNameField")->setText(user);
        field(form, "fileNameField")->setText(part);
    }
    // Ticks through setData() with the check-state role, the same call a Qt view makes when a user
    // clicks the box, so the model's own handling is part of the test.
    static void tickAll(PXinputUserInfoWindowController& form, bool on)
    {
        VolumeTableModel* m = form.volumeModel();
        for (int r = 0; r < m->rowCount(); ++r)
            m->setData(m->index(r, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    // Asks only whether a key is present, not what it holds: a single stored key is enough to show
    // that an unfinished confirmation wrote something.
    bool anyRunKeyStored() const
    {
        for (const QString& key : kRunKeys)
            if (settings->objectForKey(key).isValid())
                return true;
        return false;
    }

    PXUserDefaults* settings = nullptr;
    inspecttest::FakeVolumes volumes;
    ScriptedDialogService dialogs;
    // The forms are locals of the test bodies and so are destroyed before this fixture member,
    // whose address they were given.
    RecordingDelegate delegate;
};

} // namespace

// ---- pure rules ------------------------------------------------------------------------------

TEST(UserInfoRules, AlertsInTheOrderCompanyUserVolume)
{
    // Rows leave later entries missing too, which is what proves the order: the first lacks all
    // three and must name the company, the third lacks user and volume and must name the user.
    struct Case {
        const char* company;
        const char* user;
        bool ticked;
        const char* alert; // "" for none
    };
    const Case cases[] = {
        {"", "", false, "회사(부서)명을 입력하세요"},
        {"", "u", true, "회사(부서)명을 입력하세요"},
        {"c", "", false, "사용자명을 입력하세요"},
        {"c", "u", false, "점검 디스크를 선택하세요"},
        {"c", "u", true, ""},
        {"  \t", "u", true, "회사(부서)명을 입력하세요"}, // only blanks is empty
    };
    for (const Case& c : cases) {
        // The entry goes through cleaned() before the check, as the last row needs: a company of
        // two blanks and a tab must be reported like one that was never typed.
        const Entry e = userinfo::cleaned({QString::fromUtf8(c.company), QString::fromUtf8(c.user), {}, {}, 0});
        const std::optional<QString> alert = userinfo::missingEntryAlert(e, c.ticked);
        EXPECT_EQ(alert.value_or(QString()), QString::fromUtf8(c.alert)) << c.company << "/" << c.user;
    }
}

// The name is company, user and file part joined by underscores, with _mac.hrf at the end. Blanks
// and line ends around a part go, a tab inside becomes a blank and a slash becomes an underscore,
// so "영업/2팀" and "../x" give "영업_2팀_.._x" and no path separator remains.
TEST(UserInfoRules, FileNameIsTheEnginesSafeName)
{
    struct Case {
        const char* company;
        const char* user;
        const char* part;
        const char* name;
    };
    const Case cases[] = {
        {"총무팀", "홍길동", "20240305", "총무팀_홍길동_20240305_mac.hrf"},
        {" 총무팀 \n", "홍길동\r\n", " 1 ", "총무팀_홍길동_1_mac.hrf"},        // trimmed
        {"영업/2팀", "../x", "a", "영업_2팀_.._x_a_mac.hrf"},                  // stays in its folder
        {"a\tb", "c", "d", "a b_c_d_mac.hrf"},                                 // cleaned, never a TAB
        {"%41", "%2F", "d", "%41_%2F_d_mac.hrf"},                              // never percent-decoded
    };
    for (const Case& c : cases) {
        const Entry e = userinfo::cleaned({QString::fromUtf8(c.company), QString::fromUtf8(c.user), {}, QString::fromUtf8(c.part), 0});
        const std::optional<QString> name = userinfo::resultFileName(e);
        // Stops here on an empty result, because the next lines dereference the optional.
        ASSERT_TRUE(name.has_value()) << c.name;
        EXPECT_EQ(*name, QString::fromUtf8(c.name));
        // Applying the engine's rule a second time must change nothing. Otherwise the name shown
        // in the overwrite question and stored in the settings could differ from the name of the
        // file on disk.
        EXPECT_EQ(safeResultFileName(*name), name) << "the engine keeps the name as it is";
    }
    EXPECT_EQ(userinfo::overwriteQuestion(QStringLiteral("a_b_c_mac.hrf")),
              QStringLiteral("a_b_c_mac.hrf\n\n파일이 이미 존재합니다.\n덮어쓰시겠습니까?"));
}

// When every volume is ticked the setting is the single path "/"; otherwise it is the ticked paths
// in the order of the list.
TEST(UserInfoRules, SelectedVolumesIsRootWhenEveryVolumeIsTicked)
{
    // Sets just the two members this rule is tested on, the path and the tick.
    auto vol = [](const char* path, bool on) {
        PXVolumeInfoController v;
        v.volumePathString = QString::fromLatin1(path);
        v.On = on;
        return v;
    };
    EXPECT_EQ(userinfo::selectedVolumesSetting({vol("/", true), vol("/media/usb", true)}), QStringList{QStringLiteral("/")});
    // Neither volume here is the root, yet the answer is still "/": what counts is that nothing is
    // unticked, not that "/" is in the list.
    EXPECT_EQ(userinfo::selectedVolumesSetting({vol("/Volumes/A", true), vol("/media/usb", true)}), QStringList{QStringLiteral("/")});
    // Here "/" is unticked, so the two other paths are listed one by one. The extra parentheses
    // around the expected list keep the comma inside its braces from splitting the macro's
    // arguments.
    EXPECT_EQ(userinfo::selectedVolumesSetting({vol("/", false), vol("/media/usb", true), vol("/mnt/afp", true)}),
              (QStringList{QStringLiteral("/media/usb"), QStringLiteral("/mnt/afp")}));
    // One volume, unticked, gives an empty list and not "/". On the form this case ends earlier,
    // with the alert that asks for a disk.
    EXPECT_EQ(userinfo::selectedVolumesSetting({vol("/", false)}), QStringList{});
}

// ---- the form --------------------------------------------------------------------------------

TEST_F(UserInfoFormTest, FieldsStartWithTodayTheComputerTheStoredCompanyAndTheFullName)
{
    // The clock is fixed and the company stored before the form is made, since the form takes its
    // starting values from them: 5 March 2024 becomes the file part 20240305.
    platform::FixedClock fixed(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    settings->setObject(QStringLiteral("재무팀"), QStringLiteral("companyName"));
    auto form = makeForm();
    EXPECT_EQ(field(*form, "fileNameField")->text(), QStringLiteral("20240305"));
    EXPECT_EQ(field(*form, "computerNameField")->text(), QStringLiteral("host-1"));
    EXPECT_EQ(field(*form, "companyNameField")->text(), QStringLiteral("재무팀"));
    // Compared with the platform's own answer because the account's full name differs from machine
    // to machine.
    EXPECT_EQ(field(*form, "userNameField")->text(), platform::fullUserName());
    // The capture starts before the model tester, which already checks the model when it is
    // constructed. In Warning mode the tester logs a broken model rule as a line with FAIL! and
    // goes on, so the log has to be searched for it.
    platform::LogCapture log;
    QAbstractItemModelTester tester(form->volumeModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(form->volumeModel()->rowCount(), 2);
    EXPECT_FALSE(log.contains(QStringLiteral("FAIL!")));
    // SetUp gives the root volume no name, so this text is the label the program itself shows for
    // "/".
    EXPECT_EQ(form->volumeModel()->data(form->volumeModel()->index(0, 0)).toString(), QStringLiteral("Macintosh HD"));
}

// One form is confirmed four times. Each refusal must leave it usable with its entries kept, so
// the test adds one missing entry at a time and the fourth attempt goes through.
TEST_F(UserInfoFormTest, AlertsComeInOrderAndNothingIsStoredUntilTheEntryIsComplete)
{
    auto form = makeForm();
    fill(*form, QString(), QString());
    tickAll(*form, false);
    // The alert is scripted before confirm() because the question is asked and answered inside
    // that call. This first one also checks the button; the next two check just the text.
    dialogs.expectAlert(alertWith(QStringLiteral("회사(부서)명을 입력하세요"), platform::ui::kAlertFirstButtonReturn,
                                  {QStringLiteral("확인")}));
    form->confirm();
    // The tab inside and the blank at the end are there on purpose: the value expected later is
    // "총무 팀", so storing the raw text would fail.
    field(*form, "companyNameField")->setText(QStringLiteral("총무\t팀 "));
    dialogs.expectAlert(QStringLiteral("사용자명을 입력하세요"));
    form->confirm();
    field(*form, "userNameField")->setText(QStringLiteral(" 홍길동"));
    dialogs.expectAlert(QStringLiteral("점검 디스크를 선택하세요"));
    form->confirm();
    EXPECT_EQ(delegate.confirms, 0);
    EXPECT_FALSE(anyRunKeyStored());

    VolumeTableModel* m = form->volumeModel();
    // Just /media/usb is ticked, one of two volumes, so the stored list must hold its path and not
    // the "/" that stands for all of them.
    m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    form->window()->findChild<QRadioButton*>(QStringLiteral("pcType1"))->setChecked(true);
    field(*form, "computerNameField")->setText(QStringLiteral("맥북"));
    form->confirm();

    ASSERT_EQ(delegate.confirms, 1);
    EXPECT_EQ(delegate.closes, 0);
    const QString name = QStringLiteral("총무 팀_홍길동_20240305_mac.hrf");
    EXPECT_EQ(settings->stringForKey(QStringLiteral("companyName")), QStringLiteral("총무 팀"));
    EXPECT_EQ(settings->stringForKey(QStringLiteral("userName")), QStringLiteral("홍길동"));
    EXPECT_EQ(settings->stringForKey(QStringLiteral("computerName")), QStringLiteral("맥북"));
    EXPECT_EQ(settings->stringForKey(QStringLiteral("pcType")), QStringLiteral("1"));
    EXPECT_EQ(settings->stringForKey(QStringLiteral("fileName")), name);
    EXPECT_EQ(settings->stringArrayForKey(QStringLiteral("selectedVolumes")), QStringList{QStringLiteral("/media/usb")});
    // Stored for the next process too (on disk, typed as texts and a list).
    const QVariantMap stored = platform::SettingsDomain(PXUserDefaults::domainName()).readAll();
    // These values are read through a separate SettingsDomain and not through the settings object
    // used above, so a value held just in that object's memory would not pass.
    EXPECT_EQ(stored.value(QStringLiteral("pcType")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(stored.value(QStringLiteral("selectedVolumes")).toStringList(), QStringList{QStringLiteral("/media/usb")});

    // The shared logger must carry the same cleaned values as the settings, including the full
    // file name with its ending.
    Logger* log = Logger::sharedInstance();
    EXPECT_EQ(log->userName(), QStringLiteral("홍길동"));
    EXPECT_EQ(log->company(), QStringLiteral("총무 팀"));
    EXPECT_EQ(log->pcName(), QStringLiteral("맥북"));
    EXPECT_EQ(log->HRFFileName(), name);

    // The delegate must receive the form's own info object, not another one with equal contents.
    // The check is fatal because the lines below dereference the pointer.
    ASSERT_EQ(delegate.confirmed, form->infoController());
    EXPECT_EQ(delegate.confirmed->fileName, name);
    EXPECT_EQ(delegate.confirmed->userName, QStringLiteral("홍길동"));
    EXPECT_EQ(delegate.confirmed->companyName, QStringLiteral("총무 팀"));
    EXPECT_EQ(delegate.confirmed->PC_Type, QStringLiteral("1"));
    // Comes after the last read through delegate.confirmed, since the info object goes away with
    // the form.
    form.reset();
    EXPECT_EQ(delegate.closes, 0); // confirmed: destroying the form is no cancel
}

// The whole way from the table to the settings for the rule tested above: with both volumes ticked
// the stored list is "/" alone, not the two paths.
TEST_F(UserInfoFormTest, EveryVolumeTickedStoresRoot)
{
    auto form = makeForm();
    fill(*form, QStringLiteral("c"), QStringLiteral("u"));
    tickAll(*form, true);
    form->confirm();
    ASSERT_EQ(delegate.confirms, 1);
    EXPECT_EQ(settings->stringArrayForKey(QStringLiteral("selectedVolumes")), QStringList{QStringLiteral("/")});
}

// The existing file has the cleaned name, with an underscore, while the company is typed with a
// slash. A check made with the typed text would look for a different path, miss the file and
// overwrite it without asking.
TEST_F(UserInfoFormTest, TheOverwriteQuestionNamesTheFileThatWouldBeWritten)
{
    const QString name = QStringLiteral("영업_2팀_홍길동_20240305_mac.hrf");
    const QString existing = settings->HRFFolderPath() + QLatin1Char('/') + name;
    {
        // The block closes the file before the form is made; an empty file is enough, as only its
        // existence matters.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto form = makeForm();
    fill(*form, QStringLiteral("영업/2팀"), QStringLiteral("홍길동"));
    tickAll(*form, true);

    // Answers with the second button, the refusal. After it there must be no call to the delegate
    // and no stored setting, just as after a missing entry.
    dialogs.expectAlert(alertWith(name + QStringLiteral("\n\n파일이 이미 존재합니다.\n덮어쓰시겠습니까?"),
                                  platform::ui::kAlertSecondButtonReturn,
                                  {QStringLiteral("예"), QStringLiteral("아니오(취소)")}));
    form->confirm();
    EXPECT_EQ(delegate.confirms, 0);
    EXPECT_FALSE(anyRunKeyStored());

    // A refusal is not remembered: the unchanged form asks the same question again, and this time
    // the confirmation goes through.
    dialogs.expectAlert(name + QStringLiteral("\n\n파일이 이미 존재합니다.\n덮어쓰시겠습니까?"));
    form->confirm();
    EXPECT_EQ(delegate.confirms, 1);
    EXPECT_EQ(settings->stringForKey(QStringLiteral("fileName")), name);
}

TEST_F(UserInfoFormTest, EveryWayOutButConfirmActsAsCancelOnce)
{
    struct Case {
        const char* name;
        // Gets both the window and its controller, because three ways out act on the window as a
        // user would and the last one calls the controller.
        std::function<void(QWidget*, PXinputUserInfoWindowController&)> act;
    };
    const Case cases[] = {
        {"cancel button", [](QWidget* w, PXinputUserInfoWindowController&) { platform::ui::clickChild(w, QStringLiteral("cancelButton")); }},
        {"close button", [](QWidget* w, PXinputUserInfoWindowController&) { w->close(); }},
        {"Esc", [](QWidget* w, PXinputUserInfoWindowController&) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"close command", [](QWidget*, PXinputUserInfoWindowController& f) { f.close(); }},
    };
    for (const Case& c : cases) {
        // A new delegate and form for each way out, so a count of 1 belongs to this case alone. A
        // way that reported its cancel twice, say from the button and again from the closing
        // window, would show 2.
        RecordingDelegate d;
        PXinputUserInfoWindowController form(&d, std::make_unique<PXInputUserInfoController>(QStringLiteral("h")));
        // The script is queued first and runs inside runModal(), once the window of that name is
        // open.
        dialogs.expectModalWindow(QStringLiteral("PXInputUserInfoWindow"), [&](QWidget* w) {
            c.act(w, form);
            return platform::ui::kModalResponseOK; // ignored once the window ended its run
        });
        EXPECT_EQ(form.runModal(), platform::ui::kModalResponseCancel) << c.name;
        EXPECT_EQ(d.closes, 1) << c.name;
        EXPECT_EQ(d.confirms, 0) << c.name;
        EXPECT_FALSE(form.window()->isVisible()) << c.name;
    }
    // Checked after all four cases, so no way of cancelling may have stored a setting.
    EXPECT_FALSE(anyRunKeyStored());
}

// The mirror of the cancel cases: the script returns Cancel after the confirm button has been
// clicked, so the OK that runModal() gives back must come from the form itself.
TEST_F(UserInfoFormTest, ConfirmEndsTheModalRunWithOK)
{
    auto form = makeForm();
    dialogs.expectModalWindow(QStringLiteral("PXInputUserInfoWindow"), [&](QWidget* w) {
        // No volume is ticked here, so the confirmation also relies on the form opening with at
        // least one volume already ticked.
        fill(*form, QStringLiteral("c"), QStringLiteral("u"));
        platform::ui::clickChild(w, QStringLiteral("confirmButton"));
        return platform::ui::kModalResponseCancel;
    });
    EXPECT_EQ(form->runModal(), platform::ui::kModalResponseOK);
    EXPECT_EQ(delegate.confirms, 1);
    EXPECT_EQ(delegate.closes, 0);
    EXPECT_FALSE(form->window()->isVisible());
}

TEST_F(UserInfoFormTest, VolumesMountedAndUnmountedWhileOpenShowInTheTable)
{
    auto form = makeForm();
    platform::LogCapture log;
    // Attached before the first mount, so the model's row signals are checked through every
    // insertion and removal that follows.
    QAbstractItemModelTester tester(form->volumeModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(form->volumeModel()->rowCount(), 2);
    volumes.add(QStringLiteral("/media/cam"), QStringLiteral("ext4"), {true, true, true});
    // Polled by hand, so the change is in the table when the call returns and the test need not
    // wait for a timer.
    form->infoController()->pollVolumes();
    ASSERT_EQ(form->volumeModel()->rowCount(), 3);
    // A plain model index is good only until the rows change. It is read before the unmount below,
    // and the row is looked up afresh afterwards.
    const QModelIndex added = form->volumeModel()->index(2, 0);
    EXPECT_EQ(added.data().toString(), QStringLiteral("cam"));
    // A volume that appears while the form is open starts unticked, so it is not added to the
    // inspection unless the user chooses it.
    EXPECT_EQ(added.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    volumes.mounts->unmount(QStringLiteral("/media/usb"));
    form->infoController()->pollVolumes();
    ASSERT_EQ(form->volumeModel()->rowCount(), 2);
    // With row 1 gone, the camera moves up from row 2 to row 1.
    EXPECT_EQ(form->volumeModel()->index(1, 0).data().toString(), QStringLiteral("cam"));

    // After the form closed the list no longer changes under the table.
    form->cancel();
    // Three volumes are mounted now ("/", cam and late), so a table that still followed the list
    // would show 3 rows.
    volumes.add(QStringLiteral("/media/late"), QStringLiteral("ext4"), {true, true, true});
    form->infoController()->pollVolumes();
    EXPECT_EQ(form->volumeModel()->rowCount(), 2);
    EXPECT_FALSE(log.contains(QStringLiteral("FAIL!"))) << log.messages().join(QLatin1Char('\n')).toStdString();
}
