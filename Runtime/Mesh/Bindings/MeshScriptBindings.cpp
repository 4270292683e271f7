/*
 * Serves script calls on Mesh and MeshFilter by resolving managed objects to engine ones, calling
 * the engine and copying results into new managed arrays. RegisterMeshCalls ties each script
 * method name to a function here, and apart from Internal_Create, which makes the engine mesh,
 * each function first resolves its self argument. Channel, colour and index-list access then
 * passes a readability check: an unreadable mesh logs a message and gives an empty array or stays
 * unchanged. Array elements cross the border as raw bytes, so the managed and engine records must
 * keep the same layout.
 */
#include "Runtime/Mesh/Bindings/MeshScriptBindings.h"

#include <cstring>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mesh/Bindings/Internal/MeshBindingsSupport.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/MeshCombiner.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "ScriptApi/Core/EngineRecords.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshCalls.h"
#include "ScriptApi/Rendering/MeshFilterCalls.h"

namespace
{
using managed::Ref;
using meshbindings::ValueArrayArgument;
using VelmoEngine::BoneWeight;
using VelmoEngine::Bounds;

// The managed records are the engine's, byte for byte.
static_assert(sizeof(VelmoEngine::Vector3) == sizeof(Vector3f));
static_assert(sizeof(VelmoEngine::Vector4) == sizeof(Vector4f));
static_assert(sizeof(VelmoEngine::Vector2) == sizeof(Vector2f));
static_assert(sizeof(VelmoEngine::Color) == sizeof(ColorRGBAf));
static_assert(sizeof(VelmoEngine::Color32) == sizeof(ColorRGBA32));
// Only the size is checked here. The bone weight calls copy or cast whole records, so the order
// and type of the fields must agree as well.
static_assert(sizeof(BoneWeight) == sizeof(BoneInfluence));
static_assert(sizeof(VelmoEngine::Matrix4x4) == sizeof(Matrix4x4f));
static_assert(sizeof(Bounds) == sizeof(AABB));

template<class T>
using ArrayRef = Ref<managed::Array<T>>;

// The read guard: false, with the message (the mesh's name for %s), when the
// mesh is not readable.
bool MeshReadable(const Mesh& mesh, const char* message)
{
    if (mesh.IsReadable())
        return true;
    // The mesh's name is the sole format argument, so a message may hold one %s and no other
    // placeholder.
    ErrorString(FormatString(message, mesh.GetName()).c_str());
    return false;
}

// The mesh's converting getters, typed as the managed records.
template<class T>
using MeshConvertingGetter = void (*)(const Mesh&, T*);
void MeshGetNormalsAs(const Mesh& mesh, VelmoEngine::Vector3* out) { mesh.GetNormals(reinterpret_cast<Vector3f*>(out)); }
void MeshGetTangentsAs(const Mesh& mesh, VelmoEngine::Vector4* out) { mesh.GetTangents(reinterpret_cast<Vector4f*>(out)); }
// MeshConvertingGetter has no parameter for a UV set, so sets 0 and 1 each need a function of
// their own with the index fixed inside.
void MeshGetUv0As(const Mesh& mesh, VelmoEngine::Vector2* out) { mesh.GetUv(0, reinterpret_cast<Vector2f*>(out)); }
void MeshGetUv1As(const Mesh& mesh, VelmoEngine::Vector2* out) { mesh.GetUv(1, reinterpret_cast<Vector2f*>(out)); }

// A channel as an array of vertex-count elements (12, 16 or 8 bytes each):
// a strided copy; empty when the channel is absent. A channel stored in a
// smaller format (a compressed mesh) goes through the mesh's converting getter.
template<class T>
ArrayRef<T> MeshChannelArray(const Mesh& mesh, int channel, MeshConvertingGetter<T> convert)
{
    const VertexData& data = mesh.GetVertexData();
    const ChannelInfo& info = data.GetChannel(channel);
    // A dimension of 0 marks a channel the mesh does not have. Scripts get an empty array for it,
    // not null.
    if (info.dimension == 0)
        return managed::Array<T>::Create(0);
    const UInt8* source = data.GetChannelPointer(channel);
    // The length is the vertex count, or 0 when there is no vertex data to read, and the next
    // check then returns before any copying.
    ArrayRef<T> out = managed::Array<T>::Create(source != nullptr ? mesh.GetVertexCount() : 0);
    if (source == nullptr || out->GetLength() == 0)
        return out;
    T* target = static_cast<T*>(out->GetData());
    // Both conditions must hold. A float channel takes the strided copy below even when a getter
    // was given, and so does a call that passes no getter.
    if (info.format != kChannelFormatFloat && convert != nullptr)
    {
        convert(mesh, target);
        return out;
    }
    const int stride = data.GetChannelStride(channel);
    // Source and target advance by different steps, since the channel may be interleaved with
    // others. With a stride of 40 and a 12-byte T, element 2 is read 80 bytes after the channel's
    // start and written at byte 24 of the array.
    for (int i = 0; i < out->GetLength(); ++i, source += stride)
        std::memcpy(target + i, source, sizeof(T));
    return out;
}

// The shared body of the vertex, normal, tangent and UV getters. Readability is checked before the
// vertex data is touched, and a refused read still returns an array, so scripts need no null
// check.
template<class T>
ArrayRef<T> MeshGuardedChannel(managed::Object* self, int channel, MeshConvertingGetter<T> convert,
                               const char* message)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    if (!MeshReadable(mesh, message))
        return managed::Array<T>::Create(0);
    return MeshChannelArray<T>(mesh, channel, convert);
}

