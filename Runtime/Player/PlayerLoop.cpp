#include "Runtime/Player/PlayerLoop.h"

namespace
{
PlayerLoopTimings g_Timings = {};
bool g_Running = false;
bool g_FramePending = false;
bool g_PresentedOnce = false;
SInt32 g_FrameCounter = 0;
} // namespace

void PlayerLoop() {}
void RenderFrame() {}
void PlayerLoopPresentFrame() {}
void PlayerLoopPresentIfNeeded(bool) {}
PlayerLoopTimings& GetPlayerLoopTimings() { return g_Timings; }
void UpdateCursorInsideWindow() {}
bool IsPlayerLoopRunning() { return g_Running; }
bool IsPlayerFramePending() { return g_FramePending; }
bool HasPlayerPresentedOnce() { return g_PresentedOnce; }
SInt32 GetPlayerFrameCounter() { return g_FrameCounter; }
