#pragma once
// Test-only stand-ins for the mesh module's Mesh (43), MeshFilter (33) and
// SkinnedMeshRenderer (137, on a Renderer 25 stand-in) under their real
// names and IDs, with plain fields the tests fill, and the MeshServices over
// them. A test file includes this header once (the classes are declared with
// the scene test fixture through inline SceneTestClass variables) and holds a
// ScopedMeshStandIns while it uses meshes: it installs the services and a
// renderer-or-mesh bounds provider (a MeshFilter's mesh bounds) and puts the
// previous ones back.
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
#include "Runtime/Scene/MeshCollisionData.h"
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/ObjectUserList.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Transform.h"

class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject, 43)
public:
    Mesh(MemLabelId label, int mode) : NamedObject(label, mode), colliderUsers(this) {}
    // As the real mesh: its colliders let go first, then its physics meshes go.
    ~Mesh() override
    {
        colliderUsers.SendMessage(kOnDidModifyMeshDelete);
        collisionData.Release();
    }

    struct SubMesh
    {
        std::vector<UInt16> indices;
        int topology = kMeshTopologyTriangles;
    };

    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uv0;
    std::vector<Vector2f> uv1;
    std::vector<Vector4f> tangents;
    std::vector<SubMesh> subMeshes;
    bool readable = true;
    // Explicit bounds; empty vertices or not set: computed from the vertices.
    bool hasBounds = false;
    AABB bounds;
    MeshCollisionData collisionData;
    ObjectUserList colliderUsers;

    // One triangle-list sub-mesh.
    void SetTriangles(std::vector<UInt16> indices, int topology = kMeshTopologyTriangles)
    {
        subMeshes.clear();
        subMeshes.push_back(SubMesh{std::move(indices), topology});
    }
};
IMPLEMENT_OBJECT_CLASS_INLINE(Mesh)

class MeshFilter : public Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Component, 33)
public:
    MeshFilter(MemLabelId label, int mode) : Component(label, mode) {}
    Mesh* mesh = nullptr;
};
IMPLEMENT_OBJECT_CLASS_INLINE(MeshFilter)

class Renderer : public Component
{
    DECLARE_OBJECT_CLASS(Renderer, Component, 25)
public:
    Renderer(MemLabelId label, int mode) : Component(label, mode) {}
};
IMPLEMENT_ABSTRACT_OBJECT_CLASS_INLINE(Renderer)

class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137)
public:
    SkinnedMeshRenderer(MemLabelId label, int mode) : Renderer(label, mode) {}
    Mesh* mesh = nullptr;
    Transform* rootBone = nullptr;
    SkinnedCloth* cloth = nullptr;
    // Recorded by the stand-in services: how often each pass ran, uploads.
    int skinPasses[2] = {0, 0};
    int uploads = 0;
};
IMPLEMENT_OBJECT_CLASS_INLINE(SkinnedMeshRenderer)

