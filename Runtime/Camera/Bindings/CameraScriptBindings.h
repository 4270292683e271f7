#pragma once
// The camera module's script side: the "VelmoEngine.Camera::...",
// "VelmoEngine.Light::..." and "VelmoEngine.GeometryUtility::..." calls
// (ScriptApi/Rendering/CameraCalls.h, LightCalls.h, GeometryUtilityCalls.h).
// Main thread.

// The module's start hook (the program puts it in the module table):
// registers the calls. After the scripting runtime has started; a second
// call changes nothing.
void RegisterCameraScriptBindings();
