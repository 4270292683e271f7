#pragma once
// Which agents and obstacles may touch a box: items per covered cell of a uniform
// x/z grid, chained from a small hash table so any extent costs memory by the
// item count only. Rebuilt by the crowd every frame.
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class NeighbourGrid
{
public:
    enum
    {
        kMaxItems = 65535,
        kEndOfChain = 0xFFFF,
        kDirectionNegativeX = 1, // rows walked from the high x end
        kDirectionNegativeZ = 2, // rows taken from the high z end
    };

    // Cells are int32: with tiny cells (agents of tiny radii) int16 wrapped and
    // mixed up cells 65536 apart.
    struct Item
    {
        UInt16 id;
        UInt16 next;
        SInt32 x;
        SInt32 z;
    };

    NeighbourGrid() = default;
    ~NeighbourGrid();
    NeighbourGrid(const NeighbourGrid&) = delete;
    NeighbourGrid& operator=(const NeighbourGrid&) = delete;

    // False without memory; the grid is then left as it was.
    bool Initialize(int itemCapacity);
    void Clear(float cellSizeX, float cellSizeZ);
    // Once per covered cell; silently stops when the pool is full.
    void AddItem(UInt16 id, float minX, float minZ, float maxX, float maxZ);
    // Ids of the items in the box's cells, each once, nearest the moving side first.
    int QueryItems(float minX, float minZ, float maxX, float maxZ, UInt16* ids, int maxIds, int directionBits) const;

    int GetPoolSize() const { return m_PoolSize; }
    int GetItemCount() const { return m_PoolHead; }
    int GetBucketCount() const { return m_BucketCount; }
    const Item* GetItems() const { return m_Pool; }
    SInt32 CellX(float x) const;
    SInt32 CellZ(float z) const;
    int BucketOf(SInt32 x, SInt32 z) const;

private:
    void ResetBounds();
    int QueryCell(SInt32 x, SInt32 z, UInt16* ids, int count, int maxIds, bool unique) const;

    float m_InvCellSizeX = 1.0f;
    float m_InvCellSizeZ = 1.0f;
    Item* m_Pool = nullptr;
    int m_PoolHead = 0;
    int m_PoolSize = 0;
    UInt16* m_Buckets = nullptr;
    int m_BucketCount = 0;
    SInt32 m_MinX = 65535;
    SInt32 m_MinZ = 65535;
    SInt32 m_MaxX = -65535;
    SInt32 m_MaxZ = -65535;
};

// One agent or obstacle as the per-frame build sees it.
struct NeighbourGridEntry
{
    Vector3f position;
    Vector3f velocity;
    float radius;
};

// The box swept in two steps of the velocity, grown by the radius.
void NeighbourGridSweptBox(const NeighbourGridEntry& entry, float& minX, float& minZ, float& maxX, float& maxZ);
// Bit 1 for a negative x velocity, bit 2 for a negative z: the moving side's cells first.
int NeighbourGridDirectionBits(const Vector3f& velocity);
// Clears the grid to cells of the largest footprint, then enters agents as ids 0..n-1 and
// obstacles after them; counts past the 16-bit ids are cut. Returns the obstacles entered.
int BuildNeighbourGridItems(NeighbourGrid& grid, const NeighbourGridEntry* agents, int agentCount,
                            const NeighbourGridEntry* obstacles, int obstacleCount);
