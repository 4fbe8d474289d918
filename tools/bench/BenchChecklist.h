#pragma once
// A generated main checklist for the checklist and viewer benchmarks: mostly ASCII, Korean
// display names, varied lengths and a few repeated executables. By default the names
// repeat as the server's do (8 companies, 776 products); `distinctNames` numbers each
// record's product and spreads the companies over 2,000 names, so a suggestion list has
// as many names to search as the checklist has records.
#include "data/CommonLib.h"
#include "platform/KoreanMacCodec.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace benchchecklist {

inline QString checklistText(int records = 20000, bool distinctNames = false)
{
    const char16_t* companies[] = {u"Adobe Systems", u"한글과컴퓨터", u"Microsoft Corporation", u"Apple Inc.",
                                   u"윤디자인", u"Native Instruments GmbH", u"JetBrains s.r.o.", u"산돌커뮤니케이션"};
    const char16_t* products[] = {u"Photoshop CC", u"한컴오피스 한글", u"Microsoft Word", u"Final Cut Pro",
                                  u"윤고딕 130", u"Kontakt", u"IntelliJ IDEA Ultimate", u"산돌 정체 530"};
    QString text;
    text.reserve(records * 170);
    text += QStringLiteral("#HEADER_START\r\n20240102030405\r\n#HEADER_END\r\n#CHECKLIST_START\r\n");
    for (int i = 0; i < records; ++i) {
        QString company = QString::fromUtf16(companies[i % 8]);
        if (distinctNames)
            company += QStringLiteral(" %1").arg(i % 2000);
        const QString product = QString::fromUtf16(products[(i / 8) % 8])
                              + QStringLiteral(" %1").arg(distinctNames ? i : i % 97);
        const QString exe = product + QStringLiteral(".app");
        const QStringList row = {
            QString::number(100000 + i), company, product, QStringLiteral("%1.%2.%3").arg(i % 30).arg(i % 7).arg(i % 11),
            exe, exe, company, product, QString::number((i % 50) * 10000), QString::number(i % 3),
            QStringLiteral("G%1").arg(i % 40), QStringLiteral("그룹 %1").arg(i % 40), QString::number(i % 5),
            QStringLiteral("/Applications/") + exe, QStringLiteral("-"), QStringLiteral("Y"), QStringLiteral("-")};
        text += row.join(QLatin1Char('\t'));
        text += QStringLiteral("\r\n");
    }
    text += QStringLiteral("#CHECKLIST_END\r\n");
    return text;
}

// Encodes, scrambles and writes the text as a data file; answers the bytes written, or
// an empty array when the file cannot be written.
inline QByteArray writeScrambled(const QString& path, const QString& text)
{
    QByteArray bytes = platform::encodeKoreanMac(text);
    CommonLib::Encrypt(reinterpret_cast<unsigned char*>(bytes.data()), uint32_t(bytes.size()));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return {};
    return bytes;
}

} // namespace benchchecklist
