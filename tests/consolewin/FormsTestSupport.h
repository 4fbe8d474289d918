#pragma once
// Fakes of what the console's forms, dialogs and viewer ask of the application delegate
// and the document tabs, a recording form delegate, and a wait for a form's worker.
#include "console/BackgroundSort.h"
#include "console/windows/PXCheckListWindowController.h"
#include "console/windows/PXConsoleApplication.h"
#include "console/windows/PXFormViewController.h"
#include "data/FileRST.h"
#include "data/PXUserDefaults.h"
#include "support/ModalRun.h"
#include "support/TestTime.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <optional>
#include <vector>

namespace formstest {

class FakeTabs : public PXDocumentTabs {
public:
    void addResultViewWithFilePath(const QString& path) override { opened << path; }
    void addRSTViewWithFileRST(std::unique_ptr<FileRST> result) override { results.push_back(std::move(result)); }
    void addNewHRFViewWithComputerName(const QString& computerName, const QString& companyName,
                                       const QString& userName, const QString& pcType) override
    {
        newHrf.append(QStringList{computerName, companyName, userName, pcType});
    }
    PXFormViewController* currentViewController() const override { return current; }

    QStringList opened;
    std::vector<std::unique_ptr<FileRST>> results; // a null entry: a new empty result
    QList<QStringList> newHrf;
    PXFormViewController* current = nullptr;
};

// Installs itself as the console's application delegate for its lifetime.
class FakeConsole : public PXConsoleApplication {
public:
    FakeConsole() { setConsoleApplication(this); }
    ~FakeConsole() override
    {
        setConsoleApplication(nullptr);
        if (viewer)
            viewer->close();
    }
    bool isMerging() const override { return merging; }
    QWidget* window() const override { return mainWindow; }
    PXDocumentTabs* resultTabViewController() const override { return const_cast<FakeTabs*>(&tabs); }
    void runCheckList() override
    {
        ++checkListRuns;
        // Records only: a test that wants the viewer shown makes one itself.
        if (onRunCheckList)
            onRunCheckList();
    }
    PXCheckListWindowController* checWinController() const override { return viewer.get(); }
    void setChecWinController(std::unique_ptr<PXCheckListWindowController> v) override
    {
        if (viewer)
            viewer->close();
        viewer = std::move(v);
        ++viewersMade;
    }

    bool merging = false;
    QWidget* mainWindow = nullptr;
    FakeTabs tabs;
    int checkListRuns = 0;
    int viewersMade = 0;
    std::function<void()> onRunCheckList;
    std::unique_ptr<PXCheckListWindowController> viewer;
};

class RecordingFormDelegate : public PXFormViewControllerDelegate {
public:
    void formViewController_needSave(PXFormViewController*, bool needSave) override { needSaves.append(needSave); }
    void formViewController_saveWithPath(PXFormViewController*, const std::optional<QString>& path) override
    {
        saves.append(path);
    }
    void tlsFormViewController(PXFormViewController*, std::unique_ptr<FileRST> result) override
    {
        results.push_back(std::move(result));
    }
    QList<bool> needSaves;
    QList<std::optional<QString>> saves;
    std::vector<std::unique_ptr<FileRST>> results;
};

// Runs the event loop until `done` answers true (or the hang guard of `ms` fires). A nested
// loop, unlike processEvents, also runs the deferred deletions the forms rely on.
inline bool spinUntil(const std::function<bool()>& done, int ms = 120000)
{
    const int limit = testtime::guardMs(ms);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit)
            return done();
        modalrun::spin(2);
    }
    return true;
}

// Holds the first sort a form starts on its worker, right before it sorts, until
// released; later sorts run at once. While it holds, a zero-time timer counts the GUI
// thread's turns and, at the tenth, calls `whileHeld` (still held) and then releases.
// Made before the form, so the form's worker is joined before it goes.
class HeldSort {
public:
    explicit HeldSort(std::function<void()> whileHeld = {}) : m_whileHeld(std::move(whileHeld))
    {
        BackgroundSort::setBeforeSortHookForTesting([this] {
            if (++m_entered > 1)
                return;
            QElapsedTimer clock;
            clock.start();
            while (!m_release && clock.elapsed() < testtime::guardMs(60000))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        QObject::connect(&m_turns, &QTimer::timeout, [this] {
            if (m_entered == 0 || m_release)
                return;
            if (++m_turnsHeld == 10) {
                if (m_whileHeld)
                    m_whileHeld();
                m_release = true;
            }
        });
        m_turns.start(0);
    }
    ~HeldSort()
    {
        m_release = true;
        BackgroundSort::setBeforeSortHookForTesting({});
    }
    // Turns of the GUI thread counted while the first sort was held.
    int turnsHeld() const { return m_turnsHeld; }
    // Sorts that reached the worker.
    int sorts() const { return m_entered; }

private:
    std::function<void()> m_whileHeld;
    std::atomic<int> m_entered{0};
    std::atomic<bool> m_release{false};
    int m_turnsHeld = 0;
    QTimer m_turns;
};

// The texts of a model's column, row by row.
inline QStringList columnTexts(const QAbstractItemModel* model, int column)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out.append(model->index(r, column).data().toString());
    return out;
}

// Runs the event loop until the viewer has read its lists (load or search).
inline bool waitIdle(const PXCheckListWindowController& viewer)
{
    return spinUntil([&] { return !viewer.isBusy(); });
}

#ifdef SCRUTOR_SAMPLE_DOCUMENTS_TOOL
// Runs the sample-document tool into the test program's private home; answers its exit
// code and leaves its standard error in `errors`.
inline int runSampleTool(const QStringList& args, QString* errors = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral(SCRUTOR_SAMPLE_DOCUMENTS_TOOL), args);
    if (!tool.waitForFinished(testtime::guardMs(60000)))
        return -1;
    if (errors)
        *errors = QString::fromUtf8(tool.readAllStandardError());
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// The sample documents, written once per test program (replacing earlier ones).
struct SampleDocuments {
    QString hrf;  // the first per-PC result
    QString tls;
    QString rst;
};
inline const SampleDocuments& sampleDocuments()
{
    static const SampleDocuments docs = [] {
        EXPECT_EQ(runSampleTool({QStringLiteral("--force")}), 0);
        PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
        return SampleDocuments{s->HRFFolderPath() + QStringLiteral("/영업부_김철수_20240501_mac.hrf"),
                               s->TLSFolderPath() + QStringLiteral("/20240501_120000_mac.tls"),
                               s->RSTFolderPath() + QStringLiteral("/샘플회사_20240501_120000_mac.rst")};
    }();
    return docs;
}
#endif

// Types `text` into `widget` one character at a time, as a Hangul input method commits
// it (QTest's key clicks take Latin-1 only).
inline void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace formstest
