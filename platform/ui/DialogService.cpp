// Placeholder until the Qt-backed dialog service exists.
#include "platform/ui/DialogService.h"
