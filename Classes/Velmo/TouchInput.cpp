/*
 * Tracks fingers in a fixed slot table and turns the platform's touch events into per-frame
 * touches for the input manager. ProcessTouches may run several times in a frame, folding each
 * event into its slot; EndInputFrame then settles the slots, advances the frame number and pushes
 * the result before the mouse emulation reads it. The frame stamp in each slot ties this together:
 * comparing it with the frame number tells whether a slot was already updated, is due for
 * reporting or can be freed.
 */
#include "Classes/Velmo/TouchInput.h"

#include <algorithm>
#include <atomic>
#include <set>
#include "Classes/Velmo/GameControllers.h"
#include "Classes/Velmo/MotionSensors.h"
#include "Classes/Velmo/TouchToMouse.h"
#include "Platform/Apple/Device.h"
#include "Platform/Apple/Touch.h"
#include "Platform/Apple/View.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/ScreenManager.h"

namespace
{
struct TouchSlot
{
    Touch touch; // what the input manager is given
    // The touch object is compared by address to recognise a finger across events; null marks a
    // free slot.
    apple::Touch* handle = nullptr;
    // Number of the input frame that last updated the slot. Below the current number means nothing
    // has reached it yet in this frame.
    UInt32 frameStamp = 0;
    float timestamp = 0.0f;
    // An end phase held back while Began is still to be reported; 0 when nothing waits.
    SInt32 pendingPhase = 0;
};

TouchSlot s_TouchSlots[kMaxTouchCount];
// Atomic: the accelerometer's sensor thread reads it to stamp its samples.
std::atomic<UInt32> s_InputFrameNumber{1};
std::set<const apple::View*> s_IgnoredTouchViews;
std::set<const apple::View*> s_MainViewTouchViews;
apple::View* s_TouchMainView = nullptr;

bool IsTouchEndPhase(SInt32 phase)
{
    return phase == kTouchEnded || phase == kTouchCancelled;
}

bool IsTouchSlotReported(const TouchSlot& slot)
{
    // Runs after the frame number has advanced, so the frame just finished is the current number
    // minus one. A free slot is left out even if its stamp matches.
    return slot.handle != nullptr && slot.frameStamp == s_InputFrameNumber - 1;
}

TouchSlot* FindTouchSlot(apple::Touch* touch)
{
    // A slot whose touch ended in this frame, or whose end is held back, does not match. If the
    // same touch object turns up again it takes another slot, and the finished touch is still
    // reported.
    for (TouchSlot& slot : s_TouchSlots)
        if (slot.handle == touch && !IsTouchEndPhase(slot.pendingPhase) &&
            (slot.frameStamp < s_InputFrameNumber || !IsTouchEndPhase(slot.touch.phase)))
            return &slot;
    for (TouchSlot& slot : s_TouchSlots)
        if (slot.handle == nullptr)
        {
            slot.handle = touch;
            return &slot;
        }
    return nullptr;
}

void ResetTouchSlot(TouchSlot& slot, SInt32 phase)
{
    slot.touch.positionDelta = Vector2f();
    slot.touch.timeDelta = 0.0f;
    slot.touch.tapCount = 0;
    slot.touch.phase = phase;
    slot.pendingPhase = 0;
}

void ApplyTouchPhase(TouchSlot& slot, const apple::Touch& touch)
{
    // The first event of a frame restarts the deltas; later ones in that frame add to them and may
    // change the phase only as allowed below. A Moved never replaces a Began, so scripts do not
    // miss the start of a touch.
    const SInt32 phase = touch.phase;
    if (phase == kTouchBegan)
    {
        // Set before folding so that the time delta counts from this Began, not from the slot's
        // previous touch.
        slot.timestamp = static_cast<float>(touch.timestamp);
        ResetTouchSlot(slot, phase);
    }
    else if (slot.frameStamp < s_InputFrameNumber)
        ResetTouchSlot(slot, phase);
    else if (IsTouchEndPhase(phase))
    {
        // A Began is still reported this frame; its end waits for the next.
        if (slot.touch.phase == kTouchBegan)
            slot.pendingPhase = phase;
        else
            slot.touch.phase = phase;
    }
    else if (phase == kTouchMoved && slot.touch.phase == kTouchStationary)
        slot.touch.phase = kTouchMoved;
}

apple::Point TouchPointInView(const apple::Touch& touch, apple::Point point, const apple::View* reference)
{
    return touch.view != nullptr && reference != touch.view ? touch.view->ConvertPoint(point, reference) : point;
}

void FoldTouchIntoSlot(TouchSlot& slot, const apple::Touch& touch)
{
    // A touch is measured in its own view unless that view is registered for the main view and a
    // main view is set. Both locations must use the same reference, or their difference would not
    // be a movement.
    const apple::View* reference = touch.view;
    if (s_TouchMainView != nullptr && s_MainViewTouchViews.count(touch.view) != 0)
        reference = s_TouchMainView;
    const apple::Point location = TouchPointInView(touch, touch.location, reference);
    const apple::Point previous = TouchPointInView(touch, touch.previousLocation, reference);
    const Vector2f rawPosition(location.x, location.y);
    const Vector2f position = reference != nullptr ? ViewPointToScreenPixels(rawPosition, *reference) : rawPosition;
    // Without a view there is nothing to scale by: the raw point serves as the position and the
    // event adds no movement.
    const Vector2f previousPosition =
        reference != nullptr ? ViewPointToScreenPixels(Vector2f(previous.x, previous.y), *reference) : position;
    slot.touch.position = position;
    slot.touch.rawPosition = rawPosition;
    // Sums all events of the frame: moves of 3 and 4 pixels to the right are reported as one delta
    // of 7.
    slot.touch.positionDelta += position - previousPosition;
    slot.touch.tapCount = touch.tapCount;
    slot.touch.timeDelta += static_cast<float>(std::max(0.0, touch.timestamp - static_cast<double>(slot.timestamp)));
    slot.frameStamp = s_InputFrameNumber;
    slot.timestamp = static_cast<float>(std::max(0.0, touch.timestamp));
}

// The reported slots become the input manager's touches of the frame.
void PushReportedTouches()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    Touch reported[kMaxTouchCount];
    size_t count = 0;
    for (const TouchSlot& slot : s_TouchSlots)
        if (IsTouchSlotReported(slot))
            reported[count++] = slot.touch;
    input->SetTouches(std::span<const Touch>(reported, count));
}

