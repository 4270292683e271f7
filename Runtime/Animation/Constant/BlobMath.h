/*
 * Defines the two records whose fields go through the stream in declaration order, float by float,
 * with an xform handing its three parts to float4, so that order and the exact sizes are part of
 * the stored format.
 */
#pragma once
// The vector records of the animation constants: float4 (16-byte aligned for
// vector arithmetic) and xform (translation, rotation, scale).
#include "Runtime/Core/Transfer/TransferHelpers.h"

namespace tavrin::math
{

struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    constexpr float4() = default;
    constexpr float4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    bool operator==(const float4& other) const = default;

    static const char* GetTypeString() { return "float4"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

// Default: identity (t 0, q (0, 0, 0, 1), s 1).
struct alignas(16) xform
{
    float4 t{0.0f, 0.0f, 0.0f, 0.0f};
    // A default float4 is all zeros, which is no valid rotation, so w must be set here.
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float4 s{1.0f, 1.0f, 1.0f, 1.0f};

    bool operator==(const xform& other) const = default;
    static xform Identity() { return xform(); }

    static const char* GetTypeString() { return "xform"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};

// Four 4-byte floats give 16 and three float4 give 48, so there is no padding; an added field
// would break this equality.
static_assert(sizeof(float4) == 16 && sizeof(xform) == 48, "stream form is the memory form");

} // namespace tavrin::math

VELMO_TRANSFER_AS_BLOCK(tavrin::math::float4);
VELMO_TRANSFER_AS_BLOCK(tavrin::math::xform);
