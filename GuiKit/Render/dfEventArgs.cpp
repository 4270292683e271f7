/*
 * Builds the event argument objects and holds the members that handle references to dfControl,
 * whose full definition is included here. Each constructor passes its control down to
 * dfControlEventArgs, which stores it as Source. Touch construction runs through the mouse
 * constructor first, so a touch also fills the mouse fields, and then adds its own list and
 * movement.
 */
#include "GuiKit/Render/dfEventArgs.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/KitTexts.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Value.h"

namespace GuiKit {

using namespace VelmoEngine::prelude;

using VelmoEngine::Vector2;

dfControlEventArgs::dfControlEventArgs(managed::Ref<dfControl> source) : Source(std::move(source)) {}
// Defaulted here rather than in the header, because dfControl is only forward-declared there and
// releasing Source may need the full type.
dfControlEventArgs::~dfControlEventArgs() = default;
managed::Ref<dfControl> dfControlEventArgs::get_Source() { return Source; }
void dfControlEventArgs::set_Source(managed::Ref<dfControl> value) { Source = std::move(value); }

dfFocusEventArgs::dfFocusEventArgs(managed::Ref<dfControl> gotFocus, managed::Ref<dfControl> lostFocus)
    : dfControlEventArgs(std::move(gotFocus)), LostFocus(std::move(lostFocus))
{
}
dfFocusEventArgs::~dfFocusEventArgs() = default;
// The gaining control has no field of its own, so a later set_Source also changes what this
// returns.
managed::Ref<dfControl> dfFocusEventArgs::get_GotFocus() { return Source; }
managed::Ref<dfControl> dfFocusEventArgs::get_LostFocus() { return LostFocus; }
void dfFocusEventArgs::set_LostFocus(managed::Ref<dfControl> value) { LostFocus = std::move(value); }

dfDragEventArgs::dfDragEventArgs(managed::Ref<dfControl> source) : dfControlEventArgs(std::move(source)) {}
// Target is not a parameter and starts out null; it is filled in later through set_Target.
dfDragEventArgs::dfDragEventArgs(managed::Ref<dfControl> source, dfDragDropState state,
                                 managed::Ref<managed::Object> data, VelmoEngine::Ray ray, Vector2 position)
    : dfControlEventArgs(std::move(source)), Data(std::move(data)), State(state), Position(position), Ray(ray)
{
}
dfDragEventArgs::~dfDragEventArgs() = default;
managed::Ref<dfControl> dfDragEventArgs::get_Target() { return Target; }
void dfDragEventArgs::set_Target(managed::Ref<dfControl> value) { Target = std::move(value); }

dfKeyEventArgs::dfKeyEventArgs(managed::Ref<dfControl> source, int32_t key, bool control, bool shift, bool alt)
    : dfControlEventArgs(std::move(source)), KeyCode(key), Control(control), Shift(shift), Alt(alt)
{
}

managed::Ref<managed::String> dfKeyEventArgs::ToString()
{
    // The order key code, Control, Shift, Alt must match the placeholders of the format text.
    const managed::Value args[] = {managed::Value::Int32(KeyCode), managed::Value::Boolean(Control),
                                   managed::Value::Boolean(Shift), managed::Value::Boolean(Alt)};
    static const managed::Ref<managed::String> format = Str(KitTexts::kKeyEventFormat);
    return managed::Format(format.Get(), args);
}

dfMouseEventArgs::dfMouseEventArgs(managed::Ref<dfControl> source) : dfControlEventArgs(std::move(source)) {}
dfMouseEventArgs::dfMouseEventArgs(managed::Ref<dfControl> source, dfMouseButtons buttons, int32_t clicks,
                                   VelmoEngine::Ray ray, Vector2 position, float wheelDelta)
    : dfControlEventArgs(std::move(source)), Buttons(buttons), Clicks(clicks), WheelDelta(wheelDelta),
      Position(position), Ray(ray)
{
}

// Touches stays null here, so get_IsMultiTouch is false until a list is set.
dfTouchEventArgs::dfTouchEventArgs(managed::Ref<dfControl> source) : dfMouseEventArgs(std::move(source))
{
    Position = Vector2(0.0f, 0.0f);
}

// Presents the touch as a left-button mouse event, with the tap count as Clicks and no wheel
// movement.
dfTouchEventArgs::dfTouchEventArgs(managed::Ref<dfControl> source, VelmoEngine::Touch touch, VelmoEngine::Ray ray)
    : dfMouseEventArgs(std::move(source), dfMouseButtons::Left, touch.m_TapCount, ray, touch.m_Position, 0.0f)
{
    Touch = touch;
    // A single touch still gets a list of one, so code that walks Touches needs no separate case.
    Touches = managed::New<TouchList>();
    Touches->Add(touch);
    // Movement per frame, from the touch's movement over its own time step.
    if (touch.m_TimeDelta > 1.4e-45f)
    {
        // With a frame time of 0.02, a touch step of 0.01 and a movement of (3, 4), the scale is 2
        // and MoveDelta becomes (6, 8). The test above keeps a zero time step out of the division;
        // MoveDelta then keeps its initial value.
        const float scale = VelmoEngine::Time::get_deltaTime() / touch.m_TimeDelta;
        MoveDelta = Vector2(touch.m_PositionDelta.x * scale, touch.m_PositionDelta.y * scale);
    }
}

// The list must hold at least one touch, since item 0 is read before the body runs.
dfTouchEventArgs::dfTouchEventArgs(managed::Ref<dfControl> source, managed::Ref<TouchList> touches,
                                   VelmoEngine::Ray ray)
    : dfTouchEventArgs(std::move(source), touches->GetItem(0), ray)
{
    // Replaces the one-item list the delegated constructor made. The move has to wait until here
    // because the initializer still reads touches.
    Touches = std::move(touches);
}

bool dfTouchEventArgs::get_IsMultiTouch() { return Touches && Touches->GetCount() > 1; }

} // namespace GuiKit
