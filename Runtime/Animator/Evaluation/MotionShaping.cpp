/*
 * Shapes a motion frame one component at a time: a keep-original flag makes the value relative to
 * the start, a loop-blend flag then replaces it with a constant, and the level and orientation
 * offset come last so that they survive the replacement.
 */
#include "Runtime/Animator/Evaluation/MotionShaping.h"
#include <cmath>
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animator/Evaluation/ClipTime.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{

math::float4 TurnAboutY(const math::float4& q) { return NormalizeRotation(math::float4(0.0f, q.y, 0.0f, q.w)); }

ShapedMotion ShapeMotion(const ClipMuscleConstant& clip, const math::float4& position, const math::float4& turn,
                         const math::float4& startPosition, const math::float4& startTurn)
{
    ShapedMotion m{position, turn};
    if (clip.m_KeepOriginalOrientation)
        m.turn = xmath::QuatMul(xmath::QuatConj(startTurn), m.turn);
    if (clip.m_LoopBlendOrientation)
        m.turn = clip.m_KeepOriginalOrientation ? math::float4(0.0f, 0.0f, 0.0f, 1.0f) : startTurn;
    if (clip.m_KeepOriginalPositionY)
        m.position.y -= startPosition.y;
    // With a start height of 1 and a height of 1.2, keeping gives 0.2 and holding then gives 0;
    // holding alone gives 1.
    if (clip.m_LoopBlendPositionY)
        m.position.y = clip.m_KeepOriginalPositionY ? 0.0f : startPosition.y;
    if (clip.m_KeepOriginalPositionXZ)
    {
        m.position.x -= startPosition.x;
        m.position.z -= startPosition.z;
    }
    if (clip.m_LoopBlendPositionXZ)
    {
        m.position.x = clip.m_KeepOriginalPositionXZ ? 0.0f : startPosition.x;
        m.position.z = clip.m_KeepOriginalPositionXZ ? 0.0f : startPosition.z;
    }
    m.position.y += clip.m_Level;
    // Offsets beyond ±180 degrees act as ±180.
    const float half = std::fmin(std::fmax(clip.m_OrientationOffsetY * xmath::kPi / 360.0f, -1.5707954f), 1.5707954f);
    // An offset of 90 degrees has a half-angle tangent of 1: (0, 1, 0, 1) normalises to about (0,
    // 0.707, 0, 0.707).
    m.turn = xmath::QuatMul(xmath::Normalize(math::float4(0.0f, std::tan(half), 0.0f, 1.0f)), m.turn);
    return m;
}

} // namespace tavrin::animation
