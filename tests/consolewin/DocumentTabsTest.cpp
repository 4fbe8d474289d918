// The document tabs on their own, with a recording delegate: opening and selecting,
// the slots and the overflow list as the buttons show them, the close question and its
// three answers, saving and renaming, new-document numbers, and tabs without a form.
#include "ShellTestSupport.h"

#include "console/windows/PXFileTabViewController.h"
#include "console/windows/PXResultTabViewController.h"
#include "platform/Log.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>

namespace {

using platform::ui::kAlertFirstButtonReturn;
using platform::ui::kAlertSecondButtonReturn;
using platform::ui::kAlertThirdButtonReturn;
using platform::ui::Modality;
using platform::ui::ScriptedDialogService;
using shelltest::FakeForms;

// Records what the tabs report and carries out the saves by calling back into them, so a test sees
// the request as well as its effect on the tab.
class RecordingDelegate : public PXResultTabViewControllerDelegate {
public:
    void resultTabViewController_selectFile(PXResultTabViewController*, const QString& key) override
    {
        selected.append(key);
    }
    void resultTabViewControllerDeselectAllFile(PXResultTabViewController*) override { ++deselects; }
    bool resultTabViewController_saveWithPath(PXResultTabViewController* tabs, const std::optional<QString>& path) override
    {
        savesWithPath.append(path.value_or(QStringLiteral("<none>")));
        return saveAnswer && path && tabs->saveCurrentFileTabWithFilePath(*path);
    }
    bool resultTabViewController_saveWithPathNewFileName(PXResultTabViewController* tabs, const QString& key,
                                                         const QString& newPath, bool open) override
    {
        // One entry holds both names, such as "새 HRF 문서1 -> /folder/saved.hrf", so a single
        // comparison covers the old key and the new path.
        savesAs.append(key + QStringLiteral(" -> ") + newPath);
        return saveAnswer && tabs->saveFileTabWithName(key, newPath, open);
    }
    PXFileTabViewController* fileTabViewController() const override { return pane; }
    QWidget* window() const override { return host; }

    QStringList selected;
    int deselects = 0;
    QStringList savesWithPath;
    QStringList savesAs;
    // Turning this off makes both kinds of save fail at the delegate, before they reach a form.
    // FakeForms::failingPaths is the other way, a failure in the form itself.
    bool saveAnswer = true;
    PXFileTabViewController* pane = nullptr;
    QWidget* host = nullptr;
};

class DocumentTabs : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // FakeForms keeps its saves and its failure switches in static members, so whatever an
        // earlier test left must go before the first tab is opened.
        FakeForms::reset();
        host.resize(700, 400);
        pane = new PXFileTabViewController(&host);
        delegate.pane = pane;
        delegate.host = &host;
        tabs = new PXResultTabViewController(&host);
        tabs->setDelegate(&delegate);
        tabs->setFormMakersForTesting(shelltest::fakeForms());
        // Tabs sit 110 apart, so four of them end at 440, left of the button at 472, while a fifth
        // would end at 550.
        tabs->setGeometry(0, 0, 500, 300); // overflow button at 472: slots 0 to 3
        host.show();
    }
    void TearDown() override
    {
        host.hide();
        dialogs.settle(200);
        uitest::WidgetTest::TearDown();
    }

    QString file(const QString& name) const { return dir.filePath(name); }
    // Opens a document and returns its full path, which is also the key of its tab. It comes back
    // only after the tab exists and its form has loaded, so callers can use both at once.
    QString open(const QString& name)
    {
        const QString path = file(name);
        // An existing file is left as it is, so a test may prepare one or open the same name
        // twice.
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(shelltest::writeDocument(path));
        }
        const int before = int(tabs->keys().size());
        tabs->addResultViewWithFilePath(path);
        // The tab may appear after the call has returned. A new tab raises the count by one; for a
        // path that is already open the count stays the same and hasTab ends the wait.
        EXPECT_TRUE(shelltest::spinUntil([&] { return tabs->keys().size() == before + 1 || tabs->hasTab(path); }));
        // For an extension without a form the pointer passed here is null, as with notes.TXT, and
        // the wait has to answer true for that too.
        EXPECT_TRUE(shelltest::waitForLoad(tabs->formForKey(path)));
        QCoreApplication::processEvents();
        return path;
    }
    PXResultTabButton* button(const QString& key) const { return tabs->buttonForKey(key); }

    shelltest::CheckoutFolders folders;
    QTemporaryDir dir;
    ScriptedDialogService dialogs;
    QWidget host;
    PXFileTabViewController* pane = nullptr;
    PXResultTabViewController* tabs = nullptr;
    RecordingDelegate delegate;
};

