/*
 * Turns multi-touch messages into rotation announcements. The first message arms the gesture,
 * later ones add up small turns until thresholdAngle is reached, and from then on each accepted
 * step is announced by itself. GetAngleDelta supplies the turn in both phases, and EndRotate
 * clears the angles and closes the gesture.
 */
#include "GuiKit/Input/Gestures/dfRotateGesture.h"

#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/KitTexts.h"

#include <cmath>

namespace GuiKit {

namespace RotateGestureDetail {
inline constexpr float kRadiansToDegrees = 57.29578f;
// A larger step during a rotation is a jump, not a turn.
inline constexpr float kLargestStep = 22.5f;
// Degrees per step; before the start, a smaller turn is not added to the sum.
inline constexpr float kSmallestTurn = 0.1f;
} // namespace RotateGestureDetail

void dfRotateGesture::OnMultiTouch(managed::Ref<dfControl>, managed::Ref<dfTouchEventArgs> args)
{
    if (state == dfGestureState::None || state == dfGestureState::Cancelled || state == dfGestureState::Ended)
    {
        state = dfGestureState::Possible;
        accumulatedDelta = 0.0f;
        return;
    }
    if (!args)
        return;
    const managed::Ref<TouchList>& touches = args->Touches;
    if (state == dfGestureState::Possible)
    {
        if (!IsRotating(touches))
            return;
        // Signed sum: with a threshold of 10, steps of 4, 4 and 3 give 4, 8 and 11, and the third
        // starts the rotation with an angleDelta of 11. Opposite turns cancel out.
        const float angle = GetAngleDelta(touches) + accumulatedDelta;
        if (std::fabs(angle) < thresholdAngle)
        {
            accumulatedDelta = angle;
            return;
        }
        state = dfGestureState::Began;
        currentPosition = startPosition = TouchCenter(*touches);
        angleDelta = angle;
        Announce(RotateGestureStart, KitTexts::kOnRotateGestureStart);
    }
    else if (state == dfGestureState::Began || state == dfGestureState::Active)
    {
        const float angle = GetAngleDelta(touches);
        // Null or fewer than two touches give an angle of 0 and return here, which keeps the
        // dereference below valid. A step of 30 degrees is dropped, one of 22.5 still counts.
        if (std::fabs(angle) <= ControlMath::kEpsilon || std::fabs(angle) > RotateGestureDetail::kLargestStep)
            return;
        state = dfGestureState::Active;
        angleDelta = angle;
        currentPosition = TouchCenter(*touches);
        Announce(RotateGestureUpdate, KitTexts::kOnRotateGestureUpdate);
    }
}

float dfRotateGesture::GetAngleDelta(managed::Ref<TouchList> touches)
{
    using namespace ControlMath;
    if (!touches || touches->GetCount() < 2)
        return 0.0f;
    const VelmoEngine::Touch first = touches->GetItem(0);
    const VelmoEngine::Touch second = touches->GetItem(1);
    // Both fingers moved alike: no turn.
    if (Vector2::Distance(first.m_PositionDelta, second.m_PositionDelta) <= kEpsilon)
        return 0.0f;
    // The line between the fingers before this step, rebuilt by taking each finger's movement off
    // its position.
    const Vector2 before = first.m_Position - FrameDelta(first) - (second.m_Position - FrameDelta(second));
    const Vector2 now = first.m_Position - second.m_Position;
    float angle = SignedAngle(before.get_normalized(), now.get_normalized());
    // NaN would fail both comparisons in OnMultiTouch and be announced as a turn.
    if (std::isnan(angle))
        angle = 0.0f;
    if (first.m_Phase == VelmoEngine::TouchPhase::Stationary || second.m_Phase == VelmoEngine::TouchPhase::Stationary)
        angle *= 0.5f;
    return angle;
}

float dfRotateGesture::SignedAngle(Vector2 a, Vector2 b)
{
    // Cross product over dot product gives a signed angle from -180 to 180: from (1, 0) to (0, 1)
    // it is atan2(1, 0), or 90 degrees.
    return std::atan2(a.x * b.y - a.y * b.x, Vector2::Dot(a, b)) * RotateGestureDetail::kRadiansToDegrees;
}

bool dfRotateGesture::IsRotating(managed::Ref<TouchList> touches)
{
    return std::fabs(GetAngleDelta(touches)) >= RotateGestureDetail::kSmallestTurn;
}

void dfRotateGesture::EndRotate()
{
    // Cleared before the announcement, so handlers of the end read an AngleDelta of 0.
    angleDelta = 0.0f;
    accumulatedDelta = 0.0f;
    if (state == dfGestureState::Began || state == dfGestureState::Active)
    {
        state = dfGestureState::Ended;
        Announce(RotateGestureEnd, KitTexts::kOnRotateGestureEnd);
    }
    else if (state == dfGestureState::Possible)
    {
        // The threshold was never reached and no start was announced, so no end is either.
        state = dfGestureState::Cancelled;
    }
    else
    {
        state = dfGestureState::None;
    }
}

} // namespace GuiKit
