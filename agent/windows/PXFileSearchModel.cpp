/*
 * Turns a search text with stars and question marks into a regular expression, walks folders for
 * names that match it, and formats sizes and export rows. The walk opens each volume, reads a
 * folder completely, sorts it and then visits its entries, descending depth first on the calling
 * thread. Matches collect in a batch that goes to the sink. Names are tested in the form
 * searchName() gives, so the search text has to be lower-cased beforehand. Paths keep their
 * escaped form and turn into display text only for matching and export.
 */
#include "agent/windows/PXFileSearchModel.h"

#include "platform/Log.h"
#include "platform/MetadataQuery.h"
#include "platform/MountedVolumes.h"
#include "platform/NativeName.h"
#include "platform/NoFollowFile.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace agent::filesearch {

// ---- pattern --------------------------------------------------------------------------

QString questionMarkClass()
{
    // The characters a "?" stands for: digits, Latin letters, Hangul syllables and
    // jamo, and this punctuation with the blank, each taken literally.
    static const QString kPunctuation = QStringLiteral("`~!@#$%^&*()-_=+[{]}\\|;'\",<.>/? ");
    // Built once, on first use. The backslash goes before punctuation only; before a letter or
    // digit it could form an escape with a meaning of its own.
    static const QString kClass = [] {
        QString out = QStringLiteral("[0-9a-zA-Z\\x{AC00}-\\x{D7A3}\\x{3131}-\\x{314E}\\x{314F}-\\x{3163}");
        for (QChar c : kPunctuation) {
            out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char(']');
        return out;
    }();
    return kClass;
}

QString getPatternFromSearchString(const QString& text)
{
    QString pattern;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('*')) {
            pattern += QLatin1String(".*");
            ++i;
            // A star at the end returns here, before the "$" that would tie the match to the end
            // of the name.
            if (i == n) {
                qCInfo(lcAgent).noquote() << QStringLiteral("pattern: %1").arg(pattern);
                return pattern;
            }
            continue;
        }
        // Still empty only if no star came first, so a leading star leaves the start of the name
        // open.
        if (pattern.isEmpty())
            pattern += QLatin1Char('^');
        if (c == QLatin1Char('?')) {
            qsizetype run = 0;
            while (i < n && text[i] == QLatin1Char('?')) {
                ++run;
                ++i;
            }
            pattern += questionMarkClass() + QStringLiteral("{%1}").arg(run);
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != QLatin1Char('*') && text[i] != QLatin1Char('?'))
                ++i;
            pattern += text.mid(start, i - start);
        }
        if (i == n)
            pattern += QLatin1Char('$');
    }
    qCInfo(lcAgent).noquote() << QStringLiteral("pattern: %1").arg(pattern);
    return pattern;
}

std::optional<QRegularExpression> getRegularExpressionFromSearchPattern(const QString& pattern)
{
    QRegularExpression expression(pattern);
    if (!expression.isValid()) {
        qCWarning(lcAgent).noquote() << QStringLiteral("%1 at offset %2")
                                            .arg(expression.errorString())
                                            .arg(expression.patternErrorOffset());
        return std::nullopt;
    }
    // Compiles now, so the cost does not fall on the first names of the walk.
    expression.optimize();
    return expression;
}

// ---- sizes ----------------------------------------------------------------------------

