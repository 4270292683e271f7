/*
 * Quantises floats, integers and quaternions into one bit stream and restores them. Packing first
 * settles the bit size and item count, then sizes and zeroes the bytes, and last writes the values
 * in order through a BitWriter. Unpacking first checks the counts against the bytes held, then
 * walks the same order with a BitReader. Neither cursor checks bounds, so those earlier steps are
 * what keep each access inside the vector. Quantising truncates, so a restored float or quaternion
 * component may differ slightly from its source, while integers come back exactly if the
 * destination type is wide enough.
 */
#include "Runtime/Core/Geometry/PackedBitVector.h"
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Core/Math/FloatConversion.h"

namespace packedbits
{
// Largest value of bitSize bits (0..32).
static UInt32 MaxValue(int bitSize)
{
    // The 32-bit case is answered apart; below it the 64-bit shift gives, for 3 bits, 8 - 1 = 7,
    // and for 0 bits 0.
    return bitSize >= 32 ? 0xFFFFFFFFu : (UInt32)((1ull << bitSize) - 1ull);
}

static bool FitsBits(UInt64 itemCount, UInt64 bitSize, size_t byteCount)
{
    // Both products are taken in 64 bits: a 32-bit item count times a bit size of at most 32
    // cannot wrap, so a huge count cannot pass as a small one.
    return itemCount * bitSize <= (UInt64)byteCount * 8ull;
}

// Bit stream of a vector's bytes; the caller has checked the size.
class BitWriter
{
public:
    explicit BitWriter(UInt8* data) : m_Data(data) {}
    // Sets bits but never clears them, so the bytes must be zero beforehand. Value 5 in 3 bits at
    // position 6 sets bit 6 of byte 0 and bit 0 of byte 1; its middle bit is 0 and only moves the
    // position.
    void Write(UInt32 value, int bitSize)
    {
        for (int bit = 0; bit < bitSize; ++bit, ++m_Position)
        {
            if ((value >> bit) & 1u)
                m_Data[m_Position >> 3] |= (UInt8)(1u << (m_Position & 7));
        }
    }

private:
    UInt8* m_Data;
    UInt64 m_Position = 0;
};

class BitReader
{
public:
    BitReader(const UInt8* data, UInt64 position) : m_Data(data), m_Position(position) {}
    // Mirrors BitWriter::Write. A bit size of 0 returns 0 without touching the data, so it works
    // on an empty array; sizes above 32 would shift out of range and must be refused earlier.
    UInt32 Read(int bitSize)
    {
        UInt32 value = 0;
        for (int bit = 0; bit < bitSize; ++bit, ++m_Position)
            value |= (UInt32)((m_Data[m_Position >> 3] >> (m_Position & 7)) & 1u) << bit;
        return value;
    }

private:
    const UInt8* m_Data;
    UInt64 m_Position;
};

// Rounds up to whole bytes (10 bits take 2) and empties the array first, so no old bits remain
// under the ones BitWriter sets.
static void ResizeZeroed(dynamic_array<UInt8>& data, UInt64 bitCount)
{
    const size_t byteCount = (size_t)((bitCount + 7) / 8);
    data.clear();
    data.resize_initialized(byteCount, 0);
}

// Counts the shifts until nothing is left: 5 needs 3 bits, 0 needs none. The test against 32 comes
// first because shifting a 32-bit value by 32 is undefined.
static int BitsForMaximum(UInt32 maximum)
{
    int bits = 0;
    while (bits < 32 && (maximum >> bits) != 0)
        ++bits;
    return bits;
}

// Takes two passes, since the largest value must be known before the array can be sized. All-zero
// input gets bit size 0 and no bytes; only the item count then tells how many zeros to restore. A
// negative count packs as an empty vector.
template<class T>
static void PackIntValues(PackedBitVector& vector, const T* values, int count)
{
    const size_t n = count > 0 ? (size_t)count : 0;
    UInt32 maximum = 0;
    for (size_t i = 0; i < n; ++i)
        maximum = (UInt32)values[i] > maximum ? (UInt32)values[i] : maximum;
    const int bitSize = BitsForMaximum(maximum);
    vector.m_NumItems = (UInt32)n;
    vector.m_BitSize = (UInt8)bitSize;
    ResizeZeroed(vector.m_Data, (UInt64)n * bitSize);
    BitWriter writer(vector.m_Data.data());
    for (size_t i = 0; i < n; ++i)
        writer.Write((UInt32)values[i], bitSize);
}

// dest must have room for m_NumItems values; its size is not known here.
template<class T>
static bool UnpackIntValues(const PackedBitVector& vector, T* dest)
{
    if (!vector.IsConsistent())
        return false;
    BitReader reader(vector.m_Data.data(), 0);
    for (UInt32 i = 0; i < vector.m_NumItems; ++i)
        dest[i] = (T)reader.Read(vector.m_BitSize);
    return true;
}

// The quaternion form's bits for component j when largest is the largest.
static int QuatComponentBits(int j, int largest)
{
    // The 9-bit place wraps around: when w (3) is largest, x (0) gets it. With the 3 flag bits
    // that makes 3 + 9 + 10 + 10 = 32.
    return j == ((largest + 1) & 3) ? 9 : 10;
}
} // namespace packedbits

