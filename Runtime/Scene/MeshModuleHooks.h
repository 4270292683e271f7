#pragma once
// The player's calls into the mesh module (Runtime/Mesh), which installs
// them: the renderer scene flush, the skinning pass, the LOD group manager's
// values and the lightmap offset of additive loads. Every default does
// nothing, the answer of a player without renderers. Installed at start-up on
// the main thread (hook interfaces, README.md).

class Object;

class MeshModuleHooks
{
public:
    // Renderers queued for a scene update join, refresh or leave the scene.
    virtual void UpdateRendererSceneCulling() {}
    // After late update, with a valid device: every visible skinned renderer
    // is deformed once.
    virtual void SkinAllSkinnedMeshes() {}
    // The LOD group manager's values, when it exists.
    virtual void SetLODBias(float bias) {}
    virtual void SetMaximumLODLevel(int level) {}
    // An additive load's lightmaps go behind the current ones (LightmapHooks):
    // adds offset to the renderer's lightmap index when it names a real
    // lightmap. Any renderer.
    virtual void OffsetRendererLightmapIndex(Object& renderer, int offset) {}

protected:
    MeshModuleHooks() = default;
    ~MeshModuleHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetMeshModuleHooks(MeshModuleHooks* hooks);
MeshModuleHooks& GetMeshModuleHooks();
