#pragma once
// What the inspection engine asks of its owner and of the progress display. The agent's
// application delegate and progress window implement these; tests use fakes.
#include "agent/PXResultController.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What a run takes from the application delegate: copies made on the main thread when
// the run is prepared, so the run thread never reads the delegate's members.
struct PXInspectRunInput {
    bool isSelectedSearch = false;   // a copyright-holder selection is active
    QStringList selectedSearchArray; // the chosen copyright holders
    // The document list of a font-search run ("files" of its search information);
    // absent when no font-search run was set up.
    std::optional<QStringList> files;
};

// The application delegate as the engine sees it.
class PXInspectControllerDelegate {
public:
    virtual ~PXInspectControllerDelegate() = default;

    // ---- the engine's reports -------------------------------------------------------
    // On the main thread, when a run has started.
    virtual void didStartInspect() = 0;
    // On the run thread, after every new result record; the list is only valid during
    // the call (copy it to keep it).
    virtual void didUpdateInspectWithResult(const QList<PXResultController>& result) = 0;
    // On the main thread, once per run, when the run has really ended (a run thread the
    // engine started has been joined): the records and the path of the saved result
    // file; neither for a stopped run or one without a main checklist; the records
    // without a path when the result file could not be saved.
    virtual void didFinishInspectWithResult(const std::optional<QList<PXResultController>>& result,
                                            const std::optional<QString>& saveFullPath) = 0;
    // On the main thread, when a run that ran to its end (saved or not) is about to
    // show its end, before any alert: its final records, so that what the alert covers
    // is the whole list. Nothing by default.
    virtual void willShowInspectEnd(const QList<PXResultController>& result) { Q_UNUSED(result); }

    // ---- what the engine reads or changes in the application delegate ---------------
    virtual bool isRunByForceInspect() const = 0;
    virtual bool doNotShowFinishAlert() const = 0;
    // Main thread, when a run is prepared: copies of the holder selection and of the
    // document list for the run.
    virtual PXInspectRunInput inspectRunInput() const = 0;
    // Main thread, at the end of every run (stopped and failed runs too), before the
    // end is reported: forgets the search information of a font-search run.
    virtual void clearSearchInfo() = 0;
    virtual void setIsRunningInspect(bool running) = 0;
    // Ends the application through its normal quit sequence.
    virtual void terminateApplication() = 0;

    // ---- alerts (main thread) -------------------------------------------------------
    enum class AlertStyle {
        Modal,              // application-modal alert
        SheetOnSecondWindow // sheet on the delegate's second main window
    };
    // Shows `message` with the single button "확인"; `whenEnded` runs after the alert
    // was answered (may be empty).
    virtual void showAlert(const QString& message, AlertStyle style, std::function<void()> whenEnded) = 0;
};

// The progress display as the engine sees it. Every call may come from any thread; the
// display moves its work onto the main thread itself, in call order.
class PXProcessProgress {
public:
    virtual ~PXProcessProgress() = default;
    virtual void setStatusMakeReady() = 0;
    virtual void setStatusFinishReady() = 0;
    virtual bool setProgressMax(double maximum) = 0;
    virtual bool setProgressCount(qint64 value, qint64 allCount) = 0;
    virtual void setProduct(const QString& product) = 0;
};
