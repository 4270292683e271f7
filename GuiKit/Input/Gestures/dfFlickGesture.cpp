/*
 * Judges a flick at the release. The press arms it, the first move turns Possible into Began, and
 * the release compares elapsed time and distance with the limits, ending in Ended with an event or
 * Failed without one.
 */
#include "GuiKit/Input/Gestures/dfFlickGesture.h"

#include "GuiKit/KitTexts.h"

namespace GuiKit {

void dfFlickGesture::OnMouseDown(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    if (!args)
        return;
    Arm(args->Position, dfGestureState::Possible);
    // Without this, the rest test in OnMouseHover would measure from an earlier gesture's
    // movement.
    lastMoveTime = startTime;
}

void dfFlickGesture::OnMouseHover(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    if (!args || state != dfGestureState::Possible || Now() - lastMoveTime < timeout)
        return;
    currentPosition = startPosition = args->Position;
    startTime = Now();
}

void dfFlickGesture::OnMouseMove(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    lastMoveTime = Now();
    if (!args || (state != dfGestureState::Possible && state != dfGestureState::Began))
        return;
    state = dfGestureState::Began;
    currentPosition = args->Position;
}

void dfFlickGesture::OnMouseUp(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    if (!args || state != dfGestureState::Began)
        return;
    currentPosition = args->Position;
    const float now = Now();
    // With the defaults, 40 pixels in 0.2 s passes; 40 pixels in 0.3 s or 10 pixels in 0.2 s
    // fails.
    if (now - startTime > timeout || Vector2::Distance(currentPosition, startPosition) < minDistance)
    {
        state = dfGestureState::Failed;
        return;
    }
    state = dfGestureState::Ended;
    // Set before the announcement so handlers can read the flick's duration.
    deltaTime = now - startTime;
    Announce(FlickGesture, KitTexts::kOnFlickGesture);
}

} // namespace GuiKit
