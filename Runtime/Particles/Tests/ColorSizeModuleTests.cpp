// Colour over lifetime, colour by speed, size over lifetime and size by speed:
// the render-time passes against their formulas on seeded particles, and the
// range and bad-data clamps.
#include <cmath>
#include <limits>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Particles/Modules/ColorBySpeedModule.h"
#include "Runtime/Particles/Modules/ColorModule.h"
#include "Runtime/Particles/Modules/SizeBySpeedModule.h"
#include "Runtime/Particles/Modules/SizeModule.h"
#include "Runtime/Particles/Tests/SeededParticles.h"

using namespace particletest;

namespace
{
// Added to a particle's randomSeed before drawing, so the two colour passes take their random
// weights from different generator states. The expected colours match only while these equal the
// offsets the modules use.
constexpr UInt32 kColorOffset = 0x591BC05Cu;
constexpr UInt32 kColorBySpeedOffset = 0x40EB95E4u;

// The alpha keys are taken from the a channel of the same two colours, so one pair of colours sets
// both tracks, each running from time 0 to 1.
Gradient TwoKeyGradient(const ColorRGBAf& from, const ColorRGBAf& to)
{
    GradientColorKey colors[2] = {{from, 0.0f}, {to, 1.0f}};
    GradientAlphaKey alphas[2] = {{from.a, 0.0f}, {to.a, 1.0f}};
    Gradient gradient;
    gradient.SetKeys(colors, 2, alphas, 2);
    return gradient;
}

// Colour keys (0, 0.37, 1) and alpha keys (0.1, 0.8) share no time, so a form that merges both
// tracks has to interpolate one track at the other's keys. The alpha keys also leave both ends of
// the lifetime outside their span.
Gradient ThreeKeyGradient()
{
    GradientColorKey colors[3] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0.2f, 0.9f, 0.1f), 0.37f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    GradientAlphaKey alphas[2] = {{1.0f, 0.1f}, {0.25f, 0.8f}};
    Gradient gradient;
    gradient.SetKeys(colors, 3, alphas, 2);
    return gradient;
}

// Fills both gradients and both colours whatever the mode, each with different values, so a pass
// that reads the wrong source for its mode gives a visibly different result. The mode is cast
// unchecked, which lets a caller pass a value outside the known modes.
MinMaxGradient MakeGradient(int mode)
{
    MinMaxGradient gradient;
    gradient.minMaxState = SInt16(mode);
    gradient.maxGradient = ThreeKeyGradient();
    gradient.minGradient = TwoKeyGradient(ColorRGBAf(0.1f, 0.5f, 1.0f, 0.5f), ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
    gradient.minColor = ColorRGBA32(10, 200, 30, 255);
    gradient.maxColor = ColorRGBA32(250, 20, 130, 64);
    return gradient;
}

// Keeps the low 23 bits of the draw and returns the top 8 of those: 0x400000 gives 128 and
// 0x7FFFFF gives 255. The sum of seed and offset may wrap, which is well defined for unsigned
// values.
UInt8 RandomByte(UInt32 seed, UInt32 offset)
{
    RandomGenerator generator(seed + offset);
    return UInt8((generator.Get() & 0x7FFFFFu) >> 15);
}

// The per-channel product of the colour passes, written out channel by channel.
ColorRGBA32 Multiply(ColorRGBA32 old, ColorRGBA32 c)
{
    // The +1 makes 255 an exact identity: (256 * o) >> 8 is o. Zero still gives 0, since o is at
    // most 255, and c = 127 with o = 200 gives 128 * 200 >> 8 = 100. The operands are not
    // interchangeable: c = 200 with o = 127 gives 99, while c = 127 with o = 200 gives 100.
    auto channel = [](int c, int o) { return UInt8(((c + 1) * o) >> 8); };
    return ColorRGBA32(channel(c.r, old.r), channel(c.g, old.g), channel(c.b, old.b), channel(c.a, old.a));
}

// The colour a pass multiplies by: the fast forms for modes 1 and 3, the general evaluation otherwise.
ColorRGBA32 ExpectedColor(const MinMaxGradient& gradient, float t, UInt8 s)
{
    MinMaxOptimizedGradients optimized;
    gradient.InitializeOptimized(optimized);
    const int mode = gradient.minMaxState;
    if (mode == kMinMaxGradientGradient)
        return ReferenceOptimizedGradient(optimized.max, t);
    if (mode == kMinMaxGradientColor || mode == kMinMaxGradientRandomBetweenColors)
        return gradient.Evaluate(t, s);
    // Mode 3 and unknown modes: the two fast forms, a + floor((b - a) s / 256) per channel.
    const ColorRGBA32 a = ReferenceOptimizedGradient(optimized.min, t), b = ReferenceOptimizedGradient(optimized.max, t);
    // The floor matters when the channel falls: from 10 to 7 with s = 128 the step is -1.5, which
    // floors to -2 and gives 8, where truncation would give 9. As s stops at 255, the far end may
    // be missed by one: 0 to 255 reaches 254.
    auto lerp = [s](int x, int y) { return UInt8(x + int(std::floor(double(y - x) * s / 256.0))); };
    return ColorRGBA32(lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a));
}

