#pragma once

// The mesh handle: vertex channels, sub-meshes of indices with their topology, skin weights, bind poses and blend
// shape names, all the engine's (MeshCalls.h). The managed code adds the constructor, the overload defaults and the
// older name of the second texture coordinate set.

#include "ScriptApi/Core/EngineRecords.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

// How a sub-mesh's indices make primitives (the engine's topology codes).
enum class MeshTopology : int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};

class Mesh : public Object
{
    VELMO_MEMBERS(Mesh)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_OVERLOADS(Clear, void(), void(bool))
    VELMO_GETTERS(isReadable, canAccess)
    VELMO_PROPERTIES(vertices, normals, tangents, uv, uv2, uv1, colors, colors32, bounds)
    VELMO_METHODS(RecalculateBounds, RecalculateNormals, Optimize)
    VELMO_PROPERTIES(triangles)
    VELMO_METHODS(GetTriangles, SetTriangles, GetIndices, SetIndices, GetTopology)
    VELMO_GETTERS(vertexCount)
    VELMO_PROPERTIES(subMeshCount)
    VELMO_METHODS(SetTriangleStrip, GetTriangleStrip)
    VELMO_OVERLOADS(CombineMeshes, void(VelmoListsOwner::ArrayRef<CombineInstance>), void(VelmoListsOwner::ArrayRef<CombineInstance>, bool),
        void(VelmoListsOwner::ArrayRef<CombineInstance>, bool, bool))
    VELMO_PROPERTIES(boneWeights, bindposes)
    VELMO_METHODS(MarkDynamic, UploadMeshData)
    VELMO_GETTERS(blendShapeCount)
    VELMO_METHODS(GetBlendShapeName, GetBlendShapeIndex)

public:
    template <class T>
    using ArrayRef = managed::Ref<managed::Array<T>>;

    // A new, empty, readable mesh bound to this handle.
    void Ctor();
    static managed::Ref<Mesh> Create();

    // Clear() keeps the vertex layout.
    void Clear();
    void Clear(bool keepVertexLayout);
    bool get_isReadable();
    bool get_canAccess();

    // Channel arrays: a getter answers an empty array for a channel the mesh lacks; a setter's array must hold
    // vertexCount elements (vertices: at most 65000), else the engine refuses it with an error.
    ArrayRef<Vector3> get_vertices();
    void set_vertices(ArrayRef<Vector3> value);
    ArrayRef<Vector3> get_normals();
    void set_normals(ArrayRef<Vector3> value);
    ArrayRef<Vector4> get_tangents();
    void set_tangents(ArrayRef<Vector4> value);
    ArrayRef<Vector2> get_uv();
    void set_uv(ArrayRef<Vector2> value);
    ArrayRef<Vector2> get_uv2();
    void set_uv2(ArrayRef<Vector2> value);
    // The older name of uv2: the same data.
    ArrayRef<Vector2> get_uv1();
    void set_uv1(ArrayRef<Vector2> value);
    ArrayRef<Color> get_colors();
    void set_colors(ArrayRef<Color> value);
    ArrayRef<Color32> get_colors32();
    void set_colors32(ArrayRef<Color32> value);

    Bounds get_bounds();
    void set_bounds(Bounds value);
    void RecalculateBounds();
    void RecalculateNormals();
    // Has no effect.
    void Optimize();

    // Every sub-mesh's triangles in order; setting makes one sub-mesh of them.
    ArrayRef<int32_t> get_triangles();
    void set_triangles(ArrayRef<int32_t> value);
    ArrayRef<int32_t> GetTriangles(int32_t submesh);
    void SetTriangles(ArrayRef<int32_t> triangles, int32_t submesh);
    ArrayRef<int32_t> GetIndices(int32_t submesh);
    void SetIndices(ArrayRef<int32_t> indices, MeshTopology topology, int32_t submesh);
    // The sub-mesh's topology; an index out of range logs an error and answers Triangles.
    MeshTopology GetTopology(int32_t submesh);
    int32_t get_vertexCount();
    int32_t get_subMeshCount();
    void set_subMeshCount(int32_t value);
    void SetTriangleStrip(ArrayRef<int32_t> triangles, int32_t submesh);
    ArrayRef<int32_t> GetTriangleStrip(int32_t submesh);

    // Merges sub-meshes and applies the instances' matrices unless told otherwise.
    void CombineMeshes(ArrayRef<CombineInstance> combine);
    void CombineMeshes(ArrayRef<CombineInstance> combine, bool mergeSubMeshes);
    void CombineMeshes(ArrayRef<CombineInstance> combine, bool mergeSubMeshes, bool useMatrices);

    ArrayRef<BoneWeight> get_boneWeights();
    void set_boneWeights(ArrayRef<BoneWeight> value);
    ArrayRef<Matrix4x4> get_bindposes();
    void set_bindposes(ArrayRef<Matrix4x4> value);
    void MarkDynamic();
    void UploadMeshData(bool markNoLongerReadable);

    int32_t get_blendShapeCount();
    // ArgumentException for an index out of range.
    managed::Ref<managed::String> GetBlendShapeName(int32_t index);
    // -1 for a name no blend shape has.
    int32_t GetBlendShapeIndex(managed::Ref<managed::String> name);
};

} // namespace VelmoEngine
