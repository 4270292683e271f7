/*
 * The server starts its peer and then a thread that waits for datagrams and handles each packet
 * under one lock: it adds or changes rows, answers queries and records requests and clients. Tests
 * reach the same tables, logs and peer through methods that take that lock and hand out copies.
 * Stopping joins the thread before the peer is shut down. SteppedClock moves a peer's time by
 * hand, while WaitUntil waits in real time for what has to travel through sockets or the other
 * thread.
 */
#pragma once
// Test support of the network kit: a stepped clock, a bounded wait, and a
// small master server (lightweight database plus the master server's own
// messages 200-202) on a thread of its own, on 127.0.0.1 at a free port.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Network/LightweightDatabaseClient.h"
#include "Platform/Network/RakPeerInterface.h"

namespace networktest
{
// A clock that moves only when told (seconds).
struct SteppedClock
{
    double now = 1000.0;
    // The function holds a pointer to this clock, so the clock has to outlive the peers using it
    // and stay where it is.
    network::RakPeerInterface::Clock Function() { return [this] { return now; }; }
};

// Runs pump until condition holds or timeoutSeconds of real time pass.
inline bool WaitUntil(const std::function<bool()>& condition, const std::function<void()>& pump = {},
                      double timeoutSeconds = 3.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;)
    {
        // Pump, condition and deadline come in this order, so even a tiny time-out gives one full
        // pass, and what the last pump brought still counts.
        if (pump)
            pump();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The columns the server puts before and after a host's cells.
inline const std::vector<network::Column>& ServerLeadingColumns()
{
    // UpdateRow writes these columns by position, 0 to 3, so their order must match it.
    static const std::vector<network::Column> columns = {
        {"Row identifier", network::CellType::kNumeric},
        {"System address", network::CellType::kString},
        {"System port", network::CellType::kNumeric},
        {"Update count", network::CellType::kNumeric},
    };
    return columns;
}
inline const char* kHostIdentifierColumn = "Host identifier";

class TestMasterServer
{
public:
    // port 0: any free port.
    explicit TestMasterServer(uint16_t port = 0)
    {
        // The peer is started and its port read before the thread exists, so Started and Port can
        // be read without the lock.
        m_Started = m_Peer.Startup(32, 0, port) == network::StartupResult::kStarted;
        m_Port = m_Peer.GetInternalID().port;
        m_Thread = std::thread([this] { Run(); });
    }
    ~TestMasterServer() { Kill(); }

    bool Started() const { return m_Started; }
    uint16_t Port() const { return m_Port; }
    network::SystemAddress Address() const { return network::LoopbackAddress(m_Port); }

    // Stops without telling the clients (they lose it by time-out).
    void Kill() { Stop(0); }
    // Stops and notifies every client.
    void Stop(int blockMs = 100)
    {
        // After a first stop the thread is no longer joinable, so the destructor may follow an
        // explicit Stop.
        if (!m_Thread.joinable())
            return;
        m_Quit = true;
        // A peer is used by one thread at a time, so Run has to end before Shutdown is called from
        // here.
        m_Thread.join();
        m_Peer.Shutdown(blockMs);
    }

    void Ban(const char* host) { Locked([&] { m_Peer.AddToBanList(host); }); }
    void SetPassword(const std::string& password) { Locked([&] { m_Password = password; }); }
    // Replaces (or adds) a whole table, rows as given.
    void SetTable(const network::Table& table) { Locked([&] { m_Tables[table.name] = table; }); }
    network::Table GetTable(const std::string& name)
    {
        network::Table table;
        // Looked up with count first, because operator[] would add the name and queries for it
        // would no longer be answered as unknown.
        Locked([&] { table = m_Tables.count(name) ? m_Tables[name] : network::Table{}; });
        return table;
    }
    std::vector<network::UpdateRowRequest> UpdateRequests()
    {
        std::vector<network::UpdateRowRequest> copy;
        Locked([&] { copy = m_Updates; });
        return copy;
    }
    std::vector<network::QueryRequest> QueryRequests()
    {
        std::vector<network::QueryRequest> copy;
        Locked([&] { copy = m_Queries; });
        return copy;
    }
    // The addresses that connected, in order.
    std::vector<network::SystemAddress> Clients()
    {
        std::vector<network::SystemAddress> copy;
        Locked([&] { copy = m_Clients; });
        return copy;
    }
    // Sends any packet to a connected client.
    bool SendTo(const network::SystemAddress& client, const std::vector<uint8_t>& packet)
    {
        bool sent = false;
        Locked([&] { sent = m_Peer.Send(packet, client); });
        return sent;
    }
    bool SendRedirection(const network::SystemAddress& client, const network::SystemAddress& master,
                         const network::SystemAddress& facilitator)
    {
        network::BitStreamWriter out;
        out.WriteU8(201);
        out.WriteAddress(master);
        out.WriteAddress(facilitator);
        return SendTo(client, out.Data());
    }
    // A text message whose length field says length (the text's own by default).
    bool SendText(const network::SystemAddress& client, const std::string& text, int length = -1)
    {
        network::BitStreamWriter out;
        out.WriteU8(202);
        // The text "abc" with length 10 sends a 10 followed by three bytes, a message that claims
        // more than it carries.
        out.WriteU32(static_cast<uint32_t>(length < 0 ? text.size() : length));
        out.WriteBytes(text.data(), text.size());
        return SendTo(client, out.Data());
    }

private:
    // The mutex is not recursive, so f must not call a method that locks again.
    template<class F> void Locked(F&& f)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        f();
    }

    void Run()
    {
        while (!m_Quit)
        {
            // Waits outside the lock so that tests can take it meanwhile, and for at most 5 ms so
            // that a quit is noticed soon. Receive then runs even when nothing came, which keeps
            // the peer's timers going.
            m_Peer.WaitForDatagram(5);
            std::lock_guard<std::mutex> guard(m_Lock);
            // One read of the socket can queue several packets, which the wait above does not see,
            // so the queue is emptied here.
            while (std::unique_ptr<network::Packet> packet = m_Peer.Receive())
                Handle(*packet);
        }
    }

    void Reply(const network::SystemAddress& to, uint8_t id)
    {
        const std::vector<uint8_t> packet{id};
        m_Peer.Send(packet, to);
    }

    // Runs with the lock held and needs at least the identifier byte in packet, since the reader
    // starts behind it.
    void Handle(const network::Packet& packet)
    {
        network::BitStreamReader in(packet.data.data() + 1, packet.data.size() - 1);
        switch (packet.data[0])
        {
            case network::kNewIncomingConnection:
                m_Clients.push_back(packet.systemAddress);
                return;
            case network::kDatabaseUpdateRow:
            {
                network::UpdateRowRequest request;
                if (!network::ReadUpdateRowRequest(in, request))
                    return;
                // Recorded before the password test, so tests also see refused requests;
                // unreadable ones are dropped without a record or an answer.
                m_Updates.push_back(request);
                if (request.request.password != m_Password)
                    return Reply(packet.systemAddress, network::kDatabaseIncorrectPassword);
                return UpdateRow(packet.systemAddress, request);
            }
            case network::kDatabaseQueryRequest:
            {
                network::QueryRequest request;
                if (!network::ReadQueryRequest(in, request))
                    return;
                m_Queries.push_back(request);
                if (request.request.password != m_Password)
                    return Reply(packet.systemAddress, network::kDatabaseIncorrectPassword);
                auto table = m_Tables.find(request.request.tableName);
                if (table == m_Tables.end())
                    return Reply(packet.systemAddress, network::kDatabaseUnknownTable);
                // The whole table goes back; of the request only the password and the table name
                // are used.
                network::BitStreamWriter out;
                out.WriteU8(network::kDatabaseQueryReply);
                table->second.Serialize(out);
                m_Peer.Send(out.Data(), packet.systemAddress);
                return;
            }
            default:
                return;
        }
    }

    void UpdateRow(const network::SystemAddress& from, const network::UpdateRowRequest& request)
    {
        // The first update for a name creates the table and fixes its columns: with two cells
        // sent, 4 + 2 + 1 = 7. Later updates add none.
        network::Table& table = m_Tables[request.request.tableName];
        if (table.columns.empty())
        {
            table.name = request.request.tableName;
            table.columns = ServerLeadingColumns();
            for (const network::CellUpdate& update : request.cells)
                table.columns.push_back({update.columnName, update.cell.type});
            table.columns.push_back({kHostIdentifierColumn, network::CellType::kString});
        }
        // A row identifier that matches nothing leads to a new row under a fresh identifier.
        network::Row* row = nullptr;
        for (network::Row& existing : table.rows)
            if (request.hasRowId && existing.rowId == request.rowId)
                row = &existing;
        const bool added = row == nullptr;
        if (added)
        {
            // One cell per column, so columns the update leaves out stay empty.
            table.rows.push_back(network::Row{m_NextRowId++, std::vector<network::Cell>(table.columns.size())});
            // Taken after push_back, which may move the rows.
            row = &table.rows.back();
            row->cells[0] = network::Cell::Numeric(row->rowId);
            row->cells[1] = network::Cell::String(from.ToString(false));
            row->cells[2] = network::Cell::Numeric(from.port);
            row->cells.back() = network::Cell::String(std::to_string(row->rowId));
        }
        row->cells[3] = network::Cell::Numeric(row->cells[3].number + 1);
        for (const network::CellUpdate& update : request.cells)
        {
            // Cells whose name is not among the columns are dropped.
            const int column = table.ColumnIndex(update.columnName);
            if (column >= 0)
                row->cells[static_cast<size_t>(column)] = update.cell;
        }
        // Only an added row is answered, as the host does not know its identifier yet.
        if (added)
        {
            network::BitStreamWriter out;
            out.WriteU8(200);
            out.WriteU32(row->rowId);
            m_Peer.Send(out.Data(), from);
        }
    }

    network::RakPeerInterface m_Peer;
    bool m_Started = false;
    // Atomic because Run reads it outside the lock.
    std::atomic<bool> m_Quit{false};
    uint16_t m_Port = 0;
    // Guards the peer, the password, the tables and the logs while the thread runs.
    std::mutex m_Lock;
    std::thread m_Thread;
    std::string m_Password;
    uint32_t m_NextRowId = 1;
    std::map<std::string, network::Table> m_Tables;
    std::vector<network::UpdateRowRequest> m_Updates;
    std::vector<network::QueryRequest> m_Queries;
    std::vector<network::SystemAddress> m_Clients;
};
}  // namespace networktest
