#pragma once
// MasterServerInterface (class 155, context slot 14): the master-server
// client through which a host would announce itself and a client fetch the
// hosts of a game type. Nothing in this player registers or queries (no
// script reaches it and there is no network manager), so it stays idle: its
// query peer is never started, the per-frame update returns at once and the
// shutdown has nothing to close. No serialized fields. Main thread.
#include "Runtime/Core/BaseClasses/GameManager.h"

class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, kMasterServerInterfaceClassID)
public:
    // The master server's default port.
    static constexpr int kDefaultPort = 23466;

    MasterServerInterface(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}
    ~MasterServerInterface() override;

    // The player loop's per-frame network call and the quit path's shutdown.
    void NetworkFrameHook() override { NetworkUpdate(); }
    void NetworkQuitHook() override { NetworkShutdown(); }

    // Without a started query peer: nothing.
    void NetworkUpdate() {}
    // Nothing to close: the peer was never started.
    void NetworkShutdown() {}
};

// The manager in slot 14, or null.
MasterServerInterface* GetMasterServerInterfacePtr();
