/*
 * Assembles a navigation tile byte by byte, without the tile writer, and wraps it in a mesh with a
 * query. A test fills a TileDesc, by hand or through AddGrid, and passes it to Mesh, which calls
 * BuildTile, adds the block to a new mesh and creates the query. BuildTile fills in the header
 * counts first, since the section offsets are computed from them, and then copies each record to
 * its place. Ground polygons come before link polygons, and that order fixes every polygon index.
 */
#pragma once
// Small hand-made tiles for the query tests: vertices and convex polygons in the
// mesh's winding, neighbour codes found from shared edges, a detail fan per
// ground polygon, no bounds tree, baked off-mesh links last.

#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace navquery_test
{
struct Poly
{
    // Indices of whole vertices, not of floats, in TileDesc::verts. At least three are needed, as
    // the detail fan has size - 2 triangles.
    std::vector<uint16_t> verts;
    uint8_t area = 0;
    uint32_t flags = 1;
};

struct Link
{
    float start[3];
    float end[3];
    float radius = 0.5f;
    float costOverride = -1.0f;
    uint8_t area = 0;
    uint32_t flags = 1;
    bool bidirectional = true;
};

struct TileDesc
{
    int x = 0, y = 0;
    float tileSize = 16.0f;
    std::vector<float> verts; // x, y, z
    std::vector<Poly> polys;
    std::vector<Link> links;
    uint32_t tileFlags = 0;
};

template <typename T>
void Put(std::vector<uint32_t>& out, size_t byteOffset, const T& value)
{
    // Copies bytes instead of writing through a cast pointer. There is no range check, so the
    // vector must already have its full size.
    std::memcpy(reinterpret_cast<unsigned char*>(out.data()) + byteOffset, &value, sizeof(T));
}

// Words, so that the block is 4-byte aligned.
inline std::vector<uint32_t> BuildTile(const TileDesc& d)
{
    // Each link adds its two end points after the ground vertices: 4 ground vertices and 1 link
    // make 6, with the link's ends at 4 and 5.
    const int nv = int(d.verts.size() / 3) + int(d.links.size()) * 2;
    const int ng = int(d.polys.size());
    const int np = ng + int(d.links.size());
    NavTileHeader h = {};
    h.magic = NavTileMagic;
    h.version = NavTileVersion;
    h.x = d.x;
    h.y = d.y;
    h.polygonCount = np;
    h.vertexCount = nv;
    h.maxLinkCount = np * 8 + 8;
    // One detail mesh per polygon, links included, so both arrays share an index. A link's entry
    // stays zeroed and has no triangles.
    h.detailMeshCount = np;
    int tris = 0;
    for (const Poly& p : d.polys)
        tris += int(p.verts.size()) - 2;
    h.detailTriangleCount = tris;
    h.offMeshLinkCount = int(d.links.size());
    h.offMeshBase = ng;
    h.flags = d.tileFlags;
    h.walkableHeight = 2.0f;
    h.walkableRadius = 0.5f;
    h.walkableClimb = 0.5f;
    h.boundsMin[0] = d.x * d.tileSize;
    h.boundsMin[1] = -10.0f;
    h.boundsMin[2] = d.y * d.tileSize;
    h.boundsMax[0] = (d.x + 1) * d.tileSize;
    h.boundsMax[1] = 10.0f;
    h.boundsMax[2] = (d.y + 1) * d.tileSize;
    h.boundsQuantization = 1.0f;

    NavTileSections s;
    ComputeNavTileSections(h, &s);
    // Rounds up to whole words, so a total of 10 bytes would take 3 words. The zero fill covers
    // whatever is not written below.
    std::vector<uint32_t> out((size_t(s.totalSize) + 3) / 4, 0u);
    Put(out, 0, h);
    for (size_t i = 0; i < d.verts.size(); ++i)
        Put(out, size_t(s.vertices) + i * 4, d.verts[i]);
    const int groundVerts = int(d.verts.size() / 3);
    for (size_t i = 0; i < d.links.size(); ++i)
    {
        Put(out, size_t(s.vertices) + size_t(groundVerts + 2 * i) * 12, d.links[i].start);
        Put(out, size_t(s.vertices) + size_t(groundVerts + 2 * i + 1) * 12, d.links[i].end);
    }
    int triBase = 0;
    for (int i = 0; i < np; ++i)
    {
        NavPolygon p = {};
        p.firstLink = NavNoLink;
        NavDetailMesh dm = {};
        if (i < ng)
        {
            const Poly& src = d.polys[size_t(i)];
            const int n = int(src.verts.size());
            p.vertexCount = uint8_t(n);
            p.flags = src.flags;
            p.SetArea(src.area);
            p.SetType(NavPolyGround);
            for (int k = 0; k < n; ++k)
            {
                p.vertices[k] = src.verts[size_t(k)];
                const uint16_t a = src.verts[size_t(k)], b = src.verts[size_t((k + 1) % n)];
                for (int j = 0; j < ng; ++j)
                {
                    if (j == i)
                        continue;
                    const std::vector<uint16_t>& o = d.polys[size_t(j)].verts;
                    // Neighbours run along a shared edge in opposite directions, so a to b here
                    // must be b to a there. The code is the index plus one, which leaves 0 for an
                    // open edge. For two squares 0, 3, 4, 1 and 1, 4, 5, 2, edge 2 of the first
                    // gets code 2 and edge 0 of the second gets code 1.
                    for (size_t m = 0; m < o.size(); ++m)
                        if (o[m] == b && o[(m + 1) % o.size()] == a)
                            p.neighbours[k] = uint16_t(j + 1);
                }
            }
            dm.triangleBase = uint32_t(triBase);
            dm.triangleCount = uint16_t(n - 2);
            for (int k = 2; k < n; ++k)
            {
                // A fan around corner 0: a square gives 0, 1, 2 and 0, 2, 3.
                NavDetailTriangle t = {{0, uint16_t(k - 1), uint16_t(k)}, 0};
                Put(out, size_t(s.detailTriangles) + size_t(triBase++) * 8, t);
            }
        }
        else
        {
            const Link& l = d.links[size_t(i - ng)];
            p.vertexCount = 2;
            p.vertices[0] = uint16_t(groundVerts + 2 * (i - ng));
            p.vertices[1] = uint16_t(groundVerts + 2 * (i - ng) + 1);
            p.flags = l.flags;
            p.SetArea(l.area);
            p.SetType(NavPolyOffMeshLink);
            NavBakedOffMeshLink b = {};
            std::memcpy(b.start, l.start, sizeof(b.start));
            std::memcpy(b.end, l.end, sizeof(b.end));
            b.radius = l.radius;
            b.costOverride = l.costOverride;
            // The index in the whole polygon array, so link 0 after 5 ground polygons stores 5.
            b.polygon = uint16_t(i);
            b.flags = l.bidirectional ? NavOffMeshBidirectional : 0;
            b.side = NavSideNone;
            Put(out, size_t(s.offMeshLinks) + size_t(i - ng) * 40, b);
        }
        Put(out, size_t(s.polygons) + size_t(i) * 36, p);
        Put(out, size_t(s.detailMeshes) + size_t(i) * 12, dm);
    }
    return out;
}

// cols x rows unit squares from (x0, z0); cells in `blocked` (index r * cols + c) left out.
// Returns the polygon index of every cell (-1 when blocked).
inline std::vector<int> AddGrid(TileDesc& d, int cols, int rows, float x0 = 0.0f, float z0 = 0.0f,
                                const std::vector<int>& blocked = {})
{
    // Lets several grids go into one tile. Each brings its own vertices, and neighbours are
    // matched by vertex index, so two grids that touch stay unconnected.
    const uint16_t base = uint16_t(d.verts.size() / 3);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
        {
            d.verts.push_back(x0 + float(c));
            d.verts.push_back(0.0f);
            d.verts.push_back(z0 + float(r));
        }
    auto v = [&](int c, int r) { return uint16_t(base + r * (cols + 1) + c); };
    std::vector<int> index(size_t(cols * rows), -1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            // A blocked cell keeps its vertices but gets no polygon, so later polygon indices move
            // down; use the returned index to find a cell's polygon.
            if (std::find(blocked.begin(), blocked.end(), r * cols + c) != blocked.end())
                continue;
            Poly p;
            p.verts = {v(c, r), v(c, r + 1), v(c + 1, r + 1), v(c + 1, r)};
            index[size_t(r * cols + c)] = int(d.polys.size());
            d.polys.push_back(p);
        }
    return index;
}

// One mesh of one tile, and a query over it.
struct Mesh
{
    // Members are destroyed after the destructor body, so these bytes outlive the mesh that was
    // given a pointer to them.
    std::vector<uint32_t> block;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    NavPolyRef tileRef = 0;

    explicit Mesh(const TileDesc& d, int maxNodes = 256)
    {
        block = BuildTile(d);
        mesh = allocateNavMesh();
        NavMeshSetup setup = {};
        setup.tileWidth = d.tileSize;
        setup.tileHeight = d.tileSize;
        setup.maxTiles = 16;
        setup.maxPolygons = 256;
        // If either step fails, query stays null; a test can check that before using it.
        if (NavStatusFailed(mesh->initialise(setup, 4)))
            return;
        if (NavStatusFailed(AddNavMeshTile(mesh, reinterpret_cast<unsigned char*>(block.data()),
                                           int(block.size() * 4), 0, 0, &tileRef)))
            return;
        query = allocateNavMeshQuery(mesh, maxNodes);
    }
    ~Mesh()
    {
        freeNavMeshQuery(query);
        freeNavMesh(mesh);
    }
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // The polygon index fills the low bits of the tile's reference. Link i is at the ground
    // polygon count plus i.
    NavPolyRef ref(int poly) const { return tileRef | NavPolyRef(poly); }
};
} // namespace navquery_test
