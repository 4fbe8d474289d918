#include "platform/SafeWrite.h"

#include "platform/Log.h"
#include "platform/NativeName.h"

#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <thread>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

QMutex g_hookMutex;
SafeWriteHook g_hook;
SafeWriteLimits g_limits;

SafeWriteLimits limits()
{
    QMutexLocker lock(&g_hookMutex);
    return g_limits;
}

void runHook(SafeWriteStep step)
{
    SafeWriteHook hook;
    {
        QMutexLocker lock(&g_hookMutex);
        hook = g_hook;
    }
    if (hook)
        hook(step);
}

bool usablePath(const QString& path)
{
    return !path.isEmpty() && !path.contains(QChar(0));
}

bool isSpecial(mode_t mode)
{
    return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

// Folder and last component of a path as given ("name" alone: the working folder).
void splitPath(const QString& path, QString& folder, QString& name)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) {
        folder = QStringLiteral(".");
        name = path;
    } else {
        folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
        name = path.mid(slash + 1);
    }
}

QString resolvedFolder(const QString& folder)
{
    char* real = ::realpath(encodeNativeName(folder).constData(), nullptr);
    if (!real)
        return QString();
    const QString out = decodeNativeName(QByteArray(real));
    std::free(real);
    return out;
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

FileIdentity identityOf(const struct stat& st)
{
    FileIdentity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    return id;
}

// A temporary file is named ".<target><mark><13 base-36 digits>.tmp". The mark follows
// the target's whole name; a name too long for that is cut and followed by a hash of
// the whole name and another mark, so a cut name never stands for another target.
constexpr std::string_view kMark = ".~kv";
constexpr std::string_view kCutMark = ".~kw";
constexpr std::string_view kSuffix = ".tmp";
constexpr qsizetype kDigits = 13; // 64 bits in base 36
constexpr qsizetype kNameMax = 255;

QByteArray base36(quint64 value)
{
    return QByteArray::number(value, 36).rightJustified(kDigits, '0');
}

// The start of every temporary file's name for the target `name`.
QByteArray tempPrefix(const QByteArray& name)
{
    const qsizetype fixed = 1 + qsizetype(kMark.size()) + kDigits + qsizetype(kSuffix.size());
    if (name.size() + fixed <= kNameMax)
        return '.' + name + QByteArray(kMark.data(), kMark.size());
    qsizetype keep = kNameMax - fixed - kDigits;
    while (keep > 0 && (uchar(name.at(keep)) & 0xC0) == 0x80) // never half a character
        --keep;
    quint64 hash = 14695981039346656037ull; // FNV-1a
    for (const char c : name) {
        hash ^= uchar(c);
        hash *= 1099511628211ull;
    }
    return '.' + name.left(keep) + base36(hash) + QByteArray(kCutMark.data(), kCutMark.size());
}

bool isTempNameOf(std::string_view name, const QByteArray& prefix)
{
    const std::string_view start(prefix.constData(), std::size_t(prefix.size()));
    if (name.size() != start.size() + std::size_t(kDigits) + kSuffix.size() || !name.starts_with(start)
        || !name.ends_with(kSuffix))
        return false;
    for (const char c : name.substr(start.size(), std::size_t(kDigits))) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// Removes the temporary files of the target that writers killed at work left in the
// folder: of its mark and target only, the effective user's, plain, alone (one link),
// and not locked, since a live writer holds the lock on its file from its creation to
// its end. Whatever is in doubt stays.
void sweepLeftovers(int dirFd, const QByteArray& prefix)
{
    const int listingFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0)
        return;
    DIR* listing = ::fdopendir(listingFd);
    if (!listing) {
        ::close(listingFd);
        return;
    }
    std::vector<QByteArray> names;
    while (const struct dirent* e = ::readdir(listing)) {
        if (isTempNameOf(e->d_name, prefix))
            names.emplace_back(e->d_name);
    }
    ::closedir(listing);
    const uid_t me = ::geteuid();
    const auto removable = [me](const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == me; };
    for (const QByteArray& name : names) {
        struct stat seen {};
        if (::fstatat(dirFd, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !removable(seen))
            continue;
        // Opened without waiting (whatever may have been put at the name since) to take
        // its lock; a file that cannot be opened or locked is left.
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        UniqueFd file(::openat(dirFd, name.constData(), O_RDONLY | flags));
        if (!file.isValid() && errno == EACCES)
            file = UniqueFd(::openat(dirFd, name.constData(), O_WRONLY | flags));
        struct stat held {};
        if (!file.isValid() || ::fstat(file.get(), &held) != 0 || held.st_dev != seen.st_dev
            || held.st_ino != seen.st_ino || !removable(held))
            continue;
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (stillAtName(file.get(), dirFd, name.constData()))
            (void)::unlinkat(dirFd, name.constData(), 0);
    }
}

// The lock every writer of this program takes on the folder for a commit, from the last
// look at the name to the rename. Where the folder was opened by path only or its file
// system has no such lock, there is none to take: the commit goes on as it would.
class CommitLock {
public:
    CommitLock() = default;
    ~CommitLock() { release(); }
    CommitLock(const CommitLock&) = delete;
    CommitLock& operator=(const CommitLock&) = delete;

    // False when another writer held it for longer than any commit lasts.
    bool take(int dirFd, int waitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        bool told = false;
        for (int pause = 1;;) {
            if (::flock(dirFd, LOCK_EX | LOCK_NB) == 0) {
                m_fd = dirFd;
                return true;
            }
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return true;
            if (!std::exchange(told, true))
                runHook(SafeWriteStep::CommitWaits);
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            pause = std::min(pause * 2, 16);
        }
    }
    void release()
    {
        if (m_fd >= 0)
            (void)::flock(m_fd, LOCK_UN);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// Answers of a file system that has no hard links (FAT, exFAT) or no such call.
bool linksUnsupported(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EXDEV || error == EMLINK;
}

bool exclusiveRenameUnsupported(int error)
{
    return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

// The temporary file as a device: every write goes through SafeWrite::write.
class TempDevice : public QIODevice {
public:
    explicit TempDevice(SafeWrite& out) : m_out(out) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_out.write(data, size))
            return size;
        setErrorString(m_out.errorString());
        return -1;
    }

private:
    SafeWrite& m_out;
};

} // namespace

std::optional<FileIdentity> fileIdentity(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

DocumentOrigin documentOrigin(const QString& path, int fd)
{
    DocumentOrigin origin;
    origin.path = path;
    if (!usablePath(path))
        return origin;
    const QByteArray native = encodeNativeName(path);
    struct stat entry {};
    if (::lstat(native.constData(), &entry) != 0)
        return origin;
    struct stat file {};
    if (fd >= 0 ? ::fstat(fd, &file) != 0 : ::stat(native.constData(), &file) != 0)
        return origin;
    QString folder;
    QString name;
    if (S_ISLNK(entry.st_mode)) {
        origin.viaLink = true;
        origin.linkDevice = quint64(entry.st_dev);
        origin.linkInode = quint64(entry.st_ino);
        char* real = ::realpath(native.constData(), nullptr);
        if (!real)
            return origin;
        splitPath(decodeNativeName(QByteArray(real)), folder, name);
        std::free(real);
    } else {
        splitPath(path, folder, name);
    }
    const QString realFolder = resolvedFolder(folder);
    struct stat folderInfo {};
    if (realFolder.isEmpty() || ::stat(encodeNativeName(realFolder).constData(), &folderInfo) != 0)
        return origin;
    origin.filePath = joined(realFolder, name);
    origin.folderDevice = quint64(folderInfo.st_dev);
    origin.folderInode = quint64(folderInfo.st_ino);
    origin.fileExists = true;
    origin.file = identityOf(file);
    origin.known = true;
    return origin;
}

FileAtName fileAtName(const DocumentOrigin& origin, FileIdentity* now)
{
    if (!origin.known || origin.viaLink || !usablePath(origin.filePath))
        return FileAtName::Other;
    QString folder;
    QString name;
    splitPath(origin.filePath, folder, name);
    const UniqueFd dir(::open(encodeNativeName(folder).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat folderInfo {};
    if (!dir.isValid() || ::fstat(dir.get(), &folderInfo) != 0 || quint64(folderInfo.st_dev) != origin.folderDevice
        || quint64(folderInfo.st_ino) != origin.folderInode)
        return FileAtName::Other;
    struct stat entry {};
    if (::fstatat(dir.get(), encodeNativeName(name).constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? FileAtName::None : FileAtName::Other;
    if (!S_ISREG(entry.st_mode))
        return FileAtName::Other;
    const FileIdentity found = identityOf(entry);
    if (now)
        *now = found;
    return origin.fileExists && found == origin.file ? FileAtName::Same : FileAtName::Another;
}

void setSafeWriteHook(SafeWriteHook hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_hook = std::move(hook);
}

void setSafeWriteLimitsForTesting(const SafeWriteLimits& limits)
{
    QMutexLocker lock(&g_hookMutex);
    g_limits = limits;
}

SafeWrite::SafeWrite(const QString& path, const char* writer) : m_writer(writer)
{
    m_origin.path = path;
    m_origin.filePath = path;
    if (usablePath(path))
        splitPath(path, m_folder, m_name);
}

SafeWrite::SafeWrite(const DocumentOrigin& origin, const char* writer) : m_writer(writer), m_origin(origin)
{
    m_isDocument = true;
    if (origin.known && usablePath(origin.filePath))
        splitPath(origin.filePath, m_folder, m_name);
}

SafeWrite::~SafeWrite()
{
    if (m_outcome != Outcome::Written)
        cancel();
}

bool SafeWrite::fail(Outcome outcome, const QString& why)
{
    // The refusal is logged here, as every writer logs it; other failures by the caller.
    if (outcome == Outcome::NotRegular)
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("%1: the target is not a regular file; left as it is").arg(QLatin1String(m_writer));
    m_outcome = outcome;
    m_error = why;
    cancel();
    return false;
}

bool SafeWrite::failErrno(const char* step, int error)
{
    return fail(Outcome::Failed, QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(error))));
}

// What is at the name now decides whether the write may go on: never over a device,
// FIFO or socket; for a document, only over the file it was read from (or nothing,
// when it was no link), never over a link put there since.
bool SafeWrite::checkEntry(bool beforeRename)
{
    const QByteArray name = encodeNativeName(m_name);
    struct stat entry {};
    const bool exists = ::fstatat(m_dir.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        return failErrno("the name cannot be examined", errno);
    if (exists && m_exclusive)
        return fail(Outcome::NameTaken, QStringLiteral("the name is taken"));
    if (exists && isSpecial(entry.st_mode))
        return fail(Outcome::NotRegular, QStringLiteral("not a regular file"));
    if (exists && S_ISLNK(entry.st_mode) && !m_isDocument) {
        struct stat target {};
        if (::fstatat(m_dir.get(), name.constData(), &target, 0) == 0 && isSpecial(target.st_mode))
            return fail(Outcome::NotRegular, QStringLiteral("not a regular file"));
    }
    if (m_isDocument) {
        if (exists && S_ISLNK(entry.st_mode))
            return fail(Outcome::NotTheSame, QStringLiteral("the file became a link since it was opened"));
        if (m_origin.viaLink && (!exists || identityOf(entry) != m_origin.file))
            return fail(Outcome::NotTheSame, QStringLiteral("the file the link led to is no longer there"));
        // Another console's save, a file put or linked at the name, a change in place:
        // never replaced unasked. A name with nothing at it has nothing to lose.
        if (!m_origin.viaLink && exists && (!m_origin.fileExists || identityOf(entry) != m_origin.file))
            return fail(Outcome::NotTheSame, QStringLiteral("another file is at its name"));
    }
    if (!beforeRename && exists && S_ISREG(entry.st_mode) && m_temp.isValid()) {
        // The new file takes the old one's owner and group as far as this process may
        // set them, and its mode again (a change of owner may clear it).
        struct stat mine {};
        if (::fstat(m_temp.get(), &mine) == 0 && (mine.st_uid != entry.st_uid || mine.st_gid != entry.st_gid)) {
            if (::fchown(m_temp.get(), entry.st_uid, entry.st_gid) != 0 && mine.st_gid != entry.st_gid)
                (void)::fchown(m_temp.get(), uid_t(-1), entry.st_gid);
        }
        if (m_fixedMode < 0) {
            m_mode = int(entry.st_mode & 07777);
            (void)::fchmod(m_temp.get(), mode_t(m_mode));
        }
    }
    return true;
}

bool SafeWrite::open()
{
    if (m_outcome != Outcome::Pending || m_temp.isValid())
        return fail(Outcome::Failed, QStringLiteral("opened twice"));
    if (m_isDocument && !m_origin.known)
        return fail(Outcome::NotTheSame, QStringLiteral("where the file was read is not known"));
    if (m_name.isEmpty() || !isSinglePathComponent(m_name))
        return fail(Outcome::Failed, QStringLiteral("no file name"));
    if (m_isDocument && m_origin.viaLink) {
        // The link itself must still be the one the document was opened through.
        const QByteArray link = encodeNativeName(m_origin.path);
        struct stat entry {};
        struct stat target {};
        if (::lstat(link.constData(), &entry) != 0 || !S_ISLNK(entry.st_mode)
            || quint64(entry.st_dev) != m_origin.linkDevice || quint64(entry.st_ino) != m_origin.linkInode
            || ::stat(link.constData(), &target) != 0 || identityOf(target) != m_origin.file)
            return fail(Outcome::NotTheSame, QStringLiteral("the link is no longer the one it was opened through"));
    }
    // A document's folder is opened by its resolved path, never through a link put in
    // its place, and must be the folder it was read from.
    const int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (m_isDocument ? O_NOFOLLOW : 0);
    m_dir = UniqueFd(::open(encodeNativeName(m_folder).constData(), folderFlags));
    if (!m_dir.isValid() && errno == EACCES)
        m_dir = UniqueFd(::open(encodeNativeName(m_folder).constData(), folderFlags | O_PATH));
    if (!m_dir.isValid()) {
        if (m_isDocument && (errno == ELOOP || errno == ENOTDIR || errno == ENOENT))
            return fail(Outcome::NotTheSame, QStringLiteral("its folder is no longer the one it was read from"));
        return failErrno("the folder cannot be opened", errno);
    }
    if (m_isDocument) {
        struct stat folder {};
        if (::fstat(m_dir.get(), &folder) != 0 || quint64(folder.st_dev) != m_origin.folderDevice
            || quint64(folder.st_ino) != m_origin.folderInode)
            return fail(Outcome::NotTheSame, QStringLiteral("its folder is no longer the one it was read from"));
    }
    runHook(SafeWriteStep::FolderOpened);
    // Also before a write that finds its name taken: the next try of that name cleans up.
    sweepLeftovers(m_dir.get(), tempPrefix(encodeNativeName(m_name)));
    if (!checkEntry(false))
        return false;
    if (!createTemp())
        return false;
    // Owner and mode before the first byte: a private file is never readable by others.
    if (!checkEntry(false))
        return false;
    if (m_fixedMode >= 0) {
        m_mode = m_fixedMode;
        if (::fchmod(m_temp.get(), mode_t(m_fixedMode)) != 0)
            return failErrno("mode not set", errno);
    }
    runHook(SafeWriteStep::TempCreated);
    return true;
}

QByteArray SafeWrite::freshTempName() const
{
    return tempPrefix(encodeNativeName(m_name)) + base36(QRandomGenerator::global()->generate64())
        + QByteArray(kSuffix.data(), kSuffix.size());
}

int SafeWrite::createNamedTemp(int mode, UniqueFd& fd, QByteArray& name) const
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = freshTempName();
        // Created, never opened through whatever may be there.
        UniqueFd file(::openat(m_dir.get(), name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                               mode));
        if (!file.isValid()) {
            if (errno == EEXIST)
                continue;
            const int error = errno;
            name.clear();
            return error;
        }
        // Locked for its life. Another process's clean-up that came between the creation
        // and the lock takes it for a dead writer's and removes it: then another name.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        if (!stillAtName(file.get(), m_dir.get(), name.constData()))
            continue;
        fd = std::move(file);
        return 0;
    }
    name.clear();
    return EEXIST;
}

bool SafeWrite::createTemp()
{
    const int createMode = m_fixedMode >= 0 ? m_fixedMode : 0666;
    // Unnamed until the commit: a writer killed before it leaves nothing behind. Locked
    // all the same, for the moment it is named at the commit.
    if (!limits().noUnnamedFiles) {
        m_temp = UniqueFd(::openat(m_dir.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, createMode));
        if (m_temp.isValid()) {
            (void)::flock(m_temp.get(), LOCK_EX | LOCK_NB);
            m_unnamed = true;
            return true;
        }
    }
    if (const int error = createNamedTemp(createMode, m_temp, m_tempName))
        return error == EEXIST ? fail(Outcome::Failed, QStringLiteral("no free temporary name"))
                               : failErrno("no temporary file", error);
    return true;
}

int SafeWrite::linkIn(const QByteArray& name)
{
    if (limits().noHardLinks)
        return EPERM;
    if (!m_unnamed)
        return ::linkat(m_dir.get(), m_tempName.constData(), m_dir.get(), name.constData(), 0) == 0 ? 0 : errno;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_temp.get());
    if (::linkat(AT_FDCWD, self.constData(), m_dir.get(), name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    // No /proc: the descriptor itself (needs the privilege to link any descriptor);
    // without it the file is copied into a named temporary file.
    if (::linkat(m_temp.get(), "", m_dir.get(), name.constData(), AT_EMPTY_PATH) == 0)
        return 0;
    return errno == ENOENT ? EOPNOTSUPP : errno;
}

int SafeWrite::copyToNamed()
{
    struct stat info {};
    if (::fstat(m_temp.get(), &info) != 0)
        return errno;
    UniqueFd copy;
    QByteArray name;
    if (const int error = createNamedTemp(0600, copy, name))
        return error;
    const auto failed = [&](int error) {
        (void)::unlinkat(m_dir.get(), name.constData(), 0); // created and locked here, so ours
        return error;
    };
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(m_temp.get(), buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(errno);
        if (n == 0)
            break;
        if (const int error = writeFully(copy.get(), buffer, n, at))
            return failed(error);
        at += n;
    }
    if (info.st_uid != ::geteuid() || info.st_gid != ::getegid())
        (void)::fchown(copy.get(), info.st_uid, info.st_gid);
    if (::fchmod(copy.get(), info.st_mode & 07777) != 0 || ::fsync(copy.get()) != 0)
        return failed(errno);
    // The copy is the file from now on.
    if (!m_unnamed && !m_tempName.isEmpty())
        (void)::unlinkat(m_dir.get(), m_tempName.constData(), 0);
    m_tempName = name;
    m_unnamed = false;
    m_temp = std::move(copy);
    return 0;
}

// A new entry only, never over one: a hard link where nothing is; without hard links an
// exclusive rename; without that either, a rename once the name was found free, both
// under the commit lock.
SafeWrite::Placed SafeWrite::commitExclusive(const QByteArray& name)
{
    const auto taken = [this] {
        fail(Outcome::NameTaken, QStringLiteral("the name is taken"));
        return Placed::Failed;
    };
    const auto failed = [this](const char* step, int error) {
        failErrno(step, error);
        return Placed::Failed;
    };
    int error = linkIn(name);
    if (error == 0) {
        if (!m_unnamed)
            (void)::unlinkat(m_dir.get(), m_tempName.constData(), 0);
        m_tempName.clear();
        return Placed::Done;
    }
    if (error == EEXIST)
        return taken();
    if (!linksUnsupported(error))
        return failed("link", error);
    if (m_unnamed)
        return Placed::NeedsName;
    error = limits().noExclusiveRename
        ? EINVAL
        : (::renameat2(m_dir.get(), m_tempName.constData(), m_dir.get(), name.constData(), RENAME_NOREPLACE) == 0 ? 0
                                                                                                                : errno);
    if (error == EEXIST)
        return taken();
    if (error != 0 && !exclusiveRenameUnsupported(error))
        return failed("rename", error);
    if (error != 0) {
        struct stat entry {};
        if (::fstatat(m_dir.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0)
            return taken();
        if (errno != ENOENT)
            return failed("the name cannot be examined", errno);
        if (::renameat(m_dir.get(), m_tempName.constData(), m_dir.get(), name.constData()) != 0)
            return failed("rename", errno);
    }
    m_tempName.clear();
    return Placed::Done;
}

// A rename replaces the entry at the name, whatever it is, and never follows it. An
// unnamed file gets a name of the writer's own for that step (locked already).
SafeWrite::Placed SafeWrite::commitReplacing(const QByteArray& name)
{
    for (int attempt = 0; m_unnamed && attempt < 100; ++attempt) {
        const QByteArray aside = freshTempName();
        const int error = linkIn(aside);
        if (error == 0) {
            m_tempName = aside;
            m_unnamed = false;
        } else if (linksUnsupported(error)) {
            return Placed::NeedsName;
        } else if (error != EEXIST) {
            failErrno("link", error);
            return Placed::Failed;
        }
    }
    if (m_unnamed) {
        fail(Outcome::Failed, QStringLiteral("no free temporary name"));
        return Placed::Failed;
    }
    if (::renameat(m_dir.get(), m_tempName.constData(), m_dir.get(), name.constData()) != 0) {
        failErrno("rename", errno);
        return Placed::Failed;
    }
    m_tempName.clear();
    return Placed::Done;
}

QIODevice* SafeWrite::device()
{
    if (!m_temp.isValid())
        return nullptr;
    // Kept until the writer ends: a failed write cancels the writer from inside it.
    if (!m_device) {
        m_device = std::make_unique<TempDevice>(*this);
        if (!m_device->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            m_device.reset();
    }
    return m_device.get();
}

bool SafeWrite::write(const char* data, qint64 size)
{
    if (!m_temp.isValid())
        return false;
    if (const int error = writeFully(m_temp.get(), data, size))
        return failErrno("write", error);
    return true;
}

bool SafeWrite::commit()
{
    if (!m_temp.isValid() || m_outcome != Outcome::Pending)
        return m_outcome == Outcome::Written;
    // A write by anyone but root clears the set-user and set-group bits: the mode once
    // more after the last byte.
    if (m_mode >= 0)
        (void)::fchmod(m_temp.get(), mode_t(m_mode));
    if (::fsync(m_temp.get()) != 0)
        return failErrno("sync", errno);
    const QByteArray name = encodeNativeName(m_name);
    for (bool hooked = false;;) {
        // The last look at the name and the rename, with no other writer's in between.
        CommitLock lock;
        if (!lock.take(m_dir.get(), limits().commitWaitMs))
            return fail(Outcome::Failed, QStringLiteral("another writer holds the folder"));
        if (!checkEntry(true))
            return false;
        if (!std::exchange(hooked, true))
            runHook(SafeWriteStep::BeforeRename);
        const Placed placed = m_exclusive ? commitExclusive(name) : commitReplacing(name);
        if (placed == Placed::Done)
            break;
        if (placed == Placed::Failed)
            return false;
        // The unnamed file cannot be given a name: it is copied into a named one, outside
        // the lock, and looked at once more.
        lock.release();
        if (const int error = copyToNamed())
            return failErrno("copy", error);
    }
    // The rename itself lasts only once the folder is on disk (a folder opened by path
    // only cannot be synced; the rename stands all the same).
    (void)::fsync(m_dir.get());
    // What a later save over this file checks: this folder, this file.
    const std::optional<FileIdentity> written = fileIdentity(m_temp.get());
    struct stat folder {};
    if (written && ::fstat(m_dir.get(), &folder) == 0) {
        if (!m_isDocument) {
            const QString realFolder = resolvedFolder(m_folder);
            m_origin.known = !realFolder.isEmpty();
            m_origin.filePath = joined(realFolder, m_name);
            m_origin.folderDevice = quint64(folder.st_dev);
            m_origin.folderInode = quint64(folder.st_ino);
        }
        m_origin.fileExists = true;
        m_origin.file = *written;
    } else if (!m_isDocument) {
        m_origin.known = false;
    }
    m_temp = UniqueFd();
    m_outcome = Outcome::Written;
    return true;
}

void SafeWrite::cancel()
{
    m_temp = UniqueFd();
    m_unnamed = false;
    if (m_dir.isValid() && !m_tempName.isEmpty())
        (void)::unlinkat(m_dir.get(), m_tempName.constData(), 0);
    m_tempName.clear();
}

bool writeFileSafely(const QString& path, const QByteArray& bytes, const char* writer, QString* error)
{
    SafeWrite out(path, writer);
    const bool ok = out.open() && out.write(bytes) && out.commit();
    if (!ok && error)
        *error = out.errorString();
    return ok;
}

bool publishFile(const QString& tempPath, const QString& target, const char* writer, QString* error)
{
    const auto refuse = [&](const QString& why) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("%1: not written: %2").arg(QLatin1String(writer), why);
        if (error)
            *error = why;
        return false;
    };
    const UniqueFd source = openRegularFile(tempPath);
    if (!source.isValid())
        return refuse(QStringLiteral("the file to hand over cannot be read"));
    SafeWrite out(target, writer);
    if (!out.open())
        return refuse(out.errorString());
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(source.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.cancel();
            return refuse(QStringLiteral("read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (n == 0)
            break;
        if (!out.write(buffer, n))
            return refuse(out.errorString());
    }
    return out.commit() || refuse(out.errorString());
}

} // namespace platform
