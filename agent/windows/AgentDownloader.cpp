/*
 * Answers the request to open the downloader with a logged warning; no window appears.
 */
#include "agent/windows/AgentDownloader.h"

#include "platform/Log.h"

void agentwin::openAgentDownloader(PXAppDelegate*)
{
    qCWarning(lcAgent).noquote() << QStringLiteral("the reference-database downloader is not built into this agent");
}
