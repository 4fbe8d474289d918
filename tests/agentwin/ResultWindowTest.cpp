// The result window: the cells it shows, deleting rows, saving and re-saving the
// result file (checked with the independent reader), a failed save, the buttons across
// a run, and an update storm from the run thread.
#include "AgentTestSupport.h"

#include "agent/windows/PXResultWindowController.h"
#include "agent/windows/ResultResave.h"
#include "agent/windows/ResultTableModel.h"
#include "data/FileHRF.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using agentwintest::alertWith;
using agentwintest::spinUntil;
using platform::ui::ScriptedDialogService;

namespace {

// Builds a row whose ID, file name and path all derive from the product name, so "Photo" gives
// "D-Photo", "Photo.bin" and "/Applications/Photo.app". Serial number, install date and the other
// fields not set here keep their defaults, which the save test relies on when it expects "-" for
// them.
PXResultController record(const QString& product, const QString& swType = QStringLiteral("0"))
{
    PXResultController r;
    r.setGubunTag(1);
    r.setDbID(QStringLiteral("D-") + product);
    r.setCompany(QStringLiteral("회사"));
    r.setProduct(product);
    r.setVersions(QStringLiteral("1.0"));
    r.setExeFile(product + QStringLiteral(".bin"));
    r.setPath(QStringLiteral("/Applications/") + product + QStringLiteral(".app"));
    r.setCreateDate(QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    r.setSwType(swType);
    return r;
}

// The names carry the original index (앱0, 앱1, ...), so after a deletion the remaining names tell
// which rows went.
QList<PXResultController> records(int n)
{
    QList<PXResultController> out;
    for (int i = 0; i < n; ++i)
        out << record(QStringLiteral("앱%1").arg(i));
    return out;
}

QStringList products(const QList<PXResultController>& list)
{
    QStringList out;
    for (const PXResultController& r : list)
        out << r.product();
    return out;
}

// Selects the given rows on top of each other after one clear. The Select flag adds to the
// selection, which lets rows that are not adjacent, such as {1, 3}, be selected together; Rows
// widens the cell in column 0 to its whole row.
void selectRows(QTableView* table, const QList<int>& rows)
{
    table->clearSelection();
    for (int row : rows)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Members are destroyed in reverse order, so the window goes first, while the scripted dialogs and
// the folder it may still be writing to exist. Keep the window declared last.
class ResultWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The values are picked to show what saving does to them: a raw tab would split the
        // tab-separated user record, and %41 would turn into "A" if anything percent-decoded it.
        inspecttest::setRunSettings({{QStringLiteral("companyName"), QStringLiteral("총무\t팀")},
                                     {QStringLiteral("computerName"), QStringLiteral("mac-01")},
                                     {QStringLiteral("userName"), QStringLiteral("홍%41길동")},
                                     {QStringLiteral("pcType"), QStringLiteral("1")}});
    }
    // Saves through the buttons and waits for the outcome.
    bool saveThroughButton()
    {
        // The answer must be queued before the click, because the click is what raises the
        // question. The spy is also connected first, so an early outcome is not missed.
        dialogs.expectAlert(QStringLiteral("저장하시겠습니까?"), platform::ui::kAlertFirstButtonReturn);
        QSignalSpy finished(&window, &PXResultWindowController::resaveFinished);
        window.saveButton()->click();
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // returning bool. The count is therefore tested again below, so that a timeout gives false
        // and does not index an empty spy.
        EXPECT_TRUE(spinUntil([&] { return finished.count() > 0; }));
        return finished.count() > 0 && finished.at(0).at(0).toBool();
    }

    QTemporaryDir dir;
    ScriptedDialogService dialogs;
    PXResultWindowController window;
};

} // namespace

