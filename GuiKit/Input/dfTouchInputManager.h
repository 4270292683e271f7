#pragma once
// The touch half of the input manager: each finger goes to the tracker of the control it was first seen on, and
// a finger that went down on a control stays captured by it until it ends. Managed
// "dfInputManager+TouchInputManager", with "+TouchRaycast" (one finger in one frame) and "+ControlTouchTracker"
// (one control's touch state machine).

#include "GuiKit/Input/IDFTouchInputSource.h"
#include "GuiKit/Input/dfInputManager.h"
#include "GuiKit/Input/dfTouchInfo.h"
#include "GuiKit/Render/dfEnums.h"
#include "GuiKit/Render/dfEventArgs.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

namespace GuiKit {

class dfInputManager::TouchInputManager : public managed::Object
{
public:
    using HitArray = managed::Array<VelmoEngine::RaycastHit>;
    using TouchList = dfTouchEventArgs::TouchList;

    // One finger in one frame: the control under it, its record and the camera ray through it.
    class TouchRaycast : public managed::Object
    {
        VELMO_MEMBERS(TouchRaycast)
        VELMO_FIELDS(0, control, touch, ray, position)
        VELMO_GETTERS(FingerId, Phase)
        VELMO_METHODS(ToTouchEventArgs, ToDragEventArgs)

    public:
        TouchRaycast() = default;
        TouchRaycast(managed::Ref<dfControl> control, dfTouchInfo touch, VelmoEngine::Ray ray);

        int32_t get_FingerId() const { return touch.get_FingerId(); }
        VelmoEngine::TouchPhase get_Phase() const { return touch.get_Phase(); }
        // A new object on every call: a handler's Used must not carry over to the next notification.
        managed::Ref<dfTouchEventArgs> ToTouchEventArgs();
        // (control, None, no data, ray, position).
        managed::Ref<dfDragEventArgs> ToDragEventArgs();

        managed::Ref<dfControl> control;
        dfTouchInfo touch;
        VelmoEngine::Ray ray;
        VelmoEngine::Vector2 position;
    };

    // One control's fingers: enter, down, moves, hover, multi-touch, up and click, and touch drag and drop.
    class ControlTouchTracker : public managed::Object
    {
        VELMO_MEMBERS(ControlTouchTracker)
        VELMO_FIELDS(0, control, tracked, captured, manager, dragData, controlStartPosition, dragState)
        VELMO_GETTERS(IsDragging, TouchCount)
        VELMO_METHODS(IsTrackingFinger, Process, CanRaiseClick, GetActiveTouches)

    public:
        using RaycastMap = managed::Dictionary<int32_t, managed::Ref<TouchRaycast>>;
        using FingerList = managed::List<int32_t>;

        ControlTouchTracker();
        ControlTouchTracker(managed::Ref<dfInputManager> manager, managed::Ref<dfControl> control);

        bool get_IsDragging() const { return dragState == dfDragDropState::Dragging; }
        int32_t get_TouchCount() const { return tracked->GetCount(); }
        bool IsTrackingFinger(int32_t fingerId) const { return tracked->ContainsKey(fingerId); }

        // One step of the finger's state machine; whether this tracker took the touch.
        bool Process(managed::Ref<TouchRaycast> raycast);
        // The control stayed within a pixel of where it was at the first touch-down, and the finger within the
        // manager's click radius of where the tracker took it.
        bool CanRaiseClick(managed::Ref<TouchRaycast> end, managed::Ref<TouchRaycast> start);
        // The tracked fingers' records, each as the source reports it now (the stored one when the source has
        // no such finger). A new list.
        managed::Ref<TouchList> GetActiveTouches();

        managed::Ref<dfControl> control;
        managed::Ref<RaycastMap> tracked;   // finger -> the raycast of the frame the tracker took it in
        managed::Ref<FingerList> captured; // fingers that went down on the control
        managed::Ref<dfInputManager> manager;
        managed::Ref<managed::Object> dragData;
        VelmoEngine::Vector3 controlStartPosition;
        dfDragDropState dragState = dfDragDropState::None;

    private:
        bool ProcessDrag(const managed::Ref<TouchRaycast>& raycast);
        bool ProcessUntracked(const managed::Ref<TouchRaycast>& raycast);
        bool ProcessTracked(const managed::Ref<TouchRaycast>& raycast);
        bool ProcessVanished(const managed::Ref<TouchRaycast>& raycast);
        bool IsCaptured(int32_t fingerId) const { return captured->Contains(fingerId); }
        bool IsOwnControl(const managed::Ref<dfControl>& other) const;
        // Removes the finger; once none is left a refused drag start no longer holds.
        void Forget(int32_t fingerId);
        void Reset();
        void EndDrag(dfDragDropState state, const managed::Ref<TouchRaycast>& raycast,
                     const managed::Ref<dfControl>& target);
        managed::Ref<dfTouchEventArgs> MultiTouchArgs(const managed::Ref<TouchRaycast>& raycast);
    };

    VELMO_MEMBERS(TouchInputManager)
    VELMO_FIELDS(0, trackers, ignoredFingers, manager)
    VELMO_METHODS(Process, FindControl, IsInsideClippingRegion)

public:
    using TrackerList = managed::List<managed::Ref<ControlTouchTracker>>;
    using FingerList = managed::List<int32_t>;

    TouchInputManager();
    explicit TouchInputManager(managed::Ref<dfInputManager> owner);

    // One frame of the source's touches, in the source's order; only controls under root are picked. A null
    // root, camera or source raises NullReferenceException before anything is dispatched.
    void Process(managed::Ref<VelmoEngine::Transform> root, managed::Ref<VelmoEngine::Camera> camera,
                 managed::Ref<IDFTouchInputSource> source, bool retainFocus);
    // The touch hit selection: hits visited from the last, the control's own alpha, controls under root only.
    managed::Ref<dfControl> FindControl(managed::Ref<VelmoEngine::Transform> root, managed::Ref<HitArray> hits);
    static bool IsInsideClippingRegion(const VelmoEngine::RaycastHit& hit, const managed::Ref<dfControl>& control);

    managed::Ref<TrackerList> trackers;
    managed::Ref<FingerList> ignoredFingers;
    managed::Ref<dfInputManager> manager;

private:
    // Hands the finger to its tracker, or to the first that takes it, or to a new one for the pick.
    void Dispatch(const managed::Ref<TouchRaycast>& raycast);
};

} // namespace GuiKit
