/*
 * Turns multi-touch messages into resize announcements. The first message after rest only arms the
 * gesture; a later one that passes IsResizing starts it, and further ones report the change in
 * finger distance. The state carries the gesture from message to message, and EndResize closes it
 * and clears the distances.
 */
#include "GuiKit/Input/Gestures/dfResizeGesture.h"

#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/KitTexts.h"

#include <cmath>

namespace GuiKit {

namespace ResizeGestureDetail {
// 1 - pi / 4: the cosine below which a finger's movement counts as sideways.
inline constexpr float kTowardsOrAway = 0.2146018f;

float FingerDistance(const dfTouchEventArgs::TouchList& touches)
{
    return VelmoEngine::Vector2::Distance(touches.GetItem(0).m_Position, touches.GetItem(1).m_Position);
}
} // namespace ResizeGestureDetail

void dfResizeGesture::OnMultiTouch(managed::Ref<dfControl>, managed::Ref<dfTouchEventArgs> args)
{
    if (state == dfGestureState::None || state == dfGestureState::Cancelled || state == dfGestureState::Ended)
    {
        // Done before args is looked at, so even a message without touches arms the gesture.
        state = dfGestureState::Possible;
        return;
    }
    // A rejected step leaves lastDistance alone, so the next accepted step also reports the change
    // made meanwhile.
    if (!args || !IsResizing(args->Touches))
        return;
    const TouchList& touches = *args->Touches;
    if (state == dfGestureState::Possible)
    {
        state = dfGestureState::Began;
        currentPosition = startPosition = TouchCenter(touches);
        lastDistance = ResizeGestureDetail::FingerDistance(touches);
        sizeDelta = 0.0f;
        Announce(ResizeGestureStart, KitTexts::kOnResizeGestureStart);
    }
    else if (state == dfGestureState::Began || state == dfGestureState::Active)
    {
        state = dfGestureState::Active;
        currentPosition = TouchCenter(touches);
        const float distance = ResizeGestureDetail::FingerDistance(touches);
        // Positive when the fingers spread: from 100 to 112 pixels gives 12, then back to 105
        // gives -7.
        sizeDelta = distance - lastDistance;
        lastDistance = distance;
        Announce(ResizeGestureUpdate, KitTexts::kOnResizeGestureUpdate);
    }
}

bool dfResizeGesture::IsResizing(managed::Ref<TouchList> touches)
{
    using namespace ControlMath;
    if (!touches || touches->GetCount() < 2)
        return false;
    const VelmoEngine::Touch first = touches->GetItem(0);
    const VelmoEngine::Touch second = touches->GetItem(1);
    const Vector2 towardsFirst = (first.m_Position - second.m_Position).get_normalized();
    const Vector2 towardsSecond = (second.m_Position - first.m_Position).get_normalized();
    // The absolute cosine is tested below, so approaching and parting both count; a direction up
    // to about 77 degrees off the line between the fingers passes.
    const float a = Vector2::Dot(FrameDelta(first).get_normalized(), towardsFirst);
    const float b = Vector2::Dot(FrameDelta(second).get_normalized(), towardsSecond);
    return std::fabs(a) >= ResizeGestureDetail::kTowardsOrAway || std::fabs(b) >= ResizeGestureDetail::kTowardsOrAway;
}

void dfResizeGesture::EndResize()
{
    if (state != dfGestureState::Began && state != dfGestureState::Active)
    {
        // A gesture that was only armed goes back to None without an announcement.
        state = dfGestureState::None;
        return;
    }
    state = state == dfGestureState::Began ? dfGestureState::Cancelled : dfGestureState::Ended;
    sizeDelta = 0.0f;
    lastDistance = 0.0f;
    Announce(ResizeGestureEnd, KitTexts::kOnResizeGestureEnd);
}

} // namespace GuiKit
