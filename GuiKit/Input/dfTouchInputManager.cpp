/*
 * Turns the frame's touches into control events. Process casts a camera ray through each touch,
 * picks the control it hits and sets aside a finger that began on none until it ends; other
 * touches go through Dispatch to a ControlTouchTracker. A tracker already holding the finger gets
 * it first, whatever lies under it now, which lets drags and captured moves go past the control's
 * edge. Inside a tracker the control's liveness, the drag state and the tracked map choose the
 * handler, and the map and the captured list carry the gesture from one frame to the next.
 */
#include "GuiKit/Input/dfTouchInputManager.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Input/dfHitSelection.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfGUIManager.h"

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Physics/Physics.h"

#include "Platform/Managed/Exception.h"

#include <cmath>

namespace GuiKit {

namespace TouchDispatchDetail {

using managed::Ref;
using VelmoEngine::TouchPhase;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Engine object comparison: a destroyed control is null.
bool Alive(const Ref<dfControl>& control) { return VelmoEngine::Object::op_Implicit(control.Get()); }
// A destroyed control also equals a null one here. Trackers test their own control with Alive
// first, which keeps an empty pick from counting as their own.
bool SameControl(const Ref<dfControl>& a, const Ref<dfControl>& b)
{
    return VelmoEngine::Object::op_Equality(a.Get(), b.Get());
}

bool IsEnd(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Canceled; }

// The manager's default, for a tracker made without one.
constexpr int32_t kDefaultClickRadius = 25;

} // namespace TouchDispatchDetail

using namespace TouchDispatchDetail;
using TouchInputManager = dfInputManager::TouchInputManager;

// ---- TouchRaycast ---------------------------------------------------------------------------------------------

TouchInputManager::TouchRaycast::TouchRaycast(Ref<dfControl> control, dfTouchInfo touch, VelmoEngine::Ray ray)
    : control(std::move(control)), touch(touch), ray(ray), position(touch.get_Position())
{
}

Ref<dfTouchEventArgs> TouchInputManager::TouchRaycast::ToTouchEventArgs()
{
    return managed::New<dfTouchEventArgs>(control, touch.ToTouch(), ray);
}

Ref<dfDragEventArgs> TouchInputManager::TouchRaycast::ToDragEventArgs()
{
    return managed::New<dfDragEventArgs>(control, dfDragDropState::None, nullptr, ray, position);
}

// ---- ControlTouchTracker --------------------------------------------------------------------------------------

TouchInputManager::ControlTouchTracker::ControlTouchTracker()
    : tracked(managed::New<RaycastMap>()), captured(managed::New<FingerList>())
{
}

TouchInputManager::ControlTouchTracker::ControlTouchTracker(Ref<dfInputManager> manager, Ref<dfControl> control)
    : ControlTouchTracker()
{
    this->manager = std::move(manager);
    this->control = std::move(control);
    if (Alive(this->control))
        controlStartPosition = this->control->get_transform()->get_position();
}

bool TouchInputManager::ControlTouchTracker::IsOwnControl(const Ref<dfControl>& other) const
{
    return SameControl(other, control);
}

// The order of the tests matters: a destroyed control has to be caught before anything is raised
// on it, and a running drag comes before the tracking test so that a new finger is refused instead
// of tracked.
bool TouchInputManager::ControlTouchTracker::Process(Ref<TouchRaycast> raycast)
{
    if (!raycast)
        return false;
    if (!Alive(control))
        return ProcessVanished(raycast);
    if (dragState == dfDragDropState::Dragging)
        return ProcessDrag(raycast);
    if (!IsTrackingFinger(raycast->get_FingerId()))
        return ProcessUntracked(raycast);
    return ProcessTracked(raycast);
}

// A destroyed control raises nothing: its fingers are let go as they end, and it takes no new ones.
bool TouchInputManager::ControlTouchTracker::ProcessVanished(const Ref<TouchRaycast>& raycast)
{
    const int32_t finger = raycast->get_FingerId();
    if (!IsTrackingFinger(finger))
        return false;
    if (IsEnd(raycast->get_Phase()))
    {
        Forget(finger);
        captured->Remove(finger);
        // Forget lifts only a Denied state, so a drag whose control vanished needs this Reset once
        // its last finger is gone.
        if (dragState == dfDragDropState::Dragging && tracked->GetCount() == 0)
            Reset();
    }
    return true;
}

bool TouchInputManager::ControlTouchTracker::ProcessDrag(const Ref<TouchRaycast>& r)
{
    // A second finger put down during a drag was never captured, so it can neither end the drag
    // nor drop the data.
    if (!IsCaptured(r->get_FingerId()))
        return false;
    switch (r->get_Phase())
    {
    case TouchPhase::Canceled:
        EndDrag(dfDragDropState::Cancelled, r, nullptr);
        break;
    case TouchPhase::Ended:
        if (!Alive(r->control) || IsOwnControl(r->control))
            EndDrag(dfDragDropState::CancelledNoTarget, r, nullptr);
        else
        {
            Ref<dfDragEventArgs> drop =
                managed::New<dfDragEventArgs>(r->control, dfDragDropState::Dragging, dragData, r->ray, r->position);
            // The target answers through the same object: it has to set Used and also change State
            // to Dropped. Either one alone is reported to the dragged control as Cancelled.
            r->control->OnDragDrop(drop);
            if (!drop->Used || drop->State != dfDragDropState::Dropped)
                drop->State = dfDragDropState::Cancelled;
            EndDrag(drop->State, r, r->control);
        }
        break;
    default:
        return true;  // moves and rests of a dragged finger raise nothing
    }
    // Lets go of all the tracker's fingers, not just the dragging one. Another finger still
    // resting on the control can be taken anew later, as an enter without a mouse down.
    Reset();
    return true;
}

void TouchInputManager::ControlTouchTracker::EndDrag(dfDragDropState state, const Ref<TouchRaycast>& r,
                                                     const Ref<dfControl>& target)
{
    Ref<dfDragEventArgs> end = managed::New<dfDragEventArgs>(control, state, dragData, r->ray, r->position);
    if (target)
        end->Target = target;
    control->OnDragEnd(end);
}

bool TouchInputManager::ControlTouchTracker::ProcessUntracked(const Ref<TouchRaycast>& r)
{
    if (!IsOwnControl(r->control))
        return false;
    const int32_t finger = r->get_FingerId();
    // The raycast stored here is the finger's start, from which CanRaiseClick later measures. It
    // goes in before any event is raised, so a handler asking for the active touches finds this
    // finger too.
    tracked->Add(finger, r);
    const bool began = r->get_Phase() == TouchPhase::Began;
    if (tracked->GetCount() == 1)
    {
        control->OnMouseEnter(r->ToTouchEventArgs());
        // A finger that slid onto the control from elsewhere enters without a mouse down and stays
        // uncaptured, so lifting it raises neither a click nor a mouse up.
        if (began)
        {
            captured->Add(finger);
            // Taken afresh at each first touch-down, since the control may have moved after the
            // tracker was made.
            controlStartPosition = control->get_transform()->get_position();
            control->OnMouseDown(r->ToTouchEventArgs());
            if (Ref<VelmoEngine::Event> current = VelmoEngine::Event::get_current())
                current->Use();
        }
        return true;
    }
    // A further finger is tracked but not captured, so it can't start a drag; one that slid on
    // instead of beginning here is added without an event.
    if (began)
        control->OnMultiTouch(MultiTouchArgs(r));
    return true;
}

bool TouchInputManager::ControlTouchTracker::ProcessTracked(const Ref<TouchRaycast>& r)
{
    const int32_t finger = r->get_FingerId();
    const TouchPhase phase = r->get_Phase();
    if (IsEnd(phase))
    {
        // Read before Forget, which removes the entry that the click test needs.
        const Ref<TouchRaycast> start = tracked->Get(finger);
        Forget(finger);
        if (tracked->GetCount() == 0 && phase == TouchPhase::Ended)
        {
            if (IsCaptured(finger))
            {
                // The click comes before the mouse up and needs the finger to be over the control
                // still; the mouse up follows for a captured finger wherever it was lifted.
                if (CanRaiseClick(r, start) && IsOwnControl(r->control))
                {
                    // A finger simulated by dfMouseTouchRecord reports 0 taps when it ends, so it
                    // takes the single-click branch.
                    if (r->touch.get_TapCount() > 1)
                        control->OnDoubleClick(r->ToTouchEventArgs());
                    else
                        control->OnClick(r->ToTouchEventArgs());
                }
                control->OnMouseUp(r->ToTouchEventArgs());
            }
            captured->Remove(finger);
            return true;
        }
        captured->Remove(finger);
        // With two fingers tracked, lifting one leaves 1 and ends the multi-touch. With three,
        // lifting one leaves 2, and the code goes on to OnMultiTouch with the two that remain.
        if (tracked->GetCount() == 1)
        {
            control->OnMultiTouchEnd();
            return true;
        }
        // A cancelled last finger, or one of three or more: on as a move.
    }

    // While two or more fingers are tracked, this return keeps hover, drag start, leave and move
    // from being raised.
    if (tracked->GetCount() > 1)
    {
        control->OnMultiTouch(MultiTouchArgs(r));
        return true;
    }
    if (phase == TouchPhase::Stationary)
    {
        // False does not release the finger: it stays tracked, and Dispatch stops at this tracker
        // whatever the answer.
        if (!IsOwnControl(r->control))
            return false;
        control->OnMouseHover(r->ToTouchEventArgs());
        return true;
    }
    const bool isCaptured = IsCaptured(finger);
    if (isCaptured && dragState == dfDragDropState::None && phase == TouchPhase::Moved)
    {
        Ref<dfDragEventArgs> start = r->ToDragEventArgs();
        control->OnDragStart(start);
        // The handler accepts the drag only by setting both State and Used; from the next touch
        // on, ProcessDrag takes over.
        if (start->State == dfDragDropState::Dragging && start->Used)
        {
            dragState = dfDragDropState::Dragging;
            dragData = start->Data;
            return true;
        }
        // Denied lasts until the last tracked finger is forgotten, so the handler is not asked
        // again on each move and the moves go out as OnMouseMove.
        dragState = dfDragDropState::Denied;
    }
    // A captured finger keeps sending moves from outside the control. An uncaptured one leaves and
    // is forgotten, which frees it for another control's tracker on its next touch.
    if (!IsOwnControl(r->control) && !isCaptured)
    {
        control->OnMouseLeave(r->ToTouchEventArgs());
        Forget(finger);
        return true;
    }
    control->OnMouseMove(r->ToTouchEventArgs());
    return true;
}

void TouchInputManager::ControlTouchTracker::Forget(int32_t fingerId)
{
    tracked->Remove(fingerId);
    if (tracked->GetCount() == 0 && dragState == dfDragDropState::Denied)
        dragState = dfDragDropState::None;
}

void TouchInputManager::ControlTouchTracker::Reset()
{
    dragState = dfDragDropState::None;
    tracked->Clear();
    captured->Clear();
}

Ref<dfTouchEventArgs> TouchInputManager::ControlTouchTracker::MultiTouchArgs(const Ref<TouchRaycast>& r)
{
    return managed::New<dfTouchEventArgs>(control, GetActiveTouches(), r->ray);
}

bool TouchInputManager::ControlTouchTracker::CanRaiseClick(Ref<TouchRaycast> end, Ref<TouchRaycast> start)
{
    if (!end || !start || !Alive(control))
        return false;
    const float units = control->PixelsToUnits();
    const Vector3 now = control->get_transform()->get_position();
    // Dividing by the pixel size turns world units into pixels: at 0.005 units per pixel a shift
    // of 0.004 is 0.8 pixel and still clicks, while 0.01 is 2 pixels and does not.
    const Vector3 moved(now.x / units - controlStartPosition.x / units, now.y / units - controlStartPosition.y / units,
                        now.z / units - controlStartPosition.z / units);
    // Written so that a NaN distance (a zero pixel size) counts as moved.
    if (!(std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z) <= 1.0f))
        return false;
    const int32_t radius = manager ? manager->get_TouchClickRadius() : kDefaultClickRadius;
    // A radius of zero or less switches the finger's distance test off; the control's own movement
    // has been tested by then.
    if (radius <= 0)
        return true;
    const float dx = end->position.x - start->position.x;
    const float dy = end->position.y - start->position.y;
    // The limit itself is outside: with radius 25, a move of (15, 20) is exactly 25 and gives no
    // click, while (15, 19) is about 24.2 and does.
    return std::sqrt(dx * dx + dy * dy) < static_cast<float>(radius);
}

