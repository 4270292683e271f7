#pragma once
// The camera module's place in the player: installs its CameraModuleHooks
// (the frame's camera loop, the renderers' visibility ageing, the one-frame
// renderers' end of frame, the window rectangle and detaching cameras from a
// display's surfaces) over the camera manager and the renderer scene.
// Called once from the module's class declaration on the main thread; later
// calls do nothing.
void InstallCameraModuleHooks();

class CameraModuleHooks;
// The module's object (installed by InstallCameraModuleHooks; forwarders use it).
CameraModuleHooks& GetCameraModuleHooksObject();
