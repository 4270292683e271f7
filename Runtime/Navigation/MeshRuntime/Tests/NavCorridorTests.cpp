/*
 * Checks how a corridor, the list of polygons from an agent to its target, is merged, moved,
 * shortened and turned into corners, and how the walls near an agent are collected. The merge
 * functions run on plain arrays from a table. The corridor tests build a small grid mesh, give the
 * corridor a path by Reset and then SetPath, and compare the polygons left after each move. The
 * wall tests compare squared distances with values that follow from cells one metre wide.
 */
#include <gtest/gtest.h>

#include "Runtime/Navigation/MeshRuntime/NavCorridor.h"
#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-steer.h"

#include <cfloat>
#include <vector>

using namespace navsteertest;

namespace navcorridor_tests
{
typedef std::vector<NavPolyRef> Refs;
// Merging is tested without a mesh: these distinct numbers are passed as polygon references.
const NavPolyRef A = 11, B = 12, C = 13, D = 14, E = 15, X = 16;

// Selects the merge function that a table row is run through.
enum MergeKind
{
    StartMoved,
    EndMoved,
    StartShortcut
};

// One row: the path and the visited polygons going in, the room in the path array, and the path
// that must come out.
struct MergeCase
{
    const char* name;
    MergeKind kind;
    Refs path;
    int capacity;
    Refs visited;
    Refs expected;
};

// The path is padded with zeros up to the capacity, because the merge writes its result in place
// and may lengthen it. The returned count then cuts the padding off. A row's path must not be
// longer than its capacity, or the count would run past the array.
Refs Merge(const MergeCase& c)
{
    Refs path = c.path;
    path.resize(size_t(c.capacity), 0);
    int n = 0;
    const int count = int(c.path.size()), v = int(c.visited.size());
    if (c.kind == StartMoved)
        n = MergePathStartMoved(path.data(), count, c.capacity, c.visited.data(), v);
    else if (c.kind == EndMoved)
        n = MergePathEndMoved(path.data(), count, c.capacity, c.visited.data(), v);
    else
        n = MergePathStartShortcut(path.data(), count, c.capacity, c.visited.data(), v);
    path.resize(size_t(n));
    return path;
}

// A corridor over a straight polygon path through the given cells.
void SetCells(NavCorridor& corridor, const GridMesh& m, const std::vector<std::pair<int, int>>& cells,
              const Vector3f& start, const Vector3f& target)
{
    Refs path;
    for (const auto& c : cells)
        path.push_back(m.Cell(c.first, c.second));
    // Reset comes first, as it sets the position and the first polygon; SetPath then supplies the
    // target and the whole path.
    corridor.Reset(path.front(), start);
    corridor.SetPath(target, m.query, path.data(), int(path.size()), false);
}

// Row 0 open, a wall of blocked cells along row 1 but its far end, and a link from (1.5, 0.5) over it.
GridDesc ShortWallWithLink()
{
    GridDesc desc;
    desc.cols = 4;
    desc.rows = 3;
    // Cells are numbered row by row, so with four columns 4, 5 and 6 are (0, 1), (1, 1) and (2,
    // 1). Only (3, 1) is left for walking from row 0 to row 2; the link goes straight from z = 0.5
    // to z = 2.5.
    desc.blocked = {4, 5, 6};
    desc.links.push_back(MakeLink(Vector3f(1.5f, 0.0f, 0.5f), Vector3f(1.5f, 0.0f, 2.5f)));
    return desc;
}

Refs PathOf(const NavCorridor& corridor)
{
    return Refs(corridor.GetPath(), corridor.GetPath() + corridor.GetPathCount());
}
} // namespace navcorridor_tests

using namespace navcorridor_tests;

