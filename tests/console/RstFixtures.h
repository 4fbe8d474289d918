#pragma once
// A small investigation result for the result form's tests: three PCs, five programs
// (one hidden, one with more licences than installations, one installed nowhere, one
// font with a licensed count that is not a number), and history rows that name a
// missing user, missing programs and a program ID written with a leading zero. Names
// hold "&", "<>" and quotes; PC_IP holds "<br>" breaks.
#include "console/RstTables.h"
#include "data/FileRST.h"
#include "data/ResultFiles.h"

#include <QAbstractItemModelTester>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace rstfixtures {

inline const QString kBaseInfo = QStringLiteral(
    "서울|본청|상시|홍길동|2024-05-01|경찰|제조업|중소기업|110111-1234567|가나다 주식회사|123-45-67890|김대표|"
    "800101-1234567|이담당|정보팀|과장|9|0212345678|서울시 중구|<a@b.kr><BR>첫 줄<TAB>둘째<BR>끝|40");

// A null `baseInfo` leaves the base-information section empty (a result made from a
// merged list and never saved).
inline QString resultText(const QString& baseInfo = kBaseInfo)
{
    return QStringLiteral("#HEADER_START\n"
                          "Scrutor2018.7\n"
                          "#HEADER_END\n"
                          "#BASEINFO_START\n")
        + (baseInfo.isNull() ? QString() : baseInfo + u'\n')
        + QStringLiteral(
               "#BASEINFO_END\n"
               "#USERINFO_START\n"
               "0|영업부|MAC-01|김철수|Intel|macOS 13|0|10.0.0.1<br>|i7\n"
               "1|A&B <개발>|MAC-\"02\"|이'영희|ARM|macOS 14|1|10.0.0.2<br><b>x</b><br>|M1\n"
               "2|총무부|MAC-03|박민수|Intel|macOS 12|0|-|i5\n"
               "#USERINFO_END\n"
               "#SWLIST_START\n"
               "0|1|100|애플|맥OS|0|3|OS|1|-|-|-|2\n"
               "1|2|300|A&B|<x> \"Pro\"|0|2|-|상용|-|-|-|5\n"
               "2|99|0|숨김|숨은 프로그램|0|1|-|1|-|-|-|0\n"
               "3|3|0|직접|메모장|0|0|-|0|-|-|-|0\n"
               "4|2|400|폰트사|나눔고딕|0|2|메모|폰트|-|-|-|많음\n"
               "#SWLIST_END\n"
               "#PCHISTORY_START\n"
               "0|0|e0|/|2024-01-01|SN-0|2024-02-01\n"
               "1|0|e1|/|2024-01-01|SN-1|2024-02-02\n"
               "2|0|e2|/|2024-01-01|SN-2|2024-02-03\n"
               "1|1|x<1>|/Apps/a&b|-|-|-\n"
               "0|10|t10|/ten|-|-|-\n"
               "0|1|x0|/Apps/x|-|-|-\n"
               "0|2|h0|/hidden|-|-|-\n"
               "7|4|f7|/Fonts/f|-|-|-\n"
               "1|4|f1|/Fonts/f|-|-|-\n"
               "2|9|z9|/z|-|-|-\n"
               "2|04|f2|/Fonts/g|-|-|-\n"
               "#PCHISTORY_END\n");
}

// Writes the result (readable text, "|" between values) as an .rst file.
inline QString writeResult(const QTemporaryDir& dir, const QString& name = QStringLiteral("result.rst"),
                           const QString& text = resultText())
{
    const QString path = dir.filePath(name);
    resultfiles::writeSections(path, text);
    return path;
}

// The result opened as a FileRST.
inline std::unique_ptr<FileRST> openResult(const QString& path)
{
    auto rst = std::make_unique<FileRST>();
    EXPECT_TRUE(rst->openWithFileName(path, true)) << path.toStdString();
    return rst;
}

// The result opened and shown in the form's two tables, their models checked from
// before the data arrives, as the form's views see them.
class TablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        rst = openResult(writeResult(dir));
        upperTester = std::make_unique<QAbstractItemModelTester>(tables.model(rsttables::Side::Upper),
                                                                 QAbstractItemModelTester::FailureReportingMode::Fatal);
        lowerTester = std::make_unique<QAbstractItemModelTester>(tables.model(rsttables::Side::Lower),
                                                                 QAbstractItemModelTester::FailureReportingMode::Fatal);
        tables.setDocument(rst.get());
    }
    // Upper row `row` selected as the form reports it.
    void select(int row)
    {
        tables.selectionWillChange();
        tables.upperRowWillBeSelected(row);
    }

    QTemporaryDir dir;
    std::unique_ptr<FileRST> rst;
    RstTables tables;
    std::unique_ptr<QAbstractItemModelTester> upperTester, lowerTester;
};

} // namespace rstfixtures
