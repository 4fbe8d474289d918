#pragma once
// LibreOffice as an independent reader of the spreadsheet exports: it converts an
// export to CSV (UTF-8, comma-separated) headlessly, with a profile of its own.
// Conversions run one at a time across all test processes: two cold starts side by
// side on a loaded machine take many times as long as one after the other.
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>

namespace libreoffice {

// Holds the machine-wide conversion lock of this user while it lives (none when the
// lock file cannot be opened: the conversion then just runs).
class ConversionLock {
public:
    ConversionLock()
    {
        const QByteArray path = QFile::encodeName(QDir::tempPath()) + "/scrutor-tests-soffice-"
                              + QByteArray::number(static_cast<qulonglong>(::getuid())) + ".lock";
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~ConversionLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    ConversionLock(const ConversionLock&) = delete;
    ConversionLock& operator=(const ConversionLock&) = delete;

private:
    int m_fd = -1;
};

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
    const ConversionLock oneAtATime;
    // A cold start with a new profile takes about 10 s on a quiet machine.
    fixtures::runTool(soffice, {QStringLiteral("--headless"),
                                QStringLiteral("-env:UserInstallation=file://") + workDir + QStringLiteral("/profile"),
                                QStringLiteral("--convert-to"),
                                QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                                out, xls},
                      300000);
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
