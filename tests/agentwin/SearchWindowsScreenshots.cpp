// Pictures of the file search, application-list test and holder picker windows with
// sample content, for looking at them under Xvfb. Not part of the suite; run as
//   SCRUTOR_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a \
//     build-tests/tests/agentwin_tests --gtest_also_run_disabled_tests --gtest_filter='*Screenshot*'
#include "agent/windows/PXAppScrutorController.h"
#include "agent/windows/PXFileSearchWindowController.h"
#include "agent/windows/PXSelectSearchWindowController.h"
#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"
#include "platform/ui/ListTableModel.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Builds a small fake volume in a temporary folder, then opens three windows one after another and
// saves a PNG of each. The search and listing windows run their real workers over that tree, so
// each is grabbed only after its end signal has arrived; the picker is filled by direct calls and
// needs no wait. Each window lives in its own block and is gone before the next one opens, while
// the fixture tree and the fake volume sources outlast all three.
TEST(SearchWindowsScreenshot, DISABLED_GrabEachWindow)
{
    // The folder has to exist already: nothing here creates it, and saving into a missing one
    // returns false and fails the expectation.
    const QString out = qEnvironmentVariable("SCRUTOR_SCREENSHOT_DIR");
    ASSERT_FALSE(out.isEmpty()) << "set SCRUTOR_SCREENSHOT_DIR";
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Macintosh HD");
    fixtures::writeFile(root + QStringLiteral("/문서/2024년 보고서.hwp"), 123456);
    fixtures::writeFile(root + QStringLiteral("/문서/보고서 초안.hwp"), 2048);
    fixtures::writeFile(root + QStringLiteral("/Projects/report.hwp"), 1500000);
    fixtures::writePlists({{root + QStringLiteral("/Applications/한글.app/Contents/Info.plist"), false,
                            QStringLiteral("{'CFBundleExecutable': 'Hwp', 'CFBundleName': '한글', "
                                           "'CFBundleShortVersionString': '12.0.1', "
                                           "'NSHumanReadableCopyright': '(주)한글과컴퓨터'}")}});
    // The path ends in Hwp because the plist above names that as CFBundleExecutable.
    fixtures::writeFile(root + QStringLiteral("/Applications/한글.app/Contents/MacOS/Hwp"), 40000);
    auto mounts = std::make_shared<platform::FakeMountedVolumeSource>();
    mounts->mount({root, QStringLiteral("Macintosh HD"), QStringLiteral("ext4"), "/dev/fake"});
    auto infos = std::make_shared<platform::FakeVolumeInfoSource>();
    platform::VolumeInfo info;
    info.found = true;
    info.mountPoint = root;
    info.fileSystemType = QStringLiteral("apfs");
    info.writable = true;
    infos->add(info);
    // Installed before any volume list is built, and declared outside the window blocks so that
    // the fakes are removed only after the windows are destroyed.
    platform::ScopedMountedVolumeSource scopedMounts(mounts);
    platform::ScopedVolumeInfoSource scopedInfos(infos);
    platform::ui::ScriptedDialogService scripted;

    // Gives each window a fresh volume list of its own, with every volume ticked, since the window
    // takes ownership of it.
    const auto ticked = [] {
        auto i = std::make_unique<PXInputUserInfoController>(QStringLiteral("pc"));
        for (unsigned long v = 0; v < i->countOfVolumes(); ++v)
            i->setSelectVolume(true, v);
        return i;
    };
    {
        PXFileSearchWindowController w(ticked());
        w.show();
        // Matches the two names containing 보고서 and leaves out report.hwp, so the picture shows a
        // filtered list.
        w.findChild<QLineEdit*>(QStringLiteral("inputTextField"))->setText(QStringLiteral("*보고서*"));
        // The spy and the expected sheet are set up before the search starts, so neither the
        // signal nor the alert can come too early.
        QSignalSpy ended(&w, &PXFileSearchWindowController::searchEnded);
        scripted.expectSheet(QStringLiteral("검색이 완료되었습니다."));
        w.search();
        // A timeout after 30 seconds leaves the whole test, so the later pictures are not taken
        // either.
        ASSERT_TRUE(ended.wait(30000));
        scripted.settle();
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(out + QStringLiteral("/file-search.png")));
        w.close();
    }
    {
        PXAppScrutorController w(ticked());
        w.show();
        QSignalSpy ended(&w, &PXAppScrutorController::listingEnded);
        scripted.expectAlert(QStringLiteral("검색이 완료되었습니다."));
        w.ScrutorStart();
        ASSERT_TRUE(ended.wait(30000));
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(out + QStringLiteral("/app-list-test.png")));
        w.close();
    }
    {
        // Nothing writes this file in the fresh temporary folder, so no choice saved by an earlier
        // run can alter the picture.
        PXSelectSearchWindowController w(dir.path() + QStringLiteral("/none.dat"));
        w.show();
        // The ticks come first because addCompany takes no argument and has only the window's
        // state to go by.
        w.lists().setTick(PXSelectSearchModel::Side::Available, 1, true);
        w.lists().setTick(PXSelectSearchModel::Side::Available, 6, true);
        w.addCompany();
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(out + QStringLiteral("/holder-picker.png")));
        w.close();
    }
}