TEST(NavCorridorMerge, Table)
{
    // A moved start puts the visited polygons in front in reverse order: {A, D} before {A, B, C}
    // gives D, A, B, C. In the repeat row, path {A, B} meets visited {B, D, B} at B. Taking
    // visited index 0 leaves D and the second B to go in front, giving B, D, B; index 2 would give
    // B alone. A moved end appends forwards after the shared polygon, and a shortcut replaces the
    // path up to the shared polygon, in forward order.
    const MergeCase cases[] = {
        {"start: the path's own polygon reached", StartMoved, {A, B, C}, 8, {A, D, B}, {B, C}},
        {"start: visited enters reversed", StartMoved, {A, B, C}, 8, {A, D}, {D, A, B, C}},
        {"start: nothing shared", StartMoved, {A, B, C}, 8, {D, E}, {A, B, C}},
        {"start: cut to the capacity", StartMoved, {A, B, C}, 3, {A, D}, {D, A, B}},
        {"start: lowest visited index of a repeat", StartMoved, {A, B}, 8, {B, D, B}, {B, D, B}},
        {"end: walked on from the end", EndMoved, {A, B, C}, 8, {C, D, E}, {A, B, C, D, E}},
        {"end: back into the path", EndMoved, {A, B, C}, 8, {B, D}, {A, B, D}},
        {"end: cut to the capacity", EndMoved, {A, B, C}, 4, {C, D, E}, {A, B, C, D}},
        {"end: nothing shared", EndMoved, {A, B}, 8, {D, E}, {A, B}},
        {"shortcut: through other polygons", StartShortcut, {A, B, C, D}, 8, {A, X, C}, {A, X, C, D}},
        {"shortcut: shared at the ray's start only", StartShortcut, {A, B, C}, 8, {A, X}, {A, B, C}},
        {"shortcut: nothing shared", StartShortcut, {A, B, C}, 8, {D, X}, {A, B, C}},
        {"shortcut: cut to the capacity", StartShortcut, {A, B, C, D}, 3, {A, X, E, C}, {A, X, E}},
    };
    for (const MergeCase& c : cases)
        EXPECT_EQ(c.expected, Merge(c)) << c.name;
}

// An empty visited list, a null one with a count of 3, an empty path and a negative path count
// must all leave the path as it is, the negative count being returned as 0.
TEST(NavCorridorMerge, EmptyInputsLeaveThePath)
{
    NavPolyRef path[4] = {A, B, 0, 0};
    EXPECT_EQ(2, MergePathStartMoved(path, 2, 4, path, 0));
    EXPECT_EQ(2, MergePathEndMoved(path, 2, 4, nullptr, 3));
    EXPECT_EQ(0, MergePathStartShortcut(path, 0, 4, path, 2));
    EXPECT_EQ(0, MergePathStartMoved(path, -3, 4, path, 2));
    // A count past the capacity is read as the capacity.
    const NavPolyRef visited[2] = {B, D};
    // The count 9 becomes 3, so the path read is A, B, 0. B is shared at index 1, and D overwrites
    // the 0 at index 2.
    EXPECT_EQ(3, MergePathEndMoved(path, 9, 3, visited, 2));
    EXPECT_EQ(D, path[2]);
}

TEST(NavCorridor, InitializeResetSnapAndPath)
{
    GridMesh m(GridDesc{});
    ASSERT_NE(nullptr, m.query);
    NavCorridor corridor;
    EXPECT_EQ(0, corridor.GetPathCount());
    EXPECT_FALSE(corridor.Initialize(m.mesh, 0));
    ASSERT_TRUE(corridor.Initialize(m.mesh, 4));
    EXPECT_TRUE(corridor.IsValid());
    EXPECT_FALSE(corridor.IsStale());

    corridor.Reset(m.Cell(0, 0), CellCentre(0, 0));
    EXPECT_EQ(Refs{m.Cell(0, 0)}, PathOf(corridor));
    // Five polygons for a capacity of four: (4, 0) is cut off and (3, 0) becomes the last, which
    // is the cell that holds the target at x = 3.5. The target's height of 2 must turn into the
    // floor's 0.
    const Refs path = {m.Cell(0, 0), m.Cell(1, 0), m.Cell(2, 0), m.Cell(3, 0), m.Cell(4, 0)};
    // The target's height comes from its polygon; the path is cut to the capacity.
    corridor.SetPath(Vector3f(3.5f, 2.0f, 0.5f), m.query, path.data(), 5, true);
    EXPECT_EQ(4, corridor.GetPathCount());
    EXPECT_TRUE(corridor.IsValid());
    EXPECT_TRUE(corridor.IsPartial());
    EXPECT_FLOAT_EQ(0.0f, corridor.GetTarget().y);

    corridor.SnapToTarget();
    // Snapping keeps the last polygon alone and puts the position on the target.
    EXPECT_EQ(Refs{m.Cell(3, 0)}, PathOf(corridor));
    EXPECT_FLOAT_EQ(3.5f, corridor.GetPosition().x);

    corridor.SetStale();
    EXPECT_TRUE(corridor.IsStale());
    corridor.SetFresh();
    EXPECT_FALSE(corridor.IsStale());
    // A stamp that differs from the mesh's revision is enough to make the corridor stale, even
    // after SetFresh.
    corridor.SetMeshStamp(uint32_t(m.mesh->revision()) + 1);
    EXPECT_TRUE(corridor.IsStale());
    corridor.Release();
    // Releasing twice must do no harm.
    corridor.Release();
    EXPECT_EQ(0, corridor.GetPathCount());
}

