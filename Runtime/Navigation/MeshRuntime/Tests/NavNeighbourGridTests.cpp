/*
 * Exercises an x/z grid that files item boxes under the cells they cover and answers box queries
 * with 16-bit ids. A grid gets its pool from Initialize and its cell size from Clear, then takes
 * boxes through AddItem and is read back through the Query helper, in that order, since Clear also
 * drops what was entered. Ids are compared in sequence, so the visiting order is pinned too,
 * except in the last test, which sorts them. That test fills the grid through
 * BuildNeighbourGridItems, which picks the cell size itself.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "Runtime/Navigation/MeshRuntime/NavNeighbourGrid.h"

namespace
{
std::vector<UInt16> Query(const NeighbourGrid& grid, float minX, float minZ, float maxX, float maxZ, int maxIds = 64,
                          int bits = 0)
{
    // At least one element keeps data() usable for a limit of 0. The 0xBEEF fill makes a slot that
    // was counted but not written show up as 48879 in a comparison.
    std::vector<UInt16> ids(maxIds > 0 ? maxIds : 1, 0xBEEF);
    const int n = grid.QueryItems(minX, minZ, maxX, maxZ, ids.data(), maxIds, bits);
    ids.resize(n);
    return ids;
}

// One cell wide boxes: the point's cell only.
void AddCell(NeighbourGrid& grid, UInt16 id, float x, float z)
{
    // Holds for whole x and z in a grid of 1 m cells: x = 4 gives 4.25 to 4.75, clear of both cell
    // edges, so the box takes a single pool entry.
    grid.AddItem(id, x + 0.25f, z + 0.25f, x + 0.75f, z + 0.75f);
}
} // namespace

TEST(NeighbourGrid, InitializeBoundsThePoolAndRoundsTheBucketsUp)
{
    struct Case
    {
        int capacity, pool, buckets;
    };
    // The pool is the capacity clamped to 0..65535, and the buckets are the next power of two, at
    // least one: 5 gives 5 and 8. A negative capacity counts as 0 and still initialises.
    const Case cases[] = {{-3, 0, 1}, {0, 0, 1}, {1, 1, 1}, {5, 5, 8}, {64, 64, 64}, {65535, 65535, 65536},
                          {1000000, 65535, 65536}};
    for (const Case& c : cases)
    {
        NeighbourGrid grid;
        ASSERT_TRUE(grid.Initialize(c.capacity));
        EXPECT_EQ(c.pool, grid.GetPoolSize()) << c.capacity;
        EXPECT_EQ(c.buckets, grid.GetBucketCount()) << c.capacity;
        EXPECT_EQ(0, grid.GetItemCount());
        // No Clear has run yet, so a grid must be able to answer straight after Initialize.
        EXPECT_TRUE(Query(grid, -1e6f, -1e6f, 1e6f, 1e6f).empty());
    }
}

TEST(NeighbourGrid, CellsFloorTheScaledCoordinate)
{
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Initialize(16));
    // The axes get different sizes so that mixing them up would fail the cases.
    grid.Clear(0.5f, 2.0f);
    struct Case
    {
        float x, z;
        SInt32 cx, cz;
    };
    // Cells round down, not toward zero: -0.01 / 0.5 = -0.02 lies in cell -1, where truncation
    // would put it in cell 0 and make that cell twice as wide. Coordinates past the 32-bit range
    // stick at its ends.
    const Case cases[] = {{0.0f, 0.0f, 0, 0}, {0.49f, 1.99f, 0, 0}, {0.5f, 2.0f, 1, 1}, {-0.01f, -0.01f, -1, -1},
                          {-0.5f, -2.0f, -1, -1}, {1e30f, -1e30f, 0x7FFFFFFF, (SInt32)0x80000000u}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.cx, grid.CellX(c.x)) << c.x;
        EXPECT_EQ(c.cz, grid.CellZ(c.z)) << c.z;
    }
    // Converting NaN to an integer is undefined in C++, so the grid has to settle on a cell
    // itself, here 0.
    EXPECT_EQ(0, grid.CellX(std::nanf("")));
}

TEST(NeighbourGrid, QueriesOutsideTheInsertedBoundsFindNothing)
{
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Initialize(32));
    grid.Clear(1.0f, 1.0f);
    grid.AddItem(7, 0.5f, 0.5f, 2.5f, 1.5f); // cells x 0..2, z 0..1
    struct Case
    {
        float minX, minZ, maxX, maxZ;
        size_t found;
    };
    // Queries work on whole cells: a minX of 3.0 starts at cell 3, just past the item's last cell
    // 2, and a maxX of -0.1 ends at cell -1, just before its first.
    const Case cases[] = {
        {3.0f, 0.0f, 9.0f, 1.0f, 0},   {-9.0f, 0.0f, -0.1f, 1.0f, 0}, {0.0f, 2.0f, 2.0f, 9.0f, 0},
        {0.0f, -5.0f, 2.0f, -0.5f, 0}, {2.0f, 1.0f, 2.9f, 1.9f, 1},   {-50.0f, -50.0f, 50.0f, 50.0f, 1},
        {5.0f, 5.0f, 1.0f, 1.0f, 0}, // inverted box
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, Query(grid, c.minX, c.minZ, c.maxX, c.maxZ).size()) << c.minX << "," << c.minZ;
}

TEST(NeighbourGrid, ItemsSharingABucketAreToldApartByTheirCell)
{
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Initialize(4));
    grid.Clear(1.0f, 1.0f);
    // Without this collision the queries below would pass even if cells were not compared.
    ASSERT_EQ(grid.BucketOf(0, 0), grid.BucketOf(4, 0));
    AddCell(grid, 1, 0.0f, 0.0f);
    AddCell(grid, 2, 4.0f, 0.0f);
    EXPECT_EQ(std::vector<UInt16>{1}, Query(grid, 0.1f, 0.1f, 0.9f, 0.9f));
    EXPECT_EQ(std::vector<UInt16>{2}, Query(grid, 4.1f, 0.1f, 4.9f, 0.9f));
    EXPECT_TRUE(Query(grid, 2.1f, 0.1f, 2.9f, 0.9f).empty());
}

TEST(NeighbourGrid, AnItemOverManyCellsIsReturnedOnce)
{
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Initialize(64));
    grid.Clear(1.0f, 1.0f);
    grid.AddItem(3, 0.5f, 0.5f, 1.5f, 1.5f); // four cells
    AddCell(grid, 9, 1.0f, 0.0f);
    EXPECT_EQ(4 + 1, grid.GetItemCount());
    // Cell (0, 0) gives 3, then cell (1, 0) adds 9 and its repeated 3 is dropped. Within one cell
    // the later entry comes first, so the next query gives 9 before 3.
    EXPECT_EQ((std::vector<UInt16>{3, 9}), Query(grid, 0.0f, 0.0f, 1.9f, 1.9f));
    // One cell: its own items, the spanning one among them.
    EXPECT_EQ((std::vector<UInt16>{9, 3}), Query(grid, 1.2f, 0.2f, 1.3f, 0.3f));
    // The id limit ends the query.
    EXPECT_EQ(std::vector<UInt16>{3}, Query(grid, 0.0f, 0.0f, 1.9f, 1.9f, 1));
    EXPECT_TRUE(Query(grid, 0.0f, 0.0f, 1.9f, 1.9f, 0).empty());
}

TEST(NeighbourGrid, AFullPoolDropsTheRestButKeepsWhatWasInserted)
{
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Initialize(3));
    grid.Clear(1.0f, 1.0f);
    AddCell(grid, 1, 0.0f, 0.0f);
    grid.AddItem(2, 1.5f, 0.5f, 3.5f, 0.5f); // three cells, only two fit
    AddCell(grid, 3, 5.0f, 0.0f);
    EXPECT_EQ(3, grid.GetItemCount());
    EXPECT_EQ((std::vector<UInt16>{1, 2}), Query(grid, 0.0f, 0.0f, 9.0f, 0.9f));
    EXPECT_EQ(std::vector<UInt16>{2}, Query(grid, 2.1f, 0.1f, 2.2f, 0.2f));
    // Item 2 lost its entry for cell 3, and item 3 came when the pool had no room left, so both
    // places read as empty.
    EXPECT_TRUE(Query(grid, 3.1f, 0.1f, 3.2f, 0.2f).empty());
    EXPECT_TRUE(Query(grid, 5.1f, 0.1f, 5.2f, 0.2f).empty());
    // A box over the whole float range ends at the full pool.
    grid.Clear(1.0f, 1.0f);
    // Both ends clamp to the limits of a cell number, 2^32 cells per axis, so insertion must stop
    // at the full pool to finish at all in practice.
    grid.AddItem(4, -1e30f, -1e30f, 1e30f, 1e30f);
    EXPECT_EQ(3, grid.GetItemCount());
}

TEST(NeighbourGrid, DirectionBitsPickWhichCornerComesFirst)
{
    struct Case
    {
        int bits;
        std::vector<UInt16> order;
    };
    // Bit 1 walks x from the high end and bit 2 does the same for z. Rows of z are the outer loop:
    // bits 1 gives 2, 1 and then 4, 3.
    const Case cases[] = {{0, {1, 2, 3, 4}}, {1, {2, 1, 4, 3}}, {2, {3, 4, 1, 2}}, {3, {4, 3, 2, 1}}};
    // Neighbouring cells, then cells so far apart that the range is nearly all empty.
    for (float spacing : {1.0f, 1000.0f})
    {
        NeighbourGrid grid;
        ASSERT_TRUE(grid.Initialize(16));
        grid.Clear(1.0f, 1.0f);
        // Ids name the corners: x0 z0, x1 z0, x0 z1, x1 z1.
        AddCell(grid, 1, 0.0f, 0.0f);
        AddCell(grid, 2, spacing, 0.0f);
        AddCell(grid, 3, 0.0f, spacing);
        AddCell(grid, 4, spacing, spacing);
        for (const Case& c : cases)
            EXPECT_EQ(c.order, Query(grid, 0.5f, 0.5f, spacing + 0.5f, spacing + 0.5f, 64, c.bits))
                << "bits " << c.bits << " spacing " << spacing;
    }
}

TEST(NeighbourGrid, CellsBeyondSixteenBitsStayApart)
{
    // Tiny agents make tiny cells: cell numbers far past 32767.
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Initialize(16));
    grid.Clear(0.00002f, 0.00002f);
    struct Case
    {
        SInt32 cx, cz;
        UInt16 id;
    };
    // Ids 1 to 3 agree in the low 16 bits of both cell numbers, so a grid that kept just those
    // would merge them.
    const Case cases[] = {{100000, 5, 1}, {100000 + 65536, 5, 2}, {100000, 5 + 65536, 3}, {-100000, -70000, 4}};
    // A quarter into the cell, not on its edge, so that float rounding cannot tip the point into
    // the next one.
    auto lo = [](SInt32 cell) { return ((float)cell + 0.25f) * 0.00002f; };
    for (const Case& c : cases)
        grid.AddItem(c.id, lo(c.cx), lo(c.cz), lo(c.cx), lo(c.cz));
    for (const Case& c : cases)
    {
        ASSERT_EQ(c.cx, grid.CellX(lo(c.cx)));
        EXPECT_EQ(std::vector<UInt16>{c.id}, Query(grid, lo(c.cx), lo(c.cz), lo(c.cx), lo(c.cz))) << c.id;
    }
    // A range over cells far apart visits only the occupied ones.
    EXPECT_EQ((std::vector<UInt16>{4, 1, 2, 3}), Query(grid, -10.0f, -10.0f, 10.0f, 10.0f));
}

TEST(NeighbourGrid, ClearEmptiesAndRescales)
{
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Initialize(8));
    grid.Clear(1.0f, 1.0f);
    AddCell(grid, 1, 0.0f, 0.0f);
    grid.Clear(10.0f, 10.0f);
    EXPECT_EQ(0, grid.GetItemCount());
    EXPECT_TRUE(Query(grid, 0.0f, 0.0f, 0.5f, 0.5f).empty());
    // With cells still at 1 m this box would cover 5 x 5 cells and fill the pool of 8.
    grid.AddItem(5, 3.0f, 3.0f, 7.0f, 7.0f); // one cell of 10 m
    EXPECT_EQ(1, grid.GetItemCount());
    // Re-initialising drops the items too.
    ASSERT_TRUE(grid.Initialize(8));
    EXPECT_TRUE(Query(grid, 0.0f, 0.0f, 9.0f, 9.0f).empty());
}

TEST(NeighbourGrid, AnUninitialisedGridAnswersNothing)
{
    NeighbourGrid grid;
    grid.Clear(1.0f, 1.0f);
    grid.AddItem(1, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(0, grid.GetItemCount());
    EXPECT_TRUE(Query(grid, 0.0f, 0.0f, 1.0f, 1.0f).empty());
}

TEST(NeighbourGrid, TheFrameBuildSweepsTwoStepsAndFindsWhatMayTouch)
{
    // Agents then obstacles; the cell is the largest footprint (2 r + 2 |v|) per axis.
    const NeighbourGridEntry agents[] = {
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0.5f},   // sweeps x -0.5 .. 2.5
        {Vector3f(3, 0, 0), Vector3f(-0.5f, 0, 0), 0.5f},
        {Vector3f(40, 0, 40), Vector3f(), 0.5f},
    };
    const NeighbourGridEntry obstacles[] = {{Vector3f(0, 0, -3), Vector3f(0, 0, 0.5f), 1.0f}};
    NeighbourGrid grid;
    // A box no larger than a cell touches at most two cells per axis, hence four entries per item.
    ASSERT_TRUE(grid.Initialize((3 + 1) * 4));
    EXPECT_EQ(1, BuildNeighbourGridItems(grid, agents, 3, obstacles, 1));
    EXPECT_EQ(0, grid.CellX(2.99f)); // 3 m both ways: agent 0 in x, the obstacle in z
    EXPECT_EQ(1, grid.CellX(3.0f));
    EXPECT_EQ(-1, grid.CellZ(-0.01f));
    // Agents 0 and 1 and the obstacle straddle cell edges on both axes and take 4 entries each;
    // agent 2 lies inside one cell: 4 + 4 + 1 + 4 = 13.
    EXPECT_EQ(13, grid.GetItemCount());
    struct Case
    {
        int agent;
        std::vector<UInt16> found;
    };
    // Obstacle ids follow the agents', so 3 is the obstacle, and an agent also finds itself. Agent
    // 1 gets the obstacle through a shared cell although their boxes do not overlap (x 1.5 and up
    // against x up to 1): results are candidates, not contacts.
    const Case cases[] = {{0, {0, 1, 3}}, {1, {0, 1, 3}}, {2, {2}}};
    for (const Case& c : cases)
    {
        float minX, minZ, maxX, maxZ;
        NeighbourGridSweptBox(agents[c.agent], minX, minZ, maxX, maxZ);
        std::vector<UInt16> found =
            Query(grid, minX, minZ, maxX, maxZ, 64, NeighbourGridDirectionBits(agents[c.agent].velocity));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(c.found, found) << c.agent;
    }
    float minX, minZ, maxX, maxZ;
    NeighbourGridSweptBox(agents[1], minX, minZ, maxX, maxZ);
    EXPECT_EQ((std::vector<float>{1.5f, -0.5f, 3.5f, 0.5f}), (std::vector<float>{minX, minZ, maxX, maxZ}));
    EXPECT_EQ(3, NeighbourGridDirectionBits(Vector3f(-1, 0, -0.1f)));
    EXPECT_EQ(0, NeighbourGridDirectionBits(Vector3f(0, 0, 0)));
    // Ids are 16-bit: obstacles past the room left by the agents are cut.
    const std::vector<NeighbourGridEntry> many(65530, agents[2]);
    // 65535 - 65530 leaves ids for 5 of the 10 obstacles.
    EXPECT_EQ(5, BuildNeighbourGridItems(grid, many.data(), (int)many.size(), many.data(), 10));
    EXPECT_EQ(grid.GetPoolSize(), grid.GetItemCount());
    // Missing arrays and negative counts enter nothing.
    EXPECT_EQ(0, BuildNeighbourGridItems(grid, nullptr, 5, obstacles, -2));
    EXPECT_EQ(0, grid.GetItemCount());
}
