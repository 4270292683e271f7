#pragma once
// The build's registration lists: the compiled-in managed images and the kept
// internal calls (the bridge's, the player's and the shell families'). The
// module classes come from the build's module list (ModuleRegistry.h).

// Clears the gyroscope flag, puts the runtime into compiled-only execution
// with direct native entries, and names the compiled-in images (the engine
// API and the demo's scripts) in managedFolder, creating it. False when the
// folder cannot be written.
bool RegisterScriptModules(const char* managedFolder);
// Every kept internal-call family, in a fixed order.
void RegisterKeptInternalCalls();
