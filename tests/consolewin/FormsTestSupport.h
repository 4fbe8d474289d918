#pragma once
// Fakes of what the console's forms, dialogs and viewer ask of the application delegate
// and the document tabs, a recording form delegate, and a wait for a form's worker.
#include "console/windows/PXCheckListWindowController.h"
#include "console/windows/PXConsoleApplication.h"
#include "console/windows/PXFormViewController.h"
#include "data/FileRST.h"
#include "support/ModalRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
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

// Runs the event loop until `done` answers true (at most `ms`).
inline bool spinUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        modalrun::spin(2);
    }
    return true;
}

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
