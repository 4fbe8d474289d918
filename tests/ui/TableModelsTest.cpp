// The list-backed table models: sorting reorders the list itself, ticks travel with
// their names, and the models keep Qt's model rules (QAbstractItemModelTester).
#include "WidgetTestSupport.h"

#include "platform/ui/CheckListModel.h"
#include "platform/ui/ListTableModel.h"
#include "platform/ui/TableViews.h"
#include "support/TestTime.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest/QTest>

using namespace platform::ui;

namespace {

// A search result: name, size and path, the size read through a counter.
struct Found {
    QString name;
    qint64 size;
    QString path;
};

// Columns 0 and 2 sort by the value they show; column 1 has a further function giving the number
// behind its text, and that function counts its calls in `*sizeReads`. The counter must outlive
// the model, since only its pointer is kept.
struct FoundModel {
    explicit FoundModel(int* sizeReads)
        : model({{QStringLiteral("파일명"), [](const Found& f) { return QVariant(f.name); }},
                 {QStringLiteral("크기"), [](const Found& f) { return QVariant(QString::number(f.size) + u'B'); },
                  [sizeReads](const Found& f) {
                      ++*sizeReads;
                      return QVariant(f.size);
                  }},
                 {QStringLiteral("위치"), [](const Found& f) { return QVariant(f.path); }}})
    {
    }
    ListTableModel<Found> model;
    // Declared after `model`, so it attaches to a finished model and is destroyed before it. Fatal
    // mode ends the test program at the first broken model rule.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

// Reads rows() rather than the model's indexes, so a model that only mapped rows for display and
// left its list alone would fail the checks.
QStringList namesOf(const ListTableModel<Found>& m)
{
    QStringList out;
    for (const Found& f : m.rows())
        out << f.name;
    return out;
}

// The rows tell similar orders apart: B.txt and a9 share size 20, which shows whether ties keep
// list order, and sizes compared as text would put "1000000B" before "20B".
const QList<Found> kFound = {
    {QStringLiteral("b.txt"), 1500, QStringLiteral("/v/b.txt")},
    {QStringLiteral("B.txt"), 20, QStringLiteral("/a/B.txt")},
    {QStringLiteral("가.txt"), 999, QStringLiteral("/z/가.txt")},
    {QStringLiteral("a10"), 1000000, QStringLiteral("/m/a10")},
    {QStringLiteral("a9"), 20, QStringLiteral("/m/a9")},
};

struct SortCase {
    int column;
    Qt::SortOrder order;
    QStringList names;
};

TEST(ListTableModelTest, SortingReordersTheUnderlyingListByRawValuesReadOncePerRow)
{
    const QList<SortCase> cases = {
        // Case-sensitive, by code unit: capitals first, Hangul last, "a10" before "a9".
        {0, Qt::AscendingOrder, {"B.txt", "a10", "a9", "b.txt", "가.txt"}},
        {0, Qt::DescendingOrder, {"가.txt", "b.txt", "a9", "a10", "B.txt"}},
        // Numeric by the raw size, not by the shown text; equal sizes keep list order.
        {1, Qt::AscendingOrder, {"B.txt", "a9", "가.txt", "b.txt", "a10"}},
        {1, Qt::DescendingOrder, {"a10", "b.txt", "가.txt", "B.txt", "a9"}},
        {2, Qt::AscendingOrder, {"B.txt", "a10", "a9", "b.txt", "가.txt"}},
    };
    for (const SortCase& c : cases) {
        // Column and order share one number: 11 means column 1 descending, as Qt::DescendingOrder
        // is 1.
        SCOPED_TRACE(c.column * 10 + int(c.order));
        int reads = 0;
        // A fresh model per case, so ties are settled by the order in kFound, not by the sort
        // before.
        FoundModel m(&reads);
        m.model.setRows(kFound);
        // setRows() and the model tester may have read sizes already; from here on only sort()
        // counts.
        reads = 0;
        m.model.sort(c.column, c.order);
        EXPECT_EQ(namesOf(m.model), c.names);
        if (c.column == 1) {
            // A comparator that fetched sizes itself would read two per comparison, so five reads
            // for five rows shows the values were gathered before sorting.
            EXPECT_EQ(reads, kFound.size()) << "each size is read once per sort";
        }
        EXPECT_EQ(m.model.index(0, 0).data().toString(), c.names.first());
    }
}

// On a worker the same orders come, each in one layout change once the worker is done;
// until then the list stays as it was.
TEST(ListTableModelTest, OnAWorkerTheSameOrderArrivesInOneLayoutChange)
{
    const QList<SortCase> cases = {
        {0, Qt::AscendingOrder, {"B.txt", "a10", "a9", "b.txt", "가.txt"}},
        {1, Qt::AscendingOrder, {"B.txt", "a9", "가.txt", "b.txt", "a10"}},
        {1, Qt::DescendingOrder, {"a10", "b.txt", "가.txt", "B.txt", "a9"}},
        {2, Qt::AscendingOrder, {"B.txt", "a10", "a9", "b.txt", "가.txt"}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.column * 10 + int(c.order));
        int reads = 0;
        FoundModel m(&reads);
        m.model.setSortsOnWorker(true);
        m.model.setRows(kFound);
        QSignalSpy layouts(&m.model, &QAbstractItemModel::layoutChanged);
        int sorted = 0;
        m.model.onSorted = [&] { ++sorted; };
        m.model.sort(c.column, c.order);
        // No event has been processed since sort(), so the list is in kFound's order even if the
        // worker is already done: its result needs the event loop to be applied.
        EXPECT_EQ(namesOf(m.model), (QStringList{"b.txt", "B.txt", "가.txt", "a10", "a9"}));
        EXPECT_TRUE(m.model.isSorting());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m.model.isSorting(); }, testtime::guardMs(30000)));
        EXPECT_EQ(namesOf(m.model), c.names);
        EXPECT_EQ(layouts.size(), 1);
        EXPECT_EQ(sorted, 1);
    }
}

