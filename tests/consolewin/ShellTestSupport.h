#pragma once
// The console's application delegate started as the program starts it, offscreen, with
// a scripted dialog service, one-millisecond pauses and a recorded exit; and the
// checkout folders emptied for each test.
#include "console/windows/PXAppDelegate.h"
#include "console/windows/PXCheckListWindowController.h"
#include "console/windows/PXHRFFormViewController.h"
#include "console/windows/PXMainWindow.h"
#include "console/windows/PXRSTFormViewController.h"
#include "console/windows/PXTLSFormViewController.h"
#include "data/FileRST.h"
#include "data/MergeFixtures.h"
#include "data/PXUserDefaults.h"
#include "platform/Delay.h"
#include "platform/ui/ScriptedDialogService.h"
#include "ui/WidgetTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace shelltest {

using platform::ui::ScriptedDialogService;

// What the fake forms do when asked to save: the paths whose save fails, the answer of
// an investigation result's base-information check, and every save asked, in order.
struct FakeForms {
    static inline QSet<QString> failingPaths;
    static inline bool rstCanSave = true;
    static inline QStringList saves;
    static void reset()
    {
        failingPaths.clear();
        rstCanSave = true;
        saves.clear();
    }
};

// A form of the real class whose save writes a small file through QSaveFile (so a
// read-only folder fails it as it fails the real writers) unless told to fail.
template <typename Base>
class FakeForm : public Base {
public:
    using Base::Base;
    bool saveCurrentFileWithFilePath(const QString& path) override
    {
        FakeForms::saves.append(path);
        if (FakeForms::failingPaths.contains(path))
            return false;
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write("saved by the test form") < 0)
            return false;
        return f.commit();
    }
    bool canSave() const override
    {
        if constexpr (std::is_same_v<Base, PXRSTFormViewController>)
            return FakeForms::rstCanSave && PXFormViewController::canSave();
        return Base::canSave();
    }
};

// The fake forms for every kind of tab.
inline PXResultTabFormMakers fakeForms()
{
    PXResultTabFormMakers makers;
    makers.forFile = [](const QString& path) -> PXFormViewController* {
        const QString ext = QFileInfo(path).suffix().toLower();
        if (ext == QLatin1String("hrf"))
            return new FakeForm<PXHRFFormViewController>(path);
        if (ext == QLatin1String("tls"))
            return new FakeForm<PXTLSFormViewController>(path);
        if (ext == QLatin1String("rst"))
            return new FakeForm<PXRSTFormViewController>(std::optional<QString>(path));
        return nullptr;
    };
    makers.forNewHRF = [](const QString& computer, const QString& company, const QString& user, const QString& pcType) {
        return new FakeForm<PXHRFFormViewController>(computer, company, user, pcType);
    };
    makers.forNewRST = [] { return new FakeForm<PXRSTFormViewController>(std::nullopt); };
    return makers;
}

// Runs the event loop until `done` answers true (at most `ms`); answers `done()`.
inline bool spinUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void emptyFolder(const QString& folder)
{
    QDir dir(folder);
    if (dir.exists()) {
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString path = dir.filePath(name);
            QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            if (!QFile::remove(path))
                QDir(path).removeRecursively();
        }
        QFile(folder).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QDir().mkpath(folder);
}

// Writes the three sample per-PC results into `folder`; their paths in order.
inline QStringList writeSampleHrfs(const QString& folder, const QStringList& names = {QStringLiteral("pc1.hrf"),
                                                                                       QStringLiteral("pc2.hrf"),
                                                                                       QStringLiteral("pc3.hrf")})
{
    using namespace mergefixtures;
    const QString users[] = {kUserA, kUserB, kUserC};
    const QStringList rows[] = {kRowsA, kRowsB, kRowsC};
    QStringList out;
    for (int i = 0; i < names.size(); ++i) {
        const QString path = folder + QLatin1Char('/') + names.at(i);
        resultfiles::writeSections(path, hrfText(users[i % 3], rows[i % 3]));
        out << path;
    }
    return out;
}

// A started console.
class Shell {
public:
    explicit Shell(LoginOutcome login = LoginOutcome::NoAccounts, PXAppDelegateServices services = {})
    {
        PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
        for (const QString& folder : {s->HRFFolderPath(), s->TLSFolderPath(), s->RSTFolderPath()})
            emptyFolder(folder);
        s->removeObjectForKey(QStringLiteral("ScrutorWindowHeight"));
        s->removeObjectForKey(QStringLiteral("ScrutorWindowWidth"));
        if (!services.exit)
            services.exit = [this](int status) { exits.append(status); };
        if (!services.login)
            services.login = [this, login](QWidget*) {
                ++logins;
                return login;
            };
        if (!services.launchAgent)
            services.launchAgent = [this](const QString& path) {
                launched.append(path);
                return true;
            };
        app = std::make_unique<PXAppDelegate>(std::move(services));
    }
    ~Shell()
    {
        if (app) {
            app->mainWindow()->hide();
            if (app->checWinController())
                app->checWinController()->hide();
        }
        dialogs.settle(200);
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Start-up to its end (the one-second pause lasts a millisecond).
    bool start(const QStringList& documents = {})
    {
        if (!documents.isEmpty())
            app->application_openFiles(documents);
        app->applicationDidFinishLaunching();
        return spinUntil([this] { return app->isAppOpen() || !exits.isEmpty(); });
    }
    // Start-up, then the tabs make the fake forms.
    bool startWithFakeForms()
    {
        FakeForms::reset();
        if (!start())
            return false;
        tabs()->setFormMakersForTesting(fakeForms());
        return true;
    }
    // Opens `path` in a tab and waits for it.
    bool open(const QString& path)
    {
        const int before = int(tabs()->keys().size());
        tabs()->addResultViewWithFilePath(path);
        return waitForTabs(before + 1);
    }

    PXMainWindow* window() const { return app->mainWindow(); }
    PXResultTabViewController* tabs() const { return app->tabs(); }
    PXFileTabViewController* pane() const { return app->fileTabViewController(); }
    // Waits until the tabs hold `count` tabs.
    bool waitForTabs(int count) const
    {
        return spinUntil([this, count] { return tabs() && tabs()->keys().size() == count; });
    }

    platform::ScopedDelays fast{0.001};
    ScriptedDialogService dialogs;
    std::unique_ptr<PXAppDelegate> app;
    QList<int> exits;
    QStringList launched;
    int logins = 0;
};

inline PXUserDefaults* settings()
{
    return PXUserDefaults::standardUserDefaults();
}

} // namespace shelltest
