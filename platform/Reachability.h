#pragma once
// Whether the Internet is reachable, as the system's network-information backend
// reports it. A state nobody knows (no backend, no answer yet) counts as reachable:
// the download then fails on its own and says why.
#include <optional>

namespace platform {

enum class Reachability { Unknown, Reachable, NotReachable };

// The system's answer; GUI thread.
Reachability internetReachability();
// Reachable or Unknown.
bool isInternetReachable();

// Tests: answer `state` instead of asking the system; nullopt: ask the system again.
void setInternetReachabilityForTesting(std::optional<Reachability> state);

} // namespace platform
