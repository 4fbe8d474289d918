// Placeholder until the copyright-holder picker exists.
#include "agent/windows/ToolWindows.h"

int agent::runSelectSearch(QWidget*, PXSelectSearchWindowControllerDelegate*) { return 0; }
