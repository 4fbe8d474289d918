#pragma once
// Opens the agent's reference-database downloader modally for `delegate`.
class PXAppDelegate;

namespace agentwin {
void openAgentDownloader(PXAppDelegate* delegate);
}
