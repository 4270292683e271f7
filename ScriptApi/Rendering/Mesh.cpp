/*
 * Gives scripts the mesh as a thin layer over engine calls that take this handle as their first
 * argument. Create allocates the handle and Ctor then has the engine create the mesh behind it, so
 * Ctor must run before the other members are used. Array getters return the engine's answer, and
 * setters hand over a bare array pointer. Shorter overloads only fill in defaults and pass on to
 * the longest one.
 */
#include "ScriptApi/Rendering/Mesh.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/MeshCalls.h"

#include "Platform/Managed/ClassBuilder.h"

#include <utility>

namespace VelmoEngine {

using managed::Ref;
using managed::String;
namespace ec = EngineCall;

// The layouts the engine copies (12, 16, 8, 16, 4, 32, 64 and 72 bytes).
static_assert(sizeof(Vector3) == 12 && sizeof(Vector4) == 16 && sizeof(Vector2) == 8);
// These types are array elements, so a wrong size would shift every element after the first. If
// Color32 grew to 8 bytes, element 1 would start at byte 8 while the engine looked for it at byte
// 4.
static_assert(sizeof(Color) == 16 && sizeof(Color32) == 4 && sizeof(BoneWeight) == 32);
// Bounds is not an array element here: get_bounds and set_bounds pass a single one by pointer,
// which still needs both sides to agree on its size.
static_assert(sizeof(Matrix4x4) == 64 && sizeof(CombineInstance) == 72 && sizeof(Bounds) == 24);

void Mesh::Ctor() { ec::Mesh_Internal_Create(this); }

Ref<Mesh> Mesh::Create()
{
    Ref<Mesh> mesh = managed::New<Mesh>();
    // Without this call the handle would have no engine mesh bound to it.
    mesh->Ctor();
    return mesh;
}

void Mesh::Clear() { Clear(true); }
void Mesh::Clear(bool keepVertexLayout) { ec::Mesh_Clear(this, keepVertexLayout); }
bool Mesh::get_isReadable() { return ec::Mesh_get_isReadable(this); }
bool Mesh::get_canAccess() { return ec::Mesh_get_canAccess(this); }

Mesh::ArrayRef<Vector3> Mesh::get_vertices() { return ec::Mesh_get_vertices(this); }
// Like the other array setters, this checks neither null nor length. The array goes to the engine
// as it is, and value holds the reference until the call returns.
void Mesh::set_vertices(ArrayRef<Vector3> value) { ec::Mesh_set_vertices(this, value.Get()); }
Mesh::ArrayRef<Vector3> Mesh::get_normals() { return ec::Mesh_get_normals(this); }
void Mesh::set_normals(ArrayRef<Vector3> value) { ec::Mesh_set_normals(this, value.Get()); }
Mesh::ArrayRef<Vector4> Mesh::get_tangents() { return ec::Mesh_get_tangents(this); }
void Mesh::set_tangents(ArrayRef<Vector4> value) { ec::Mesh_set_tangents(this, value.Get()); }
Mesh::ArrayRef<Vector2> Mesh::get_uv() { return ec::Mesh_get_uv(this); }
void Mesh::set_uv(ArrayRef<Vector2> value) { ec::Mesh_set_uv(this, value.Get()); }
Mesh::ArrayRef<Vector2> Mesh::get_uv2() { return ec::Mesh_get_uv2(this); }
void Mesh::set_uv2(ArrayRef<Vector2> value) { ec::Mesh_set_uv2(this, value.Get()); }
// The uv1 pair uses the uv2 calls, so there is no separate channel: set_uv1 replaces whatever
// set_uv2 stored.
Mesh::ArrayRef<Vector2> Mesh::get_uv1() { return ec::Mesh_get_uv2(this); }
void Mesh::set_uv1(ArrayRef<Vector2> value) { ec::Mesh_set_uv2(this, value.Get()); }
Mesh::ArrayRef<Color> Mesh::get_colors() { return ec::Mesh_get_colors(this); }
void Mesh::set_colors(ArrayRef<Color> value) { ec::Mesh_set_colors(this, value.Get()); }
Mesh::ArrayRef<Color32> Mesh::get_colors32() { return ec::Mesh_get_colors32(this); }
void Mesh::set_colors32(ArrayRef<Color32> value) { ec::Mesh_set_colors32(this, value.Get()); }

Bounds Mesh::get_bounds()
{
    // The engine returns the bounds through an out pointer, so this local is the place it writes
    // to.
    Bounds value;
    ec::Mesh_INTERNAL_get_bounds(this, &value);
    return value;
}

void Mesh::set_bounds(Bounds value) { ec::Mesh_INTERNAL_set_bounds(this, &value); }
void Mesh::RecalculateBounds() { ec::Mesh_RecalculateBounds(this); }
void Mesh::RecalculateNormals() { ec::Mesh_RecalculateNormals(this); }
void Mesh::Optimize() { ec::Mesh_Optimize(this); }

Mesh::ArrayRef<int32_t> Mesh::get_triangles() { return ec::Mesh_get_triangles(this); }
void Mesh::set_triangles(ArrayRef<int32_t> value) { ec::Mesh_set_triangles(this, value.Get()); }
Mesh::ArrayRef<int32_t> Mesh::GetTriangles(int32_t submesh) { return ec::Mesh_GetTriangles(this, submesh); }

void Mesh::SetTriangles(ArrayRef<int32_t> triangles, int32_t submesh)
{
    // The sub-mesh index is passed on unchecked, here and in the other methods that take one.
    ec::Mesh_SetTriangles(this, triangles.Get(), submesh);
}

Mesh::ArrayRef<int32_t> Mesh::GetIndices(int32_t submesh) { return ec::Mesh_GetIndices(this, submesh); }

void Mesh::SetIndices(ArrayRef<int32_t> indices, MeshTopology topology, int32_t submesh)
{
    // The topology crosses as its number, so LineStrip goes as 4. The codes skip 1, so they must
    // not be treated as positions in a list.
    ec::Mesh_SetIndices(this, indices.Get(), static_cast<int32_t>(topology), submesh);
}

// MeshTopology has int32_t as its fixed underlying type, so the cast keeps whatever number the
// engine returns, even one without a name.
MeshTopology Mesh::GetTopology(int32_t submesh) { return static_cast<MeshTopology>(ec::Mesh_GetTopology(this, submesh)); }
int32_t Mesh::get_vertexCount() { return ec::Mesh_get_vertexCount(this); }
int32_t Mesh::get_subMeshCount() { return ec::Mesh_get_subMeshCount(this); }
void Mesh::set_subMeshCount(int32_t value) { ec::Mesh_set_subMeshCount(this, value); }

void Mesh::SetTriangleStrip(ArrayRef<int32_t> triangles, int32_t submesh)
{
    ec::Mesh_SetTriangleStrip(this, triangles.Get(), submesh);
}

Mesh::ArrayRef<int32_t> Mesh::GetTriangleStrip(int32_t submesh) { return ec::Mesh_GetTriangleStrip(this, submesh); }

void Mesh::CombineMeshes(ArrayRef<CombineInstance> combine) { CombineMeshes(std::move(combine), true, true); }

void Mesh::CombineMeshes(ArrayRef<CombineInstance> combine, bool mergeSubMeshes)
{
    // Only useMatrices is filled in: CombineMeshes(parts, false) reaches the engine as parts,
    // false, true.
    CombineMeshes(std::move(combine), mergeSubMeshes, true);
}

void Mesh::CombineMeshes(ArrayRef<CombineInstance> combine, bool mergeSubMeshes, bool useMatrices)
{
    ec::Mesh_CombineMeshes(this, combine.Get(), mergeSubMeshes, useMatrices);
}

Mesh::ArrayRef<BoneWeight> Mesh::get_boneWeights() { return ec::Mesh_get_boneWeights(this); }
void Mesh::set_boneWeights(ArrayRef<BoneWeight> value) { ec::Mesh_set_boneWeights(this, value.Get()); }
Mesh::ArrayRef<Matrix4x4> Mesh::get_bindposes() { return ec::Mesh_get_bindposes(this); }
void Mesh::set_bindposes(ArrayRef<Matrix4x4> value) { ec::Mesh_set_bindposes(this, value.Get()); }
void Mesh::MarkDynamic() { ec::Mesh_MarkDynamic(this); }
void Mesh::UploadMeshData(bool markNoLongerReadable) { ec::Mesh_UploadMeshData(this, markNoLongerReadable); }
int32_t Mesh::get_blendShapeCount() { return ec::Mesh_get_blendShapeCount(this); }
Ref<String> Mesh::GetBlendShapeName(int32_t index) { return ec::Mesh_GetBlendShapeName(this, index); }
// The name goes over as a bare pointer, and the engine does the search.
int32_t Mesh::GetBlendShapeIndex(Ref<String> name) { return ec::Mesh_GetBlendShapeIndex(this, name.Get()); }

void DeclareMeshes(managed::Image& image)
{
    using M = Mesh;
    // The enum has no member list to draw on, so each value is declared by hand, and a new
    // topology needs its own line here as well as in the enum.
    managed::ClassBuilder<MeshTopology>(image, kNs, "MeshTopology")
        .EnumValue("Triangles", MeshTopology::Triangles)
        .EnumValue("Quads", MeshTopology::Quads)
        .EnumValue("Lines", MeshTopology::Lines)
        .EnumValue("LineStrip", MeshTopology::LineStrip)
        .EnumValue("Points", MeshTopology::Points);
    // Methods and properties come from the VELMO_ lists in the class, so a new one has to be added
    // there for scripts to see it.
    managed::ClassBuilder<Mesh>(image, kNs, "Mesh", managed::kClassSealed)
        .Parent<VelmoEngine::Object>().Members();
}

} // namespace VelmoEngine
