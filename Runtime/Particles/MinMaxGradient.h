#pragma once
// The value type of every colour particle property: a colour, a gradient, or a
// random blend between two colours or two gradients.
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Misc/BaseTypes.h"

enum MinMaxGradientState
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientRandomBetweenColors = 2,
    kMinMaxGradientRandomBetweenGradients = 3, // and any other value
};

// The fast forms of both gradients, for the colour modules' per-particle loops.
struct MinMaxOptimizedGradients
{
    OptimizedGradient max;
    OptimizedGradient min;
};

// The colour loops' evaluation of one fast form at t: within 1 per channel of
// Gradient::Evaluate; opaque white when the form has a single time.
ColorRGBA32 EvaluateOptimizedGradient(const OptimizedGradient& gradient, float time);

class MinMaxGradient
{
public:
    static const char* GetTypeString() { return "MinMaxGradient"; }

    MinMaxGradient();

    // time: normalised; random: the weight of the max side, 0..255.
    ColorRGBA32 Evaluate(float time, UInt8 random) const;
    // The max gradient's fast form, and the min one's only in mode 3.
    void InitializeOptimized(MinMaxOptimizedGradients& gradients) const;

    int GetMode() const { return minMaxState; }

    // A gradient with decreasing colour or alpha times reads as the default
    // gradient, silently. Every read does it.
    void CheckConsistency();

    // "maxGradient", "minGradient", "minColor", "maxColor", "minMaxState", alignment to 4.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 maxColor = ColorRGBA32(255, 255, 255, 255);
    SInt16 minMaxState = kMinMaxGradientColor;
};

template<class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(maxGradient, "maxGradient");
    transfer.Transfer(minGradient, "minGradient");
    transfer.Transfer(minColor, "minColor");
    transfer.Transfer(maxColor, "maxColor");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        CheckConsistency();
}
