/*
 * Tests off-mesh links of both kinds on small meshes of 2 x 2 squares: links added at run time,
 * which live in records beside a tile, and links baked into the tile data, which are polygons of
 * the tile. Each test loads a written tile set, adds or changes links, and then reads the entries
 * that connect link and ground polygons, together with the mesh revision. The revision serves as a
 * witness: it is 1 after loading, and a refused call must leave it alone. Expected polygon numbers
 * rest on the grid order, where square 0 is at the origin and square 3 diagonally across.
 */
#include <gtest/gtest.h>

#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-navmesh.h"

using namespace navmeshtest;

namespace navmeshlinktests
{
// Tiles A (0, 0) and B (1, 0), 2 x 2 squares of 2 m each.
MeshPtr TwoTiles(int32_t maxPolygons = 256)
{
    // A smaller maxPolygons leaves fewer polygon numbers in a reference; the refusal test uses 4
    // to leave none for a link.
    const NavMeshSetup setup = MeshSetup(16, maxPolygons);
    return Load(WriteSet(setup, {Grid(setup, 0, 0, 2, 2), Grid(setup, 1, 0, 2, 2)}));
}

// Describes a link for the tile writer. Flag bit 2 goes with area 2, and 77 is an odd enough value
// to show later that it came through the written tile.
NavTileWriterOffMeshLink Baked(Vector3f start, Vector3f end, bool bidirectional)
{
    NavTileWriterOffMeshLink l;
    l.start = start;
    l.end = end;
    l.bidirectional = bidirectional;
    l.area = 2;
    l.polygonFlags = 1u << 2;
    l.userValue = 77;
    return l;
}
} // namespace navmeshlinktests

using namespace navmeshlinktests;

