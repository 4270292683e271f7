/*
 * Stores one process-wide pointer without owning it: replacing or clearing it deletes nothing.
 */
#include "Runtime/Player/NetworkManagerInterface.h"

namespace
{
NetworkManagerInterface* gNetworkManager = nullptr;
}

NetworkManagerInterface* GetNetworkManagerPtr() { return gNetworkManager; }

void SetNetworkManagerPtr(NetworkManagerInterface* manager) { gNetworkManager = manager; }
