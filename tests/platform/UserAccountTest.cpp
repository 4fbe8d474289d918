/*
 * Checks how a user's full name is derived, first from fixed GECOS texts with "kim" as the login
 * name, then for the user running the tests against Python's answer.
 */
#include "platform/UserAccount.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

TEST(UserAccount, FullNameIsTheGecosFieldBeforeItsFirstCommaElseTheLoginName)
{
    struct Case {
        const char* gecos;
        const char* expected;
    };
    // Blanks are trimmed before the fallback is decided, so "  ," gives kim. Only the text before
    // the first comma counts, so "Lee, Jr." becomes Lee.
    const Case cases[] = {
        {"Hong Gildong,Room 101,555-0100,,", "Hong Gildong"},
        {"홍길동", "홍길동"},
        {",Room 101", "kim"},
        {"", "kim"},
        {"  ,", "kim"},
        {"Lee, Jr.", "Lee"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::fullNameFromGecos(QString::fromUtf8(c.gecos), QStringLiteral("kim")),
                  QString::fromUtf8(c.expected))
            << c.gecos;
}

TEST(UserAccount, FullNameOfThisProcessMatchesThePasswordDatabase)
{
    // Python's pwd module reads the same database independently.
    const QByteArray expected = fixtures::runPython(QStringLiteral(
        "import os, pwd, sys\n"
        "e = pwd.getpwuid(os.getuid())\n"
        "n = e.pw_gecos.split(',')[0].strip() or e.pw_name\n"
        "sys.stdout.buffer.write(n.encode('utf-8', 'surrogateescape'))\n"));
    EXPECT_EQ(platform::fullUserName().toUtf8(), expected);
}
