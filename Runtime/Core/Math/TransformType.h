#pragma once
// The kind of scale a matrix carries (bit set): the transforms compute it for
// their world matrices, and renderers, batches and the graphics device hand it
// on with the matrix. A world type never holds 1 and 2 together; bit 4 of a
// world type is the parity over the whole parent chain.
#include "Runtime/Core/Misc/BaseTypes.h"

enum TransformType : UInt8
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4,
};

// Bits of a type combine into a type.
constexpr TransformType operator|(TransformType a, TransformType b) { return TransformType(UInt8(a) | UInt8(b)); }
constexpr TransformType operator&(TransformType a, TransformType b) { return TransformType(UInt8(a) & UInt8(b)); }
inline TransformType& operator|=(TransformType& a, TransformType b) { return a = a | b; }
