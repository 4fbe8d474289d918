// No writer replaces, truncates or waits on something that is not a regular file: a
// FIFO, a socket, a character device (made here, never the system's own nodes) and a
// link to each are refused, logged without their path, and left exactly as they were.
// A link to a regular file is replaced by the new file, never written through; a
// replaced file keeps its mode and, for root, its owner.
#include "data/FileFilter.h"
#include "data/HistoryLogger.h"
#include "data/HtmlExport.h"
#include "data/Logger.h"
#include "data/ValidatedReplace.h"
#include "platform/Log.h"
#include "platform/SettingsDomain.h"
#include "platform/WriteTarget.h"
#include "SampleFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A valid filter list, the body a download would bring.
QByteArray filterBody(const QString& folder)
{
    FileFilter filter;
    filter.m_pHeader.add(QStringLiteral("1"), QStringLiteral("\t"));
    filter.m_pSWList.add(QStringList{"Maker", "Tool", "1.0", "Tool.app"});
    const QString path = folder + QStringLiteral("/filter-body.dat");
    EXPECT_TRUE(filter.saveAsFileName(path, true));
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each writer at work on `path`; false when it answered that it did not write. The
// logs answer nothing; for them only the node itself and the log line speak.
struct Writer {
    const char* name;
    std::function<bool(const QString& path)> write;
};

std::vector<Writer> writers(const QString& folder)
{
    const QByteArray body = filterBody(folder);
    return {
        {"data file",
         [folder](const QString& path) {
             SampleFile file(folder);
             file.m_pList.add(QStringList{"a", "1", "-"});
             return file.saveAsFileName(path, true);
         }},
        {"export",
         [](const QString& path) {
             QString error;
             const bool ok = HtmlExport::sheet(QStringLiteral("목록"), {QStringLiteral("A")}, {{QStringLiteral("1")}}, 1)
                                 .save(path, &error);
             EXPECT_TRUE(ok || !error.isEmpty());
             return ok;
         }},
        {"settings", [](const QString& path) {
             return platform::SettingsDomain(QStringLiteral("fifo.test"), path).setValue(QStringLiteral("k"), 1);
         }},
        {"reference database",
         [body](const QString& path) { return replaceDataFileValidated(path, body, DataFileKind::Filter); }},
        {"inspection log",
         [](const QString& path) {
             Logger back(path); // reading it back waits on nothing either
             Logger log;
             log.setFilePath(path);
             log.startInspect();
             log.appendFilePath(QStringLiteral("/Applications/One.app"));
             log.finishInspect();
             return false;
         }},
        {"history log",
         [](const QString& path) {
             HistoryLogger history;
             history.setFilePath(path);
             history.append(QStringLiteral("line"));
             return false;
         }},
    };
}

// Where a writer given `folder` writes: the settings domain keeps its file under a
// name of its own in the folder given, the others write the path they are given.
QString targetOf(const Writer& w, const QString& folder)
{
    if (QLatin1String(w.name) == QLatin1String("settings"))
        return platform::SettingsDomain(QStringLiteral("fifo.test"), folder).filePath();
    return folder + QStringLiteral("/t");
}

enum class Kind { Fifo, Socket, Device };

bool make(Kind kind, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case Kind::Fifo:
        return ::mkfifo(native.constData(), 0644) == 0;
    case Kind::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (fd < 0 || std::size_t(native.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }
    case Kind::Device:
        // The numbers of the null device, on a node of our own in the test's folder.
        return ::mknod(native.constData(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    }
    return false;
}

struct Node {
    mode_t mode = 0;
    ino_t inode = 0;
    dev_t rdev = 0;
    off_t size = 0;
    bool operator==(const Node&) const = default;
};

std::optional<Node> nodeAt(const QString& path, bool follow)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if ((follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        return std::nullopt;
    return Node{st.st_mode, st.st_ino, st.st_rdev, S_ISREG(st.st_mode) ? st.st_size : 0};
}

} // namespace

TEST(WriteTarget, NoWriterReplacesADeviceAFifoOrASocket)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool root = ::geteuid() == 0;
    int made = 0;
    for (const Writer& w : writers(dir.path())) {
        for (const Kind kind : {Kind::Fifo, Kind::Socket, Kind::Device}) {
            if (kind == Kind::Device && !root)
                continue; // only root may make a device node
            for (const bool throughLink : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1, kind %2%3").arg(QLatin1String(w.name)).arg(int(kind))
                                 .arg(throughLink ? QStringLiteral(", through a link") : QString()).toStdString());
                const QString folder = dir.filePath(QStringLiteral("case%1").arg(made++));
                ASSERT_TRUE(QDir().mkpath(folder));
                // Short names: a socket's path must fit its address.
                const QString path = targetOf(w, folder);
                const QString node = throughLink ? folder + QStringLiteral("/n") : path;
                ASSERT_TRUE(make(kind, node)) << std::strerror(errno);
                if (throughLink)
                    ASSERT_EQ(::symlink(QFile::encodeName(node).constData(), QFile::encodeName(path).constData()), 0);
                const std::optional<Node> before = nodeAt(node, false);
                const std::optional<Node> link = nodeAt(path, false);

                platform::LogCapture log;
                EXPECT_FALSE(w.write(w.name == QLatin1String("settings") ? folder : path));
                EXPECT_EQ(nodeAt(node, false), before);
                EXPECT_EQ(nodeAt(path, false), link) << "the link itself stays";
                EXPECT_TRUE(log.contains(QStringLiteral("the target is not a regular file")));
                for (const QString& line : log.messages())
                    EXPECT_FALSE(line.contains(folder)) << line.toStdString();
                // Nothing was left beside it either.
                EXPECT_LE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
                          throughLink ? 3 : 2);
            }
        }
    }
    if (!root)
        GTEST_SKIP() << "device nodes need root; FIFOs and sockets were checked";
}