// The fast form lerps between rounded colours at the merged key times, so its
// error against the general evaluation can add up to 2 per channel.
void ExpectWithinTwo(ColorRGBA32 a, ColorRGBA32 b, size_t i)
{
    EXPECT_LE(std::abs(int(a.r) - int(b.r)), 2) << i;
    EXPECT_LE(std::abs(int(a.g) - int(b.g)), 2) << i;
    EXPECT_LE(std::abs(int(a.b) - int(b.b)), 2) << i;
    EXPECT_LE(std::abs(int(a.a) - int(b.a)), 2) << i;
}

// Maps the particle's total speed, stored plus animated velocity, so that range.x becomes 0 and
// range.y becomes 1, clamped outside. With range (0.5, 2.5) the scale is 0.5 and the offset -0.25,
// so speed 1.5 gives 0.5. The range must already have x below y, as equal ends would divide by
// zero.
float SpeedTime(const ParticleSystemParticles& ps, size_t i, const Vector2f& range)
{
    const float scale = 1.0f / (range.y - range.x), offset = -range.x * scale;
    const float t = Magnitude(ps.velocity[i] + ps.animatedVelocity[i]) * scale + offset;
    return t < 0.0f ? 0.0f : std::min(t, 1.0f);
}

// These return copies. The passes write into the copy, so the particle arrays keep the input
// values from which the expected results are computed.
std::vector<ColorRGBA32> ColorsOf(const ParticleSystemParticles& ps) { return {ps.color.begin(), ps.color.end()}; }
std::vector<float> SizesOf(const ParticleSystemParticles& ps) { return {ps.size.begin(), ps.size.end()}; }
} // namespace

TEST(ColorModule, EveryModeEqualsItsFormulaOnSeededParticles)
{
    // Mode 4 is included on purpose: it is none of the named modes, and ExpectedColor treats it
    // like mode 3.
    for (int mode = 0; mode <= 4; ++mode)
    {
        SCOPED_TRACE(mode);
        ParticleSystemParticles ps;
        FillSeededParticles(ps, 300, 11 + mode);
        ColorModule module;
        module.gradient = MakeGradient(mode);
        std::vector<ColorRGBA32> colors = ColorsOf(ps);
        module.Update(ps, colors.data(), 0, colors.size());
        for (size_t i = 0; i < colors.size(); ++i)
        {
            const float t = NormalizedAgeOf(ps, i);
            const UInt8 s = RandomByte(ps.randomSeed[i], kColorOffset);
            // Must match to the bit, rounding included. The check below it compares the reference
            // colour itself with the general evaluation, so a mistake in the fast form's formula
            // cannot hide behind a module that repeats it.
            ASSERT_EQ(colors[i], Multiply(ps.color[i], ExpectedColor(module.gradient, t, s))) << i;
            ExpectWithinTwo(ExpectedColor(module.gradient, t, s), module.gradient.Evaluate(t, s), i);
        }
    }
}

// The range is half open: 5 to 8 may change, while 9 must not. The buffer is passed from its start
// and indexed by particle.
TEST(ColorModule, TouchesOnlyTheGivenRange)
{
    ParticleSystemParticles ps;
    FillSeededParticles(ps, 20, 3);
    ColorModule module;
    module.gradient = MakeGradient(kMinMaxGradientGradient);
    std::vector<ColorRGBA32> colors(20, ColorRGBA32(200, 200, 200, 200));
    module.Update(ps, colors.data(), 5, 9);
    for (size_t i = 0; i < colors.size(); ++i)
    {
        if (i < 5 || i >= 9)
        {
            EXPECT_EQ(colors[i], ColorRGBA32(200, 200, 200, 200)) << i;
        }
    }
}

