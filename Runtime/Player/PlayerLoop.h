#pragma once
// One frame of the engine: time, the fixed-step simulation, the script
// phases with their delayed calls, every module's per-frame work in a fixed
// order, rendering, presentation and the end-of-frame clean-up. The shell
// calls PlayerLoop once per display tick on the main thread while the player
// runs. IssuePluginRenderEvent is the graphics device's (GfxDevice.h).
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Scene/PlayerFrameCounter.h" // the counter lives below the player

// Per-frame sums of platform absolute-time ticks, zeroed whenever a frame is
// presented: the device's present reads them first, so each report carries
// the render time of the frame before.
struct PlayerLoopTimings
{
    UInt64 fixedBehaviourTime;  // FixedUpdate scripts
    UInt64 physicsTime;         // the physics hooks of the fixed steps
    UInt64 behaviourTime;       // Update and LateUpdate scripts
    UInt64 delayedCallTime;     // every delayed-call pass
    UInt64 skinningTime;
    UInt64 animationTime;       // animator and animation hooks
    UInt64 renderTime;          // RenderFrame to after the present
    SInt32 fixedStepCount;      // fixed steps of the frame
};

void PlayerLoop();
// The render step; PlayerLoop's only.
void RenderFrame();
// Presents, clears the frame-pending flag, zeroes the timings.
void PlayerLoopPresentFrame();
// Presents now when asked to, or when nothing was presented since the last
// screen change; otherwise the frame stays pending for the next loop.
void PlayerLoopPresentIfNeeded(bool presentsAtEndOfFrame);
PlayerLoopTimings& GetPlayerLoopTimings();
// The screen manager's cursor-inside-window flag from the mouse position.
void UpdateCursorInsideWindow();

// The loop's flags between frames.
bool IsPlayerLoopRunning();
bool IsPlayerFramePending();
bool HasPlayerPresentedOnce();
