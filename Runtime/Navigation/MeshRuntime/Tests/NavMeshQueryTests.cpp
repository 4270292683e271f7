/*
 * Checks path searches and point lookups on small hand-built meshes: rows of unit squares, a
 * hexagon beside a triangle, and pairs of squares joined by links. A test builds a Mesh, names
 * polygons through ref(index) and drives the query in the order begin, continue, finish, comparing
 * status words and the references that come back. Search state stays in the query between those
 * calls, so tests of half-done searches call it step by step while the others go through
 * RunSearch. Links count as polygons: baked ones are numbered after the ground polygons, and
 * run-time ones get a reference when added.
 */
#include <gtest/gtest.h>

#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-navquery.h"

#include <cfloat>

using namespace navquery_test;

namespace navquery_query_tests
{
// A strip of n unit squares along x, polygon i covering x in [i, i + 1].
TileDesc Strip(int n, const std::vector<int>& blocked = {})
{
    TileDesc d;
    // A blocked cell gets no polygon and the numbering closes up behind it: in Strip(3, {1})
    // polygon 1 covers x from 2 to 3. Index and cell therefore agree only before the first blocked
    // cell.
    AddGrid(d, n, 1, 0.0f, 0.0f, blocked);
    return d;
}

// The three status words are kept apart because they can differ within one search: when the goal
// is out of reach, run is plain NavSuccess and only finish carries NavPartialResult.
struct Search
{
    NavStatus begin = 0, run = 0, finish = 0;
    std::vector<NavPolyRef> path;
};

// Does not stop when begin refuses or has already finished: continue and finish are called
// regardless, so each result holds what all three answered.
Search RunSearch(Mesh& m, NavPolyRef start, NavPolyRef end, const float* sp, const float* ep,
                 const dtQueryFilter& filter, int maxPath = 64)
{
    Search s;
    s.begin = m.query->beginPathSearch(start, end, sp, ep, &filter);
    int done = 0;
    // The step budget is far above the polygon count of these meshes, so a single call takes the
    // search to its end.
    s.run = m.query->continuePathSearch(100000, &done);
    // The vector needs its full size first because finish writes through the raw pointer. It is
    // cut to count afterwards, so tests can compare it whole with an expected list.
    s.path.assign(size_t(maxPath), 0);
    int count = 0;
    s.finish = m.query->finishPathSearch(s.path.data(), &count, maxPath);
    s.path.resize(size_t(count));
    return s;
}
} // namespace navquery_query_tests

using namespace navquery_query_tests;

TEST(NavMeshQuery, InitialiseTakesNodeBudgetsOfZeroOrFourToTheChainLimit)
{
    Mesh m(Strip(2));
    // An ASSERT, since the lines below would go on to use a null query.
    ASSERT_NE(nullptr, m.query);
    struct Case { int maxNodes; NavStatus expected; };
    // Zero is allowed as a query without nodes; otherwise the budget runs from 4 to 65535. The
    // rows sit on both sides of each limit: 3 and 65536 are refused, 4 and 65535 are taken.
    const Case cases[] = {{0, NavSuccess}, {4, NavSuccess}, {2048, NavSuccess}, {65535, NavSuccess},
                          {3, NavFailure | NavInvalidParam}, {-1, NavFailure | NavInvalidParam},
                          {65536, NavFailure | NavInvalidParam}};
    for (const Case& c : cases)
    {
        // A fresh query for each row, so that an earlier success cannot influence a later refusal.
        dtNavMeshQuery q;
        EXPECT_EQ(c.expected, q.initialise(m.mesh, c.maxNodes)) << c.maxNodes;
    }
    // The allocating form has no status to return, so a refused budget or a missing mesh comes
    // back as a null pointer. Freeing null has to be harmless, which the bare call below
    // exercises.
    EXPECT_EQ(nullptr, allocateNavMeshQuery(m.mesh, 2));
    EXPECT_EQ(nullptr, allocateNavMeshQuery(nullptr, 16));
    freeNavMeshQuery(nullptr);

    // A query without a node budget refuses path searches but answers lookups.
    dtNavMeshQuery local;
    ASSERT_EQ(NavSuccess, local.initialise(m.mesh, 0));
    const float p[3] = {0.5f, 0, 0.5f};
    dtQueryFilter filter;
    // Only the failure bit is tested here, so the detail bits may change without breaking this
    // test.
    EXPECT_TRUE(NavStatusFailed(local.beginPathSearch(m.ref(0), m.ref(1), p, p, &filter)));
    float out[3];
    EXPECT_EQ(NavSuccess, local.closestPointOnPolygon(m.ref(0), p, out));
}

