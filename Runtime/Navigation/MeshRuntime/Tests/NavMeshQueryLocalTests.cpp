/*
 * Tests the queries that work near a known polygon: corner points along a corridor, wall rays,
 * cost rays, wall segments, sliding and the collection of nearby polygons. Each test describes a
 * small tile, builds a mesh and its query from it, and compares results with positions that can be
 * worked out from unit squares. Outputs are often filled with marker values first, to show whether
 * a call wrote them. The status is a set of bits, so a cut or partial result still carries success
 * and is told apart by the bit beside it.
 */
#include <gtest/gtest.h>

#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-navquery.h"

#include <cfloat>
#include <cmath>

using namespace navquery_test;

namespace navquery_local_tests
{
// What one straightPath call wrote: three floats for a point, and one flag byte and one reference
// beside them.
struct Corners
{
    NavStatus status;
    std::vector<float> points;
    std::vector<unsigned char> flags;
    std::vector<NavPolyRef> refs;
};

// Runs straightPath with room for max points and trims the arrays to the count it reports. The
// 0xEE fill makes a counted but unwritten flag or reference stand out. The call has to set count,
// since the resizes below cannot work with the starting -1.
Corners Straight(const Mesh& m, const float* a, const float* b, const std::vector<NavPolyRef>& path, int max = 16)
{
    Corners c;
    c.points.assign(size_t(max) * 3, 0.0f);
    c.flags.assign(size_t(max), 0xEE);
    c.refs.assign(size_t(max), 0xEEEEEEEEu);
    int count = -1;
    c.status = m.query->straightPath(a, b, path.data(), int(path.size()), c.points.data(), c.flags.data(),
                                     c.refs.data(), &count, max);
    c.points.resize(size_t(count) * 3);
    c.flags.resize(size_t(count));
    c.refs.resize(size_t(count));
    return c;
}
// Two squares, then a gap: a wall at x = 2.
TileDesc Strip3()
{
    TileDesc d;
    AddGrid(d, 3, 1, 0.0f, 0.0f, {2});
    return d;
}
} // namespace navquery_local_tests

using namespace navquery_local_tests;

TEST(NavMeshStraightPath, CornersOfSimpleCorridors)
{
    // An L: three squares along x, then two up z from the last.
    TileDesc d;
    // Cells 0, 1, 2, 5 and 8 stay open. Blocked cells get no polygon, so polygon numbers differ
    // from cell numbers and are looked up through cells.
    std::vector<int> cells = AddGrid(d, 3, 3, 0.0f, 0.0f, {3, 4, 6, 7});
    Mesh m(d);
    ASSERT_NE(nullptr, m.query);
    const float a[3] = {0.5f, 0, 0.5f}, inside[3] = {0.8f, 0, 0.2f};
    const float corner[3] = {2.5f, 0, 2.5f};

    Corners one = Straight(m, a, inside, {m.ref(cells[0])});
    EXPECT_EQ(NavSuccess, one.status);
    EXPECT_EQ((std::vector<unsigned char>{NavStraightStart, NavStraightEnd}), one.flags);
    // The end point carries reference 0, not the polygon it lies in.
    EXPECT_EQ((std::vector<NavPolyRef>{m.ref(cells[0]), 0}), one.refs);

    Corners same = Straight(m, a, a, {m.ref(cells[0])});
    // With start and end in the same place there is a single point, and it is flagged as the end.
    EXPECT_EQ((std::vector<unsigned char>{NavStraightEnd}), same.flags);

    // Around the inner corner (2, 1): one turn point there.
    const std::vector<NavPolyRef> bend = {m.ref(cells[0]), m.ref(cells[1]), m.ref(cells[2]), m.ref(cells[5]),
                                          m.ref(cells[8])};
    Corners turn = Straight(m, a, corner, bend);
    EXPECT_EQ(NavSuccess, turn.status);
    ASSERT_EQ(3u, turn.flags.size());
    // Indices 3 and 5 are x and z of the second point.
    EXPECT_EQ(2.0f, turn.points[3]);
    EXPECT_EQ(1.0f, turn.points[5]);
    EXPECT_EQ(0, turn.flags[1]);
    EXPECT_EQ(NavStraightEnd, turn.flags[2]);

    // A full point array ends the walk.
    Corners cut = Straight(m, a, corner, bend, 2);
    // The start and the turn fill the array, so the end is missing although success is set.
    EXPECT_EQ(NavSuccess | NavBufferTooSmall, cut.status);
    EXPECT_EQ(2u, cut.flags.size());

    // The second polygon has vanished: stop at the first polygon's nearest point to the end.
    const NavPolyRef stale = m.ref(cells[1]) + (1u << 14);
    Corners broken = Straight(m, a, corner, {m.ref(cells[0]), stale});
    EXPECT_EQ(NavSuccess | NavPartialResult, broken.status);
    ASSERT_EQ(2u, broken.flags.size());
    // No end flag, as the target was not reached. Within the first square, (1, 1) is nearest to
    // (2.5, 2.5).
    EXPECT_EQ(0, broken.flags[1]);
    EXPECT_EQ(1.0f, broken.points[3]);
    EXPECT_EQ(1.0f, broken.points[5]);

    // Starts at 5 to show that a refused call still sets the count to 0.
    int count = 5;
    float pts[6];
    const NavPolyRef none[] = {0};
    EXPECT_EQ(NavFailure | NavInvalidParam, m.query->straightPath(a, corner, none, 1, pts, nullptr, nullptr, &count, 2));
    EXPECT_EQ(0, count);
}

