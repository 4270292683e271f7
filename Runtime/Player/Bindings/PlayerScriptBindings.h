#pragma once
// The player's script-callable engine methods: "VelmoEngine.Application::..."
// (quitting, levels, paths, platform and version, frame rate, run in
// background, language, reachability, URLs, user authorization). The kept
// internal-call list calls RegisterPlayerScriptBindings once, after the
// bridge's own RegisterScriptBindings (tests call it too); calling it again
// re-registers the same functions. The log callback's
// "Application::SetLogCallbackDefined" and the "AsyncOperation::..." rows are
// the bridge's (LogBindings.cpp, ResourceBindings.cpp), not registered here.
void RegisterPlayerScriptBindings();

// The engine's version text and the platform code the player answers.
inline constexpr const char* kPlayerVelmoVersion = "4.5.4p2";
inline constexpr int kPlayerRuntimePlatform = 8;
