#pragma once
// What every printable page of an investigation result shares: the tables it is built
// from, the nine column switches of the print window, the page text with the places
// where printing must start a new sheet, and the value texts (type, remark, counts,
// prices) the pages write. Pure functions only: no widgets, no files.
#include "data/Table.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

#include <array>
#include <cstdint>

namespace reportpages {

// Column switches: element 0 is the first check box.
using CheckStates = std::array<bool, 9>;

// The tables a page reads. A result that could not be read gives empty tables.
struct Tables {
    const Table& users;    // "#USERINFO"
    const Table& software; // "#SWLIST"
    const Table& base;     // "#BASEINFO"
    const Table& history;  // "#PCHISTORY"
};

struct Page {
    QString fileName;  // the page's name in its folder
    QString text;      // the whole page, or what is left of it past textFrom
    // Characters of the page before `text`: a page streamed out as it is built lets go
    // of what it wrote. Offsets (headLength, pageBreaks) count from the page's start;
    // parts and part() read only a page held whole (textFrom 0).
    qsizetype textFrom = 0;
    // text[0, headLength) opens the page (up to and including the first "<center>"),
    // so a part of the page can be laid out alone with the same styles.
    qsizetype headLength = 0;
    // Offsets of every forced page break ("<div class=pagebreak></div>") in `text`.
    QList<qsizetype> pageBreaks;
    // At least one column switch that the page reads was on.
    bool anyColumn = false;
};

// The printed sheets' worth of a page, in order: the text before the first forced page
// break, then for each break the page's opening followed by the text after the break up
// to the next one. Laid out one after another, each on a new sheet, they print as the
// whole page prints.
QStringList parts(const Page& page);
// How many parts `parts` gives, and part `index` alone (empty past the end).
qsizetype partCount(const Page& page);
QString part(const Page& page, qsizetype index);

// The break marker the usage-by-PC page writes.
inline constexpr QStringView kPageBreak = u"<div class=pagebreak></div>";

// "상용" for "0" and "상용", "폰트" for "폰트", "-" for anything else.
QString typeText(const QString& swType);
// Software types "1" and "2" are non-commercial.
bool isNonCommercial(const QString& swType);
// Remark of a product: "OS" when the name contains "Mac OS", "-" otherwise.
QString etcChangeStr(const QString& product);
// A stored price: every "," removed, then read as a decimal number (0 when none).
double priceValue(const QString& price);

// Pieces every page opens with.
inline constexpr QStringView kMeta = u"<meta http-equiv='Content-Type' content='text/html; charset=utf-16'>";
inline constexpr QStringView kStyleTd = u"td { font-size: 10pt; line-height: 15pt; word-break:break-all; }";
inline constexpr QStringView kStyleTitle =
    u".title { font-family: '굴림'; font-size: 22pt; line-height: 25pt; color: #000000; font-weight: bold; "
    u"border-bottom-width:3; border-bottom-style:double; border-color:black;}";
inline constexpr QStringView kStyleComment =
    u".comment { font-family: '굴림'; font-size: 12pt; line-height: 15pt; color: #000000; }";
inline constexpr QStringView kStyleTotal =
    u".total { font -family:'굴림'; font-size:15pt; line-height: 20pt; color: #000000; font-weight:bold;}";
inline constexpr QStringView kStylePageBreak = u".pagebreak { page-break-before: always; }";
// The red line that ends the usage pages.
inline constexpr QStringView kTail =
    u"</center><br><center><font color=#ff0000>영리 및 민/형사상 증거자료로 활용할 수 없습니다.</font></center><br>"
    u"</body></html>";

// "<html>" up to the opened "<center>", then the heading block and "<br>"; sets the
// page's headLength.
void appendHead(Page& page, QStringView title, QStringView heading, const QList<QStringView>& styles);
// The bordered block with the page's name in large letters.
void appendHeading(QString& out, QStringView heading);

// Where the columns of a program table with totals sit among the boxes (indices into
// the check states; -1 where the table has no such column).
struct TotalColumns {
    int number = -1;                         // the record's position; "합 계" below it
    std::array<int, 3> names = {-1, -1, -1}; // type, product, company: "총 ... 개" spans them
    int install = -1, right = -1, copies = -1;
    int money = -1;                          // price and amount: two cells
    int remark = -1;
};
struct Totals {
    qint64 pcs = 0, programs = 0; // records of "#USERINFO" and of "#SWLIST"
    qint64 installed = 0, licensed = 0;
    double amount = 0;
};
// The totals row and the ratio row of genuine and copied installations, then the end
// of the table.
void appendTotalRows(QString& out, const CheckStates& boxes, const TotalColumns& columns, const Totals& totals);

// Appends `value` HTML-escaped.
void appendEscaped(QString& out, QStringView value);
// Appends `value` with the pieces between its "<br>" escaped and each "<br>" kept.
void appendEscapedKeepingBreaks(QString& out, const QString& value);

// A memo as stored ("<TAB>" for tabs, "<BR>" for line breaks) as page text: unpacked,
// escaped, each line break written as "<br>".
QString memoHtml(const QString& memo);

// Reads the records of a table through its column names, once per column.
class Rows {
public:
    Rows(const Table& table, const QStringList& fields);
    int32_t count() const { return m_count; }
    // Record n (empty when there is none).
    QStringList record(int32_t n) const;
    // Value of column `field` (an index into the fields given) of a record read by
    // `record`; the out-of-bounds text when the table has no such column.
    const QString& value(const QStringList& record, int field) const;

private:
    const Table& m_table;
    QList<qint64> m_columns;
    int32_t m_count;
};

} // namespace reportpages
