/*
 * Checks how a record turns into the tab-separated columns of a result row and back. A row is read
 * either one at a time with fromHrfRecord or as a whole table with takeHrfRecords, and toHrfRecord
 * writes it out again. The single-row reading is first checked against literal values and then
 * serves as the reference for the table reading, which has to give equal records while sharing
 * repeated texts and emptying its source. The last test changes records that may share texts and
 * makes sure that no other record sees the change.
 */
#include "agent/PXResultController.h"

#include "data/Table.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

QStringList split(const char* line)
{
    return QString::fromUtf8(line).split(QLatin1Char('\t'));
}

} // namespace

TEST(PXResultController, NewRecordIsEmptyAndWritesDashes)
{
    const PXResultController r;
    EXPECT_EQ(r.gubunTag(), 0);
    EXPECT_TRUE(r.dbID().isEmpty());
    EXPECT_FALSE(r.createDate());
    EXPECT_FALSE(r.lastUesdDate());
    EXPECT_TRUE(r.grade().isEmpty());
    // Unset texts and unset dates both come out as a dash. The row kind is a number and so is
    // written as 0.
    QStringList expected(22, QStringLiteral("-"));
    expected[0] = QStringLiteral("0");
    EXPECT_EQ(r.toHrfRecord(), expected);
}

