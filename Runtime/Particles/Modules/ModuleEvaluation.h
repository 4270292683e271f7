#pragma once
// Small per-particle helpers shared by the over-lifetime and by-speed modules:
// the normalised age, the speed-to-time mapping and the fast gradient lookup.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

// A particle born with no lifetime counts as at the end of it, rather than 0 / 0.
inline float NormalizedAge(const ParticleSystemParticles& ps, size_t i)
{
    const float start = ps.startLifetime[i];
    return start > 0.0f ? (start - ps.lifetime[i]) / start : 1.0f;
}

// Speed range.x..range.y onto 0..1, the factors taken once per call.
struct SpeedToTime
{
    explicit SpeedToTime(const Vector2f& range) : scale(1.0f / (range.y - range.x)), offset(-range.x * scale) {}

    float operator()(const ParticleSystemParticles& ps, size_t i) const
    {
        float t = Magnitude(ps.velocity[i] + ps.animatedVelocity[i]) * scale + offset;
        // Written so that NaN (a degenerate stored range) lands on 0.
        return t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    }

    float scale;
    float offset;
};

// A non-finite end of a stored speed range reads as its default (0 for x, 1 for y).
inline void SanitizeSpeedRange(Vector2f& range)
{
    if (!std::isfinite(range.x))
        range.x = 0.0f;
    if (!std::isfinite(range.y))
        range.y = 1.0f;
}

// The byte that picks between the two sides of a random colour: bits 15..22 of the first draw.
inline UInt32 ParticleRandomByte(UInt32 randomSeed, UInt32 moduleOffset)
{
    RandomGenerator generator(randomSeed + moduleOffset);
    return (generator.Get() & 0x7FFFFFu) >> 15;
}

// Each channel becomes ((c + 1) x old) >> 8: 255 keeps the old value, 0 clears it.
inline ColorRGBA32 MultiplyColor(ColorRGBA32 old, ColorRGBA32 c)
{
    return ColorRGBA32(UInt8(((UInt32(c.r) + 1) * old.r) >> 8), UInt8(((UInt32(c.g) + 1) * old.g) >> 8),
                       UInt8(((UInt32(c.b) + 1) * old.b) >> 8), UInt8(((UInt32(c.a) + 1) * old.a) >> 8));
}

// The colour modules' pass: colors[i] times the gradient at timeOf(ps, i). The
// single-gradient loop takes no random byte; modes 1 and 3 read the fast forms.
template<class TimeOf>
void MultiplyColorsByGradient(const MinMaxGradient& gradient, UInt32 randomOffset, const ParticleSystemParticles& ps,
                              ColorRGBA32* colors, size_t fromIndex, size_t toIndex, TimeOf timeOf)
{
    const int mode = gradient.minMaxState;
    if (mode == kMinMaxGradientColor)
    {
        const ColorRGBA32 c = gradient.maxColor;
        for (size_t i = fromIndex; i < toIndex; ++i)
            colors[i] = MultiplyColor(colors[i], c);
        return;
    }
    if (mode == kMinMaxGradientRandomBetweenColors)
    {
        for (size_t i = fromIndex; i < toIndex; ++i)
        {
            const UInt32 s = ParticleRandomByte(ps.randomSeed[i], randomOffset);
            colors[i] = MultiplyColor(colors[i], gradient.Evaluate(timeOf(ps, i), UInt8(s)));
        }
        return;
    }

    MinMaxOptimizedGradients optimized;
    gradient.InitializeOptimized(optimized);
    if (mode == kMinMaxGradientGradient)
    {
        for (size_t i = fromIndex; i < toIndex; ++i)
            colors[i] = MultiplyColor(colors[i], EvaluateOptimizedGradient(optimized.max, timeOf(ps, i)));
        return;
    }
    // Mode 3 and any unknown mode blend the two gradients.
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        const float t = timeOf(ps, i);
        const UInt32 s = ParticleRandomByte(ps.randomSeed[i], randomOffset);
        const ColorRGBA32 c = LerpColorRGBA32(EvaluateOptimizedGradient(optimized.min, t),
                                              EvaluateOptimizedGradient(optimized.max, t), s);
        colors[i] = MultiplyColor(colors[i], c);
    }
}

