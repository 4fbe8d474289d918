// The three windows laid out with Korean text: every label and button gets at least the
// room its text needs. With SCRUTOR_SCREENSHOT_DIR set (run under xvfb-run with
// QT_QPA_PLATFORM=xcb to look at them), each window is also saved there as a PNG.
#include "agent/windows/PXProcessWindowController.h"
#include "agent/windows/PXResultWindowController.h"
#include "agent/windows/PXinputUserInfoWindowController.h"
#include "support/WindowShots.h"
#include "agent/FakeVolumes.h"
#include "agent/InspectFixture.h"
#include "data/HistoryLogger.h"
#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/TestTime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using windowshots::showAndSave;

// Does nothing on either callback, as this form is only laid out and saved. The test declares it
// before the form, so it is still there when the form is destroyed.
class NoDelegate : public PXinputUserInfoWindowControllerDelegate {
public:
    void didConfirmWithInfoController(PXInputUserInfoController*) override {}
    void userInfoWindowClose() override {}
};

// Builds rows that differ in text length, type and grade. Row 2, for example, is the font 나눔고딕 of
// 네이버, version 12.0.2, created on 10 March 2024, last used on 3 June 2025, grade A. The index is
// also the month minus one, so values above 11 would give an invalid creation date.
PXResultController sampleRow(int i)
{
    const char* products[] = {"한컴오피스 한글", "Adobe Photoshop 2024", "나눔고딕", "Xcode", "카카오톡"};
    const char* companies[] = {"한글과컴퓨터", "Adobe", "네이버", "Apple", "카카오"};
    PXResultController r;
    r.setGubunTag(i == 2 ? 9 : 1);
    r.setCompany(QString::fromUtf8(companies[i % 5]));
    r.setProduct(QString::fromUtf8(products[i % 5]));
    r.setVersions(QStringLiteral("%1.0.%2").arg(10 + i).arg(i));
    // Row 2 is the font and gets that word as its type; of the others, odd rows get "1" and even
    // rows "0".
    r.setSwType(i == 2 ? QStringLiteral("폰트") : i % 2 ? QStringLiteral("1") : QStringLiteral("0"));
    r.setSerialNo(QStringLiteral("-"));
    r.setCreateDate(QDateTime(QDate(2024, 1 + i, 10), QTime(9, 0)));
    r.setLastUesdDate(QDateTime(QDate(2025, 6, 1 + i), QTime(9, 0)));
    r.setExeFile(QStringLiteral("app%1").arg(i));
    r.setPath(QStringLiteral("/Applications/%1.app").arg(QString::fromUtf8(products[i % 5])));
    r.setGrade(i % 2 ? QStringLiteral("B") : QStringLiteral("A"));
    return r;
}

} // namespace

TEST(WindowLayout, UserInformationForm)
{
    inspecttest::FakeVolumes volumes;
    volumes.add(QStringLiteral("/"), QStringLiteral("ext4"), {false, true, false});
    volumes.add(QStringLiteral("/media/usb"), QStringLiteral("ext4"), {true, true, false}, QStringLiteral("외장 디스크"));
    // Stored before the form is made, because the form fills the company field from this setting
    // when it opens.
    inspecttest::settings()->setObject(QStringLiteral("총무팀"), QStringLiteral("companyName"));
    NoDelegate delegate;
    PXinputUserInfoWindowController form(&delegate, std::make_unique<PXInputUserInfoController>(QStringLiteral("맥북-01")));
    // Replaces the account name of the machine, so the saved picture looks the same wherever it is
    // made.
    form.window()->findChild<QLineEdit*>(QStringLiteral("userNameField"))->setText(QStringLiteral("홍길동"));
    showAndSave(form.window(), "user-information-form");
    EXPECT_GE(form.window()->findChild<QTableView*>(QStringLiteral("volumeTable"))->model()->rowCount(), 2);
    form.window()->hide();
}

TEST(WindowLayout, ProgressAndResultWindows)
{
    QTemporaryDir dir;
    // Logs into the temporary folder, away from any real history. It is declared before the
    // progress controller, which keeps its address, and is therefore destroyed after it.
    HistoryLogger history;
    history.setFilePath(dir.filePath(QStringLiteral("history.log")));

    QWidget window;
    window.setWindowTitle(QStringLiteral("스크루터 Kivo - 점검용"));
    window.resize(980, 460);
    auto* column = new QVBoxLayout(&window);
    PXProcessWindowController progress;
    progress.setHistoryLogger(&history);
    column->addWidget(progress.view(&window));
    PXResultWindowController result(&window);
    // Stretch 1 gives the table all the height that the progress view above it leaves.
    column->addWidget(result.view(), 1);
    progress.initProgress();
    progress.setLabelColor(true);

    QList<PXResultController> rows;
    // Five rows use each sample product once; a sixth would start again with the first name.
    for (int i = 0; i < 5; ++i)
        rows << sampleRow(i);
    result.setResultArray(rows);
    result.setSavePath(dir.filePath(QStringLiteral("총무팀_홍길동_20240305_mac.hrf")));
    progress.setProgressMax(100.0);
    progress.setProgressCount(0, 120);
    progress.setProduct(QStringLiteral("카카오톡"));
    // 45 of 120 is 37.5 percent, a bar clearly between empty and full for the first picture.
    progress.setProgressCount(45, 120);
    // The widgets follow the calls within the refresh interval.
    ASSERT_TRUE(testtime::spinUntil([&progress] { return !progress.hasPendingUpdates(); }, 10000));
    showAndSave(&window, "progress-and-result-running");

    // The count reaches its total before finish(), so the second picture shows a completed run and
    // not one stopped at 45.
    progress.setProgressCount(120, 120);
    progress.finish();
    QCoreApplication::processEvents();
    showAndSave(&window, "progress-and-result-finished");
    window.hide();
}