// A guarded setter: the managed array's elements as the engine's type.
template<class Engine, class Managed>
void MeshGuardedSet(managed::Object* self, managed::Object* value, const char* message,
                    void (*set)(Mesh&, const Engine*, size_t))
{
    // The cast below reinterprets the managed elements in place, so a size difference would shift
    // every element after the first.
    static_assert(sizeof(Engine) == sizeof(Managed));
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    if (!MeshReadable(mesh, message))
        return;
    // A null array becomes (null, 0) and still reaches the setter. An array with the wrong element
    // size raises here, before the mesh has been changed.
    auto values = ValueArrayArgument<Managed>(value);
    set(mesh, reinterpret_cast<const Engine*>(values.data), values.count);
}

// Copies indices bit for bit from unsigned to signed 32-bit values, which keeps each index up to
// 2147483647 the same number. The empty case skips memcpy, because an empty vector's data pointer
// may be null.
ArrayRef<int32_t> MeshIndexArray(const std::vector<UInt32>& indices)
{
    ArrayRef<int32_t> out = managed::Array<int32_t>::Create(static_cast<int32_t>(indices.size()));
    if (!indices.empty())
        std::memcpy(out->GetData(), indices.data(), indices.size() * sizeof(UInt32));
    return out;
}

// These messages are shared by the getter and the setter of a property, and the colour one by both
// colour formats. MeshReadable fills in the mesh's name.
const char kVerticesMessage[] = "Not allowed to access vertices on mesh '%s'";
const char kNormalsMessage[] = "Not allowed to access normals on mesh '%s'";
const char kColorsMessage[] = "Not allowed to access colors on mesh '%s'";
const char kUvMessage[] = "Not allowed to access uv on mesh '%s'";
const char kUv2Message[] = "Not allowed to access uv2 on mesh '%s'";
const char kTangentsMessage[] = "Not allowed to access tangents on mesh '%s'";
const char kTrianglesMessage[] = "Not allowed to access triangles on mesh '%s'";

using V2 = VelmoEngine::Vector2;
using V3 = VelmoEngine::Vector3;
using V4 = VelmoEngine::Vector4;

void Mesh_Internal_Create(managed::Object* self)
{
    // The memory comes from the engine's object allocator and the mesh is constructed in place,
    // with the same memory label given to both.
    void* memory = AllocateObjectMemory(sizeof(Mesh), alignof(Mesh), kMemBaseObject);
    // When allocation fails, the managed object is left with no engine mesh bound to it.
    if (memory == nullptr)
        return;
    Mesh* mesh = new (memory) Mesh(kMemBaseObject, kCreateObjectDefault);
    // The order matters for the managed side: the mesh has its instance identifier and its reset
    // state before it is bound to the script object, and PostLoad runs last, on a mesh that is
    // already bound.
    Object::AllocateAndAssignInstanceID(mesh);
    mesh->Reset();
    BindScriptingObject(self, mesh);
    mesh->PostLoad(4);
}

