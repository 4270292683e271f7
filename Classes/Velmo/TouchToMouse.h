#pragma once
// The mouse of a device without one: once per frame (the end of the input
// frame) the fingers become mouse buttons (one finger button 0, two add
// button 1, three add button 2), their average position the mouse position,
// and the changes mouse events in the player's input event queue for the
// immediate-mode GUI. Main thread only.

struct InputEvent;

// The frame's emulation: button key states (when the input manager's
// simulate-mouse-with-touches option is on), mouse position and delta, events.
void EmulateMouseFromTouches();
// The move or drag event (when the mouse moved), then the changes of buttons
// 0 and 1.
void PostTouchMouseEvents(const bool pressed[3]);
// A down or up event of the button; a release is followed by a second up far
// off screen, so no GUI control stays under a lifted finger.
void PostTouchMouseButton(int button, bool pressed);
// A fresh event at the input manager's mouse position (GUI y: screen height
// minus y) with its delta, pressure 1 and the largest tap count of the active
// touches (at least 1) as click count.
void MakeTouchMouseEvent(InputEvent& event);

// Forgets what was remembered from the previous frame (tests; process start).
void ResetTouchMouseEmulation();