TEST(NavMeshQuery, FilterAndCostsOfGroundAndLinkPolygons)
{
    TileDesc d = Strip(2);
    d.polys[1].area = 3;
    d.polys[1].flags = 2;
    // The two links differ only in their z position and in the override. They share area 5, so any
    // difference in cost must come from costOverride.
    Link withOverride = {{0.5f, 0, 0.5f}, {1.5f, 0, 0.5f}};
    withOverride.costOverride = 7.0f;
    withOverride.area = 5;
    Link plain = {{0.5f, 0, 0.2f}, {1.5f, 0, 0.2f}};
    plain.area = 5;
    d.links = {withOverride, plain};
    Mesh m(d);
    ASSERT_NE(nullptr, m.query);
    dtQueryFilter filter;
    filter.areaCost[0] = 1.5f;
    filter.areaCost[3] = 4.0f;
    filter.areaCost[5] = 2.0f;
    // Polygon 1 has flags 2, and 2 & 1 is 0, so it fails the filter. Its cost is still the 4.0 of
    // area 3: traversalCost does not look at the mask.
    filter.includeMask = 1;

    struct Case { NavPolyRef ref; bool passes; float cost; };
    // References 2 and 3 are the links, numbered after the two squares. The last three rows name
    // no polygon: they fail the filter and cost FLT_MAX, so a bad reference can never look cheap.
    const Case cases[] = {
        {m.ref(0), true, 1.5f}, {m.ref(1), false, 4.0f},
        {m.ref(2), true, 7.0f},  // the override, whatever the area costs
        {m.ref(3), true, 2.0f},
        {0, false, FLT_MAX}, {m.ref(200), false, FLT_MAX}, {m.ref(0) + (1u << 12), false, FLT_MAX},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.passes, m.query->passesFilter(c.ref, &filter)) << c.ref;
        EXPECT_EQ(c.cost, m.query->traversalCost(&filter, c.ref)) << c.ref;
    }
}

