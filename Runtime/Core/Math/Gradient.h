#pragma once
// Colour gradient over the time 0..1: up to eight colour keys and eight alpha
// keys placed independently, evaluated in 8-bit fixed point. A plain value
// without heap memory.
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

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

    // "key0".."key7", "ctime0".."ctime7", "atime0".."atime7", the two counts,
    // then Align. A read repairs the counts (RepairKeyCounts).
    static const char* GetTypeString() { return "GradientNEW"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeyNames[kMaxNumKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[kMaxNumKeys] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[kMaxNumKeys] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < kMaxNumKeys; ++i)
            transfer.Transfer(m_Keys[i], kKeyNames[i], kFieldFlagHidden);
        for (int i = 0; i < kMaxNumKeys; ++i)
            transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], kFieldFlagHidden);
        for (int i = 0; i < kMaxNumKeys; ++i)
            transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], kFieldFlagHidden);
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kFieldFlagHidden);
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kFieldFlagHidden);
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            RepairKeyCounts();
    }
    // Stored counts below 2 become two keys at 0 and 1 with slot 0's colour
    // (or alpha); counts above 8 become 8.
    void RepairKeyCounts();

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

// 32 bytes of keys, 32 of times, the two counts and the alignment.
template<> struct TransferMinimumStreamSize<Gradient> { static constexpr size_t Get() { return 68; } };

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
