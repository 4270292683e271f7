/*
 * Lists the script mesh engine calls once, as an X-macro: each row gives a class, a member name
 * and a C++ function signature, and the declaring macro at the end walks the rows. A row becomes a
 * function named class, underscore, member, in the way the mesh filter's source calls
 * EngineCall::MeshFilter_get_mesh for its own row. The signature is therefore the contract between
 * the script wrapper and the engine binding, and a change to one must reach both. Apart from the
 * mesh itself, passed first as self, the rows share no state.
 */
#pragma once

// Engine calls of VelmoEngine.Mesh (rows: EngineCallTable.h); the mesh module's bindings (Runtime/Mesh/Bindings)
// bind them. Arrays go in as Obj* and come back as typed arrays; bounds travel through pointers. Most calls refuse
// an unreadable mesh with a logged error and answer an empty array (the engine's side says which).

#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Math/Geometry.h"

#include "Platform/Managed/Array.h"

// Every row is handed to LATER. Commas inside a signature's parentheses are protected, but one
// inside a template's angle brackets outside them would split the row into too many macro
// arguments. Each line but the last must end in a backslash, and a // comment between rows would
// swallow the rows after it, since lines are joined before comments are removed. Names differing
// only in case are separate calls: get_triangles takes no submesh, GetTriangles takes one.
// SetIndices takes topology before submesh, and as both are int32_t, swapped arguments still
// compile.
#define VELMO_MESH_CALLS(CALL, LATER)                                                                               \
    LATER(Mesh, Internal_Create, void(Obj* self))                                                                   \
    LATER(Mesh, Clear, void(Obj* self, bool keepVertexLayout))                                                      \
    LATER(Mesh, get_isReadable, bool(Obj* self))                                                                    \
    LATER(Mesh, get_canAccess, bool(Obj* self))                                                                     \
    LATER(Mesh, get_vertices, Ref<managed::Array<Vector3>>(Obj* self))                                              \
    LATER(Mesh, set_vertices, void(Obj* self, Obj* value))                                                          \
    LATER(Mesh, get_normals, Ref<managed::Array<Vector3>>(Obj* self))                                               \
    LATER(Mesh, set_normals, void(Obj* self, Obj* value))                                                           \
    LATER(Mesh, get_tangents, Ref<managed::Array<Vector4>>(Obj* self))                                              \
    LATER(Mesh, set_tangents, void(Obj* self, Obj* value))                                                          \
    LATER(Mesh, get_uv, Ref<managed::Array<Vector2>>(Obj* self))                                                   \
    LATER(Mesh, set_uv, void(Obj* self, Obj* value))                                                                \
    LATER(Mesh, get_uv2, Ref<managed::Array<Vector2>>(Obj* self))                                                  \
    LATER(Mesh, set_uv2, void(Obj* self, Obj* value))                                                               \
    LATER(Mesh, INTERNAL_get_bounds, void(Obj* self, Bounds* value))                                                \
    LATER(Mesh, INTERNAL_set_bounds, void(Obj* self, const Bounds* value))                                          \
    LATER(Mesh, get_colors, Ref<managed::Array<Color>>(Obj* self))                                                 \
    LATER(Mesh, set_colors, void(Obj* self, Obj* value))                                                            \
    LATER(Mesh, get_colors32, Ref<managed::Array<Color32>>(Obj* self))                                             \
    LATER(Mesh, set_colors32, void(Obj* self, Obj* value))                                                          \
    LATER(Mesh, RecalculateBounds, void(Obj* self))                                                                 \
    LATER(Mesh, RecalculateNormals, void(Obj* self))                                                                \
    LATER(Mesh, Optimize, void(Obj* self))                                                                          \
    LATER(Mesh, get_triangles, Ref<managed::Array<int32_t>>(Obj* self))                                            \
    LATER(Mesh, set_triangles, void(Obj* self, Obj* triangles))                                                     \
    LATER(Mesh, GetTriangles, Ref<managed::Array<int32_t>>(Obj* self, int32_t submesh))                            \
    LATER(Mesh, SetTriangles, void(Obj* self, Obj* triangles, int32_t submesh))                                     \
    LATER(Mesh, GetIndices, Ref<managed::Array<int32_t>>(Obj* self, int32_t submesh))                              \
    LATER(Mesh, SetIndices, void(Obj* self, Obj* indices, int32_t topology, int32_t submesh))                       \
    LATER(Mesh, GetTopology, int32_t(Obj* self, int32_t submesh))                                                   \
    LATER(Mesh, get_vertexCount, int32_t(Obj* self))                                                                \
    LATER(Mesh, get_subMeshCount, int32_t(Obj* self))                                                               \
    LATER(Mesh, set_subMeshCount, void(Obj* self, int32_t count))                                                   \
    LATER(Mesh, SetTriangleStrip, void(Obj* self, Obj* triangles, int32_t submesh))                                 \
    LATER(Mesh, GetTriangleStrip, Ref<managed::Array<int32_t>>(Obj* self, int32_t submesh))                        \
    LATER(Mesh, CombineMeshes, void(Obj* self, Obj* combine, bool mergeSubMeshes, bool useMatrices))                \
    LATER(Mesh, get_boneWeights, Ref<managed::Array<BoneWeight>>(Obj* self))                                       \
    LATER(Mesh, set_boneWeights, void(Obj* self, Obj* weights))                                                     \
    LATER(Mesh, get_bindposes, Ref<managed::Array<Matrix4x4>>(Obj* self))                                          \
    LATER(Mesh, set_bindposes, void(Obj* self, Obj* poses))                                                         \
    LATER(Mesh, MarkDynamic, void(Obj* self))                                                                       \
    LATER(Mesh, UploadMeshData, void(Obj* self, bool markNoLongerReadable))                                         \
    LATER(Mesh, get_blendShapeCount, int32_t(Obj* self))                                                            \
    LATER(Mesh, GetBlendShapeName, Ref<String>(Obj* self, int32_t index))                                           \
    LATER(Mesh, GetBlendShapeIndex, int32_t(Obj* self, const String* name))

// The table is passed by name without parentheses, so it isn't expanded here but inside the
// declaring macro, which supplies the row macros as its arguments. Ref, Obj, String and the math
// types in the rows are looked up only at that expansion, so they must be visible by this line,
// which is why the includes stand above it. The getters name typed arrays such as
// Ref<managed::Array<Vector3>>, so their results need no As cast, unlike calls that answer a plain
// Ref<Obj>.
VELMO_DECLARE_ENGINE_CALLS(VELMO_MESH_CALLS, kMeshCalls)
