// The console's small rules: default file names (made safe from typed names), the
// documents named on the command line, the agent lookup, and the quit-time sheet's
// save button.
#include "console/ConsoleDocuments.h"
#include "console/ConsoleLaunch.h"
#include "console/ExitSaveList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the console's rules as plain function calls: each test passes literal input and compares
// the answer. The tests share just this fixed moment, so they can run in any order; the path and
// agent tests make their files in a temporary folder of their own. The month, day, minute and
// second are single digits, so 20240305_140709 also proves the zero padding.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));

TEST(ShellDefaultNames, BuiltFromTheDocumentAndTheTime)
{
    // The per-PC name carries the date alone, while the two names below add the time.
    EXPECT_EQ(consoledocs::perPcDefaultName(QStringLiteral("영업부"), QStringLiteral("김철수"), kNow),
              QStringLiteral("영업부_김철수_20240305_mac"));
    EXPECT_EQ(consoledocs::mergedDefaultName(kNow), QStringLiteral("20240305_140709_mac"));
    EXPECT_EQ(consoledocs::resultDefaultName(QStringLiteral("한국 상사"), kNow),
              QStringLiteral("한국 상사_20240305_140709_mac"));
}

TEST(ShellDefaultNames, TypedNamesCannotLeaveTheFolder)
{
    // Each slash becomes an underscore and the dots stay: "../../etc" turns into ".._.._etc",
    // which without a separator is one plain file name.
    const QString slash = consoledocs::perPcDefaultName(QStringLiteral("../../etc"), QStringLiteral("a/b"), kNow);
    EXPECT_FALSE(slash.contains(QLatin1Char('/'))) << slash.toStdString();
    EXPECT_EQ(slash, QStringLiteral(".._.._etc_a_b_20240305_mac"));
    // Tab, newline and the null character are each replaced by one underscore, not dropped, hence
    // A_B_C_D.
    const QString controls = consoledocs::resultDefaultName(QStringLiteral("A\tB\nC") + QChar(0) + QStringLiteral("D"), kNow);
    for (const QChar c : controls)
        EXPECT_GE(c.unicode(), 0x20) << controls.toStdString();
    EXPECT_TRUE(controls.startsWith(QStringLiteral("A_B_C_D_"))) << controls.toStdString();
    // Percent escapes stay as typed.
    EXPECT_EQ(consoledocs::resultDefaultName(QStringLiteral("a%2Fb"), kNow), QStringLiteral("a%2Fb_20240305_140709_mac"));
}

TEST(ShellDefaultNames, PanelsOfTheThreeDocumentKinds)
{
    const auto hrf = consoledocs::panelFor(consoledocs::DocumentType::PerPc);
    const auto tls = consoledocs::panelFor(consoledocs::DocumentType::Merged);
    const auto rst = consoledocs::panelFor(consoledocs::DocumentType::Result);
    // Stops the test here if a panel is absent, since the lines below dereference all three.
    ASSERT_TRUE(hrf && tls && rst);
    EXPECT_EQ(hrf->fileType, QStringLiteral("hrf"));
    EXPECT_TRUE(hrf->folder.endsWith(QStringLiteral("CheckOut/HRF"))) << hrf->folder.toStdString();
    EXPECT_EQ(tls->fileType, QStringLiteral("tls"));
    EXPECT_TRUE(tls->folder.endsWith(QStringLiteral("CheckOut/TLS")));
    EXPECT_EQ(rst->fileType, QStringLiteral("rst"));
    EXPECT_TRUE(rst->folder.endsWith(QStringLiteral("CheckOut/RST")));
    // The None type yields no panel, so a caller has to test the answer before using it.
    EXPECT_FALSE(consoledocs::panelFor(consoledocs::DocumentType::None));
}

