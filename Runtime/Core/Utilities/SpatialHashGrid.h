#pragma once
// The particle collision plane cache: planes (with two caller values) stored
// by voxel of a position and the dominant axis of a direction. Entries are
// never removed while the grid lives. Owned and used by one thread.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class SpatialHashGrid
{
public:
    SpatialHashGrid();

    // Inserts the entry, or overwrites plane and values of the existing one.
    void Store(const Vector3f& position, const Vector3f& direction, const Vector4f& plane,
               SInt32 value1, SInt32 value2, float voxelSize);
    // Copies plane and values out when the key is present.
    bool Find(const Vector3f& position, const Vector3f& direction, Vector4f& plane,
              SInt32& value1, SInt32& value2, float voxelSize) const;

    // The cache key: MurmurHash64A of the voxel (voxels are four times taller
    // than wide), its low 32 bits XOR the direction code (0-5).
    static UInt64 ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize);

    size_t GetCount() const { return m_Count; }
    size_t GetBucketCount() const { return m_Entries.size(); }

private:
    struct Entry
    {
        UInt64 key;
        float plane[4];
        SInt32 value1;
        SInt32 value2;
    };
    static_assert(sizeof(Entry) == 32, "plane cache entries are 32 bytes");

    size_t FindBucket(UInt64 key) const; // bucket of the key, or of the empty slot where it belongs
    void Rebuild(size_t bucketCount);

    dynamic_array<Entry> m_Entries;
    size_t m_Count = 0;
    UInt64 m_EmptyKey;
};
