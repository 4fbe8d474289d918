// The checklist viewer's data without its window: the entries of each list, the package
// identity map (each sub-product once), the suggestion sources (sorted, each name
// once), searches by company and product, the lists that cannot be read, the money
// texts of stored prices, and the drag data of checklist entries.
#include "console/ChecklistRecord.h"
#include "console/ChecklistViewerData.h"
#include "console/ConsoleFixtures.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Reduces names to their text in the given order, so a comparison checks the sorting as well as
// the content.
QStringList texts(const QList<hangulsearch::Name>& names)
{
    QStringList out;
    for (const hangulsearch::Name& n : names)
        out.append(n.text);
    return out;
}

// Reads one value from each entry, in order. Comparing a column therefore also checks how many
// entries came back and in which order.
QStringList column(const QList<ChecklistEntry>& entries, const char* key)
{
    QStringList out;
    for (const ChecklistEntry& e : entries)
        out.append(e.value(QLatin1String(key)));
    return out;
}

// Writes both lists into a temporary directory but does not load them. Each test calls load
// itself, so a test can also start from an object that holds no data.
class ChecklistViewerDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        checkList = dir.filePath(QStringLiteral("macchecklist.dat"));
        packages = dir.filePath(QStringLiteral("macpcklist.dat"));
        consolefixtures::writeChecklist(checkList);
        consolefixtures::writePackages(packages);
    }
    // Nothing is written under this name, so the path stands for a list that cannot be read.
    QString missing() const { return dir.filePath(QStringLiteral("missing.dat")); }

    QTemporaryDir dir;
    QString checkList, packages;
    ChecklistViewerData data;
};

TEST_F(ChecklistViewerDataTest, LoadBuildsTheIdentityMapAndSortedSources)
{
    ASSERT_TRUE(data.load(checkList, packages));
    EXPECT_TRUE(data.hasPackage());
    // Sub-products 1 and 5 repeat 0 and 3; 4 names no package.
    const QMap<int, QString> expected{{0, QStringLiteral("-AcmeAcme Suite(Pro)-")},
                                      {2, QStringLiteral("-AcmeAcme Suite(-)-")},
                                      {3, QStringLiteral("-포도포도 오피스(Basic)-")}};
    // The key is the sub-product's position in its section, counted from 0, and the first of equal
    // identities keeps its place. The price is not part of the identity: sub-products 0 and 1 cost
    // 300000 and 310000 and still count as one.
    EXPECT_EQ(data.packageIdentityMap(), expected);
    // Latin before Hangul, upper case before lower case; "인디고" once; DISP_PRODUCT
    // "null" gives PRODUCT.
    EXPECT_EQ(texts(data.checkListCompanyArray()),
              (QStringList{"Acme", "Apple", "acme", "바트", "인디고", "포도주", "폭"}));
    // The "-" comes from the display name of entry 108, which is taken as it stands here. The
    // search further down shows that entry under its stored name "Second".
    EXPECT_EQ(texts(data.checkListProductArray()),
              (QStringList{"-", "Acme Tool", "Mac OS Sonoma", "Widget", "바트 뷰어", "인디고 에디터", "포도주 관리",
                           "폭 포토"}));
    EXPECT_EQ(texts(data.packageCompanyArray()), (QStringList{"Acme", "포도"}));
    // A sub-product named "-" adds no brackets, so it gives plain "Acme Suite" here, while the
    // identity map above keeps "(-)".
    EXPECT_EQ(texts(data.packageProductArray()), (QStringList{"Acme Suite", "Acme Suite(Pro)", "포도 오피스(Basic)"}));
}