void Mesh_Clear(managed::Object* self, bool keepVertexLayout)
{
    // Clearing makes no readability check. The flag goes straight to the mesh, which decides what
    // remains of the layout.
    ScriptingObjectToObjectChecked<Mesh>(self).Clear(keepVertexLayout);
}

bool Mesh_get_isReadable(managed::Object* self) { return ScriptingObjectToObjectChecked<Mesh>(self).IsReadable(); }

ArrayRef<V3> Mesh_get_vertices(managed::Object* self)
{
    // Positions come with no converting getter, so MeshChannelArray always takes its strided copy
    // for them.
    return MeshGuardedChannel<V3>(self, kMeshChannelVertex, nullptr, kVerticesMessage);
}

void Mesh_set_vertices(managed::Object* self, managed::Object* value)
{
    // Both element types are spelled out, because Managed appears in no parameter and a lambda
    // does not let the compiler deduce Engine. The lambda captures nothing, which is what lets it
    // convert to the plain function pointer MeshGuardedSet takes. The other setters follow the
    // same pattern.
    MeshGuardedSet<Vector3f, V3>(self, value, kVerticesMessage,
                                 [](Mesh& m, const Vector3f* v, size_t n) { m.SetVertices(v, n); });
}

ArrayRef<V3> Mesh_get_normals(managed::Object* self)
{
    return MeshGuardedChannel<V3>(self, kMeshChannelNormal, &MeshGetNormalsAs, kNormalsMessage);
}

void Mesh_set_normals(managed::Object* self, managed::Object* value)
{
    MeshGuardedSet<Vector3f, V3>(self, value, kNormalsMessage,
                                 [](Mesh& m, const Vector3f* v, size_t n) { m.SetNormals(v, n); });
}

ArrayRef<V4> Mesh_get_tangents(managed::Object* self)
{
    // Tangents have four components, so the managed element is the 16-byte vector, unlike the
    // 12-byte one for normals.
    return MeshGuardedChannel<V4>(self, kMeshChannelTangent, &MeshGetTangentsAs, kTangentsMessage);
}

void Mesh_set_tangents(managed::Object* self, managed::Object* value)
{
    MeshGuardedSet<Vector4f, V4>(self, value, kTangentsMessage,
                                 [](Mesh& m, const Vector4f* v, size_t n) { m.SetTangents(v, n); });
}

ArrayRef<V2> Mesh_get_uv(managed::Object* self)
{
    return MeshGuardedChannel<V2>(self, kMeshChannelTexCoord0, &MeshGetUv0As, kUvMessage);
}

void Mesh_set_uv(managed::Object* self, managed::Object* value)
{
    MeshGuardedSet<Vector2f, V2>(self, value, kUvMessage,
                                 [](Mesh& m, const Vector2f* v, size_t n) { m.SetUv(0, v, n); });
}

// The script names count from one and the engine from zero: uv is set 0, and uv2 is set 1 here and
// in the setter below.
ArrayRef<V2> Mesh_get_uv2(managed::Object* self)
{
    return MeshGuardedChannel<V2>(self, kMeshChannelTexCoord1, &MeshGetUv1As, kUv2Message);
}

void Mesh_set_uv2(managed::Object* self, managed::Object* value)
{
    MeshGuardedSet<Vector2f, V2>(self, value, kUv2Message,
                                 [](Mesh& m, const Vector2f* v, size_t n) { m.SetUv(1, v, n); });
}

void Mesh_INTERNAL_get_bounds(managed::Object* self, Bounds* value)
{
    // Bounds can be read and replaced without the readability check that guards the vertex
    // channels.
    const AABB& bounds = ScriptingObjectToObjectChecked<Mesh>(self).GetBounds();
    Bounds& out = *CheckNotNull(value);
    // Copied field by field, so this pair of calls does not depend on how the two box types are
    // laid out.
    out.center = VelmoEngine::Vector3(bounds.m_Center.x, bounds.m_Center.y, bounds.m_Center.z);
    out.extents = VelmoEngine::Vector3(bounds.m_Extent.x, bounds.m_Extent.y, bounds.m_Extent.z);
}

void Mesh_INTERNAL_set_bounds(managed::Object* self, const Bounds* value)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    const Bounds& in = *CheckNotNull(value);
    // Centre and extents go over unchanged, in the same form the getter hands out, so a value read
    // and written back gives the same box.
    mesh.SetBounds(AABB(Vector3f(in.center.x, in.center.y, in.center.z),
                        Vector3f(in.extents.x, in.extents.y, in.extents.z)));
}

