// A save writes a snapshot on a worker while the window goes on: whatever changes the
// document meanwhile (a typed field, a cell, a merged-in PC, an added or deleted row)
// is not in the file, so the tab stays unsaved and the next save writes it, whichever
// road the save took. A quit asked for during a save waits for its answer, then goes
// through the quit sequence. Each save here is held open on its worker by the write
// hook until the change made "during" it has been made on the GUI thread.
#include "ShellTestSupport.h"
#include "FormsTestSupport.h"

#include "console/SnapshotSave.h"
#include "console/windows/PXExitSaveWindowController.h"
#include "data/FileHRF.h"
#include "data/FileRST.h"
#include "data/ResultFiles.h"
#include "support/SectionFixture.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <condition_variable>
#include <mutex>

namespace {

using platform::ui::kAlertFirstButtonReturn;
using shelltest::Shell;
using shelltest::spinUntil;

const QString kLicensedCopiesQuestion = QStringLiteral("정품라이선스 수량을 확인 하셨습니까?\n('예' 를 선택하시면 저장됩니다.)");
const QString kTyped = QStringLiteral("홍길동B");

class ChangesDuringSave : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shell.start());
        s = shelltest::settings();
        snapshotsave::setWriteHookForTesting([this](const QString&) { holdWhileDuringRuns(); });
    }
    void TearDown() override
    {
        snapshotsave::setWriteHookForTesting({});
        shell.window()->hide();
        shell.dialogs.settle(100);
        uitest::WidgetTest::TearDown();
    }

    // The next save's worker, before it writes, has `act` run on the GUI thread (inside
    // the save's wait) and writes only once it has run.
    void duringNextSave(std::function<void()> act)
    {
        std::lock_guard lock(mutex);
        during = std::move(act);
        ran = false;
    }
    bool duringRan()
    {
        std::lock_guard lock(mutex);
        return ran;
    }
    void holdWhileDuringRuns()
    {
        std::function<void()> act;
        {
            std::lock_guard lock(mutex);
            act = std::exchange(during, {});
        }
        if (!act)
            return;
        QMetaObject::invokeMethod(
            qApp,
            [this, act] {
                act();
                std::lock_guard lock(mutex);
                ran = true;
                ranChanged.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(mutex);
        ranChanged.wait_for(lock, std::chrono::milliseconds(testtime::guardMs(60000)), [this] { return ran; });
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            shell.dialogs.settle(100);
            QCoreApplication::processEvents();
        }
    }

    QString openDocument(const QString& folder, const char* name)
    {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
        EXPECT_TRUE(shell.open(path));
        if (auto* rst = qobject_cast<PXRSTFormViewController*>(shell.tabs()->formForKey(path))) {
            EXPECT_TRUE(spinUntil([rst] { return !rst->isLoading(); }));
        }
        return path;
    }
    QString openRst(const char* name) { return openDocument(s->RSTFolderPath(), name); }
    QString openHrf(const char* name) { return openDocument(s->HRFFolderPath(), name); }
    PXRSTFormViewController* rstForm(const QString& key) const
    {
        return qobject_cast<PXRSTFormViewController*>(shell.tabs()->formForKey(key));
    }
    PXHRFFormViewController* hrfForm(const QString& key) const
    {
        return qobject_cast<PXHRFFormViewController*>(shell.tabs()->formForKey(key));
    }

    // The save command on the selected tab (with the licence question of a result).
    void saveCommand(const QString& key)
    {
        if (QFileInfo(key).suffix() == QLatin1String("rst"))
            shell.dialogs.expectAlert(shelltest::consoleAlert(kLicensedCopiesQuestion));
        ASSERT_TRUE(shell.window()->saveItem->isEnabled());
        shell.window()->saveItem->trigger();
        settle();
    }
    // What everything that shows "needs saving" shows for `key`.
    void expectUnsaved(const QString& key, bool unsaved)
    {
        PXFormViewController* form = shell.tabs()->formForKey(key);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->isNeedSave(), unsaved);
        EXPECT_EQ(shell.tabs()->unsavedKeys().contains(key), unsaved);
        if (shell.tabs()->selectedFileName() == key) {
            EXPECT_EQ(shell.window()->saveItem->isEnabled(), unsaved) << "the save command";
        }
    }

    static void addRow(PXHRFFormViewController* form)
    {
        form->inputSoftwareWindowController(nullptr, QStringLiteral("회사"), QStringLiteral("추가한 프로그램"),
                                            QStringLiteral("Added.app"), QStringLiteral("1.0"));
    }
    static qsizetype savedRows(const QString& path)
    {
        FileHRF saved;
        return saved.openWithFileName(path, true) ? qsizetype(saved.m_pSWList.getCount()) : -1;
    }
    static std::unique_ptr<FileRST> savedResult(const QString& path)
    {
        auto saved = std::make_unique<FileRST>();
        return saved->openWithFileName(path, true) ? std::move(saved) : nullptr;
    }
    static bool savedRecordHas(const QString& path, const QString& text)
    {
        const auto saved = savedResult(path);
        return saved && saved->m_pBaseInfo.getAt(0).value_or(QStringList()).contains(text);
    }

    Shell shell;
    PXUserDefaults* s = nullptr;
    std::mutex mutex;
    std::condition_variable ranChanged;
    std::function<void()> during;
    bool ran = false;
};

