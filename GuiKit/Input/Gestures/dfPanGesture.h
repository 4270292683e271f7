#pragma once
// Follows one pointer, or the centre of several fingers, once it has moved MinimumDistance pixels: a start, a move
// per step (Delta: that step's movement) and an end.

#include "GuiKit/Input/Gestures/dfGestureComponent.h"

namespace GuiKit {

class dfPanGesture : public dfGestureComponent
{
    VELMO_SCRIPT("", dfPanGesture, dfGestureComponent)
    VELMO_FIELDS(managed::kFieldNotSerialized, PanGestureStart, PanGestureMove, PanGestureEnd)
    VELMO_FIELDS(managed::kFieldSerializeField, minDistance, multiTouchMode, delta)
    VELMO_EVENTS(PanGestureStart, PanGestureMove, PanGestureEnd)
    VELMO_PROPERTIES(MinimumDistance, Delta)
    VELMO_METHODS(OnMouseDown, OnMouseMove, OnMouseUp, OnMultiTouch, OnMultiTouchEnd, EndPanning)

    using Handler = dfGestureEventHandler<dfPanGesture>;
    void add_PanGestureStart(managed::Ref<Handler> handler) { PanGestureStart.Add(handler); }
    void remove_PanGestureStart(managed::Ref<Handler> handler) { PanGestureStart.Remove(handler); }
    void add_PanGestureMove(managed::Ref<Handler> handler) { PanGestureMove.Add(handler); }
    void remove_PanGestureMove(managed::Ref<Handler> handler) { PanGestureMove.Remove(handler); }
    void add_PanGestureEnd(managed::Ref<Handler> handler) { PanGestureEnd.Add(handler); }
    void remove_PanGestureEnd(managed::Ref<Handler> handler) { PanGestureEnd.Remove(handler); }
    float get_MinimumDistance() const { return minDistance; }
    void set_MinimumDistance(float value) { minDistance = value; }
    Vector2 get_Delta() const { return delta; }
    void set_Delta(Vector2 value) { delta = value; }

    void OnMouseDown(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    void OnMouseMove(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    void OnMouseUp(managed::Ref<dfControl> source, managed::Ref<dfMouseEventArgs> args);
    // Several fingers: the pan follows their centre; the first such message ends a one-pointer pan.
    void OnMultiTouch(managed::Ref<dfControl> source, managed::Ref<dfTouchEventArgs> args);
    void OnMultiTouchEnd();
    // Began or Active: Ended with the end announced; Possible: Cancelled. Delta is (0, 0) afterwards.
    void EndPanning();

    // ---- Fields, in order ----------------------------------------------------------------------------------
    GestureEvent<dfPanGesture> PanGestureStart;
    GestureEvent<dfPanGesture> PanGestureMove;
    GestureEvent<dfPanGesture> PanGestureEnd;
    float minDistance = 25.0f;
    bool multiTouchMode = false;
    Vector2 delta;

private:
    // The pointer or centre at position: a Possible pan begins once far enough, a running one moves.
    void Follow(Vector2 position);
};

} // namespace GuiKit
