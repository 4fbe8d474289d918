// The merged list as its form holds it: the first sort, the default tick of every row
// when the list is loaded (by kind), the select-all flag walking hidden rows too, the
// header toggle touching only rows that have a state, the user of each history row
// (none for a missing user), sorting the PC list by a user column, and saving the new
// order.
#include "console/ConsoleFixtures.h"
#include "console/TlsDocument.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using resultfiles::Lines;

class TlsDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("list.tls"));
        consolefixtures::writeTls(path);
        doc = TlsDocument::open(path);
        ASSERT_TRUE(doc);
    }
    int recordOf(const char* id) const
    {
        for (int r = 0; r < int(doc->swlist().getCount()); ++r) {
            if (doc->swlist().select(r, QStringLiteral("ID")) == QLatin1String(id))
                return r;
        }
        return -1;
    }
    QStringList column(const TableMulti& t, const char* field) const
    {
        QStringList out;
        for (int r = 0; r < int(t.getCount()); ++r)
            out << t.select(r, QLatin1String(field));
        return out;
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TlsDocument> doc;
};

TEST_F(TlsDocumentTest, OpenSortsSoftwareAndUsers)
{
    EXPECT_EQ(column(doc->swlist(), "ID"), (QStringList{"3", "8", "9", "0", "1", "2", "4", "5", "6", "7"}));
    EXPECT_EQ(column(doc->userInfo(), "ID"), (QStringList{"0", "1", "2"}));
    QTemporaryDir other;
    EXPECT_FALSE(TlsDocument::open(other.filePath(QStringLiteral("none.tls"))));
}

