// The bundle's one exported symbol: the console creates the updater class by name.
#include "ledgerpull/UpdateWindowController.h"

#include <cstring>

extern "C" __attribute__((visibility("default"))) LedgerpullProtocol* ledgerpullCreateObject(const char* className)
{
    if (className && std::strcmp(className, "UpdateWindowController") == 0)
        return new ledgerpull::UpdateWindowController();
    return nullptr;
}
