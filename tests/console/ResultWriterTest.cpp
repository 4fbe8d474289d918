// Writing an investigation result from a merged list: the ticked rows and their history,
// all users, the licensed counts (type 2 and "-" count every install, other types none),
// and the operating-system row counted on brand PCs, both for a row marked "OS" and for
// the operating-system row of a real merged list, whose ETC holds the raw company.
#include "console/ConsoleFixtures.h"
#include "console/ResultWriter.h"
#include "console/TlsDocument.h"
#include "data/FileHRF.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using resultfiles::Lines;
using resultfiles::rows;

const QString kTab = QStringLiteral("\t");

// A merged list held in memory, with rows written with "|" for readability and turned into tabs on
// adding. The software columns end at GRP_SEQ; the writer appends RIGHT_CNT, so its rows have 13
// values where these have 12.
struct Tables {
    Tables()
    {
        users.setFieldWithRecord(QStringLiteral("ID\tGROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tPC_IP\tPC_CPU"), kTab);
        software.setFieldWithRecord(
            QStringLiteral("ID\tGUBUN\tDB_ID\tCOMPANY\tPRODUCT\tPRICE\tINSTALL_CNT\tETC\tSW_TYPE\tGRP_ID\tGRP_NAME\tGRP_SEQ"), kTab);
        history.setFieldWithRecord(QStringLiteral("USER_ID\tSW_ID\tEXE_FILE\tPATH\tCREATE_DATE\tSERIAL_NO\tINSTALL_DATE"), kTab);
    }
    void user(const char* row) { users.add(resultfiles::tabs(QString::fromUtf8(row)), kTab); }
    void sw(const char* row) { software.add(resultfiles::tabs(QString::fromUtf8(row)), kTab); }
    void found(const char* row) { history.add(resultfiles::tabs(QString::fromUtf8(row)), kTab); }
    // The ticks are keyed by software ID, not by row position. The result is null when no row is
    // ticked.
    std::unique_ptr<FileRST> write(const QHash<QString, bool>& ticks) const
    {
        return resultwriter::write(users, software, history, ticks);
    }
    TableMulti users, software, history;
};

TEST(ResultWriter, TheTickedRowsWithTheirHistoryAndEveryUser)
{
    Tables t;
    t.user("0|영업부|MAC-01|김철수|-|-|0|-|-");
    t.user("1|개발부|MAC-02|이영희|-|-|1|-|-");
    t.sw("10|1|A1|CoA|A|0|5|-|0|-|-|-");
    t.sw("11|2|B1|CoB|B|0|3|-|2|-|-|-");
    t.sw("12|2|C1|CoC|C|0|1|-|2|-|-|-");
    t.found("0|10|a|-|-|-|-");
    t.found("1|11|b|-|-|-|-");
    t.found("1|12|c|-|-|-|-");
    t.found("0|11|b|-|-|-|-");
    // Row 12 is explicitly unticked, so its history row goes too, while user 1 stays. Of the kept
    // rows, type 0 gives a licensed count of 0 and type 2 gives its 3 installs.
    const std::unique_ptr<FileRST> rst = t.write({{"10", true}, {"11", true}, {"12", false}});
    ASSERT_TRUE(rst);
    EXPECT_EQ(rows(rst->m_pSWList), (Lines{"10|1|A1|CoA|A|0|5|-|0|-|-|-|0", "11|2|B1|CoB|B|0|3|-|2|-|-|-|3"}));
    // History keeps its source order and is not grouped by program: the second row for program 11
    // comes after the one for user 1.
    EXPECT_EQ(rows(rst->m_pPCHistory), (Lines{"0|10|a|-|-|-|-", "1|11|b|-|-|-|-", "0|11|b|-|-|-|-"}));
    EXPECT_EQ(rows(rst->m_pUserInfo), rows(t.users));
    EXPECT_EQ(rst->m_pBaseInfo.getCount(), 0u);
    // ID 11 is absent from this map and counts as unticked, the same as the IDs mapped to false.
    // An empty map gives null as well.
    EXPECT_FALSE(resultwriter::write(t.users, t.software, t.history, {{"10", false}, {"12", false}}));
    EXPECT_FALSE(resultwriter::write(t.users, t.software, t.history, {}));
}

