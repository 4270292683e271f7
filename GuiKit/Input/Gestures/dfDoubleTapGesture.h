#pragma once
// A second press within Timeout seconds and MaximumDistance pixels of the first, recognised at that press.

#include "GuiKit/Input/Gestures/dfGestureComponent.h"

namespace GuiKit {

class dfDoubleTapGesture : public dfGestureComponent
{
    VELMO_SCRIPT("", dfDoubleTapGesture, dfGestureComponent)
    VELMO_FIELDS(managed::kFieldNotSerialized, DoubleTapGesture)
    VELMO_FIELDS(managed::kFieldSerializeField, timeout, maxDistance)
    VELMO_EVENTS(DoubleTapGesture)
    VELMO_PROPERTIES(Timeout, MaximumDistance)
    VELMO_METHODS(OnMouseDown, EndGesture, OnMultiTouch, OnMultiTouchEnd, OnMouseLeave)

    using Handler = dfGestureEventHandler<dfDoubleTapGesture>;
    void add_DoubleTapGesture(managed::Ref<Handler> handler) { DoubleTapGesture.Add(handler); }
    void remove_DoubleTapGesture(managed::Ref<Handler> handler) { DoubleTapGesture.Remove(handler); }
    float get_Timeout() const { return timeout; }
    void set_Timeout(float value) { timeout = value; }
    float get_MaximumDistance() const { return maxDistance; }
    void set_MaximumDistance(float value) { maxDistance = value; }

    void OnMouseDown(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    // Began or Active: Ended; Possible: Cancelled; otherwise None.
    void EndGesture();
    // A second finger, its lifting, or the pointer leaving ends the gesture (they take no arguments).
    void OnMultiTouch() { EndGesture(); }
    void OnMultiTouchEnd() { EndGesture(); }
    void OnMouseLeave() { EndGesture(); }

    // ---- Fields, in order ----------------------------------------------------------------------------------
    GestureEvent<dfDoubleTapGesture> DoubleTapGesture;
    float timeout = 0.5f;
    float maxDistance = 35.0f;
};

} // namespace GuiKit
