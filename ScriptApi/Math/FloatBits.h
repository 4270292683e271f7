#pragma once

// The float equality and hashing of the value types (private to ScriptApi).

#include <bit>
#include <cstdint>

namespace VelmoEngine::detail {

// The class library's float equality: NaN equals NaN, -0 equals 0.
inline bool SameFloat(float a, float b)
{
    return a == b || (a != a && b != b);
}

// A float's bit pattern as a signed 32-bit integer.
inline int32_t FloatHash(float f)
{
    return std::bit_cast<int32_t>(f);
}

// Shifts into the sign bit are computed unsigned, then read back as signed.
inline int32_t ShiftLeft(int32_t value, int count)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) << count);
}

// The hash of four components (Vector4, Quaternion): h(x) ^ h(y) << 2 ^ h(z) >> 2 ^ h(w) >> 1, arithmetic >>.
inline int32_t FourComponentHash(float x, float y, float z, float w)
{
    return FloatHash(x) ^ ShiftLeft(FloatHash(y), 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
}

} // namespace VelmoEngine::detail