TEST(NavMeshQuery, NearestPolygonAndClosestPoints)
{
    // Leaves squares at x 0 to 1 and x 2 to 3 with a gap between them; the second one is polygon
    // 1.
    Mesh m(Strip(3, {1}));
    ASSERT_NE(nullptr, m.query);
    dtQueryFilter filter;
    struct Case { float centre[3]; float ext; NavPolyRef expected; float point[3]; };
    // From x 1.4 the first square is 0.4 away and the second 0.6; from 1.6 it is the reverse. In
    // the last row the box reaches from 1.3 to 1.7 and touches neither.
    const Case cases[] = {
        {{0.5f, 1.0f, 0.5f}, 2.0f, m.ref(0), {0.5f, 0.0f, 0.5f}},      // above: dropped onto the surface
        {{1.4f, 0.0f, 0.5f}, 1.0f, m.ref(0), {1.0f, 0.0f, 0.5f}},      // in the gap, nearer the first
        {{1.6f, 0.0f, 0.5f}, 1.0f, m.ref(1), {2.0f, 0.0f, 0.5f}},
        {{1.5f, 0.0f, 0.5f}, 0.2f, 0, {0, 0, 0}},                      // nothing in range
    };
    for (const Case& c : cases)
    {
        const float ext[3] = {c.ext, c.ext, c.ext};
        // Starts as a value no row expects, so the row without a hit passes only if the lookup
        // itself writes 0. Finding nothing is still NavSuccess: callers must test the reference,
        // not the status.
        NavPolyRef ref = 123;
        float p[3] = {0, 0, 0};
        EXPECT_EQ(NavSuccess, m.query->findNearestPoly(c.centre, ext, &filter, &ref, &p[0]));
        EXPECT_EQ(c.expected, ref);
        if (c.expected)
        {
            EXPECT_NEAR(c.point[0], p[0], 1e-5f);
            EXPECT_NEAR(c.point[1], p[1], 1e-5f);
            EXPECT_NEAR(c.point[2], p[2], 1e-5f);
        }
    }
    const float centre[3] = {0.5f, 0, 0.5f}, ext[3] = {1, 1, 1};
    // Both outputs are optional.
    EXPECT_EQ(NavSuccess, m.query->findNearestPoly(centre, ext, &filter, nullptr, nullptr));
    // With an empty mask no polygon passes, though square 0 lies right under the centre.
    filter.includeMask = 0;
    NavPolyRef ref = 5;
    EXPECT_EQ(NavSuccess, m.query->findNearestPoly(centre, ext, &filter, &ref, nullptr));
    EXPECT_EQ(0u, ref);

    float out[3];
    const float inside[3] = {0.25f, 3.0f, 0.75f};
    EXPECT_EQ(NavSuccess, m.query->closestPointOnPolygonEdge(m.ref(0), inside, out));
    EXPECT_EQ(3.0f, out[1]); // the edge form keeps the height
    // Lies 4 past the square's edge at z 1, so the edge form pulls it back to that edge. The same
    // point makes polygonHeight fail further down, because that call does not clamp.
    const float beyond[3] = {0.5f, 0.0f, 5.0f};
    EXPECT_EQ(NavSuccess, m.query->closestPointOnPolygonEdge(m.ref(0), beyond, out));
    EXPECT_NEAR(1.0f, out[2], 1e-6f);
    EXPECT_EQ(NavFailure | NavInvalidParam, m.query->closestPointOnPolygon(0, inside, out));
    // The strip has two polygons, so index 9 is past the end.
    EXPECT_EQ(NavFailure | NavInvalidParam, m.query->closestPointOnPolygonEdge(m.ref(9), inside, out));
    float h = -1.0f;
    EXPECT_EQ(NavSuccess, m.query->polygonHeight(m.ref(0), centre, &h));
    EXPECT_EQ(0.0f, h);
    EXPECT_EQ(NavFailure | NavInvalidParam, m.query->polygonHeight(m.ref(0), beyond, &h)); // outside every triangle
}

