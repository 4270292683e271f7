/*
 * Holds a colour with unclamped float channels, compares and combines it channel by channel, and
 * passes the channels to a transfer object in the order r, g, b, a.
 */
#pragma once
// Colour as four floats, nominally 0..1.
#include "Runtime/Core/Transfer/TransferHelpers.h"

class ColorRGBAf
{
public:
    float r, g, b, a;

    ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r", kFieldFlagHidden);
        transfer.Transfer(g, "g", kFieldFlagHidden);
        transfer.Transfer(b, "b", kFieldFlagHidden);
        transfer.Transfer(a, "a", kFieldFlagHidden);
    }

    // Exact comparison without tolerance: a NaN channel makes a colour unequal even to itself.
    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }
};
VELMO_TRANSFER_AS_BLOCK(ColorRGBAf);

// Alpha is added like the other channels and nothing is clamped, so two opaque colours sum to
// alpha 2.
inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& x, float s) { return ColorRGBAf(x.r * s, x.g * s, x.b * s, x.a * s); }