namespace meshstandins
{
inline scenetest::SceneTestClass<Mesh> s_MeshClass;
inline scenetest::SceneTestClass<MeshFilter> s_MeshFilterClass;
inline scenetest::SceneTestClass<Renderer> s_RendererClass;
inline scenetest::SceneTestClass<SkinnedMeshRenderer> s_SkinnedMeshRendererClass;

template<class T>
MeshChannelData ChannelOf(const std::vector<T>& values)
{
    MeshChannelData channel;
    if (!values.empty())
    {
        channel.data = reinterpret_cast<const UInt8*>(values.data());
        channel.stride = sizeof(T);
        channel.count = static_cast<int>(values.size());
    }
    return channel;
}

inline AABB BoundsOfPoints(const std::vector<Vector3f>& points)
{
    if (points.empty())
        return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    Vector3f lo = points[0], hi = points[0];
    for (const Vector3f& p : points)
    {
        lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

class StandInMeshServices final : public MeshServices
{
public:
    // Renderers that SkinPass hands out for pass 0 (those feeding a cloth).
    std::vector<SkinnedMeshRenderer*> skinnedRenderers;

    int GetVertexCount(Mesh& mesh) override { return static_cast<int>(mesh.vertices.size()); }
    UInt32 GetChannelMask(Mesh& mesh) override
    {
        UInt32 mask = 0;
        for (int channel = 0; channel < kMeshChannelCount; ++channel)
            if (GetChannel(mesh, channel).data != nullptr)
                mask |= 1u << channel;
        return mask;
    }
    MeshChannelData GetChannel(Mesh& mesh, int channel) override
    {
        switch (channel)
        {
        case kMeshChannelVertex: return ChannelOf(mesh.vertices);
        case kMeshChannelNormal: return ChannelOf(mesh.normals);
        case kMeshChannelColor: return ChannelOf(mesh.colors);
        case kMeshChannelTexCoord0: return ChannelOf(mesh.uv0);
        case kMeshChannelTexCoord1: return ChannelOf(mesh.uv1);
        case kMeshChannelTangent: return ChannelOf(mesh.tangents);
        default: return MeshChannelData();
        }
    }
    bool IsReadable(Mesh& mesh) override { return mesh.readable; }
    int GetSubMeshCount(Mesh& mesh) override { return static_cast<int>(mesh.subMeshes.size()); }
    SubMeshInfo GetSubMesh(Mesh& mesh, int subMesh) override
    {
        SubMeshInfo info;
        if (subMesh < 0 || subMesh >= GetSubMeshCount(mesh))
            return info;
        UInt32 first = 0;
        for (int i = 0; i < subMesh; ++i)
            first += static_cast<UInt32>(mesh.subMeshes[i].indices.size());
        info.firstIndex = first;
        info.indexCount = static_cast<UInt32>(mesh.subMeshes[subMesh].indices.size());
        info.topology = mesh.subMeshes[subMesh].topology;
        return info;
    }
    const UInt16* GetSubMeshIndexPointer(Mesh& mesh, int subMesh) override
    {
        if (subMesh < 0 || subMesh >= GetSubMeshCount(mesh))
            return nullptr;
        return mesh.subMeshes[subMesh].indices.data();
    }
    int GetPrimitiveCount(Mesh& mesh) override
    {
        int count = 0;
        for (const Mesh::SubMesh& s : mesh.subMeshes)
        {
            const UInt32 n = static_cast<UInt32>(s.indices.size());
            switch (s.topology)
            {
            case kMeshTopologyTriangles: count += n / 3; break;
            case kMeshTopologyTriangleStrip: count += CountStripTriangles(s.indices.data(), n); break;
            case kMeshTopologyQuads: count += n / 4; break;
            case kMeshTopologyLines: count += n / 2; break;
            case kMeshTopologyLineStrip: count += n > 0 ? n - 1 : 0; break;
            default: count += n; break;
            }
        }
        return count;
    }
    void GetTriangles(Mesh& mesh, dynamic_array<UInt32>& out) override
    {
        out.clear();
        dynamic_array<UInt16> list;
        for (const Mesh::SubMesh& s : mesh.subMeshes)
        {
            if (s.topology == kMeshTopologyTriangles)
                for (UInt16 index : s.indices)
                    list.push_back(index);
            else if (s.topology == kMeshTopologyTriangleStrip)
                StripToTriangleList(s.indices.data(), static_cast<UInt32>(s.indices.size()), list);
        }
        for (UInt16 index : list)
            out.push_back(index);
    }
    AABB GetLocalBounds(Mesh& mesh) override { return mesh.hasBounds ? mesh.bounds : BoundsOfPoints(mesh.vertices); }
    MeshCollisionData* GetCollisionData(Mesh& mesh) override { return &mesh.collisionData; }
    ObjectUserList* GetColliderUsers(Mesh& mesh) override { return &mesh.colliderUsers; }

    Mesh* GetSharedMesh(MeshFilter& filter) override { return filter.mesh; }

    Mesh* GetMesh(SkinnedMeshRenderer& renderer) override { return renderer.mesh; }
    Transform* GetRootTransform(SkinnedMeshRenderer& renderer) override
    {
        if (renderer.rootBone != nullptr)
            return renderer.rootBone;
        GameObject* go = renderer.GetGameObjectOrNull();
        return go != nullptr ? static_cast<Transform*>(go->QueryComponentExactClassID(Transform::kClassID)) : nullptr;
    }
    SkinnedCloth* GetCloth(SkinnedMeshRenderer& renderer) override { return renderer.cloth; }
    void SetCloth(SkinnedMeshRenderer& renderer, SkinnedCloth* cloth) override { renderer.cloth = cloth; }
    void SkinPass(int pass, dynamic_array<SkinnedMeshRenderer*>& out) override
    {
        out.clear();
        for (SkinnedMeshRenderer* renderer : skinnedRenderers)
        {
            const bool feedsCloth = renderer->cloth != nullptr;
            if ((pass == 0) != feedsCloth)
                continue;
            ++renderer->skinPasses[pass == 0 ? 0 : 1];
            if (pass == 0)
                out.push_back(renderer);
        }
    }
    void UploadSkins(const dynamic_array<SkinnedMeshRenderer*>& renderers) override
    {
        for (SkinnedMeshRenderer* renderer : renderers)
            ++renderer->uploads;
    }
};

// The bounds provider over the stand-ins: the game object's MeshFilter's mesh.
inline bool MeshFilterBounds(GameObject& gameObject, AABB& bounds)
{
    MeshFilter* filter = static_cast<MeshFilter*>(gameObject.QueryComponentExactClassID(MeshFilter::kClassID));
    if (filter == nullptr || filter->mesh == nullptr)
        return false;
    bounds = GetMeshServices().GetLocalBounds(*filter->mesh);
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
    mesh->vertices = {Vector3f(-h, -h, -h), Vector3f(h, -h, -h), Vector3f(h, h, -h), Vector3f(-h, h, -h),
                      Vector3f(-h, -h, h),  Vector3f(h, -h, h),  Vector3f(h, h, h),  Vector3f(-h, h, h)};
    mesh->SetTriangles({0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                        3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5});
    return mesh;
}
} // namespace meshstandins
