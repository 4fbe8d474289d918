// The file search's export: its bytes against a golden file written by Python (escaped
// names, Korean, a name that looks percent-encoded), the window's export through the
// folder panel, the failure alert, and LibreOffice reading the cells.
#include "agent/windows/PXFileSearchModel.h"
#include "agent/windows/PXFileSearchWindowController.h"
#include "data/HtmlExport.h"
#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"
#include "platform/ui/ListTableModel.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/Fixtures.h"
#include "support/LibreOffice.h"
#include "ui/WidgetTestSupport.h"
#include "support/TestTime.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace agent::filesearch;
using platform::ui::ScriptedDialogService;

namespace {

// A file that cannot be opened reads as empty, which utf16Text() then reports as a missing
// byte-order mark.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The two bytes of the mark are cut off before decoding, so the text starts with the first real
// character. A missing mark is recorded as a failure, but decoding still goes on.
QString utf16Text(const QByteArray& bytes)
{
    EXPECT_TRUE(bytes.startsWith("\xff\xfe")) << "no little-endian byte-order mark";
    return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
}

// The rest of the name is the time of the export, which a test cannot know beforehand, so the file
// is found by its fixed beginning.
QStringList exportsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("파일검색결과_*.xls")}, QDir::Files);
}

// Replaces the machine's mounted volumes with a fake source, so that the windows do not depend on
// what is mounted here. The members are built in the order they are declared: mounts has to come
// before scopedMounts, which is given it and is destroyed first.
class FileSearchExportTest : public uitest::WidgetTest {
protected:
    std::unique_ptr<PXInputUserInfoController> noVolumes()
    {
        return std::make_unique<PXInputUserInfoController>(QStringLiteral("pc"));
    }
    QTemporaryDir dir;
    std::shared_ptr<platform::FakeMountedVolumeSource> mounts = std::make_shared<platform::FakeMountedVolumeSource>();
    platform::ScopedMountedVolumeSource scopedMounts{mounts};
};

} // namespace

TEST(FileSearchExportBytes, MatchGoldenFile)
{
    QTemporaryDir dir;
    // The names cover the characters HTML escapes, both kinds of quotes and "%41", which would
    // turn into "A" if anything decoded it.
    const QStringList paths{QStringLiteral("/Volumes/자료/a&b <1>.txt"),
                            QStringLiteral("/home/사용자/보고서 \"최종\" 'v2'.hwp"), QStringLiteral("/home/x/%41.txt")};
    // The third path is left out, so its size is unknown and its cell stays empty. The second has
    // a size of 0, which is a known size and is written as such.
    const QHash<QString, qint64> sizes{{paths[0], 1500}, {paths[1], 0}};
    const QString file = dir.filePath(QStringLiteral("out.xls"));
    ASSERT_TRUE(HtmlExport::sheet(kExportTitle, exportHeaders(),
                                  exportRows(paths, [&](const QString& p) -> std::optional<qint64> {
                                      return sizes.contains(p) ? std::optional<qint64>(sizes[p]) : std::nullopt;
                                  }))
                    .save(file));
    // The comparison is byte for byte, so encoding, byte-order mark and markup all count. The path
    // comes from a build-time macro and does not depend on the folder the test is started in.
    EXPECT_EQ(readAll(file), readAll(QStringLiteral(SCRUTOR_SOURCE_DIR "/tests/agentwin/golden/file-search-results.xls")));
}

TEST_F(FileSearchExportTest, WritesTheListIntoTheChosenFolder)
{
    const QString files = dir.filePath(QStringLiteral("files"));
    // Decoding this name would turn "%20" into a blank and point to a folder that does not exist.
    const QString target = dir.filePath(QStringLiteral("내 폴더 %20"));
    fixtures::writeFile(files + QStringLiteral("/a&b <1>.txt"), 1500);
    fixtures::writeFile(files + QStringLiteral("/보고서.hwp"), 10);
    fixtures::makeDirs(target);

    ScriptedDialogService scripted;
    PXFileSearchWindowController w(noVolumes());
    w.show();
    // The Korean name is put first although it sorts after "a&b", so the check of the text below
    // also shows that the export keeps the list's order.
    w.results()->setRows({files + QStringLiteral("/보고서.hwp"), files + QStringLiteral("/a&b <1>.txt")});
    QSignalSpy ended(&w, &PXFileSearchWindowController::exportEnded);
    // The answer has to be queued before saveExcel() opens the panel, and the spy has to be
    // watching before the export can end.
    scripted.expectOpenPanel({target}, platform::ui::Modality::Sheet);
    w.saveExcel();
    // The export ends later, from the event loop that wait() runs. Nothing may look at the folder
    // before the signal has come.
    ASSERT_TRUE(ended.wait(testtime::guardMs(30000)));
    EXPECT_TRUE(ended.first().first().toBool());
    const QStringList written = exportsIn(target);
    ASSERT_EQ(written.size(), 1) << "the chosen path is used as it stands, never percent-decoded";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^파일검색결과_\\d{4}년\\d\\d월\\d\\d일\\d\\d시\\d\\d분\\d\\d초\\.xls$"))
                    .match(written.first())
                    .hasMatch());
    const QString text = utf16Text(readAll(target + u'/' + written.first()));
    // Only the end of the text is compared: the two rows and the closing tag. The sizes come from
    // the files written above, 10 bytes as 10Byte and 1500 as 1.50KB.
    EXPECT_TRUE(text.endsWith(QStringLiteral("<tr><td>보고서.hwp</td><td>10Byte</td><td>") + files
                              + QStringLiteral("/보고서.hwp</td></tr><tr><td>a&amp;b &lt;1&gt;.txt</td><td>1.50KB</td><td>")
                              + HtmlExport::escape(files) + QStringLiteral("/a&amp;b &lt;1&gt;.txt</td></tr></table>")))
        << text.toStdString();

    // The folder panel is the only dialog, so a successful export shows no alert of its own.
    const QList<platform::ui::ShownDialog> shown = scripted.shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].canChooseFiles);
    EXPECT_TRUE(shown[0].canChooseDirectories);
    w.close();
}

