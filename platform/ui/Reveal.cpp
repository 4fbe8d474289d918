#include "platform/ui/Reveal.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform::ui {

bool revealFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder.absoluteFilePath()));
}

} // namespace platform::ui