TEST(NavMeshStraightPath, MarksWhereALinkPolygonBegins)
{
    TileDesc d;
    AddGrid(d, 1, 1, 0.0f, 0.0f);
    AddGrid(d, 1, 1, 3.0f, 0.0f);
    d.links = {Link{{0.5f, 0, 0.5f}, {3.5f, 0, 0.5f}}};
    Mesh m(d);
    ASSERT_NE(nullptr, m.query);
    const float a[3] = {0.2f, 0, 0.2f}, b[3] = {3.8f, 0, 0.8f};
    // The two squares are polygons 0 and 1 and the link comes after them as 2, so the corridor
    // runs 0, 2, 1.
    Corners c = Straight(m, a, b, {m.ref(0), m.ref(2), m.ref(1)});
    EXPECT_EQ(NavSuccess, c.status);
    ASSERT_EQ(4u, c.flags.size());
    EXPECT_EQ(NavStraightOffMeshLink, c.flags[1]);
    EXPECT_EQ(m.ref(2), c.refs[1]);
    // Both link ends become points: walk to x = 0.5, cross to 3.5, then walk on to the target.
    EXPECT_EQ(0.5f, c.points[3]);
    EXPECT_EQ(3.5f, c.points[6]);
    EXPECT_EQ(NavStraightEnd, c.flags[3]);
}

