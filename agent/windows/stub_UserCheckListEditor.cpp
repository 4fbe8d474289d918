// Placeholder until the user-checklist editor exists.
#include "agent/windows/ToolWindows.h"

int agent::runUserCheckListEditor(QWidget*) { return 0; }