TEST(NavMeshQuery, PathSearchOutcomes)
{
    // Cell 3 is left out, so polygons 0 to 2 cover x 0 to 3, while cells 4 and 5 become polygons 3
    // and 4. That is why at5 goes with ref(4).
    Mesh m(Strip(6, {3}));
    ASSERT_NE(nullptr, m.query);
    dtQueryFilter filter;
    const float at0[3] = {0.5f, 0, 0.5f}, at2[3] = {2.5f, 0, 0.5f}, at5[3] = {5.5f, 0, 0.5f};

    // Same polygon: done at once.
    Search same = RunSearch(m, m.ref(0), m.ref(0), at0, at0, filter);
    // Begin already answers NavSuccess instead of NavInProgress, yet finish must still be called
    // to get the one-entry path.
    EXPECT_EQ(NavSuccess, same.begin);
    EXPECT_EQ(NavSuccess, same.finish);
    EXPECT_EQ((std::vector<NavPolyRef>{m.ref(0)}), same.path);

    Search full = RunSearch(m, m.ref(0), m.ref(2), at0, at2, filter);
    EXPECT_EQ(NavInProgress, full.begin);
    EXPECT_EQ(NavSuccess, full.run);
    EXPECT_EQ(NavSuccess, full.finish);
    EXPECT_EQ((std::vector<NavPolyRef>{m.ref(0), m.ref(1), m.ref(2)}), full.path);

    // Across the gap: the search runs dry and finishes at the polygon nearest the goal.
    Search partial = RunSearch(m, m.ref(0), m.ref(4), at0, at5, filter);
    // The run reports plain success because it has nothing left to expand; a caller learns that
    // the goal was missed only from finish. Polygon 2 ends the path because it is the reachable
    // one closest to x 5.5.
    EXPECT_EQ(NavSuccess, partial.run);
    EXPECT_EQ(NavSuccess | NavPartialResult, partial.finish);
    EXPECT_EQ((std::vector<NavPolyRef>{m.ref(0), m.ref(1), m.ref(2)}), partial.path);

    // Too short a path array keeps the first references.
    Search cut = RunSearch(m, m.ref(0), m.ref(2), at0, at2, filter, 2);
    EXPECT_EQ(NavSuccess | NavBufferTooSmall, cut.finish);
    EXPECT_EQ((std::vector<NavPolyRef>{m.ref(0), m.ref(1)}), cut.path);
    // Three references into three places is an exact fit and must not set NavBufferTooSmall.
    Search exact = RunSearch(m, m.ref(0), m.ref(2), at0, at2, filter, 3);
    EXPECT_EQ(NavSuccess, exact.finish);

    // Bad starts.
    struct Case { NavPolyRef start, end; uint32_t mask; NavStatus expected; };
    // A zero or unresolvable reference is a bad argument and gets NavInvalidParam. A start that
    // exists but is filtered out is not, so the last row expects the failure bit alone.
    const Case cases[] = {
        {0, m.ref(1), 0xFFFFFFFFu, NavFailure | NavInvalidParam},
        {m.ref(1), 0, 0xFFFFFFFFu, NavFailure | NavInvalidParam},
        {m.ref(40), m.ref(1), 0xFFFFFFFFu, NavFailure | NavInvalidParam},
        {m.ref(0), m.ref(1), 0x2u, NavFailure}, // the start misses the mask: no detail bit
    };
    for (const Case& c : cases)
    {
        dtQueryFilter f;
        f.includeMask = c.mask;
        EXPECT_EQ(c.expected, m.query->beginPathSearch(c.start, c.end, at0, at2, &f));
        NavPolyRef path[4];
        // Starts at 9 to show that a failing finish resets the count. The searches above succeeded
        // on this same query, so a refused begin must also leave none of their results to be
        // fetched.
        int count = 9;
        EXPECT_EQ(NavFailure, m.query->finishPathSearch(path, &count, 4));
        EXPECT_EQ(0, count);
    }
}

TEST(NavMeshQuery, SlicedSearchMatchesOneCallAndCarriesOutOfNodes)
{
    Mesh m(Strip(10));
    ASSERT_NE(nullptr, m.query);
    dtQueryFilter filter;
    const float a[3] = {0.5f, 0, 0.5f}, b[3] = {9.5f, 0, 0.5f};
    ASSERT_EQ(NavInProgress, m.query->beginPathSearch(m.ref(0), m.ref(9), a, b, &filter));
    int slices = 0, done = 0;
    NavStatus s = NavInProgress;
    // The limit of 100 slices only keeps a search that never ends from hanging the test.
    while (s == NavInProgress && slices < 100)
    {
        s = m.query->continuePathSearch(1, &done);
        EXPECT_EQ(1, done);
        slices++;
    }
    EXPECT_EQ(NavSuccess, s);
    // One slice for each polygon of the strip, the goal's own included: the slice that takes
    // polygon 9 ends the search.
    EXPECT_EQ(10, slices);
    NavPolyRef path[16];
    int count = 0;
    EXPECT_EQ(NavSuccess, m.query->finishPathSearch(path, &count, 16));
    EXPECT_EQ(10, count);
    EXPECT_EQ(m.ref(9), path[9]);

    // Four nodes hold polygons 0 to 3, and polygon 4 finds no room. The search still counts as a
    // success: NavOutOfNodes is carried from the run into finish, which adds NavPartialResult and
    // returns the four polygons reached.
    Mesh small(Strip(10), 4);
    ASSERT_NE(nullptr, small.query);
    Search r = RunSearch(small, small.ref(0), small.ref(9), a, b, filter);
    EXPECT_EQ(NavSuccess | NavOutOfNodes, r.run);
    EXPECT_EQ(NavSuccess | NavOutOfNodes | NavPartialResult, r.finish);
    EXPECT_EQ(4u, r.path.size());
}

