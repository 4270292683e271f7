#pragma once
// A press kept within MaximumDistance pixels for MinimumTime seconds; it ends at the release or is cancelled by
// moving away or a second finger.

#include "GuiKit/Input/Gestures/dfGestureComponent.h"

namespace GuiKit {

class dfHoldGesture : public dfGestureComponent
{
    VELMO_SCRIPT("", dfHoldGesture, dfGestureComponent)
    VELMO_FIELDS(managed::kFieldNotSerialized, HoldGestureStart, HoldGestureEnd)
    VELMO_FIELDS(managed::kFieldSerializeField, minTime, maxDistance)
    VELMO_EVENTS(HoldGestureStart, HoldGestureEnd)
    VELMO_PROPERTIES(MinimumTime, MaximumDistance)
    VELMO_GETTERS(HoldLength)
    VELMO_METHODS(OnMouseDown, OnMouseMove, OnMouseUp, OnMultiTouch)

    using Handler = dfGestureEventHandler<dfHoldGesture>;
    void add_HoldGestureStart(managed::Ref<Handler> handler) { HoldGestureStart.Add(handler); }
    void remove_HoldGestureStart(managed::Ref<Handler> handler) { HoldGestureStart.Remove(handler); }
    void add_HoldGestureEnd(managed::Ref<Handler> handler) { HoldGestureEnd.Add(handler); }
    void remove_HoldGestureEnd(managed::Ref<Handler> handler) { HoldGestureEnd.Remove(handler); }
    float get_MinimumTime() const { return minTime; }
    void set_MinimumTime(float value) { minTime = value; }
    float get_MaximumDistance() const { return maxDistance; }
    void set_MaximumDistance(float value) { maxDistance = value; }
    // Seconds since the start while recognised, else 0.
    float get_HoldLength() const;

    void Update();
    void OnMouseDown(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    void OnMouseMove(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    void OnMouseUp(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    // A second finger: a running hold is cancelled, one not yet recognised fails.
    void OnMultiTouch(managed::Ref<dfControl> source, managed::Ref<dfTouchEventArgs> args);

    // ---- Fields, in order ----------------------------------------------------------------------------------
    GestureEvent<dfHoldGesture> HoldGestureStart;
    GestureEvent<dfHoldGesture> HoldGestureEnd;
    float minTime = 0.75f;
    float maxDistance = 25.0f;

private:
    void Cancel();
};

} // namespace GuiKit