// The colour getters make the array and let the mesh fill it, converting.
ArrayRef<VelmoEngine::Color> Mesh_get_colors(managed::Object* self)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    // Either an unreadable mesh or a missing colour channel gives an empty array, but only the
    // first logs a message, since the channel test runs after the guard.
    if (!MeshReadable(mesh, kColorsMessage) || !mesh.HasChannel(kMeshChannelColor))
        return managed::Array<VelmoEngine::Color>::Create(0);
    auto out = managed::Array<VelmoEngine::Color>::Create(mesh.GetVertexCount());
    // The mesh writes straight into the managed array's storage, which must hold one colour per
    // vertex. A mesh without vertices skips the call.
    if (out->GetLength() > 0)
        mesh.GetColors(static_cast<ColorRGBAf*>(out->GetData()));
    return out;
}

void Mesh_set_colors(managed::Object* self, managed::Object* value)
{
    MeshGuardedSet<ColorRGBAf, VelmoEngine::Color>(self, value, kColorsMessage,
                                                   [](Mesh& m, const ColorRGBAf* v, size_t n) { m.SetColors(v, n); });
}

// The counterpart of Mesh_get_colors for byte colours: the same channel and the same checks, with
// ColorRGBA32 as the element filled in by the mesh.
ArrayRef<VelmoEngine::Color32> Mesh_get_colors32(managed::Object* self)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    if (!MeshReadable(mesh, kColorsMessage) || !mesh.HasChannel(kMeshChannelColor))
        return managed::Array<VelmoEngine::Color32>::Create(0);
    auto out = managed::Array<VelmoEngine::Color32>::Create(mesh.GetVertexCount());
    if (out->GetLength() > 0)
        mesh.GetColors32(static_cast<ColorRGBA32*>(out->GetData()));
    return out;
}

void Mesh_set_colors32(managed::Object* self, managed::Object* value)
{
    // The byte colours go to SetColors32 as they are, with no detour through float colours.
    MeshGuardedSet<ColorRGBA32, VelmoEngine::Color32>(
        self, value, kColorsMessage, [](Mesh& m, const ColorRGBA32* v, size_t n) { m.SetColors32(v, n); });
}

void Mesh_RecalculateBounds(managed::Object* self)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    // The guard comes first, so on an unreadable mesh the present bounds stay and a message is
    // logged.
    if (MeshReadable(mesh, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh.RecalculateBounds();
}

void Mesh_RecalculateNormals(managed::Object* self)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    if (MeshReadable(mesh, "Not allowed to call RecalculateNormals() on mesh '%s'"))
        mesh.RecalculateNormals();
}

void Mesh_Optimize(managed::Object* self)
{
    ScriptingObjectToObjectChecked<Mesh>(self);
}

ArrayRef<int32_t> Mesh_get_triangles(managed::Object* self)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    if (!MeshReadable(mesh, kTrianglesMessage))
        return managed::Array<int32_t>::Create(0);
    // Takes no sub-mesh index, unlike Mesh_GetTriangles, which returns the list of a single
    // sub-mesh.
    return MeshIndexArray(mesh.GetTriangles());
}

// Scripts' indices: 32-bit, marking the collision data stale.
void MeshSetScriptIndices(Mesh& mesh, managed::Object* indices, UInt32 subMesh, int topology)
{
    // A null array counts as zero indices and is still passed on to SetIndices. The count is in
    // elements, not bytes.
    auto values = ValueArrayArgument<SInt32>(indices);
    mesh.SetIndices(values.data, UInt32(values.count), subMesh, topology, kMeshIndicesMarkCollisionStale);
}

void Mesh_set_triangles(managed::Object* self, managed::Object* triangles)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    if (!MeshReadable(mesh, kTrianglesMessage))
        return;
    // The count has to be set before the indices, so that sub-mesh 0 exists to receive them.
    // Assigning the triangles property therefore leaves the mesh with one sub-mesh, whatever it
    // had before.
    mesh.SetSubMeshCount(1);
    MeshSetScriptIndices(mesh, triangles, 0, kMeshTopologyTriangles);
}

