#pragma once
// The player's and the shell's calls into the camera module (Runtime/Camera),
// which installs them: cameras and their one-frame renderers (the renderers'
// own calls are MeshModuleHooks). Every default does nothing (false, 0), the
// answer of a player without cameras.
// Installed at start-up on the main thread (hook interfaces, README.md).

class CameraModuleHooks
{
public:
    // Off-screen cameras, then on-screen cameras in depth order.
    virtual void RenderCameras() {}
    // Start of frame: became-invisible notifications, visibility ageing.
    virtual void UpdateRendererVisibility() {}
    virtual void ClearOneFrameRenderers() {}
    // The camera manager's window rectangle (pixels), read and set by the
    // shell's surfaces.
    virtual void GetCameraWindowRect(int& x, int& y, int& width, int& height) { x = y = width = height = 0; }
    virtual void SetCameraWindowRect(int x, int y, int width, int height) {}
    // Cameras whose target colour or depth surface is one of these (the
    // device's render surface records) render into the back buffer again.
    virtual void DetachCamerasFromSurfaces(const void* colorSurface, const void* depthSurface) {}

protected:
    CameraModuleHooks() = default;
    ~CameraModuleHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetCameraModuleHooks(CameraModuleHooks* hooks);
CameraModuleHooks& GetCameraModuleHooks();