TEST(NavMeshRayCast, EndsInsideOrAtAWallWithItsNormalAndHeight)
{
    TileDesc d;
    AddGrid(d, 3, 1, 0.0f, 0.0f, {2});
    // The strip has four vertices in a row, so 2 and 6 are the lower and upper ends of the line x
    // = 2.
    d.verts[2 * 3 + 1] = 0.0f; // (2, 0, 0)
    d.verts[6 * 3 + 1] = 1.0f; // (2, 1, 1): the wall edge climbs toward +z
    Mesh m(d);
    ASSERT_NE(nullptr, m.query);
    dtQueryFilter filter;
    float t = -1, hit[3] = {9, 9, 9}, normal[3];
    NavPolyRef path[4];
    int count = 0;

    const float a[3] = {0.5f, 0, 0.5f}, near[3] = {0.9f, 0, 0.4f};
    EXPECT_EQ(NavSuccess, m.query->castRay(m.ref(0), a, near, &filter, &t, hit, normal, path, &count, 4));
    // FLT_MAX means that the ray ended inside a polygon without meeting a wall.
    EXPECT_EQ(FLT_MAX, t);
    EXPECT_EQ(1, count);
    EXPECT_EQ(m.ref(0), path[0]);
    EXPECT_EQ(9.0f, hit[0]); // written only at a wall

    const float far[3] = {5.0f, 0, 0.5f};
    EXPECT_EQ(NavSuccess, m.query->castRay(m.ref(0), a, far, &filter, &t, hit, normal, path, &count, 4));
    // The ray is 4.5 long and meets the wall after 1.5.
    EXPECT_NEAR(1.5f / 4.5f, t, 1e-6f);
    EXPECT_EQ(2, count);
    EXPECT_NEAR(2.0f, hit[0], 1e-5f);
    EXPECT_NEAR(0.5f, hit[2], 1e-5f);
    // The height comes from the wall edge, half way between 0 and 1, and not from the ray, which
    // stays at 0.
    EXPECT_NEAR(0.5f, hit[1], 1e-5f);
    // The normal points back toward the start of the ray.
    EXPECT_NEAR(-1.0f, normal[0], 1e-6f);
    EXPECT_EQ(0.0f, normal[1]);
    EXPECT_NEAR(0.0f, normal[2], 1e-6f);

    // With room for one polygon the list is cut to the start polygon.
    EXPECT_EQ(NavSuccess | NavBufferTooSmall,
              m.query->castRay(m.ref(0), a, far, &filter, &t, hit, normal, path, &count, 1));
    EXPECT_EQ(1, count);
    filter.includeMask = 0; // the neighbour fails the filter: a wall at the first edge
    // The start polygon is not held against the filter here: the ray still begins and stops at x =
    // 1, after 0.5.
    EXPECT_EQ(NavSuccess, m.query->castRay(m.ref(0), a, far, &filter, &t, hit, normal, path, &count, 4));
    EXPECT_NEAR(0.5f / 4.5f, t, 1e-6f);
    EXPECT_EQ(NavFailure | NavInvalidParam,
              m.query->castRay(0, a, far, &filter, &t, hit, normal, path, &count, 4));
}

TEST(NavMeshRayCast, CostRayAddsEachAreaByItsShare)
{
    // Two 5 x 1 rectangles; the ray crosses into the second half way.
    TileDesc d;
    // Vertices 2 and 3 form the line x = 5, which both rectangles use as their common edge.
    d.verts = {0, 0, 0, 0, 0, 1, 5, 0, 1, 5, 0, 0, 10, 0, 1, 10, 0, 0};
    Poly first, second;
    first.verts = {0, 1, 2, 3};
    second.verts = {3, 2, 4, 5};
    second.area = 2;
    d.polys = {first, second};
    Mesh m(d);
    ASSERT_NE(nullptr, m.query);
    dtQueryFilter filter;
    filter.areaCost[2] = 3.0f;
    const float a[3] = {0, 0, 0.5f}, b[3] = {10, 0, 0.5f};
    float t = 0, cost = 0, normal[3] = {7, 7, 7}, height = -5;
    uint32_t flags = 99;
    EXPECT_EQ(NavSuccess, m.query->castCostRay(m.ref(0), a, b, &filter, &t, normal, &flags, &cost, &height));
    EXPECT_EQ(1.0f, t);
    // 5 m at cost 1 and 5 m at cost 3 give 5 + 15 = 20.
    EXPECT_NEAR(20.0f, cost, 1e-4f);
    // Flag value 1 means that the ray reached its end.
    EXPECT_EQ(1u, flags);
    // Without a wall the normal is cleared, not left at the 7 it held.
    EXPECT_EQ(0.0f, normal[0]);
    EXPECT_EQ(0.0f, height);

    // Out through the side: stopped at the wall, no flags.
    const float side[3] = {2, 0, 3};
    EXPECT_EQ(NavSuccess, m.query->castCostRay(m.ref(0), a, side, &filter, &t, normal, &flags, &cost, nullptr));
    // The ray climbs 2.5 in z and meets the side at z = 1 after 0.5, so t = 0.5 / 2.5.
    EXPECT_NEAR(0.2f, t, 1e-5f);
    EXPECT_EQ(0u, flags);
    EXPECT_NEAR(0.0f, normal[0], 1e-6f);
    // Either sign is accepted for the normal.
    EXPECT_NEAR(1.0f, std::fabs(normal[2]), 1e-6f);

    // A polygon the filter refuses costs without bound.
    filter.includeMask = 2;
    // Unlike castRay, the refusing filter does not stop this ray. It still reaches its end, so a
    // caller has to look at the cost as well as the flags.
    EXPECT_EQ(NavSuccess, m.query->castCostRay(m.ref(0), a, b, &filter, &t, nullptr, &flags, &cost, nullptr));
    EXPECT_EQ(FLT_MAX, cost);
    EXPECT_EQ(1u, flags);
}