TEST(NavMeshQuery, NewNodesKeepOffThePortalEndsAndShortPortalsTakeTheLeftEnd)
{
    // The portal between the two squares runs from (1, 1) (left) to (1, 0) (right).
    Mesh m(Strip(2));
    ASSERT_NE(nullptr, m.query);
    dtQueryFilter filter;
    struct Case { float startZ; float nodeZ; };
    // A straight line from start to goal would cross x = 1 at z 2.75, -2.25 and 0.5. The first two
    // miss the portal, and their nodes lie 0.05 inside its ends; the third stays where it is.
    const Case cases[] = {{5.0f, 0.95f}, {-5.0f, 0.05f}, {0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        const float a[3] = {0.5f, 0, c.startZ}, b[3] = {1.5f, 0, 0.5f};
        ASSERT_EQ(NavInProgress, m.query->beginPathSearch(m.ref(0), m.ref(1), a, b, &filter));
        // One step gives polygon 1 its node without expanding it, so the position read below is
        // the one it got on being reached.
        m.query->continuePathSearch(1, nullptr); // expands the start only
        const NavSearchNode* n = m.query->nodePool()->find(m.ref(1));
        ASSERT_NE(nullptr, n);
        EXPECT_NEAR(1.0f, n->position[0], 1e-6f);
        EXPECT_NEAR(c.nodeZ, n->position[2], 1e-6f) << c.startZ;
    }

    // A hexagon whose right side holds a 0.005 long edge shared with a triangle.
    TileDesc d;
    // Vertices 3 and 4, at z 0.505 and 0.5, form the short edge. The hexagon runs through it from
    // 3 to 4 and the triangle from 4 to 3, as two neighbours wound the same way must.
    d.verts = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0.505f, 1, 0, 0.5f, 1, 0, 0, 2, 0, 0.5f};
    Poly hex, tri;
    hex.verts = {0, 1, 2, 3, 4, 5};
    tri.verts = {4, 3, 6};
    d.polys = {hex, tri};
    Mesh s(d);
    ASSERT_NE(nullptr, s.query);
    const float a[3] = {0.2f, 0, 0.9f}, b[3] = {1.5f, 0, 0.5f};
    ASSERT_EQ(NavInProgress, s.query->beginPathSearch(s.ref(0), s.ref(1), a, b, &filter));
    s.query->continuePathSearch(1, nullptr);
    const NavSearchNode* n = s.query->nodePool()->find(s.ref(1));
    ASSERT_NE(nullptr, n);
    EXPECT_NEAR(1.0f, n->position[0], 1e-6f);
    // This is vertex 3 itself, the end with the larger z, as the left end is for the squares. The
    // tolerance is small enough to tell it from the 0.5 end or the middle at 0.5025.
    EXPECT_NEAR(0.505f, n->position[2], 1e-6f);
}

TEST(NavMeshQuery, ARemovedTileEndsTheSearchInFailure)
{
    Mesh m(Strip(4));
    ASSERT_NE(nullptr, m.query);
    dtQueryFilter filter;
    const float a[3] = {0.5f, 0, 0.5f}, b[3] = {3.5f, 0, 0.5f};
    ASSERT_EQ(NavInProgress, m.query->beginPathSearch(m.ref(0), m.ref(3), a, b, &filter));
    // One step of four keeps the search open, so the tile goes away while nodes still hold
    // references into it.
    EXPECT_EQ(NavInProgress, m.query->continuePathSearch(1, nullptr));
    ASSERT_EQ(NavSuccess, RemoveNavMeshTile(m.mesh, m.tileRef, nullptr, nullptr));
    // Those references no longer resolve. The search fails instead of ending in a partial path,
    // and finish has nothing to give either.
    EXPECT_EQ(NavFailure, m.query->continuePathSearch(10, nullptr));
    NavPolyRef path[4];
    int count = 0;
    EXPECT_EQ(NavFailure, m.query->finishPathSearch(path, &count, 4));
}