TEST_F(DocumentTabs, OpeningAnOpenPathSelectsItsTabAndStillRefreshesTheMergedLists)
{
    const QString a = open(QStringLiteral("a.hrf"));
    const QString b = open(QStringLiteral("b.tls"));
    EXPECT_EQ(tabs->keys(), (QStringList{a, b}));
    EXPECT_EQ(tabs->selectedFileName(), b);
    EXPECT_TRUE(tabs->tabItemView()->isVisible());

    // A merged list written meanwhile shows once any file is opened.
    const QString written = shelltest::settings()->TLSFolderPath() + QStringLiteral("/new.tls");
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    tabs->addResultViewWithFilePath(a);
    // b is the selected tab until now, so the change to a shows that the second open has been
    // handled. The count of two then proves that no further tab was made.
    ASSERT_TRUE(shelltest::spinUntil([&] { return tabs->selectedFileName() == a; }));
    EXPECT_EQ(tabs->keys().size(), 2);
    EXPECT_EQ(delegate.selected.last(), a);
    // a and b live in the temporary folder and not in the TLS folder, so the refreshed list holds
    // just the file written above.
    EXPECT_EQ(pane->tlsFileArr(), QStringList{written});
    EXPECT_TRUE(button(a)->isActive());
    EXPECT_FALSE(button(b)->isActive());
    EXPECT_EQ(tabs->currentViewController(), tabs->formForKey(a));
}

TEST_F(DocumentTabs, AnyOtherExtensionOpensATabWithoutAFormThatAnswersNoEverywhere)
{
    const QString notes = open(QStringLiteral("notes.TXT"));
    EXPECT_EQ(tabs->formForKey(notes), nullptr);
    EXPECT_EQ(tabs->currentViewController(), nullptr);
    EXPECT_FALSE(tabs->isNewFileWithFilePath(notes));
    EXPECT_FALSE(tabs->isNeedSave());
    EXPECT_FALSE(tabs->saveCurrentFileTabWithFilePath(notes));
    EXPECT_FALSE(tabs->saveFileTabWithName(notes, file(QStringLiteral("x.hrf")), true));
    // Preset to a known value, so that a call which wrote to it without finding a form could be
    // noticed.
    consoledocs::DocumentType type = consoledocs::DocumentType::Merged;
    EXPECT_TRUE(tabs->getDefaultFileNameWithName(notes, &type).isEmpty());
    EXPECT_EQ(type, consoledocs::DocumentType::Merged) << "left as the caller set it";
    // Without a form there is nothing to save, and the answer is Saved so that such a tab does not
    // hold up a quit.
    EXPECT_EQ(tabs->saveFileTabWhenExitName(notes), PXResultTabViewController::ExitSave::Saved);
    // Closing asks nothing; the last form gone, the delegate hears that none is open.
    tabs->customTabViewItemDidSelectDelete(button(notes));
    EXPECT_TRUE(tabs->keys().isEmpty());
    EXPECT_FALSE(tabs->tabItemView()->isVisible());
    EXPECT_EQ(delegate.deselects, 1);
    EXPECT_TRUE(FakeForms::saves.isEmpty());
}

