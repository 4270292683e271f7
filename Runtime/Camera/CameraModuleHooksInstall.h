#pragma once
// The camera module's place in the player: installs its CameraModuleHooks
// (the frame's camera loop, the renderers' visibility ageing, the one-frame
// renderers' end of frame, the window rectangle and detaching cameras from a
// display's surfaces) over the camera manager and the renderer scene.
// The program installs it (or forwards its own object's members to it), on
// the main thread at start-up; later calls do nothing.
void InstallCameraModuleHooks();

class CameraModuleHooks;
// The module's object (what InstallCameraModuleHooks installs; forwarders use it).
CameraModuleHooks& GetCameraModuleHooksObject();
