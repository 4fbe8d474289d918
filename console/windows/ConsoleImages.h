#pragma once
// The console's images, by the names the windows use ("03_sv_01_nm", "activeTab",
// "delete.png", ...), from the resources drawn by tools/console_images.
#include <QPixmap>

namespace consoleimages {

// Registers the resources once; every window that shows an image calls it first.
void load();
QPixmap pixmap(const char* name);

} // namespace consoleimages
