/*
 * Stores gradient keys as bytes with 16-bit times and evaluates them in integer arithmetic. The
 * setters quantize the keys, sort them and then repair the counts, so that evaluation finds two or
 * more keys of each kind. Evaluate searches the colour and the alpha times separately and joins
 * the two blends. OptimizedGradient::Generate merges both time lists and samples Evaluate at each
 * distinct time, so its tables are a snapshot of the gradient.
 */
#include "Runtime/Core/Math/Gradient.h"
#include <algorithm>
#include <utility>
#include "Runtime/Core/Math/FloatConversion.h"

UInt16 QuantizeGradientTime(float t)
{
    // Adding 0.5 before the truncation rounds to nearest: t = 0.5 gives 32767.5 + 0.5 = 32768.
    return static_cast<UInt16>(FloatToUIntSaturated(65535.0f * Clamp01(t) + 0.5f));
}

ColorRGBA32 LerpColorRGBA32(ColorRGBA32 a, ColorRGBA32 b, UInt32 f)
{
    UInt32 ua = a.GetUInt32(), ub = b.GetUInt32();
    // Red with blue and green with alpha: the byte between each pair absorbs
    // the borrow of a falling channel.
    UInt32 rbA = ua & 0x00FF00FFu, rbB = ub & 0x00FF00FFu;
    UInt32 gaA = (ua >> 8) & 0x00FF00FFu, gaB = (ub >> 8) & 0x00FF00FFu;
    // Falling channels rely on unsigned wraparound. For a low byte going from 200 to 100 at f =
    // 128, the shifted product is -50 modulo 2^24, adding 200 leaves 150 in the byte, and the mask
    // drops the carry above it.
    UInt32 rb = ((((rbB - rbA) * f) >> 8) + rbA) & 0x00FF00FFu;
    UInt32 ga = ((((gaB - gaA) * f) >> 8) + gaA) & 0x00FF00FFu;
    return ColorRGBA32::FromUInt32(rb | (ga << 8));
}