Ref<TouchInputManager::TouchList> TouchInputManager::ControlTouchTracker::GetActiveTouches()
{
    Ref<IDFTouchInputSource> source = manager ? manager->get_TouchInputSource() : nullptr;
    Ref<IDFTouchInputSource::TouchList> current = source ? source->get_Touches() : nullptr;
    Ref<TouchList> result = managed::New<TouchList>();
    for (const auto& entry : *tracked)
    {
        // The stored record dates from the frame the finger was taken, so it serves only as the
        // fallback when the source no longer lists that finger.
        dfTouchInfo record = entry.value->touch;
        for (int32_t i = 0; current && i < current->GetCount(); ++i)
            if (current->GetItem(i).get_FingerId() == entry.key)
            {
                record = current->GetItem(i);
                break;
            }
        result->Add(record.ToTouch());
    }
    return result;
}

// ---- TouchInputManager ----------------------------------------------------------------------------------------

TouchInputManager::TouchInputManager()
    : trackers(managed::New<TrackerList>()), ignoredFingers(managed::New<FingerList>())
{
}

TouchInputManager::TouchInputManager(Ref<dfInputManager> owner) : TouchInputManager()
{
    manager = std::move(owner);
}

void TouchInputManager::Process(Ref<VelmoEngine::Transform> root, Ref<VelmoEngine::Camera> camera,
                                Ref<IDFTouchInputSource> source, bool)
{
    if (!root || !camera || !source)
        managed::Raise(managed::New<managed::NullReferenceException>(KitTexts::kTouchProcessMissingPiece));
    Ref<IDFTouchInputSource::TouchList> touches = source->get_Touches();
    // The count is read at each step: a handler may end the frame's list.
    for (int32_t i = 0; touches && i < touches->GetCount(); ++i)
    {
        const dfTouchInfo touch = touches->GetItem(i);
        const Vector2 at = touch.get_Position();
        const VelmoEngine::Ray ray = camera->ScreenPointToRay(Vector3(at.x, at.y, 0.0f));
        // The ray is as long as the distance between the clip planes: 0.5 and 100 give 99.5.
        const float reach = camera->get_farClipPlane() - camera->get_nearClipPlane();
        Ref<dfControl> pick = FindControl(root, VelmoEngine::Physics::RaycastAll(ray, reach, camera->get_cullingMask()));
        dfInputManager::ControlUnderMouse = pick;

        const int32_t finger = touch.get_FingerId();
        // A finger that begins on no control is ignored until it ends, even if it slides over one.
        // Later phases without a pick go on to Dispatch, since a tracked finger may be outside its
        // control.
        if (!pick && touch.get_Phase() == VelmoEngine::TouchPhase::Began)
        {
            if (!ignoredFingers->Contains(finger))
                ignoredFingers->Add(finger);
            continue;
        }
        if (ignoredFingers->Contains(finger))
        {
            if (IsEnd(touch.get_Phase()))
                ignoredFingers->Remove(finger);
            continue;
        }
        Dispatch(managed::New<TouchRaycast>(pick, touch, ray));
    }
}

