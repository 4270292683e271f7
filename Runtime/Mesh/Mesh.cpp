// The mesh. Sections, in order (each but the first opens with a "// ---- name" line):
//   (top)                 channel readers, the mesh ID pool, primitive counts, bounds records
//   identifiers           AcquireMeshID, ReleaseMeshID, AssignMeshID
//   life cycle            construction, Cleanup, PostLoad, Reset, the device handle
//   layout                stream layouts, channel formats, ResizeVertexData, channel defaults
//   channel setters       SetVertices, SetChannel, SetNormals/Tangents/Uv/Colors
//   channel getters       GetVertices ... GetColors, both forms
//   indices               index pointers, SetIndices, triangles and indices, submeshes, topology
//   bounds and normals    RecalculateBounds, SetBounds, RecalculateNormals, Clear
//   skinning data         the skin cache, bone weights, bind poses
//   notification          dirty marks and the object users
//   copies                CopyTransformed, InstanceForOwner, CopySerializedFields
#include "Runtime/Mesh/Mesh.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mesh/MeshVertexFormat.h"

namespace meshcore
{
// Refusals are errors without a source position.
void ReportMeshError(const char* message)
{
    ReportMessage(message, 0, "", 0, kLogModeError, nullptr, 0);
}

// Component c of vertex v of a present channel, as float whatever its format.
float ReadChannelComponent(const VertexData& data, int channel, UInt32 vertex, int component)
{
    // The channel must be present: the pointer is used without a null test.
    const ChannelInfo& info = data.GetChannel(channel);
    const UInt8* p = data.GetChannelPointer(channel) + size_t(vertex) * data.GetChannelStride(channel);
    switch (info.format)
    {
    case kChannelFormatFloat:
    {
        float value;
        // Copied rather than read through a cast pointer, since the vertex block is raw bytes and
        // need not be aligned for the type.
        std::memcpy(&value, p + 4 * component, 4);
        return value;
    }
    case kChannelFormatFloat16:
    {
        UInt16 half;
        std::memcpy(&half, p + 2 * component, 2);
        return MeshHalfToFloat(half);
    }
    case kChannelFormatByte: return MeshByteToFloat(p[component]);
    // Any other format, colours included, is an unsigned byte scaled to 0..1: 51 gives 0.2 and 255
    // gives 1.
    default: return p[component] / 255.0f;
    }
}

// Unpacks a channel into one T per vertex, or an empty vector when the channel has no data. T must
// be plain floats, at most four, because the values are copied over it bytewise.
template<class T>
std::vector<T> CopyFloatChannel(const VertexData& data, int channel, int components)
{
    std::vector<T> out;
    if (data.GetChannelPointer(channel) == nullptr)
        return out;
    out.resize(data.GetVertexCount());
    // Components the channel does not store stay 0, so a two-component channel read as Vector3f
    // has z 0; extra ones are dropped.
    const int dimension = std::min<int>(components, data.GetChannel(channel).dimension);
    for (UInt32 v = 0; v < data.GetVertexCount(); ++v)
    {
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int c = 0; c < dimension; ++c)
            values[c] = ReadChannelComponent(data, channel, v, c);
        std::memcpy(&out[v], values, sizeof(T));
    }
    return out;
}

// i counts indices, not bytes; the buffer holds 16-bit values.
UInt32 ReadIndex(const UInt8* buffer, size_t i)
{
    UInt16 index;
    std::memcpy(&index, buffer + 2 * i, 2);
    return index;
}

// The sub-mesh's indices that lie inside the buffer: [first, first + count).
bool SubMeshIndexRange(const SubMesh& subMesh, const std::vector<UInt8>& buffer, size_t& first, size_t& count)
{
    // Records can come from a file, so neither the start nor the count is taken on faith. With a
    // 12-byte buffer, firstByte 8 and indexCount 6, first is 4 and count is cut to 2. The outputs
    // are left unset when this answers false.
    if (subMesh.firstByte >= buffer.size())
        return false;
    first = subMesh.firstByte / 2;
    count = std::min<size_t>(subMesh.indexCount, buffer.size() / 2 - first);
    return true;
}

// The free list of mesh identifiers (most recently released first) and the next new one.
struct MeshIDPool
{
    // Identifiers start at 1, leaving 0 to mean that a mesh has none. The pool has no lock, so its
    // users must stay on one thread.
    std::vector<UInt32> released;
    UInt32 next = 1;
};
MeshIDPool& GetMeshIDPool()
{
    static MeshIDPool pool;
    return pool;
}

} // namespace meshcore

using namespace meshcore;

// Counts triangles for surface topologies, so a quad counts twice: 8 indices give 4. A strip of 5
// gives 3. Indices left over at the end are not counted, and an unknown topology gives 0.
int GetPrimitiveCountForTopology(int topology, UInt32 indexCount)
{
    // Limited to the largest int, so the conversion cannot turn negative.
    const int count = int(std::min<UInt32>(indexCount, 0x7FFFFFFF));
    switch (topology)
    {
    case kMeshTopologyTriangles: return count / 3;
    case kMeshTopologyTriangleStrip: return count >= 2 ? count - 2 : 0;
    case kMeshTopologyQuads: return count / 4 * 2;
    case kMeshTopologyLines: return count / 2;
    case kMeshTopologyLineStrip: return count >= 1 ? count - 1 : 0;
    case kMeshTopologyPoints: return count;
    default: return 0;
    }
}

void MeshMinMaxAABB::Encapsulate(const Vector3f& p)
{
    // The stored bound is the first argument, so a NaN coordinate compares false and leaves the
    // bound as it was.
    m_Min = Vector3f(std::min(m_Min.x, p.x), std::min(m_Min.y, p.y), std::min(m_Min.z, p.z));
    m_Max = Vector3f(std::max(m_Max.x, p.x), std::max(m_Max.y, p.y), std::max(m_Max.z, p.z));
}

// A box that took in no point becomes a zero box at the origin rather than an inverted one.
// Otherwise centre and half size: min (0, 0, 0) and max (2, 4, 6) give (1, 2, 3) for both.
AABB MeshMinMaxAABB::ToAABB() const
{
    if (!IsValid())
        return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    return AABB((m_Min + m_Max) * 0.5f, (m_Max - m_Min) * 0.5f);
}

// The first channel of that name, or -1.
int BlendShapeData::GetChannelIndexByName(const char* name) const
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].name == name)
            return int(i);
    return -1;
}

// ---- identifiers

UInt32 Mesh::AcquireMeshID()
{
    // Reused identifiers come before new ones, which keeps the numbers small.
    MeshIDPool& pool = GetMeshIDPool();
    if (!pool.released.empty())
    {
        const UInt32 id = pool.released.back();
        pool.released.pop_back();
        return id;
    }
    return pool.next++;
}

void Mesh::ReleaseMeshID(UInt32 id)
{
    // An identifier must be given back once only, or two meshes would later share it; Cleanup
    // zeroes m_MeshID right after the call for that reason.
    if (id != 0)
        GetMeshIDPool().released.push_back(id);
}

