#pragma once
// Tile-set container and tile data records. The tile data is also the in-memory layout of a
// loaded tile: the mesh points into the block, so nothing in it may hold a pointer.
#include <cstddef>
#include <cstdint>

// Result codes of every fallible navigation operation.
typedef uint32_t NavStatus;
static const NavStatus NavFailure = 0x80000000u;
static const NavStatus NavSuccess = 0x40000000u;
static const NavStatus NavInProgress = 0x20000000u;
static const NavStatus NavStatusDetailMask = 0x00FFFFFFu;
static const NavStatus NavWrongMagic = 0x1u;
static const NavStatus NavWrongVersion = 0x2u;
static const NavStatus NavOutOfMemory = 0x4u;
static const NavStatus NavInvalidParam = 0x8u;
static const NavStatus NavBufferTooSmall = 0x10u;
static const NavStatus NavOutOfNodes = 0x20u;
static const NavStatus NavPartialResult = 0x40u;

inline bool NavStatusFailed(NavStatus s) { return (s & NavFailure) != 0; }
inline bool NavStatusSucceeded(NavStatus s) { return (s & NavSuccess) != 0; }
inline bool NavStatusInProgress(NavStatus s) { return (s & NavInProgress) != 0; }
inline bool NavStatusDetail(NavStatus s, NavStatus detail) { return (s & detail) != 0; }

typedef uint32_t NavPolyRef;

static const uint32_t NavMeshSetMagic = 0x4D534554u; // bytes "TESM"
static const uint32_t NavMeshSetVersion = 1;
static const uint32_t NavTileMagic = 0x444E4156u; // bytes "VAND"
static const uint32_t NavTileVersion = 13;

static const uint32_t NavNoLink = 0xFFFFFFFFu;
static const uint16_t NavExternalEdge = 0x8000;
static const int NavMaxPolygonVertices = 6;
static const int NavAreaCount = 32;
static const uint8_t NavSideNone = 0xFF;

enum NavPolygonType : uint8_t
{
    NavPolyGround = 0,
    NavPolyOffMeshLink = 1,
};

enum NavTileFlags : uint32_t
{
    NavTileHeightMesh = 1u << 0,
};

enum NavOffMeshLinkFlags : uint8_t
{
    NavOffMeshBidirectional = 1u << 0,
};

struct NavMeshSetup
{
    float origin[3];
    float tileWidth;
    float tileHeight;
    int32_t maxTiles;
    int32_t maxPolygons;
};

struct NavTileHeader
{
    uint32_t magic;
    uint32_t version;
    int32_t x;
    int32_t y;
    int32_t layer;
    uint32_t userValue;
    int32_t polygonCount;
    int32_t vertexCount;
    int32_t maxLinkCount;
    int32_t detailMeshCount;
    int32_t detailVertexCount;
    int32_t detailTriangleCount;
    int32_t boundsNodeCount;
    int32_t offMeshLinkCount;
    int32_t offMeshBase;
    uint32_t flags;
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    float boundsMin[3];
    float boundsMax[3];
    float boundsQuantization;
};

struct NavPolygon
{
    uint32_t firstLink;
    uint16_t vertices[NavMaxPolygonVertices];
    uint16_t neighbours[NavMaxPolygonVertices];
    uint32_t flags;
    uint8_t vertexCount;
    uint8_t areaAndType;
    uint8_t padding[2];

    uint8_t GetArea() const { return areaAndType & 0x3F; }
    uint8_t GetType() const { return areaAndType >> 6; }
    void SetArea(uint8_t area) { areaAndType = (uint8_t)((areaAndType & 0xC0) | (area & 0x3F)); }
    void SetType(uint8_t type) { areaAndType = (uint8_t)((areaAndType & 0x3F) | (type << 6)); }
};

struct NavPolygonLink
{
    NavPolyRef reference;
    uint32_t next;
    uint8_t edge;
    uint8_t side;
    uint8_t portalStart;
    uint8_t portalEnd;
};

