// The compact many-record table against a plain model (a list of string lists): the
// records are lines of shared text, a record becomes separate strings only when one
// of its values changes, and copies share the text until one of them changes. Edits,
// inserts, removals, sorts, copies, a save and a reopen must give what the plain
// model gives; values handed out must outlive the table and the file object.
#include "data/FileFramework.h"
#include "data/SortCompare.h"
#include "data/Table.h"
#include "DataFileTestSupport.h"
#include "SampleFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

using datafile::records;

namespace {

const QString kTab = QStringLiteral("\t");
const QStringList kFields{QStringLiteral("NAME"), QStringLiteral("SIZE"), QStringLiteral("NOTE")};

// Gives an empty table with the three fields, filled on its own and then added to the table under
// test.
TableMulti listTable()
{
    TableMulti t;
    t.setTag(QStringLiteral("#LIST"));
    t.setFieldWithRecord(kFields.join(kTab), kTab);
    return t;
}

// The plain model: what each operation does to a list of string lists.
struct Model {
    QList<QStringList> rows;

    bool inRange(qint64 n) const { return n >= 0 && n < rows.size(); }
    // Sorts by one field, or by two when second is not negative. The sort is stable and the
    // descending order turns the comparison round instead of reversing the result, so records with
    // equal keys keep their earlier order in both directions.
    void sortBy(qsizetype first, qsizetype second, bool ascending)
    {
        std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& l, const QStringList& r) {
            std::weak_ordering order = compareSortValues(l.at(first), r.at(first));
            if (order == 0 && second >= 0)
                order = compareSortValues(l.at(second), r.at(second));
            return ascending ? order < 0 : order > 0;
        });
    }
    // What a save and a reopen give: a TAB, NUL, CR or LF inside a value is written as a space.
    QList<QStringList> asSaved() const
    {
        // Works on a copy, so the model itself keeps the unchanged values. Each character is
        // replaced singly: a CR LF pair becomes two spaces.
        QList<QStringList> out = rows;
        for (QStringList& r : out)
            for (QString& v : r)
                for (QChar& c : v)
                    if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0))
                        c = u' ';
        return out;
    }
};

::testing::AssertionResult same(const TableMulti& t, const Model& m)
{
    // The count goes first, so that the loop below asks for records both sides have. Each record
    // is then read whole, as a joined line and field by field, and last the whole view is
    // compared, because these ways of reading must agree.
    if (qsizetype(t.getCount()) != m.rows.size())
        return ::testing::AssertionFailure() << "count " << t.getCount() << " against " << m.rows.size();
    for (int32_t i = 0; i < int32_t(m.rows.size()); ++i) {
        const QStringList& want = m.rows.at(i);
        // getAt gives an optional, so a record it cannot find counts as different from the wanted
        // one.
        if (t.getAt(i) != want)
            return ::testing::AssertionFailure() << "record " << i << ": " << t.selectToStr(i).toStdString()
                                                 << " against " << want.join(kTab).toStdString();
        if (t.selectToStr(i) != want.join(kTab))
            return ::testing::AssertionFailure() << "selectToStr " << i;
        // A record with fewer values than there are fields must answer kOutOfBounds for the fields
        // it lacks.
        for (qsizetype c = 0; c < kFields.size(); ++c)
            if (t.select(i, kFields.at(c)) != (c < want.size() ? want.at(c) : Table::kOutOfBounds))
                return ::testing::AssertionFailure() << "select " << i << " " << kFields.at(c).toStdString();
    }
    if (t.m_arrData() != m.rows)
        return ::testing::AssertionFailure() << "m_arrData differs";
    return ::testing::AssertionSuccess();
}