TEST_F(DocumentTabs, NewDocumentNumbersOnlyGrow)
{
    // A null result still makes a document, which counts as new and as unsaved from the start.
    tabs->addRSTViewWithFileRST(nullptr);
    EXPECT_EQ(tabs->selectedFileName(), QStringLiteral("새 RST 문서1"));
    PXFormViewController* form = tabs->currentViewController();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isNeedSave());
    EXPECT_TRUE(form->isNewFile());
    EXPECT_EQ(form->filePath(), QStringLiteral("새 RST 문서1"));
    // Closed without saving ("아니오"), the next one still counts on.
    dialogs.expectAlert({QStringLiteral("새 RST 문서1\n 변경된 내용이 있습니다. 저장하시겠습니까?"), kAlertThirdButtonReturn,
                         Modality::Sheet, std::nullopt,
                         QStringList{QStringLiteral("예"), QStringLiteral("취소"), QStringLiteral("아니오")}, std::nullopt});
    tabs->removeTabWithFilePath(QStringLiteral("새 RST 문서1"));
    dialogs.settle();
    EXPECT_TRUE(tabs->keys().isEmpty());
    tabs->addRSTViewWithFileRST(nullptr);
    tabs->addNewHRFViewWithComputerName(QStringLiteral("MAC-9"), QStringLiteral("영업부"), QStringLiteral("김철수"),
                                        QStringLiteral("1"));
    // The result and HRF documents are counted apart: closing "새 RST 문서1" does not free its
    // number, so the next is 2, while the first HRF document gets 1.
    EXPECT_EQ(tabs->keys(), (QStringList{QStringLiteral("새 RST 문서2"), QStringLiteral("새 HRF 문서1")}));
    // The index is the last number handed out, not the next one.
    EXPECT_EQ(tabs->newRSTFileIndex(), 2u);
    EXPECT_EQ(tabs->newHRFFileIndex(), 1u);
}

TEST_F(DocumentTabs, FiveTabsInFourSlotsThenALowerOneActivated)
{
    ASSERT_EQ(tabs->strip().lastSlot(), 3);
    QStringList keys;
    for (int i = 0; i < 5; ++i)
        keys << open(QStringLiteral("doc%1.tls").arg(i));
    // doc0 to doc2 keep slots 0 to 2. doc3 had slot 3 at x = 330 until doc4 came, took that slot
    // and pushed doc3 into the overflow list.
    EXPECT_EQ(button(keys[4])->x(), 3 * 110);
    EXPECT_FALSE(button(keys[3])->isVisible());
    EXPECT_EQ(tabs->strip().overflow(), QStringList{keys[3]});
    EXPECT_TRUE(tabs->indexButton()->isVisible());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(button(keys[i])->isVisible());
        EXPECT_EQ(button(keys[i])->x(), i * 110);
    }
    // New documents take activeWithButton as their click; a file tab's click moves nothing.
    tabs->activeWithButton(button(keys[1]));
    EXPECT_FALSE(button(keys[4])->isVisible());
    EXPECT_EQ(tabs->strip().overflow(), (QStringList{keys[3], keys[4]}));
    button(keys[0])->click();
    EXPECT_EQ(tabs->selectedFileName(), keys[0]);
    EXPECT_TRUE(button(keys[1])->isVisible());
}

TEST_F(DocumentTabs, TheOverflowListBringsATabToTheLastSlot)
{
    QStringList keys;
    // Six tabs fill the last slot three times: doc4 pushes out doc3, then doc5 pushes out doc4.
    // The list therefore holds doc3 and doc4, and its rows show file names without their folder.
    for (int i = 0; i < 6; ++i)
        keys << open(QStringLiteral("doc%1.tls").arg(i));
    tabs->openHiddenFileList();
    ASSERT_TRUE(tabs->hiddenFileBaseView()->isVisible());
    QAbstractItemModel* model = tabs->hiddenFileView()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("doc3.tls"));
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), QStringLiteral("doc4.tls"));
    // Its top-right corner sits by the overflow button, inside the tabs' view.
    EXPECT_LE(tabs->hiddenFileBaseView()->geometry().right(), tabs->indexButton()->geometry().left() + 10);

    // Row 1 is doc4. It takes the last slot back from doc5, which moves into the list, so the list
    // still has two rows.
    tabs->doubleClickOnHiddenViewTable(1);
    EXPECT_FALSE(tabs->hiddenFileBaseView()->isVisible());
    EXPECT_EQ(tabs->selectedFileName(), keys[4]);
    EXPECT_TRUE(button(keys[4])->isVisible());
    EXPECT_EQ(button(keys[4])->x(), 3 * 110);
    EXPECT_FALSE(tabs->strip().overflow().contains(keys[4]));
    EXPECT_EQ(model->rowCount(), 2);
    tabs->openHiddenFileList();
    tabs->openHiddenFileList();
    EXPECT_FALSE(tabs->hiddenFileBaseView()->isVisible()) << "a second press hides the list";
}

