// Values from outside become record fields through one function: every C0 control
// becomes a space, everything else stays, so a record never shifts or splits.
#include "data/FieldText.h"
#include "data/Table.h"

#include <QString>
#include <gtest/gtest.h>

TEST(FieldText, ControlCharactersBecomeSpaces)
{
    struct Case { QString value; QString expected; };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("Photoshop 2024"), QStringLiteral("Photoshop 2024")},
        {QStringLiteral("a\tb"), QStringLiteral("a b")},
        {QStringLiteral("line\r\nbreak\n"), QStringLiteral("line  break ")},
        {QStringLiteral("\r"), QStringLiteral(" ")},
        {QString::fromUtf16(u"nul\u0000end", 7), QStringLiteral("nul end")},
        {QString::fromUtf16(u"\u001B[0m\u001F"), QStringLiteral(" [0m ")},
        // Not C0: kept as they are.
        {QString::fromUtf16(u"del\u007F nbsp\u00A0 c1\u0085"), QString::fromUtf16(u"del\u007F nbsp\u00A0 c1\u0085")},
        {QStringLiteral("홍길동 © ₩ 😀"), QStringLiteral("홍길동 © ₩ 😀")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleanField(c.value), c.expected) << c.value.toStdString();

    // Each of the 32 C0 controls alone.
    for (char16_t u = 0; u < 0x20; ++u)
        EXPECT_EQ(cleanField(QString(QChar(u))), QStringLiteral(" ")) << int(u);
}

TEST(FieldText, CleanedValuesKeepARecordWhole)
{
    const QStringList raw = {QStringLiteral("Acme\tInc"), QStringLiteral("Tool\r\n"), QStringLiteral("1.0"),
                             QString::fromUtf16(u"x\u0000y", 3)};
    const QStringList cleaned = cleanFields(raw);
    EXPECT_EQ(cleaned, (QStringList{"Acme Inc", "Tool  ", "1.0", "x y"}));

    // Joined and split again as a data file does, the record has its four values.
    TableMulti table;
    table.setFieldWithRecord(QStringLiteral("COMPANY\tPRODUCT\tVERSION\tNOTE"), QStringLiteral("\t"));
    EXPECT_EQ(table.add(raw.join(QLatin1Char('\t')), QStringLiteral("\t")), -1);
    ASSERT_EQ(table.add(cleaned.join(QLatin1Char('\t')), QStringLiteral("\t")), 0);
    EXPECT_EQ(table.getAt(0), cleaned);
}