TEST(NavMeshQuery, PartialFinishResumesFromTheLastKnownPolygonOfAnExistingPath)
{
    Mesh m(Strip(5));
    ASSERT_NE(nullptr, m.query);
    dtQueryFilter filter;
    const float a[3] = {0.5f, 0, 0.5f}, b[3] = {4.5f, 0, 0.5f};
    ASSERT_EQ(NavInProgress, m.query->beginPathSearch(m.ref(0), m.ref(4), a, b, &filter));
    // Three steps expand polygons 0, 1 and 2, and expanding 2 gives polygon 3 its node. Polygon 4
    // is still unknown.
    m.query->continuePathSearch(3, nullptr);
    NavPolyRef path[8];
    int count = 0;
    // The search has reached polygon 2 but not 3: the existing path's last known entry is 2.
    const NavPolyRef existing[] = {m.ref(0), m.ref(1), m.ref(2), m.ref(3), m.ref(4)};
    // An empty existing path is refused but leaves the search alone, since the next call finishes
    // it.
    EXPECT_EQ(NavFailure, m.query->finishPartialPathSearch(existing, 0, path, &count, 8));
    EXPECT_EQ(NavSuccess, m.query->finishPartialPathSearch(existing, 5, path, &count, 8));
    EXPECT_EQ(4, count); // polygon 3 was acquired while expanding 2
    EXPECT_EQ(m.ref(3), path[3]);
    // A reference the search has no node for, so there is no entry to resume from.
    const NavPolyRef stranger[] = {m.ref(0) + 77};
    ASSERT_EQ(NavInProgress, m.query->beginPathSearch(m.ref(0), m.ref(4), a, b, &filter));
    EXPECT_EQ(NavFailure, m.query->finishPartialPathSearch(stranger, 1, path, &count, 8));
    EXPECT_EQ(NavInProgress, m.query->searchStatus()); // kept for another try
}

TEST(NavMeshQuery, BakedLinkCarriesThePathWithItsOverrideCost)
{
    // Two squares apart, joined only by a link from the first's middle to the second's.
    TileDesc d;
    AddGrid(d, 1, 1, 0.0f, 0.0f);
    AddGrid(d, 1, 1, 3.0f, 0.0f);
    Link l = {{0.5f, 0, 0.5f}, {3.5f, 0, 0.5f}};
    // The high cost does not keep the link out of the path, as there is no other way across.
    l.costOverride = 7.0f;
    d.links = {l};
    Mesh m(d);
    ASSERT_NE(nullptr, m.query);
    dtQueryFilter filter;
    const float a[3] = {0.5f, 0, 0.5f}, b[3] = {3.5f, 0, 0.5f};
    Search s = RunSearch(m, m.ref(0), m.ref(1), a, b, filter);
    EXPECT_EQ(NavSuccess, s.finish);
    // The link's polygon has index 2, after both squares, but stands between them in the path.
    EXPECT_EQ((std::vector<NavPolyRef>{m.ref(0), m.ref(2), m.ref(1)}), s.path);

    float left[3], right[3];
    unsigned char ft = 9, tt = 9;
    // A link is entered at a point, so both portal ends fall on its start at x 0.5. The type bytes
    // tell ground (0) from link (1) and start at 9 to show that both are written.
    EXPECT_EQ(NavSuccess, m.query->portalPoints(m.ref(0), m.ref(2), left, right, &ft, &tt));
    EXPECT_EQ(0, ft);
    EXPECT_EQ(1, tt);
    EXPECT_EQ(0.5f, left[0]);
    EXPECT_EQ(0.5f, right[0]);
    // The squares are joined through the link but are not direct neighbours, so no portal exists
    // between them.
    EXPECT_EQ(NavFailure | NavInvalidParam, m.query->portalPoints(m.ref(0), m.ref(1), left, right, &ft, &tt));
    float h = 0.0f;
    // Halfway along the link, over no ground at all: the height of a link polygon is answered
    // along its segment. The output is optional.
    const float mid[3] = {2.0f, 0.0f, 0.5f};
    EXPECT_EQ(NavSuccess, m.query->polygonHeight(m.ref(2), mid, &h));
    EXPECT_EQ(NavSuccess, m.query->polygonHeight(m.ref(2), mid, nullptr));
}

