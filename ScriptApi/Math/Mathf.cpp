/*
 * Implements the scalar maths of scripts, computing in double and rounding to float at each store
 * or return. The helpers build on one another: SmoothDampAngle brings its target near through
 * DeltaAngle and Repeat, then runs SmoothDamp, whose velocity reference carries the motion's state
 * from one call to the next. The short damping overloads take the frame time from the engine,
 * which also answers NextPowerOfTwo.
 */
#include "ScriptApi/Math/Mathf.h"

#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/Math/MathfCalls.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"

#include <cmath>

// Every expression widens its float operands to double; a float local, argument or return value rounds it.

namespace VelmoEngine {

namespace ec = EngineCall;
using D = double;

// Angles are in radians throughout this group, and arguments outside a function's domain, such as
// Sqrt(-1) or Asin(2), give NaN.
float Mathf::Sin(float f) { return static_cast<float>(std::sin(D(f))); }
float Mathf::Cos(float f) { return static_cast<float>(std::cos(D(f))); }
float Mathf::Tan(float f) { return static_cast<float>(std::tan(D(f))); }
float Mathf::Asin(float f) { return static_cast<float>(std::asin(D(f))); }
float Mathf::Acos(float f) { return static_cast<float>(std::acos(D(f))); }
float Mathf::Atan2(float y, float x) { return static_cast<float>(std::atan2(D(y), D(x))); }
float Mathf::Sqrt(float f) { return static_cast<float>(std::sqrt(D(f))); }
float Mathf::Pow(float f, float p) { return static_cast<float>(std::pow(D(f), D(p))); }
float Mathf::Ceil(float f) { return static_cast<float>(std::ceil(D(f))); }
float Mathf::Floor(float f) { return static_cast<float>(std::floor(D(f))); }

namespace {
// Nearest integer, ties to even, whatever the rounding mode; the sign of value is kept (-0.5 gives -0).
D RoundHalfEven(D value)
{
    // 2.5 has an even floor 2 and stays there; 3.5 has the odd floor 3 and goes to 4; -2.5 has the
    // odd floor -3 and goes to -2.
    const D down = std::floor(value);
    const D rest = value - down;  // exact for every double
    if (rest > 0.5 || (rest == 0.5 && std::fmod(down, 2.0) != 0.0))
        return std::copysign(down + 1.0, value);
    // rest is NaN for NaN and also for the infinities (infinity minus itself), which are returned
    // unchanged.
    return std::isnan(rest) ? value : std::copysign(down, value);
}
} // namespace

float Mathf::Round(float f) { return static_cast<float>(RoundHalfEven(D(f))); }
int32_t Mathf::CeilToInt(float f) { return detail::SaturatingToInt32(std::ceil(D(f))); }
int32_t Mathf::FloorToInt(float f) { return detail::SaturatingToInt32(std::floor(D(f))); }
// NaN, the infinities and values beyond the int32 range (RoundToInt's in-range part is inline).
int32_t Mathf::RoundToIntOutOfRange(float f) { return detail::SaturatingToInt32(RoundHalfEven(D(f))); }

float Mathf::Max(managed::Ref<managed::Array<float>> values)
{
    if (!values)
        managed::Throw(managed::New<managed::NullReferenceException>("Object reference not set to an instance of an object"));
    if (values->GetLength() == 0)
        return 0.0f;
    // The length check above makes element 0 and subspan(1) valid. A NaN here is kept, since no
    // comparison with it succeeds; a later NaN is skipped.
    float kept = (*values)[0];
    for (float value : values->AsSpan().subspan(1))
        if (value > kept)
            kept = value;
    return kept;
}

float Mathf::Lerp(float a, float b, float t)
{
    return static_cast<float>(D(a) + (D(b) - D(a)) * D(Clamp01(t)));
}

float Mathf::MoveTowards(float current, float target, float maxDelta)
{
    // A remaining distance within one step ends exactly on the target, so it is never overshot:
    // from 0 to 10 by 3 gives 3, 6, 9, 10. A negative maxDelta fails this test and moves away from
    // the target.
    if (Abs(static_cast<float>(D(target) - D(current))) <= maxDelta)
        return target;
    return static_cast<float>(D(current) + D(Sign(static_cast<float>(D(target) - D(current)))) * D(maxDelta));
}

bool Mathf::Approximately(float a, float b)
{
    // The tolerance grows with the larger magnitude: near 1000 it is about 0.001. The floor takes
    // over near zero, where a strict comparison with a scaled 0 would reject even equal values.
    const float scaled = static_cast<float>(D(9.99999997e-07f) * D(Max(Abs(a), Abs(b))));
    return Abs(static_cast<float>(D(b) - D(a))) < Max(scaled, kApproximatelyFloor);
}

float Mathf::Repeat(float t, float length)
{
    // Floor, unlike truncation, brings negative t into range: Repeat(-30, 360) is -30 + 360 = 330.
    // A zero length gives NaN.
    return static_cast<float>(D(t) - D(Floor(static_cast<float>(D(t) / D(length)))) * D(length));
}

float Mathf::DeltaAngle(float current, float target)
{
    // From 350 to 10 the difference -340 wraps to 20; from 10 to 350 it is 340, which becomes -20
    // below. Exactly 180 stays positive.
    const float d = Repeat(static_cast<float>(D(target) - D(current)), 360.0f);
    return d > 180.0f ? static_cast<float>(D(d) - 360.0) : d;
}

float Mathf::InverseLerp(float from, float to, float value)
{
    if (from < to)
    {
        if (value < from)
            return 0.0f;
        if (value > to)
            return 1.0f;
        const float offset = static_cast<float>(D(value) - D(from));
        return static_cast<float>(D(offset) / (D(to) - D(from)));
    }
    // Descending ranges mirror the ascending case: from 10 to 0, value 2.5 gives 1 - 2.5 / 10 =
    // 0.75.
    if (from > to)
    {
        if (value < to)
            return 1.0f;
        if (value > from)
            return 0.0f;
        return static_cast<float>(1.0 - (D(value) - D(to)) / (D(from) - D(to)));
    }
    // Reached when the ends are equal or one is NaN, so equal ends never cause a division by zero.
    return 0.0f;
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                        float deltaTime)
{
    // The lower bound keeps the division for omega finite when smoothTime is zero or negative.
    smoothTime = Max(9.99999975e-05f, smoothTime);
    const float omega = static_cast<float>(2.0 / D(smoothTime));
    const float x = static_cast<float>(D(omega) * D(deltaTime));
    // A rational approximation of exp(-x): at x = 1 it gives 1 / 2.715, about 0.368.
    const float decay = static_cast<float>(
        1.0 / (1.0 + D(x) + D(0.479999989f) * D(x) * D(x) + D(0.234999999f) * D(x) * D(x) * D(x)));
    float change = static_cast<float>(D(current) - D(target));
    const float savedTarget = target;
    const float maxChange = static_cast<float>(D(maxSpeed) * D(smoothTime));
    // Caps how far the spring appears stretched, which limits the speed; an infinite maxSpeed
    // leaves change as it is.
    change = Clamp(change, -maxChange, maxChange);
    // Moves the target to match the capped change; savedTarget keeps the real one for the
    // overshoot test.
    target = static_cast<float>(D(current) - D(change));
    // Must use the incoming velocity, so it comes before the update; the new velocity and output
    // both depend on it.
    const float temp = static_cast<float>((D(velocity) + D(omega) * D(change)) * D(deltaTime));
    velocity = static_cast<float>((D(velocity) - D(omega) * D(temp)) * D(decay));
    float output = static_cast<float>(D(target) + (D(change) + D(temp)) * D(decay));
    // Passing the target ends on it.
    if ((0.0 < D(savedTarget) - D(current)) == (savedTarget < output))
    {
        output = savedTarget;
        velocity = static_cast<float>((D(output) - D(savedTarget)) / D(deltaTime));
    }
    return output;
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime)
{
    return SmoothDamp(current, target, velocity, smoothTime, Infinity, ec::Time_get_deltaTime());
}

float Mathf::SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                             float deltaTime)
{
    // Replaces the target by its nearest equivalent angle: from 350 towards 10 it becomes 370. The
    // result is not wrapped back into 0..360.
    target = static_cast<float>(D(current) + D(DeltaAngle(current, target)));
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

float Mathf::SmoothDampAngle(float current, float target, float& velocity, float smoothTime)
{
    return SmoothDampAngle(current, target, velocity, smoothTime, Infinity, ec::Time_get_deltaTime());
}

int32_t Mathf::NextPowerOfTwo(int32_t value)
{
    return ec::Mathf_NextPowerOfTwo(value);
}

// Declared with the image's other declarations (ScriptApi/Internal, private to the folder above).
void DeclareMathf(managed::Image& image)
{
    using M = Mathf;
    using managed::ClassBuilder;
    // The SmoothDamp family takes its velocity by reference: the caller's variable (managed::RefTo).
    ClassBuilder<M>(image, kEngineApiNamespace, "Mathf", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
