#pragma once
// The icon the desktop shows for a file or folder, for the rows of the folder pickers
// (a folder-tree node's `icon`); the data layer stays free of images.
#include <QIcon>
#include <QString>

namespace platform::ui {

// The file manager's icon for `path`: a folder, a link to one, or the file's type.
// Needs the GUI application object.
QIcon iconForPath(const QString& path);

} // namespace platform::ui