TEST(ResultCells, ColumnsAsShown)
{
    PXResultController r = record(QStringLiteral("Photo"));
    r.setSerialNo(QStringLiteral("S-1"));
    r.setEtc(QStringLiteral("OS"));
    r.setLic(QStringLiteral("L"));
    r.setWeb(QStringLiteral("W"));
    r.setGrade(QStringLiteral("A"));
    // A minute before midnight: the cell must show the day as stored, without the time and without
    // moving to the next day.
    r.setLastUesdDate(QDateTime(QDate(2025, 12, 31), QTime(23, 59)));
    const QStringList expected{QStringLiteral("001"),   QStringLiteral("1"),          QStringLiteral("상용"),
                               QStringLiteral("회사"),  QStringLiteral("Photo"),      QStringLiteral("1.0"),
                               QStringLiteral("S-1"),   QStringLiteral("2024-03-05"), QStringLiteral("2025-12-31"),
                               QStringLiteral("Photo.bin"), QStringLiteral("/Applications/Photo.app"),
                               QStringLiteral("OS"),    QStringLiteral("L"),          QStringLiteral("W"),
                               QStringLiteral("A")};
    // The loop follows the model's column count while the expected list has 15 entries, so a new
    // column needs a new entry here, and the check of column 15 below has to move with it.
    for (int c = 0; c < ResultTableModel::kColumnCount; ++c)
        EXPECT_EQ(ResultTableModel::cellText(r, 0, c), expected.at(c)) << c;
    EXPECT_EQ(ResultTableModel::cellText(r, 0, 15), QString());

    // Row numbers, types and missing dates.
    EXPECT_EQ(ResultTableModel::cellText(r, 998, 0), QStringLiteral("999"));
    // Three digits are a minimum width, not a limit: index 998 gives "999" and index 999 gives
    // "1000".
    EXPECT_EQ(ResultTableModel::cellText(r, 999, 0), QStringLiteral("1000"));
    // The first text is the stored type, the second the one shown. Both the code "0" and the word
    // itself give 상용, while "1", "2" and an empty type fall back to "-".
    const std::pair<const char*, const char*> types[] = {
        {"0", "상용"}, {"상용", "상용"}, {"폰트", "폰트"}, {"1", "-"}, {"2", "-"}, {"", "-"}};
    for (const auto& [type, shown] : types)
        EXPECT_EQ(ResultTableModel::cellText(record(QStringLiteral("x"), QString::fromUtf8(type)), 0, 2),
                  QString::fromUtf8(shown)) << type;
    // The two missing dates differ on purpose in what they show: column 7, the creation date,
    // gives "-", and column 8, the last use, stays empty.
    PXResultController undated;
    EXPECT_EQ(ResultTableModel::cellText(undated, 0, 7), QStringLiteral("-"));
    EXPECT_EQ(ResultTableModel::cellText(undated, 0, 8), QString());
}