// Relies on a newly built module having a constant white gradient. White multiplies by 255 in each
// channel, which the product turns into an exact identity, so no tolerance is needed.
TEST(ColorModule, WhiteConstantLeavesColoursUnchanged)
{
    ParticleSystemParticles ps;
    FillSeededParticles(ps, 50, 5);
    ColorModule module;
    std::vector<ColorRGBA32> colors = ColorsOf(ps);
    module.Update(ps, colors.data(), 0, colors.size());
    EXPECT_EQ(colors, ColorsOf(ps));
}

TEST(ColorModule, WhiteToTransparentHalvesAlphaAtHalfAge)
{
    ParticleSystemParticles ps;
    AddParticle(ps, 0.5f, 0.0f, 7, ColorRGBA32(40, 90, 255, 255));
    ColorModule module;
    module.gradient.minMaxState = kMinMaxGradientGradient;
    module.gradient.maxGradient = TwoKeyGradient(ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 0));
    ColorRGBA32 color = ps.color[0];
    module.Update(ps, &color, 0, 1);
    EXPECT_EQ(color.r, 40);
    EXPECT_EQ(color.g, 90);
    EXPECT_EQ(color.b, 255);
    // Half alpha may round to 127 or 128, which the product with 255 turns into 127 or 128 again.
    // The tolerance accepts 126 to 129.
    EXPECT_NEAR(color.a, 127.5, 1.5);
    EXPECT_EQ(ps.color[0], ColorRGBA32(40, 90, 255, 255)); // the stored colour stays
}

// Both particles share a seed but have ages 0.1 and 0.9, so equal results show that the weight
// comes from the seed and not from the age.
TEST(ColorModule, RandomBetweenColoursKeepsOneColourPerParticleForItsLife)
{
    ColorModule module;
    module.gradient = MakeGradient(kMinMaxGradientRandomBetweenColors);
    std::vector<ColorRGBA32> young, old;
    for (UInt32 seed = 1; seed <= 16; ++seed)
    {
        ParticleSystemParticles ps;
        AddParticle(ps, 0.1f, 0.0f, seed);
        AddParticle(ps, 0.9f, 0.0f, seed);
        ColorRGBA32 colors[2] = {ps.color[0], ps.color[1]};
        module.Update(ps, colors, 0, 2);
        EXPECT_EQ(colors[0], colors[1]) << seed;
        young.push_back(colors[0]);
    }
    // std::unique merges just adjacent duplicates, so the colours are sorted by packed value
    // first. At least 9 distinct colours out of 16 seeds are required, which leaves room for
    // chance collisions.
    std::sort(young.begin(), young.end(), [](ColorRGBA32 a, ColorRGBA32 b) { return a.GetUInt32() < b.GetUInt32(); });
    EXPECT_GT(std::unique(young.begin(), young.end()) - young.begin(), 8); // seeds spread the colours
}

// When x is not below y, y stays and x moves to y - 0.001, so (2, 1) becomes (0.999, 1). A
// non-finite component is replaced by itself, x by 0 and y by 1, and the finite one is kept: (0.5,
// inf) becomes (0.5, 1).
TEST(ColorBySpeedModule, RangeKeepsAtLeastOneThousandthWidth)
{
    struct Case { Vector2f stored, expected; };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {Vector2f(2, 1), Vector2f(0.999f, 1)}, {Vector2f(1, 1), Vector2f(0.999f, 1)}, {Vector2f(0, 1), Vector2f(0, 1)},
        {Vector2f(nan, 1), Vector2f(0, 1)},    {Vector2f(0.5f, inf), Vector2f(0.5f, 1)},
    };
    for (const Case& c : cases)
    {
        ColorBySpeedModule module;
        module.range = c.stored;
        module.CheckConsistency();
        EXPECT_FLOAT_EQ(module.range.x, c.expected.x) << c.stored.x << ", " << c.stored.y;
        EXPECT_FLOAT_EQ(module.range.y, c.expected.y) << c.stored.x << ", " << c.stored.y;
    }
}