TEST(NavMeshWallSegments, BorderPortalSplitsItsEdgeIntoPortalAndWalls)
{
    TileDesc a;
    a.tileSize = 1.0f;
    AddGrid(a, 1, 1);
    TileDesc b;
    b.tileSize = 1.0f;
    b.x = 1;
    // Touches A's edge x = 1 only from z = 0.25 to 0.75, so a quarter of that edge is left as wall
    // at each end.
    b.verts = {1, 0, 0.25f, 1, 0, 0.75f, 2, 0, 0.75f, 2, 0, 0.25f};
    Poly q;
    q.verts = {0, 1, 2, 3};
    b.polys = {q};
    Mesh m(std::vector<TileDesc>{a, b});
    ASSERT_NE(nullptr, m.query);
    const NavPolyRef far = m.tileRefs[1];
    // The border link's portal bytes, as the mesh made them.
    const dtMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    ASSERT_EQ(NavSuccess, m.mesh->resolveRef(m.ref(0), &tile, &poly));
    const NavPolygonLink* link = nullptr;
    // A polygon's links form a list of indices into the tile's link array, ended by NavNoLink.
    for (uint32_t k = poly->firstLink; k != NavNoLink; k = tile->links[k].next)
        if (tile->links[k].reference == far)
            link = &tile->links[k];
    ASSERT_NE(nullptr, link);
    // The portal is stored in bytes along the edge, and 0.25 * 255 = 63.75 has no exact byte. The
    // expected positions are therefore taken from the stored values.
    const float s0 = link->portalStart / 255.0f, s1 = link->portalEnd / 255.0f;

    dtQueryFilter filter;
    float seg[16 * 6];
    NavPolyRef refs[16];
    int count = 0;
    EXPECT_EQ(NavSuccess, m.query->collectWallSegments(m.ref(0), &filter, seg, refs, &count, 16));
    ASSERT_EQ(6, count); // three plain walls, then the portal and its two walls
    // The x = 1 edge runs from (1, 1) to (1, 0).
    struct Case { NavPolyRef ref; float z0, z1; };
    // The share s is measured from (1, 1) downward, hence z = 1 - s. The portal comes first, then
    // the walls before and after it.
    const Case cases[] = {{far, 1 - s0, 1 - s1}, {0, 1.0f, 1 - s0}, {0, 1 - s1, 0.0f}};
    for (int k = 0; k < 3; ++k)
    {
        // A segment is six floats, start then end, so 2 and 5 are the z values. The first three
        // segments are the plain walls.
        const float* sgm = &seg[(3 + k) * 6];
        EXPECT_EQ(cases[k].ref, refs[3 + k]) << k;
        EXPECT_NEAR(1.0f, sgm[0], 1e-6f);
        EXPECT_NEAR(cases[k].z0, sgm[2], 1e-6f) << k;
        EXPECT_NEAR(cases[k].z1, sgm[5], 1e-6f) << k;
    }
    // Without references the portal is left out; a short array keeps the first.
    EXPECT_EQ(NavSuccess, m.query->collectWallSegments(m.ref(0), &filter, seg, nullptr, &count, 16));
    // Three plain walls and the two beside the portal.
    EXPECT_EQ(5, count);
    EXPECT_EQ(NavSuccess | NavBufferTooSmall, m.query->collectWallSegments(m.ref(0), &filter, seg, refs, &count, 2));
    EXPECT_EQ(2, count);
    EXPECT_EQ(NavFailure | NavInvalidParam, m.query->collectWallSegments(0, &filter, seg, refs, &count, 16));
}