TEST_F(ChecklistViewerDataTest, SuggestionsComeFromTheChosenList)
{
    ASSERT_TRUE(data.load(checkList, packages));
    // The typed letters are the initial consonants of the three syllables of "인디고".
    EXPECT_EQ(data.companySuggestions(ChecklistChoice::All, QStringLiteral("ㅇㄷㄱ")), QStringList{"인디고"});
    EXPECT_EQ(data.companySuggestions(ChecklistChoice::Single, QStringLiteral("acm")), (QStringList{"Acme", "acme"}));
    // The same text finds one company here, because "acme" occurs in the checklist and not among
    // the packages.
    EXPECT_EQ(data.companySuggestions(ChecklistChoice::Package, QStringLiteral("acm")), QStringList{"Acme"});
    EXPECT_EQ(data.productSuggestions(ChecklistChoice::Package, QStringLiteral("ㅍㄷ")), QStringList{"포도 오피스(Basic)"});
    // The last syllable is half typed: its final ㅈ is read as the start of the next syllable, so
    // "포돚" still leads to "포도주".
    EXPECT_EQ(data.productSuggestions(ChecklistChoice::All, QStringLiteral("포돚")), QStringList{"포도주 관리"});
    // Without a chosen list there is no source to suggest from.
    EXPECT_TRUE(data.companySuggestions(ChecklistChoice::None, QStringLiteral("a")).isEmpty());
}

TEST_F(ChecklistViewerDataTest, SearchModesAndEntryValues)
{
    ASSERT_TRUE(data.load(checkList, packages));
    struct Case {
        ChecklistChoice choice;
        QString company, product;
        QStringList indexes;
    };
    // An index is the entry's position in its section, written with four digits. "ACME" gives 0004
    // and 0005 because entries 105 and 106 show "Acme" and "acme"; for packages the indexes are
    // the keys of the identity map, hence the gap at 0001.
    const Case cases[] = {
        {ChecklistChoice::All, {}, {}, {"0000", "0001", "0002", "0003", "0004", "0005", "0006", "0007"}},
        {ChecklistChoice::Single, {}, {}, {"0000", "0001", "0002", "0003", "0004", "0005", "0006", "0007"}},
        {ChecklistChoice::All, QStringLiteral("ACME"), {}, {"0004", "0005"}},          // lower-cased both sides
        {ChecklistChoice::All, {}, QStringLiteral("widget"), {"0005"}},              // "null" display name
        {ChecklistChoice::All, QStringLiteral("인디"), QStringLiteral("에디터"), {"0000"}},
        {ChecklistChoice::All, QStringLiteral("ㅇㄷㄱ"), {}, {}},                     // no initials here
        {ChecklistChoice::Package, {}, {}, {"0000", "0002", "0003"}},               // map order, each once
        {ChecklistChoice::Package, {}, QStringLiteral("(pro)"), {"0000"}},          // name with sub-product
        {ChecklistChoice::Package, QStringLiteral("포도"), {}, {"0003"}},
    };
    for (const Case& c : cases) {
        const ChecklistViewerData::SearchResult r = data.search(c.choice, c.company, c.product, checkList, packages);
        EXPECT_FALSE(r.alert.has_value());
        // The result is dereferenced right below, so a missing list has to stop the test here.
        ASSERT_TRUE(r.entries.has_value());
        EXPECT_EQ(column(*r.entries, "index"), c.indexes) << c.company.toStdString() << "/" << c.product.toStdString();
    }
    const QList<ChecklistEntry> all = *data.search(ChecklistChoice::All, {}, {}, checkList, packages).entries;
    // Display names kept; the stored names where the display name says nothing.
    EXPECT_EQ(column(all, "COMPANY"),
              (QStringList{"인디고", "포도주", "바트", "폭", "Acme", "acme", "Apple", "인디고"}));
    // Two entries fall back to the stored name: 106 has "null" as its display product and gives
    // "Widget", 108 has "-" and gives "Second".
    EXPECT_EQ(column(all, "PRODUCT"),
              (QStringList{"인디고 에디터", "포도주 관리", "바트 뷰어", "폭 포토", "Acme Tool", "Widget",
                           "Mac OS Sonoma", "Second"}));
    // Prices: "1,500" read whole, "-" and text as 0; the stored text travels unchanged.
    EXPECT_EQ(column(all, "PRICE"), (QStringList{"2,500", "1,500", "0", "1,000", "900", "12,000", "0", "0"}));
    EXPECT_EQ(column(all, "RAW_PRICE"), (QStringList{"2500", "1,500", "-", "1000", "900", "12000", "0", "abc"}));
    // Checklist entries carry "1" here and packages carry "0", as checked further down.
    EXPECT_EQ(column(all, "GUBUN"), QStringList(8, QStringLiteral("1")));
    const ChecklistEntry& indigo = all.first();
    // The record holds the twelve values that travel when an entry is dragged. The index and the
    // formatted price are left out; the price goes along as the stored "2500".
    EXPECT_EQ(indigo.record(),
              (ChecklistRecord{{"GUBUN", "1"},        {"DB_ID", "101"},          {"COMPANY", "인디고"},
                               {"PRODUCT", "인디고 에디터"}, {"VERSION", "1.0"},  {"ORIGINAL_FILE", "Indigo.app"},
                               {"EXE_FILE", "Indigo"}, {"RAW_PRICE", "2500"},      {"SW_TYPE", "0"},
                               {"GRP_ID", "G1"},       {"GRP_NAME", "그룹1"},      {"GRP_SEQ", "1"}}));

    const QList<ChecklistEntry> suites = *data.search(ChecklistChoice::Package, {}, {}, checkList, packages).entries;
    ASSERT_EQ(suites.size(), 3);
    const ChecklistRecord pro = suites.first().record();
    EXPECT_EQ(pro.value("GUBUN"), "0");
    EXPECT_EQ(pro.value("DB_ID"), "P1");
    EXPECT_EQ(pro.value("COMPANY"), "Acme");
    EXPECT_EQ(pro.value("PRODUCT"), "Acme Suite"); // the sub-product's name is not part of it
    // The price belongs to the sub-product, and of the two equal "Pro" rows the first one counts,
    // so it is 300000 and not 310000.
    EXPECT_EQ(pro.value("RAW_PRICE"), "300000");
    EXPECT_EQ(suites.first().price, "300,000");
    // A package row has no file or version columns, so these keys are filled with "-" and not left
    // out.
    for (const char* key : {"EXE_FILE", "VERSION", "ORIGINAL_FILE"})
        EXPECT_EQ(pro.value(QLatin1String(key)), "-") << key;
    EXPECT_EQ(pro.value("GRP_NAME"), "패키지그룹");
}

