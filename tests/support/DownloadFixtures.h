#pragma once
// What the downloader tests serve and check: the five reference databases, a valid body of each,
// bodies that must never replace one, a folder nobody can write into (also as root),
// and a file-size limit that makes every write fail like a full disk.
#include "data/PXUserDefaults.h"
#include "data/ValidatedReplace.h"
#include "support/SectionFixture.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace downloadfixture {

// A reference database as the downloaders store it: its file name, its kind and the
// settings' path of its data file.
struct Database {
    const char* fileName;
    DataFileKind kind;
    QString (PXUserDefaults::*path)() const;
};
inline const Database kCheckListDb{"macchecklist.dat", DataFileKind::CheckList, &PXUserDefaults::checkListFilePath};
inline const Database kUserCheckListDb{"userchecklist.dat", DataFileKind::UserCheckList,
                                       &PXUserDefaults::userCheckListFilePath};
inline const Database kFontListDb{"fontchecklist.dat", DataFileKind::FontList, &PXUserDefaults::fontListFilePath};
inline const Database kFilterDb{"macfilterlist.dat", DataFileKind::Filter, &PXUserDefaults::filterFilePath};
inline const Database kPackageDb{"macpcklist.dat", DataFileKind::Package, &PXUserDefaults::packageFilePath};

// A small valid file of `kind` whose header "Version" is `version`.
inline QByteArray validBody(DataFileKind kind, const QString& version = QStringLiteral("20240102030405"))
{
    const QString header = QStringLiteral("#HEADER_START\n") + version + QStringLiteral("\n#HEADER_END\n");
    QString text;
    switch (kind) {
    case DataFileKind::CheckList:
        text = header + QStringLiteral("#CHECKLIST_START\n1\t회사\t제품\t1.0\tApp.app\tapp\t회사\t제품\t1000\t1\t-\t-\t-\t-\t-\t-\t-\n"
                                       "#CHECKLIST_END\n");
        break;
    case DataFileKind::UserCheckList:
        text = header + QStringLiteral("#CHECKLIST_START\n1\t회사\t제품\t1.0\tApp.app\tapp\t회사\t제품\t1000\t1\t-\t-\t-\t-\t0\t-\n"
                                       "#CHECKLIST_END\n");
        break;
    case DataFileKind::FontList:
        text = header + QStringLiteral("#CHECKLIST_START\n7\t폰트사\t나눔\t1\tF.ttf\tf.ttf\t폰트사\t나눔\t0\t1\t-\t-\t-\t-\t-\t-\t-\n"
                                       "#CHECKLIST_END\n");
        break;
    case DataFileKind::Filter:
        text = header + QStringLiteral("#SWLIST_START\nApple\tSafari\t17\tSafari.app\n#SWLIST_END\n");
        break;
    case DataFileKind::Package:
        text = header + QStringLiteral("#PACKAGE_START\n5\t회사\t묶음\t1\t-\t-\t-\t1\n#PACKAGE_END\n"
                                       "#SUB_START\n5\t기본\t100\t1\n#SUB_END\n");
        break;
    }
    return fixture::scrambleText(fixture::withCrLf(text));
}

inline QByteArray htmlPage()
{
    return QByteArrayLiteral("<!DOCTYPE html><html><head><title>Error</title></head><body>Not here</body></html>");
}

inline QByteArray randomBytes(int size = 4096, quint32 seed = 7)
{
    QByteArray out(size, Qt::Uninitialized);
    quint32 x = 2463534242u ^ seed;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x & 0xff);
    }
    return out;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names of the entries of `folder` starting with "." (temporary files left behind).
inline QStringList hiddenEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)
        .filter(QRegularExpression(QStringLiteral("^\\.")));
}

// Makes a folder refuse new files and renames for the life of the scope: the
// immutable flag when running as root (root ignores permissions), else mode 0555.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(QFile::encodeName(path))
    {
        if (::geteuid() == 0) {
            const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                m_flags = flags;
                flags |= FS_IMMUTABLE_FL;
                m_immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
            if (fd >= 0)
                ::close(fd);
            m_active = m_immutable;
        } else {
            m_active = ::chmod(m_path.constData(), 0555) == 0;
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_immutable) {
            const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
            if (fd >= 0) {
                ::ioctl(fd, FS_IOC_SETFLAGS, &m_flags);
                ::close(fd);
            }
        } else if (m_active) {
            ::chmod(m_path.constData(), 0755);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when this system offers neither way (the test then says so and skips).
    bool active() const { return m_active; }

private:
    QByteArray m_path;
    int m_flags = 0;
    bool m_immutable = false;
    bool m_active = false;
};

// Every write past `bytes` fails (EFBIG) for the life of the scope, like a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace downloadfixture
