// The font-search set-up window: the question order (overwrite before the mandatory
// names), what is stored when, the document list (regular files, ".hwp"/".pdf" with
// case, one level), the close button as cancel, the hand-over of the info controller,
// and a run of the engine over the list it builds.
#include "agent/windows/PXFontSearchWindow.h"

#include "agent/InspectFixture.h"
#include "data/Logger.h"
#include "docfonts/PdfBuilder.h"
#include "platform/MountedVolumes.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/RealHwp.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using platform::ui::ScriptedDialogService;

namespace {

// Stands in for the window's owner: it counts the two callbacks and keeps what a confirmation
// hands over, so a test can check that one way out was reported once and the other not at all.
class RecordingDelegate : public PXFontSearchWindowControllerDelegate {
public:
    void didConfirmWithSearchInfo(std::unique_ptr<PXInputUserInfoController> info) override
    {
        ++confirms;
        // Moving the controller here makes the delegate its owner, so the files and names can
        // still be read after the window has been destroyed.
        received = std::move(info);
    }
    void fontSearchWindowClose() override { ++closes; }
    int confirms = 0;
    int closes = 0;
    std::unique_ptr<PXInputUserInfoController> received;
};

// The settings keys that a confirmation writes. SetUp() removes them and anyKeyStored() looks for
// them, so a key missing from this list would escape the checks that nothing was stored.
const QStringList kKeys{"userName", "companyName", "computerName", "fileName", "files"};

class FontSearchWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = inspecttest::settings();
        // A value left from an earlier run would make anyKeyStored() true before the window had
        // done anything.
        for (const QString& key : kKeys)
            settings->removeObjectForKey(key);
        // The overwrite question depends on which files lie in the result folder, so a leftover
        // result would raise an alert that the script does not expect. The removal takes the
        // folder itself too, hence the mkpath() after it.
        QDir(settings->HRFFolderPath()).removeRecursively();
        QDir().mkpath(settings->HRFFolderPath());
        // The logger is a shared instance; clearing the name lets a test tell whether confirm()
        // set it.
        Logger::sharedInstance()->setUserName(QString());
        mounts->mount({QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("ext4"), "/dev/fake"});
    }

    std::unique_ptr<PXFontSearchWindow> make()
    {
        // The window gets a plain pointer to the fixture's delegate but owns the info controller
        // until a confirmation moves it out.
        return std::make_unique<PXFontSearchWindow>(&delegate, std::make_unique<PXInputUserInfoController>("host-1"));
    }
    static QLineEdit* field(PXFontSearchWindow& w, const char* name)
    {
        // The lookup goes by Qt object name and gives null when no child has it. The helpers use
        // the result directly, so the strings passed here must match the names set in the window.
        return w.window()->findChild<QLineEdit*>(QLatin1String(name));
    }
    // Fills in the whole form. The date part is fixed, so the result name can be worked out from
    // the arguments: company "팀" and user "김" give "팀_김_20240305_mac.hrf". The computer name is
    // not part of it.
    static void fill(PXFontSearchWindow& w, const QString& computer, const QString& company, const QString& user,
                     const QString& path, bool folder)
    {
        field(w, "computerNameField")->setText(computer);
        field(w, "companyNameField")->setText(company);
        field(w, "userNameField")->setText(user);
        field(w, "fileNameField")->setText(QStringLiteral("20240305"));
        field(w, "filePathField")->setText(path);
        // Button 1 is the folder choice and button 0 the document choice; openDocument() sets up
        // its panel according to them.
        w.window()->findChild<QRadioButton*>(folder ? "fileOrDirectory1" : "fileOrDirectory0")->setChecked(true);
    }
    bool anyKeyStored() const
    {
        // The test is for a valid value, not a non-empty one, so a name stored as an empty string
        // would count as stored as well.
        for (const QString& key : kKeys)
            if (settings->objectForKey(key).isValid())
                return true;
        return false;
    }
    // Just the existence of the file matters for the overwrite question; its content is a filler.
    void existingResult(const QString& name) { fixtures::writeText(settings->HRFFolderPath() + QLatin1Char('/') + name, "x"); }

    QTemporaryDir dir;
    PXUserDefaults* settings = nullptr;
    std::shared_ptr<platform::FakeMountedVolumeSource> mounts = std::make_shared<platform::FakeMountedVolumeSource>();
    // Must stay below `mounts`, because members are initialised in the order of their declaration
    // and this one takes the pointer made there.
    platform::ScopedMountedVolumeSource scopedMounts{mounts};
    ScriptedDialogService dialogs;
    RecordingDelegate delegate;
};

} // namespace