void Mesh::AssignMeshID()
{
    // Does nothing for a mesh that has one, so PostLoad may run again on the same mesh and keep
    // its identifier.
    if (m_MeshID == 0)
        m_MeshID = AcquireMeshID();
}

// ---- life cycle

Mesh::Mesh(MemLabelId label, int mode) : NamedObject(label, mode), m_ObjectUsers(this)
{
    // A new mesh has one empty sub-mesh, so indices can be set for sub-mesh 0 without calling
    // SetSubMeshCount first.
    m_SubMeshes.resize(1);
}

Mesh::~Mesh()
{
    Cleanup();
    m_ObjectUsers.Clear();
    // The nodes belong to their users and outlive the mesh, so they are unlinked here; otherwise
    // they would point into a destroyed list.
    while (IntrusiveListNode<MeshIntermediateUser>* node = m_IntermediateUsers.Front())
        node->RemoveFromList();
}

bool Mesh::CleanupOnMainThread()
{
    Cleanup();
    return true;
}

// Tells the users, then gives back what the mesh holds outside itself: collision data, draw buffer
// and identifier. Each step leaves its member null or 0, so a second run finds nothing to release
// twice.
void Mesh::Cleanup()
{
    ReleaseMeshHandle();
    // Run early and again by the destructor: the users hear it once, the rest is released again if remade.
    if (!m_CleanedUp)
    {
        m_CleanedUp = true;
        NotifyObjectUsers(kOnDidModifyMeshDelete);
        for (IntrusiveListNode<MeshIntermediateUser>* node = m_IntermediateUsers.Front(); node != nullptr;)
        {
            // The next node is read before the callback, which may unlink the current one.
            IntrusiveListNode<MeshIntermediateUser>* next = m_IntermediateUsers.Next(*node);
            node->GetOwner()->OnMeshDeleted();
            node = next;
        }
    }
    m_CollisionData.Release();
    if (m_VBO != nullptr)
    {
        // Without a device there is nothing to delete the buffer with; the pointer is dropped all
        // the same.
        if (IsGfxDevicePresent())
            GetGfxDevice().DeleteVBO(m_VBO);
        m_VBO = nullptr;
        m_VBOChannels = 0;
    }
    ReleaseMeshID(m_MeshID);
    m_MeshID = 0;
}

// Makes a mesh usable once its fields are filled in. InstanceForOwner calls it for the meshes it
// makes, since these do not come through loading.
void Mesh::PostLoad(int mode)
{
    Super::PostLoad(mode);
    m_CollisionData.PostLoad(mode);
    UploadMeshData(!m_IsReadable);
    AssignMeshID();
}

void Mesh::PostLoadThreaded()
{
    m_CollisionData.PostLoadThreaded(this, m_MeshUsageFlags);
}

// Puts the data fields back to those of a new mesh: no vertices, one empty sub-mesh, readable. The
// draw buffer pointer, mesh identifier and instance owner are not changed here, and no user is
// notified; both dirty flags are set instead.
void Mesh::Reset()
{
    Super::Reset();
    ReleaseMeshHandle();
    VertexData empty;
    // Swapping with an empty object frees the old vertex block when the local goes out of scope.
    m_VertexData.Swap(empty);
    m_MeshCompression = 0;
    m_StreamCompression = 0;
    m_IsReadable = true;
    m_KeepVertices = false;
    m_KeepIndices = false;
    m_MeshUsageFlags = 0;
    m_IndexBuffer.clear();
    m_SubMeshes.assign(1, SubMesh());
    m_BindPose.clear();
    m_Shapes.Clear();
    m_BoneNameHashes.clear();
    m_RootBoneNameHash = 0;
    m_Skin.clear();
    ClearSkinCache();
    m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    m_IndicesFreed = false;
    m_VerticesDirty = true;
    m_IndicesDirty = true;
}

// The handle stands for the data as it was, so methods that edit vertices, indices or skin call
// this before the edit. Whether one is held is a flag of its own, and calling again does nothing.
void Mesh::ReleaseMeshHandle()
{
    if (!m_MeshHandleHeld)
        return;
    if (IsGfxDevicePresent())
        GetGfxDevice().ReleaseMeshHandle(m_MeshHandle);
    m_MeshHandle = 0;
    m_MeshHandleHeld = false;
}

// ---- layout

const StreamLayout& Mesh::SelectStreamLayout() const
{
    // Skin or blend shapes select the skinning layout. The choice follows the current content, so
    // a change of the skin must be followed by a resize, as SetBoneWeights does.
    if (!m_Skin.empty() || !m_Shapes.channels.empty())
        return GetSkinningStreamLayout();
    return GetDefaultStreamLayout();
}

// Compression levels 1 and 2 need half-float vertices; on a device without them the mesh falls
// back to table 0.
const ChannelFormatTable& Mesh::SelectChannelFormats() const
{
    if (m_StreamCompression == 2 && gGraphicsCaps.hasHalfFloatVertices)
        return GetChannelFormatTable(2);
    if (m_StreamCompression == 1 && gGraphicsCaps.hasHalfFloatVertices)
        return GetChannelFormatTable(1);
    return GetChannelFormatTable(0);
}

UInt32 Mesh::ResizeVertexDataForCurrentSettings(UInt32 vertexCount, UInt32 channelMask)
{
    return ResizeVertexData(vertexCount, channelMask, SelectStreamLayout(), SelectChannelFormats());
}

// Lays the vertex block out anew unless count, channels, streams and formats all match already.
// Returns the channels that were added: from mask 1 to mask 3 it returns 2. A result of 0 may also
// mean that only the count or layout changed. Pointers into the vertex block taken earlier must be
// fetched again afterwards.
UInt32 Mesh::ResizeVertexData(UInt32 vertexCount, UInt32 channelMask, const StreamLayout& layout,
                              const ChannelFormatTable& formats)
{
    const UInt32 oldMask = m_VertexData.GetChannelMask();
    if (vertexCount == m_VertexData.GetVertexCount() && channelMask == oldMask &&
        m_VertexData.StreamsFitLayout(layout) && m_VertexData.FormatsMatch(formats))
        return 0;
    ReleaseMeshHandle();
    m_VertexData.Resize(vertexCount, channelMask, layout, formats);
    // A skin holds one influence per vertex, so it follows the count; added vertices get a default
    // influence.
    if (!m_Skin.empty())
        m_Skin.resize(vertexCount, BoneInfluence());
    return m_VertexData.GetChannelMask() & ~oldMask;
}

