#pragma once
// What the console's benchmarks share: a private home, the GUI application (offscreen
// unless QT_QPA_PLATFORM names another platform) over settings that make no network
// request, and medians.
#include "BenchVolume.h"
#include "data/PXUserDefaults.h"
#include "support/PrivateHome.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace benchconsole {

using benchvolume::ms;

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class Session {
public:
    Session(int& argc, char** argv)
    {
        if (!m_home.isValid())
            return;
        testsupport::usePrivateHome(m_home.path());
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        m_app = std::make_unique<QApplication>(argc, argv);
        PXUserDefaults::setBuiltInAddressEchoURLForTesting(QString());
        settings = PXUserDefaults::standardUserDefaults();
    }
    ~Session()
    {
        if (settings)
            settings->stopWorkersForShutdown();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool isValid() const { return settings != nullptr; }
    QString home() const { return m_home.path(); }

    PXUserDefaults* settings = nullptr;

private:
    QTemporaryDir m_home;
    std::unique_ptr<QApplication> m_app;
};

} // namespace benchconsole