// One change per kind, made while the save command's save is held open (or, for held-back
// keys, applied the moment it answers): the tab stays unsaved, the file lacks the change,
// and the next save writes it.
TEST_F(ChangesDuringSave, AChangeMadeDuringASaveKeepsTheTabUnsavedAndTheNextSaveWritesIt)
{
    // Another PC than the result's own.
    const QString hrfPath = shelltest::writeSampleHrfs(s->HRFFolderPath(), {QStringLiteral("pc1.hrf"),
                                                                            QStringLiteral("merged-in.hrf")})
                                .at(1);
    qsizetype rowsBeforeDelete = -1;
    struct Case {
        const char* name;
        const char* file;
        std::function<void(PXFormViewController*)> during;
        std::function<void(PXFormViewController*)> afterAnswer; // keys held back until the save answered
        std::function<bool(const QString&)> saved;                // the file holds the change
        bool formButton = false;                                  // the form's own "저장"
    };
    auto typeIntoCompany = [](PXFormViewController* form) {
        auto* field = platform::ui::findChildNamed<QLineEdit>(form, QStringLiteral("companyNameField"));
        ASSERT_TRUE(field);
        field->setFocus();
        formstest::typeText(field, kTyped);
    };
    const Case cases[] = {
        {"a typed field", "typed.rst", typeIntoCompany, {},
         [](const QString& p) { return savedRecordHas(p, kTyped); }},
        {"keys held back and applied when the save answered", "held.rst", [](PXFormViewController*) {},
         typeIntoCompany, [](const QString& p) { return savedRecordHas(p, kTyped); }},
        {"a cell edit, saved by the form's own button", "cell.rst",
         [](PXFormViewController* form) {
             auto* rst = qobject_cast<PXRSTFormViewController*>(form);
             QAbstractItemModel* model = rst->BaseTableView()->model();
             int column = 0;
             while (column < model->columnCount() && !rst->tables().isEditable(rsttables::Side::Upper, column))
                 ++column;
             ASSERT_LT(column, model->columnCount());
             ASSERT_TRUE(model->setData(model->index(0, column), QStringLiteral("7"), Qt::EditRole));
         },
         {},
         [](const QString& p) {
             const auto saved = savedResult(p);
             return saved && saved->m_pSWList.select(0, QStringLiteral("RIGHT_CNT")) == QLatin1String("7");
         },
         true},
        {"a PC added from a per-PC result", "added.rst",
         [this, hrfPath](PXFormViewController* form) {
             auto* rst = qobject_cast<PXRSTFormViewController*>(form);
             bool ended = false;
             QObject::connect(rst, &PXRSTFormViewController::mergeEnded, rst, [&ended] { ended = true; });
             shell.dialogs.expectOpenPanel({hrfPath}, platform::ui::Modality::Sheet);
             platform::ui::clickChild(rst, QStringLiteral("mergeHRFButton"));
             ASSERT_TRUE(spinUntil([&] {
                 shell.dialogs.settle(20);
                 return ended;
             }));
             EXPECT_EQ(platform::ui::findChildNamed<QLineEdit>(rst, QStringLiteral("PCCountField"))->text(),
                       QStringLiteral("2"));
         },
         {},
         [](const QString& p) {
             const auto saved = savedResult(p);
             return saved && saved->m_pUserInfo.getCount() == 2;
         }},
        {"a row deleted", "deleted.hrf",
         [&rowsBeforeDelete](PXFormViewController* form) {
             auto* hrf = qobject_cast<PXHRFFormViewController*>(form);
             rowsBeforeDelete = hrf->swlist()->getCount();
             hrf->setClickedRow(0);
             hrf->deleteItem();
         },
         {}, [&rowsBeforeDelete](const QString& p) { return savedRows(p) == rowsBeforeDelete - 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QLatin1String(c.file).endsWith(QLatin1String(".rst")) ? openRst(c.file) : openHrf(c.file);
        PXFormViewController* form = shell.tabs()->formForKey(path);
        ASSERT_TRUE(form);
        form->setNeedSave(true);
        duringNextSave([&] { c.during(form); });
        if (c.formButton) {
            shell.dialogs.expectAlert(shelltest::consoleAlert(kLicensedCopiesQuestion));
            platform::ui::clickChild(form, QStringLiteral("saveButton"));
            settle();
        } else {
            saveCommand(path);
        }
        if (c.afterAnswer)
            c.afterAnswer(form);
        ASSERT_TRUE(duringRan());
        EXPECT_FALSE(c.saved(path)) << "the snapshot was taken before the change";
        expectUnsaved(path, true);

        saveCommand(path);
        EXPECT_TRUE(c.saved(path));
        expectUnsaved(path, false);
        EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
    }
}

TEST_F(ChangesDuringSave, ASaveWithNoChangeDuringItLeavesTheDocumentSaved)
{
    const QString path = openRst("quiet.rst");
    rstForm(path)->setNeedSave(true);
    duringNextSave([] {});
    saveCommand(path);
    ASSERT_TRUE(duringRan());
    expectUnsaved(path, false);
}

// The other roads of a save: save as, the close-tab "예", the quit-time sheet and the
// chain of panels for new documents at quit. A row added during each save keeps the
// document unsaved: its tab stays open and the next quit-time sheet lists it.
enum class Road { SaveAs, CloseTab, QuitSheet, QuitChain };

class EverySaveRoad : public ChangesDuringSave, public ::testing::WithParamInterface<Road> {
protected:
    // A quit-time sheet that must list `key`; it is cancelled.
    void expectSheetListing(const QString& key)
    {
        shell.dialogs.expectModalWindow(QStringLiteral("PXExitSaveWindowController"), [key](QWidget* w) {
            auto* sheet = qobject_cast<PXExitSaveWindowController*>(w);
            EXPECT_TRUE(sheet && sheet->items().contains(key)) << "the quit-time sheet lists the changed document";
            platform::ui::clickChild(w, QStringLiteral("cancelBtn"));
            return platform::ui::kModalResponseCancel;
        });
    }
    void saveOnSheet()
    {
        shell.dialogs.expectModalWindow(QStringLiteral("PXExitSaveWindowController"), [](QWidget* w) {
            platform::ui::clickChild(w, QStringLiteral("saveBtn"));
            return platform::ui::kModalResponseCancel;
        });
    }
    void save(const QString& key)
    {
        const QString folder = s->HRFFolderPath();
        switch (GetParam()) {
        case Road::SaveAs:
            shell.dialogs.expectSavePanel(folder + QStringLiteral("/copy.hrf"), platform::ui::Modality::Sheet);
            shell.app->revertDocumentToSaved();
            break;
        case Road::CloseTab:
            shell.dialogs.expectSheet(key + QStringLiteral("\n 변경된 내용이 있습니다. 저장하시겠습니까?"),
                                      kAlertFirstButtonReturn);
            shell.tabs()->removeTabWithFilePath(key);
            break;
        case Road::QuitSheet:
            saveOnSheet();
            expectSheetListing(key);
            shell.app->terminate();
            break;
        case Road::QuitChain:
            saveOnSheet();
            shell.dialogs.expectSavePanel(folder + QStringLiteral("/new.hrf"), platform::ui::Modality::Sheet);
            expectSheetListing(key);
            shell.app->terminate();
            break;
        }
    }
};

TEST_P(EverySaveRoad, KeepsADocumentChangedDuringItsSave)
{
    QString key;
    if (GetParam() == Road::QuitChain) {
        shell.tabs()->addNewHRFViewWithComputerName(QStringLiteral("MAC-09"), QStringLiteral("총무부"),
                                                    QStringLiteral("박민수"), QStringLiteral("0"));
        key = shell.tabs()->selectedFileName();
    } else {
        key = openHrf("road.hrf");
    }
    PXHRFFormViewController* form = hrfForm(key);
    ASSERT_TRUE(form);
    addRow(form);
    const qsizetype rows = form->swlist()->getCount();
    duringNextSave([form] { addRow(form); });
    save(key);
    settle();
    ASSERT_TRUE(duringRan());
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
    EXPECT_TRUE(shell.exits.isEmpty());
    ASSERT_TRUE(shell.tabs()->hasTab(key)) << "the tab stays open";
    EXPECT_TRUE(form->isNeedSave());
    EXPECT_TRUE(shell.tabs()->unsavedKeys().contains(key));
    EXPECT_EQ(savedRows(form->filePath()), rows) << "the file holds the snapshot";
}

INSTANTIATE_TEST_SUITE_P(Roads, EverySaveRoad,
                         ::testing::Values(Road::SaveAs, Road::CloseTab, Road::QuitSheet, Road::QuitChain),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             switch (info.param) {
                             case Road::SaveAs: return std::string("SaveAs");
                             case Road::CloseTab: return std::string("CloseTab");
                             case Road::QuitSheet: return std::string("QuitSheet");
                             case Road::QuitChain: return std::string("QuitChain");
                             }
                             return std::string();
                         });

// A quit asked for while a save runs is carried out once the save has answered, through
// the quit sequence: with nothing left unsaved the console quits.
enum class QuitWay { CtrlQ, Menu, CloseWindow };

class QuitDuringSave : public ChangesDuringSave, public ::testing::WithParamInterface<QuitWay> {
protected:
    void askToQuit()
    {
        switch (GetParam()) {
        case QuitWay::CtrlQ:
            QTest::keyClick(shell.window(), Qt::Key_Q, Qt::ControlModifier);
            break;
        case QuitWay::Menu:
            shell.window()->quitMenu->trigger();
            break;
        case QuitWay::CloseWindow:
            shell.window()->close();
            QCoreApplication::processEvents(); // the close request is handled during the save
            break;
        }
    }
};

TEST_P(QuitDuringSave, IsCarriedOutAfterTheSaveAnswered)
{
    const QString path = openHrf("quit.hrf");
    // The offscreen platform's theme binds no key to the standard quit; the desktop's
    // binds Ctrl+Q.
    if (shell.window()->quitMenu->shortcut().isEmpty())
        shell.window()->quitMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    shell.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.window(), testtime::guardMs(5000)));
    hrfForm(path)->setNeedSave(true);
    bool quitWhileSaving = true;
    duringNextSave([&] {
        askToQuit();
        quitWhileSaving = !shell.exits.isEmpty();
    });
    saveCommand(path);
    ASSERT_TRUE(duringRan());
    EXPECT_FALSE(quitWhileSaving) << "the quit waited for the save's answer";
    ASSERT_TRUE(spinUntil([&] {
        shell.dialogs.settle(20);
        return !shell.exits.isEmpty();
    })) << "the quit was dropped";
    EXPECT_EQ(shell.exits, QList<int>{0});
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitDuringSave, ::testing::Values(QuitWay::CtrlQ, QuitWay::Menu, QuitWay::CloseWindow),
                         [](const ::testing::TestParamInfo<QuitWay>& info) {
                             switch (info.param) {
                             case QuitWay::CtrlQ: return std::string("CtrlQ");
                             case QuitWay::Menu: return std::string("Menu");
                             case QuitWay::CloseWindow: return std::string("CloseWindow");
                             }
                             return std::string();
                         });