TEST_F(DocumentTabs, ANarrowStripStillShowsTheSelectedTab)
{
    // At a width of 60 not even one tab of 110 fits, yet slot 0 has to stay in use. The newly
    // selected b takes it and a goes into the overflow list.
    tabs->setGeometry(0, 0, 60, 300);
    QCoreApplication::processEvents();
    const QString a = open(QStringLiteral("a.tls"));
    const QString b = open(QStringLiteral("b.tls"));
    EXPECT_TRUE(button(b)->isVisible());
    EXPECT_EQ(button(b)->x(), 0);
    EXPECT_FALSE(button(a)->isVisible());
    EXPECT_EQ(tabs->strip().overflow(), QStringList{a});
}

TEST_F(DocumentTabs, ResizingLogsIndexAndSlotButNoName)
{
    const QString secret = open(QStringLiteral("비밀상사_김철수_20240101_mac.hrf"));
    // The capture starts after the document is open, so the messages checked below come from the
    // resize.
    platform::LogCapture log;
    QLoggingCategory::setFilterRules(QStringLiteral("scrutor.console.debug=true"));
    tabs->setGeometry(0, 0, 900, 300);
    QCoreApplication::processEvents();
    // Filter rules hold for the whole process. The empty string takes the debug rule away again
    // before other tests run.
    QLoggingCategory::setFilterRules(QString());
    // Without this check the loop below would pass on an empty log without having looked at a
    // single line.
    EXPECT_FALSE(log.messages().isEmpty());
    for (const QString& line : log.messages())
        EXPECT_FALSE(line.contains(QStringLiteral("비밀상사")) || line.contains(QStringLiteral("김철수"))) << line.toStdString();
    EXPECT_TRUE(tabs->hasTab(secret));
}

TEST_F(DocumentTabs, TheCloseQuestionAndItsThreeAnswers)
{
    const QString a = open(QStringLiteral("a.hrf"));
    tabs->formForKey(a)->setNeedSave(true);
    const QString question = a + QStringLiteral("\n 변경된 내용이 있습니다. 저장하시겠습니까?");

    // "취소": everything stays.
    dialogs.expectSheet(question, kAlertSecondButtonReturn);
    tabs->customTabViewItemDidSelectDelete(button(a));
    dialogs.settle();
    EXPECT_TRUE(tabs->hasTab(a));
    EXPECT_TRUE(FakeForms::saves.isEmpty());

    // "예" with a save that fails: the tab stays.
    delegate.saveAnswer = false;
    dialogs.expectSheet(question, kAlertFirstButtonReturn);
    tabs->customTabViewItemDidSelectDelete(button(a));
    dialogs.settle();
    // The result of the wait is not tested here; if the save request does not come, the next
    // comparison fails and shows what was recorded.
    shelltest::spinUntil([&] { return !delegate.savesWithPath.isEmpty(); });
    EXPECT_EQ(delegate.savesWithPath, QStringList{a});
    EXPECT_TRUE(tabs->hasTab(a)) << "a tab is closed only after its save succeeded";

    // "예": saved through the delegate, then closed; no report of an empty strip from the sheet.
    delegate.saveAnswer = true;
    dialogs.expectSheet(question, kAlertFirstButtonReturn);
    // The count is taken just before the close, so the comparison at the end covers this one step.
    const int deselects = delegate.deselects;
    tabs->customTabViewItemDidSelectDelete(button(a));
    dialogs.settle();
    ASSERT_TRUE(shelltest::spinUntil([&] { return !tabs->hasTab(a); }));
    // One entry, although "예" was pressed twice: the first attempt was turned down by the delegate
    // before a form was asked to save.
    EXPECT_EQ(FakeForms::saves, QStringList{a});
    EXPECT_FALSE(tabs->tabItemView()->isVisible());
    EXPECT_EQ(delegate.deselects, deselects);
}

