#include "console/ConsoleMerge.h"

#include "console/SnapshotSave.h"
#include "console/TlsDocument.h"
#include "data/FileTLS.h"
#include "platform/Log.h"

// Receives the merged list's reports on the worker and hands them to the GUI thread.
class ConsoleMerge::Relay : public PXProgressBarDelegate {
public:
    explicit Relay(ConsoleMerge& owner) : m_owner(owner) {}
    void controllerReadyProgress(QObject* sender, float max) override
    {
        m_owner.m_gui.post([this, sender, max] { m_owner.m_progress->controllerReadyProgress(sender, max); });
    }
    bool controllerProgress(double value) override
    {
        m_owner.m_gui.post([this, value] { m_owner.m_progress->controllerProgress(value); });
        return true;
    }
    void controllerfinishProgress(QObject* sender) override
    {
        m_owner.m_gui.post([this, sender] { m_owner.m_progress->controllerfinishProgress(sender); });
    }

private:
    ConsoleMerge& m_owner;
};

ConsoleMerge::ConsoleMerge(PXProgressBarDelegate* progress)
    : m_progress(progress), m_relay(std::make_unique<Relay>(*this))
{
}

ConsoleMerge::~ConsoleMerge()
{
    if (m_tls)
        m_tls->cancelAddHRF();
    m_worker.join();
}

bool ConsoleMerge::start(const QStringList& files, const QString& savePath, std::function<void(const Result&)> ended)
{
    if (m_tls) {
        qCInfo(lcConsole).noquote() << QStringLiteral("merge refused: a merge is running");
        return false;
    }
    m_worker.join(); // an earlier merge's thread has returned already
    m_ended = std::move(ended);
    m_tls = std::make_unique<FileTLS>();
    m_tls->setDelegate(m_relay.get());
    FileTLS* tls = m_tls.get();
    m_worker.start([this, tls, files, savePath, before = m_beforeMerge](const platform::Worker::Run&) {
        if (before)
            before(*tls);
        Result r;
        r.savePath = savePath;
        r.fileCount = int(files.size());
        const bool added = tls->addHRF(files, true, nullptr);
        r.skipped = tls->skippedFiles();
        if (!added || tls->isCanceled())
            r.outcome = Outcome::Cancelled;
        else if (r.skipped.size() == files.size())
            r.outcome = Outcome::NothingMerged;
        else
            r.outcome = tls->saveAsFileName(savePath, true) ? Outcome::Written : Outcome::WriteFailed;
        if (r.outcome == Outcome::Written) {
            // The form gets the tables as written (a copy sharing their storage).
            std::unique_ptr<FileTLS> shown = snapshotsave::snapshotOf(*tls);
            shown->setM_strFileName(savePath);
            r.document = std::make_shared<std::unique_ptr<TlsDocument>>(TlsDocument::prepare(std::move(shown)));
        }
        // Its rows go here, on the worker: freeing hundreds of thousands of them would
        // stall the GUI thread, which frees only the empty object.
        tls->emptyForNextFile();
        qCInfo(lcConsole).noquote() << QStringLiteral("merge ended: %1 files, %2 skipped, outcome %3")
                                           .arg(files.size())
                                           .arg(r.skipped.size())
                                           .arg(int(r.outcome));
        m_relay->controllerfinishProgress(nullptr);
        m_gui.post([this, r] { finished(r); });
    });
    return true;
}

void ConsoleMerge::cancel()
{
    if (m_tls)
        m_tls->cancelAddHRF();
}

void ConsoleMerge::cancelAndWait()
{
    if (!m_tls)
        return;
    m_tls->cancelAddHRF();
    m_worker.join();
    // The worker queued its reports and its end before it returned.
    m_gui.drain();
}

void ConsoleMerge::finished(const Result& result)
{
    m_worker.join();
    m_tls.reset();
    auto ended = std::move(m_ended);
    m_ended = nullptr;
    if (ended)
        ended(result);
}
