/*
 * Recognises a double tap from presses alone: one press arms the gesture, and the next either
 * completes it or arms it afresh.
 */
#include "GuiKit/Input/Gestures/dfDoubleTapGesture.h"

#include "GuiKit/KitTexts.h"

namespace GuiKit {

void dfDoubleTapGesture::OnMouseDown(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    if (!args)
        return;
    // With the defaults, a press 0.4 s later and 20 pixels away completes the pair; one after 0.6
    // s does not.
    if (state == dfGestureState::Possible && Now() - startTime <= timeout &&
        Vector2::Distance(args->Position, startPosition) <= maxDistance)
    {
        startPosition = currentPosition = args->Position;
        state = dfGestureState::Began;
        Announce(DoubleTapGesture, KitTexts::kOnDoubleTapGesture);
        // Runs after the handlers, which thus see Began; Ended makes a third press start a new
        // pair.
        EndGesture();
        return;
    }
    Arm(args->Position, dfGestureState::Possible);
}

void dfDoubleTapGesture::EndGesture()
{
    if (state == dfGestureState::Began || state == dfGestureState::Active)
        state = dfGestureState::Ended;
    else if (state == dfGestureState::Possible)
        state = dfGestureState::Cancelled;
    else
        state = dfGestureState::None;
}

} // namespace GuiKit
