#pragma once
// One merge of per-PC results into a merged list, on a worker that this object owns and
// joins. The merged list and its atomic cancel flag belong to the GUI thread: made
// before the worker starts and freed after it was joined, so a cancel never reaches a
// freed object and is never lost before the worker starts. Every progress report and
// the end reach the GUI thread in the order they were made.
//
// Create, start, cancel and destroy on the GUI thread.
#include "data/PXProgressBarDelegate.h"
#include "platform/GuiCallQueue.h"
#include "platform/Worker.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FileTLS;
class TlsDocument;

class ConsoleMerge {
public:
    enum class Outcome {
        Written,       // the merged list was written to the save path
        Cancelled,     // cancelled before it was written: nothing written
        NothingMerged, // every file was skipped: nothing written
        WriteFailed    // the merged list could not be written
    };
    struct Result {
        Outcome outcome = Outcome::Cancelled;
        QString savePath;
        QStringList skipped; // the files that could not be read, in merge order
        int fileCount = 0;
        // Written: the merged list as its form shows it, prepared on the worker from the
        // tables just written, so nobody reads the file back. Taken by whoever shows it.
        std::shared_ptr<std::unique_ptr<TlsDocument>> document;
    };

    // `progress` gets controllerProgress after each file and controllerfinishProgress
    // at the end, always on the GUI thread; it must outlive this object.
    explicit ConsoleMerge(PXProgressBarDelegate* progress);
    // Cancels a merge still running and joins its worker; its end is not reported.
    ~ConsoleMerge();
    ConsoleMerge(const ConsoleMerge&) = delete;
    ConsoleMerge& operator=(const ConsoleMerge&) = delete;

    // A merge exists: from start() until its end was handled.
    bool isRunning() const { return m_tls != nullptr; }
    // Merges `files` (full paths, in order) into a new merged list written to
    // `savePath`; `ended` runs on the GUI thread after controllerfinishProgress, once the
    // worker was joined and the merged list freed. Refused (false) while one runs.
    bool start(const QStringList& files, const QString& savePath, std::function<void(const Result&)> ended);
    // Asks the running merge to stop before its next file; nothing when none runs.
    void cancel();
    // Cancels, joins the worker and handles its end now (its reports and `ended` run
    // before this returns).
    void cancelAndWait();

    // Tests: runs on the worker before the first file, with the merged list being built.
    void setBeforeMergeForTesting(std::function<void(const FileTLS&)> hook) { m_beforeMerge = std::move(hook); }

private:
    class Relay;
    void finished(const Result& result);

    PXProgressBarDelegate* m_progress;
    std::unique_ptr<Relay> m_relay;
    std::function<void(const FileTLS&)> m_beforeMerge;
    std::function<void(const Result&)> m_ended;
    std::unique_ptr<FileTLS> m_tls;
    GuiCallQueue m_gui;
    QObject m_context;
    platform::Worker m_worker{&m_context}; // last: joined before the rest goes
};
