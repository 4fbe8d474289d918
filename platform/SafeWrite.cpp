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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QMutex g_hookMutex;
SafeWriteHook g_hook;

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

} // namespace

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
    origin.fileDevice = quint64(file.st_dev);
    origin.fileInode = quint64(file.st_ino);
    origin.known = true;
    return origin;
}

void setSafeWriteHook(SafeWriteHook hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_hook = std::move(hook);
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
        if (m_origin.viaLink
            && (!exists || quint64(entry.st_dev) != m_origin.fileDevice || quint64(entry.st_ino) != m_origin.fileInode))
            return fail(Outcome::NotTheSame, QStringLiteral("the file the link led to is no longer there"));
    }
    if (!beforeRename && exists && S_ISREG(entry.st_mode) && m_temp.isValid()) {
        // The new file takes the old one's owner and group as far as this process may
        // set them, and its mode again (a change of owner may clear it).
        struct stat mine {};
        if (::fstat(m_temp.get(), &mine) == 0 && (mine.st_uid != entry.st_uid || mine.st_gid != entry.st_gid)) {
            if (::fchown(m_temp.get(), entry.st_uid, entry.st_gid) != 0 && mine.st_gid != entry.st_gid)
                (void)::fchown(m_temp.get(), uid_t(-1), entry.st_gid);
        }
        if (m_fixedMode < 0)
            (void)::fchmod(m_temp.get(), entry.st_mode & 07777);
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
            || ::stat(link.constData(), &target) != 0 || quint64(target.st_dev) != m_origin.fileDevice
            || quint64(target.st_ino) != m_origin.fileInode)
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

    // A fresh name of our own: created, never opened through whatever may be there.
    const QByteArray base = encodeNativeName(m_name).left(120);
    const int createMode = m_fixedMode >= 0 ? m_fixedMode : 0666;
    for (int attempt = 0; attempt < 100 && !m_temp.isValid(); ++attempt) {
        m_tempName = '.' + base + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        m_temp = UniqueFd(::openat(m_dir.get(), m_tempName.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, createMode));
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
    // Owner and mode before the first byte: a private file is never readable by others.
    if (!checkEntry(false))
        return false;
    if (m_fixedMode >= 0 && ::fchmod(m_temp.get(), mode_t(m_fixedMode)) != 0)
        return failErrno("mode not set", errno);
    runHook(SafeWriteStep::TempCreated);
    return true;
}

QIODevice* SafeWrite::device()
{
    if (!m_temp.isValid())
        return nullptr;
    if (!m_device) {
        m_device = std::make_unique<QFile>();
        if (!m_device->open(m_temp.get(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            m_device.reset();
    }
    return m_device.get();
}

QString SafeWrite::tempPath() const
{
    return m_tempName.isEmpty() ? QString() : joined(m_folder, decodeNativeName(m_tempName));
}

bool SafeWrite::write(const char* data, qint64 size)
{
    if (!m_temp.isValid())
        return false;
    while (size > 0) {
        const ssize_t n = ::write(m_temp.get(), data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            // A short write leaves no error behind; it is a write error all the same.
            return failErrno("write", n < 0 ? errno : ENOSPC);
        data += n;
        size -= n;
    }
    return true;
}

bool SafeWrite::commit()
{
    if (!m_temp.isValid() || m_outcome != Outcome::Pending)
        return m_outcome == Outcome::Written;
    if (m_device && m_device->error() != QFileDevice::NoError)
        return fail(Outcome::Failed, QStringLiteral("write: %1").arg(m_device->errorString()));
    if (::fsync(m_temp.get()) != 0)
        return failErrno("sync", errno);
    if (!checkEntry(true))
        return false;
    runHook(SafeWriteStep::BeforeRename);
    const QByteArray name = encodeNativeName(m_name);
    if (m_exclusive) {
        // A link is made only where nothing is: the name is never taken from anyone.
        if (::linkat(m_dir.get(), m_tempName.constData(), m_dir.get(), name.constData(), 0) != 0)
            return errno == EEXIST ? fail(Outcome::NameTaken, QStringLiteral("the name is taken"))
                                   : failErrno("link", errno);
        (void)::unlinkat(m_dir.get(), m_tempName.constData(), 0);
    } else if (::renameat(m_dir.get(), m_tempName.constData(), m_dir.get(), name.constData()) != 0) {
        return failErrno("rename", errno);
    }
    m_tempName.clear();
    // The rename itself lasts only once the folder is on disk (a folder opened by path
    // only cannot be synced; the rename stands all the same).
    (void)::fsync(m_dir.get());
    // What a later save over this file checks: this folder, this file.
    struct stat written {};
    struct stat folder {};
    if (::fstat(m_temp.get(), &written) == 0 && ::fstat(m_dir.get(), &folder) == 0) {
        if (!m_isDocument) {
            const QString realFolder = resolvedFolder(m_folder);
            m_origin.known = !realFolder.isEmpty();
            m_origin.filePath = joined(realFolder, m_name);
            m_origin.folderDevice = quint64(folder.st_dev);
            m_origin.folderInode = quint64(folder.st_ino);
        }
        m_origin.fileExists = true;
        m_origin.fileDevice = quint64(written.st_dev);
        m_origin.fileInode = quint64(written.st_ino);
    } else if (!m_isDocument) {
        m_origin.known = false;
    }
    m_device.reset();
    m_temp = UniqueFd();
    m_outcome = Outcome::Written;
    return true;
}

void SafeWrite::cancel()
{
    m_device.reset();
    m_temp = UniqueFd();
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
