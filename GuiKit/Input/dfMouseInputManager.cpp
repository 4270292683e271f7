/*
 * Turns one frame's pointer position, buttons and hit control into enter, leave, press, click,
 * hover, wheel, move and drag calls on controls. ProcessInput reads the adapter, then hands the
 * frame to the drag, press, release or idle step, in that order of precedence. The steps share
 * activeControl: it follows the pointer while no button is held and stays fixed while one is,
 * which gives the control capture of the mouse. SetActive makes that change with its leave and
 * enter calls, and dragState records whether a drag is running or was refused.
 */
#include "GuiKit/Input/dfMouseInputManager.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfEventArgs.h"
#include "GuiKit/Render/dfGUIManager.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Exception.h"

#include <cfloat>
#include <cmath>

namespace GuiKit {

using managed::New;
using managed::Ref;
using VelmoEngine::Ray;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Named with their namespace at each use: the library compiles in batches where another file's helpers may share
// these names.
namespace mouseinput {

constexpr float kClickTolerance = 1.0f;      // pixels the control may move between activation and release
// Measured between the two releases, in real time, so a paused or slowed game does not change it.
constexpr float kDoubleClickInterval = 0.25f;
constexpr float kHoverPause = 0.25f;         // after enter, press and release
constexpr float kHoverRepeat = 0.1f;
constexpr float kDragThreshold = 2.0f;       // pixels of movement in one frame
constexpr float kMoveThreshold = 1.0f;

float Now() { return VelmoEngine::Time::get_realtimeSinceStartup(); }

bool IsUnder(const Ref<dfControl>& control, const Ref<dfInputManager>& manager)
{
    return control->get_transform()->IsChildOf(manager->get_transform());
}

// The string is built on the first call and reused, so reading the wheel makes no new string in
// each frame.
const Ref<managed::String>& WheelAxis()
{
    static const Ref<managed::String> name = VelmoEngine::prelude::Str(KitTexts::kMouseWheelAxis);
    return name;
}

} // namespace mouseinput

void dfInputManager::MouseInputManager::GetMouseButtons(Ref<IDFInputAdapter> adapter, dfMouseButtons& held,
                                                        dfMouseButtons& released, dfMouseButtons& pressed)
{
    if (!adapter)
        managed::Raise(New<managed::NullReferenceException>());
    held = released = pressed = dfMouseButtons::None;
    for (int32_t button = 0; button < 3; ++button)
    {
        // Button 0 gives 1, button 1 gives 2 and button 2 gives 4, so several buttons fit in one
        // value.
        const auto bit = static_cast<dfMouseButtons>(1 << button);
        if (adapter->GetMouseButton(button))
            held = held | bit;
        if (adapter->GetMouseButtonUp(button))
            released = released | bit;
        if (adapter->GetMouseButtonDown(button))
            pressed = pressed | bit;
    }
}

// Also called with the control that is already active, in each idle frame without buttons. It then
// sends nothing, but refreshes the stored position that ProcessRelease compares with and lifts a
// refused drag.
void dfInputManager::MouseInputManager::SetActive(Ref<dfControl> control, Vector2 position, Ray ray)
{
    // Held here: a leave handler may set another control active, and the enter must still go to this one.
    Ref<dfControl> previous = activeControl;
    if (previous && previous != control)
    {
        Ref<dfMouseEventArgs> args = New<dfMouseEventArgs>(previous);
        args->Position = position;
        args->Ray = ray;
        previous->OnMouseLeave(args);
    }
    if (control && control != previous)
    {
        // Clearing the click time keeps a click on one control and a quick click on the next from
        // counting as a double click.
        lastClickTime = 0.0f;
        // The time is set in the future: hover needs more than 0.1 s after it, so the first hover
        // comes about 0.35 s after the enter.
        lastHoverTime = mouseinput::Now() + mouseinput::kHoverPause;
        Ref<dfMouseEventArgs> args = New<dfMouseEventArgs>(control);
        args->Position = position;
        args->Ray = ray;
        control->OnMouseEnter(args);
    }
    // Stored only after both handlers have run, so this call's control wins over one that a
    // handler made active.
    activeControl = control;
    activeControlPosition = control ? control->get_transform()->get_position() : Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    lastPosition = position;
    dragState = dfDragDropState::None;
}

void dfInputManager::MouseInputManager::ProcessInput(Ref<dfInputManager> manager, Ref<IDFInputAdapter> adapter,
                                                     Ray ray, Ref<dfControl> control, bool retainFocus)
{
    if (!manager || !adapter)
        managed::Raise(New<managed::NullReferenceException>());

    const Vector2 position = adapter->GetMousePosition();
    GetMouseButtons(adapter, buttonsDown, buttonsReleased, buttonsPressed);

    // Any wheel movement counts at least one step.
    float wheel = adapter->GetAxis(mouseinput::WheelAxis());
    // Keeps the direction and raises small values: -0.1 becomes -1, while 3 stays 3. The test for
    // zero comes first because Sign gives 1 for 0, which would scroll without any wheel movement.
    if (!VelmoEngine::Mathf::Approximately(wheel, 0.0f))
        wheel = VelmoEngine::Mathf::Sign(wheel) * VelmoEngine::Mathf::Max(1.0f, std::fabs(wheel));

    // The delta must be taken before lastPosition is overwritten; the drag and idle steps compare
    // its length with their pixel thresholds.
    mouseMoveDelta = Vector2(position.x - lastPosition.x, position.y - lastPosition.y);
    lastPosition = position;

    // A running drag takes the whole frame: button presses are ignored and no press, click, hover
    // or move calls are made until it ends.
    if (dragState == dfDragDropState::Dragging)
    {
        ProcessDrag(control, position, ray);
        return;
    }
    if (buttonsPressed != dfMouseButtons::None)
    {
        ProcessPress(manager, control, position, ray, wheel, retainFocus);
        // When a press and a release fall in the same frame, both steps run, so a very quick click
        // is not lost.
        if (buttonsReleased == dfMouseButtons::None)
            return;
    }
    if (buttonsReleased != dfMouseButtons::None)
    {
        ProcessRelease(control, position, ray, wheel);
        return;
    }
    ProcessIdle(control, position, ray, wheel);
}

void dfInputManager::MouseInputManager::ProcessDrag(const Ref<dfControl>& control, Vector2 position, Ray ray)
{
    // The active control stays the drag's source for its whole length, wherever the pointer goes.
    Ref<dfControl> source = activeControl;
    if (buttonsReleased == dfMouseButtons::None)
    {
        // Over the source itself no drag calls are made, and lastDragTarget keeps its value.
        if (control == source)
            return;
        // A change of target sends leave and then enter, and no drag-over in the same frame.
        // Either side may be null, when the pointer comes from or goes to empty space.
        if (control != lastDragTarget)
        {
            if (Ref<dfControl> previous = lastDragTarget)
                previous->OnDragLeave(New<dfDragEventArgs>(previous, dragState, dragData, ray, position));
            if (control)
                control->OnDragEnter(New<dfDragEventArgs>(control, dragState, dragData, ray, position));
            lastDragTarget = control;
            return;
        }
        if (control && mouseMoveDelta.get_magnitude() > mouseinput::kMoveThreshold)
            control->OnDragOver(New<dfDragEventArgs>(control, dragState, dragData, ray, position));
        return;
    }

    // The release of any button ends the drag, not just that of the one that began it.
    if (control && control != source)
    {
        Ref<dfDragEventArgs> drop = New<dfDragEventArgs>(control, dfDragDropState::Dragging, dragData, ray, position);
        control->OnDragDrop(drop);
        // The target accepts a drop by setting Used and also changing State from Dragging. If it
        // does only one of these, the source is told Cancelled.
        if (!drop->Used || drop->State == dfDragDropState::Dragging)
            drop->State = dfDragDropState::Cancelled;
        // The source gets the state and data as the target's handler left them, not the dragData
        // stored at the start.
        Ref<dfDragEventArgs> end = New<dfDragEventArgs>(source, drop->State, drop->Data, ray, position);
        end->Target = control;
        if (source)
            source->OnDragEnd(end);
    }
    else if (source)
    {
        // In this branch a control can only be the source itself, so a drop on the source is
        // Cancelled and one on empty space is CancelledNoTarget.
        const dfDragDropState state = control ? dfDragDropState::Cancelled : dfDragDropState::CancelledNoTarget;
        source->OnDragEnd(New<dfDragEventArgs>(source, state, dragData, ray, position));
    }
    // The next idle frame makes the control under the pointer active again, with its enter.
    dragState = dfDragDropState::None;
    lastDragTarget.Reset();
    activeControl.Reset();
    lastClickTime = 0.0f;
    lastHoverTime = 0.0f;
    lastPosition = position;
}

void dfInputManager::MouseInputManager::ProcessPress(const Ref<dfInputManager>& manager,
                                                     const Ref<dfControl>& control, Vector2 position, Ray ray,
                                                     float wheel, bool retainFocus)
{
    lastHoverTime = mouseinput::Now() + mouseinput::kHoverPause;
    // Usually an earlier idle frame has already made the control active, so the press goes there
    // and the hit control is not looked at. A second button pressed while the first is held
    // reaches the same control, even with the pointer elsewhere.
    if (Ref<dfControl> active = activeControl)
    {
        // The control's own mouse-down may take the focus; the dispatcher leaves it alone.
        if (mouseinput::IsUnder(active, manager))
            active->OnMouseDown(New<dfMouseEventArgs>(active, buttonsPressed, 0, ray, position, wheel));
        return;
    }
    if (control && !mouseinput::IsUnder(control, manager))
        return;
    // Reached when nothing was active, for instance when the pointer arrives on a control in the
    // very frame of the press. The enter comes first, then the focus, then the mouse-down.
    SetActive(control, position, ray);
    if (control)
    {
        dfGUIManager::SetFocus(control);
        control->OnMouseDown(New<dfMouseEventArgs>(control, buttonsPressed, 0, ray, position, wheel));
    }
    else if (!retainFocus)
    {
        Ref<dfControl> focused = dfGUIManager::get_FocusedControl();
        if (focused && mouseinput::IsUnder(focused, manager))
            focused->Unfocus();
    }
}

void dfInputManager::MouseInputManager::ProcessRelease(const Ref<dfControl>& control, Vector2 position, Ray ray,
                                                       float wheel)
{
    lastHoverTime = mouseinput::Now() + mouseinput::kHoverPause;
    Ref<dfControl> active = activeControl;
    // The press did not land on a control, so the release makes no click or mouse-up; the control
    // now under the pointer just gets its enter.
    if (!active)
    {
        SetActive(control, position, ray);
        return;
    }
    // A click needs the pointer on the pressed control and all buttons up. With left and right
    // held, releasing left gives only a mouse-up; releasing right afterwards can give the click.
    if (control == active && buttonsDown == dfMouseButtons::None)
    {
        // Compared in pixels: the position at the latest SetActive is where it was in the frame before the press.
        const float scale = active->PixelsToUnits();
        const Vector3 now = active->get_transform()->get_position();
        const Vector3 nowPixels(now.x / scale, now.y / scale, now.z / scale);
        const Vector3 thenPixels(activeControlPosition.x / scale, activeControlPosition.y / scale,
                                 activeControlPosition.z / scale);
        // This measures the control's own movement, not the pointer's. At a scale of 0.005, a
        // control that moved 0.02 units has moved 4 pixels, so a window dragged by its handler is
        // not clicked on release.
        if (Vector3::Distance(nowPixels, thenPixels) <= mouseinput::kClickTolerance)
        {
            const float time = mouseinput::Now();
            // 0 is "no click yet", not a click at start-up: a first click in the first 0.25 s is no double.
            if (lastClickTime != 0.0f && time - lastClickTime < mouseinput::kDoubleClickInterval)
            {
                // Clearing the time makes a third quick click a single one: releases at 10.0, 10.2
                // and 10.3 s give click, double click, click.
                lastClickTime = 0.0f;
                active->OnDoubleClick(New<dfMouseEventArgs>(active, buttonsReleased, 1, ray, position, wheel));
            }
            else
            {
                lastClickTime = time;
                active->OnClick(New<dfMouseEventArgs>(active, buttonsReleased, 1, ray, position, wheel));
            }
        }
    }
    if (active)
        active->OnMouseUp(New<dfMouseEventArgs>(active, buttonsReleased, 0, ray, position, wheel));
    // Ends the capture if the pointer is now elsewhere; the next idle frame enters the control
    // under it. The field is read again because the handlers above may have changed it.
    if (buttonsDown == dfMouseButtons::None && control != activeControl)
        SetActive(nullptr, position, ray);
}

void dfInputManager::MouseInputManager::ProcessIdle(const Ref<dfControl>& control, Vector2 position, Ray ray,
                                                    float wheel)
{
    if (Ref<dfControl> active = activeControl; active && active == control)
    {
        const bool still = mouseMoveDelta.x == 0.0f && mouseMoveDelta.y == 0.0f;
        // Hover repeats while the pointer rests. Press, release and enter set lastHoverTime 0.25 s
        // ahead, which delays the next one.
        if (still && mouseinput::Now() - lastHoverTime > mouseinput::kHoverRepeat)
        {
            active->OnMouseHover(New<dfMouseEventArgs>(active, buttonsDown, 0, ray, position, wheel));
            lastHoverTime = mouseinput::Now();
        }
    }

    // With a button held this is skipped, and the active control keeps the mouse even when the
    // pointer leaves it.
    if (buttonsDown == dfMouseButtons::None)
    {
        SetActive(control, position, ray);
        // The wheel goes to the control under the pointer, and the frame then ends without a move
        // call.
        if (wheel != 0.0f && control)
        {
            Ref<dfMouseEventArgs> args = New<dfMouseEventArgs>(control, buttonsDown, 0, ray, position, wheel);
            control->OnMouseWheel(args);
            return;
        }
    }

    // Read again, as the hover, leave and enter handlers may have changed it.
    Ref<dfControl> active = activeControl;
    if (!active)
        return;
    const float moved = mouseMoveDelta.get_magnitude();
    const bool dragButton = (buttonsDown & (dfMouseButtons::Left | dfMouseButtons::Right)) != dfMouseButtons::None;
    // The movement must reach 2 pixels within one frame: a delta of (2, 0) offers a drag, (1, 1)
    // with a length of 1.41 does not. The middle button alone does not start one.
    if (buttonsDown != dfMouseButtons::None && moved >= mouseinput::kDragThreshold && dragButton &&
        dragState != dfDragDropState::Denied)
    {
        Ref<dfDragEventArgs> start = New<dfDragEventArgs>(active);
        start->Position = position;
        active->OnDragStart(start);
        // The control agrees to the drag by setting State to Dragging in its handler, which may
        // also supply the data to carry.
        if (start->State == dfDragDropState::Dragging)
        {
            dragState = dfDragDropState::Dragging;
            dragData = start->Data;
            return;
        }
        // Refused: no further offer until every button is up and SetActive runs again.
        dragState = dfDragDropState::Denied;
    }
    // Also reached after a refused drag, so the control then gets its move in the same frame.
    if (moved >= mouseinput::kMoveThreshold)
    {
        Ref<dfMouseEventArgs> args = New<dfMouseEventArgs>(active, buttonsDown, 0, ray, position, wheel);
        args->MoveDelta = mouseMoveDelta;
        active->OnMouseMove(args);
    }
}

} // namespace GuiKit
