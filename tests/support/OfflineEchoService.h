#pragma once
// Included by one source of every test program that links the data layer: before any
// test runs, the built-in address-echo service is set to none, so a settings object
// whose test forgot to point the service at a loopback server sends no request at
// all, whatever address the build was configured with.
#include "data/PXUserDefaults.h"

#include <gtest/gtest.h>

namespace testsupport {

class OfflineEchoService : public ::testing::Environment {
public:
    void SetUp() override { PXUserDefaults::setBuiltInAddressEchoURLForTesting(QString()); }
};

inline ::testing::Environment* const offlineEchoService =
    ::testing::AddGlobalTestEnvironment(new OfflineEchoService);

} // namespace testsupport
