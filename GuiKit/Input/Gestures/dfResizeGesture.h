#pragma once
// Two fingers moving towards or away from each other: a start, an update per step (SizeDelta: that step's change
// of the finger distance) and an end when the fingers lift.

#include "GuiKit/Input/Gestures/dfGestureComponent.h"

namespace GuiKit {

class dfResizeGesture : public dfGestureComponent
{
    VELMO_SCRIPT("", dfResizeGesture, dfGestureComponent)
    VELMO_FIELDS(managed::kFieldNotSerialized, ResizeGestureStart, ResizeGestureUpdate, ResizeGestureEnd)
    VELMO_FIELDS(managed::kFieldSerializeField, lastDistance, sizeDelta)
    VELMO_EVENTS(ResizeGestureStart, ResizeGestureUpdate, ResizeGestureEnd)
    VELMO_PROPERTIES(SizeDelta)
    VELMO_METHODS(OnMultiTouch, OnMultiTouchEnd, IsResizing, EndResize)

    using Handler = dfGestureEventHandler<dfResizeGesture>;
    using TouchList = dfTouchEventArgs::TouchList;
    void add_ResizeGestureStart(managed::Ref<Handler> handler) { ResizeGestureStart.Add(handler); }
    void remove_ResizeGestureStart(managed::Ref<Handler> handler) { ResizeGestureStart.Remove(handler); }
    void add_ResizeGestureUpdate(managed::Ref<Handler> handler) { ResizeGestureUpdate.Add(handler); }
    void remove_ResizeGestureUpdate(managed::Ref<Handler> handler) { ResizeGestureUpdate.Remove(handler); }
    void add_ResizeGestureEnd(managed::Ref<Handler> handler) { ResizeGestureEnd.Add(handler); }
    void remove_ResizeGestureEnd(managed::Ref<Handler> handler) { ResizeGestureEnd.Remove(handler); }
    float get_SizeDelta() const { return sizeDelta; }
    void set_SizeDelta(float value) { sizeDelta = value; }

    void OnMultiTouch(managed::Ref<dfControl> source, managed::Ref<dfTouchEventArgs> args);
    void OnMultiTouchEnd() { EndResize(); }
    // At least one of the first two fingers moves noticeably towards or away from the other.
    static bool IsResizing(managed::Ref<TouchList> touches);
    // A resize that began and never updated is Cancelled, a running one Ended; either announces the end.
    void EndResize();

    // ---- Fields, in order ----------------------------------------------------------------------------------
    GestureEvent<dfResizeGesture> ResizeGestureStart;
    GestureEvent<dfResizeGesture> ResizeGestureUpdate;
    GestureEvent<dfResizeGesture> ResizeGestureEnd;
    float lastDistance = 0.0f;
    float sizeDelta = 0.0f;
};

} // namespace GuiKit
