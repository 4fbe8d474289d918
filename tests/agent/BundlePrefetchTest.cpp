// The read-ahead of bundles: results in item order whatever the number of workers, the
// digest only where asked for, and an early end (a stopped run) that joins its workers.
#include "agent/BundlePrefetch.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// Each bundle carries its index in every name, so a result shows which item it came from: i = 12
// gives B12.app, executable E12 and version 12.0.
QList<platform::MetadataItem> makeBundles(const QString& root, int count)
{
    QList<fixtures::PlistSpec> plists;
    QList<platform::MetadataItem> items;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/B%2.app").arg(root).arg(i);
        plists.append({path + "/Contents/Info.plist", i % 2 == 0,
                       QStringLiteral("{'CFBundleExecutable': 'E%1', 'CFBundleShortVersionString': '%1.0'}").arg(i)});
        platform::MetadataItem item;
        item.path = path;
        item.name = QStringLiteral("B%1.app").arg(i);
        items << item;
    }
    fixtures::writePlists(plists);
    return items;
}

} // namespace

TEST(BundlePrefetch, ResultsComeInItemOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<platform::MetadataItem> items = makeBundles(dir.path(), 60);
    // The pairs cover one worker with a window of one, a window larger than the 60 items, and more
    // workers than the window has places.
    struct Case {
        int threads;
        int window;
    } cases[] = {{1, 1}, {3, 2}, {4, 256}, {8, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " workers, window " << c.window);
        // The digest callback may run on several workers at once, hence the atomic; a fresh
        // counter per case keeps the totals apart.
        std::atomic<int> digests{0};
        BundlePrefetch prefetch(
            items, [](const platform::BundleInfo& b) { return b.shortVersion().value_or(QString()).startsWith('1'); },
            [&](const QString& path, const platform::BundleInfo&) {
                ++digests;
                return std::optional<QString>(QStringLiteral("digest of ") + path);
            },
            c.threads, c.window);
        for (int i = 0; i < items.size(); ++i) {
            BundlePrefetch::Result r = prefetch.take(i);
            EXPECT_EQ(r.bundle.executableName(), QStringLiteral("E%1").arg(i));
            // The version is the index followed by ".0", so the index as text starts with '1'
            // exactly when the filter above accepts the bundle.
            const bool asked = QString::number(i).startsWith('1');
            ASSERT_EQ(r.digest.has_value(), asked) << i;
            if (asked)
                EXPECT_EQ(*r.digest, QStringLiteral("digest of ") + items.at(i).path);
        }
        // The total also shows that no digest was computed twice, which the results alone would
        // not reveal.
        EXPECT_EQ(digests.load(), 11); // 1 and 10..19
    }
}

TEST(BundlePrefetch, EndingEarlyJoinsTheWorkers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<platform::MetadataItem> items = makeBundles(dir.path(), 40);
    // Declared outside the block so that it outlives the workers and is read after the destructor
    // has run.
    std::atomic<int> read{0};
    {
        BundlePrefetch prefetch(
            items, [&](const platform::BundleInfo&) { ++read; return false; },
            [](const QString&, const platform::BundleInfo&) { return std::optional<QString>(); }, 4, 3);
        prefetch.take(0);
        prefetch.take(1);
    } // destroyed half-way, as a stopped run does
    // The window kept the workers close to the consumer.
    EXPECT_GE(read.load(), 2);
    // Two results taken, a window of three and four workers with one bundle each in hand make at
    // most 9 reads of the 40 bundles.
    EXPECT_LE(read.load(), 2 + 3 + 4);
}
