/*
 * Checks the record tables through their public calls: TableMulti, which holds many records under
 * a set of column names, and TableSingle, which holds one record and fits it to its columns. Most
 * tests set the column names first, add tab-separated lines or value lists, then read back through
 * select, getAt or the live list from m_arrData. Loops over Table pointers check what both kinds
 * share, and separate cases check where their answers differ. The sorting tests go from short
 * hand-written orders to a comparison with a stable sort built directly on compareSortValues.
 */
#include "data/Table.h"
#include "data/SortCompare.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

const QString kTab = QStringLiteral("\t");

// Columns are set before any record goes in, because TableMulti checks the number of values in an
// added record against them.
TableMulti multi(const QString& fields)
{
    TableMulti t;
    t.setTag(QStringLiteral("#LIST"));
    t.setFieldWithRecord(fields, kTab);
    return t;
}

// Reads through select, so the list shows the current row order after a sort or an edit. A wrong
// column name does not shorten the list: each row then gives Table::kOutOfBounds.
QStringList column(const TableMulti& t, const QString& field)
{
    QStringList out;
    for (int32_t i = 0; i < int32_t(t.getCount()); ++i)
        out << t.select(i, field);
    return out;
}

} // namespace

TEST(Table, FreshTablesHaveNoTagAndNoPositions)
{
    TableMulti m;
    TableSingle s;
    // The casts give both elements one type, which the braced list needs, and make the calls below
    // go through the base class.
    for (const Table* t : {static_cast<const Table*>(&m), static_cast<const Table*>(&s)}) {
        EXPECT_EQ(t->getTag(), QString());
        EXPECT_EQ(t->getStartPosition(), -1);
        EXPECT_EQ(t->getEndPosition(), -1);
        EXPECT_EQ(t->getCount(), 0u);
        EXPECT_TRUE(t->getFields().isEmpty());
    }
}

TEST(Table, OutOfRangeCallsOnEmptyTablesChangeNothing)
{
    TableMulti t = multi(QStringLiteral("A\tB"));
    // Captures the table by reference, so each call reads the count as it is then, not as it was
    // when the lambda was made.
    const auto unchanged = [&] { EXPECT_EQ(t.getCount(), 0u); };
    // With no records, 0 is already one past the end, 1 lies further out and -1 lies before the
    // start.
    for (int32_t n : {0, 1, -1}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(t.getAt(n).has_value());
        EXPECT_FALSE(t.select(n).has_value());
        EXPECT_FALSE(t.removeAt(n));
        EXPECT_FALSE(t.remove(n));
        EXPECT_FALSE(t.deleteRecord(n));
        EXPECT_FALSE(t.setValue(n, QStringLiteral("A"), QStringLiteral("x")));
        EXPECT_FALSE(t.replaceAtIndex(n, QStringLiteral("x\ty")));
        EXPECT_EQ(t.select(n, QStringLiteral("A")), Table::kOutOfBounds);
        EXPECT_EQ(t.selectToStr(n), QString());
        unchanged();
    }
    EXPECT_FALSE(t.swapNum1(0, 1));
    EXPECT_FALSE(t.swapNum1(0, 0));
    unchanged();

    // The same calls one past the end of a filled table.
    ASSERT_EQ(t.add(QStringLiteral("a\tb"), kTab), 0);
    EXPECT_FALSE(t.getAt(1).has_value());
    EXPECT_FALSE(t.removeAt(1));
    EXPECT_FALSE(t.swapNum1(0, 1));
    // A record is not swapped with itself: the answer is false even though index 0 exists here.
    EXPECT_FALSE(t.swapNum1(0, 0));
    EXPECT_FALSE(t.setValue(1, QStringLiteral("A"), QStringLiteral("x")));
    EXPECT_EQ(t.select(1, QStringLiteral("A")), Table::kOutOfBounds);
    EXPECT_EQ(t.selectToStr(0), QStringLiteral("a\tb"));
    EXPECT_EQ(t.getCount(), 1u);
}

