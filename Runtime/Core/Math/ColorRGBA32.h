#pragma once
// Colour as four bytes r, g, b, a (in that order in memory).
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

class ColorRGBA32
{
public:
    UInt8 r, g, b, a;

    ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    ColorRGBA32(UInt8 inR, UInt8 inG, UInt8 inB, UInt8 inA) : r(inR), g(inG), b(inB), a(inA) {}
    // Each channel clamped to 0..1 and rounded to the nearest byte; NaN gives 0.
    explicit ColorRGBA32(const ColorRGBAf& c)
        : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

    // The channels as one word: r in the low byte, a in the high byte.
    UInt32 GetUInt32() const { return UInt32(r) | (UInt32(g) << 8) | (UInt32(b) << 16) | (UInt32(a) << 24); }
    static ColorRGBA32 FromUInt32(UInt32 u)
    {
        return ColorRGBA32(UInt8(u & 0xFF), UInt8((u >> 8) & 0xFF), UInt8((u >> 16) & 0xFF), UInt8(u >> 24));
    }

    // One 32-bit word "rgba" (r in the low byte), version 2.
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        UInt32 rgba = GetUInt32();
        transfer.Transfer(rgba, "rgba", kFieldFlagHidden);
        if constexpr (TransferFunction::IsReading())
            *this = FromUInt32(rgba);
    }

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    // trunc(255 clamp01(c) + 0.5).
    static UInt8 ToByte(float c) { return UInt8(FloatToUIntSaturated(Clamp01(c) * 255.0f + 0.5f)); }
};
VELMO_TRANSFER_AS_BLOCK(ColorRGBA32);

inline ColorRGBAf ToColorRGBAf(const ColorRGBA32& c)
{
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}