// Rows added while the worker sorts stay after the sorted ones; a list replaced
// meanwhile, or a newer sort, makes the worker's order stale.
TEST(ListTableModelTest, AWorkerOrderKeepsLaterRowsAndIsDroppedWhenStale)
{
    int reads = 0;
    FoundModel m(&reads);
    m.model.setSortsOnWorker(true);
    const auto settle = [&] { return QTest::qWaitFor([&] { return !m.model.isSorting(); }, testtime::guardMs(30000)); };

    m.model.setRows(kFound);
    m.model.sort(0, Qt::AscendingOrder);
    // "A0" would come first in a full sort, since 'A' is below 'B'. It ends up last because the
    // worker's order covers only the five rows present when the sort began.
    m.model.appendRow({QStringLiteral("A0"), 1, QStringLiteral("/n/A0")});
    ASSERT_TRUE(settle());
    EXPECT_EQ(namesOf(m.model), (QStringList{"B.txt", "a10", "a9", "b.txt", "가.txt", "A0"}));

    m.model.sort(0, Qt::AscendingOrder);
    // The pending order places five rows and the new list has two; applying it would reach past
    // the end.
    m.model.setRows(kFound.mid(0, 2));
    ASSERT_TRUE(settle());
    // isSorting() may turn false as soon as the order is stale, so this gives a late result time
    // to arrive and spoil the list.
    QTest::qWait(50);
    EXPECT_EQ(namesOf(m.model), (QStringList{"b.txt", "B.txt"})) << "the order of the old list is dropped";

    m.model.setRows(kFound);
    m.model.sort(0, Qt::AscendingOrder);
    // Both sorts start from the same list. Whichever worker ends last, the descending order must
    // win, and the ascending one must not overwrite it during the wait below.
    m.model.sort(0, Qt::DescendingOrder);
    ASSERT_TRUE(settle());
    QTest::qWait(50);
    EXPECT_EQ(namesOf(m.model), (QStringList{"가.txt", "b.txt", "a9", "a10", "B.txt"}));
}

