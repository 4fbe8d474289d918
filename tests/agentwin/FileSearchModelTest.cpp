// The file search's pure parts: the pattern from the search text, what a pattern
// matches, the size text, the walk over a fixture tree and the export name.
#include "agent/windows/PXFileSearchModel.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/mount.h>

using namespace agent::filesearch;

namespace {

// Whether a search text (typed in any case) finds the file `name`.
bool finds(const QString& search, const QString& name)
{
    // Runs the whole chain: text to pattern, pattern to expression, expression against the
    // prepared name. Only the search text is lowered here, as searchName() takes care of the file
    // name. A pattern that does not compile counts as not found.
    const auto expression = getRegularExpressionFromSearchPattern(getPatternFromSearchString(search.toLower()));
    return expression && expression->match(searchName(name)).hasMatch();
}

// The piece of pattern expected for n question marks in a row: one character class with a repeat
// count, so two marks give the class followed by {2}.
QString cls(int n)
{
    return questionMarkClass() + QStringLiteral("{%1}").arg(n);
}

} // namespace

TEST(FileSearchPattern, BuildsThePatternPieceByPiece)
{
    // A text that does not begin with a star is anchored with "^", and one that does not end with
    // a star is anchored with "$"; "*" alone has neither. Each star becomes ".*", and neighbouring
    // question marks are merged into one counted class. Other characters are copied unescaped,
    // which is why "(" gives a pattern that cannot compile.
    const struct {
        const char* text;
        QString pattern;
    } cases[] = {
        {"abc", QStringLiteral("^abc$")},
        {"*.txt", QStringLiteral(".*.txt$")},
        {"a??", QStringLiteral("^a") + cls(2) + QStringLiteral("$")},
        {"abc*", QStringLiteral("^abc.*")},
        {"*", QStringLiteral(".*")},
        {"?", QStringLiteral("^") + cls(1) + QStringLiteral("$")},
        {"?*", QStringLiteral("^") + cls(1) + QStringLiteral(".*")},
        {"*a*b", QStringLiteral(".*a.*b$")},
        {"a?b", QStringLiteral("^a") + cls(1) + QStringLiteral("b$")},
        {"한글*", QStringLiteral("^한글.*")},
        {"(", QStringLiteral("^($")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getPatternFromSearchString(QString::fromUtf8(c.text)), c.pattern) << c.text;
}

TEST(FileSearchPattern, QuestionMarkIsExactlyTheListedCharacters)
{
    // Every listed punctuation mark, the blank, the ends of each range.
    const QString listed = QStringLiteral("`~!@#$%^&*()-_=+[{]}\\|;'\",<.>/? 0 9 a z 가 힣 ㄱ ㅎ ㅏ ㅣ 한");
    // The pattern for "?" is anchored at both ends, so each character is tested as a complete file
    // name of its own.
    for (QChar c : listed)
        EXPECT_TRUE(finds(QStringLiteral("?"), QString(c))) << QString(c).toStdString();
    // Not listed: the colon (a range ")-_" would take it in), other scripts, accents,
    // the jamo beyond the compatibility ranges, control characters.
    for (const QString& c : {QStringLiteral(":"), QStringLiteral("é"), QStringLiteral("漢"), QStringLiteral("ㆍ"),
                             QStringLiteral("\t"), QStringLiteral("ab")})
        EXPECT_FALSE(finds(QStringLiteral("?"), c)) << c.toStdString();
}

TEST(FileSearchPattern, MatchesAsTheSearchRulesSay)
{
    const struct {
        const char* search;
        const char* name;
        bool found;
    } cases[] = {
        {"*", "anything at all.txt", true},
        {"abc", "abc", true},
        {"abc", "xabc", false},
        {"abc", "abcd", false},
        {"ABC.TXT", "abc.txt", true},           // both sides lowered
        {"abc.txt", "ABC.TXT", true},
        {"a??", "abc", true},
        {"a??", "ab", false},
        {"a??", "abcd", false},
        {"*.txt", "notes.txt", true},
        {"*.txt", "notes.txt.bak", false},
        {"abc*", "abcdef", true},
        {"*보고서*", "2024 보고서 최종.hwp", true},
        {"a.b", "axb", true},                   // a typed metacharacter keeps its meaning
        {"(", "(", false},                      // does not compile: finds nothing
    };
    // The failure text shows both the search and the name, since several rows share one of the
    // two.
    for (const auto& c : cases)
        EXPECT_EQ(finds(QString::fromUtf8(c.search), QString::fromUtf8(c.name)), c.found) << c.search << " / " << c.name;
    // finds() answers false both for a pattern that does not compile and for one that does not
    // match. This line makes sure that the first is the case for "(".
    EXPECT_FALSE(getRegularExpressionFromSearchPattern(getPatternFromSearchString(QStringLiteral("("))).has_value());
}

TEST(FileSearchPattern, DecomposedNamesAreTestedPrecomposed)
{
    // In decomposed form each of the two syllables splits into three letters, so the name before
    // the dot grows from two characters to six.
    const QString decomposed = QStringLiteral("한글.txt").normalized(QString::NormalizationForm_D);
    // Without a real difference between the two forms the checks below would prove nothing.
    ASSERT_NE(decomposed, QStringLiteral("한글.txt"));
    EXPECT_TRUE(finds(QStringLiteral("한글.txt"), decomposed));
    // Two question marks stand for exactly two characters, so this matches only if the name was
    // composed again before the test.
    EXPECT_TRUE(finds(QStringLiteral("??.txt"), decomposed));
}

TEST(FileSearchSize, FormatsBytesInThousands)
{
    // The steps are thousands, not 1024. Exactly 1000 bytes already become 1.00KB, but 1000000
    // stays 1000.00KB and only the next byte moves it to MB. An unknown size gives an empty text,
    // unlike 0, and a size beyond the YB range gives "UC".
    const struct {
        std::optional<double> bytes;
        const char* text;
    } cases[] = {
        {std::nullopt, ""},
        {0, "0Byte"},
        {512, "512Byte"},
        {999, "999Byte"},
        {1000, "1.00KB"},
        {1500, "1.50KB"},
        {1000000, "1000.00KB"},
        {1000001, "1.00MB"},
        {2.5e9, "2.50GB"},
        {1e15 * 1.25, "1.25PB"},
        {1.5e24, "1.50YB"},
        {1.5e27, "UC"},
    };
    // An unknown size is shown as -1 in the failure text, as there is no value to print.
    for (const auto& c : cases)
        EXPECT_EQ(stringConvSize(c.bytes), QString::fromUtf8(c.text)) << (c.bytes ? *c.bytes : -1);
}

// ---- the walk ---------------------------------------------------------------------------

namespace {

// A folder tree in which each entry stands for one rule of the walk: hidden names, skipped
// folders, bundles, links and mount points, with ordinary files between them. Adding an entry that
// ends in .txt changes the exact list expected by the first walk test.
struct Tree {
    QTemporaryDir dir;
    QString root;
    Tree()
    {
        root = dir.path() + QStringLiteral("/vol");
        fixtures::writeFile(root + QStringLiteral("/a.txt"), 10);
        fixtures::writeFile(root + QStringLiteral("/B.TXT"), 20);
        fixtures::writeFile(root + QStringLiteral("/.hidden.txt"), 1);
        // Stored on disk in decomposed form, so that the walk has to compose the name before
        // matching it.
        fixtures::writeFile(root + QStringLiteral("/") + QStringLiteral("한글.txt").normalized(QString::NormalizationForm_D), 3);
        fixtures::writeFile(root + QStringLiteral("/dir/c.txt"), 30);
        fixtures::writeFile(root + QStringLiteral("/dir/.hid/d.txt"), 1);
        // The files in this folder and in DevLibs are ordinary and visible. Only the name of the
        // folder keeps them out of the result.
        fixtures::writeFile(root + QStringLiteral("/시스템/e.txt"), 1);
        fixtures::writeFile(root + QStringLiteral("/DevLibs/f.txt"), 1);
        // This file is what makes Foo.app a bundle, so inside.txt next to it is not listed, while
        // the same file in Bar.app is.
        fixtures::writeFile(root + QStringLiteral("/Foo.app/Contents/Info.plist"), 1);
        fixtures::writeFile(root + QStringLiteral("/Foo.app/inside.txt"), 1);
        fixtures::writeFile(root + QStringLiteral("/Bar.app/inside.txt"), 1); // no Info.plist: a plain folder
        fixtures::writeFile(root + QStringLiteral("/mnt/g.txt"), 1);
        fixtures::writeFile(root + QStringLiteral("/outside/h.txt"), 1);
        ::symlink(root.toUtf8().constData(), (root + QStringLiteral("/loop")).toUtf8().constData());
        ::symlink((root + QStringLiteral("/dir")).toUtf8().constData(), (root + QStringLiteral("/linkdir")).toUtf8().constData());
        ::symlink((root + QStringLiteral("/a.txt")).toUtf8().constData(), (root + QStringLiteral("/link.txt")).toUtf8().constData());
    }
};

// Runs a complete walk and joins its batches in the order they arrive; the batch sizes are
// recorded only when a list is passed. The text is not lowered here as it is in finds(), so
// callers have to pass lower case.
QStringList search(const QStringList& volumes, const QString& text, const QSet<QString>& excluded,
                   QList<qsizetype>* batches = nullptr)
{
    std::atomic<bool> stop{false};
    QStringList found;
    FileSearchWalk walk(volumes, getRegularExpressionFromSearchPattern(getPatternFromSearchString(text)), excluded, stop,
                        [&](const QStringList& batch) {
                            found += batch;
                            if (batches)
                                batches->append(batch.size());
                        });
    // The stop flag is never raised, so the walk has to report that it reached the end.
    EXPECT_TRUE(walk.run());
    return found;
}

QStringList relative(const QString& root, const QStringList& paths)
{
    QStringList out;
    // Cuts off the root and the slash after it, hence the extra 1. Names are composed so that they
    // compare equal to the literals in the tests, whatever form the disk holds.
    for (const QString& p : paths)
        out << p.mid(root.size() + 1).normalized(QString::NormalizationForm_C);
    return out;
}

} // namespace

TEST(FileSearchWalk, ListsMatchesWithoutLinksHiddenEntriesBundlesOrExcludedFolders)
{
    Tree t;
    // B.TXT is found because names are lowered for matching, but it is listed as written. Capitals
    // sort before small letters and Korean after both, and the files of a folder appear at the
    // place of that folder.
    const QStringList found = relative(t.root, search({t.root}, QStringLiteral("*.txt"), excludedFolders({t.root + QStringLiteral("/mnt")})));
    // Sorted by name in each folder; the link itself is listed by name, never followed.
    EXPECT_EQ(found, (QStringList{QStringLiteral("B.TXT"), QStringLiteral("Bar.app/inside.txt"), QStringLiteral("a.txt"),
                                  QStringLiteral("dir/c.txt"), QStringLiteral("link.txt"), QStringLiteral("outside/h.txt"),
                                  QStringLiteral("한글.txt")}));

    // Folders that are not entered are still listed themselves.
    const QStringList all = relative(t.root, search({t.root}, QStringLiteral("*"), excludedFolders({t.root + QStringLiteral("/mnt")})));
    for (const char* name : {"시스템", "DevLibs", "Foo.app", "mnt", "loop", "linkdir"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(name))) << name;
    // One entry from inside each of those places; finding any of them would mean that the walk had
    // entered it.
    for (const char* name : {"시스템/e.txt", "DevLibs/f.txt", "Foo.app/Contents", "mnt/g.txt", "loop/a.txt", "linkdir/c.txt"})
        EXPECT_FALSE(all.contains(QString::fromUtf8(name))) << name;
    // A hidden entry shows up either as "/." within the path or as a dot at its very start,
    // because relative() has removed the leading slash.
    EXPECT_FALSE(std::any_of(all.begin(), all.end(), [](const QString& p) { return p.contains(QLatin1String("/.")) || p.startsWith(QLatin1Char('.')); }));
}

TEST(FileSearchWalk, HandsMatchesOverInBatchesOf25PerVolume)
{
    QTemporaryDir dir;
    const QString v1 = dir.path() + QStringLiteral("/one"), v2 = dir.path() + QStringLiteral("/two");
    // The 60 files fill two batches of 25 and leave 10.
    for (int i = 0; i < 60; ++i)
        fixtures::writeFile(QStringLiteral("%1/f%2.dat").arg(v1).arg(i, 3, 10, QLatin1Char('0')), 1);
    for (int i = 0; i < 7; ++i)
        fixtures::writeFile(QStringLiteral("%1/g%2.dat").arg(v2).arg(i), 1);
    QList<qsizetype> batches;
    const QStringList found = search({v1, v2}, QStringLiteral("*.dat"), {}, &batches);
    EXPECT_EQ(found.size(), 67);
    // The last 10 of the first volume are handed over before the second begins. They are not
    // filled up with its 7 files, which would have given 17.
    EXPECT_EQ(batches, (QList<qsizetype>{25, 25, 10, 7}));
}

TEST(FileSearchWalk, StopsAtTheNextEntry)
{
    QTemporaryDir dir;
    for (int i = 0; i < 200; ++i)
        fixtures::writeFile(QStringLiteral("%1/v/f%2").arg(dir.path()).arg(i, 3, 10, QLatin1Char('0')), 1);
    std::atomic<bool> stop{false};
    qsizetype got = 0;
    // The same folder is passed twice, so a stop that ended only the current volume would show up
    // as more than 25 matches.
    FileSearchWalk walk({dir.path() + QStringLiteral("/v"), dir.path() + QStringLiteral("/v")},
                        getRegularExpressionFromSearchPattern(QStringLiteral(".*")), {}, stop,
                        [&](const QStringList& batch) {
                            got += batch.size();
                            // Raised while the first batch is being handed over, with 175 files of
                            // the first volume still to come.
                            stop = true;
                        });
    EXPECT_FALSE(walk.run());
    EXPECT_EQ(got, 25); // the stop came with the first batch: nothing after it
}

TEST(FileSearchWalk, ExcludesProcSysAndOtherMountPointsButNotTheVolumeItself)
{
    // "/" is left out of the result, the slash at the end of "/media/usb/" is dropped so that it
    // equals the path the walk builds, and /proc and /sys are added although they were not passed.
    const QSet<QString> excluded = excludedFolders({QStringLiteral("/"), QStringLiteral("/media/usb/"), QStringLiteral("/home")});
    EXPECT_EQ(excluded, (QSet<QString>{QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/media/usb"),
                                       QStringLiteral("/home")}));
    // A volume that is itself in the excluded set is still walked when ticked.
    Tree t;
    // The same folder is both the start and an excluded entry. The exclusion applies to folders
    // met on the way, not to the one the walk starts from.
    EXPECT_TRUE(search({t.root + QStringLiteral("/mnt")}, QStringLiteral("g.txt"), excludedFolders({t.root + QStringLiteral("/mnt")})).size() == 1);
}

TEST(FileSearchWalk, DoesNotDescendIntoAMountedFileSystem)
{
    Tree t;
    const QString mountPoint = t.root + QStringLiteral("/realmount");
    fixtures::makeDirs(mountPoint);
    // Mounting needs privileges that a normal test run does not have, so a refusal skips the test
    // instead of failing it.
    if (::mount("scrutor-test", mountPoint.toUtf8().constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a file system here (needs privileges)";
    // Takes the mount away on every way out of the test. It is declared after the tree and so
    // destroyed before it, which lets the temporary folder be deleted without the mount in it.
    // MNT_DETACH works even while something still uses the mount.
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{mountPoint.toUtf8()};
    // Written after mounting, so the file lies in the mounted file system and not in the folder
    // beneath it.
    fixtures::writeFile(mountPoint + QStringLiteral("/inside.txt"), 1);
    // Not in the excluded list: the kernel's word is enough.
    const QStringList found = relative(t.root, search({t.root}, QStringLiteral("*"), excludedFolders({})));
    EXPECT_TRUE(found.contains(QStringLiteral("realmount")));
    // The mount point is listed like other folders that are not entered, but nothing inside it is.
    EXPECT_FALSE(found.contains(QStringLiteral("realmount/inside.txt")));
    // Ticked as a volume of its own, it is walked.
    EXPECT_EQ(search({mountPoint}, QStringLiteral("inside.txt"), excludedFolders({mountPoint})).size(), 1);
}

// ---- export name -------------------------------------------------------------

TEST(FileSearchExport, RowsHoldNameSizeTextAndPathAsTheyStand)
{
    const QList<QStringList> rows = exportRows(
        {QStringLiteral("/Volumes/자료/a&b <1>.txt"), QStringLiteral("/home/x/%41.txt"), QStringLiteral("/gone")},
        [](const QString& p) -> std::optional<qint64> {
            // No value stands for a file whose size cannot be read. Its row is kept with an empty
            // size cell, while the known size 0 of the second path gives 0Byte.
            if (p == QLatin1String("/gone"))
                return std::nullopt;
            return p.contains(QLatin1Char('&')) ? 1500 : 0;
        });
    // The rows hold plain text: "&" and "<" are not escaped yet and "%41" is not decoded. The name
    // is what follows the last slash.
    EXPECT_EQ(rows, (QList<QStringList>{{"a&b <1>.txt", "1.50KB", "/Volumes/자료/a&b <1>.txt"},
                                        {"%41.txt", "0Byte", "/home/x/%41.txt"},
                                        {"gone", "", "/gone"}}));
    // The headers have to stay in the order of the cells in each row: name, size, location.
    EXPECT_EQ(exportHeaders(), (QStringList{"파일명", "크기", "위치"}));
}