TEST(ResultWriter, LicensedCountByType)
{
    struct Case {
        const char* swType;
        const char* expected;
    };
    // The install count passed in is 4. "02" counts like "2", so the type is compared as a number,
    // while text types and the empty string give 0.
    const Case cases[] = {{"-", "4"}, {"2", "4"}, {"02", "4"}, {"0", "0"}, {"상용", "0"}, {"폰트", "0"}, {"1", "0"}, {"", "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(resultwriter::rightCount(QString::fromUtf8(c.swType), QStringLiteral("4")), QString::fromUtf8(c.expected))
            << c.swType;
    // The first argument is the ETC value, the second the product. An exact "OS" in ETC is enough
    // whatever the product; without it the product name can decide. Both tests are case-sensitive,
    // as the lower-case pair shows.
    EXPECT_TRUE(resultwriter::isOperatingSystemRow(QStringLiteral("OS"), QStringLiteral("x")));
    EXPECT_TRUE(resultwriter::isOperatingSystemRow(QStringLiteral("Apple, Inc"), QStringLiteral("Mac OS Catalina")));
    EXPECT_FALSE(resultwriter::isOperatingSystemRow(QStringLiteral("os"), QStringLiteral("mac os x")));
}

TEST(ResultWriter, AnOperatingSystemRowCountsItsBrandPcs)
{
    // The seventh user value is the PC kind: 0 for a brand PC, 1 for an assembled one. Users 0 and
    // 2 are therefore the brand PCs here, and user 1 is not.
    Tables t;
    t.user("0|a|M0|u0|-|-|0|-|-");
    t.user("1|b|M1|u1|-|-|1|-|-");
    t.user("2|c|M2|u2|-|-|0|-|-");
    t.user("0|dup|M9|u9|-|-|1|-|-"); // the first user with an ID decides its kind
    t.sw("0|1|100|Apple|macOS|0|3|OS|1|-|-|-");
    t.sw("1|1|101|Apple|Server|0|1|OS|-|-|-|-");
    // ETC holds the company here, so this row has to be recognised by its product name.
    t.sw("2|1|102|Apple|Mac OS Sonoma|0|2|Apple, Inc|1|-|-|-");
    t.found("0|0|-|-|-|-|-");
    t.found("1|0|-|-|-|-|-");
    t.found("2|0|-|-|-|-|-");
    t.found("1|1|-|-|-|-|-"); // only on the assembled PC: RIGHT_CNT stays as the type gives it
    t.found("2|2|-|-|-|-|-");
    t.found("9|2|-|-|-|-|-"); // a user the list does not have
    const std::unique_ptr<FileRST> rst = t.write({{"0", true}, {"1", true}, {"2", true}});
    ASSERT_TRUE(rst);
    // Found on users 0, 1 and 2, of which 0 and 2 have brand PCs, hence 2; type 1 alone would give
    // 0. If the later duplicate of user 0 decided the kind, this would be 1.
    EXPECT_EQ(rst->m_pSWList.select(0, QStringLiteral("RIGHT_CNT")), QStringLiteral("2"));
    EXPECT_EQ(rst->m_pSWList.select(1, QStringLiteral("RIGHT_CNT")), QStringLiteral("1")); // "-": every install
    // User 2 counts and the unknown user 9 does not, so the count is 1 although INSTALL_CNT says
    // 2.
    EXPECT_EQ(rst->m_pSWList.select(2, QStringLiteral("RIGHT_CNT")), QStringLiteral("1"));
}

// The operating-system row of per-PC results ("Mac OS Catalina", ETC "OS", company
// "Apple, Inc") on two brand PCs and one assembled PC: through a merged list and straight
// into an investigation result, the same licensed count.
TEST(ResultWriter, ARealMergedListCountsTheOperatingSystemLikeAStraightResult)
{
    // Builds the result of one PC holding two programs, an operating system and an ordinary one.
    // Only the PC name and kind vary, so merging the three files joins identical software rows.
    const auto hrf = [](const QString& name, const QString& kind) {
        auto file = std::make_unique<FileHRF>();
        file->m_pUserInfo.add(QStringLiteral("부서\t%1\t사용자\tIntel\tmacOS\t%2\t-\t-").arg(name, kind), kTab);
        file->m_pSWList.add(resultfiles::tabs(QStringLiteral(
                                "1|100|Apple, Inc|macOS|10.15|-|-|Apple, Inc|Mac OS Catalina|0|/|2023-01-01|SN|1|-|-|-|OS|-|-|-|-")),
                            kTab);
        file->m_pSWList.add(resultfiles::tabs(QStringLiteral(
                                "1|200|Hancom|Hangul|12|Hwp.app|Hwp|한컴|한글|100|/A|-|-|0|-|-|-|-|-|-|-|-")),
                            kTab);
        return file;
    };
    std::vector<std::unique_ptr<FileHRF>> pcs;
    pcs.push_back(hrf(QStringLiteral("MAC-1"), QStringLiteral("0")));
    pcs.push_back(hrf(QStringLiteral("MAC-2"), QStringLiteral("1")));
    pcs.push_back(hrf(QStringLiteral("MAC-3"), QStringLiteral("0")));

    auto tls = std::make_unique<FileTLS>();
    for (const auto& pc : pcs)
        ASSERT_TRUE(tls->addHRF(pc.get()));
    // Pins the premise of the test: each PC's row says "OS", but the merged row carries the
    // company. If merging kept "OS", the list route would no longer exercise recognition by
    // product name.
    ASSERT_EQ(tls->m_pSWList.select(0, QStringLiteral("ETC")), QStringLiteral("Apple, Inc"));
    // The document takes ownership of the merged list. The per-PC files stay in pcs, which lets
    // the straight route below read the same input.
    std::unique_ptr<TlsDocument> doc = TlsDocument::prepare(std::move(tls));
    const std::unique_ptr<FileRST> throughList = doc->writeResult();
    ASSERT_TRUE(throughList);

    FileRST straight;
    for (const auto& pc : pcs)
        ASSERT_TRUE(straight.addHRF(pc.get()));
    // Searches by product so that the two routes may order their rows differently. "missing" keeps
    // an absent row from looking like a count of 0.
    const auto rightOf = [](const FileRST& rst, const QString& product) {
        for (int32_t r = 0; r < int32_t(rst.m_pSWList.getCount()); ++r) {
            if (rst.m_pSWList.select(r, QStringLiteral("PRODUCT")) == product)
                return rst.m_pSWList.select(r, QStringLiteral("RIGHT_CNT"));
        }
        return QStringLiteral("missing");
    };
    // The kinds are 0, 1 and 0, so two of the three installs are on brand PCs.
    EXPECT_EQ(rightOf(*throughList, QStringLiteral("Mac OS Catalina")), QStringLiteral("2"));
    EXPECT_EQ(rightOf(straight, QStringLiteral("Mac OS Catalina")), QStringLiteral("2"));
    // This program is on the same three PCs yet gets 0, which shows that brand PCs are counted for
    // the operating-system row and not for every program.
    EXPECT_EQ(rightOf(*throughList, QStringLiteral("한글")), QStringLiteral("0"));
    // Three PCs with two programs each, both ticked by default.
    EXPECT_EQ(throughList->m_pPCHistory.getCount(), 6u);
}

TEST(ResultWriter, TheFixtureListWithItsDefaultTicks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.tls"));
    consolefixtures::writeTls(path);
    std::unique_ptr<TlsDocument> doc = TlsDocument::open(path);
    ASSERT_TRUE(doc);
    const std::unique_ptr<FileRST> rst = doc->writeResult();
    ASSERT_TRUE(rst);
    // Kinds 0 and 1 are ticked by default, in the order of the sorted list.
    EXPECT_EQ(rows(rst->m_pSWList), (Lines{"8|0|P1|Acme|Acme Suite(Pro)|300000|1|-|0|-|-|-|0",
                                           "9|1|300|상용사|상용툴|1000|2|상용사|상용|Tool|Tool.app|2.0|0",
                                           "0|1|100|애플|Mac OS Ventura|0|3|Apple, Inc|1|macOS|-|13.4|2",
                                           "1|1|200|한컴|한글 2022|150000|2|Hancom|0|Hangul|Hwp.app|12.0|0"}));
    EXPECT_EQ(rows(rst->m_pUserInfo).front(), "0|영업부|MAC-01|김철수|Intel|macOS 13|0|10.0.0.1|i7");
    EXPECT_EQ(rst->m_pPCHistory.getCount(), 8u);
    EXPECT_EQ(rst->m_pPCHistory.select(0, QStringLiteral("SW_ID")), QStringLiteral("8"));

    // Ticking the "-" row (4 installs, no type) gives RIGHT_CNT 4.
    const TableMulti& sw = doc->swlist();
    // setTick() takes a row position, and the list is sorted, so the row with ID 3 has to be
    // searched for instead of being addressed by its ID.
    for (int r = 0; r < int(sw.getCount()); ++r) {
        if (sw.select(r, QStringLiteral("ID")) == QStringLiteral("3"))
            doc->setTick(r, true);
    }
    const std::unique_ptr<FileRST> withDash = doc->writeResult();
    EXPECT_EQ(withDash->m_pSWList.select(0, QStringLiteral("RIGHT_CNT")), QStringLiteral("4"));
    // The row ticked last comes out first: the result follows the order of the list, not the order
    // of ticking.
    EXPECT_EQ(withDash->m_pSWList.select(0, QStringLiteral("ID")), QStringLiteral("3"));
}

} // namespace
