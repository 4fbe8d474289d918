#pragma once
// A printed file reaches the name the user chose only when it is whole: printing goes
// into a private temporary file, and this hands it over.
#include <QString>
#include <QStringList>

// Puts the finished file at `tempPath` in place at `target`, replacing what is there
// only when every byte was written. False (and `target` as it was) on failure. Any
// thread; the temporary file is left to the caller.
bool publishPrintedFile(const QString& tempPath, const QString& target);

// The private folder a PDF is printed into (platform::SpoolFolder): its name's mark and
// the one file a print writes there.
QString printSpoolMark();
inline const char kPrintSpoolFile[] = "print.pdf";
QStringList printSpoolFiles();
