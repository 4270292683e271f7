/*
 * Checks the table and address encodings, then runs a database client against the test master
 * server over loopback. ConnectedClient holds the peer and the client, and its Next method pumps
 * the peer until a packet arrives, so a test sends a request and then reads the identifier of the
 * reply. The server works on its own thread, so a request that brings no reply is waited for
 * through the server's log.
 */
#include <gtest/gtest.h>
#include "Platform/Network/LightweightDatabaseClient.h"
#include "Platform/Network/Tests/NetworkTestSupport.h"

namespace databaseclienttests
{
using namespace network;
using networktest::TestMasterServer;
using networktest::WaitUntil;

Table SampleTable()
{
    // The second row puts an empty cell beside an empty string, two states the round trip has to
    // keep apart.
    Table table;
    table.name = "game";
    table.columns = {{"n", CellType::kNumeric}, {"s", CellType::kString}, {"b", CellType::kBinary}};
    // Without the length of 3 the string would end at its leading zero byte and be empty.
    table.rows.push_back(Row{7, {Cell::Numeric(2.5), Cell::String("name"), Cell::Binary(std::string("\0x\1", 3))}});
    table.rows.push_back(Row{9, {Cell{}, Cell::String(""), Cell::Binary("")}});
    return table;
}

TEST(DatabaseTableTest, RoundTripsAndRefusesEveryTruncation)
{
    BitStreamWriter out;
    SampleTable().Serialize(out);
    const std::vector<uint8_t>& bytes = out.Data();
    {
        BitStreamReader in(bytes.data(), bytes.size());
        Table back;
        ASSERT_TRUE(back.Deserialize(in));
        EXPECT_EQ(in.Remaining(), 0u);
        ASSERT_EQ(back.rows.size(), 2u);
        EXPECT_EQ(back.name, "game");
        EXPECT_EQ(back.columns[2].name, "b");
        EXPECT_EQ(back.rows[0].rowId, 7u);
        EXPECT_EQ(back.rows[0].cells[0].number, 2.5);
        EXPECT_EQ(back.rows[0].cells[2].bytes, std::string("\0x\1", 3));
        EXPECT_TRUE(back.rows[1].cells[0].isEmpty);
        EXPECT_FALSE(back.rows[1].cells[1].isEmpty);
    }
    // Every shorter prefix, from no bytes at all to one byte missing, has to be refused.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        BitStreamReader in(bytes.data(), cut);
        Table back;
        EXPECT_FALSE(back.Deserialize(in)) << "cut at " << cut;
    }
}

TEST(DatabaseTableTest, ARowCountBeyondTheBytesFailsAtOnce)
{
    BitStreamWriter out;
    out.WriteShortString("t");
    out.WriteU8(1);
    out.WriteShortString("c");
    out.WriteU8(0);
    // Claims 4294967295 rows with no byte behind them.
    out.WriteU32(0xFFFFFFFFu);
    BitStreamReader in(out.Data().data(), out.Data().size());
    Table table;
    EXPECT_FALSE(table.Deserialize(in));
    EXPECT_TRUE(table.rows.empty());
}

TEST(BitStreamTest, AddressesTravelInvertedInNetworkOrder)
{
    BitStreamWriter out;
    out.WriteAddress(SystemAddress{0x7F000001u, 23466});
    // The address bytes are inverted (0x7F to 0x80, 0x00 to 0xFF, 0x01 to 0xFE); the port 23466
    // stays as it is, 0x5BAA, high byte first.
    EXPECT_EQ(out.Data(), (std::vector<uint8_t>{0x80, 0xFF, 0xFF, 0xFE, 0x5B, 0xAA}));
    BitStreamReader in(out.Data().data(), out.Data().size());
    SystemAddress back;
    ASSERT_TRUE(in.ReadAddress(back));
    EXPECT_EQ(back.ToString(), "127.0.0.1:23466");
    uint8_t more = 0;
    EXPECT_FALSE(in.ReadU8(more));
    EXPECT_TRUE(in.Failed());
}

// A client peer connected to the test server, its database client attached.
struct ConnectedClient
{
    explicit ConnectedClient(TestMasterServer& server)
    {
        started = peer.Startup(1, 30, 0) == StartupResult::kStarted &&
                  peer.Connect("127.0.0.1", server.Port(), nullptr, 0) == ConnectResult::kStarted;
        client.Attach(&peer);
        // Other packets are passed over until the acceptance arrives; without it started ends up
        // false.
        started = started && WaitUntil([&] { return Next() == kConnectionRequestAccepted; });
    }
    // The identifier of the next packet that arrives (0 when none in time).
    uint8_t Next(std::vector<uint8_t>* bytes = nullptr)
    {
        uint8_t id = 0;
        // The pump takes at most one packet a pass and the wait ends at the first, so later ones
        // stay queued for the next call.
        WaitUntil([&] { return id != 0; }, [&] {
            if (auto packet = peer.Receive())
            {
                id = packet->data[0];
                if (bytes != nullptr)
                    *bytes = packet->data;
            }
        });
        return id;
    }
    // Declared before client, so it is destroyed after the client that was given its address.
    RakPeerInterface peer;
    LightweightDatabaseClient client;
    bool started = false;
};

