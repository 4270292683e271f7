#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-navmesh.h"
#include "Runtime/Navigation/NavMeshCarving.h"

namespace navcarvingtiletest
{
using namespace navmeshtest;

Quaternionf YawDegrees(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
}

Quaternionf PitchDegrees(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half));
}

CarveObstacleShape Shape(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale,
                         const Vector3f& halfSize)
{
    CarveShape shape;
    shape.matrix.SetTRS(position, rotation, scale);
    shape.halfSize = halfSize;
    CarveObstacleShape out;
    out.matrix = shape.matrix;
    out.halfSize = halfSize;
    out.bounds = NavMeshCarving::ShapeBounds(shape);
    return out;
}

float SignedDistance(const Vector4f& plane, const Vector3f& p) { return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w; }

bool InsideHull(const CarveHull& hull, const Vector3f& p)
{
    for (int i = 0; i < hull.planeCount; ++i)
        if (SignedDistance(hull.planes[i], p) > 0.0f)
            return false;
    return true;
}

// One 8 x 8 m tile of four 4 x 4 squares, agent radius 0.5, height 2.
struct Fixture
{
    NavMeshSetup setup = MeshSetup(4, 256, 8.0f);
    std::vector<uint8_t> set;
    MeshPtr mesh;

    Fixture()
    {
        NavTileWriterTile tile = Grid(setup, 0, 0, 2, 2);
        tile.walkableRadius = 0.5f;
        tile.walkableHeight = 2.0f;
        set = WriteSet(setup, {tile});
        mesh = Load(set);
    }
    const dtMeshTile* Tile() const { return mesh->tileAt(0); }
};

NavPolyRef Nearest(const dtNavMeshQuery& query, const Vector3f& p, float* out)
{
    const float centre[3] = {p.x, p.y, p.z};
    const float extents[3] = {0.05f, 1.0f, 0.05f};
    dtQueryFilter filter;
    NavPolyRef ref = 0;
    query.findNearestPoly(centre, extents, &filter, &ref, out);
    return ref;
}

void* NoMemory(size_t) { return nullptr; }

// An axis-aligned obstacle gets its six box planes; one turned about y also the world x and z planes of
// its bounds; one turned about x the y and z ones; a zero axis gives no hull at all.
TEST(NavCarvingTile, HullPlanesByObstacleAxes)
{
    struct Case
    {
        const char* name;
        Quaternionf rotation;
        Vector3f scale;
        bool built;
        int planes;
    } cases[] = {
        {"axis-aligned", Quaternionf(), Vector3f(1, 1, 1), true, 6},
        {"scaled", Quaternionf(), Vector3f(2, 1, 3), true, 6},
        {"45 about y", YawDegrees(45), Vector3f(1, 1, 1), true, 10},
        {"5 about y", YawDegrees(5), Vector3f(1, 1, 1), true, 6},
        {"45 about x", PitchDegrees(45), Vector3f(1, 1, 1), true, 10},
        {"45 about x then y", YawDegrees(45) * PitchDegrees(45), Vector3f(1, 1, 1), true, 12},
        {"zero x", Quaternionf(), Vector3f(0, 1, 1), false, 0},
        {"zero y", YawDegrees(30), Vector3f(1, 0, 1), false, 0},
        {"NaN x", Quaternionf(), Vector3f(std::nanf(""), 1, 1), false, 0},
    };
    const Vector3f centre(4, 0, 4);
    for (const Case& c : cases)
    {
        const CarveObstacleShape s = Shape(Vector3f(5, 0.5f, 3), c.rotation, c.scale, Vector3f(0.5f, 0.5f, 0.5f));
        CarveHull hull;
        EXPECT_EQ(c.built, NavMeshCarving::BuildHull(s.matrix, s.halfSize, s.bounds, centre, 0.5f, 2.0f, hull))
            << c.name;
        EXPECT_EQ(c.planes, hull.planeCount) << c.name;
    }
}