TEST(NavMeshWallSegments, IntervalsStayOrderedAndBounded)
{
    NavEdgeInterval ints[NavMaxEdgeIntervals];
    int count = 0;
    // The intervals go in out of order, and each insert has to place its own by start value.
    insertEdgeInterval(ints, &count, 85, 170, 7);
    // The pieces -1 to 0 and 255 to 256 lie just outside the byte range and close it at both ends,
    // so a gap before the first or after the last portal lies between two intervals.
    insertEdgeInterval(ints, &count, -1, 0, 0);
    insertEdgeInterval(ints, &count, 255, 256, 0);
    insertEdgeInterval(ints, &count, 10, 40, 8);
    ASSERT_EQ(4, count);
    const int starts[] = {-1, 10, 85, 255};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(starts[k], ints[k].start);
    // More than the array can take: once it is full, further intervals are dropped and the count
    // stays at the limit.
    for (int k = 0; k < 20; ++k)
        insertEdgeInterval(ints, &count, 0, 1, 1);
    EXPECT_EQ(NavMaxEdgeIntervals, count);
}

TEST(NavMeshRayCast, CostRayGivesUpAsAtAWallAfterItsPolygonBudget)
{
    TileDesc d;
    // Wide enough for all 300 unit squares to lie in one tile, so no border is crossed.
    d.tileSize = 512.0f;
    AddGrid(d, 300, 1);
    Mesh m(d);
    ASSERT_NE(nullptr, m.query);
    dtQueryFilter filter;
    struct Case { float endX; bool reaches; };
    // Reaching x = 250.5 takes 251 squares, within the budget of 256; x = 299.5 would take all
    // 300.
    const Case cases[] = {{250.5f, true}, {299.5f, false}};
    for (const Case& c : cases)
    {
        const float a[3] = {0.5f, 0, 0.5f}, b[3] = {c.endX, 0, 0.5f};
        float t = 0, cost = 0;
        uint32_t flags = 0;
        EXPECT_EQ(NavSuccess, m.query->castCostRay(m.ref(0), a, b, &filter, &t, nullptr, &flags, &cost, nullptr));
        EXPECT_EQ(c.reaches, t == 1.0f) << c.endX;
        // Running out of budget looks the same to the caller as hitting a wall: t below 1 and no
        // flag.
        EXPECT_EQ(c.reaches ? 1u : 0u, flags) << c.endX;
        if (!c.reaches)
        {
            EXPECT_NEAR(255.5f, cost, 1e-2f); // 256 polygons walked, the last one left at x = 256
        }
    }
}

