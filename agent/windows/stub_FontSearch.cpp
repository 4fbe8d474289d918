// Placeholder until the font-search set-up window exists.
#include "agent/windows/ToolWindows.h"

int agent::runFontSearch(QWidget*, PXFontSearchWindowControllerDelegate* delegate)
{
    if (delegate)
        delegate->fontSearchWindowClose();
    return 0;
}
