/*
 * Reduces the reachability levels of Qt's network-information backend to three states. Each query
 * looks at the atomic override first and turns to the backend only when none is set.
 */
#include "platform/Reachability.h"

#include "platform/Log.h"

#include <QNetworkInformation>

#include <atomic>

namespace platform {

namespace {

// -1: ask the system; otherwise a Reachability value.
std::atomic<int> g_override{-1};

} // namespace

Reachability internetReachability()
{
    const int forced = g_override.load();
    if (forced >= 0)
        return Reachability(forced);
    // A loaded backend is reused by later calls; after a failed load the next call tries again.
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        qCInfo(lcPlatform) << "no network-information backend; reachability unknown";
        return Reachability::Unknown;
    }
    switch (QNetworkInformation::instance()->reachability()) {
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Site:
        return Reachability::Reachable;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return Reachability::NotReachable;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return Reachability::Unknown;
}

bool isInternetReachable()
{
    return internetReachability() != Reachability::NotReachable;
}

void setInternetReachabilityForTesting(std::optional<Reachability> state)
{
    // The enumerators run from 0 to 2, so -1 cannot be taken for a state; forcing Unknown stores 0
    // and still bypasses the system.
    g_override.store(state ? int(*state) : -1);
}

} // namespace platform
