#pragma once
// What the texture module calls of the procedural materials, which live above
// it (Runtime/Shaders/Procedural) and install these hooks when they are
// enabled. The defaults do nothing: without the generation queue there is
// nothing to update, wait for or reload. The module's TextureModuleHooks
// forward the player's procedural steps here. Installed on the main thread
// before the player starts; read from the main and the loading thread.
struct LoadProgress;

class ProceduralMaterialHooks
{
public:
    // The player's frame and preload steps: the queue's main-thread update.
    virtual void UpdateQueue(bool force) {}
    // True while procedural materials of the current level load are still queued.
    virtual bool IsQueueBusy() { return false; }
    // Loading thread: a level load starts / its procedural textures are waited for.
    virtual void BeginLevelLoad() {}
    virtual void WaitForLevelLoad(LoadProgress& progress) {}
    virtual void ReleaseMaterials() {}
    // After the master texture limit changed and after a bulk texture reload:
    // generated textures are made again, baked ones unloaded and re-uploaded.
    virtual void ReloadAll(bool unload, bool reload) {}

protected:
    ProceduralMaterialHooks() = default;
    ~ProceduralMaterialHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetProceduralMaterialHooks(ProceduralMaterialHooks* hooks);
ProceduralMaterialHooks& GetProceduralMaterialHooks();
