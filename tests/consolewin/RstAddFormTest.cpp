// Adding to an investigation result through the form: merging a chosen file (an
// unreadable one included), a new PC and the operating-system question, the picker's
// answers and the checklist viewer.
#include "console/windows/PXRSTFormViewController.h"

#include "console/RstFixtures.h"
#include "consolewin/RstFormTestSupport.h"
#include "data/FileRST.h"
#include "data/MergeFixtures.h"
#include "data/PXUserDefaults.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/Fixtures.h"
#include "support/ModalRun.h"
#include "ui/WidgetTestSupport.h"

#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

using platform::ui::findChildNamed;
using platform::ui::Modality;
using platform::ui::ScriptedDialogService;

namespace {

class RstAddFormTest : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<PXRSTFormViewController>(rstfixtures::writeResult(dir));
        form->setDelegate(&tabs);
        ASSERT_TRUE(rstformtest::waitRead(*form));
    }
    void TearDown() override
    {
        form.reset();
        uitest::WidgetTest::TearDown();
    }
    QString pcCount() const { return findChildNamed<QLineEdit>(form.get(), QStringLiteral("PCCountField"))->text(); }

    QTemporaryDir dir;
    rstformtest::FakeApplication app;
    rstformtest::FakeTabs tabs;
    std::unique_ptr<PXRSTFormViewController> form;
};

TEST_F(RstAddFormTest, MergingAChosenFileShowsTheNewPCCount)
{
    const QString hrf = PXUserDefaults::standardUserDefaults()->HRFFolderPath() + QStringLiteral("/합칠 결과.hrf");
    resultfiles::writeSections(hrf, mergefixtures::hrfText(mergefixtures::kUserB, mergefixtures::kRowsB));
    ScriptedDialogService script;
    QSignalSpy ended(form.get(), &PXRSTFormViewController::mergeEnded);

    script.expectOpenPanel({}, Modality::Sheet);
    form->mergeHRF();
    script.settle();
    EXPECT_EQ(ended.size(), 0) << "cancelled: nothing";
    EXPECT_FALSE(form->isNeedSave());

    script.expectOpenPanel({hrf}, Modality::Sheet);
    form->mergeHRF();
    script.settle();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_TRUE(ended.at(0).at(0).toBool());
    const platform::ui::ShownDialog& panel = script.shown().last();
    EXPECT_EQ(panel.directory, PXUserDefaults::standardUserDefaults()->HRFFolderPath());
    EXPECT_EQ(panel.fileTypes, QStringList{QStringLiteral("hrf")});
    EXPECT_EQ(pcCount(), QStringLiteral("4"));
    EXPECT_EQ(form->rst()->m_pUserInfo.select(3, QStringLiteral("USER_NAME")), QStringLiteral("이영희"));
    EXPECT_TRUE(form->isNeedSave());

    // Another result, from the result folder.
    const QString other = rstfixtures::writeResult(dir, QStringLiteral("other.rst"));
    script.expectOpenPanel({other}, Modality::Sheet);
    form->mergeRST();
    script.settle();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(script.shown().last().fileTypes, QStringList{QStringLiteral("rst")});
    EXPECT_EQ(script.shown().last().directory, PXUserDefaults::standardUserDefaults()->RSTFolderPath());
    EXPECT_EQ(pcCount(), QStringLiteral("7"));
}

TEST_F(RstAddFormTest, AFileThatCannotBeReadIsNamedAndChangesNothing)
{
    const QString damaged = dir.filePath(QStringLiteral("깨진 파일.hrf"));
    fixtures::writeText(damaged, "garbage");
    const QString before = form->rst()->m_pUserInfo.selectToStr(2);
    ScriptedDialogService script;
    platform::ui::ExpectedAlert named;
    named.message = QStringLiteral("결과 파일을 열 수 없습니다.");
    named.informativeText = QStringLiteral("깨진 파일.hrf");
    script.expectOpenPanel({damaged}, Modality::Sheet).expectAlert(named);
    QSignalSpy ended(form.get(), &PXRSTFormViewController::mergeEnded);
    form->mergeHRF();
    script.settle();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_FALSE(ended.at(0).at(0).toBool());
    EXPECT_EQ(form->rst()->m_pUserInfo.getCount(), 3u);
    EXPECT_EQ(pcCount(), QStringLiteral("9")) << "as the file had it";
    EXPECT_FALSE(form->isNeedSave());
}

TEST_F(RstAddFormTest, ANewPCIsAddedThenTheOperatingSystemIsAskedFor)
{
    form->selectTableType(1);
    ScriptedDialogService script;
    script.expectAlert(QStringLiteral("OS를 추가해 주십시요."));
    form->InputUserWindowController(nullptr, QStringLiteral("MAC-09"), QStringLiteral("기획부"), QStringLiteral("최신입"),
                                    QStringLiteral("0"), true);
    EXPECT_EQ(form->BaseTableView()->model()->rowCount(), 4);
    EXPECT_TRUE(form->isNeedSave());
    EXPECT_EQ(app.checkListRuns, 0) << "asked after the dialog's event has been handled";
    modalrun::spin(20);
    EXPECT_EQ(app.checkListRuns, 1) << "then the application's checklist viewer";
    form->searchItem();
    EXPECT_EQ(app.checkListRuns, 2) << "the viewer the application keeps, reused";
}

TEST_F(RstAddFormTest, PickerAnswersAndAPCPickerWithNothingToOffer)
{
    QTableView* upper = form->BaseTableView();
    ScriptedDialogService script;
    // 맥OS is on every PC: nothing to offer.
    upper->selectRow(0);
    script.expectSheet(QStringLiteral("추가할 대상 PC가 없습니다. PC별 보기에서 대상PC를 추가해 주십시요."));
    form->addItem();
    script.settle();

    // PCs chosen for the selected program (DB_ID 300): the executable comes from the
    // main checklist.
    resultfiles::writeSections(PXUserDefaults::standardUserDefaults()->checkListFilePath(),
                               QStringLiteral("#HEADER_START\n20240501000000\n#HEADER_END\n#CHECKLIST_START\n"
                                              "300|Acme|Pro|1|Pro|Pro.app|A&B|Pro|0|0|-|-|-|-|-|-|-\n"
                                              "#CHECKLIST_END\n"));
    upper->selectRow(1);
    ASSERT_EQ(upper->model()->index(1, 3).data().toString(), QStringLiteral("A&B"));
    QSignalSpy attached(form.get(), &PXRSTFormViewController::usersAttached);
    form->selectPC({QStringLiteral("2")});
    ASSERT_TRUE(attached.wait(10000));
    EXPECT_EQ(attached.at(0).at(0).toInt(), 1);
    EXPECT_EQ(form->rst()->m_pPCHistory.selectToStr(11).replace(u'\t', u'|'), QStringLiteral("2|1|Pro.app|-|-|-|-"));
    EXPECT_EQ(form->optionalTableView()->model()->rowCount(), 3);
    EXPECT_TRUE(form->isNeedSave());

    // Entries with the PCs chosen for them.
    form->selectPC({QStringLiteral("0"), QStringLiteral("1")},
                   {rsttables::typedEntry(QStringLiteral("회사"), QStringLiteral("제품"), QStringLiteral("app"), QStringLiteral("1"))});
    EXPECT_EQ(form->rst()->m_pSWList.selectToStr(5).replace(u'\t', u'|'),
              QStringLiteral("5|3|0|회사|제품|0|2|-|1|제품|app|1|0"));
    EXPECT_EQ(upper->model()->rowCount(), 5);
}

} // namespace
