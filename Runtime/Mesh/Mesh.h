#pragma once
// Mesh (class 43, base NamedObject): the triangle-mesh asset. Vertex data in
// up to six channels and four streams (VertexData), one 16-bit index buffer
// cut into sub-meshes, skinning data (bone influences, bind poses, bone name
// hashes), blend shapes, local bounds, and what renderers derive from it:
// the vertex buffer object (one per mesh, holding the union of the channels
// ever drawn), collision meshes, skinning caches. The mesh owns all of it.
// Every change releases the device mesh handle, marks what the buffer must
// refill and tells the users ("OnDidModifyMesh", "OnDidModifyMeshBounds",
// "OnDidModifyMeshDelete"). Refusals are logged errors that leave the mesh
// unchanged. Main thread, except reads while nothing changes the mesh.
#include <vector>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/GfxDevice/Skinning.h"
#include "Runtime/Mesh/VertexData.h"
#include "Runtime/Scene/MeshCollisionData.h"
#include "Runtime/Scene/ObjectUserList.h"

class VBO;

// Four bone influences per vertex (weights, then bone indices); the device's record.
typedef BoneInfluence4 BoneInfluence;
static_assert(sizeof(BoneInfluence) == 32, "BoneInfluence is read as a block");
static_assert(sizeof(BoneInfluence2) == 16, "BoneInfluence2 is read as a block");

struct SubMesh
{
    UInt32 firstByte = 0; // of the first index in the index buffer
    UInt32 indexCount = 0;
    SInt32 topology = kMeshTopologyTriangles;
    UInt32 firstVertex = 0; // smallest index used
    UInt32 vertexCount = 0; // largest - smallest + 1
    AABB localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
};
static_assert(sizeof(SubMesh) == 44, "SubMesh is read as a block");

// Primitives one sub-mesh of count indices draws in topology (0 for unknown codes).
int GetPrimitiveCountForTopology(int topology, UInt32 indexCount);

// Min/max box; empty: min +infinity, max -infinity.
struct MeshMinMaxAABB
{
    Vector3f m_Min = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f m_Max = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    void Encapsulate(const Vector3f& p);
    bool IsValid() const { return m_Min.x <= m_Max.x && m_Min.y <= m_Max.y && m_Min.z <= m_Max.z; }
    AABB ToAABB() const; // centre (min + max) / 2, extent (max - min) / 2; empty: zero box
};

struct BlendShapeVertex
{
    Vector3f vertex;  // position delta
    Vector3f normal;  // normal delta
    Vector3f tangent; // tangent delta
    UInt32 index = 0; // the mesh vertex it moves
};
static_assert(sizeof(BlendShapeVertex) == 40, "BlendShapeVertex is read as a block");