TEST(NavMeshLocalQueries, SlideStopsAtTheNearestEdgeOrReachesTheTarget)
{
    Mesh m(Strip3());
    ASSERT_NE(nullptr, m.query);
    dtQueryFilter filter;
    struct Case { float target[3]; float result[3]; int visited; };
    const Case cases[] = {
        {{5.0f, 0, 0.5f}, {2.0f, 0, 0.5f}, 2},   // beyond the wall at x = 2
        {{0.7f, 0.3f, 0.2f}, {0.7f, 0.3f, 0.2f}, 1}, // inside the start: unchanged
        {{1.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, 2},
    };
    for (const Case& c : cases)
    {
        const float a[3] = {0.5f, 0, 0.5f};
        float out[3];
        NavPolyRef visited[8];
        int count = 0;
        EXPECT_EQ(NavSuccess, m.query->slideAlongSurface(m.ref(0), a, c.target, &filter, out, visited, &count, 8));
        EXPECT_NEAR(c.result[0], out[0], 1e-5f);
        // The height of a target inside the mesh is kept as given: 0.3 comes back although the
        // surface is at 0.
        EXPECT_NEAR(c.result[1], out[1], 1e-5f);
        EXPECT_NEAR(c.result[2], out[2], 1e-5f);
        ASSERT_EQ(c.visited, count);
        EXPECT_EQ(m.ref(0), visited[0]);
        // Polygons are numbered along x, so the last one visited is the one that holds the result.
        EXPECT_EQ(m.ref(c.visited - 1), visited[c.visited - 1]);
    }
    const float a[3] = {0.5f, 0, 0.5f}, b[3] = {5, 0, 0.5f};
    float out[3];
    NavPolyRef visited[1];
    int count = 0;
    // The visited list is cut to the start polygon, and the status reports it.
    EXPECT_EQ(NavSuccess | NavBufferTooSmall,
              m.query->slideAlongSurface(m.ref(0), a, b, &filter, out, visited, &count, 1));
    EXPECT_EQ(1, count);
    EXPECT_EQ(NavFailure | NavInvalidParam, m.query->slideAlongSurface(0, a, b, &filter, out, visited, &count, 1));
    filter.includeMask = 0;
    // A start polygon the filter refuses gives plain failure, without the bit for an invalid
    // parameter that reference 0 gives.
    EXPECT_EQ(NavFailure, m.query->slideAlongSurface(m.ref(0), a, b, &filter, out, visited, &count, 1));
}

TEST(NavMeshLocalQueries, LocalPolygonsWithinTheRadius)
{
    TileDesc d;
    AddGrid(d, 5, 1);
    Mesh m(d);
    ASSERT_NE(nullptr, m.query);
    dtQueryFilter filter;
    struct Case { float radius; int max; NavStatus status; int count; };
    // From x = 0.5 the square borders lie 0.5, 1.5 and 2.5 away. Radius 1.2 crosses one, 2.2
    // crosses two and 0.4 none, which gives 2, 3 and 1 polygons with the start. With room for
    // none, even the start is left out.
    const Case cases[] = {
        {1.2f, 8, NavSuccess, 2}, {2.2f, 8, NavSuccess, 3}, {0.4f, 8, NavSuccess, 1},
        {2.2f, 2, NavSuccess | NavBufferTooSmall, 2}, {1.2f, 0, NavSuccess | NavBufferTooSmall, 0},
    };
    const float centre[3] = {0.5f, 0, 0.5f};
    for (const Case& c : cases)
    {
        NavPolyRef refs[8], parents[8];
        int count = -1;
        EXPECT_EQ(c.status, m.query->collectLocalPolygons(m.ref(0), centre, c.radius, &filter, refs, parents, &count,
                                                          c.max));
        ASSERT_EQ(c.count, count) << c.radius;
        for (int k = 0; k < count; ++k)
        {
            EXPECT_EQ(m.ref(k), refs[k]);
            // The start has no parent; after it each square was reached from the one before.
            EXPECT_EQ(k == 0 ? 0u : m.ref(k - 1), parents[k]);
        }
    }
}

TEST(NavMeshLocalQueries, AQueryWithoutAMeshRefusesEverything)
{
    dtNavMeshQuery q;
    dtQueryFilter filter;
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 1};
    float out[3 * 4], t = 0;
    // References 1 and 2 are not null, so the refusals below do not come from a null reference.
    NavPolyRef refs[4] = {1, 0, 0, 0};
    unsigned char flags[4];
    uint32_t last = 0;
    int count = 0;
    const NavStatus bad = NavFailure | NavInvalidParam;
    refs[1] = 2;
    EXPECT_EQ(bad, q.straightPath(a, b, refs, 2, out, flags, nullptr, &count, 4));
    EXPECT_EQ(bad, q.castRay(1, a, b, &filter, &t, out, out + 3, refs, &count, 4));
    EXPECT_EQ(bad, q.castCostRay(1, a, b, &filter, &t, nullptr, &last, nullptr, nullptr));
    // The 12 floats of out have room for two segments, hence a limit of 2.
    EXPECT_EQ(bad, q.collectWallSegments(1, &filter, out, refs, &count, 2));
    EXPECT_EQ(bad, q.slideAlongSurface(1, a, b, &filter, out, refs, &count, 4));
    EXPECT_EQ(bad, q.collectLocalPolygons(1, a, 1.0f, &filter, refs, nullptr, &count, 4));
    EXPECT_EQ(bad, q.beginPathSearch(1, 2, a, b, &filter));
    // No search was begun, so continuing and finishing give plain failure, without the invalid
    // parameter bit.
    EXPECT_EQ(NavFailure, q.continuePathSearch(4, nullptr));
    EXPECT_EQ(NavFailure, q.finishPathSearch(refs, &count, 4));
    EXPECT_FALSE(q.passesFilter(1, &filter));
    // Starts at 7 to show that it is set to 0: finding no polygon counts as success here, unlike
    // in the calls above.
    NavPolyRef nearest = 7;
    EXPECT_EQ(NavSuccess, q.findNearestPoly(a, b, &filter, &nearest, out));
    EXPECT_EQ(0u, nearest);
}

