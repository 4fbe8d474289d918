#pragma once
// Replacing a reference database with a downloaded body without ever losing the old
// one: the body goes to a temporary file in the target's folder, is opened with its
// own data-file class, and only then renamed over the target. A body that is not a
// file of that kind (an HTML error page, random bytes, a filter list served as the
// checklist, nothing at all), or that cannot be written whole, leaves the old file
// byte for byte.
#include <QByteArray>
#include <QString>

#include <optional>

enum class DataFileKind { CheckList, UserCheckList, FontList, Filter, Package };

// The kind of a reference database by its file name ("macchecklist.dat",
// "userchecklist.dat", "fontchecklist.dat", "macfilterlist.dat", "macpcklist.dat",
// "package.dat"); nothing for any other name.
std::optional<DataFileKind> dataFileKindForName(const QString& fileName);

// Reads the file open at `fd` with the class of `kind`; true when it reads as such a
// file. `shownName` is the name the log gives it.
bool isValidDataFile(int fd, const QString& shownName, DataFileKind kind);

// Answers true when `target` now holds `body`. On false `reason` (optional) says why
// (for the log; it never holds the body).
bool replaceDataFileValidated(const QString& target, const QByteArray& body, DataFileKind kind,
                              QString* reason = nullptr);
