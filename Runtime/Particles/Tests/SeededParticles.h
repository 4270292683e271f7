#pragma once
// Particles and curves for the module tests: buffers filled from a seed (ages
// over the whole life, speeds 0..3), particles at a chosen age and speed,
// curves built from keys, and the fast gradient lookup written out.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <gtest/gtest.h>
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace particletest
{
inline void FillSeededParticles(ParticleSystemParticles& ps, size_t count, UInt32 seed)
{
    ps.Resize(count);
    RandomGenerator random(seed);
    for (size_t i = 0; i < count; ++i)
    {
        ps.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
        ps.velocity[i] = RandomUnitVector(random) * (3.0f * random.GetFloat());
        ps.animatedVelocity[i] = RandomUnitVector(random) * (0.5f * random.GetFloat());
        ps.rotation[i] = 0.0f;
        ps.size[i] = 1.0f + random.GetFloat();
        ps.color[i] = ColorRGBA32(UInt8(random.Get()), UInt8(random.Get()), UInt8(random.Get()), UInt8(random.Get()));
        ps.randomSeed[i] = random.Get();
        ps.startLifetime[i] = 0.5f + 4.0f * random.GetFloat();
        ps.lifetime[i] = ps.startLifetime[i] * random.GetFloat();
    }
    if (ps.usesAngularVelocity)
        std::fill(ps.angularVelocity.begin(), ps.angularVelocity.end(), 0.0f);
}

// Appends one particle of a 2 s life at normalised age `age`, moving along +x at `speed`.
inline size_t AddParticle(ParticleSystemParticles& ps, float age, float speed = 0.0f, UInt32 seed = 7,
                          ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255))
{
    const size_t i = ps.GetParticleCount();
    ps.Resize(i + 1);
    ps.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
    ps.velocity[i] = Vector3f(speed, 0.0f, 0.0f);
    ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    ps.rotation[i] = 0.0f;
    if (ps.usesAngularVelocity)
        ps.angularVelocity[i] = 0.0f;
    ps.size[i] = 1.0f;
    ps.color[i] = color;
    ps.randomSeed[i] = seed;
    ps.startLifetime[i] = 2.0f;
    ps.lifetime[i] = 2.0f * (1.0f - age);
    return i;
}

inline float NormalizedAgeOf(const ParticleSystemParticles& ps, size_t i)
{
    return (ps.startLifetime[i] - ps.lifetime[i]) / ps.startLifetime[i];
}

// Keys (time, value) joined by straight segments; the ends are flat.
inline AnimationCurve LinearCurve(std::initializer_list<std::pair<float, float>> keys)
{
    AnimationCurve curve;
    for (const auto& key : keys)
        curve.m_Curve.push_back(Keyframe(key.first, key.second));
    for (size_t i = 0; i + 1 < curve.m_Curve.size(); ++i)
    {
        Keyframe& a = curve.m_Curve[i];
        Keyframe& b = curve.m_Curve[i + 1];
        const float slope = (b.value - a.value) / (b.time - a.time);
        a.outSlope = slope;
        b.inSlope = slope;
    }
    curve.InvalidateCache();
    return curve;
}

inline MinMaxCurve MakeCurve(int mode, float scalar, const AnimationCurve& maxCurve,
                             const AnimationCurve& minCurve = LinearCurve({{0.0f, 0.0f}, {1.0f, 0.0f}}))
{
    MinMaxCurve curve;
    curve.minMaxState = SInt16(mode);
    curve.scalar = scalar;
    curve.maxCurve = maxCurve;
    curve.minCurve = minCurve;
    curve.isOptimizedCurve = curve.BuildCurves();
    return curve;
}

inline MinMaxCurve ConstantCurve(float value) { return MakeCurve(kMinMaxCurveConstant, value, LinearCurve({{0.0f, 1.0f}, {1.0f, 1.0f}})); }

// The fast gradient lookup step by step: t to 16 bits (NaN as 0), clamped to the key times, the first
// key at or after it, the 16-bit weight, then a + floor((b - a) w / 256) per channel.
inline ColorRGBA32 ReferenceOptimizedGradient(const OptimizedGradient& gradient, float t)
{
    const UInt32 count = gradient.keyCount;
    if (count < 2)
        return ColorRGBA32(255, 255, 255, 255);
    const float clamped = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    UInt32 x = UInt32(clamped * 65535.0f + 0.5f);
    x = std::clamp(x, gradient.times[0], gradient.times[count - 1]);
    UInt32 k = 1;
    while (gradient.times[k] < x)
        ++k;
    const int w = int(((x - gradient.times[k - 1]) * gradient.reciprocals[k]) >> 16);
    const ColorRGBA32 a = gradient.colors[k - 1], b = gradient.colors[k];
    auto lerp = [w](int from, int to) { return UInt8(from + int(std::floor((to - from) * w / 256.0))); };
    return ColorRGBA32(lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a));
}

// Floats of the fast loops against the general formula: within 1e-6 relative.
inline void ExpectCloseRelative(float actual, float expected, const char* what, size_t index)
{
    EXPECT_NEAR(actual, expected, 1e-6f * std::max(1.0f, std::fabs(expected))) << what << " at particle " << index;
}
} // namespace particletest
