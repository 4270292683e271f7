#pragma once
// Colour gradient over the time 0..1: up to eight colour keys and eight alpha
// keys placed independently, evaluated in 8-bit fixed point. A plain value
// without heap memory.
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// Key inputs as scripts give them. Only r, g, b of a colour key are used.
struct GradientColorKey
{
    ColorRGBAf color;
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

class Gradient
{
public:
    static constexpr int kMaxNumKeys = 8;

    // Two white opaque keys at 0 and 1 of each kind.
    Gradient();

    // Keys beyond eight are ignored; fewer than two are completed to two keys
    // at 0 and 1 with the colour of the first. Sorted by time (stable). A
    // negative count counts as no keys. The alpha bytes are not touched.
    void SetColorKeys(const GradientColorKey* keys, int count);
    // The same for the alpha keys; the r, g, b bytes are not touched.
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);
    void SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys, int alphaCount);

    // Colour at time (clamped to 0..1; NaN counts as 0).
    ColorRGBA32 Evaluate(float time) const;

    // Counts as used for evaluation: stored data may hold anything, so counts
    // are brought into 2..8.
    int GetColorKeyCount() const;
    int GetAlphaKeyCount() const;

    // Slot i: r, g, b of colour key i and a of alpha key i.
    ColorRGBA32 m_Keys[kMaxNumKeys];
    UInt16 m_ColorTimes[kMaxNumKeys]; // 0..65535 meaning 0..1
    UInt16 m_AlphaTimes[kMaxNumKeys];
    UInt8 m_NumColorKeys;
    UInt8 m_NumAlphaKeys;
};

// Merged key times of a gradient with precomputed blend factors, for hot loops.
struct OptimizedGradient
{
    static constexpr int kMaxKeys = 16;

    // Rebuilt by the owner whenever the gradient changes.
    void Generate(const Gradient& gradient);

    ColorRGBA32 colors[kMaxKeys]; // the gradient's colour at each time
    UInt32 times[kMaxKeys];       // ascending, unique, 0..65535
    UInt32 reciprocals[kMaxKeys]; // 0x1000000 / (times[i] - times[i-1]) + 1, from entry 1
    UInt32 keyCount;
};

// a + ((b - a) f >> 8) on each byte, f in 0..256, two channels per word.
ColorRGBA32 LerpColorRGBA32(ColorRGBA32 a, ColorRGBA32 b, UInt32 f);
// 65535 clamp01(t) rounded; NaN gives 0.
UInt16 QuantizeGradientTime(float t);
