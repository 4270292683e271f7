/*
 * Supplies the curves that turn a progress fraction into a value on the way from start to end.
 * SelectEasing looks up the curve for easeKind in a table and stores it in easeFunction, so it has
 * to run again after easeKind changes. The table's curves share one signature and keep no state:
 * they shape the fraction, scale it by the change and add start. Rounding aside, 0 gives start and
 * 1 gives end, except that the Expo kinds miss one or both by a sliver. shortestTurn and
 * recoilCurve are not in the table.
 */
#include "Tween/Tweener.h"

#include "ScriptApi/Math/Mathf.h"

// Float32 throughout, each expression in the order the easing table writes it, so that every platform gives the
// same bits; the transcendental functions are the engine's Mathf ones.

namespace Tween {

using VelmoEngine::Mathf;

namespace {

constexpr float kEasingPi = 3.1415927f;
constexpr float kEasingHalfPi = 1.5707964f;
constexpr float kEasingTwoPi = 6.2831855f;
constexpr float kBackOvershoot = 1.70158f;
// This is 2.75 squared, so the first bounce arc reaches exactly 1 at value 1 / 2.75.
constexpr float kBounceFactor = 7.5625f;
constexpr float kElasticPeriod = 0.3f;
// Subtracting a quarter period makes the sine -1 where its argument u is 0, so the elastic curves
// meet their full or half change there.
constexpr float kElasticPhase = kElasticPeriod / 4.0f;

float Exp2(float exponent)
{
    return Mathf::Pow(2.0f, exponent);
}

// Row i is ease kind i.
constexpr Tweener::EasingFunction kEasingRows[Tweener::kEaseTypeCount] = {
    &Tweener::QuadIn,     &Tweener::QuadOut,     &Tweener::QuadInOut,   &Tweener::CubicIn,
    &Tweener::CubicOut,   &Tweener::CubicInOut,  &Tweener::QuartIn,     &Tweener::QuartOut,
    &Tweener::QuartInOut, &Tweener::QuintIn,     &Tweener::QuintOut,    &Tweener::QuintInOut,
    &Tweener::SineIn,     &Tweener::SineOut,     &Tweener::SineInOut,   &Tweener::ExpoIn,
    &Tweener::ExpoOut,    &Tweener::ExpoInOut,   &Tweener::CircIn,      &Tweener::CircOut,
    &Tweener::CircInOut,  &Tweener::Linear,      &Tweener::Spring,      &Tweener::BounceIn,
    &Tweener::BounceOut,  &Tweener::BounceInOut, &Tweener::BackIn,      &Tweener::BackOut,
    &Tweener::BackInOut,  &Tweener::ElasticIn,   &Tweener::ElasticOut,  &Tweener::ElasticInOut,
};

} // namespace

// The kind is the row index, so the table order must follow the enum. A kind outside the table
// leaves easeFunction as it was.
void Tweener::SelectEasing()
{
    const int32_t kind = static_cast<int32_t>(easeKind);
    if (kind >= 0 && kind < kEaseTypeCount)
        easeFunction = kEasingRows[kind];
}

float Tweener::QuadIn(float start, float end, float value)
{
    const float c = end - start;
    return c * value * value + start;
}

float Tweener::QuadOut(float start, float end, float value)
{
    const float c = end - start;
    return -c * value * (value - 2.0f) + start;
}

// Doubling value makes u run from 0 to 2, with the halves meeting at u = 1. From 0 to 10, value
// 0.75 gives u = 1.5, then 0.5, and a result of 8.75.
float Tweener::QuadInOut(float start, float end, float value)
{
    const float c = end - start;
    float u = value / 0.5f;
    if (u < 1.0f)
        return c / 2.0f * u * u + start;
    u -= 1.0f;
    return -c / 2.0f * (u * (u - 2.0f) - 1.0f) + start;
}

float Tweener::CubicIn(float start, float end, float value)
{
    const float c = end - start;
    return c * value * value * value + start;
}

float Tweener::CubicOut(float start, float end, float value)
{
    const float c = end - start;
    const float u = value - 1.0f;
    return c * (u * u * u + 1.0f) + start;
}

float Tweener::CubicInOut(float start, float end, float value)
{
    const float c = end - start;
    float u = value / 0.5f;
    if (u < 1.0f)
        return c / 2.0f * u * u * u + start;
    // Now u runs from -1 to 0, so the cube climbs back to 0 and the sum ends at 2, which c / 2
    // turns into the full change.
    u -= 2.0f;
    return c / 2.0f * (u * u * u + 2.0f) + start;
}

float Tweener::QuartIn(float start, float end, float value)
{
    const float c = end - start;
    return c * value * value * value * value + start;
}

float Tweener::QuartOut(float start, float end, float value)
{
    const float c = end - start;
    const float u = value - 1.0f;
    // An even power loses the sign of u, hence the negated change here, where the cubic and
    // quintic forms add 1.
    return -c * (u * u * u * u - 1.0f) + start;
}

float Tweener::QuartInOut(float start, float end, float value)
{
    const float c = end - start;
    float u = value / 0.5f;
    if (u < 1.0f)
        return c / 2.0f * u * u * u * u + start;
    u -= 2.0f;
    return -c / 2.0f * (u * u * u * u - 2.0f) + start;
}

float Tweener::QuintIn(float start, float end, float value)
{
    const float c = end - start;
    return c * value * value * value * value * value + start;
}

float Tweener::QuintOut(float start, float end, float value)
{
    const float c = end - start;
    const float u = value - 1.0f;
    return c * (u * u * u * u * u + 1.0f) + start;
}

float Tweener::QuintInOut(float start, float end, float value)
{
    const float c = end - start;
    float u = value / 0.5f;
    if (u < 1.0f)
        return c / 2.0f * u * u * u * u * u + start;
    u -= 2.0f;
    return c / 2.0f * (u * u * u * u * u + 2.0f) + start;
}

float Tweener::SineIn(float start, float end, float value)
{
    const float c = end - start;
    return -c * Mathf::Cos(value * kEasingHalfPi) + c + start;
}

float Tweener::SineOut(float start, float end, float value)
{
    const float c = end - start;
    return c * Mathf::Sin(value * kEasingHalfPi) + start;
}

float Tweener::SineInOut(float start, float end, float value)
{
    const float c = end - start;
    return -c / 2.0f * (Mathf::Cos(kEasingPi * value) - 1.0f) + start;
}

// 2 to the power -10 is 1/1024, not 0, so at value 0 the result is already c / 1024 past start;
// ExpoOut stops as far short of end.
float Tweener::ExpoIn(float start, float end, float value)
{
    const float c = end - start;
    return c * Exp2(10.0f * (value - 1.0f)) + start;
}

float Tweener::ExpoOut(float start, float end, float value)
{
    const float c = end - start;
    return c * (1.0f - Exp2(-10.0f * value)) + start;
}

float Tweener::ExpoInOut(float start, float end, float value)
{
    const float c = end - start;
    float u = value / 0.5f;
    if (u < 1.0f)
        return c / 2.0f * Exp2(10.0f * (u - 1.0f)) + start;
    u -= 1.0f;
    return c / 2.0f * (2.0f - Exp2(-10.0f * u)) + start;
}

// The root needs value within -1 to 1, beyond which its argument turns negative.
float Tweener::CircIn(float start, float end, float value)
{
    const float c = end - start;
    return -c * (Mathf::Sqrt(1.0f - value * value) - 1.0f) + start;
}

float Tweener::CircOut(float start, float end, float value)
{
    const float c = end - start;
    const float u = value - 1.0f;
    return c * Mathf::Sqrt(1.0f - u * u) + start;
}

float Tweener::CircInOut(float start, float end, float value)
{
    const float c = end - start;
    float u = value / 0.5f;
    if (u < 1.0f)
        return -c / 2.0f * (Mathf::Sqrt(1.0f - u * u) - 1.0f) + start;
    u -= 2.0f;
    return c / 2.0f * (Mathf::Sqrt(1.0f - u * u) + 1.0f) + start;
}

float Tweener::Linear(float start, float end, float value)
{
    return Mathf::Lerp(start, end, value);
}

float Tweener::Spring(float start, float end, float value)
{
    // Past 1, rest would be negative, and a negative base has no real power of 2.2. At 1 rest is
    // 0, which removes the swing and leaves w = 1.
    const float u = Mathf::Clamp01(value);
    const float rest = 1.0f - u;
    const float w = (Mathf::Sin(u * kEasingPi * (0.2f + 2.5f * u * u * u)) * Mathf::Pow(rest, 2.2f) + u) *
                    (1.0f + 1.2f * rest);
    return start + (end - start) * w;
}

// BounceOut run backwards and taken from the full change, so the small bounces come first.
float Tweener::BounceIn(float start, float end, float value)
{
    const float c = end - start;
    return c - BounceOut(0.0f, c, 1.0f - value) + start;
}

// Four parabolas of equal steepness, each centred on its own offset and raised so that neighbours
// meet at the full change. At value 2 / 2.75 the second arc gives 0.25 + 0.75 = 1.
float Tweener::BounceOut(float start, float end, float value)
{
    const float c = end - start;
    if (value < 1.0f / 2.75f)
        return c * (kBounceFactor * value * value) + start;
    if (value < 2.0f / 2.75f)
    {
        const float u = value - 1.5f / 2.75f;
        return c * (kBounceFactor * u * u + 0.75f) + start;
    }
    if (value < 2.5f / 2.75f)
    {
        const float u = value - 2.25f / 2.75f;
        return c * (kBounceFactor * u * u + 0.9375f) + start;
    }
    const float u = value - 2.625f / 2.75f;
    return c * (kBounceFactor * u * u + 0.984375f) + start;
}

float Tweener::BounceInOut(float start, float end, float value)
{
    const float c = end - start;
    if (value < 0.5f)
        return BounceIn(0.0f, c, value * 2.0f) * 0.5f + start;
    // The nested call starts from 0 so that halving it scales only the change; start is added
    // once, at the end.
    return BounceOut(0.0f, c, value * 2.0f - 1.0f) * 0.5f + c * 0.5f + start;
}

// The last factor is negative until value reaches s / (s + 1), about 0.63, so the curve first
// pulls back behind start. From 0 to 10, value 0.5 gives about -0.88.
float Tweener::BackIn(float start, float end, float value)
{
    const float c = end - start;
    const float s = kBackOvershoot;
    return c * value * value * ((s + 1.0f) * value - s) + start;
}

float Tweener::BackOut(float start, float end, float value)
{
    const float c = end - start;
    const float s = kBackOvershoot;
    const float u = value - 1.0f;
    return c * (u * u * ((s + 1.0f) * u + s) + 1.0f) + start;
}

float Tweener::BackInOut(float start, float end, float value)
{
    const float c = end - start;
    const float s = kBackOvershoot * 1.525f;
    float u = value / 0.5f;
    if (u < 1.0f)
        return c / 2.0f * (u * u * ((s + 1.0f) * u - s)) + start;
    u -= 2.0f;
    return c / 2.0f * (u * u * ((s + 1.0f) * u + s) + 2.0f) + start;
}

// The elastic kinds: amplitude the change, period 0.3 (the in-out kind too), phase a quarter period.
float Tweener::ElasticIn(float start, float end, float value)
{
    const float c = end - start;
    // Without this test the decayed sine would still leave the result c / 2048 off start.
    if (value == 0.0f)
        return start;
    if (value == 1.0f)
        return start + c;
    const float u = value - 1.0f;
    return -(c * Exp2(10.0f * u) * Mathf::Sin((u - kElasticPhase) * kEasingTwoPi / kElasticPeriod)) + start;
}

float Tweener::ElasticOut(float start, float end, float value)
{
    const float c = end - start;
    if (value == 0.0f)
        return start;
    if (value == 1.0f)
        return start + c;
    return c * Exp2(-10.0f * value) * Mathf::Sin((value - kElasticPhase) * kEasingTwoPi / kElasticPeriod) + c +
           start;
}

float Tweener::ElasticInOut(float start, float end, float value)
{
    const float c = end - start;
    if (value == 0.0f)
        return start;
    float u = value / 0.5f;
    // Division by 0.5 is exact, so u is 2 only when value is 1.
    if (u == 2.0f)
        return start + c;
    if (u < 1.0f)
    {
        u -= 1.0f;
        return -0.5f * (c * Exp2(10.0f * u) * Mathf::Sin((u - kElasticPhase) * kEasingTwoPi / kElasticPeriod)) +
               start;
    }
    u -= 1.0f;
    // At the midpoint u is 0 and the sine -1, giving c - c / 2, the same half change the first
    // branch approaches.
    return c * Exp2(-10.0f * u) * Mathf::Sin((u - kElasticPhase) * kEasingTwoPi / kElasticPeriod) * 0.5f + c + start;
}

// Interpolates degrees, going the other way round when the direct way exceeds half a turn. From
// 350 to 10 it adds 20 * value and ends at 370: the result is not wrapped, and at most one turn is
// taken out.
float Tweener::shortestTurn(float start, float end, float value)
{
    constexpr float kHalf = 180.0f;
    if (end - start < -kHalf)
        return start + ((360.0f - start) + end) * value;
    if (end - start > kHalf)
        return start - ((360.0f - end) + start) * value;
    return start + (end - start) * value;
}

// Gives an offset around 0, not a value between two ends: a sine of period 0.3 that fades by 2 to
// the power -10 * value. The fade keeps the first peak well below amplitude, near 0.6 of it.
float Tweener::recoilCurve(float amplitude, float value)
{
    // At 1 the faded sine is small but not 0, so this test makes the offset vanish exactly at the
    // end.
    if (value == 0.0f || value == 1.0f)
        return 0.0f;
    return amplitude * Exp2(-10.0f * value) * Mathf::Sin(value * kEasingTwoPi / 0.3f);
}

} // namespace Tween
