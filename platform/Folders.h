#pragma once
// The user's folders on Linux, in place of the Mac home, Documents and Library folders.
#include <QString>

namespace platform {

// $HOME.
QString homePath();
// The XDG documents folder: $XDG_DOCUMENTS_DIR when set, else the user-dirs entry,
// else ~/Documents.
QString documentsPath();
// The XDG data home ($XDG_DATA_HOME, default ~/.local/share), in place of ~/Library.
QString dataHomePath();
// The XDG config home ($XDG_CONFIG_HOME, default ~/.config): settings domains live here.
QString configHomePath();

} // namespace platform
