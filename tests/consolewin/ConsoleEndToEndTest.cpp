// The console's main road on the sample documents: the sample tool's per-PC results
// listed in the file pane, merged through the pane's merge command, the merged list
// compared table by table with FileTLS's own merge of the same files, opened in the
// merged-list form, and an investigation result written from it and opened in its tab.
// And the road through saving: a per-PC result named on the command line, edited and
// saved, merged with the rest, the merged list saved under another name, closed and
// opened again from the file pane. And the road's end: ticked rows of the merged list
// written into an investigation result, its base information filled in, saved through
// the save command, opened again from the file pane and exported both ways.
#include "FormsTestSupport.h"
#include "RstFormTestSupport.h"
#include "ShellTestSupport.h"

#include "console/FilePaneLists.h"
#include "data/FileHRF.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "platform/Clock.h"

#include <QLabel>
#include <QTableView>

#include <algorithm>

namespace {

using platform::ui::kAlertFirstButtonReturn;
using platform::ui::kAlertSecondButtonReturn;
using platform::ui::Modality;
using shelltest::Shell;
using shelltest::spinUntil;

class ConsoleEndToEnd : public uitest::WidgetTest {};

// The merged list at `path` holds, table by table, what FileTLS's own merge of `hrfs` holds;
// in any row order when the merged-list form wrote it (it keeps the order it shows).
void expectSameMerge(const QString& path, const QStringList& hrfs, bool anyOrder = false)
{
    FileTLS written;
    ASSERT_TRUE(written.openWithFileName(path, true)) << qPrintable(path);
    FileTLS own;
    ASSERT_TRUE(own.addHRF(hrfs, true, nullptr));
    ASSERT_TRUE(own.skippedFiles().isEmpty());
    for (const char* tag : {"#USERINFO", "#SWLIST", "#PCHISTORY", "#KEYLIST"}) {
        const Table* a = written.getTableByTag(QString::fromLatin1(tag));
        const Table* b = own.getTableByTag(QString::fromLatin1(tag));
        ASSERT_TRUE(a && b) << tag;
        resultfiles::Lines rowsA = resultfiles::rows(*a);
        resultfiles::Lines rowsB = resultfiles::rows(*b);
        if (anyOrder) {
            std::sort(rowsA.begin(), rowsA.end());
            std::sort(rowsB.begin(), rowsB.end());
        }
        EXPECT_EQ(rowsA, rowsB) << tag << " of " << qPrintable(path);
    }
}

// The file menu's merge of the whole per-PC result folder, its question answered and
// the merged list saved at `tlsPath`; true once the merge has ended and its tab is open.
bool mergeWholeFolder(Shell& shell, const QString& tlsPath)
{
    bool merged = false;
    const QMetaObject::Connection ended =
        QObject::connect(shell.app.get(), &PXAppDelegate::mergeEnded, [&] { merged = true; });
    shell.dialogs
        .expectAlert(shelltest::consoleAlert(QStringLiteral("HRF 파일을 전체 취합하시겠습니까?\n('예' 를 선택하시면 전체 취합됩니다.)"),
                                             kAlertFirstButtonReturn))
        .expectSavePanel(tlsPath, Modality::Sheet);
    shell.window()->mergeAllMenu->trigger();
    shell.dialogs.settle();
    const bool done = spinUntil([&] { return merged && shell.tabs()->hasTab(tlsPath); });
    QObject::disconnect(ended);
    return done;
}

TEST_F(ConsoleEndToEnd, SampleResultsMergedThroughTheConsoleIntoAResult)
{
    Shell shell;
    PXUserDefaults* s = shelltest::settings();
    shelltest::KeptFiles kept({s->packageFilePath()});
    QFile::remove(s->packageFilePath());
    ASSERT_EQ(formstest::runSampleTool({QStringLiteral("--force")}), 0);
    ASSERT_TRUE(shell.start());
    bool merged = false;
    QObject::connect(shell.app.get(), &PXAppDelegate::mergeEnded, [&] { merged = true; });

    // The per-PC results as the pane lists them.
    PXFileTabViewController* pane = shell.pane();
    const QStringList hrfs = pane->hrfFileArr();
    ASSERT_EQ(hrfs.size(), 4);
    EXPECT_EQ(hrfs, filepane::listFolder(s->HRFFolderPath(), QStringLiteral("hrf")));

    // Select them all; the menu's merge, on without packaging, saved as the panel says.
    const QString tlsPath = s->TLSFolderPath() + QStringLiteral("/20240601_090000_mac.tls");
    pane->hrfTableView()->selectAll();
    pane->prepareMenu(pane->hrfTableView(), 0);
    shell.dialogs.expectAlert(QStringLiteral("패키지 파일이 없습니다.\n패키지 파일이 없으면 패키징을 수행 할 수 없습니다.\n중지하시겠습니까?"),
                              kAlertSecondButtonReturn)
        .expectSavePanel(tlsPath, Modality::Sheet);
    pane->mergeFile();
    shell.dialogs.settle();
    ASSERT_TRUE(spinUntil([&] { return merged && shell.tabs()->hasTab(tlsPath); }));
    EXPECT_EQ(shell.window()->progressLabel->text(), QStringLiteral("3 / 4"));
    EXPECT_TRUE(pane->tlsFileArr().contains(tlsPath));

    // The merged list is the data layer's own merge of the same files, table by table.
    expectSameMerge(tlsPath, hrfs);
    FileTLS written;
    ASSERT_TRUE(written.openWithFileName(tlsPath, true));
    EXPECT_EQ(written.m_pUserInfo.getCount(), 4u);

    // Opened in the merged-list form, selected.
    auto* form = qobject_cast<PXTLSFormViewController*>(shell.tabs()->formForKey(tlsPath));
    ASSERT_TRUE(form);
    ASSERT_TRUE(shelltest::waitForLoad(form));
    ASSERT_TRUE(form->document());
    EXPECT_EQ(shell.tabs()->selectedFileName(), tlsPath);
    EXPECT_EQ(shell.app->selectedFilePath(), tlsPath);
    EXPECT_GT(form->BaseTableView()->model()->rowCount(), 0);

    // An investigation result written from it opens in a tab of its own, unsaved.
    bool handedOver = false;
    QObject::connect(form, &PXTLSFormViewController::resultHandedOver, [&] { handedOver = true; });
    form->writeResult();
    ASSERT_TRUE(spinUntil([&] { return handedOver; }));
    const QString result = QStringLiteral("새 RST 문서1");
    ASSERT_TRUE(shell.tabs()->hasTab(result));
    EXPECT_EQ(shell.tabs()->selectedFileName(), result);
    EXPECT_TRUE(shell.tabs()->isNewFileWithFilePath(result));
    EXPECT_TRUE(shell.tabs()->formForKey(result)->isNeedSave());
    EXPECT_TRUE(shell.window()->saveItem->isEnabled());
    EXPECT_EQ(shell.tabs()->keys(), (QStringList{tlsPath, result}));
}

TEST_F(ConsoleEndToEnd, AnEditedResultSavedMergedAndTheMergedListSavedAndOpenedAgain)
{
    Shell shell;
    PXUserDefaults* s = shelltest::settings();
    shelltest::KeptFiles kept({s->packageFilePath()});
    QFile::remove(s->packageFilePath());
    ASSERT_EQ(formstest::runSampleTool({QStringLiteral("--force")}), 0);
    const QStringList hrfs = filepane::listFolder(s->HRFFolderPath(), QStringLiteral("hrf"));
    ASSERT_EQ(hrfs.size(), 4);
    const QString edited = hrfs.first();

    // Named on the command line: open in its tab once start-up has ended.
    ASSERT_TRUE(shell.start({edited}));
    ASSERT_TRUE(shell.waitForTabs(1));
    auto* hrfForm = qobject_cast<PXHRFFormViewController*>(shell.tabs()->formForKey(edited));
    ASSERT_TRUE(hrfForm);
    ASSERT_TRUE(shelltest::waitForLoad(hrfForm));
    ASSERT_TRUE(hrfForm->hrf());
    const unsigned rowsBefore = hrfForm->swlist()->getCount();
    ASSERT_GT(rowsBefore, 1u);
    EXPECT_FALSE(shell.window()->saveItem->isEnabled());

    // One software row deleted: the save command comes on and saves without a question.
    hrfForm->hrfTableView()->clearSelection();
    hrfForm->setClickedRow(0);
    hrfForm->deleteItem();
    ASSERT_TRUE(hrfForm->isNeedSave());
    EXPECT_TRUE(shell.window()->saveItem->isEnabled());
    shell.window()->saveItem->trigger();
    EXPECT_FALSE(hrfForm->isNeedSave());
    EXPECT_FALSE(shell.window()->saveItem->isEnabled());
    EXPECT_TRUE(shell.dialogs.shown().isEmpty());
    FileHRF reread;
    ASSERT_TRUE(reread.openWithFileName(edited, true));
    EXPECT_EQ(reread.m_pSWList.getCount(), rowsBefore - 1);

    // Nothing unsaved: the tab closes without a question.
    shell.tabs()->removeTabWithFilePath(edited);
    ASSERT_TRUE(shell.waitForTabs(0));
    EXPECT_TRUE(shell.dialogs.shown().isEmpty());

    // The whole folder merged, the edited result as it was saved.
    const QString tlsPath = s->TLSFolderPath() + QStringLiteral("/20240602_100000_mac.tls");
    ASSERT_TRUE(mergeWholeFolder(shell, tlsPath));
    expectSameMerge(tlsPath, hrfs);
    auto* tlsForm = qobject_cast<PXTLSFormViewController*>(shell.tabs()->formForKey(tlsPath));
    ASSERT_TRUE(tlsForm);
    ASSERT_TRUE(shelltest::waitForLoad(tlsForm));
    const int shownRows = tlsForm->BaseTableView()->model()->rowCount();
    EXPECT_GT(shownRows, 0);

    // Saved under another name: the copy opens in a further tab, the file pane lists it.
    const QString copy = s->TLSFolderPath() + QStringLiteral("/사본_mac.tls");
    shell.dialogs.expectSavePanel(copy, Modality::Sheet);
    shell.window()->SaveAsMenu->trigger();
    shell.dialogs.settle();
    ASSERT_TRUE(shell.waitForTabs(2));
    EXPECT_EQ(shell.tabs()->keys(), (QStringList{tlsPath, copy}));
    EXPECT_TRUE(shell.pane()->tlsFileArr().contains(copy));
    expectSameMerge(copy, hrfs, true);

    // Both closed, the copy opened again from the pane's merged-list list.
    shell.tabs()->removeTabWithFilePath(copy);
    shell.tabs()->removeTabWithFilePath(tlsPath);
    ASSERT_TRUE(shell.waitForTabs(0));
    EXPECT_FALSE(shell.window()->SaveAsMenu->isEnabled());
    const qsizetype row = shell.pane()->tlsFileArr().indexOf(copy);
    ASSERT_GE(row, 0);
    shell.pane()->tlsTableView()->selectRow(int(row));
    shell.pane()->doubleClickOnTLSTable();
    ASSERT_TRUE(shell.waitForTabs(1));
    auto* reopened = qobject_cast<PXTLSFormViewController*>(shell.tabs()->formForKey(copy));
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(shelltest::waitForLoad(reopened));
    ASSERT_TRUE(reopened->document());
    EXPECT_EQ(reopened->BaseTableView()->model()->rowCount(), shownRows);
    EXPECT_EQ(shell.app->selectedFilePath(), copy);
    EXPECT_FALSE(reopened->isNeedSave());
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
}

// The rows of every table of an investigation result but its header (always written
// afresh), each table's in sorted order (the form sorts its tables as it reads them).
QMap<QString, resultfiles::Lines> sortedTables(FileRST& rst)
{
    QMap<QString, resultfiles::Lines> out;
    for (const char* tag : {"#BASEINFO", "#USERINFO", "#SWLIST", "#PCHISTORY"}) {
        const Table* table = rst.getTableByTag(QString::fromLatin1(tag));
        if (!table) {
            ADD_FAILURE() << tag;
            continue;
        }
        resultfiles::Lines rows = resultfiles::rows(*table);
        std::sort(rows.begin(), rows.end());
        out.insert(QString::fromLatin1(tag), rows);
    }
    return out;
}

// The products of the software rows of `rst`, sorted.
QStringList productsOf(const FileRST& rst)
{
    QStringList out;
    for (int32_t i = 0; i < int32_t(rst.m_pSWList.getCount()); ++i)
        out << rst.m_pSWList.select(i, QStringLiteral("PRODUCT"));
    out.sort();
    return out;
}

// A spreadsheet export as written: UTF-16 with a byte-order mark.
QString exportText(const QString& path)
{
    const QByteArray raw = shelltest::readBytes(path);
    if (!raw.startsWith("\xff\xfe"))
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
}

// The first and last rows of the merged list at `tlsPath` ticked and written into a new
// investigation result "새 RST 문서1"; its form, and the ticked products (sorted).
PXRSTFormViewController* writeTickedResult(Shell& shell, const QString& tlsPath, QStringList& ticked)
{
    auto* tls = qobject_cast<PXTLSFormViewController*>(shell.tabs()->formForKey(tlsPath));
    if (!tls || !shelltest::waitForLoad(tls) || !tls->document())
        return nullptr;
    QAbstractItemModel* software = tls->BaseTableView()->model();
    if (software->rowCount() < 3)
        return nullptr;
    ticked.clear();
    for (int r = 0; r < software->rowCount(); ++r) {
        const bool tick = r == 0 || r == software->rowCount() - 1;
        if (!software->setData(software->index(r, 0), tick ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole))
            return nullptr;
        if (tick)
            ticked << software->index(r, 4).data().toString();
    }
    ticked.sort();
    bool handedOver = false;
    QObject::connect(tls, &PXTLSFormViewController::resultHandedOver, [&] { handedOver = true; });
    platform::ui::clickChild(tls, QStringLiteral("writeResultButton"));
    if (!spinUntil([&] { return handedOver; }))
        return nullptr;
    auto* form = qobject_cast<PXRSTFormViewController*>(shell.tabs()->formForKey(QStringLiteral("새 RST 문서1")));
    // The form puts the result in its order on a worker.
    if (!form || !spinUntil([&] { return !form->isLoading(); }))
        return nullptr;
    return form;
}

TEST_F(ConsoleEndToEnd, TickedRowsWrittenIntoAResultSavedReopenedAndExported)
{
    const platform::FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(10, 20, 30)));
    Shell shell;
    PXUserDefaults* s = shelltest::settings();
    shelltest::KeptFiles kept({s->packageFilePath()});
    QFile::remove(s->packageFilePath());
    ASSERT_EQ(formstest::runSampleTool({QStringLiteral("--force")}), 0);
    ASSERT_TRUE(shell.start());

    // Every per-PC result merged.
    const QString tlsPath = s->TLSFolderPath() + QStringLiteral("/20260305_102030_mac.tls");
    ASSERT_TRUE(mergeWholeFolder(shell, tlsPath));
    auto* tls = qobject_cast<PXTLSFormViewController*>(shell.tabs()->formForKey(tlsPath));
    ASSERT_TRUE(tls);
    ASSERT_TRUE(shelltest::waitForLoad(tls));
    ASSERT_TRUE(tls->document());

    // Two rows ticked, every other one not; "결과 작성" pressed.
    QAbstractItemModel* software = tls->BaseTableView()->model();
    ASSERT_GE(software->rowCount(), 3);
    QStringList ticked;
    for (int r = 0; r < software->rowCount(); ++r) {
        const bool tick = r == 0 || r == software->rowCount() - 1;
        ASSERT_TRUE(software->setData(software->index(r, 0), tick ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
        if (tick)
            ticked << software->index(r, 4).data().toString();
    }
    ticked.sort();
    bool handedOver = false;
    QObject::connect(tls, &PXTLSFormViewController::resultHandedOver, [&] { handedOver = true; });
    platform::ui::clickChild(tls, QStringLiteral("writeResultButton"));
    ASSERT_TRUE(spinUntil([&] { return handedOver; }));
    const QString result = QStringLiteral("새 RST 문서1");
    ASSERT_TRUE(shell.tabs()->hasTab(result));
    EXPECT_EQ(shell.tabs()->selectedFileName(), result);
    auto* form = qobject_cast<PXRSTFormViewController*>(shell.tabs()->formForKey(result));
    ASSERT_TRUE(form);
    ASSERT_TRUE(spinUntil([&] { return !form->isLoading(); })); // put in its order on a worker
    ASSERT_TRUE(form->rst());
    EXPECT_EQ(productsOf(*form->rst()), ticked);
    EXPECT_TRUE(shell.window()->saveItem->isEnabled());

    // The save command with the base information empty: the form's check stops it before
    // the licensed-copies question and the panel.
    const QStringList before = shell.pane()->rstFileArr();
    shell.dialogs.expectAlert(QStringLiteral("단속형태를 선택해 주세요"));
    shell.window()->saveItem->trigger();
    shell.dialogs.settle();
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
    EXPECT_TRUE(shell.tabs()->hasTab(result));
    EXPECT_EQ(shell.pane()->rstFileArr(), before);

    // Filled in and saved: the licensed-copies question answered "예", the panel offers
    // the company's name in the results folder.
    rstformtest::fillBaseInformation(form);
    const QString rstPath = s->RSTFolderPath() + QStringLiteral("/가나다 디자인_20260305_102030_mac.rst");
    shell.dialogs
        .expectAlert(shelltest::consoleAlert(QStringLiteral("정품라이선스 수량을 확인 하셨습니까?\n('예' 를 선택하시면 저장됩니다.)"),
                                             kAlertFirstButtonReturn, QStringList{QStringLiteral("예"), QStringLiteral("아니요")}))
        .expectSavePanel(rstPath, Modality::Sheet);
    shell.window()->saveItem->trigger();
    shell.dialogs.settle();
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
    EXPECT_EQ(shell.dialogs.shown().last().fileName, QStringLiteral("가나다 디자인_20260305_102030_mac"));
    EXPECT_EQ(shell.dialogs.shown().last().directory, s->RSTFolderPath());
    ASSERT_TRUE(QFileInfo::exists(rstPath));
    EXPECT_EQ(shell.tabs()->keys(), (QStringList{tlsPath, rstPath}));
    EXPECT_FALSE(form->isNeedSave());
    EXPECT_FALSE(shell.window()->saveItem->isEnabled());
    EXPECT_TRUE(shell.pane()->rstFileArr().contains(rstPath));

    // What the file holds is what the form held.
    const QMap<QString, resultfiles::Lines> saved = sortedTables(*form->rst());
    FileRST direct;
    ASSERT_TRUE(direct.openWithFileName(rstPath, true));
    EXPECT_EQ(sortedTables(direct), saved);
    EXPECT_EQ(productsOf(direct), ticked);
    EXPECT_EQ(direct.m_pHeader.select(0, QStringLiteral("ScrutorVer")),
              QStringLiteral("Scrutor2018.") + QCoreApplication::applicationVersion());
    EXPECT_EQ(direct.m_pBaseInfo.select(0, QStringLiteral("CORP_NAME")), QStringLiteral("가나다 디자인"));
    EXPECT_EQ(direct.m_pBaseInfo.select(0, QStringLiteral("CORP_TEL")), QStringLiteral("0315550101"));

    // Saved, the result is its file's: opening the file again brings its tab forward
    // (no second tab on the same file), and a correction is saved straight to it after
    // the licensed-copies question, without a panel.
    EXPECT_FALSE(shell.tabs()->isNewFileWithFilePath(rstPath));
    EXPECT_TRUE(shell.tabs()->isHeldByAnotherTab(rstPath, tlsPath)) << "another tab could be saved over it";
    const qsizetype row = shell.pane()->rstFileArr().indexOf(rstPath);
    ASSERT_GE(row, 0);
    shell.tabs()->activeWithButton(shell.tabs()->buttonForKey(tlsPath));
    shell.pane()->rstTableView()->selectRow(int(row));
    shell.pane()->doubleClickOnRSTTable();
    ASSERT_TRUE(spinUntil([&] { return shell.tabs()->selectedFileName() == rstPath; }));
    EXPECT_EQ(shell.tabs()->keys(), (QStringList{tlsPath, rstPath}));
    platform::ui::findChildNamed<QLineEdit>(form, QStringLiteral("addressField"))->selectAll();
    rstformtest::typeInto(form, "addressField", QStringLiteral("경기도 수원시"));
    ASSERT_TRUE(form->isNeedSave());
    shell.dialogs.expectAlert(shelltest::consoleAlert(
        QStringLiteral("정품라이선스 수량을 확인 하셨습니까?\n('예' 를 선택하시면 저장됩니다.)"), kAlertFirstButtonReturn));
    shell.window()->saveItem->trigger();
    shell.dialogs.settle();
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
    EXPECT_FALSE(form->isNeedSave());
    FileRST corrected;
    ASSERT_TRUE(corrected.openWithFileName(rstPath, true));
    EXPECT_EQ(corrected.m_pBaseInfo.select(0, QStringLiteral("CORP_ADDRESS")), QStringLiteral("경기도 수원시"));
    const QMap<QString, resultfiles::Lines> resaved = sortedTables(*form->rst());
    EXPECT_EQ(sortedTables(corrected), resaved);

    // Closed (nothing unsaved: no question) and opened again from the pane's results list.
    shell.tabs()->removeTabWithFilePath(rstPath);
    ASSERT_TRUE(shell.waitForTabs(1));
    shell.pane()->rstTableView()->selectRow(int(shell.pane()->rstFileArr().indexOf(rstPath)));
    shell.pane()->doubleClickOnRSTTable();
    ASSERT_TRUE(shell.waitForTabs(2));
    auto* again = qobject_cast<PXRSTFormViewController*>(shell.tabs()->formForKey(rstPath));
    ASSERT_TRUE(again);
    ASSERT_TRUE(rstformtest::waitRead(*again));
    EXPECT_EQ(shell.app->selectedFilePath(), rstPath);
    EXPECT_FALSE(again->isNeedSave());
    EXPECT_EQ(sortedTables(*again->rst()), resaved);
    EXPECT_EQ(again->companyName(), QStringLiteral("가나다 디자인"));

    // Both exports, through their panels.
    QSignalSpy ended(again, &PXRSTFormViewController::exportEnded);
    const QString bySoftware = shell.docs.filePath(QStringLiteral("SW별.xls"));
    const QString byPC = shell.docs.filePath(QStringLiteral("PC별.xls"));
    shell.dialogs.expectSavePanel(bySoftware, Modality::Sheet);
    again->exportExels();
    shell.dialogs.settle();
    ASSERT_TRUE(rstformtest::waitCount(ended, 1));
    again->selectTableType(1);
    shell.dialogs.expectSavePanel(byPC, Modality::Sheet);
    again->exportExels();
    shell.dialogs.settle();
    ASSERT_TRUE(rstformtest::waitCount(ended, 2));
    EXPECT_TRUE(ended.at(0).at(0).toBool() && ended.at(1).at(0).toBool());
    for (const QString& path : {bySoftware, byPC}) {
        const QString text = exportText(path);
        EXPECT_FALSE(text.isEmpty()) << qPrintable(path);
        for (const QString& product : ticked)
            EXPECT_TRUE(text.contains(product.toHtmlEscaped())) << qPrintable(path) << " " << qPrintable(product);
    }
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
}

// The result form's own "저장" takes the save command's road: on a new result the
// licensed-copies question and the panel, the tab renamed to the file (no second tab);
// on a saved one the question and a save in place.
TEST_F(ConsoleEndToEnd, TheResultFormsSaveButtonTakesTheSaveCommandsRoad)
{
    const platform::FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(10, 20, 30)));
    Shell shell;
    PXUserDefaults* s = shelltest::settings();
    shelltest::KeptFiles kept({s->packageFilePath()});
    QFile::remove(s->packageFilePath());
    ASSERT_EQ(formstest::runSampleTool({QStringLiteral("--force")}), 0);
    ASSERT_TRUE(shell.start());
    const QString tlsPath = s->TLSFolderPath() + QStringLiteral("/20260305_102030_mac.tls");
    ASSERT_TRUE(mergeWholeFolder(shell, tlsPath));
    QStringList ticked;
    PXRSTFormViewController* form = writeTickedResult(shell, tlsPath, ticked);
    ASSERT_TRUE(form);
    rstformtest::fillBaseInformation(form);
    const QString question = QStringLiteral("정품라이선스 수량을 확인 하셨습니까?\n('예' 를 선택하시면 저장됩니다.)");

    // "아니요": nothing is written, the result stays new.
    const QString rstPath = s->RSTFolderPath() + QStringLiteral("/가나다 디자인_20260305_102030_mac.rst");
    shell.dialogs.expectAlert(shelltest::consoleAlert(question, kAlertSecondButtonReturn));
    platform::ui::clickChild(form, QStringLiteral("saveButton"));
    shell.dialogs.settle();
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
    EXPECT_FALSE(QFileInfo::exists(rstPath));
    EXPECT_TRUE(shell.tabs()->isNewFileWithFilePath(QStringLiteral("새 RST 문서1")));

    // "예" and the panel: the one tab becomes the file's.
    shell.dialogs.expectAlert(shelltest::consoleAlert(question, kAlertFirstButtonReturn))
        .expectSavePanel(rstPath, Modality::Sheet);
    platform::ui::clickChild(form, QStringLiteral("saveButton"));
    shell.dialogs.settle();
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
    EXPECT_EQ(shell.dialogs.shown().last().fileName, QStringLiteral("가나다 디자인_20260305_102030_mac"));
    ASSERT_TRUE(QFileInfo::exists(rstPath));
    EXPECT_EQ(shell.tabs()->keys(), (QStringList{tlsPath, rstPath}));
    EXPECT_EQ(shell.tabs()->formForKey(rstPath), form);
    ASSERT_TRUE(shell.tabs()->buttonForKey(rstPath));
    EXPECT_EQ(shell.tabs()->buttonForKey(rstPath)->stringValue(), QFileInfo(rstPath).fileName());
    EXPECT_FALSE(shell.tabs()->isNewFileWithFilePath(rstPath));
    EXPECT_FALSE(form->isNeedSave());

    // Corrected and saved again from the same button: the question, then in place.
    platform::ui::findChildNamed<QLineEdit>(form, QStringLiteral("addressField"))->selectAll();
    rstformtest::typeInto(form, "addressField", QStringLiteral("경기도 수원시"));
    ASSERT_TRUE(form->isNeedSave());
    const qsizetype shownBefore = shell.dialogs.shown().size();
    shell.dialogs.expectAlert(shelltest::consoleAlert(question, kAlertFirstButtonReturn));
    platform::ui::clickChild(form, QStringLiteral("saveButton"));
    shell.dialogs.settle();
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
    EXPECT_EQ(shell.dialogs.shown().size(), shownBefore + 1) << "only the question";
    EXPECT_FALSE(form->isNeedSave());
    EXPECT_EQ(shell.tabs()->keys(), (QStringList{tlsPath, rstPath}));
    FileRST corrected;
    ASSERT_TRUE(corrected.openWithFileName(rstPath, true));
    EXPECT_EQ(corrected.m_pBaseInfo.select(0, QStringLiteral("CORP_ADDRESS")), QStringLiteral("경기도 수원시"));
    EXPECT_EQ(productsOf(corrected), ticked);
}

} // namespace
