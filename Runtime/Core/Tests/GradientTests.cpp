/*
 * Pins the gradient's storage, its key setters, its evaluation and the merged lookup table built
 * from it. Colour and alpha keys share the same slots, r, g, b for one and a for the other, but
 * have separate times and counts, so many tests set one kind and check that the other stayed put.
 * Times are stored as 16-bit values and blends use integer factors out of 256, which is why the
 * expected colours are exact bytes. The table tests compare Generate's output with Evaluate on the
 * same gradient.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include "Runtime/Core/Math/Gradient.h"

namespace
{
// The key's own alpha is fixed at 1; SetColorKeys does not carry it into the slot, as the sorting
// test shows.
GradientColorKey ColorKey(float r, float g, float b, float time) { return GradientColorKey{ColorRGBAf(r, g, b, 1.0f), time}; }
GradientAlphaKey AlphaKey(float a, float time) { return GradientAlphaKey{a, time}; }

::testing::AssertionResult SameColor(ColorRGBA32 actual, ColorRGBA32 expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // The casts to int make the channels print as numbers; a byte type would be streamed as a
    // character.
    return ::testing::AssertionFailure() << "(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", "
                                         << int(actual.a) << ") expected (" << int(expected.r) << ", " << int(expected.g)
                                         << ", " << int(expected.b) << ", " << int(expected.a) << ")";
}

const ColorRGBA32 kWhite(255, 255, 255, 255);
} // namespace

TEST(Gradient, LayoutAndDefault)
{
    // Eight 4-byte slots end at 32, eight 2-byte colour times at 48 and eight alpha times at 64,
    // where the two one-byte counts follow. Resizing or reordering a member breaks these offsets.
    EXPECT_EQ(offsetof(Gradient, m_Keys), 0u);
    EXPECT_EQ(offsetof(Gradient, m_ColorTimes), 32u);
    EXPECT_EQ(offsetof(Gradient, m_AlphaTimes), 48u);
    EXPECT_EQ(offsetof(Gradient, m_NumColorKeys), 64u);
    EXPECT_EQ(offsetof(Gradient, m_NumAlphaKeys), 65u);

    Gradient g;
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    EXPECT_EQ(g.m_AlphaTimes[1], 65535);
    EXPECT_EQ(g.m_Keys[2], ColorRGBA32(0, 0, 0, 0));
    // Times outside 0 to 1, infinities and NaN have to give a colour too.
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 7.0f, NAN, INFINITY, -INFINITY})
        EXPECT_TRUE(SameColor(g.Evaluate(t), kWhite)) << t;
}

TEST(Gradient, Quantisation)
{
    // Input is clamped to 0..1, scaled by 255 or 65535 and rounded to nearest: 0.5 gives 127.5, so
    // 128, and 0.001 gives 65.5, so 66 as a time but 0 as a byte. NaN has to come out as 0.
    struct Case
    {
        float in;
        UInt8 byte;
        UInt16 time;
    } cases[] = {
        {0.0f, 0, 0}, {1.0f, 255, 65535}, {0.5f, 128, 32768}, {-3.0f, 0, 0}, {2.0f, 255, 65535},
        {NAN, 0, 0}, {INFINITY, 255, 65535}, {0.001f, 0, 66}, {0.003f, 1, 197},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ColorRGBA32::ToByte(c.in), c.byte) << c.in;
        EXPECT_EQ(QuantizeGradientTime(c.in), c.time) << c.in;
    }
}

TEST(Gradient, RedToBlueHalfway)
{
    Gradient g;
    GradientColorKey keys[] = {ColorKey(1, 0, 0, 0), ColorKey(0, 0, 1, 1)};
    g.SetColorKeys(keys, 2);
    // Both channels are 127, not 128, because blending rounds down. At factor 128 of 256 red is
    // 255 + floor(-127.5) = 127 and blue is floor(127.5) = 127.
    EXPECT_TRUE(SameColor(g.Evaluate(0.5f), ColorRGBA32(127, 0, 127, 255)));
    EXPECT_TRUE(SameColor(g.Evaluate(0.0f), ColorRGBA32(255, 0, 0, 255)));
    EXPECT_TRUE(SameColor(g.Evaluate(1.0f), ColorRGBA32(0, 0, 255, 255)));
    EXPECT_TRUE(SameColor(g.Evaluate(-2.0f), ColorRGBA32(255, 0, 0, 255)));
    EXPECT_TRUE(SameColor(g.Evaluate(5.0f), ColorRGBA32(0, 0, 255, 255)));
}

TEST(Gradient, TimesOutsideTheKeysTakeTheEndKeys)
{
    Gradient g;
    GradientColorKey keys[] = {ColorKey(0, 1, 0, 0.25f), ColorKey(0, 0, 1, 0.75f)};
    // The alpha keys span 0.4 to 0.6 while the colour keys span 0.25 to 0.75, so the two kinds
    // have to find their segments separately.
    GradientAlphaKey alphas[] = {AlphaKey(0.2f, 0.4f), AlphaKey(0.6f, 0.6f)};
    g.SetKeys(keys, 2, alphas, 2);
    ColorRGBA32 startColor(0, 255, 0, 51), endColor(0, 0, 255, 153);
    for (float t : {-1.0f, 0.0f, 0.1f, 0.25f})
        EXPECT_EQ(g.Evaluate(t).g, 255) << t;
    EXPECT_TRUE(SameColor(g.Evaluate(0.0f), startColor));
    EXPECT_TRUE(SameColor(g.Evaluate(1.0f), endColor));
    EXPECT_TRUE(SameColor(g.Evaluate(0.9f), endColor));
    // Halfway between the alpha keys: 0.2 is stored as 51 and 0.6 as 153, so the middle is 51 +
    // 102 / 2 = 102.
    EXPECT_EQ(g.Evaluate(0.5f).a, 102);
}

TEST(Gradient, SingleKeyBecomesTwo)
{
    Gradient g;
    GradientColorKey key = ColorKey(0.2f, 0.4f, 0.6f, 0.3f);
    g.SetColorKeys(&key, 1);
    // The lone key is stored twice, at times 0 and 65535, so that evaluation has a segment to work
    // on. Its own time of 0.3 is lost.
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_ColorTimes[0], 0);
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    EXPECT_EQ(g.m_Keys[0].r, 51);
    EXPECT_EQ(g.m_Keys[1].g, 102);
    EXPECT_EQ(g.m_Keys[1].b, 153);
    EXPECT_TRUE(SameColor(g.Evaluate(0.9f), ColorRGBA32(51, 102, 153, 255)));

    GradientAlphaKey alpha = AlphaKey(0.0f, 0.8f);
    g.SetAlphaKeys(&alpha, 1);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
    EXPECT_EQ(g.Evaluate(0.1f).a, 0);

    // No keys at all: slot 0 keeps what it held.
    g.SetColorKeys(nullptr, 0);
    // The count stays at two even without keys, and slot 1 still matches slot 0 with its red of
    // 51.
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_Keys[1].r, 51);
    g.SetColorKeys(&key, -5); // a negative count is no keys, not a huge one
    EXPECT_EQ(g.m_NumColorKeys, 2);
}

TEST(Gradient, KeysAreSortedAndAlphaStaysWithAlphaKeys)
{
    Gradient g;
    GradientAlphaKey alphas[] = {AlphaKey(0.0f, 0.0f), AlphaKey(1.0f, 1.0f)};
    g.SetAlphaKeys(alphas, 2);
    // Two keys share the time 0.5 with blue given before white. The expected order keeps blue
    // first, so the sort has to be stable.
    GradientColorKey keys[] = {ColorKey(1, 0, 0, 0.9f), ColorKey(0, 1, 0, 0.1f), ColorKey(0, 0, 1, 0.5f), ColorKey(1, 1, 1, 0.5f)};
    g.SetColorKeys(keys, 4);
    EXPECT_EQ(g.m_NumColorKeys, 4);
    UInt16 expectedTimes[] = {QuantizeGradientTime(0.1f), QuantizeGradientTime(0.5f), QuantizeGradientTime(0.5f), QuantizeGradientTime(0.9f)};
    // The fourth value in each row is not compared; alpha is checked on its own below.
    ColorRGBA32 expectedRgb[] = {ColorRGBA32(0, 255, 0, 0), ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 255, 0), ColorRGBA32(255, 0, 0, 0)};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(g.m_ColorTimes[i], expectedTimes[i]) << i;
        EXPECT_EQ(g.m_Keys[i].r, expectedRgb[i].r) << i;
        EXPECT_EQ(g.m_Keys[i].g, expectedRgb[i].g) << i;
        EXPECT_EQ(g.m_Keys[i].b, expectedRgb[i].b) << i;
    }
    // The alpha bytes did not move with the colour keys.
    EXPECT_EQ(g.m_Keys[0].a, 0);
    EXPECT_EQ(g.m_Keys[1].a, 255);

    // Alpha keys sorted in turn leave r, g, b alone.
    GradientAlphaKey reversed[] = {AlphaKey(1.0f, 0.8f), AlphaKey(0.5f, 0.2f)};
    g.SetAlphaKeys(reversed, 2);
    // The key at 0.2 was given second but sorts first, so its 0.5 lands in slot 0 as 128.
    EXPECT_EQ(g.m_Keys[0].a, 128);
    EXPECT_EQ(g.m_Keys[1].a, 255);
    EXPECT_EQ(g.m_AlphaTimes[0], QuantizeGradientTime(0.2f));
    EXPECT_EQ(g.m_Keys[0].g, 255);
}

TEST(Gradient, NineKeysKeepTheFirstEight)
{
    Gradient g;
    GradientColorKey keys[9];
    for (int i = 0; i < 9; ++i)
        keys[i] = ColorKey(i / 8.0f, 0, 0, i / 8.0f);
    keys[8].time = 0.05f; // would sort to the front if it were used
    g.SetColorKeys(keys, 9);
    EXPECT_EQ(g.m_NumColorKeys, 8);
    EXPECT_EQ(g.m_ColorTimes[0], 0);
    // Shows that the cut to eight comes before the sort. Sorting all nine first would put 0.05 in
    // slot 1 and leave 6/8 in the last slot.
    EXPECT_EQ(g.m_ColorTimes[7], QuantizeGradientTime(7 / 8.0f));
}

TEST(Gradient, EqualKeyTimesDoNotDivideByZero)
{
    Gradient g;
    GradientColorKey keys[] = {ColorKey(1, 0, 0, 0.5f), ColorKey(0, 1, 0, 0.5f), ColorKey(0, 0, 1, 0.5f)};
    // All three keys quantise to the same time, so both segments have zero length.
    g.SetColorKeys(keys, 3);
    // Every time clamps onto the shared key time, which the first segment
    // holds with a factor of 0: the first key wins.
    for (float t : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f})
        EXPECT_TRUE(SameColor(g.Evaluate(t), ColorRGBA32(255, 0, 0, 255))) << t;
}

TEST(Gradient, StoredCountsOutOfRangeAreClamped)
{
    Gradient g;
    // The counts are written directly, bypassing the setters, and the getters have to bring them
    // into 2 to 8: 0 becomes 2 and 200 becomes 8.
    g.m_NumColorKeys = 0;
    g.m_NumAlphaKeys = 200;
    for (float t : {0.0f, 0.5f, 1.0f})
        g.Evaluate(t);
    EXPECT_EQ(g.GetColorKeyCount(), 2);
    EXPECT_EQ(g.GetAlphaKeyCount(), 8);
    OptimizedGradient table;
    table.Generate(g);
    // The table has room for eight colour times plus eight alpha times. These results may be
    // anything up to that, as the stored times are mostly unset.
    EXPECT_LE(table.keyCount, 16u);

    // Unsorted stored times still give some defined colour.
    g.m_NumColorKeys = 3;
    g.m_ColorTimes[0] = 60000;
    g.m_ColorTimes[1] = 100;
    g.m_ColorTimes[2] = 30000;
    // The colours are not compared; the loop requires just that evaluation copes with falling
    // times.
    for (float t : {0.0f, 0.3f, 0.6f, 1.0f})
        g.Evaluate(t);
}

TEST(Gradient, PackedLerpEqualsPerChannelBlend)
{
    // A fixed seed repeats the same sequence on a given C library, so a failure can be reproduced.
    std::srand(7);
    for (int n = 0; n < 2000; ++n)
    {
        ColorRGBA32 a(std::rand() & 255, std::rand() & 255, std::rand() & 255, std::rand() & 255);
        ColorRGBA32 b(std::rand() & 255, std::rand() & 255, std::rand() & 255, std::rand() & 255);
        // The first 257 rounds walk through the factors 0 to 256, both ends included; the rest
        // draw from the same range at random.
        UInt32 f = n < 257 ? UInt32(n) : UInt32(std::rand() % 257);
        ColorRGBA32 packed = LerpColorRGBA32(a, b, f);
        // The floor matters when the channel falls: from 10 to 9 at factor 128 gives 10 +
        // floor(-0.5) = 9, where truncating towards zero would give 10.
        auto channel = [f](int x, int y) { return x + static_cast<int>(std::floor((y - x) * static_cast<int>(f) / 256.0)); };
        ASSERT_EQ(packed.r, channel(a.r, b.r));
        ASSERT_EQ(packed.g, channel(a.g, b.g));
        ASSERT_EQ(packed.b, channel(a.b, b.b));
        ASSERT_EQ(packed.a, channel(a.a, b.a));
    }
}

TEST(Gradient, OptimizedTableMergesKeyTimes)
{
    Gradient g;
    GradientColorKey keys[] = {ColorKey(1, 0, 0, 0), ColorKey(0, 0, 1, 1)};
    // Dividing by 65535 picks a time that quantises back to exactly 32768, making the second
    // segment one unit shorter than the first.
    GradientAlphaKey alphas[] = {AlphaKey(1, 0), AlphaKey(0, 32768 / 65535.0f), AlphaKey(1, 1)};
    g.SetKeys(keys, 2, alphas, 3);
    ASSERT_EQ(g.m_AlphaTimes[1], 32768);

    OptimizedGradient table;
    table.Generate(g);
    // Two colour times and three alpha times give five, and the shared ends leave three.
    ASSERT_EQ(table.keyCount, 3u);
    EXPECT_EQ(table.times[0], 0u);
    EXPECT_EQ(table.times[1], 32768u);
    EXPECT_EQ(table.times[2], 65535u);
    // Entry i belongs to the segment that ends at key i. The integer division truncates, 16777216
    // / 32767 to 512, and the added 1 keeps length times reciprocal from falling short of
    // 16777216. Both segments give 513.
    EXPECT_EQ(table.reciprocals[1], 0x1000000u / 32768 + 1);
    EXPECT_EQ(table.reciprocals[2], 0x1000000u / 32767 + 1);
    EXPECT_EQ(table.reciprocals[1], 513u);
    EXPECT_EQ(table.reciprocals[2], 513u);
    for (UInt32 i = 0; i < table.keyCount; ++i)
        EXPECT_TRUE(SameColor(table.colors[i], g.Evaluate(table.times[i] / 65535.0f))) << i;
    EXPECT_TRUE(SameColor(table.colors[1], ColorRGBA32(127, 0, 127, 0)));
}

TEST(Gradient, OptimizedTableSortsAndRemovesDuplicates)
{
    Gradient g;
    GradientColorKey keys[] = {ColorKey(0, 0, 0, 0.0f), ColorKey(1, 1, 1, 0.3f), ColorKey(1, 0, 1, 0.6f), ColorKey(0, 1, 0, 1.0f)};
    GradientAlphaKey alphas[] = {AlphaKey(1, 0.0f), AlphaKey(0, 0.6f), AlphaKey(1, 0.3f), AlphaKey(0.5f, 0.8f), AlphaKey(1, 1.0f)};
    g.SetKeys(keys, 4, alphas, 5);
    OptimizedGradient table;
    table.Generate(g);
    // Nine times go in, the alpha ones out of order, and the four found in both lists are kept
    // once.
    ASSERT_EQ(table.keyCount, 5u);
    UInt32 expected[] = {0, QuantizeGradientTime(0.3f), QuantizeGradientTime(0.6f), QuantizeGradientTime(0.8f), 65535};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table.times[i], expected[i]) << i;
    // Starts at 1 because a segment needs a previous key. With duplicates removed the divisor is
    // never 0.
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(table.reciprocals[i], 0x1000000u / (expected[i] - expected[i - 1]) + 1) << i;
}
