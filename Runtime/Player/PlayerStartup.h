#pragma once
// The engine's side of the application life cycle: the two-step start from
// the data folder, the first level, the pause state, the quit path and the
// shutdown, the target frame rate and the platform constants. Main thread.
#include <cstddef>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// Pause states.
enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    kPlayerPausedInBackground = 2,
};

// Process set-up and exit (the runtime's initialise and clean-up passes). A
// second call of either does nothing.
void InitializeMainThreadRuntime();
void ShutdownMainThreadRuntime();

// Starts the object system from dataFolder: "mainData" must exist; the
// built-in resources are found under bundleFolder. Loads the five early
// global managers. False (with a console line) stops the start.
bool PlayerInitEngineNoGraphics(const EngineString& dataFolder, const EngineString& bundleFolder);
// Once the graphics device exists: engine graphics, the remaining global
// managers. False (with a console line) stops the start.
bool PlayerInitEngineGraphics();
// Loads level 0 from "mainData" through the preload thread and waits for it.
void LoadFirstLevel();

// The engine-core halves of the two start functions; both answer true.
bool InitializeEngineNoGraphics();
bool InitializeEngineGraphics();

void SetPlayerPause(int state);
int GetPlayerPause();

// False until the player settings exist, then their "runInBackground".
bool GetRunInBackground();
// Setting true also resumes the player.
void SetRunInBackground(bool runInBackground);

// Asks the scripts ("OnApplicationQuit"); false when they cancelled and
// forceQuit is false. Stops the preload thread.
bool PlayerPrepareQuit(bool forceQuit);
// The whole quit: false when the scripts cancelled it (the player runs on).
bool PlayerCleanup(bool fullCleanup, bool forceQuit);
void CleanupEngine();
void CleanupAllObjects();

// -1 is the platform default.
int GetTargetFrameRate();
void SetTargetFrameRate(int framesPerSecond);

// 8 (this player's platform) and 1 (handheld).
int GetRuntimePlatform();
int GetDeviceType();

