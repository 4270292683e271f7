#pragma once
// The player's calls into the texture module (Runtime/Textures), which
// installs them: the temporary render texture pool, the procedural texture
// queue, threaded uploads, the quality settings' texture values, the built-in
// textures and the screen manager's blit texture. Every default does nothing
// (false, null), the answer of a player without textures.
// Installed at start-up on the main thread (hook interfaces, README.md).

struct LoadProgress;
class Texture;

class TextureModuleHooks
{
public:
    virtual void CreateTemporaryRenderTexturePool() {}
    virtual void DestroyTemporaryRenderTexturePool() {}
    // Temporary render textures unused for more than maxAgeInFrames frames
    // (15 each frame, 0 after a level load).
    virtual void ReleaseUnusedTemporaryRenderTextures(int maxAgeInFrames) {}
    virtual void ReleaseAllTemporaryRenderTextures() {}
    // The procedural texture queue's main-thread step, when the queue exists
    // (force: the preload manager is stopping, queued requests are dropped).
    virtual void UpdateProceduralTextureQueue(bool force) {}
    // True while procedural materials of the current level load are still queued.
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
    // The engine's graphics start-up: the built-in textures, once.
    virtual void InitializeBuiltinTextures() {}
    // A texture without pixels through which the platform shows a rendering
    // surface smaller than the display (ScreenManager::GetLowerResBlitTexture
    // keeps it until the process ends).
    virtual Texture* CreateLowerResBlitTexture() { return nullptr; }

protected:
    TextureModuleHooks() = default;
    ~TextureModuleHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetTextureModuleHooks(TextureModuleHooks* hooks);
TextureModuleHooks& GetTextureModuleHooks();
