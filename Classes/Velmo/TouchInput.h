#pragma once
// The touch table: one slot per finger (16, slot index = finger id). The main
// game view hands every touch event to ProcessTouches; once per frame, before
// the player loop, EndInputFrame settles the slots (unmoved fingers become
// Stationary, ends held back from the frame of their Began are released),
// advances the input frame number and pushes the slots reported for the new
// frame into the input manager, where scripts and the mouse emulation read
// them. Main thread only; no lock.
#include <cstddef>
#include <span>
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace apple
{
class Touch;
class View;
}

constexpr int kMaxTouchCount = 16;

// One touch event of the main view: the event's touches and every touch the
// event knows (for the stale-touch check).
void ProcessTouches(std::span<apple::Touch* const> touches, std::span<apple::Touch* const> allTouches);
// Once per frame (skipped while the player is paused): settles the slots,
// advances the frame number, gives the input manager (when there is one) the
// frame's touches: the slots stamped in the previous frame number that hold a
// touch, in slot order; then emulates the mouse and polls the game
// controllers.
void EndInputFrame();

// Slots holding a touch that has neither ended nor been cancelled.
int GetActiveTouchCount();
// The largest tap count among those slots; 0 when there are none.
int GetMaxActiveTapCount();
// The current input frame number (1 after InitTouchInput).
UInt32 GetInputFrameNumber();

// Mode 0: the view's touches are ignored; mode 1: they are measured in the
// main view; any other mode: neither. Views are compared by identity.
void SetTouchViewMode(const apple::View* view, int mode);
void RemoveTouchView(const apple::View* view);
// The main game view (the reference view of mode-1 views); null: none yet.
void SetTouchMainView(apple::View* view);

// Engine start: frame number 1, every slot free and cancelled, the input
// manager's touches emptied, the acceleration queue cleared.
void InitTouchInput();
// Engine shutdown: the same slot and touch reset and queue clearing (the
// frame number stays), and the orientation notifications stop.
void ShutdownTouchInput();

// A point of the view (points, origin top left) in screen pixels (origin
// bottom left), with the screen manager's size.
Vector2f ViewPointToScreenPixels(Vector2f point, const apple::View& view);
// Ends the device's orientation notifications when it generates them.
void StopOrientationNotifications();
