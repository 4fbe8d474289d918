#pragma once
// A small investigation result for the report pages: names holding "<", "&" and quotes,
// a PC address of two lines (the agent's "<BR>"), a memo with an e-mail line, "<BR>" and
// "<TAB>", a program with more licences than installations, a price with thousands
// separators, IDs that differ from record positions, a history row of a program that
// does not exist and one of a PC that does not exist, and a PC without software.
#include "console/ReportPage.h"
#include "data/FileRST.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace reportfixture {

// Section text with "|" between values, as tests/data/ResultFiles.h writes it.
inline const QString kResult = QStringLiteral(
    "#HEADER_START\n"
    "Scrutor2018.7\n"
    "#HEADER_END\n"
    "#BASEINFO_START\n"
    "서울|본청|정기|홍 <조사>|2024-05-01|보호원|제조 & 판매|중소|1101111234567|가나다 \"주식\"회사|1234567890|김대표|"
    "7001011234567|이담당|총무팀|과장|4|02-123-4567|서울시 중구 <1층>|<lee@example.com><BR>첫 줄 <b>굵게</b><BR>둘째<TAB>칸|40\n"
    "#BASEINFO_END\n"
    "#USERINFO_START\n"
    "0|영업부 <R&D>|MAC-01|김 \"철수\"|Intel|macOS 13|0|내부 IP : 10.0.0.1<BR>외부 IP : 0.0.0.0|i7\n"
    "1|개발부|MAC-02|이'영희|ARM|macOS 14|1|10.0.0.2<br>aa:bb & cc|M1\n"
    "7|총무부|MAC-03|박민수|Intel|macOS 12|0|10.0.0.3|i5\n"
    "3|빈PC|MAC-04|최없음|Intel|macOS 12|0|10.0.0.4|i5\n"
    "#USERINFO_END\n"
    "#SWLIST_START\n"
    "0|1|100|Apple|Mac OS High Sierra|0|3|OS|0|-|-|-|3\n"
    "1|1|200|한컴 & Co|한글 <2022>|1,200,000|2|-|상용|-|-|-|3\n"
    "2|2|300|Bar \"Inc\"|Foo's Tool|50,000|2|-|2|-|-|-|0\n"
    "5|1|400|Adobe|Photoshop|120000|1|-|폰트|-|-|-|0\n"
    "6|1|500|Orphan|NoUsers|abc|0|-|1|-|-|-|0\n"
    "#SWLIST_END\n"
    "#PCHISTORY_START\n"
    "0|0|e|/|2024-01-01|SN-<0>|2024-02-01\n"
    "7|1|e|/|2024-01-01|HWP-7|2024-02-01\n"
    "0|2|e|/|2024-01-01|-|2024-02-01\n"
    "1|0|e|/|2024-01-01|SN-1|2024-02-01\n"
    "0|1|e|/|2024-01-01|HWP-0|2024-02-01\n"
    "7|0|e|/|2024-01-01|SN-7|2024-02-01\n"
    "1|2|e|/|2024-01-01|-|2024-02-01\n"
    "0|5|e|/|2024-01-01|PS & 1|2024-02-01\n"
    "1|99|e|/|2024-01-01|X|2024-02-01\n"
    "12|1|e|/|2024-01-01|Z|2024-02-01\n"
    "#PCHISTORY_END\n");

// Fills `rst` from readable section text (no file involved).
inline void fill(FileRST& rst, const QString& readable)
{
    Table* table = nullptr;
    for (const QString& line : readable.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(QLatin1String("_START"))) {
            table = rst.getTableByTag(line.chopped(6));
            continue;
        }
        if (line.endsWith(QLatin1String("_END"))) {
            table = nullptr;
            continue;
        }
        ASSERT_NE(table, nullptr) << line.toStdString();
        QString record = line;
        record.replace(u'|', u'\t');
        ASSERT_GE(table->add(record, QStringLiteral("\t")), 0) << line.toStdString();
    }
}

// The tables of a result as the page builders read them.
inline reportpages::Tables tablesOf(const FileRST& rst)
{
    return {rst.m_pUserInfo, rst.m_pSWList, rst.m_pBaseInfo, rst.m_pPCHistory};
}

// Check states with the given boxes (1 to 9) ticked.
inline reportpages::CheckStates ticked(std::initializer_list<int> boxes)
{
    reportpages::CheckStates states{};
    for (const int b : boxes)
        states[size_t(b - 1)] = true;
    return states;
}

// The fixture's text for a golden file name in tests/console/golden.
inline QString goldenPath(const QString& name)
{
    return QStringLiteral(SCRUTOR_SOURCE_DIR "/tests/console/golden/") + name;
}

// Compares `text` with the golden file byte for byte (as UTF-8). With
// SCRUTOR_UPDATE_GOLDEN set, writes the golden instead (to review before committing).
inline void expectGolden(const QString& text, const QString& name)
{
    const QString path = goldenPath(name);
    if (qEnvironmentVariableIsSet("SCRUTOR_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
        out.write(text.toUtf8());
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray golden = in.readAll();
    EXPECT_EQ(text.toUtf8().toStdString(), golden.toStdString()) << name.toStdString();
}

} // namespace reportfixture
