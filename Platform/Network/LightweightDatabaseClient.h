#pragma once
// The client side of the lightweight database: update-row and query-table
// requests sent through an attached peer. Replies (kDatabaseQueryReply and
// the refusals) arrive as ordinary packets; Table::Deserialize reads one.
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/Network/DatabaseTable.h"

namespace network
{
class RakPeerInterface;

// The bytes written right after the message identifier of each request.
struct ProtocolVersion
{
    uint8_t bytes[3] = {2, 0, 0};
};

struct DatabaseRequest
{
    ProtocolVersion version;
    std::string tableName;
    std::string password;
};

class LightweightDatabaseClient
{
public:
    void Attach(RakPeerInterface* peer) { m_Peer = peer; }
    void Detach() { m_Peer = nullptr; }
    RakPeerInterface* GetPeer() const { return m_Peer; }

    // updateMode: 0 update an existing row only, 1 update or add. Without
    // hasRowId the server adds a row and answers its identifier.
    bool UpdateRow(const DatabaseRequest& request, uint8_t updateMode, bool hasRowId, uint32_t rowId,
                   const std::vector<CellUpdate>& cells, const SystemAddress& server, bool broadcast);
    // columns empty: all; filters are not supported (none are sent); rowIds
    // empty: all rows.
    bool QueryTable(const DatabaseRequest& request, const std::vector<std::string>& columns,
                    const std::vector<uint32_t>& rowIds, const SystemAddress& server, bool broadcast);
    bool RemoveRow(const DatabaseRequest& request, uint32_t rowId, const SystemAddress& server, bool broadcast);

private:
    RakPeerInterface* m_Peer = nullptr;
};

// The request layouts, shared with servers.
struct UpdateRowRequest
{
    DatabaseRequest request;
    uint8_t updateMode = 1;
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<CellUpdate> cells;
};
struct QueryRequest
{
    DatabaseRequest request;
    std::vector<std::string> columns;
    std::vector<uint32_t> rowIds;
};
// Each reads the packet after its identifier byte; false when malformed.
bool ReadRequestHeader(BitStreamReader& in, DatabaseRequest& request);
bool ReadUpdateRowRequest(BitStreamReader& in, UpdateRowRequest& out);
bool ReadQueryRequest(BitStreamReader& in, QueryRequest& out);
}  // namespace network
