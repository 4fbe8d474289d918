#pragma once
// Points HOME and the XDG folders (config, data, documents, runtime) at `home`, so a test
// program or developer tool touches none of the developer's settings, documents, fonts
// or instance locks. Call it before the application object is made.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>

#include <cstdlib>

namespace testsupport {

inline void usePrivateHome(const QString& home)
{
    const QByteArray h = home.toUtf8();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    setenv("XDG_DOCUMENTS_DIR", (h + "/Documents").constData(), 1);
    setenv("XDG_RUNTIME_DIR", h.constData(), 1);
}

// Stops the test program unless `folder` lies inside the private home: a test that empties
// a folder must never reach the working folder (an empty path) or a shared one.
inline void requireInsidePrivateHome(const QString& folder)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString clean = QDir::cleanPath(folder);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || home == QStringLiteral("/")
        || !clean.startsWith(home + QLatin1Char('/')))
        qFatal("a test would empty a folder outside its private home");
}

} // namespace testsupport
