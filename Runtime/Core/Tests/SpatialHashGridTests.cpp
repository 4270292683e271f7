/*
 * Checks a hash grid that stores a plane and two integers per voxel and dominant direction.
 * VoxelHash rebuilds the expected key independently, so the first test fixes the exact key layout.
 * The others go through Store and Find only, using positions that share or leave a voxel to show
 * which entries meet. Table growth is observed through the entry and bucket counts.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Core/Utilities/SpatialHashGrid.h"

// Hashes the three coordinates as 12 contiguous bytes. The seed must equal the one in the grid, or
// no key will match.
static UInt64 VoxelHash(SInt32 x, SInt32 y, SInt32 z)
{
    SInt32 voxel[3] = {x, y, z};
    return MurmurHash64A(voxel, 12, (UInt64(0xDEADBEEFu) << 32) | 409413374u);
}

TEST(SpatialHashGrid, KeyIsVoxelHashWithDirectionCode)
{
    // Voxels are four times taller than wide; floor, not truncation.
    UInt64 key = SpatialHashGrid::ComputeKey(Vector3f(1.5f, 9.0f, -0.5f), Vector3f(0, 1, 0), 1.0f);
    // x is floor(1.5) = 1, y is floor(9 / 4) = 2 and z is floor(-0.5) = -1, where truncation would
    // give 0. The direction code 2 is XORed into the hash.
    EXPECT_EQ(VoxelHash(1, 2, -1) ^ 2u, key);
    EXPECT_EQ(0xE8B38735B0B6F9ECull, VoxelHash(1, 2, 3)); // worked out separately

    // The code is twice the axis number, plus 1 when that component is not positive: (0, -2, 1)
    // gives 1 * 2 + 1 = 3.
    struct Case { Vector3f direction; UInt32 code; };
    const Case cases[] = {
        {Vector3f(1, 0, 0), 0}, {Vector3f(-1, 0, 0), 1}, {Vector3f(0, 2, 1), 2}, {Vector3f(0, -2, 1), 3},
        {Vector3f(0, 0, 3), 4}, {Vector3f(0.1f, 0, -3), 5},
        {Vector3f(1, 1, 1), 0},  // ties go to x
        {Vector3f(0, -1, 1), 3}, // then to y
        {Vector3f(0, 0, 0), 1},  // no direction: x, not positive
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoxelHash(0, 0, 0) ^ c.code, SpatialHashGrid::ComputeKey(Vector3f(0.5f, 0.5f, 0.5f), c.direction, 1.0f));
}

TEST(SpatialHashGrid, DominantAxisSeparatesEntriesInOneVoxel)
{
    SpatialHashGrid grid;
    const float voxel = 0.5f;
    grid.Store(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(1, 0, 0), Vector4f(1, 0, 0, 2), 10, 11, voxel);
    grid.Store(Vector3f(0.2f, 0.3f, 0.2f), Vector3f(0, 1, 0), Vector4f(0, 1, 0, 3), 20, 21, voxel);
    EXPECT_EQ(2u, grid.GetCount());

    Vector4f plane;
    SInt32 a = 0, b = 0;
    // The voxels are 0.5 wide and 2 tall, so y = 1.9 is still in the first one. The direction
    // leans mostly to x, which selects the first entry.
    ASSERT_TRUE(grid.Find(Vector3f(0.4f, 1.9f, 0.4f), Vector3f(0.9f, 0.1f, 0), plane, a, b, voxel));
    EXPECT_EQ(Vector4f(1, 0, 0, 2), plane);
    EXPECT_EQ(10, a);
    EXPECT_EQ(11, b);
    ASSERT_TRUE(grid.Find(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, 5, 0), plane, a, b, voxel));
    EXPECT_EQ(20, a);
    // Same voxel, but the opposite sign of y has its own key and nothing was stored there.
    EXPECT_FALSE(grid.Find(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, -5, 0), plane, a, b, voxel));
    // 0.6 / 0.5 floors to 1, the neighbouring voxel.
    EXPECT_FALSE(grid.Find(Vector3f(0.6f, 0.1f, 0.1f), Vector3f(1, 0, 0), plane, a, b, voxel));
}

TEST(SpatialHashGrid, StoreOverwritesAndGrowthKeepsEveryEntry)
{
    SpatialHashGrid grid;
    Vector4f plane;
    SInt32 a, b;
    // A lookup has to work before the first Store.
    EXPECT_FALSE(grid.Find(Vector3f(), Vector3f(1, 0, 0), plane, a, b, 1.0f));

    grid.Store(Vector3f(), Vector3f(1, 0, 0), Vector4f(1, 2, 3, 4), 1, 2, 1.0f);
    // 0.5 floors to voxel 0, so this replaces the entry above and the count stays at 1.
    grid.Store(Vector3f(0.5f, 0, 0), Vector3f(1, 0, 0), Vector4f(5, 6, 7, 8), 3, 4, 1.0f);
    EXPECT_EQ(1u, grid.GetCount());
    ASSERT_TRUE(grid.Find(Vector3f(), Vector3f(1, 0, 0), plane, a, b, 1.0f));
    EXPECT_EQ(Vector4f(5, 6, 7, 8), plane);
    EXPECT_EQ(3, a);

    const int count = 1000;
    // These entries face z, so the one at i = 0 does not replace the x entry already in that
    // voxel. That is why the count ends at 1001.
    for (int i = 0; i < count; ++i)
        grid.Store(Vector3f(float(i), 0, float(i % 7)), Vector3f(0, 0, 1), Vector4f(float(i), 0, 0, 0), i, -i, 1.0f);
    EXPECT_EQ(size_t(count) + 1, grid.GetCount());
    // Rebuilt to stay under half full: 1001 entries fit in 2048 buckets.
    EXPECT_EQ(2048u, grid.GetBucketCount());
    for (int i = 0; i < count; ++i)
    {
        // Looks up a different point of the same voxel: i + 0.5 floors to i, and 3.9 is below the
        // height of 4.
        ASSERT_TRUE(grid.Find(Vector3f(i + 0.5f, 3.9f, float(i % 7)), Vector3f(0, 0, 1), plane, a, b, 1.0f)) << i;
        EXPECT_EQ(i, a);
        EXPECT_EQ(-i, b);
    }
}

TEST(SpatialHashGrid, FirstTableHas32Buckets)
{
    SpatialHashGrid grid;
    for (int i = 0; i < 15; ++i)
        grid.Store(Vector3f(float(i), 0, 0), Vector3f(1, 0, 0), Vector4f(), 0, 0, 1.0f);
    EXPECT_EQ(32u, grid.GetBucketCount());
    grid.Store(Vector3f(15, 0, 0), Vector3f(1, 0, 0), Vector4f(), 0, 0, 1.0f); // 15 + 1 is not above 16
    EXPECT_EQ(32u, grid.GetBucketCount());
    // The seventeenth entry exceeds half of 32, so the table doubles.
    grid.Store(Vector3f(16, 0, 0), Vector3f(1, 0, 0), Vector4f(), 0, 0, 1.0f);
    EXPECT_EQ(64u, grid.GetBucketCount());
}

TEST(SpatialHashGrid, ExtremeInputsAreSafe)
{
    SpatialHashGrid grid;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Vector4f plane;
    SInt32 a, b;
    // Saturated voxels and a zero voxel size neither crash nor break the table.
    grid.Store(Vector3f(1e30f, -1e30f, inf), Vector3f(0, 1, 0), Vector4f(1, 1, 1, 1), 1, 1, 1.0f);
    grid.Store(Vector3f(nan, 1, 2), Vector3f(nan, nan, nan), Vector4f(2, 2, 2, 2), 2, 2, 0.0f);
    // The saturated voxel whose key is the empty key is not cached.
    grid.Store(Vector3f(inf, inf, inf), Vector3f(1, 0, 0), Vector4f(3, 3, 3, 3), 3, 3, 1.0f);
    EXPECT_FALSE(grid.Find(Vector3f(inf, inf, inf), Vector3f(1, 0, 0), plane, a, b, 1.0f));
    // Only the first two stores added an entry.
    EXPECT_EQ(2u, grid.GetCount());
    EXPECT_TRUE(grid.Find(Vector3f(1e30f, -1e30f, inf), Vector3f(0, 1, 0), plane, a, b, 1.0f));
    EXPECT_EQ(1, a);
}