TEST_F(DocumentTabs, ClosingANewDocumentWithYesSavesItThroughAPanelFirst)
{
    tabs->addNewHRFViewWithComputerName(QStringLiteral("MAC-1"), QStringLiteral("영업부"), QStringLiteral("김"),
                                        QStringLiteral("0"));
    const QString key = QStringLiteral("새 HRF 문서1");
    const QString target = shelltest::settings()->HRFFolderPath() + QStringLiteral("/saved.hrf");
    // The order of the two is fixed: the question comes first, and its "예" leads to the panel, as
    // a new document has no path to save to.
    dialogs.expectSheet(key + QStringLiteral("\n 변경된 내용이 있습니다. 저장하시겠습니까?"), kAlertFirstButtonReturn)
        .expectSavePanel(target, Modality::Sheet);
    tabs->removeTabWithFilePath(key);
    // The panel is posted only after the question has been answered, so the dialogs are run on
    // every turn of the wait and not once before it.
    ASSERT_TRUE(shelltest::spinUntil([&] {
        dialogs.settle(50);
        return !tabs->hasTab(key);
    }));
    const auto& panel = dialogs.shown().last();
    EXPECT_EQ(panel.kind, platform::ui::ShownDialog::Kind::SavePanel);
    EXPECT_EQ(panel.directory, shelltest::settings()->HRFFolderPath());
    EXPECT_EQ(panel.fileTypes, QStringList{QStringLiteral("hrf")});
    EXPECT_TRUE(panel.fileName.endsWith(QStringLiteral("_mac"))) << panel.fileName.toStdString();
    // A new document goes through the call that carries both its key and the new path, as the tab
    // is still known by its made-up title when the save begins.
    EXPECT_EQ(delegate.savesAs, QStringList{key + QStringLiteral(" -> ") + target});
    EXPECT_TRUE(QFile::exists(target));
}

TEST_F(DocumentTabs, ANewResultWhoseBaseInformationIsIncompleteOpensNoPanel)
{
    tabs->addRSTViewWithFileRST(nullptr);
    FakeForms::rstCanSave = false;
    const QString key = QStringLiteral("새 RST 문서1");
    dialogs.expectSheet(key + QStringLiteral("\n 변경된 내용이 있습니다. 저장하시겠습니까?"), kAlertFirstButtonReturn);
    tabs->removeTabWithFilePath(key);
    // The second round gives a posted panel the chance to appear. A count of 1 below then means
    // that the question was the only dialog shown.
    dialogs.settle();
    QCoreApplication::processEvents();
    dialogs.settle();
    EXPECT_TRUE(tabs->hasTab(key));
    EXPECT_EQ(dialogs.shown().size(), 1);
}

TEST_F(DocumentTabs, SavingANewDocumentRenamesItsTabAndSaveAsOpensAFurtherTab)
{
    tabs->addNewHRFViewWithComputerName(QStringLiteral("MAC-1"), QStringLiteral("영업부"), QStringLiteral("김"),
                                        QStringLiteral("0"));
    const QString first = file(QStringLiteral("first.hrf"));
    // The tab stays the same but its key changes from "새 HRF 문서1" to the path, so later lookups
    // must use the new key.
    ASSERT_TRUE(tabs->saveCurrentFileTabWithFilePath(first));
    EXPECT_EQ(tabs->keys(), QStringList{first});
    EXPECT_EQ(tabs->selectedFileName(), first);
    EXPECT_EQ(button(first)->stringValue(), QStringLiteral("first.hrf"));
    EXPECT_FALSE(tabs->formForKey(first)->isNeedSave());
    EXPECT_EQ(delegate.selected.last(), first);

    tabs->formForKey(first)->setNeedSave(true);
    const QString copy = file(QStringLiteral("copy.hrf"));
    // Saving under a new path leaves the first tab with its own key and clears its unsaved mark,
    // while the copy opens in a tab of its own. That tab can come later, hence the wait.
    ASSERT_TRUE(tabs->saveCurrentFileTabWithNewFilePath(copy));
    ASSERT_TRUE(shelltest::spinUntil([&] { return tabs->hasTab(copy); }));
    EXPECT_EQ(tabs->keys(), (QStringList{first, copy}));
    EXPECT_FALSE(tabs->formForKey(first)->isNeedSave());

    // A failed save changes nothing.
    FakeForms::failingPaths.insert(file(QStringLiteral("fails.hrf")));
    // The save acts on the selected tab, so the test first makes sure which one that is.
    tabs->activeWithButton(button(first));
    EXPECT_FALSE(tabs->saveCurrentFileTabWithFilePath(file(QStringLiteral("fails.hrf"))));
    EXPECT_EQ(tabs->keys(), (QStringList{first, copy}));
}

