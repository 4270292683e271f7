#pragma once
// The tweens' easing styles and the static library of their curves.

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

namespace GuiKit {

// Stored in scene data as a 32-bit integer: the numbers are part of the data format.
enum class dfEaseStyle : int32_t
{
    Linear = 0,
    Bounce = 1,
    BackIn = 2,
    BackOut = 3,
    BackInOut = 4,
    CircIn = 5,
    CircOut = 6,
    CircInOut = 7,
    CubicIn = 8,
    CubicOut = 9,
    CubicInOut = 10,
    ExpoIn = 11,
    ExpoOut = 12,
    ExpoInOut = 13,
    QuadIn = 14,
    QuadOut = 15,
    QuadInOut = 16,
    QuartIn = 17,
    QuartOut = 18,
    QuartInOut = 19,
    QuintIn = 20,
    QuintOut = 21,
    QuintInOut = 22,
    SineIn = 23,
    SineOut = 24,
    SineInOut = 25,
    Spring = 26,
};

// (start, end, t) to the eased value.
using dfEaseFunction = managed::Func<float(float, float, float)>;

// Stateless curves. Each takes t unclamped (only Linear and Spring clamp), rounds end - start and every rescaled
// progress value to float, forms the products in double and rounds once at the end.
class dfEaseLibrary : public managed::Object
{
    VELMO_MEMBERS(dfEaseLibrary)
    VELMO_METHODS(GetFunction, Linear, Bounce, BackIn, BackOut, BackInOut, CircIn, CircOut, CircInOut, CubicIn,
                  CubicOut, CubicInOut, ExpoIn, ExpoOut, ExpoInOut, QuadIn, QuadOut, QuadInOut, QuartIn, QuartOut,
                  QuartInOut, QuintIn, QuintOut, QuintInOut, SineIn, SineOut, SineInOut, Spring, AngleLerp, Punch)

public:
    // A new delegate per call (callers keep it); raises NotImplementedException outside 0..26.
    static managed::Ref<dfEaseFunction> GetFunction(dfEaseStyle style);

    static float Linear(float start, float end, float t);
    static float Bounce(float start, float end, float t);
    static float BackIn(float start, float end, float t);
    static float BackOut(float start, float end, float t);
    static float BackInOut(float start, float end, float t);
    static float CircIn(float start, float end, float t);
    static float CircOut(float start, float end, float t);
    static float CircInOut(float start, float end, float t);
    static float CubicIn(float start, float end, float t);
    static float CubicOut(float start, float end, float t);
    static float CubicInOut(float start, float end, float t);
    static float ExpoIn(float start, float end, float t);
    static float ExpoOut(float start, float end, float t);
    static float ExpoInOut(float start, float end, float t);
    static float QuadIn(float start, float end, float t);
    static float QuadOut(float start, float end, float t);
    static float QuadInOut(float start, float end, float t);
    static float QuartIn(float start, float end, float t);
    static float QuartOut(float start, float end, float t);
    static float QuartInOut(float start, float end, float t);
    static float QuintIn(float start, float end, float t);
    static float QuintOut(float start, float end, float t);
    static float QuintInOut(float start, float end, float t);
    static float SineIn(float start, float end, float t);
    static float SineOut(float start, float end, float t);
    static float SineInOut(float start, float end, float t);
    static float Spring(float start, float end, float t);

    // Degrees along the shorter way round the circle; the result is not wrapped into 0..360.
    static float AngleLerp(float start, float end, float t);
    // A decaying oscillation, 0 at t = 0 and t = 1.
    static float Punch(float amplitude, float t);
};

} // namespace GuiKit