TEST(PXResultController, WritesTheTwentyTwoColumnsInOrder)
{
    PXResultController r;
    r.setGubunTag(2);
    r.setDbID("0");
    // A tab would start a new column and a newline a new row, so the expected row has a space in
    // place of each.
    r.setCompany("Copyright © 2024 Beta\tSoft\nInc.");
    r.setProduct("Beta");
    r.setVersions("2.5");
    r.setOriginalFile("Beta");
    r.setExeFile("Beta.app");
    r.setDispCompany("Beta Soft");
    r.setDispProduct("Beta Pro");
    r.setPrice("1,200");
    r.setPath("/Applications/Beta.app");
    // Only the day is written: 23:59:59 on 5 March still gives 2024-03-05.
    r.setCreateDate(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
    // The last-used date has no column. It is set here to show that it leaves no trace in the row,
    // and the same goes for the grade below.
    r.setLastUesdDate(QDateTime(QDate(2024, 4, 1), QTime(8, 0)));
    r.setSerialNo("S-1");
    r.setSwType("1");
    r.setGrpID("G1");
    r.setGrpName("Group");
    r.setGrpSeq("3");
    r.setEtc("패키지");
    r.setInstallDate("2024-03-01");
    // Set before the web value but written after it: the last three columns are REG, which no
    // setter here fills and which stays a dash, then W, then L.
    r.setLic("L");
    r.setWeb("W");
    r.setGrade("1단계");
    EXPECT_EQ(r.toHrfRecord(),
              split("2\t0\tCopyright © 2024 Beta Soft Inc.\tBeta\t2.5\tBeta\tBeta.app\tBeta Soft\tBeta Pro\t1,200\t"
                    "/Applications/Beta.app\t2024-03-05\tS-1\t1\tG1\tGroup\t3\t패키지\t2024-03-01\t-\tW\tL"));

    // The creation date is written only together with a path.
    r.setPath(QString());
    EXPECT_EQ(r.toHrfRecord()[PXResultController::PATH], QStringLiteral("-"));
    EXPECT_EQ(r.toHrfRecord()[PXResultController::CREATE_DATE], QStringLiteral("-"));
    // The kind is written as it stands, with no check against a list of known kinds.
    r.setGubunTag(99);
    EXPECT_EQ(r.toHrfRecord()[PXResultController::GUBUN], QStringLiteral("99"));
}

TEST(PXResultController, BuildsFromAResultFileRow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bundle = dir.filePath(QStringLiteral("Beta.app"));
    fixtures::makeDirs(bundle);
    // The file's modification time, set by an independent tool.
    fixtures::runTool("touch", {"-h", "-m", "-d", "2023-07-08 09:10:11.5", bundle});
    fixtures::makeSymlink(bundle, dir.filePath(QStringLiteral("Link.app")));
    // The link gets a time of its own, a year and more before its target's, so the last-used date
    // read through it tells which of the two was looked at. The -h option makes touch change the
    // link itself.
    fixtures::runTool("touch", {"-h", "-m", "-d", "2022-01-02 03:04:05", dir.filePath(QStringLiteral("Link.app"))});

    // PATH only holds the place of the real bundle path, which is known at run time and put in
    // below.
    const QStringList row = split("2\t0\tBeta Soft\tBeta\t2.5\tBeta\tBeta.app\tBeta Co\tBeta Pro\t0\tPATH\t2024-03-05\t-\t1\t-\t-\t-\t-\t2024-03-01\tR\tW\tL");
    QStringList values = row;
    values[PXResultController::PATH] = bundle;
    const PXResultController r = PXResultController::fromHrfRecord(values);
    EXPECT_EQ(r.gubunTag(), 2);
    EXPECT_EQ(r.dbID(), QStringLiteral("0"));
    EXPECT_EQ(r.company(), QStringLiteral("Beta Soft"));
    EXPECT_EQ(r.product(), QStringLiteral("Beta"));
    EXPECT_EQ(r.versions(), QStringLiteral("2.5"));
    EXPECT_EQ(r.originalFile(), QStringLiteral("Beta"));
    EXPECT_EQ(r.exeFile(), QStringLiteral("Beta.app"));
    EXPECT_EQ(r.dispCompany(), QStringLiteral("Beta Co"));
    EXPECT_EQ(r.dispProduct(), QStringLiteral("Beta Pro"));
    EXPECT_EQ(r.price(), QStringLiteral("0"));
    EXPECT_EQ(r.path(), bundle);
    // The two dates have different sources. The creation date is the row's text, taken as midnight
    // of that day, while the last-used date is the modification time of the file at the path, down
    // to the half second.
    EXPECT_EQ(r.createDate(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(r.lastUesdDate(), QDateTime(QDate(2023, 7, 8), QTime(9, 10, 11, 500)));
    // A dash read from a text column stays a dash and is not turned into an empty text.
    EXPECT_EQ(r.serialNo(), QStringLiteral("-"));
    EXPECT_EQ(r.swType(), QStringLiteral("1"));
    EXPECT_EQ(r.etc(), QStringLiteral("-"));
    EXPECT_EQ(r.web(), QStringLiteral("W"));
    EXPECT_EQ(r.lic(), QStringLiteral("L"));
    // The row does hold 2024-03-01 here, but reading does not take it over, which is why the
    // column is a dash when written back.
    EXPECT_TRUE(r.installDate().isEmpty());
    EXPECT_TRUE(r.grade().isEmpty());

    // Written back, the row is the same but for INSTALL_DATE and REG.
    QStringList expected = values;
    expected[PXResultController::INSTALL_DATE] = QStringLiteral("-");
    expected[PXResultController::REG] = QStringLiteral("-");
    EXPECT_EQ(r.toHrfRecord(), expected);

    struct Case {
        const char* what;
        QString path;
        QString createDate;
        std::optional<QDateTime> lastUsed;
        std::optional<QDateTime> created;
    };
    // A creation date counts only as a real day in the dashed form: 2024-02-30 does not exist and
    // 20240305 lacks the dashes, so both give no date. Without a file at the path there is no
    // last-used date either.
    const Case cases[] = {
        {"a link is not followed", dir.filePath(QStringLiteral("Link.app")), "2024-12-31",
         QDateTime(QDate(2022, 1, 2), QTime(3, 4, 5)), QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        {"no path", "-", "-", std::nullopt, std::nullopt},
        {"missing path", dir.filePath(QStringLiteral("Gone.app")), "2024-02-30", std::nullopt, std::nullopt},
        {"empty path", "", "20240305", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        values[PXResultController::PATH] = c.path;
        values[PXResultController::CREATE_DATE] = c.createDate;
        const PXResultController x = PXResultController::fromHrfRecord(values);
        EXPECT_EQ(x.lastUesdDate(), c.lastUsed) << c.what;
        EXPECT_EQ(x.createDate(), c.created) << c.what;
    }
}

TEST(PXResultController, RowKindIsTheLeadingInteger)
{
    struct Case {
        const char* text;
        qint64 value;
    };
    // Leading blanks and one sign are accepted, then digits up to the first other character, so
    // 12abc gives 12 and 1.9 gives 1. Text without leading digits gives 0. Values beyond 64 bits
    // stop at the nearest limit and do not wrap round.
    const Case cases[] = {
        {"1", 1}, {"99", 99}, {" 8", 8}, {"+3", 3}, {"-2", -2}, {"12abc", 12}, {"abc", 0}, {"", 0},
        {"-", 0}, {"1.9", 1}, {"9223372036854775807", 9223372036854775807LL},
        {"99999999999999999999", 9223372036854775807LL},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"-99999999999999999999", std::numeric_limits<qint64>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PXResultController::integerValue(QString::fromLatin1(c.text)), c.value) << c.text;
    QStringList row(22, QStringLiteral("-"));
    row[0] = QStringLiteral("9");
    EXPECT_EQ(PXResultController::fromHrfRecord(row).gubunTag(), 9);
}

TEST(PXResultController, TakesATablesRowsSharingTextsThatRepeat)
{
    TableMulti rows;
    QStringList names;
    for (int c = 0; c < PXResultController::HrfColumnCount; ++c)
        names << QStringLiteral("c%1").arg(c);
    rows.initWithRecord(names.join(u'\t'), QStringLiteral("\t"));
    // More distinct serial numbers than a column's pool keeps, the other values repeating.
    constexpr int kRows = 9000;
    // The remainders make the values repeat at different intervals. Row 0 is kind 1, Vendor 0,
    // App0, 2024-03-01; row 3 is kind 2, Vendor 0 again, App3 and the impossible date 2024-02-30.
    for (int r = 0; r < kRows; ++r) {
        QStringList row(PXResultController::HrfColumnCount, QStringLiteral("-"));
        row[PXResultController::GUBUN] = QString::number(1 + r % 2);
        row[PXResultController::COMPANY] = QStringLiteral("Vendor %1").arg(r % 3);
        row[PXResultController::PATH] = QStringLiteral("/nonexistent/App%1.app").arg(r % 5);
        row[PXResultController::CREATE_DATE] = r % 4 == 3 ? QStringLiteral("2024-02-30")
                                                           : QStringLiteral("2024-03-0%1").arg(1 + r % 4);
        row[PXResultController::SERIAL_NO] = QStringLiteral("SN-%1").arg(r);
        ASSERT_GE(rows.add(row.join(u'\t'), QStringLiteral("\t")), 0);
    }
    // Rows held as separate strings: a value holding a TAB, a row shorter than the columns.
    QStringList tabbed(PXResultController::HrfColumnCount, QStringLiteral("-"));
    tabbed[PXResultController::PRODUCT] = QStringLiteral("A\tB");
    // The joined form used above would cut the value A, tab, B into two columns, so these rows go
    // in as lists. They land at indexes kRows and kRows + 1.
    rows.addArrayItems({tabbed, split("7\t1\tShort")});
    std::vector<QStringList> expected;
    // The rows must be copied out now, since taking the records empties the table.
    for (qsizetype r = 0; r < rows.size(); ++r)
        expected.push_back(*rows.getAt(int32_t(r)));

    const QList<PXResultController> records = PXResultController::takeHrfRecords(rows);
    EXPECT_EQ(rows.size(), 0);
    ASSERT_EQ(records.size(), qsizetype(expected.size()));
    for (qsizetype r = 0; r < records.size(); ++r) {
        const PXResultController one = PXResultController::fromHrfRecord(expected[std::size_t(r)]);
        EXPECT_EQ(records[r].toHrfRecord(), one.toHrfRecord()) << r;
        EXPECT_EQ(records[r].createDate(), one.createDate()) << r;
        EXPECT_EQ(records[r].gubunTag(), one.gubunTag()) << r;
    }
    EXPECT_EQ(records[1].createDate(), QDateTime(QDate(2024, 3, 2), QTime(0, 0)));
    EXPECT_FALSE(records[3].createDate());
    EXPECT_EQ(records[kRows - 1].serialNo(), QStringLiteral("SN-%1").arg(kRows - 1));
    EXPECT_EQ(records[kRows].product(), QStringLiteral("A\tB"));
    EXPECT_EQ(records[kRows + 1].company(), QStringLiteral("Short"));
    // Columns that the short row lacks read as empty texts, not as dashes.
    EXPECT_TRUE(records[kRows + 1].path().isEmpty());

    // Equal values of a column are one text, also after the serial numbers filled their pool.
    EXPECT_EQ(records[0].company().constData(), records[3].company().constData());
    // constData gives addresses, so this compares storage and not content. Row 8997 divides by 3
    // and is Vendor 0 like row 0; its remainder by 5 is 2, so below it shares App2 with row 2.
    EXPECT_EQ(records[kRows - 3].company().constData(), records[0].company().constData());
    EXPECT_EQ(records[2].path().constData(), records[kRows - 3].path().constData());
    EXPECT_EQ(records[0].etc().constData(), records[kRows - 1].etc().constData());
    EXPECT_NE(records[0].serialNo().constData(), records[1].serialNo().constData());

    // A stop request ends early; the table is emptied all the same.
    TableMulti more = rows;
    more.initWithRecord(names.join(u'\t'), QStringLiteral("\t"));
    more.addArrayItems({tabbed, tabbed});
    // The flag is already set before the call, so none of the two rows becomes a record.
    const std::atomic<bool> stop{true};
    EXPECT_TRUE(PXResultController::takeHrfRecords(more, &stop).isEmpty());
    EXPECT_EQ(more.size(), 0);
}

TEST(PXResultController, ARowCostsLittleBeyondItsOwnTextsAndChangesStayInTheirRecord)
{
    // An opened result holds one record per row: a million rows of 520 bytes each were
    // more than twice a 200 MB file before any text.
    EXPECT_LE(sizeof(PXResultController), 128u);

    TableMulti rows;
    QStringList names;
    for (int c = 0; c < PXResultController::HrfColumnCount; ++c)
        names << QStringLiteral("c%1").arg(c);
    rows.initWithRecord(names.join(u'\t'), QStringLiteral("\t"));
    for (int r = 0; r < 4; ++r) {
        QStringList row(PXResultController::HrfColumnCount, QStringLiteral("-"));
        row[PXResultController::COMPANY] = QStringLiteral("Vendor");
        // Rows 0 and 2 get the same product, as do rows 1 and 3, so texts can be shared between
        // records that are changed separately below.
        row[PXResultController::PRODUCT] = QStringLiteral("앱 %1").arg(r % 2);
        row[PXResultController::PATH] = QStringLiteral("/nonexistent/%1/App.app").arg(r);
        ASSERT_GE(rows.add(row.join(u'\t'), QStringLiteral("\t")), 0);
    }
    QList<PXResultController> records = PXResultController::takeHrfRecords(rows);
    ASSERT_EQ(records.size(), 4);
    // QList copies share their data until one is written to. This one must keep the old values
    // after records is changed.
    const QList<PXResultController> kept = records;

    // Rows of one product may share their texts; a change reaches only its own record.
    records[0].setCompany(QStringLiteral("Other"));
    records[2].setEtc(QStringLiteral("memo"));
    PXResultController copy = records[1];
    copy.setProduct(QStringLiteral("바뀐 앱"));
    copy.setPath(QStringLiteral("/elsewhere"));
    const QStringList want[] = {
        {QStringLiteral("Other"), QStringLiteral("앱 0"), QStringLiteral("-")},
        {QStringLiteral("Vendor"), QStringLiteral("앱 1"), QStringLiteral("-")},
        {QStringLiteral("Vendor"), QStringLiteral("앱 0"), QStringLiteral("memo")},
        {QStringLiteral("Vendor"), QStringLiteral("앱 1"), QStringLiteral("-")},
    };
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ((QStringList{records[r].company(), records[r].product(), records[r].etc()}), want[r]) << r;
        // The path differs in each row, so it must survive any sharing of the other texts. For row
        // 1 it also shows that setPath on the copy did not reach the record it came from.
        EXPECT_EQ(records[r].path(), QStringLiteral("/nonexistent/%1/App.app").arg(r));
        EXPECT_EQ(kept[r].company(), QStringLiteral("Vendor")) << r;
        EXPECT_EQ(kept[r].etc(), QStringLiteral("-")) << r;
    }
    EXPECT_EQ(copy.product(), QStringLiteral("바뀐 앱"));
    EXPECT_EQ(copy.company(), QStringLiteral("Vendor"));

    // A new record starts empty whatever was set on others.
    PXResultController fresh;
    EXPECT_TRUE(fresh.company().isEmpty());
    // Writing to one new record must not alter the empty state from which the next new record
    // starts.
    fresh.setCompany(QStringLiteral("New"));
    EXPECT_TRUE(PXResultController().company().isEmpty());
}
