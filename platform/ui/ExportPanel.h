#pragma once
// The folder panel of the spreadsheet exports: the user picks the folder the export is
// written into (folders only, new folders allowed, title and prompt "Save").
#include "platform/ui/DialogService.h"

namespace platform::ui {

inline OpenPanel exportFolderPanel()
{
    OpenPanel panel;
    panel.title = QStringLiteral("Save");
    panel.prompt = QStringLiteral("Save");
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.canCreateDirectories = true;
    return panel;
}

} // namespace platform::ui
