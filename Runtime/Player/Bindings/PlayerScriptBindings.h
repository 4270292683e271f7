#pragma once
// The player's script-callable engine methods: "VelmoEngine.Application::..."
// (quitting, levels, paths, platform and version, frame rate, run in
// background, language, reachability, URLs, user authorization) and
// "VelmoEngine.AssetBundle::..." (main asset, unload). The kept
// internal-call list calls RegisterPlayerScriptBindings once, after the
// bridge's own RegisterScriptBindings (tests call it too); calling it again
// re-registers the same functions. The log callback's
// "Application::SetLogCallbackDefined" and the "AsyncOperation::..." rows are
// the bridge's (LogBindings.cpp, ResourceBindings.cpp), not registered here.
#include "Runtime/Core/Containers/EngineString.h"

void RegisterPlayerScriptBindings();


// A screenshot the scripts asked for: the file in the documents folder and
// the super-size factor, 0..16.
struct ScreenshotRequest
{
    EngineString path;
    int superSize = 0;
};
// Hands over the last request (a later one replaces an earlier one) and
// forgets it; false when there is none. The screenshot step takes it after
// the frame has been rendered.
bool TakeQueuedScreenshot(ScreenshotRequest& request);
