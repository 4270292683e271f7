/*
 * Lists a running game on a master server and fetches the list of other hosts from it.
 * Registration travels over the network manager's peer, while host list queries use a separate
 * peer, m_QueryPeer. Either path first needs a connection: without one it starts connecting, sets
 * its pending flag and returns, and the accepted-connection packet later runs the same call again.
 * NetworkUpdate drives the rest, resending the host row at intervals, closing an idle query peer
 * and handing its packets to HandleMasterServerPacket. Both paths share m_ServerAddress, which is
 * resolved on first use, replaced by a redirection and reset by NetworkShutdown.
 */
#include "Runtime/Player/MasterServerInterface.h"
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <chrono>
#include <climits>
#include <cstring>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/NetworkManagerInterface.h"
#include "Runtime/Scene/GameObjectUtility.h"

IMPLEMENT_OBJECT_CLASS(MasterServerInterface)

namespace
{
std::string gMasterServerHost;

// Twelve tries 500 ms apart keep an unanswered connection attempt going for about 6 seconds.
constexpr int kConnectAttempts = 12;
constexpr int kConnectIntervalMs = 500;
// Without registration, an idle query connection closes after this long.
constexpr double kQueryConnectionIdleSeconds = 20.0;

double WallClockSeconds()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void SendToEveryone(const MessageIdentifier& message, int argument)
{
    SendMessageToEveryone(message, MessageData::Int(argument));
}

// The column name is not compared, so both cells must come from the same position of the row.
bool SameCell(const network::Cell& a, const network::Cell& b)
{
    return a.isEmpty == b.isEmpty && a.type == b.type && a.number == b.number && a.bytes == b.bytes;
}

// Null stands for an absent, empty or differently typed cell alike, so callers need one test. The
// pointer goes into the row and is valid as long as the row's cells are.
const network::Cell* CellAt(const network::Row& row, size_t index, network::CellType type)
{
    if (index >= row.cells.size() || row.cells[index].isEmpty || row.cells[index].type != type)
        return nullptr;
    return &row.cells[index];
}

// A numeric cell as int; absent, of another type or out of range: 0.
int NumberAt(const network::Row& row, size_t index)
{
    const network::Cell* cell = CellAt(row, index, network::CellType::kNumeric);
    // The range is tested before the cast because converting an out-of-range floating-point number
    // to int is undefined; 3000000000 gives 0. The negated form also sends a NaN, which fails
    // every comparison, to 0.
    if (cell == nullptr || !(cell->number >= INT_MIN && cell->number <= INT_MAX))
        return 0;
    return static_cast<int>(cell->number);
}
}  // namespace

// Changes nothing while m_ServerAddress is set: the name is read by ResolveServerAddress when it
// has to look the address up, so a new host is used after NetworkShutdown.
void SetMasterServerHost(const std::string& host) { gMasterServerHost = host; }

const std::string& GetMasterServerHost() { return gMasterServerHost; }

