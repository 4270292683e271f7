#include "Runtime/Scene/VertexWelding.h"
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

static UInt32 FloatBits(float f)
{
    UInt32 bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// A sign flip in any coordinate changes the sum by 2^31 (the multipliers are
// odd), which the cleared top bit hides: 0.0 and -0.0 always share a bucket.
static UInt32 HashPosition(const Vector3f& p)
{
    UInt32 hash = (FloatBits(p.x) + 11u * FloatBits(p.y) - 17u * FloatBits(p.z)) & 0x7FFFFFFFu;
    return hash ^ (hash >> 12) ^ (hash >> 22);
}

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<UInt16>& indices, dynamic_array<UInt16>& remap)
{
    const size_t n = positions.size();
    if (n > 0x10000)
    {
        ErrorString("WeldVertices: more vertices than 16-bit indices can address");
        remap.clear();
        return false;
    }
    for (size_t k = 0; k < indices.size(); ++k)
    {
        if (indices[k] >= n)
        {
            ErrorString("WeldVertices: triangle index out of range");
            remap.clear();
            return false;
        }
    }

    size_t tableSize = 1;
    while (tableSize < n)
        tableSize <<= 1;
    // Bucket heads followed by the chain links, in one block.
    SInt32* buckets = static_cast<SInt32*>(MallocWithLabel((tableSize + n) * sizeof(SInt32), 16, kMemNewDelete, 0, __FILE__, __LINE__));
    if (buckets == nullptr)
    {
        remap.clear();
        return false;
    }
    SInt32* next = buckets + tableSize;
    for (size_t b = 0; b < tableSize; ++b)
        buckets[b] = -1;
    remap.resize_uninitialized(n);
    // Kept positions are compacted in place; memory the array only wraps is
    // copied out first.
    if (!positions.owns_data())
        positions.reserve(n);

    const UInt32 mask = static_cast<UInt32>(tableSize - 1);
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f p = positions[i];
        UInt32 bucket = HashPosition(p) & mask;
        SInt32 match = -1;
        for (SInt32 k = buckets[bucket]; k != -1; k = next[k])
        {
            const Vector3f& q = positions[k];
            if (q.x == p.x && q.y == p.y && q.z == p.z)
            {
                match = k;
                break;
            }
        }
        if (match != -1)
        {
            remap[i] = static_cast<UInt16>(match);
            continue;
        }
        // kept never passes i, so the slot written has been read already.
        positions[kept] = p;
        remap[i] = static_cast<UInt16>(kept);
        next[kept] = buckets[bucket];
        buckets[bucket] = static_cast<SInt32>(kept);
        ++kept;
    }
    FreeWithLabel(buckets, kMemNewDelete);

    if (kept == n)
        return false;
    positions.resize_uninitialized(kept);
    for (size_t k = 0; k < indices.size(); ++k)
        indices[k] = remap[indices[k]];
    return true;
}
