// The table models of the per-PC result and merged-list forms, each with a model tester
// attached: visible rows (never kind "99"), what each column shows, sorting the
// document's own table, the drop-row limits and refused drop data, the tick column and
// its header, and the PC list's empty cells for a missing user.
#include "console/ConsoleFixtures.h"
#include "console/HrfTableModel.h"
#include "console/TlsDocument.h"
#include "console/TlsTableModels.h"
#include "data/FileHRF.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads one column from top to bottom as text. Check states come out as their numbers, "0" for
// unchecked and "2" for checked, and a cell without a value gives an empty string.
QStringList columnOf(const QAbstractItemModel& m, int c, int role = Qt::DisplayRole)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, c).data(role).toString();
    return out;
}

// The member order matters, because members are destroyed in reverse: the tester goes before the
// model it watches, and the model before the document whose table it points to.
class HrfTableModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("pc.hrf"));
        consolefixtures::writeHrf(path);
        ASSERT_TRUE(hrf.openWithFileName(path, true));
        // Attached before the table is set, so the change from an empty to a filled model is
        // checked as well. In Fatal mode a broken model rule ends the test program instead of
        // adding a failure.
        tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setTable(&hrf.m_pSWList);
    }
    QTemporaryDir dir;
    FileHRF hrf;
    HrfTableModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(HrfTableModelTest, VisibleRowsAndWhatTheColumnsShow)
{
    // The table holds nine records; 1 and 8 are of kind "99" and hidden. showArray() maps a
    // visible row to its record, so visible row 1 is record 2 and visible row 6 is record 7.
    EXPECT_EQ(model.rowCount(), 7);
    EXPECT_EQ(model.showArray(), (QList<int>{0, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(columnOf(model, 0), (QStringList{"001", "002", "003", "004", "005", "006", "007"}));
    // SW_TYPE: "0" and "상용" as 상용, "폰트" as it is, anything else "-".
    EXPECT_EQ(columnOf(model, 2), (QStringList{"-", "상용", "폰트", "상용", "-", "-", "폰트"}));
    EXPECT_EQ(columnOf(model, 3).at(1), QStringLiteral("Hancom")); // COMPANY, not the display name
    EXPECT_EQ(columnOf(model, 4).at(1), QStringLiteral("한글 2022"));
    EXPECT_EQ(HrfTableModel::identifiers().size(), 11);
}

TEST_F(HrfTableModelTest, SortingSortsTheTableHiddenRowsIncluded)
{
    // Sorting reorders the document's records themselves, so the result is read from the table and
    // not through the model. The two "99" records take part and end up last.
    model.sort(1, Qt::AscendingOrder);
    QStringList kinds;
    for (int r = 0; r < int(hrf.m_pSWList.getCount()); ++r)
        kinds << hrf.m_pSWList.select(r, QStringLiteral("GUBUN"));
    EXPECT_EQ(kinds, (QStringList{"0", "1", "1", "2", "3", "8", "9", "99", "99"}));
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(hrf.m_pSWList.select(0, QStringLiteral("GUBUN")), QStringLiteral("99"));
    // In descending order the hidden records come first, at 0 and 1, so the first visible row now
    // maps to record 2.
    EXPECT_EQ(model.showArray().first(), 2);
    model.sort(0, Qt::AscendingOrder); // "Order" does not sort
    EXPECT_EQ(hrf.m_pSWList.select(0, QStringLiteral("GUBUN")), QStringLiteral("99"));
}

TEST_F(HrfTableModelTest, DropRowLimitsAndRefusedData)
{
    ChecklistRecords entries;
    entries.append(ChecklistRecord{{QStringLiteral("GUBUN"), QStringLiteral("1")}});
    std::unique_ptr<QMimeData> data(checklistdrag::mimeData(entries));
    int dropped = 0;
    // Counts the entries handed over and not the drops; the data above holds one entry, so a good
    // drop adds 1.
    model.onEntriesDropped = [&](const ChecklistRecords& e) { dropped += int(e.size()); };
    // With n = 7 visible rows, drop rows 0 to 7 are valid and 8 is refused. Row -1 is what Qt
    // passes when the drop is not between two rows: without a parent it is below them, with a
    // parent it is on that row.
    const int n = model.rowCount();
    EXPECT_TRUE(model.canDropMimeData(data.get(), Qt::CopyAction, 0, 0, {}));
    EXPECT_TRUE(model.canDropMimeData(data.get(), Qt::CopyAction, n, 0, {}));   // just past the last row
    EXPECT_TRUE(model.canDropMimeData(data.get(), Qt::CopyAction, -1, -1, {})); // below the rows
    EXPECT_TRUE(model.canDropMimeData(data.get(), Qt::CopyAction, -1, -1, model.index(2, 3))); // onto a row
    EXPECT_FALSE(model.canDropMimeData(data.get(), Qt::CopyAction, n + 1, 0, {}));
    EXPECT_FALSE(model.dropMimeData(data.get(), Qt::CopyAction, n + 1, 0, {}));
    EXPECT_EQ(dropped, 0);
    EXPECT_TRUE(model.dropMimeData(data.get(), Qt::CopyAction, 1, 0, {}));
    EXPECT_EQ(dropped, 1);

    // Plain text is refused by its type, even though it looks like an entry.
    QMimeData text;
    text.setText(QStringLiteral("GUBUN\t1"));
    EXPECT_FALSE(model.canDropMimeData(&text, Qt::CopyAction, 0, 0, {}));
    QMimeData broken;
    // The type is right but the content is not in the expected form, so the refusal comes from
    // dropMimeData(), and the callback must not run: the count stays at 1.
    broken.setData(checklistdrag::mimeType(), "[[[\"GUBUN\",\"1\"]]]");
    EXPECT_FALSE(model.dropMimeData(&broken, Qt::CopyAction, 0, 0, {}));
    EXPECT_EQ(dropped, 1);

    model.setTable(nullptr); // a form without its table takes nothing
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canDropMimeData(data.get(), Qt::CopyAction, 0, 0, {}));
    EXPECT_FALSE(model.dropMimeData(data.get(), Qt::CopyAction, 0, 0, {}));
}

TEST_F(HrfTableModelTest, RemovingVisibleRowsLeavesHiddenOnes)
{
    // Takes visible rows in any order, with duplicates. Rows 6 and 0 are records 7 and 0, and the
    // second 6 must not remove another record: 9 - 2 = 7 records remain, 5 of them visible. The
    // hidden record 1 moves up to 0.
    model.removeVisibleRows({6, 0, 6});
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(hrf.m_pSWList.getCount(), 7u);
    EXPECT_EQ(hrf.m_pSWList.select(0, QStringLiteral("GUBUN")), QStringLiteral("99"));
}

// The same order of members as in the fixture above: the testers go first, then both models, and
// the document they point to after them.
class TlsModelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("list.tls"));
        consolefixtures::writeTls(path);
        doc = TlsDocument::open(path);
        // A document that did not open comes back as null, and both models need it below.
        ASSERT_TRUE(doc);
        testers.push_back(std::make_unique<QAbstractItemModelTester>(&software, QAbstractItemModelTester::FailureReportingMode::Fatal));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(&pcs, QAbstractItemModelTester::FailureReportingMode::Fatal));
        software.setDocument(doc.get());
        pcs.setDocument(doc.get());
    }
    // Finds the visible row of the software record with this ID by way of showArray(). It returns
    // -1 if no shown row has it; the tests use the result directly as an index, so they must ask
    // for IDs that the sample document shows.
    int visibleRowOf(const char* id) const
    {
        for (int r = 0; r < software.rowCount(); ++r) {
            if (doc->swlist().select(software.showArray().at(r), QStringLiteral("ID")) == QLatin1String(id))
                return r;
        }
        return -1;
    }

    QTemporaryDir dir;
    std::unique_ptr<TlsDocument> doc;
    TlsSoftwareModel software;
    TlsPcListModel pcs;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(TlsModelsTest, SoftwareRowsTicksAndTexts)
{
    EXPECT_EQ(software.rowCount(), 9); // kind "99" never shown
    EXPECT_EQ(columnOf(software, 0).first(), QStringLiteral("001"));
    EXPECT_EQ(columnOf(software, 1), (QStringList{"-", "0", "1", "1", "1", "2", "3", "8", "9"}));
    EXPECT_EQ(columnOf(software, 2), (QStringList{"-", "상용", "상용", "-", "상용", "-", "-", "폰트", "폰트"}));
    EXPECT_EQ(columnOf(software, 6).first(), QString()); // ETC "-" shows empty
    EXPECT_EQ(columnOf(software, 6).at(3), QStringLiteral("Apple, Inc"));
    // "2" is ticked: rows 1 to 4 start with a tick and the others without.
    EXPECT_EQ(columnOf(software, 0, Qt::CheckStateRole),
              (QStringList{"0", "2", "2", "2", "2", "0", "0", "0", "0"}));
    // The type "00" counts as commercial too, while "1" falls under the dash.
    EXPECT_EQ(TlsSoftwareModel::swTypeText(QStringLiteral("00")), QStringLiteral("상용"));
    EXPECT_EQ(TlsSoftwareModel::swTypeText(QStringLiteral("1")), QStringLiteral("-"));

    const QModelIndex dash = software.index(visibleRowOf("3"), 0);
    ASSERT_TRUE(software.setData(dash, Qt::Checked, Qt::CheckStateRole));
    // The tick is read back from the document, by record number, to show that the model writes
    // through and keeps no copy of its own.
    EXPECT_EQ(doc->tickOf(software.showArray().at(dash.row())), true);
    software.headerClicked(3); // another header: nothing
    EXPECT_EQ(doc->tickOf(software.showArray().at(dash.row())), true);
    software.headerClicked(0); // not all selected: all with a state ticked
    EXPECT_TRUE(doc->isAllSelected());
    // Row 6, of kind "3", stays at "0" although isAllSelected() is true: a row without a tick
    // state does not count towards "all".
    EXPECT_EQ(columnOf(software, 0, Qt::CheckStateRole), (QStringList{"2", "2", "2", "2", "2", "2", "0", "2", "2"}));
}

