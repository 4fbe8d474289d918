#include "platform/ui/FileIcon.h"

#include <QFileIconProvider>
#include <QFileInfo>

QIcon platform::ui::iconForPath(const QString& path)
{
    // One provider per thread of the GUI: it caches the theme's icons.
    static QFileIconProvider provider;
    return provider.icon(QFileInfo(path));
}
