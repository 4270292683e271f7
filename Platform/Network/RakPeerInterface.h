#pragma once
// A UDP peer on 127.0.0.1 with connections: a connection is asked for with up
// to N requests some milliseconds apart, accepted or refused by the remote,
// kept alive by pings and lost after a silent time-out. Datagrams carry the
// application's packets unchanged (first byte: a MessageIdentifier).
//
// No network thread: the socket is read, attempts are re-sent and time-outs
// run inside Receive(), on the caller's thread (one thread per peer). The
// clock is injectable so that tests step attempts and time-outs.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include "Platform/Network/MessageIdentifiers.h"
#include "Platform/Network/SystemAddress.h"

namespace network
{
struct Packet
{
    SystemAddress systemAddress;  // the sender
    std::vector<uint8_t> data;    // data[0] is the message identifier
};

enum class StartupResult
{
    kStarted,
    kAlreadyStarted,
    kInvalidArgument,
    kSocketFailed,  // no UDP socket, or the port is taken
};

enum class ConnectResult
{
    kStarted,           // attempts begin; the answer comes as a packet
    kNotActive,         // the peer is not started
    kInvalidAddress,    // not a dotted IPv4 text, or not loopback
    kAlreadyConnected,  // a connection or attempt to it exists
    kTooManyPeers,      // every connection slot is used
};

class RakPeerInterface
{
public:
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    // Time without any datagram after which a connection is lost.
    static constexpr double kDefaultTimeoutSeconds = 10.0;
    // A connection quiet for this long is pinged.
    static constexpr double kPingIntervalSeconds = 1.0;

    explicit RakPeerInterface(Clock clock = {});
    ~RakPeerInterface();
    RakPeerInterface(const RakPeerInterface&) = delete;
    RakPeerInterface& operator=(const RakPeerInterface&) = delete;

    // Binds one UDP socket to 127.0.0.1:port (0: any free port) for at most
    // maxConnections connections. threadSleepMs and threadPriority are kept
    // for callers that pass them; there is no network thread.
    StartupResult Startup(int maxConnections, int threadSleepMs, uint16_t port, int threadPriority = 0);
    // Sends a disconnection notification to every connection when blockMs > 0
    // (none at 0: the remotes lose us by time-out), closes the socket and
    // forgets connections, attempts and queued packets. channel and priority
    // are accepted for callers.
    void Shutdown(int blockMs, int channel = 0, int priority = 0);
    bool IsActive() const { return m_Socket >= 0; }

    // Begins attempts to connect to host:port (host in dotted text, 127.0.0.1
    // only); intervalMs apart, attempts times; then kConnectionAttemptFailed.
    ConnectResult Connect(const char* host, uint16_t port, const char* password, int passwordLength,
                          int attempts = 12, int intervalMs = 500);
    // A connection to the address exists and is established (an attempt in
    // progress does not count).
    bool IsConnected(const SystemAddress& address) const;
    // Closes one connection (notification: the remote gets
    // kDisconnectionNotification). channel and priority are accepted.
    void CloseConnection(const SystemAddress& address, bool sendNotification, int channel = 0, int priority = 0);

    // Sends one packet to a connected remote, or to every connection when
    // broadcast (address then excluded). False when not sent.
    bool Send(const uint8_t* data, size_t size, const SystemAddress& address, bool broadcast = false);
    bool Send(const std::vector<uint8_t>& data, const SystemAddress& address, bool broadcast = false)
    {
        return Send(data.data(), data.size(), address, broadcast);
    }

    // Reads what has arrived, runs attempts and time-outs, then hands out the
    // oldest queued packet (null when none).
    std::unique_ptr<Packet> Receive();
    // Blocks until a datagram is waiting or timeoutMs pass (servers' loops);
    // false on time-out or when not active.
    bool WaitForDatagram(int timeoutMs) const;

    int NumberOfConnections() const;
    int GetMaximumNumberOfPeers() const { return m_MaxConnections; }
    // The bound 127.0.0.1:port; unset when not active.
    SystemAddress GetInternalID() const;

    // Connection requests from this dotted address are answered with
    // kConnectionBanned.
    void AddToBanList(const char* host);
    void SetIncomingPassword(const std::string& password) { m_IncomingPassword = password; }
    void SetTimeout(double seconds) { m_TimeoutSeconds = seconds; }
    void SetClock(Clock clock);

private:
    struct Remote;
    void ReadSocket(double now);
    void HandleDatagram(const SystemAddress& from, const uint8_t* data, size_t size, double now);
    void RunTimers(double now);
    void SendRaw(const SystemAddress& to, const uint8_t* data, size_t size);
    void SendControl(const SystemAddress& to, uint8_t type);
    void Queue(const SystemAddress& from, uint8_t id);
    double Now() const;

    Clock m_Clock;
    int m_Socket = -1;
    uint16_t m_Port = 0;
    int m_MaxConnections = 0;
    double m_TimeoutSeconds = kDefaultTimeoutSeconds;
    std::string m_IncomingPassword;
    std::set<uint32_t> m_Banned;
    std::map<SystemAddress, std::unique_ptr<Remote>> m_Remotes;
    std::vector<std::unique_ptr<Packet>> m_Queue;
};
}  // namespace network
