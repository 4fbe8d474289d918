// Independent tools used as oracles: python3 with olefile and zlib, pdffonts.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace oracle {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& args, const QByteArray& input = {});

// A python3 that can import olefile (the system one when the first on PATH cannot).
QString pythonWithOlefile();

// Writes bytes to a fresh file in the test's temporary folder and answers its path.
QString writeTemp(const QString& name, const QByteArray& bytes);

} // namespace oracle
