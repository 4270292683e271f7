/*
 * Checks PerlinNoise2D through properties of the noise and through reference numbers. The exact
 * comparisons cover the zeros at whole coordinates, the mirroring and the repeat along x, while
 * the reference values allow 2e-5 for float rounding. A coarse sweep then bounds the range, and a
 * last test feeds coordinates that fit no integer lattice.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Core/Math/PerlinNoise.h"

namespace
{
TEST(PerlinNoiseTest, ZeroAtIntegerPoints)
{
    // The steps cross zero and 256 in both directions, so negative cells and the wrap are covered
    // too.
    for (int x = -3; x <= 300; x += 7)
        for (int y = -2; y <= 260; y += 13)
            EXPECT_EQ(PerlinNoise2D(static_cast<float>(x), static_cast<float>(y)), 0.0f) << x << "," << y;
}

TEST(PerlinNoiseTest, MirroredAboutBothAxesAndRepeatsEvery256)
{
    // Binary fractions, so adding 256 keeps them exact.
    const float points[][2] = {{2.375f, 5.625f}, {0.5f, 0.5f}, {10.25f, 3.75f}, {100.125f, 7.875f}};
    for (const auto& p : points)
    {
        const float value = PerlinNoise2D(p[0], p[1]);
        EXPECT_EQ(PerlinNoise2D(-p[0], p[1]), value);
        EXPECT_EQ(PerlinNoise2D(p[0], -p[1]), value);
        EXPECT_EQ(PerlinNoise2D(-p[0], -p[1]), value);
        EXPECT_EQ(PerlinNoise2D(p[0] + 256.0f, p[1]), value);
    }
}

TEST(PerlinNoiseTest, KnownValuesOfThePublishedPermutation)
{
    // Reference values of the three-dimensional improved noise at z = 0,
    // evaluated separately in double precision.
    const float cases[][3] = {{0.5f, 0.5f, -0.25f},
                              {2.3f, 5.7f, -0.0032772667f},
                              {10.25f, 3.75f, 0.1392002106f},
                              {100.1f, 7.9f, 0.0924205651f},
                              {0.3f, 0.8f, -0.051496f}};
    for (const auto& c : cases)
        EXPECT_NEAR(PerlinNoise2D(c[0], c[1]), c[2], 2e-5f) << c[0] << "," << c[1];
    // Both limits start at 0, so a function that returned 0 everywhere would pass the 1.5 bounds.
    // The checks against -0.3 and 0.3 rule that out.
    float low = 0.0f, high = 0.0f;
    for (float x = 0.05f; x < 20.0f; x += 0.37f)
        for (float y = 0.05f; y < 20.0f; y += 0.41f)
        {
            const float value = PerlinNoise2D(x, y);
            low = std::fmin(low, value);
            high = std::fmax(high, value);
        }
    EXPECT_GE(low, -1.5f);
    EXPECT_LE(high, 1.5f);
    EXPECT_LT(low, -0.3f);
    EXPECT_GT(high, 0.3f);
}

TEST(PerlinNoiseTest, HugeAndNonFiniteCoordinatesGiveFiniteValues)
{
    // These values are outside the range of a 32-bit int or are not numbers, so a plain cast to a
    // cell index would be undefined.
    const float inputs[] = {3e9f, -1e30f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float x : inputs)
        EXPECT_TRUE(std::isfinite(PerlinNoise2D(x, 0.5f))) << x;
}
} // namespace
