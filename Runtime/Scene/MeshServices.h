#pragma once
// What physics (collision meshes, mesh colliders, skinned cloth) and
// animation (renderer visibility, blend-shape weights, material properties)
// ask of meshes, mesh filters, renderers and materials, without linking the mesh
// module. The mesh module installs its implementation at start-up; until
// then the defaults answer "nothing": no vertices, no channels, not
// readable, no sub-meshes, no collision data, no mesh, no skinning.
// The local bounds that colliders fit themselves to are the provider of
// RendererOrMeshBounds.h, not repeated here. Main thread, except the mesh
// reads (vertices, channels, sub-meshes), which cooking may do on the loading
// thread while nothing changes the mesh.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Mesh;
class MeshFilter;
class SkinnedMeshRenderer;
class SkinnedCloth;
class Transform;
class MeshCollisionData;
class ObjectUserList;
class Component;
class Object;

// Vertex channels, numbered as the mesh numbers them; channel masks use bit (1 << channel).
enum MeshChannel
{
    kMeshChannelVertex = 0,    // Vector3f
    kMeshChannelNormal = 1,    // Vector3f
    kMeshChannelColor = 2,     // ColorRGBA32
    kMeshChannelTexCoord0 = 3, // Vector2f
    kMeshChannelTexCoord1 = 4, // Vector2f
    kMeshChannelTangent = 5,   // Vector4f
    kMeshChannelCount = 6,
};

enum MeshTopology
{
    kMeshTopologyTriangles = 0,
    kMeshTopologyTriangleStrip = 1,
    kMeshTopologyQuads = 2,
    kMeshTopologyLines = 3,
    kMeshTopologyLineStrip = 4,
    kMeshTopologyPoints = 5,
};

// One channel's elements: element i starts at data + i * stride. Null data
// when the mesh lacks the channel.
struct MeshChannelData
{
    const UInt8* data = nullptr;
    int stride = 0;
    int count = 0;
    template<class T> const T& At(int i) const { return *reinterpret_cast<const T*>(data + i * stride); }
};

struct SubMeshInfo
{
    UInt32 firstIndex = 0;
    UInt32 indexCount = 0;
    int topology = kMeshTopologyTriangles;
};

class MeshServices
{
public:
    // --- Mesh ---
    virtual int GetVertexCount(Mesh&) { return 0; }
    // Bits (1 << MeshChannel) of the channels present.
    virtual UInt32 GetChannelMask(Mesh&) { return 0; }
    virtual MeshChannelData GetChannel(Mesh&, int /*channel*/) { return MeshChannelData(); }
    // Whether the vertex and index data stay readable on the CPU.
    virtual bool IsReadable(Mesh&) { return false; }
    virtual int GetSubMeshCount(Mesh&) { return 0; }
    virtual SubMeshInfo GetSubMesh(Mesh&, int /*subMesh*/) { return SubMeshInfo(); }
    // The sub-mesh's first 16-bit index (its indexCount follow); null out of range.
    virtual const UInt16* GetSubMeshIndexPointer(Mesh&, int /*subMesh*/) { return nullptr; }
    // Triangles (or quads, lines, points) over all sub-meshes; 0 means nothing to collide with.
    virtual int GetPrimitiveCount(Mesh&) { return 0; }
    // Triangle indices of all triangle and strip sub-meshes, in sub-mesh order
    // (strips as lists: degenerate triangles dropped, odd ones flipped).
    virtual void GetTriangles(Mesh&, dynamic_array<UInt32>& out) { out.clear(); }
    virtual AABB GetLocalBounds(Mesh&) { return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)); }
    // The mesh's shared physics meshes; null without a mesh module.
    virtual MeshCollisionData* GetCollisionData(Mesh&) { return nullptr; }
    // The mesh colliders using the mesh; they link themselves in with an
    // ObjectUserLink and hear "OnDidModifyMeshDelete". Null without a mesh module.
    virtual ObjectUserList* GetColliderUsers(Mesh&) { return nullptr; }

    // --- MeshFilter ---
    // The filter's shared mesh, dereferenced; null when none.
    virtual Mesh* GetSharedMesh(MeshFilter&) { return nullptr; }

    // --- SkinnedMeshRenderer ---
    virtual Mesh* GetMesh(SkinnedMeshRenderer&) { return nullptr; }
    // The root bone, else the renderer's own transform.
    virtual Transform* GetRootTransform(SkinnedMeshRenderer&) { return nullptr; }
    // The skinned cloth fed by the renderer's skinned vertices, or null.
    virtual SkinnedCloth* GetCloth(SkinnedMeshRenderer&) { return nullptr; }
    virtual void SetCloth(SkinnedMeshRenderer&, SkinnedCloth* /*cloth*/) {}
    // Skins the renderers of one pass on the CPU (0: those feeding a skinned
    // cloth, listed in out; 1: all others).
    virtual void SkinPass(int /*pass*/, dynamic_array<SkinnedMeshRenderer*>& out) { out.clear(); }
    // Copies each listed renderer's skinned vertices into its vertex buffer.
    virtual void UploadSkins(const dynamic_array<SkinnedMeshRenderer*>& /*renderers*/) {}

    // --- Renderers (any component derived from Renderer, class 25) ---
    // Animation writes these; every call takes the renderer as a component and
    // answers "nothing" for a component that is not a renderer.
    virtual bool IsRendererVisible(Component& /*renderer*/) { return false; }
    virtual int GetMaterialCount(Component& /*renderer*/) { return 0; }
    // The renderer's own copy of the material in slot (a shared one is first
    // replaced by a copy); null for an empty slot or one past the last.
    virtual Object* GetInstantiatedMaterial(Component& /*renderer*/, int /*slot*/) { return nullptr; }
    // Blend-shape channels of a SkinnedMeshRenderer's mesh: index by name or
    // by name CRC-32, -1 without a mesh or channel; the renderer's weights.
    virtual int GetBlendShapeChannelIndex(Component& /*renderer*/, const char* /*name*/) { return -1; }
    virtual int GetBlendShapeChannelIndexByHash(Component& /*renderer*/, UInt32 /*nameHash*/) { return -1; }
    virtual float GetBlendShapeWeight(Component& /*renderer*/, int /*channel*/) { return 0.0f; }
    virtual void SetBlendShapeWeight(Component& /*renderer*/, int /*channel*/, float /*weight*/) {}

    // --- Materials (an object of class 21; others are ignored) ---
    virtual void SetMaterialFloat(Object& /*material*/, int /*propertyID*/, float /*value*/) {}
    // Component 0-3 of a colour or vector property.
    virtual void SetMaterialColorComponent(Object& /*material*/, int /*propertyID*/, int /*component*/, float /*value*/) {}
    // Component 0-1 the scale, 2-3 the offset of a texture property.
    virtual void SetMaterialTextureScaleOffsetComponent(Object& /*material*/, int /*propertyID*/, int /*component*/,
                                                        float /*value*/)
    {
    }

protected:
    MeshServices() = default;
    ~MeshServices() = default;
};

// The strip readers are in Runtime/Core/Geometry/TriangleStrips.h.

// The installed services, else the defaults. Never null.
MeshServices& GetMeshServices();
// Installs the implementation (null: the defaults); the caller keeps it alive.
void SetMeshServices(MeshServices* services);
