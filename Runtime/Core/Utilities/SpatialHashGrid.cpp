/*
 * An open-addressing hash table that is searched by a 64-bit key alone: the voxel is not kept, so
 * two voxels with equal keys would share an entry. Store and Find both build the key with
 * ComputeKey, so they meet only when given the same voxel size. A bucket is free while its key is
 * m_EmptyKey, and Store keeps at least half of the buckets free, which lets every search end.
 */
#include "Runtime/Core/Utilities/SpatialHashGrid.h"
#include <cmath>
#include <cstring>
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Utilities/MurmurHash.h"

static const UInt64 kVoxelSeed = (UInt64(0xDEADBEEFu) << 32) | 409413374u;
static const size_t kMinimumBuckets = 32;

static UInt64 HashVoxel(const SInt32 voxel[3])
{
    unsigned char bytes[12];
    std::memcpy(bytes, voxel, sizeof(bytes));
    return MurmurHash64A(bytes, sizeof(bytes), kVoxelSeed);
}

static UInt32 DirectionCode(const Vector3f& d)
{
    float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    // On a tie x wins over y and y over z; a zero direction therefore gives 1.
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}

// Rounding down keeps the two sides of zero apart: with voxelSize 0.5, the position (1.2, 1.2,
// -0.1) falls into voxel (2, 0, -1).
UInt64 SpatialHashGrid::ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize)
{
    // Far-away positions or a zero voxel size saturate instead of overflowing.
    SInt32 voxel[3] = {
        FloatToIntSaturated(std::floor(position.x / voxelSize)),
        FloatToIntSaturated(std::floor(position.y / (4.0f * voxelSize))),
        FloatToIntSaturated(std::floor(position.z / voxelSize)),
    };
    // The code changes only the low three bits, while FindBucket starts from the high 32, so the
    // directions of one voxel start at the same bucket and are parted by the probing.
    return HashVoxel(voxel) ^ DirectionCode(direction);
}

SpatialHashGrid::SpatialHashGrid() : m_Entries(kMemSTL)
{
    const SInt32 emptyVoxel[3] = {2147483647, 2147483647, 2147483647};
    m_EmptyKey = HashVoxel(emptyVoxel);
}

size_t SpatialHashGrid::FindBucket(UInt64 key) const
{
    // Needs a table that is not empty, or the mask would be all ones; callers test for that first.
    // An absent key also needs a free bucket to stop at.
    const size_t mask = m_Entries.size() - 1;
    size_t bucket = static_cast<size_t>(key >> 32) & mask;
    // Steps of 1, 2, 3, ... visit every bucket of a power-of-two table.
    for (size_t step = 1; m_Entries[bucket].key != key && m_Entries[bucket].key != m_EmptyKey; ++step)
        bucket = (bucket + step) & mask;
    return bucket;
}

void SpatialHashGrid::Rebuild(size_t bucketCount)
{
    dynamic_array<Entry> old(kMemSTL);
    old.swap(m_Entries);
    Entry empty = {};
    empty.key = m_EmptyKey;
    // Free buckets must hold m_EmptyKey, not zero, before the old entries go in. Those are placed
    // anew because the mask has changed.
    m_Entries.resize_initialized(bucketCount, empty);
    for (const Entry& entry : old)
        if (entry.key != m_EmptyKey)
            m_Entries[FindBucket(entry.key)] = entry;
}

void SpatialHashGrid::Store(const Vector3f& position, const Vector3f& direction, const Vector4f& plane,
                            SInt32 value1, SInt32 value2, float voxelSize)
{
    UInt64 key = ComputeKey(position, direction, voxelSize);
    // The one key that looks like an empty bucket (a saturated voxel) is not cached.
    if (key == m_EmptyKey)
        return;
    size_t bucket = m_Entries.empty() ? 0 : FindBucket(key);
    if (m_Entries.empty() || m_Entries[bucket].key != key)
    {
        // The first entry makes 32 buckets; the 17th exceeds half of them and makes 64.
        if (m_Count + 1 > m_Entries.size() / 2)
        {
            size_t count = kMinimumBuckets;
            while (count / 2 <= m_Count + 1)
                count *= 2;
            Rebuild(count);
        }
        // A rebuild moves the entries, so the bucket found earlier no longer holds.
        bucket = FindBucket(key);
        ++m_Count;
    }
    Entry& entry = m_Entries[bucket];
    entry.key = key;
    entry.plane[0] = plane.x;
    entry.plane[1] = plane.y;
    entry.plane[2] = plane.z;
    entry.plane[3] = plane.w;
    entry.value1 = value1;
    entry.value2 = value2;
}

bool SpatialHashGrid::Find(const Vector3f& position, const Vector3f& direction, Vector4f& plane,
                           SInt32& value1, SInt32& value2, float voxelSize) const
{
    if (m_Entries.empty())
        return false;
    UInt64 key = ComputeKey(position, direction, voxelSize);
    if (key == m_EmptyKey)
        return false;
    // The bucket may be the free one where the search ended, hence the key test; on a miss the
    // outputs stay untouched.
    const Entry& entry = m_Entries[FindBucket(key)];
    if (entry.key != key)
        return false;
    plane = Vector4f(entry.plane[0], entry.plane[1], entry.plane[2], entry.plane[3]);
    value1 = entry.value1;
    value2 = entry.value2;
    return true;
}
