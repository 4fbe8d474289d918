/*
 * Converts investigation details to and from a flat text record of 21 columns and checks that the
 * required ones are filled in. record() and fromRecord() address columns through the same enum,
 * which keeps both directions in step. The e-mail has no column of its own: packMemo() puts it on
 * the memo's first line and unpackMemo() takes it off again. Columns without a matching field are
 * written as "-" and ignored on reading.
 */
#include "console/RstBaseInfo.h"

#include "data/FieldText.h"

namespace rstbase {

namespace {

const QString kNone = QStringLiteral("-");
// Used for writing and for parsing, so a date survives the round trip.
const QString kDatePattern = QStringLiteral("yyyy-MM-dd");

// Record columns, in order.
enum Column {
    AREA,
    REGU_HOST,
    REGU_FORM,
    REGULATOR,
    REGU_DATE,
    REGU_ORGAN,
    BUSI_TYPE,
    BUSI_DIVISION,
    CORP_NO,
    CORP_NAME,
    BUSI_NO,
    CEO_NAME,
    CEO_NO,
    IDENTIFIER_NAME,
    IDENTIFIER_POSITION,
    IDENTIFIER_RANK,
    PC_COUNT,
    CORP_TEL,
    CORP_ADDRESS,
    MEMO,
    PEOPLE_COUNT,
    // Has to stay last, since it sizes the record. Inserting a column further up would shift the
    // positions in records already written.
    kColumns
};

} // namespace

// The form, region and agency lists here repeat the texts and order of those in PreferencesModel;
// a change in one place leaves the other behind.
const QStringList& reguForms()
{
    static const QStringList list = {"상시", "신고", "고소/고발", "기타"};
    return list;
}

const QStringList& regions()
{
    static const QStringList list = {"서울", "인천", "경기", "부산", "울산", "경남", "대전", "충남",
                                     "충북", "광주", "전남", "대구", "경북", "전북", "강원", "제주"};
    return list;
}

const QStringList& leadAgencies()
{
    static const QStringList list = {"문체부(특사경)", "경찰", "검찰", "경찰(다온원 단독지원)", "검찰(다온원 단독지원)",
                                     "다온원단독지원"};
    return list;
}

const QStringList& sectors()
{
    static const QStringList list = {"제조업", "건설업", "도소매업", "정보통신업", "금융보험업", "전문서비스업",
                                     "교육서비스업", "디자인", "출판인쇄업", "공공기관", "기타"};
    return list;
}

const QStringList& classifications()
{
    static const QStringList list = {"대기업", "중견기업", "중소기업", "공공기관", "비영리단체", "개인사업자", "기타"};
    return list;
}

// The match is exact: "신고" gives 1, while an empty or unknown text gives -1, which firstMissing()
// reports as not chosen.
int reguFormCell(const QString& value)
{
    return int(reguForms().indexOf(value));
}

QStringList record(const BaseInfo& info)
{
    // Creates all the columns as empty strings up front, which is what makes the assignments by
    // index valid.
    QStringList values(kColumns);
    values[AREA] = cleanField(info.area);
    values[REGU_HOST] = kNone;
    // A cell outside the list is written as an empty text, which reads back as -1.
    values[REGU_FORM] = info.reguFormCell >= 0 && info.reguFormCell < reguForms().size()
        ? reguForms().at(info.reguFormCell)
        : QString();
    values[REGULATOR] = cleanField(info.regulator);
    values[REGU_DATE] = info.date.isValid() ? info.date.toString(kDatePattern) : QString();
    values[REGU_ORGAN] = cleanField(info.leadAgency);
    values[BUSI_TYPE] = cleanField(info.sector);
    values[BUSI_DIVISION] = cleanField(info.classification);
    values[CORP_NO] = kNone;
    values[CORP_NAME] = cleanField(info.companyName);
    values[BUSI_NO] = kNone;
    values[CEO_NAME] = kNone;
    values[CEO_NO] = kNone;
    values[IDENTIFIER_NAME] = cleanField(info.identifierName);
    values[IDENTIFIER_POSITION] = cleanField(info.identifierPosition);
    values[IDENTIFIER_RANK] = cleanField(info.identifierRank);
    values[PC_COUNT] = cleanField(info.pcCount);
    values[CORP_TEL] = cleanField(info.phone);
    values[CORP_ADDRESS] = cleanField(info.address);
    // The memo goes through packMemo() because its tabs and line breaks have to survive as tags.
    values[MEMO] = packMemo(info.email, info.memo);
    values[PEOPLE_COUNT] = cleanField(info.peopleCount);
    return values;
}

BaseInfo fromRecord(const QStringList& record)
{
    // A shorter record is accepted: with only 20 values, PEOPLE_COUNT reads as empty and the rest
    // as usual.
    const auto at = [&record](int column) { return column < record.size() ? record.at(column) : QString(); };
    BaseInfo info;
    info.area = at(AREA);
    info.reguFormCell = reguFormCell(at(REGU_FORM));
    info.regulator = at(REGULATOR);
    info.date = QDate::fromString(at(REGU_DATE), kDatePattern);
    info.leadAgency = at(REGU_ORGAN);
    info.sector = at(BUSI_TYPE);
    info.classification = at(BUSI_DIVISION);
    info.companyName = at(CORP_NAME);
    info.identifierName = at(IDENTIFIER_NAME);
    info.identifierPosition = at(IDENTIFIER_POSITION);
    info.identifierRank = at(IDENTIFIER_RANK);
    info.pcCount = at(PC_COUNT);
    info.phone = at(CORP_TEL);
    info.address = at(CORP_ADDRESS);
    const Memo memo = unpackMemo(at(MEMO));
    info.email = memo.email;
    info.memo = memo.memo;
    info.peopleCount = at(PEOPLE_COUNT);
    return info;
}

QString packMemo(const QString& email, const QString& memo)
{
    QString text = memo;
    // Added before the loop so that its line break is packed like the others: e-mail "x" with memo
    // "hi" becomes "<x>", a break and "hi", stored as "<x><BR>hi". Without an e-mail no line is
    // added.
    if (!email.isEmpty())
        text.prepend(QStringLiteral("<%1>\n").arg(cleanField(email)));
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\t') {
            out += QStringLiteral("<TAB>");
        } else if (c == u'\n') {
            out += QStringLiteral("<BR>");
        } else if (c == u'\r') {
            // CR LF and a lone CR are one line break each.
            out += QStringLiteral("<BR>");
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c.unicode() < 0x20) {
            // Remaining control characters become one space each, so the packed text holds none
            // below 0x20.
            out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

Memo unpackMemo(const QString& value)
{
    QString text = value;
    // The tags must be turned back before the first line can be found. Breaks return as a plain
    // line feed, whatever form they had before packing.
    text.replace(QStringLiteral("<TAB>"), QStringLiteral("\t")).replace(QStringLiteral("<BR>"), QStringLiteral("\n"));
    const qsizetype end = text.indexOf(u'\n');
    const QString first = end < 0 ? text : text.left(end);
    const qsizetype close = first.indexOf(u'>');
    // The first line is the e-mail only if its first ">" is also its last character: "<x>"
    // qualifies, "<x> y" leaves the whole text as memo. For an empty line both sides of the
    // comparison are -1, so the "<" test is what rejects it.
    if (first.startsWith(u'<') && close == first.size() - 1)
        return {first.mid(1, first.size() - 2), end < 0 ? QString() : text.mid(end + 1)};
    return {QString(), text};
}

QString filterPhone(const QString& text)
{
    QString digits;
    // Keeps ASCII digits only and drops those past the eleventh: "02-123-4567" gives "021234567".
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9' && digits.size() < 11)
            digits += c;
    return digits;
}

std::optional<Missing> firstMissing(const BaseInfo& info)
{
    // The order of the entries decides which message is shown first when several fields are empty.
    // Date, lead agency, PC count, e-mail and memo are not in the table and may stay empty.
    const struct {
        bool filled;
        Check check;
        const char* message;
    } checks[] = {
        {info.reguFormCell >= 0, Check::ReguForm, "단속형태를 선택해 주세요"},
        {!info.area.isEmpty(), Check::Area, "지역을 선택해 주세요"},
        {!info.regulator.isEmpty(), Check::Regulator, "단속자명을 입력해 주세요"},
        {!info.sector.isEmpty(), Check::Sector, "업종을 선택해 주세요"},
        {!info.classification.isEmpty(), Check::Classification, "기업분류를 선택해 주세요"},
        {!info.peopleCount.isEmpty(), Check::PeopleCount, "직원수를 입력해 주세요"},
        {!info.companyName.isEmpty(), Check::CompanyName, "회사명을 입력해 주세요"},
        {!info.identifierName.isEmpty(), Check::IdentifierName, "확인자명을 입력해 주세요"},
        {!info.identifierPosition.isEmpty(), Check::IdentifierPosition, "확인자소속을 입력해 주세요"},
        {!info.identifierRank.isEmpty(), Check::IdentifierRank, "확인자직위를 입력해 주세요"},
        {!info.phone.isEmpty(), Check::Phone, "회사전화번호를 입력해 주세요"},
        {!info.address.isEmpty(), Check::Address, "회사주소를 입력해 주세요"},
    };
    for (const auto& c : checks)
        if (!c.filled)
            return Missing{c.check, QString::fromUtf8(c.message)};
    return std::nullopt;
}

} // namespace rstbase