TEST(ShellDefaultNames, PathsComparedThroughLinksAndDots)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a.tls"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The link points at the folder itself, so link/a.tls reaches the same file by another route.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("link"))));
    EXPECT_TRUE(consoledocs::samePath(file, dir.filePath(QStringLiteral("link/a.tls"))));
    // The folder "sub" is never created, so the dots must resolve without it existing.
    EXPECT_TRUE(consoledocs::samePath(file, dir.filePath(QStringLiteral("sub/../a.tls"))));
    // Neither name exists yet, so the match has to come from resolving the parent folder.
    EXPECT_TRUE(consoledocs::samePath(dir.filePath(QStringLiteral("new.tls")), dir.filePath(QStringLiteral("link/new.tls"))));
    EXPECT_FALSE(consoledocs::samePath(file, dir.filePath(QStringLiteral("A.tls"))));
    // Two empty paths are equal strings but still do not count as the same path.
    EXPECT_FALSE(consoledocs::samePath(QString(), QString()));
}

TEST(ConsoleStartupRules, CommandLineDocumentsAreAbsoluteAndInOrder)
{
    // The first entry is the program name and is skipped, and the empty one is dropped, so four
    // entries give two documents.
    const QStringList docs = consolelaunch::commandLineDocuments(
        {QStringLiteral("Scrutor_Kivo"), QStringLiteral("b.tls"), QString(), QStringLiteral("/x/./a.hrf")});
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs.at(0), QDir::current().absoluteFilePath(QStringLiteral("b.tls")));
    EXPECT_EQ(docs.at(1), QStringLiteral("/x/a.hrf"));
    EXPECT_TRUE(consolelaunch::commandLineDocuments({QStringLiteral("Scrutor_Kivo")}).isEmpty());
}

TEST(ConsoleStartupRules, SystemCheckAndAgentLookup)
{
    // 949 fails and 949.5 passes, so cutting the version to a whole number would lose the
    // difference.
    EXPECT_FALSE(consolelaunch::systemSupported(949));
    EXPECT_FALSE(consolelaunch::systemSupported(600));
    EXPECT_TRUE(consolelaunch::systemSupported(949.5));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(consolelaunch::lookForAgent(dir.path()), QString());
    const QString agent = dir.filePath(QStringLiteral("ScrutorAgent_Kivo"));
    QFile f(agent);
    // Opening for writing creates the file, without execute permission, which is the case checked
    // next.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(consolelaunch::lookForAgent(dir.path()), QString()) << "not executable";
    // Adds the owner's execute bit to the existing permissions; this alone turns the lookup from
    // empty to found.
    ASSERT_TRUE(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    EXPECT_EQ(consolelaunch::lookForAgent(dir.path()), agent);
    EXPECT_EQ(consolelaunch::lookForAgent(dir.filePath(QStringLiteral("missing"))), QString());
}

TEST(ConsoleQuitRules, SaveButtonTitleAndTheRowsItSaves)
{
    EXPECT_EQ(exitsave::initialSaveTitle(1), QStringLiteral("저장"));
    EXPECT_EQ(exitsave::initialSaveTitle(3), QStringLiteral("모두 저장"));
    // The arguments are the row count, then the selected count. A single row keeps the plain title
    // whether selected or not.
    EXPECT_EQ(exitsave::saveTitleAfterSelection(1, 0), QStringLiteral("저장"));
    EXPECT_EQ(exitsave::saveTitleAfterSelection(1, 1), QStringLiteral("저장"));
    EXPECT_EQ(exitsave::saveTitleAfterSelection(3, 2), QStringLiteral("선택항목 저장"));
    // Selecting all three rows still gives the selection title; the "all" title needs an empty
    // selection.
    EXPECT_EQ(exitsave::saveTitleAfterSelection(3, 3), QStringLiteral("선택항목 저장"));
    EXPECT_EQ(exitsave::saveTitleAfterSelection(3, 0), QStringLiteral("모두 저장"));

    // Rows come back in ascending order, whatever the order of selection.
    EXPECT_EQ(exitsave::rowsToSave(3, {2, 0}), (QList<int>{0, 2}));
    EXPECT_EQ(exitsave::rowsToSave(3, {0, 1, 2}), (QList<int>{0, 1, 2}));
    // No selection means every row, in line with the "all" title above.
    EXPECT_EQ(exitsave::rowsToSave(3, {}), (QList<int>{0, 1, 2}));
    // With two rows, the repeated 1 counts once and 7 is out of range, leaving row 1.
    EXPECT_EQ(exitsave::rowsToSave(2, {1, 1, 7}), QList<int>{1});
}

} // namespace