TEST(NavCorridor, MoveToTheSameXAndZChangesNothing)
{
    GridMesh m(GridDesc{});
    NavCorridor corridor;
    ASSERT_TRUE(corridor.Initialize(m.mesh, 16));
    // The position starts at height 0.25, above the floor at 0. A move that looked the height up
    // again would bring it to 0, so an unchanged 0.25 shows that nothing was done.
    SetCells(corridor, m, {{0, 0}, {1, 0}, {2, 0}}, Vector3f(0.5f, 0.25f, 0.5f), CellCentre(2, 0));
    for (float y : {0.25f, 5.0f, -3.0f})
    {
        EXPECT_TRUE(corridor.MovePosition(Vector3f(0.5f, y, 0.5f), m.query, &m.filter));
        EXPECT_FLOAT_EQ(0.25f, corridor.GetPosition().y) << y;
        EXPECT_EQ(3, corridor.GetPathCount());
    }
    corridor.Release();
}

TEST(NavCorridor, MovesFollowTheSurface)
{
    GridMesh m(GridDesc{});
    NavCorridor corridor;
    ASSERT_TRUE(corridor.Initialize(m.mesh, 16));
    SetCells(corridor, m, {{0, 0}, {1, 0}, {2, 0}}, CellCentre(0, 0), CellCentre(2, 0));

    // Onward into the path: the polygons behind drop off.
    EXPECT_TRUE(corridor.MovePosition(CellCentre(1, 0), m.query, &m.filter));
    EXPECT_EQ((Refs{m.Cell(1, 0), m.Cell(2, 0)}), PathOf(corridor));
    EXPECT_FLOAT_EQ(1.5f, corridor.GetPosition().x);

    // Sideways off the path: the polygon stood on now comes first.
    EXPECT_TRUE(corridor.MovePosition(CellCentre(1, 1), m.query, &m.filter));
    // The slide visits (1, 0) and then (1, 1); merged in reverse, the new cell goes in front of
    // the old one, which stays as the way back to the path.
    EXPECT_EQ((Refs{m.Cell(1, 1), m.Cell(1, 0), m.Cell(2, 0)}), PathOf(corridor));

    // The target walks on past the end.
    EXPECT_TRUE(corridor.MoveTargetPosition(CellCentre(3, 0), m.query, &m.filter));
    EXPECT_EQ(m.Cell(3, 0), corridor.GetLastPoly());
    EXPECT_FLOAT_EQ(3.5f, corridor.GetTarget().x);

    // A failed slide (no start polygon) clears the valid flag and keeps the rest.
    NavCorridor empty;
    // Initialized but never Reset, so the path has no polygon to slide from.
    ASSERT_TRUE(empty.Initialize(m.mesh, 4));
    EXPECT_FALSE(empty.MovePosition(CellCentre(1, 0), m.query, &m.filter));
    EXPECT_FALSE(empty.IsValid());
    EXPECT_FALSE(empty.MoveTargetPosition(CellCentre(1, 0), m.query, &m.filter));
    empty.Release();
    corridor.Release();
}

// Each case lays a path by hand, asks for up to four corners and compares their flags. A corner
// that lies on the position is left out, and a link ends the list although path and target go on
// beyond it.
TEST(NavCorridor, CornersSkipThePositionAndStopAtALink)
{
    GridMesh m(ShortWallWithLink());
    ASSERT_NE(nullptr, m.query);

    struct Case
    {
        const char* name;
        Vector3f start;
        std::vector<std::pair<int, int>> cells;
        bool viaLink;
        Vector3f target;
        std::vector<uint8_t> flags;
    };
    // In the first case the two plain corners are the ends of the wall at x = 3, at z = 1 and z =
    // 2, followed by the target. In the last the position is the target, so even the end corner is
    // dropped.
    const Case cases[] = {
        {"around the wall: start dropped, the turn, the end", CellCentre(0, 0),
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}},
         false, CellCentre(2, 2), {0, 0, NavStraightEnd}},
        {"over the link: ends at the link's corner", CellCentre(0, 0), {{0, 0}, {1, 0}}, true, CellCentre(2, 2),
         {NavStraightOffMeshLink}},
        {"just before the link's start: the link corner stays", Vector3f(1.45f, 0.0f, 0.5f), {{1, 0}}, true,
         CellCentre(2, 2), {NavStraightOffMeshLink}},
        {"at the target: no corners", CellCentre(2, 2), {{2, 2}}, false, CellCentre(2, 2), {}},
    };
    for (const Case& c : cases)
    {
        NavCorridor corridor;
        ASSERT_TRUE(corridor.Initialize(m.mesh, 16));
        Refs path;
        for (const auto& cell : c.cells)
            path.push_back(m.Cell(cell.first, cell.second));
        // The link stands in the path as a polygon of its own, between the cells at its two ends.
        if (c.viaLink)
        {
            path.push_back(m.Link(0));
            path.push_back(m.Cell(1, 2));
            path.push_back(m.Cell(2, 2));
        }
        corridor.Reset(path.front(), c.start);
        corridor.SetPath(c.target, m.query, path.data(), int(path.size()), false);

        Vector3f points[4];
        uint8_t flags[4] = {};
        NavPolyRef refs[4] = {};
        // Starting from -1 shows that the count is written even when there are no corners.
        int count = -1;
        const NavStatus status = corridor.FindCorners(points, flags, refs, count, 4, m.query);
        EXPECT_TRUE(NavStatusSucceeded(status)) << c.name;
        ASSERT_EQ(c.flags.size(), size_t(count)) << c.name;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(c.flags[size_t(i)], flags[i]) << c.name << " corner " << i;
        // The distance check leaves out a link corner, which is kept however near it is.
        if (count > 0 && (flags[0] & NavStraightOffMeshLink) == 0)
        {
            const float dx = points[0].x - c.start.x, dz = points[0].z - c.start.z;
            EXPECT_GT(dx * dx + dz * dz, 0.0001f) << c.name;
        }
        if (c.viaLink)
        {
            EXPECT_EQ(m.Link(0), refs[count - 1]) << c.name;
        }
        corridor.Release();
    }
}

