#pragma once
// The console's application delegate started as the program starts it, offscreen, with
// a scripted dialog service, one-millisecond pauses and a recorded exit; and the
// checkout folders emptied for each test.
#include "support/PrivateHome.h"
#include "console/windows/PXAppDelegate.h"
#include "console/windows/PXCheckListWindowController.h"
#include "console/windows/PXHRFFormViewController.h"
#include "console/windows/PXMainWindow.h"
#include "console/windows/PXRSTFormViewController.h"
#include "console/windows/PXTLSFormViewController.h"
#include "data/FileRST.h"
#include "console/ConsoleFixtures.h"
#include "data/MergeFixtures.h"
#include "data/PXUserDefaults.h"
#include "platform/Delay.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/TestTime.h"
#include "ui/WidgetTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace shelltest {

using platform::ui::ScriptedDialogService;

// A readable document of the kind `path` names (per-PC result, merged list or
// investigation result), as the system writes it; other kinds get a few plain bytes.
inline QByteArray documentBytes(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    QString text;
    if (ext == QLatin1String("hrf"))
        text = mergefixtures::hrfText(consolefixtures::kHrfUser, consolefixtures::kHrfRows);
    else if (ext == QLatin1String("tls"))
        text = consolefixtures::kTls;
    else if (ext == QLatin1String("rst"))
        text = QStringLiteral("#HEADER_START\nScrutor2018.7\n#HEADER_END\n#BASEINFO_START\n#BASEINFO_END\n"
                              "#USERINFO_START\n0|영업부|MAC-01|김철수|Intel|macOS 13|0|10.0.0.1<br>|i7\n#USERINFO_END\n"
                              "#SWLIST_START\n0|2|0|회사|프로그램|0|1|-|1|-|-|-|0\n#SWLIST_END\n"
                              "#PCHISTORY_START\n0|0|app|/Applications/프로그램.app|2024-01-01|-|2024-02-01\n"
                              "#PCHISTORY_END\n");
    else
        return QByteArrayLiteral("test document");
    return fixture::scrambleText(fixture::withCrLf(resultfiles::tabs(text)));
}

inline bool writeDocument(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(documentBytes(path)) >= 0 && f.commit();
}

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

// A form of the real class whose save writes a readable document through QSaveFile (so a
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
        return writeDocument(path);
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

// An alert of the console: the title "Scrutor" over `text`.
inline platform::ui::ExpectedAlert consoleAlert(const QString& text, int answer = platform::ui::kAlertFirstButtonReturn,
                                                std::optional<QStringList> buttons = std::nullopt,
                                                platform::ui::Modality modality = platform::ui::Modality::Application)
{
    platform::ui::ExpectedAlert a;
    a.message = QStringLiteral("Scrutor");
    a.answer = answer;
    a.modality = modality;
    a.informativeText = text;
    a.buttons = std::move(buttons);
    return a;
}

// Runs the event loop until `done` answers true (or the hang guard fires); answers `done()`.
using testtime::spinUntil;

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void emptyFolder(const QString& folder)
{
    testsupport::requireInsidePrivateHome(folder);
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

// Files of the shared data folder (reference databases) as they were: put back, or
// removed again, at the end of the scope, so other tests find what they expect.
class KeptFiles {
public:
    explicit KeptFiles(QStringList paths) : m_paths(std::move(paths))
    {
        for (const QString& p : m_paths)
            m_bytes.append(QFileInfo::exists(p) ? std::optional<QByteArray>(readBytes(p)) : std::nullopt);
    }
    ~KeptFiles()
    {
        for (qsizetype i = 0; i < m_paths.size(); ++i) {
            QFile::remove(m_paths.at(i));
            if (m_bytes.at(i)) {
                QFile f(m_paths.at(i));
                if (f.open(QIODevice::WriteOnly))
                    f.write(*m_bytes.at(i));
            }
        }
    }
    KeptFiles(const KeptFiles&) = delete;
    KeptFiles& operator=(const KeptFiles&) = delete;

private:
    QStringList m_paths;
    QList<std::optional<QByteArray>> m_bytes;
};

// The three checkout folders, empty for the life of the scope; what they held before
// (other tests' documents) is put back afterwards.
class CheckoutFolders {
public:
    CheckoutFolders()
    {
        const PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
        m_folders = {s->HRFFolderPath(), s->TLSFolderPath(), s->RSTFolderPath()};
        for (const QString& folder : m_folders) {
            QDir().rename(folder, folder + QStringLiteral(".kept"));
            QDir().mkpath(folder);
        }
    }
    ~CheckoutFolders()
    {
        for (const QString& folder : m_folders) {
            emptyFolder(folder);
            QDir(folder).removeRecursively();
            if (!QDir().rename(folder + QStringLiteral(".kept"), folder))
                QDir().mkpath(folder);
        }
    }
    CheckoutFolders(const CheckoutFolders&) = delete;
    CheckoutFolders& operator=(const CheckoutFolders&) = delete;

private:
    QStringList m_folders;
};

// Waits until a form that reads its file on a worker has read it.
inline bool waitForLoad(PXFormViewController* form)
{
    if (auto* hrf = qobject_cast<PXHRFFormViewController*>(form))
        return spinUntil([hrf] { return !hrf->isLoading(); });
    if (auto* tls = qobject_cast<PXTLSFormViewController*>(form))
        return spinUntil([tls] { return !tls->isLoading(); });
    return true;
}

// A started console.
class Shell {
public:
    explicit Shell(LoginOutcome login = LoginOutcome::NoAccounts, PXAppDelegateServices services = {})
    {
        PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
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
    // A document named `name` written into a folder of this test; its path.
    QString doc(const QString& name)
    {
        const QString path = docs.filePath(name);
        writeDocument(path);
        return path;
    }
    // Opens `path` in a tab (writing a document there first when there is none) and
    // waits for it.
    bool open(const QString& path)
    {
        if (!QFileInfo::exists(path))
            writeDocument(path);
        const int before = int(tabs()->keys().size());
        tabs()->addResultViewWithFilePath(path);
        return waitForTabs(before + 1) && waitForLoad(tabs()->formForKey(path));
    }

    PXMainWindow* window() const { return app->mainWindow(); }
    PXResultTabViewController* tabs() const { return app->tabs(); }
    PXFileTabViewController* pane() const { return app->fileTabViewController(); }
    // Waits until the tabs hold `count` tabs.
    bool waitForTabs(int count) const
    {
        return spinUntil([this, count] { return tabs() && tabs()->keys().size() == count; });
    }

    CheckoutFolders folders;
    QTemporaryDir docs;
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