TEST_F(ChecklistViewerDataTest, ListsThatCannotBeRead)
{
    // A failed load leaves the object usable: the sources and the identity map are empty and can
    // still be asked for.
    EXPECT_FALSE(data.load(missing(), missing()));
    EXPECT_FALSE(data.hasPackage());
    EXPECT_TRUE(data.checkListCompanyArray().isEmpty());
    EXPECT_TRUE(data.packageIdentityMap().isEmpty());

    ChecklistViewerData::SearchResult all = data.search(ChecklistChoice::All, {}, {}, missing(), missing());
    EXPECT_EQ(all.alert, ChecklistViewerData::checklistAlertText());
    // The list is present but empty, which differs from the choice None below, where there is no
    // list at all.
    EXPECT_TRUE(all.entries && all.entries->isEmpty());
    ChecklistViewerData::SearchResult single = data.search(ChecklistChoice::Single, {}, {}, missing(), missing());
    EXPECT_FALSE(single.alert.has_value()); // only "전체" names the checklist
    ChecklistViewerData::SearchResult suites = data.search(ChecklistChoice::Package, {}, {}, missing(), missing());
    EXPECT_EQ(suites.alert, ChecklistViewerData::packageAlertText());
    EXPECT_TRUE(suites.entries && suites.entries->isEmpty());
    EXPECT_FALSE(data.search(ChecklistChoice::None, {}, {}, missing(), missing()).entries.has_value());
    // The file name is part of a fixed text. It does not follow the path passed to the search,
    // which is missing.dat here.
    EXPECT_EQ(ChecklistViewerData::checklistAlertText(),
              QStringLiteral("체크리스트(checklist_mac.dat)를 로드할 수 없습니다. \n체크리스트 갱신 후 다시 시도해 주십시요."));
}

TEST_F(ChecklistViewerDataTest, SearchesReadTheFilesAgainButKeepTheSourcesOfTheLoad)
{
    ASSERT_TRUE(data.load(checkList, packages));
    // Replaces the checklist after the load with a single entry whose display company is "새회사", so
    // old and new data cannot be confused.
    resultfiles::writeSections(checkList, QStringLiteral("#HEADER_START\n1\n#HEADER_END\n#CHECKLIST_START\n"
                                                         "201|New|New|1|N.app|N|새회사|새제품|5|0|-|-|-|-|-|-|-\n"
                                                         "#CHECKLIST_END\n"));
    const QList<ChecklistEntry> found = *data.search(ChecklistChoice::All, {}, {}, checkList, packages).entries;
    EXPECT_EQ(column(found, "COMPANY"), QStringList{"새회사"});
    // Suggestions still come from the names gathered by load. The new company is found by a search
    // but not suggested, while "바트" is suggested although the file no longer has it.
    EXPECT_TRUE(data.companySuggestions(ChecklistChoice::All, QStringLiteral("새")).isEmpty());
    EXPECT_EQ(data.companySuggestions(ChecklistChoice::All, QStringLiteral("바")), QStringList{"바트"});
}

