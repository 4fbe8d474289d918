#pragma once
// Readable fixtures of the console's forms and viewer: a main checklist with Hangul and
// Latin names and prices "-", 2500 and "1,500"; a package list whose sub-products repeat;
// a per-PC result with every row kind; a merged list with kinds "-", 0, 1, 2, 3, 8, 9
// and 99, an operating-system row on brand and assembled PCs and a history row whose
// user is missing. Written as section text ("|" between values) and scrambled by the
// fixture builder, not by the product.
#include "data/MergeFixtures.h"
#include "data/ResultFiles.h"

#include <QString>
#include <QStringList>

namespace consolefixtures {

// #CHECKLIST: DB_ID COMPANY PRODUCT VERSION ORIGINAL_FILE EXE_FILE DISP_COMPANY
// DISP_PRODUCT PRICE SW_TYPE GRP_ID GRP_NAME GRP_SEQ REG_PATH REG WEB LIC.
inline const QString kChecklist = QStringLiteral(
    "#HEADER_START\n20240301000000\n#HEADER_END\n"
    "#CHECKLIST_START\n"
    "101|Indigo Soft|Indigo|1.0|Indigo.app|Indigo|인디고|인디고 에디터|2500|0|G1|그룹1|1|-|-|-|-\n"
    "102|Grape|Wine|2.0|Wine.app|Wine|포도주|포도주 관리|1,500|상용|-|-|-|-|-|-|-\n"
    "103|Bart|Bart|1.0|Bart.app|Bart|바트|바트 뷰어|-|1|-|-|-|-|-|-|-\n"
    "104|Pok|Pok|1.0|Pok.app|Pok|폭|폭 포토|1000|2|-|-|-|-|-|-|-\n"
    "105|Acme Corp|Acme Tool|3.1|Acme.app|Acme|Acme|Acme Tool|900|0|G2|그룹2|2|-|-|-|-\n"
    "106|acme raw|Widget|1.0|Widget.app|Widget|acme|null|12000|0|-|-|-|-|-|-|-\n"
    "107|Apple, Inc|macOS|14.0|-|-|Apple|Mac OS Sonoma|0|1|-|-|-|-|-|-|-\n"
    "108|Indigo Two|Second|2.0|Second.app|Second|인디고|-|abc|0|-|-|-|-|-|-|-\n"
    "#CHECKLIST_END\n");

// #PACKAGE: DB_ID COMPANY PRODUCT SW_TYPE GRP_ID GRP_NAME GRP_SEQ SUIT;
// #SUB: PACKAGE_ID NAME PRICE SUIT. Sub-products 1 and 5 repeat 0 and 3; 4 names no package.
inline const QString kPackages = QStringLiteral(
    "#HEADER_START\n20240301000000\n#HEADER_END\n"
    "#PACKAGE_START\n"
    "P1|Acme|Acme Suite|0|PG|패키지그룹|1|101;105\n"
    "P2|포도|포도 오피스|0|-|-|-|102\n"
    "#PACKAGE_END\n"
    "#SUB_START\n"
    "P1|Pro|300000|101;105;\n"
    "P1|Pro|310000|101;105;\n"
    "P1|-|200000|101;\n"
    "P2|Basic|50000|102;\n"
    "PX|Orphan|1|x;\n"
    "P2|Basic|60000|102;\n"
    "#SUB_END\n");

// A per-PC result with every row kind, "99" twice; columns as in MergeFixtures.h. Its
// rows are not in kind order.
inline const QString kHrfUser = QStringLiteral("영업부|MAC-01|김철수|Intel|macOS 13|0|10.0.0.1<br>|i7");
inline const QStringList kHrfRows{
    QStringLiteral("2|0|Zed|Zapp|2.0|Zapp.app|Zapp|Zed|Zapp|0|/Applications/Zapp.app|2023-06-06|-|2|Zapp|Zapp.app|2.0|-|2023-06-07|-|-|-"),
    QStringLiteral("99|0|Hidden|Helper|1|Helper.app|Helper|Hidden|Helper|0|/Library/Helper.app|2023-04-01|-|-|-|-|-|-|2023-04-02|-|-|-"),
    QStringLiteral("1|200|Hancom|Hangul|12.0|Hwp.app|Hwp|한컴|한글 2022|150000|/Applications/Hwp.app|2023-02-01|-|0|G1|워드|1|-|2023-02-02|Y|-|-"),
    QStringLiteral("9|500|Bar Inc|Foo Font|1.0|Foo.ttf|Foo.ttf|Bar Inc|Foo|0|/Library/Fonts/Foo.ttf|2023-06-04|-|폰트|-|-|-|-|2023-06-05|-|-|-"),
    QStringLiteral("0|P1|Acme|Acme Suite|-|-|-|Acme|Acme Suite(Pro)|300000|-|-|-|상용|-|-|-|-|-|-|-|-"),
    QStringLiteral("1|100|Apple, Inc|macOS|13.4|-|-|Apple, Inc|Mac OS Ventura|0|/|2023-01-01|SN-A|1|-|-|-|OS|2023-01-01|-|-|-"),
    QStringLiteral("3|0|-|-|1.0|My.app|My.app|내회사|내도구|0|-|-|-|-|-|-|-|-|-|-|-|-"),
    QStringLiteral("8|0|Doc|Font|-|a.hwp|a.hwp|Doc|바탕|0|/Users/kim/a.hwp|-|-|폰트|-|-|-|-|-|-|-|-"),
    QStringLiteral("99|0|Hidden2|Agent|1|Agent.app|Agent|Hidden2|Agent|0|/Library/Agent.app|2023-04-03|-|-|-|-|-|-|2023-04-04|-|-|-"),
};

// A merged list: users out of ID order, software of every kind (ID 3 of kind "-", ID 4
// added by hand, ID 7 hidden), the operating-system row (ETC the raw company, as a merge
// writes it) on two brand PCs and one assembled PC, and a history row of user 7, who is
// not in the list.
inline const QString kTls = QStringLiteral(
    "#HEADER_START\n#HEADER_END\n"
    "#USERINFO_START\n"
    "1|개발부|MAC-02|이영희|ARM|macOS 14|1|10.0.0.2|M1\n"
    "0|영업부|MAC-01|김철수|Intel|macOS 13|0|10.0.0.1|i7\n"
    "2|총무부|MAC-03|박민수|Intel|macOS 12|0|10.0.0.3|i5\n"
    "#USERINFO_END\n"
    "#SWLIST_START\n"
    "0|1|100|애플|Mac OS Ventura|0|3|Apple, Inc|1|macOS|-|13.4\n"
    "1|1|200|한컴|한글 2022|150000|2|Hancom|0|Hangul|Hwp.app|12.0\n"
    "2|2|0|Bar Inc|Foo|0|2|Bar Inc|2|Foo|Foo.app|1.0\n"
    "3|-|0|Dash|Dash Tool|0|4|-|-|Dash|Dash.app|1.0\n"
    "4|3|0|내회사|내도구|0|1|-|-|-|-|-\n"
    "5|8|0|Doc|바탕|0|1|Doc|폰트|Font|a.hwp|-\n"
    "6|9|500|Bar Inc|Foo Font|0|1|Bar Inc|폰트|Foo Font|Foo.ttf|1.0\n"
    "7|99|0|Hidden|Helper|0|1|Hidden|-|Helper|Helper.app|1\n"
    "8|0|P1|Acme|Acme Suite(Pro)|300000|1|-|0|-|-|-\n"
    "9|1|300|상용사|상용툴|1000|2|상용사|상용|Tool|Tool.app|2.0\n"
    "#SWLIST_END\n"
    "#PCHISTORY_START\n"
    "0|0|-|/|2023-01-01|SN-A|2023-01-01\n"
    "1|0|-|/|2023-06-01|SN-B|2023-06-01\n"
    "2|0|-|/|2023-07-01|SN-C|2023-07-01\n"
    "0|1|Hwp|/Applications/Hwp.app|2023-02-01|-|2023-02-02\n"
    "2|1|Hwp|/Applications/Hwp.app|2023-07-02|-|2023-07-03\n"
    "1|2|Foo|/Applications/Foo.app|2023-06-02|-|2023-06-03\n"
    "7|2|Foo|/Users/ghost/Foo.app|2023-08-01|-|2023-08-02\n"
    "0|3|Dash|/Applications/Dash.app|2023-01-05|-|2023-01-06\n"
    "1|4|My.app|-|-|-|-\n"
    "0|5|a.hwp|/Users/kim/a.hwp|-|-|-\n"
    "1|6|Foo.ttf|/Library/Fonts/Foo.ttf|2023-06-04|-|2023-06-05\n"
    "0|7|Helper|/Library/Helper.app|2023-04-01|-|2023-04-02\n"
    "2|8|-|-|-|-|-\n"
    "0|9|Tool|/Applications/Tool.app|2023-03-01|-|2023-03-02\n"
    "1|9|Tool|/Applications/Tool.app|2023-03-03|-|2023-03-04\n"
    "#PCHISTORY_END\n"
    "#KEYLIST_START\n"
    "Bar Inc|Foo|1.0|Foo.app|Foo\n"
    "#KEYLIST_END\n");

inline void writeHrf(const QString& path)
{
    resultfiles::writeSections(path, mergefixtures::hrfText(kHrfUser, kHrfRows));
}

inline void writeTls(const QString& path)
{
    resultfiles::writeSections(path, kTls);
}

inline void writeChecklist(const QString& path)
{
    resultfiles::writeSections(path, kChecklist);
}

inline void writePackages(const QString& path)
{
    resultfiles::writeSections(path, kPackages);
}

} // namespace consolefixtures