// Writes one dotted address per fixed-size slot, packed from slot 0, and returns how many were
// found. A failed interface lookup gives 0 with all slots zeroed.
int GetLocalIPv4Addresses(char slots[kMaxLocalAddresses][kAddressSlotSize])
{
    // Whole slots are sent and compared with the previous row, so the bytes after each terminator
    // must be zero. The caller's array is uninitialized, and leftovers there would make an
    // unchanged row look changed.
    memset(slots, 0, kMaxLocalAddresses * kAddressSlotSize);
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
    {
        ErrorString("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* entry = interfaces; entry != nullptr && count < kMaxLocalAddresses; entry = entry->ifa_next)
    {
        // An interface can be listed without an address, so the null test must come before the
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        const in_addr* address = &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if (inet_ntop(AF_INET, address, slots[count], kAddressSlotSize) == nullptr)
        {
            PrintConsole("%s: inet_ntop failed!\n", entry->ifa_name);
            continue;
        }
        // The loopback address is wiped and count stays put, so the next address takes the same
        // slot and no byte of this one remains behind a shorter text.
        if (strcmp(slots[count], "127.0.0.1") == 0)
            memset(slots[count], 0, kAddressSlotSize);
        else
            ++count;
    }
    freeifaddrs(interfaces);
    return count;
}

MasterServerInterface::MasterServerInterface(MemLabelId label, int mode)
    : GlobalGameManager(label, mode), m_LocalAddresses(&GetLocalIPv4Addresses), m_Broadcast(&SendToEveryone)
{
    // Starts the idle time at construction, so the limit in NetworkUpdate is not measured from an
    // unset time.
    m_LastQueryTime = Now();
}

MasterServerInterface::~MasterServerInterface() { m_QueryPeer.Shutdown(0); }

void MasterServerInterface::SetClock(Clock clock)
{
    m_Clock = clock;
    // The peer gets the same clock, keeping its timing and this class's on one time base. The move
    // must come after the copy into m_Clock, which would otherwise receive a moved-from clock.
    m_QueryPeer.SetClock(std::move(clock));
}

double MasterServerInterface::Now() const { return m_Clock ? m_Clock() : WallClockSeconds(); }

// Without a network manager the level is 0, which silences NETWORK_INFO and NETWORK_DETAIL.
int MasterServerInterface::DebugLevel() const
{
    NetworkManagerInterface* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

void MasterServerInterface::Broadcast(const MessageIdentifier& message, int argument)
{
    if (m_Broadcast)
        m_Broadcast(message, argument);
}

// Informational lines need debug level 1, full detail 2; error-level network
// lines are always reported.
#define ReportError(text) ErrorString(EngineString(text).c_str())
#define ReportLog(text) LogString(EngineString(text).c_str())
// Expands to an if without braces, so a use inside an if/else needs braces of its own, as in
// SendHostUpdate. The text is built only when the level is reached.
#define NETWORK_INFO(text) \
    if (DebugLevel() >= 1) \
    ReportLog(text)
#define NETWORK_DETAIL(text) \
    if (DebugLevel() >= 2) \
    ReportLog(text)

bool MasterServerInterface::ResolveServerAddress()
{
    // A set address is kept, whether it was looked up or came from a redirection. A lookup fills
    // in the address alone and leaves the port as it was.
    if (m_ServerAddress.IsSet())
        return true;
    uint32_t address = 0;
    if (!network::ResolveIPv4(gMasterServerHost, address))
    {
        ErrorString("Cannot resolve master server address, you must be connected to the internet before using it or "
                    "set the address to something accessible to you.");
        return false;
    }
    m_ServerAddress.binaryAddress = address;
    return true;
}

// True means a row can be sent right away. On false the caller must stop, since the row goes out
// later through the accepted-connection packet.
bool MasterServerInterface::EnsureRegistrationConnection(NetworkManagerInterface& manager)
{
    ResolveServerAddress();
    network::RakPeerInterface* peer = manager.GetPeer();
    if (peer != nullptr && peer->IsActive() && peer->IsConnected(m_ServerAddress))
        return true;
    // A missing peer counts as kNotActive, so it takes the same error path as a refused attempt.
    const network::ConnectResult result =
        peer != nullptr ? peer->Connect(m_ServerAddress.ToString(false).c_str(), m_ServerAddress.port, nullptr, 0,
                                        kConnectAttempts, kConnectIntervalMs)
                        : network::ConnectResult::kNotActive;
    // An attempt already under way is no refusal: its answer will come.
    if (result != network::ConnectResult::kStarted && result != network::ConnectResult::kAlreadyConnected)
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        Broadcast(kOnFailedToConnectToMasterServer, -5);
    }
    NETWORK_INFO(FormatString("Attempting to connect to master server at %s:%d", m_ServerAddress.ToString(false).c_str(),
                              m_ServerAddress.port));
    // While this is set, RegisterHost returns at once and NetworkUpdate sends no updates. The
    // accepted-connection packet clears it and registers with the stored type, name and comment.
    m_PendingRegistration = true;
    return false;
}

// Builds the row from the current state and stores it if it differs from the last one; the result
// tells whether it did. SendHostUpdate uses that to skip needless traffic, while RegisterHost
// sends either way.
bool MasterServerInterface::RebuildHostRow(NetworkManagerInterface& manager)
{
    char slots[kMaxLocalAddresses][kAddressSlotSize];
    const int count = m_LocalAddresses ? m_LocalAddresses(slots) : 0;
    // The addresses travel as whole slots, two of them as 2 * kAddressSlotSize bytes, which is the
    // stride ReadHostList steps by. The count is capped because m_LocalAddresses is replaceable
    // and might report more than the array holds.
    std::string blob;
    if (count <= 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    else
        blob.assign(&slots[0][0], static_cast<size_t>(count < kMaxLocalAddresses ? count : kMaxLocalAddresses) *
                                      kAddressSlotSize);
    // Unless the server is dedicated, the host counts as a player in both numbers: 3 connections
    // of at most 8 are listed as 4 of 9, on a dedicated server as 3 of 8.
    const int extra = m_DedicatedServer ? 0 : 1;
    network::RakPeerInterface* peer = manager.GetPeer();
    const int port = peer != nullptr && peer->IsActive() ? peer->GetInternalID().port : 0;
    // The order matters. RegisterHost logs cells 2 and 3 by position, the comparison below goes by
    // position, and ReadHostList expects these columns in the same order from index 4 on, so "IP
    // address", 5 here, is 9 there.
    const std::vector<network::CellUpdate> row = {
        {"NAT", network::Cell::Numeric(manager.UsesNAT() ? 1 : 0)},
        {"Game name", network::Cell::String(m_GameName)},
        {"Connected players", network::Cell::Numeric(manager.GetConnectedPlayerCount() + extra)},
        {"Player limit", network::Cell::Numeric(manager.GetMaxConnections() + extra)},
        {"Password protected", network::Cell::Numeric(manager.HasIncomingPassword() ? 1 : 0)},
        {"IP address", network::Cell::Binary(blob)},
        {"Port", network::Cell::Numeric(port)},
        {"Comment", network::Cell::String(m_Comment)},
    };
    // Before the first row m_HostCells is empty, so the sizes differ and the row counts as
    // changed.
    bool unchanged = m_HostCells.size() == row.size();
    for (size_t i = 0; unchanged && i < row.size(); ++i)
        unchanged = SameCell(m_HostCells[i].cell, row[i].cell);
    if (unchanged)
        return false;
    m_HostCells = row;
    return true;
}

// Sends m_HostCells as they stand, so RebuildHostRow must have run before. m_RowIdentifier is -1
// until the server has assigned one; withIdentifier tells whether the value counts.
void MasterServerInterface::SendHostRow(bool withIdentifier)
{
    const network::DatabaseRequest request{m_ProtocolVersion, m_GameType, ""};
    m_RegistrationClient.UpdateRow(request, 1, withIdentifier, static_cast<UInt32>(m_RowIdentifier), m_HostCells,
                                   m_ServerAddress, false);
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    const double now = Now();
    // Drops the call silently, without an event, while a registration is waiting or within 2
    // seconds of the last send. With a send at 100.0, a call at 101.5 is dropped and one at 102.0
    // goes through.
    if (m_PendingRegistration || now - 2 < m_LastUpdateTime)
        return;
    NetworkManagerInterface* manager = GetNetworkManagerPtr();
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        Broadcast(kOnMasterServerEvent, kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        Broadcast(kOnMasterServerEvent, kRegistrationFailedGameName);
        return;
    }
    if (manager == nullptr || manager->GetPeer() == nullptr || manager->GetPeer()->GetInternalID().port == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        Broadcast(kOnMasterServerEvent, kRegistrationFailedNoServer);
        return;
    }
    // Stored before the connection is checked, because the accepted-connection packet calls this
    // method again with these very members as arguments.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    m_RegistrationClient.Attach(manager->GetPeer());
    if (!EnsureRegistrationConnection(*manager))
        return;

    // The result is ignored on purpose: a registration must go out even when the row equals the
    // last one, for instance after a reconnect or a redirection.
    RebuildHostRow(*manager);
    m_LastUpdateTime = now;
    SendHostRow(false);
    NETWORK_DETAIL(FormatString(
        "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
        manager->UsesNAT() ? "" : "non-", m_GameName.c_str(), static_cast<int>(m_HostCells[2].cell.number),
        static_cast<int>(m_HostCells[3].cell.number),
        manager->HasIncomingPassword() ? "password protected" : "not password protected", m_Comment.c_str()));
    // Turns on the periodic updates in NetworkUpdate and exempts the query peer from the idle
    // close.
    m_Registered = true;
}

// Used for periodic updates and also after a lost connection or a redirection. In those two cases
// the connection is normally missing, so this call just starts connecting and RegisterHost sends
// the row once accepted.
void MasterServerInterface::SendHostUpdate()
{
    NetworkManagerInterface* manager = GetNetworkManagerPtr();
    if (manager == nullptr || manager->GetPeer() == nullptr)
        return;
    m_RegistrationClient.Attach(manager->GetPeer());
    // The connection must be tested first. RebuildHostRow stores the new row as the last one, so
    // running it without a connection would make the change look already sent.
    if (!EnsureRegistrationConnection(*manager) || !RebuildHostRow(*manager))
        return;
    // The time moves only when a row is sent. Once the interval has passed without changes, the
    // next change therefore goes out on the following NetworkUpdate.
    m_LastUpdateTime = Now();
    const bool withIdentifier = m_RowIdentifier != -1;
    SendHostRow(withIdentifier);
    if (withIdentifier)
    {
        NETWORK_DETAIL(FormatString("Sent host update to master server with identifier %d", m_RowIdentifier));
    }
    else
    {
        NETWORK_DETAIL("Sent new host update to master server");
    }
    m_Registered = true;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Taken before the pending test, so even a call that is dropped keeps the query connection
    // from going idle.
    m_LastQueryTime = Now();
    if (m_PendingQuery)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    ResolveServerAddress();
    // An open connection is reused and the query goes out now. Otherwise the rest of the method
    // connects, and the accepted-connection packet calls this method again to reach this branch.
    if (m_QueryPeer.IsActive() && m_QueryPeer.IsConnected(m_ServerAddress))
    {
        SendQuery();
        return;
    }
    const network::StartupResult started = m_QueryPeer.Startup(1, 30, 0, -99999);
    // kAlreadyStarted is fine here: the peer keeps running between queries until it goes idle or
    // is shut down.
    if (started != network::StartupResult::kStarted && started != network::StartupResult::kAlreadyStarted)
        Broadcast(kOnFailedToConnectToMasterServer, -2);
    m_QueryClient.Attach(&m_QueryPeer);
    const network::ConnectResult result = m_QueryPeer.Connect(m_ServerAddress.ToString(false).c_str(),
                                                              m_ServerAddress.port, nullptr, 0, kConnectAttempts,
                                                              kConnectIntervalMs);
    if (result != network::ConnectResult::kStarted && result != network::ConnectResult::kAlreadyConnected)
    {
        if (m_QueryPeer.IsActive() && m_QueryPeer.NumberOfConnections() >= m_QueryPeer.GetMaximumNumberOfPeers())
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            ErrorString("Internal error while attempting to connect to master server.");
            Broadcast(kOnFailedToConnectToMasterServer, -3);
        }
    }
    // Further queries are dropped until an answer to the connection attempt, such as acceptance,
    // failure or a ban, clears this.
    m_PendingQuery = true;
}

void MasterServerInterface::SendQuery()
{
    const network::DatabaseRequest request{m_ProtocolVersion, m_GameType, ""};
    // Both lists stay empty. ReadHostList finds its cells by fixed position, so choosing columns
    // here would have to be matched there.
    m_QueryClient.QueryTable(request, {}, {}, m_ServerAddress, false);
}

void MasterServerInterface::NetworkUpdate()
{
    // An update rate below 1 turns periodic updates off, and names shorter than two bytes get
    // none. A waiting registration also holds them back, as it will send the row itself.
    const bool updating = m_UpdateRate >= 1 && m_Registered && !m_PendingRegistration && m_GameName.size() >= 2;
    if (updating && Now() - m_LastUpdateTime > m_UpdateRate)
        SendHostUpdate();
    if (!m_QueryPeer.IsActive())
        return;
    // With the last query at 100, the peer closes once the clock passes 120. The next
    // QueryHostList starts it again.
    if (!m_Registered && !m_PendingRegistration && Now() - m_LastQueryTime > kQueryConnectionIdleSeconds)
        m_QueryPeer.Shutdown(50);
    // Drains everything queued. A handler may shut the peer down and restart it, as
    // ReadRedirection does, so nothing about the peer is kept across passes.
    while (std::unique_ptr<network::Packet> packet = m_QueryPeer.Receive())
        HandleMasterServerPacket(*packet);
}

void MasterServerInterface::NetworkShutdown()
{
    m_QueryPeer.Shutdown(100, 0, 0);
    m_QueryClient.Detach();
    m_HostList.clear();
    // Clearing the address drops a redirection too: the next use looks up the configured host
    // again.
    m_ServerAddress = network::SystemAddress{0, kDefaultPort};
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_PendingRegistration = m_PendingQuery = m_Registered = false;
    // The identifier belongs to the ended registration; with -1 a later update is sent as a new
    // row.
    m_RowIdentifier = -1;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

void MasterServerInterface::HandleMasterServerPacket(const network::Packet& packet)
{
    // The first byte is the message type, so an empty packet has to leave before it is read.
    if (packet.data.empty())
        return;
    NetworkManagerInterface* manager = GetNetworkManagerPtr();
    const std::string sender = packet.systemAddress.ToString();
    switch (packet.data[0])
    {
        case network::kConnectionRequestAccepted:
            NETWORK_INFO(FormatString("Connected to master server at %s", sender.c_str()));
            // The packet is not matched to one of the two connections, so both waiting calls are
            // run again; one whose own connection is not up yet sets its flag again. Each flag
            // must be cleared first, because RegisterHost and QueryHostList return at once while
            // theirs is set.
            if (m_PendingRegistration)
            {
                // The registration this connection was made for goes out now,
                // whenever the last one went (a redirect can come within 2 s).
                m_PendingRegistration = false;
                m_LastUpdateTime = -1e300;
                RegisterHost(m_GameType, m_GameName, m_Comment);
            }
            if (m_PendingQuery)
            {
                m_PendingQuery = false;
                QueryHostList(m_GameType);
            }
            return;
        case network::kConnectionAttemptFailed:
            ReportError(FormatString("Failed to connect to master server at %s", sender.c_str()));
            Broadcast(kOnFailedToConnectToMasterServer, network::kConnectionAttemptFailed);
            // Nothing waits on the failed connection: a later query or registration tries anew.
            m_PendingRegistration = m_PendingQuery = m_Registered = false;
            return;
        case network::kAlreadyConnected:
            ErrorString("Already connected to the master server, the server probably hasn't cleaned up because of an "
                        "abrupt disconnection.");
            Broadcast(kOnFailedToConnectToMasterServer, network::kAlreadyConnected);
            m_PendingQuery = false;
            return;
        case network::kDisconnectionNotification:
            NETWORK_INFO("Disconnected from master server");
            Broadcast(kOnDisconnectedFromMasterServer, network::kDisconnectionNotification);
            m_PendingQuery = false;
            return;
        case network::kConnectionLost:
            if (manager != nullptr && manager->IsServer())
            {
                NETWORK_INFO("Lost connection to master server, reconnecting and resending host info");
                // With the connection gone, SendHostUpdate starts a new one and sets the pending
                // flag again. m_Registered comes back when the row has been sent.
                m_PendingRegistration = m_Registered = false;
                SendHostUpdate();
            }
            else
            {
                ErrorString("Connection with master server lost");
                Broadcast(kOnDisconnectedFromMasterServer, network::kConnectionLost);
                m_PendingQuery = false;
            }
            return;
        case network::kConnectionBanned:
            ErrorString("Temporarily banned from the master server");
            Broadcast(kOnFailedToConnectToMasterServer, network::kConnectionBanned);
            m_PendingQuery = false;
            return;
        case network::kDatabaseQueryReply:
            ReadHostList(packet);
            return;
        case network::kDatabaseUnknownTable:
            ErrorString("Unkown game type");
            return;
        case network::kDatabaseIncorrectPassword:
            ErrorString("Incorrect master server password");
            return;
        case kMasterServerRowIdentifier:
        {
            // Reading starts after the type byte; the same holds for the other messages.
            network::BitStreamReader in(packet.data.data() + 1, packet.data.size() - 1);
            uint32_t identifier = 0;
            if (!in.ReadU32(identifier))
            {
                ReportError(FormatString("Malformed identifier message from master server (%s)", sender.c_str()));
                return;
            }
            NETWORK_INFO(FormatString("Received identifier %u from master server", identifier));
            Broadcast(kOnMasterServerEvent, kRegistrationSucceeded);
            // An identifier above INT_MAX becomes negative here, and SendHostRow's cast restores
            // it: 3000000000 is held as -1294967296 and sent as 3000000000.
            m_RowIdentifier = static_cast<int>(identifier);
            return;
        }
        case kMasterServerRedirection:
            ReadRedirection(packet);
            return;
        case kMasterServerText:
        {
            network::BitStreamReader in(packet.data.data() + 1, packet.data.size() - 1);
            uint32_t length = 0;
            if (!in.ReadU32(length) || length == 0)
                return;
            // The length is the sender's claim, so it is capped at what the packet holds: a length
            // of 500 with 20 bytes left reads 20.
            const size_t count = length < in.Remaining() ? length : in.Remaining();
            std::string text(count, '\0');
            in.ReadBytes(text.data(), count);
            ReportLog(FormatString("Message from master server: %s", text.c_str()));
            return;
        }
        default:
            ReportError(FormatString("Unknown message from master server (%s) %d", sender.c_str(), packet.data[0]));
            return;
    }
}

void MasterServerInterface::ReadHostList(const network::Packet& packet)
{
    NETWORK_INFO("Incoming host list query response from master server.");
    // Each reply replaces the whole list, so hosts from an earlier query do not linger.
    m_HostList.clear();
    network::BitStreamReader in(packet.data.data() + 1, packet.data.size() - 1);
    network::Table table;
    table.Deserialize(in);
    for (const network::Row& row : table.rows)
    {
        // Cells 4 to 11 are the columns written by RebuildHostRow; cell 12 is a further string
        // cell holding the host's identifier.
        const network::Cell* name = CellAt(row, 5, network::CellType::kString);
        const network::Cell* addresses = CellAt(row, 9, network::CellType::kBinary);
        const network::Cell* identifier = CellAt(row, 12, network::CellType::kString);
        const int port = NumberAt(row, 10);
        // These cells are required, and a row lacking one is skipped while the rest are still
        // read. A port that is absent or out of int range arrives as 0 and fails as well. Other
        // missing numbers simply become 0, and a missing comment becomes empty.
        if (name == nullptr || addresses == nullptr || addresses->bytes.empty() || port == 0 || identifier == nullptr)
        {
            ErrorString("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.nat = NumberAt(row, 4);
        host.gameType = m_GameType;
        host.gameName = name->bytes;
        host.connectedPlayers = NumberAt(row, 6);
        host.playerLimit = NumberAt(row, 7);
        host.passwordProtected = NumberAt(row, 8) != 0;
        const std::string& blob = addresses->bytes;
        // A size that is no multiple of the slot size leaves the host listed without addresses.
        // Otherwise slots are read up to the first that starts with a zero byte, and strnlen stops
        // a slot without a terminator from running into the next.
        if (blob.size() % kAddressSlotSize != 0)
            ReportError(FormatString("Malformed data inside IP information packet. Size was %f",
                                     static_cast<double>(blob.size())));
        else
            for (size_t slot = 0; slot < blob.size() && blob[slot] != '\0'; slot += kAddressSlotSize)
                host.ipAddresses.push_back(std::string(blob.c_str() + slot, strnlen(blob.c_str() + slot,
                                                                                    kAddressSlotSize)));
        host.port = port;
        const network::Cell* comment = CellAt(row, 11, network::CellType::kString);
        host.comment = comment != nullptr ? comment->bytes : std::string();
        host.hostIdentifierText = identifier->bytes;
        m_HostList.push_back(std::move(host));
    }
    // Sent even when no row was usable, so a listener learns that the query was answered with an
    // empty list.
    Broadcast(kOnMasterServerEvent, kHostListReceived);
}

void MasterServerInterface::ReadRedirection(const network::Packet& packet)
{
    network::BitStreamReader in(packet.data.data() + 1, packet.data.size() - 1);
    network::SystemAddress master, facilitator;
    // Both addresses must be read before anything changes, so a truncated message leaves the
    // current server in use.
    if (!in.ReadAddress(master) || !in.ReadAddress(facilitator))
    {
        ReportError(FormatString("Malformed redirection from master server (%s)",
                                 packet.systemAddress.ToString().c_str()));
        return;
    }
    NetworkManagerInterface* manager = GetNetworkManagerPtr();
    // Saved before the overwrite below: the manager is told the old address, and the old
    // registration connection is closed by it.
    const network::SystemAddress previous = m_ServerAddress;
    if (manager != nullptr)
    {
        manager->ChangeFacilitatorAddress(facilitator);
        manager->SetOldMasterServerAddress(previous);
    }
    m_ServerAddress = master;
    // The registration does not carry over to the new server. SendHostUpdate finds no connection
    // to it, starts one and sets the pending flag again.
    m_PendingRegistration = m_Registered = false;
    if (manager != nullptr && manager->IsServer())
    {
        if (manager->GetPeer() != nullptr)
            manager->GetPeer()->CloseConnection(previous, true, 0, 0);
        NETWORK_INFO(FormatString("Redirecting master server host updates to %s", master.ToString().c_str()));
        NETWORK_INFO(FormatString("Changing facilitator location to %s", facilitator.ToString().c_str()));
        SendHostUpdate();
    }
    else
    {
        NETWORK_INFO(FormatString("Redirecting master server host list queries to %s", master.ToString().c_str()));
        NETWORK_INFO(FormatString("Changing facilitator location to %s", facilitator.ToString().c_str()));
        // The query peer is started with room for one connection, so the old one must go before
        // QueryHostList can connect to the new address and repeat the query for the stored game
        // type.
        m_QueryPeer.Shutdown(200);
        m_QueryClient.Detach();
        QueryHostList(m_GameType);
    }
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return static_cast<MasterServerInterface*>(GetManagerPtrFromContext(kMasterServerInterfaceSlot));
}

#undef ReportError
#undef ReportLog
#undef NETWORK_INFO
#undef NETWORK_DETAIL