ArrayRef<int32_t> Mesh_GetTriangles(managed::Object* self, int32_t submesh)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    if (!MeshReadable(mesh, "Not allowed to call GetTriangles() on mesh '%s'"))
        return managed::Array<int32_t>::Create(0);
    // The signed script index is passed on as unsigned, so -1 arrives at the mesh as 4294967295.
    // The other per-sub-mesh calls convert it the same way.
    return MeshIndexArray(mesh.GetTrianglesForSubMesh(UInt32(submesh)));
}

void Mesh_SetTriangles(managed::Object* self, managed::Object* triangles, int32_t submesh)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    // Replaces the list of one sub-mesh and leaves the sub-mesh count alone, in contrast to
    // Mesh_set_triangles.
    if (MeshReadable(mesh, "Not allowed to call SetTriangles() on mesh '%s'"))
        MeshSetScriptIndices(mesh, triangles, UInt32(submesh), kMeshTopologyTriangles);
}

ArrayRef<int32_t> Mesh_GetIndices(managed::Object* self, int32_t submesh)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    if (!MeshReadable(mesh, "Not allowed to call GetIndices() on mesh '%s'"))
        return managed::Array<int32_t>::Create(0);
    return MeshIndexArray(mesh.GetIndices(UInt32(submesh)));
}

// Managed order (topology, sub-mesh); the engine takes the sub-mesh first.
void Mesh_SetIndices(managed::Object* self, managed::Object* indices, int32_t topology, int32_t submesh)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    // The topology is the caller's choice here, while the triangle setters fix it to triangles.
    if (MeshReadable(mesh, "Not allowed to call SetIndices() on mesh '%s'"))
        MeshSetScriptIndices(mesh, indices, UInt32(submesh), topology);
}

int32_t Mesh_GetTopology(managed::Object* self, int32_t submesh)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    // Unsigned: -1 is out of range.
    if (UInt32(submesh) >= mesh.GetSubMeshCount())
    {
        // With two sub-meshes, 0 and 1 pass the test, while 2 and -1 end here. The script gets 0
        // and a logged message, not an exception.
        ErrorString("Failed getting topology. Submesh index is out of bounds.");
        return 0;
    }
    return mesh.GetSubMesh(UInt32(submesh)).topology;
}

int32_t Mesh_get_vertexCount(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<Mesh>(self).GetVertexCount();
}

int32_t Mesh_get_subMeshCount(managed::Object* self)
{
    return int32_t(ScriptingObjectToObjectChecked<Mesh>(self).GetSubMeshCount());
}

void Mesh_set_subMeshCount(managed::Object* self, int32_t count)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    // Must be tested before the cast below, which would turn -1 into a request for 4294967295
    // sub-meshes.
    if (count < 0)
    {
        ErrorString("subMeshCount can't be set to negative value");
        return;
    }
    mesh.SetSubMeshCount(UInt32(count));
}

void Mesh_SetTriangleStrip(managed::Object* self, managed::Object* triangles, int32_t submesh)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    auto strip = ValueArrayArgument<SInt32>(triangles);
    // The strip functions count in int, so a longer array is cut to the largest int value instead
    // of wrapping to a negative count.
    const int count = strip.count > 0x7FFFFFFF ? 0x7FFFFFFF : int(strip.count);
    // The triangles are counted first so that the list has its exact size before it is filled. A
    // strip of the four different indices 0, 1, 2, 3 gives two triangles, hence 2 * 3 = 6 entries.
    // Widening to size_t before multiplying keeps the product from overflowing int.
    std::vector<SInt32> list(size_t(CountStripTriangles32(strip.data, count)) * 3);
    if (!list.empty())
        StripToTriangles32(strip.data, count, list.data());
    // Runs for an empty list too, so a null strip sets the sub-mesh to zero indices.
    mesh.SetIndices(list.data(), UInt32(list.size()), UInt32(submesh), kMeshTopologyTriangles,
                    kMeshIndicesMarkCollisionStale);
}

