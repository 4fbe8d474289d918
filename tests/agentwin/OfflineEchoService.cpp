// No test of this program may reach the Internet.
#include "support/OfflineEchoService.h"
