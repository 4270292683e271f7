/*
 * Declares a gesture with a single event, raised on release, since a tap has no start or running
 * phase to report. The mouse handlers share the inherited state: the press opens it, moves can
 * only fail it, and the release decides. Both limits can be changed at any time and are read when
 * a move or release is judged.
 */
#pragma once
// A press released within Timeout seconds and MaximumDistance pixels of where it began.

#include "GuiKit/Input/Gestures/dfGestureComponent.h"

namespace GuiKit {

class dfTapGesture : public dfGestureComponent
{
    VELMO_SCRIPT("", dfTapGesture, dfGestureComponent)
    VELMO_FIELDS(managed::kFieldNotSerialized, TapGesture)
    VELMO_FIELDS(managed::kFieldSerializeField, timeout, maxDistance)
    VELMO_EVENTS(TapGesture)
    VELMO_PROPERTIES(Timeout, MaximumDistance)
    VELMO_METHODS(OnMouseDown, OnMouseMove, OnMouseUp, OnMultiTouch)

    using Handler = dfGestureEventHandler<dfTapGesture>;
    void add_TapGesture(managed::Ref<Handler> handler) { TapGesture.Add(handler); }
    void remove_TapGesture(managed::Ref<Handler> handler) { TapGesture.Remove(handler); }
    float get_Timeout() const { return timeout; }
    // Stored unchecked; a negative value fails any release whose elapsed time is zero or more.
    void set_Timeout(float value) { timeout = value; }
    float get_MaximumDistance() const { return maxDistance; }
    // At 0, any move away from the start fails the tap.
    void set_MaximumDistance(float value) { maxDistance = value; }

    void OnMouseDown(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    void OnMouseMove(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    void OnMouseUp(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    // A second finger: no tap.
    void OnMultiTouch(managed::Ref<dfControl> source, managed::Ref<dfTouchEventArgs> args);

    // ---- Fields, in order ----------------------------------------------------------------------------------
    GestureEvent<dfTapGesture> TapGesture;
    float timeout = 0.25f;
    float maxDistance = 25.0f;
};

} // namespace GuiKit
