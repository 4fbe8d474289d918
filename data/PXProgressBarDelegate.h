#pragma once
// Progress receiver of a merge. The merge thread sends `controllerProgress` after each
// per-PC result it added; the console sends the other two around the merge itself.
// Implementations hand any interface work over to the GUI thread.
class QObject;

class PXProgressBarDelegate {
public:
    virtual ~PXProgressBarDelegate() = default;

    // Prepares the progress display for a run of `max` steps.
    virtual void controllerReadyProgress(QObject* sender, float max) = 0;
    // One step done; `value` is the 0-based position of the step.
    virtual bool controllerProgress(double value) = 0;
    // The run has ended, whatever its outcome.
    virtual void controllerfinishProgress(QObject* sender) = 0;
};
