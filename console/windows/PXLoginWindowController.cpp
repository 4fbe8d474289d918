#include "console/windows/PXLoginWindowController.h"

LoginOutcome runLoginIfNeeded(QWidget* parent)
{
    (void)parent;
    return LoginOutcome::NoAccounts;
}
