/*
 * Keeps one process-wide application pointer, null until set, loaded and stored atomically, never
 * deleted here.
 */
#include "console/windows/PXConsoleApplication.h"

#include <atomic>

namespace {
std::atomic<PXConsoleApplication*> g_application{nullptr};
}

PXConsoleApplication* consoleApplication()
{
    return g_application.load();
}

void setConsoleApplication(PXConsoleApplication* app)
{
    g_application.store(app);
}
