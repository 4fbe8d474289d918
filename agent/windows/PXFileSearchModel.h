#pragma once
// The widget-free half of the file search window: the search-text pattern, the size
// text, the walk over the ticked volumes and the export.
#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace agent::filesearch {

// The search text (already lower-cased) as a regular expression: "*" is ".*", a run of
// n "?" is the class of the characters a name may show, repeated n times, any other
// run stands as typed; "^" before the first non-star piece, "$" unless the text ends
// in "*".
QString getPatternFromSearchString(const QString& text);

// The "?" class. Built from the listed characters one by one, each escaped, so that
// "-", "[", "]" and "\" among them are plain characters whatever the engine.
QString questionMarkClass();

// The compiled expression, or nothing (logged) when the pattern does not compile.
std::optional<QRegularExpression> getRegularExpressionFromSearchPattern(const QString& pattern);

// "0Byte", "999Byte", "1.50KB", "1000.00KB", "1.00MB", ..., "UC"; empty without a value.
QString stringConvSize(std::optional<double> bytes);

// The size the file system gives the entry itself (a link is not followed; a path
// with escaped bytes is looked up by its own bytes); absent when it cannot be read.
std::optional<qint64> sizeOfEntry(const QString& path);

// The form of a file name a search tests: lower-cased, in precomposed form.
QString searchName(const QString& fileName);

// Names whose folders the walk lists but does not enter.
bool isUnenteredFolderName(const QString& name);

// Folders a walk never enters wherever it meets them: every mount point but the
// volume being walked (from `mountPoints`), and /proc and /sys.
QSet<QString> excludedFolders(const QStringList& mountPoints);

// The mount points of the machine as the volume source lists them.
QStringList systemMountPoints();

// Walks the volumes one after the other and hands matches over in batches: full paths,
// a name that is not UTF-8 with its bytes escaped (platform/NativeName.h). Never
// follows a symbolic link, skips hidden entries, and does not enter application
// bundles, the excluded folders or any folder where another file system is mounted
// (the kernel's word, whatever the mount list says). Runs on the caller's thread;
// polls `stop` before every entry.
class FileSearchWalk {
public:
    static constexpr int kBatch = 25;
    using Sink = std::function<void(const QStringList& paths)>;

    FileSearchWalk(QStringList volumes, std::optional<QRegularExpression> expression, QSet<QString> excluded,
                   const std::atomic<bool>& stop, Sink sink);

    // True when it ran to its end; false when stopped.
    bool run();
    qint64 matched() const { return m_matched; }

private:
    struct Walker;
    const QStringList m_volumes;
    const std::optional<QRegularExpression> m_expression;
    const QSet<QString> m_excluded;
    const std::atomic<bool>& m_stop;
    const Sink m_sink;
    qint64 m_matched = 0;
};

// The export of the result list as the spreadsheet writer takes it: title "파일검색결과",
// the columns 파일명, 크기 and 위치, and per result its name, size text and full path
// (names and paths as they stand, never percent-decoded; a name that is not UTF-8 as
// the window shows it, its size from its own bytes).
inline const QString kExportTitle = QStringLiteral("파일검색결과");
QStringList exportHeaders();
QList<QStringList> exportRows(const QStringList& paths,
                              const std::function<std::optional<qint64>(const QString&)>& sizeOf = sizeOfEntry);

} // namespace agent::filesearch