TEST_F(FontSearchWindowTest, DocumentListHoldsRegularHwpAndPdfFilesOfOneLevel)
{
    const QString folder = dir.filePath(QStringLiteral("문서"));
    // Three names should pass here: "A.hwp", "c.pdf" and the hidden ".hidden.hwp". "B.PDF" and
    // "e.HWP" fail on case, "d.hwp.bak" on its ending, and "sub/deep.hwp" lies one level too deep.
    for (const char* name : {"A.hwp", "B.PDF", "c.pdf", ".hidden.hwp", "d.hwp.bak", "e.HWP", "sub/deep.hwp"})
        fixtures::writeText(folder + QLatin1Char('/') + QString::fromUtf8(name), "x");
    // This folder and the FIFO below carry accepted endings, so a filter that looked at names
    // alone would list them.
    fixtures::makeDirs(folder + QStringLiteral("/dir.hwp"));
    fixtures::makeFifo(folder + QStringLiteral("/pipe.pdf"));
    // A link to a document is listed; links to a FIFO or to nothing are not.
    fixtures::makeSymlink(folder + QStringLiteral("/A.hwp"), folder + QStringLiteral("/link.hwp"));
    fixtures::makeSymlink(folder + QStringLiteral("/pipe.pdf"), folder + QStringLiteral("/pipelink.pdf"));
    fixtures::makeSymlink(folder + QStringLiteral("/gone.hwp"), folder + QStringLiteral("/dangling.hwp"));
    const QString docx = dir.filePath(QStringLiteral("report.docx"));
    fixtures::writeText(docx, "x");

    // The link appears under its own path and not under that of its target, so the same document
    // is listed twice. The comparison also fixes the order of the list.
    EXPECT_EQ(fontsearch::documentList(folder),
              (QStringList{folder + "/.hidden.hwp", folder + "/A.hwp", folder + "/c.pdf", folder + "/link.hwp"}));
    // A path that names a single file is taken whatever its ending, so the ending filter applies
    // to folder contents. The file type still counts: the FIFO given directly yields an empty
    // list, as does a missing path.
    EXPECT_EQ(fontsearch::documentList(docx), QStringList{docx});
    EXPECT_TRUE(fontsearch::documentList(folder + QStringLiteral("/pipe.pdf")).isEmpty());
    EXPECT_TRUE(fontsearch::documentList(dir.filePath(QStringLiteral("missing.hwp"))).isEmpty());
    const QString empty = dir.filePath(QStringLiteral("empty"));
    fixtures::makeDirs(empty);
    EXPECT_TRUE(fontsearch::documentList(empty).isEmpty());
}

