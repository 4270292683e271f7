/*
 * Adapts the module's meshes, filters, renderers and materials to the MeshServices interface
 * through one object with static storage. Where callers hand in a plain Component or Object, the
 * helpers at the top test its class ID before casting, and a wrong type ends in null, zero, false,
 * -1 or no action. InstallMeshHooks publishes the object and registers the reload callback and the
 * skinning job, behind a flag that makes repeated calls return at once.
 */
#include "Runtime/Mesh/MeshHooksInstall.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshDeformation.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scene/MeshServices.h"

namespace
{
// The static cast checks nothing itself, so the class ID test has to come first. Derived renderer
// classes pass as well.
Renderer* MeshServicesRenderer(Component& component)
{
    return IsDerivedFromClassID(component.GetCachedClassID(), kRendererClassID) ? static_cast<Renderer*>(&component)
                                                                                : nullptr;
}

// Narrower than the helper above: a plain MeshRenderer is a Renderer but gives null here.
SkinnedMeshRenderer* MeshServicesSkinnedRenderer(Component& component)
{
    return IsDerivedFromClassID(component.GetCachedClassID(), kSkinnedMeshRendererClassID)
               ? static_cast<SkinnedMeshRenderer*>(&component)
               : nullptr;
}

Material* MeshServicesMaterial(Object& object)
{
    return IsDerivedFromClassID(object.GetCachedClassID(), kMaterialClassID) ? static_cast<Material*>(&object)
                                                                             : nullptr;
}

class MeshModuleServices final : public MeshServices
{
public:
    // --- Mesh ---
    int GetVertexCount(Mesh& mesh) override { return mesh.GetVertexCount(); }
    UInt32 GetChannelMask(Mesh& mesh) override { return mesh.GetChannelMask(); }
    // The pointer leads into the mesh's own vertex data, so it is good only until that data is
    // changed or freed. A channel that is out of range or absent returns the record as
    // constructed; stride and count are filled only together with a pointer.
    MeshChannelData GetChannel(Mesh& mesh, int channel) override
    {
        MeshChannelData out;
        if (channel < 0 || channel >= kMeshChannelCount)
            return out;
        const VertexData& data = mesh.GetVertexData();
        out.data = data.GetChannelPointer(channel);
        if (out.data != nullptr)
        {
            out.stride = data.GetChannelStride(channel);
            out.count = int(data.GetVertexCount());
        }
        return out;
    }
    bool IsReadable(Mesh& mesh) override { return mesh.IsReadable(); }
    int GetSubMeshCount(Mesh& mesh) override { return int(mesh.GetSubMeshCount()); }
    SubMeshInfo GetSubMesh(Mesh& mesh, int subMesh) override
    {
        SubMeshInfo out;
        if (subMesh < 0 || UInt32(subMesh) >= mesh.GetSubMeshCount())
            return out;
        const SubMesh& record = mesh.GetSubMesh(UInt32(subMesh));
        // Indices are 16 bits wide, so a byte offset is halved to get an index position: firstByte
        // 12 gives firstIndex 6.
        out.firstIndex = record.firstByte / 2;
        out.indexCount = record.indexCount;
        out.topology = record.topology;
        return out;
    }
    const UInt16* GetSubMeshIndexPointer(Mesh& mesh, int subMesh) override
    {
        if (subMesh < 0 || UInt32(subMesh) >= mesh.GetSubMeshCount())
            return nullptr;
        return mesh.GetSubMeshIndexPointer(UInt32(subMesh));
    }
    int GetPrimitiveCount(Mesh& mesh) override { return mesh.GetPrimitiveCount(); }
    // Triangle and strip sub-meshes only, strips as lists.
    void GetTriangles(Mesh& mesh, dynamic_array<UInt32>& out) override
    {
        // Emptied before anything else, so a mesh without usable sub-meshes gives an empty list
        // and not the caller's old contents.
        out.clear();
        dynamic_array<UInt16> strip;
        for (UInt32 s = 0; s < mesh.GetSubMeshCount(); ++s)
        {
            const SubMesh& record = mesh.GetSubMesh(s);
            const UInt16* indices = mesh.GetSubMeshIndexPointer(s);
            // The end of the range is computed in size_t and compared with the buffer's size in
            // bytes: firstByte 12 and indexCount 6 need 24 bytes. A sub-mesh that would run past
            // the end is left out whole.
            if (indices == nullptr || size_t(record.firstByte) + 2 * size_t(record.indexCount) > mesh.GetIndexBuffer().size())
                continue;
            if (record.topology == kMeshTopologyTriangles)
            {
                // Takes complete triangles only: with indexCount 7, i is 0 and then 3, and the
                // seventh index is dropped.
                for (UInt32 i = 0; i + 2 < record.indexCount; i += 3)
                    for (int k = 0; k < 3; ++k)
                        out.push_back(indices[i + k]);
            }
            else if (record.topology == kMeshTopologyTriangleStrip)
            {
                // The array is shared by the strips of all sub-meshes; without this, triangles of
                // an earlier strip could be added twice.
                strip.clear();
                StripToTriangleList(indices, record.indexCount, strip);
                for (UInt16 index : strip)
                    out.push_back(index);
            }
        }
    }
    AABB GetLocalBounds(Mesh& mesh) override { return mesh.GetBounds(); }
    // The address of the mesh's own record: callers must not delete it or keep it longer than the
    // mesh.
    MeshCollisionData* GetCollisionData(Mesh& mesh) override { return &mesh.GetCollisionData(); }
    ObjectUserList* GetColliderUsers(Mesh& mesh) override { return &mesh.GetObjectUsers(); }