TEST(ChecklistDrag, EntriesTravelWithTheTwelveKeysInOrder)
{
    ChecklistRecord entry;
    // Every key gets its own value, such as "gubun 값" for GUBUN, so values that changed places
    // would be noticed.
    for (const QString& key : checklistdrag::keys())
        entry.insert(key, key.toLower() + QStringLiteral(" 값"));
    entry.insert(QStringLiteral("PRICE"), QStringLiteral("does not travel"));
    ChecklistRecord typed = entry;
    // Tab, carriage return and line feed each become one space on arrival, which is why two spaces
    // stand before the C.
    typed.insert(QStringLiteral("COMPANY"), QStringLiteral("A\tB\r\nC"));

    // The test owns the returned object, and the unique_ptr deletes it.
    std::unique_ptr<QMimeData> data(checklistdrag::mimeData({entry, typed}));
    EXPECT_TRUE(data->hasFormat(checklistdrag::mimeType()));
    const std::optional<ChecklistRecords> back = checklistdrag::fromMimeData(data.get());
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2);
    ChecklistRecord expected = entry;
    // The formatted price is not one of the twelve keys, so it has to be missing after the round
    // trip.
    expected.remove(QStringLiteral("PRICE"));
    EXPECT_EQ(back->at(0), expected);
    EXPECT_EQ(back->at(1).value(QStringLiteral("COMPANY")), QStringLiteral("A B  C")); // cleaned on arrival
    // The order is part of the format: decode refuses the same keys in another order, as the next
    // test shows.
    EXPECT_EQ(checklistdrag::keys(),
              (QStringList{"GUBUN", "DB_ID", "COMPANY", "PRODUCT", "VERSION", "ORIGINAL_FILE", "EXE_FILE", "RAW_PRICE",
                           "SW_TYPE", "GRP_ID", "GRP_NAME", "GRP_SEQ"}));
}

TEST(ChecklistDrag, AnythingButEntriesWithTheTwelveKeysIsRefused)
{
    // An empty record is still written with all twelve keys and empty texts. That makes it a valid
    // base from which each refused variant differs in one respect.
    const QByteArray good = checklistdrag::encode({ChecklistRecord{}});
    ASSERT_TRUE(checklistdrag::decode(good).has_value());
    QByteArray swapped = good;
    // The swap goes through a third name. Replacing GUBUN by DB_ID directly would leave two equal
    // keys, and the next step would rename both.
    swapped.replace("\"GUBUN\"", "\"TEMP\"").replace("\"DB_ID\"", "\"GUBUN\"").replace("\"TEMP\"", "\"DB_ID\"");
    // replace edits the bytes in place, so the variants start from copies of the good data. The
    // "]]]" closes the last pair, the entry and the list, which makes it the spot to add one more
    // pair.
    const QByteArray refused[] = {
        "",
        "not json",
        "{}",
        "[]",                                   // no entries
        "[[]]",                                 // an entry without keys
        "[[[\"GUBUN\",\"1\"]]]",                // one key only
        swapped,                                // keys out of order
        QByteArray(good).replace("\"GRP_SEQ\",\"\"", "\"GRP_SEQ\",3"), // a value that is not text
        QByteArray(good).replace("]]]", "],[\"EXTRA\",\"x\"]]]"),      // a thirteenth key
    };
    for (const QByteArray& data : refused)
        EXPECT_FALSE(checklistdrag::decode(data).has_value()) << data.toStdString();
    QMimeData other;
    // setText files the data as plain text, so it is refused for its type although the content
    // would decode.
    other.setText(QString::fromUtf8(good));
    EXPECT_FALSE(checklistdrag::fromMimeData(&other).has_value()); // the right data under another type
    EXPECT_FALSE(checklistdrag::fromMimeData(nullptr).has_value());
}

} // namespace