TEST_F(FileSearchExportTest, AlertsWhenNothingToSaveOrTheSaveFails)
{
    ScriptedDialogService scripted;
    PXFileSearchWindowController w(noVolumes());
    w.show();
    // With an empty list the alert comes at once. No panel answer is queued, because none may be
    // opened.
    scripted.expectSheet(QStringLiteral("저장할 내용이 없습니다."));
    w.saveExcel();
    scripted.settle();

    w.results()->setRows({QStringLiteral("/nowhere/x.txt")});
    QSignalSpy ended(&w, &PXFileSearchWindowController::exportEnded);
    // This folder is never created, so writing into it fails. The panel and the alert are queued
    // in the order in which they have to appear.
    scripted.expectOpenPanel({dir.filePath(QStringLiteral("missing folder"))}, platform::ui::Modality::Sheet);
    scripted.expectSheet(QStringLiteral("저장하지 못했습니다."));
    w.saveExcel();
    ASSERT_TRUE(ended.wait(testtime::guardMs(30000)));
    EXPECT_FALSE(ended.first().first().toBool());
    scripted.settle();
    w.close();
}

// The window's export, converted by LibreOffice exactly as written: the title, the
// header and the Korean names and locations come back.
TEST_F(FileSearchExportTest, LibreOfficeReadsTheKoreanCells)
{
    if (!libreoffice::available())
        GTEST_SKIP() << "soffice is not installed";
    const QString files = dir.filePath(QStringLiteral("자료"));
    // The names mix Korean with characters that HTML escapes, so a cell that was escaped wrongly
    // or twice would not come back equal.
    const QStringList paths{files + QStringLiteral("/보고서 <최종>.hwp"), files + QStringLiteral("/a&b 문서.txt")};
    for (const QString& p : paths)
        fixtures::writeFile(p, 1500);
    const QString target = dir.filePath(QStringLiteral("내보내기"));
    fixtures::makeDirs(target);

    ScriptedDialogService scripted;
    PXFileSearchWindowController w(noVolumes());
    w.show();
    w.results()->setRows(paths);
    QSignalSpy ended(&w, &PXFileSearchWindowController::exportEnded);
    scripted.expectOpenPanel({target}, platform::ui::Modality::Sheet);
    w.saveExcel();
    ASSERT_TRUE(ended.wait(testtime::guardMs(30000)));
    w.close();
    const QStringList written = exportsIn(target);
    ASSERT_EQ(written.size(), 1);
    // A failed conversion becomes an empty list, which the size check below then reports.
    const QStringList lines = libreoffice::csvLines(target + u'/' + written.first(), dir.path()).value_or(QStringList());
    // One line for the title, one for the headers and one for each of the two files.
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    // Only the first field is compared, as the title row may be filled up with empty cells.
    // value(0) gives an empty text where an index would fail on a line without fields.
    EXPECT_EQ(libreoffice::csvFields(lines[0]).value(0), kExportTitle);
    EXPECT_EQ(libreoffice::csvFields(lines[1]), exportHeaders());
    for (int i = 0; i < 2; ++i) {
        const QStringList fields = libreoffice::csvFields(lines[2 + i]);
        // The expected name is what follows the last slash. The location has to be the full path,
        // unescaped again.
        EXPECT_EQ(fields, (QStringList{paths[i].mid(paths[i].lastIndexOf(u'/') + 1), QStringLiteral("1.50KB"), paths[i]}))
            << lines[2 + i].toStdString();
    }
}