TEST(ResultCells, ModelPassesTheModelTester)
{
    platform::LogCapture log;
    ResultTableModel model;
    // In Warning mode the tester logs a broken model rule as a "FAIL!" message and lets the test
    // go on. The log capture is therefore created before it and searched at the end.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setRecords(records(5));
    // Unsorted, with a duplicate and an index past the end. Of rows 0 to 4, rows 1 and 3 must go
    // once each and 7 must be ignored; removing 1 first without care would shift row 3 to index 2
    // and take the wrong row.
    model.removeRows({3, 1, 3, 7});
    EXPECT_EQ(products(model.records()), (QStringList{QStringLiteral("앱0"), QStringLiteral("앱2"), QStringLiteral("앱4")}));
    model.setRecords({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(log.contains(QStringLiteral("FAIL!"))) << log.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ResultWindowTest, DeleteRemovesExactlyTheSelectedRowsOnYes)
{
    window.setResultArray(records(5));
    window.setSavePath(dir.filePath(QStringLiteral("a.hrf")));

    selectRows(window.table(), {1, 3});
    // The refusal is scripted with the button titles and the critical style as well, so this pass
    // also pins how the question looks. The later ones match its text alone.
    dialogs.expectAlert(alertWith(QStringLiteral("삭제하시겠습니까?"), platform::ui::kAlertSecondButtonReturn,
                                  {QStringLiteral("예"), QStringLiteral("아니오")}, platform::ui::AlertStyle::Critical));
    window.removeButton()->click();
    EXPECT_EQ(window.resultArray().size(), 5); // "아니오" changes nothing

    // The selection is set again so that this step does not depend on whether a refused deletion
    // keeps it.
    selectRows(window.table(), {1, 3});
    dialogs.expectAlert(QStringLiteral("삭제하시겠습니까?"), platform::ui::kAlertFirstButtonReturn);
    window.removeButton()->click();
    EXPECT_EQ(products(window.resultArray()),
              (QStringList{QStringLiteral("앱0"), QStringLiteral("앱2"), QStringLiteral("앱4")}));
    EXPECT_TRUE(window.saveButton()->isEnabled());

    // With no row selected "예" removes nothing but still offers the save again.
    ASSERT_TRUE(saveThroughButton());
    // A finished save turns the button off. Without this state in between, the enabled button at
    // the end would prove nothing about the deletion.
    ASSERT_FALSE(window.saveButton()->isEnabled());
    window.table()->clearSelection();
    dialogs.expectAlert(QStringLiteral("삭제하시겠습니까?"), platform::ui::kAlertFirstButtonReturn);
    window.removeButton()->click();
    EXPECT_EQ(window.resultArray().size(), 3);
    EXPECT_TRUE(window.saveButton()->isEnabled());
}

TEST_F(ResultWindowTest, SaveWritesTheRowsAndTheStoredUserInformation)
{
    const QString path = dir.filePath(QStringLiteral("회사_홍길동_20240305_mac.hrf"));
    QList<PXResultController> rows = records(3);
    // Two traps in one name: the tab has to become a space or the row would gain a field, and %20
    // must stay as typed.
    rows[1].setProduct(QStringLiteral("탭\t있는 %20 이름"));
    // A missing date must be written as "-", so that the later fields keep their positions.
    rows[2].setCreateDate(std::nullopt);
    window.setResultArray(rows);
    window.setSavePath(path);

    dialogs.expectAlert(QStringLiteral("저장하시겠습니까?"), platform::ui::kAlertSecondButtonReturn);
    window.saveButton()->click();
    EXPECT_FALSE(QFileInfo::exists(path)); // "아니오" writes nothing

    ASSERT_TRUE(saveThroughButton());
    EXPECT_FALSE(window.saveButton()->isEnabled());

    const QMap<QString, QStringList> s = inspecttest::readSections(path);
    ASSERT_EQ(s.value(QStringLiteral("#HEADER")).size(), 1);
    const QStringList header = s.value(QStringLiteral("#HEADER")).at(0).split(QLatin1Char('\t'));
    ASSERT_EQ(header.size(), 3);
    EXPECT_EQ(header.at(0), QStringLiteral("0"));
    // Eight digits of date, the underscore and six digits of time make 15.
    EXPECT_EQ(header.at(1).size(), 15); // yyyyMMdd_HHmmss
    EXPECT_EQ(header.at(2), QStringLiteral("-"));

    ASSERT_EQ(s.value(QStringLiteral("#USERINFO")).size(), 1);
    const QStringList user = s.value(QStringLiteral("#USERINFO")).at(0).split(QLatin1Char('\t'));
    ASSERT_EQ(user.size(), 8);
    // Cleaned, never percent-decoded.
    EXPECT_EQ(user.mid(0, 6), (QStringList{QStringLiteral("총무 팀"), QStringLiteral("mac-01"), QStringLiteral("홍%41길동"),
                                           QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("1")}));
    EXPECT_EQ(user.at(7), QStringLiteral("-"));

    const QStringList sw = s.value(QStringLiteral("#SWLIST"));
    ASSERT_EQ(sw.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QStringList values = sw.at(i).split(QLatin1Char('\t'));
        // The field count is checked before the enum positions are used as indexes, since at() on
        // a short row would go out of range.
        ASSERT_EQ(values.size(), 22) << i;
        // record() sets neither of these two fields, so they show what an unset value looks like
        // in the file.
        EXPECT_EQ(values.at(PXResultController::INSTALL_DATE), QStringLiteral("-"));
        EXPECT_EQ(values.at(PXResultController::REG), QStringLiteral("-"));
    }
    EXPECT_EQ(sw.at(1).split(QLatin1Char('\t')).at(PXResultController::PRODUCT), QStringLiteral("탭 있는 %20 이름"));
    EXPECT_EQ(sw.at(0).split(QLatin1Char('\t')).at(PXResultController::CREATE_DATE), QStringLiteral("2024-03-05"));
    EXPECT_EQ(sw.at(2).split(QLatin1Char('\t')).at(PXResultController::CREATE_DATE), QStringLiteral("-"));
}

TEST_F(ResultWindowTest, AnEmptyListWritesAnEmptySoftwareList)
{
    const QString path = dir.filePath(QStringLiteral("empty.hrf"));
    window.setResultArray({});
    window.setSavePath(path);
    ASSERT_TRUE(saveThroughButton());
    // Both checks are needed: value() returns an empty list for a missing key too, so the next
    // line alone would pass if the section were not written at all.
    EXPECT_TRUE(inspecttest::readSections(path).contains(QStringLiteral("#SWLIST")));
    EXPECT_TRUE(inspecttest::readSections(path).value(QStringLiteral("#SWLIST")).isEmpty());
}

TEST_F(ResultWindowTest, AFailedSaveTellsTheUserAndKeepsSaveEnabled)
{
    // One way for a save to fail. prepare makes the obstacle just before the attempt; restore may
    // be left empty and undoes what would get in the way of removing the temporary folder.
    struct Case {
        const char* name;
        QString path;
        std::function<void()> prepare;
        std::function<void()> restore;
    };
    const QString readOnly = dir.filePath(QStringLiteral("readonly"));
    const QString notAFolder = dir.filePath(QStringLiteral("plain-file"));
    QList<Case> cases{
        {"folder is a file", notAFolder + QStringLiteral("/x.hrf"),
         [&] { QFile f(notAFolder); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }, {}},
        {"target is a folder", dir.filePath(QStringLiteral("folder.hrf")),
         [&] { ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.hrf")))); }, {}},
    };
    if (geteuid() != 0) // root writes into read-only folders
        cases << Case{"read-only folder", readOnly + QStringLiteral("/x.hrf"),
                      [&] {
                          ASSERT_TRUE(QDir().mkpath(readOnly));
                          // The old file has to be written before the folder loses its write
                          // permission, as it could not be created afterwards. Its content "old"
                          // is compared after the failed save.
                          QFile f(readOnly + QStringLiteral("/x.hrf"));
                          ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                          f.write("old");
                          f.close();
                          ASSERT_EQ(chmod(readOnly.toLocal8Bit().constData(), 0555), 0);
                      },
                      [&] { chmod(readOnly.toLocal8Bit().constData(), 0755); }};

    for (const Case& c : cases) {
        c.prepare();
        window.setResultArray(records(2));
        window.setSavePath(c.path);
        // Two alerts are queued in the order they appear, the question and then the failure
        // notice. saveThroughButton() scripts just the question, so it does not fit here.
        dialogs.expectAlert(QStringLiteral("저장하시겠습니까?"));
        dialogs.expectAlert(alertWith(QStringLiteral("결과 파일을 저장하지 못했습니다."),
                                      platform::ui::kAlertFirstButtonReturn, {QStringLiteral("확인")}));
        QSignalSpy finished(&window, &PXResultWindowController::resaveFinished);
        window.saveButton()->click();
        ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; })) << c.name;
        EXPECT_FALSE(finished.at(0).at(0).toBool()) << c.name;
        EXPECT_TRUE(window.saveButton()->isEnabled()) << c.name;
        // The rows must survive the failure, so the user can try again with the same list.
        EXPECT_EQ(window.resultArray().size(), 2) << c.name;
        // A failed save must leave the earlier result file as it was, neither emptied nor half
        // written.
        if (QString::fromLatin1(c.name) == QLatin1String("read-only folder")) {
            QFile old(c.path);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), QByteArray("old"));
        }
        // Calling an empty std::function throws, so the cases without a restore step are skipped.
        // For the read-only folder this returns the write permission, without which its file could
        // not be deleted.
        if (c.restore)
            c.restore();
    }
}