void ResetTouchSlots()
{
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& slot = s_TouchSlots[i];
        // ResetTouchSlot leaves the finger id alone, so the value set here stays with the slot
        // through all its touches.
        slot.touch.fingerId = i;
        slot.handle = nullptr;
        slot.frameStamp = 0;
        slot.touch.phase = kTouchCancelled;
        slot.pendingPhase = 0;
    }
    // All handles are null by now, so this hands over an empty list and clears what the input
    // manager held.
    PushReportedTouches();
}
}

void ProcessTouches(std::span<apple::Touch* const> touches, std::span<apple::Touch* const> allTouches)
{
    // An end reached in the current frame is kept until it has been reported; one from an earlier
    // frame gives its slot back before new touches look for room.
    for (TouchSlot& slot : s_TouchSlots)
        if (slot.frameStamp < s_InputFrameNumber && slot.handle != nullptr && IsTouchEndPhase(slot.touch.phase))
            slot.handle = nullptr;

    for (apple::Touch* touch : touches)
    {
        if (touch == nullptr || s_IgnoredTouchViews.count(touch->view) != 0)
            continue;
        TouchSlot* slot = FindTouchSlot(touch);
        if (slot == nullptr)
            continue; // every finger slot is taken
        ApplyTouchPhase(*slot, *touch);
        FoldTouchIntoSlot(*slot, *touch);
    }

    for (TouchSlot& slot : s_TouchSlots)
    {
        // A held-back end is skipped as well: its touch may rightly be gone from the event while
        // the slot still waits to report it.
        if (slot.handle == nullptr || IsTouchEndPhase(slot.touch.phase) || IsTouchEndPhase(slot.pendingPhase))
            continue;
        if (std::find(allTouches.begin(), allTouches.end(), slot.handle) != allTouches.end())
            continue;
        // The frame stamp stays: scripts see the cancel only when the slot
        // was already updated in this frame.
        slot.touch.phase = kTouchCancelled;
        ReportMessage("Stale touch detected!", 0, "", 0, kLogModeError, nullptr, 0);
    }
}