// A row added as well during the save: the quit goes on to the quit-time sheet, which
// lists the document.
TEST_F(ChangesDuringSave, AQuitAskedForDuringASaveThatMissedAChangeListsTheDocument)
{
    const QString path = openHrf("quit.hrf");
    PXHRFFormViewController* form = hrfForm(path);
    ASSERT_TRUE(form);
    form->setNeedSave(true);
    bool listed = false;
    shell.dialogs.expectModalWindow(QStringLiteral("PXExitSaveWindowController"), [&](QWidget* w) {
        auto* sheet = qobject_cast<PXExitSaveWindowController*>(w);
        listed = sheet && sheet->items() == QStringList{path};
        platform::ui::clickChild(w, QStringLiteral("cancelBtn"));
        return platform::ui::kModalResponseCancel;
    });
    duringNextSave([&] {
        addRow(form);
        shell.window()->quitMenu->trigger();
    });
    saveCommand(path);
    settle();
    ASSERT_TRUE(duringRan());
    EXPECT_TRUE(listed);
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
    EXPECT_TRUE(shell.exits.isEmpty());
    EXPECT_TRUE(form->isNeedSave());
}

// Several files with refused records opened one after the other: each notice names its
// file, so the investigator can tell which document lost what.
TEST_F(ChangesDuringSave, EachRefusedRecordsNoticeNamesItsFile)
{
    const QString hrfPath = s->HRFFolderPath() + QStringLiteral("/첫째.hrf");
    const QString rstPath = s->RSTFolderPath() + QStringLiteral("/둘째.rst");
    for (const QString& path : {hrfPath, rstPath}) {
        QString text = fixture::unscrambleText(shelltest::documentBytes(path)).value_or(QString());
        const QString start = QStringLiteral("#SWLIST_START\r\n");
        ASSERT_TRUE(text.contains(start));
        text.replace(start, start + QStringLiteral("broken\r\nalso\tbroken\r\n"));
        ASSERT_TRUE(fixture::writeFile(path, fixture::scrambleText(text)));
    }
    const QString notice = QStringLiteral("%1\n결과 파일의 레코드 2개를 읽을 수 없어 제외하고 열었습니다.\n"
                                          "저장하면 원본 파일은 \".orig\" 파일로 옆에 보관됩니다.");
    shell.dialogs.expectSheet(notice.arg(QStringLiteral("첫째.hrf")));
    ASSERT_TRUE(shell.open(hrfPath));
    shell.dialogs.settle();
    shell.dialogs.expectSheet(notice.arg(QStringLiteral("둘째.rst")));
    ASSERT_TRUE(shell.open(rstPath));
    ASSERT_TRUE(spinUntil([&] {
        shell.dialogs.settle(20);
        return shell.dialogs.pendingExpectations() == 0;
    }));
}

} // namespace
