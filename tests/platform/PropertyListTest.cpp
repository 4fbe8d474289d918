/*
 * Checks how property lists are read as text values, and how bundle information is read on top of
 * them, using files generated in a temporary folder for each test. The fixtures take list content
 * as Python expressions plus a flag that selects the binary format. Refusals show up as empty
 * optionals, both for a whole file and for a single key, while a BundleInfo reports them through
 * hasInfo() and its accessors. The refusal tests also read a good sample, so that a refusal can be
 * put down to the one thing changed.
 */
#include "platform/PropertyList.h"

#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::BundleInfo;
using platform::PropertyList;

namespace {

// Each entry serves as trace label and as part of a path, and the bundle test picks the format by
// comparing with "binary", so a renamed entry must be changed in those places too.
const char* kKinds[] = {"xml", "binary"};

// The added quotes keep a present but empty string apart from an absent one in failure messages.
std::string show(const std::optional<QString>& v)
{
    return v ? "\"" + v->toStdString() + "\"" : std::string("(absent)");
}

} // namespace

TEST(PropertyList, EveryScalarAsTextInBothFormats)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString value = QStringLiteral(
        "{'S': 'Alpha \\u00a9\\tTab\\nLine', 'Ko': '\\ud55c\\uae00', 'E': '', 'V': '1.2.3',"
        " 'I': 42, 'N': -7, 'Zero': 0, 'Big': 2**64 - 1, 'Max': 2**63 - 1, 'Min': -2**63,"
        " 'R': 1.5, 'R2': 0.1, 'R3': 2.0, 'T': True, 'F': False,"
        " 'D': datetime.datetime(2020, 1, 2, 3, 4, 5), 'B': b'xy', 'A': ['a'], 'Dict': {'k': 'v'}}");
    fixtures::writePlists({{dir.filePath(QStringLiteral("xml.plist")), false, value},
                           {dir.filePath(QStringLiteral("binary.plist")), true, value}});

    struct Case {
        const char* key;
        // An empty optional means the key gives no text at all; a QString(), as for E, means the
        // text is there and empty. Qt compares null and empty strings as equal, so either kind of
        // empty string passes.
        std::optional<QString> expected;
    };
    // Booleans become 1 and 0, and the real 2.0 loses its fraction and reads "2". Dates, data,
    // arrays and dictionaries have no text form and answer like a missing key. The key k exists
    // only inside Dict, so its row shows that a lookup does not descend into nested dictionaries.
    const Case cases[] = {
        {"S", QStringLiteral("Alpha ©\tTab\nLine")},
        {"Ko", QStringLiteral("한글")},
        {"E", QString()},
        {"V", QStringLiteral("1.2.3")},
        {"I", QStringLiteral("42")},
        {"N", QStringLiteral("-7")},
        {"Zero", QStringLiteral("0")},
        {"Big", QStringLiteral("18446744073709551615")},
        {"Max", QStringLiteral("9223372036854775807")},
        {"Min", QStringLiteral("-9223372036854775808")},
        {"R", QStringLiteral("1.5")},
        {"R2", QStringLiteral("0.1")},
        {"R3", QStringLiteral("2")},
        {"T", QStringLiteral("1")},
        {"F", QStringLiteral("0")},
        {"D", std::nullopt},
        {"B", std::nullopt},
        {"A", std::nullopt},
        {"Dict", std::nullopt},
        {"Missing", std::nullopt},
        {"k", std::nullopt},
    };
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        const std::optional<PropertyList> list = PropertyList::readFile(dir.filePath(QString::fromLatin1(kind) + ".plist"));
        // Must stop the test on failure, since the loop below dereferences the list.
        ASSERT_TRUE(list);
        for (const Case& c : cases)
            EXPECT_EQ(list->text(QString::fromLatin1(c.key)), c.expected)
                << c.key << ": got " << show(list->text(QString::fromLatin1(c.key))) << ", want " << show(c.expected);
    }
}