// The stored range (2, 1) narrows to (0.999, 1), which acts almost as a step: speed 0.999 still
// reads the black start and 1.0 the white end. Both ends have alpha 1, so alpha stays 100 in
// either case.
TEST(ColorBySpeedModule, SpeedPicksTheGradientsStartOrEnd)
{
    struct Case { Vector2f range; float speed; bool atEnd; };
    const Case cases[] = {
        {Vector2f(0, 1), 0.0f, false}, {Vector2f(0, 1), 1.0f, true},     {Vector2f(0, 1), 7.0f, true},
        {Vector2f(2, 1), 0.5f, false}, {Vector2f(2, 1), 0.999f, false},  {Vector2f(2, 1), 1.0f, true},
    };
    for (const Case& c : cases)
    {
        ColorBySpeedModule module;
        module.gradient.minMaxState = kMinMaxGradientGradient;
        module.gradient.maxGradient = TwoKeyGradient(ColorRGBAf(0, 0, 0, 1), ColorRGBAf(1, 1, 1, 1));
        module.range = c.range;
        module.CheckConsistency();
        ParticleSystemParticles ps;
        AddParticle(ps, 0.3f, c.speed, 7, ColorRGBA32(100, 100, 100, 100));
        ColorRGBA32 color = ps.color[0];
        module.Update(ps, &color, 0, 1);
        EXPECT_EQ(color, c.atEnd ? ColorRGBA32(100, 100, 100, 100) : ColorRGBA32(0, 0, 0, 100)) << c.speed;
    }
}

TEST(ColorBySpeedModule, EveryModeEqualsItsFormulaOnSeededParticles)
{
    for (int mode = 0; mode <= 3; ++mode)
    {
        SCOPED_TRACE(mode);
        ParticleSystemParticles ps;
        FillSeededParticles(ps, 300, 40 + mode);
        ColorBySpeedModule module;
        module.gradient = MakeGradient(mode);
        // Set without CheckConsistency, so it has to be a valid range already; SpeedTime then
        // works with the same two values as the module.
        module.range = Vector2f(0.5f, 2.5f);
        std::vector<ColorRGBA32> colors = ColorsOf(ps);
        module.Update(ps, colors.data(), 0, colors.size());
        for (size_t i = 0; i < colors.size(); ++i)
        {
            const float t = SpeedTime(ps, i, module.range);
            const UInt8 s = RandomByte(ps.randomSeed[i], kColorBySpeedOffset);
            ASSERT_EQ(colors[i], Multiply(ps.color[i], ExpectedColor(module.gradient, t, s))) << i;
        }
    }
}

// The first key is made transparent black, so the particle colours would change if the broken
// gradient were still used. CheckConsistency has to run before Update, since it is the step that
// replaces the gradient.
TEST(ColorModule, BadStoredGradientReadsAsTheDefault)
{
    ColorModule module;
    module.gradient.minMaxState = kMinMaxGradientGradient;
    module.gradient.maxGradient.m_Keys[0] = ColorRGBA32(0, 0, 0, 0);
    module.gradient.maxGradient.m_ColorTimes[0] = 65535; // key times decreasing
    module.gradient.maxGradient.m_ColorTimes[1] = 0;
    module.CheckConsistency();
    ParticleSystemParticles ps;
    FillSeededParticles(ps, 10, 2);
    std::vector<ColorRGBA32> colors = ColorsOf(ps);
    module.Update(ps, colors.data(), 0, colors.size());
    EXPECT_EQ(colors, ColorsOf(ps)); // the default gradient is opaque white
}