// Crossing a link drops the path up to and including the link, gives out its two end points and
// puts the position on the far one.
TEST(NavCorridor, OffMeshLinkMove)
{
    GridMesh m(ShortWallWithLink());
    ASSERT_NE(nullptr, m.query);
    const Refs path = {m.Cell(0, 0), m.Cell(1, 0), m.Link(0), m.Cell(1, 2)};

    NavCorridor corridor;
    ASSERT_TRUE(corridor.Initialize(m.mesh, 16));
    corridor.Reset(path[0], CellCentre(0, 0));
    corridor.SetPath(CellCentre(1, 2), m.query, path.data(), 4, false);
    Vector3f start, end;
    // Not in the path, or the path's last polygon: nothing moves.
    EXPECT_FALSE(corridor.MoveOverOffMeshLink(m.Cell(3, 0), start, end, m.query));
    EXPECT_FALSE(corridor.MoveOverOffMeshLink(m.Cell(1, 2), start, end, m.query));
    EXPECT_EQ(path, PathOf(corridor));

    ASSERT_TRUE(corridor.MoveOverOffMeshLink(m.Link(0), start, end, m.query));
    // Of (0, 0), (1, 0), link, (1, 2) only the last is left.
    EXPECT_EQ(Refs{m.Cell(1, 2)}, PathOf(corridor));
    EXPECT_FLOAT_EQ(0.5f, start.z);
    EXPECT_FLOAT_EQ(2.5f, end.z);
    EXPECT_FLOAT_EQ(2.5f, corridor.GetPosition().z);
    corridor.Release();
}

TEST(NavCorridor, VisibilityAndTopologyShortenTheWay)
{
    GridMesh m(GridDesc{});
    NavCorridor corridor;
    ASSERT_TRUE(corridor.Initialize(m.mesh, 32));
    // A detour: up, across, down, where a straight line along row 0 would do.
    const std::vector<std::pair<int, int>> detour = {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 0}};
    SetCells(corridor, m, detour, CellCentre(0, 0), CellCentre(3, 0));
    // The straight line from (0, 0) to (3, 0) passes through row 0 only, so the four cells it
    // crosses replace the six of the detour.
    corridor.OptimizeVisibility(CellCentre(3, 0), m.query, &m.filter);
    EXPECT_EQ((Refs{m.Cell(0, 0), m.Cell(1, 0), m.Cell(2, 0), m.Cell(3, 0)}), PathOf(corridor));

    // Topology needs three polygons.
    NavCorridor shortOne;
    ASSERT_TRUE(shortOne.Initialize(m.mesh, 32));
    SetCells(shortOne, m, {{0, 0}, {1, 0}}, CellCentre(0, 0), CellCentre(1, 0));
    EXPECT_FALSE(shortOne.OptimizeTopology(m.query, &m.filter));

    // The path is laid anew, as the visibility step has already shortened it. For topology only
    // the ends and a count below six are checked, not which cells the search picks.
    SetCells(corridor, m, detour, CellCentre(0, 0), CellCentre(3, 0));
    EXPECT_TRUE(corridor.OptimizeTopology(m.query, &m.filter));
    EXPECT_EQ(m.Cell(0, 0), corridor.GetFirstPoly());
    EXPECT_EQ(m.Cell(3, 0), corridor.GetLastPoly());
    EXPECT_LT(corridor.GetPathCount(), int(detour.size()));
    shortOne.Release();
    corridor.Release();
}