Gradient::Gradient()
{
    for (int i = 0; i < kMaxNumKeys; ++i)
    {
        // Transfer visits all eight slots whatever the counts, so the unused ones need defined
        // values too.
        m_Keys[i] = i < 2 ? ColorRGBA32(255, 255, 255, 255) : ColorRGBA32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

static int KeyCountForUse(UInt8 stored)
{
    return std::clamp(static_cast<int>(stored), 2, Gradient::kMaxNumKeys);
}

int Gradient::GetColorKeyCount() const { return KeyCountForUse(m_NumColorKeys); }
int Gradient::GetAlphaKeyCount() const { return KeyCountForUse(m_NumAlphaKeys); }

static int UsableKeyCount(const void* keys, int count)
{
    if (keys == nullptr || count < 0)
        return 0;
    return std::min(count, Gradient::kMaxNumKeys);
}

void Gradient::SetColorKeys(const GradientColorKey* keys, int count)
{
    int n = UsableKeyCount(keys, count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = ColorRGBA32::ToByte(keys[i].color.r);
        m_Keys[i].g = ColorRGBA32::ToByte(keys[i].color.g);
        m_Keys[i].b = ColorRGBA32::ToByte(keys[i].color.b);
        m_ColorTimes[i] = QuantizeGradientTime(keys[i].time);
    }
    // With n = 0 slot 0 still holds its previous colour, which RepairKeyCounts then copies to slot
    // 1.
    m_NumColorKeys = static_cast<UInt8>(n);

    // Gnome sort: few keys, and equal times keep their order.
    for (int i = 0; i + 1 < n;)
    {
        if (m_ColorTimes[i] > m_ColorTimes[i + 1])
        {
            std::swap(m_ColorTimes[i], m_ColorTimes[i + 1]);
            // Only r, g and b move with the colour time; the a byte of the slot belongs to an
            // alpha key with its own time.
            std::swap(m_Keys[i].r, m_Keys[i + 1].r);
            std::swap(m_Keys[i].g, m_Keys[i + 1].g);
            std::swap(m_Keys[i].b, m_Keys[i + 1].b);
            if (i > 0)
                --i;
        }
        else
            ++i;
    }

    RepairKeyCounts();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    int n = UsableKeyCount(keys, count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = ColorRGBA32::ToByte(keys[i].alpha);
        m_AlphaTimes[i] = QuantizeGradientTime(keys[i].time);
    }
    m_NumAlphaKeys = static_cast<UInt8>(n);

    for (int i = 0; i + 1 < n;)
    {
        if (m_AlphaTimes[i] > m_AlphaTimes[i + 1])
        {
            std::swap(m_AlphaTimes[i], m_AlphaTimes[i + 1]);
            std::swap(m_Keys[i].a, m_Keys[i + 1].a);
            if (i > 0)
                --i;
        }
        else
            ++i;
    }

    RepairKeyCounts();
}

void Gradient::RepairKeyCounts()
{
    // A single key given at time 0.5 ends as two equal keys at 0 and 65535, so its own time is
    // dropped and the gradient is constant.
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
    else if (m_NumColorKeys > kMaxNumKeys)
        m_NumColorKeys = kMaxNumKeys;
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
    else if (m_NumAlphaKeys > kMaxNumKeys)
        m_NumAlphaKeys = kMaxNumKeys;
}

void Gradient::SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys, int alphaCount)
{
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

// Segment i (blending slots i - 1 and i) holding u, and the blend factor 0..256.
static void FindGradientSegment(const UInt16* times, int n, UInt32 u, int& outIndex, UInt32& outFactor)
{
    UInt32 lower = times[0], upper = times[n - 1];
    UInt32 v = u;
    if (v < lower)
        v = lower;
    if (v > upper)
        v = upper;
    // Stored data may be unsorted: without a match the last segment is used.
    int i = 1;
    while (i < n - 1 && !(v <= times[i]))
        ++i;
    UInt32 span = static_cast<UInt32>(times[i]) - times[i - 1];
    // Two keys at the same time would divide by zero. With v on that time the numerator is 0, so
    // the factor is 0 and the left key is used.
    if (times[i] == times[i - 1])
        span = 1;
    outIndex = i;
    // The ratio is formed with 16 fraction bits and cut to 8: v = 32768 between 0 and 65535 gives
    // 32768, then 128. At the right key it is 65536 >> 8 = 256, which makes the blend reach that
    // key exactly.
    outFactor = (((v - times[i - 1]) << 16) / span) >> 8;
}

ColorRGBA32 Gradient::Evaluate(float time) const
{
    // Rounds as QuantizeGradientTime does, so a key's own time lands on its stored value. NaN
    // stays NaN through this argument order of std::max and becomes 0 in the conversion.
    UInt32 u = time > 1.0f ? 65535u : FloatToUIntSaturated(65535.0f * std::max(time, 0.0f) + 0.5f);

    int i;
    UInt32 f;
    FindGradientSegment(m_ColorTimes, GetColorKeyCount(), u, i, f);
    ColorRGBA32 result = LerpColorRGBA32(m_Keys[i - 1], m_Keys[i], f);

    FindGradientSegment(m_AlphaTimes, GetAlphaKeyCount(), u, i, f);
    // The alpha blended above came from the colour times; it is replaced by the blend at the alpha
    // times.
    result.a = LerpColorRGBA32(m_Keys[i - 1], m_Keys[i], f).a;
    return result;
}

void OptimizedGradient::Generate(const Gradient& gradient)
{
    int colorCount = gradient.GetColorKeyCount(), alphaCount = gradient.GetAlphaKeyCount();
    // Both counts are at most 8, so the merged list fits the 16 entries.
    int count = 0;
    for (int i = 0; i < colorCount; ++i)
        times[count++] = gradient.m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        times[count++] = gradient.m_AlphaTimes[i];

    // Each duplicate is replaced by the last entry, which is then checked too.
    for (int j = 0; j < count; ++j)
    {
        for (int k = j + 1; k < count;)
        {
            if (times[k] == times[j])
                times[k] = times[--count];
            else
                ++k;
        }
    }

    for (int i = 0; i + 1 < count;)
    {
        if (times[i] > times[i + 1])
        {
            std::swap(times[i], times[i + 1]);
            if (i > 0)
                --i;
        }
        else
            ++i;
    }

    // The round trip through float is exact after rounding: Evaluate recovers the same 16-bit
    // time.
    for (int m = 0; m < count; ++m)
        colors[m] = gradient.Evaluate(static_cast<float>(times[m] / 65535.0));

    keyCount = static_cast<UInt32>(count);
    for (int i = 1; i < count; ++i)
    {
        UInt32 span = times[i] - times[i - 1];
        // A reciprocal with 24 fraction bits: span 65535 gives 256 + 1 = 257. Entry 0 has no
        // segment before it and is not written.
        reciprocals[i] = 0x1000000u / (span == 0 ? 1u : span) + 1u;
    }
}