namespace
{
struct SizeCurveCase
{
    const char* name;
    MinMaxCurve curve;
};

// Each entry drives one evaluation path in both size modules. The order matters:
// RandomWeightFollowsTheSeedAlone picks index 2 and needs a blend of two differing curves there.
std::vector<SizeCurveCase> SizeCurveCases()
{
    const AnimationCurve rising = LinearCurve({{0.0f, 0.2f}, {0.4f, 1.5f}, {1.0f, 0.7f}});
    // Crosses zero at t = 0.8 (2 - 2.5t), so blends that lean towards it late in the range turn
    // negative and reach the clamp at zero.
    const AnimationCurve falling = LinearCurve({{0.0f, 2.0f}, {1.0f, -0.5f}});
    const AnimationCurve general = LinearCurve({{0.0f, 0.5f}, {0.3f, 2.0f}, {0.6f, 0.1f}, {1.0f, 1.0f}});
    const AnimationCurve generalMin = LinearCurve({{0.1f, 1.0f}, {0.9f, 0.0f}});
    return {
        {"constant", ConstantCurve(1.75f)},
        {"curve", MakeCurve(kMinMaxCurveCurve, 2.0f, rising)},
        {"random curves", MakeCurve(kMinMaxCurveRandomBetweenCurves, 1.5f, rising, falling)},
        {"random constants", MakeCurve(kMinMaxCurveRandomBetweenConstants, 1.0f, LinearCurve({{0, 3}, {1, 3}}),
                                       LinearCurve({{0, 0.25f}, {1, 0.25f}}))},
        {"general curve", MakeCurve(kMinMaxCurveCurve, 1.5f, general)},
        {"general random curves", MakeCurve(kMinMaxCurveRandomBetweenCurves, 0.8f, general, generalMin)},
        // Mode 3 over stored curves that are not flat: blended polynomials, or the max curve alone.
        {"random constants, polynomial, not flat", MakeCurve(kMinMaxCurveRandomBetweenConstants, 1.5f, rising, falling)},
        {"random constants, general, not flat", MakeCurve(kMinMaxCurveRandomBetweenConstants, 1.2f, general, falling)},
    };
}

// The size factor written out: the scalar, the polynomial forms (blended in both random modes),
// or the keyframe curves (blended only in mode 2).
float ExpectedSizeFactor(const MinMaxCurve& curve, float t, float r)
{
    const int mode = curve.minMaxState;
    float factor;
    if (mode == kMinMaxCurveConstant)
        factor = curve.scalar;
    else if (curve.isOptimizedCurve)
        factor = mode == kMinMaxCurveRandomBetweenCurves || mode == kMinMaxCurveRandomBetweenConstants
                     ? curve.polyCurves.max.Evaluate(t) * r + (1.0f - r) * curve.polyCurves.min.Evaluate(t)
                     : curve.polyCurves.max.Evaluate(t);
    else
    {
        // The scalar is applied here but not in the polynomial branch, whose coefficients must
        // therefore already contain it.
        factor = curve.maxCurve.Evaluate(t) * curve.scalar;
        // r is the weight of the max curve: with max 2, min 1 and r = 0.25 the factor is 1.25.
        // Mode 3 skips this step for keyframe curves, so there neither r nor the min curve has an
        // effect.
        if (mode == kMinMaxCurveRandomBetweenCurves)
            factor = factor * r + (1.0f - r) * curve.minCurve.Evaluate(t) * curve.scalar;
    }
    // Clamped after blending, not per curve: max 1, min -1 and r = 0.75 give 0.5, whereas clamping
    // each curve first would give 0.75.
    return std::max(factor, 0.0f);
}
} // namespace

TEST(SizeModule, EveryFormEqualsTheGeneralEvaluationOnSeededParticles)
{
    for (const SizeCurveCase& c : SizeCurveCases())
    {
        SCOPED_TRACE(c.name);
        ParticleSystemParticles ps;
        FillSeededParticles(ps, 300, 77);
        SizeModule module;
        module.curve = c.curve;
        std::vector<float> sizes = SizesOf(ps);
        module.Update(ps, sizes.data(), 0, sizes.size());
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            const float r = ParticleRandom01(ps.randomSeed[i], kParticleRandomOffsetSize);
            const float factor = ExpectedSizeFactor(c.curve, NormalizedAgeOf(ps, i), r);
            // Compared with a relative tolerance, because the same formula evaluated in a
            // different order of float operations may differ in the last bits.
            ExpectCloseRelative(sizes[i], ps.size[i] * factor, c.name, i);
        }
    }
}

TEST(SizeBySpeedModule, EveryFormEqualsTheGeneralEvaluationOnSeededParticles)
{
    for (const SizeCurveCase& c : SizeCurveCases())
    {
        SCOPED_TRACE(c.name);
        ParticleSystemParticles ps;
        FillSeededParticles(ps, 300, 78);
        SizeBySpeedModule module;
        module.curve = c.curve;
        module.range = Vector2f(0.25f, 2.0f);
        std::vector<float> sizes = SizesOf(ps);
        module.Update(ps, sizes.data(), 0, sizes.size());
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            // Size by speed draws with its own offset, so its weight is separate from the one size
            // over lifetime uses for the same seed.
            const float r = ParticleRandom01(ps.randomSeed[i], kParticleRandomOffsetSizeBySpeed);
            const float factor = ExpectedSizeFactor(c.curve, SpeedTime(ps, i, module.range), r);
            ExpectCloseRelative(sizes[i], ps.size[i] * factor, c.name, i);
        }
    }
}

