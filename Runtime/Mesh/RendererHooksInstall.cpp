#include "Runtime/Mesh/RendererHooksInstall.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Mesh/SkinningPass.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/MeshModuleHooks.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShadersHooksInstall.h"
#include "Runtime/Mesh/LODGroupManager.h"

namespace
{
Renderer* RendererHooksAsRenderer(Object& object)
{
    return IsDerivedFromClassID(object.GetCachedClassID(), kRendererClassID) ? static_cast<Renderer*>(&object) : nullptr;
}

class RendererPlayerHooks final : public MeshModuleHooks
{
public:
    void UpdateRendererSceneCulling() override { Renderer::UpdateAllPendingRenderers(); }
    // The skinning pass over every visible skinned renderer (pass 1, no list).
    void SkinAllSkinnedMeshes() override
    {
        SkinAllVisible(1, nullptr);
    }
    void SetLODBias(float bias) override
    {
        if (LODGroupManager* manager = GetLODGroupManager())
            manager->SetLODBias(bias);
    }
    void SetMaximumLODLevel(int level) override
    {
        if (LODGroupManager* manager = GetLODGroupManager())
            manager->SetMaximumLODLevel(level);
    }
    void OffsetRendererLightmapIndex(Object& object, int offset) override
    {
        Renderer* renderer = RendererHooksAsRenderer(object);
        if (renderer != nullptr && renderer->IsLightmappedForRendering())
            renderer->SetLightmapIndex(renderer->GetLightmapIndexInt() + offset);
    }
};

class RendererMeshFilterHooks final : public MeshFilterHooks
{
public:
    void SetMeshFilterSharedMesh(Component& meshFilter, Object* mesh) override
    {
        if (meshFilter.GetCachedClassID() != kMeshFilterClassID)
            return;
        Mesh* asMesh = mesh != nullptr && IsDerivedFromClassID(mesh->GetCachedClassID(), kMeshClassID)
                           ? static_cast<Mesh*>(mesh)
                           : nullptr;
        static_cast<MeshFilter&>(meshFilter).SetSharedMesh(asMesh);
    }
};

// One object per slot: the default material is the shaders' answer.
class RendererMaterialHooks final : public MaterialHooks
{
public:
    Object* GetDefaultMaterial() override { return Material::GetDefaultDiffuseMaterial(); }
    void SetRendererMaterial(Component& component, int index, Object* material) override
    {
        Renderer* renderer = RendererHooksAsRenderer(component);
        if (renderer == nullptr || index < 0)
            return;
        if (index >= renderer->GetMaterialCount())
            renderer->SetMaterialCount(index + 1);
        renderer->SetMaterial(PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0), index);
    }
};

// The enabled renderer of an active game object, in its transform's space;
// else the mesh filter's mesh.
bool RendererHooksLocalBounds(GameObject& gameObject, AABB& bounds)
{
    if (gameObject.IsActive())
    {
        if (Renderer* renderer = static_cast<Renderer*>(gameObject.QueryComponent(kRendererClassID)))
        {
            // A hidden renderer shows nothing to fit: fall back to the mesh.
            if (renderer->GetEnabled() && renderer->GetVisibleRequest())
            {
                renderer->UpdateLocalBounds();
                bounds = renderer->GetLocalBounds();
                // The cache may have held the pre-scaled box: recompute it when next asked.
                renderer->SetBoundsDirty();
                return true;
            }
        }
    }
    if (MeshFilter* filter = static_cast<MeshFilter*>(gameObject.QueryComponent(kMeshFilterClassID)))
    {
        if (Mesh* mesh = filter->GetSharedMesh())
        {
            bounds = mesh->GetBounds();
            return true;
        }
    }
    return false;
}

RendererPlayerHooks s_RendererPlayerHooks;
RendererMeshFilterHooks s_RendererMeshFilterHooks;
RendererMaterialHooks s_RendererMaterialHooks;
} // namespace

void InstallRendererHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The shader module fills the material slot too; installed first (once), it
    // cannot replace the renderers' hooks when its classes are declared after ours.
    InstallShadersHooks();
    SetMeshModuleHooks(&s_RendererPlayerHooks);
    SetMeshFilterHooks(&s_RendererMeshFilterHooks);
    SetMaterialHooks(&s_RendererMaterialHooks);
    SetRendererOrMeshBoundsFunction(&RendererHooksLocalBounds);
}
