#pragma once
// MasterServerInterface (class 155, context slot 14): the master-server
// client through which a game host announces itself and a client fetches the
// hosts of a game type, over the network kit's lightweight database.
// Registration goes through the network manager's peer (slot 13), host-list
// queries through the manager's own query peer. In this player nothing calls
// RegisterHost or QueryHostList and there is no network manager, so the
// query peer is never started and the per-frame update returns at once.
// No serialized fields. Main thread.
#include <functional>
#include <string>
#include <vector>
#include "Platform/Network/LightweightDatabaseClient.h"
#include "Platform/Network/RakPeerInterface.h"
#include "Runtime/Core/BaseClasses/GameManager.h"

class MessageIdentifier;
class NetworkManagerInterface;

// One announced host of a host list.
struct HostData
{
    int nat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> ipAddresses;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string hostIdentifierText;
};

// The master server's own messages.
enum MasterServerMessage : UInt8
{
    kMasterServerRowIdentifier = 200,
    kMasterServerRedirection = 201,
    kMasterServerText = 202,
};

// Arguments of "OnMasterServerEvent".
enum MasterServerEvent
{
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4,
};

// The master server's host name or dotted address, a setting without
// default: while it is empty, resolving fails with its error and nothing
// is sent. Process-wide; survives the manager's shutdown.
void SetMasterServerHost(const std::string& host);
const std::string& GetMasterServerHost();

// Up to this many local addresses go into a host row, 16 bytes each.
constexpr int kMaxLocalAddresses = 10;
constexpr int kAddressSlotSize = 16;
// Clears the slots and fills them with the up interfaces' IPv4 addresses
// (dotted text, 127.0.0.1 skipped); the count.
int GetLocalIPv4Addresses(char slots[kMaxLocalAddresses][kAddressSlotSize]);

class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, kMasterServerInterfaceClassID)
public:
    static constexpr int kDefaultPort = 23466;

    // Injectable services (tests): the wall clock in seconds (also drives the
    // query peer), the local addresses, the script broadcast.
    using Clock = std::function<double()>;
    using LocalAddressFunction = std::function<int(char slots[kMaxLocalAddresses][kAddressSlotSize])>;
    using BroadcastFunction = std::function<void(const MessageIdentifier& message, int argument)>;

    MasterServerInterface(MemLabelId label, int mode);
    ~MasterServerInterface() override;

    // The player loop's per-frame network call and the quit path's shutdown.
    void NetworkFrameHook() override { NetworkUpdate(); }
    void NetworkQuitHook() override { NetworkShutdown(); }

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void QueryHostList(const std::string& gameType);
    void NetworkUpdate();
    void NetworkShutdown();
    // One packet from the master server: the query peer's, or one the network
    // manager received on its peer from the master server's address.
    void HandleMasterServerPacket(const network::Packet& packet);

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    int GetRowIdentifier() const { return m_RowIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    bool IsRegistrationPending() const { return m_PendingRegistration; }
    bool IsQueryPending() const { return m_PendingQuery; }
    const network::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    void SetServerPort(int port) { m_ServerAddress.port = static_cast<UInt16>(port); }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    network::RakPeerInterface& GetQueryPeer() { return m_QueryPeer; }

    void SetClock(Clock clock);
    void SetLocalAddressFunction(LocalAddressFunction function) { m_LocalAddresses = std::move(function); }
    void SetBroadcastFunction(BroadcastFunction function) { m_Broadcast = std::move(function); }

private:
    bool ResolveServerAddress();
    bool EnsureRegistrationConnection(NetworkManagerInterface& manager);
    bool RebuildHostRow(NetworkManagerInterface& manager);
    void SendHostRow(bool withIdentifier);
    void SendHostUpdate();
    void SendQuery();
    void ReadHostList(const network::Packet& packet);
    void ReadRedirection(const network::Packet& packet);
    void Broadcast(const MessageIdentifier& message, int argument);
    double Now() const;
    int DebugLevel() const;

    network::RakPeerInterface m_QueryPeer;
    network::LightweightDatabaseClient m_QueryClient;
    network::LightweightDatabaseClient m_RegistrationClient;
    bool m_PendingRegistration = false;
    bool m_PendingQuery = false;
    bool m_Registered = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int m_RowIdentifier = -1;
    double m_LastUpdateTime = 0;
    double m_LastQueryTime = 0;
    network::SystemAddress m_ServerAddress{0, kDefaultPort};
    network::ProtocolVersion m_ProtocolVersion;
    int m_UpdateRate = 10;
    std::vector<network::CellUpdate> m_HostCells;
    bool m_DedicatedServer = false;

    Clock m_Clock;
    LocalAddressFunction m_LocalAddresses;
    BroadcastFunction m_Broadcast;
};

// The manager in slot 14, or null.
MasterServerInterface* GetMasterServerInterfacePtr();
