#pragma once
// What the master-server client needs of the network manager (context slot
// 13). The network manager itself is not part of this player: the slot stays
// empty and nothing is installed here, so the client finds none; tests
// install a fake. Main thread.
#include "Platform/Network/RakPeerInterface.h"

class NetworkManagerInterface
{
public:
    virtual ~NetworkManagerInterface() = default;

    // The game's peer (null when there is none) and whether it serves.
    virtual network::RakPeerInterface* GetPeer() = 0;
    virtual bool IsServer() const = 0;
    virtual bool UsesNAT() const = 0;
    virtual int GetConnectedPlayerCount() const = 0;
    virtual int GetMaxConnections() const = 0;
    virtual bool HasIncomingPassword() const = 0;
    // 0 errors only, 1 informational lines, 2 full detail.
    virtual int GetDebugLevel() const = 0;
    virtual network::SystemAddress GetFacilitatorAddress() const = 0;
    // Moves the facilitator connection to address (closes the old one,
    // connects when it was connected).
    virtual void ChangeFacilitatorAddress(const network::SystemAddress& address) = 0;
    // Notes the master server that was left by a redirection.
    virtual void SetOldMasterServerAddress(const network::SystemAddress& address) = 0;
};

// The manager of slot 13, or null (always, outside tests).
NetworkManagerInterface* GetNetworkManagerPtr();
void SetNetworkManagerPtr(NetworkManagerInterface* manager);