bool PackedBitVector::IsConsistent() const
{
    // The bit size is tested as well because its byte can hold up to 255, beyond what
    // BitReader::Read can shift. Spare bytes at the end are accepted.
    return m_BitSize <= 32 && packedbits::FitsBits(m_NumItems, m_BitSize, m_Data.size());
}

bool PackedFloatVector::IsConsistent() const
{
    return m_BitSize <= 32 && packedbits::FitsBits(m_NumItems, m_BitSize, m_Data.size());
}

bool PackedQuatVector::IsConsistent() const
{
    return packedbits::FitsBits(m_NumItems, 32, m_Data.size());
}

void PackFloats(PackedFloatVector& vector, const float* source, int itemsPerVertex, int sourceStride,
                int vertexCount, int bitSize, bool adjustBitsByRange)
{
    const int k = itemsPerVertex > 0 ? itemsPerVertex : 0;
    const int n = vertexCount > 0 ? vertexCount : 0;
    const UInt8* base = reinterpret_cast<const UInt8*>(source);
    auto value = [&](int v, int i) {
        float f;
        // Copying bytes allows any stride, even one that leaves the floats unaligned.
        std::memcpy(&f, base + (size_t)v * sourceStride + (size_t)i * sizeof(float), sizeof(float));
        return f;
    };

    // Starting from the inverted infinities lets the first number set both ends. Comparisons with
    // NaN are false, so NaNs leave the range alone.
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (int v = 0; v < n; ++v)
        for (int i = 0; i < k; ++i)
        {
            const float f = value(v, i);
            minimum = f < minimum ? f : minimum;
            maximum = f > maximum ? f : maximum;
        }
    // No values (or only NaNs): nothing to span.
    if (!(minimum <= maximum))
        minimum = maximum = 0.0f;
    vector.m_Range = maximum - minimum;
    vector.m_Start = minimum;

    if (adjustBitsByRange && vector.m_Range != 0.0f)
    {
        // With bitSize 8, a range of 0.25 gives 8 - 2 = 6 bits and a range of 3 gives 8 + 2 = 10,
        // which keeps the step close to 1/256 in both cases.
        const float grow = std::ceil(std::log2(vector.m_Range));
        bitSize = FloatToIntSaturated((float)bitSize + grow);
        // A non-zero range keeps one bit, so its two ends stay apart.
        bitSize = bitSize < 1 ? 1 : bitSize;
    }
    bitSize = bitSize < 0 ? 0 : (bitSize > 32 ? 32 : bitSize);
    vector.m_BitSize = (UInt8)bitSize;
    vector.m_NumItems = (UInt32)((size_t)k * (size_t)n);
    packedbits::ResizeZeroed(vector.m_Data, (UInt64)vector.m_NumItems * bitSize);

    const UInt32 maxValue = packedbits::MaxValue(bitSize);
    const float scale = (float)maxValue;
    // Times the reciprocal, as the unpacker has it: dividing differs by an ulp
    // often enough for truncation to land on the next step.
    const float reciprocal = 1.0f / vector.m_Range;
    packedbits::BitWriter writer(vector.m_Data.data());
    for (int v = 0; v < n; ++v)
        for (int i = 0; i < k; ++i)
        {
            UInt32 q = 0;
            if (vector.m_Range != 0.0f)
            {
                // Clamp01 lets NaN through; the saturating conversion makes it 0.
                const float unit = Clamp01((value(v, i) - vector.m_Start) * reciprocal);
                q = FloatToUIntSaturated(unit * scale);
                // Above 24 bits, scale can round up past maxValue: for 25 bits 33554431 becomes
                // 33554432. Without this limit the top value would lose its only set bit in the
                // writer and come back as the minimum.
                q = q > maxValue ? maxValue : q;
            }
            writer.Write(q, bitSize);
        }
}

