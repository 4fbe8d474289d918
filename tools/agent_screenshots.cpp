// Developer tool behind tools/screenshots: starts the agent's windows in a home of its
// own with a sample volume and a sample main checklist, and writes PNG pictures of the
// main window at launch, of the user-information form, and of the main window after a
// finished run with its result rows.
//
//   xvfb-run -a agent_screenshots <output folder>
//
// Alerts are answered with their first button; the form is filled and confirmed.
#include "agent/FakeVolumes.h"
#include "agent/windows/PXAppDelegate.h"
#include "platform/Translation.h"
#include "agent/windows/KeyDownWindow.h"
#include "agent/windows/PXMainView.h"
#include "data/FileCheckList.h"
#include "data/PXUserDefaults.h"
#include "platform/ui/DialogService.h"
#include "support/PrivateHome.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Absolute path of the folder that receives the pictures. main sets it before the first
// savePicture call, which joins each file name to it.
QString g_out;

bool savePicture(QWidget* w, const QString& name)
{
    // Handles the events already queued, so a layout or resize still pending is applied before the
    // widget is drawn into the picture.
    QApplication::processEvents();
    const QString path = QDir(g_out).filePath(name);
    if (!w->grab().save(path, "PNG")) {
        std::fprintf(stderr, "agent_screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Answers every alert with its first button; fills and confirms the form.
class AutoDialogs : public platform::ui::DialogService {
public:
    // Text that the form's volume table shows in column 0 for the sample volume. It has to be set
    // before the form opens, since runModalWindow compares each row with it.
    QString volumeName;
    int runAlert(const platform::ui::Alert&, QWidget*) override { return platform::ui::kAlertFirstButtonReturn; }
    void beginSheet(const platform::ui::Alert&, QWidget* parent, std::function<void(int)> completion) override
    {
        // The answer comes from the event loop, after beginSheet has returned, so the caller
        // finishes its own step first. With parent as the context object, the callback is dropped
        // if that window is destroyed before the timer fires.
        QTimer::singleShot(0, parent, [completion] { completion(platform::ui::kAlertFirstButtonReturn); });
    }
    QStringList runOpenPanel(const platform::ui::OpenPanel&, QWidget*) override { return {}; }
    QString runSavePanel(const platform::ui::SavePanel&, QWidget*) override { return {}; }
    // Starts no nested event loop: the form is filled, pictured and confirmed inside this call,
    // and other windows get closeAnswer without being shown.
    int runModalWindow(QWidget* window, int closeAnswer) override
    {
        if (window->objectName() != QLatin1String("PXInputUserInfoWindow"))
            return closeAnswer;
        // Widgets are found by type and object name, so these names must stay equal to the ones
        // the form gives its fields, table and button.
        window->findChild<QLineEdit*>(QStringLiteral("companyNameField"))->setText(QStringLiteral("개발팀"));
        window->findChild<QLineEdit*>(QStringLiteral("userNameField"))->setText(QStringLiteral("홍길동"));
        QAbstractItemModel* model = window->findChild<QTableView*>(QStringLiteral("volumeTable"))->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            // Each row is set one way or the other, so a volume that was already ticked is cleared
            // unless its name matches.
            const bool sample = model->data(model->index(row, 0)).toString() == volumeName;
            model->setData(model->index(row, 0), sample ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        }
        window->show();
        window->activateWindow();
        savePicture(window, QStringLiteral("agent-form.png"));
        // click() runs directly connected handlers before it returns, so the form's values have
        // been taken by the time the window is hidden. The picture comes first, to show the filled
        // form still open.
        window->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        window->hide();
        return platform::ui::kModalResponseOK;
    }
    // There is no loop to end here, because runModalWindow never starts one; hiding the window is
    // enough.
    void stopModal(QWidget* window, int) override
    {
        if (window)
            window->hide();
    }
};

void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

// Lays out a minimal application bundle. For "Alpha Draw" and "AlphaDraw" it writes
// Applications/Alpha Draw.app/Contents/Info.plist and, beside it, MacOS/AlphaDraw.
void writeBundle(const QString& volume, const QString& name, const QString& exe, const QString& version)
{
    const QString contents = volume + QStringLiteral("/Applications/") + name + QStringLiteral(".app/Contents");
    // The three values replace %1 to %3 in a single pass and go in without XML escaping, so names
    // must not contain characters such as & or <.
    writeText(contents + QStringLiteral("/Info.plist"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                             "<plist version=\"1.0\"><dict>"
                             "<key>CFBundleExecutable</key><string>%1</string>"
                             "<key>CFBundleName</key><string>%2</string>"
                             "<key>CFBundleShortVersionString</key><string>%3</string>"
                             "</dict></plist>\n")
                  .arg(exe, name, version)
                  .toUtf8());
    // The file name repeats CFBundleExecutable, so the plist points at a file that exists; its
    // content is 4096 filler bytes, not a program.
    writeText(contents + QStringLiteral("/MacOS/") + exe, QByteArray(4096, 'x'));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: agent_screenshots <output folder>\n", stderr);
        return 2;
    }
    // A fixed folder, so the paths in the pictures do not change from run to run.
    QDir home(QDir::temp().filePath(QStringLiteral("scrutor-screenshots")));
    // Clears what an interrupted run left behind. As the folder is shared by name, two runs at the
    // same time would delete each other's files.
    home.removeRecursively();
    QDir().mkpath(home.path());
    // Comes before the application and the settings object are created, so the paths they work out
    // start from this folder and not from the developer's own home.
    testsupport::usePrivateHome(home.path());
    QApplication app(argc, argv);
    platform::installQtKoreanTranslation(app);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    g_out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(g_out);

    // A sample volume and a sample main checklist.
    const QString volume = home.path() + QStringLiteral("/샘플디스크");
    writeBundle(volume, QStringLiteral("Alpha Draw"), QStringLiteral("AlphaDraw"), QStringLiteral("3.2"));
    writeBundle(volume, QStringLiteral("Beta Office"), QStringLiteral("BetaOffice"), QStringLiteral("16.0"));
    // This third bundle has no record in the checklist below, while the other two correspond to
    // records 101 and 102.
    writeBundle(volume, QStringLiteral("감마 뷰어"), QStringLiteral("GammaViewer"), QStringLiteral("1.4"));
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    settings->setObject(QString(), PXUserDefaults::addressEchoURLKey());
    FileCheckList checklist;
    checklist.m_pHeader.insertRecord(QStringLiteral("20240301000000"), QStringLiteral("\t"));
    // One record is 17 values separated by tabs. The comma in "150,000" therefore stays inside its
    // value.
    checklist.m_pCheckList.insertRecord(
        QStringLiteral("101\tAlpha Soft\tAlpha Draw Pro\t3.0\tAlphaDraw.app\tAlphaDraw.app\tAlpha Soft\tAlpha Draw Pro\t"
                       "150,000\t0\tG1\t그래픽\t1\t-\t-\t-\t-"),
        QStringLiteral("\t"));
    checklist.m_pCheckList.insertRecord(
        QStringLiteral("102\tBeta Inc\tBeta Office\t16.0\tBetaOffice.app\tBetaOffice.app\tBeta Inc\tBeta Office\t"
                       "90,000\t0\tG2\t오피스\t1\t-\t-\t-\t-"),
        QStringLiteral("\t"));
    QDir().mkpath(QFileInfo(settings->checkListFilePath()).path());
    // Has to be on disk before the delegate is created and launched, at the path the settings
    // object gives.
    if (!checklist.saveAsFileName(settings->checkListFilePath(), true)) {
        std::fputs("agent_screenshots: cannot write the sample checklist\n", stderr);
        return 1;
    }

    inspecttest::FakeVolumes disks;
    disks.add(QStringLiteral("/"), QStringLiteral("ext4"), {false, true, false}, QStringLiteral("Macintosh HD"));
    // The label must equal dialogs.volumeName below, or the form would leave the sample volume
    // unticked.
    disks.add(volume, QStringLiteral("hfsplus"), {false, true, false}, QStringLiteral("샘플디스크"));

    AutoDialogs dialogs;
    dialogs.volumeName = QStringLiteral("샘플디스크");
    // The service is a local object registered by pointer, so it is installed before the delegate
    // can raise a dialog and unregistered only after the delegate is gone.
    platform::ui::setDialogService(&dialogs);

    PXAppDelegateServices services;
    services.launchCheck = [] { return platform::LaunchCheck::Go; };
    // Does nothing, so a request to exit made through the services cannot end the process before
    // the pictures are written.
    services.exit = [](int) {};
    // Points the date request at the local machine, so the pictures do not depend on a remote
    // server.
    services.checklistDateUrl = [](const QString&) { return QUrl(QStringLiteral("http://127.0.0.1:1/")); };
    int status = 0;
    {
        PXAppDelegate delegate(QCoreApplication::arguments(), services);
        if (!delegate.applicationDidFinishLaunching())
            return 1;
        delegate.window()->resize(1100, 680);
        if (!savePicture(delegate.window(), QStringLiteral("agent-main.png")))
            status = 1;
        delegate.mainView()->startBtn->click();
        QElapsedTimer timer;
        timer.start();
        // Waits for both the inspection flag and its thread, for at most 120 seconds. Each pass
        // handles events for up to about 50 ms, then looks at the flags and the clock again.
        while ((delegate.isRunningInspect() || delegate.hasRunThread()) && timer.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        // Let the last queued table update and the stopwatch text settle.
        timer.restart();
        while (timer.elapsed() < 500)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        // An inspection still running at the time limit skips the picture and makes the exit
        // status 1.
        if (delegate.isRunningInspect() || !savePicture(delegate.window(), QStringLiteral("agent-result.png")))
            status = 1;
    }
    platform::ui::setDialogService(nullptr);
    home.removeRecursively();
    return status;
}
