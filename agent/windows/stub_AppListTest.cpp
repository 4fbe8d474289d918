// Placeholder until the application-list test window exists.
#include "agent/windows/ToolWindows.h"

int agent::runAppListTest(QWidget*) { return 0; }
