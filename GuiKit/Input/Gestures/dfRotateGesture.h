#pragma once
// Two fingers turning about each other: a start once the turn reaches 10 degrees, an update per step (AngleDelta:
// that step's turn, counter-clockwise positive with y up) and an end when the fingers lift.

#include "GuiKit/Input/Gestures/dfGestureComponent.h"

namespace GuiKit {

class dfRotateGesture : public dfGestureComponent
{
    VELMO_SCRIPT("", dfRotateGesture, dfGestureComponent)
    VELMO_FIELDS(managed::kFieldNotSerialized, RotateGestureStart, RotateGestureUpdate, RotateGestureEnd)
    VELMO_FIELDS(managed::kFieldSerializeField, thresholdAngle, accumulatedDelta, angleDelta)
    VELMO_EVENTS(RotateGestureStart, RotateGestureUpdate, RotateGestureEnd)
    VELMO_PROPERTIES(AngleDelta)
    VELMO_METHODS(OnMultiTouch, OnMultiTouchEnd, GetAngleDelta, SignedAngle, IsRotating, EndRotate)

    using Handler = dfGestureEventHandler<dfRotateGesture>;
    using TouchList = dfTouchEventArgs::TouchList;
    void add_RotateGestureStart(managed::Ref<Handler> handler) { RotateGestureStart.Add(handler); }
    void remove_RotateGestureStart(managed::Ref<Handler> handler) { RotateGestureStart.Remove(handler); }
    void add_RotateGestureUpdate(managed::Ref<Handler> handler) { RotateGestureUpdate.Add(handler); }
    void remove_RotateGestureUpdate(managed::Ref<Handler> handler) { RotateGestureUpdate.Remove(handler); }
    void add_RotateGestureEnd(managed::Ref<Handler> handler) { RotateGestureEnd.Add(handler); }
    void remove_RotateGestureEnd(managed::Ref<Handler> handler) { RotateGestureEnd.Remove(handler); }
    float get_AngleDelta() const { return angleDelta; }
    void set_AngleDelta(float value) { angleDelta = value; }

    void OnMultiTouch(managed::Ref<dfControl> source, managed::Ref<dfTouchEventArgs> args);
    void OnMultiTouchEnd() { EndRotate(); }
    // The turn of the line between the first two fingers over this step, degrees; halved while one rests.
    static float GetAngleDelta(managed::Ref<TouchList> touches);
    static float SignedAngle(Vector2 a, Vector2 b);
    static bool IsRotating(managed::Ref<TouchList> touches);
    void EndRotate();

    // ---- Fields, in order ----------------------------------------------------------------------------------
    GestureEvent<dfRotateGesture> RotateGestureStart;
    GestureEvent<dfRotateGesture> RotateGestureUpdate;
    GestureEvent<dfRotateGesture> RotateGestureEnd;
    float thresholdAngle = 10.0f;
    float accumulatedDelta = 0.0f;
    float angleDelta = 0.0f;
};

} // namespace GuiKit
