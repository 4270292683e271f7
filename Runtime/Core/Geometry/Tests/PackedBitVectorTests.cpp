/*
 * Checks the packed vectors for integers, floats and rotations down to single bits. Integers take
 * the width of the largest value, floats become steps between a start and a range, and a rotation
 * fits into one 32-bit word. The tests pack known values, compare the stored bytes or steps with
 * numbers worked out by hand, then unpack and compare again. Damaged vectors must be refused
 * before anything is written, and the stream layout is fixed byte by byte.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Core/Geometry/PackedBitVector.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"

namespace
{
std::vector<UInt8> PackedBytes(const dynamic_array<UInt8>& data)
{
    return std::vector<UInt8>(data.begin(), data.end());
}

// The steps a float vector stores, read as the integer form.
std::vector<UInt32> StoredSteps(const PackedFloatVector& vector)
{
    // Both forms lay out their items in the same way, so leaving the range and start behind
    // exposes the raw steps.
    PackedBitVector asInts;
    asInts.m_NumItems = vector.m_NumItems;
    asInts.m_BitSize = vector.m_BitSize;
    asInts.m_Data = vector.m_Data;
    std::vector<UInt32> steps(vector.m_NumItems);
    EXPECT_TRUE(UnpackInts(asInts, steps.data()));
    return steps;
}
} // namespace

TEST(PackedBitVector, IntsUseTheFewestBitsThatHoldTheLargestValue)
{
    struct Case
    {
        std::vector<UInt32> values;
        int bits;
    };
    // The cases sit on both sides of a power of two: 255 fits 8 bits and 256 needs 9. All zeros
    // need no bits and no data, only the item count.
    const Case cases[] = {
        {{}, 0}, {{0, 0, 0}, 0}, {{1}, 1}, {{2, 0}, 2}, {{3}, 2}, {{255}, 8}, {{256, 1}, 9},
        {{0x7FFFFFFFu}, 31}, {{0xFFFFFFFFu, 7}, 32},
    };
    for (const Case& c : cases)
    {
        PackedBitVector vector;
        PackInts(vector, c.values.data(), (int)c.values.size());
        EXPECT_EQ(c.bits, vector.m_BitSize) << "largest of " << c.values.size();
        EXPECT_EQ(c.values.size(), vector.m_NumItems);
        // Rounded up to whole bytes: two items of 9 bits make 18 bits, so 3 bytes.
        EXPECT_EQ((c.values.size() * c.bits + 7) / 8, vector.m_Data.size());
        // Prefilled with a value no case uses, so an item that is not written shows up, even where
        // zeros are stored in 0 bits.
        std::vector<UInt32> back(c.values.size(), 0xDEADu);
        ASSERT_TRUE(UnpackInts(vector, back.data()));
        EXPECT_EQ(c.values, back);
    }
}

TEST(PackedBitVector, ValuesFollowEachOtherLowestBitsFirst)
{
    const UInt32 values[] = {1, 2, 3, 0, 2};
    PackedBitVector vector;
    PackInts(vector, values, 5);
    ASSERT_EQ(2, vector.m_BitSize);
    // 1 | 2 << 2 | 3 << 4 | 0 << 6, then 2 in the next byte.
    EXPECT_EQ((std::vector<UInt8>{0x39, 0x02}), PackedBytes(vector.m_Data));

    // Items may cross a byte border. The ninth bit of 0x1FF lands in bit 0 of the second byte and
    // the 1 follows in bit 1, which gives 0x03. Packing into the used vector also shows that the
    // old contents are replaced.
    const UInt16 indices[] = {0x1FF, 1};
    PackInts(vector, indices, 2);
    ASSERT_EQ(9, vector.m_BitSize);
    EXPECT_EQ((std::vector<UInt8>{0xFF, 0x03, 0x00}), PackedBytes(vector.m_Data));
    UInt16 back[2] = {};
    ASSERT_TRUE(UnpackInts(vector, back));
    EXPECT_EQ(0x1FF, back[0]);
    EXPECT_EQ(1, back[1]);
}

// A range of zero has no reciprocal. The steps must all be 0, and unpacking must return the start
// exactly, without a division that would give NaN.
TEST(PackedBitVector, EqualFloatsUnpackToTheStart)
{
    const float values[] = {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f};
    PackedFloatVector vector;
    PackFloats(vector, values, 3, 12, 2, 20, false);
    EXPECT_EQ(0.0f, vector.m_Range);
    EXPECT_EQ(2.5f, vector.m_Start);
    EXPECT_EQ(20, vector.m_BitSize);
    for (UInt8 byte : vector.m_Data)
        EXPECT_EQ(0, byte);
    float back[6] = {};
    ASSERT_TRUE(UnpackFloats(vector, back, 3, 12));
    for (float f : back)
        EXPECT_EQ(2.5f, f);
}

TEST(PackedBitVector, FloatsComeBackWithinTheirQuantisation)
{
    // Strided source: three floats used out of every four.
    std::vector<float> source;
    const int n = 200;
    // The 99 in each fourth float lies outside the three packed components. If it were read, the
    // range would be 100 and not 2.
    for (int v = 0; v < n; ++v)
        source.insert(source.end(), {-1.0f + 2.0f * v / (n - 1), std::sin(v * 0.1f), std::cos(v * 0.37f), 99.0f});
    for (int bits : {20, 16, 10})
    {
        PackedFloatVector vector;
        PackFloats(vector, source.data(), 3, 16, n, bits, false);
        EXPECT_EQ(bits, vector.m_BitSize);
        EXPECT_EQ(3u * n, vector.m_NumItems);
        EXPECT_FLOAT_EQ(2.0f, vector.m_Range);
        EXPECT_EQ(-1.0f, vector.m_Start);
        std::vector<float> back(4 * n, 7.0f);
        ASSERT_TRUE(UnpackFloats(vector, back.data(), 3, 16));
        // One whole step, not half of one, because packing truncates instead of rounding; the
        // small factor allows for float error.
        const float tolerance = 2.0f / (float)((1u << bits) - 1) * 1.001f;
        for (int v = 0; v < n; ++v)
        {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(source[4 * v + i], back[4 * v + i], tolerance) << bits << " bits, vertex " << v;
            EXPECT_EQ(7.0f, back[4 * v + 3]) << "the stride's gap is not written";
        }
    }
}

TEST(PackedBitVector, QuantisationIsTruncationOverTheRange)
{
    const float values[] = {0.0f, 1.0f, 0.5f, 0.999f, 0.1f};
    PackedFloatVector vector;
    PackFloats(vector, values, 1, 4, 5, 4, false);
    PackedBitVector asInts;
    asInts.m_NumItems = vector.m_NumItems;
    asInts.m_BitSize = vector.m_BitSize;
    asInts.m_Data = vector.m_Data;
    UInt32 q[5] = {};
    ASSERT_TRUE(UnpackInts(asInts, q));
    EXPECT_EQ(0u, q[0]);
    EXPECT_EQ(15u, q[1]);
    EXPECT_EQ(7u, q[2]);  // 7.5 truncated
    EXPECT_EQ(14u, q[3]); // 14.985 truncated
    EXPECT_EQ(1u, q[4]);  // 1.5 truncated
    float back[5] = {};
    ASSERT_TRUE(UnpackFloats(vector, back, 1, 4));
    EXPECT_EQ(0.0f, back[0]);
    EXPECT_EQ(1.0f, back[1]);
    // The comparison is exact, so the expected value is written out as step / (steps * (1 /
    // range)). A shorter 7 / 15 could differ in the last bit.
    EXPECT_EQ(7.0f / (15.0f * (1.0f / 1.0f)), back[2]);
}

// A value's place in the range is found times the reciprocal of the range,
// in single precision: dividing instead rounds up to 1 for the first case.
TEST(PackedBitVector, FloatsAreScaledByTheReciprocalOfTheRange)
{
    struct Case
    {
        std::vector<float> values;
        int bits;
        std::vector<UInt32> steps;
    };
    // Falling just short of 1 costs a full step: 0.99999994 * 63 truncates to 62, and times 1023
    // to 1022. The largest value then does not reach the top step, and the expected numbers depend
    // on that.
    const Case cases[] = {
        {{-3.8361311f, 3.76056814f}, 6, {0, 62}}, // (v - start) * (1 / range) = 0.99999994
        {{0.0f, 3.0f, 1.5f}, 6, {0, 63, 31}},     // 3 * (1 / 3) rounds to 1
        {{3.76056814f, -3.8361311f, 0.0f}, 10, {1022, 0, 516}},
    };
    for (const Case& c : cases)
    {
        PackedFloatVector vector;
        PackFloats(vector, c.values.data(), 1, sizeof(float), (int)c.values.size(), c.bits, false);
        EXPECT_EQ(c.steps, StoredSteps(vector)) << c.values[0] << " .. " << c.values[1] << " in " << c.bits << " bits";
    }
}

// With the last argument true, the bit count follows the range so that the step size stays about
// the same. It grows by the base 2 logarithm of the range, rounded up: 4 adds 2 bits, 5 adds 3,
// and 0.25 takes 2 away. The result is held between 1 and 32, and a range of 0 leaves the count as
// asked.
TEST(PackedBitVector, BitsScaledByTheRange)
{
    struct Case
    {
        float range;
        int bits;
        int expected;
    };
    const Case cases[] = {
        {1.0f, 8, 8},   {4.0f, 8, 10}, {5.0f, 8, 11}, {0.25f, 8, 6},
        {1e-10f, 8, 1}, // a non-zero range keeps one bit
        {1e30f, 16, 32}, {0.0f, 8, 8},
    };
    for (const Case& c : cases)
    {
        const float values[] = {0.0f, c.range};
        PackedFloatVector vector;
        PackFloats(vector, values, 2, 8, 1, c.bits, true);
        EXPECT_EQ(c.expected, vector.m_BitSize) << "range " << c.range;
        float back[2] = {};
        ASSERT_TRUE(UnpackFloats(vector, back, 2, 8));
        EXPECT_EQ(values[0], back[0]);
        if (c.range != 0.0f)
        {
            // The larger value lies on the top step, so even few bits bring it back closely. The
            // relative part of the tolerance is there for 1e30.
            EXPECT_NEAR(values[1], back[1], std::fabs(values[1]) * 1e-6f + 1e-6f);
        }
    }
}

// The last two arguments are the first item, counted in floats and not in vertices, and the number
// of vertices. Without the second, all vertices from that item on are read.
TEST(PackedBitVector, UnpackFloatsFromAnItemForSomeVertices)
{
    std::vector<float> values;
    for (int i = 0; i < 8; ++i)
        values.push_back((float)i);
    PackedFloatVector vector;
    PackFloats(vector, values.data(), 2, 8, 4, 16, false);
    float back[4] = {-1, -1, -1, -1};
    // Item 4 and one vertex of two floats read the values 4 and 5; the rest of the buffer must
    // stay at -1.
    ASSERT_TRUE(UnpackFloats(vector, back, 2, 8, 4, 1));
    EXPECT_NEAR(4.0f, back[0], 1e-4f);
    EXPECT_NEAR(5.0f, back[1], 1e-4f);
    EXPECT_EQ(-1.0f, back[2]);
    ASSERT_TRUE(UnpackFloats(vector, back, 2, 8, 4));
    EXPECT_NEAR(7.0f, back[3], 1e-4f);
    // Three vertices from item 4 would end at item 10, but only 8 are stored.
    EXPECT_FALSE(UnpackFloats(vector, back, 2, 8, 4, 3)) << "asks for items past the end";
    // A start past the end or below zero is refused too, though no count is given.
    EXPECT_FALSE(UnpackFloats(vector, back, 2, 8, 9));
    EXPECT_FALSE(UnpackFloats(vector, back, 2, 8, -1));
}

TEST(PackedBitVector, InconsistentVectorsAreRefused)
{
    const UInt32 values[] = {5, 6, 7};
    PackedBitVector good;
    PackInts(good, values, 3);
    ASSERT_TRUE(good.IsConsistent());

    // Three items of 3 bits take 2 bytes. A hundred items would need 38, and three items of 20
    // bits need 8.
    PackedBitVector tooManyItems = good;
    tooManyItems.m_NumItems = 100;
    PackedBitVector tooManyBits = good;
    tooManyBits.m_BitSize = 33;
    // Enough data for the wider items, so that the width above 32 is the only thing wrong.
    tooManyBits.m_Data.resize(64);
    PackedBitVector wideItems = good;
    wideItems.m_BitSize = 20;
    for (const PackedBitVector* bad : {&tooManyItems, &tooManyBits, &wideItems})
    {
        EXPECT_FALSE(bad->IsConsistent());
        std::vector<UInt32> out(bad->m_NumItems, 42);
        EXPECT_FALSE(UnpackInts(*bad, out.data()));
        EXPECT_EQ(42u, out[0]) << "nothing written";
    }

    PackedFloatVector floats;
    const float f[] = {1.0f, 2.0f};
    PackFloats(floats, f, 1, 4, 2, 12, false);
    floats.m_BitSize = 40;
    float out[2] = {};
    EXPECT_FALSE(UnpackFloats(floats, out, 1, 4));
    // The width is put back, so the next refusal comes from the item count alone. That many items
    // of 12 bits make about 51.5 billion bits, more than a 32-bit product can hold, and only 3
    // bytes are there.
    floats.m_BitSize = 12;
    floats.m_NumItems = 0xFFFFFFFFu;
    EXPECT_FALSE(UnpackFloats(floats, out, 1, 4));

    PackedQuatVector quats;
    quats.m_NumItems = 2;
    // Two rotations need 8 bytes, one more than this.
    quats.m_Data.resize(7);
    Quaternionf q[2];
    EXPECT_FALSE(UnpackQuaternions(quats, q));
}

// A word holds 3 flag bits and the three smaller components. The low two flag bits name the
// largest component (x = 0 to w = 3) and the third marks it as negative. The component after the
// largest, wrapping from w to x, gets 9 bits and the others 10, which fills 32. The largest is not
// stored but rebuilt from unit length, so the inputs must be normalised.
TEST(PackedBitVector, QuaternionBitsAreExact)
{
    const Quaternionf values[] = {
        Quaternionf(0.0f, 0.0f, 0.0f, 1.0f),   // w largest: x after it gets 9 bits
        Quaternionf(0.0f, 0.0f, 0.0f, -1.0f),  // negative largest: flag 7
        Quaternionf(0.5f, 0.5f, 0.5f, 0.5f),   // ties go to the earlier component
        Quaternionf(0.1f, -0.9f, 0.3f, 0.3f),  // y largest, negative
    };
    PackedQuatVector vector;
    PackQuaternions(vector, values, 4);
    ASSERT_EQ(4u, vector.m_NumItems);
    ASSERT_EQ(16u, vector.m_Data.size());
    // Copies the four bytes out, which needs no alignment of the byte array.
    auto word = [&](int i) {
        UInt32 w;
        std::memcpy(&w, vector.m_Data.data() + 4 * i, 4);
        return w;
    };
    // Maps -1..1 to the steps of the given width and truncates. Zero falls between two steps:
    // 255.5 becomes 255 in 9 bits and 511.5 becomes 511 in 10.
    auto q = [](float v, int bits) { return (UInt32)((v + 1.0f) * 0.5f * (float)((1u << bits) - 1)); };
    EXPECT_EQ(3u | q(0, 9) << 3 | q(0, 10) << 12 | q(0, 10) << 22, word(0));
    EXPECT_EQ(7u | q(0, 9) << 3 | q(0, 10) << 12 | q(0, 10) << 22, word(1));
    // x largest: y (after it) 9 bits, then z and w 10 bits.
    EXPECT_EQ(0u | q(0.5f, 9) << 3 | q(0.5f, 10) << 12 | q(0.5f, 10) << 22, word(2));
    // y largest: x 10 bits, z (after it) 9 bits, w 10 bits.
    EXPECT_EQ(5u | q(0.1f, 10) << 3 | q(0.3f, 9) << 13 | q(0.3f, 10) << 22, word(3));

    Quaternionf back[4];
    ASSERT_TRUE(UnpackQuaternions(vector, back));
    // The reverse mapping, worked in double and rounded to float once, so that the results can be
    // compared exactly. A packed zero does not come back as zero: 255 / 255.5 - 1 is about -0.002.
    auto component = [](UInt32 value, int bits) {
        return (float)((double)value / ((double)((1u << bits) - 1) * 0.5) - 1.0);
    };
    const float x0 = component(q(0, 9), 9), y0 = component(q(0, 10), 10);
    EXPECT_EQ(x0, back[0].x);
    EXPECT_EQ(y0, back[0].y);
    EXPECT_EQ(y0, back[0].z);
    EXPECT_EQ(std::sqrt(1.0f - (x0 * x0 + y0 * y0 + y0 * y0)), back[0].w);
    // The two words differ only in the sign flag, so the rebuilt components are exact opposites.
    EXPECT_EQ(-back[0].w, back[1].w);
    EXPECT_EQ(component(q(0.1f, 10), 10), back[3].x);
    EXPECT_EQ(component(q(0.3f, 9), 9), back[3].z);
    EXPECT_LT(back[3].y, 0.0f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(values[i].x, back[i].x, 0.005f);
        EXPECT_NEAR(values[i].y, back[i].y, 0.005f);
        EXPECT_NEAR(values[i].z, back[i].z, 0.005f);
        EXPECT_NEAR(values[i].w, back[i].w, 0.005f);
    }
}

TEST(PackedBitVector, StreamFormsInFieldOrder)
{
    PackedFloatVector floats;
    const float f[] = {1.0f, 3.0f};
    PackFloats(floats, f, 1, 4, 2, 4, false); // one data byte
    dynamic_array<UInt8> bytes = WriteToBytes(floats);
    // items, range, start, count, one byte + 3 align, bit size + 3 align.
    ASSERT_EQ(24u, bytes.size());
    UInt32 items, count;
    float range, start;
    std::memcpy(&items, &bytes[0], 4);
    std::memcpy(&range, &bytes[4], 4);
    std::memcpy(&start, &bytes[8], 4);
    std::memcpy(&count, &bytes[12], 4);
    EXPECT_EQ(2u, items);
    EXPECT_EQ(2.0f, range);
    EXPECT_EQ(1.0f, start);
    EXPECT_EQ(1u, count);
    // 1 is step 0 and 3 is step 15 of the 4-bit range; the second item takes the high half of the
    // byte.
    EXPECT_EQ(0xF0, bytes[16]);
    EXPECT_EQ(4, bytes[20]);

    PackedFloatVector back;
    ReadFromBytes(bytes, back);
    EXPECT_EQ(floats.m_NumItems, back.m_NumItems);
    EXPECT_EQ(floats.m_BitSize, back.m_BitSize);
    EXPECT_EQ(PackedBytes(floats.m_Data), PackedBytes(back.m_Data));

    PackedQuatVector quats;
    const Quaternionf q(0, 0, 0, 1);
    PackQuaternions(quats, &q, 1);
    // Item count, byte count and one 4-byte word; there is no bit size, as the widths are fixed.
    EXPECT_EQ(12u, WriteToBytes(quats).size());
    PackedBitVector ints;
    const UInt32 v = 3;
    PackInts(ints, &v, 1);
    // Like the float form without range and start: two counts, then one data byte and the bit
    // size, each padded to 4.
    EXPECT_EQ(16u, WriteToBytes(ints).size());
}
