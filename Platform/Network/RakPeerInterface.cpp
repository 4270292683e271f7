/*
 * Keeps password-checked connections over one UDP socket bound to the loopback address. No thread
 * runs here: Receive drains the socket, lets HandleDatagram update m_Remotes, runs the timers and
 * then returns one packet from m_Queue. Connection events and application data share that queue,
 * so the caller sees them in the order they were handled. Startup must come first, and Receive
 * must be called regularly, or requests are not repeated, pings stay unanswered and the other side
 * times out. The methods take no lock, so calls from several threads need outside locking.
 */
#include "Platform/Network/RakPeerInterface.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <random>

namespace network
{
namespace
{
// The first byte of every datagram on the wire.
enum WireType : uint8_t
{
    kWireConnectRequest = 1,  // u32 session token, short string password
    kWireConnectAccept = 2,
    kWirePing = 3,
    kWirePong = 4,
    kWireDisconnect = 5,
    kWireRefusal = 6,         // u8 connection message (16, 17, 21, 22)
    kWireData = 7,            // the application's packet
};

// The largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP header. The
// type byte counts towards it, so an application packet may have 65506 bytes.
constexpr size_t kMaxDatagram = 65507;

double SteadySeconds()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, which would otherwise trigger or
    // delay time-outs.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

uint32_t NewSessionToken()
{
    // Seeded once per process; zero is redrawn, so a token always differs from the initial value
    // of Remote::session.
    static std::mt19937 generator{std::random_device{}()};
    uint32_t token;
    do
        token = generator();
    while (token == 0);
    return token;
}
}  // namespace

// The state kept for one address. While connected is false this is our own pending attempt, driven
// by attemptsLeft, interval and nextAttempt; afterwards only the session and the last receive and
// send times matter. Times are in seconds, as given by Now().
struct RakPeerInterface::Remote
{
    bool connected = false;
    uint32_t session = 0;  // the requester's token of this connection
    std::string password;
    int attemptsLeft = 0;
    double interval = 0;
    double nextAttempt = 0;
    double lastReceive = 0;
    double lastSend = 0;
};

RakPeerInterface::RakPeerInterface(Clock clock) : m_Clock(std::move(clock)) {}

// Passing 0 sends no disconnect notices, so remotes notice the loss only through their own
// time-out.
RakPeerInterface::~RakPeerInterface() { Shutdown(0); }

void RakPeerInterface::SetClock(Clock clock) { m_Clock = std::move(clock); }

// A supplied clock must count in seconds. Changing clocks while remotes exist compares times with
// different starting points.
double RakPeerInterface::Now() const { return m_Clock ? m_Clock() : SteadySeconds(); }

StartupResult RakPeerInterface::Startup(int maxConnections, int, uint16_t port, int)
{
    if (IsActive())
        return StartupResult::kAlreadyStarted;
    if (maxConnections < 1)
        return StartupResult::kInvalidArgument;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return StartupResult::kSocketFailed;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(kLoopbackAddress);
    local.sin_port = htons(port);
    // With port 0 the system picks a free port; getsockname overwrites local with the real one,
    // which m_Port then keeps.
    socklen_t length = sizeof(local);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        close(fd);
        return StartupResult::kSocketFailed;
    }
    m_Socket = fd;
    m_Port = ntohs(local.sin_port);
    m_MaxConnections = maxConnections;
    return StartupResult::kStarted;
}

void RakPeerInterface::Shutdown(int blockMs, int, int)
{
    if (!IsActive())
        return;
    // blockMs only decides whether connected remotes are told; nothing here waits. The notices
    // must go out before the socket is closed.
    if (blockMs > 0)
        for (auto& [address, remote] : m_Remotes)
            if (remote->connected)
                SendControl(address, kWireDisconnect);
    close(m_Socket);
    m_Socket = -1;
    m_Port = 0;
    m_Remotes.clear();
    m_Queue.clear();
}