TEST_F(TlsModelsTest, ThePcListOfTheSelectedRowAndAMissingUser)
{
    EXPECT_EQ(pcs.rowCount(), 0);
    // Expects a record number of the software table, not an ID or a visible row, hence the double
    // lookup.
    pcs.setSoftwareRecord(software.showArray().at(visibleRowOf("2")));
    ASSERT_EQ(pcs.rowCount(), 2);
    // The second PC's user is missing from the document. The columns taken from the user are
    // empty, but the row stays and still shows its path in column 6.
    EXPECT_EQ(columnOf(pcs, 2), (QStringList{"이영희", ""}));
    EXPECT_EQ(columnOf(pcs, 10), (QStringList{"조립PC", ""}));
    EXPECT_EQ(columnOf(pcs, 6), (QStringList{"/Applications/Foo.app", "/Users/ghost/Foo.app"}));

    pcs.setSoftwareRecord(software.showArray().at(visibleRowOf("0")));
    EXPECT_EQ(columnOf(pcs, 10), (QStringList{"브랜드", "조립PC", "브랜드"}));
    // Each user's other columns must move along with the name: 이영희, who has the self-built PC
    // MAC-02, goes from the middle to the end, so 조립PC does too.
    pcs.sort(2, Qt::AscendingOrder); // by user name: users sorted, history regrouped
    EXPECT_EQ(columnOf(pcs, 2), (QStringList{"김철수", "박민수", "이영희"}));
    EXPECT_EQ(columnOf(pcs, 10), (QStringList{"브랜드", "브랜드", "조립PC"}));
    EXPECT_EQ(columnOf(pcs, 3), (QStringList{"MAC-01", "MAC-03", "MAC-02"}));

    pcs.setSoftwareRecord(-1);
    // Sorting is tried with no software row chosen, to show that it brings no rows back.
    pcs.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(pcs.rowCount(), 0); // no software row: the list stays empty
}

} // namespace
