#pragma once
// Readable fixtures of the console's forms and viewer: a main checklist with Hangul and
// Latin names and prices "-", 2500 and "1,500"; a package list whose sub-products repeat;
// a per-PC result with every row kind; a merged list with kinds "-", 0, 1, 2, 3, 8, 9
// and 99, an operating-system row on brand and assembled PCs and a history row whose
// user is missing. Written as section text ("|" between values) and scrambled by the
// fixture builder, not by the product.
#include "data/ResultFiles.h"

#include <QString>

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

inline void writeChecklist(const QString& path)
{
    resultfiles::writeSections(path, kChecklist);
}

inline void writePackages(const QString& path)
{
    resultfiles::writeSections(path, kPackages);
}

} // namespace consolefixtures