// Values as data files hold them, now and then with what a typed value may bring in.
QString randomValue(std::mt19937& random, bool mayBreak)
{
    // Values repeat often and include an empty one, a pair differing in case, and numbers such as
    // 9 and 10 whose order differs between text and number comparison, so sorts meet both ties and
    // hard pairs.
    static const QString plain[] = {QString(), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("10"),
                                    QStringLiteral("9"), QStringLiteral("Adobe"), QStringLiteral("한글"),
                                    QStringLiteral("제품 2"), QStringLiteral("제품 10"), QStringLiteral("-"),
                                    QStringLiteral("/Applications/Photoshop.app")};
    static const QString breaking[] = {QStringLiteral("a\tb"), QStringLiteral("첫 줄\r\n둘째 줄"), QStringLiteral("x\n")};
    std::uniform_int_distribution<int> pick(0, 99);
    // One draw from 0 to 99 picks the kind. With mayBreak, 0 to 3 give a breaking value; otherwise
    // numbers below 15 give "v" and a second draw; the rest index the eleven plain values, so 15
    // gives entry 4, "9".
    const int p = pick(random);
    if (mayBreak && p < 4)
        return breaking[p % 3];
    if (p < 15)
        return QStringLiteral("v%1").arg(pick(random));
    return plain[p % std::size(plain)];
}

QStringList randomRecord(std::mt19937& random, qsizetype values = 3)
{
    QStringList r;
    // Breaking characters are kept out, because callers may join the record with TABs and a TAB
    // inside a value would then change the number of values.
    for (qsizetype i = 0; i < values; ++i)
        r << randomValue(random, false);
    return r;
}

} // namespace

