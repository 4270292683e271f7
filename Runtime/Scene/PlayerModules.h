#pragma once
// The player's calls into the rendering, GUI, particle, streaming and physics
// modules, which sit beside or above the scene runtime and may be absent: the
// per-frame steps of the player loop, the start-up and shutdown, level
// loading and the quality settings. Each module overrides its part; every
// default does nothing (false, 0), the answer of a player without that module.
// Installed at start-up on the main thread (hook interfaces, README.md).
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
struct InputEvent;
struct LoadProgress;

class PlayerModules
{
public:
    // --- Textures -------------------------------------------------------
    virtual void CreateTemporaryRenderTexturePool() {}
    virtual void DestroyTemporaryRenderTexturePool() {}
    // Temporary render textures unused for more than maxAgeInFrames frames
    // (15 each frame, 0 after a level load).
    virtual void ReleaseUnusedTemporaryRenderTextures(int maxAgeInFrames) {}
    virtual void ReleaseAllTemporaryRenderTextures() {}
    // The procedural texture queue's main-thread step, when the queue exists.
    virtual void UpdateProceduralTextureQueue(bool force) {}
    virtual bool IsProceduralTextureQueueBusy() { return false; }
    // Loading thread: a level load starts, and its procedural textures are
    // generated with the load's progress record (when the queue exists).
    virtual void BeginProceduralTexturesLevelLoad() {}
    virtual void GenerateProceduralTextures(LoadProgress& progress) {}
    virtual void UpdateThreadedTextureUploads() {}
    virtual void ReleaseProceduralMaterials() {}
    // Quality settings: anisotropic mode 0, 1 or 2 (an unchanged mode is
    // skipped unless forced), and the global texture limit.
    virtual void SetAnisotropicMode(int mode, bool force) {}
    virtual void SetMasterTextureLimit(int limit, bool reload) {}

    // --- Fonts and text ---------------------------------------------------
    virtual void ReleaseUnusedTextMeshes(int maxAgeInFrames) {}
    virtual void FlushTextMeshCache() {}

    // --- Materials and shaders --------------------------------------------
    virtual void CreateGlobalShaderPropertySheet() {}
    virtual void LoadErrorShader() {}
    virtual void ReleaseShaderPropertyState() {}
    // Every material still alive releases its shared property data.
    virtual void ReleaseMaterialsSharedProperties() {}
    // End of frame: queued shaders drop their programs, materials refresh.
    virtual void UpdateDeferredShaders() {}

    // --- Cameras, renderers, LOD groups -----------------------------------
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
    // Lightmap merging of an additive load; settings are LightmapSettings
    // objects, renderers any renderer.
    virtual bool HasLightmaps(Object& settings) { return false; }
    virtual int GetLightmapsMode(Object& settings) { return 0; }
    virtual int GetLightmapCount(Object& settings) { return 0; }
    // Adds offset to the renderer's lightmap index when it names a real lightmap.
    virtual void OffsetRendererLightmapIndex(Object& renderer, int offset) {}
    virtual void AppendLightmaps(Object& current, Object& loaded) {}

    // --- Immediate-mode GUI -----------------------------------------------
    virtual void CreateGUIEventDispatcher() {}
    virtual void DestroyGUIEventDispatcher() {}
    virtual void SetDefaultGUIFont(Object& font) {}
    // One queued input event (never a mouse move).
    virtual void DispatchGUIEvent(InputEvent& event) {}
    // Whether the GUI used the last event it handled.
    virtual bool GUIUsedLastEvent() { return false; }
    // A repaint event to every GUI behaviour.
    virtual void RepaintGUI() {}

    // --- Particles ---------------------------------------------------------
    virtual void BeginParticleSystemsUpdate() {}
    virtual void EndParticleSystemsUpdate() {}
    virtual void SyncParticleJobs() {}
    // Skipped by the emitters below a delta time of 1e-4.
    virtual void UpdateLegacyParticleEmitters() {}

    // --- Web streams, screenshots, physics --------------------------------
    virtual void UpdateWebStreams() {}
    virtual void WaitForScreenshotWriter() {}
    virtual void PostLoadPhysicsManager(int mode) {}

protected:
    PlayerModules() = default;
    ~PlayerModules() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetPlayerModules(PlayerModules* modules);
PlayerModules& GetPlayerModules();
