#include "platform/SafeWrite.h"

#include "platform/Log.h"
#include "platform/NativeName.h"

#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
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

// Leftovers are files of the writer's pattern older than this process: a writer still
// at work in another process keeps touching its file.
const struct timespec g_processStart = [] {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

QMutex g_sweptMutex;
QSet<QPair<quint64, quint64>> g_swept; // folders (device, inode) looked through already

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

// ".<name>.<random>.tmp", the random part in base 36 (at most 13 digits for 64 bits).
bool isTempName(std::string_view name)
{
    constexpr std::string_view suffix = ".tmp";
    if (name.size() < 2 + suffix.size() + 2 || name.front() != '.' || !name.ends_with(suffix))
        return false;
    const std::string_view body = name.substr(1, name.size() - 1 - suffix.size());
    const std::size_t dot = body.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string_view random = body.substr(dot + 1);
    if (random.empty() || random.size() > 13)
        return false;
    for (const char c : random) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

bool olderThanProcess(const struct timespec& t)
{
    return t.tv_sec < g_processStart.tv_sec
        || (t.tv_sec == g_processStart.tv_sec && t.tv_nsec < g_processStart.tv_nsec);
}

// Removes the temporary files a killed writer left in the folder, once per folder and
// process: files of the writer's own pattern, alone (one link), older than this process.
void sweepLeftovers(int dirFd)
{
    struct stat folder {};
    if (::fstat(dirFd, &folder) != 0)
        return;
    {
        QMutexLocker lock(&g_sweptMutex);
        const QPair<quint64, quint64> key(quint64(folder.st_dev), quint64(folder.st_ino));
        if (g_swept.contains(key))
            return;
        g_swept.insert(key);
    }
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
        if (isTempName(e->d_name))
            names.emplace_back(e->d_name);
    }
    ::closedir(listing);
    for (const QByteArray& name : names) {
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_nlink == 1 && olderThanProcess(st.st_mtim))
            (void)::unlinkat(dirFd, name.constData(), 0);
    }
}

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
    if (!checkEntry(false))
        return false;

    sweepLeftovers(m_dir.get());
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
    return '.' + encodeNativeName(m_name).left(120) + '.'
        + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
}

bool SafeWrite::createTemp()
{
    const int createMode = m_fixedMode >= 0 ? m_fixedMode : 0666;
    // Unnamed until the commit: a writer killed before it leaves nothing behind.
    if (!limits().noUnnamedFiles) {
        m_temp = UniqueFd(::openat(m_dir.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, createMode));
        if (m_temp.isValid()) {
            m_unnamed = true;
            return true;
        }
    }
    // A fresh name of our own: created, never opened through whatever may be there.
    for (int attempt = 0; attempt < 100 && !m_temp.isValid(); ++attempt) {
        m_tempName = freshTempName();
        m_temp = UniqueFd(::openat(m_dir.get(), m_tempName.constData(),
                                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, createMode));
        if (!m_temp.isValid() && errno != EEXIST) {
            const int error = errno;
            m_tempName.clear();
            return failErrno("no temporary file", error);
        }
    }
    if (!m_temp.isValid()) {
        m_tempName.clear();
        return fail(Outcome::Failed, QStringLiteral("no free temporary name"));
    }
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
    // without it the file is linked in as where there are no hard links (copied).
    if (::linkat(m_temp.get(), "", m_dir.get(), name.constData(), AT_EMPTY_PATH) == 0)
        return 0;
    return errno == ENOENT ? EOPNOTSUPP : errno;
}

int SafeWrite::copyIn(const QByteArray& name)
{
    struct stat info {};
    if (::fstat(m_temp.get(), &info) != 0)
        return errno;
    UniqueFd copy(::openat(m_dir.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                           0600));
    if (!copy.isValid())
        return errno;
    const auto failed = [&](int error) {
        copy = UniqueFd();
        (void)::unlinkat(m_dir.get(), name.constData(), 0); // created here, so ours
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
    // The copy is the file from now on (what the commit records).
    if (!m_unnamed)
        (void)::unlinkat(m_dir.get(), m_tempName.constData(), 0);
    m_tempName = name;
    m_unnamed = false;
    m_temp = std::move(copy);
    return 0;
}

// A new entry only, never over one: a hard link where nothing is; without hard links
// an exclusive rename, else a copy created exclusively.
bool SafeWrite::commitExclusive(const QByteArray& name)
{
    int error = linkIn(name);
    if (error == 0) {
        if (!m_unnamed)
            (void)::unlinkat(m_dir.get(), m_tempName.constData(), 0);
        m_tempName.clear();
        return true;
    }
    if (error == EEXIST)
        return fail(Outcome::NameTaken, QStringLiteral("the name is taken"));
    if (!linksUnsupported(error))
        return failErrno("link", error);
    if (!m_unnamed) {
        error = limits().noExclusiveRename
            ? EINVAL
            : (::renameat2(m_dir.get(), m_tempName.constData(), m_dir.get(), name.constData(), RENAME_NOREPLACE) == 0
                   ? 0
                   : errno);
        if (error == 0) {
            m_tempName.clear();
            return true;
        }
        if (error == EEXIST)
            return fail(Outcome::NameTaken, QStringLiteral("the name is taken"));
        if (!exclusiveRenameUnsupported(error))
            return failErrno("rename", error);
    }
    error = copyIn(name);
    if (error == EEXIST)
        return fail(Outcome::NameTaken, QStringLiteral("the name is taken"));
    if (error != 0)
        return failErrno("copy", error);
    m_tempName.clear();
    return true;
}

// A rename replaces the entry at the name, whatever it is, and never follows it. An
// unnamed file gets a name of the writer's pattern for that step.
bool SafeWrite::commitReplacing(const QByteArray& name)
{
    for (int attempt = 0; m_unnamed && attempt < 100; ++attempt) {
        const QByteArray aside = freshTempName();
        int error = linkIn(aside);
        if (error == 0) {
            m_tempName = aside;
            m_unnamed = false;
        } else if (linksUnsupported(error)) {
            error = copyIn(aside);
        }
        if (error != 0 && error != EEXIST)
            return failErrno("link", error);
    }
    if (m_unnamed)
        return fail(Outcome::Failed, QStringLiteral("no free temporary name"));
    if (::renameat(m_dir.get(), m_tempName.constData(), m_dir.get(), name.constData()) != 0)
        return failErrno("rename", errno);
    m_tempName.clear();
    return true;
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

QString SafeWrite::tempPath() const
{
    if (!m_temp.isValid())
        return QString();
    if (m_unnamed)
        return QStringLiteral("/proc/self/fd/%1").arg(m_temp.get());
    return m_tempName.isEmpty() ? QString() : joined(m_folder, decodeNativeName(m_tempName));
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
    if (!checkEntry(true))
        return false;
    runHook(SafeWriteStep::BeforeRename);
    const QByteArray name = encodeNativeName(m_name);
    if (!(m_exclusive ? commitExclusive(name) : commitReplacing(name)))
        return false;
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