TEST(ListTableModelTest, AnInjectedComparatorReplacesTheRawValue)
{
    ListTableModel<QString>::Column byLength{QStringLiteral("n"), [](const QString& s) { return QVariant(s); }};
    // With `less` set, the strings' own order no longer counts: "d" and "a" are equal here as both
    // have length 1.
    byLength.less = [](const QString& a, const QString& b) { return a.size() < b.size(); };
    ListTableModel<QString> model({byLength});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({QStringLiteral("ccc"), QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("d")});
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(model.rows(), (QList<QString>{"a", "d", "bb", "ccc"}));
    // Descending is not the ascending list reversed, which would give "d" before "a"; ties keep
    // the order they had before the sort.
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(model.rows(), (QList<QString>{"ccc", "bb", "a", "d"}));
    model.sort(-1);
    EXPECT_EQ(model.rows(), (QList<QString>{"ccc", "bb", "a", "d"})) << "no column: order kept";
}

TEST(ListTableModelTest, EditsAppendsAndRemovalsChangeTheListAndReportEdits)
{
    struct Entry {
        QString exe;
        QString price;
    };
    ListTableModel<Entry>::Column exe{QStringLiteral("실행파일명"), [](const Entry& e) { return QVariant(e.exe); }};
    // Returning false refuses the edit: setData() then returns false and onEdited stays silent. A
    // column without setValue, like price below, can't be edited at all.
    exe.setValue = [](Entry& e, const QVariant& v) {
        if (v.toString().isEmpty())
            return false;
        e.exe = v.toString();
        return true;
    };
    ListTableModel<Entry>::Column price{QStringLiteral("가격"), [](const Entry& e) { return QVariant(e.price); }};
    ListTableModel<Entry> model({exe, price});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<std::pair<int, int>> edits;
    model.onEdited = [&](int r, int c) { edits.append({r, c}); };

    model.appendRows({{"a.app", "-"}, {"b.app", "-"}, {"c.app", "-"}, {"d.app", "-"}});
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model.setData(model.index(1, 0), QStringLiteral("B.app")));
    EXPECT_FALSE(model.setData(model.index(1, 0), QString())) << "the column refuses";
    EXPECT_FALSE(model.setData(model.index(1, 1), QStringLiteral("9")));
    EXPECT_EQ(model.rowAt(1).exe, QStringLiteral("B.app"));
    EXPECT_EQ(edits, (QList<std::pair<int, int>>{{1, 0}}));

    // Indexes mean rows before any removal. 0 and 2 go, the repeated 2 counts once and 9 is out of
    // range and ignored; removing row 2 twice would take d.app as well.
    model.removeRowsAt({0, 2, 2, 9});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowAt(0).exe, QStringLiteral("B.app"));
    EXPECT_EQ(model.rowAt(1).exe, QStringLiteral("d.app"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("실행파일명"));
}

TEST(ListTableModelTest, HeaderClickInAViewSortsTheListAndTheSelectionFollowsItsRow)
{
    int reads = 0;
    FoundModel m(&reads);
    m.model.setRows(kFound);
    QTableView view;
    view.setModel(&m.model);
    // QTableView's own setSortingEnabled(true) sorts at once; the check below holds
    // sortOnHeaderClick() to waiting for a click.
    sortOnHeaderClick(&view);
    EXPECT_EQ(namesOf(m.model), (QStringList{"b.txt", "B.txt", "가.txt", "a10", "a9"})) << "nothing sorted yet";
    view.selectionModel()->select(m.model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, testtime::guardMs(30000)));
    QHeaderView* header = view.horizontalHeader();
    auto clickHeader = [header](int section) {
        // The middle of the section stays clear of the resize handles at its edges.
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    clickHeader(2);
    EXPECT_EQ(namesOf(m.model), (QStringList{"B.txt", "a10", "a9", "b.txt", "가.txt"}));
    // 가.txt was selected at row 2 and now stands at row 4. The selection follows only if the model
    // updates its persistent indexes during the layout change.
    const QModelIndexList selected = view.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().data().toString(), QStringLiteral("가.txt"));
    clickHeader(2);
    EXPECT_EQ(namesOf(m.model), (QStringList{"가.txt", "b.txt", "a9", "a10", "B.txt"}));
    view.hide();
}

