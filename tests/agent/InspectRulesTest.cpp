// The small rules the inspection engine is made of: version parts, names without
// extension, scope coverage by whole path components, the root-search filter, the
// result file name, the system-name table, the UTF-16 length and the size text.
#include "data/FieldText.h"
#include "agent/InspectIndex.h"
#include "agent/PXInspectController.h"

#include <QByteArray>
#include <gtest/gtest.h>

using platform::MetadataItem;

// An absent version has to stay absent, while "" and ".5" give a present, empty part. The text
// "NULL" gets no special treatment at this level.
TEST(InspectRules, FirstVersionPart)
{
    struct Case {
        std::optional<QString> version;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("10.15.7"), QStringLiteral("10")},
        {QStringLiteral("7"), QStringLiteral("7")},
        {QStringLiteral(".5"), QStringLiteral("")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("NULL"), QStringLiteral("NULL")},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inspect::firstVersionPart(c.version), c.expected) << c.version.value_or("<absent>").toStdString();
}

// A leading dot is no extension, so ".app" stays, and a dot in a folder name does not count, so
// "dir.d/Foo" stays. Only the last extension goes, and a trailing slash is dropped along with it:
// "Foo.app/" gives "Foo".
TEST(InspectRules, DeletingPathExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Alpha.app", "Alpha"},       {"Alpha.App", "Alpha"},     {"a.b.app", "a.b"},
        {"NoExt", "NoExt"},           {".app", ".app"},           {"dir/Foo.app", "dir/Foo"},
        {"dir.d/Foo", "dir.d/Foo"},   {"Foo.app/", "Foo"},        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(inspect::deletingPathExtension(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// A plain prefix comparison would let "/media/USB" cover "/media/USB2/A.app". A scope covers
// itself, a slash at its end makes no difference, "/" covers absolute paths, and an empty scope
// covers nothing.
TEST(InspectRules, ScopeCoversWholeComponentsOnly)
{
    struct Case {
        const char* scope;
        const char* path;
        bool covers;
    } cases[] = {
        {"/media/USB", "/media/USB/Applications/A.app", true},
        {"/media/USB", "/media/USB", true},
        {"/media/USB/", "/media/USB/A.app", true},
        {"/media/USB", "/media/USB2/A.app", false},
        {"/media/USB", "/media/US", false},
        {"/", "/Applications/A.app", true},
        {"", "/x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PXInspectController::scopeCovers(QString::fromUtf8(c.scope), QString::fromUtf8(c.path)), c.covers)
            << c.scope << " " << c.path;
}

// An item belongs to the deepest mount above it. "/home/u/D.app" lies under no other mount and so
// counts as part of "/", while "/mnt/disk/E.app" is dropped although its path also begins with
// "/". The kept items stay in their original order.
TEST(InspectRules, RootSearchKeepsTheStartUpVolumeAndTheOtherScopes)
{
    const auto item = [](const char* path) {
        MetadataItem i;
        i.path = QString::fromUtf8(path);
        return i;
    };
    const QList<MetadataItem> items{item("/Applications/A.app"), item("/media/USB/B.app"), item("/media/USB2/C.app"),
                                    item("/home/u/D.app"), item("/mnt/disk/E.app")};
    const QStringList mounts{QStringLiteral("/"), QStringLiteral("/media/USB"), QStringLiteral("/media/USB2"),
                             QStringLiteral("/mnt/disk")};
    const auto paths = [](const QList<MetadataItem>& list) {
        QStringList out;
        for (const MetadataItem& i : list)
            out << i.path;
        return out;
    };

    // "/" alone: only what lies on the start-up volume.
    EXPECT_EQ(paths(PXInspectController::filterRootSearch(items, {QStringLiteral("/")}, QStringLiteral("/"), mounts)),
              (QStringList{QStringLiteral("/Applications/A.app"), QStringLiteral("/home/u/D.app")}));
    // "/" and one external volume: that volume's items too, not its look-alike.
    EXPECT_EQ(paths(PXInspectController::filterRootSearch(items, {QStringLiteral("/"), QStringLiteral("/media/USB")},
                                                          QStringLiteral("/"), mounts)),
              (QStringList{QStringLiteral("/Applications/A.app"), QStringLiteral("/media/USB/B.app"),
                           QStringLiteral("/home/u/D.app")}));
}

// Slashes, tabs, line breaks and the zero character each become one underscore, so
// "../../evil_mac.hrf" turns into a single component. The dots may stay once the slashes are gone,
// but a name that is just "." or ".." still means a folder and is refused, as is an empty one.
TEST(InspectRules, ResultFileNameStaysInsideItsFolder)
{
    struct Case {
        QString name;
        std::optional<QString> safe;
    } cases[] = {
        {QStringLiteral("개발팀_홍길동_20240102_mac.hrf"), QStringLiteral("개발팀_홍길동_20240102_mac.hrf")},
        {QStringLiteral("../../evil_mac.hrf"), QStringLiteral(".._.._evil_mac.hrf")},
        {QStringLiteral("a\tb\nc\rd") + QChar(0) + QStringLiteral("e"), QStringLiteral("a_b_c_d_e")},
        {QStringLiteral("%41_x.hrf"), QStringLiteral("%41_x.hrf")}, // never percent-decoded
        {QStringLiteral(".."), std::nullopt},
        {QStringLiteral("."), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("/"), QStringLiteral("_")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeResultFileName(c.name), c.safe) << c.name.toStdString();
}

// The second number must be compared as a whole: "10.10.5" and "10.11" have names of their own and
// must not be taken for a "10.1". Versions without an entry, including the empty one, get the
// general name.
TEST(InspectRules, SystemNameTable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"10.4.11", "(OSX) Mac OS X Tiger"},       {"10.6.8", "(OSX) Mac OS X Snow Leopard"},
        {"10.10.5", "(OSX) Mac OS X Yosemite"},    {"10.11", "(OSX) Mac OS X El Capitan"},
        {"10.12.6", "Mac OS Sierra"},              {"10.13.6", "Mac OS High Sierra"},
        {"10.14", "Mac OS Mojave"},                {"10.15.7", "Mac OS Catalina"},
        {"13.4", "(OSX) Mac OS X"},                {"14.2.1", "(OSX) Mac OS X"},
        {"", "(OSX) Mac OS X"},
    };
    for (const auto& [version, name] : cases)
        EXPECT_EQ(PXInspectController::systemName(QString::fromLatin1(version)), QString::fromLatin1(name)) << version;
}

TEST(InspectRules, Utf16ByteLength)
{
    // Zero pairs at odd offsets do not end the text.
    const QByteArray cases[] = {
        QByteArray("\0\0", 2),
        QByteArray("A\0B\0\0\0", 6),
        QByteArray("\0\xAC\0\0\0\0", 6),     // U+AC00 then the end
        QByteArray("A\0\0\0", 4),
        QByteArray("\x01\0\0\x02\0\0", 6),    // a zero pair at offset 1 is passed over
    };
    // Lengths are in bytes, without the closing pair. In the last case the pairs are 01 00, 00 02
    // and 00 00, so the text is 4 bytes long; a search at every byte would already stop at offset
    // 1. The entries run parallel to the cases.
    const uint32_t expected[] = {0, 4, 2, 2, 4};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(g_fnWLen(cases[i].constData()), expected[i]) << i;
}

// Plain bytes are cut, not rounded, so 1023.9 gives "1023B". The unit is chosen before the
// rounding to one decimal: 1048575 is still below 1048576, and divided by 1024 it is about
// 1023.999, which prints as "1024.0KB" and not as "1.0MB".
TEST(InspectRules, FileSizeText)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0B"},           {1023.9, "1023B"},     {1024, "1.0KB"},      {1536, "1.5KB"},
        {1048575, "1024.0KB"}, {1048576, "1.0MB"}, {1073741824.0, "1.0GB"}, {5.5 * 1073741824.0, "5.5GB"},
    };
    for (const auto& [size, text] : cases)
        EXPECT_EQ(PXInspectController::getFileSize(size), QString::fromLatin1(text)) << size;
}

// The "(OSX)" mark is removed wherever it stands, and the blanks are trimmed after that, so "
// Arial(OSX) \n" gives "arial". An entry with nothing but the mark gives an empty key, whereas a
// dash remains a key like any other.
TEST(InspectRules, FontKeys)
{
    const std::pair<const char*, const char*> cases[] = {
        {"(OSX) NanumGothic", "nanumgothic"}, {" Arial(OSX) \n", "arial"}, {"(OSX)", ""}, {"-", "-"},
    };
    for (const auto& [exe, key] : cases)
        EXPECT_EQ(inspect::FontCheckListIndex::keyOf(QString::fromLatin1(exe)), QString::fromLatin1(key)) << exe;
}
