#pragma once
// The player's and the shell's calls into the camera module (Runtime/Camera),
// which installs them: cameras, renderers, LOD groups and lightmaps. Every
// default does nothing (false, 0), the answer of a player without cameras.
// Installed at start-up on the main thread (hook interfaces, README.md).

class Object;

class CameraModuleHooks
{
public:
    // Off-screen cameras, then on-screen cameras in depth order.
    virtual void RenderCameras() {}
    // Start of frame: became-invisible notifications, visibility ageing.
    virtual void UpdateRendererVisibility() {}
    // Renderers queued for a scene update refresh their culling entries.
    virtual void UpdateRendererSceneCulling() {}
    virtual void SkinAllSkinnedMeshes() {}
    virtual void ClearOneFrameRenderers() {}
    // The camera manager's window rectangle (pixels), read and set by the
    // shell's surfaces.
    virtual void GetCameraWindowRect(int& x, int& y, int& width, int& height) { x = y = width = height = 0; }
    virtual void SetCameraWindowRect(int x, int y, int width, int height) {}
    // Cameras whose target colour or depth surface is one of these (the
    // device's render surface records) render into the back buffer again.
    virtual void DetachCamerasFromSurfaces(const void* colorSurface, const void* depthSurface) {}
    // The LOD group manager's values, when it exists.
    virtual void SetLODBias(float bias) {}
    virtual void SetMaximumLODLevel(int level) {}
    // An additive load's lightmaps go behind the current ones (LightmapHooks):
    // adds offset to the renderer's lightmap index when it names a real
    // lightmap. Any renderer.
    virtual void OffsetRendererLightmapIndex(Object& renderer, int offset) {}

protected:
    CameraModuleHooks() = default;
    ~CameraModuleHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetCameraModuleHooks(CameraModuleHooks* hooks);
CameraModuleHooks& GetCameraModuleHooks();