void TouchInputManager::Dispatch(const Ref<TouchRaycast>& raycast)
{
    const int32_t finger = raycast->get_FingerId();
    // A handler may add trackers: the count is read at each step.
    for (int32_t i = 0; i < trackers->GetCount(); ++i)
    {
        Ref<ControlTouchTracker> tracker = trackers->GetItem(i);
        // The holder comes first and its answer is not used, so a finger can't pass to a second
        // tracker within the same touch.
        if (tracker->IsTrackingFinger(finger))
        {
            tracker->Process(raycast);
            return;
        }
    }
    // No tracker holds the finger at this point, so the one that accepts it is a tracker whose
    // live control is the pick and which is not dragging.
    for (int32_t i = 0; i < trackers->GetCount(); ++i)
        if (trackers->GetItem(i)->Process(raycast))
            return;
    if (!Alive(raycast->control))
        return;
    // A tracker for this control that has just refused, for instance during a drag, must not get a
    // second one beside it.
    for (int32_t i = 0; i < trackers->GetCount(); ++i)
        if (SameControl(trackers->GetItem(i)->control, raycast->control))
            return;
    Ref<ControlTouchTracker> tracker = managed::New<ControlTouchTracker>(manager, raycast->control);
    // Added before its first step, so a search of the list from inside a handler already finds it.
    trackers->Add(tracker);
    tracker->Process(raycast);
}

Ref<dfControl> TouchInputManager::FindControl(Ref<VelmoEngine::Transform> root, Ref<HitArray> hits)
{
    if (!root)
        return nullptr;
    // The control's own alpha alone, and the given root for the hierarchy.
    return hitselection::SelectControl(hits, [&root](const Ref<dfControl>& control,
                                                     const Ref<VelmoEngine::Transform>& own) {
        // Alpha is compared as a fraction of 255: 2 gives about 0.008 and is passed over, 3 gives
        // about 0.012 and can be picked.
        return !(control->get_Color().a / 255.0f < 0.01f) && own->IsChildOf(root);
    });
}

bool TouchInputManager::IsInsideClippingRegion(const VelmoEngine::RaycastHit& hit, const Ref<dfControl>& control)
{
    return dfInputManager::IsInsideClippingRegion(hit, control);
}

} // namespace GuiKit