struct NavDetailMesh
{
    uint32_t vertexBase;
    uint32_t triangleBase;
    uint16_t vertexCount;
    uint16_t triangleCount;
};

// Corners below the polygon's vertex count name polygon vertices, the rest detail vertices.
struct NavDetailTriangle
{
    uint16_t corners[3];
    uint16_t extra;
};

// index >= 0: leaf, the polygon index; index < 0: inner node, -index nodes in its subtree.
struct NavBoundsNode
{
    uint16_t boundsMin[3];
    uint16_t boundsMax[3];
    int32_t index;
};

struct NavBakedOffMeshLink
{
    float start[3];
    float end[3];
    float radius;
    float costOverride; // -1: the area cost applies
    uint16_t polygon;
    uint8_t flags;
    uint8_t side; // side of the end point, NavSideNone inside this tile
    uint32_t userValue;
};

static_assert(sizeof(NavMeshSetup) == 28, "setup block");
static_assert(sizeof(NavTileHeader) == 104, "tile header");
static_assert(sizeof(NavPolygon) == 36, "polygon record");
static_assert(sizeof(NavPolygonLink) == 12, "link record");
static_assert(sizeof(NavDetailMesh) == 12, "detail mesh record");
static_assert(sizeof(NavDetailTriangle) == 8, "detail triangle record");
static_assert(sizeof(NavBoundsNode) == 16, "bounds node record");
static_assert(sizeof(NavBakedOffMeshLink) == 40, "off-mesh link record");

static const size_t NavMeshSetHeaderSize = 40;
static const size_t NavMeshSetEntryHeaderSize = 8;

// Byte offsets of the eight sections of a tile block, from its header counts.
struct NavTileSections
{
    uint64_t vertices;
    uint64_t polygons;
    uint64_t links;
    uint64_t detailMeshes;
    uint64_t detailVertices;
    uint64_t detailTriangles;
    uint64_t boundsNodes;
    uint64_t offMeshLinks;
    uint64_t totalSize;
};

// False when a count is negative. Sizes are 64-bit so that no count can wrap them.
bool ComputeNavTileSections(const NavTileHeader& header, NavTileSections* sections);

// Every check a tile block needs before the mesh links it in place: magic, version, the
// sections inside dataSize, and every stored index and count inside its section. The block
// must be 4-byte aligned. Fails with NavWrongMagic, NavWrongVersion or NavInvalidParam.
NavStatus ValidateNavTileData(const void* data, size_t dataSize);

// One entry of a tile-set container, pointing into the blob.
struct NavMeshTileSetEntry
{
    NavPolyRef reference;
    int32_t dataSize;
    const uint8_t* data; // unaligned; copy before linking
};

// Walks a container. Open checks magic, version, the tile count, the setup (when there are
// tiles) and that every entry lies inside the blob; the tile data itself is checked when added
// (ValidateNavTileData). The blob must outlive the reader.
class NavMeshTileSetReader
{
public:
    NavStatus Open(const void* blob, size_t blobSize);

    int32_t GetTileCount() const { return m_TileCount; }
    const NavMeshSetup& GetSetup() const { return m_Setup; }
    // Entry i of an opened container; false outside 0..count-1. Reference or size 0 = empty slot.
    bool GetEntry(int32_t index, NavMeshTileSetEntry* entry) const;

private:
    // No allocation: entries are found by walking, from a cursor kept for in-order access.
    const uint8_t* m_Blob = nullptr;
    mutable int32_t m_CursorIndex = 0;
    mutable size_t m_CursorOffset = 0;
    int32_t m_TileCount = 0;
    NavMeshSetup m_Setup = {};
};

// The reference bits a setup gives (log2 of the next power of two of each maximum) and the
// salt bits left; shifts by 32 or more give 0.
struct NavRefBits
{
    uint32_t saltBits;
    uint32_t tileBits;
    uint32_t polygonBits;
};
NavRefBits ComputeNavRefBits(int32_t maxTiles, int32_t maxPolygons);
NavPolyRef EncodeNavPolyRef(const NavRefBits& bits, uint32_t salt, uint32_t slot, uint32_t polygon);
