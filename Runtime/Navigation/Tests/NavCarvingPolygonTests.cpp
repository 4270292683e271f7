#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-navmesh.h"
#include "Runtime/Navigation/NavMeshPolygonCarving.h"

namespace navcarvingpolygontest
{
using namespace navmeshtest;

// An axis-aligned box hull, relative to the tile centre.
CarveHull BoxHull(float x0, float x1, float y0, float y1, float z0, float z1)
{
    CarveHull hull;
    hull.planes[0] = Vector4f(-1, 0, 0, x0);
    hull.planes[1] = Vector4f(1, 0, 0, -x1);
    hull.planes[2] = Vector4f(0, -1, 0, y0);
    hull.planes[3] = Vector4f(0, 1, 0, -y1);
    hull.planes[4] = Vector4f(0, 0, -1, z0);
    hull.planes[5] = Vector4f(0, 0, 1, -z1);
    hull.planeCount = 6;
    return hull;
}

std::vector<Vector3f> Corners(const CarvePolygonSet& set, const CarvePolygon& p)
{
    std::vector<Vector3f> out;
    for (int k = 0; k < p.vertexCount; ++k)
        out.push_back(set.vertices[p.vertices[k]]);
    return out;
}

bool StrictlyConvex(const std::vector<Vector3f>& c)
{
    const size_t n = c.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& a = c[(i + n - 1) % n];
        const Vector3f& b = c[i];
        const Vector3f& d = c[(i + 1) % n];
        if (!((b.z - a.z) * (d.x - a.x) - (b.x - a.x) * (d.z - a.z) > 0.0f))
            return false;
    }
    return true;
}

bool Inside(const std::vector<Vector3f>& c, float x, float z)
{
    const size_t n = c.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& a = c[i];
        const Vector3f& b = c[(i + 1) % n];
        // Left of a -> b seen from above in this winding is a negative cross.
        if ((b.z - a.z) * (x - a.x) - (b.x - a.x) * (z - a.z) < 0.0f)
            return false;
    }
    return true;
}

struct OneTile
{
    NavMeshSetup setup = MeshSetup();
    std::vector<uint8_t> set;
    MeshPtr mesh;
    const dtMeshTile* tile = nullptr;
    Vector3f centre{2.0f, 0.0f, 2.0f};

    explicit OneTile(int cells)
    {
        set = WriteSet(setup, {Grid(setup, 0, 0, cells, cells)});
        mesh = Load(set);
        tile = mesh->tileAt(0);
    }
};