TEST_F(ResultWindowTest, ResavingAnOpenedFileKeepsItsRowsAndTakesTheStoredUser)
{
    // A result file written by someone else, with its own user information.
    const QString path = dir.filePath(QStringLiteral("opened.hrf"));
    {
        // The inner scope ends the writing object before the file is opened again below, so the
        // rows are read from disk and not from shared memory.
        FileHRF hrf;
        // Each value differs from the settings stored in SetUp(), so user data carried over from
        // the opened file would show up in the checks.
        resave::UserInfo old{QStringLiteral("옛회사"), QStringLiteral("old-mac"), QStringLiteral("옛사람"),
                             QStringLiteral("0"), QStringLiteral("내부 ip : 10.0.0.9<br>")};
        // The fixed time gives the header 20200102_030405, which the last check uses to show that
        // saving again writes a new time.
        resave::fill(hrf, records(4), old, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        ASSERT_TRUE(hrf.saveAsFileName(path, true));
    }
    FileHRF opened;
    ASSERT_TRUE(opened.openWithFileName(path, true));
    QList<PXResultController> rows;
    // Turns the raw field lists back into records, so the window starts from what the file held
    // and not from the list that was written.
    for (const QStringList& values : opened.m_pSWList.m_arrData())
        rows << PXResultController::fromHrfRecord(values);
    window.setResultArray(rows);
    window.setSavePath(path);

    // Deleting rows 0 and 2 of four leaves 앱1 and 앱3, in that order.
    selectRows(window.table(), {0, 2});
    dialogs.expectAlert(QStringLiteral("삭제하시겠습니까?"));
    window.removeButton()->click();
    ASSERT_TRUE(saveThroughButton());

    const QMap<QString, QStringList> s = inspecttest::readSections(path);
    const QStringList sw = s.value(QStringLiteral("#SWLIST"));
    ASSERT_EQ(sw.size(), 2);
    EXPECT_EQ(sw.at(0).split(QLatin1Char('\t')).at(PXResultController::PRODUCT), QStringLiteral("앱1"));
    EXPECT_EQ(sw.at(1).split(QLatin1Char('\t')).at(PXResultController::PRODUCT), QStringLiteral("앱3"));
    // value() gives an empty string for a missing section or field, so a malformed file fails the
    // comparison and does not stop the program at an index.
    const QStringList user = s.value(QStringLiteral("#USERINFO")).value(0).split(QLatin1Char('\t'));
    EXPECT_EQ(user.value(0), QStringLiteral("총무 팀"));
    EXPECT_EQ(user.value(2), QStringLiteral("홍%41길동"));
    EXPECT_NE(s.value(QStringLiteral("#HEADER")).value(0).split(QLatin1Char('\t')).value(1),
              QStringLiteral("20200102_030405"));
}

// The lower-casing touches the "IP" of the labels and not the whole line: the hexadecimal letters
// in AA:BB:CC:DD:EE:FF stay upper case. Of the two hardware addresses, the one behind "(*)" gains
// the blank.
TEST(ResaveHostText, LowerCaseLinesAndABlankAfterTheMarker)
{
    EXPECT_EQ(resave::hostTextFromSummary(QStringLiteral("내부 IP : 10.1.2.3<br>외부 IP : 1.2.3.4<br>(*)AA:BB:CC:DD:EE:FF<br>11:22:33:44:55:66<br>")),
              QStringLiteral("내부 ip : 10.1.2.3<br>외부 ip : 1.2.3.4<br>(*) AA:BB:CC:DD:EE:FF<br>11:22:33:44:55:66<br>"));
    EXPECT_EQ(resave::hostTextFromSummary(QString()), QString());
}

TEST_F(ResultWindowTest, ARunDisablesSaveAndQuitAndClearsTheSavePath)
{
    const QString previous = dir.filePath(QStringLiteral("previous.hrf"));
    window.setResultArray(records(2));
    window.setSavePath(previous);
    EXPECT_TRUE(window.saveButton()->isEnabled());
    EXPECT_TRUE(window.terminateButton()->isEnabled());

    // Starting a run empties the list and the path together, so rows of the new run cannot be
    // saved under the previous file's name.
    window.startInspect();
    EXPECT_TRUE(window.savePath().isEmpty());
    EXPECT_FALSE(window.terminateButton()->isEnabled());
    EXPECT_FALSE(window.saveButton()->isEnabled());
    EXPECT_EQ(window.resultArray().size(), 0);

    // Rows arriving during the run never enable saving.
    std::thread run([&] { window.setResultArray(records(3)); });
    run.join();
    // The list was handed over on another thread and reaches the window through the event loop, so
    // join() alone is not enough to see it.
    ASSERT_TRUE(spinUntil([&] { return window.resultArray().size() == 3; }));
    EXPECT_FALSE(window.saveButton()->isEnabled());
    EXPECT_TRUE(window.removeButton()->isEnabled());

    // A stopped run: no path, so nothing can overwrite the previous file; quitting works again.
    window.endInspect();
    EXPECT_TRUE(window.terminateButton()->isEnabled());
    // Three rows are on show and the run is over, yet saving stays off because no path was set
    // since the start.
    EXPECT_FALSE(window.saveButton()->isEnabled());

    // A saved run: its final list and path.
    window.startInspect();
    // List and path are both set before endInspect(), the call after which the save button is
    // expected to come on.
    window.setResultArray(records(4));
    window.setSavePath(dir.filePath(QStringLiteral("new.hrf")));
    window.endInspect();
    EXPECT_EQ(window.resultArray().size(), 4);
    EXPECT_TRUE(window.saveButton()->isEnabled());
    EXPECT_TRUE(window.terminateButton()->isEnabled());

    // The button just emits a request; the spy stands in for whoever would really quit.
    QSignalSpy quit(&window, &PXResultWindowController::terminateRequested);
    window.terminateButton()->click();
    EXPECT_EQ(quit.count(), 1);
}

// ---- updates from the run thread -------------------------------------------------------------

TEST(ResultMailboxTest, KeepsAListOnlyWhenTheSlotIsFreeAndDue)
{
    // The interval is 100 ms. Times are passed in as plain numbers, so the rules can be walked
    // through without waiting.
    ResultMailbox box(100);
    const QList<PXResultController> one = records(1), two = records(2), three = records(3);
    EXPECT_EQ(box.offer(one, 1000), ResultMailbox::Offer::Kept);
    EXPECT_EQ(box.offer(two, 1001), ResultMailbox::Offer::Skipped); // not taken yet
    // Taking at 1050 frees the slot and starts the interval, so the next unforced offer is due at
    // 1150. The second take finds nothing because a list is handed out once.
    ASSERT_TRUE(box.take(1050).has_value());
    EXPECT_FALSE(box.take(1051).has_value());
    EXPECT_EQ(box.offer(two, 1100), ResultMailbox::Offer::Skipped); // 50 ms after the take
    EXPECT_TRUE(box.skippedSinceTake());
    // Exactly 100 ms after the take is already due. Refusing 1100 above and accepting 1150 here
    // shows that the interval runs from the take at 1050, not from the offer at 1000.
    EXPECT_EQ(box.offer(three, 1150), ResultMailbox::Offer::Kept);
    EXPECT_EQ(box.take(1200)->size(), 3);
    // One millisecond after the take at 1200 an ordinary offer would be refused; the forced flag
    // passes over the interval.
    EXPECT_EQ(box.offer(one, 1201, true), ResultMailbox::Offer::Kept); // forced
    // The kept offers are those at 1000, 1150 and 1201. The two skipped ones do not count.
    EXPECT_EQ(box.keptCount(), 3);
}

TEST(ResultUpdateStorm, TenThousandUpdatesPostOneEventWhileTheGuiIsBusy)
{
    ScriptedDialogService dialogs;
    PXResultWindowController window;
    window.startInspect();
    // Connected after startInspect(), so the clearing of the table at the start is not counted as
    // a delivery.
    int resets = 0;
    QObject::connect(window.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    // The run thread grows its list and reports every record, as the engine does, while
    // the GUI thread is busy (blocked in join).
    constexpr int kCount = 10000;
    QList<PXResultController> list;
    std::thread run([&] {
        for (int i = 0; i < kCount; ++i) {
            // The list grows by one record per call, so the length shown afterwards tells which
            // call was delivered.
            list << record(QString::number(i));
            window.setResultArray(list);
        }
    });
    run.join();
    QCoreApplication::processEvents();
    // The second pass would run an event posted during the first, so a further delivery would show
    // up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(resets, 1); // one delivery for 10,000 calls
    // The first call filled the slot with a one-record list, and nothing emptied it while this
    // thread was blocked, so the later 9,999 lists were skipped.
    EXPECT_EQ(window.resultArray().size(), 1);

    // The run's end hands the final list on the GUI thread: it shows at once, complete.
    window.setResultArray(list);
    // Checked without turning the event loop: a list set on the GUI thread must be in the model
    // when the call returns, even though the throttled updates before it were dropped.
    EXPECT_EQ(window.resultArray().size(), kCount);
    EXPECT_EQ(window.resultArray().last().product(), QString::number(kCount - 1));
    window.endInspect();
}

TEST(ResultUpdateStorm, UpdatesWhileTheGuiRunsShowAtMostAboutTenTimesASecond)
{
    ScriptedDialogService dialogs;
    PXResultWindowController window;
    // The run's clock advances one millisecond per record: 10,000 records are ten
    // seconds of it, however fast this machine is, so the bound is a count.
    std::atomic<qint64> now{0};
    // Atomic because the worker advances the value while the window may read it on either thread.
    // It is installed before the run starts, so the whole run is measured by this clock.
    window.setClockForTesting([&now] { return now.load(); });
    window.startInspect();
    int resets = 0;
    qsizetype lastShown = 0;
    bool neverShrank = true;
    QObject::connect(window.model(), &QAbstractItemModel::modelReset, [&] {
        ++resets;
        // Compares each delivery with the one before, since an older, shorter list arriving after
        // a newer one would make rows vanish from the table.
        neverShrank = neverShrank && window.resultArray().size() >= lastShown;
        lastShown = window.resultArray().size();
    });

    constexpr int kCount = 10000;
    std::atomic<bool> done{false};
    std::thread run([&] {
        QList<PXResultController> list;
        for (int i = 0; i < kCount; ++i) {
            list << record(QString::number(i));
            // The clock moves before the list is handed over, so record i is offered at time i +
            // 1.
            now.fetch_add(1);
            window.setResultArray(list);
            // A short rest every 500 records, 20 in all, gives the GUI thread a chance to take a
            // list while the run is still going.
            if (i % 500 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        done = true;
    });
    // Waits by turning the event loop, where join() would block this thread and reduce the test to
    // the busy case above.
    ASSERT_TRUE(spinUntil([&] { return done.load(); }, 300000));
    run.join();
    QCoreApplication::processEvents();
    EXPECT_GE(resets, 1);
    // For 10,000 ms of run time this allows 100 deliveries, one per 100 ms, plus two for the
    // edges: 102.
    EXPECT_LE(resets, kCount / 100 + 2);
    EXPECT_TRUE(neverShrank);
    window.endInspect();
}

TEST(ResultWindowLifetime, ASaveOutlivesTheWindowThatShowedIt)
{
    inspecttest::settings();
    ScriptedDialogService dialogs;
    QTemporaryDir dir;
    auto parent = std::make_unique<QWidget>();
    // The controller lives on the stack and gets the widget just as a parent for its view, so it
    // remains after the widget is deleted.
    PXResultWindowController window(parent.get());
    window.setResultArray(records(50));
    window.setSavePath(dir.filePath(QStringLiteral("late.hrf")));
    QSignalSpy finished(&window, &PXResultWindowController::resaveFinished);
    // Called directly, without the button, so no question is raised and none has to be scripted.
    window.resaveHrf();
    parent.reset(); // the main window goes while the worker writes
    ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; }));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(inspecttest::readSections(dir.filePath(QStringLiteral("late.hrf"))).value(QStringLiteral("#SWLIST")).size(), 50);
    // The widgets went with the parent, so a run starting and ending now must not touch them.
    window.startInspect();
    window.endInspect();
}

TEST(ResultWindowLifetime, DestroyingTheControllerWaitsForItsSave)
{
    inspecttest::settings();
    ScriptedDialogService dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quit.hrf"));
    {
        // The inner scope destroys the controller right after the save was asked for, with no turn
        // of the event loop between. Two thousand rows make it likely that the worker is still
        // writing then.
        PXResultWindowController window;
        window.setResultArray(records(2000));
        window.setSavePath(path);
        window.resaveHrf();
    } // quitting right after asking to save
    // Read at once, without waiting: the destructor has to return after the file is complete, or
    // rows would be missing here.
    EXPECT_EQ(inspecttest::readSections(path).value(QStringLiteral("#SWLIST")).size(), 2000);
}
