#include "Runtime/Core/Utilities/RadixSort.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Containers/dynamic_array.h"

namespace
{
// Below this std::sort is faster than three passes and their counters.
constexpr size_t kRadixThreshold = 512;
constexpr int kDigitBits = 11;
constexpr UInt32 kDigitCount = 1u << kDigitBits;

// The sign bit flipped: unsigned order of the keys is the signed order.
UInt32 KeyOf(SInt32 value) { return static_cast<UInt32>(value) ^ 0x80000000u; }
} // namespace

void SortInt32(SInt32* values, size_t count)
{
    if (values == nullptr || count < 2)
        return;
    if (count < kRadixThreshold)
    {
        std::sort(values, values + count);
        return;
    }
    dynamic_array<SInt32> scratch(kMemTempAlloc);
    scratch.resize_uninitialized(count);
    SInt32* from = values;
    SInt32* to = scratch.data();
    for (int shift = 0; shift < 32; shift += kDigitBits)
    {
        size_t offsets[kDigitCount] = {};
        for (size_t i = 0; i < count; ++i)
            ++offsets[(KeyOf(from[i]) >> shift) & (kDigitCount - 1)];
        size_t total = 0;
        for (size_t& offset : offsets)
        {
            const size_t n = offset;
            offset = total;
            total += n;
        }
        for (size_t i = 0; i < count; ++i)
            to[offsets[(KeyOf(from[i]) >> shift) & (kDigitCount - 1)]++] = from[i];
        std::swap(from, to);
    }
    // Three passes leave the result in the scratch copy.
    if (from != values)
        std::memcpy(values, from, count * sizeof(SInt32));
}