// Cutting a square out of the middle of a square polygon: convex pieces of at most six corners
// around the hole, corners shared by index (identical quantized positions), edges linked both ways.
TEST(NavCarvingPolygon, SquareHoleLeavesLinkedConvexPieces)
{
    struct Case
    {
        float x0, x1, z0, z1;
    } cases[] = {{-0.5f, 0.5f, -0.5f, 0.5f}, {-1.237f, 0.311f, -0.5f, 1.73f}, {-0.05f, 0.05f, -0.05f, 0.05f}};
    for (const Case& c : cases)
    {
        OneTile one(1);
        ASSERT_NE(nullptr, one.tile->header);
        CarvePolygonSet set;
        ASSERT_TRUE(set.CopyTile(one.tile, one.centre));
        const CarveHull hull = BoxHull(c.x0, c.x1, -1, 1, c.z0, c.z1);
        ASSERT_TRUE(set.CutHulls(&hull, 1));
        set.Clean();
        ASSERT_GE(set.polygons.size(), 2u);

        float measure = 0.0f;
        for (size_t i = 0; i < set.polygons.size(); ++i)
        {
            const CarvePolygon& p = set.polygons[i];
            const std::vector<Vector3f> corners = Corners(set, p);
            EXPECT_LE(p.vertexCount, 6);
            EXPECT_GE(p.vertexCount, 3);
            EXPECT_TRUE(StrictlyConvex(corners)) << i;
            EXPECT_EQ(1, p.carved);
            EXPECT_EQ(0, set.sourcePolygons[i]);
            EXPECT_FALSE(Inside(corners, (c.x0 + c.x1) * 0.5f, (c.z0 + c.z1) * 0.5f)) << i;
            measure += CarveWindingMeasure(corners.data(), int(corners.size()));
            for (const Vector3f& v : corners)
                EXPECT_EQ(v, QuantizeCarvePoint(v));
        }
        // Twice the area: the tile less the (quantized) hole.
        const float hole = (QuantizeCarveCoordinate(c.x1) - QuantizeCarveCoordinate(c.x0)) *
                           (QuantizeCarveCoordinate(c.z1) - QuantizeCarveCoordinate(c.z0));
        EXPECT_NEAR(2.0f * (16.0f - hole), measure, 1e-3f);

        // No two stored vertices at one place: shared corners are one index.
        for (size_t a = 0; a < set.vertices.size(); ++a)
            for (size_t b = a + 1; b < set.vertices.size(); ++b)
                EXPECT_FALSE(set.vertices[a] == set.vertices[b]);

        // Every edge is either linked both ways, on the tile's outline, or on the hole's outline.
        for (size_t i = 0; i < set.polygons.size(); ++i)
        {
            const CarvePolygon& p = set.polygons[i];
            for (int k = 0; k < p.vertexCount; ++k)
            {
                const Vector3f& a = set.vertices[p.vertices[k]];
                const Vector3f& b = set.vertices[p.vertices[(k + 1) % p.vertexCount]];
                const bool outline = (a.x == b.x && std::fabs(a.x) == 2.0f) || (a.z == b.z && std::fabs(a.z) == 2.0f);
                const float qx0 = QuantizeCarveCoordinate(c.x0), qx1 = QuantizeCarveCoordinate(c.x1);
                const float qz0 = QuantizeCarveCoordinate(c.z0), qz1 = QuantizeCarveCoordinate(c.z1);
                const bool hole = (a.x == b.x && (a.x == qx0 || a.x == qx1)) || (a.z == b.z && (a.z == qz0 || a.z == qz1));
                if (p.neighbours[k] == 0)
                {
                    EXPECT_TRUE(outline || hole) << i << " edge " << k;
                    continue;
                }
                const CarvePolygon& other = set.polygons[p.neighbours[k] - 1];
                bool back = false;
                for (int j = 0; j < other.vertexCount; ++j)
                    back = back || other.neighbours[j] == i + 1;
                EXPECT_TRUE(back) << i << " edge " << k;
            }
        }

        // The mesh takes the rebuilt tile.
        int size = 0;
        unsigned char* data = BuildCarvedTileData(&size, set, *one.tile, one.centre);
        ASSERT_NE(nullptr, data);
        const NavPolyRef reference = one.mesh->tileRef(one.tile);
        RemoveNavMeshTile(one.mesh.get(), reference, nullptr, nullptr);
        EXPECT_TRUE(NavStatusSucceeded(AddNavMeshTile(one.mesh.get(), data, size, NavTileOwnsData, reference, nullptr)));
    }
}

// A hull that misses a polygon leaves it as copied; one that covers it removes it without pieces.
TEST(NavCarvingPolygon, MissedPolygonsStayCoveredOnesGo)
{
    OneTile one(2); // four 2 x 2 squares
    ASSERT_NE(nullptr, one.tile->header);
    CarvePolygonSet set;
    ASSERT_TRUE(set.CopyTile(one.tile, one.centre));
    ASSERT_EQ(4u, set.polygons.size());

    const CarveHull away = BoxHull(5, 6, -1, 1, 5, 6);
    EXPECT_FALSE(set.CutHulls(&away, 1));
    ASSERT_EQ(4u, set.polygons.size());
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(0, set.polygons[i].carved);
        EXPECT_EQ(int32_t(i), set.sourcePolygons[i]);
    }

    // Covers the square at x, z in -2..0 whole; its neighbours only touch it.
    const CarveHull cover = BoxHull(-2.5f, 0.0f, -1, 1, -2.5f, 0.0f);
    EXPECT_TRUE(set.CutHulls(&cover, 1));
    set.Clean();
    float measure = 0.0f;
    for (size_t i = 0; i < set.polygons.size(); ++i)
    {
        const std::vector<Vector3f> corners = Corners(set, set.polygons[i]);
        EXPECT_FALSE(Inside(corners, -1.0f, -1.0f)) << i;
        EXPECT_NE(0, set.sourcePolygons[i]) << i;
        measure += CarveWindingMeasure(corners.data(), int(corners.size()));
    }
    EXPECT_NEAR(3 * 8.0f, measure, 1e-4f);

    // A tile of one square under a larger hull keeps nothing.
    OneTile single(1);
    CarvePolygonSet all;
    ASSERT_TRUE(all.CopyTile(single.tile, single.centre));
    const CarveHull over = BoxHull(-3, 3, -1, 1, -3, 3);
    EXPECT_TRUE(all.CutHulls(&over, 1));
    all.Clean();
    EXPECT_EQ(0u, all.polygons.size());
}