TEST(CheckListModelTest, TicksMoveWithNamesAndEveryChangeIsReportedOnce)
{
    CheckListModel model(CheckListModel::Layout::TickColumnThenName, QStringLiteral("CHECK"), QStringLiteral("이름"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<std::pair<int, bool>> reports;
    model.onTickChanged = [&](int row, bool ticked) { reports.append({row, ticked}); };
    model.setNames({QStringLiteral("PTC Inc."), QStringLiteral("Adobe Systems Inc."), QStringLiteral("acme")});
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));

    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole)); // no change
    EXPECT_EQ(reports, (QList<std::pair<int, bool>>{{0, true}}));
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("PTC Inc."));

    // By code unit 'A' < 'P' < 'a', so PTC Inc. moves from row 0 to row 1, and its tick has to
    // move with it.
    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(model.names(), (QStringList{"Adobe Systems Inc.", "PTC Inc.", "acme"}));
    EXPECT_EQ(model.tickedNames(), QStringList{"PTC Inc."});
    EXPECT_EQ(model.tickedRows(), QList<int>{1});
}

TEST(CheckListModelTest, HeaderToggleTicksAllWhenAnyIsUntickedThenUnticksAll)
{
    CheckListModel model(CheckListModel::Layout::NameWithCheckBox);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setNames({QStringLiteral("Macintosh HD"), QStringLiteral("자료"), QStringLiteral("USB")});
    int reports = 0;
    model.onTickChanged = [&](int, bool) { ++reports; };
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("자료"));

    EXPECT_FALSE(model.headerClicked(0)) << "off unless enabled";
    model.setHeaderToggle(true);
    model.setTicked(1, true);
    reports = 0;
    // Row 1 is ticked already, so only rows 0 and 2 change. With everything ticked, the next click
    // clears all three.
    EXPECT_TRUE(model.headerClicked(0));
    EXPECT_EQ(model.tickedRows(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(reports, 2) << "only the rows that changed";
    EXPECT_TRUE(model.headerClicked(0));
    EXPECT_TRUE(model.tickedRows().isEmpty());
    EXPECT_FALSE(model.headerClicked(1));

    QTableView view;
    view.setModel(&model);
    toggleTicksOnHeaderClick(&view, &model);
    // Emitting the header's signal tests the connection without showing the view. No row is ticked
    // at this point, so the click ticks all three.
    emit view.horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(model.tickedNames().size(), 3);
}

TEST(RawValueLessTest, NumbersTextsAndMixedValues)
{
    EXPECT_TRUE(rawValueLess(QVariant(qint64(2)), QVariant(qint64(10))));
    EXPECT_TRUE(rawValueLess(QVariant(9), QVariant(10.5)));
    // Read as signed 64-bit, the right side would be -1 and the answer would flip.
    EXPECT_TRUE(rawValueLess(QVariant(quint64(1) << 62), QVariant(~quint64(0))));
    EXPECT_TRUE(rawValueLess(QVariant(QStringLiteral("Z")), QVariant(QStringLiteral("a"))));
    // Equal values are not less than each other in either direction, as sorting algorithms
    // require; two empty variants count as equal too.
    EXPECT_FALSE(rawValueLess(QVariant(QStringLiteral("a")), QVariant(QStringLiteral("a"))));
    EXPECT_FALSE(rawValueLess(QVariant(), QVariant()));
}

} // namespace
