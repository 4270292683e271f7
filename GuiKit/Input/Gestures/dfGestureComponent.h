#pragma once
// The base of the kit's gesture components. A gesture sits on a control's game object and hears that control's
// observer messages (and those bubbling up from its children); a recognised gesture raises its event, then sends
// its message to the behaviours of its own game object with itself as the only argument.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfEventArgs.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Delegate.h"

#include <cstdint>
#include <string_view>

namespace GuiKit {

enum class dfGestureState : int32_t
{
    None = 0,
    Possible = 1,
    Began = 2,
    Active = 3,
    Ended = 4,
    Cancelled = 5,
    Failed = 6,
};

// A gesture's handlers receive the gesture component.
template <class T>
using dfGestureEventHandler = managed::Func<void(managed::Ref<T>)>;

class dfGestureComponent : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfGestureComponent, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldSerializeField, control, state, startPosition, currentPosition, startTime)
    VELMO_GETTERS(Control)
    VELMO_PROPERTIES(State, StartPosition, CurrentPosition, StartTime)

    using Vector2 = VelmoEngine::Vector2;
    template <class T>
    using GestureEvent = managed::EventField<void(managed::Ref<T>)>;

    // The game object's control, looked up again while the kept one is null or destroyed.
    managed::Ref<dfControl> get_Control();
    dfGestureState get_State() const { return state; }
    void set_State(dfGestureState value) { state = value; }
    Vector2 get_StartPosition() const { return startPosition; }
    void set_StartPosition(Vector2 value) { startPosition = value; }
    Vector2 get_CurrentPosition() const { return currentPosition; }
    void set_CurrentPosition(Vector2 value) { currentPosition = value; }
    float get_StartTime() const { return startTime; }
    void set_StartTime(float value) { startTime = value; }

    // ---- Fields, in order ----------------------------------------------------------------------------------
    managed::Ref<dfControl> control;
    dfGestureState state = dfGestureState::None;
    Vector2 startPosition;
    Vector2 currentPosition;
    float startTime = 0.0f;

protected:
    // Real time since start-up: every time limit of a gesture is measured on it.
    static float Now();
    // The press that arms a gesture: both positions, the state and the start time.
    void Arm(Vector2 position, dfGestureState armed);
    // The event first, then the message by name with the gesture as its only argument.
    template <class T>
    void Announce(const GestureEvent<T>& event, std::string_view message)
    {
        event.Raise(managed::Ref<T>(static_cast<T*>(this)));
        SendGestureMessage(message);
    }
    // The touch's position delta over this frame. A touch whose time delta is not above the smallest positive
    // float has not moved: a resting finger's delta (0, 0) over 1.4e-45 s would scale by infinity into NaN.
    static Vector2 FrameDelta(const VelmoEngine::Touch& touch);
    // The sum of the touches' positions divided by their count.
    static Vector2 TouchCenter(const dfTouchEventArgs::TouchList& touches);

private:
    void SendGestureMessage(std::string_view message);
};

} // namespace GuiKit