// The validity test drops slivers: the squared measure must pass 9.999999e-9 times the largest
// squared corner distance.
TEST(NavCarvingPolygon, SliversAreNotValid)
{
    struct Case
    {
        float height; // of a triangle on a base of 10
        bool valid;
    } cases[] = {{1.0f, true}, {1e-3f, true}, {1e-5f, false}, {0.0f, false}, {-1.0f, false}};
    for (const Case& c : cases)
    {
        // Measure = 10 * height; largest squared distance about 100.
        const Vector3f tri[3] = {Vector3f(0, 0, 0), Vector3f(5, 0, c.height), Vector3f(10, 0, 0)};
        EXPECT_EQ(c.valid, IsValidCarvePolygon(tri, 3)) << c.height;
    }
    const Vector3f two[2] = {Vector3f(0, 0, 0), Vector3f(1, 0, 1)};
    EXPECT_FALSE(IsValidCarvePolygon(two, 2));
}

TEST(NavCarvingPolygon, QuantizationRoundsToCentimetres)
{
    struct Case
    {
        float in, out;
    } cases[] = {{0.0f, 0.0f}, {0.126f, 0.13f}, {0.124f, 0.12f}, {-0.124f, -0.12f}, {-0.126f, -0.13f},
                 {-0.001f, 0.0f}, {1234.5678f, 1234.57f}, {1e30f, 21474835.2f}, {-1e30f, -21474835.2f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.out, QuantizeCarveCoordinate(c.in)) << c.in;
    EXPECT_EQ(0.0f, QuantizeCarveCoordinate(std::nanf("")));
}

TEST(NavCarvingPolygon, ClippingKeepsTheInnerSide)
{
    dynamic_array<Vector3f> square(kMemTempAlloc);
    square.push_back(Vector3f(0, 0, 0));
    square.push_back(Vector3f(0, 0, 2));
    square.push_back(Vector3f(2, 0, 2));
    square.push_back(Vector3f(2, 0, 0));
    struct Case
    {
        Vector4f plane;
        int count;
        float measure;
    } cases[] = {
        {Vector4f(1, 0, 0, -1), 4, 4.0f},  // x <= 1: half
        {Vector4f(1, 0, 0, -3), 4, 8.0f},  // everything
        {Vector4f(1, 0, 0, 1), 0, 0.0f},   // nothing
        {Vector4f(1, 0, 1, -1), 3, 1.0f},  // x + z <= 1: a corner triangle
        {Vector4f(1, 0, 0, 0), 2, 0.0f},   // x <= 0: the edge on the plane
    };
    dynamic_array<Vector3f> out(kMemTempAlloc);
    for (const Case& c : cases)
    {
        ClipPolygonByPlane(square, c.plane, out);
        EXPECT_EQ(size_t(c.count), out.size()) << c.plane.w;
        EXPECT_FLOAT_EQ(c.measure, CarveWindingMeasure(out.data(), int(out.size())));
    }
}

TEST(NavCarvingPolygon, MergeJoinsConvexNeighboursOnly)
{
    auto poly = [](std::initializer_list<Vector3f> corners) {
        CarveMergedPolygon p;
        for (const Vector3f& v : corners)
            p.corners[p.count++] = v;
        return p;
    };
    const Vector3f a(0, 0, 0), b(0, 0, 1), c(1, 0, 1), d(1, 0, 0), e(2, 0, 0.5f), f(0.5f, 0, 0.5f);
    struct Case
    {
        CarveMergedPolygon first, second;
        bool merged;
        int count;
    } cases[] = {
        {poly({a, b, c}), poly({a, c, d}), true, 4},          // a square
        {poly({a, b, c, d}), poly({d, c, e}), true, 5},       // square and a triangle beyond c-d
        {poly({a, b, f}), poly({a, f, d}), false, 3},         // a concave corner at f
        {poly({a, b, c}), poly({c, d, e}), false, 3},         // a shared corner, no shared edge
    };
    for (const Case& k : cases)
    {
        CarveMergedPolygon p = k.first;
        EXPECT_EQ(k.merged, MergeConvex(p, k.second));
        EXPECT_EQ(k.count, p.count);
    }
    // Past six corners nothing merges.
    CarveMergedPolygon hexagon = poly({Vector3f(0, 0, 0), Vector3f(-1, 0, 1), Vector3f(0, 0, 2), Vector3f(1, 0, 2),
                                       Vector3f(2, 0, 1), Vector3f(1, 0, 0)});
    EXPECT_FALSE(MergeConvex(hexagon, poly({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0.5f, 0, -1)})));
}

