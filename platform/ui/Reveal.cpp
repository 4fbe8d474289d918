#include "platform/ui/Reveal.h"

#include "platform/NativeName.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <sys/stat.h>

namespace platform::ui {

bool revealFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The path's own bytes (a name that is not UTF-8 included), never decoded from a URL.
    QByteArray native = platform::encodeNativeName(path);
    if (!native.startsWith('/'))
        native = QFile::encodeName(QDir::currentPath()) + '/' + native;
    QByteArray folder = native.left(native.lastIndexOf('/'));
    if (folder.isEmpty())
        folder = "/";
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return QDesktopServices::openUrl(QUrl::fromEncoded("file://" + folder.toPercentEncoding("/"), QUrl::StrictMode));
}

} // namespace platform::ui