TEST(DatabaseClientTest, RowsAreAddedUpdatedAndQueriedOnTheTestServer)
{
    TestMasterServer server;
    ASSERT_TRUE(server.Started());
    ConnectedClient c(server);
    ASSERT_TRUE(c.started);
    const DatabaseRequest request{ProtocolVersion{}, "tower", ""};
    const std::vector<CellUpdate> cells = {{"Game name", Cell::String("first")}, {"Port", Cell::Numeric(4000)}};
    ASSERT_TRUE(c.client.UpdateRow(request, 1, false, 0, cells, server.Address(), false));
    std::vector<uint8_t> reply;
    ASSERT_EQ(c.Next(&reply), 200);
    ASSERT_EQ(reply.size(), 5u);
    // The identifier follows the 200, high byte first: 0, 0, 0, 1 is row 1.
    const uint32_t rowId = static_cast<uint32_t>(reply[1] << 24 | reply[2] << 16 | reply[3] << 8 | reply[4]);

    // The same row again by its identifier: changed in place, nothing answered.
    ASSERT_TRUE(c.client.UpdateRow(request, 1, true, rowId, {{"Game name", Cell::String("second")}}, server.Address(),
                                   false));
    // The server logs and applies an update under one lock, so once two are logged the row has
    // been changed.
    ASSERT_TRUE(WaitUntil([&] { return server.UpdateRequests().size() == 2; }));
    const UpdateRowRequest sent = server.UpdateRequests()[1];
    EXPECT_TRUE(sent.hasRowId);
    EXPECT_EQ(sent.rowId, rowId);
    EXPECT_EQ(std::vector<uint8_t>(sent.request.version.bytes, sent.request.version.bytes + 3),
              (std::vector<uint8_t>{2, 0, 0}));

    ASSERT_TRUE(c.client.QueryTable(request, {}, {}, server.Address(), false));
    ASSERT_EQ(c.Next(&reply), kDatabaseQueryReply);
    BitStreamReader in(reply.data() + 1, reply.size() - 1);
    Table table;
    ASSERT_TRUE(table.Deserialize(in));
    ASSERT_EQ(table.rows.size(), 1u);
    // Indexes 0 to 3 are the server's columns, 4 and 5 the two sent in the first update, 6 the
    // identifier text. The second update named only the game name, so the port keeps its 4000.
    ASSERT_EQ(table.columns.size(), 4u + 2u + 1u) << "server columns, the row's, the identifier text";
    EXPECT_EQ(table.rows[0].cells[4].bytes, "second");
    EXPECT_EQ(table.rows[0].cells[5].number, 4000);
    EXPECT_EQ(table.rows[0].cells[6].bytes, std::to_string(rowId));
    EXPECT_EQ(table.rows[0].cells[2].number, c.peer.GetInternalID().port);
}

TEST(DatabaseClientTest, TheServerRefusesUnknownTablesAndWrongPasswords)
{
    TestMasterServer server;
    ConnectedClient c(server);
    ASSERT_TRUE(c.started);
    // Both passwords are empty here, so the server gets as far as looking for the table.
    ASSERT_TRUE(c.client.QueryTable({ProtocolVersion{}, "nothing", ""}, {}, {}, server.Address(), false));
    EXPECT_EQ(c.Next(), kDatabaseUnknownTable);
    server.SetPassword("pw");
    ASSERT_TRUE(c.client.UpdateRow({ProtocolVersion{}, "t", "no"}, 1, false, 0, {{"x", Cell::Numeric(1)}},
                                   server.Address(), false));
    EXPECT_EQ(c.Next(), kDatabaseIncorrectPassword);
    // The password is tested before the row is stored, so no table came into being and GetTable
    // gives an empty one.
    EXPECT_TRUE(server.GetTable("t").rows.empty());
}

TEST(DatabaseClientTest, RequestsNeedAnAttachedPeer)
{
    LightweightDatabaseClient detached;
    EXPECT_FALSE(detached.QueryTable({ProtocolVersion{}, "t", ""}, {}, {}, LoopbackAddress(1), false));
    EXPECT_FALSE(detached.UpdateRow({ProtocolVersion{}, "t", ""}, 1, false, 0, {}, LoopbackAddress(1), false));
}
}  // namespace databaseclienttests
