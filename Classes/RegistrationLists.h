#pragma once
// The build's registration lists: the compiled-in managed images, the kept
// internal calls (the bridge's, the player's and the shell families') and the
// module classes the program links.

// Clears the gyroscope flag, puts the runtime into compiled-only execution
// with direct native entries, and names the compiled-in images (the engine
// API and the demo's scripts) in managedFolder, creating it. False when the
// folder cannot be written.
bool RegisterScriptModules(const char* managedFolder);
// Every kept internal-call family, in a fixed order.
void RegisterKeptInternalCalls();
// Declares the module classes above the player (PlayerShell::DeclareModuleClasses):
// each module of the build's list; the engine's own class list is Core's
// RegisterKeptNativeClasses.
void DeclareKeptModuleClasses();
