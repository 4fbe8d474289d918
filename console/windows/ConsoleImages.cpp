/*
 * Registers the image resources on first use and makes pixmaps by name.
 */
#include "console/windows/ConsoleImages.h"

#include <QString>

// Outside the namespace because Q_INIT_RESOURCE does not work inside one.
static void initConsoleImages()
{
    Q_INIT_RESOURCE(console_images);
}

namespace consoleimages {

void load()
{
    static const bool loaded = [] {
        initConsoleImages();
        return true;
    }();
    (void)loaded;
}

QPixmap pixmap(const char* name)
{
    load();
    return QPixmap(QStringLiteral(":/console/") + QString::fromLatin1(name));
}

} // namespace consoleimages