    // --- MeshFilter (the mesh filter's code fills these) ---
    Mesh* GetSharedMesh(MeshFilter& filter) override { return filter.GetSharedMesh(); }

    // --- SkinnedMeshRenderer (the skinned renderer's code fills these) ---
    Mesh* GetMesh(SkinnedMeshRenderer& renderer) override { return renderer.GetMesh(); }
    Transform* GetRootTransform(SkinnedMeshRenderer& renderer) override { return renderer.GetRootTransform(); }
    SkinnedCloth* GetCloth(SkinnedMeshRenderer& renderer) override { return renderer.GetCloth(); }
    void SetCloth(SkinnedMeshRenderer& renderer, SkinnedCloth* cloth) override { renderer.SetCloth(cloth); }
    void SkinPass(int pass, dynamic_array<SkinnedMeshRenderer*>& out) override
    {
        SkinnedMeshRenderer::SkinVisibleForServices(pass, out);
    }
    void UploadSkins(const dynamic_array<SkinnedMeshRenderer*>& renderers) override
    {
        SkinnedMeshRenderer::UploadClothSkinningForServices(renderers);
    }

    // --- Renderers ---
    bool IsRendererVisible(Component& component) override
    {
        // A component that is not a renderer counts as not visible.
        Renderer* renderer = MeshServicesRenderer(component);
        return renderer != nullptr && renderer->IsVisibleInScene();
    }
    int GetMaterialCount(Component& component) override
    {
        Renderer* renderer = MeshServicesRenderer(component);
        return renderer != nullptr ? renderer->GetMaterialCount() : 0;
    }
    Object* GetInstantiatedMaterial(Component& component, int slot) override
    {
        Renderer* renderer = MeshServicesRenderer(component);
        // Valid slots run from 0 to the material count minus 1, so a renderer without materials
        // gives null for every slot.
        if (renderer == nullptr || slot < 0 || slot >= renderer->GetMaterialCount())
            return nullptr;
        return renderer->GetInstantiatedMaterial(slot, false);
    }
    int GetBlendShapeChannelIndex(Component& component, const char* name) override
    {
        SkinnedMeshRenderer* renderer = MeshServicesSkinnedRenderer(component);
        Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
        // -1 also stands for a component of another type, a renderer without a mesh and a null
        // name, so the caller has one value to test.
        return mesh != nullptr && name != nullptr ? mesh->GetBlendShapeData().GetChannelIndexByName(name) : -1;
    }
    int GetBlendShapeChannelIndexByHash(Component& component, UInt32 nameHash) override
    {
        SkinnedMeshRenderer* renderer = MeshServicesSkinnedRenderer(component);
        Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
        return mesh != nullptr ? mesh->GetBlendShapeData().GetChannelIndexByHash(nameHash) : -1;
    }
    float GetBlendShapeWeight(Component& component, int channel) override
    {
        SkinnedMeshRenderer* renderer = MeshServicesSkinnedRenderer(component);
        // A component that is not a skinned renderer gives 0, which a caller cannot tell from a
        // channel whose weight is 0.
        return renderer != nullptr ? renderer->GetBlendShapeWeight(channel) : 0.0f;
    }
    void SetBlendShapeWeight(Component& component, int channel, float weight) override
    {
        if (SkinnedMeshRenderer* renderer = MeshServicesSkinnedRenderer(component))
            renderer->SetBlendShapeWeight(channel, weight);
    }

    // --- Materials ---
    void SetMaterialFloat(Object& object, int propertyID, float value) override
    {
        if (Material* material = MeshServicesMaterial(object))
            material->SetFloat(propertyID, value);
    }
    void SetMaterialColorComponent(Object& object, int propertyID, int component, float value) override
    {
        Material* material = MeshServicesMaterial(object);
        // Component numbers 0 to 3 select one of the four colour values; a number outside that
        // range changes nothing.
        if (material != nullptr && component >= 0 && component < 4)
            material->SetColorComponent(propertyID, component, value);
    }
    void SetMaterialTextureScaleOffsetComponent(Object& object, int propertyID, int component, float value) override
    {
        Material* material = MeshServicesMaterial(object);
        // Scale and offset together take up the four component numbers, with the same limits as
        // for colours.
        if (material != nullptr && component >= 0 && component < 4)
            material->SetTextureScaleOffsetComponent(propertyID, component, value);
    }
};

// Static storage keeps the pointer given to SetMeshServices valid after InstallMeshHooks has
// returned.
MeshModuleServices s_MeshModuleServices;
} // namespace

// Hands out the same object whether or not InstallMeshHooks has run; calling it installs nothing.
MeshServices& GetMeshModuleServices()
{
    return s_MeshModuleServices;
}

void ReloadMeshesForDevice(void*)
{
    // Temporary memory is enough, since the list is used only within this call.
    dynamic_array<Object*> meshes(kMemTempAlloc);
    // Asking for the mesh class ID is what makes the unchecked cast in the loop correct.
    FindAllDerivedObjectPointers(kMeshClassID, &meshes, false);
    for (Object* object : meshes)
        static_cast<Mesh*>(object)->MarkBuffersDirtyForReload();
}

void InstallMeshHooks()
{
    static bool installed = false;
    if (installed)
        return;
    // Set before the registrations, so that a call made from inside one of them would return and
    // not add the reload callback twice.
    installed = true;
    SetMeshServices(&s_MeshModuleServices);
    AddGfxReloadCallback(kReloadMeshes, &ReloadMeshesForDevice, nullptr);
    // The device's CPU skinning runs the mesh's deformation (blend shapes, packed kernels).
    SetSkinMeshJobFunction(MeshDeformationJob);
}