// The box's slabs are widened by the radius across and by the height downward only.
TEST(NavCarvingTile, HullIsWidenedByRadiusAcrossAndHeightDown)
{
    const CarveObstacleShape s = Shape(Vector3f(5, 1, 3), Quaternionf(), Vector3f(1, 1, 1), Vector3f(0.5f, 1, 0.5f));
    const Vector3f centre(4, 0, 4);
    CarveHull hull;
    ASSERT_TRUE(NavMeshCarving::BuildHull(s.matrix, s.halfSize, s.bounds, centre, 0.5f, 2.0f, hull));
    // Relative to the centre the box is x 0.5..1.5, y 0..2, z -1.5..-0.5; widened x 0..2, y -2..2, z -2..0.
    struct Case
    {
        Vector3f point;
        bool inside;
    } cases[] = {
        {Vector3f(1.0f, 1.0f, -1.0f), true},   {Vector3f(0.01f, 0.0f, -1.0f), true},
        {Vector3f(-0.01f, 0.0f, -1.0f), false}, {Vector3f(1.99f, 0.0f, -1.99f), true},
        {Vector3f(2.01f, 0.0f, -1.0f), false},  {Vector3f(1.0f, -1.99f, -1.0f), true},
        {Vector3f(1.0f, -2.01f, -1.0f), false}, {Vector3f(1.0f, 2.01f, -1.0f), false},
        {Vector3f(1.0f, 0.0f, 0.01f), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, InsideHull(hull, c.point)) << c.point.x << " " << c.point.y << " " << c.point.z;
}

// Records are ordered by position x, then z, then y; equal positions put the larger box first.
TEST(NavCarvingTile, ObstaclesAreOrderedByPosition)
{
    auto shape = [](float x, float y, float z, float half) {
        CarveShape s;
        s.matrix.SetTranslate(Vector3f(x, y, z));
        s.halfSize = Vector3f(half, half, half);
        return s;
    };
    struct Case
    {
        CarveShape a, b;
        bool aFirst;
    } cases[] = {
        {shape(1, 9, 9, 1), shape(2, 0, 0, 1), true},   {shape(2, 0, 0, 1), shape(1, 9, 9, 1), false},
        {shape(1, 9, 1, 1), shape(1, 0, 2, 1), true},   {shape(1, 2, 1, 1), shape(1, 1, 1, 1), false},
        {shape(1, 1, 1, 2), shape(1, 1, 1, 1), true},   {shape(1, 1, 1, 1), shape(1, 1, 1, 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.aFirst, NavMeshCarving::OrderShapes(c.a, c.b));
}

// Carving one obstacle into a tile: the mesh takes the new tile under the same reference, the
// obstacle's widened footprint is off the mesh, and a path crosses the tile around it.
TEST(NavCarvingTile, CarvedTileLeavesAHoleToWalkAround)
{
    Fixture f;
    ASSERT_NE(nullptr, f.Tile()->header);
    const NavPolyRef before = f.mesh->tileRef(f.Tile());
    const CarveObstacleShape s = Shape(Vector3f(4, 0.5f, 4), YawDegrees(30), Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    ASSERT_TRUE(NavMeshCarving::CarveTile(*f.mesh, f.Tile(), &s, 1));
    ASSERT_NE(nullptr, f.Tile()->header);
    EXPECT_EQ(before, f.mesh->tileRef(f.Tile()));
    EXPECT_GT(f.Tile()->header->polygonCount, 4);

    dtNavMeshQuery query;
    ASSERT_TRUE(NavStatusSucceeded(query.initialise(f.mesh.get(), 256)));
    float at[3];
    EXPECT_EQ(0u, Nearest(query, Vector3f(4, 0, 4), at));
    EXPECT_EQ(0u, Nearest(query, Vector3f(5.3f, 0, 4), at)); // within radius 0.5 of the box's corner reach
    EXPECT_NE(0u, Nearest(query, Vector3f(6.5f, 0, 4), at));

    const float start[3] = {1, 0, 4};
    const float end[3] = {7, 0, 4};
    const NavPolyRef startRef = Nearest(query, Vector3f(1, 0, 4), at);
    const NavPolyRef endRef = Nearest(query, Vector3f(7, 0, 4), at);
    ASSERT_NE(0u, startRef);
    ASSERT_NE(0u, endRef);
    dtQueryFilter filter;
    ASSERT_FALSE(NavStatusFailed(query.beginPathSearch(startRef, endRef, start, end, &filter)));
    int done = 0;
    query.continuePathSearch(1000, &done);
    NavPolyRef path[64];
    int count = 0;
    const NavStatus status = query.finishPathSearch(path, &count, 64);
    ASSERT_TRUE(NavStatusSucceeded(status));
    EXPECT_FALSE(NavStatusDetail(status, NavPartialResult));
    EXPECT_EQ(endRef, path[count - 1]);
    float points[3 * 16];
    unsigned char flags[16];
    NavPolyRef refs[16];
    int pointCount = 0;
    query.straightPath(start, end, path, count, points, flags, refs, &pointCount, 16);
    ASSERT_GE(pointCount, 3); // it bends round the hole
    float length = 0.0f;
    for (int i = 0; i + 1 < pointCount; ++i)
    {
        const Vector3f a(points[i * 3], points[i * 3 + 1], points[i * 3 + 2]);
        const Vector3f b(points[i * 3 + 3], points[i * 3 + 4], points[i * 3 + 5]);
        length += Magnitude(b - a);
        // Corners and the middle of every leg stay on the mesh.
        EXPECT_NE(0u, Nearest(query, b, at)) << i;
        EXPECT_NE(0u, Nearest(query, (a + b) * 0.5f, at)) << i;
    }
    EXPECT_GT(length, 6.5f);
}

// The new data is built before the old tile goes: without memory the restored tile stays.
TEST(NavCarvingTile, WithoutMemoryTheRestoredTileStays)
{
    Fixture f;
    ASSERT_TRUE(NavStatusSucceeded(RestoreNavMeshTile(f.mesh.get(), f.set.data(), f.set.size(), 0)));
    const NavPolyRef before = f.mesh->tileRef(f.Tile());
    const int polygons = f.Tile()->header->polygonCount;
    const CarveObstacleShape s = Shape(Vector3f(4, 0.5f, 4), Quaternionf(), Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    EXPECT_FALSE(NavMeshCarving::CarveTile(*f.mesh, f.Tile(), &s, 1, &NoMemory));
    ASSERT_NE(nullptr, f.Tile()->header);
    EXPECT_EQ(before, f.mesh->tileRef(f.Tile()));
    EXPECT_EQ(polygons, f.Tile()->header->polygonCount);
}

// Nothing to cut leaves the restored tile in place: no obstacles, an obstacle elsewhere, a degenerate one.
TEST(NavCarvingTile, NothingCutLeavesTheTile)
{
    const CarveObstacleShape away = Shape(Vector3f(40, 0.5f, 40), Quaternionf(), Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    const CarveObstacleShape flat = Shape(Vector3f(4, 0.5f, 4), Quaternionf(), Vector3f(1, 0, 1), Vector3f(1, 1, 1));
    const CarveObstacleShape* cases[] = {nullptr, &away, &flat};
    for (const CarveObstacleShape* c : cases)
    {
        Fixture f;
        const unsigned char* data = f.Tile()->data;
        EXPECT_FALSE(NavMeshCarving::CarveTile(*f.mesh, f.Tile(), c, c ? 1 : 0));
        EXPECT_EQ(data, f.Tile()->data);
        EXPECT_EQ(4, f.Tile()->header->polygonCount);
    }
}

// A carve whose pieces pass the polygon bits of the mesh's setup is not added: the restored tile
// keeps its slot instead of leaving it empty.
TEST(NavCarvingTile, PiecesPastThePolygonBitsKeepTheRestoredTile)
{
    const NavMeshSetup setup = MeshSetup(4, 16, 8.0f);
    const std::vector<uint8_t> bytes = WriteSet(setup, {Grid(setup, 0, 0, 4, 4)});
    MeshPtr mesh = Load(bytes);
    ASSERT_NE(nullptr, mesh->tileAt(0)->header);
    const unsigned char* data = mesh->tileAt(0)->data;
    const CarveObstacleShape s = Shape(Vector3f(4, 0.5f, 4), YawDegrees(30), Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    EXPECT_FALSE(NavMeshCarving::CarveTile(*mesh, mesh->tileAt(0), &s, 1));
    ASSERT_NE(nullptr, mesh->tileAt(0)->header);
    EXPECT_EQ(data, mesh->tileAt(0)->data);
    EXPECT_EQ(16, mesh->tileAt(0)->header->polygonCount);
}

// A carved tile keeps its three baked links: same ends, anchored again on the new polygons.
TEST(NavCarvingTile, ACarvedTileKeepsItsBakedLinks)
{
    const NavMeshSetup setup = MeshSetup(4, 256, 8.0f);
    NavTileWriterTile tile = Grid(setup, 0, 0, 2, 2);
    const Vector3f ends[3][2] = {{Vector3f(1, 0, 1), Vector3f(7, 0, 7)},
                                 {Vector3f(1, 0, 7), Vector3f(7, 0, 1)},
                                 {Vector3f(0.5f, 0, 4), Vector3f(7.5f, 0, 4)}};
    for (const auto& e : ends)
    {
        tile.offMeshLinks.emplace_back();
        tile.offMeshLinks.back().start = e[0];
        tile.offMeshLinks.back().end = e[1];
    }
    const std::vector<uint8_t> bytes = WriteSet(setup, {tile});
    MeshPtr mesh = Load(bytes);
    ASSERT_NE(nullptr, mesh->tileAt(0)->header);
    const CarveObstacleShape s = Shape(Vector3f(4, 0.5f, 4), YawDegrees(20), Vector3f(1, 1, 1), Vector3f(0.8f, 1, 0.8f));
    ASSERT_TRUE(NavMeshCarving::CarveTile(*mesh, mesh->tileAt(0), &s, 1));
    const dtMeshTile* carved = mesh->tileAt(0);
    ASSERT_EQ(3, carved->header->offMeshLinkCount);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const NavBakedOffMeshLink& link = carved->offMeshLinks[i];
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(ends[i][0][k], link.start[k]);
            EXPECT_EQ(ends[i][1][k], link.end[k]);
        }
        EXPECT_EQ(carved->header->offMeshBase + i, link.polygon);
        const NavPolyRef ref = mesh->bakedLinkRef(0, i);
        ASSERT_NE(0u, ref);
        float start[3], end[3];
        const NavPolygon* poly = &carved->polys[link.polygon];
        // Reached from the ground polygon under its start.
        dtNavMeshQuery query;
        ASSERT_TRUE(NavStatusSucceeded(query.initialise(mesh.get(), 0)));
        float at[3];
        const NavPolyRef ground = Nearest(query, ends[i][0], at);
        ASSERT_NE(0u, ground);
        EXPECT_TRUE(mesh->polygonReachesLink(ground, ref));
        EXPECT_TRUE(NavStatusSucceeded(mesh->offMeshLinkEnds(ground, ref, start, end)));
        EXPECT_EQ(NavPolyOffMeshLink, poly->GetType());
    }
}
} // namespace navcarvingtiletest
