#pragma once
// Vertex component formats: the conversions a mesh's channels go through
// when its layout changes (only ever widening to float).
#include "Runtime/Core/Misc/BaseTypes.h"

// Exact IEEE 754 binary16 to binary32 (signed zero, subnormals, infinities and NaNs kept).
float MeshHalfToFloat(UInt16 half);
// A byte read as a signed unit value: b / 255 * 2 - 1.
inline float MeshByteToFloat(UInt8 value) { return float(value) / 255.0f * 2.0f - 1.0f; }
