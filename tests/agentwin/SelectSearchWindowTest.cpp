// The copyright-holder picker as a window: the empty confirm, the filter field, the
// tick-column header, and a confirm that reaches the delegate after the modal run.
#include "agent/windows/PXSelectSearchWindowController.h"
#include "platform/ui/ScriptedDialogService.h"
#include "ui/WidgetTestSupport.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::ui::ScriptedDialogService;
using Side = PXSelectSearchModel::Side;

namespace {

// Keeps one list per call, so a test can tell a single confirm with two names from two confirms,
// and can see when the call arrived.
class Recorder : public PXSelectSearchWindowControllerDelegate {
public:
    void selectSearchConfirm(const QStringList& holders) override { confirmed.append(holders); }
    QList<QStringList> confirmed;
};

class SelectSearchWindowTest : public uitest::WidgetTest {
protected:
    // The folder is new for each test and nothing writes the file, so the window starts with the
    // ten presets.
    QString missingChecklist() const { return dir.path() + QStringLiteral("/macchecklist.dat"); }
    QTemporaryDir dir;
};

// Gives the model behind a table, so tests read and tick cells through the same roles the view
// uses. The window must hold a QTableView of that name, as the found pointer is used directly.
QAbstractItemModel* table(QWidget* w, const char* name)
{
    return w->findChild<QTableView*>(QString::fromLatin1(name))->model();
}

} // namespace

TEST_F(SelectSearchWindowTest, ConfirmWithNothingChosenAlertsAndStaysOpen)
{
    ScriptedDialogService scripted;
    Recorder recorder;
    PXSelectSearchWindowController w(missingChecklist());
    w.setDelegate(&recorder);
    w.show();
    // The expectation has to be in place before the click, because the click itself raises the
    // alert.
    scripted.expectAlert({QStringLiteral("선택된 저작권사가 없습니다."), platform::ui::kAlertFirstButtonReturn,
                          platform::ui::Modality::Application, std::nullopt, QStringList{QStringLiteral("확인")},
                          platform::ui::AlertStyle::Critical});
    ASSERT_TRUE(platform::ui::clickChild(&w, QStringLiteral("searchButton")));
    EXPECT_TRUE(w.isVisible());
    // A confirm is delivered through the event loop, so the loop gets a turn before the recorder
    // is checked; without it an unwanted confirm could still be waiting.
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.confirmed.isEmpty());
    w.close();
}

TEST_F(SelectSearchWindowTest, FilterFieldAndHeaderClickWorkThroughTheTables)
{
    PXSelectSearchWindowController w(missingChecklist());
    // The same model pointer is used through filtering and moving below, so the window must
    // refresh this model and not swap in another.
    QAbstractItemModel* available = table(&w, "companySearchView");
    ASSERT_EQ(available->rowCount(), 10);
    // Column 0 holds the tick and column 1 the name.
    EXPECT_EQ(available->index(1, 1).data().toString(), QStringLiteral("(주)한글과컴퓨터"));

    w.findChild<QLineEdit*>(QStringLiteral("companySearchField"))->setText(QStringLiteral("INC."));
    // Six presets contain "inc." in some case. The Korean name, Dassault, ESTsoft and Microsoft
    // Corporation do not.
    EXPECT_EQ(available->rowCount(), 6);
    auto* header = w.findChild<QTableView*>(QStringLiteral("companySearchView"))->horizontalHeader();
    // Emitting the header's signal stands in for a click on the tick column and needs no pixel
    // position.
    emit header->sectionClicked(0);
    for (int r = 0; r < available->rowCount(); ++r)
        EXPECT_EQ(available->index(r, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    emit header->sectionClicked(0);
    EXPECT_EQ(available->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The ticks the header set are the ones the move takes.
    emit header->sectionClicked(0);
    ASSERT_TRUE(platform::ui::clickChild(&w, QStringLiteral("addButton")));
    EXPECT_EQ(table(&w, "selectedCompanySearchView")->rowCount(), 6);
    // The filter still holds after the move, and none of the four remaining presets matches it.
    EXPECT_EQ(available->rowCount(), 0);

    w.findChild<QLineEdit*>(QStringLiteral("companySearchField"))->clear();
    // Ten presets less the six moved ones. The moved names must not come back when the filter is
    // cleared.
    EXPECT_EQ(available->rowCount(), 4);
    EXPECT_EQ(available->index(0, 1).data().toString(), QStringLiteral("(주)한글과컴퓨터"));
}

TEST_F(SelectSearchWindowTest, ConfirmClosesAndThenHandsTheNamesOver)
{
    ScriptedDialogService scripted;
    Recorder recorder;
    PXSelectSearchWindowController w(missingChecklist());
    w.setDelegate(&recorder);
    // The callback runs inside the modal run, so its clicks act on a window that is modal at that
    // moment. It returns Cancel while the test expects OK: the answer must come from the window's
    // own confirm, not from the script.
    scripted.expectModalWindow(QStringLiteral("PXSelectSearchWindowController"), [&](QWidget* window) {
        QAbstractItemModel* available = table(window, "companySearchView");
        // Row 6 is ticked before row 1, yet the names are handed over with row 1 first: list order
        // counts, not the order of ticking.
        available->setData(available->index(6, 0), Qt::Checked, Qt::CheckStateRole); // Microsoft
        available->setData(available->index(1, 0), Qt::Checked, Qt::CheckStateRole); // 한글과컴퓨터
        EXPECT_TRUE(platform::ui::clickChild(window, QStringLiteral("addButton")));
        EXPECT_EQ(table(window, "selectedCompanySearchView")->rowCount(), 2);
        EXPECT_TRUE(platform::ui::clickChild(window, QStringLiteral("searchButton")));
        return platform::ui::kModalResponseCancel;
    });
    const int answer = platform::ui::dialogs().runModalWindow(&w);
    EXPECT_EQ(answer, platform::ui::kModalResponseOK);
    EXPECT_FALSE(w.isVisible());
    // Sent once the modal run has unwound, not from inside it.
    EXPECT_TRUE(recorder.confirmed.isEmpty());
    // The delegate call was queued during the modal run; this turn of the loop delivers it.
    QCoreApplication::processEvents();
    // One call carrying both names, not one call per name.
    EXPECT_EQ(recorder.confirmed, (QList<QStringList>{{QStringLiteral("(주)한글과컴퓨터"), QStringLiteral("Microsoft Corporation")}}));
}

TEST_F(SelectSearchWindowTest, CancelEndsTheModalRunWithoutConfirming)
{
    ScriptedDialogService scripted;
    Recorder recorder;
    PXSelectSearchWindowController w(missingChecklist());
    w.setDelegate(&recorder);
    // The callback returns OK here, the opposite of what is expected, so the Cancel answer can
    // only come from the button.
    scripted.expectModalWindow(QStringLiteral("PXSelectSearchWindowController"), [](QWidget* window) {
        EXPECT_TRUE(platform::ui::clickChild(window, QStringLiteral("cancelButton")));
        return platform::ui::kModalResponseOK;
    });
    EXPECT_EQ(platform::ui::dialogs().runModalWindow(&w), platform::ui::kModalResponseCancel);
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.confirmed.isEmpty());
}
