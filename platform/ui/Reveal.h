#pragma once
// Shows where a file lies: opens the folder that holds it in the desktop's file manager.
#include <QString>

namespace platform::ui {

// Opens the existing folder that contains `path` (the path is taken as it stands, never
// percent-decoded; escaped bytes of a name that is not UTF-8 are its own bytes again,
// see platform/NativeName.h). Nothing happens, and the answer is NO, when that folder
// does not exist.
bool revealFile(const QString& path);

} // namespace platform::ui
