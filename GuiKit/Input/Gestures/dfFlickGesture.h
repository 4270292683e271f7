#pragma once
// A quick swipe: at least MinimumDistance pixels within Timeout seconds of the press, or of the last rest.

#include "GuiKit/Input/Gestures/dfGestureComponent.h"

namespace GuiKit {

class dfFlickGesture : public dfGestureComponent
{
    VELMO_SCRIPT("", dfFlickGesture, dfGestureComponent)
    VELMO_FIELDS(managed::kFieldNotSerialized, FlickGesture)
    VELMO_FIELDS(managed::kFieldSerializeField, timeout, minDistance, lastMoveTime, deltaTime)
    VELMO_EVENTS(FlickGesture)
    VELMO_PROPERTIES(Timeout, MinimumDistance, DeltaTime)
    VELMO_METHODS(OnMouseDown, OnMouseHover, OnMouseMove, OnMouseUp, OnMultiTouch, OnMultiTouchEnd, OnMouseLeave)

    using Handler = dfGestureEventHandler<dfFlickGesture>;
    void add_FlickGesture(managed::Ref<Handler> handler) { FlickGesture.Add(handler); }
    void remove_FlickGesture(managed::Ref<Handler> handler) { FlickGesture.Remove(handler); }
    float get_Timeout() const { return timeout; }
    void set_Timeout(float value) { timeout = value; }
    float get_MinimumDistance() const { return minDistance; }
    void set_MinimumDistance(float value) { minDistance = value; }
    float get_DeltaTime() const { return deltaTime; }
    void set_DeltaTime(float value) { deltaTime = value; }

    void OnMouseDown(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    // A pointer at rest for Timeout restarts the measurement where it rests.
    void OnMouseHover(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    void OnMouseMove(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    void OnMouseUp(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    // A second finger, its lifting, or the pointer leaving drops the flick (they take no arguments).
    void OnMultiTouch() { state = dfGestureState::None; }
    void OnMultiTouchEnd() { state = dfGestureState::None; }
    void OnMouseLeave() { state = dfGestureState::None; }

    // ---- Fields, in order ----------------------------------------------------------------------------------
    GestureEvent<dfFlickGesture> FlickGesture;
    float timeout = 0.25f;
    float minDistance = 25.0f;
    // Real time of the last movement.
    float lastMoveTime = 0.0f;
    float deltaTime = 0.0f;
};

} // namespace GuiKit
