/*
 * Drives a MasterServerInterface over loopback against a TestMasterServer, once as a host that
 * registers a game and once as a client that asks for the host list. The fixture starts the
 * server, hands the client and the game's peer the same stepped clock, and collects what scripts
 * would hear as strings. A test makes a request, pumps frames until an outcome shows, then
 * compares the broadcasts, the log and the requests the server received. Time limits are crossed
 * by adding to the clock, while packets need real time to travel. The last two tests leave the
 * fixture aside: one reads the machine's own addresses, the other runs a player in a fresh
 * process.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <chrono>
#include <cstring>
#include "Platform/Network/Tests/NetworkTestSupport.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Player/MasterServerInterface.h"
#include "Runtime/Player/NetworkManagerInterface.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Player/Tests/SettingsTestSupport.h"

namespace masterservertests
{
using namespace network;
using networktest::SteppedClock;
using networktest::TestMasterServer;
using networktest::WaitUntil;

// The network manager of a game: a real peer on loopback, the rest settable.
// Packets from the master server on its peer go to the master-server client.
struct FakeNetworkManager final : NetworkManagerInterface
{
    // The peer gets the fixture's clock, so its timeouts are crossed by the same step that moves
    // the client's own time limits.
    explicit FakeNetworkManager(RakPeerInterface::Clock clock) : peer(std::move(clock)) {}
    RakPeerInterface* GetPeer() override { return &peer; }
    bool IsServer() const override { return server; }
    bool UsesNAT() const override { return nat; }
    int GetConnectedPlayerCount() const override { return players; }
    int GetMaxConnections() const override { return maxConnections; }
    bool HasIncomingPassword() const override { return password; }
    int GetDebugLevel() const override { return debugLevel; }
    SystemAddress GetFacilitatorAddress() const override { return facilitator; }
    void ChangeFacilitatorAddress(const SystemAddress& address) override { facilitator = address; }
    void SetOldMasterServerAddress(const SystemAddress& address) override { oldMasterServer = address; }

    // Empties the peer's queue once per frame. A packet from another sender is dropped. The server
    // address is read again for each packet, so after a redirection the new server's packets are
    // the ones that get through.
    void Pump(MasterServerInterface& master)
    {
        while (std::unique_ptr<Packet> packet = peer.Receive())
            if (packet->systemAddress == master.GetServerAddress())
                master.HandleMasterServerPacket(*packet);
    }

    RakPeerInterface peer;
    // The defaults describe a running host, so registration tests need no setup, while query tests
    // set server to false. The client adds the host itself to both counts: 2 players are sent as
    // 3, and 8 connections as 9.
    bool server = true, nat = false, password = false;
    int players = 2, maxConnections = 8, debugLevel = 0;
    // Both are plain records of what the client last passed in, which the redirection tests read
    // back.
    SystemAddress facilitator, oldMasterServer;
};

double WallNow()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The 16-byte slot of a dotted address.
std::string Slot(const std::string& address)
{
    std::string slot = address;
    slot.resize(16, '\0');
    return slot;
}

// A host-list row as the master server sends it: its four columns, the
// host's eight, the identifier text.
Row HostRow(uint32_t id, const std::string& name, const std::string& blob, double port, const Cell& comment)
{
    // The 13 cells must keep the column order that HostTable builds: four leading, eight for the
    // host, one identifier. NAT, 3 players, a limit of 9 and the password flag are fixed, and the
    // list test expects exactly these. The comment is passed as a cell so that a test can also
    // send one without a value.
    return Row{id,
               {Cell::Numeric(id), Cell::String("127.0.0.1"), Cell::Numeric(1), Cell::Numeric(1), Cell::Numeric(1),
                Cell::String(name), Cell::Numeric(3), Cell::Numeric(9), Cell::Numeric(1), Cell::Binary(blob),
                Cell::Numeric(port), comment, Cell::String("id" + std::to_string(id))}};
}

Table HostTable(const std::string& gameType, std::vector<Row> rows)
{
    Table table;
    table.name = gameType;
    table.columns = networktest::ServerLeadingColumns();
    // Names and types are paired by index, so a new column needs an entry in both arrays, a higher
    // loop bound and a cell at the same place in HostRow.
    const char* names[] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                           "IP address", "Port", "Comment"};
    const CellType types[] = {CellType::kNumeric, CellType::kString,  CellType::kNumeric, CellType::kNumeric,
                              CellType::kNumeric, CellType::kBinary,  CellType::kNumeric, CellType::kString};
    for (int i = 0; i < 8; ++i)
        table.columns.push_back({names[i], types[i]});
    table.columns.push_back({networktest::kHostIdentifierColumn, CellType::kString});
    table.rows = std::move(rows);
    return table;
}

// Shared state of the tests that talk to a server. A request only makes progress while frames are
// pumped, so each wait goes through PumpUntil, PumpFrames or Advance.
class MasterServerTest : public settingstest::SettingsTest
{
protected:
    void SetUp() override
    {
        settingstest::SettingsTest::SetUp();
        ASSERT_TRUE(server.Started());
        // The clock starts at the present time and then moves when a test adds to it. It is set
        // before the peer starts, so no connection sees a jump from the initial value.
        clock.now = WallNow();
        SetMasterServerHost("127.0.0.1");
        SetNetworkManagerPtr(&network);
        master = MakeFromCode<MasterServerInterface>();
        ASSERT_NE(master, nullptr);
        master->SetServerPort(server.Port());
        master->SetClock(clock.Function());
        // Fixed addresses replace the machine's own, so the registered IP blob can be compared
        // byte for byte. The whole array is cleared first, and the result 2 tells the client how
        // many slots are filled.
        master->SetLocalAddressFunction([](char slots[kMaxLocalAddresses][kAddressSlotSize]) {
            memset(slots, 0, kMaxLocalAddresses * kAddressSlotSize);
            strcpy(slots[0], "192.168.1.20");
            strcpy(slots[1], "10.0.0.7");
            return 2;
        });
        // Each broadcast becomes the message name, a space and the argument, such as
        // "OnMasterServerEvent 4". The tests compare these strings whole.
        master->SetBroadcastFunction([this](const MessageIdentifier& message, int argument) {
            broadcasts.push_back(std::string(message.name) + " " + std::to_string(argument));
        });
        // The last argument is the port. With 0 the system picks a free one, so the registration
        // test reads the real port back from the peer.
        ASSERT_EQ(network.peer.Startup(8, 30, 0), StartupResult::kStarted);
    }
    void TearDown() override
    {
        // The client shuts down while the network manager is still in place. The global pointer is
        // cleared after that, because it points into this fixture, which is about to be destroyed.
        master->NetworkShutdown();
        SetNetworkManagerPtr(nullptr);
        SetMasterServerHost("");
        settingstest::SettingsTest::TearDown();
    }

    // Runs the client's frames (and the game's peer) until condition holds.
    bool PumpUntil(const std::function<bool()>& condition, double stepSeconds = 0)
    {
        // With the default step of 0 the clock stands still however long the packets take, so a
        // wait cannot use up the 2-second or 20-second limits by accident. A positive step is for
        // outcomes that only come with time, such as an unanswered connection attempt.
        return WaitUntil(condition, [&] {
            clock.now += stepSeconds;
            master->NetworkUpdate();
            network.Pump(*master);
        });
    }
    // Runs a few frames in which nothing is awaited.
    void PumpFrames(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            master->NetworkUpdate();
            network.Pump(*master);
            // The pause gives loopback packets real time to arrive. The stepped clock is not
            // touched.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Moves the clock in quarter seconds, a frame each, so that connections
    // stay alive through their pings.
    void Advance(double seconds)
    {
        // Advance(3) makes 12 steps of 0.25, and Advance(0.6) makes 0.25, 0.25 and about 0.1.
        // Advance(0) runs no frame at all, so a caller that needs one must pump it itself.
        for (double left = seconds; left > 0; left -= 0.25)
        {
            clock.now += left < 0.25 ? left : 0.25;
            PumpFrames(1);
        }
    }
    // Looks through everything collected so far. A test that waits for the same event a second
    // time must clear the list first, or the wait ends at once on the old entry.
    bool Heard(const std::string& broadcast) const
    {
        return std::find(broadcasts.begin(), broadcasts.end(), broadcast) != broadcasts.end();
    }

    TestMasterServer server;
    // Declared before the network manager, whose initializer already calls clock.Function().
    SteppedClock clock;
    FakeNetworkManager network{clock.Function()};
    MasterServerInterface* master = nullptr;
    std::vector<std::string> broadcasts;
};

TEST_F(MasterServerTest, RegistrationSendsTheHostRowAndReceivesItsIdentifier)
{
    network.debugLevel = 2;  // full detail
    LogCapture log;
    master->RegisterHost("tower", "My game", "hello");
    EXPECT_TRUE(master->IsRegistrationPending());
    ASSERT_TRUE(PumpUntil([&] { return master->GetRowIdentifier() != -1; }));
    // Comparing the whole list also proves that nothing else was broadcast along the way, which
    // Heard would not show.
    EXPECT_EQ(broadcasts, std::vector<std::string>{"OnMasterServerEvent 3"});
    EXPECT_TRUE(master->IsRegistered());
    EXPECT_FALSE(master->IsRegistrationPending());

    const std::vector<UpdateRowRequest> sent = server.UpdateRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.tableName, "tower");
    EXPECT_EQ(std::vector<uint8_t>(sent[0].request.version.bytes, sent[0].request.version.bytes + 3),
              (std::vector<uint8_t>{2, 0, 0}));
    // A first registration carries no row id. The server assigns one, and its reply is what ends
    // the wait above.
    EXPECT_FALSE(sent[0].hasRowId);
    EXPECT_EQ(sent[0].updateMode, 1);
    const std::vector<std::string> names = {"NAT",        "Game name", "Connected players", "Player limit",
                                            "Password protected", "IP address", "Port", "Comment"};
    ASSERT_EQ(sent[0].cells.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(sent[0].cells[i].columnName, names[i]);
    EXPECT_EQ(sent[0].cells[0].cell.number, 0);
    EXPECT_EQ(sent[0].cells[1].cell.bytes, "My game");
    EXPECT_EQ(sent[0].cells[2].cell.number, 3) << "the host counts as a player";
    EXPECT_EQ(sent[0].cells[3].cell.number, 9) << "and as a slot";
    EXPECT_EQ(sent[0].cells[4].cell.number, 0);
    EXPECT_EQ(sent[0].cells[5].cell.type, CellType::kBinary);
    // Two padded slots, 32 bytes, in the order in which the local address function filled them.
    EXPECT_EQ(sent[0].cells[5].cell.bytes, Slot("192.168.1.20") + Slot("10.0.0.7"));
    EXPECT_EQ(sent[0].cells[6].cell.number, network.peer.GetInternalID().port);
    EXPECT_EQ(sent[0].cells[7].cell.bytes, "hello");
    EXPECT_TRUE(log.Contains("Attempting to connect to master server at 127.0.0.1:" + std::to_string(server.Port())));
    EXPECT_TRUE(log.Contains("Sent host registration to master server, registering a non-NAT assisted game as\n"
                             " \"My game\", 3, 9, not password protected, \"hello\""));
    EXPECT_TRUE(log.Contains("Received identifier " + std::to_string(master->GetRowIdentifier())));

    // Again within 2 seconds: ignored without a message.
    clock.now += 1.5;
    // A fresh capture starts empty, so a count of 0 covers just the ignored call. The debug level
    // is still 2, so even a detail line would show up here.
    LogCapture quiet;
    master->RegisterHost("tower", "Other", "");
    // The clock stood still during the first wait, so the second call comes exactly 1.5 seconds
    // after the registration. The 20 frames give a request time to reach the server if one were
    // sent.
    PumpFrames(20);
    EXPECT_EQ(quiet.Count(), 0u);
    EXPECT_EQ(server.UpdateRequests().size(), 1u);
}

TEST_F(MasterServerTest, PeriodicUpdatesCarryTheIdentifierWhileTheRowChanges)
{
    master->RegisterHost("tower", "My game", "");
    ASSERT_TRUE(PumpUntil([&] { return master->GetRowIdentifier() != -1; }));
    const uint32_t id = static_cast<uint32_t>(master->GetRowIdentifier());

    struct Step
    {
        int updateRate;
        double seconds;
        int players;
        size_t expectedRequests;
    };
    // The steps build on each other. At 9 seconds the rate of 10 is not reached; at 11 it is, and
    // the players went from 2 to 5, so a second request goes out. The next 11 seconds change
    // nothing. Rate 0 holds back the change to 6 players for 30 seconds, and restoring the rate
    // sends it without further waiting.
    const Step steps[] = {
        {10, 9, 5, 1},   // not due yet
        {10, 2, 5, 2},   // due and changed: sent with the identifier
        {10, 11, 5, 2},  // due, unchanged: nothing
        {0, 30, 6, 2},   // rate 0: never
        {10, 0, 6, 3},   // due again once the rate is back
    };
    for (const Step& s : steps)
    {
        master->SetUpdateRate(s.updateRate);
        network.players = s.players;
        Advance(s.seconds);
        // The last step advances by 0 seconds, so these two frames are the ones in which its
        // update is sent.
        PumpFrames(2);
        // Waits up to 0.2 seconds for the server to take in a request that is already on its way.
        // Where no new request is expected the condition holds at once. The result is ignored
        // because the exact comparison below decides, and it also catches a request too many.
        WaitUntil([&] { return server.UpdateRequests().size() >= s.expectedRequests; }, {}, 0.2);
        EXPECT_EQ(server.UpdateRequests().size(), s.expectedRequests) << s.seconds << " " << s.updateRate;
    }
    const UpdateRowRequest last = server.UpdateRequests().back();
    EXPECT_TRUE(last.hasRowId);
    EXPECT_EQ(last.rowId, id);
    // Six players plus the host.
    EXPECT_EQ(last.cells[2].cell.number, 7);
    EXPECT_EQ(server.GetTable("tower").rows.size(), 1u) << "updated in place";
}

TEST_F(MasterServerTest, RegistrationRefusalsSendTheirEvents)
{
    struct Case
    {
        const char* gameType;
        const char* gameName;
        bool running;
        const char* error;
        const char* broadcast;
    };
    // The case that is not running must stay last: it shuts the game's peer down, and nothing
    // starts it again within this test.
    const Case cases[] = {
        {"", "name", true, "Empty game type given during host registration, aborting", "OnMasterServerEvent 0"},
        {"tower", "", true, "Empty game name given during host registration, aborting", "OnMasterServerEvent 1"},
        {"tower", "name", false, "It's not possible to register a host until it is running.", "OnMasterServerEvent 2"},
    };
    for (const Case& c : cases)
    {
        if (!c.running)
            network.peer.Shutdown(0);
        broadcasts.clear();
        LogCapture log;
        master->RegisterHost(c.gameType, c.gameName, "");
        EXPECT_TRUE(log.Contains(c.error)) << c.error;
        EXPECT_EQ(broadcasts, std::vector<std::string>{c.broadcast});
        // A refusal must not leave a registration waiting, or a later connection could send it.
        EXPECT_FALSE(master->IsRegistrationPending());
    }
    // Without a network manager at all: not running either.
    SetNetworkManagerPtr(nullptr);
    broadcasts.clear();
    master->RegisterHost("tower", "name", "");
    EXPECT_EQ(broadcasts, std::vector<std::string>{"OnMasterServerEvent 2"});
}

TEST_F(MasterServerTest, TheHostListTakesWellFormedRowsInOrder)
{
    // 48 bytes with a cleared slot in the middle. The third address is there to show that reading
    // stops at the gap instead of skipping it.
    const std::string twoSlotsThenEmpty = Slot("1.2.3.4") + Slot("") + Slot("5.6.7.8");
    // Four rows go in and three hosts come out. The row with port 0 is dropped. The 20-byte blob
    // is not a whole number of 16-byte slots, so that host stays in the list but without
    // addresses.
    server.SetTable(HostTable("tower", {
        HostRow(1, "first", twoSlotsThenEmpty, 4000, Cell::String("c1")),
        HostRow(2, "odd blob", std::string(20, 'x'), 4001, Cell{}),
        HostRow(3, "no port", Slot("1.1.1.1"), 0, Cell::String("")),
        HostRow(4, "last", Slot("9.9.9.9") + Slot("8.8.8.8"), 4003, Cell::String("c4")),
    }));
    network.server = false;
    LogCapture log;
    master->QueryHostList("tower");
    EXPECT_TRUE(master->IsQueryPending());
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnMasterServerEvent 4"); }));
    const std::vector<HostData>& hosts = master->GetHostList();
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[0].gameName, "first");
    EXPECT_EQ(hosts[0].ipAddresses, std::vector<std::string>{"1.2.3.4"}) << "slots end at the first empty one";
    EXPECT_EQ(hosts[0].comment, "c1");
    EXPECT_EQ(hosts[0].hostIdentifierText, "id1");
    EXPECT_EQ(hosts[0].gameType, "tower");
    EXPECT_EQ(hosts[0].nat, 1);
    EXPECT_EQ(hosts[0].connectedPlayers, 3);
    EXPECT_EQ(hosts[0].playerLimit, 9);
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].port, 4000);
    EXPECT_EQ(hosts[1].gameName, "odd blob");
    EXPECT_TRUE(hosts[1].ipAddresses.empty());
    EXPECT_EQ(hosts[1].comment, "");
    EXPECT_EQ(hosts[2].ipAddresses, (std::vector<std::string>{"9.9.9.9", "8.8.8.8"}));
    EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 20.000000"));
    EXPECT_TRUE(log.Contains("Received malformed data in the host list from the master server"));
    ASSERT_EQ(server.QueryRequests().size(), 1u);
    EXPECT_EQ(server.QueryRequests()[0].request.tableName, "tower");
    // The query names no columns, so the client does not ask for a selection.
    EXPECT_TRUE(server.QueryRequests()[0].columns.empty());

    // Connected: a second query goes out on the same connection.
    broadcasts.clear();
    master->QueryHostList("tower");
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnMasterServerEvent 4"); }));
    EXPECT_EQ(server.QueryRequests().size(), 2u);
    // Two queries but one client: the open connection was used again.
    EXPECT_EQ(server.Clients().size(), 1u);

    // An unknown game type is reported.
    LogCapture unknown;
    master->QueryHostList("nothing");
    ASSERT_TRUE(PumpUntil([&] { return unknown.Contains("Unkown game type"); }));

    // Without registration the query connection closes 20 seconds after the last query.
    clock.now += 19;
    PumpFrames(1);
    EXPECT_TRUE(master->GetQueryPeer().IsActive());
    clock.now += 2;
    PumpFrames(1);
    EXPECT_FALSE(master->GetQueryPeer().IsActive());
}

TEST_F(MasterServerTest, ARedirectedClientQueriesTheNewServerForTheSameGameType)
{
    TestMasterServer second;
    second.SetTable(HostTable("tower", {HostRow(5, "elsewhere", Slot("7.7.7.7"), 4100, Cell::String(""))}));
    // The first server knows the game type but has no hosts, so a host that turns up later can
    // only have come from the second server.
    server.SetTable(HostTable("tower", {}));
    network.server = false;
    master->QueryHostList("tower");
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnMasterServerEvent 4"); }));
    EXPECT_TRUE(master->GetHostList().empty());

    network.debugLevel = 1;
    LogCapture log;
    broadcasts.clear();
    // Nothing has to listen on this port, because the fake network manager just stores the
    // address.
    const SystemAddress facilitator = LoopbackAddress(50005);
    ASSERT_TRUE(server.SendRedirection(server.Clients().at(0), second.Address(), facilitator));
    // No second QueryHostList call is made. The client remembers the game type and asks the new
    // server by itself.
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnMasterServerEvent 4"); }));
    ASSERT_EQ(master->GetHostList().size(), 1u);
    EXPECT_EQ(master->GetHostList()[0].gameName, "elsewhere");
    EXPECT_EQ(master->GetServerAddress(), second.Address());
    ASSERT_EQ(second.QueryRequests().size(), 1u);
    EXPECT_EQ(second.QueryRequests()[0].request.tableName, "tower");
    EXPECT_EQ(network.facilitator, facilitator);
    EXPECT_EQ(network.oldMasterServer, server.Address());
    EXPECT_TRUE(log.Contains("Redirecting master server host list queries to " + second.Address().ToString()));
    EXPECT_TRUE(log.Contains("Changing facilitator location to 127.0.0.1:50005"));
}

TEST_F(MasterServerTest, ARedirectedHostRegistersWithTheNewServer)
{
    TestMasterServer second;
    master->RegisterHost("tower", "My game", "");
    ASSERT_TRUE(PumpUntil([&] { return master->GetRowIdentifier() != -1; }));
    Advance(3);  // past the registration's 2 seconds: the new server registers anew
    broadcasts.clear();
    // A registration runs over the game's own peer, so that peer is the server's first client and
    // Pump passes the redirection on.
    ASSERT_TRUE(server.SendRedirection(server.Clients().at(0), second.Address(), LoopbackAddress(50006)));
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnMasterServerEvent 3"); }));
    ASSERT_EQ(second.UpdateRequests().size(), 1u);
    // The identifier from the first server means nothing to the second, so the row is sent as new,
    // and the second server ends up with one row.
    EXPECT_FALSE(second.UpdateRequests()[0].hasRowId);
    EXPECT_EQ(second.UpdateRequests()[0].cells[1].cell.bytes, "My game");
    EXPECT_EQ(second.GetTable("tower").rows.size(), 1u);
    EXPECT_EQ(master->GetServerAddress(), second.Address());
    EXPECT_EQ(network.oldMasterServer, server.Address());
    EXPECT_FALSE(network.peer.IsConnected(server.Address())) << "the old master server is left";
}

// How each failure comes about, and what scripts hear.
enum class Failure
{
    kNobodyAnswers,
    kStaleConnection,
    kLost,
    kClosed,
    kBanned,
};

TEST_F(MasterServerTest, ConnectionFailuresAreBroadcast)
{
    struct Case
    {
        Failure failure;
        const char* broadcast;
        const char* error;  // null: an informational line
    };
    const Case cases[] = {
        {Failure::kNobodyAnswers, "OnFailedToConnectToMasterServer 15", "Failed to connect to master server at 127.0.0.1:"},
        {Failure::kStaleConnection, "OnFailedToConnectToMasterServer 16",
         "Already connected to the master server, the server probably hasn't cleaned up because of an abrupt "
         "disconnection."},
        {Failure::kLost, "OnDisconnectedFromMasterServer 20", "Connection with master server lost"},
        {Failure::kClosed, "OnDisconnectedFromMasterServer 19", "Disconnected from master server"},
        {Failure::kBanned, "OnFailedToConnectToMasterServer 22", "Temporarily banned from the master server"},
    };
    network.server = false;
    network.debugLevel = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.broadcast);
        // Ends the connection and any request of the previous case, so each case starts from
        // nothing.
        master->NetworkShutdown();
        broadcasts.clear();
        // Each case has its own server, held by pointer so that it can be destroyed in the middle
        // of the case. The port is read before that happens, since the client still needs it.
        auto target = std::make_unique<TestMasterServer>();
        target->SetTable(HostTable("tower", {}));
        uint16_t port = target->Port();
        if (c.failure == Failure::kNobodyAnswers)
            target.reset();  // its port stays silent
        if (c.failure == Failure::kBanned)
            target->Ban("127.0.0.1");
        master->SetServerPort(port);
        // These three failures need a working connection first. The event of that successful query
        // is cleared afterwards, so that the final comparison sees the failure alone.
        if (c.failure == Failure::kStaleConnection || c.failure == Failure::kLost || c.failure == Failure::kClosed)
        {
            master->QueryHostList("tower");
            ASSERT_TRUE(PumpUntil([&] { return Heard("OnMasterServerEvent 4"); }));
            broadcasts.clear();
        }
        LogCapture log;
        double step = 0;
        switch (c.failure)
        {
            case Failure::kNobodyAnswers:
            case Failure::kBanned:
                // With nobody answering, the attempt only ends as time passes, so the clock moves
                // half a second per frame. A banned client gets an answer, so its clock can stand
                // still.
                step = c.failure == Failure::kNobodyAnswers ? 0.5 : 0;
                master->QueryHostList("tower");
                break;
            case Failure::kStaleConnection:
            {
                // The query peer restarts on its port without telling the server.
                const uint16_t own = master->GetQueryPeer().GetInternalID().port;
                master->GetQueryPeer().Shutdown(0);
                ASSERT_EQ(master->GetQueryPeer().Startup(1, 30, own), StartupResult::kStarted);
                master->QueryHostList("tower");
                break;
            }
            case Failure::kLost:
                // The server vanishes without a word, so the client learns of it by timeout alone,
                // and the clock jumps one second past that limit. In the next case the server
                // stops in an orderly way, which is why scripts hear a different argument.
                target->Kill();
                PumpFrames(2);
                clock.now += RakPeerInterface::kDefaultTimeoutSeconds + 1;
                break;
            case Failure::kClosed:
                target->Stop(100);
                break;
        }
        ASSERT_TRUE(PumpUntil([&] { return !broadcasts.empty(); }, step));
        EXPECT_EQ(broadcasts, std::vector<std::string>{c.broadcast});
        EXPECT_TRUE(log.Contains(c.error));
        EXPECT_FALSE(master->IsRegistered());
    }
}

TEST_F(MasterServerTest, AQueryAfterAFailedConnectionTriesAgain)
{
    network.server = false;
    uint16_t port = 0;
    {
        // Borrows a free port and gives it up at the end of the scope. The first query then meets
        // silence, and a server can still be started on the same port later.
        TestMasterServer silent;
        port = silent.Port();
    }
    master->SetServerPort(port);
    master->QueryHostList("tower");
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnFailedToConnectToMasterServer 15"); }, 0.5));
    TestMasterServer later(port);
    ASSERT_TRUE(later.Started());
    later.SetTable(HostTable("tower", {}));
    broadcasts.clear();
    // The address is unchanged and the client was not shut down in between, so the failure itself
    // must have cleared the pending query.
    master->QueryHostList("tower");
    EXPECT_TRUE(PumpUntil([&] { return Heard("OnMasterServerEvent 4"); })) << "the failed query no longer blocks";
}

TEST_F(MasterServerTest, ARedirectWithinTwoSecondsOfAnUpdateStillRegisters)
{
    TestMasterServer second;
    master->RegisterHost("tower", "My game", "");
    ASSERT_TRUE(PumpUntil([&] { return master->GetRowIdentifier() != -1; }));
    broadcasts.clear();
    // Unlike the test above that advances 3 seconds, the clock has not moved since the
    // registration. A repeated RegisterHost call would be ignored at this point, but the move to a
    // new server must still send the row.
    ASSERT_TRUE(server.SendRedirection(server.Clients().at(0), second.Address(), LoopbackAddress(50007)));
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnMasterServerEvent 3"); }));
    ASSERT_EQ(second.UpdateRequests().size(), 1u);
    EXPECT_TRUE(master->IsRegistered());
}

TEST_F(MasterServerTest, TextAndUnknownMessagesAreLogged)
{
    server.SetTable(HostTable("tower", {}));
    network.server = false;
    master->QueryHostList("tower");
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnMasterServerEvent 4"); }));
    const SystemAddress client = server.Clients().at(0);

    LogCapture log;
    // The empty text goes out first, so a line for it would come before "welcome" and spoil both
    // the count and the order checked below.
    ASSERT_TRUE(server.SendText(client, "", 0));
    ASSERT_TRUE(server.SendText(client, "welcome"));
    ASSERT_TRUE(PumpUntil([&] { return log.Count() >= 1; }));
    // The first byte is the message number, which the log prints in decimal. It is sent only after
    // the first line has arrived, which fixes the order of the entries.
    ASSERT_TRUE(server.SendTo(client, {203, 1}));
    ASSERT_TRUE(PumpUntil([&] { return log.Count() >= 2; }));
    // A few more frames let a late extra line appear before the entries are counted.
    PumpFrames(5);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u) << "a text of length 0 says nothing";
    EXPECT_EQ(entries[0].message, "Message from master server: welcome");
    EXPECT_EQ(entries[0].type, kLogTypeLog);
    EXPECT_EQ(entries[1].message, "Unknown message from master server (" + server.Address().ToString() + ") 203");
    EXPECT_EQ(entries[1].type, kLogTypeError);
}

TEST_F(MasterServerTest, AnUnsetHostCannotBeResolved)
{
    SetMasterServerHost("");
    const char* unresolved = "Cannot resolve master server address, you must be connected to the internet before "
                             "using it or set the address to something accessible to you.";
    struct Case
    {
        bool registration;
        const char* error;
        const char* broadcast;
    };
    // The registration must come second, because its pending flag stays set and is checked after
    // the loop. The two errors share their wording and differ in the ending, a full stop or a line
    // break, which tells the query path from the registration path.
    for (const Case& c : {Case{false, "Internal error while attempting to connect to master server.",
                               "OnFailedToConnectToMasterServer -3"},
                          Case{true, "Internal error while attempting to connect to master server\n",
                               "OnFailedToConnectToMasterServer -5"}})
    {
        broadcasts.clear();
        LogCapture log;
        if (c.registration)
            master->RegisterHost("tower", "My game", "");
        else
            master->QueryHostList("tower");
        EXPECT_TRUE(log.Contains(unresolved)) << c.error;
        EXPECT_TRUE(log.Contains(c.error)) << c.error;
        EXPECT_EQ(broadcasts, std::vector<std::string>{c.broadcast});
        EXPECT_FALSE(master->GetServerAddress().IsSet());
        EXPECT_EQ(master->GetServerAddress().port, server.Port()) << "the port keeps its value";
    }
    EXPECT_TRUE(master->IsRegistrationPending()) << "left set until a connection message or the shutdown";
    PumpFrames(5);
    EXPECT_TRUE(server.QueryRequests().empty());
    EXPECT_TRUE(server.UpdateRequests().empty());
}

TEST_F(MasterServerTest, AHostThatLosesTheMasterServerRegistersAgain)
{
    master->RegisterHost("tower", "My game", "");
    ASSERT_TRUE(PumpUntil([&] { return master->GetRowIdentifier() != -1; }));
    const uint16_t port = server.Port();
    server.Kill();
    // Started on the same port before the clock jumps, so a server is already there when the
    // client notices the timeout and reconnects.
    TestMasterServer restarted(port);
    ASSERT_TRUE(restarted.Started());
    broadcasts.clear();
    LogCapture log;
    network.debugLevel = 1;
    clock.now += RakPeerInterface::kDefaultTimeoutSeconds + 1;
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnMasterServerEvent 3"); }));
    EXPECT_EQ(broadcasts, std::vector<std::string>{"OnMasterServerEvent 3"}) << "the loss is not broadcast";
    EXPECT_TRUE(log.Contains("Lost connection to master server, reconnecting and resending host info"));
    ASSERT_EQ(restarted.UpdateRequests().size(), 1u);
    // RegisterHost was called once, so the name comes from what the client kept.
    EXPECT_EQ(restarted.UpdateRequests()[0].cells[1].cell.bytes, "My game");
    EXPECT_TRUE(master->IsRegistered());
}

TEST(MasterServerAddressesTest, LocalAddressesSkipLoopbackAndClearTheOtherSlots)
{
    char slots[kMaxLocalAddresses][kAddressSlotSize];
    // Filling with 'x' makes a slot that was never written visible: the unused ones must come back
    // as 16 zero bytes, not merely with a zero in front.
    memset(slots, 'x', sizeof(slots));
    const int count = GetLocalIPv4Addresses(slots);
    // Zero is a valid result, for a machine that has only the loopback interface.
    ASSERT_GE(count, 0);
    ASSERT_LE(count, kMaxLocalAddresses);
    for (int i = 0; i < kMaxLocalAddresses; ++i)
    {
        // Bounded by the slot size, so a slot without a terminator is not read past its end.
        const std::string text(slots[i], strnlen(slots[i], kAddressSlotSize));
        if (i < count)
        {
            SystemAddress parsed;
            EXPECT_TRUE(parsed.SetAddress(text)) << text;
            EXPECT_NE(text, "127.0.0.1");
        }
        else
            EXPECT_EQ(std::string(slots[i], kAddressSlotSize), std::string(kAddressSlotSize, '\0')) << i;
    }
}

// The number of sockets this process has open.
int OpenSockets()
{
    int count = 0;
    // Lists the process's descriptors through Linux's /proc. If the directory cannot be opened the
    // count is 0.
    if (DIR* fds = opendir("/proc/self/fd"))
    {
        while (dirent* entry = readdir(fds))
        {
            struct stat info;
            // The entries are symbolic links, and flag 0 makes fstatat follow them to the open
            // object itself. The descriptor that opendir holds is a directory, so it does not add
            // to the count. An entry that cannot be examined is skipped.
            if (entry->d_name[0] != '.' && fstatat(dirfd(fds), entry->d_name, &info, 0) == 0 && S_ISSOCK(info.st_mode))
                ++count;
        }
        closedir(fds);
    }
    return count;
}

TEST(MasterServerPlayerTest, IdleInThePlayer)
{
    // Starting a player fills global state, so it happens in a process of its own. The sockets are
    // counted after the start and again after three frames, so ones that were already open do not
    // matter, only a change in their number.
    EXPECT_IN_FRESH_PROCESS({
        LogCapture quiet;
        playertest::ChildExpect(playertest::StartPlayer("complete"), "start");
        MasterServerInterface* master = GetMasterServerInterfacePtr();
        playertest::ChildExpect(master != nullptr, "slot 14 holds the master-server client");
        playertest::ChildExpect(GetNetworkManagerPtr() == nullptr, "no network manager");
        if (master == nullptr)
            return;
        const int sockets = OpenSockets();
        for (int frame = 0; frame < 3; ++frame)
            PlayerLoop();
        playertest::ChildExpect(!master->GetQueryPeer().IsActive(), "the query peer is never started");
        playertest::ChildExpect(OpenSockets() == sockets, "no socket opened");
        playertest::ChildExpect(master->GetHostList().empty() && master->GetRowIdentifier() == -1, "nothing known");
    });
}
}  // namespace masterservertests
