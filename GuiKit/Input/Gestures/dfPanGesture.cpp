/*
 * Tracks a drag by one pointer or by the centre of several touches, both fed through Follow.
 * Follow raises the start once the minimum distance is covered and a move for each later position,
 * while EndPanning closes the pan and raises the end only if it had started.
 */
#include "GuiKit/Input/Gestures/dfPanGesture.h"

#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/KitTexts.h"

namespace GuiKit {

void dfPanGesture::OnMouseDown(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    if (!args)
        return;
    Arm(args->Position, dfGestureState::Possible);
    delta = Vector2(0.0f, 0.0f);
}

void dfPanGesture::OnMouseMove(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    if (args)
        Follow(args->Position);
}

void dfPanGesture::OnMouseUp(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs>) { EndPanning(); }

void dfPanGesture::OnMultiTouch(managed::Ref<dfControl>, managed::Ref<dfTouchEventArgs> args)
{
    // No fingers listed: no centre to follow.
    if (!args || !args->Touches || args->Touches->GetCount() == 0)
        return;
    const Vector2 center = TouchCenter(*args->Touches);
    // The first multi-touch report closes any one-finger pan and measures afresh from the centre,
    // so the jump from finger to centre is not reported as movement.
    if (!multiTouchMode)
    {
        EndPanning();
        multiTouchMode = true;
        // State and start must be set after EndPanning, which overwrites both.
        state = dfGestureState::Possible;
        startPosition = center;
        return;
    }
    Follow(center);
}

void dfPanGesture::OnMultiTouchEnd()
{
    // This leaves the state outside Possible, Began and Active, so a finger still down pans again
    // only after a new press or multi-touch.
    EndPanning();
    multiTouchMode = false;
}

void dfPanGesture::Follow(Vector2 position)
{
    using namespace ControlMath;
    if (state == dfGestureState::Possible)
    {
        if (Vector2::Distance(startPosition, position) < minDistance)
            return;
        state = dfGestureState::Began;
        currentPosition = position;
        // The first delta covers the whole way from the press: from (100, 100) to (130, 100) it is
        // (30, 0), and a next position of (135, 100) gives (5, 0).
        delta = position - startPosition;
        Announce(PanGestureStart, KitTexts::kOnPanGestureStart);
    }
    else if (state == dfGestureState::Began || state == dfGestureState::Active)
    {
        state = dfGestureState::Active;
        // Must be taken before currentPosition is overwritten, or it would be zero.
        delta = position - currentPosition;
        currentPosition = position;
        Announce(PanGestureMove, KitTexts::kOnPanGestureMove);
    }
}

void dfPanGesture::EndPanning()
{
    // Delta and start are reset before the end event, so its handlers read a zero delta and no
    // longer find the press point; currentPosition keeps the last position.
    delta = Vector2(0.0f, 0.0f);
    startPosition = Vector2(-3.4028235e38f, -3.4028235e38f);
    if (state == dfGestureState::Began || state == dfGestureState::Active)
    {
        state = dfGestureState::Ended;
        Announce(PanGestureEnd, KitTexts::kOnPanGestureEnd);
    }
    else if (state == dfGestureState::Possible)
    {
        state = dfGestureState::Cancelled;
    }
}

} // namespace GuiKit