// A table of scripted cases first: each names what it does to a table read from a file.
TEST(CompactTable, ScriptedEditsOfAFileTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.dat"));
    datafile::writeSectionText(path, QStringLiteral("#HEADER_START\nv\t1\n#HEADER_END\n#LIST_START\n"
                                                    "b\t2\tx\na\t10\ty\n한글\t9\tz\n#LIST_END\n"));
    const QList<QStringList> read{{"b", "2", "x"}, {"a", "10", "y"}, {"한글", "9", "z"}};
    struct Case {
        const char* name;
        // The edit gets the table of an open file by reference. An ASSERT inside it leaves only
        // the lambda, so the comparison after it still runs.
        std::function<void(TableMulti&)> edit;
        QList<QStringList> expected;
    };
    const Case cases[] = {
        {"each value edited one by one",
         [](TableMulti& t) {
             for (int32_t r = 0; r < 3; ++r)
                 for (const QString& f : kFields)
                     ASSERT_TRUE(t.setValue(r, f, t.select(r, f) + QStringLiteral("!")));
         },
         {{"b!", "2!", "x!"}, {"a!", "10!", "y!"}, {"한글!", "9!", "z!"}}},
        {"a value set to what it holds", [](TableMulti& t) { EXPECT_TRUE(t.setValue(1, "SIZE", "10")); }, read},
        {"live record edited through the view",
         [](TableMulti& t) {
             // Both depths of the view must write to the table: one value of a record, and a whole
             // record at once.
             t.m_arrData()[2][0] = QStringLiteral("바뀜");
             t.m_arrData()[0] = QStringList{"c", "3", "w"};
         },
         {{"c", "3", "w"}, {"a", "10", "y"}, {"바뀜", "9", "z"}}},
        {"sorted by size, then by name descending",
         [](TableMulti& t) {
             // The second sort decides the result: the names all differ, so 한글, b, a follow from
             // NAME alone and the SIZE key is not needed for a tie.
             t.sortByFieldName(QStringLiteral("SIZE"), true);
             t.sortByFieldName(QStringLiteral("NAME"), QStringLiteral("SIZE"), false);
         },
         {{"한글", "9", "z"}, {"b", "2", "x"}, {"a", "10", "y"}}},
        {"inserted before the first and after the last",
         [](TableMulti& t) {
             t.m_arrData().insert(0, {"first", "0", "-"});
             t.m_arrData().insert(t.m_arrData().size(), {"last", "99", "-"});
             // Two inserts have brought the three records to five, so the added line gets index 5.
             // Inserting at the size, as just above, appends.
             EXPECT_EQ(t.add(QStringLiteral("added\t5\t-"), kTab), 5);
         },
         {{"first", "0", "-"}, {"b", "2", "x"}, {"a", "10", "y"}, {"한글", "9", "z"}, {"last", "99", "-"},
          {"added", "5", "-"}}},
        {"removed first, middle and last",
         [](TableMulti& t) {
             // The table grows to four records: index 3 takes d away again and index 0 takes b.
             // Two are left, so index 2 is just past the end and must be refused; index 1 of the
             // view then removes 한글 and leaves a.
             t.add(QStringLiteral("d\t4\tq"), kTab);
             EXPECT_TRUE(t.removeAt(3));
             EXPECT_TRUE(t.deleteRecord(0));
             EXPECT_FALSE(t.removeAt(2));
             t.m_arrData().removeAt(1);
         },
         {{"a", "10", "y"}}},
        {"everything removed, then one added",
         [](TableMulti& t) {
             EXPECT_TRUE(t.removeAll());
             EXPECT_EQ(t.add(QStringList{"n", "1", "-"}), 0);
         },
         {{"n", "1", "-"}}},
        {"swapped and replaced",
         [](TableMulti& t) {
             EXPECT_TRUE(t.swapNum1(0, 2));
             EXPECT_TRUE(t.replaceAtIndex(1, QStringLiteral("r\t7\ts")));
         },
         {{"한글", "9", "z"}, {"r", "7", "s"}, {"b", "2", "x"}}},
        {"the records of another table added",
         [read](TableMulti& t) {
             // The copy must not pass its "other" back to t. After it is added, t holds six
             // records, and adding t to itself must take exactly those six although the source
             // grows during the call, giving twelve.
             TableMulti other = t;
             other.setValue(0, "NOTE", "other");
             t.addArrayItems(other);
             t.addArrayItems(t);
         },
         read + QList<QStringList>{{"b", "2", "other"}, {"a", "10", "y"}, {"한글", "9", "z"}} + read
             + QList<QStringList>{{"b", "2", "other"}, {"a", "10", "y"}, {"한글", "9", "z"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh file object per case, opened from the same path, keeps one case from changing
        // the start of the next.
        SampleFile file(dir.path());
        ASSERT_TRUE(file.openWithFileName(path, true));
        ASSERT_EQ(records(file.m_pList), read);
        c.edit(file.m_pList);
        EXPECT_EQ(records(file.m_pList), c.expected);
        // Saved under another name, so that the source file stays as written for the cases that
        // follow.
        ASSERT_TRUE(file.saveAsFileName(dir.filePath(QStringLiteral("out.dat")), true));
        SampleFile again(dir.path());
        ASSERT_TRUE(again.openWithFileName(dir.filePath(QStringLiteral("out.dat")), true));
        EXPECT_EQ(records(again.m_pList), c.expected);
        // The header section was not edited and must come through the save unchanged.
        EXPECT_EQ(again.m_pHeader.m_arrData(), (QStringList{"v", "1"}));
    }
}

// Random operations with a fixed seed: after every one the table answers as the model
// does, a copy taken now and then is never touched by later edits, and the saved and
// reopened table is the model with its breaking characters written as spaces.
TEST(CompactTable, RandomEditsMatchThePlainModel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> op(0, 15), any(0, 1 << 20);
    SampleFile file(dir.path());
    // A reference, not a copy: the random edits go into the file object's own list, which is what
    // the save at the end writes.
    TableMulti& t = file.m_pList;
    Model m;
    struct Snapshot {
        TableMulti table;
        QList<QStringList> rows;
    };
    std::vector<Snapshot> snapshots;
    // With extra 1 the result runs from -1 to the number of records, so both ends can fall just
    // outside: for 3 records, a draw modulo 5 less 1 gives -1 to 3. With extra 0 it runs from 0 to
    // the number of records.
    auto index = [&](int extra) { return qint64(any(random) % (m.rows.size() + extra + 1)) - (extra > 0 ? 1 : 0); };
    for (int step = 0; step < 2500; ++step) {
        SCOPED_TRACE(step);
        // Above 60 records the step is always a removal, which keeps the full comparison after
        // each step cheap.
        const int what = m.rows.size() > 60 ? 5 : op(random);
        switch (what) {
        case 0: { // add a line, now and then of the wrong length
            // About one line in ten has two values. The table must refuse it with -1 and stay as
            // it was, so the model is left alone too.
            const QStringList r = randomRecord(random, any(random) % 10 == 0 ? 2 : 3);
            const qint64 at = t.add(r.join(kTab), kTab);
            if (r.size() == 3) {
                EXPECT_EQ(at, m.rows.size());
                m.rows.append(r);
            } else {
                EXPECT_EQ(at, -1);
            }
            break;
        }
        case 1: {
            const QStringList r = randomRecord(random);
            // The list form of add returns 0 on success, however many records there are, unlike
            // the text form above, which returns the new index.
            EXPECT_EQ(t.add(r), 0);
            m.rows.append(r);
            break;
        }
        case 2: case 3: { // edit one value by name, out-of-range and unknown names included
            const qint64 n = index(1);
            // The lower-case "name" is not a field, as field names are matched with their case, so
            // setValue must return false for it.
            const QString field = any(random) % 12 == 0 ? QStringLiteral("name") : kFields.at(any(random) % 3);
            const QString v = randomValue(random, true);
            // Worked out from the model before the call, so the table's answer is checked against
            // something it had no part in.
            const bool ok = m.inRange(n) && kFields.contains(field);
            EXPECT_EQ(t.setValue(int32_t(n), field, v), ok);
            if (ok)
                m.rows[n][kFields.indexOf(field)] = v;
            break;
        }
        case 4: { // edit through the live view
            if (m.rows.isEmpty())
                break;
            // index(0) can return the number of records itself, and the modulo brings that back to
            // 0. The check for an empty model comes first because the modulo would otherwise
            // divide by zero.
            const qint64 n = index(-1 + 1) % m.rows.size();
            const qsizetype c = any(random) % 3;
            const QString v = randomValue(random, true);
            t.m_arrData()[n][c] = v;
            m.rows[n][c] = v;
            break;
        }
        case 5: { // remove in one of the four ways
            const qint64 n = index(1);
            const bool ok = m.inRange(n);
            // Three of the ways report whether they removed something and get bad indexes as well.
            // Removal through the view is checked by its effect alone, so it is called only with
            // an index in range.
            switch (any(random) % 4) {
            case 0: EXPECT_EQ(t.removeAt(n), ok); break;
            case 1: EXPECT_EQ(t.deleteRecord(int32_t(n)), ok); break;
            case 2: EXPECT_EQ(t.remove(n), ok); break;
            default:
                if (ok)
                    t.m_arrData().removeAt(n);
            }
            if (ok)
                m.rows.removeAt(n);
            break;
        }
        case 6: { // insert anywhere
            const qsizetype at = qsizetype(any(random) % (m.rows.size() + 1));
            const QStringList r = randomRecord(random);
            t.m_arrData().insert(at, r);
            m.rows.insert(at, r);
            break;
        }
        case 7: {
            const qint64 a = index(1), b = index(1);
            // Swapping a record with itself counts as refused, just like an index out of range.
            const bool ok = m.inRange(a) && m.inRange(b) && a != b;
            EXPECT_EQ(t.swapNum1(int32_t(a), int32_t(b)), ok);
            if (ok)
                m.rows.swapItemsAt(a, b);
            break;
        }
        case 8: {
            const qint64 n = index(1);
            const QStringList r = randomRecord(random);
            EXPECT_EQ(t.replaceAtIndex(int32_t(n), r.join(kTab)), m.inRange(n));
            if (m.inRange(n))
                m.rows[n] = r;
            break;
        }
        case 9: {
            const qsizetype a = any(random) % 3;
            const bool ascending = any(random) % 2;
            // Half the sorts use one key, passed to the model as second = -1. Two keys may name
            // the same field, and then ties simply stay in their old order.
            if (any(random) % 2) {
                t.sortByFieldName(kFields.at(a), ascending);
                m.sortBy(a, -1, ascending);
            } else {
                const qsizetype b = any(random) % 3;
                t.sortByFieldName(kFields.at(a), kFields.at(b), ascending);
                m.sortBy(a, b, ascending);
            }
            break;
        }
        case 10: // a copy that later edits must leave alone
            // The table copy and the model rows are stored together and compared only after the
            // last step, so every later edit has had a chance to disturb them. At most six are
            // kept, the oldest going first.
            snapshots.push_back({t, m.rows});
            if (snapshots.size() > 6)
                snapshots.erase(snapshots.begin());
            break;
        case 11: { // edit a copy and take it back
            TableMulti copy = t;
            const QStringList r = randomRecord(random);
            copy.add(r);
            if (!m.rows.isEmpty())
                copy.setValue(0, QStringLiteral("NOTE"), QStringLiteral("copied"));
            // Checked while the copy is changed and still alive, which is when text shared by the
            // two could leak an edit into the original.
            EXPECT_TRUE(same(t, m));
            if (any(random) % 2) {
                // Taking the copy back makes its edits the table's own, so the model catches up:
                // the new record first, then the note. More than one row after the append means
                // there was a row 0 when the copy was edited.
                t = copy;
                m.rows.append(r);
                if (m.rows.size() > 1)
                    m.rows[0][2] = QStringLiteral("copied");
            }
            break;
        }
        case 12: { // remove by value
            const QString v = randomValue(random, false);
            // Few distinct names are in use, so one call may remove several records, or none, and
            // must keep the order of the rest.
            t.m_arrData().removeIf([&](const QStringList& r) { return r.at(0) == v; });
            m.rows.removeIf([&](const QStringList& r) { return r.at(0) == v; });
            break;
        }
        case 13:
            // Emptying is held to about one in twenty of these steps, so that the table has time
            // to grow between two of them.
            if (any(random) % 20 == 0) {
                EXPECT_TRUE(t.removeAll());
                m.rows.clear();
            }
            break;
        // Takes the draws 14 and 15. The same two records arrive either as separate strings or
        // from a second table with text of its own, and the result must not differ.
        default: { // records added as they are, from a list and from a table
            const QList<QStringList> more{randomRecord(random), randomRecord(random)};
            if (any(random) % 2) {
                t.addArrayItems(more);
            } else {
                TableMulti other = listTable();
                other.addArrayItems(more);
                t.addArrayItems(other);
            }
            m.rows.append(more);
        }
        }
        // The test stops at the first difference, since later steps would only repeat it; the
        // trace above names the step.
        ASSERT_TRUE(same(t, m));
    }
    for (const Snapshot& s : snapshots)
        EXPECT_EQ(records(s.table), s.rows);

    // Saved and reopened, in small pieces and whole.
    file.m_pHeader.add(QStringLiteral("v\t1"), kTab);
    const QString a = dir.filePath(QStringLiteral("a.dat")), b = dir.filePath(QStringLiteral("b.dat"));
    ASSERT_TRUE(file.saveAsFileName(a, true));
    // The piece sizes are set by a static call and so outlast this file object. They are set again
    // before the result is asserted, so that a failed save does not carry them into other tests.
    FileFramework::setSavePieceSizes(5, 0);
    const bool savedInPieces = file.saveAsFileName(b, true);
    FileFramework::setSavePieceSizes(0, -1);
    ASSERT_TRUE(savedInPieces);
    // How the save is cut into pieces must not show: both files have to be equal byte for byte.
    EXPECT_EQ(fixture::readFile(a), fixture::readFile(b));
    SampleFile again(dir.path());
    ASSERT_TRUE(again.openWithFileName(a, true));
    EXPECT_EQ(records(again.m_pList), m.asSaved());
}

// Copies and sections of one file share its text: a value changed in one never shows
// in another.
TEST(CompactTable, EditingAValueLeavesTheValuesThatSharedItsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.dat"));
    datafile::writeSectionText(path, QStringLiteral("#HEADER_START\nv\t1\n#HEADER_END\n#LIST_START\n"
                                                    "같은\t같은\t같은\n같은\t같은\t같은\n#LIST_END\n"));
    SampleFile file(dir.path());
    ASSERT_TRUE(file.openWithFileName(path, true));
    // Every value is the same word, so an edit that landed in a wrong place or in shared text
    // would stand out wherever it went.
    const QList<QStringList> read{{"같은", "같은", "같은"}, {"같은", "같은", "같은"}};
    // Two ways of copying are covered, plain assignment and copyWithZone, and both are made before
    // the first edit.
    TableMulti before = file.m_pList;
    const std::unique_ptr<TableMulti> made = file.m_pList.copyWithZone();

    ASSERT_TRUE(file.m_pList.setValue(0, QStringLiteral("SIZE"), QStringLiteral("바뀐 값")));
    EXPECT_EQ(records(file.m_pList), (QList<QStringList>{{"같은", "바뀐 값", "같은"}, {"같은", "같은", "같은"}}));
    EXPECT_EQ(records(before), read);
    EXPECT_EQ(records(*made), read);

    // Now the copies change: one by a value, the other by a sort and a removal. The file's table
    // must keep its single edit, and the first copy must show nothing of the second.
    made->m_arrData()[1][2] = QStringLiteral("copy");
    before.sortByFieldName(QStringLiteral("NOTE"), false);
    before.removeAt(0);
    EXPECT_EQ(records(file.m_pList), (QList<QStringList>{{"같은", "바뀐 값", "같은"}, {"같은", "같은", "같은"}}));
    EXPECT_EQ(records(*made), (QList<QStringList>{{"같은", "같은", "같은"}, {"같은", "같은", "copy"}}));
    EXPECT_EQ(file.m_pHeader.m_arrData(), (QStringList{"v", "1"}));

    // Records added to two copies of a table land in the text both share; neither sees
    // the other's.
    TableMulti left = file.m_pList, right = file.m_pList;
    // The additions alternate, so records of one copy would land between those of the other if
    // both wrote to the same place. Both copies start with the file's two records, so added record
    // i is found at index i + 2.
    for (int i = 0; i < 300; ++i) {
        left.add(QStringList{QStringLiteral("L%1").arg(i), "1", "-"});
        right.add(QStringList{QStringLiteral("R%1").arg(i), "2", "-"});
    }
    for (int32_t i = 2; i < 302; ++i) {
        ASSERT_EQ(left.select(i, QStringLiteral("NAME")), QStringLiteral("L%1").arg(i - 2));
        ASSERT_EQ(right.select(i, QStringLiteral("NAME")), QStringLiteral("R%1").arg(i - 2));
    }
    // The table both copies came from must not have grown with them.
    EXPECT_EQ(file.m_pList.getCount(), 2u);
}

// What was taken out of a table stays valid when the table is closed, when the file
// object is emptied for its next file and when it is freed.
TEST(CompactTable, ValuesTakenOutOutliveTheTableAndTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.dat"));
    datafile::writeSectionText(path, QStringLiteral("#HEADER_START\nv\t1\n#HEADER_END\n#LIST_START\n"
                                                    "첫째\t1\tx\n둘째\t2\ty\n#LIST_END\n"));
    auto file = std::make_unique<SampleFile>(dir.path());
    ASSERT_TRUE(file->openWithFileName(path, true));
    // Each way of taking something out is used once: a value, a record by getAt and by select, all
    // records, one record through the view, a joined line and a copy of the table.
    const QString selected = file->m_pList.select(0, QStringLiteral("NAME"));
    const std::optional<QStringList> record = file->m_pList.getAt(1);
    const std::optional<QStringList> chosen = file->m_pList.select(0);
    const QList<QStringList> all = file->m_pList.m_arrData();
    const QStringList copied = file->m_pList.m_arrData()[1];
    const QString line = file->m_pList.selectToStr(1);
    const TableMulti table = file->m_pList;
    // Captures by reference and touches only the values taken out, never the file, so it can still
    // run after the file is freed.
    auto check = [&] {
        EXPECT_EQ(selected, QStringLiteral("첫째"));
        EXPECT_EQ(record, (QStringList{"둘째", "2", "y"}));
        EXPECT_EQ(chosen, (QStringList{"첫째", "1", "x"}));
        EXPECT_EQ(all, (QList<QStringList>{{"첫째", "1", "x"}, {"둘째", "2", "y"}}));
        EXPECT_EQ(copied, (QStringList{"둘째", "2", "y"}));
        EXPECT_EQ(line, QStringLiteral("둘째\t2\ty"));
        EXPECT_EQ(records(table), all);
    };

    file->m_pList.close();
    EXPECT_EQ(file->m_pList.getCount(), 0u);
    check();

    // The fields are set anew on the closed table ahead of the reopening, since the select below
    // looks NOTE up by name.
    file->m_pList.setFieldWithRecord(kFields.join(kTab), kTab);
    file->emptyForNextFile();
    ASSERT_TRUE(file->openWithFileName(path, true));
    const QString again = file->m_pList.select(1, QStringLiteral("NOTE"));
    // This value comes from the second reading, so emptying must leave alone both it and the
    // values kept from the first.
    file->emptyForNextFile();
    EXPECT_EQ(file->m_pList.getCount(), 0u);
    EXPECT_EQ(again, QStringLiteral("y"));
    check();

    ASSERT_TRUE(file->openWithFileName(path, true));
    // The file is opened once more, so that it is freed while its table still holds records.
    file.reset();
    check();
}
