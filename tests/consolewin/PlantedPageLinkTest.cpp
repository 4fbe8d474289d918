// The print window writes its pages under fixed names in the result folder, which may be
// on a volume others can write to. A symbolic link planted at such a name is replaced
// by the page; the file it led to (here someone else's) stays as it was.
#include "PrintWindowSupport.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/SectionFixture.h"
#include "ui/WidgetTestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

namespace {

using printwindow::rstFolder;
using printwindow::waitIdle;

// Each test plants links to `victim` at the names the pages will get, lets the window write them,
// and then checks two things: a real page stands at each name, and the victim still has its text.
class PlantedPageLink : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Both folders are emptied first because symlink() fails when the name is already taken,
        // so a page left by an earlier run would stop plantAt.
        printwindow::emptyFolder(rstFolder());
        printwindow::emptyFolder(printwindow::hrfFolder());
        resultfiles::writeSections(resultPath(), reportfixture::kResult);
        victim = dir.filePath(QStringLiteral("profile"));
        ASSERT_TRUE(fixture::writeFile(victim, "export PATH=/usr/bin\n"));
        // Only root may give a file away, so the victim belongs to a different user just in that
        // case. In an ordinary run it stays the tester's own file and the content check still
        // applies.
        if (::geteuid() == 0)
            ASSERT_EQ(::chown(QFile::encodeName(victim).constData(), 4242, 4242), 0);
    }
    QString resultPath() const { return dir.filePath(QStringLiteral("result.rst")); }
    QString page(const QString& name) const { return rstFolder() + u'/' + name; }
    void plant(const QString& name) const { plantAt(page(name)); }
    void plantAt(const QString& path) const
    {
        ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(path).constData()), 0);
    }
    void expectPage(const QString& path) const
    {
        SCOPED_TRACE(path.toStdString());
        const QFileInfo info(path);
        // This check has to be made on its own: isFile() and size() follow a link, so a link left
        // in place would still pass as a regular file. The victim's text is only 21 bytes long, so
        // the size limit of 100 also rules out its content standing in for a page.
        EXPECT_FALSE(info.isSymLink());
        EXPECT_TRUE(info.isFile());
        EXPECT_GT(info.size(), 100);
    }

    QTemporaryDir dir;
    QString victim;
};

TEST_F(PlantedPageLink, EveryPageReplacesTheLinkAtItsNameAndLeavesItsTargetAlone)
{
    const QString bySoftware = QStringLiteral("SW별 사용현황.html");
    const QString byPc = QStringLiteral("PC별 사용현황.html");
    plant(bySoftware);
    plant(byPc);
    platform::ui::ScriptedDialogService script;
    PXPrintWindowController window;
    window.setRSTFileName(resultPath());
    window.windowDidLoad();
    window.show();
    // No print type has been chosen yet: the page by software is the one written on opening.
    // Waiting here keeps it from overlapping with the page chosen next.
    ASSERT_TRUE(waitIdle(window));
    // The page by PC chosen as a person would.
    QComboBox* list = window.printTypeComboBox();
    // The choice goes through the popup and the Return key, so the combo box's own signals start
    // the page. Row 1 is the page by PC.
    list->showPopup();
    list->view()->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list->view(), Qt::Key_Return);
    ASSERT_TRUE(waitIdle(window));
    script.settle();
    EXPECT_EQ(script.shownMessages(), QStringList()) << "nothing refused";
    for (const QString& name : {bySoftware, byPc})
        expectPage(page(name));
    EXPECT_EQ(fixture::readFile(victim), std::optional<QByteArray>("export PATH=/usr/bin\n"));
    window.close();
}

TEST_F(PlantedPageLink, TheFurtherPagesReplaceTheLinksAtTheirNamesToo)
{
    const QStringList names = {QStringLiteral("SW별 사용자현황.html"), QStringLiteral("진술서.html"),
                               QStringLiteral("진술서2.html")};
    for (const QString& name : names)
        plant(name);
    // The investigation report goes to the folder of the per-PC results, not the one page() points
    // to, so its link is planted by full path.
    const QString report = printwindow::hrfFolder() + QStringLiteral("/수사보고서.html");
    plantAt(report);
    platform::ui::ScriptedDialogService script;
    PXPrintWindowController window;
    window.setRSTFileName(resultPath());
    window.windowDidLoad();
    window.show();
    ASSERT_TRUE(waitIdle(window));
    // Each type is waited for before the next is selected, so that every page is finished before
    // the checks.
    for (int type : {2, 5, 6}) {
        window.selectPrintType(type);
        ASSERT_TRUE(waitIdle(window));
    }
    window.MakeHtmlInvestigationReport();
    ASSERT_TRUE(waitIdle(window));
    script.settle();
    EXPECT_EQ(script.shownMessages(), QStringList()) << "nothing refused";
    for (const QString& name : names)
        expectPage(page(name));
    expectPage(report);

    // The same page written by the evidence-image picker's "create".
    ASSERT_TRUE(QFile::remove(report));
    // The first report is now an ordinary file. It is removed and the link planted afresh,
    // otherwise the second way of writing the report would never meet a link.
    plantAt(report);
    script.expectModalWindow(QStringLiteral("PXHtmlInvestigationReportWindow"), [](QWidget* w) {
        platform::ui::clickChild(w, QStringLiteral("createButton"));
        return platform::ui::kModalResponseOK;
    });
    // Type 7 opens the picker, whose handler must therefore be registered beforehand. Its "create"
    // button writes to the same report path as the direct call above.
    window.selectPrintType(7);
    ASSERT_TRUE(waitIdle(window));
    script.settle();
    EXPECT_EQ(script.pendingExpectations(), 0);
    expectPage(report);
    // One comparison at the end covers all the links, since each of them led to this same file.
    EXPECT_EQ(fixture::readFile(victim), std::optional<QByteArray>("export PATH=/usr/bin\n"));
    window.close();
}

} // namespace
