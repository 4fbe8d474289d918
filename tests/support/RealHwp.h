// The two real HWP documents kept with the tests (tests/fixtures/hwp, with their licence).
#pragma once

#include <QString>

namespace testsupport {

inline QString realHwp(const QString& name)
{
    return QStringLiteral(SCRUTOR_TEST_FIXTURES "/hwp/") + name;
}

} // namespace testsupport
