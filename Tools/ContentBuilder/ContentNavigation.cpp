// The navigation classes in content descriptions. A NavMesh's tile set may be described instead of listed:
// the description is a small field list of its own, run by the JSON reader (so problems are named like any
// field's), and the bytes come from the tile writer, the same code the runtime's tests make their meshes
// with. The tile set is then the field's byte array, and the class's own field list writes it.
#include "Tools/ContentBuilder/Internal/ContentNavigation.h"

#include <cmath>
#include <string>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshGridTiles.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Tools/ContentBuilder/ContentClass.h"
#include "Tools/ContentBuilder/Internal/ContentDescription.h"
#include "Tools/ContentBuilder/JsonTransferReader.h"

namespace contentnav
{
// A grid larger than this is not a demo or a fixture; refusing it keeps the builder's memory bounded.
constexpr SInt64 kMaxGridCells = 1 << 20;

// The numbers shared by all tiles of a listed tile set. ConvertTiles copies them unchanged;
// whether they suit is decided when WriteSet runs the tile writer.
struct SetupText
{
    Vector3f origin = Vector3f(0.0f, 0.0f, 0.0f);
    // Zero until the description gives it. The tile writer wants a positive finite size, so a tile
    // set has to name both this and tileHeight.
    float tileWidth = 0.0f;
    float tileHeight = 0.0f;
    SInt32 maxTiles = 0;
    SInt32 maxPolygons = 0;
    static const char* GetTypeString() { return "NavMeshSetupText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(origin, "origin");
        transfer.Transfer(tileWidth, "tileWidth");
        transfer.Transfer(tileHeight, "tileHeight");
        transfer.Transfer(maxTiles, "maxTiles");
        transfer.Transfer(maxPolygons, "maxPolygons");
    }
};

// One polygon, given as indices into the vertices of its own tile; indices do not reach into other
// tiles.
struct PolygonText
{
    // Signed and wider than the writer's 16-bit indices, so that ConvertTiles can name a value
    // like -1 or 70000 in its message instead of getting it already wrapped.
    std::vector<SInt32> vertices;
    SInt32 area = 0;
    UInt32 flags = 1;
    static const char* GetTypeString() { return "NavPolygonText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(area, "area");
        transfer.Transfer(flags, "flags");
    }
};

// A link between two points, kept beside the tile's polygons. ConvertTiles checks its ends, radius
// and area.
struct LinkText
{
    Vector3f start = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f end = Vector3f(0.0f, 0.0f, 0.0f);
    float radius = 0.5f;
    float costOverride = -1.0f;
    SInt32 area = 0;
    UInt32 flags = 1;
    bool bidirectional = true;
    UInt32 userValue = 0;
    static const char* GetTypeString() { return "NavLinkText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(start, "start");
        transfer.Transfer(end, "end");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(costOverride, "costOverride");
        transfer.Transfer(area, "area");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(bidirectional, "bidirectional");
        transfer.Transfer(userValue, "userValue");
    }
};

// One tile of a listed set, with vertices, polygons and links of its own. Each default holds when
// the description leaves the field out, so a short description still gives a complete tile.
struct TileText
{
    // WriteSet passes over tiles marked empty when it looks for the one the writer refused.
    bool empty = false;
    SInt32 x = 0;
    SInt32 y = 0;
    SInt32 layer = 0;
    UInt32 userValue = 0;
    UInt32 flags = 0;
    float walkableHeight = 2.0f;
    float walkableRadius = 0.5f;
    float walkableClimb = 0.4f;
    float boundsQuantization = 10.0f;
    bool boundsTree = true;
    std::vector<Vector3f> vertices;
    std::vector<PolygonText> polygons;
    std::vector<LinkText> links;
    static const char* GetTypeString() { return "NavTileText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(empty, "empty");
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(layer, "layer");
        transfer.Transfer(userValue, "userValue");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(walkableHeight, "walkableHeight");
        transfer.Transfer(walkableRadius, "walkableRadius");
        transfer.Transfer(walkableClimb, "walkableClimb");
        transfer.Transfer(boundsQuantization, "boundsQuantization");
        transfer.Transfer(boundsTree, "boundsTree");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(polygons, "polygons");
        transfer.Transfer(links, "links");
    }
};

// The outer object of the listed form, {"setup": .., "tiles": [..]}. BuildContentNavMeshData picks
// this form by the presence of "tiles".
struct TileSetText
{
    SetupText setup;
    std::vector<TileText> tiles;
    static const char* GetTypeString() { return "NavTileSetText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(setup, "setup");
        transfer.Transfer(tiles, "tiles");
    }
};

// A rectangle of blocked cells: first cell (x, z), size in cells.
struct RectText
{
    // With the defaults a rectangle is a single cell: {"x": 2, "z": 3} blocks just cell (2, 3).
    // ConvertGrid refuses one that sticks out of the grid.
    SInt32 x = 0;
    SInt32 z = 0;
    SInt32 width = 1;
    SInt32 depth = 1;
    static const char* GetTypeString() { return "NavGridRectText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(z, "z");
        transfer.Transfer(width, "width");
        transfer.Transfer(depth, "depth");
    }
};

// The short form of a tile set: a flat grid of cells with some of them blocked. ConvertGrid checks
// it and has BuildNavGridTileSet turn it into the same writer input that the listed form gives.
struct GridText
{
    Vector3f origin = Vector3f(0.0f, 0.0f, 0.0f);
    float cellSize = 1.0f;
    std::vector<SInt32> cells; // [along x, along z]
    // Zero is outside the range ConvertGrid accepts, so the description has to give this; cells,
    // empty by default, must be given too.
    SInt32 cellsPerTile = 0;
    std::vector<RectText> blocked;
    float agentHeight = 2.0f;
    float agentRadius = 0.5f;
    float agentClimb = 0.4f;
    bool heightMesh = false;
    bool tree = true;
    // Room in the polygon references for the pieces carving cuts a tile into; 0: four times a tile's cells.
    SInt32 maxPolygons = 0;
    static const char* GetTypeString() { return "NavGridText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(origin, "origin");
        transfer.Transfer(cellSize, "cellSize");
        transfer.Transfer(cells, "cells");
        transfer.Transfer(cellsPerTile, "cellsPerTile");
        transfer.Transfer(blocked, "blocked");
        transfer.Transfer(agentHeight, "agentHeight");
        transfer.Transfer(agentRadius, "agentRadius");
        transfer.Transfer(agentClimb, "agentClimb");
        transfer.Transfer(heightMesh, "heightMesh");
        transfer.Transfer(tree, "tree");
        transfer.Transfer(maxPolygons, "maxPolygons");
    }
};

// Mirrors the object around "grid", so the reader can start at the same JSON value as for the
// listed form, and "grid" is read like any other field.
struct GridHolderText
{
    GridText grid;
    static const char* GetTypeString() { return "NavGridHolderText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(grid, "grid"); }
};

// False for NaN and for both infinities in any coordinate.
bool Finite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Description -> writer input; false with the problems added.
bool ConvertTiles(const TileSetText& text, const EngineString& where, std::vector<EngineString>& errors,
                  NavTileSetWriterInput& input)
{
    // The list may already hold problems from other fields, so success is judged by whether it
    // grew here, not by whether it is empty.
    const size_t before = errors.size();
    input.setup = {};
    input.setup.origin[0] = text.setup.origin.x;
    input.setup.origin[1] = text.setup.origin.y;
    input.setup.origin[2] = text.setup.origin.z;
    input.setup.tileWidth = text.setup.tileWidth;
    input.setup.tileHeight = text.setup.tileHeight;
    input.setup.maxTiles = text.setup.maxTiles;
    input.setup.maxPolygons = text.setup.maxPolygons;
    input.tiles.clear();
    input.tiles.reserve(text.tiles.size());
    for (size_t n = 0; n < text.tiles.size(); ++n)
    {
        const TileText& t = text.tiles[n];
        // The path put before each problem of this tile, for example ".tiles[2].polygons[0]" after
        // the caller's own prefix.
        const EngineString at = where + ".tiles[" + std::to_string(n) + "]";
        NavTileWriterTile tile;
        tile.empty = t.empty;
        tile.x = t.x;
        tile.y = t.y;
        tile.layer = t.layer;
        tile.userValue = t.userValue;
        tile.tileFlags = t.flags;
        tile.walkableHeight = t.walkableHeight;
        tile.walkableRadius = t.walkableRadius;
        tile.walkableClimb = t.walkableClimb;
        tile.boundsQuantization = t.boundsQuantization;
        tile.boundsTree = t.boundsTree;
        tile.vertices = t.vertices;
        for (size_t i = 0; i < t.polygons.size(); ++i)
        {
            const PolygonText& p = t.polygons[i];
            const EngineString pat = at + ".polygons[" + std::to_string(i) + "]";
            NavTileWriterPolygon polygon;
            // A bad polygon is noted and the loop goes on, so one run names every problem in the
            // tiles. The incomplete polygon still enters the input, which does no harm because the
            // false result keeps the caller from writing it.
            if (p.vertices.size() < 3 || p.vertices.size() > size_t(NavMaxPolygonVertices))
                errors.push_back(pat + ": a polygon has 3 to " + std::to_string(NavMaxPolygonVertices) + " vertices");
            else
            {
                // The count fits after the test above, which also keeps j inside the polygon's
                // fixed vertex array.
                polygon.vertexCount = uint8_t(p.vertices.size());
                for (size_t j = 0; j < p.vertices.size(); ++j)
                {
                    // An index must lie in the tile's own list: with 4 vertices, 0 to 3 pass. The
                    // negative test comes first, before the value is cast to an unsigned type.
                    if (p.vertices[j] < 0 || size_t(p.vertices[j]) >= t.vertices.size())
                        errors.push_back(pat + ".vertices[" + std::to_string(j) + "]: no vertex " +
                                         std::to_string(p.vertices[j]) + " in the tile");
                    else
                        polygon.vertices[j] = uint16_t(p.vertices[j]);
                }
            }
            // Tested before the cast to a byte, where 256 would turn into 0 and pass for a valid
            // area.
            if (p.area < 0 || p.area >= NavAreaCount)
                errors.push_back(pat + ".area: an area is 0 to " + std::to_string(NavAreaCount - 1));
            else
                polygon.area = uint8_t(p.area);
            polygon.flags = p.flags;
            tile.polygons.push_back(polygon);
        }
        for (size_t i = 0; i < t.links.size(); ++i)
        {
            const LinkText& l = t.links[i];
            const EngineString lat = at + ".links[" + std::to_string(i) + "]";
            NavTileWriterOffMeshLink link;
            // The radius needs both tests: NaN is not below zero, so the comparison alone would
            // let it through.
            if (!Finite(l.start) || !Finite(l.end) || !std::isfinite(l.radius) || l.radius < 0.0f)
                errors.push_back(lat + ": the ends must be finite and the radius finite and not negative");
            if (l.area < 0 || l.area >= NavAreaCount)
                errors.push_back(lat + ".area: an area is 0 to " + std::to_string(NavAreaCount - 1));
            else
                link.area = uint8_t(l.area);
            link.start = l.start;
            link.end = l.end;
            link.radius = l.radius;
            link.costOverride = l.costOverride;
            link.polygonFlags = l.flags;
            link.bidirectional = l.bidirectional;
            link.userValue = l.userValue;
            tile.offMeshLinks.push_back(link);
        }
        input.tiles.push_back(std::move(tile));
    }
    // True only if no tile added a problem; otherwise input is filled but must not be written.
    return errors.size() == before;
}

// Stops at the first problem, unlike ConvertTiles, because each step relies on the ones before it:
// the sizes must be known to be good before they are multiplied or used to allocate the arrays.
bool ConvertGrid(const GridText& g, const EngineString& where, std::vector<EngineString>& errors,
                 NavTileSetWriterInput& input)
{
    // The counts are tested for presence before they are read, as the list may have any length.
    if (g.cells.size() != 2 || g.cells[0] < 1 || g.cells[1] < 1)
    {
        errors.push_back(where + ".cells: two positive cell counts, along x and along z");
        return false;
    }
    // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass. The limit is
    // 1048576 cells, so 1024 by 1024 is accepted and 1025 by 1024 is not.
    if (SInt64(g.cells[0]) * g.cells[1] > kMaxGridCells)
    {
        errors.push_back(where + ".cells: at most " + std::to_string(kMaxGridCells) + " cells");
        return false;
    }
    if (!std::isfinite(g.cellSize) || !(g.cellSize > 0.0f))
    {
        errors.push_back(where + ".cellSize: a positive cell size");
        return false;
    }
    // The bound is on the cells in a tile, at most 32767. 181 * 181 = 32761 fits and 182 * 182 =
    // 33124 does not, which is where the 181 in the message comes from. It also keeps per * per
    // below within 32 bits.
    if (g.cellsPerTile < 1 || SInt64(g.cellsPerTile) * g.cellsPerTile > 0x7FFF)
    {
        errors.push_back(where + ".cellsPerTile: 1 to 181 cells along a tile's side");
        return false;
    }
    if (!Finite(g.origin) || !std::isfinite(g.agentHeight) || !std::isfinite(g.agentRadius) ||
        !std::isfinite(g.agentClimb))
    {
        errors.push_back(where + ": the origin and the agent's sizes must be finite");
        return false;
    }
    const SInt32 cellsX = g.cells[0], cellsZ = g.cells[1], per = g.cellsPerTile;
    // 0 asks for the default and skips the range. Any other value must leave room for at least one
    // polygon per cell: with 16 cells along a side, 256 is the least.
    if (g.maxPolygons != 0 && (g.maxPolygons < per * per || g.maxPolygons > (1 << 22)))
    {
        errors.push_back(where + ".maxPolygons: from a tile's cells (" + std::to_string(per * per) + ") to 4194304");
        return false;
    }
    // Rectangles as corner marks summed over the grid: the cost stays cells plus rectangles, however many overlap.
    const size_t stride = size_t(cellsX) + 1;
    // One column and one row more than the cells, because a rectangle that touches the far edge
    // puts its closing marks one past the last cell.
    std::vector<SInt32> marks(stride * (size_t(cellsZ) + 1), 0);
    for (size_t i = 0; i < g.blocked.size(); ++i)
    {
        const RectText& r = g.blocked[i];
        // The end is worked out in 64 bits, so a huge width cannot wrap to a small sum and pass.
        // Once this holds, all four marks below fall inside the array.
        if (r.width < 1 || r.depth < 1 || r.x < 0 || r.z < 0 || SInt64(r.x) + r.width > cellsX ||
            SInt64(r.z) + r.depth > cellsZ)
        {
            errors.push_back(where + ".blocked[" + std::to_string(i) + "]: the rectangle must lie inside the cells");
            return false;
        }
        const size_t x0 = size_t(r.x), z0 = size_t(r.z), x1 = x0 + size_t(r.width), z1 = z0 + size_t(r.depth);
        // Two marks open the rectangle on its first row and two cancel it on the row after its
        // last. In a grid 4 cells wide (stride 5), x 1, z 0, width 2, depth 1 adds 1 at marks 1
        // and 8 and takes 1 from marks 3 and 6.
        ++marks[z0 * stride + x0];
        --marks[z0 * stride + x1];
        --marks[z1 * stride + x0];
        ++marks[z1 * stride + x1];
    }
    NavGridTileSetDesc desc;
    desc.blocked.assign(size_t(cellsX) * size_t(cellsZ), 0);
    // Two rows are enough for the sums: the one being worked out and the finished one before it.
    // The first row has nothing above it, so above starts at zero.
    std::vector<SInt64> row(stride, 0), above(stride, 0);
    for (size_t z = 0; z < size_t(cellsZ); ++z)
    {
        SInt64 run = 0;
        for (size_t x = 0; x < size_t(cellsX); ++x)
        {
            // run sums the marks of this row up to x; with the sum from the row above it gives the
            // number of rectangles that cover the cell. For the rectangle in the example, row 0
            // gives 0, 1, 1, 0, and in row 1 run is 0, -1, -1, 0, which brings every cell back to
            // 0.
            run += marks[z * stride + x];
            row[x] = above[x] + run;
            // Overlapping rectangles give counts above 1, so the test is for more than zero, not
            // for one.
            desc.blocked[z * size_t(cellsX) + x] = row[x] > 0 ? 1 : 0;
        }
        // The finished row becomes the one above. The old values now in row need no clearing,
        // since each entry is written before it is read.
        above.swap(row);
    }
    desc.origin = g.origin;
    desc.cellSize = g.cellSize;
    desc.cellsX = cellsX;
    desc.cellsZ = cellsZ;
    desc.cellsPerTile = per;
    desc.walkableHeight = g.agentHeight;
    desc.walkableRadius = g.agentRadius;
    desc.walkableClimb = g.agentClimb;
    // The description's yes or no becomes the one tile flag a grid can set.
    desc.tileFlags = g.heightMesh ? NavTileHeightMesh : 0u;
    desc.boundsTree = g.tree;
    desc.maxPolygons = g.maxPolygons;
    if (!BuildNavGridTileSet(desc, input))
    {
        errors.push_back(where + ": the grid cannot be written as tiles");
        return false;
    }
    return true;
}

// Turns the writer input of either form into the tile set's bytes. The whole set is tried first,
// and the tiles are looked at one by one only after a failure, to give a message that names the
// tile.
bool WriteSet(const NavTileSetWriterInput& input, const EngineString& where, std::vector<EngineString>& errors,
              std::vector<uint8_t>& out)
{
    if (NavStatusSucceeded(NavMeshTileWriter::WriteTileSet(input, out)))
        return true;
    // A failed write must not leave bytes in out for the caller to use.
    out.clear();
    std::vector<uint8_t> scratch;
    // Writes each tile that is not empty on its own into a scratch buffer until one fails. The
    // bytes are thrown away; only the status matters.
    for (size_t n = 0; n < input.tiles.size(); ++n)
        if (!input.tiles[n].empty && NavStatusFailed(NavMeshTileWriter::WriteTile(input.setup, input.tiles[n], scratch)))
        {
            errors.push_back(where + ": the tile writer refused tile " + std::to_string(n) +
                             " (a positive finite tile size, finite vertices, at most 65535 vertices and 32767 "
                             "polygons with links)");
            return false;
        }
    // Reached when every tile can be written alone, so the trouble lies in the set as a whole and
    // no single tile can be named.
    errors.push_back(where + ": the tile writer refused the tile set");
    return false;
}
} // namespace contentnav

// Makes the bytes of the tile set from one JSON value: hex text is decoded directly, while the
// listed and the grid form go through the reader, their conversion and WriteSet. On false, at
// least one problem has been added to errors.
bool BuildContentNavMeshData(const rapidjson::Value& value, ContentReferenceTable& references,
                             const EngineString& where, std::vector<EngineString>& errors, std::vector<uint8_t>& out)
{
    using namespace contentnav;
    out.clear();
    const size_t before = errors.size();
    if (value.IsString())
    {
        std::vector<UInt8> bytes;
        // ParseHexText gives back a message when the text is bad and null when it is good.
        if (const char* problem = ParseHexText(value.GetString(), value.GetStringLength(), bytes))
        {
            errors.push_back(where + ": " + problem);
            return false;
        }
        out.assign(bytes.begin(), bytes.end());
        return true;
    }
    const bool isGrid = value.IsObject() && value.HasMember("grid");
    const bool isTiles = value.IsObject() && value.HasMember("tiles");
    // Equal flags mean neither key or both. Both are refused too, as it would be unclear which of
    // the two describes the tiles.
    if (isGrid == isTiles)
    {
        errors.push_back(where + ": expected hex text, an array of bytes, {\"setup\": .., \"tiles\": [..]} or "
                                 "{\"grid\": {..}}");
        return false;
    }
    NavTileSetWriterInput input;
    if (isTiles)
    {
        TileSetText text;
        JsonTransferReader reader(&value, references, errors, where);
        text.Transfer(reader);
        reader.Finish();
        // The count is compared after Finish, so any problem the reader adds up to then stops the
        // conversion from working on half-read values.
        if (errors.size() != before || !ConvertTiles(text, where, errors, input))
            return false;
    }
    else
    {
        GridHolderText text;
        JsonTransferReader reader(&value, references, errors, where);
        text.Transfer(reader);
        reader.Finish();
        // The path gets ".grid" added because ConvertGrid is handed the inner object, and its
        // messages should name fields the way the description nests them.
        if (errors.size() != before || !ConvertGrid(text.grid, where + ".grid", errors, input))
            return false;
    }
    return WriteSet(input, where, errors, out);
}

// Swaps a described tile set for the byte array the class's field list reads. The caller's JSON is
// left as it was: the change is made in copy, and fields is then pointed at it, so copy must live
// as long as fields is used.
void PrepareContentNavMeshFields(int classID, const rapidjson::Value*& fields, rapidjson::Document& copy,
                                 ContentReferenceTable& references, const EngineString& where,
                                 std::vector<EngineString>& errors)
{
    if (classID != kNavMeshClassID || fields == nullptr || !fields->IsObject())
        return;
    // An absent field, or one already given as an array of bytes, needs no change, and the costly
    // copy is avoided.
    auto data = fields->FindMember("m_MeshData");
    if (data == fields->MemberEnd() || data->value.IsArray())
        return;
    std::vector<uint8_t> bytes;
    const bool built = BuildContentNavMeshData(data->value, references, where + ": field m_MeshData", errors, bytes);
    copy.CopyFrom(*fields, copy.GetAllocator());
    rapidjson::Value array(rapidjson::kArrayType);
    // When the build failed, the array stays empty but still replaces the description. The problem
    // is already in errors, and the field list then meets an array, not a string or an object it
    // has no use for.
    if (built)
    {
        array.Reserve(rapidjson::SizeType(bytes.size()), copy.GetAllocator());
        for (uint8_t b : bytes)
            array.PushBack(unsigned(b), copy.GetAllocator());
    }
    // Assignment in rapidjson moves the value and leaves array null. Its elements were allocated
    // from copy's own allocator, so they live exactly as long as copy does.
    copy["m_MeshData"] = array;
    fields = &copy;
}

// The other direction, for dumps: the byte array the field list wrote becomes hex text, which is
// far shorter and is a form BuildContentNavMeshData reads back.
void FinishContentNavMeshDump(Object& object, rapidjson::Value& fields, rapidjson::Document::AllocatorType& allocator)
{
    if (object.GetClassID() != kNavMeshClassID || !fields.IsObject())
        return;
    auto data = fields.FindMember("m_MeshData");
    if (data == fields.MemberEnd() || !data->value.IsArray())
        return;
    static const char kDigits[] = "0123456789abcdef";
    EngineString hex;
    hex.reserve(size_t(data->value.Size()) * 2);
    for (const rapidjson::Value& b : data->value.GetArray())
    {
        // The mask keeps the value to one byte, so both digit lookups below stay within 0 to 15.
        // An element that is not an unsigned number counts as 0.
        const unsigned v = b.IsUint() ? b.GetUint() & 0xFFu : 0u;
        // High digit first: 167 gives 167 >> 4 = 10 and 167 & 15 = 7, so "a7".
        hex.push_back(kDigits[v >> 4]);
        hex.push_back(kDigits[v & 15]);
    }
    // Passing the allocator makes rapidjson copy the characters. Without it the value would point
    // into hex, which is gone when this function returns.
    data->value.SetString(hex.c_str(), rapidjson::SizeType(hex.size()), allocator);
}
