/*
 * Converts triangle strips to plain index lists and, through a stripifier, an indexed list to a
 * single strip. The 16-bit and 32-bit entry points share one set of templates. The appending
 * variants run two passes, one that counts triangles to size the array and one that writes them,
 * so both passes must apply the same degeneracy test or the new end would not be filled exactly.
 */
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include "Runtime/Core/Geometry/TriangleStripifier.h"
#include <cstring>

namespace
{
template<class In> inline bool StripIsDegenerate(In a, In b, In c) { return a == b || a == c || b == c; }

template<class In> int CountStripTrianglesOf(const In* strip, int count)
{
    int triangles = 0;
    for (int i = 0; i + 2 < count; ++i)
        if (!StripIsDegenerate(strip[i], strip[i + 1], strip[i + 2]))
            ++triangles;
    return triangles;
}

template<class In, class Out> Out* WriteStripTriangles(const In* strip, int count, Out* out)
{
    for (int i = 0; i + 2 < count; ++i)
    {
        const In a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (StripIsDegenerate(a, b, c))
            continue;
        // Parity follows the position i, not the number of triangles written. The strip 0 1 2 2 3
        // 4 gives (0,1,2) at position 0, skips positions 1 and 2, and at position 3 swaps (2,3,4)
        // into (3,2,4).
        const bool odd = (i & 1) != 0;
        out[0] = Out(odd ? b : a);
        out[1] = Out(odd ? a : b);
        out[2] = Out(c);
        out += 3;
    }
    return out;
}

template<class In, class Out> void AppendStripTrianglesOf(const In* strip, int count, dynamic_array<Out>& triangles)
{
    // Kept as an offset, since resizing may move the storage; for the same reason strip must not
    // point into triangles.
    const size_t old = triangles.size();
    triangles.resize_initialized(old + 3 * size_t(CountStripTrianglesOf(strip, count)));
    WriteStripTriangles(strip, count, triangles.data() + old);
}
} // namespace

int CountStripTriangles(const UInt16* strip, int count) { return CountStripTrianglesOf(strip, count); }
int CountStripTriangles32(const SInt32* strip, int count) { return CountStripTrianglesOf(strip, count); }

void StripToTriangleList(const UInt16* strip, int count, UInt16* triangles) { WriteStripTriangles(strip, count, triangles); }
void StripToTriangles16To32(const UInt16* strip, int count, SInt32* triangles) { WriteStripTriangles(strip, count, triangles); }
void StripToTriangles32(const SInt32* strip, int count, SInt32* triangles) { WriteStripTriangles(strip, count, triangles); }
void StripToTriangleList(const UInt16* strip, int count, dynamic_array<UInt16>& triangles)
{
    AppendStripTrianglesOf(strip, count, triangles);
}
void AppendStripTriangles16(const UInt16* strip, int count, dynamic_array<SInt32>& triangles)
{
    AppendStripTrianglesOf(strip, count, triangles);
}
void AppendStripTriangles32(const SInt32* strip, int count, dynamic_array<SInt32>& triangles)
{
    AppendStripTrianglesOf(strip, count, triangles);
}

bool Stripify(const SInt32* indices, int indexCount, dynamic_array<SInt32>& strip)
{
    // Cleared before any check, so each failing return leaves strip empty.
    strip.clear();
    if (indexCount <= 0 || indices == nullptr)
        return false;
    TriangleStripifier stripifier;
    StripifierResult result;
    if (!stripifier.Init(UInt32(indexCount / 3), nullptr, indices) || !stripifier.Compute(result))
        return false;
    const size_t length = result.stripCount > 0 ? result.lengths[0] : 0;
    // A buffer of another capacity is swapped out, so a large old allocation is not kept for a
    // short strip.
    if (strip.capacity() != length)
    {
        dynamic_array<SInt32> fresh;
        fresh.reserve(length);
        strip.swap(fresh);
    }
    strip.resize_uninitialized(length);
    // The indices belong to the local stripifier and must be copied before it goes out of scope.
    if (length > 0)
        std::memcpy(strip.data(), result.indices, length * sizeof(SInt32));
    return true;
}
