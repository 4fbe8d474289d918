/*
 * Builds the HTML of the report pages from the investigation's tables and the image list. Each
 * builder fills a Page from top to bottom, so the order of the appends is the order on paper, and
 * the check boxes decide which columns and lines are written. The pages by program join three
 * tables: a program's ID leads to its findings in the history, and a finding's USER_ID leads to
 * the PC. The investigation reports are built from images instead, taking their captions from the
 * file names and the tables.
 */
#include "console/FurtherReports.h"

#include "console/EvidenceImages.h"
#include "console/NumberText.h"
#include "data/ResultRows.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>

namespace reportpages {

namespace {

// Also closes a center element. It ends the pages that begin with appendHead; the investigation
// reports write their own head and their own end.
const QStringView kEnd = u"</center></body></html>";
const QStringView kBorderedTable =
    u"<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' bordercolorlight='black'>";
const QStringView kSpacer = u"<table width='100%' cellspacing='0'  cellpadding='0' border='0'><tr><td align='center' "
                            u"height='10'></td></tr></table>";

void appendNumber(QString& out, qint64 value)
{
    out += QString::number(value);
}

// A value of the first record of a one-record table; empty without a record.
QString firstRecordValue(const Table& table, const QString& field)
{
    if (table.getCount() == 0)
        return {};
    return table.select(0, field);
}

// The opening text is written as it stands and may hold more than one tag: investigationReport
// passes a complete label cell followed by the start of the value cell. Just the value is escaped.
void appendCell(QString& out, QStringView open, const QString& value)
{
    out += open;
    appendEscaped(out, value);
    out += u"</td>";
}

void appendGrandTotal(QString& out, qint64 count)
{
    out += u"<br><table  width='100%' cellspacing='0'  cellpadding='0' style='border:1px solid #000000' "
           u"bgcolor='#E6E6FA'> <tr> <td height='40' align='center' class='total'>총 합계 : ";
    appendNumber(out, count);
    out += u"개</td></tr></table>";
}

// The programs of "#SWLIST" the user pages read.
struct Program {
    QString id, company, product, swType;
};

QList<Program> programs(const Table& software)
{
    // A field's place in this list is the index given to rows.value below, so inserting one in the
    // middle shifts those after it. The other Rows in these builders follow the same rule.
    const Rows rows(software, {QStringLiteral("ID"), QStringLiteral("COMPANY"), QStringLiteral("PRODUCT"),
                               QStringLiteral("SW_TYPE")});
    QList<Program> out;
    out.reserve(rows.count());
    for (int32_t k = 0; k < rows.count(); ++k) {
        const QStringList r = rows.record(k);
        out.append(Program{rows.value(r, 0), rows.value(r, 1), rows.value(r, 2), rows.value(r, 3)});
    }
    return out;
}

// The PCs that have each program, found in one pass over the history: by SW_ID as text,
// the USER_ID of each finding in file order and the serial number of the last one.
struct Findings {
    QHash<QString, QStringList> users;
    QHash<QString, QString> lastSerial;
};

// Repeats are kept: a PC with two history records for one program appears twice in its list, and
// the page totals count both.
Findings findingsByProgram(const Table& history)
{
    const Rows rows(history, {QStringLiteral("USER_ID"), QStringLiteral("SW_ID"), QStringLiteral("SERIAL_NO")});
    Findings out;
    for (int32_t h = 0; h < rows.count(); ++h) {
        const QStringList r = rows.record(h);
        const QString& program = rows.value(r, 1);
        out.users[program].append(rows.value(r, 0));
        // insert replaces an earlier value, which is how the last record's serial number wins.
        out.lastSerial.insert(program, rows.value(r, 2));
    }
    return out;
}

// The PCs of "#USERINFO" looked up by their ID as text (the first record of an ID).
class Pcs {
public:
    explicit Pcs(const Table& users)
        : m_rows(users, {QStringLiteral("ID"), QStringLiteral("GROUP_NAME"), QStringLiteral("PC_NAME"),
                         QStringLiteral("USER_NAME"), QStringLiteral("PC_IP")})
    {
        for (int32_t u = 0; u < m_rows.count(); ++u)
        {
            const QString id = m_rows.value(m_rows.record(u), 0);
            // Without this test insert would overwrite, and the last record of a repeated ID would
            // win instead of the first.
            if (!m_byId.contains(id))
                m_byId.insert(id, u);
        }
    }
    // GROUP_NAME, PC_NAME, USER_NAME, PC_IP of the PC with that ID; empty when none has it.
    std::array<QString, 4> find(const QString& id) const
    {
        const auto it = m_byId.constFind(id);
        // An unknown ID gives four empty strings; the page builders test for that to leave the PC
        // cell blank.
        if (it == m_byId.constEnd())
            return {};
        const QStringList r = m_rows.record(it.value());
        return {m_rows.value(r, 1), m_rows.value(r, 2), m_rows.value(r, 3), m_rows.value(r, 4)};
    }

private:
    Rows m_rows;
    QHash<QString, int32_t> m_byId;
};

// "first<br>(second)<br>address" with the address's own line breaks kept.
void appendPcCell(QString& out, const QString& first, const QString& second, const QString& address)
{
    // Writes the content alone; the callers open and close the cell around it.
    appendEscaped(out, first);
    out += u"<br>(";
    appendEscaped(out, second);
    out += u")<br>";
    appendEscapedKeepingBreaks(out, address);
}

// Each cut names a position in the original value and the text to put there. Positions must
// ascend, since a step back would hand mid a negative length. For "1234567890" with cuts at 3 (" -
// ") and 5 (" -") the pieces "123", "45" and "67890" give "123 - 45 -67890".
QString split(const QString& value, std::initializer_list<std::pair<int, QStringView>> cuts)
{
    QString out;
    qsizetype from = 0;
    for (const auto& [at, separator] : cuts) {
        out += value.mid(from, at - from);
        out += separator;
        from = at;
    }
    return out + value.mid(from);
}

} // namespace

// Boxes 0 to 7 switch the columns of the program table and box 8 the investigator's line. The date
// line and the confirmer's table are written whatever is checked.
Page confirmationSheet(const Tables& tables, const CheckStates& box)
{
    Page page;
    // The words of the file name are stored decomposed, as the names have always been.
    const QString words = QStringLiteral("점검결과 확인표").normalized(QString::NormalizationForm_D);
    // The price box also changes the file name, so the sheet with prices and the one without do
    // not share a name.
    page.fileName = QStringLiteral("SW ") + words
        + (box[6] ? QStringLiteral("(소비자가포함).html") : QStringLiteral(".html"));
    QString& out = page.text;
    appendHead(page, u"SW 점검결과 확인표", u"SW 점검결과 확인표", {kStyleTd, kStyleTitle, kStyleComment});

    const Rows rows(tables.software, {QStringLiteral("COMPANY"), QStringLiteral("PRODUCT"), QStringLiteral("SW_TYPE"),
                                      QStringLiteral("INSTALL_CNT"), QStringLiteral("RIGHT_CNT"),
                                      QStringLiteral("PRICE")});
    // The search stops before box 8, which is no column. When none of the eight is set the table
    // and its totals are left out, but the rest of the sheet is still written.
    page.anyColumn = std::find(box.begin(), box.begin() + 8, true) != box.begin() + 8;
    if (page.anyColumn) {
        out += kBorderedTable;
        out += u"<tr bgcolor='#E6E6FA' height='50'> ";
        // Indexed by box number. The entry for box 6 holds two header cells, price and amount, and
        // the row code below writes two cells for it as well; the two must stay in step or the
        // columns shift.
        static constexpr const char16_t* kHeaders[8] = {
            u"<td align='center'>번호</td>", u"<td align='center'>SW명</td>", u"<td align='center'>저작사</td>",
            u"<td align='center'>설치</td>", u"<td align='center'>정품</td>", u"<td align='center'>복제</td>",
            u"<td align='center'>소비자가</td><td align='center'>합계</td>", u"<td align='center'>비고</td>"};
        for (int b = 0; b < 8; ++b)
            if (box[b])
                out += QStringView(kHeaders[b]);
        out += u"</tr>";

        qint64 installed = 0, licensed = 0;
        double amounts = 0;
        for (int32_t k = 0; k < rows.count(); ++k) {
            const QStringList r = rows.record(k);
            // Skipped before anything is added up, so non-commercial programs reach neither the
            // rows nor the three sums.
            if (isNonCommercial(rows.value(r, 2)))
                continue;
            const qint64 install = resultrows::intValue(rows.value(r, 3));
            const qint64 right = resultrows::intValue(rows.value(r, 4));
            const double price = priceValue(rows.value(r, 5));
            // The amount prices the copies beyond the licences: 10 installed, 7 licensed at 50000
            // gives 150000. With more licences than installations it is negative, 5 against 7
            // giving -100000, and it lowers the total by that much.
            const double amount = double(install - right) * price;
            out += u"<tr height='30'>";
            if (box[0]) {
                out += u"<td align='center'>";
                // The number is the record's place in the table, not a count of printed rows: when
                // record 2 of 3 is skipped, the rows read 1 and 3.
                appendNumber(out, k + 1);
                out += u" </td>";
            }
            if (box[1])
                appendCell(out, u"<td align='center'>", rows.value(r, 1));
            if (box[2])
                appendCell(out, u"<td align='center'>", rows.value(r, 0));
            // Ordered like boxes 3, 4 and 5, which is why the loop reads counts[b - 3]: installed,
            // licensed, and the difference of the two.
            const qint64 counts[3] = {install, right, install - right};
            for (int b = 3; b < 6; ++b) {
                if (box[b]) {
                    out += u"<td align='center'>";
                    appendNumber(out, counts[b - 3]);
                    out += u" </td>";
                }
            }
            if (box[6]) {
                out += u"<td align='right' style='font-size:8pt'>";
                out += numbertext::money(price);
                out += u"&nbsp;</td><td align='right' style='font-size:8pt'>";
                out += numbertext::money(amount);
                out += u"&nbsp;</td>";
            }
            if (box[7]) {
                out += u"<td align='center'>";
                out += etcChangeStr(rows.value(r, 1));
                out += u" </td>";
            }
            out += u"</tr>";
            installed += install;
            licensed += right;
            amounts += amount;
        }

        const TotalColumns columns{0, {-1, 1, 2}, 3, 4, 5, 6, 7};
        // The PC and program counts come from the whole tables, while the three sums cover the
        // rows written above.
        appendTotalRows(out, box, columns,
                        Totals{qint64(tables.users.getCount()), rows.count(), installed, licensed, amounts});
    }
    if (box[6]) {
        out += u"<table width='100%' cellspacing='0' cellpadding='0' border='0'><tr><td align='left'>"
               u"<font color=#ff0000>※  프로그램의 가격은 인터넷을 참고하였으며, 저작권사의 가격정책에 따라 변경 될 수 "
               u"있습니다.</font></td></tr></table>";
    }
    out += u"<br><br><table width='100%' cellspacing='0' cellpadding='0' border='0'>"
           u"<tr><td align='center' class='comment'>위 점검결과가 틀림없음을 확인합니다.</td></tr>"
           u"<tr><td align='center' class='comment' height='40'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;년"
           u"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;월&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;일</td></tr></table><br>";

    const Table& base = tables.base;
    // The labels are ready HTML, with non-breaking spaces to stretch them to a common width, and
    // are written unescaped; the values come from the first base record and are escaped.
    const std::pair<QStringView, QString> confirmer[] = {
        {u"기 관 명", QStringLiteral("CORP_NAME")},
        {u"업&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;종", QStringLiteral("BUSI_TYPE")},
        {u"주&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;소", QStringLiteral("CORP_ADDRESS")},
        {u"전화번호", QStringLiteral("CORP_TEL")},
        {u"소&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;속", QStringLiteral("IDENTIFIER_POSITION")},
        {u"직&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;위", QStringLiteral("IDENTIFIER_RANK")},
        {u"성&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;명", QStringLiteral("IDENTIFIER_NAME")},
    };
    out += u"<table width='80%' cellspacing='0' cellpadding='0' border='0'>";
    bool first = true;
    for (const auto& [label, field] : confirmer) {
        out += u"<tr height='25'>";
        // This cell spans the 7 entries of confirmer. Adding or removing an entry means changing
        // the rowspan too, otherwise the rows below lose their alignment.
        if (first)
            out += u"<td align='center' width='20%' rowspan='7' class='comment'><b>확 인 자</b></td>";
        first = false;
        out += u"<td align='left' width='20%' class='comment'>";
        out += label;
        out += u" :</td><td align='left' class='comment'>";
        appendEscaped(out, firstRecordValue(base, field));
        // The signature mark belongs beside the name alone, so the row is recognised by its field,
        // not by its position.
        if (field == u"IDENTIFIER_NAME")
            out += u"&nbsp;&nbsp;&nbsp;&nbsp;(서명 또는 인)";
        out += u"</td></tr>";
    }
    // Box 8 adds one more row to the same table, so it must come before the closing tag below. Its
    // three cells line up with the heading, label and value cells above.
    if (box[8]) {
        out += u"<tr height='25'><td align='center' class='comment'><b>조 사 자</b></td>"
               u"<td align='left' class='comment'>성&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;명 :</td><td align='left' "
               u"class='comment'>";
        appendEscaped(out, firstRecordValue(base, QStringLiteral("REGULATOR")));
        out += u"&nbsp;&nbsp;&nbsp;&nbsp;(서명 또는 인)</td></tr>";
    }
    out += u"</table>";
    const QString memo = firstRecordValue(base, QStringLiteral("MEMO"));
    // A lone "-" is the stored mark that suppresses the block; any other text, the empty one
    // included, writes it.
    if (memo != u"-") {
        out += u"<br><table width='100%' cellspacing='0' cellpadding='0' border='0'><tr><td align='left'><b>";
        out += memoHtml(memo);
        out += u"</b></td></tr></table>";
    }
    out += kEnd;
    return page;
}

// Writes one table per program, with a row for each finding. Boxes 0 to 3 switch the program's own
// columns (type, name, maker, serial) and boxes 4 and 5 those of the PC.
Page usersBySoftware(const Tables& tables, const CheckStates& box)
{
    Page page;
    page.fileName = QStringLiteral("SW별 사용자현황.html");
    QString& out = page.text;
    appendHead(page, u"SW별 사용자현황", u"SW별 사용자현황", {kStyleTd, kStyleTitle, kStyleComment, kStyleTotal});
    page.anyColumn = std::find(box.begin(), box.begin() + 6, true) != box.begin() + 6;

    const QList<Program> list = programs(tables.software);
    // The history and the PCs are indexed once, before the loop, so that a program or a PC is
    // looked up by hash instead of by scanning the tables again for each program.
    const Findings findings = findingsByProgram(tables.history);
    const Pcs pcs(tables.users);
    static constexpr const char16_t* kHeaders[6] = {
        u"<td align='center' width='10%'>유형</td>",        u"<td align='center'>SW명</td>",
        u"<td align='center' width='25%'>저작사</td>",      u"<td align='center' width='10%'>제품시리얼</td>",
        u"<td align='center' width='10%'>회사(부서)명</td>", u"<td align='center' width='15%'>사용자</td>"};
    // The number of visible columns, used as the colspan of the total row so that it reaches
    // across the table.
    const int columns = int(std::count(box.begin(), box.begin() + 6, true));
    qint64 total = 0;
    for (const Program& p : list) {
        // Box 0 has two effects: it shows the type column and it lets the non-commercial programs
        // in. Without it they are missing from the tables and from the grand total.
        if (!box[0] && isNonCommercial(p.swType))
            continue;
        const QStringList users = findings.users.value(p.id);
        // The "-" stands for a program without any finding; a finding whose serial number is empty
        // leaves the cell empty.
        const QString serial = findings.lastSerial.value(p.id, QStringLiteral("-"));
        // At least 1, so a program that no PC has still gets a row to carry its name. Three
        // findings give three rows and a rowspan of 3; none gives one row and a rowspan of 1.
        const qsizetype span = std::max<qsizetype>(users.size(), 1);
        out += kBorderedTable;
        out += u"<tr height='30' bgcolor='#E6E6FA'>";
        for (int b = 0; b < 6; ++b)
            if (box[b])
                out += QStringView(kHeaders[b]);
        out += u"</tr>";
        for (qsizetype i = 0; i < span; ++i) {
            out += u"<tr height='30'>";
            // The program's cells are written in the first row alone and reach down over the
            // others by their rowspan; writing them again would push the PC cells to the right.
            if (i == 0) {
                const QString values[4] = {typeText(p.swType), p.product, p.company, serial};
                for (int b = 0; b < 4; ++b) {
                    if (box[b]) {
                        out += u"<td align='center' rowspan='";
                        appendNumber(out, span);
                        out += u"'>";
                        appendEscaped(out, values[b]);
                        out += u"</td>";
                    }
                }
            }
            // The row made for a program without findings has no user to look up, so it gets four
            // empty strings.
            const auto pc = i < users.size() ? pcs.find(users[i]) : std::array<QString, 4>{};
            if (box[4])
                appendCell(out, u"<td align='center'>", pc[0]);
            if (box[5]) {
                out += u"<td align='center'>";
                // A PC that is not in the table would otherwise print an empty pair of brackets.
                // Its row stays and is counted in the totals. When there is one, the PC name comes
                // first and the user name goes in the brackets.
                if (i < users.size() && !(pc[1].isEmpty() && pc[2].isEmpty() && pc[3].isEmpty()))
                    appendPcCell(out, pc[1], pc[2], pc[3]);
                out += u"</td>";
            }
            out += u"</tr>";
        }
        out += u"<tr><td height='30' colspan='";
        appendNumber(out, columns);
        out += u"' align='center'><b>합 계 : ";
        // Taken from users and not from span, so a program without findings shows 0 although it
        // has a row.
        appendNumber(out, users.size());
        out += u"개</b></td></tr></table>";
        out += kSpacer;
        total += users.size();
    }
    appendGrandTotal(out, total);
    out += kEnd;
    return page;
}

// No selection is made here: each record of tables.software gets its table, non-commercial ones
// included, so the table passed in must already be narrowed to the wanted programs.
Page usersOfSelectedSoftware(const Tables& tables)
{
    Page page;
    page.fileName = QStringLiteral("선택적 SW별 사용자현황.html");
    QString& out = page.text;
    appendHead(page, u"선택적 SW별 사용자현황", u"SW별 사용자현황", {kStyleTd, kStyleTitle, kStyleComment, kStyleTotal});
    // The columns of this page are fixed and depend on no check box.
    page.anyColumn = true;

    const QList<Program> list = programs(tables.software);
    const Findings findings = findingsByProgram(tables.history);
    const Pcs pcs(tables.users);
    qint64 total = 0;
    for (const Program& p : list) {
        const QStringList users = findings.users.value(p.id);
        out += kBorderedTable;
        out += u"<tr height='30' bgcolor='#E6E6FA'><td align='center' width='50%'>SW명</td>"
               u"<td align='center'>저작사</td></tr><tr height='30'>";
        appendCell(out, u"<td align='center'>", p.product);
        appendCell(out, u"<td align='center'>", p.company);
        out += u"</tr><tr height='30' bgcolor='#E6E6FA'><td align='center'>회사(부서)명</td>"
               u"<td align='center'>사용자</td></tr>";
        // No row is made up for a program without findings: its table then ends after the column
        // headings, and it adds nothing to the total.
        for (const QString& id : users) {
            const auto pc = pcs.find(id);
            out += u"<tr height='30'>";
            appendCell(out, u"<td align='center'>", pc[0]);
            out += u"<td align='center'>";
            // As in usersBySoftware an unknown PC leaves the cell blank, but the order differs:
            // here the user name comes first and the PC name goes in the brackets.
            if (!(pc[1].isEmpty() && pc[2].isEmpty() && pc[3].isEmpty()))
                appendPcCell(out, pc[2], pc[1], pc[3]);
            out += u"</td></tr>";
        }
        out += u"</table>";
        out += kSpacer;
        total += users.size();
    }
    appendGrandTotal(out, total);
    out += kEnd;
    return page;
}

// The flag withPcCount selects the second variant: another file name and title, and an extra
// clause with the number of PCs. The rest of the text is shared.
Page statement(const Tables& tables, const CheckStates& box, bool withPcCount)
{
    Page page;
    page.fileName = withPcCount ? QStringLiteral("진술서2.html") : QStringLiteral("진술서.html");
    QString& out = page.text;
    appendHead(page, withPcCount ? u"진술서2" : u"진술서", u"진술서",
               {u"td { font-size: 12pt; line-height: 23pt; word-break:break-all; }", kStyleTitle});
    // Box 0, which adds the investigator's signature line, is the one box this page reads.
    page.anyColumn = box[0];

    const auto base = [&](const char* field) { return firstRecordValue(tables.base, QLatin1String(field)); };
    const QString corpNo = base("CORP_NO");
    const QString ceoNo = base("CEO_NO");
    const QString busiNo = base("BUSI_NO");
    // A number is cut when it is longer than its last cut position and printed as stored
    // otherwise, so no separator is left hanging at the end. For the cut at 6, "123456" stays
    // whole and "1234567" becomes "123456 - 7". The thresholds >= 7 and > 6 are the same test.
    const QString overview[6][2] = {
        {QStringLiteral("업체명"), base("CORP_NAME")},
        {QStringLiteral("대표자"), base("CEO_NAME")},
        {QStringLiteral("주소"), base("CORP_ADDRESS")},
        {QStringLiteral("법인등록번호"), corpNo.size() >= 7 ? split(corpNo, {{6, u" - "}}) : corpNo},
        {QStringLiteral("주민등록번호"), ceoNo.size() > 6 ? split(ceoNo, {{6, u" - "}}) : ceoNo},
        {QStringLiteral("사업자번호"), busiNo.size() > 5 ? split(busiNo, {{3, u" - "}, {5, u" -"}}) : busiNo},
    };
    out += kBorderedTable;
    for (int i = 0; i < 6; ++i) {
        out += u"<tr>";
        // The heading cell covers all rows of overview; its rowspan, the loop bound and the array
        // size have to change together.
        if (i == 0)
            out += u"<td align='center' width='15%' rowspan='6'><b>회 사 개 요</b></td>";
        out += u"<td align='center' width='20%'>";
        out += overview[i][0];
        out += u"</td><td align='left'>&nbsp;";
        appendEscaped(out, overview[i][1]);
        out += u"</td></tr>";
    }
    out += u"</table><br>";
    out += kBorderedTable;
    // These are labels without values: the declarant's cells are left blank on the page. The
    // rowspan of 6 below matches the number of labels.
    static constexpr const char16_t* kDeclarant[6] = {u"주소", u"주민등록번호", u"성명", u"전화번호", u"휴대폰", u"팩스"};
    for (int i = 0; i < 6; ++i) {
        out += u"<tr>";
        if (i == 0)
            out += u"<td align='center' width='15%' rowspan='6'><b>진 술 인</b></td>";
        out += u"<td align='center' width='20%'>";
        out += QStringView(kDeclarant[i]);
        out += u"</td><td align='left'>&nbsp;</td></tr>";
    }
    out += u"</table><br><table width='100%' cellspacing='0' cellpadding='0' border='0'><tr><td align='left'>"
           u"&nbsp;&nbsp;본인은 ";
    appendEscaped(out, base("CORP_NAME"));
    out += u"의 ";
    appendEscaped(out, base("IDENTIFIER_RANK"));
    out += u"(으)로서 위 회사의 컴퓨터에 설치된 프로그램의 점검에 입회하였고, 그 점검결과를 확인하였습니다.</td></tr>"
           u"<tr><td align='left'>&nbsp;&nbsp;";
    // The clause ends in a comma and a space, so the sentence appended after it reads on with it
    // or without it.
    if (withPcCount) {
        out += u"점검 대상 컴퓨터는 매킨토시기종 ";
        appendNumber(out, tables.users.getCount());
        out += u" 대이며, ";
    }
    out += u"점검결과는 첨부한 SW 점검결과 확인표와 같으며, 위 내용은 사실과 다름이 없음을 진술합니다.</td></tr>"
           u"</table><br><table width='100%' cellspacing='0' cellpadding='0' border='0'>"
           u"<tr><td align='left'><b>첨 부 서 류</b></td></tr>"
           u"<tr><td align='left'>&nbsp;&nbsp;1. SW 점검결과 확인표 1부</td></tr>"
           u"<tr><td align='left'>&nbsp;&nbsp;2. 사업자 등록증 사본 1부</td></tr>"
           u"<tr><td align='left'>&nbsp;&nbsp;3. 기타 증빙자료 각1부</td></tr></table><br>"
           u"<table width='100%' cellspacing='0' cellpadding='0' border='0'>"
           u"<tr><td align='center' height='40'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;년"
           u"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;월&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;일</td></tr>"
           u"<tr><td align='right'>진술인  :&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
           u"&nbsp;&nbsp;&nbsp;&nbsp;(인)</td></tr>";
    // Added inside the table that holds the date and the declarant's line, hence before the
    // closing tag.
    if (box[0]) {
        out += u"<tr><td align='right'>조사자  :&nbsp;&nbsp;";
        appendEscaped(out, base("REGULATOR"));
        out += u"&nbsp;&nbsp;&nbsp;&nbsp;(인)</td></tr>";
    }
    out += u"</table>";
    out += kEnd;
    return page;
}

// Parts count from 0, and a name with too few underscores gives an empty string for the missing
// part. In "a_b_c_d.jpg" part 0 is "a" and part 3 is "d.jpg", extension included. An underscore
// inside a part moves the later ones up by one.
QString namePart(const QString& fileName, int part)
{
    return fileName.split(u'_').value(part);
}

// completeBaseName drops just the last suffix, so dots in a version survive: "a_b_c_App 1.2.jpg"
// gives "App 1.2". scaledInvestigationReport cuts at the first dot instead and shows "App 1".
QString programPart(const QString& fileName)
{
    return QFileInfo(namePart(fileName, 3)).completeBaseName();
}

// Writes one printed page per image, in the order given; the page class in the style forces the
// break after each. No table is read, so the captions come from the file name alone.
Page investigationReport(const QStringList& images, const std::optional<QString>& regulator)
{
    Page page;
    page.fileName = QStringLiteral("수사보고서.html");
    QString& out = page.text;
    out += u"<html><head>";
    out += kMeta;
    out += u"<title>타이틀</title><style>@page { size: landscape; margin: 10mm; } "
           u".page { page-break-after: always; } td { font-size: 12pt; }</style></head><body>";
    // Marks where the head ends in the text, so it must be taken before the first image is
    // appended.
    page.headLength = out.size();
    page.anyColumn = true;
    int number = 0;
    for (const QString& image : images) {
        // The caption parts come from the last path segment, while the image source below needs
        // the whole relative path to reach a file in a sub-folder.
        const QString name = QFileInfo(image).fileName();
        out += u"<div class='page'><center><img src='";
        appendEscaped(out, evidence::pageReference(image));
        out += u"' height='520'><br><table border='1' cellspacing='0' cellpadding='4'><tr>";
        appendCell(out, u"<td>회사명</td><td>", namePart(name, 0));
        appendCell(out, u"<td>사용자명</td><td>", namePart(name, 1));
        appendCell(out, u"<td>SW명</td><td>", programPart(name));
        out += u"<td>순 번</td><td>";
        // Padded to three digits, from 001 upwards; past 999 the number simply grows longer.
        out += QStringLiteral("%1").arg(++number, 3, 10, QLatin1Char('0'));
        out += u"</td>";
        // Absent and empty differ: without a value the cell pair is left out, with an empty string
        // it is written blank.
        if (regulator)
            appendCell(out, u"<td>담당수사관</td><td>", *regulator);
        out += u"</tr></table></center></div>";
    }
    out += u"</body></html>";
    return page;
}

// Goes through the PC records and, within each, through the images, so pages come out grouped by
// PC. An image whose path starts with no PC's key is not shown.
Page scaledInvestigationReport(const Tables& tables, const QStringList& images,
                               const std::function<QSize(const QString&)>& sizeOf)
{
    Page page;
    page.fileName = QStringLiteral("수사보고서.html");
    QString& out = page.text;
    out += u"<html><head><title>수사보고서 - Scrutor2020</title>";
    out += kMeta;
    out += u"<style>@page { size: A4 landscape; margin: 10mm; } .page { page-break-after: always; } "
           u"td { font-size: 12pt; }</style></head><body>";
    page.headLength = out.size();
    page.anyColumn = true;
    const QString corpName = firstRecordValue(tables.base, QStringLiteral("CORP_NAME"));
    const Rows users(tables.users, {QStringLiteral("GROUP_NAME"), QStringLiteral("USER_NAME")});
    QSet<QString> seen;
    for (int32_t u = 0; u < users.count(); ++u) {
        const QStringList r = users.record(u);
        // Has to be built like the keys of evidence::userKeys, since both are compared with the
        // start of the same relative paths.
        const QString key = users.value(r, 0) + u'_' + users.value(r, 1);
        // Two records with the same group and user name share a key; without this test their
        // images would be printed twice.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        for (const QString& image : images) {
            if (!image.startsWith(key))
                continue;
            // The test below compares height/width with 620/1035 by cross-multiplying, in 64 bits
            // so the products cannot overflow an int. A 1000 x 800 picture gives 828000 > 620000
            // and is set to height 620; 2070 x 1240 gives equal products and keeps width 1035. An
            // invalid size or a zero width also falls back to the width. Setting one dimension
            // alone lets the browser keep the proportions.
            const QSize size = sizeOf(image);
            // 1035 wide, unless that would make it taller than 620.
            const bool byHeight = size.isValid() && size.width() > 0 && qint64(size.height()) * 1035 > qint64(620) * size.width();
            out += u"<div class='page'><center><img src='";
            appendEscaped(out, evidence::pageReference(image));
            out += byHeight ? u"' height='620'>" : u"' width='1035'>";
            out += u"<table border='1' cellspacing='0' cellpadding='4'><tr><td>회사명</td><td><input type='text' value='";
            // The company name of the base record goes on all pages; without one, the PC's own
            // group name takes its place.
            appendEscaped(out, corpName.isEmpty() ? users.value(r, 0) : corpName);
            out += u"'></td><td>사용자명</td><td><input type='text' value='";
            appendEscaped(out, users.value(r, 1));
            out += u"'></td><td>프로그램명</td><td><input type='text' value='";
            // The program of the file's own name: a sub-folder's name would shift the parts.
            appendEscaped(out, namePart(QFileInfo(image).fileName(), 3).section(u'.', 0, 0));
            out += u"'></td></tr></table></center></div>";
        }
    }
    out += u"</body></html>";
    return page;
}

} // namespace reportpages
