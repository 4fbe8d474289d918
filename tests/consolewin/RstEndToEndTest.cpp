// The investigation result's road through its form: a result written from per-PC
// results is opened, its base information filled in, every program declared licensed
// (the licensed-copies question answered), one count corrected, saved, opened again
// and exported both ways.
#include "console/windows/PXRSTFormViewController.h"

#include "consolewin/RstFormTestSupport.h"
#include "data/FileHRF.h"
#include "data/FileRST.h"
#include "data/MergeFixtures.h"
#include "platform/Clock.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/Fixtures.h"
#include "ui/WidgetTestSupport.h"
#include "support/TestTime.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using platform::ui::findChildNamed;
using platform::ui::Modality;
using platform::ui::ScriptedDialogService;

namespace {

// Follows one result through its whole life, with each stage working on the file the stage before
// left on disk. Three per-PC files are merged and saved without a form, a first form edits that
// result and writes it under a new name, and a second form reads the new file and exports it by
// software and by PC. The first form is gone before the second opens, so the later checks can only
// see what was saved. Python finally reads the exports independently of the program's own code.
TEST(RstFormEndToEnd, WrittenResultFilledSavedReopenedAndExported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Holds the time still for the whole test. The suggested export name checked near the end
    // contains this very moment, down to 30 seconds.
    const platform::FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(10, 20, 30)));
    formstest::FakeConsole app;
    formstest::RecordingFormDelegate tabs;

    // A result written from three per-PC results.
    const QString written = dir.filePath(QStringLiteral("조사결과.rst"));
    {
        FileRST rst;
        const std::pair<QString, QStringList> pcs[] = {{mergefixtures::kUserA, mergefixtures::kRowsA},
                                                       {mergefixtures::kUserB, mergefixtures::kRowsB},
                                                       {mergefixtures::kUserC, mergefixtures::kRowsC}};
        int n = 0;
        for (const auto& [user, rows] : pcs) {
            const QString hrf = dir.filePath(QStringLiteral("%1.hrf").arg(++n));
            resultfiles::writeSections(hrf, mergefixtures::hrfText(user, rows));
            // Lives for one pass of the loop only, while the result is saved after the loop, so
            // the merged data must not depend on this object.
            FileHRF file;
            ASSERT_TRUE(file.openWithFileName(hrf, true));
            ASSERT_TRUE(rst.addHRF(&file));
        }
        ASSERT_TRUE(rst.saveAsFileName(written, true));
    }

    ScriptedDialogService script;
    const QString saved = dir.filePath(QStringLiteral("가나다_20260305_mac.rst"));
    {
        PXRSTFormViewController form(written);
        form.setDelegate(&tabs);
        ASSERT_TRUE(rstformtest::waitRead(form));
        form.resize(1100, 700);
        form.show();
        // The typing below goes through focus and key events, so the window has to be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, testtime::guardMs(30000)));

        // The base information, typed.
        rstformtest::fillBaseInformation(&form);
        QPlainTextEdit* memo = findChildNamed<QPlainTextEdit>(&form, QStringLiteral("memoView"));
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("first"));
        // A line break in the memo is the delicate part: the file keeps each record as a row of
        // fields, so the break is stored as a BR tag and turned back on reading.
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("second"));
        EXPECT_TRUE(form.isNeedSave());

        // Every program licensed, then one count corrected by hand.
        script.expectAlert(rstformtest::scrutorAlert(
            QStringLiteral("모든 SW를 정품으로 변경하시겠습니까? \n('예'를 선택하시면 모든 SW가 정품으로 변경됩니다.)")));
        form.allChange();
        QAbstractItemModel* upper = form.BaseTableView()->model();
        int zapp = -1;
        // Finds the row by product name instead of relying on the table's order. The start value
        // of -1 survives if the name is absent, and the check below then stops the test.
        for (int r = 0; r < upper->rowCount(); ++r)
            if (upper->index(r, 4).data().toString() == QLatin1String("Zapp"))
                zapp = r;
        ASSERT_GE(zapp, 0);
        // Column 6 is the licensed count, which the command has raised to the installed count of
        // 2.
        EXPECT_EQ(upper->index(zapp, 6).data().toString(), QStringLiteral("2"));
        ASSERT_TRUE(upper->setData(upper->index(zapp, 6), QStringLiteral("1")));
        // Editing that one cell recalculates its neighbours: 2 installed less 1 licensed leaves 1,
        // and 1 of 2 is 50.0 percent.
        EXPECT_EQ(upper->index(zapp, 7).data().toString(), QStringLiteral("1"));
        EXPECT_EQ(upper->index(zapp, 8).data().toString(), QStringLiteral("50.0"));

        // Saved as the tabs do it: the form's save command, then its writer.
        form.saveItem();
        ASSERT_EQ(tabs.saves.size(), 1);
        EXPECT_EQ(tabs.saves[0], std::optional<QString>(written));
        ASSERT_TRUE(form.saveCurrentFileWithFilePath(saved));
        EXPECT_EQ(form.companyName(), QStringLiteral("가나다 디자인"));
        form.hide();
    }

    // Opened again: what was typed and decided is all there.
    PXRSTFormViewController again(saved);
    ASSERT_TRUE(rstformtest::waitRead(again));
    // A reference into the result the second form holds, not a copy, so that form has to outlive
    // each use below.
    const FileRST& rst = *again.rst();
    // The email address and the memo share one field, the address in angle brackets followed by
    // the memo lines. The next two checks show them separated again into their own controls.
    EXPECT_EQ(rst.m_pBaseInfo.selectToStr(0).replace(u'\t', u'|'),
              QStringLiteral("경기|-|신고|홍단속|2026-03-05|문체부(특사경)|디자인|중소기업|-|가나다 디자인|-|-|-|이확인|경영지원팀|"
                             "팀장||0315550101|경기도 성남시|<it@ganada.kr><BR>first<BR>second|25"))
        << "the PC count was never filled: an empty control is written as it is";
    EXPECT_EQ(findChildNamed<QLineEdit>(&again, QStringLiteral("emailField"))->text(), QStringLiteral("it@ganada.kr"));
    EXPECT_EQ(findChildNamed<QPlainTextEdit>(&again, QStringLiteral("memoView"))->toPlainText(),
              QStringLiteral("first\nsecond"));
    QStringList counts;
    // Builds texts of product, installed count and licensed count, so that programs can be looked
    // up whatever their order. Zapp:2:1 is the count corrected by hand, 맥OS:3:3 one left as the
    // command set it.
    for (int32_t i = 0; i < int32_t(rst.m_pSWList.getCount()); ++i)
        counts << rst.m_pSWList.select(i, QStringLiteral("PRODUCT")) + u':'
                      + rst.m_pSWList.select(i, QStringLiteral("INSTALL_CNT")) + u':'
                      + rst.m_pSWList.select(i, QStringLiteral("RIGHT_CNT"));
    EXPECT_TRUE(counts.contains(QStringLiteral("Zapp:2:1"))) << counts.join(u' ').toStdString();
    EXPECT_TRUE(counts.contains(QStringLiteral("맥OS:3:3"))) << counts.join(u' ').toStdString();
    EXPECT_EQ(rst.m_pUserInfo.getCount(), 3u);

    // Both exports, through their save panels.
    QSignalSpy ended(&again, &PXRSTFormViewController::exportEnded);
    const QString bySoftware = dir.filePath(QStringLiteral("SW별.xls"));
    const QString byPC = dir.filePath(QStringLiteral("PC별.xls"));
    script.expectSavePanel(bySoftware, Modality::Sheet);
    // The view on show decides which export is written, and a new form starts in the view by
    // software.
    again.exportExels();
    script.settle();
    // The first export must have ended before the view changes for the second.
    ASSERT_TRUE(rstformtest::waitCount(ended, 1));
    again.selectTableType(1);
    script.expectSavePanel(byPC, Modality::Sheet);
    again.exportExels();
    script.settle();
    ASSERT_TRUE(rstformtest::waitCount(ended, 2));
    EXPECT_TRUE(ended.at(0).at(0).toBool() && ended.at(1).at(0).toBool());
    // The second-to-last dialog is the first export's save panel. This is the name it suggested,
    // while the file went to the path the script chose.
    EXPECT_EQ(script.shown()[script.shown().size() - 2].fileName,
              QStringLiteral("SW별 설치내역_2026년03월05일10시20분30초_mac"));

    // Python reads both as UTF-16 with a byte-order mark; every PC and program is there.
    const QByteArray verdict = fixtures::runPython(
        QStringLiteral("import sys\n"
                       "for path in sys.argv[1:3]:\n"
                       "    raw = open(path, 'rb').read()\n"
                       "    assert raw[:2] == b'\\xff\\xfe', path\n"
                       "    text = raw[2:].decode('utf-16-le')\n"
                       "    print(text.count('<tr><td>0'), all(n in text for n in sys.argv[3:]))\n"),
        {bySoftware, byPC, QStringLiteral("김철수"), QStringLiteral("이영희"), QStringLiteral("박민수"),
         QStringLiteral("한글 2022"), QStringLiteral("Zapp")});
    const QList<QByteArray> lines = verdict.trimmed().split('\n');
    // A missing byte-order mark stops the script early, leaving fewer than two lines, and its
    // output is then shown.
    ASSERT_EQ(lines.size(), 2) << verdict.toStdString();
    // Only the names are compared here, because the row count is tied to the number of
    // installations just for the file by PC.
    EXPECT_EQ(lines[0].split(' ').value(1), QByteArray("True")) << "the by-software file names every PC";
    EXPECT_EQ(lines[1], QByteArray(QByteArray::number(qulonglong(rst.m_pPCHistory.getCount())) + " True"))
        << "the by-PC file lists every installation";
}

} // namespace
