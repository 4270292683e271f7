/*
 * Plays touch input with the mouse, so that touch handling can be used without a touch screen. The
 * left button is finger 0; the right button pressed with left Alt held puts down finger 1, which
 * stays until Alt is released or the combination is pressed again. Update advances both fingers by
 * one frame, the second before the first, and the touch getters then report whatever fingers
 * exist. An ended finger stays for one frame so that its end can be seen, and is then dropped.
 */
#include "GuiKit/Input/dfMouseTouchInputSource.h"

#include "ScriptApi/Device/Input.h"

namespace GuiKit {

namespace mousetouch {

using VelmoEngine::Input;
using VelmoEngine::TouchPhase;
using VelmoEngine::Vector2;

// The engine's key codes and mouse buttons.
constexpr int32_t kLeftAltKey = 308;
constexpr int32_t kEscapeKey = 27;
constexpr int32_t kPrimaryButton = 0;
constexpr int32_t kSecondaryButton = 1;

Vector2 MousePosition() { return Vector2::op_Implicit(Input::get_mousePosition()); }

managed::Ref<dfMouseTouchRecord> NewFinger(int32_t fingerId)
{
    managed::Ref<dfMouseTouchRecord> finger = managed::New<dfMouseTouchRecord>();
    finger->set_FingerId(fingerId);
    finger->set_Phase(TouchPhase::Began);
    finger->set_Position(MousePosition());
    return finger;
}

} // namespace mousetouch

dfMouseTouchInputSource::dfMouseTouchInputSource() : touches(managed::New<TouchList>()) {}

// A finger that ended in this frame still counts.
int32_t dfMouseTouchInputSource::get_TouchCount() { return (primary ? 1 : 0) + (secondary ? 1 : 0); }

// The one list is cleared and refilled on each call, so a caller that keeps it will see it change.
// With only the second finger down, index 0 holds finger 1.
managed::Ref<dfMouseTouchInputSource::TouchList> dfMouseTouchInputSource::get_Touches()
{
    touches->Clear();
    if (primary)
        touches->Add(primary->ToTouchInfo());
    if (secondary)
        touches->Add(secondary->ToTouchInfo());
    return touches;
}

dfTouchInfo dfMouseTouchInputSource::GetTouch(int32_t index) { return get_Touches()->GetItem(index); }

void dfMouseTouchInputSource::Update()
{
    if (UpdateSecondary())
        UpdatePrimary();
    else if (primary && (primary->get_Phase() == VelmoEngine::TouchPhase::Ended ||
                         primary->get_Phase() == VelmoEngine::TouchPhase::Canceled))
        primary.Reset();  // reported the frame before: the second finger's frame must not report it again
}

// Returns false in a frame where the input puts down or lifts the second finger; Update then skips
// the first finger's step.
bool dfMouseTouchInputSource::UpdateSecondary()
{
    using namespace mousetouch;
    if (Input::GetKey(kLeftAltKey) && Input::GetMouseButtonDown(kSecondaryButton))
    {
        if (secondary)
            secondary->set_Phase(TouchPhase::Ended);
        else
            secondary = NewFinger(1);
        return false;
    }
    if (Input::GetKeyUp(kLeftAltKey) && secondary)
    {
        secondary->set_Phase(TouchPhase::Ended);
        return false;
    }
    if (secondary)
    {
        // Settles the phase left from the last frame. UpdatePrimary runs afterwards and may set it
        // to Moved again.
        const TouchPhase phase = secondary->get_Phase();
        if (phase == TouchPhase::Ended)
            secondary.Reset();
        else if (phase == TouchPhase::Began || phase == TouchPhase::Moved)
            secondary->set_Phase(TouchPhase::Stationary);
    }
    return true;
}

void dfMouseTouchInputSource::UpdatePrimary()
{
    using namespace mousetouch;
    if (primary)
        primary->IsChanged = false;

    // Escape cancels the finger while the button is down. The next frame drops it, and a new one
    // needs a new press of the button.
    if (primary && Input::GetKeyDown(kEscapeKey))
        primary->set_Phase(TouchPhase::Canceled);
    else if (primary && primary->get_Phase() == TouchPhase::Canceled)
    {
        // Nothing until it is dropped below.
    }
    else if (Input::GetMouseButtonUp(kPrimaryButton))
    {
        if (primary)
            primary->set_Phase(TouchPhase::Ended);
    }
    else if (Input::GetMouseButtonDown(kPrimaryButton))
        primary = NewFinger(0);
    else if (primary && primary->get_Phase() != TouchPhase::Ended && !Input::GetMouseButton(kPrimaryButton))
        primary->set_Phase(TouchPhase::Ended);  // its release came in a frame that made or ended the second finger
    else if (primary && primary->get_Phase() != TouchPhase::Ended)
    {
        const Vector2 mouse = MousePosition();
        // Taken before the finger's position is overwritten, since the second finger moves by the
        // same amount.
        const Vector2 delta = Vector2::op_Subtraction(mouse, primary->get_Position());
        const bool moved = Vector2::Distance(mouse, primary->get_Position()) > std::numeric_limits<float>::denorm_min();
        primary->set_Position(mouse);
        primary->set_Phase(moved ? TouchPhase::Moved : TouchPhase::Stationary);
        if (moved && secondary && (mirrorTouches || parallelTouches))
        {
            const Vector2 from = secondary->get_Position();
            // If the first finger moves by (10, 5), a second one at (300, 200) goes to (290, 195)
            // mirrored or (310, 205) in parallel. Mirroring wins if both are set.
            secondary->set_Position(mirrorTouches ? Vector2::op_Subtraction(from, delta) : Vector2::op_Addition(from, delta));
            secondary->set_Phase(TouchPhase::Moved);
        }
    }

    // An ended or cancelled finger was reported once.
    if (primary && !primary->IsChanged)
        primary.Reset();
}

} // namespace GuiKit
