#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Player/PlayerShell.h"

namespace
{
int s_PauseState = kPlayerRunning;
int s_TargetFrameRate = -1;
}

void InitializeMainThreadRuntime() { RuntimeInitialize(); }
void ShutdownMainThreadRuntime() { RuntimeCleanup(); }

bool PlayerInitEngineNoGraphics(const EngineString&, const EngineString&) { return false; }
bool PlayerInitEngineGraphics() { return false; }
void LoadFirstLevel() {}
bool InitializeEngineNoGraphics() { return true; }
bool InitializeEngineGraphics() { return true; }

void SetPlayerPause(int state) { s_PauseState = state; }
int GetPlayerPause() { return s_PauseState; }
bool GetRunInBackground() { return false; }
void SetRunInBackground(bool) {}

bool PlayerPrepareQuit(bool) { return true; }
bool PlayerCleanup(bool, bool) { return true; }
void CleanupEngine() {}
void CleanupAllObjects() {}

int GetTargetFrameRate() { return s_TargetFrameRate; }
void SetTargetFrameRate(int framesPerSecond)
{
    s_TargetFrameRate = framesPerSecond;
    GetPlayerShell().OnTargetFrameRateChanged(framesPerSecond);
}

int GetRuntimePlatform() { return 8; }
int GetDeviceType() { return 1; }

bool DecodeUTF8ToUTF16(const char*, size_t, UInt16*, size_t& outputCount)
{
    outputCount = 0;
    return false;
}