// Starts an attempt and returns at once. kStarted means only that the attempt is under way; the
// outcome arrives later from Receive as an accepted, refused or failed message.
ConnectResult RakPeerInterface::Connect(const char* host, uint16_t port, const char* password, int passwordLength,
                                        int attempts, int intervalMs)
{
    if (!IsActive())
        return ConnectResult::kNotActive;
    SystemAddress address;
    if (host == nullptr || !address.SetAddress(host) || address.binaryAddress != kLoopbackAddress || port == 0)
        return ConnectResult::kInvalidAddress;
    address.port = port;
    // An attempt still pending to this address also counts as already connected here.
    if (m_Remotes.count(address) != 0)
        return ConnectResult::kAlreadyConnected;
    // Pending attempts take up places too, unlike in NumberOfConnections, which counts finished
    // connections only.
    if (static_cast<int>(m_Remotes.size()) >= m_MaxConnections)
        return ConnectResult::kTooManyPeers;
    auto remote = std::make_unique<Remote>();
    remote->session = NewSessionToken();
    if (password != nullptr && passwordLength > 0)
        remote->password.assign(password, static_cast<size_t>(passwordLength));
    remote->attemptsLeft = attempts < 1 ? 1 : attempts;
    remote->interval = intervalMs / 1000.0;
    remote->nextAttempt = Now();  // the first request goes out now
    m_Remotes[address] = std::move(remote);
    RunTimers(Now());
    return ConnectResult::kStarted;
}

bool RakPeerInterface::IsConnected(const SystemAddress& address) const
{
    auto found = m_Remotes.find(address);
    return found != m_Remotes.end() && found->second->connected;
}

// Queues no packet for the local caller. It also cancels a pending attempt, in which case no
// notice is sent.
void RakPeerInterface::CloseConnection(const SystemAddress& address, bool sendNotification, int, int)
{
    auto found = m_Remotes.find(address);
    if (found == m_Remotes.end())
        return;
    if (sendNotification && found->second->connected)
        SendControl(address, kWireDisconnect);
    m_Remotes.erase(found);
}

bool RakPeerInterface::Send(const uint8_t* data, size_t size, const SystemAddress& address, bool broadcast)
{
    if (!IsActive() || data == nullptr || size == 0 || size + 1 > kMaxDatagram)
        return false;
    std::vector<uint8_t> datagram(size + 1);
    datagram[0] = kWireData;
    std::copy(data, data + size, datagram.begin() + 1);
    bool sent = false;
    for (auto& [to, remote] : m_Remotes)
    {
        // With broadcast the address is the one left out: among connected A, B and C, broadcasting
        // with A reaches B and C, and an address matching none reaches all three.
        if (!remote->connected || (broadcast ? to == address : to != address))
            continue;
        SendRaw(to, datagram.data(), datagram.size());
        // Data also shows the remote that we are alive, so the next ping is put off. A true result
        // means the datagram was handed to SendRaw, not that it arrived.
        remote->lastSend = Now();
        sent = true;
    }
    return sent;
}

std::unique_ptr<Packet> RakPeerInterface::Receive()
{
    if (IsActive())
    {
        // Both steps share one time, and reading comes first: a datagram already waiting in the
        // socket refreshes its remote before the time-out is checked.
        const double now = Now();
        ReadSocket(now);
        RunTimers(now);
    }
    if (m_Queue.empty())
        return nullptr;
    std::unique_ptr<Packet> packet = std::move(m_Queue.front());
    m_Queue.erase(m_Queue.begin());
    return packet;
}

// Only waits and reads nothing, so Receive must follow. Timers do not run meanwhile, so a long
// wait delays pings and repeated requests. A negative timeout waits without limit.
bool RakPeerInterface::WaitForDatagram(int timeoutMs) const
{
    if (!IsActive())
        return false;
    pollfd waiting{m_Socket, POLLIN, 0};
    return poll(&waiting, 1, timeoutMs) > 0;
}

