// Placeholder until the file-search window exists.
#include "agent/windows/ToolWindows.h"

int agent::runFileSearch(QWidget*) { return 0; }
