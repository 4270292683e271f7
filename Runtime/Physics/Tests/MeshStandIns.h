#pragma once
// The real Mesh (43), MeshFilter (33), Renderer (25) and SkinnedMeshRenderer
// (137) of the mesh module, and the MeshServices over them (every member is
// the module's own). A test file includes this header once (the classes are
// declared with the scene test fixture through inline SceneTestClass
// variables) and holds a ScopedMeshStandIns while it uses meshes: it installs
// the services and a renderer-or-mesh bounds provider (a MeshFilter's mesh
// bounds) and puts the previous ones back.
//
//     meshstandins::ScopedMeshStandIns meshes;
//     Mesh* mesh = meshstandins::MakeBoxMesh();      // 8 vertices, 12 triangles
//     ...
//     DestroyObjectHighLevel(mesh) / DeleteObject(mesh);
#include <algorithm>
#include <vector>
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/MeshHooksInstall.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Scene/MeshCollisionData.h"
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/ObjectUserList.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Transform.h"

// Plain arrays into a real mesh: positions first, then the channels given,
// then one sub-mesh per entry (16-bit indices).
namespace meshstandins
{
struct StandInSubMesh
{
    std::vector<UInt16> indices;
    int topology = kMeshTopologyTriangles;
};
} // namespace meshstandins


namespace meshstandins
{
inline scenetest::SceneTestClass<Mesh> s_MeshClass;
inline scenetest::SceneTestClass<MeshFilter> s_MeshFilterClass;
inline scenetest::SceneTestClass<Renderer> s_RendererClass;
inline scenetest::SceneTestClass<SkinnedMeshRenderer> s_SkinnedMeshRendererClass;

inline void SetTriangles(Mesh& mesh, const std::vector<UInt16>& indices, int topology = kMeshTopologyTriangles)
{
    mesh.SetSubMeshCount(1);
    mesh.SetIndices(indices.data(), UInt32(indices.size()), 0, topology, kMeshIndices16Bit);
}

inline void FillMesh(Mesh& mesh, const std::vector<Vector3f>& vertices, const std::vector<StandInSubMesh>& subMeshes,
                     const std::vector<Vector3f>& normals = {}, const std::vector<Vector2f>& uv0 = {})
{
    mesh.Clear(false);
    mesh.SetVertices(vertices.data(), vertices.size());
    mesh.SetNormals(normals.data(), normals.size());
    mesh.SetUv(0, uv0.data(), uv0.size());
    mesh.SetSubMeshCount(UInt32(subMeshes.size()));
    for (size_t i = 0; i < subMeshes.size(); ++i)
        mesh.SetIndices(subMeshes[i].indices.data(), UInt32(subMeshes[i].indices.size()), UInt32(i),
                        subMeshes[i].topology, kMeshIndices16Bit);
}

class StandInMeshServices final : public MeshServices
{
    static MeshServices& Module() { return GetMeshModuleServices(); }

public:
    // The mesh's own answers.
    int GetVertexCount(Mesh& mesh) override { return Module().GetVertexCount(mesh); }
    UInt32 GetChannelMask(Mesh& mesh) override { return Module().GetChannelMask(mesh); }
    MeshChannelData GetChannel(Mesh& mesh, int channel) override { return Module().GetChannel(mesh, channel); }
    bool IsReadable(Mesh& mesh) override { return Module().IsReadable(mesh); }
    int GetSubMeshCount(Mesh& mesh) override { return Module().GetSubMeshCount(mesh); }
    SubMeshInfo GetSubMesh(Mesh& mesh, int subMesh) override { return Module().GetSubMesh(mesh, subMesh); }
    const UInt16* GetSubMeshIndexPointer(Mesh& mesh, int subMesh) override
    {
        return Module().GetSubMeshIndexPointer(mesh, subMesh);
    }
    int GetPrimitiveCount(Mesh& mesh) override { return Module().GetPrimitiveCount(mesh); }
    void GetTriangles(Mesh& mesh, dynamic_array<UInt32>& out) override { Module().GetTriangles(mesh, out); }
    AABB GetLocalBounds(Mesh& mesh) override { return Module().GetLocalBounds(mesh); }
    MeshCollisionData* GetCollisionData(Mesh& mesh) override { return Module().GetCollisionData(mesh); }
    ObjectUserList* GetColliderUsers(Mesh& mesh) override { return Module().GetColliderUsers(mesh); }

    Mesh* GetSharedMesh(MeshFilter& filter) override { return Module().GetSharedMesh(filter); }

    // The skinned renderer is the module's own.
    Mesh* GetMesh(SkinnedMeshRenderer& renderer) override { return Module().GetMesh(renderer); }
    Transform* GetRootTransform(SkinnedMeshRenderer& renderer) override { return Module().GetRootTransform(renderer); }
    SkinnedCloth* GetCloth(SkinnedMeshRenderer& renderer) override { return Module().GetCloth(renderer); }
    void SetCloth(SkinnedMeshRenderer& renderer, SkinnedCloth* cloth) override { Module().SetCloth(renderer, cloth); }
    void SkinPass(int pass, dynamic_array<SkinnedMeshRenderer*>& out) override { Module().SkinPass(pass, out); }
    void UploadSkins(const dynamic_array<SkinnedMeshRenderer*>& renderers) override { Module().UploadSkins(renderers); }
};

// The bounds provider over the stand-ins: the game object's MeshFilter's mesh.
inline bool MeshFilterBounds(GameObject& gameObject, AABB& bounds)
{
    MeshFilter* filter = static_cast<MeshFilter*>(gameObject.QueryComponentExactClassID(MeshFilter::kClassID));
    Mesh* mesh = filter != nullptr ? filter->GetSharedMesh().Dereference() : nullptr;
    if (mesh == nullptr)
        return false;
    bounds = GetMeshServices().GetLocalBounds(*mesh);
    return true;
}

class ScopedMeshStandIns
{
public:
    ScopedMeshStandIns()
    {
        m_PreviousServices = &GetMeshServices();
        m_PreviousBounds = GetRendererOrMeshBoundsFunction();
        SetMeshServices(&services);
        SetRendererOrMeshBoundsFunction(&MeshFilterBounds);
    }
    ~ScopedMeshStandIns()
    {
        SetMeshServices(m_PreviousServices);
        SetRendererOrMeshBoundsFunction(m_PreviousBounds);
    }
    ScopedMeshStandIns(const ScopedMeshStandIns&) = delete;
    ScopedMeshStandIns& operator=(const ScopedMeshStandIns&) = delete;

    StandInMeshServices services;

private:
    MeshServices* m_PreviousServices = nullptr;
    RendererOrMeshBoundsFunction m_PreviousBounds = nullptr;
};

// A unit cube centred on the origin (half extents 0.5): 8 vertices, 12 triangles.
inline Mesh* MakeBoxMesh(float halfExtent = 0.5f)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const float h = halfExtent;
    FillMesh(*mesh,
             {Vector3f(-h, -h, -h), Vector3f(h, -h, -h), Vector3f(h, h, -h), Vector3f(-h, h, -h), Vector3f(-h, -h, h),
              Vector3f(h, -h, h), Vector3f(h, h, h), Vector3f(-h, h, h)},
             {{{0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5},
               kMeshTopologyTriangles}});
    return mesh;
}
} // namespace meshstandins