TEST(NavMeshQuery, RunTimeLinksJoinTheSearchOneWayAndByTheirArea)
{
    TileDesc d;
    AddGrid(d, 1, 1, 0.0f, 0.0f);
    AddGrid(d, 1, 1, 3.0f, 0.0f);
    Mesh m(d);
    ASSERT_NE(nullptr, m.query);
    const float a[3] = {0.5f, 0, 0.5f}, b[3] = {3.5f, 0, 0.5f};
    // The false makes the link one way, from a to b, and 4 is its area. The returned reference
    // works like a polygon's in filters, costs, paths and portals.
    const NavPolyRef link = m.mesh->addOffMeshLink(a, b, 0, false, 4);
    ASSERT_NE(0u, link);
    dtQueryFilter filter;
    filter.areaCost[4] = 3.0f;
    EXPECT_TRUE(m.query->passesFilter(link, &filter));
    EXPECT_EQ(3.0f, m.query->traversalCost(&filter, link));

    Search there = RunSearch(m, m.ref(0), m.ref(1), a, b, filter);
    EXPECT_EQ(NavSuccess, there.finish);
    EXPECT_EQ((std::vector<NavPolyRef>{m.ref(0), link, m.ref(1)}), there.path);
    float left[3], right[3];
    unsigned char ft = 9, tt = 9;
    EXPECT_EQ(NavSuccess, m.query->portalPoints(m.ref(0), link, left, right, &ft, &tt));
    EXPECT_EQ(1, tt);
    EXPECT_EQ(0.5f, left[0]);
    // Leaving the link uses its far end, so the portal point moves from x 0.5 to x 3.5.
    EXPECT_EQ(NavSuccess, m.query->portalPoints(link, m.ref(1), left, right, &ft, &tt));
    EXPECT_EQ(1, ft);
    EXPECT_EQ(3.5f, left[0]);

    // One way only: back across it the search runs dry.
    Search back = RunSearch(m, m.ref(1), m.ref(0), b, a, filter);
    // Nothing can be reached from polygon 1, so the path is the start alone.
    EXPECT_EQ(NavSuccess | NavPartialResult, back.finish);
    EXPECT_EQ((std::vector<NavPolyRef>{m.ref(1)}), back.path);

    // Its area outside the mask, or the link gone: no way over.
    filter.includeMask = ~(1u << 4);
    // For this link the mask is tested at the bit of its area, 1 << 4, whereas ground polygons are
    // tested by their flags. The squares still pass, so only the crossing is lost.
    EXPECT_FALSE(m.query->passesFilter(link, &filter));
    EXPECT_EQ(NavSuccess | NavPartialResult, RunSearch(m, m.ref(0), m.ref(1), a, b, filter).finish);
    // Opened again first, so that the refusals below can come only from the removal.
    filter.includeMask = 0xFFFFFFFFu;
    m.mesh->removeOffMeshLink(link);
    EXPECT_FALSE(m.query->passesFilter(link, &filter));
    EXPECT_EQ(NavSuccess | NavPartialResult, RunSearch(m, m.ref(0), m.ref(1), a, b, filter).finish);
}
