/*
 * Converts tables and cells to bytes and back, with a presence flag per cell so that an absent one
 * costs a single byte. Table::Serialize and Table::Deserialize handle names, columns and row
 * identifiers in the same fixed order and leave the cells to WriteCell and ReadCell, so a change
 * to one side needs the same change on the other.
 */
#include "Platform/Network/DatabaseTable.h"

namespace network
{
void WriteCell(BitStreamWriter& out, const Cell& cell)
{
    out.WriteU8(cell.isEmpty ? 0 : 1);
    if (cell.isEmpty)
        return;
    // With flag and type a number takes 10 bytes; the string "abc" takes 9, including its
    // four-byte length.
    out.WriteU8(static_cast<uint8_t>(cell.type));
    if (cell.type == CellType::kNumeric)
        out.WriteF64(cell.number);
    else
        out.WriteBlob(cell.bytes);
}

bool ReadCell(BitStreamReader& in, Cell& cell)
{
    cell = Cell{};
    uint8_t present = 0, type = 0;
    // A flag above 1 or an unknown type returns false without marking the reader failed, so
    // callers must test this result, not Failed().
    if (!in.ReadU8(present) || present > 1)
        return false;
    if (present == 0)
        return true;
    if (!in.ReadU8(type) || type > static_cast<uint8_t>(CellType::kBinary))
        return false;
    cell.isEmpty = false;
    cell.type = static_cast<CellType>(type);
    return cell.type == CellType::kNumeric ? in.ReadF64(cell.number) : in.ReadBlob(cell.bytes);
}

int Table::ColumnIndex(const std::string& columnName) const
{
    // Names must match exactly, and the first of two equal names wins.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == columnName)
            return static_cast<int>(i);
    return -1;
}

void Table::Serialize(BitStreamWriter& out) const
{
    out.WriteShortString(name);
    out.WriteU8(static_cast<uint8_t>(columns.size()));
    for (const Column& column : columns)
    {
        out.WriteShortString(column.name);
        out.WriteU8(static_cast<uint8_t>(column.type));
    }
    out.WriteU32(static_cast<uint32_t>(rows.size()));
    for (const Row& row : rows)
    {
        out.WriteU32(row.rowId);
        // Rows short of cells are padded with empty ones, since the reader expects exactly one per
        // column.
        for (size_t i = 0; i < columns.size(); ++i)
            WriteCell(out, i < row.cells.size() ? row.cells[i] : Cell{});
    }
}

bool Table::Deserialize(BitStreamReader& in)
{
    *this = Table{};
    uint8_t columnCount = 0;
    if (!in.ReadShortString(name) || !in.ReadU8(columnCount))
        return false;
    for (uint8_t i = 0; i < columnCount; ++i)
    {
        Column column;
        uint8_t type = 0;
        if (!in.ReadShortString(column.name) || !in.ReadU8(type) || type > static_cast<uint8_t>(CellType::kBinary))
            return false;
        column.type = static_cast<CellType>(type);
        columns.push_back(column);
    }
    uint32_t rowCount = 0;
    if (!in.ReadU32(rowCount))
        return false;
    for (uint32_t r = 0; r < rowCount; ++r)
    {
        // Each row needs at least its identifier and one byte per cell: a
        // count beyond the bytes fails here instead of reserving for it.
        if (in.Remaining() < 4 + columns.size())
            return false;
        Row row;
        // The size check above has proved that these four bytes are there, so the result needs no
        // test.
        in.ReadU32(row.rowId);
        row.cells.resize(columns.size());
        for (Cell& cell : row.cells)
            if (!ReadCell(in, cell))
                return false;
        rows.push_back(std::move(row));
    }
    return true;
}
}  // namespace network