TEST_F(TlsDocumentTest, EveryRowHasItsDefaultTickOnceLoaded)
{
    struct Case {
        const char* id;
        const char* kind;
        std::optional<bool> tick;
    };
    const Case cases[] = {{"3", "-", false},   {"8", "0", true},   {"9", "1", true},  {"0", "1", true},
                          {"1", "1", true},    {"2", "2", false},  {"4", "3", std::nullopt},
                          {"5", "8", false},   {"6", "9", false},  {"7", "99", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(doc->tickOf(recordOf(c.id)), c.tick) << c.kind;
    EXPECT_FALSE(doc->isAllSelected()); // a row of kind 2 clears it
}

// A hand-made or damaged list may hold one software ID on several rows: the first row
// (in the loaded order) that gets a default decides the ID's tick, and a later row of
// kind 2 that finds the ID decided does not clear the select-all flag.
TEST(TlsDocumentDefaults, TheFirstRowOfADuplicateIdDecides)
{
    struct Row {
        const char* id;
        const char* kind;
        const char* company;
    };
    struct Case {
        const char* name;
        QList<Row> rows;
        std::optional<bool> tick; // of ID "5"
        bool allSelected;
    };
    const Case cases[] = {
        {"ticked, then kind 2", {{"5", "1", "A"}, {"5", "2", "B"}}, true, true},
        {"kind 2 in the file first, ticked kind sorted first", {{"5", "2", "A"}, {"5", "1", "B"}}, true, true},
        {"kind 2, then kind 9", {{"5", "2", "B"}, {"5", "9", "A"}, {"6", "1", "C"}}, false, false},
        {"no type, then ticked", {{"5", "-", "A"}, {"5", "0", "B"}}, false, true},
        {"kind 0, then kind 9", {{"5", "0", "B"}, {"5", "9", "A"}}, true, true},
        {"sorted first by kind, not by file order", {{"5", "8", "A"}, {"5", "1", "B"}}, true, true},
        {"by hand (no default), then ticked", {{"5", "3", "A"}, {"5", "8", "B"}}, false, true},
        {"hidden, then ticked", {{"5", "99", "A"}, {"5", "1", "B"}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tls = std::make_unique<FileTLS>();
        for (const Row& r : c.rows)
            tls->m_pSWList.add(resultfiles::tabs(QStringLiteral("%1|%2|-|%3|P|0|1|-|0|-|-|-")
                                                     .arg(QLatin1String(r.id), QLatin1String(r.kind),
                                                          QLatin1String(r.company))),
                               QStringLiteral("\t"));
        std::unique_ptr<TlsDocument> doc = TlsDocument::prepare(std::move(tls));
        for (int r = 0; r < int(doc->swlist().getCount()); ++r) {
            if (doc->swlist().select(r, QStringLiteral("ID")) == u"5")
                EXPECT_EQ(doc->tickOf(r), c.tick) << r;
        }
        EXPECT_EQ(doc->isAllSelected(), c.allSelected);
    }
}

TEST_F(TlsDocumentTest, SelectAllWalksHiddenRowsAndTheToggleKeepsRowsWithoutState)
{
    for (const char* id : {"3", "2", "5", "6"})
        doc->setTick(recordOf(id), true);
    // Rows 4 (by hand) and 7 (hidden) have no state: not all selected.
    EXPECT_FALSE(doc->isAllSelected());
    doc->toggleAll(); // not all selected: every row with a state is ticked
    EXPECT_TRUE(doc->isAllSelected());
    EXPECT_EQ(doc->tickOf(recordOf("4")), std::nullopt);
    EXPECT_EQ(doc->tickOf(recordOf("7")), std::nullopt);
    doc->toggleAll();
    EXPECT_FALSE(doc->isAllSelected());
    for (const char* id : {"3", "8", "9", "0", "1", "2", "5", "6"})
        EXPECT_EQ(doc->tickOf(recordOf(id)), false) << id;
    EXPECT_FALSE(doc->writeResult()); // nothing ticked, nothing written

    // With states for every row, hidden one included, ticking the last makes it all.
    std::unique_ptr<TlsDocument> small = TlsDocument::prepare([] {
        auto tls = std::make_unique<FileTLS>();
        tls->m_pSWList.add(resultfiles::tabs(QStringLiteral("0|1|-|A|A|0|1|-|0|-|-|-")), QStringLiteral("\t"));
        tls->m_pSWList.add(resultfiles::tabs(QStringLiteral("1|2|-|B|B|0|1|-|2|-|-|-")), QStringLiteral("\t"));
        return tls;
    }());
    EXPECT_FALSE(small->isAllSelected());
    small->setTick(1, true);
    EXPECT_TRUE(small->isAllSelected());
    small->setTick(0, false);
    EXPECT_FALSE(small->isAllSelected());
}

TEST_F(TlsDocumentTest, HistoryRowsAndTheirUsers)
{
    const QList<int> foo = doc->historyRowsOf(QStringLiteral("2"));
    ASSERT_EQ(foo.size(), 2);
    EXPECT_EQ(doc->userInfo().select(doc->userRowOf(foo[0]), QStringLiteral("USER_NAME")), QStringLiteral("이영희"));
    EXPECT_EQ(doc->userRowOf(foo[1]), -1); // user 7 is not in the list
    EXPECT_EQ(doc->historyRowsOf(QStringLiteral("002")), foo); // by integer value
    EXPECT_TRUE(doc->historyRowsOf(QStringLiteral("42")).isEmpty());
}

TEST_F(TlsDocumentTest, SortingThePcListByAUserColumnKeepsEachRowsUser)
{
    doc->sortPcList(QStringLiteral("USER_NAME"), true);
    EXPECT_EQ(column(doc->userInfo(), "USER_NAME"), (QStringList{"김철수", "박민수", "이영희"}));
    // History regrouped in the users' order; user 7's row is gone from the regrouped table.
    EXPECT_EQ(column(doc->history(), "USER_ID").first(), QStringLiteral("0"));
    EXPECT_EQ(doc->history().getCount(), 14u);
    for (int h = 0; h < int(doc->history().getCount()); ++h) {
        const int user = doc->userRowOf(h);
        ASSERT_GE(user, 0);
        EXPECT_EQ(doc->userInfo().select(user, QStringLiteral("ID")), doc->history().select(h, QStringLiteral("USER_ID")));
    }
    doc->sortPcList(QStringLiteral("EXE_FILE"), false);
    EXPECT_EQ(column(doc->history(), "EXE_FILE").first(), QStringLiteral("Tool"));
    const QStringList before = column(doc->history(), "USER_ID");
    doc->sortPcList(QStringLiteral("PC_KINDS"), true); // the history has no such column
    EXPECT_EQ(column(doc->history(), "USER_ID"), before);

    doc->sortSoftware(QStringLiteral("PRODUCT"), true);
    const QString saved = dir.filePath(QStringLiteral("saved.tls"));
    ASSERT_TRUE(doc->tls().saveAsFileName(saved, true));
    FileTLS back;
    ASSERT_TRUE(back.openWithFileName(saved, true));
    EXPECT_EQ(column(back.m_pSWList, "PRODUCT"), column(doc->swlist(), "PRODUCT"));
    EXPECT_EQ(column(back.m_pPCHistory, "EXE_FILE"), column(doc->history(), "EXE_FILE"));
}

} // namespace
