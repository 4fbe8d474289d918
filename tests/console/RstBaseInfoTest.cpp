// The base information of an investigation result: the record built from the
// controls, the memo's packing, the telephone filter and the save check.
#include "console/RstBaseInfo.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

using rstbase::BaseInfo;

std::vector<std::string> strings(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

BaseInfo filled()
{
    BaseInfo info;
    info.area = QStringLiteral("부산");
    info.reguFormCell = 2;
    info.regulator = QStringLiteral("홍길동");
    info.date = QDate(2024, 5, 1);
    info.leadAgency = QStringLiteral("검찰");
    info.sector = QStringLiteral("제조업");
    info.classification = QStringLiteral("중소기업");
    info.companyName = QStringLiteral("가나다\t주식회사");
    info.identifierName = QStringLiteral("이담당");
    info.identifierPosition = QStringLiteral("정보팀");
    info.identifierRank = QStringLiteral("과장\r\n");
    info.pcCount = QStringLiteral("12");
    info.phone = QStringLiteral("0212345678");
    info.address = QStringLiteral("서울시 중구");
    info.email = QStringLiteral("a@b.kr");
    info.memo = QStringLiteral("첫 줄\n둘째");
    info.peopleCount = QStringLiteral("40");
    return info;
}

TEST(RstFormBaseInfo, TheRecordHoldsEveryControlInColumnOrderWithTheMissingColumnsAsDashes)
{
    EXPECT_EQ(strings(rstbase::record(filled())),
              (std::vector<std::string>{"부산", "-", "고소/고발", "홍길동", "2024-05-01", "검찰", "제조업", "중소기업", "-",
                                        "가나다 주식회사", "-", "-", "-", "이담당", "정보팀", "과장  ", "12",
                                        "0212345678", "서울시 중구", "<a@b.kr><BR>첫 줄<BR>둘째", "40"}))
        << "typed values pass the field cleaner: a TAB or line break never splits the record";

    // Empty controls are written as empty values, the columns without a control as "-",
    // and no chosen form of investigation as an empty REGU_FORM.
    EXPECT_EQ(strings(rstbase::record(BaseInfo{})),
              (std::vector<std::string>{"", "-", "", "", "", "", "", "", "-", "", "-", "-", "-", "", "", "", "", "", "",
                                        "", ""}));
}

TEST(RstFormBaseInfo, AnotherEditionsRecordLosesItsHiddenColumnsAtTheFirstRebuild)
{
    const QStringList other = {"서울",     "본청",   "기타",   "홍길동",  "2024-05-01", "경찰",     "제조업",
                               "중소기업", "110111-1", "가나다", "123-45", "김대표",    "800101-1", "이담당",
                               "정보팀",   "과장",   "9",      "0212345678", "서울시",  "메모",     "40"};
    const BaseInfo shown = rstbase::fromRecord(other);
    EXPECT_EQ(shown.reguFormCell, 3) << "\"기타\" is the fourth cell";
    EXPECT_EQ(shown.date, QDate(2024, 5, 1));
    const QStringList rebuilt = rstbase::record(shown);
    QStringList expected = other;
    for (const int hidden : {1, 8, 10, 11, 12})
        expected[hidden] = QStringLiteral("-");
    EXPECT_EQ(strings(rebuilt), strings(expected));

    // A form or a date the controls cannot show leaves them as they are.
    QStringList odd = other;
    odd[2] = QStringLiteral("정기");
    odd[4] = QStringLiteral("2024/05/01");
    EXPECT_EQ(rstbase::fromRecord(odd).reguFormCell, -1);
    EXPECT_FALSE(rstbase::fromRecord(odd).date.isValid());
    for (int i = 0; i < rstbase::reguForms().size(); ++i)
        EXPECT_EQ(rstbase::reguFormCell(rstbase::reguForms().at(i)), i);
    // A short record (a damaged file) gives empty controls, never a crash.
    EXPECT_EQ(rstbase::fromRecord({QStringLiteral("서울")}).companyName, QString());
}

TEST(RstFormBaseInfo, MemoPackingRoundTrips)
{
    struct Case {
        const char* email;
        const char* memo;
        const char* packed;
    };
    const Case cases[] = {
        {"a@b.kr", "두 단어\t이어짐", "<a@b.kr><BR>두 단어<TAB>이어짐"},
        {"", "첫 줄\n둘째 줄", "첫 줄<BR>둘째 줄"},
        {"a@b.kr", "", "<a@b.kr><BR>"},
        {"", "", ""},
        {"", "<not an address> here\n다음", "<not an address> here<BR>다음"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        const QString packed = rstbase::packMemo(QString::fromUtf8(c.email), QString::fromUtf8(c.memo));
        EXPECT_EQ(packed.toStdString(), c.packed);
        EXPECT_FALSE(packed.contains(u'\t') || packed.contains(u'\n') || packed.contains(u'\r'));
        const rstbase::Memo back = rstbase::unpackMemo(packed);
        EXPECT_EQ(back.email.toStdString(), c.email);
        EXPECT_EQ(back.memo.toStdString(), c.memo);
    }
    // An e-mail line alone gives an empty memo; a first line whose ">" is not its last
    // character is memo text.
    EXPECT_EQ(rstbase::unpackMemo(QStringLiteral("<a@b.kr>")).email, QStringLiteral("a@b.kr"));
    EXPECT_EQ(rstbase::unpackMemo(QStringLiteral("<a@b.kr>")).memo, QString());
    EXPECT_EQ(rstbase::unpackMemo(QStringLiteral("<a>b<BR>c")).email, QString());
    EXPECT_EQ(rstbase::unpackMemo(QStringLiteral("<a>b<BR>c")).memo, QStringLiteral("<a>b\nc"));

    // CR LF and a lone CR are line breaks too; other control characters become spaces,
    // so the record never splits when the file is read again.
    EXPECT_EQ(rstbase::packMemo(QString(), QStringLiteral("a\r\nb\rc\x01" "d\x1f")),
              QStringLiteral("a<BR>b<BR>c d "));
    EXPECT_EQ(rstbase::unpackMemo(rstbase::packMemo(QString(), QStringLiteral("a\r\nb"))).memo,
              QStringLiteral("a\nb"));
}

TEST(RstFormBaseInfo, TelephoneKeepsAtMostElevenDigits)
{
    EXPECT_EQ(rstbase::filterPhone(QStringLiteral("02-123-4567")), QStringLiteral("021234567"));
    EXPECT_EQ(rstbase::filterPhone(QStringLiteral("010-1234-5678")), QStringLiteral("01012345678"));
    EXPECT_EQ(rstbase::filterPhone(QStringLiteral("010123456789")), QStringLiteral("01012345678"))
        << "a twelfth digit is refused";
    EXPECT_EQ(rstbase::filterPhone(QStringLiteral("123456789012345")), QStringLiteral("12345678901"))
        << "a pasted 15-digit number keeps 11, not 14";
    EXPECT_EQ(rstbase::filterPhone(QStringLiteral("전화 ０１２")), QString()) << "decimal ASCII digits only";
}

TEST(RstFormBaseInfo, SaveChecksRunInOrderAndNameTheFirstMissingValue)
{
    const char* const messages[] = {"단속형태를 선택해 주세요",   "지역을 선택해 주세요",       "단속자명을 입력해 주세요",
                                    "업종을 선택해 주세요",       "기업분류를 선택해 주세요",   "직원수를 입력해 주세요",
                                    "회사명을 입력해 주세요",     "확인자명을 입력해 주세요",   "확인자소속을 입력해 주세요",
                                    "확인자직위를 입력해 주세요", "회사전화번호를 입력해 주세요", "회사주소를 입력해 주세요"};
    // Emptying the controls from the last check to the first, each check in turn is the
    // first to fail.
    BaseInfo info = filled();
    EXPECT_FALSE(rstbase::firstMissing(info).has_value());
    const std::vector<std::function<void(BaseInfo&)>> clear = {
        [](BaseInfo& i) { i.address.clear(); },        [](BaseInfo& i) { i.phone.clear(); },
        [](BaseInfo& i) { i.identifierRank.clear(); }, [](BaseInfo& i) { i.identifierPosition.clear(); },
        [](BaseInfo& i) { i.identifierName.clear(); }, [](BaseInfo& i) { i.companyName.clear(); },
        [](BaseInfo& i) { i.peopleCount.clear(); },    [](BaseInfo& i) { i.classification.clear(); },
        [](BaseInfo& i) { i.sector.clear(); },         [](BaseInfo& i) { i.regulator.clear(); },
        [](BaseInfo& i) { i.area.clear(); },           [](BaseInfo& i) { i.reguFormCell = -1; },
    };
    for (int k = 0; k < 12; ++k) {
        clear[size_t(k)](info);
        const auto missing = rstbase::firstMissing(info);
        ASSERT_TRUE(missing.has_value());
        EXPECT_EQ(int(missing->check), 11 - k);
        EXPECT_EQ(missing->message.toStdString(), messages[11 - k]);
    }
    // The e-mail, memo, PC count and date are never asked for.
    BaseInfo optional = filled();
    optional.email.clear();
    optional.memo.clear();
    optional.pcCount.clear();
    optional.date = QDate();
    EXPECT_FALSE(rstbase::firstMissing(optional).has_value());
}

} // namespace
