/*
 * Recognises a tap by elimination: a press makes it Possible, and too long a move, a late release
 * or a multi-touch message makes it Failed. Only a release that still finds it Possible is
 * announced.
 */
#include "GuiKit/Input/Gestures/dfTapGesture.h"

#include "GuiKit/KitTexts.h"

namespace GuiKit {

void dfTapGesture::OnMouseDown(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    if (args)
        Arm(args->Position, dfGestureState::Possible);
}

void dfTapGesture::OnMouseMove(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    if (!args || (state != dfGestureState::Possible && state != dfGestureState::Began))
        return;
    currentPosition = args->Position;
    // Failed sticks: moving back within range does not revive the tap. Exactly maxDistance still
    // passes.
    if (Vector2::Distance(startPosition, args->Position) > maxDistance)
        state = dfGestureState::Failed;
}

void dfTapGesture::OnMouseUp(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    if (state != dfGestureState::Possible || !args)
    {
        // Also clears a Failed press, without an announcement.
        state = dfGestureState::None;
        return;
    }
    // With a timeout of 0.25, a release after 0.25 passes and one after 0.3 fails.
    if (Now() - startTime > timeout)
    {
        state = dfGestureState::Failed;
        return;
    }
    currentPosition = args->Position;
    state = dfGestureState::Ended;
    Announce(TapGesture, KitTexts::kOnTapGesture);
}

void dfTapGesture::OnMultiTouch(managed::Ref<dfControl>, managed::Ref<dfTouchEventArgs>)
{
    state = dfGestureState::Failed;
}

} // namespace GuiKit
