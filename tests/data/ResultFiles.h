#pragma once
// Readable fixtures for merged lists and investigation results: section text written
// with "|" between values (turned into TAB), scrambled by the fixture builder.
#include "data/Table.h"
#include "support/SectionFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace resultfiles {

// "|" -> TAB, so fixtures stay readable.
inline QString tabs(QString text)
{
    return text.replace(QLatin1Char('|'), QLatin1Char('\t'));
}

// Writes readable section text (lines with "|" between values) as a data file.
inline void writeSections(const QString& path, const QString& readable)
{
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(fixture::writeFile(path, fixture::scrambleText(fixture::withCrLf(tabs(readable)))))
        << path.toStdString();
}

// Lines compared as standard strings, so a failure prints them readably.
using Lines = std::vector<std::string>;

inline Lines lines(const QStringList& list)
{
    Lines out;
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

// The records of a table as readable lines ("|" between values).
inline Lines rows(const Table& table)
{
    Lines out;
    for (int32_t i = 0; i < int32_t(table.getCount()); ++i)
        out.push_back(table.selectToStr(i).replace(QLatin1Char('\t'), QLatin1Char('|')).toStdString());
    return out;
}

// The readable text of a written data file, or an empty text when it does not decode.
inline QString readSections(const QString& path)
{
    const auto bytes = fixture::readFile(path);
    if (!bytes)
        return {};
    return fixture::unscrambleText(*bytes).value_or(QString());
}

} // namespace resultfiles