TEST(Table, AddChecksTheValueCountOfManyRecordTables)
{
    platform::LogCapture log;
    TableMulti t = multi(QStringLiteral("A\tB\tC"));
    struct Case { QString line; qint64 expected; };
    // The cases share one table and run in order, so an expected index counts the lines accepted
    // before it: refused lines take no index, and "x\ty\t" gets 2 as the third accepted line. The
    // empty line is one empty value, not three, and is refused; "\t\t" is three empty values and
    // fits.
    const Case cases[] = {
        {QStringLiteral("1\t2\t3\t4"), -1},   // one tab too many
        {QStringLiteral("1\t2"), -1},
        {QStringLiteral(""), -1},
        {QStringLiteral("1\t2\t3"), 0},
        {QStringLiteral("\t\t"), 1},          // empty values are kept
        {QStringLiteral("x\ty\t"), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.insertRecord(c.line, kTab), c.expected) << c.line.toStdString();
    EXPECT_EQ(t.getCount(), 3u);
    EXPECT_EQ(t.getAt(1), (QStringList{"", "", ""}));
    EXPECT_EQ(t.getAt(2), (QStringList{"x", "y", ""}));
    EXPECT_TRUE(log.messages().isEmpty()); // the line form never logs

    EXPECT_EQ(t.add(QStringList{"p", "q", "r"}), 0); // the list form answers 0, not the index
    EXPECT_EQ(t.getCount(), 4u);
    // Two values for three columns: the list form refuses them as the line form does, but also
    // logs one error.
    EXPECT_EQ(t.add(QStringList{"p", "q"}), -1);
    EXPECT_EQ(log.count(QStringLiteral("ERROR : ")), 1);
    EXPECT_EQ(t.getCount(), 4u);
}

TEST(Table, OneRecordTablePadsAndCuts)
{
    struct Case { QString fields; QString line; QStringList record; std::size_t count; };
    // Missing values are filled with "-" and extra ones dropped, so four columns turn "1\t2" into
    // 1, 2, -, -. An empty line still supplies one empty value, so only the second column is
    // filled and the first stays empty.
    const Case cases[] = {
        {QStringLiteral("A\tB\tC\tD"), QStringLiteral("1\t2"), {"1", "2", "-", "-"}, 1},
        {QStringLiteral("A\tB\tC\tD"), QStringLiteral("1\t2\t3\t4\t5\t6"), {"1", "2", "3", "4"}, 1},
        {QStringLiteral("A\tB\tC\tD"), QStringLiteral("1\t2\t3\t4"), {"1", "2", "3", "4"}, 1},
        {QStringLiteral("A\tB"), QStringLiteral(""), {"", "-"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        TableSingle t;
        t.setFieldWithRecord(c.fields, kTab);
        EXPECT_EQ(t.add(c.line, kTab), 0);
        EXPECT_EQ(t.getAt(0), c.record);
        EXPECT_EQ(t.getAt(7), c.record); // whatever the index
        EXPECT_EQ(t.getAt(-3), c.record);
        EXPECT_EQ(t.getCount(), c.count);

        // The same values as a list must give the same record. Splitting an empty line gives a
        // list with one empty string, so that case also matches the line form.
        TableSingle l;
        l.setFieldWithRecord(c.fields, kTab);
        EXPECT_EQ(l.add(c.line.split(kTab)), 0);
        EXPECT_EQ(l.getAt(0), c.record);
    }

    // No columns: the record stays empty and the table counts nothing.
    TableSingle none;
    // Adding answers 0 here too, so that answer alone does not prove that a value was stored.
    EXPECT_EQ(none.add(QStringLiteral("1\t2"), kTab), 0);
    EXPECT_EQ(none.getCount(), 0u);
    EXPECT_EQ(none.getAt(0), QStringList());
    EXPECT_EQ(none.selectToStr(0), QString());
}

TEST(Table, SelectByColumnNameMatchesExactly)
{
    TableMulti m = multi(QStringLiteral("Company\tProduct"));
    m.add(QStringLiteral("Adobe\tPhotoshop"), kTab);
    TableSingle s;
    s.setFieldWithRecord(QStringLiteral("Version\tDate"), kTab);
    // One value for two columns, so Date is filled with "-"; the Date case below reads that
    // filler, not Table::kOutOfBounds.
    s.add(QStringLiteral("20240101"), kTab);

    struct Case { const Table* table; QString field; QString expected; };
    const Case cases[] = {
        {&m, QStringLiteral("Product"), QStringLiteral("Photoshop")},
        {&m, QStringLiteral("product"), Table::kOutOfBounds},
        {&m, QString(), Table::kOutOfBounds},
        {&s, QStringLiteral("Version"), QStringLiteral("20240101")},
        {&s, QStringLiteral("Date"), QStringLiteral("-")},
        {&s, QStringLiteral("VERSION"), Table::kOutOfBounds},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.table->select(0, c.field), c.expected) << c.field.toStdString();

    EXPECT_EQ(m.getFieldIndex(QStringLiteral("nope")), -1);
    // The one-record table reports an unknown column with its own constant, so compare with
    // kNotFound here and with -1 for TableMulti.
    EXPECT_EQ(s.getFieldIndex(QStringLiteral("nope")), TableSingle::kNotFound);
    EXPECT_EQ(s.getFieldIndex(QStringLiteral("Date")), 1);

    // An empty one-record table has no value to give either.
    TableSingle empty;
    empty.setFieldWithRecord(QStringLiteral("Version"), kTab);
    // The column exists but no record was added, and the "-" filler only comes with a record.
    EXPECT_EQ(empty.select(0, QStringLiteral("Version")), Table::kOutOfBounds);
}

TEST(Table, EditingRecords)
{
    TableMulti t = multi(QStringLiteral("A\tB"));
    for (const char* line : {"a1\tb1", "a2\tb2", "a3\tb3"})
        t.add(QString::fromLatin1(line), kTab);

    EXPECT_TRUE(t.setValue(1, QStringLiteral("B"), QStringLiteral("x")));
    EXPECT_FALSE(t.setValue(1, QStringLiteral("C"), QStringLiteral("x")));
    EXPECT_TRUE(t.swapNum1(0, 2));
    EXPECT_TRUE(t.replaceAtIndex(1, QStringLiteral("r\ts\tt"))); // not checked
    // The swap put a3 first and a1 last, and the replacement then overwrote the middle record,
    // including the x set before. That record keeps three values under two columns.
    EXPECT_EQ(t.m_arrData(), (QList<QStringList>{{"a3", "b3"}, {"r", "s", "t"}, {"a1", "b1"}}));
    EXPECT_TRUE(t.removeAt(1));
    EXPECT_EQ(column(t, QStringLiteral("A")), (QStringList{"a3", "a1"}));

    // A short record put in unchecked is never written past its end.
    t.addArrayItems({{"only"}});
    EXPECT_FALSE(t.setValue(2, QStringLiteral("B"), QStringLiteral("x")));
    // Reading is also limited by the record's own length: B is column 1, but this record holds
    // only a value 0.
    EXPECT_EQ(t.select(2, QStringLiteral("B")), Table::kOutOfBounds);
    EXPECT_EQ(t.getAt(2), QStringList{"only"});

    // The live list is the table.
    t.m_arrData().removeLast();
    EXPECT_EQ(t.getCount(), 2u);

    EXPECT_TRUE(t.sortByKey(0, true));
    // Emptying the table keeps its column names, so records can be added again at once; close
    // drops the names as well.
    EXPECT_TRUE(t.removeAll());
    EXPECT_EQ(t.getCount(), 0u);
    EXPECT_EQ(t.getFields(), (QStringList{"A", "B"}));

    t.add(QStringLiteral("a\tb"), kTab);
    t.close();
    EXPECT_TRUE(t.getFields().isEmpty());
    EXPECT_EQ(t.getCount(), 0u);

    TableSingle s;
    s.setFieldWithRecord(QStringLiteral("A\tB\tC"), kTab);
    s.add(QStringLiteral("1\t2\t3"), kTab);
    EXPECT_FALSE(s.setValue(0, QStringLiteral("A"), QStringLiteral("x")));
    EXPECT_FALSE(s.replaceAtIndex(0, QStringLiteral("x")));
    // The index counts values here, not records: the record has values 0 to 2, so 3 is past its
    // end.
    EXPECT_FALSE(s.remove(3));
    EXPECT_TRUE(s.remove(1)); // removes a value of the record
    // The record is not filled up again after a removal: two values remain under three columns,
    // and "3" now stands in the second place.
    EXPECT_EQ(s.getAt(0), (QStringList{"1", "3"}));
}

TEST(Table, CopyOwnsItsRecordsAndColumns)
{
    TableMulti t = multi(QStringLiteral("A"));
    t.add(QStringLiteral("1"), kTab);
    std::unique_ptr<TableMulti> copy = t.copyWithZone();
    // The three edits touch different parts of the copy: its list of records, a value inside a
    // copied record, and its column names. A part still shared with the original would show in the
    // checks below.
    copy->add(QStringLiteral("2"), kTab);
    copy->setValue(0, QStringLiteral("A"), QStringLiteral("changed"));
    copy->m_arrField().append(QStringLiteral("B"));
    EXPECT_EQ(t.getCount(), 1u);
    EXPECT_EQ(t.select(0, QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(t.getFields(), QStringList{"A"});
    EXPECT_EQ(copy->getTag(), QStringLiteral("#LIST"));
}

TEST(Table, SortsByOneColumnBothWays)
{
    TableMulti t = multi(QStringLiteral("Name\tRow"));
    const char* names[] = {"10", "9", "b", "A"};
    for (int i = 0; i < 4; ++i)
        t.add(QStringList{QString::fromLatin1(names[i]), QString::number(i)});

    t.sortByFieldName(QStringLiteral("Name"), true);
    // Digit runs compare by value, so 9 comes before 10; digits come before letters, and A before
    // b whatever their case.
    EXPECT_EQ(column(t, QStringLiteral("Name")), (QStringList{"9", "10", "A", "b"}));
    t.sortByFieldName(QStringLiteral("Name"), false);
    EXPECT_EQ(column(t, QStringLiteral("Name")), (QStringList{"b", "A", "10", "9"}));

    // Unknown or absent column: nothing happens.
    t.sortByFieldName(QStringLiteral("name"), true);
    t.sortByFieldName(QString(), true);
    // The rows are still in descending order from the sort above, so an ascending sort by mistake
    // would show.
    EXPECT_EQ(column(t, QStringLiteral("Name")), (QStringList{"b", "A", "10", "9"}));
}

TEST(Table, SortsByTwoColumnsBothWays)
{
    struct Case { bool ascending; QStringList expected; };
    // Company decides first, ignoring case, so adobe and Adobe tie and the product puts a2 before
    // a10. Descending turns both keys round but not the order of ties, so its result is not simply
    // the ascending list reversed.
    const Case cases[] = {
        {true, {"Adobe/a2", "adobe/a10", "Apple/Z", "apple/z", "Zed/1"}},
        {false, {"Zed/1", "Apple/Z", "apple/z", "adobe/a10", "Adobe/a2"}},
    };
    for (const Case& c : cases) {
        TableMulti t = multi(QStringLiteral("COMPANY\tPRODUCT"));
        for (const char* line : {"Zed\t1", "adobe\ta10", "Apple\tZ", "Adobe\ta2", "apple\tz"})
            t.add(QString::fromLatin1(line), kTab);
        t.sortByFieldName(QStringLiteral("COMPANY"), QStringLiteral("PRODUCT"), c.ascending);
        QStringList got;
        for (const QStringList& r : t.m_arrData())
            got << r.join(QLatin1Char('/'));
        // "Apple/Z" and "apple/z" are equal on both keys: they keep their order.
        EXPECT_EQ(got, c.expected) << c.ascending;
    }

    TableMulti t = multi(QStringLiteral("A\tB"));
    t.add(QStringLiteral("2\tx"), kTab);
    t.add(QStringLiteral("1\ty"), kTab);
    t.sortByFieldName(QStringLiteral("A"), QStringLiteral("nope"), true);
    // An unknown second column cancels the whole sort; it does not fall back to sorting by A
    // alone, which would give 1, 2.
    EXPECT_EQ(column(t, QStringLiteral("A")), (QStringList{"2", "1"}));
}

TEST(Table, NewColumnNamesKeepTheRecords)
{
    TableMulti m = multi(QStringLiteral("A\tB"));
    m.add(QStringLiteral("1\t2"), kTab);
    TableSingle s;
    s.setFieldWithRecord(QStringLiteral("A\tB"), kTab);
    s.add(QStringLiteral("1\t2"), kTab);

    for (Table* t : {static_cast<Table*>(&m), static_cast<Table*>(&s)}) {
        // The separator belongs to the call, not to the table. Values stay in their places under
        // the new names, so Y now finds the "2" that B found before.
        t->setFieldWithRecord(QStringLiteral("X,Y"), QStringLiteral(","));
        EXPECT_EQ(t->getFields(), (QStringList{"X", "Y"}));
        EXPECT_EQ(t->getDataCount(), 1u);
        EXPECT_EQ(t->select(0, QStringLiteral("Y")), QStringLiteral("2"));
        EXPECT_EQ(t->select(0, QStringLiteral("B")), Table::kOutOfBounds);
        t->close();
        EXPECT_TRUE(t->getFields().isEmpty());
        EXPECT_EQ(t->getDataCount(), 0u);
    }
}

namespace {

// Keys read as integers once must order exactly as the text ordering does: digits only
// (leading zeros, equal values), digits among letters, runs too long for an integer,
// empty values, both directions, ties kept in table order.
TEST(Table, SortsByNumberKeysAsTheTextOrderingDoes)
{
    // Several keys are equal in value but differ in text, such as 10 and 010, 0 and 00, B2 and
    // b02, so their order rests on the second key or on the table order. The 22-digit keys do not
    // fit in 64 bits and differ only in their last digit.
    const QStringList firsts{QStringLiteral("10"),  QStringLiteral("9"),   QStringLiteral("010"),
                             QStringLiteral("a10"), QStringLiteral("a9"),  QString(),
                             QStringLiteral("0"),   QStringLiteral("1234567890123456789012"),
                             QStringLiteral("1234567890123456789011"), QStringLiteral("99999999999999999"),
                             QStringLiteral("100000000000000000"), QStringLiteral("7x"), QStringLiteral("7"),
                             QStringLiteral("00"), QStringLiteral("B2"), QStringLiteral("b02")};
    TableMulti t;
    t.setFieldWithRecord(QStringLiteral("K\tS\tROW"), QStringLiteral("\t"));
    // The second key scatters the ties: "0" in row 6 gets 42 % 5 = 2 and "00" in row 13 gets 91 %
    // 5 = 1. Sorted ascending by both keys, "00" comes first; by K alone, "0" does. ROW records
    // the starting position.
    for (int i = 0; i < firsts.size(); ++i)
        ASSERT_GE(t.add(QStringList{firsts.at(i), QString::number((i * 7) % 5), QString::number(i)}), 0);
    for (const bool ascending : {true, false}) {
        for (const bool twoKeys : {false, true}) {
            // Each combination sorts a fresh copy, since ties depend on the starting order. The
            // original must stay unsorted, because the row numbers compared below index into it.
            TableMulti sorted = t;
            if (twoKeys)
                sorted.sortByFieldName(QStringLiteral("K"), QStringLiteral("S"), ascending);
            else
                sorted.sortByFieldName(QStringLiteral("K"), ascending);
            // The text ordering itself, applied to the rows.
            std::vector<int> expected(std::size_t(firsts.size()));
            std::iota(expected.begin(), expected.end(), 0);
            std::stable_sort(expected.begin(), expected.end(), [&](int l, int r) {
                std::weak_ordering o = compareSortValues(t.select(l, QStringLiteral("K")), t.select(r, QStringLiteral("K")));
                if (o == 0 && twoKeys)
                    o = compareSortValues(t.select(l, QStringLiteral("S")), t.select(r, QStringLiteral("S")));
                // Descending tests for greater instead of reversing a finished ascending list, so
                // equal rows stay in table order. Both tests are strict, as std::stable_sort
                // requires.
                return ascending ? o < 0 : o > 0;
            });
            QStringList got;
            QStringList want;
            for (int r = 0; r < firsts.size(); ++r) {
                got << sorted.select(r, QStringLiteral("ROW"));
                want << QString::number(expected[std::size_t(r)]);
            }
            EXPECT_EQ(got, want) << "ascending " << ascending << ", two keys " << twoKeys;
        }
    }
}

} // namespace