// A copy of a tile with links holds ground polygons only; a missing tile is refused.
TEST(NavCarvingPolygon, CopyTakesGroundPolygonsOnly)
{
    const NavMeshSetup setup = MeshSetup();
    NavTileWriterTile grid = Grid(setup, 0, 0, 2, 1);
    grid.offMeshLinks.resize(1);
    grid.offMeshLinks[0].start = Vector3f(0.5f, 0, 0.5f);
    grid.offMeshLinks[0].end = Vector3f(3.5f, 0, 3.5f);
    const std::vector<uint8_t> bytes = WriteSet(setup, {grid});
    MeshPtr mesh = Load(bytes);
    CarvePolygonSet set;
    ASSERT_TRUE(set.CopyTile(mesh->tileAt(0), Vector3f(2, 0, 2)));
    EXPECT_EQ(2u, set.polygons.size());
    EXPECT_EQ(size_t(mesh->tileAt(0)->header->vertexCount), set.vertices.size());
    EXPECT_EQ(Vector3f(-2, 0, -2), set.vertices[0]);
    EXPECT_FALSE(set.CopyTile(nullptr, Vector3f(0, 0, 0)));
    const dtMeshTile headerless = {};
    EXPECT_FALSE(set.CopyTile(&headerless, Vector3f(0, 0, 0)));
}

// Seeded turned boxes over a tile of four squares: the pieces stay convex and valid, cover the tile
// less the hull (within the centimetre rounding), and the mesh takes the rebuilt tile.
TEST(NavCarvingPolygon, TurnedBoxesKeepTheRestOfTheTile)
{
    uint32_t seed = 12345u;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE(round);
        OneTile one(2);
        CarvePolygonSet set;
        ASSERT_TRUE(set.CopyTile(one.tile, one.centre));
        // A box of half-sizes hx, hz turned by a about y, centred at (cx, cz).
        const float cx = next(-2.5f, 2.5f), cz = next(-2.5f, 2.5f);
        const float hx = next(0.05f, 1.5f), hz = next(0.05f, 1.5f), a = next(0.0f, 3.14159265f);
        const float c = std::cos(a), sn = std::sin(a);
        CarveHull hull;
        const Vector3f axes[2] = {Vector3f(c, 0, -sn), Vector3f(sn, 0, c)};
        const float halves[2] = {hx, hz};
        for (int k = 0; k < 2; ++k)
        {
            const Vector3f& n = axes[k];
            const float d = n.x * cx + n.z * cz;
            hull.planes[hull.planeCount++] = Vector4f(n.x, 0, n.z, -(d + halves[k]));
            hull.planes[hull.planeCount++] = Vector4f(-n.x, 0, -n.z, d - halves[k]);
        }
        hull.planes[hull.planeCount++] = Vector4f(0, 1, 0, -1);
        hull.planes[hull.planeCount++] = Vector4f(0, -1, 0, -1);

        // The part of the tile under the hull.
        dynamic_array<Vector3f> square(kMemTempAlloc), part(kMemTempAlloc), clipped(kMemTempAlloc);
        square.push_back(Vector3f(-2, 0, -2));
        square.push_back(Vector3f(-2, 0, 2));
        square.push_back(Vector3f(2, 0, 2));
        square.push_back(Vector3f(2, 0, -2));
        part = square;
        for (int p = 0; p < hull.planeCount && !part.empty(); ++p)
        {
            ClipPolygonByPlane(part, hull.planes[p], clipped);
            part.swap(clipped);
        }
        const float cut = part.size() >= 3 ? CarveWindingMeasure(part.data(), int(part.size())) : 0.0f;

        set.CutHulls(&hull, 1);
        set.Clean();
        float measure = 0.0f;
        for (size_t i = 0; i < set.polygons.size(); ++i)
        {
            const std::vector<Vector3f> corners = Corners(set, set.polygons[i]);
            EXPECT_LE(corners.size(), 6u);
            EXPECT_TRUE(IsValidCarvePolygon(corners.data(), int(corners.size()))) << i;
            EXPECT_TRUE(StrictlyConvex(corners)) << i;
            measure += CarveWindingMeasure(corners.data(), int(corners.size()));
        }
        // Rounding moves each hull corner by at most 0.005 along x and z.
        const float perimeter = 4.0f * (hx + hz) + 16.0f;
        EXPECT_NEAR(32.0f - cut, measure, 0.02f * perimeter) << cx << " " << cz << " " << hx << " " << hz << " " << a;

        int size = 0;
        unsigned char* data = BuildCarvedTileData(&size, set, *one.tile, one.centre);
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(NavSuccess, ValidateNavTileData(data, size_t(size)));
        NavFree(data);
    }
}
} // namespace navcarvingpolygontest