QString stringConvSize(std::optional<double> bytes)
{
    if (!bytes || std::isnan(*bytes))
        return QString();
    static const char* const kUnits[] = {"", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    double x = *bytes;
    int count = 0;
    do {
        x /= 1000.0;
        // Zero never counts, so it ends below as "0Byte". 1,000,000 stops after one division as
        // "1000.00KB", because the loop goes on only above 1000; 1,000,001 divides twice and gives
        // "1.00MB".
        if (x > 0)
            ++count;
    } while (x > 1000.0);
    // The unit table ends at index 8; a ninth division would read past it.
    if (count > 8)
        return QStringLiteral("UC");
    // Only a value below 1000 gets here, after a single division; the original number is printed,
    // so 999 gives "999Byte".
    if (x < 1)
        return QStringLiteral("%1Byte").arg(qint64(*bytes));
    return QString::asprintf("%.2f%s", x, kUnits[count]);
}

std::optional<qint64> sizeOfEntry(const QString& path)
{
    struct stat st {};
    if (::lstat(platform::encodeNativeName(path).constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_size);
}

QString searchName(const QString& fileName)
{
    QString name = fileName.toLower();
    // ASCII text is the same in composed form, so most plain names skip the normalization. A
    // decomposed Hangul syllable becomes one character, which one "?" can then match; its separate
    // conjoining jamo are outside that class.
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii)
        name = name.normalized(QString::NormalizationForm_C);
    return name;
}

bool isUnenteredFolderName(const QString& name)
{
    return name == QStringLiteral("시스템") || name == QStringLiteral("라이브러리")
        || name == QLatin1String("DevLibs");
}

QSet<QString> excludedFolders(const QStringList& mountPoints)
{
    QSet<QString> out{QStringLiteral("/proc"), QStringLiteral("/sys")};
    for (const QString& m : mountPoints) {
        // The walk compares paths without a final slash, so "/media/usb/" is stored as
        // "/media/usb". "/" is left out, as chopping it would leave an empty string. The walked
        // volume may be in the set: only folders below it are tested.
        if (!m.isEmpty() && m != QLatin1String("/"))
            out.insert(m.endsWith(QLatin1Char('/')) ? m.chopped(1) : m);
    }
    return out;
}

QStringList systemMountPoints()
{
    QStringList out;
    for (const platform::MountedVolume& v : platform::mountedVolumeSource()->mountedVolumes())
        out << v.rootPath;
    return out;
}

// ---- the walk -------------------------------------------------------------------------

struct FileSearchWalk::Walker {
    // One name within the folder's shared buffer. It holds an offset, not a pointer, because the
    // buffer may move while it grows.
    struct Entry {
        size_t offset;
        size_t length;
        unsigned char type;
    };

    explicit Walker(FileSearchWalk& owner) : walk(owner) {}

    FileSearchWalk& walk;
    // Shared by all levels of the recursion, which works because folder() has copied out every
    // name before it visits the first entry.
    std::vector<char> buffer = std::vector<char>(64 * 1024);
    QStringList batch;

    bool stopped() const { return walk.m_stop.load(std::memory_order_relaxed); }

    void flush()
    {
        if (batch.isEmpty())
            return;
        walk.m_sink(batch);
        batch.clear();
    }

    // A volume that cannot be opened, or whose last path component is a link, is skipped without
    // ending the walk. Its device number becomes the reference for every folder below.
    void volume(const QString& path)
    {
        if (path.isEmpty() || path.contains(QChar(0)))
            return;
        platform::UniqueFd fd(platform::openAtKeepingAccessTime(
            AT_FDCWD, platform::encodeNativeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.isValid())
            return;
        struct stat self {};
        if (::fstat(fd.get(), &self) != 0)
            return;
        folder(std::move(fd), path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'), self.st_dev);
    }

    // Owns `fd` until it returns, since children are opened relative to it; a deep tree therefore
    // holds one descriptor open per level.
    void folder(platform::UniqueFd fd, const QString& prefix, dev_t device)
    {
        // The names of a folder in one buffer, each ending in NUL: no allocation per entry.
        std::string names;
        std::vector<Entry> entries;
        for (;;) {
            const ssize_t n = ::getdents64(fd.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            // Zero is the end of the folder and a negative value an error; either way the names
            // read so far are still visited.
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
                at += d->d_reclen;
                // Hidden entries ("." and ".." among them) are neither listed nor entered.
                if (d->d_name[0] == '.')
                    continue;
                const size_t length = std::strlen(d->d_name);
                // The offset is the buffer's size before the append, so these two lines must keep
                // their order.
                entries.push_back({names.size(), length, d->d_type});
                names.append(d->d_name, length + 1);
            }
        }
        // Taken only after the last append, when the buffer no longer moves.
        const char* base = names.data();
        std::sort(entries.begin(), entries.end(), [base](const Entry& a, const Entry& b) {
            return std::strcmp(base + a.offset, base + b.offset) < 0;
        });
        for (const Entry& entry : entries) {
            if (stopped())
                return;
            // Wraps the bytes without copying; `names` outlives the call, and the NUL after each
            // name lets visit() pass it to system calls.
            visit(fd.get(), prefix, QByteArray::fromRawData(base + entry.offset, qsizetype(entry.length)), entry.type,
                  device);
        }
    }

    // `rawName` ends in NUL just past its size.
    void visit(int dirFd, const QString& prefix, const QByteArray& rawName, unsigned char type, dev_t device)
    {
        // A name that is not UTF-8 keeps its bytes; it is tested as it shows.
        const QString name = platform::decodeNativeName(rawName);
        // Tested before any check of the type, so folders that are not entered, bundles and links
        // can still be listed. Without an expression nothing matches.
        if (walk.m_expression && walk.m_expression->match(searchName(platform::displayNativeName(name))).hasMatch()) {
            batch.append(prefix + name);
            ++walk.m_matched;
            if (batch.size() >= kBatch)
                flush();
        }
        // Some file systems do not report a type. Only folder or not matters here, so everything
        // else, links included, becomes DT_REG.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dirFd, rawName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return;
            type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (type != DT_DIR || isUnenteredFolderName(name))
            return;
        const QString path = prefix + name;
        if (walk.m_excluded.contains(path) || platform::isApplicationBundleAt(dirFd, rawName))
            return;
        // Opened relative to the parent and without following links: a folder replaced by a link
        // since the listing fails to open and is skipped.
        platform::UniqueFd child(platform::openAtKeepingAccessTime(
            dirFd, rawName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child.isValid())
            return;
        struct statx st {};
        // The empty path asks about the open descriptor itself, so the answer concerns the very
        // folder that would be read next.
        if (::statx(child.get(), "", AT_EMPTY_PATH, STATX_TYPE, &st) != 0)
            return;
        // Another volume (or a bind mount of a part of this one) starts here.
        const bool mountRoot = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
            && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
        // The device number alone would miss a bind mount from the same file system; where the
        // kernel does not report the mount-root attribute, the device number still decides.
        if (mountRoot || makedev(st.stx_dev_major, st.stx_dev_minor) != device)
            return;
        folder(std::move(child), path + QLatin1Char('/'), device);
    }
};

// Keeps a reference to `stop`, so the flag must outlive the walk.
FileSearchWalk::FileSearchWalk(QStringList volumes, std::optional<QRegularExpression> expression,
                               QSet<QString> excluded, const std::atomic<bool>& stop, Sink sink)
    : m_volumes(std::move(volumes)),
      m_expression(std::move(expression)),
      m_excluded(std::move(excluded)),
      m_stop(stop),
      m_sink(std::move(sink))
{
}

bool FileSearchWalk::run()
{
    Walker walker(*this);
    for (const QString& volume : m_volumes) {
        if (walker.stopped())
            break;
        walker.volume(volume);
        // Hands over a partial batch after each volume, also after a stop, so matches already
        // found are not lost.
        walker.flush();
    }
    walker.flush();
    if (walker.stopped()) {
        qCInfo(lcAgent).noquote() << QStringLiteral("stopAction:%1").arg(1);
        return false;
    }
    return true;
}

// ---- export ---------------------------------------------------------------

QStringList exportHeaders()
{
    return {QStringLiteral("파일명"), QStringLiteral("크기"), QStringLiteral("위치")};
}

QList<QStringList> exportRows(const QStringList& paths, const std::function<std::optional<qint64>(const QString&)>& sizeOf)
{
    QList<QStringList> rows;
    rows.reserve(paths.size());
    for (const QString& path : paths) {
        // The size is looked up by the unconverted path; display text may have lost the bytes that
        // find the file. An absent size gives an empty cell.
        const std::optional<qint64> size = sizeOf(path);
        const QString shown = platform::displayNativeName(path);
        rows.append({shown.mid(shown.lastIndexOf(QLatin1Char('/')) + 1),
                     stringConvSize(size ? std::optional<double>(double(*size)) : std::nullopt), shown});
    }
    return rows;
}

} // namespace agent::filesearch