// Fills vertices [first, first + count) of the present channels in mask: colours become opaque
// white, the second UV set copies the first, and the rest become 0. The range is cut to the mesh,
// so first 90 and count 20 in a mesh of 100 touch ten vertices.
void Mesh::InitChannelsToDefault(UInt32 first, UInt32 count, UInt32 mask)
{
    const UInt32 vertexCount = m_VertexData.GetVertexCount();
    if (first >= vertexCount)
        return;
    count = std::min(count, vertexCount - first);
    mask &= m_VertexData.GetChannelMask();
    for (int channel = 0; channel < kMeshChannelCount; ++channel)
    {
        if ((mask & (1u << channel)) == 0)
            continue;
        UInt8* base = m_VertexData.GetChannelPointer(channel);
        if (base == nullptr)
            continue;
        const int stride = m_VertexData.GetChannelStride(channel);
        const ChannelInfo& info = m_VertexData.GetChannel(channel);
        const size_t bytes = size_t(GetVertexFormatSize(info.format)) * info.dimension;
        const UInt8* uv0 = m_VertexData.GetChannelPointer(kMeshChannelTexCoord0);
        // The copy is bytewise, so both UV sets must have the same format and dimension; otherwise
        // the second is zeroed.
        const bool copyUv0 = channel == kMeshChannelTexCoord1 && uv0 != nullptr &&
                             m_VertexData.GetChannel(kMeshChannelTexCoord0).format == info.format &&
                             m_VertexData.GetChannel(kMeshChannelTexCoord0).dimension == info.dimension;
        const int uv0Stride = copyUv0 ? m_VertexData.GetChannelStride(kMeshChannelTexCoord0) : 0;
        for (UInt32 v = first; v < first + count; ++v)
        {
            UInt8* p = base + size_t(v) * stride;
            if (channel == kMeshChannelColor)
                std::memset(p, 0xFF, bytes);
            else if (copyUv0)
                std::memcpy(p, uv0 + size_t(v) * uv0Stride, bytes);
            else
                std::memset(p, 0, bytes);
        }
    }
}

// ---- channel setters

bool Mesh::ChannelSetterPrologue()
{
    // Setters write plain floats and bytes, which compressed channels do not hold. On a
    // stream-compressed mesh they return without an error and change nothing.
    return m_StreamCompression == 0;
}