struct MeshBlendShape
{
    UInt32 firstVertex = 0; // first record in BlendShapeData::vertices
    UInt32 vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

struct MeshBlendShapeChannel
{
    EngineString name;
    UInt32 nameHash = 0;
    SInt32 frameIndex = 0; // first shape of the channel
    SInt32 frameCount = 0;
};

struct BlendShapeData
{
    std::vector<BlendShapeVertex> vertices;
    std::vector<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    std::vector<float> fullWeights; // one per shape
    void Clear()
    {
        vertices.clear();
        shapes.clear();
        channels.clear();
        fullWeights.clear();
    }
    // The first channel named name, -1 when none.
    int GetChannelIndexByName(const char* name) const;
    // Channel lookups of the blend-shape code (BlendShapes.cpp): the name of
    // a channel ("" outside 0..count-1), the first channel with a name hash (-1).
    const EngineString& GetChannelName(int index) const;
    int GetChannelIndexByHash(UInt32 nameHash) const;
};

// A one-frame draw referring to a mesh: told when the mesh's bounds change
// and when the mesh goes. Its node lives in the user; the mesh unlinks it
// when destroyed.
class MeshIntermediateUser
{
public:
    virtual void OnMeshBoundsChanged() = 0;
    virtual void OnMeshDeleted() = 0;
    IntrusiveListNode<MeshIntermediateUser>& GetMeshNode() { return m_MeshNode; }

protected:
    MeshIntermediateUser() : m_MeshNode(this) {}
    ~MeshIntermediateUser() { m_MeshNode.RemoveFromList(); }
    IntrusiveListNode<MeshIntermediateUser> m_MeshNode;
};

// Bits of Mesh::SetIndices' flags.
enum MeshSetIndicesFlags
{
    kMeshIndices16Bit = 0x01,
    kMeshIndicesMarkCollisionStale = 0x04,
    kMeshIndicesOnlySizeRange = 0x08,
    kMeshIndicesWholeMeshRange = 0x10,
};

class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject, kMeshClassID)
public:
    typedef std::vector<SubMesh> SubMeshContainer;
    typedef std::vector<UInt8> IndexContainer;

    Mesh(MemLabelId label, int mode);
    // Cleanup first (device handle, "OnDidModifyMeshDelete", intermediate
    // users, collision data, buffer, identifier), then every remaining user unlinked.
    ~Mesh() override;
    // The object cleanup: what the destructor runs first, run early. The users
    // and intermediate users hear of the deletion once. Always true.
    bool CleanupOnMainThread() override;

    // Collision data refreshed for mode, the data uploaded, an identifier taken.
    void PostLoad(int mode) override;
    // Asks the physics interface to prepare the collision forms m_MeshUsageFlags requests.
    void PostLoadThreaded() override;
    // Back to the construction defaults (name kept).
    void Reset() override;
    bool ClassFlagQuery() const override { return true; }

    // Serialized fields (Runtime/Mesh/MeshTransfer.cpp).
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- Layout ----
    const StreamLayout& SelectStreamLayout() const;
    const ChannelFormatTable& SelectChannelFormats() const;
    // Re-lays for count and mask with the selected layout and table; returns the channels added.
    UInt32 ResizeVertexDataForCurrentSettings(UInt32 vertexCount, UInt32 channelMask);
    UInt32 ResizeVertexData(UInt32 vertexCount, UInt32 channelMask, const StreamLayout& layout,
                            const ChannelFormatTable& formats);
    // The current count and channels with the current choice of layout and table.
    void RefreshVertexLayout() { ResizeVertexDataForCurrentSettings(GetVertexCount(), GetChannelMask()); }
    // Defaults for vertices first..first+count-1 of the channels in mask.
    void InitChannelsToDefault(UInt32 first, UInt32 count, UInt32 mask);

    // ---- Channel setters (nothing at all when m_StreamCompression is not 0) ----
    // Refused at 65536 or more, below an index in use, or null with a count; a
    // new count recalculates the bounds.
    void SetVertices(const Vector3f* positions, size_t count);
    // A count other than the vertex count is refused; an empty array removes the channel.
    void SetNormals(const Vector3f* normals, size_t count);
    void SetTangents(const Vector4f* tangents, size_t count);
    void SetUv(int uvIndex, const Vector2f* uvs, size_t count); // 0 or 1
    void SetColors32(const ColorRGBA32* colors, size_t count);
    // Components clamped to 0-1 (NaN 0), then * 255 + 0.5 truncated.
    void SetColors(const ColorRGBAf* colors, size_t count);

    // ---- Channel getters (copies; empty when the channel is absent) ----
    void GetVertices(Vector3f* out) const;
    void GetNormals(Vector3f* out) const;
    void GetTangents(Vector4f* out) const;
    void GetUv(int uvIndex, Vector2f* out) const;
    void GetColors32(ColorRGBA32* out) const;
    void GetColors(ColorRGBAf* out) const;
    std::vector<Vector3f> GetVertices() const;
    std::vector<Vector3f> GetNormals() const;
    std::vector<Vector4f> GetTangents() const;
    std::vector<Vector2f> GetUv(int uvIndex) const;
    std::vector<ColorRGBA32> GetColors32() const;
    std::vector<ColorRGBAf> GetColors() const;

    // Typed views over the channels (null iterators when absent).
    StrideIterator<Vector3f> GetVertexBegin() const { return m_VertexData.MakeIterator<Vector3f>(kMeshChannelVertex); }
    StrideIterator<Vector3f> GetVertexEnd() const { return m_VertexData.MakeEnd<Vector3f>(kMeshChannelVertex); }
    StrideIterator<Vector3f> GetNormalBegin() const { return m_VertexData.MakeIterator<Vector3f>(kMeshChannelNormal); }
    StrideIterator<Vector3f> GetNormalEnd() const { return m_VertexData.MakeEnd<Vector3f>(kMeshChannelNormal); }
    StrideIterator<Vector4f> GetTangentBegin() const { return m_VertexData.MakeIterator<Vector4f>(kMeshChannelTangent); }
    StrideIterator<Vector4f> GetTangentEnd() const { return m_VertexData.MakeEnd<Vector4f>(kMeshChannelTangent); }
    StrideIterator<Vector2f> GetUvBegin(int uvIndex) const
    {
        return m_VertexData.MakeIterator<Vector2f>(uvIndex == 0 ? kMeshChannelTexCoord0 : kMeshChannelTexCoord1);
    }
    StrideIterator<Vector2f> GetUvEnd(int uvIndex) const
    {
        return m_VertexData.MakeEnd<Vector2f>(uvIndex == 0 ? kMeshChannelTexCoord0 : kMeshChannelTexCoord1);
    }
    StrideIterator<ColorRGBA32> GetColorBegin() const { return m_VertexData.MakeIterator<ColorRGBA32>(kMeshChannelColor); }
    StrideIterator<ColorRGBA32> GetColorEnd() const { return m_VertexData.MakeEnd<ColorRGBA32>(kMeshChannelColor); }

    UInt32 GetChannelMask() const { return m_VertexData.GetChannelMask(); }
    bool HasChannel(int channel) const { return channel >= 0 && channel < kMeshChannelCount && m_VertexData.HasChannel(channel); }
    int GetVertexCount() const { return int(m_VertexData.GetVertexCount()); }
    const VertexData& GetVertexData() const { return m_VertexData; }
    VertexData& GetVertexDataForWrite() { return m_VertexData; }

    // ---- Indices and sub-meshes ----
    // Replaces one sub-mesh's indices (flags MeshSetIndicesFlags; 32-bit source without kMeshIndices16Bit).
    bool SetIndices(const void* indices, UInt32 count, UInt32 subMesh, int topology, int flags);
    // 32-bit triangles of one sub-mesh (quads and strips converted); refusals logged, empty result.
    std::vector<UInt32> GetTrianglesForSubMesh(UInt32 subMesh) const;
    // Of all sub-meshes in order.
    std::vector<UInt32> GetTriangles() const;
    // Appends one sub-mesh's triangles to out.
    void AppendTriangles(std::vector<UInt32>& out, UInt32 subMesh) const;
    std::vector<UInt32> GetIndices(UInt32 subMesh) const;
    void SetSubMeshCount(UInt32 count);
    UInt32 GetSubMeshCount() const { return UInt32(m_SubMeshes.size()); }
    // The topology, 0 (logged) out of range; negative indices are out of range.
    int GetTopology(int subMesh) const;
    const SubMesh& GetSubMesh(UInt32 index) const { return m_SubMeshes[index]; }
    SubMeshContainer& GetSubMeshesForWrite() { return m_SubMeshes; }
    const SubMeshContainer& GetSubMeshes() const { return m_SubMeshes; }
    UInt32 GetIndexCount() const { return UInt32(m_IndexBuffer.size() / 2); }
    // Null when the buffer is empty or the sub-mesh starts at or past its end.
    const UInt16* GetSubMeshIndexPointer(UInt32 subMesh) const;
    UInt16* GetSubMeshIndexPointerForWrite(UInt32 subMesh);
    IndexContainer& GetIndexBufferForWrite() { return m_IndexBuffer; }
    const IndexContainer& GetIndexBuffer() const { return m_IndexBuffer; }
    int GetPrimitiveCount() const;

    // ---- Bounds and normals ----
    void RecalculateBounds();
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }
    void RecalculateNormals();
    void Clear(bool keepVertexLayout);

    // ---- Skinning data (the caches' builders live with the skinning code) ----
    // Wrong length refused (the caches are emptied first); empty clears; re-lays.
    bool SetBoneWeights(const BoneInfluence* influences, size_t count);
    const std::vector<BoneInfluence>& GetBoneWeights() const { return m_Skin; }
    std::vector<BoneInfluence>& GetSkinForWrite() { return m_Skin; }
    void SetBindposes(const Matrix4x4f* poses, size_t count);
    const std::vector<Matrix4x4f>& GetBindposes() const { return m_BindPose; }
    int GetBindposeCount() const { return int(m_BindPose.size()); }
    const std::vector<UInt32>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const std::vector<UInt32>& hashes) { m_BoneNameHashes = hashes; }
    UInt32 GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(UInt32 hash) { m_RootBoneNameHash = hash; }
    // Empties the per-bone bounds, two-bone and one-bone caches; maximum bone index -1.
    void ClearSkinCache();

    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    BlendShapeData& GetBlendShapeDataForWrite() { return m_Shapes; }
    int GetBlendShapeChannelCount() const { return int(m_Shapes.channels.size()); }

    // ---- Change notification ----
    // Vertices dirty when channels != 0, indices dirty when indices; the vertex
    // channel or indices mark collision stale and empty the per-bone bounds; "OnDidModifyMesh".
    void MarkVertexDataDirty(UInt32 channelsChanged, bool indicesChanged);
    // "OnDidModifyMeshBounds" to the users, bounds changed to the intermediate users.
    void NotifyBoundsChanged();
    void NotifyObjectUsers(const MessageIdentifier& message);
    // Users link themselves with an ObjectUserLink (or a list) and hear the three messages.
    ObjectUserList& GetObjectUsers() { return m_ObjectUsers; }
    void AddIntermediateUser(MeshIntermediateUser& user) { m_IntermediateUsers.PushBack(user.GetMeshNode()); }

    // ---- Collision ----
    MeshCollisionData& GetCollisionData() { return m_CollisionData; }
    void MarkCollisionStale() { m_CollisionData.MarkOutOfDate(); }

    // ---- Device mesh handle (held by a skinned renderer that handed the mesh to the device) ----
    int GetMeshHandle() const { return m_MeshHandleHeld ? m_MeshHandle : 0; }
    bool IsMeshHandleHeld() const { return m_MeshHandleHeld; }
    void SetMeshHandle(int handle) { m_MeshHandle = handle; m_MeshHandleHeld = true; }
    // Releases it through the device when held.
    void ReleaseMeshHandle();

    // ---- Draw buffers ----
    // The buffer for the requested channels (0 = vertex), made or refilled as
    // needed; null without indices. The mesh owns it.
    VBO* GetVBO(UInt32 channelMask);
    VBO* GetVBOIfExists() const { return m_VBO; }
    UInt32 GetVBOChannelMask() const { return m_VBOChannels; }
    void UpdateVBO(UInt32 channelMask);
    // Fills the caller's buffer with this mesh's data; false (nothing uploaded) without indices.
    bool CopyToVBO(UInt32 channelMask, VBO& buffer);
    void GetVertexBufferData(VertexBufferData& out, UInt32 channelMask);
    void GetIndexBufferData(IndexBufferData& out, UInt32* topologyMask = nullptr) const;
    // Uploads now; markNoLongerReadable frees the CPU copies not kept.
    void UploadMeshData(bool markNoLongerReadable);
    // The device was re-made: the buffer refills from the CPU data at its next use.
    void MarkBuffersDirtyForReload();
    void MarkDynamic() { m_Dynamic = true; }
    bool IsDynamic() const { return m_Dynamic; }
    bool AreVerticesDirty() const { return m_VerticesDirty; }
    bool AreIndicesDirty() const { return m_IndicesDirty; }

    // ---- Copies ----
    // The owner's private copy of mesh (see the mesh filter's "mesh").
    static Mesh* InstanceForOwner(Mesh* mesh, Object& owner);
    // destination = source with positions, normals and tangents transformed.
    static void CopyTransformed(Mesh& destination, const Mesh& source, const Matrix4x4f& matrix);

    // ---- Settings ----
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    UInt8 GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(UInt8 level) { m_MeshCompression = level; }
    UInt8 GetStreamCompression() const { return m_StreamCompression; }
    void SetStreamCompression(UInt8 level) { m_StreamCompression = level; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    // Small integer unique among live meshes (0 until loaded or awakened).
    UInt32 GetMeshID() const { return m_MeshID; }
    void AssignMeshID();
    SInt32 GetInstanceOwner() const { return m_InstanceOwner; }
    void SetInstanceOwner(SInt32 instanceID) { m_InstanceOwner = instanceID; }

    // The identifier pool (tests): next free, released ones first, the last released first.
    static UInt32 AcquireMeshID();
    static void ReleaseMeshID(UInt32 id);

    // --- begin skinning block (owned by the skinning code) ---
    // Views of m_Skin, m_BindPose and the blend shapes (MeshSkinning.cpp),
    // cached until ClearSkinCache; the per-bone bounds also until the vertices
    // or indices change.
    // The largest bone index over m_Skin (0 without influences).
    int GetMaxBoneIndex();
    // The smallest (0 without influences); below 0 the skin cannot be used.
    int GetMinBoneIndex();
    // The influence records for 4 (m_Skin), 2 or 1 bones per vertex, built on
    // first request; null without influences or for another count.
    const void* GetSkinInfluence(int bonesPerVertex);
    // One box per bind pose in bind-pose space (empty for bones no vertex
    // weighs), resized to the bind-pose count and recomputed when it differs.
    const std::vector<MeshMinMaxAABB>& GetCachedBonesBounds();
    // Widens bounds (one per bind pose) by every weighted vertex, blend-shape
    // extremes included; influences naming a bone without a box are skipped.
    void ComputeBonesBounds(std::vector<MeshMinMaxAABB>& bounds) const;

private:
    void ComputeBoneIndexRange();
    SInt32 m_MinBoneIndex = 0; // valid while m_MaxBoneIndex is not -1

public:
    // --- end skinning block ---

    // --- begin compression block (owned by the serialization code) ---
    // --- end compression block ---

private:
    void Cleanup();
    bool ChannelSetterPrologue(); // false when stream compression is on
    void SetChannel(int channel, const void* data, size_t count, size_t elementSize, const char* name);
    void ReplaceIndexRange(UInt32 subMesh, UInt32 newCount);
    bool RecomputeSubMeshRange(SubMesh& subMesh);
    // Every serialized field (the vertex block copied); the private copy's start.
    void CopySerializedFields(const Mesh& source);

    VertexData m_VertexData;
    UInt8 m_MeshCompression = 0;
    UInt8 m_StreamCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    UInt32 m_MeshID = 0;
    SInt32 m_MeshUsageFlags = 0;
    IndexContainer m_IndexBuffer;
    SubMeshContainer m_SubMeshes;
    std::vector<Matrix4x4f> m_BindPose;
    BlendShapeData m_Shapes;
    std::vector<UInt32> m_BoneNameHashes;
    UInt32 m_RootBoneNameHash = 0;
    std::vector<MeshMinMaxAABB> m_CachedBonesAABB;
    std::vector<BoneInfluence> m_Skin;
    std::vector<BoneInfluence2> m_CachedSkin2;
    std::vector<SInt32> m_CachedSkin1;
    SInt32 m_MaxBoneIndex = -1;
    AABB m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    MeshCollisionData m_CollisionData;
    ObjectUserList m_ObjectUsers;
    IntrusiveList<MeshIntermediateUser> m_IntermediateUsers;
    int m_MeshHandle = 0;
    bool m_MeshHandleHeld = false;
    SInt32 m_InstanceOwner = 0;
    VBO* m_VBO = nullptr;
    UInt32 m_VBOChannels = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    bool m_Dynamic = false;
    // The index copy was freed after upload: ranges and bounds cannot be recomputed.
    bool m_IndicesFreed = false;
    // A copy would come out broken when the data went to the device after upload:
    // logs the refusal and answers true (object and private copies alike).
    bool RefuseCopyOfFreedData() const;
    // The device was re-made: even a frozen mesh refills once (when it kept its vertices).
    bool m_ReloadPending = false;
    // Cleanup ran: users heard "OnDidModifyMeshDelete" once.
    bool m_CleanedUp = false;
};