TEST(WriteTarget, ALinkAtTheNameIsReplacedNeverWrittenThrough)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Writer& w : writers(dir.path())) {
        const QString name = QLatin1String(w.name);
        if (name.contains(QLatin1String("log")))
            continue; // the inspection log is made anew each run; the history log only grows
        SCOPED_TRACE(w.name);
        const QString folder = dir.filePath(QStringLiteral("link-") + name.left(4));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/real")));
        const QString path = targetOf(w, folder);
        const QString real = folder + QStringLiteral("/real/target");
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(path).constData()), 0);
        EXPECT_TRUE(w.write(name == QLatin1String("settings") ? folder : path));
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << "the link itself was replaced";
        EXPECT_GT(QFileInfo(path).size(), 0);
        EXPECT_EQ(QFileInfo(real).size(), 3) << "what the link led to is left as it was";
    }
}

TEST(WriteTarget, AReplacedFileKeepsItsModeAndOwner)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool root = ::geteuid() == 0;
    for (const Writer& w : writers(dir.path())) {
        const QString name = QLatin1String(w.name);
        if (name == QLatin1String("history log"))
            continue; // it is only appended to
        SCOPED_TRACE(w.name);
        const QString folder = dir.filePath(QStringLiteral("mode-") + name.left(4));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = targetOf(w, folder);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        // The settings domain's own file is private; 0600 is kept as any other mode.
        const mode_t mode = name == QLatin1String("settings") ? 0600 : 0640;
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        if (root)
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4242, 4343), 0);
        const bool wrote = w.write(name == QLatin1String("settings") ? folder : path);
        EXPECT_TRUE(wrote || name == QLatin1String("inspection log"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_NE(st.st_size, 3) << "the file was replaced";
        EXPECT_EQ(st.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(st.st_uid, 4242u);
            EXPECT_EQ(st.st_gid, 4343u);
        }
    }
    if (!root)
        GTEST_SKIP() << "only root can give a file to another user; the modes were checked";
}
