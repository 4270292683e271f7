/*
 * Derives mouse state and mouse events from the frame's touches. The number of active fingers
 * decides which buttons are down, and the average touch position becomes the pointer.
 * EmulateMouseFromTouches writes these to the input manager first, because the event functions
 * read position and delta back from there. The previous count, position and button states carry
 * over between frames so that changes can be detected.
 */
#include "Classes/Velmo/TouchToMouse.h"

#include <algorithm>
#include <cfloat>
#include "Classes/Velmo/TouchInput.h"
#include "Runtime/Scene/InputEvent.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/ScreenManager.h"

namespace
{
int s_MousePreviousActiveCount = 0;
Vector2f s_MousePreviousPosition;
bool s_MousePreviousPressed[2] = {false, false};
}

void EmulateMouseFromTouches()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    bool pressed[3];
    for (int i = 0; i < 3; ++i)
    {
        // Buttons fill up in order: two fingers hold buttons 0 and 1, three hold all of them.
        pressed[i] = i < GetActiveTouchCount();
        if (!input->GetSimulateMouseWithTouches())
            continue;
        if (pressed[i])
            input->SetKeyState(kMouseButton0KeyCode + i, true);
        else if (i < s_MousePreviousActiveCount)
            input->SetKeyState(kMouseButton0KeyCode + i, false);
    }
    s_MousePreviousActiveCount = GetActiveTouchCount();

    const unsigned count = input->GetTouchCount();
    if (count > 0)
    {
        Vector2f sum;
        Touch touch;
        for (unsigned i = 0; i < count; ++i)
            if (input->GetTouch(i, touch))
                sum += touch.position;
        // Touches at (100, 200) and (300, 400) put the pointer at (200, 300); from a previous
        // (190, 300) the delta is (10, 0).
        const Vector2f average(sum.x / count, sum.y / count);
        input->SetMousePosition(average);
        input->SetMouseDelta(Vector3f(average.x - s_MousePreviousPosition.x, average.y - s_MousePreviousPosition.y, 0.0f));
        s_MousePreviousPosition = average;
    }
    PostTouchMouseEvents(pressed);
}

void PostTouchMouseEvents(const bool pressed[3])
{
    const Vector3f delta = GetInputManager().GetMouseDelta();
    // Compares the squared length, so movements up to about 0.001 pixels post no event.
    if (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z > 1e-6f)
    {
        InputEvent event;
        MakeTouchMouseEvent(event);
        event.type = InputEvent::kMouseMove;
        event.button = 0;
        // A drag needs the button down in both frames; on the frame of the press the movement is
        // still a plain move. When both buttons qualify, button 1 wins.
        if (pressed[0] && s_MousePreviousPressed[0])
            event.type = InputEvent::kMouseDrag;
        if (pressed[1] && s_MousePreviousPressed[1])
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
        }
        GetInputEventQueue().Push(event);
    }
    for (int button = 0; button < 2; ++button)
    {
        if (pressed[button] == s_MousePreviousPressed[button])
            continue;
        PostTouchMouseButton(button, pressed[button]);
        // Updated after the movement event, which still needs last frame's state.
        s_MousePreviousPressed[button] = pressed[button];
    }
}

void PostTouchMouseButton(int button, bool pressed)
{
    InputEvent event;
    MakeTouchMouseEvent(event);
    event.button = button;
    event.type = pressed ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    GetInputEventQueue().Push(event);
    if (pressed)
        return;
    // Each release is followed by a second button-up at a position beyond any screen, so the last
    // event does not lie where the finger was lifted.
    InputEvent farAway;
    MakeTouchMouseEvent(farAway);
    farAway.type = InputEvent::kMouseUp;
    farAway.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
    GetInputEventQueue().Push(farAway);
}

void MakeTouchMouseEvent(InputEvent& event)
{
    event = InputEvent();
    const InputManager& input = GetInputManager();
    const Vector2f position = input.GetMousePosition();
    const Vector3f delta = input.GetMouseDelta();
    // The input manager counts y from the bottom and events count it from the top: on a 960 pixel
    // high screen, 720 becomes 240.
    event.mousePosition = Vector2f(position.x, GetScreenManager().GetHeight() - position.y);
    event.delta = Vector2f(delta.x, delta.y);
    event.pressure = 1.0f;
    // On the release of the last finger no touch is active and the tap count is 0, hence the
    // minimum of 1.
    event.clickCount = std::max(1, GetMaxActiveTapCount());
}

void ResetTouchMouseEmulation()
{
    // Clears just the remembered values; button states already given to the input manager are not
    // released.
    s_MousePreviousActiveCount = 0;
    s_MousePreviousPosition = Vector2f();
    s_MousePreviousPressed[0] = s_MousePreviousPressed[1] = false;
}