int RakPeerInterface::NumberOfConnections() const
{
    int count = 0;
    for (const auto& entry : m_Remotes)
        count += entry.second->connected ? 1 : 0;
    return count;
}

SystemAddress RakPeerInterface::GetInternalID() const
{
    return IsActive() ? LoopbackAddress(m_Port) : SystemAddress{};
}

// Bans the address on all ports. The list is consulted only for new connection requests, so an
// existing connection stays; a host that does not parse is ignored.
void RakPeerInterface::AddToBanList(const char* host)
{
    SystemAddress address;
    if (host != nullptr && address.SetAddress(host))
        m_Banned.insert(address.binaryAddress);
}

void RakPeerInterface::ReadSocket(double now)
{
    // As large as any datagram can be, so nothing is cut off.
    std::vector<uint8_t> buffer(kMaxDatagram);
    for (;;)
    {
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        const ssize_t got = recvfrom(m_Socket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return;  // nothing more (or a refused send reported late: ignored)
        }
        // HandleDatagram reads data[0] and computes size - 1, so an empty datagram must not reach
        // it.
        if (got == 0 || from.sin_family != AF_INET)
            continue;
        HandleDatagram(SystemAddress{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)}, buffer.data(),
                       static_cast<size_t>(got), now);
    }
}

void RakPeerInterface::HandleDatagram(const SystemAddress& from, const uint8_t* data, size_t size, double now)
{
    auto found = m_Remotes.find(from);
    Remote* remote = found != m_Remotes.end() ? found->second.get() : nullptr;
    // Whatever a connected remote sends counts as a sign of life, which is why a pong needs no
    // handling of its own below.
    if (remote != nullptr && remote->connected)
        remote->lastReceive = now;
    BitStreamReader in(data + 1, size - 1);
    switch (data[0])
    {
        case kWireConnectRequest:
        {
            uint32_t session = 0;
            std::string password;
            if (!in.ReadU32(session) || !in.ReadShortString(password))
                return;
            // Tested before the ban and the password, so changing either does not affect a
            // connection already made.
            if (remote != nullptr && remote->connected)
            {
                // A repeated request of the session we accepted: its accept was
                // outrun by the next attempt. Another session: a stale one.
                if (remote->session == session)
                    SendControl(from, kWireConnectAccept);
                else
                {
                    const uint8_t refusal[2] = {kWireRefusal, kAlreadyConnected};
                    SendRaw(from, refusal, 2);
                }
                return;
            }
            // Zero means no refusal. The first reason that applies is the one reported, so a
            // banned address learns nothing about its password. The capacity test is skipped for
            // an address we are asking ourselves.
            uint8_t refusal = 0;
            if (m_Banned.count(from.binaryAddress) != 0)
                refusal = kConnectionBanned;
            else if (password != m_IncomingPassword)
                refusal = kInvalidPassword;
            else if (remote == nullptr && NumberOfConnections() >= m_MaxConnections)
                refusal = kNoFreeIncomingConnections;
            if (refusal != 0)
            {
                const uint8_t datagram[2] = {kWireRefusal, refusal};
                SendRaw(from, datagram, 2);
                return;
            }
            // Accepted (also when both sides were asking each other).
            auto accepted = std::make_unique<Remote>();
            accepted->connected = true;
            accepted->session = session;
            accepted->lastReceive = now;
            accepted->lastSend = now;
            // This destroys a pending attempt to the same address, leaving the remote pointer
            // dangling, so nothing may use it from here on. Our own request ends with it, and the
            // application sees kNewIncomingConnection instead of an accepted message.
            m_Remotes[from] = std::move(accepted);
            SendControl(from, kWireConnectAccept);
            Queue(from, kNewIncomingConnection);
            return;
        }
        case kWireConnectAccept:
            if (remote != nullptr && !remote->connected)
            {
                remote->connected = true;
                // The refresh at the top skipped this remote because it was not connected yet.
                // Left at 0, lastReceive could make the next RunTimers report the connection lost.
                remote->lastReceive = now;
                remote->lastSend = now;
                Queue(from, kConnectionRequestAccepted);
            }
            return;
        case kWireRefusal:
        {
            // Stays 0 when the byte is missing, and 0 is not among the messages let through.
            uint8_t message = 0;
            in.ReadU8(message);
            const bool refusal = message == kAlreadyConnected || message == kNoFreeIncomingConnections ||
                                 message == kInvalidPassword || message == kConnectionBanned;
            if (remote != nullptr && !remote->connected && refusal)
            {
                m_Remotes.erase(found);
                Queue(from, message);
            }
            return;
        }
        case kWirePing:
            if (remote != nullptr && remote->connected)
                SendControl(from, kWirePong);
            return;
        case kWirePong:
            return;
        case kWireDisconnect:
            if (remote != nullptr && remote->connected)
            {
                m_Remotes.erase(found);
                Queue(from, kDisconnectionNotification);
            }
            return;
        case kWireData:
            // A bare type byte is dropped, so queued packets are never empty. The type byte is
            // stripped: 7, 200, 1 reaches the application as 200, 1.
            if (remote != nullptr && remote->connected && size > 1)
            {
                auto packet = std::make_unique<Packet>();
                packet->systemAddress = from;
                packet->data.assign(data + 1, data + size);
                m_Queue.push_back(std::move(packet));
            }
            return;
        default:
            return;
    }
}

