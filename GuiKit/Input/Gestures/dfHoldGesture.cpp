/*
 * Times a press in Update, since a still pointer need not send any event, and lets moves, the
 * release or a second finger end it. HoldGestureEnd follows only a hold that reached Began,
 * whether it ended or was cancelled.
 */
#include "GuiKit/Input/Gestures/dfHoldGesture.h"

#include "GuiKit/KitTexts.h"

namespace GuiKit {

float dfHoldGesture::get_HoldLength() const { return state == dfGestureState::Began ? Now() - startTime : 0.0f; }

void dfHoldGesture::Update()
{
    if (state == dfGestureState::Possible && Now() - startTime >= minTime)
    {
        // Leaving Possible first keeps later frames from announcing the start again.
        state = dfGestureState::Began;
        Announce(HoldGestureStart, KitTexts::kOnHoldGestureStart);
    }
}

void dfHoldGesture::OnMouseDown(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    if (args)
        Arm(args->Position, dfGestureState::Possible);
}

void dfHoldGesture::OnMouseMove(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    if (!args || (state != dfGestureState::Possible && state != dfGestureState::Began))
        return;
    currentPosition = args->Position;
    if (Vector2::Distance(startPosition, args->Position) <= maxDistance)
        return;
    // Before recognition no start was announced, so the press fails silently; a running hold needs
    // its end event, which Cancel sends.
    if (state == dfGestureState::Possible)
        state = dfGestureState::Failed;
    else
        Cancel();
}

void dfHoldGesture::OnMouseUp(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    if (state == dfGestureState::Began)
    {
        if (args)
            currentPosition = args->Position;
        state = dfGestureState::Ended;
        Announce(HoldGestureEnd, KitTexts::kOnHoldGestureEnd);
    }
    // Handlers above saw Ended; afterwards every release, even of a failed or cancelled press,
    // returns to None.
    state = dfGestureState::None;
}

void dfHoldGesture::OnMultiTouch(managed::Ref<dfControl>, managed::Ref<dfTouchEventArgs>)
{
    if (state == dfGestureState::Began)
        Cancel();
    else
        state = dfGestureState::Failed;
}

void dfHoldGesture::Cancel()
{
    // Set before the event, so a HoldGestureEnd handler can tell Cancelled from Ended.
    state = dfGestureState::Cancelled;
    Announce(HoldGestureEnd, KitTexts::kOnHoldGestureEnd);
}

} // namespace GuiKit