// A factor of -1 is clamped to 0 in the render buffer. The particle's own size must survive, as
// the pass scales a copy for drawing.
TEST(SizeModule, NegativeFactorGivesZeroRenderSizeAndKeepsTheStoredSize)
{
    ParticleSystemParticles ps;
    FillSeededParticles(ps, 20, 9);
    const std::vector<float> stored = SizesOf(ps);
    SizeModule module;
    module.curve = ConstantCurve(-1.0f);
    std::vector<float> sizes = stored;
    module.Update(ps, sizes.data(), 0, sizes.size());
    EXPECT_EQ(sizes, std::vector<float>(20, 0.0f));
    EXPECT_EQ(SizesOf(ps), stored);
}

TEST(SizeModule, RandomWeightFollowsTheSeedAlone)
{
    SizeModule module;
    module.curve = SizeCurveCases()[2].curve;
    ParticleSystemParticles ps;
    AddParticle(ps, 0.35f, 0.0f, 1234);
    AddParticle(ps, 0.35f, 2.0f, 1234); // speed does not matter
    AddParticle(ps, 0.35f, 0.0f, 4321);
    float sizes[3] = {1.0f, 1.0f, 1.0f};
    module.Update(ps, sizes, 0, 3);
    EXPECT_EQ(sizes[0], sizes[1]);
    EXPECT_NE(sizes[0], sizes[2]);
}

// With the default range (0, 1) the speed is the curve time: 0.5 reads 0.5 + 1.5 * 0.5 = 1.25, and
// 9 is clamped to 1 and reads 2. Age 0.7 would read 1.55, so using age by mistake would fail.
TEST(SizeBySpeedModule, DefaultRangeReadsTheCurveAtZeroAtRestAndAtOneFromSpeedOne)
{
    SizeBySpeedModule module;
    module.curve = MakeCurve(kMinMaxCurveCurve, 1.0f, LinearCurve({{0.0f, 0.5f}, {1.0f, 2.0f}}));
    const float speeds[] = {0.0f, 0.5f, 1.0f, 9.0f};
    const float expected[] = {0.5f, 1.25f, 2.0f, 2.0f};
    for (int k = 0; k < 4; ++k)
    {
        ParticleSystemParticles ps;
        AddParticle(ps, 0.7f, speeds[k]);
        float size = 1.0f;
        module.Update(ps, &size, 0, 1);
        EXPECT_FLOAT_EQ(size, expected[k]) << speeds[k];
    }
}

TEST(SizeBySpeedModule, RangeWithXNotBelowYReadsBackNarrowed)
{
    const Vector2f stored[] = {Vector2f(2, 1), Vector2f(3, 3), Vector2f(0, 1), Vector2f(-1, 0.5f)};
    const Vector2f expected[] = {Vector2f(0.999f, 1), Vector2f(2.999f, 3), Vector2f(0, 1), Vector2f(-1, 0.5f)};
    for (int k = 0; k < 4; ++k)
    {
        SizeBySpeedModule module;
        module.range = stored[k];
        module.CheckConsistency();
        EXPECT_FLOAT_EQ(module.range.x, expected[k].x) << k;
        EXPECT_FLOAT_EQ(module.range.y, expected[k].y) << k;
        // The speed mapping divides by this width. Stored as (3, 3) it would be zero and the scale
        // infinite; narrowed to (2.999, 3) the scale is about 1000.
        EXPECT_TRUE(std::isfinite(1.0f / (module.range.y - module.range.x))) << k;
    }
}

// CheckConsistency turns the NaN scalar into 1, so size 2 is multiplied by exactly 1 and can be
// compared without tolerance. A NaN left in place would fail, as NaN equals nothing.
TEST(SizeModule, NonFiniteStoredScalarReadsAsOne)
{
    SizeModule module;
    module.curve = ConstantCurve(std::numeric_limits<float>::quiet_NaN());
    module.CheckConsistency();
    ParticleSystemParticles ps;
    AddParticle(ps, 0.5f);
    float size = 2.0f;
    module.Update(ps, &size, 0, 1);
    EXPECT_EQ(size, 2.0f);
}
