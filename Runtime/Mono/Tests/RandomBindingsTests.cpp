// The scripts' generator through the managed Random and the real bindings,
// against a reference generator written here from the algorithm.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include "Platform/Managed/Image.h"
#include "Runtime/Mono/Bindings/RandomBindings.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/ScriptApiImage.h"

using VelmoEngine::Random;

namespace
{
// xorshift128 seeded as the engine seeds it.
struct ReferenceGenerator
{
    uint32_t x, y, z, w;

    // Each word is the one before it times 1812433253 plus 1, modulo 2^32. The initialisers read
    // earlier members, which works because x, y, z and w are declared in that order. Seed 0 gives
    // 0, 1, 1812433254 and so on, so the state is not all zeros, from which xorshift could never
    // leave.
    explicit ReferenceGenerator(uint32_t seed)
        : x(seed), y(x * 1812433253u + 1u), z(y * 1812433253u + 1u), w(z * 1812433253u + 1u)
    {
    }
    // Mixes the oldest word x with the newest word w, shifts the others down one place and returns
    // the new w. The w on the right-hand side is still the old one.
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    // Uses the low 23 bits over 2^23 - 1 = 8388607, so both 0 and 1 can come out.
    float Unit() { return static_cast<float>(Next() & 0x7FFFFFu) * (1.0f / 8388607.0f); }
    // The draw weighs min, not max. The tests compare floats exactly, so the form of this
    // expression matters as well as its value.
    float Ranged(float min, float max)
    {
        const float t = Unit();
        return t * min + (1.0f - t) * max;
    }
    // The max bound is left out. With reversed bounds the values count down from min, so (3, 0)
    // gives 3, 2 or 1. Equal bounds return min and take no draw.
    int32_t RangedInt(int32_t min, int32_t max)
    {
        // 64 bits because kIntMax - kIntMin is 4294967295, which does not fit an int32_t.
        const int64_t span = static_cast<int64_t>(max) - min;
        if (span > 0)
            return static_cast<int32_t>(min + static_cast<int64_t>(Next() % static_cast<uint32_t>(span)));
        if (span < 0)
            return static_cast<int32_t>(min - static_cast<int64_t>(Next() % static_cast<uint32_t>(-span)));
        return min;
    }
};

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
// Seeds whose first draw has low 23 bits all clear / all set.
constexpr uint32_t kSeedFirstDrawZero = 3351175;
constexpr uint32_t kSeedFirstDrawOne = 7597963;

class RandomBindingsTest : public monotest::MonoTest
{
};

TEST_F(RandomBindingsTest, FixedSeedGivesTheGeneratorsSequence)
{
    const uint32_t seed = 20261216;
    SeedScriptRandom(seed);
    ReferenceGenerator reference(seed);
    // The last pair has a span of 1: the answer can only be kIntMax - 1, but it still costs a
    // draw, so both generators must step.
    const std::pair<int32_t, int32_t> intRanges[] = {
        {0, 10}, {-7, 3}, {10, -10}, {kIntMin, kIntMax}, {kIntMax, kIntMin}, {kIntMax - 1, kIntMax}};
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        // Both generators advance together from here on; one draw too many or too few would put
        // the later comparisons out of step.
        EXPECT_EQ(Random::get_value(), reference.Unit());
        EXPECT_EQ(Random::Range(-3.5f, 8.25f), reference.Ranged(-3.5f, 8.25f));
        for (auto [min, max] : intRanges)
            EXPECT_EQ(Random::Range(min, max), reference.RangedInt(min, max)) << min << ".." << max;
    }
}

// A script's seed is its 32 bits: a negative one seeds as its unsigned twin, and seeding again starts over.
TEST_F(RandomBindingsTest, AScriptsSeedRestartsTheGeneratorsSequence)
{
    for (const int32_t seed : {20261216, -5})
    {
        SCOPED_TRACE(seed);
        for (int pass = 0; pass < 2; ++pass)
        {
            // The reference is made anew in each pass, so the second pass fails if set_seed lets
            // the old sequence run on.
            Random::set_seed(seed);
            ReferenceGenerator reference(static_cast<uint32_t>(seed));
            for (int draw = 0; draw < 5; ++draw)
                EXPECT_EQ(Random::get_value(), reference.Unit());
        }
    }
}