// Replaces the positions and, with them, the vertex count. The checks come before any edit, so a
// refused call leaves the mesh as it was. Other channels keep their place and get defaults for
// added vertices.
void Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    if (!ChannelSetterPrologue())
        return;
    // Indices are 16 bits wide, so up to 65535 vertices are accepted and each one can be
    // addressed.
    if (count >= 65536)
    {
        ReportMeshError("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    if (positions == nullptr && count > 0)
    {
        ReportMeshError("Failed setting vertices. vertices is NULL");
        return;
    }
    const UInt32 oldCount = m_VertexData.GetVertexCount();
    const UInt32 newCount = UInt32(count);
    // Shrinking is refused while an index points past the new end. Going from 4 vertices to 3
    // fails if index 3 is anywhere in the buffer, whichever sub-mesh uses it. To shrink further,
    // clear or replace the indices first.
    if (newCount < oldCount)
    {
        for (size_t i = 0; i < m_IndexBuffer.size() / 2; ++i)
            if (ReadIndex(m_IndexBuffer.data(), i) >= newCount)
            {
                ReportMeshError("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                                "referenced by the triangles array.");
                return;
            }
    }
    ReleaseMeshHandle();
    // A mesh read without positions gets the channel even at the same count.
    if (newCount != oldCount || !m_VertexData.HasChannel(kMeshChannelVertex))
    {
        ResizeVertexDataForCurrentSettings(newCount, m_VertexData.GetChannelMask() | kMeshChannelMaskVertex);
        // Vertices added (to an empty mesh too) start with the defaults in the other channels.
        const UInt32 others = m_VertexData.GetChannelMask() & ~UInt32(kMeshChannelMaskVertex);
        if (newCount > oldCount && others != 0)
            InitChannelsToDefault(oldCount, newCount - oldCount, others);
    }
    // Fetched after the resize, which may have moved the block.
    if (UInt8* p = m_VertexData.GetChannelPointer(kMeshChannelVertex))
    {
        const int stride = m_VertexData.GetChannelStride(kMeshChannelVertex);
        for (size_t i = 0; i < count; ++i)
            std::memcpy(p + i * stride, &positions[i], sizeof(Vector3f));
    }
    MarkVertexDataDirty(kMeshChannelMaskVertex, false);
    // Only a changed count recomputes the bounds. A caller that moves the same number of vertices
    // must call RecalculateBounds itself.
    if (newCount != oldCount)
        RecalculateBounds();
}

// Shared body of the setters for everything but positions. Data must hold one element per vertex,
// so positions are set first; null or empty data removes the channel. An absent channel is added
// before the copy. name only serves the error message.
void Mesh::SetChannel(int channel, const void* data, size_t count, size_t elementSize, const char* name)
{
    if (!ChannelSetterPrologue())
        return;
    ReleaseMeshHandle();
    const UInt32 bit = 1u << channel;
    const UInt32 vertexCount = m_VertexData.GetVertexCount();
    if (data != nullptr && count != 0)
    {
        if (count != vertexCount)
        {
            ReportMeshError(FormatString("Mesh.%s is out of bounds. The supplied array needs to be the same size as "
                                         "the Mesh.vertices array.", name).c_str());
            return;
        }
        if (!m_VertexData.HasChannel(channel))
            ResizeVertexDataForCurrentSettings(vertexCount, m_VertexData.GetChannelMask() | bit);
        UInt8* p = m_VertexData.GetChannelPointer(channel);
        const ChannelInfo& info = m_VertexData.GetChannel(channel);
        // A channel stored smaller than the element is left unwritten, since the copy would run
        // into the next channel. A Vector3f needs 12 bytes, which three floats give and three half
        // floats do not.
        if (p != nullptr && size_t(GetVertexFormatSize(info.format)) * info.dimension >= elementSize)
        {
            const int stride = m_VertexData.GetChannelStride(channel);
            const UInt8* src = static_cast<const UInt8*>(data);
            for (size_t i = 0; i < count; ++i)
                std::memcpy(p + i * stride, src + i * elementSize, elementSize);
        }
    }
    else
        ResizeVertexDataForCurrentSettings(vertexCount, m_VertexData.GetChannelMask() & ~bit);

    // Both branches set the dirty flag and notify the users. Neither marks the collision data
    // stale, so positions must not be set through this method.
    if (channel == kMeshChannelTexCoord0 || channel == kMeshChannelTexCoord1)
        MarkVertexDataDirty(bit, false);
    else
    {
        m_VerticesDirty = true;
        NotifyObjectUsers(kOnDidModifyMesh);
    }
}

void Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    SetChannel(kMeshChannelNormal, normals, count, sizeof(Vector3f), "normals");
}

void Mesh::SetTangents(const Vector4f* tangents, size_t count)
{
    SetChannel(kMeshChannelTangent, tangents, count, sizeof(Vector4f), "tangents");
}

void Mesh::SetUv(int uvIndex, const Vector2f* uvs, size_t count)
{
    // An index other than 0 or 1 is ignored without an error.
    if (uvIndex == 0)
        SetChannel(kMeshChannelTexCoord0, uvs, count, sizeof(Vector2f), "uv");
    else if (uvIndex == 1)
        SetChannel(kMeshChannelTexCoord1, uvs, count, sizeof(Vector2f), "uv2");
}

void Mesh::SetColors32(const ColorRGBA32* colors, size_t count)
{
    SetChannel(kMeshChannelColor, colors, count, sizeof(ColorRGBA32), "colors");
}

namespace meshcore
{
UInt8 ColorComponentToByte(float value)
{
    // NaN and values below 0 give 0 (the comparison is false for NaN).
    if (!(value > 0.0f))
        return 0;
    if (value > 1.0f)
        value = 1.0f;
    // Adding 0.5 rounds to nearest: 0.5 becomes 128 and 1 becomes 255. The limits above matter
    // because converting a float outside the byte's range is undefined.
    return UInt8(value * 255.0f + 0.5f);
}
} // namespace meshcore

// Packs to bytes, so the colours read back are rounded to steps of 1/255. A null array packs to an
// empty one, which makes SetColors32 remove the channel.
void Mesh::SetColors(const ColorRGBAf* colors, size_t count)
{
    if (!ChannelSetterPrologue())
        return;
    std::vector<ColorRGBA32> packed(colors != nullptr ? count : 0);
    for (size_t i = 0; i < packed.size(); ++i)
    {
        packed[i].r = ColorComponentToByte(colors[i].r);
        packed[i].g = ColorComponentToByte(colors[i].g);
        packed[i].b = ColorComponentToByte(colors[i].b);
        packed[i].a = ColorComponentToByte(colors[i].a);
    }
    SetColors32(packed.data(), packed.size());
}

// ---- channel getters

std::vector<Vector3f> Mesh::GetVertices() const { return CopyFloatChannel<Vector3f>(m_VertexData, kMeshChannelVertex, 3); }
std::vector<Vector3f> Mesh::GetNormals() const { return CopyFloatChannel<Vector3f>(m_VertexData, kMeshChannelNormal, 3); }
std::vector<Vector4f> Mesh::GetTangents() const { return CopyFloatChannel<Vector4f>(m_VertexData, kMeshChannelTangent, 4); }
std::vector<Vector2f> Mesh::GetUv(int uvIndex) const
{
    // An unknown set gives an empty vector, the same answer as an absent one.
    if (uvIndex != 0 && uvIndex != 1)
        return std::vector<Vector2f>();
    return CopyFloatChannel<Vector2f>(m_VertexData, uvIndex == 0 ? kMeshChannelTexCoord0 : kMeshChannelTexCoord1, 2);
}

std::vector<ColorRGBA32> Mesh::GetColors32() const
{
    std::vector<ColorRGBA32> out;
    const UInt8* p = m_VertexData.GetChannelPointer(kMeshChannelColor);
    // Colours kept in another format are not converted: the result is empty, as for a mesh without
    // colours.
    if (p == nullptr || m_VertexData.GetChannel(kMeshChannelColor).format != kChannelFormatColor)
        return out;
    out.resize(m_VertexData.GetVertexCount());
    const int stride = m_VertexData.GetChannelStride(kMeshChannelColor);
    for (size_t i = 0; i < out.size(); ++i)
        std::memcpy(&out[i], p + i * stride, 4);
    return out;
}

// Goes through GetColors32 and so is empty in the same cases.
std::vector<ColorRGBAf> Mesh::GetColors() const
{
    std::vector<ColorRGBA32> packed = GetColors32();
    std::vector<ColorRGBAf> out(packed.size());
    for (size_t i = 0; i < packed.size(); ++i)
        out[i] = ColorRGBAf(packed[i].r / 255.0f, packed[i].g / 255.0f, packed[i].b / 255.0f, packed[i].a / 255.0f);
    return out;
}

namespace meshcore
{
template<class T>
void CopyOut(const std::vector<T>& values, T* out)
{
    // The caller's array must hold one element per vertex. When the channel is absent nothing is
    // written, so the array keeps its old content.
    if (out != nullptr && !values.empty())
        std::memcpy(static_cast<void*>(out), values.data(), values.size() * sizeof(T));
}
} // namespace meshcore

void Mesh::GetVertices(Vector3f* out) const { CopyOut(GetVertices(), out); }
void Mesh::GetNormals(Vector3f* out) const { CopyOut(GetNormals(), out); }
void Mesh::GetTangents(Vector4f* out) const { CopyOut(GetTangents(), out); }
void Mesh::GetUv(int uvIndex, Vector2f* out) const { CopyOut(GetUv(uvIndex), out); }
void Mesh::GetColors32(ColorRGBA32* out) const { CopyOut(GetColors32(), out); }
void Mesh::GetColors(ColorRGBAf* out) const { CopyOut(GetColors(), out); }

// ---- indices

const UInt16* Mesh::GetSubMeshIndexPointer(UInt32 subMesh) const
{
    // Checks only that the range starts inside the buffer, not that indexCount indices follow;
    // SubMeshIndexRange gives that count. The pointer lasts until the index buffer is next resized
    // or replaced.
    if (subMesh >= m_SubMeshes.size() || m_IndexBuffer.empty() || m_SubMeshes[subMesh].firstByte >= m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<const UInt16*>(m_IndexBuffer.data() + m_SubMeshes[subMesh].firstByte);
}

UInt16* Mesh::GetSubMeshIndexPointerForWrite(UInt32 subMesh)
{
    // The cast is sound because this method is not const, so the buffer itself may be written.
    // Writing through the pointer sets no dirty flag and tells no user; the caller has to.
    return const_cast<UInt16*>(GetSubMeshIndexPointer(subMesh));
}

// Grows or shrinks one sub-mesh's part of the shared buffer in place. With sub-meshes of 3 and 6
// indices at bytes 0 and 6, growing the first to 6 inserts 6 zero bytes at byte 6 and moves the
// second to byte 12. The indices kept are those at the front. subMesh must be valid.
void Mesh::ReplaceIndexRange(UInt32 subMesh, UInt32 newCount)
{
    SubMesh& record = m_SubMeshes[subMesh];
    // Start and length are limited to the buffer, since the iterators below may not pass its end.
    const size_t first = std::min<size_t>(record.firstByte, m_IndexBuffer.size());
    const size_t oldBytes = std::min<size_t>(size_t(record.indexCount) * 2, m_IndexBuffer.size() - first);
    const size_t newBytes = size_t(newCount) * 2;
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + first + oldBytes, newBytes - oldBytes, UInt8(0));
    else if (newBytes < oldBytes)
        m_IndexBuffer.erase(m_IndexBuffer.begin() + first + newBytes, m_IndexBuffer.begin() + first + oldBytes);
    record.firstByte = UInt32(first);
    record.indexCount = newCount;
    // Later sub-meshes are placed end to end, which relies on them lying in the buffer in their
    // own order.
    for (size_t s = size_t(subMesh) + 1; s < m_SubMeshes.size(); ++s)
        m_SubMeshes[s].firstByte = m_SubMeshes[s - 1].firstByte + 2 * m_SubMeshes[s - 1].indexCount;
}

// Scans the sub-mesh's indices for its lowest and highest vertex and for its box. Indices 4, 7 and
// 5 give firstVertex 4 and vertexCount 4, vertex 6 included though unused. False means only that
// the indices were freed and nothing was changed; an empty sub-mesh is zeroed and answers true.
bool Mesh::RecomputeSubMeshRange(SubMesh& subMesh)
{
    if (m_IndicesFreed)
        return false;
    size_t first = 0, count = 0;
    if (!SubMeshIndexRange(subMesh, m_IndexBuffer, first, count) || count == 0)
    {
        subMesh.firstVertex = 0;
        subMesh.vertexCount = 0;
        subMesh.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return true;
    }
    // Start values that any index replaces; the early return above guarantees at least one index.
    UInt32 lo = 0xFFFFFFFFu, hi = 0;
    MeshMinMaxAABB box;
    const bool hasPositions = m_VertexData.GetChannelPointer(kMeshChannelVertex) != nullptr;
    for (size_t i = first; i < first + count; ++i)
    {
        const UInt32 index = ReadIndex(m_IndexBuffer.data(), i);
        lo = std::min(lo, index);
        hi = std::max(hi, index);
        // An index past the last vertex has no position to read, so it widens the range but not
        // the box.
        if (hasPositions && index < m_VertexData.GetVertexCount())
            box.Encapsulate(Vector3f(ReadChannelComponent(m_VertexData, kMeshChannelVertex, index, 0),
                                     ReadChannelComponent(m_VertexData, kMeshChannelVertex, index, 1),
                                     ReadChannelComponent(m_VertexData, kMeshChannelVertex, index, 2)));
    }
    subMesh.firstVertex = lo;
    subMesh.vertexCount = hi - lo + 1;
    // Positions freed after upload: the box stays as it was.
    if (hasPositions)
        subMesh.localAABB = box.ToAABB();
    return true;
}

// Replaces one sub-mesh's indices and topology. Every check precedes ReplaceIndexRange, so a
// refusal leaves buffer and records unchanged. The flags give the source width, ask for a size
// change without data, or choose how the vertex range is obtained.
bool Mesh::SetIndices(const void* indices, UInt32 count, UInt32 subMesh, int topology, int flags)
{
    ReleaseMeshHandle();
    const bool onlySize = (flags & kMeshIndicesOnlySizeRange) != 0;
    if (indices == nullptr && count > 0 && !onlySize)
    {
        ReportMeshError("failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh >= m_SubMeshes.size())
    {
        ReportMeshError("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    // Drawing and counting know only these: an unknown code would draw nothing.
    if (topology < kMeshTopologyTriangles || topology > kMeshTopologyPoints)
    {
        ReportMeshError("Failed setting triangles. The topology is not one of triangles, triangle strip, quads, lines, "
                        "line strip or points.");
        return false;
    }
    // Only plain triangles have this rule; for the other topologies leftover indices are accepted
    // and later not counted.
    if (topology == kMeshTopologyTriangles && count % 3 != 0)
    {
        ReportMeshError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    const bool source16 = (flags & kMeshIndices16Bit) != 0;
    if (!onlySize)
    {
        const UInt32 vertexCount = m_VertexData.GetVertexCount();
        // With no vertices any index is refused, so vertices have to be set before indices.
        for (UInt32 i = 0; i < count; ++i)
        {
            const UInt32 index = source16 ? static_cast<const UInt16*>(indices)[i] : static_cast<const UInt32*>(indices)[i];
            if (index >= vertexCount)
            {
                ReportMeshError("Failed setting triangles. Some indices are referencing out of bounds vertices.");
                return false;
            }
        }
    }
    if (m_IndicesFreed)
    {
        // The other sub-meshes' indices are gone: the buffer cannot be edited in place.
        ReportMeshError("Failed setting triangles. The mesh's index data was freed after upload.");
        return false;
    }
    // With only a size asked for, the indices that fit stay and the added ones are 0.
    ReplaceIndexRange(subMesh, count);
    SubMesh& record = m_SubMeshes[subMesh];
    record.topology = topology;
    if (!onlySize && count > 0)
    {
        UInt8* out = m_IndexBuffer.data() + record.firstByte;
        for (UInt32 i = 0; i < count; ++i)
        {
            // Narrowing to 16 bits loses nothing here, as each index was found to be below a
            // vertex count that SetVertices keeps under 65536.
            const UInt16 index = source16 ? static_cast<const UInt16*>(indices)[i]
                                          : UInt16(static_cast<const UInt32*>(indices)[i] & 0xFFFFu);
            std::memcpy(out + 2 * size_t(i), &index, 2);
        }
    }
    if ((flags & kMeshIndicesWholeMeshRange) != 0)
    {
        // The first sub-mesh takes the full vertex range and the mesh's own box without a scan of
        // the indices, and no bounds notice is sent.
        m_SubMeshes[0].firstVertex = 0;
        m_SubMeshes[0].vertexCount = m_VertexData.GetVertexCount();
        m_SubMeshes[0].localAABB = m_LocalAABB;
    }
    else
    {
        RecomputeSubMeshRange(record);
        NotifyBoundsChanged();
    }
    if ((flags & kMeshIndicesMarkCollisionStale) != 0)
        MarkCollisionStale();
    MarkVertexDataDirty(0, true);
    return true;
}

// Appends the sub-mesh as a plain triangle list, converting quads and strips. Lines and points
// have no triangles and report an error, with out left as it was.
void Mesh::AppendTriangles(std::vector<UInt32>& out, UInt32 subMesh) const
{
    if (subMesh >= m_SubMeshes.size())
    {
        ReportMeshError("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& record = m_SubMeshes[subMesh];
    const int topology = record.topology;
    if (topology != kMeshTopologyTriangles && topology != kMeshTopologyQuads && topology != kMeshTopologyTriangleStrip)
    {
        ReportMeshError("Failed getting triangles. Submesh topology is lines or points.");
        return;
    }
    size_t first = 0, count = 0;
    if (!SubMeshIndexRange(record, m_IndexBuffer, first, count))
        return;
    const UInt8* buffer = m_IndexBuffer.data();
    if (topology == kMeshTopologyTriangles)
    {
        for (size_t i = 0; i < count; ++i)
            out.push_back(ReadIndex(buffer, first + i));
    }
    else if (topology == kMeshTopologyQuads)
    {
        // Splits each quad along its first and third corner: 0, 1, 2, 3 becomes 0, 1, 2 and 0, 2,
        // 3, which keeps the winding. A last group of fewer than four indices is dropped.
        for (size_t q = 0; q + 3 < count; q += 4)
        {
            const UInt32 a = ReadIndex(buffer, first + q), b = ReadIndex(buffer, first + q + 1);
            const UInt32 c = ReadIndex(buffer, first + q + 2), d = ReadIndex(buffer, first + q + 3);
            out.insert(out.end(), {a, b, c, a, c, d});
        }
    }
    else
    {
        dynamic_array<UInt16> triangles(kMemTempAlloc);
        StripToTriangleList(reinterpret_cast<const UInt16*>(buffer) + first, UInt32(count), triangles);
        for (UInt16 index : triangles)
            out.push_back(index);
    }
}

std::vector<UInt32> Mesh::GetTrianglesForSubMesh(UInt32 subMesh) const
{
    std::vector<UInt32> out;
    AppendTriangles(out, subMesh);
    return out;
}

// Joins the lists of all sub-meshes. A sub-mesh of lines or points reports its error and is passed
// over, and the others are still returned.
std::vector<UInt32> Mesh::GetTriangles() const
{
    std::vector<UInt32> out;
    for (UInt32 s = 0; s < m_SubMeshes.size(); ++s)
        AppendTriangles(out, s);
    return out;
}

// The indices as stored, with no conversion, so their meaning depends on GetTopology. Unlike the
// triangle getters this also serves lines and points.
std::vector<UInt32> Mesh::GetIndices(UInt32 subMesh) const
{
    std::vector<UInt32> out;
    if (subMesh >= m_SubMeshes.size())
    {
        ReportMeshError("Failed getting indices. Submesh index is out of bounds.");
        return out;
    }
    size_t first = 0, count = 0;
    if (!SubMeshIndexRange(m_SubMeshes[subMesh], m_IndexBuffer, first, count))
        return out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(ReadIndex(m_IndexBuffer.data(), first + i));
    return out;
}

// Zero removes the indices as well. A smaller count also cuts the buffer where the first dropped
// sub-mesh begins: with starts at bytes 0, 12 and 24, a count of 1 leaves 12 bytes. This relies on
// sub-meshes lying in order.
void Mesh::SetSubMeshCount(UInt32 count)
{
    ReleaseMeshHandle();
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
        return;
    }
    if (count < m_SubMeshes.size())
    {
        m_IndexBuffer.resize(std::min<size_t>(m_SubMeshes[count].firstByte, m_IndexBuffer.size()));
        m_SubMeshes.resize(count);
        return;
    }
    if (count > m_SubMeshes.size())
    {
        SubMesh added;
        // Added sub-meshes are empty and begin at the end of the buffer, where SetIndices will
        // insert their data.
        added.firstByte = UInt32(m_IndexBuffer.size());
        m_SubMeshes.resize(count, added);
        RecalculateBounds();
    }
}

int Mesh::GetTopology(int subMesh) const
{
    if (subMesh < 0 || size_t(subMesh) >= m_SubMeshes.size())
    {
        ReportMeshError("Failed getting topology. Submesh index is out of bounds.");
        // Also 0 after the error, so the answer alone does not tell a bad index from a real
        // topology code.
        return 0;
    }
    return m_SubMeshes[subMesh].topology;
}

int Mesh::GetPrimitiveCount() const
{
    int total = 0;
    for (const SubMesh& s : m_SubMeshes)
        total += GetPrimitiveCountForTopology(s.topology, s.indexCount);
    return total;
}

// ---- bounds and normals

void Mesh::RecalculateBounds()
{
    // Takes in each vertex and, for every blend shape vertex, the base position plus its offset. A
    // vertex at (1, 0, 0) with offset (0, 2, 0) also adds (1, 2, 0). Each offset is applied alone
    // at full strength; sums of several shapes are not covered.
    MeshMinMaxAABB box;
    const UInt32 vertexCount = m_VertexData.GetVertexCount();
    if (vertexCount != 0 && m_VertexData.GetDataPtr() == nullptr)
    {
        // The positions were freed after upload: the bounds read from the file stay.
        ReportMeshError(FormatString("Mesh '%s': the bounds cannot be recalculated, the vertex data was freed after "
                                     "upload.", GetName()).c_str());
        return;
    }
    if (m_VertexData.GetChannelPointer(kMeshChannelVertex) != nullptr)
    {
        for (UInt32 v = 0; v < vertexCount; ++v)
            box.Encapsulate(Vector3f(ReadChannelComponent(m_VertexData, kMeshChannelVertex, v, 0),
                                     ReadChannelComponent(m_VertexData, kMeshChannelVertex, v, 1),
                                     ReadChannelComponent(m_VertexData, kMeshChannelVertex, v, 2)));
        // A shape vertex naming a vertex the mesh does not have is skipped, as there is no base
        // position to add to.
        for (const BlendShapeVertex& shape : m_Shapes.vertices)
            if (shape.index < vertexCount)
                box.Encapsulate(Vector3f(ReadChannelComponent(m_VertexData, kMeshChannelVertex, shape.index, 0),
                                         ReadChannelComponent(m_VertexData, kMeshChannelVertex, shape.index, 1),
                                         ReadChannelComponent(m_VertexData, kMeshChannelVertex, shape.index, 2)) +
                                shape.vertex);
    }
    // Without vertices, or without a position channel, the box is zero at the origin.
    m_LocalAABB = vertexCount == 0 ? AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)) : box.ToAABB();
    bool refused = false;
    for (SubMesh& subMesh : m_SubMeshes)
    {
        // Saved because RecomputeSubMeshRange overwrites the range along with the box.
        const UInt32 firstVertex = subMesh.firstVertex, count = subMesh.vertexCount;
        if (!RecomputeSubMeshRange(subMesh))
        {
            // A sub-mesh without indices has lost nothing, so it does not cause the error below.
            refused = refused || subMesh.indexCount != 0;
            continue;
        }
        // Only the box: the range stays as the last index change left it.
        subMesh.firstVertex = firstVertex;
        subMesh.vertexCount = count;
    }
    if (refused)
        ReportMeshError(FormatString("Mesh '%s': the sub-mesh bounds cannot be recalculated, the index data was freed "
                                     "after upload.", GetName()).c_str());
    NotifyBoundsChanged();
}

void Mesh::SetBounds(const AABB& bounds)
{
    // Only the mesh's own box changes; sub-mesh boxes keep their values, and a later
    // RecalculateBounds replaces this one.
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

// Builds smooth normals by adding the face normals of the triangles around each vertex and scaling
// the sum to length 1. Vertices at the same place but with different indices are not merged, so
// hard edges and UV seams stay. Does nothing on a stream-compressed mesh.
void Mesh::RecalculateNormals()
{
    if (m_StreamCompression != 0)
        return;
    ReleaseMeshHandle();
    const UInt32 vertexCount = m_VertexData.GetVertexCount();
    if (vertexCount > 0 && m_VertexData.GetChannelPointer(kMeshChannelVertex) != nullptr)
    {
        if (!m_VertexData.HasChannel(kMeshChannelNormal))
            ResizeVertexDataForCurrentSettings(vertexCount, m_VertexData.GetChannelMask() | kMeshChannelMaskNormal);
        // Taken after the channel may have been added, since the resize can move the block.
        UInt8* normals = m_VertexData.GetChannelPointer(kMeshChannelNormal);
        if (normals != nullptr && m_VertexData.GetChannel(kMeshChannelNormal).format == kChannelFormatFloat)
        {
            // The triangle list covers quads and strips too, so they need no handling of their own
            // here.
            const std::vector<UInt32> triangles = GetTriangles();
            std::vector<Vector3f> sums(vertexCount, Vector3f(0.0f, 0.0f, 0.0f));
            const std::vector<Vector3f> positions = GetVertices();
            for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            {
                const UInt32 i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
                if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
                    continue;
                // Left unscaled on purpose of the sum: its length is twice the triangle's area, so
                // large faces weigh more than small ones. Corners (0, 0, 0), (1, 0, 0) and (0, 1,
                // 0) give (0, 0, 1).
                const Vector3f face = Cross(positions[i1] - positions[i0], positions[i2] - positions[i0]);
                sums[i0] += face;
                sums[i1] += face;
                sums[i2] += face;
            }
            const int stride = m_VertexData.GetChannelStride(kMeshChannelNormal);
            for (UInt32 v = 0; v < vertexCount; ++v)
            {
                Vector3f n = sums[v];
                const float lengthSquared = Dot(n, n);
                // A vertex that no triangle uses, or whose faces cancel out, keeps a zero normal
                // instead of dividing by zero.
                if (lengthSquared != 0.0f)
                    n = n * (1.0f / std::sqrt(lengthSquared));
                std::memcpy(normals + size_t(v) * stride, &n, sizeof(Vector3f));
            }
        }
    }
    m_VerticesDirty = true;
    NotifyObjectUsers(kOnDidModifyMesh);
}

// Empties vertices, indices, blend shapes and skin, leaving one empty sub-mesh. The bounds, bind
// poses and bone name hashes are not touched. With keepVertexLayout the channels stay at zero
// vertices, so the next SetVertices fills them with defaults.
void Mesh::Clear(bool keepVertexLayout)
{
    ReleaseMeshHandle();
    // Read before the vertex data goes, since the dirty mark at the end needs to know which
    // channels there were.
    const UInt32 oldChannels = m_VertexData.GetChannelMask();
    m_SubMeshes.assign(1, SubMesh());
    m_Shapes.Clear();
    m_IndexBuffer.clear();
    // Nothing freed is missing from an empty buffer, so SetIndices accepts the mesh again.
    m_IndicesFreed = false;
    if (m_VertexData.GetVertexCount() > 0)
    {
        if (keepVertexLayout)
            ResizeVertexDataForCurrentSettings(0, oldChannels);
        else
        {
            VertexData empty;
            m_VertexData.Swap(empty);
        }
    }
    m_Skin.clear();
    ClearSkinCache();
    MarkVertexDataDirty(oldChannels, true);
}

// ---- skinning data

void Mesh::ClearSkinCache()
{
    // Everything here is derived from the skin, vertices or bones, so it is dropped whenever these
    // are replaced.
    m_CachedBonesAABB.clear();
    m_CachedSkin2.clear();
    m_CachedSkin1.clear();
    m_MaxBoneIndex = -1;
}

// Sets one influence per vertex; null or an empty array removes the skin. A wrong count is refused
// and keeps the old skin, though the handle and the caches are already gone by then.
bool Mesh::SetBoneWeights(const BoneInfluence* influences, size_t count)
{
    ReleaseMeshHandle();
    ClearSkinCache();
    if (influences != nullptr && count != 0)
    {
        if (count != m_VertexData.GetVertexCount())
        {
            ReportMeshError("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                            "Mesh.vertices array.");
            return false;
        }
        m_Skin.assign(influences, influences + count);
        NotifyObjectUsers(kOnDidModifyMesh);
    }
    else
        m_Skin.clear();
    // Having a skin or not decides the stream layout, so this must come after m_Skin has its new
    // content. When the layout already fits, the call changes nothing.
    ResizeVertexDataForCurrentSettings(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask());
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* poses, size_t count)
{
    // A null array clears the poses; without this a null pointer would be read for count elements.
    if (poses == nullptr)
        count = 0;
    m_BindPose.assign(poses, poses + count);
}

// ---- notification

void Mesh::MarkVertexDataDirty(UInt32 channelsChanged, bool indicesChanged)
{
    if (channelsChanged != 0)
        m_VerticesDirty = true;
    if (indicesChanged)
        m_IndicesDirty = true;
    // Collision data and bone boxes depend on positions and indices alone, so a change of normals,
    // UVs or colours leaves them valid.
    if ((channelsChanged & kMeshChannelMaskVertex) != 0 || indicesChanged)
    {
        MarkCollisionStale();
        m_CachedBonesAABB.clear();
    }
    // Sent on each call, even when neither argument marks anything.
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    for (IntrusiveListNode<MeshIntermediateUser>* node = m_IntermediateUsers.Front(); node != nullptr;)
    {
        // As in Cleanup, the next node is read first because the callback may unlink its own.
        IntrusiveListNode<MeshIntermediateUser>* next = m_IntermediateUsers.Next(*node);
        node->GetOwner()->OnMeshBoundsChanged();
        node = next;
    }
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    // The delete message names the mesh, as its parameter kind says.
    if (message.parameterKind == kMeshClassID)
        m_ObjectUsers.SendMessage(message, MessageData::Pointer(this, kMeshClassID));
    else
        m_ObjectUsers.SendMessage(message);
}

// ---- copies

bool Mesh::RefuseCopyOfFreedData() const
{
    // Freed vertices show as a null pointer with a count above 0. Freed indices show by the flag,
    // and matter only if some sub-mesh has any. A mesh that is simply empty is therefore not
    // refused.
    const VertexData& data = GetVertexData();
    bool indexed = false;
    for (const SubMesh& subMesh : GetSubMeshes())
        indexed = indexed || subMesh.indexCount > 0;
    if ((data.GetDataPtr() != nullptr || data.GetVertexCount() == 0) && !(m_IndicesFreed && indexed))
        return false;
    ReportMeshError(FormatString("Mesh '%s' cannot be copied: its data was freed after upload (the mesh is not "
                                 "readable). The copy is empty.", GetName()).c_str());
    return true;
}


// Writes source into destination with positions moved by matrix and normals and tangents turned to
// match. The block is laid out by the destination's own settings, so formats can differ from the
// source's; a channel that is not float there is left unwritten.
void Mesh::CopyTransformed(Mesh& destination, const Mesh& source, const Matrix4x4f& matrix)
{
    const UInt32 vertexCount = source.m_VertexData.GetVertexCount();
    const UInt32 channels = source.m_VertexData.GetChannelMask();
    destination.ResizeVertexDataForCurrentSettings(vertexCount, channels);
    VertexData::CopyChannels(vertexCount, channels & (kMeshChannelMaskColor | kMeshChannelMaskTexCoord0 | kMeshChannelMaskTexCoord1),
                             source.m_VertexData, destination.m_VertexData);
    // Written as floats: only into float channels (positions are float in every table).
    auto floatChannel = [&destination](int channel) -> UInt8* {
        UInt8* p = destination.m_VertexData.GetChannelPointer(channel);
        return p != nullptr && destination.m_VertexData.GetChannel(channel).format == kChannelFormatFloat ? p : nullptr;
    };
    const std::vector<Vector3f> positions = source.GetVertices();
    if (UInt8* out = floatChannel(kMeshChannelVertex))
    {
        const int stride = destination.m_VertexData.GetChannelStride(kMeshChannelVertex);
        for (size_t v = 0; v < positions.size(); ++v)
        {
            // The position is transformed as a point, translation included; the directions below
            // ignore translation.
            const Vector3f p = matrix.MultiplyPoint3(positions[v]);
            std::memcpy(out + v * stride, &p, sizeof(Vector3f));
        }
    }
    // Directions by the inverse transpose of the upper 3x3.
    Matrix4x4f normalMatrix;
    if (!InvertMatrix3x4(matrix, normalMatrix))
        normalMatrix = matrix;
    normalMatrix.Transpose();
    // Under a scale of (2, 1, 1) a normal along (1, 1, 0) turns to (0.5, 1, 0) before it is
    // brought back to length 1, which keeps it at right angles to the stretched surface. A result
    // too short to scale becomes zero.
    auto transformDirection = [&](const Vector3f& d) {
        Vector3f t = normalMatrix.MultiplyVector3(d);
        const float length = std::sqrt(Dot(t, t));
        return length > 1e-5f ? t * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
    };
    const std::vector<Vector3f> normals = source.GetNormals();
    if (UInt8* out = floatChannel(kMeshChannelNormal))
    {
        const int stride = destination.m_VertexData.GetChannelStride(kMeshChannelNormal);
        for (size_t v = 0; v < normals.size(); ++v)
        {
            const Vector3f n = transformDirection(normals[v]);
            std::memcpy(out + v * stride, &n, sizeof(Vector3f));
        }
    }
    const std::vector<Vector4f> tangents = source.GetTangents();
    if (UInt8* out = floatChannel(kMeshChannelTangent))
    {
        const int stride = destination.m_VertexData.GetChannelStride(kMeshChannelTangent);
        for (size_t v = 0; v < tangents.size(); ++v)
        {
            const Vector3f t = transformDirection(Vector3f(tangents[v].x, tangents[v].y, tangents[v].z));
            // The fourth component is carried over unchanged, as it holds a sign and not a
            // direction.
            const Vector4f w(t.x, t.y, t.z, tangents[v].w);
            std::memcpy(out + v * stride, &w, sizeof(Vector4f));
        }
    }
    // The skin goes along with the indices and sub-meshes; blend shapes and bind poses are not
    // copied.
    destination.m_IndexBuffer = source.m_IndexBuffer;
    destination.m_SubMeshes = source.m_SubMeshes;
    destination.m_Skin = source.m_Skin;
    destination.m_LocalAABB = source.m_LocalAABB;
    destination.m_IndicesFreed = false;
    // After all fields are in place, since the users are notified from here and may read the mesh.
    destination.MarkVertexDataDirty(channels, true);
    destination.ClearSkinCache();
}

// Gives owner a mesh it can edit without changing others. A mesh already made for this owner is
// returned as it is, so repeated calls do not pile up copies. One with vertex data is copied, a
// mesh with freed data yields an empty one, and for null a new mesh is made.
Mesh* Mesh::InstanceForOwner(Mesh* mesh, Object& owner)
{
    if (mesh != nullptr && mesh->m_InstanceOwner == owner.GetInstanceID())
        return mesh;
    // The shared mesh stays as it is; the owner gets an empty mesh of its own.
    if (mesh != nullptr && mesh->RefuseCopyOfFreedData())
    {
        Mesh* copy = CreateObjectFromCode<Mesh>();
        copy->SetName((EngineString(mesh->GetName()) + " Instance").c_str());
        copy->m_InstanceOwner = owner.GetInstanceID();
        copy->PostLoad(0);
        return copy;
    }
    if (mesh != nullptr && mesh->m_VertexData.GetDataPtr() != nullptr)
    {
        Mesh* copy = CreateObjectFromCode<Mesh>();
        copy->CopySerializedFields(*mesh);
        copy->SetName((EngineString(mesh->GetName()) + " Instance").c_str());
        // Marks the copy as the owner's; the test at the top finds it on the next call.
        copy->m_InstanceOwner = owner.GetInstanceID();
        copy->PostLoad(0);
        return copy;
    }
    // A mesh reaching this point has no vertices, so it is not copied: it is itself reset, renamed
    // after the owner and taken over.
    Mesh* target = mesh != nullptr ? mesh : CreateObjectFromCode<Mesh>();
    target->Reset();
    target->SetName(owner.GetName());
    target->m_InstanceOwner = owner.GetInstanceID();
    target->PostLoad(4);
    return target;
}

// Makes this mesh hold the same data as source, byte for byte. The name, mesh identifier, instance
// owner, draw buffer and collision data are not copied here; InstanceForOwner sets the first and
// third and lets PostLoad assign an identifier.
void Mesh::CopySerializedFields(const Mesh& source)
{
    ReleaseMeshHandle();
    m_VertexData.UpdateLayout(source.m_VertexData.GetChannelMask(), source.m_VertexData.GetVertexCount(),
                              source.m_VertexData.GetStreamMasks(), source.m_VertexData.GetChannelFormats());
    // The block is copied whole, so channel offsets and stream strides must equal the source's
    // exactly; the records are therefore overwritten with the source's after UpdateLayout.
    std::memcpy(m_VertexData.GetChannelsForWrite(), source.m_VertexData.GetChannels(), sizeof(ChannelInfo) * kMeshChannelCount);
    std::memcpy(m_VertexData.GetStreamsForWrite(), source.m_VertexData.GetStreams(), sizeof(StreamInfo) * kMaxVertexStreams);
    m_VertexData.SetCounts(source.m_VertexData.GetChannelMask(), source.m_VertexData.GetVertexCount(),
                           source.m_VertexData.GetVertexSize(), source.m_VertexData.GetDataSize());
    // Comes after the counts and records are set, so that the new block is allocated for the
    // source's layout before the bytes are copied in.
    m_VertexData.AllocateForLayout();
    if (m_VertexData.GetDataPtr() != nullptr && source.m_VertexData.GetDataPtr() != nullptr)
        std::memcpy(m_VertexData.GetDataPtr(), source.m_VertexData.GetDataPtr(), source.m_VertexData.GetDataSize());
    m_MeshCompression = source.m_MeshCompression;
    m_StreamCompression = source.m_StreamCompression;
    m_IsReadable = source.m_IsReadable;
    m_KeepVertices = source.m_KeepVertices;
    m_KeepIndices = source.m_KeepIndices;
    m_MeshUsageFlags = source.m_MeshUsageFlags;
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_BindPose = source.m_BindPose;
    m_Shapes = source.m_Shapes;
    m_BoneNameHashes = source.m_BoneNameHashes;
    m_RootBoneNameHash = source.m_RootBoneNameHash;
    m_Skin = source.m_Skin;
    m_LocalAABB = source.m_LocalAABB;
    // Copied with the buffer, so a mesh without its indices is still known as such and SetIndices
    // keeps refusing it.
    m_IndicesFreed = source.m_IndicesFreed;
    ClearSkinCache();
    // The copied data has not been uploaded for this mesh, so both parts are marked; unlike
    // MarkVertexDataDirty this notifies no user.
    m_VerticesDirty = true;
    m_IndicesDirty = true;
}
