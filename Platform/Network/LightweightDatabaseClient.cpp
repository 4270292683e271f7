/*
 * Builds database requests as byte packets and hands them to the attached peer, and parses the
 * same layouts for the receiving side. A request starts with its identifier and the common header
 * from WriteHeader, followed by its own fields. The readers start after the identifier, which the
 * caller must already have consumed, and take the fields in the order the senders wrote them.
 */
#include "Platform/Network/LightweightDatabaseClient.h"
#include "Platform/Network/MessageIdentifiers.h"
#include "Platform/Network/RakPeerInterface.h"

namespace network
{
namespace
{
void WriteHeader(BitStreamWriter& out, uint8_t id, const DatabaseRequest& request)
{
    out.WriteU8(id);
    out.WriteBytes(request.version.bytes, 3);
    out.WriteShortString(request.tableName);
    out.WriteShortString(request.password);
}
}  // namespace

bool LightweightDatabaseClient::UpdateRow(const DatabaseRequest& request, uint8_t updateMode, bool hasRowId,
                                          uint32_t rowId, const std::vector<CellUpdate>& cells,
                                          const SystemAddress& server, bool broadcast)
{
    // The cell count travels in one byte, so 256 cells would be announced as 0; longer lists are
    // refused before anything is built.
    if (m_Peer == nullptr || cells.size() > 255)
        return false;
    BitStreamWriter out;
    WriteHeader(out, kDatabaseUpdateRow, request);
    out.WriteU8(updateMode);
    out.WriteU8(hasRowId ? 1 : 0);
    // The row identifier is on the wire only when the flag is 1; ReadUpdateRowRequest uses the
    // flag to know whether to expect these four bytes.
    if (hasRowId)
        out.WriteU32(rowId);
    out.WriteU8(static_cast<uint8_t>(cells.size()));
    for (const CellUpdate& update : cells)
    {
        out.WriteShortString(update.columnName);
        WriteCell(out, update.cell);
    }
    return m_Peer->Send(out.Data(), server, broadcast);
}

bool LightweightDatabaseClient::QueryTable(const DatabaseRequest& request, const std::vector<std::string>& columns,
                                           const std::vector<uint32_t>& rowIds, const SystemAddress& server,
                                           bool broadcast)
{
    if (m_Peer == nullptr || columns.size() > 255)
        return false;
    BitStreamWriter out;
    WriteHeader(out, kDatabaseQueryRequest, request);
    out.WriteU8(static_cast<uint8_t>(columns.size()));
    for (const std::string& column : columns)
        out.WriteShortString(column);
    // The zero must be sent even without filters: ReadQueryRequest reads a count at this place and
    // rejects any other value.
    out.WriteU8(0);  // filters
    out.WriteU32(static_cast<uint32_t>(rowIds.size()));
    for (uint32_t id : rowIds)
        out.WriteU32(id);
    return m_Peer->Send(out.Data(), server, broadcast);
}

bool LightweightDatabaseClient::RemoveRow(const DatabaseRequest& request, uint32_t rowId, const SystemAddress& server,
                                          bool broadcast)
{
    if (m_Peer == nullptr)
        return false;
    BitStreamWriter out;
    WriteHeader(out, kDatabaseRemoveRow, request);
    out.WriteU32(rowId);
    return m_Peer->Send(out.Data(), server, broadcast);
}

bool ReadRequestHeader(BitStreamReader& in, DatabaseRequest& request)
{
    return in.ReadBytes(request.version.bytes, 3) && in.ReadShortString(request.tableName) &&
           in.ReadShortString(request.password);
}

bool ReadUpdateRowRequest(BitStreamReader& in, UpdateRowRequest& out)
{
    // Clearing first keeps fields of an earlier request from showing through; after a failure the
    // struct holds what was read so far.
    out = UpdateRowRequest{};
    uint8_t hasRowId = 0, count = 0;
    if (!ReadRequestHeader(in, out.request) || !in.ReadU8(out.updateMode) || !in.ReadU8(hasRowId) || hasRowId > 1)
        return false;
    out.hasRowId = hasRowId == 1;
    if ((out.hasRowId && !in.ReadU32(out.rowId)) || !in.ReadU8(count))
        return false;
    for (uint8_t i = 0; i < count; ++i)
    {
        CellUpdate update;
        if (!in.ReadShortString(update.columnName) || !ReadCell(in, update.cell))
            return false;
        out.cells.push_back(std::move(update));
    }
    return true;
}

bool ReadQueryRequest(BitStreamReader& in, QueryRequest& out)
{
    out = QueryRequest{};
    uint8_t columnCount = 0, filterCount = 0;
    uint32_t rowCount = 0;
    if (!ReadRequestHeader(in, out.request) || !in.ReadU8(columnCount))
        return false;
    for (uint8_t i = 0; i < columnCount; ++i)
    {
        std::string column;
        if (!in.ReadShortString(column))
            return false;
        out.columns.push_back(column);
    }
    // Each identifier takes four bytes, so 10 bytes left allow at most 2. Dividing the bytes left
    // avoids the overflow that rowCount * 4 could have, and passing the test means the reads below
    // cannot run out of bytes.
    if (!in.ReadU8(filterCount) || filterCount != 0 || !in.ReadU32(rowCount) || rowCount > in.Remaining() / 4)
        return false;
    for (uint32_t i = 0; i < rowCount; ++i)
    {
        uint32_t id = 0;
        in.ReadU32(id);
        out.rowIds.push_back(id);
    }
    return true;
}
}  // namespace network