TEST(PropertyList, AnythingButADictionaryFileIsUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.plist"));
    fixtures::writePlists({{good, true, QStringLiteral("{'ProductVersion': '10.15.7'}")},
                           {dir.filePath(QStringLiteral("array.plist")), false, QStringLiteral("['a', 'b']")},
                           {dir.filePath(QStringLiteral("string.plist")), true, QStringLiteral("'just text'")}});
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();
    // The good list is binary, and that format keeps its trailer, needed to locate the objects, at
    // the very end; half the file has lost it.
    fixtures::writeText(dir.filePath(QStringLiteral("truncated.plist")), goodBytes.left(goodBytes.size() / 2));
    fixtures::writeText(dir.filePath(QStringLiteral("garbage.plist")), "this is not a property list\n");
    fixtures::writeText(dir.filePath(QStringLiteral("empty.plist")), "");
    // Breaks off inside the value, so a lenient parser could hand back the partial "10.1" as a
    // version.
    fixtures::writeText(dir.filePath(QStringLiteral("unclosed.plist")),
                        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>ProductVersion</key><string>10.1");
    // A valid list padded past the largest size read.
    fixtures::writeText(dir.filePath(QStringLiteral("huge.plist")),
                        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>ProductVersion</key><string>10.1</string></dict></plist>"
                            + QByteArray(PropertyList::kMaxFileSize, '\n'));
    // The target reads well by itself, so a refusal here comes from the link and not from the
    // content.
    fixtures::makeSymlink(good, dir.filePath(QStringLiteral("link.plist")));
    // Nothing ever writes to this FIFO: an ordinary blocking open for reading would hang the test
    // instead of failing.
    fixtures::makeFifo(dir.filePath(QStringLiteral("fifo.plist")));
    fixtures::makeDirs(dir.filePath(QStringLiteral("folder.plist")));

    ASSERT_EQ(PropertyList::readFile(good)->text(QStringLiteral("ProductVersion")), QStringLiteral("10.15.7"));
    const char* unreadable[] = {"array", "string", "truncated", "garbage", "empty", "unclosed",
                                "huge", "link", "fifo", "folder", "missing"};
    for (const char* name : unreadable)
        EXPECT_FALSE(PropertyList::readFile(dir.filePath(QString::fromLatin1(name) + ".plist"))) << name;
}

TEST(BundleInfo, ReadsXmlAndBinaryInfoPlists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString info = QStringLiteral(
        "{'CFBundleExecutable': 'Alpha', 'CFBundleShortVersionString': '3.1.4', 'CFBundleName': 'Alpha',"
        " 'NSHumanReadableCopyright': 'Copyright \\u00a9 2024 Alpha Soft.\\nAll rights reserved.',"
        " 'CFBundleVersion': 314, 'LSRequiresNativeExecution': True}");
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        const QString bundle = dir.filePath(QString::fromLatin1(kind) + "/Alpha.app");
        fixtures::writePlists({{bundle + "/Contents/Info.plist", std::string(kind) == "binary", info}});
        fixtures::writeFile(bundle + "/Contents/MacOS/Alpha", 20000, 7);

        const BundleInfo b = BundleInfo::read(bundle);
        EXPECT_TRUE(b.hasInfo());
        EXPECT_EQ(b.bundlePath(), bundle);
        EXPECT_EQ(b.executableName(), QStringLiteral("Alpha"));
        EXPECT_EQ(b.value(QStringLiteral("CFBundleExecutable")), QStringLiteral("Alpha"));
        EXPECT_EQ(b.shortVersion(), QStringLiteral("3.1.4"));
        EXPECT_EQ(b.value(QStringLiteral("NSHumanReadableCopyright")),
                  QStringLiteral("Copyright © 2024 Alpha Soft.\nAll rights reserved."));
        // Values need not be strings in the list: the integer 314 and the boolean True come back
        // as text, as they do from PropertyList::text.
        EXPECT_EQ(b.value(QStringLiteral("CFBundleVersion")), QStringLiteral("314"));
        EXPECT_EQ(b.value(QStringLiteral("LSRequiresNativeExecution")), QStringLiteral("1"));
        EXPECT_FALSE(b.value(QStringLiteral("CFBundleGetInfoString")));
        EXPECT_EQ(b.executablePath(), bundle + "/Contents/MacOS/Alpha");
        const QString exe = bundle + "/Contents/MacOS/Alpha";
        // The expected digests come from separate command line tools, which print the hex digest
        // ahead of the file name. SHA-1 has 160 bits, at 4 bits a digit 40 characters; MD5 has 128
        // bits, so 32. The comparison also fixes the form of the answer: lowercase hex, not raw
        // bytes.
        EXPECT_EQ(b.executableDigest(QCryptographicHash::Sha1),
                  QString::fromLatin1(fixtures::runTool(QStringLiteral("sha1sum"), {exe}).left(40)));
        EXPECT_EQ(b.executableDigest(QCryptographicHash::Md5),
                  QString::fromLatin1(fixtures::runTool(QStringLiteral("md5sum"), {exe}).left(32)));
    }
}