ArrayRef<int32_t> Mesh_GetTriangleStrip(managed::Object* self, int32_t submesh)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    // The mesh is asked for a triangle list, and the strip is built anew from it on each call. The
    // strip that comes back need not equal one passed to SetTriangleStrip earlier, since that was
    // stored as a list.
    const std::vector<UInt32> triangles = mesh.GetTrianglesForSubMesh(UInt32(submesh));
    dynamic_array<SInt32> strip(kMemTempAlloc);
    if (!triangles.empty())
        Stripify(reinterpret_cast<const SInt32*>(triangles.data()), int(triangles.size()), strip);
    // The strip sits in temporary engine memory that is released on return, so the script receives
    // a copy in an array of its own.
    ArrayRef<int32_t> out = managed::Array<int32_t>::Create(int32_t(strip.size()));
    if (!strip.empty())
        std::memcpy(out->GetData(), strip.data(), strip.size() * sizeof(SInt32));
    return out;
}

// One engine record per managed element, in order: the mesh resolved from its
// identifier (null when it does not resolve), the sub-mesh and placement; the
// rest keep their defaults.
void Mesh_CombineMeshes(managed::Object* self, managed::Object* combine, bool mergeSubMeshes, bool useMatrices)
{
    Mesh& target = ScriptingObjectToObjectChecked<Mesh>(self);
    // A null array gives zero elements, and CombineMeshes is then still called with an empty list.
    auto elements = ValueArrayArgument<VelmoEngine::CombineInstance>(combine);
    MeshCombineInstances instances(elements.count);
    for (size_t i = 0; i < elements.count; ++i)
    {
        const VelmoEngine::CombineInstance& element = elements.data[i];
        instances[i].mesh = static_cast<Mesh*>(PPtr<Mesh>(element.m_MeshInstanceID));
        instances[i].subMeshIndex = element.m_SubMeshIndex;
        // The matrix is copied as raw bytes, which relies on both matrix types having the same
        // size, asserted above, and the same element order.
        std::memcpy(instances[i].transform.GetPtr(), &element.m_Transform, sizeof(Matrix4x4f));
    }
    // The call comes after the loop, once each record is filled. The two flags are passed on
    // untouched, so what they mean is settled in CombineMeshes.
    CombineMeshes(instances, target, mergeSubMeshes, useMatrices);
}


ArrayRef<BoneWeight> Mesh_get_boneWeights(managed::Object* self)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    // Held by reference, so the only copy made is the one into the managed array. A mesh without
    // skinning data gives an empty array.
    const std::vector<BoneInfluence>& skin = mesh.GetBoneWeights();
    auto out = managed::Array<BoneWeight>::Create(skin.empty() ? 0 : int32_t(skin.size()));
    if (!skin.empty())
        std::memcpy(out->GetData(), skin.data(), skin.size() * sizeof(BoneInfluence));
    return out;
}

void Mesh_set_boneWeights(managed::Object* self, managed::Object* weights)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    auto values = ValueArrayArgument<BoneWeight>(weights);
    // The managed records are read in place as engine records, with no conversion. Null arrives as
    // a null pointer with a count of 0.
    mesh.SetBoneWeights(reinterpret_cast<const BoneInfluence*>(values.data), values.count);
}

ArrayRef<VelmoEngine::Matrix4x4> Mesh_get_bindposes(managed::Object* self)
{
    // This refers to the mesh's own storage, so nothing between here and the copy may change the
    // bind poses.
    const std::vector<Matrix4x4f>& poses = ScriptingObjectToObjectChecked<Mesh>(self).GetBindposes();
    auto out = managed::Array<VelmoEngine::Matrix4x4>::Create(int32_t(poses.size()));
    if (!poses.empty())
        std::memcpy(out->GetData(), poses.data(), poses.size() * sizeof(Matrix4x4f));
    return out;
}

void Mesh_set_bindposes(managed::Object* self, managed::Object* poses)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    auto values = ValueArrayArgument<VelmoEngine::Matrix4x4>(poses);
    mesh.SetBindposes(reinterpret_cast<const Matrix4x4f*>(values.data), values.count);
}

void Mesh_MarkDynamic(managed::Object* self)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    // Tests the flag directly instead of calling MeshReadable, so an unreadable mesh is skipped
    // without a message.
    if (mesh.IsReadable())
        mesh.MarkDynamic();
}

void Mesh_UploadMeshData(managed::Object* self, bool markNoLongerReadable)
{
    Mesh& mesh = ScriptingObjectToObjectChecked<Mesh>(self);
    // As in Mesh_MarkDynamic, an unreadable mesh is skipped silently, and the flag then has no
    // effect either.
    if (mesh.IsReadable())
        mesh.UploadMeshData(markNoLongerReadable);
}

