/*
 * Pins the exact number stream of RandomGenerator, the helpers that turn its draws into floats,
 * ranges, directions and disc points, and the saturating float-to-integer conversions. Exact
 * values matter because a changed constant or draw order would still look random. The sampling
 * tests run two equally seeded generators side by side: one goes through the helper, the other
 * repeats its steps by hand, and equal next draws show that both used up the same number.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Particles/ParticleMath.h"
#include "Runtime/Particles/ParticleRandom.h"

namespace particlerandomtests
{
// A generator whose next Get returns value: with x = y = z = 0 the step gives
// w ^ (w >> 19), which w = value ^ (value >> 19) turns into value.
RandomGenerator GeneratorReturning(UInt32 value)
{
    RandomGenerator generator;
    generator.x = generator.y = generator.z = 0;
    // The shift inverts itself because applying it twice moves bits by 38, past the word's 32. For
    // 0x7FFFFF, the value shifted is 0xF, so w is 0x7FFFF0; the step xors 0xF back in and returns
    // 0x7FFFFF.
    generator.w = value ^ (value >> 19);
    return generator;
}

// The expected words follow next = previous * 1812433253 + 1 modulo 2^32, starting from 0.
TEST(ParticleRandom, DefaultStateIsSeedZero)
{
    RandomGenerator fresh;
    RandomGenerator seeded(0);
    EXPECT_EQ(fresh.x, 0u);
    EXPECT_EQ(fresh.y, 1u);
    EXPECT_EQ(fresh.z, 1812433254u);
    EXPECT_EQ(fresh.w, 1900727103u);
    EXPECT_EQ(seeded.x, fresh.x);
    EXPECT_EQ(seeded.y, fresh.y);
    EXPECT_EQ(seeded.z, fresh.z);
    EXPECT_EQ(seeded.w, fresh.w);
}

TEST(ParticleRandom, FirstFourValuesOfSeedsZeroAndOne)
{
    struct Case
    {
        UInt32 seed;
        UInt32 values[4];
    };
    // Seed 0's first value is w ^ (w >> 19): 0x714ACB3F ^ 0xE29 = 0x714AC516.
    const Case cases[] = {
        {0, {0x714AC516u, 0x714AC336u, 0x215638C0u, 0x06621CE6u}},
        {1, {0xDBFFF5AAu, 0x8BE31B0Au, 0xACD72A7Au, 0x883AF03Au}},
    };
    for (const Case& c : cases)
    {
        RandomGenerator generator;
        generator.SetSeed(c.seed);
        for (UInt32 expected : c.values)
            EXPECT_EQ(generator.Get(), expected) << "seed " << c.seed;
    }
}

// Three steps of that recurrence, with k = 1812433253, give seed * k^3 + k^2 + k + 1, which
// reduces to these two constants modulo 2^32. Seed 0xFFFFFFFF acts as -1 and gives 110473122.
TEST(ParticleRandom, LastStateWordIsSeedTimesConstantPlusOffset)
{
    for (UInt32 seed : {0u, 1u, 12345u, 0xFFFFFFFFu})
    {
        RandomGenerator generator(seed);
        EXPECT_EQ(generator.w, seed * 1790253981u + 1900727103u);
    }
}

TEST(ParticleRandom, GetFloatReachesBothEnds)
{
    struct Case
    {
        UInt32 draw;
        float expected;
    };
    // Only the low 23 bits count, so 0xFFFFFFFF gives the same float as 0x7FFFFF, and 0xFF800000
    // the same as 0. The range includes 1.0.
    const Case cases[] = {
        {0x007FFFFFu, 1.0f}, {0xFFFFFFFFu, 1.0f}, {0x00000000u, 0.0f}, {0xFF800000u, 0.0f},
    };
    for (const Case& c : cases)
    {
        RandomGenerator generator = GeneratorReturning(c.draw);
        RandomGenerator probe = generator;
        // Checked on a copy, since Get advances the state that GetFloat is about to use.
        ASSERT_EQ(probe.Get(), c.draw);
        EXPECT_EQ(generator.GetFloat(), c.expected) << std::hex << c.draw;
    }
}

TEST(ParticleRandom, GetFloatScaleIsOnePartIn8388607)
{
    RandomGenerator generator = GeneratorReturning(1u);
    EXPECT_EQ(generator.GetFloat(), 1.1920930e-7f);
    // 1 / 8388607 is the very next float above 2^-23, so this makes sure the literal has not
    // rounded down to it.
    EXPECT_GT(1.1920930e-7f, std::ldexp(1.0f, -23));
}

// The draw t weights the minimum and 1 - t the maximum, so t = 0 gives 0 * -3 + 1 * 5 = 5. The
// opposite weighting would keep the range but mirror every value.
TEST(ParticleRandom, RangedRandomMapsZeroDrawToMax)
{
    RandomGenerator zero = GeneratorReturning(0u);
    EXPECT_EQ(RangedRandom(zero, 0.0f, kTwoPI), 6.2831855f);
    RandomGenerator one = GeneratorReturning(0x7FFFFFu);
    EXPECT_EQ(RangedRandom(one, 0.0f, kTwoPI), 0.0f);
    RandomGenerator other = GeneratorReturning(0u);
    EXPECT_EQ(RangedRandom(other, -3.0f, 5.0f), 5.0f);
}

TEST(ParticleRandom, RangedRandomTakesOneDraw)
{
    RandomGenerator a(77), b(77);
    float t = b.GetFloat();
    EXPECT_EQ(RangedRandom(a, 2.0f, 10.0f), 2.0f * t + (1.0f - t) * 10.0f);
    EXPECT_EQ(a.Get(), b.Get());
}

TEST(ParticleRandom, UnitVectorDrawsZThenAngle)
{
    RandomGenerator a(9), b(9);
    Vector3f v = RandomUnitVector(a);
    float z = RangedRandom(b, -1.0f, 1.0f);
    float phi = RangedRandom(b, 0.0f, kTwoPI);
    // The radius of the sphere's slice at height z, which gives the vector unit length.
    float r = std::sqrt(1.0f - z * z);
    EXPECT_EQ(v.x, r * std::cos(phi));
    EXPECT_EQ(v.y, r * std::sin(phi));
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(a.Get(), b.Get());

    RandomGenerator many(123);
    for (int i = 0; i < 1000; ++i)
    {
        Vector3f u = RandomUnitVector(many);
        EXPECT_NEAR(u.x * u.x + u.y * u.y + u.z * u.z, 1.0f, 1e-5f);
    }
}

TEST(ParticleRandom, PointInsideUnitCircleDrawsAngleThenRadius)
{
    RandomGenerator a(31), b(31);
    Vector2f p = RandomPointInsideUnitCircle(a);
    float theta = RangedRandom(b, 0.0f, kTwoPI);
    // Area grows with the square of the radius, so the root spreads points evenly; without it they
    // would crowd the centre.
    float rho = std::sqrt(RangedRandom(b, 0.0f, 1.0f));
    EXPECT_EQ(p.x, rho * std::cos(theta));
    EXPECT_EQ(p.y, rho * std::sin(theta));
    EXPECT_EQ(a.Get(), b.Get());

    RandomGenerator many(5);
    for (int i = 0; i < 1000; ++i)
    {
        Vector2f q = RandomPointInsideUnitCircle(many);
        EXPECT_LE(q.x * q.x + q.y * q.y, 1.0f + 1e-6f);
    }
}

TEST(ParticleRandom, Random01IsTheFirstFloatOfSeedPlusOffset)
{
    const UInt32 seed = 0xFFFFFFF0u; // the sum wraps
    RandomGenerator reference(seed + kParticleRandomOffsetSize);
    EXPECT_EQ(ParticleRandom01(seed, kParticleRandomOffsetSize), reference.GetFloat());
    // Repeating the call must not change the result: it depends on seed and offset, not on earlier
    // calls.
    EXPECT_EQ(ParticleRandom01(seed, kParticleRandomOffsetSize), ParticleRandom01(seed, kParticleRandomOffsetSize));
    EXPECT_NE(ParticleRandom01(seed, kParticleRandomOffsetSize), ParticleRandom01(seed, kParticleRandomOffsetSizeBySpeed));
}

TEST(ParticleRandom, Random01OffsetsGiveUncorrelatedChoices)
{
    // Over many seeds two modules' choices should not track each other.
    double sumA = 0, sumB = 0, sumAB = 0, sumAA = 0, sumBB = 0;
    const int n = 4000;
    for (UInt32 seed = 0; seed < n; ++seed)
    {
        double a = ParticleRandom01(seed, kParticleRandomOffsetVelocity);
        double b = ParticleRandom01(seed, kParticleRandomOffsetSheetRow);
        sumA += a;
        sumB += b;
        sumAB += a * b;
        sumAA += a * a;
        sumBB += b * b;
    }
    double cov = sumAB / n - (sumA / n) * (sumB / n);
    // Covariance over the product of the standard deviations. For 4000 independent pairs chance
    // alone gives about 1 / sqrt(4000) = 0.016, so 0.1 leaves ample room.
    double correlation = cov / std::sqrt((sumAA / n - (sumA / n) * (sumA / n)) * (sumBB / n - (sumB / n) * (sumB / n)));
    EXPECT_LT(std::fabs(correlation), 0.1);
}

TEST(ParticleMath, SaturatingConversions)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float value;
        int expected;
    };
    // Fractions drop toward zero and NaN becomes 0. INT_MAX has no exact float; 2147483648.0f is
    // the first float past it and must saturate, while -2147483648.0f is INT_MIN itself.
    const Case cases[] = {
        {0.0f, 0}, {2.9f, 2}, {-2.9f, -2}, {1e30f, INT_MAX}, {-1e30f, INT_MIN}, {inf, INT_MAX}, {-inf, INT_MIN}, {nan, 0},
        {2147483648.0f, INT_MAX}, {-2147483648.0f, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaturateToInt(c.value), c.expected) << c.value;

    struct Case64
    {
        double value;
        int64_t expected;
    };
    // 2^32 and 2^62 must come through exactly, which a detour through 32 bits would break; 2^63 is
    // one past INT64_MAX and saturates.
    const Case64 cases64[] = {
        {0.0, 0}, {-7.5, -7}, {4294967296.0, 4294967296LL}, {4.6116860184273879e18, 4611686018427387904LL},
        {1e300, INT64_MAX}, {-1e300, INT64_MIN}, {9223372036854775808.0, INT64_MAX}, {double(inf), INT64_MAX},
        {double(-inf), INT64_MIN}, {double(nan), 0},
    };
    for (const Case64& c : cases64)
        EXPECT_EQ(SaturateToInt64(c.value), c.expected) << c.value;
}
} // namespace particlerandomtests