void RakPeerInterface::RunTimers(double now)
{
    for (auto it = m_Remotes.begin(); it != m_Remotes.end();)
    {
        // Copied because the key is destroyed by the erase calls below, while Queue still needs
        // the address.
        const SystemAddress address = it->first;
        Remote& remote = *it->second;
        if (!remote.connected)
        {
            if (now >= remote.nextAttempt)
            {
                // The last request also gets its full interval to be answered. With 3 attempts 500
                // ms apart, requests go out at 0, 0.5 and 1.0 s and the failure is reported at 1.5
                // s, if Receive is called at those times.
                if (remote.attemptsLeft == 0)
                {
                    it = m_Remotes.erase(it);
                    Queue(address, kConnectionAttemptFailed);
                    continue;
                }
                BitStreamWriter request;
                request.WriteU8(kWireConnectRequest);
                request.WriteU32(remote.session);
                request.WriteShortString(remote.password);
                SendRaw(address, request.Data().data(), request.Data().size());
                --remote.attemptsLeft;
                // Counted from now, not from the planned time, so a late call sends one request
                // and not a burst of overdue ones.
                remote.nextAttempt = now + remote.interval;
            }
        }
        else if (now - remote.lastReceive > m_TimeoutSeconds)
        {
            it = m_Remotes.erase(it);
            Queue(address, kConnectionLost);
            continue;
        }
        else if (now - remote.lastSend >= kPingIntervalSeconds)
        {
            SendControl(address, kWirePing);
            // SendControl does not record the time; without this line a ping would go out on every
            // call.
            remote.lastSend = now;
        }
        ++it;
    }
}

void RakPeerInterface::SendRaw(const SystemAddress& to, const uint8_t* data, size_t size)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(to.binaryAddress);
    target.sin_port = htons(to.port);
    // Loopback: a datagram that cannot go now is dropped, as on any network.
    sendto(m_Socket, data, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&target), sizeof(target));
}

void RakPeerInterface::SendControl(const SystemAddress& to, uint8_t type) { SendRaw(to, &type, 1); }

// Adds a one-byte packet holding just the message identifier, in the same form as application
// packets.
void RakPeerInterface::Queue(const SystemAddress& from, uint8_t id)
{
    auto packet = std::make_unique<Packet>();
    packet->systemAddress = from;
    packet->data.push_back(id);
    m_Queue.push_back(std::move(packet));
}
}  // namespace network