int32_t Mesh_get_blendShapeCount(managed::Object* self)
{
    // Counts channels, the same list that Mesh_GetBlendShapeName indexes, so valid indices there
    // run from 0 to this value minus 1.
    return ScriptingObjectToObjectChecked<Mesh>(self).GetBlendShapeChannelCount();
}

Ref<managed::String> Mesh_GetBlendShapeName(managed::Object* self, int32_t index)
{
    const BlendShapeData& shapes = ScriptingObjectToObjectChecked<Mesh>(self).GetBlendShapeData();
    // The sign is tested before the cast, since a negative index would otherwise turn into a huge
    // unsigned one. Raising the exception leaves the function, so the lookup below sees valid
    // indices only.
    if (index < 0 || size_t(index) >= shapes.channels.size())
        RaiseArgumentException("Blend shape data index out of range.");
    return managed::String::FromUtf8(shapes.channels[size_t(index)].name.c_str());
}

int32_t Mesh_GetBlendShapeIndex(managed::Object* self, const managed::String* name)
{
    const BlendShapeData& shapes = ScriptingObjectToObjectChecked<Mesh>(self).GetBlendShapeData();
    // The converted name is a temporary that lives until the end of this statement, long enough
    // for the lookup to use its characters. Keeping the pointer any longer would leave it
    // dangling.
    return shapes.GetChannelIndexByName(BindingStringArgument(name).c_str());
}

Ref<managed::Object> MeshFilter_get_mesh(managed::Object* self)
{
    // Asks for the filter's instantiated mesh, while MeshFilter_get_sharedMesh returns the shared
    // one, so the two properties can give different objects.
    return TwinResult(ScriptingObjectToObjectChecked<MeshFilter>(self).GetInstantiatedMesh());
}

void MeshFilter_set_mesh(managed::Object* self, managed::Object* mesh)
{
    // Stores into the same shared slot as the sharedMesh setter and makes no instance. The
    // difference lies in the argument, which is resolved to an engine mesh here.
    ScriptingObjectToObjectChecked<MeshFilter>(self).SetSharedMesh(ScriptingObjectToObject<Mesh>(mesh));
}

Ref<managed::Object> MeshFilter_get_sharedMesh(managed::Object* self)
{
    PPtr<Mesh> mesh = ScriptingObjectToObjectChecked<MeshFilter>(self).GetSharedMesh();
    // The stored reference is resolved to a mesh pointer first, and the managed object is then
    // obtained from that pointer.
    return TwinResult(static_cast<Mesh*>(mesh));
}

void MeshFilter_set_sharedMesh(managed::Object* self, managed::Object* mesh)
{
    // Builds the reference from the managed object's identifier alone, without looking up the
    // mesh. Null gives identifier 0, and the identifier of a mesh that no longer exists is stored
    // as it is.
    ScriptingObjectToObjectChecked<MeshFilter>(self).SetSharedMesh(
        PPtr<Mesh>(meshbindings::ReferenceArgument(mesh)));
}
} // namespace

