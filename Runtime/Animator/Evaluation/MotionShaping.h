#pragma once
// What the generic and the humanoid root motion share: the turn about the
// vertical axis, the import settings that shape a motion frame derived from
// a clip, and the rule for a looping clip that wrapped between two
// evaluations.
#include "Runtime/Animation/Constant/BlobMath.h"

namespace tavrin::animation
{

struct ClipMuscleConstant;

// normalise(0, q.y, 0, q.w). A half turn about a horizontal axis (y and w
// both 0, or too small to normalise) has no turn: the identity rather than a
// normalised zero.
math::float4 TurnAboutY(const math::float4& q);

struct ShapedMotion
{
    math::float4 position;
    math::float4 turn{0.0f, 0.0f, 0.0f, 1.0f};
};

// The clip's keep-original and loop-blend settings for the turn, the height
// and the horizontal position (measured from or held at the start's), then
// its level and its orientation offset (the offset turns the rotation only).
ShapedMotion ShapeMotion(const ClipMuscleConstant& clip, const math::float4& position, const math::float4& turn,
                         const math::float4& startPosition, const math::float4& startTurn);

enum class CycleWrap
{
    None,
    PastEnd,   // forward over the clip's end
    PastStart, // backward over its start
};

// now and previous are positions within the cycle: a jump of more than half
// a cycle of a looping clip is a wrap (exactly half is not).
inline CycleWrap FindCycleWrap(bool loop, float now, float previous)
{
    const float d = now - previous;
    if (loop && d < -0.5f)
        return CycleWrap::PastEnd;
    if (loop && d > 0.5f)
        return CycleWrap::PastStart;
    return CycleWrap::None;
}

// previous⁻¹ ∘ now, or across the wrap through the stop and start frames.
template<class X, class ComposeFn, class InverseFn>
X MotionBetween(CycleWrap wrap, const X& previous, const X& now, const X& start, const X& stop, ComposeFn compose,
                InverseFn inverse)
{
    switch (wrap)
    {
    case CycleWrap::PastEnd:
        return compose(compose(inverse(previous), stop), compose(inverse(start), now));
    case CycleWrap::PastStart:
        return compose(compose(inverse(previous), start), compose(inverse(stop), now));
    case CycleWrap::None:
        break;
    }
    return compose(inverse(previous), now);
}

} // namespace tavrin::animation