TEST_F(DocumentTabs, AFormCannotSaveOntoAFileAnotherTabHolds)
{
    const QString a = open(QStringLiteral("a.hrf"));
    const QString b = open(QStringLiteral("b.hrf"));
    EXPECT_TRUE(tabs->isHeldByAnotherTab(a, b));
    EXPECT_FALSE(tabs->isHeldByAnotherTab(a, a));
    // The same file spelled another way still counts as held, so comparing the two strings as they
    // stand would not be enough.
    EXPECT_TRUE(tabs->isHeldByAnotherTab(dir.path() + QStringLiteral("/./a.hrf"), b));
    dialogs.expectAlert(shelltest::consoleAlert(QStringLiteral("다른 탭에 열려 있는 파일에는 저장할 수 없습니다.\n") + a));
    // The refusal has to come before the delegate is asked; otherwise the save would overwrite the
    // file that a's tab still shows.
    tabs->formViewController_saveWithPath(tabs->formForKey(b), a);
    EXPECT_TRUE(delegate.savesWithPath.isEmpty());
    EXPECT_TRUE(FakeForms::saves.isEmpty());
    // Its own path is fine.
    tabs->formViewController_saveWithPath(tabs->formForKey(b), b);
    EXPECT_EQ(delegate.savesWithPath, QStringList{b});
}

TEST_F(DocumentTabs, SaveAtQuitClosesDocumentsWithFilesAndPassesNewOnes)
{
    const QString a = open(QStringLiteral("a.tls"));
    tabs->addRSTViewWithFileRST(nullptr);
    // a.tls has been loaded but not edited, so it is missing here and joins the list, in tab
    // order, once it is marked below.
    EXPECT_EQ(tabs->unsavedKeys(), QStringList{QStringLiteral("새 RST 문서1")});
    tabs->formForKey(a)->setNeedSave(true);
    EXPECT_EQ(tabs->unsavedKeys(), (QStringList{a, QStringLiteral("새 RST 문서1")}));
    // A new document is neither saved nor closed here. The answer tells the caller that it must
    // ask for a path first.
    EXPECT_EQ(tabs->saveFileTabWhenExitName(QStringLiteral("새 RST 문서1")), PXResultTabViewController::ExitSave::NewDocument);
    FakeForms::failingPaths.insert(a);
    // A failed save keeps the tab, so the same call can be made again. It succeeds as soon as the
    // path no longer fails, and only then is the tab closed.
    EXPECT_EQ(tabs->saveFileTabWhenExitName(a), PXResultTabViewController::ExitSave::Failed);
    EXPECT_TRUE(tabs->hasTab(a));
    FakeForms::failingPaths.clear();
    EXPECT_EQ(tabs->saveFileTabWhenExitName(a), PXResultTabViewController::ExitSave::Saved);
    EXPECT_FALSE(tabs->hasTab(a));
}

TEST_F(DocumentTabs, ClosingTheSelectedTabSelectsTheOneThatTookItsPlace)
{
    const QString a = open(QStringLiteral("a.tls"));
    const QString b = open(QStringLiteral("b.tls"));
    const QString c = open(QStringLiteral("c.tls"));
    tabs->activeOnButton(button(b));
    tabs->customTabViewItemDidSelectDelete(button(b));
    EXPECT_EQ(tabs->keys(), (QStringList{a, c}));
    // b was at index 1 of three. Once it is gone c stands at index 1 and becomes the selected tab,
    // rather than a on its left.
    EXPECT_EQ(tabs->selectedFileName(), c);
    EXPECT_EQ(delegate.selected.last(), c);
    EXPECT_EQ(tabs->currentViewController(), tabs->formForKey(c));
    // The page on show is checked apart from the selected key, since the two could differ after a
    // page has been removed.
    EXPECT_EQ(qobject_cast<PXTabViewItem*>(tabs->tabView()->currentWidget())->filePath(), c);
    EXPECT_EQ(delegate.deselects, 0);
}

} // namespace
