#pragma once
// What the inspection benchmarks share around a run: quiet settings, the generated
// volume with its databases, the run's settings and a delegate and progress display
// that only keep the figures.
#include "BenchDatabases.h"
#include "BenchVolume.h"
#include "agent/PXInspectController.h"
#include "data/PXUserDefaults.h"
#include "platform/SettingsDomain.h"

#include <QStringList>

#include <atomic>
#include <cstdio>

namespace benchrun {

// No external-address request; a fixed address in the result file.
inline PXUserDefaults* quietSettings()
{
    platform::SettingsDomain(PXUserDefaults::domainName()).setValue(PXUserDefaults::addressEchoURLKey(), QString());
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    settings->setIPAddress(QStringLiteral("bench"));
    return settings;
}

// The volume below root and the reference databases that match it; the executables'
// SHA-1 digests go to digests when given.
inline bool generateVolumeAndDatabases(const QString& root, int bundles, int fonts, QStringList* digests = nullptr)
{
    QStringList sums;
    if (!benchvolume::generate(root, bundles, fonts, &sums) || !benchdatabases::generateDatabases(bundles, sums)) {
        std::fprintf(stderr, "could not generate the volume or the databases\n");
        return false;
    }
    if (digests)
        *digests = sums;
    return true;
}

// What the windows store before a precision run with fonts over the volume.
inline void selectRun(const QString& volume, const QString& fileName)
{
    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    s->setObject(QStringList{volume}, QStringLiteral("selectedVolumes"));
    s->setObject(QStringLiteral("1"), QStringLiteral("detailSearch"));
    s->setObject(QStringLiteral("0"), QStringLiteral("onlyFontSearch"));
    s->setObject(QStringLiteral("1"), QStringLiteral("fontSearch"));
    s->setObject(fileName, QStringLiteral("fileName"));
}

// Keeps the result list as the result window would and notes what it was told.
class QuietDelegate : public PXInspectControllerDelegate {
public:
    void didStartInspect() override {}
    void didUpdateInspectWithResult(const QList<PXResultController>& result) override
    {
        QList<PXResultController> copy = result; // what the result window keeps
        shown = copy.size();
    }
    void didFinishInspectWithResult(const std::optional<QList<PXResultController>>& result,
                                    const std::optional<QString>& path) override
    {
        rows = result ? result->size() : -1;
        saved = path.has_value();
        done = true;
    }
    bool isRunByForceInspect() const override { return true; }
    bool doNotShowFinishAlert() const override { return true; }
    PXInspectRunInput inspectRunInput() const override { return {}; }
    void clearSearchInfo() override {}
    void setIsRunningInspect(bool) override {}
    void terminateApplication() override { done = true; }
    void showAlert(const QString&, AlertStyle, std::function<void()> whenEnded) override
    {
        if (whenEnded)
            whenEnded();
    }

    std::atomic<qsizetype> shown{0};
    std::atomic<bool> done{false};
    qsizetype rows = 0;
    bool saved = false;
};

class QuietProgress : public PXProcessProgress {
public:
    void setStatusMakeReady() override {}
    void setStatusFinishReady() override {}
    bool setProgressMax(double) override { return true; }
    bool setProgressCount(qint64, qint64) override { return true; }
    void setProduct(const QString&) override {}
};

} // namespace benchrun
