/*
 * Runs peers against each other, or against a bare UDP socket, on loopback and in one thread. A
 * peer reads its socket only inside Receive, so each wait also pumps the peer that has to answer.
 * Stepped clocks carry attempts and time-outs forward without real delay, while the datagrams
 * themselves are still waited for in real time. Most checks compare the complete list of
 * identifiers a peer handed out, so a surplus packet fails them as well as a wrong one.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "Platform/Network/RakPeerInterface.h"
#include "Platform/Network/Tests/NetworkTestSupport.h"

namespace peertests
{
using namespace network;
using networktest::SteppedClock;
using networktest::WaitUntil;

// The identifiers of the packets a peer hands out while pump runs until want
// has arrived (or the wait ends).
std::vector<uint8_t> ReceiveUntil(RakPeerInterface& peer, uint8_t want, std::vector<Packet>* packets = nullptr,
                                  const std::function<void()>& alsoPump = {})
{
    std::vector<uint8_t> ids;
    // Each pass empties the queue before the last identifier is looked at, so want ends the wait
    // only when nothing followed it in that pass. On time-out the list holds whatever came.
    WaitUntil([&] { return !ids.empty() && ids.back() == want; },
              [&] {
                  if (alsoPump)
                      alsoPump();
                  while (std::unique_ptr<Packet> packet = peer.Receive())
                  {
                      ids.push_back(packet->data[0]);
                      if (packets != nullptr)
                          packets->push_back(*packet);
                  }
              });
    return ids;
}

// A started peer and the port it got.
struct StartedPeer
{
    explicit StartedPeer(int maxConnections = 4, RakPeerInterface::Clock clock = {}, uint16_t port = 0)
        : peer(std::move(clock))
    {
        started = peer.Startup(maxConnections, 30, port) == StartupResult::kStarted;
    }
    uint16_t Port() const { return peer.GetInternalID().port; }
    RakPeerInterface peer;
    bool started = false;
};

// A plain UDP socket on loopback that counts what it is sent.
struct CountingSocket
{
    CountingSocket()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(kLoopbackAddress);
        socklen_t length = sizeof(local);
        // The zero port in local lets the system choose a free one, which getsockname then reads
        // back.
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        port = ntohs(local.sin_port);
    }
    ~CountingSocket() { close(fd); }
    int Drain()
    {
        char buffer[2048];
        int count = 0;
        // One recv takes one datagram; with none waiting it returns -1 instead of blocking, which
        // ends the count.
        while (recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT) > 0)
            ++count;
        return count;
    }
    int fd = -1;
    uint16_t port = 0;
};

TEST(PeerTest, ConnectsAndCarriesPacketsBothWays)
{
    StartedPeer server, client;
    ASSERT_TRUE(server.started && client.started);
    ASSERT_EQ(client.peer.Connect("127.0.0.1", server.Port(), nullptr, 0), ConnectResult::kStarted);
    EXPECT_FALSE(client.peer.IsConnected(server.peer.GetInternalID())) << "an attempt is no connection";

    std::vector<uint8_t> serverIds;
    // The server answers only when its own Receive runs, so it is pumped along with the client.
    const std::vector<uint8_t> clientIds = ReceiveUntil(client.peer, kConnectionRequestAccepted, nullptr, [&] {
        while (auto packet = server.peer.Receive())
            serverIds.push_back(packet->data[0]);
    });
    // One packet on each side: the request itself is handled inside the server and is not handed
    // out.
    EXPECT_EQ(clientIds, std::vector<uint8_t>{kConnectionRequestAccepted});
    EXPECT_EQ(serverIds, std::vector<uint8_t>{kNewIncomingConnection});
    EXPECT_TRUE(client.peer.IsConnected(server.peer.GetInternalID()));
    EXPECT_EQ(server.peer.NumberOfConnections(), 1);

    const std::vector<uint8_t> hello{200, 'h', 'i'};
    ASSERT_TRUE(client.peer.Send(hello, server.peer.GetInternalID()));
    std::vector<Packet> got;
    ReceiveUntil(server.peer, 200, &got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, hello);
    EXPECT_EQ(got[0].systemAddress, client.peer.GetInternalID());

    const std::vector<uint8_t> back{201, 0, 255};
    ASSERT_TRUE(server.peer.Send(back, client.peer.GetInternalID()));
    got.clear();
    ReceiveUntil(client.peer, 201, &got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, back);
}

TEST(PeerTest, UnansweredAttemptsFailAfterTheirCount)
{
    SteppedClock clock;
    StartedPeer client(1, clock.Function());
    CountingSocket silent;
    // Twelve requests 0.5 s apart: Connect sends the first, and the 11 steps below send one each.
    ASSERT_EQ(client.peer.Connect("127.0.0.1", silent.port, nullptr, 0, 12, 500), ConnectResult::kStarted);
    // Summed over the passes of the wait below, as the datagrams may arrive in several lots.
    int requests = 0;
    for (int step = 1; step <= 11; ++step)
    {
        clock.now += 0.5;
        EXPECT_EQ(client.peer.Receive(), nullptr) << "step " << step;
    }
    // Each request is sent at once; let them arrive before counting.
    WaitUntil([&] { return (requests += silent.Drain()) >= 12; });
    EXPECT_EQ(requests, 12);
    // The twelfth step, 6 s after Connect, finds no attempts left and ends in the failure packet.
    clock.now += 0.5;
    std::unique_ptr<Packet> failed = client.peer.Receive();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->data, std::vector<uint8_t>{kConnectionAttemptFailed});
    EXPECT_EQ(failed->systemAddress, LoopbackAddress(silent.port));
    EXPECT_EQ(silent.Drain(), 0) << "no request after the last";
}

TEST(PeerTest, RefusalsReachTheRequester)
{
    struct Case
    {
        const char* name;
        uint8_t expected;
    };
    for (const Case& c : {Case{"banned", kConnectionBanned}, Case{"full", kNoFreeIncomingConnections},
                          Case{"password", kInvalidPassword}})
    {
        // New peers for each case, so that a ban or a password does not carry over. The server has
        // a single slot, which the full case uses up.
        StartedPeer server(1), other, client;
        const std::string what = c.name;
        if (what == "banned")
            server.peer.AddToBanList("127.0.0.1");
        if (what == "password")
            server.peer.SetIncomingPassword("secret");
        if (what == "full")
        {
            other.peer.Connect("127.0.0.1", server.Port(), nullptr, 0);
            ReceiveUntil(other.peer, kConnectionRequestAccepted, nullptr, [&] { server.peer.Receive(); });
            // The slot has to be taken before the client asks, or the client would be accepted.
            ASSERT_EQ(server.peer.NumberOfConnections(), 1) << c.name;
        }
        // The banned and full cases involve no password on either side, so each refusal has one
        // cause.
        const char* password = what == "password" ? "wrong" : nullptr;
        client.peer.Connect("127.0.0.1", server.Port(), password, password != nullptr ? 5 : 0);
        const std::vector<uint8_t> ids = ReceiveUntil(client.peer, c.expected, nullptr, [&] { server.peer.Receive(); });
        EXPECT_EQ(ids, std::vector<uint8_t>{c.expected}) << c.name;
        EXPECT_FALSE(client.peer.IsConnected(server.peer.GetInternalID())) << c.name;
    }
}

TEST(PeerTest, ARestartedPeerOnTheSamePortFindsItselfStillConnected)
{
    StartedPeer server;
    uint16_t port = 0;
    {
        StartedPeer first;
        port = first.Port();
        first.peer.Connect("127.0.0.1", server.Port(), nullptr, 0);
        ReceiveUntil(first.peer, kConnectionRequestAccepted, nullptr, [&] { server.peer.Receive(); });
        first.peer.Shutdown(0);  // abrupt: the server is not told
    }
    StartedPeer again(4, {}, port);
    ASSERT_TRUE(again.started);
    // The server still holds a connection to this address, as its 10 s time-out runs on the real
    // clock and has not passed. It therefore answers kAlreadyConnected instead of accepting.
    again.peer.Connect("127.0.0.1", server.Port(), nullptr, 0);
    EXPECT_EQ(ReceiveUntil(again.peer, kAlreadyConnected, nullptr, [&] { server.peer.Receive(); }),
              std::vector<uint8_t>{kAlreadyConnected});
}

TEST(PeerTest, ARepeatedRequestOfTheSameAttemptIsAcceptedOnce)
{
    SteppedClock clock;
    StartedPeer server, client(4, clock.Function());
    // One request leaves here and one in the Receive below, so two are sent before the server
    // first reads.
    client.peer.Connect("127.0.0.1", server.Port(), nullptr, 0, 12, 500);
    clock.now += 0.5;  // the second request goes out before any answer is read
    client.peer.Receive();
    std::vector<uint8_t> serverIds, clientIds;
    auto pump = [&] {
        while (auto packet = server.peer.Receive())
            serverIds.push_back(packet->data[0]);
        while (auto packet = client.peer.Receive())
            clientIds.push_back(packet->data[0]);
    };
    WaitUntil([&] { return !clientIds.empty(); }, pump);
    // The further passes give a second answer the chance to show up in the lists, which must still
    // hold one entry each.
    for (int i = 0; i < 20; ++i)  // both requests and both accepts handled
        pump();
    EXPECT_EQ(clientIds, std::vector<uint8_t>{kConnectionRequestAccepted});
    EXPECT_EQ(serverIds, std::vector<uint8_t>{kNewIncomingConnection});
    EXPECT_EQ(server.peer.NumberOfConnections(), 1);
}

TEST(PeerTest, ClosingNotifiesAndSilenceIsLostAfterTheTimeout)
{
    SteppedClock clock;
    StartedPeer server(4, clock.Function()), client(4, clock.Function());
    // Reads the server alone; ReceiveUntil reads the client.
    auto pumpBoth = [&] {
        server.peer.Receive();
    };
    client.peer.Connect("127.0.0.1", server.Port(), nullptr, 0);
    ReceiveUntil(client.peer, kConnectionRequestAccepted, nullptr, pumpBoth);

    // Pinged while both run: alive well past the time-out.
    for (int step = 0; step < 60; ++step)
    {
        // 60 steps of 0.5 s make 30 s, three times the time-out of 10 s, while each step stays
        // below the ping interval of 1 s.
        clock.now += 0.5;
        // A condition that never holds makes WaitUntil pump for 2 ms of real time, in which the
        // pings can cross.
        WaitUntil([] { return false; }, [&] {
            server.peer.Receive();
            ASSERT_EQ(client.peer.Receive(), nullptr);
        }, 0.002);
    }
    EXPECT_TRUE(client.peer.IsConnected(server.peer.GetInternalID()));
    // Takes in what the server has already sent, so that it is not read after the clock jumps and
    // counted as fresh.
    WaitUntil([] { return false; }, [&] { EXPECT_EQ(client.peer.Receive(), nullptr); }, 0.01);

    // The server goes silent: lost once the time-out passes, not before.
    clock.now += RakPeerInterface::kDefaultTimeoutSeconds - 1;
    // 9 s of silence are below the limit of 10 s; the next step makes it 11 s.
    EXPECT_EQ(client.peer.Receive(), nullptr);
    clock.now += 2;
    std::unique_ptr<Packet> lost = client.peer.Receive();
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->data, std::vector<uint8_t>{kConnectionLost});
    EXPECT_FALSE(client.peer.IsConnected(server.peer.GetInternalID()));

    // A closed connection is announced.
    StartedPeer other(4, clock.Function());
    other.peer.Connect("127.0.0.1", server.Port(), nullptr, 0);
    ReceiveUntil(other.peer, kConnectionRequestAccepted, nullptr, pumpBoth);
    server.peer.CloseConnection(other.peer.GetInternalID(), true);
    // The notification left in CloseConnection, so the server needs no more pumping.
    EXPECT_EQ(ReceiveUntil(other.peer, kDisconnectionNotification), std::vector<uint8_t>{kDisconnectionNotification});
}

TEST(PeerTest, RefusedCallsAnswerWithoutSending)
{
    RakPeerInterface idle;
    EXPECT_EQ(idle.Connect("127.0.0.1", 9, nullptr, 0), ConnectResult::kNotActive);
    EXPECT_EQ(idle.Receive(), nullptr);
    EXPECT_FALSE(idle.GetInternalID().IsSet());

    StartedPeer peer(1);
    EXPECT_EQ(peer.peer.Startup(1, 30, 0), StartupResult::kAlreadyStarted);
    struct Case
    {
        const char* host;
        uint16_t port;
        ConnectResult expected;
    };
    // The order matters, as all cases run on one peer with one slot. The four invalid addresses
    // must leave the slot free; port 9 then takes it, port 9 again is reported as already
    // connected although the slots are full, and port 10 finds none.
    for (const Case& c : {Case{"10.0.0.1", 23466, ConnectResult::kInvalidAddress},
                          Case{"localhost", 23466, ConnectResult::kInvalidAddress},
                          Case{"", 23466, ConnectResult::kInvalidAddress},
                          Case{"127.0.0.1", 0, ConnectResult::kInvalidAddress},
                          Case{"127.0.0.1", 9, ConnectResult::kStarted},
                          Case{"127.0.0.1", 9, ConnectResult::kAlreadyConnected},
                          Case{"127.0.0.1", 10, ConnectResult::kTooManyPeers}})
        EXPECT_EQ(peer.peer.Connect(c.host, c.port, nullptr, 0), c.expected) << c.host << ":" << c.port;
    // The address is checked before the slots, which are full by now.
    EXPECT_EQ(peer.peer.Connect(nullptr, 9, nullptr, 0), ConnectResult::kInvalidAddress);
    EXPECT_FALSE(peer.peer.Send(std::vector<uint8_t>{200}, LoopbackAddress(9))) << "an attempt takes no data";
    // A running peer answers kAlreadyStarted even for 0 connections; the unstarted one below gets
    // as far as the argument check.
    EXPECT_EQ(peer.peer.Startup(0, 30, 0), StartupResult::kAlreadyStarted);
    RakPeerInterface none;
    EXPECT_EQ(none.Startup(0, 30, 0), StartupResult::kInvalidArgument);
    // A port that is taken cannot be bound twice.
    RakPeerInterface twin;
    EXPECT_EQ(twin.Startup(1, 30, peer.Port()), StartupResult::kSocketFailed);
}
}  // namespace peertests
