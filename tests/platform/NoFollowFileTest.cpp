#include "platform/NoFollowFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using platform::readWhole;
using platform::UniqueFd;

// A file over the limit is refused by its size, before a byte of it is read; what has
// no size (a pipe) is refused once it has given one byte more than the limit.
TEST(ReadWhole, RefusesAFileOverTheLimitBeforeReadingIt)
{
    constexpr qint64 kLimit = 1000;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        qint64 size;
        bool read;
        qint64 offsetAfter; // bytes taken from the file
    };
    const Case cases[] = {
        {"empty", 0, true, 0},
        {"at the limit", kLimit, true, kLimit},
        {"one byte over", kLimit + 1, false, 0},
        {"far over", 64 * 1024 * 1024, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(c.size)); // sparse: only the size matters
        f.close();
        const UniqueFd fd = platform::openRegularFile(path);
        ASSERT_TRUE(fd.isValid());
        const std::optional<QByteArray> bytes = readWhole(fd.get(), kLimit);
        EXPECT_EQ(bool(bytes), c.read);
        if (bytes)
            EXPECT_EQ(bytes->size(), c.size);
        EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), c.offsetAfter);
    }

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const UniqueFd in(ends[0]);
    UniqueFd out(ends[1]);
    const QByteArray over(kLimit + 1, 'x');
    ASSERT_EQ(::write(out.get(), over.constData(), size_t(over.size())), over.size());
    out = UniqueFd();
    EXPECT_FALSE(readWhole(in.get(), kLimit));
}