// The size modules' pass: sizes[i] times max(factor, 0), the factor picked per call by the curve's form.
template<class TimeOf>
void ScaleSizesByCurve(const MinMaxCurve& curve, UInt32 randomOffset, const ParticleSystemParticles& ps,
                       float* sizes, size_t fromIndex, size_t toIndex, TimeOf timeOf)
{
    // NaN factors give 0 as well.
    auto apply = [sizes](size_t i, float factor) { sizes[i] *= factor > 0.0f ? factor : 0.0f; };
    const int mode = curve.minMaxState;
    if (mode == kMinMaxCurveConstant)
    {
        for (size_t i = fromIndex; i < toIndex; ++i)
            apply(i, curve.scalar);
        return;
    }
    const bool random = mode == kMinMaxCurveRandomBetweenCurves || mode == kMinMaxCurveRandomBetweenConstants;
    if (curve.isOptimizedCurve)
    {
        const OptimizedPolynomialCurve& maxPoly = curve.polyCurves.max;
        const OptimizedPolynomialCurve& minPoly = curve.polyCurves.min;
        for (size_t i = fromIndex; i < toIndex; ++i)
        {
            const float t = timeOf(ps, i);
            if (random)
            {
                const float r = ParticleRandom01(ps.randomSeed[i], randomOffset);
                apply(i, maxPoly.Evaluate(t) * r + (1.0f - r) * minPoly.Evaluate(t));
            }
            else
                apply(i, maxPoly.Evaluate(t));
        }
        return;
    }
    const float scalar = curve.scalar;
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        const float t = timeOf(ps, i);
        float factor = curve.maxCurve.Evaluate(t) * scalar;
        if (mode == kMinMaxCurveRandomBetweenCurves)
        {
            const float r = ParticleRandom01(ps.randomSeed[i], randomOffset);
            factor = factor * r + (1.0f - r) * curve.minCurve.Evaluate(t) * scalar;
        }
        apply(i, factor);
    }
}

// The rotation modules' pass: angularVelocity[i] += the curve at timeOf(ps, i). Constants skip t
// and the random; a polynomial curve blends both sides only in mode 2 and otherwise reads its
// max side; everything else goes through the general evaluation.
template<class TimeOf>
void AddCurveToAngularVelocity(const MinMaxCurve& curve, UInt32 randomOffset, ParticleSystemParticles& ps,
                               size_t fromIndex, size_t toIndex, TimeOf timeOf)
{
    if (!ps.usesAngularVelocity)
        return;
    float* angularVelocity = ps.angularVelocity.data();
    const int mode = curve.minMaxState;
    if (mode == kMinMaxCurveConstant)
    {
        for (size_t i = fromIndex; i < toIndex; ++i)
            angularVelocity[i] += curve.scalar;
        return;
    }
    if (curve.isOptimizedCurve && mode == kMinMaxCurveRandomBetweenCurves)
    {
        const OptimizedPolynomialCurve& maxPoly = curve.polyCurves.max;
        const OptimizedPolynomialCurve& minPoly = curve.polyCurves.min;
        for (size_t i = fromIndex; i < toIndex; ++i)
        {
            const float t = timeOf(ps, i);
            const float r = ParticleRandom01(ps.randomSeed[i], randomOffset);
            angularVelocity[i] += (1.0f - r) * minPoly.Evaluate(t) + r * maxPoly.Evaluate(t);
        }
        return;
    }
    if (curve.isOptimizedCurve && mode == kMinMaxCurveCurve)
    {
        for (size_t i = fromIndex; i < toIndex; ++i)
            angularVelocity[i] += curve.polyCurves.max.Evaluate(timeOf(ps, i));
        return;
    }
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        const float r = ParticleRandom01(ps.randomSeed[i], randomOffset);
        angularVelocity[i] += curve.Evaluate(timeOf(ps, i), r);
    }
}
