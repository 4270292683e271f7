/*
 * Evaluates a colour that is fixed, taken from a gradient or blended at random between two of
 * either. Evaluate works on the stored gradients directly, while InitializeOptimized generates
 * their quantised forms once for EvaluateOptimizedGradient to read with integer arithmetic.
 * CheckConsistency replaces gradients whose key times decrease.
 */
#include "Runtime/Particles/MinMaxGradient.h"

namespace
{
bool AreTimesSorted(const UInt16* times, int count)
{
    for (int i = 1; i < count; ++i)
        if (times[i] < times[i - 1])
            return false;
    return true;
}

bool IsUsableGradient(const Gradient& gradient)
{
    return AreTimesSorted(gradient.m_ColorTimes, gradient.GetColorKeyCount()) &&
        AreTimesSorted(gradient.m_AlphaTimes, gradient.GetAlphaKeyCount());
}

bool UsesMinGradient(int mode)
{
    return mode != kMinMaxGradientColor && mode != kMinMaxGradientGradient && mode != kMinMaxGradientRandomBetweenColors;
}
} // namespace

MinMaxGradient::MinMaxGradient() {}

ColorRGBA32 MinMaxGradient::Evaluate(float time, UInt8 random) const
{
    switch (minMaxState)
    {
    case kMinMaxGradientRandomBetweenColors:
        return LerpColorRGBA32(minColor, maxColor, random);
    case kMinMaxGradientGradient:
        return maxGradient.Evaluate(time);
    case kMinMaxGradientColor:
        return maxColor;
    default:
        return LerpColorRGBA32(minGradient.Evaluate(time), maxGradient.Evaluate(time), random);
    }
}

void MinMaxGradient::InitializeOptimized(MinMaxOptimizedGradients& gradients) const
{
    gradients.max.Generate(maxGradient);
    // Stored modes above 3 blend the two gradients too, so they get the min form as well.
    if (UsesMinGradient(minMaxState))
        gradients.min.Generate(minGradient);
}

void MinMaxGradient::CheckConsistency()
{
    const Gradient defaults;
    if (!IsUsableGradient(maxGradient))
        maxGradient = defaults;
    if (!IsUsableGradient(minGradient))
        minGradient = defaults;
}

ColorRGBA32 EvaluateOptimizedGradient(const OptimizedGradient& gradient, float time)
{
    UInt32 count = gradient.keyCount < OptimizedGradient::kMaxKeys ? gradient.keyCount : OptimizedGradient::kMaxKeys;
    if (count < 2)
        return ColorRGBA32(255, 255, 255, 255);

    UInt32 x = QuantizeGradientTime(time);
    // Clamping to the first and last key holds the end colours outside the keys and keeps the
    // unsigned subtraction below from wrapping.
    if (x < gradient.times[0])
        x = gradient.times[0];
    if (x > gradient.times[count - 1])
        x = gradient.times[count - 1];
    UInt32 k = 1;
    // Stops at the first key at or after x, or at the last one. With times 0, 100, 200 an x of 150
    // gives k = 2 and blends colours 1 and 2.
    while (k < count - 1 && gradient.times[k] < x)
        ++k;
    // Fixed point with 16 fraction bits: the shift leaves the whole-number weight of colour k.
    UInt32 w = ((x - gradient.times[k - 1]) * gradient.reciprocals[k]) >> 16;
    return LerpColorRGBA32(gradient.colors[k - 1], gradient.colors[k], w);
}
