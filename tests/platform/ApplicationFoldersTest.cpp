#include "platform/Application.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace platform;

TEST(Folders, FollowTheXdgVariables)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(homePath(), home);
    EXPECT_EQ(documentsPath(), home + "/Documents");
    EXPECT_EQ(dataHomePath(), home + "/.local/share");
    EXPECT_EQ(configHomePath(), home + "/.config");

    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(dataHomePath(), home + "/.local/share");
    qputenv("XDG_DATA_HOME", saved);

    const QByteArray savedDocs = qgetenv("XDG_DOCUMENTS_DIR");
    qunsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(documentsPath(), home + "/Documents");
    qputenv("XDG_DOCUMENTS_DIR", "/srv/docs/");
    EXPECT_EQ(documentsPath(), "/srv/docs");
    qputenv("XDG_DOCUMENTS_DIR", savedDocs);
}

TEST(Application, PathAndVersion)
{
    EXPECT_EQ(applicationFilePath(), QCoreApplication::applicationFilePath());
    setApplicationFilePathForTesting("/Volumes/share/Apps/ScrutorAgent_Kivo");
    EXPECT_EQ(applicationFilePath(), "/Volumes/share/Apps/ScrutorAgent_Kivo");
    EXPECT_EQ(applicationDirPath(), "/Volumes/share/Apps");
    setApplicationFilePathForTesting({});
    EXPECT_EQ(applicationFilePath(), QCoreApplication::applicationFilePath());

    // Above both thresholds the applications test for.
    EXPECT_GT(frameworkVersionNumber(), 1504.76);
    EXPECT_GT(frameworkVersionNumber(), 949.0);
    setFrameworkVersionNumberForTesting(949.0);
    EXPECT_EQ(frameworkVersionNumber(), 949.0);
    resetFrameworkVersionNumberForTesting();
    EXPECT_GT(frameworkVersionNumber(), 1504.76);
    EXPECT_FALSE(computerName().isEmpty());
}
