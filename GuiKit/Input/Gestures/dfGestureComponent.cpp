/*
 * Supplies what the concrete gestures share: the cached control, the clock, arming at a press,
 * message sending and touch arithmetic. A gesture calls Arm on its press, changes the state
 * itself, and reports through Announce, which ends in SendGestureMessage.
 */
#include "GuiKit/Input/Gestures/dfGestureComponent.h"

#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/Render/dfReflectionExtensions.h"

#include "ScriptApi/Core/Time.h"

#include "Platform/Managed/Value.h"

namespace GuiKit {

managed::Ref<dfControl> dfGestureComponent::get_Control()
{
    // The kept reference can outlive its control, so being non-null is not enough.
    if (!control || !control->IsAlive())
        control = get_gameObject()->GetComponent<dfControl>();
    return control;
}

float dfGestureComponent::Now() { return VelmoEngine::Time::get_realtimeSinceStartup(); }

void dfGestureComponent::Arm(Vector2 position, dfGestureState armed)
{
    currentPosition = startPosition = position;
    state = armed;
    startTime = Now();
}

void dfGestureComponent::SendGestureMessage(std::string_view message)
{
    const managed::Value self[] = {managed::Value::FromObject(managed::Ref<managed::Object>(this))};
    dfReflectionExtensions::Signal(get_gameObject().Get(), message, self);
}

VelmoEngine::Vector2 dfGestureComponent::FrameDelta(const VelmoEngine::Touch& touch)
{
    // Written as a negation so that a NaN time delta also returns zero.
    if (!(touch.m_TimeDelta > ControlMath::kEpsilon))
        return Vector2(0.0f, 0.0f);
    // A touch that moved 3 pixels in 0.008 s, seen in a 0.016 s frame, gives a scale of 2 and a
    // delta of 6.
    const float scale = VelmoEngine::Time::get_deltaTime() / touch.m_TimeDelta;
    return Vector2(touch.m_PositionDelta.x * scale, touch.m_PositionDelta.y * scale);
}

VelmoEngine::Vector2 dfGestureComponent::TouchCenter(const dfTouchEventArgs::TouchList& touches)
{
    Vector2 sum(0.0f, 0.0f);
    const int32_t count = touches.GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const VelmoEngine::Vector2 p = touches.GetItem(i).m_Position;
        sum = Vector2(sum.x + p.x, sum.y + p.y);
    }
    // Precondition: at least one touch, since an empty list would give 0/0, a NaN. Touches at (0,
    // 0) and (10, 20) give (5, 10).
    return Vector2(sum.x / static_cast<float>(count), sum.y / static_cast<float>(count));
}

} // namespace GuiKit
