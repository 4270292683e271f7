/*
 * Finds which boxes may touch a query box by hashing the x/z cells they cover into bucket chains
 * that share one fixed pool. Initialize sizes the pool and buckets; after that a rebuild clears
 * the chains, sets the cell size from the largest footprint and adds agents before obstacles.
 * Queries clamp their range to the known bounds, then gather ids cell by cell from the end the
 * direction bits pick until the caller's array is full. Results are candidates: two boxes sharing
 * a cell need not overlap.
 */
#include "Runtime/Navigation/MeshRuntime/NavNeighbourGrid.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Memory/MemoryManager.h"

namespace NavNeighbourGridDetail
{
// Floor, then int, saturating: huge or non-finite coordinates must not overflow.
SInt32 SaturatedFloor(float v)
{
    // NaN differs from itself and lands in cell 0, since converting it to an integer is undefined.
    if (!(v == v))
        return 0;
    // Floor puts -0.5 in cell -1; truncation would fold it into cell 0 together with +0.5.
    const float f = std::floor(v);
    // As a float this literal is 2^31, so whatever passes both range tests converts without
    // overflow.
    if (f >= 2147483647.0f)
        return 0x7FFFFFFF;
    if (f <= -2147483648.0f)
        return (SInt32)0x80000000u;
    return (SInt32)f;
}

template<class T> T* AllocateArray(int count)
{
    return static_cast<T*>(MallocWithLabel(sizeof(T) * (size_t)(count > 0 ? count : 1), 16, kMemNavigation,
                                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}
} // namespace NavNeighbourGridDetail

NeighbourGrid::~NeighbourGrid()
{
    VELMO_FREE(kMemNavigation, m_Pool);
    VELMO_FREE(kMemNavigation, m_Buckets);
}

bool NeighbourGrid::Initialize(int itemCapacity)
{
    using namespace NavNeighbourGridDetail;
    // The cap makes 65534 the highest pool index, which keeps 0xFFFF free to end a chain.
    const int poolSize = itemCapacity < 0 ? 0 : (itemCapacity > kMaxItems ? kMaxItems : itemCapacity);
    int bucketCount = 1;
    // A power of two lets BucketOf mask instead of divide: 100 items get 128 buckets, an empty
    // pool gets one.
    while (bucketCount < poolSize)
        bucketCount <<= 1;
    // Both arrays are obtained before the old ones are released, so a failure can return with the
    // members untouched.
    Item* pool = AllocateArray<Item>(poolSize);
    UInt16* buckets = AllocateArray<UInt16>(bucketCount);
    if (pool == nullptr || buckets == nullptr)
    {
        VELMO_FREE(kMemNavigation, pool);
        VELMO_FREE(kMemNavigation, buckets);
        return false;
    }
    VELMO_FREE(kMemNavigation, m_Pool);
    VELMO_FREE(kMemNavigation, m_Buckets);
    m_Pool = pool;
    m_Buckets = buckets;
    m_PoolSize = poolSize;
    m_BucketCount = bucketCount;
    // Bytes of 0xFF turn every 16-bit bucket into kEndOfChain.
    std::memset(m_Buckets, 0xFF, sizeof(UInt16) * (size_t)m_BucketCount);
    m_PoolHead = 0;
    ResetBounds();
    m_InvCellSizeX = 1.0f;
    m_InvCellSizeZ = 1.0f;
    return true;
}

void NeighbourGrid::ResetBounds()
{
    // With the minimum above the maximum, a query on an empty grid clamps to an empty range. Cells
    // beyond these values leave the bounds looser, but still around the items.
    m_MinX = 65535;
    m_MinZ = 65535;
    m_MaxX = -65535;
    m_MaxZ = -65535;
}

void NeighbourGrid::Clear(float cellSizeX, float cellSizeZ)
{
    if (m_Buckets != nullptr)
        std::memset(m_Buckets, 0xFF, sizeof(UInt16) * (size_t)m_BucketCount);
    m_PoolHead = 0;
    ResetBounds();
    m_InvCellSizeX = 1.0f / cellSizeX;
    m_InvCellSizeZ = 1.0f / cellSizeZ;
}

SInt32 NeighbourGrid::CellX(float x) const
{
    return NavNeighbourGridDetail::SaturatedFloor(x * m_InvCellSizeX);
}

SInt32 NeighbourGrid::CellZ(float z) const
{
    return NavNeighbourGridDetail::SaturatedFloor(z * m_InvCellSizeZ);
}

int NeighbourGrid::BucketOf(SInt32 x, SInt32 z) const
{
    // Unsigned products wrap by definition, where signed ones could overflow. Different cells can
    // share a bucket, so QueryCell compares the stored cell.
    const UInt32 h = ((UInt32)x * 73856093u) ^ ((UInt32)z * 19349663u);
    return (int)(h & (UInt32)(m_BucketCount - 1));
}

void NeighbourGrid::AddItem(UInt16 id, float minX, float minZ, float maxX, float maxZ)
{
    const SInt32 x0 = CellX(minX), x1 = CellX(maxX);
    const SInt32 z0 = CellZ(minZ), z1 = CellZ(maxZ);
    if (x0 > x1 || z0 > z1)
        return;
    // Bounds grow before the pool check and may come to include cells never entered. They serve to
    // prune queries, so the excess loses no results.
    if (x0 < m_MinX) m_MinX = x0;
    if (z0 < m_MinZ) m_MinZ = z0;
    if (x1 > m_MaxX) m_MaxX = x1;
    if (z1 > m_MaxZ) m_MaxZ = z1;
    // 64-bit counters: a box reaching the saturated edge must still end its loop.
    for (SInt64 z = z0; z <= z1; ++z)
    {
        for (SInt64 x = x0; x <= x1; ++x)
        {
            // On an uninitialized grid this returns before the missing buckets are used. An item
            // cut off here can still be found through the cells it already entered.
            if (m_PoolHead >= m_PoolSize)
                return;
            const int bucket = BucketOf((SInt32)x, (SInt32)z);
            Item& item = m_Pool[m_PoolHead];
            item.id = id;
            item.next = m_Buckets[bucket];
            item.x = (SInt32)x;
            item.z = (SInt32)z;
            m_Buckets[bucket] = (UInt16)m_PoolHead;
            ++m_PoolHead;
        }
    }
}

// Appends after the ids already gathered and returns the new total, so successive calls build one
// list.
int NeighbourGrid::QueryCell(SInt32 x, SInt32 z, UInt16* ids, int count, int maxIds, bool unique) const
{
    for (UInt16 i = m_Buckets[BucketOf(x, z)]; i != kEndOfChain && count < maxIds; i = m_Pool[i].next)
    {
        const Item& item = m_Pool[i];
        if (item.x != x || item.z != z)
            continue;
        bool seen = false;
        // An item spanning several cells turns up once in each, so a multi-cell query checks it
        // against the ids found so far.
        for (int k = 0; unique && k < count && !seen; ++k)
            seen = ids[k] == item.id;
        if (!seen)
            ids[count++] = item.id;
    }
    return count;
}

int NeighbourGrid::QueryItems(float minX, float minZ, float maxX, float maxZ, UInt16* ids, int maxIds,
                              int directionBits) const
{
    if (ids == nullptr || maxIds <= 0 || m_Buckets == nullptr)
        return 0;
    SInt32 x0 = CellX(minX), x1 = CellX(maxX);
    SInt32 z0 = CellZ(minZ), z1 = CellZ(maxZ);
    if (x0 < m_MinX) x0 = m_MinX;
    if (x1 > m_MaxX) x1 = m_MaxX;
    if (z0 < m_MinZ) z0 = m_MinZ;
    if (z1 > m_MaxZ) z1 = m_MaxZ;
    if (x0 > x1 || z0 > z1)
        return 0;
    // AddItem enters an item once per cell, so a single cell needs no duplicate check as long as
    // each id was added once.
    if (x0 == x1 && z0 == z1)
        return QueryCell(x0, z0, ids, 0, maxIds, false);

    const bool downX = (directionBits & kDirectionNegativeX) != 0;
    const bool downZ = (directionBits & kDirectionNegativeZ) != 0;
    const SInt64 width = (SInt64)x1 - x0 + 1, height = (SInt64)z1 - z0 + 1;
    int count = 0;
    // The side limits are tested first so that the product cannot overflow. With 10 items, 8 by 9
    // cells (72) are walked directly, while 75 cells exceed 74 and take the sparse path.
    if (width <= kMaxItems && height <= kMaxItems && width * height <= (SInt64)m_PoolHead + 64)
    {
        for (SInt64 r = 0; r < height; ++r)
        {
            const SInt32 z = (SInt32)(downZ ? z1 - r : z0 + r);
            for (SInt64 c = 0; c < width; ++c)
            {
                const SInt32 x = (SInt32)(downX ? x1 - c : x0 + c);
                count = QueryCell(x, z, ids, count, maxIds, true);
                if (count >= maxIds)
                    return count;
            }
        }
        return count;
    }

    // A sparse range far larger than the items (far-apart items, tiny cells): visit only
    // the occupied cells, in the same order the cell walk takes, so results match.
    SInt64 lastRow = INT64_MIN, lastCol = INT64_MIN;
    // Each round scans the pool for the next occupied cell after the last one in walk order, so no
    // sorting or extra memory is needed. The starting values lie below any possible cell.
    for (;;)
    {
        bool found = false;
        SInt64 bestRow = 0, bestCol = 0;
        for (int i = 0; i < m_PoolHead; ++i)
        {
            const Item& item = m_Pool[i];
            if (item.x < x0 || item.x > x1 || item.z < z0 || item.z > z1)
                continue;
            // Negating reverses the order, so one smallest-first search serves both directions.
            // Widening first keeps the lowest int32 cell from overflowing.
            const SInt64 row = downZ ? -(SInt64)item.z : item.z;
            const SInt64 col = downX ? -(SInt64)item.x : item.x;
            if (row < lastRow || (row == lastRow && col <= lastCol))
                continue;
            if (!found || row < bestRow || (row == bestRow && col < bestCol))
            {
                found = true;
                bestRow = row;
                bestCol = col;
            }
        }
        if (!found)
            return count;
        const SInt32 z = (SInt32)(downZ ? -bestRow : bestRow);
        const SInt32 x = (SInt32)(downX ? -bestCol : bestCol);
        count = QueryCell(x, z, ids, count, maxIds, true);
        if (count >= maxIds)
            return count;
        lastRow = bestRow;
        lastCol = bestCol;
    }
}

void NeighbourGridSweptBox(const NeighbourGridEntry& e, float& minX, float& minZ, float& maxX, float& maxZ)
{
    // At x 10 with velocity -3 and radius 0.5 the sweep ends at 4, giving a box from 3.5 to 10.5.
    const float ex = e.position.x + 2.0f * e.velocity.x, ez = e.position.z + 2.0f * e.velocity.z;
    minX = (e.position.x < ex ? e.position.x : ex) - e.radius;
    maxX = (e.position.x > ex ? e.position.x : ex) + e.radius;
    minZ = (e.position.z < ez ? e.position.z : ez) - e.radius;
    maxZ = (e.position.z > ez ? e.position.z : ez) + e.radius;
}

int NeighbourGridDirectionBits(const Vector3f& velocity)
{
    return (velocity.x < 0.0f ? NeighbourGrid::kDirectionNegativeX : 0) |
           (velocity.z < 0.0f ? NeighbourGrid::kDirectionNegativeZ : 0);
}

int BuildNeighbourGridItems(NeighbourGrid& grid, const NeighbourGridEntry* agents, int agentCount,
                            const NeighbourGridEntry* obstacles, int obstacleCount)
{
    // Agents claim the ids first: 65000 of them leave room for 535 obstacles.
    const int n = agents == nullptr || agentCount < 0 ? 0 : (agentCount > NeighbourGrid::kMaxItems ? NeighbourGrid::kMaxItems : agentCount);
    const int room = NeighbourGrid::kMaxItems - n;
    const int m = obstacles == nullptr || obstacleCount < 0 ? 0 : (obstacleCount > room ? room : obstacleCount);
    float sizeX = 0.0f, sizeZ = 0.0f;
    for (int pass = 0; pass < 2; ++pass)
    {
        const NeighbourGridEntry* entries = pass == 0 ? agents : obstacles;
        const int count = pass == 0 ? n : m;
        for (int i = 0; i < count; ++i)
        {
            const NeighbourGridEntry& e = entries[i];
            // This equals the swept box's width, 7 for radius 0.5 and speed 3. No box is wider
            // than a cell, so, rounding aside, it covers at most two cells per axis and four pool
            // items.
            const float x = 2.0f * e.radius + 2.0f * std::fabs(e.velocity.x);
            const float z = 2.0f * e.radius + 2.0f * std::fabs(e.velocity.z);
            if (x > sizeX) sizeX = x;
            if (z > sizeZ) sizeZ = z;
        }
    }
    grid.Clear(sizeX, sizeZ);
    // Obstacle k gets id n + k, which is how a caller tells the two kinds apart. Agents also fill
    // the pool first if it runs short.
    for (int i = 0; i < n + m; ++i)
    {
        const NeighbourGridEntry& e = i < n ? agents[i] : obstacles[i - n];
        float minX, minZ, maxX, maxZ;
        NeighbourGridSweptBox(e, minX, minZ, maxX, maxZ);
        grid.AddItem((UInt16)i, minX, minZ, maxX, maxZ);
    }
    return m;
}