// A result that overlaps an earlier one is left out, so the order of the search decides which of
// the two stays. B is next to A and is reached before D, which hangs on C.
TEST(NavMeshLocalQueries, LocalPolygonsDropOnesOverlappingAnEarlierResult)
{
    // A, with C above it (+z) and B beside it (+x); D climbs from C's side over B.
    struct Case { bool withB; int count; };
    const Case cases[] = {{true, 3}, {false, 3}};
    for (const Case& c : cases)
    {
        TileDesc d;
        d.verts = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 2, 1, 0, 2, 2, 0, 1, 2, 0, 0, 2, 1, 0.5f};
        Poly a, b, cc, dd;
        a.verts = {0, 1, 2, 3};
        cc.verts = {1, 4, 5, 2};
        b.verts = {3, 2, 6, 7};
        // D's corners are (1, 1), (1, 2) and (2, 0.5); the last one dips below z = 1 into the
        // square that B covers.
        dd.verts = {2, 5, 8};
        d.polys = {a, cc, dd};
        // B is added last, so A, C and D keep numbers 0 to 2 in both cases.
        if (c.withB)
            d.polys.push_back(b);
        Mesh m(d);
        ASSERT_NE(nullptr, m.query);
        dtQueryFilter filter;
        const float centre[3] = {0.5f, 0, 0.5f};
        NavPolyRef refs[8];
        int count = 0;
        EXPECT_EQ(NavSuccess, m.query->collectLocalPolygons(m.ref(0), centre, 1.5f, &filter, refs, nullptr, &count, 8));
        // Both cases give 3, A and C with either B or D, so the count alone cannot tell them
        // apart.
        ASSERT_EQ(c.count, count);
        const std::vector<NavPolyRef> got(refs, refs + count);
        const bool hasD = std::find(got.begin(), got.end(), m.ref(2)) != got.end();
        EXPECT_EQ(!c.withB, hasD); // D is kept only while B is not there to overlap
    }
}
