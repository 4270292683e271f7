#pragma once
// The lightweight database's table and cells, and their byte format (see
// README.md). A table has named, typed columns and rows of cells; a cell may
// be absent.
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/Network/BitStream.h"

namespace network
{
enum class CellType : uint8_t
{
    kNumeric = 0,
    kString = 1,
    kBinary = 2,
};

struct Cell
{
    bool isEmpty = true;
    CellType type = CellType::kNumeric;
    double number = 0;
    std::string bytes;  // text or binary

    static Cell Numeric(double value) { return Cell{false, CellType::kNumeric, value, {}}; }
    static Cell String(const std::string& text) { return Cell{false, CellType::kString, 0, text}; }
    static Cell Binary(const std::string& data) { return Cell{false, CellType::kBinary, 0, data}; }
};

// One cell of an update-row request: its column name and value.
struct CellUpdate
{
    std::string columnName;
    Cell cell;
};

struct Column
{
    std::string name;
    CellType type = CellType::kNumeric;
};

struct Row
{
    uint32_t rowId = 0;
    std::vector<Cell> cells;  // one per column; a cell's type is its column's
};

struct Table
{
    std::string name;
    std::vector<Column> columns;
    std::vector<Row> rows;

    // The column's index, or -1.
    int ColumnIndex(const std::string& name) const;
    void Serialize(BitStreamWriter& out) const;
    // False on malformed bytes (the table then holds what was read).
    bool Deserialize(BitStreamReader& in);
};

void WriteCell(BitStreamWriter& out, const Cell& cell);
bool ReadCell(BitStreamReader& in, Cell& cell);
}  // namespace network