void EndInputFrame()
{
    const UInt32 frame = s_InputFrameNumber;
    for (TouchSlot& slot : s_TouchSlots)
    {
        // Releases held-back ends. Say a tap begins and ends in frame 7: its stamp is 7, so this
        // pass skips it and Began is reported. In frame 8 the stamp is older, so the end becomes
        // the phase, is stamped 8 and is reported then.
        if (slot.frameStamp >= frame || slot.handle == nullptr || IsTouchEndPhase(slot.touch.phase) ||
            !IsTouchEndPhase(slot.pendingPhase))
            continue;
        slot.touch.phase = slot.pendingPhase;
        slot.pendingPhase = 0;
        slot.touch.positionDelta = Vector2f();
        slot.frameStamp = frame;
    }
    for (TouchSlot& slot : s_TouchSlots)
    {
        // Must follow the loop above. Run first, it would stamp a slot with a waiting end as
        // Stationary, the other loop would skip it, and the end would never be released.
        if (slot.frameStamp >= frame || slot.handle == nullptr || IsTouchEndPhase(slot.touch.phase))
            continue;
        slot.touch.phase = kTouchStationary;
        slot.touch.positionDelta = Vector2f();
        slot.frameStamp = frame;
    }
    // The push selects slots by the previous number, so the advance comes first; the mouse
    // emulation in turn needs the pushed touches.
    s_InputFrameNumber = frame + 1;
    PushReportedTouches();
    EmulateMouseFromTouches();
    PollGameControllers();
}

int GetActiveTouchCount()
{
    int count = 0;
    // The waiting phase is not looked at, so a quick tap counts as active for the frame that
    // reports its Began.
    for (const TouchSlot& slot : s_TouchSlots)
        count += slot.handle != nullptr && !IsTouchEndPhase(slot.touch.phase) ? 1 : 0;
    return count;
}

int GetMaxActiveTapCount()
{
    int taps = 0;
    for (const TouchSlot& slot : s_TouchSlots)
        if (slot.handle != nullptr && !IsTouchEndPhase(slot.touch.phase))
            taps = std::max(taps, static_cast<int>(slot.touch.tapCount));
    return taps;
}

UInt32 GetInputFrameNumber()
{
    return s_InputFrameNumber;
}

void SetTouchViewMode(const apple::View* view, int mode)
{
    // Removing first keeps a view in at most one set, and makes any mode other than 0 or 1 a plain
    // removal.
    RemoveTouchView(view);
    if (mode == 0)
        s_IgnoredTouchViews.insert(view);
    else if (mode == 1)
        s_MainViewTouchViews.insert(view);
}

void RemoveTouchView(const apple::View* view)
{
    // The sets hold bare addresses. A view should be removed before it is destroyed, or a new view
    // at the same address would inherit its mode.
    s_IgnoredTouchViews.erase(view);
    s_MainViewTouchViews.erase(view);
}

void SetTouchMainView(apple::View* view)
{
    // Not owned, and used when touches are folded, so it must be replaced or set to null before
    // the view goes away.
    s_TouchMainView = view;
}

void InitTouchInput()
{
    // Goes together with the zeroed slot stamps: old, higher stamps would make slots look already
    // updated.
    s_InputFrameNumber = 1;
    ResetTouchSlots();
    ClearAccelerationEvents();
}

void ShutdownTouchInput()
{
    ResetTouchSlots();
    ClearAccelerationEvents();
    StopOrientationNotifications();
}

Vector2f ViewPointToScreenPixels(Vector2f point, const apple::View& view)
{
    const ScreenManager& screen = GetScreenManager();
    const apple::Size bounds = view.GetBounds().size;
    if (bounds.width <= 0.0f || bounds.height <= 0.0f)
        return Vector2f();
    // In a 320 x 480 view on a 640 x 960 screen, the point (80, 120) gives x = 0.25 * 640 = 160
    // and y = 0.75 * 960 = 720, counted from the bottom.
    return Vector2f(point.x / bounds.width * screen.GetWidth(), (1.0f - point.y / bounds.height) * screen.GetHeight());
}

void StopOrientationNotifications()
{
    apple::Device& device = apple::Device::Current();
    if (device.IsGeneratingOrientationNotifications())
        device.EndGeneratingOrientationNotifications();
}