TEST_F(RandomBindingsTest, IntegerRangesAndTheEqualBoundsWithoutADraw)
{
    SeedScriptRandom(77);
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(kIntMin, kIntMin), kIntMin);
    EXPECT_EQ(Random::get_value(), ReferenceGenerator(77).Unit()); // still the first draw

    struct Case
    {
        int32_t min, max;
        std::set<int32_t> values; // every value the range may give
    };
    // The stream runs on from seed 77, so the 200 draws are the same in each run and a value
    // cannot go missing by chance.
    const Case cases[] = {{0, 1, {0}}, {3, 0, {1, 2, 3}}, {0, 3, {0, 1, 2}}, {-2, -4, {-3, -2}}};
    for (const Case& c : cases)
    {
        std::set<int32_t> seen;
        for (int i = 0; i < 200; ++i)
            seen.insert(Random::Range(c.min, c.max));
        EXPECT_EQ(seen, c.values) << c.min << ".." << c.max;
    }
}

TEST_F(RandomBindingsTest, FloatDrawReachesBothEndsAndRangeWeighsMinByTheDraw)
{
    SeedScriptRandom(kSeedFirstDrawZero);
    EXPECT_EQ(Random::get_value(), 0.0f);
    SeedScriptRandom(kSeedFirstDrawOne);
    EXPECT_EQ(Random::get_value(), 1.0f);
    // t = 0 answers max, t = 1 min.
    SeedScriptRandom(kSeedFirstDrawZero);
    EXPECT_EQ(Random::Range(10.0f, 20.0f), 20.0f);
    SeedScriptRandom(kSeedFirstDrawOne);
    EXPECT_EQ(Random::Range(10.0f, 20.0f), 10.0f);

    SeedScriptRandom(5);
    // With equal bounds, t * 2 + (1 - t) * 2 must come to exactly 2 for each draw, with no
    // rounding showing.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(Random::Range(2.0f, 2.0f), 2.0f) << i;
}

TEST_F(RandomBindingsTest, SphereDrawsZAngleRadiusAndCircleAngleRadius)
{
    constexpr float kTwoPi = 6.2831855f;
    const uint32_t seed = 4242;
    SeedScriptRandom(seed);
    ReferenceGenerator reference(seed);
    for (int i = 0; i < 100; ++i)
    {
        SCOPED_TRACE(i);
        // The order of draws is part of what is checked: height, angle, radius, then the circle's
        // angle and radius.
        const float z = reference.Ranged(-1.0f, 1.0f);
        const float angle = reference.Ranged(0.0f, kTwoPi);
        // The cube root spreads points evenly through the ball's volume; a plain draw would crowd
        // them at the centre.
        const float r = std::pow(reference.Unit(), 0.33333334f);
        // Radius of the unit sphere's slice at height z: z = 0.6 gives 0.8.
        const float planar = std::sqrt(1.0f - z * z);
        const VelmoEngine::Vector3 sphere = Random::get_insideUnitSphere();
        EXPECT_FLOAT_EQ(sphere.x, planar * std::cos(angle) * r);
        EXPECT_FLOAT_EQ(sphere.y, planar * std::sin(angle) * r);
        EXPECT_FLOAT_EQ(sphere.z, z * r);
        EXPECT_LE(std::sqrt(sphere.x * sphere.x + sphere.y * sphere.y + sphere.z * sphere.z), 1.0f + 1e-6f);

        const float circleAngle = reference.Ranged(0.0f, kTwoPi);
        // The square root does for the disc's area what the cube root does for the volume. This
        // draw goes through Ranged(0, 1), so it uses 1 - t where the sphere uses t itself.
        const float circleR = std::sqrt(reference.Ranged(0.0f, 1.0f));
        const VelmoEngine::Vector2 circle = Random::get_insideUnitCircle();
        EXPECT_FLOAT_EQ(circle.x, std::cos(circleAngle) * circleR);
        EXPECT_FLOAT_EQ(circle.y, std::sin(circleAngle) * circleR);
        EXPECT_LE(std::sqrt(circle.x * circle.x + circle.y * circle.y), 1.0f + 1e-6f);
    }
}

TEST_F(RandomBindingsTest, ScriptsReachTheMembersByName)
{
    managed::Image* image = managed::Image::Find(VelmoEngine::kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    managed::Class* klass = image->FindClass("VelmoEngine", "Random");
    ASSERT_NE(klass, nullptr);
    const managed::Method* range = klass->FindMethod("Range", 2, managed::kMethodStaticOnly);
    ASSERT_NE(range, nullptr);

    const managed::Method* value = klass->FindMethod("get_value", 0, managed::kMethodStaticOnly);
    ASSERT_NE(value, nullptr);
    // This seed makes the first draw exactly 1, so the invoked method's result can be compared
    // with a fixed number.
    SeedScriptRandom(kSeedFirstDrawOne);
    managed::Value result;
    // The receiver is null because the method is static.
    ASSERT_TRUE(value->Invoke(nullptr, {}, &result));
    ASSERT_EQ(result.kind, managed::ValueKind::Float);
    EXPECT_EQ(result.float32, 1.0f);
}
} // namespace