// Adds one link in three shapes and checks the entries on the link and on the polygons at its
// ends. The link itself keeps two entries whatever its direction; a one-way link differs by
// leaving no entry on the end polygon.
TEST(NavMeshOffMeshLinks, RunTimeLinkEntriesLiveInTheStoresOfTheirEnds)
{
    struct Case
    {
        const char* name;
        float end[3];
        bool bidirectional;
        // Tiles are 4 m wide, so an end at x = 4.5 lies in B (slot 1) and one at x = 3 stays in A
        // (slot 0).
        int endSlot;
        int endEntrySide; // -1: no entry on the end polygon
    } cases[] = {
        {"two-way, 0.5 beyond +x", {4.5f, 0, 1}, true, 1, 4},
        {"one-way, 0.5 beyond +x", {4.5f, 0, 1}, false, 1, -1},
        {"two-way inside the start tile", {3, 0, 3}, true, 0, 0xFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshPtr mesh = TwoTiles();
        const float start[3] = {1, 0.1f, 1};
        const NavPolyRef r = mesh->addOffMeshLink(start, c.end, 9, c.bidirectional, 3);
        ASSERT_NE(r, 0u);
        const NavPolyRef a = mesh->tileRef(mesh->tileAt(0));
        EXPECT_EQ(mesh->refSlot(r), 0u);
        // A's four squares use numbers 0 to 3, so its first run-time link gets 4.
        EXPECT_EQ(mesh->refPoly(r), 4u);
        // The reference fails the ordinary polygon check, so it has to be looked up through the
        // dynamic link calls.
        EXPECT_FALSE(mesh->isValidRef(r));
        int slot, index;
        ASSERT_TRUE(mesh->decodeDynamicLinkRef(r, &slot, &index));
        EXPECT_EQ(slot, 0);
        EXPECT_EQ(index, 0);
        const NavDynamicOffMeshLink* link = mesh->dynamicLinkFromRef(r);
        ASSERT_NE(link, nullptr);
        // The flag comes from the area: area 3 sets bit 3.
        EXPECT_EQ(link->polygonFlags, 1u << 3);
        // The start was given at height 0.1 and is stored on the surface.
        EXPECT_FLOAT_EQ(link->startOnMesh[1], 0.0f);
        // A negative cost, kept as -1, means no override.
        EXPECT_EQ(link->link.costOverride, -1.0f);
        EXPECT_EQ(mesh->revision(), 2);

        const NavPolyRef s = a | 0;
        // The point (4.5, 1) falls in B's square 0, and (3, 3) in A's square 3.
        const NavPolyRef e = mesh->tileRef(mesh->tileAt(c.endSlot)) | (c.endSlot == 1 ? 0u : 3u);
        const std::vector<NavPolygonLink> own = Entries(*mesh, r);
        ASSERT_EQ(own.size(), 2u);
        // The end's entry comes before the start's. Edge 1 marks the end and edge 0 the start.
        EXPECT_EQ(own[0].reference, e);
        EXPECT_EQ(own[0].edge, 1);
        EXPECT_EQ(own[1].reference, s);
        EXPECT_EQ(own[1].edge, 0);
        const std::vector<NavPolygonLink> atStart = Entries(*mesh, s);
        ASSERT_EQ(atStart.size(), 1u);
        EXPECT_EQ(atStart[0].reference, r);
        // The start polygon and the link belong to the same tile, so no border side applies and
        // 0xFF is stored, even when the end lies in B.
        EXPECT_EQ(atStart[0].side, 0xFF);
        const std::vector<NavPolygonLink> atEnd = Entries(*mesh, e);
        if (c.endEntrySide < 0)
            EXPECT_TRUE(atEnd.empty());
        else
        {
            ASSERT_EQ(atEnd.size(), 1u);
            EXPECT_EQ(atEnd[0].reference, r);
            EXPECT_EQ(atEnd[0].edge, 1);
            EXPECT_EQ(atEnd[0].side, c.endEntrySide);
        }
        EXPECT_TRUE(mesh->polygonReachesLink(s, r));
        // The end polygon leads onto the link only when it is two-way.
        EXPECT_EQ(mesh->polygonReachesLink(e, r), c.bidirectional);

        float from[3], to[3];
        ASSERT_EQ(mesh->offMeshLinkEnds(s, r, from, to), NavSuccess);
        EXPECT_FLOAT_EQ(from[0], 1.0f);
        EXPECT_FLOAT_EQ(to[0], c.end[0]);
        // Asked from the end polygon, the two points swap. This works for the one-way link too, so
        // the call does not tell whether travel that way is allowed; polygonReachesLink does.
        ASSERT_EQ(mesh->offMeshLinkEnds(e, r, from, to), NavSuccess);
        EXPECT_FLOAT_EQ(from[0], c.end[0]);
        EXPECT_FLOAT_EQ(to[0], 1.0f);
        // Square 1 touches neither end of the link.
        EXPECT_EQ(mesh->offMeshLinkEnds(a | 1, r, from, to), NavFailure);
    }
}

TEST(NavMeshOffMeshLinks, RemovalFreesTheRecordForTheNextLink)
{
    MeshPtr mesh = TwoTiles();
    const float start[3] = {1, 0, 1}, end[3] = {4.5f, 0, 1}, other[3] = {3, 0, 3};
    const NavPolyRef r = mesh->addOffMeshLink(start, end, 0, true, 0);
    const NavPolyRef r2 = mesh->addOffMeshLink(start, other, 0, true, 0);
    ASSERT_NE(r, 0u);
    // Records of a tile are handed out in order, which makes the references consecutive.
    ASSERT_EQ(r2, r + 1);
    mesh->removeOffMeshLink(r);
    // 1 after loading, 3 after two links, 4 after the removal.
    EXPECT_EQ(mesh->revision(), 4);
    const NavPolyRef b = mesh->tileRef(mesh->tileAt(1));
    // The record is in A, but removal also has to take the entry it left on B's polygon.
    EXPECT_TRUE(Entries(*mesh, b | 0).empty());
    ASSERT_EQ(Entries(*mesh, mesh->tileRef(mesh->tileAt(0)) | 0).size(), 1u); // r2's
    // A second removal of the same reference changes nothing.
    mesh->removeOffMeshLink(r);
    EXPECT_EQ(mesh->revision(), 4);
    // The freed first record is used again and gives the same reference, so a reference kept past
    // a removal may name a newer link.
    EXPECT_EQ(mesh->addOffMeshLink(start, end, 0, true, 0), r);

    // clearDynamicLinks leaves the revision alone.
    mesh->clearDynamicLinks();
    // The step to 5 came from the link added just above.
    EXPECT_EQ(mesh->revision(), 5);
    EXPECT_TRUE(Entries(*mesh, b | 0).empty());
    EXPECT_TRUE(Entries(*mesh, r).empty());
    EXPECT_EQ(mesh->addOffMeshLink(start, end, 0, true, 0), r);
}

TEST(NavMeshOffMeshLinks, RefusedLinks)
{
    // Each case breaks one rule. With maxPolygons 4 the squares use up numbers 0 to 3 and a link
    // would need 4; x = 9 is past B, which ends at 8.
    struct Case
    {
        const char* name;
        float start[3], end[3];
        unsigned area;
        int32_t maxPolygons;
    } cases[] = {
        {"area 32", {1, 0, 1}, {3, 0, 3}, 32, 256},
        {"area 255", {1, 0, 1}, {3, 0, 3}, 255, 256},
        {"reference past the polygon bits", {1, 0, 1}, {3, 0, 3}, 0, 4},
        {"start off every tile", {-1, 0, 1}, {3, 0, 3}, 0, 256},
        {"end in an empty cell", {1, 0, 1}, {9, 0, 1}, 0, 256},
        {"end above the climb", {1, 0, 1}, {3, 0.5f, 3}, 0, 256},
        {"start not a number", {1, NAN, 1}, {3, 0, 3}, 0, 256},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshPtr mesh = TwoTiles(c.maxPolygons);
        // Both tiles must load even with the small polygon limit, or the refusal would prove
        // nothing about the link.
        ASSERT_EQ(mesh->tilesInUse(), 2);
        EXPECT_EQ(mesh->addOffMeshLink(c.start, c.end, 0, true, c.area), 0u);
        // A refusal leaves no trace: no step of the revision and no entry on the start polygon.
        EXPECT_EQ(mesh->revision(), 1);
        EXPECT_TRUE(Entries(*mesh, mesh->tileRef(mesh->tileAt(0)) | 0).empty());
    }
    MeshPtr mesh = TwoTiles();
    const float start[3] = {1, 0, 1}, end[3] = {3, 0, 3};
    // The area picks one bit of a 32-bit mask, so 31 is the highest accepted: 1 << 31 =
    // 0x80000000.
    const NavPolyRef r = mesh->addOffMeshLink(start, end, 0, true, 31);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(mesh->dynamicLinkFromRef(r)->polygonFlags, 0x80000000u);
}

TEST(NavMeshOffMeshLinks, RemovingTheStartTileTakesItsLinks)
{
    MeshPtr mesh = TwoTiles();
    const float start[3] = {1, 0, 1}, end[3] = {4.5f, 0, 1};
    const NavPolyRef r = mesh->addOffMeshLink(start, end, 0, true, 0);
    ASSERT_NE(r, 0u);
    const NavPolyRef b = mesh->tileRef(mesh->tileAt(1));
    ASSERT_EQ(Entries(*mesh, b | 0).size(), 1u);
    ASSERT_EQ(RemoveNavMeshTile(mesh.get(), mesh->tileRef(mesh->tileAt(0)), nullptr, nullptr), NavSuccess);
    // The link's record went with the tile that holds its start, and its entry on B's polygon went
    // too, although B stays loaded.
    EXPECT_EQ(mesh->dynamicLinkFromRef(r), nullptr);
    EXPECT_TRUE(Entries(*mesh, b | 0).empty());
    mesh->removeOffMeshLink(r); // stale: ignored
    // Loading and the add account for 2; neither the tile's removal nor the stale call moved it.
    EXPECT_EQ(mesh->revision(), 2);
}

TEST(NavMeshOffMeshLinks, PropertiesAndRevision)
{
    MeshPtr mesh = TwoTiles();
    const float start[3] = {1, 0, 1}, end[3] = {3, 0, 3};
    const NavPolyRef r = mesh->addOffMeshLink(start, end, 5, true, 0);
    // A negative cost is stored as -1, while 0 is a real override and is kept.
    struct Case
    {
        float cost, stored;
    } cases[] = {{-3.0f, -1.0f}, {2.5f, 2.5f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(mesh->setOffMeshLinkCostOverride(r, c.cost), NavSuccess);
        EXPECT_EQ(mesh->dynamicLinkFromRef(r)->link.costOverride, c.stored);
    }
    EXPECT_EQ(mesh->revision(), 5); // the add and three changes after 1
    uint32_t value = 0;
    EXPECT_EQ(mesh->offMeshLinkUserId(r, &value), NavSuccess);
    EXPECT_EQ(value, 5u);
    // Run-time links take no activation nor user value through these.
    EXPECT_EQ(mesh->setOffMeshLinkUserId(r, 1), NavFailure);
    EXPECT_EQ(mesh->setOffMeshLinkActive(r, false), NavFailure);
    EXPECT_EQ(mesh->setOffMeshLinkCostOverride(0, 1.0f), NavFailure);
    // The three refused calls did not count as changes.
    EXPECT_EQ(mesh->revision(), 5);
}

TEST(NavMeshOffMeshLinks, BakedLinksAnchorAndLandAcrossBorders)
{
    struct Case
    {
        const char* name;
        bool bidirectional;
    } cases[] = {{"two-way", true}, {"one-way", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NavMeshSetup setup = MeshSetup();
        NavTileWriterTile a = Grid(setup, 0, 0, 2, 2);
        a.offMeshLinks.push_back(Baked(Vector3f(1, 0.1f, 1), Vector3f(3, 0.1f, 3), c.bidirectional));
        // This link crosses from A's square 1 into B, while the one before stays inside A.
        a.offMeshLinks.push_back(Baked(Vector3f(3, 0.1f, 1), Vector3f(4.5f, 0.1f, 1), c.bidirectional));
        MeshPtr mesh = Load(WriteSet(setup, {a, Grid(setup, 1, 0, 2, 2)}));
        ASSERT_EQ(mesh->tilesInUse(), 2);
        const dtMeshTile* tile = mesh->tileAt(0);
        const NavPolyRef ta = mesh->tileRef(tile), tb = mesh->tileRef(mesh->tileAt(1));
        const NavPolyRef inside = mesh->bakedLinkRef(0, 0), across = mesh->bakedLinkRef(0, 1);
        // Baked links are numbered as polygons after the tile's four squares: 4 and 5.
        EXPECT_EQ(inside, ta | 4);
        EXPECT_EQ(across, ta | 5);
        EXPECT_EQ(mesh->bakedLinkIndex(across), 1);
        EXPECT_EQ(mesh->bakedLinkIndex(ta | 0), -1);
        // The tile has links 0 and 1, so asking for a third gives the null reference.
        EXPECT_EQ(mesh->bakedLinkRef(0, 2), 0u);

        // Ends moved onto the surface.
        const NavPolygon* poly = &tile->polys[4];
        // Vertices are packed as x, y, z, so + 1 reads the height, which was 0.1 in the writer's
        // input.
        EXPECT_FLOAT_EQ(tile->verts[poly->vertices[0] * 3 + 1], 0.0f);
        EXPECT_FLOAT_EQ(tile->verts[poly->vertices[1] * 3 + 1], 0.0f);

        // The link polygon reaches both ends; the end polygons reach it when two-way.
        auto hasLinkTo = [&](NavPolyRef from, NavPolyRef to, int side) {
            for (const NavPolygonLink& l : Links(*mesh, from))
                if (l.reference == to && l.side == side)
                    return true;
            return false;
        };
        EXPECT_TRUE(hasLinkTo(inside, ta | 0, 0xFF));
        EXPECT_TRUE(hasLinkTo(inside, ta | 3, 0xFF));
        // The start square reaches the link in both cases; the entry on the end square depends on
        // the direction.
        EXPECT_TRUE(hasLinkTo(ta | 0, inside, 0xFF));
        EXPECT_EQ(hasLinkTo(ta | 3, inside, 0xFF), c.bidirectional);
        // Side 0 is +x as seen from A, and 4 is the way back from B.
        EXPECT_TRUE(hasLinkTo(across, tb | 0, 0));
        EXPECT_EQ(hasLinkTo(tb | 0, across, 4), c.bidirectional);

        float from[3], to[3];
        ASSERT_EQ(mesh->offMeshLinkEnds(ta | 0, inside, from, to), NavSuccess);
        EXPECT_FLOAT_EQ(from[0], 1.0f);
        ASSERT_EQ(mesh->offMeshLinkEnds(ta | 3, inside, from, to), NavSuccess);
        EXPECT_FLOAT_EQ(from[0], 3.0f);
        // The second reference names a ground square, which has no link ends to give.
        EXPECT_EQ(mesh->offMeshLinkEnds(ta | 0, ta | 1, from, to), NavFailure);

        // Removing B takes the landing across the border.
        ASSERT_EQ(RemoveNavMeshTile(mesh.get(), tb, nullptr, nullptr), NavSuccess);
        // Entries into a removed tile must go, while the link inside A keeps its landing.
        EXPECT_FALSE(hasLinkTo(across, tb | 0, 0));
        EXPECT_TRUE(hasLinkTo(inside, ta | 3, 0xFF));
    }
}

TEST(NavMeshOffMeshLinks, BakedLinkProperties)
{
    const NavMeshSetup setup = MeshSetup();
    NavTileWriterTile a = Grid(setup, 0, 0, 2, 2);
    a.offMeshLinks.push_back(Baked(Vector3f(1, 0, 1), Vector3f(3, 0, 3), true));
    MeshPtr mesh = Load(WriteSet(setup, {a}));
    const NavPolyRef link = mesh->bakedLinkRef(0, 0);
    const dtMeshTile* tile = mesh->tileAt(0);
    ASSERT_EQ(mesh->setOffMeshLinkActive(link, false), NavSuccess);
    // An inactive baked link is a polygon with no flags; activating it brings back bit 2, the one
    // it was written with.
    EXPECT_EQ(tile->polys[4].flags, 0u);
    ASSERT_EQ(mesh->setOffMeshLinkActive(link, true), NavSuccess);
    EXPECT_EQ(tile->polys[4].flags, 1u << 2);
    ASSERT_EQ(mesh->setOffMeshLinkCostOverride(link, -3.0f), NavSuccess);
    EXPECT_EQ(tile->offMeshLinks[0].costOverride, -1.0f);
    EXPECT_EQ(mesh->revision(), 4);
    uint32_t value = 0;
    ASSERT_EQ(mesh->offMeshLinkUserId(link, &value), NavSuccess);
    EXPECT_EQ(value, 77u);
    ASSERT_EQ(mesh->setOffMeshLinkUserId(link, 12), NavSuccess);
    ASSERT_EQ(mesh->offMeshLinkUserId(link, &value), NavSuccess);
    EXPECT_EQ(value, 12u);
    // Two activation changes and one cost change make 4; a new user value does not count.
    EXPECT_EQ(mesh->revision(), 4);
    // Square 0 is ordinary ground, so it cannot be switched as a link.
    EXPECT_EQ(mesh->setOffMeshLinkActive(mesh->tileRef(tile) | 0, true), NavFailure);
}

TEST(NavMeshOffMeshLinks, OtherLayersOfTheCellLandNoBakedLinks)
{
    const NavMeshSetup setup = MeshSetup();
    NavTileWriterTile ground = Grid(setup, 0, 0, 2, 2);
    // Its end lies toward side 3 and within reach of the upper layer's corner.
    NavTileWriterOffMeshLink l = Baked(Vector3f(1, 0, 3), Vector3f(-0.5f, 0, 4.5f), true);
    // The end is 0.5 away from the tile's corner (0, 4) on both axes, about 0.71 in all, so a
    // radius of 1 reaches the corner.
    l.radius = 1.0f;
    ground.offMeshLinks.push_back(l);
    NavTileWriterTile upper = Grid(setup, 0, 0, 2, 2);
    // Same cell and same squares, so the upper tile would take the landing if layers of the link's
    // own cell were searched.
    upper.layer = 1;
    MeshPtr mesh = Load(WriteSet(setup, {ground, upper}));
    ASSERT_EQ(mesh->tilesInUse(), 2);
    const NavPolyRef link = mesh->bakedLinkRef(0, 0);
    ASSERT_NE(link, 0u);
    // Side 3 is the diagonal between +z and -x, where no tile is loaded.
    EXPECT_EQ(mesh->tileAt(0)->offMeshLinks[0].side, 3);
    // Edge 1 would be a landing, so entries of the start are all that may appear.
    for (const NavPolygonLink& e : Links(*mesh, link))
        EXPECT_EQ(e.edge, 0) << "landed in the other layer";
}
