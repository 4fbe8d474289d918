#pragma once
// LibreOffice as an independent reader of the spreadsheet exports: it converts an
// export to CSV (UTF-8, comma-separated) headlessly, with a profile of its own.
#include "support/Fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>

namespace libreoffice {

inline bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

// The CSV lines of `xls` as LibreOffice reads it, empty lines left out; absent when
// LibreOffice is not installed. `workDir` takes its profile and the CSV file.
inline std::optional<QStringList> csvLines(const QString& xls, const QString& workDir)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return std::nullopt;
    const QString out = workDir + QStringLiteral("/csv");
    fixtures::runTool(soffice, {QStringLiteral("--headless"),
                                QStringLiteral("-env:UserInstallation=file://") + workDir + QStringLiteral("/profile"),
                                QStringLiteral("--convert-to"),
                                QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                                out, xls});
    QFile csv(out + u'/' + QFileInfo(xls).completeBaseName() + QStringLiteral(".csv"));
    if (!csv.open(QIODevice::ReadOnly))
        return QStringList();
    return QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The fields of one CSV line as LibreOffice writes it (comma-separated, a field with a
// comma or a quote in quotes, a quote doubled).
inline QStringList csvFields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

} // namespace libreoffice