TEST(NavWallBoundary, ResetAndUpdate)
{
    // A blocked cell at (2, 0): its sides are walls near (1.5, 0.5).
    GridDesc desc;
    desc.cols = 5;
    desc.rows = 3;
    // With five columns, number 2 is cell (2, 0), which covers x from 2 to 3.
    desc.blocked = {2};
    GridMesh m(desc);
    ASSERT_NE(nullptr, m.query);

    NavWallBoundary boundary;
    // A centre of FLT_MAX means that no walls have been collected yet.
    EXPECT_EQ(FLT_MAX, boundary.GetCentre().x);
    boundary.Update(m.Cell(1, 0), CellCentre(1, 0), 1.0f, m.query, &m.filter);
    EXPECT_FLOAT_EQ(1.5f, boundary.GetCentre().x);
    ASSERT_GT(boundary.GetSegmentCount(), 0);
    for (int i = 0; i < boundary.GetSegmentCount(); ++i)
    {
        // The range is 1, so its square is 1 as well; the segments must also come nearest first.
        EXPECT_LE(boundary.GetSegment(i).squaredDistance, 1.0f);
        if (i > 0)
        {
            EXPECT_LE(boundary.GetSegment(i - 1).squaredDistance, boundary.GetSegment(i).squaredDistance);
        }
    }
    // The nearest: the blocked cell's side at x = 2, 0.5 away; the mesh's edge at z = 0 as near.
    EXPECT_FLOAT_EQ(0.25f, boundary.GetSegment(0).squaredDistance);

    // Open all round within the range: no walls; a neighbour the filter excludes is one.
    GridDesc marked;
    // Cell (3, 2) in rows of eight gets the second flag. With an include mask of 1 the filter
    // shuts it out, though it is part of the mesh.
    marked.flagTwo = {2 * 8 + 3};
    GridMesh open(marked);
    open.filter.includeMask = 1;
    boundary.Update(open.Cell(5, 5), CellCentre(5, 5), 0.6f, open.query, &open.filter);
    EXPECT_EQ(0, boundary.GetSegmentCount());
    // From (2.5, 2.5) the side shared with the excluded cell lies at x = 3, 0.5 away and so within
    // 0.6; squared, that is 0.25.
    boundary.Update(open.Cell(2, 2), CellCentre(2, 2), 0.6f, open.query, &open.filter);
    ASSERT_EQ(1, boundary.GetSegmentCount());
    EXPECT_FLOAT_EQ(0.25f, boundary.GetSegment(0).squaredDistance);
    EXPECT_FLOAT_EQ(3.0f, boundary.GetSegment(0).start.x);

    // Polygon 0 clears the one segment held and puts the centre back to FLT_MAX, as in a new
    // boundary.
    boundary.Update(0, CellCentre(1, 0), 1.0f, m.query, &m.filter);
    EXPECT_EQ(0, boundary.GetSegmentCount());
    EXPECT_EQ(FLT_MAX, boundary.GetCentre().x);
    EXPECT_EQ(FLT_MAX, boundary.GetCentre().z);
}

TEST(NavWallBoundary, AddSegmentKeepsTheEightNearest)
{
    NavWallBoundary boundary;
    // Six floats are the start and the end point: (0, 0, 0) to (1, 0, 0).
    const float segment[6] = {0, 0, 0, 1, 0, 0};
    // The distances come out of order, so each must be inserted at its sorted place.
    for (float d : {4.0f, 2.0f, 8.0f, 3.0f, 6.0f, 1.0f, 7.0f, 5.0f})
        boundary.AddSegment(d, segment);
    ASSERT_EQ(8, boundary.GetSegmentCount());
    // Farther than all with eight stored: ignored.
    boundary.AddSegment(9.0f, segment);
    EXPECT_EQ(8.0f, boundary.GetSegment(7).squaredDistance);
    // The ninth, nearer than all: first, and the farthest drops out.
    boundary.AddSegment(0.5f, segment);
    ASSERT_EQ(8, boundary.GetSegmentCount());
    // 8 has been pushed out by 0.5, and the rest have moved up one place.
    const float expected[8] = {0.5f, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], boundary.GetSegment(i).squaredDistance) << i;
    EXPECT_EQ(1.0f, boundary.GetSegment(0).end.x);
}