namespace meshbindings
{
// ValueArrayArgument calls this for an argument that is no array, holds references or has another
// element size. It goes on to use the array right after the call, so this function must not
// return.
void RaiseWrongArrayElement()
{
    RaiseArgumentException("The array's elements are not of the expected type.");
}

// Each entry pairs a script class and method name with the function that serves it. A signature
// changed here has to stay in step with the script-side declaration of the same name.
void RegisterMeshCalls()
{
    VELMO_BIND(Mesh, Internal_Create, &Mesh_Internal_Create);
    VELMO_BIND(Mesh, Clear, &Mesh_Clear);
    VELMO_BIND(Mesh, get_isReadable, &Mesh_get_isReadable);
    // The same flag under its second name.
    VELMO_BIND(Mesh, get_canAccess, &Mesh_get_isReadable);
    VELMO_BIND(Mesh, get_vertices, &Mesh_get_vertices);
    VELMO_BIND(Mesh, set_vertices, &Mesh_set_vertices);
    VELMO_BIND(Mesh, get_normals, &Mesh_get_normals);
    VELMO_BIND(Mesh, set_normals, &Mesh_set_normals);
    VELMO_BIND(Mesh, get_tangents, &Mesh_get_tangents);
    VELMO_BIND(Mesh, set_tangents, &Mesh_set_tangents);
    VELMO_BIND(Mesh, get_uv, &Mesh_get_uv);
    VELMO_BIND(Mesh, set_uv, &Mesh_set_uv);
    VELMO_BIND(Mesh, get_uv2, &Mesh_get_uv2);
    VELMO_BIND(Mesh, set_uv2, &Mesh_set_uv2);
    VELMO_BIND(Mesh, INTERNAL_get_bounds, &Mesh_INTERNAL_get_bounds);
    VELMO_BIND(Mesh, INTERNAL_set_bounds, &Mesh_INTERNAL_set_bounds);
    VELMO_BIND(Mesh, get_colors, &Mesh_get_colors);
    VELMO_BIND(Mesh, set_colors, &Mesh_set_colors);
    VELMO_BIND(Mesh, get_colors32, &Mesh_get_colors32);
    VELMO_BIND(Mesh, set_colors32, &Mesh_set_colors32);
    VELMO_BIND(Mesh, RecalculateBounds, &Mesh_RecalculateBounds);
    VELMO_BIND(Mesh, RecalculateNormals, &Mesh_RecalculateNormals);
    VELMO_BIND(Mesh, Optimize, &Mesh_Optimize);
    VELMO_BIND(Mesh, get_triangles, &Mesh_get_triangles);
    VELMO_BIND(Mesh, set_triangles, &Mesh_set_triangles);
    VELMO_BIND(Mesh, GetTriangles, &Mesh_GetTriangles);
    VELMO_BIND(Mesh, SetTriangles, &Mesh_SetTriangles);
    VELMO_BIND(Mesh, GetIndices, &Mesh_GetIndices);
    VELMO_BIND(Mesh, SetIndices, &Mesh_SetIndices);
    VELMO_BIND(Mesh, GetTopology, &Mesh_GetTopology);
    VELMO_BIND(Mesh, get_vertexCount, &Mesh_get_vertexCount);
    VELMO_BIND(Mesh, get_subMeshCount, &Mesh_get_subMeshCount);
    VELMO_BIND(Mesh, set_subMeshCount, &Mesh_set_subMeshCount);
    VELMO_BIND(Mesh, SetTriangleStrip, &Mesh_SetTriangleStrip);
    VELMO_BIND(Mesh, GetTriangleStrip, &Mesh_GetTriangleStrip);
    VELMO_BIND(Mesh, CombineMeshes, &Mesh_CombineMeshes);
    VELMO_BIND(Mesh, get_boneWeights, &Mesh_get_boneWeights);
    VELMO_BIND(Mesh, set_boneWeights, &Mesh_set_boneWeights);
    VELMO_BIND(Mesh, get_bindposes, &Mesh_get_bindposes);
    VELMO_BIND(Mesh, set_bindposes, &Mesh_set_bindposes);
    VELMO_BIND(Mesh, MarkDynamic, &Mesh_MarkDynamic);
    VELMO_BIND(Mesh, UploadMeshData, &Mesh_UploadMeshData);
    VELMO_BIND(Mesh, get_blendShapeCount, &Mesh_get_blendShapeCount);
    VELMO_BIND(Mesh, GetBlendShapeName, &Mesh_GetBlendShapeName);
    VELMO_BIND(Mesh, GetBlendShapeIndex, &Mesh_GetBlendShapeIndex);
    // The MeshFilter calls are registered along with those of Mesh, so they need no registration
    // function of their own.
    VELMO_BIND(MeshFilter, get_mesh, &MeshFilter_get_mesh);
    VELMO_BIND(MeshFilter, set_mesh, &MeshFilter_set_mesh);
    VELMO_BIND(MeshFilter, get_sharedMesh, &MeshFilter_get_sharedMesh);
    VELMO_BIND(MeshFilter, set_sharedMesh, &MeshFilter_set_sharedMesh);
}
} // namespace meshbindings

// The one entry point for the module's bindings. The renderer and skinned renderer calls are
// registered by functions declared in the shared support header.
void RegisterMeshScriptBindings()
{
    meshbindings::RegisterMeshCalls();
    meshbindings::RegisterRendererCalls();
    meshbindings::RegisterSkinnedMeshRendererCalls();
}