bool UnpackFloats(const PackedFloatVector& vector, float* dest, int itemsPerVertex, int destStride,
                  int firstItem, int vertexCount)
{
    // firstItem may equal m_NumItems; that leaves no items, which is valid for zero vertices.
    if (!vector.IsConsistent() || itemsPerVertex <= 0 || firstItem < 0 || (UInt32)firstItem > vector.m_NumItems)
        return false;
    const UInt64 available = vector.m_NumItems - (UInt32)firstItem;
    // A negative count takes whole vertices only: 10 items at 3 per vertex give 3, and the last
    // item is left unread.
    const UInt64 vertices = vertexCount < 0 ? available / (UInt64)itemsPerVertex : (UInt64)vertexCount;
    if (vertices * (UInt64)itemsPerVertex > available)
        return false;

    const int bitSize = vector.m_BitSize;
    // With 0 bits the division below would be 0 / 0, so all items take m_Start instead.
    const bool constant = bitSize == 0 || vector.m_Range == 0.0f;
    // With start 1, range 2 and 2 bits, scale is 3 * 0.5 = 1.5. The packer turns 2 into 1.5,
    // truncated to 1, which returns as 1 / 1.5 + 1 = 1.667; the maximum 3 is stored as 3 and
    // returns exactly.
    const float scale = (float)packedbits::MaxValue(bitSize) * (1.0f / vector.m_Range);
    packedbits::BitReader reader(vector.m_Data.data(), (UInt64)firstItem * (UInt64)bitSize);
    UInt8* base = reinterpret_cast<UInt8*>(dest);
    for (UInt64 v = 0; v < vertices; ++v)
        for (int i = 0; i < itemsPerVertex; ++i)
        {
            const UInt32 q = reader.Read(bitSize);
            const float f = constant ? vector.m_Start : (float)q / scale + vector.m_Start;
            std::memcpy(base + v * (UInt64)destStride + (size_t)i * sizeof(float), &f, sizeof(float));
        }
    return true;
}

void PackInts(PackedBitVector& vector, const UInt32* values, int count)
{
    packedbits::PackIntValues(vector, values, count);
}

void PackInts(PackedBitVector& vector, const UInt16* values, int count)
{
    packedbits::PackIntValues(vector, values, count);
}

bool UnpackInts(const PackedBitVector& vector, UInt32* dest)
{
    return packedbits::UnpackIntValues(vector, dest);
}

bool UnpackInts(const PackedBitVector& vector, UInt16* dest)
{
    return packedbits::UnpackIntValues(vector, dest);
}

// Expects unit quaternions: the largest component's size is not stored, so any other length is
// lost.
void PackQuaternions(PackedQuatVector& vector, const Quaternionf* values, int count)
{
    const size_t n = count > 0 ? (size_t)count : 0;
    vector.m_NumItems = (UInt32)n;
    packedbits::ResizeZeroed(vector.m_Data, (UInt64)n * 32);
    packedbits::BitWriter writer(vector.m_Data.data());
    for (size_t q = 0; q < n; ++q)
    {
        const float components[4] = {values[q].x, values[q].y, values[q].z, values[q].w};
        int largest = 0;
        for (int j = 1; j < 4; ++j)
        {
            // Strictly greater, so on a tie the lowest index wins.
            if (std::fabs(components[j]) > std::fabs(components[largest]))
                largest = j;
        }
        // Bits 0-1 hold the index and bit 2 the sign: a largest w below zero gives 3 + 4 = 7.
        const UInt32 flag = (UInt32)largest + (components[largest] < 0.0f ? 4u : 0u);
        writer.Write(flag, 3);
        for (int j = 0; j < 4; ++j)
        {
            if (j == largest)
                continue;
            const int bits = packedbits::QuatComponentBits(j, largest);
            // Moves [-1, 1] to [0, 1]. In 10 bits, 0 becomes 0.5 * 1023 = 511.5, stored as 511,
            // and unpacks as 511 / 511.5 - 1, about -0.001.
            const float unit = Clamp01((components[j] + 1.0f) * 0.5f);
            writer.Write(FloatToUIntSaturated(unit * (float)packedbits::MaxValue(bits)), bits);
        }
    }
}

bool UnpackQuaternions(const PackedQuatVector& vector, Quaternionf* dest)
{
    if (!vector.IsConsistent())
        return false;
    packedbits::BitReader reader(vector.m_Data.data(), 0);
    for (UInt32 q = 0; q < vector.m_NumItems; ++q)
    {
        const UInt32 flag = reader.Read(3);
        const int largest = (int)(flag & 3u);
        float components[4] = {};
        float sum = 0.0f;
        for (int j = 0; j < 4; ++j)
        {
            // Skips the same component as the packer; the bit sizes depend on it, so the flag has
            // to be read first.
            if (j == largest)
                continue;
            const int bits = packedbits::QuatComponentBits(j, largest);
            const UInt32 value = reader.Read(bits);
            components[j] = (float)((double)value / ((double)packedbits::MaxValue(bits) * 0.5) - 1.0);
            sum += components[j] * components[j];
        }
        // Stored data never sums past 1; a damaged stream must not give NaN.
        const float rest = 1.0f - sum;
        components[largest] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
        if (flag & 4u)
            components[largest] = -components[largest];
        dest[q] = Quaternionf(components[0], components[1], components[2], components[3]);
    }
    return true;
}
