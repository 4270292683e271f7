/*
 * Maps a progress value t onto the way from a start value to an end value along many different
 * curves, and hands out any styled curve as a delegate. A caller gets the delegate from
 * GetFunction and calls it with its own t; nothing is kept between calls, so the order of calls
 * does not matter. The in-out curves share one path: t is doubled, the half is chosen, the second
 * half is shifted, and both are scaled by half the span. AngleLerp and Punch have no style number
 * and are called directly.
 */
#include "GuiKit/Markup/Tweens/dfEasingFunctions.h"

#include "Platform/Managed/Exception.h"
#include "ScriptApi/Math/Mathf.h"

#include <cmath>

namespace GuiKit {

namespace easingdetail {

// Float constants widened: the curves are defined on these single-precision values.
constexpr double kEasePi = 3.1415927f;
constexpr double kEaseHalfPi = 1.5707964f;
// With this factor BackIn dips about 10 percent of the span below the start, near t = 0.42.
constexpr double kEaseBack = 1.70158f;
// Larger than kEaseBack because each half of BackInOut covers only half the span: a dip of about
// 20 percent of a half is again about 10 percent of the whole.
constexpr double kEaseBackInOut = 2.5949094f;

// end - start, rounded to float before it scales anything.
double EaseSpan(float start, float end) { return static_cast<float>(end - start); }

// The one rounding of a curve's value.
float EaseRound(double value) { return static_cast<float>(value); }

// In-out curves run on u = 2t; u is not below 1 (or is NaN) in the second half.
float EaseDoubled(float t) { return t / 0.5f; }
bool EaseFirstHalf(float u) { return u < 1.0f; }

double EasePow2(double x) { return std::pow(2.0, x); }

} // namespace easingdetail

using namespace easingdetail;

// Each style is bound to its curve at compile time. A style added to the enum needs its own case
// here, or asking for it raises.
managed::Ref<dfEaseFunction> dfEaseLibrary::GetFunction(dfEaseStyle style)
{
    using F = dfEaseFunction;
    switch (style)
    {
    case dfEaseStyle::Linear: return F::Bind<&Linear>();
    case dfEaseStyle::Bounce: return F::Bind<&Bounce>();
    case dfEaseStyle::BackIn: return F::Bind<&BackIn>();
    case dfEaseStyle::BackOut: return F::Bind<&BackOut>();
    case dfEaseStyle::BackInOut: return F::Bind<&BackInOut>();
    case dfEaseStyle::CircIn: return F::Bind<&CircIn>();
    case dfEaseStyle::CircOut: return F::Bind<&CircOut>();
    case dfEaseStyle::CircInOut: return F::Bind<&CircInOut>();
    case dfEaseStyle::CubicIn: return F::Bind<&CubicIn>();
    case dfEaseStyle::CubicOut: return F::Bind<&CubicOut>();
    case dfEaseStyle::CubicInOut: return F::Bind<&CubicInOut>();
    case dfEaseStyle::ExpoIn: return F::Bind<&ExpoIn>();
    case dfEaseStyle::ExpoOut: return F::Bind<&ExpoOut>();
    case dfEaseStyle::ExpoInOut: return F::Bind<&ExpoInOut>();
    case dfEaseStyle::QuadIn: return F::Bind<&QuadIn>();
    case dfEaseStyle::QuadOut: return F::Bind<&QuadOut>();
    case dfEaseStyle::QuadInOut: return F::Bind<&QuadInOut>();
    case dfEaseStyle::QuartIn: return F::Bind<&QuartIn>();
    case dfEaseStyle::QuartOut: return F::Bind<&QuartOut>();
    case dfEaseStyle::QuartInOut: return F::Bind<&QuartInOut>();
    case dfEaseStyle::QuintIn: return F::Bind<&QuintIn>();
    case dfEaseStyle::QuintOut: return F::Bind<&QuintOut>();
    case dfEaseStyle::QuintInOut: return F::Bind<&QuintInOut>();
    case dfEaseStyle::SineIn: return F::Bind<&SineIn>();
    case dfEaseStyle::SineOut: return F::Bind<&SineOut>();
    case dfEaseStyle::SineInOut: return F::Bind<&SineInOut>();
    case dfEaseStyle::Spring: return F::Bind<&Spring>();
    }
    // There is no default label, so any number without a case, which the 32-bit enum can hold,
    // drops out of the switch to this line.
    managed::Raise(managed::New<managed::NotImplementedException>());
}

float dfEaseLibrary::Linear(float start, float end, float t) { return VelmoEngine::Mathf::Lerp(start, end, t); }

// Four parabolas of equal steepness, joined where each reaches the full span: at t = 4/11, 8/11
// and 10/11. The factor b is (11/4) squared, so b * t * t is 1 at the first joint. Changing b, a
// limit or an offset alone opens a jump between the arcs.
float dfEaseLibrary::Bounce(float start, float end, float t)
{
    constexpr double b = 7.5625;
    const double d = EaseSpan(start, end);
    if (t < 0.36363637f)
        return EaseRound(start + d * (b * t * t));
    if (t < 0.72727275f)
    {
        // Centres the arc on its lowest point, t = 6/11, where the value has fallen back to 0.75
        // of the span. The next two arcs do the same at 9/11 with 0.9375 and at 21/22 with
        // 0.984375.
        const float v = t - 0.54545456f;
        return EaseRound(start + d * (b * v * v + 0.75));
    }
    if (static_cast<double>(t) < 0.9090909090909091)
    {
        const float v = t - 0.8181818f;
        return EaseRound(start + d * (b * v * v + 0.9375));
    }
    // The last arc ends on the full span: at t = 1, v is 1/22, b * v * v is 0.015625, and 0.984375
    // is added. A t above 1 stays on this arc and goes on rising past the end.
    const float v = t - 0.95454544f;
    return EaseRound(start + d * (b * v * v + 0.984375));
}

// The bracket is negative until t is about 0.63, so the value first moves away from the end. From
// 0 to 100, t = 0.5 gives about -8.8.
float dfEaseLibrary::BackIn(float start, float end, float t)
{
    const double x = t;
    return EaseRound(start + EaseSpan(start, end) * x * x * ((kEaseBack + 1) * x - kEaseBack));
}

float dfEaseLibrary::BackOut(float start, float end, float t)
{
    // v runs from -1 to 0, which turns the BackIn shape round: from 0 to 100, t = 0.5 gives about
    // 108.8 before the value settles on 100.
    const double v = static_cast<float>(t - 1.0f);
    return EaseRound(start + EaseSpan(start, end) * (v * v * ((kEaseBack + 1) * v + kEaseBack) + 1));
}

float dfEaseLibrary::BackInOut(float start, float end, float t)
{
    const double half = EaseSpan(start, end) / 2;
    float u = EaseDoubled(t);
    if (EaseFirstHalf(u))
        return EaseRound(start + half * (double(u) * u * ((kEaseBackInOut + 1) * u - kEaseBackInOut)));
    // Moves u from 1..2 to -1..0, so the second half eases into the end. The halves meet at t =
    // 0.5: u becomes -1, the product is -1, and adding 2 leaves one half span.
    u = u - 2.0f;
    return EaseRound(start + half * (double(u) * u * ((kEaseBackInOut + 1) * u + kEaseBackInOut) + 2));
}

// A quarter circle: t = 0.6 gives sqrt(0.64) = 0.8, so 0.2 of the span. The root needs t within
// -1..1; beyond that the result is NaN.
float dfEaseLibrary::CircIn(float start, float end, float t)
{
    const double x = t;
    return EaseRound(start - EaseSpan(start, end) * (std::sqrt(1 - x * x) - 1));
}

// The root takes t - 1, so t may run from 0 to 2 here; t = 0.4 gives 0.8 of the span.
float dfEaseLibrary::CircOut(float start, float end, float t)
{
    const double v = static_cast<float>(t - 1.0f);
    return EaseRound(start + EaseSpan(start, end) * std::sqrt(1 - v * v));
}

// Real results need t within -0.5..1.5, the range in which the root of either half stays at or
// above zero.
float dfEaseLibrary::CircInOut(float start, float end, float t)
{
    const double half = EaseSpan(start, end) / 2;
    float u = EaseDoubled(t);
    if (EaseFirstHalf(u))
        return EaseRound(start - half * (std::sqrt(1 - double(u) * u) - 1));
    u = u - 2.0f;
    return EaseRound(start + half * (std::sqrt(1 - double(u) * u) + 1));
}

float dfEaseLibrary::CubicIn(float start, float end, float t)
{
    const double x = t;
    return EaseRound(start + EaseSpan(start, end) * x * x * x);
}

// An odd power keeps the sign of v, so v * v * v climbs from -1 to 0 and adding 1 makes that 0 to
// 1. QuintOut relies on the same.
float dfEaseLibrary::CubicOut(float start, float end, float t)
{
    const double v = static_cast<float>(t - 1.0f);
    return EaseRound(start + EaseSpan(start, end) * (v * v * v + 1));
}

float dfEaseLibrary::CubicInOut(float start, float end, float t)
{
    const double half = EaseSpan(start, end) / 2;
    float u = EaseDoubled(t);
    if (EaseFirstHalf(u))
        return EaseRound(start + half * (double(u) * u * u));
    u = u - 2.0f;
    return EaseRound(start + half * (double(u) * u * u + 2));
}

// The power never reaches 0: at t = 0 it is 2^-10, so a tween from 0 to 1000 begins near 0.98. At
// t = 1 it is exactly 1.
float dfEaseLibrary::ExpoIn(float start, float end, float t)
{
    const double v = static_cast<float>(t - 1.0f);
    return EaseRound(start + EaseSpan(start, end) * EasePow2(10 * v));
}

// Mirrors ExpoIn, so the gap lies at the other side: from 0 to 1000, t = 1 gives about 999.02. A
// caller that needs the exact end has to assign it.
float dfEaseLibrary::ExpoOut(float start, float end, float t)
{
    return EaseRound(start + EaseSpan(start, end) * (1 - EasePow2(-10 * double(t))));
}

float dfEaseLibrary::ExpoInOut(float start, float end, float t)
{
    const double half = EaseSpan(start, end) / 2;
    float u = EaseDoubled(t);
    if (EaseFirstHalf(u))
    {
        const double v = static_cast<float>(u - 1.0f);
        return EaseRound(start + half * EasePow2(10 * v));
    }
    // Shifted by 1, not 2: the exponent has to start at 0 here, where 2 - 1 meets the first half's
    // 2^0 at one half span.
    u = u - 1.0f;
    return EaseRound(start + half * (2 - EasePow2(-10 * double(u))));
}

float dfEaseLibrary::QuadIn(float start, float end, float t)
{
    const double x = t;
    return EaseRound(start + EaseSpan(start, end) * x * x);
}

// -x * (x - 2) equals 1 - (1 - x)^2, so no shifted progress is needed; t = 0.5 gives 0.75 of the
// span.
float dfEaseLibrary::QuadOut(float start, float end, float t)
{
    const double x = t;
    return EaseRound(start - EaseSpan(start, end) * x * (x - 2));
}

float dfEaseLibrary::QuadInOut(float start, float end, float t)
{
    const double half = EaseSpan(start, end) / 2;
    float u = EaseDoubled(t);
    if (EaseFirstHalf(u))
        return EaseRound(start + half * (double(u) * u));
    // This form also wants u from 0 to 1. For t = 0.75, u is 0.5 and the term is -(0.5 * -1.5 - 1)
    // = 1.75 half spans, or 0.875 of the whole.
    u = u - 1.0f;
    return EaseRound(start - half * (double(u) * (double(u) - 2) - 1));
}

float dfEaseLibrary::QuartIn(float start, float end, float t)
{
    const double x = t;
    return EaseRound(start + EaseSpan(start, end) * x * x * x * x);
}

// An even power loses the sign of v, hence the subtraction: at t = 0.5, v^4 is 0.0625 and the
// value is 0.9375 of the span. The plus form of CubicOut would run the wrong way.
float dfEaseLibrary::QuartOut(float start, float end, float t)
{
    const double v = static_cast<float>(t - 1.0f);
    return EaseRound(start - EaseSpan(start, end) * (v * v * v * v - 1));
}

float dfEaseLibrary::QuartInOut(float start, float end, float t)
{
    const double half = EaseSpan(start, end) / 2;
    float u = EaseDoubled(t);
    if (EaseFirstHalf(u))
        return EaseRound(start + half * (double(u) * u * u * u));
    u = u - 2.0f;
    return EaseRound(start - half * (double(u) * u * u * u - 2));
}

float dfEaseLibrary::QuintIn(float start, float end, float t)
{
    const double x = t;
    return EaseRound(start + EaseSpan(start, end) * x * x * x * x * x);
}

float dfEaseLibrary::QuintOut(float start, float end, float t)
{
    const double v = static_cast<float>(t - 1.0f);
    return EaseRound(start + EaseSpan(start, end) * (v * v * v * v * v + 1));
}

float dfEaseLibrary::QuintInOut(float start, float end, float t)
{
    const double half = EaseSpan(start, end) / 2;
    float u = EaseDoubled(t);
    if (EaseFirstHalf(u))
        return EaseRound(start + half * (double(u) * u * u * u * u));
    u = u - 2.0f;
    return EaseRound(start + half * (double(u) * u * u * u * u + 2));
}

float dfEaseLibrary::SineIn(float start, float end, float t)
{
    const double d = EaseSpan(start, end);
    return EaseRound(start + d - d * std::cos(t * kEaseHalfPi));
}

float dfEaseLibrary::SineOut(float start, float end, float t)
{
    return EaseRound(start + EaseSpan(start, end) * std::sin(t * kEaseHalfPi));
}

// Half a cosine wave, from 1 down to -1, eases at both ends by itself, so t is not split into
// halves.
float dfEaseLibrary::SineInOut(float start, float end, float t)
{
    return EaseRound(start - EaseSpan(start, end) / 2 * (std::cos(kEasePi * t) - 1));
}

float dfEaseLibrary::Spring(float start, float end, float t)
{
    // The clamp is required: above 1, rest would be negative and its fractional power NaN.
    const double v = VelmoEngine::Mathf::Clamp01(t);
    const double rest = 1 - v;
    // A sine that speeds up with v and fades with rest is added to v, then the sum is enlarged by
    // up to 2.2 times. At v = 0 the sum is 0; at v = 1 rest is 0 and w is 1. In between it
    // overshoots: v = 0.5 gives about 1.05.
    const double w = (std::sin(v * kEasePi * (double(0.2f) + 2.5 * v * v * v)) * std::pow(rest, double(2.2f)) + v) *
                     (1 + double(1.2f) * rest);
    return EaseRound(start + EaseSpan(start, end) * w);
}

// Expects angles within one turn of each other, since at most one full turn is corrected. From 350
// to 10 it adds 20 * t and ends at 370; from 10 to 350 it subtracts 20 * t and ends at -10. Angles
// exactly 180 apart take the plain path.
float dfEaseLibrary::AngleLerp(float start, float end, float t)
{
    const double a = start;
    const double b = end;
    if (b - a < -180)
        return EaseRound(a + (360 - a + b) * t);
    if (b - a > 180)
        return EaseRound(a - (360 - b + a) * t);
    return EaseRound(a + (b - a) * t);
}

float dfEaseLibrary::Punch(float amplitude, float t)
{
    // The formula gives 0 at t = 0 by itself, but at t = 1 it would leave about 0.0008 of the
    // amplitude, so the end is set by hand.
    if (t == 0.0f || t == 1.0f)
        return 0.0f;
    // One swing takes 0.3 of the progress. The decay is already at work on the first crest: t =
    // 0.075 gives about 0.59 of the amplitude, t = 0.225 about -0.21.
    constexpr double period = 0.3f;
    return EaseRound(amplitude * EasePow2(-10 * double(t)) * std::sin(t * (2 * kEasePi) / period));
}

} // namespace GuiKit