TEST(BundleInfo, ExecutableNameMustBeOneComponent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fixtures::writeFile(dir.filePath(QStringLiteral("outside")), 10);
    struct Case {
        const char* pythonName;
        bool binary;
        std::optional<QString> expected;
    };
    // A space is allowed in a name, and the integer 7 passes through its text form "7". An empty
    // name, a dot name and anything holding a slash are refused, while an array has no text to
    // begin with.
    const Case cases[] = {
        {"'Alpha Helper'", false, QStringLiteral("Alpha Helper")},
        {"'..'", false, std::nullopt},
        {"'.'", false, std::nullopt},
        {"''", false, std::nullopt},
        {"'../../../outside'", false, std::nullopt},
        {"'MacOS/Alpha'", false, std::nullopt},
        {"'/bin/sh'", true, std::nullopt},
        {"['Alpha']", false, std::nullopt},
        {"7", true, QStringLiteral("7")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pythonName);
        // The counter gives each case its own bundle, b0/X.app to b8/X.app, so no case can be
        // answered by the files of another.
        const QString bundle = dir.filePath(QStringLiteral("b%1/X.app").arg(n++));
        fixtures::writePlists({{bundle + "/Contents/Info.plist", c.binary,
                                QStringLiteral("{'CFBundleExecutable': %1, 'CFBundleName': 'X'}").arg(QString::fromLatin1(c.pythonName))}});
        const BundleInfo b = BundleInfo::read(bundle);
        ASSERT_TRUE(b.hasInfo());
        // A refused executable name must not cost the rest of the list: other keys still answer.
        EXPECT_EQ(b.value(QStringLiteral("CFBundleName")), QStringLiteral("X"));
        EXPECT_EQ(b.executableName(), c.expected);
        // The generic lookup applies the same rule, so a caller asking for the raw key cannot
        // obtain a name that executableName() refuses.
        EXPECT_EQ(b.value(QStringLiteral("CFBundleExecutable")), c.expected);
        if (!c.expected) {
            // With no accepted name the path is empty, not the bare MacOS folder, and there is
            // nothing to digest.
            EXPECT_TRUE(b.executablePath().isEmpty());
            EXPECT_FALSE(b.executableDigest(QCryptographicHash::Sha1));
        }
    }
}

TEST(BundleInfo, MissingBrokenOrLinkedInfoPlistAnswersNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("Good.app"));
    fixtures::writePlists({{good + "/Contents/Info.plist", false,
                            QStringLiteral("{'CFBundleExecutable': 'Good', 'CFBundleShortVersionString': '1.0'}")}});
    // With a real executable in place, following the link in LinkedContents.app or Linked.app
    // could yield a digest as well as a name.
    fixtures::writeFile(good + "/Contents/MacOS/Good", 10);

    fixtures::makeDirs(dir.filePath(QStringLiteral("NoPlist.app/Contents")));
    fixtures::writeText(dir.filePath(QStringLiteral("Broken.app/Contents/Info.plist")), "<plist><dict><key>CFBundleExecutable");
    // The next three bundles put a link at a different level each: the list itself, the Contents
    // folder, and the bundle. All lead to Good.app, so following any of them would answer "Good"
    // and "1.0".
    fixtures::makeDirs(dir.filePath(QStringLiteral("LinkedPlist.app/Contents")));
    fixtures::makeSymlink(good + "/Contents/Info.plist", dir.filePath(QStringLiteral("LinkedPlist.app/Contents/Info.plist")));
    fixtures::makeDirs(dir.filePath(QStringLiteral("LinkedContents.app")));
    fixtures::makeSymlink(good + "/Contents", dir.filePath(QStringLiteral("LinkedContents.app/Contents")));
    fixtures::makeSymlink(good, dir.filePath(QStringLiteral("Linked.app")));
    fixtures::makeDirs(dir.filePath(QStringLiteral("PlistFolder.app/Contents/Info.plist")));

    ASSERT_TRUE(BundleInfo::read(good).hasInfo());
    const char* bundles[] = {"NoPlist.app", "Broken.app", "LinkedPlist.app", "LinkedContents.app",
                             "Linked.app", "PlistFolder.app", "Missing.app"};
    for (const char* name : bundles) {
        SCOPED_TRACE(name);
        // read() gives back an object even for a bundle that does not exist; the failure shows
        // only in what that object answers.
        const BundleInfo b = BundleInfo::read(dir.filePath(QString::fromLatin1(name)));
        EXPECT_FALSE(b.hasInfo());
        EXPECT_FALSE(b.executableName());
        EXPECT_FALSE(b.shortVersion());
        EXPECT_FALSE(b.executableDigest(QCryptographicHash::Sha1));
    }
}
