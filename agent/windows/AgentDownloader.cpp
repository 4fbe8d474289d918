#include "agent/windows/AgentDownloader.h"

#include "agent/windows/KeyDownWindow.h"
#include "agent/windows/PXAppDelegate.h"
#include "agent/windows/UpdateWindowController.h"

void agentwin::openAgentDownloader(PXAppDelegate* delegate)
{
    // The status it answers is not used.
    UpdateWindowController c(delegate ? delegate->window() : nullptr);
    c.initWithIsKivo(true);
    c.setDelegate(delegate);
    c.showWindow();
}
