#include "Runtime/Particles/MinMaxGradient.h"

MinMaxGradient::MinMaxGradient() {}

ColorRGBA32 MinMaxGradient::Evaluate(float time, UInt8 random) const
{
    return maxColor;
}

void MinMaxGradient::InitializeOptimized(MinMaxOptimizedGradients& gradients) const {}