TEST_F(FontSearchWindowTest, ThePanelOffersDocumentsOrFoldersAsTheChoiceSays)
{
    // Column 0: the document types; column 1: folders only, of any name. The chosen path
    // goes into the field as it stands.
    const struct {
        bool folder;
        QStringList fileTypes;
        bool files, folders;
        QString chosen;
    } cases[] = {
        {false, {"hwp", "pdf"}, true, false, dir.filePath(QStringLiteral("보고서 %41.hwp"))},
        {true, {}, false, true, dir.filePath(QStringLiteral("문서"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder ? "folder" : "document");
        auto w = make();
        fill(*w, QString(), QString(), QString(), QString(), c.folder);
        dialogs.expectOpenPanel({c.chosen}, platform::ui::Modality::Sheet);
        // The record of shown dialogs grows over both rounds, so the check compares with the count
        // before this call instead of with 1.
        const qsizetype before = dialogs.shown().size();
        w->openDocument();
        // The panel is a sheet, so the dialogs are settled before its record and the path field
        // are read.
        dialogs.settle();
        ASSERT_EQ(dialogs.shown().size(), before + 1);
        const platform::ui::ShownDialog& panel = dialogs.shown().last();
        EXPECT_EQ(panel.directory, settings->defaultPath());
        EXPECT_EQ(panel.fileTypes, c.fileTypes);
        EXPECT_EQ(panel.canChooseFiles, c.files);
        EXPECT_EQ(panel.canChooseDirectories, c.folders);
        // "%41" is the percent code for "A": a path decoded like a URL on its way would arrive as
        // "보고서 A.hwp" and fail here.
        EXPECT_EQ(field(*w, "filePathField")->text(), c.chosen);
    }
}

TEST_F(FontSearchWindowTest, TheOverwriteQuestionComesBeforeTheMissingNames)
{
    // The file of the name with an empty company part exists: asked first, then refused.
    existingResult(QStringLiteral("_홍길동_20240305_mac.hrf"));
    // With no company the joined name starts with its separator, "_홍길동_20240305_mac.hrf", which is
    // the file created above. The first alert is scripted without an answer and the second one
    // still follows, so the default answer lets the overwrite go ahead.
    auto w = make();
    fill(*w, QStringLiteral("MAC-1"), QString(), QStringLiteral("홍길동"), dir.path(), true);
    dialogs.expectAlert({.message = "_홍길동_20240305_mac.hrf\n\n파일이 이미 존재합니다.\n덮어쓰시겠습니까?",
                         .buttons = QStringList{"예", "아니오(취소)"}})
        .expectAlert({.message = "회사(부서)명을 입력하세요", .buttons = QStringList{"확인"}});
    w->confirm();
    // Agreeing to the overwrite is not enough: the names are stored after all three have been
    // found present, so a refusal leaves every key unset.
    EXPECT_FALSE(anyKeyStored());
    EXPECT_EQ(delegate.confirms, 0);

    // The mandatory names in their order: computer, company, user.
    struct Case {
        // Blank input such as " \t" or "\n" counts as missing. In the first row all three names
        // are missing but one alert is expected, since the first missing name ends the check.
        const char* computer;
        const char* company;
        const char* user;
        const char* alert;
    } cases[] = {
        {"", "", "", "컴퓨터명을 입력하세요"},
        {" \t", "팀", "김", "컴퓨터명을 입력하세요"},
        {"MAC", "", "", "회사(부서)명을 입력하세요"},
        {"MAC", "팀", "\n", "사용자명을 입력하세요"},
    };
    // One window serves all rows, as a refused confirmation leaves it usable. No row produces the
    // name of the existing result, so the overwrite question does not come up again.
    for (const Case& c : cases) {
        fill(*w, QString::fromUtf8(c.computer), QString::fromUtf8(c.company), QString::fromUtf8(c.user), dir.path(), true);
        dialogs.expectAlert(QString::fromUtf8(c.alert));
        w->confirm();
    }
    EXPECT_FALSE(anyKeyStored());
    // Both counters only go up, so a sum of zero means that neither callback was made.
    EXPECT_EQ(delegate.confirms + delegate.closes, 0);
}

TEST_F(FontSearchWindowTest, DecliningTheOverwriteStoresNothing)
{
    existingResult(QStringLiteral("팀_김_20240305_mac.hrf"));
    auto w = make();
    fill(*w, QStringLiteral("MAC"), QStringLiteral("팀"), QStringLiteral("김"), dir.path(), true);
    // The second button is "아니오(취소)", the refusal. It must stop confirm() before the settings and
    // the logger's user name are touched.
    dialogs.expectAlert("팀_김_20240305_mac.hrf\n\n파일이 이미 존재합니다.\n덮어쓰시겠습니까?", platform::ui::kAlertSecondButtonReturn);
    w->confirm();
    EXPECT_FALSE(anyKeyStored());
    EXPECT_TRUE(Logger::sharedInstance()->userName().isEmpty());
    EXPECT_EQ(delegate.confirms, 0);
}

TEST_F(FontSearchWindowTest, TheNameAskedAboutIsTheSanitisedName)
{
    // A "/" typed into the company would lead out of the folder: the name becomes safe,
    // and the existing file of that safe name is the one asked about.
    existingResult(QStringLiteral("a_b_김_20240305_mac.hrf"));
    auto w = make();
    fill(*w, QStringLiteral("MAC"), QStringLiteral("a/b"), QStringLiteral("김"), dir.path(), true);
    dialogs.expectAlert("a_b_김_20240305_mac.hrf\n\n파일이 이미 존재합니다.\n덮어쓰시겠습니까?");
    w->confirm();
    ASSERT_EQ(delegate.confirms, 1);
    // The "/" in "a/b" becomes "_", which gives "a_b" as the company part. The controller and the
    // settings must both carry the name that the question showed, or the run would write to a file
    // the user was not asked about.
    EXPECT_EQ(delegate.received->fileName, QStringLiteral("a_b_김_20240305_mac.hrf"));
    EXPECT_EQ(settings->stringForKey(QStringLiteral("fileName")), QStringLiteral("a_b_김_20240305_mac.hrf"));
}

TEST_F(FontSearchWindowTest, AMissingPathKeepsTheNamesButStartsNothing)
{
    auto w = make();
    // The path is checked after the names have been stored. So four keys and the logger's user
    // name are set, while "files" stays unset because no document list was made.
    fill(*w, QStringLiteral("MAC-9"), QStringLiteral("팀"), QStringLiteral("김"), dir.filePath(QStringLiteral("nowhere")), false);
    dialogs.expectAlert({.message = "파일이 존재하지 않습니다", .buttons = QStringList{"확인"}});
    w->confirm();
    EXPECT_EQ(delegate.confirms, 0);
    EXPECT_EQ(settings->stringForKey(QStringLiteral("userName")), QStringLiteral("김"));
    EXPECT_EQ(settings->stringForKey(QStringLiteral("companyName")), QStringLiteral("팀"));
    EXPECT_EQ(settings->stringForKey(QStringLiteral("computerName")), QStringLiteral("MAC-9"));
    EXPECT_EQ(settings->stringForKey(QStringLiteral("fileName")), QStringLiteral("팀_김_20240305_mac.hrf"));
    EXPECT_FALSE(settings->objectForKey(QStringLiteral("files")).isValid());
    EXPECT_EQ(Logger::sharedInstance()->userName(), QStringLiteral("김"));
    // The controller is moved out on a successful confirmation, so here the window still holds it.
    EXPECT_NE(w->infoController(), nullptr);
}

TEST_F(FontSearchWindowTest, EveryWayOutButConfirmIsCancel)
{
    struct Way {
        const char* name;
        std::function<void(QWidget*)> act;
    } ways[] = {
        {"cancel button", [](QWidget* w) { platform::ui::clickChild(w, QStringLiteral("cancelButton")); }},
        {"close button", [](QWidget* w) { w->close(); }},
        {"Esc", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The delegate belongs to the fixture and is shared by the three rounds, so the count
        // starts again for each.
        delegate.closes = 0;
        auto w = make();
        dialogs.expectModalWindow(QStringLiteral("PXFontSearchWindow"), [&](QWidget* win) {
            way.act(win);
            return platform::ui::kModalResponseOK; // not used: the window ended its run
        });
        // The script returns OK while Cancel is expected, so the result can only come from the
        // window's own way of ending its run.
        EXPECT_EQ(w->runModal(), platform::ui::kModalResponseCancel);
        // Exactly one notice: a cancel path that also reported the closing of the window would
        // count two.
        EXPECT_EQ(delegate.closes, 1);
        EXPECT_EQ(delegate.confirms, 0);
        EXPECT_NE(w->infoController(), nullptr);
    }
}

TEST_F(FontSearchWindowTest, ConfirmHandsTheDocumentsToTheDelegateWhichRunsThem)
{
    // A folder with the two real HWP documents, a PDF written here, a FIFO named like a
    // document, a name in upper case and a sub-folder.
    const QString folder = dir.filePath(QStringLiteral("검사 문서"));
    fixtures::makeDirs(folder + QStringLiteral("/sub"));
    QStringList hwps;
    for (const QString& name : {QStringLiteral("basicsReport.hwp"), QStringLiteral("noori.hwp")}) {
        ASSERT_TRUE(QFile::copy(testsupport::realHwp(name), folder + QLatin1Char('/') + name));
        hwps << folder + QLatin1Char('/') + name;
    }
    // Both font names carry a subset prefix of six letters and "+", which the rows checked at the
    // end must no longer have.
    const std::string pdf = pdftest::buildPdf(pdftest::pageWithFonts(
        {"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NanumMyeongjo\n>>",
         "<< /Type /Font /Subtype /TrueType /BaseFont /GHIJKL+Arial-BoldMT\n>>"}));
    fixtures::writeText(folder + QStringLiteral("/made.pdf"), QByteArray::fromStdString(pdf));
    fixtures::writeText(folder + QStringLiteral("/UPPER.PDF"), QByteArray::fromStdString(pdf));
    fixtures::makeFifo(folder + QStringLiteral("/blocked.hwp"));
    fixtures::writeText(folder + QStringLiteral("/sub/deep.pdf"), QByteArray::fromStdString(pdf));

    auto w = make();
    // The script runs inside runModal(), so it and the panel it opens are both registered before
    // that call. The path starts empty and is filled by the panel, which must be settled before
    // the confirm button is clicked.
    dialogs.expectModalWindow(QStringLiteral("PXFontSearchWindow"), [&](QWidget* win) {
        fill(*w, QStringLiteral("MAC-02"), QStringLiteral("문서팀"), QStringLiteral("홍길동"), QString(), true);
        platform::ui::clickChild(win, QStringLiteral("openDocumentButton"));
        dialogs.settle();
        platform::ui::clickChild(win, QStringLiteral("confirmButton"));
        return platform::ui::kModalResponseCancel;
    });
    dialogs.expectOpenPanel({folder}, platform::ui::Modality::Sheet);
    EXPECT_EQ(w->runModal(), platform::ui::kModalResponseOK);
    // Entry 0 of the record is the modal window itself, so the panel is entry 1.
    EXPECT_EQ(dialogs.shown().at(1).directory, settings->defaultPath());
    EXPECT_TRUE(dialogs.shown().at(1).canChooseDirectories);
    EXPECT_FALSE(dialogs.shown().at(1).canChooseFiles);
    ASSERT_EQ(delegate.confirms, 1);
    EXPECT_EQ(delegate.closes, 0);
    EXPECT_EQ(w->infoController(), nullptr); // the delegate owns it now
    ASSERT_TRUE(delegate.received);
    QStringList expected = hwps;
    expected << folder + QStringLiteral("/made.pdf");
    // The window delivers a sorted list: "basicsReport.hwp", "made.pdf", "noori.hwp". Without this
    // sort the PDF would stand last in the expectation.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(delegate.received->files, expected);
    EXPECT_EQ(delegate.received->userName, QStringLiteral("홍길동"));
    EXPECT_EQ(delegate.received->companyName, QStringLiteral("문서팀"));
    EXPECT_EQ(delegate.received->fileName, QStringLiteral("문서팀_홍길동_20240305_mac.hrf"));
    EXPECT_EQ(settings->objectForKey(QStringLiteral("files")).toStringList(), expected);
    EXPECT_EQ(Logger::sharedInstance()->HRFFileName(), QStringLiteral("문서팀_홍길동_20240305_mac.hrf"));
    w.reset(); // the window goes; the info controller stays with the delegate

    // The engine's font-search run over that list: one row per font of each document.
    inspecttest::FakeDelegate engineDelegate;
    // The engine is given plain pointers to this object and to the delegate, so both are declared
    // before it and outlive it.
    inspecttest::FakeProgress progress;
    engineDelegate.files = delegate.received->files;
    PXInspectController engine;
    engine.setDelegate(&engineDelegate);
    engine.setProcessWindowController(&progress);
    inspecttest::runInspection(engine, engineDelegate);
    const QString saved = settings->HRFFolderPath() + QStringLiteral("/문서팀_홍길동_20240305_mac.hrf");
    ASSERT_EQ(engineDelegate.finishPath, saved);
    const QStringList rows = inspecttest::readSections(saved).value(QStringLiteral("#SWLIST"));
    QStringList pdfFonts;
    QSet<QString> documents;
    for (const QString& r : rows) {
        // Column 5 holds the document's path; columns 2 and 3 are joined as "Adobe/Arial-BoldMT".
        // value() gives an empty string for a short row, which would then count as an extra
        // document below.
        const QStringList v = r.split(QLatin1Char('\t'));
        documents.insert(v.value(5));
        if (v.value(5).endsWith(QLatin1String("made.pdf")))
            pdfFonts << v.value(2) + QLatin1Char('/') + v.value(3);
    }
    // The prefixes are gone, and Arial comes first although the PDF was built with NanumMyeongjo
    // first.
    EXPECT_EQ(pdfFonts, (QStringList{"Adobe/Arial-BoldMT", "Adobe/NanumMyeongjo"}));
    for (const QString& hwp : hwps)
        EXPECT_TRUE(documents.contains(hwp)) << hwp.toStdString() << " gave no font row";
    // Two HWP files and "made.pdf" make three. An extra document, such as "UPPER.PDF" or
    // "sub/deep.pdf", would raise the count.
    EXPECT_EQ(documents.size(), hwps.size() + 1);
}

TEST_F(FontSearchWindowTest, TheEntryPointRunsTheWindowUntilItIsAnswered)
{
    dialogs.expectModalWindow(QStringLiteral("PXFontSearchWindow"), [](QWidget* w) {
        QTest::keyClick(w, Qt::Key_Escape);
        return platform::ui::kModalResponseOK;
    });
    // The entry point must return the window's own result: Esc gives Cancel, although the script
    // answers OK, and the delegate passed in hears of the closing once.
    EXPECT_EQ(agent::runFontSearch(nullptr, &delegate), platform::ui::kModalResponseCancel);
    EXPECT_EQ(delegate.closes, 1);
}
