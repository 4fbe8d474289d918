#pragma once
// Points HOME and the XDG folders (config, data, documents, runtime) at `home`, so a test
// program or developer tool touches none of the developer's settings, documents, fonts
// or instance locks. Call it before the application object is made.
#include <QByteArray>
#include <QString>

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

} // namespace testsupport
