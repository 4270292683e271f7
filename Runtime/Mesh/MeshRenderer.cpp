/*
 * Draws a mesh for a game object and supplies the bounds and keys by which it is sorted and
 * batched. The mesh reference is resolved into m_CachedMesh, and a non-uniform scale is served
 * from a private copy whose vertices already carry it. Change messages only set flags; the copy is
 * brought up to date in GetMeshUsedForRendering, so drawing code has to get its mesh there and not
 * from m_CachedMesh. RenderMultiple joins runs of compatible neighbours into static or dynamic
 * batches and draws the others singly.
 */
#include "Runtime/Mesh/MeshRenderer.h"
#include <bit>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Mesh/DrawMesh.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshSettings.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"

namespace
{
// The handler is registered with an int parameter, and data.data carries the change flags in it.
void MeshRendererOnTransformChanged(Object& receiver, int, MessageData& data)
{
    static_cast<MeshRenderer&>(receiver).TransformChanged(static_cast<int>(data.data));
}

void MeshRendererOnDidModifyMeshBounds(Object& receiver, int, MessageData&)
{
    static_cast<MeshRenderer&>(receiver).DidModifyMeshBounds();
}

void MeshRendererOnDidModifyMeshDelete(Object& receiver, int, MessageData&)
{
    static_cast<MeshRenderer&>(receiver).WillDestroyMesh();
}

void MeshRendererOnDidModifyMesh(Object& receiver, int, MessageData&)
{
    static_cast<MeshRenderer&>(receiver).DidModifyMesh();
}

// Needs a mesh with at least one sub-mesh: for a count of 0, count - 1 wraps to 4294967295 and
// nothing is clamped. With 3 sub-meshes, subset 5 gives number 2 and a negative subset gives 0.
const SubMesh& MeshRendererSubMeshClamped(const Mesh& mesh, int subsetIndex)
{
    const UInt32 count = mesh.GetSubMeshCount();
    const UInt32 index = subsetIndex < 0 ? 0 : std::min(static_cast<UInt32>(subsetIndex), count - 1);
    return mesh.GetSubMesh(index);
}

// Widened by the box of one sub-mesh.
void MeshRendererEncapsulate(Vector3f& minimum, Vector3f& maximum, const AABB& box)
{
    const Vector3f lo = box.GetMin();
    const Vector3f hi = box.GetMax();
    minimum = Vector3f(std::min(minimum.x, lo.x), std::min(minimum.y, lo.y), std::min(minimum.z, lo.z));
    maximum = Vector3f(std::max(maximum.x, hi.x), std::max(maximum.y, hi.y), std::max(maximum.z, hi.z));
}

// What RenderMultiple notes of one entry.
struct MeshRendererBatchEntry
{
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    // Channels that are both requested and present in the buffer. Entries share a batch only if
    // this mask is equal.
    UInt32 available = 0;
    TransformType transformType = kNoScaleTransform;
    int staticBatchIndex = 0;
    // Points into the mesh, so it must not be kept after the mesh or its sub-meshes change.
    const SubMesh* subMesh = nullptr;
};

// Resolves one entry to its mesh, vertex buffer and clamped sub-mesh, which may create or refill
// the scaled copy on the way. False means there is nothing to draw, and out may then be partly
// filled. Each entry has to belong to a MeshRenderer, because the casts check nothing.
bool MeshRendererPrepareEntry(const BatchInstanceData& instance, UInt32 channelMask, MeshRendererBatchEntry& out)
{
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(static_cast<BaseRenderer*>(instance.renderer));
    out.mesh = renderer.GetMeshUsedForRendering();
    if (out.mesh == nullptr || out.mesh->GetSubMeshCount() == 0)
        return false;
    out.vbo = out.mesh->GetVBO(channelMask);
    if (out.vbo == nullptr)
        return false;
    out.available = out.mesh->GetVBOChannelMask() & channelMask;
    out.transformType = instance.transformType;
    out.staticBatchIndex = renderer.GetStaticBatchIndex();
    out.subMesh = &MeshRendererSubMeshClamped(*out.mesh, instance.subsetIndex);
    return true;
}

// Covers the references of this class and those it inherits. A new reference field needs a line
// here as well.
void MeshRendererMarkDependencies(Object& object, GenericSlowGarbageCollector& collector)
{
    MeshRenderer& renderer = static_cast<MeshRenderer&>(object);
    MarkObjectByID(renderer.GetGameObjectInstanceID(), collector);
    for (const PPtr<Material>& material : renderer.GetMaterialArray())
        MarkObjectByID(material.GetInstanceID(), collector);
    MarkObjectByID(renderer.GetStaticBatchRoot().GetInstanceID(), collector);
    MarkObjectByID(renderer.GetLightProbeAnchor().GetInstanceID(), collector);
    MarkObjectByID(renderer.GetSharedMeshReference().GetInstanceID(), collector);
}

// Indices added to join triangle strips: 1 for the first strip of a batch and 3 for each later
// one, 0 for other topologies. Two strips of 4 indices count as 4 + 1 + 4 + 3 = 12.
UInt32 MeshRendererStripExtra(int topology, UInt32 first) { return topology == kMeshTopologyTriangleStrip ? first : 0; }
} // namespace

// Two limits apply, one on vertices and one on vertices times channels. popcount counts the mask's
// set bits, so 100 vertices with 3 channels count as 300 against the second limit. A mesh with
// compressed streams or without indices is refused.
bool CanDynamicBatchMesh(const Mesh& mesh, UInt32 channelMask, UInt32 vertexCount)
{
    return mesh.GetStreamCompression() == 0 && mesh.GetIndexCount() != 0 && vertexCount <= kDynamicBatchMaxMeshVertices &&
           vertexCount * static_cast<UInt32>(std::popcount(channelMask)) <= kDynamicBatchMaxVertexChannelProduct;
}

MeshRenderer::MeshRenderer(MemLabelId label, int mode) : Renderer(kRendererMesh, label, mode), m_MeshUserLink(this) {}

// The scaled copy belongs to this renderer and goes with it. Clearing the link takes the renderer
// off the mesh's user list, which would otherwise still lead to a destroyed object.
MeshRenderer::~MeshRenderer()
{
    DestroyScaledMesh();
    m_MeshUserLink.Clear();
}

void MeshRenderer::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &MeshRendererOnTransformChanged, kMessageParameterInt);
    RegisterMessageHandler(kClassID, kOnDidModifyMeshBounds, &MeshRendererOnDidModifyMeshBounds, kMessageParameterNone);
    RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &MeshRendererOnDidModifyMeshDelete, kMessageParameterNone);
    RegisterMessageHandler(kClassID, kOnDidModifyMesh, &MeshRendererOnDidModifyMesh, kMessageParameterNone);
    SetUnloadMarkDependenciesFunction(kClassID, &MeshRendererMarkDependencies);
}

void MeshRenderer::CleanupClass() { SetUnloadMarkDependenciesFunction(kClassID, nullptr); }

IMPLEMENT_OBJECT_CLASS(MeshRenderer)

void MeshRenderer::PostLoad(int mode)
{
    Renderer::PostLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(int deactivationMode)
{
    Renderer::Deactivate(deactivationMode);
    DestroyScaledMesh();
}

void MeshRenderer::SetSubsetIndex(int index, int subset)
{
    Renderer::SetSubsetIndex(index, subset);
    // For a renderer in a static batch, GetMeshUsedForRendering hands out an existing copy without
    // any check, so one left from before would go on being drawn.
    DestroyScaledMesh();
}

// ---- Messages ----

void MeshRenderer::TransformChanged(int changeFlags)
{
    // Only a scale change can call for a different copy; a move or rotation leaves the check as it
    // was.
    if (changeFlags & kScaleChanged)
        m_ScaleCheckPending = true;
    SetTransformDirty();
}

void MeshRenderer::DidModifyMeshBounds() { SetTransformDirty(); }

void MeshRenderer::DidModifyMesh()
{
    // Forces a refill even under an unchanged scale. The pending flag is needed with it, because
    // GetMeshUsedForRendering returns early without that flag and would not look at this one.
    m_MeshChanged = true;
    m_ScaleCheckPending = true;
    SetTransformDirty();
}

// Only the resolved pointer is dropped. The reference stays, so UpdateCachedMesh can resolve it
// again; until then GetMeshUsedForRendering returns null, even if a scaled copy still exists.
void MeshRenderer::WillDestroyMesh() { m_CachedMesh = nullptr; }

// ---- The mesh ----

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_MeshReference = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_MeshReference.Dereference();
    if (mesh == m_CachedMesh)
        return;
    // Subset indices refer to the previous mesh's sub-meshes. When there was no previous mesh, as
    // on loading, they are kept.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_ScaleCheckPending = true;
    m_MeshChanged = true;
    m_CachedMesh = mesh;
    SetTransformDirty();
    // Leaves the old mesh's user list before joining the new one, so that messages come from the
    // current mesh only.
    m_MeshUserLink.Clear();
    if (mesh != nullptr)
        m_MeshUserLink.Set(mesh->GetObjectUsers());
}

// Returns the cached mesh, or the scaled copy when the transform has a non-uniform scale. The
// renderer may refill or delete that copy later, so callers should ask again for each draw and not
// keep the pointer.
Mesh* MeshRenderer::GetMeshUsedForRendering()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    if (!m_ScaleCheckPending || IsPartOfStaticBatch())
        return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : m_CachedMesh;

    m_ScaleCheckPending = false;
    Matrix4x4f matrix;
    Matrix4x4f scaleMatrix;
    float uniformScale = 1.0f;
    const TransformType type = GetRenderTransform().CalculateMatrixAndScale(matrix, scaleMatrix, uniformScale);
    // A mesh without vertices has nothing to scale and is drawn as it is under any transform.
    if ((type & kNonUniformScaleTransform) == 0 || m_CachedMesh->GetVertexCount() == 0)
    {
        DestroyScaledMesh();
        // The check just ran: the copy's deletion leaves nothing pending.
        m_ScaleCheckPending = false;
        m_MeshChanged = false;
        return m_CachedMesh;
    }
    if (m_ScaledMesh != nullptr)
    {
        // The tolerance absorbs rounding from recomputing the matrix, so an unchanged scale does
        // not refill the copy.
        if (!m_MeshChanged && CompareApproximately(m_ScaledMesh->scaleMatrix, scaleMatrix, 1e-5f))
            return m_ScaledMesh->mesh;
        m_MeshChanged = false;
        m_ScaledMesh->scaleMatrix = scaleMatrix;
        // Refilled in place: the copy stays the same object and only its contents change.
        Mesh::CopyTransformed(*m_ScaledMesh->mesh, *m_CachedMesh, scaleMatrix);
        return m_ScaledMesh->mesh;
    }
    Mesh* copy = CreateObjectFromCode<Mesh>(4, kMemGeometry);
    // Falls back to the unscaled mesh. The pending flag is already cleared, so creation is not
    // tried again until something sets it.
    if (copy == nullptr)
        return m_CachedMesh;
    copy->SetHideFlags(13);
    m_ScaledMesh = new ScaledMesh();
    m_ScaledMesh->mesh = copy;
    m_ScaledMesh->scaleMatrix = scaleMatrix;
    m_MeshChanged = false;
    Mesh::CopyTransformed(*copy, *m_CachedMesh, scaleMatrix);
    return copy;
}

void MeshRenderer::DestroyScaledMesh()
{
    if (m_ScaledMesh == nullptr)
        return;
    // The pointer is saved before its holder is deleted, and m_ScaledMesh is null before
    // DeleteObject runs, so code reached from the deletion finds no half-removed copy.
    Mesh* copy = m_ScaledMesh->mesh;
    delete m_ScaledMesh;
    m_ScaledMesh = nullptr;
    DeleteObject(copy);
    // Pending again, so that the renderer returns to a copy (deactivated and
    // activated under the same scale) without waiting for a scale message.
    m_ScaleCheckPending = true;
}

// ---- Bounds and batching keys ----

void MeshRenderer::UpdateLocalBounds()
{
    AABB& bounds = m_TransformInfo.localAABB;
    if (m_CachedMesh == nullptr)
    {
        bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    // Outside a static batch the whole mesh is this renderer's. A combined mesh also holds other
    // renderers' geometry, so there only the sub-meshes chosen by the subset indices count.
    if (!IsPartOfStaticBatch() || m_CachedMesh->GetSubMeshCount() == 0)
    {
        bounds = m_CachedMesh->GetBounds();
        return;
    }
    const int materials = GetMaterialCount();
    if (materials == 1)
    {
        bounds = MeshRendererSubMeshClamped(*m_CachedMesh, GetSubsetIndex(0)).localAABB;
        return;
    }
    // The corners start inverted, so the first box replaces both of them.
    Vector3f minimum(INFINITY, INFINITY, INFINITY);
    Vector3f maximum(-INFINITY, -INFINITY, -INFINITY);
    for (int i = 0; i < materials; ++i)
        MeshRendererEncapsulate(minimum, maximum, MeshRendererSubMeshClamped(*m_CachedMesh, GetSubsetIndex(i)).localAABB);
    // Without materials the loop did not run and the corners are still infinite, so a zero box is
    // used instead.
    if (materials == 0)
    {
        bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    // Centre and half size: corners at 2 and 6 on an axis give centre 4 and extent 2.
    bounds = AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

// 0 means not in a static batch, and RenderMultiple relies on that. Otherwise the combined mesh's
// instance ID makes renderers of the same mesh match.
int MeshRenderer::GetStaticBatchIndex() const
{
    if (m_CachedMesh == nullptr || !IsPartOfStaticBatch())
        return 0;
    return m_CachedMesh->GetInstanceID();
}

UInt32 MeshRenderer::GetMeshSortKey() const { return m_CachedMesh != nullptr ? m_CachedMesh->GetMeshID() : 0; }

// ---- Drawing ----

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* mesh = GetMeshUsedForRendering();
    if (mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawMeshSubset(channels, *mesh, subsetIndex);
}

// Works through the entries in the given order and batches neighbours only: an entry opens a run,
// the run grows until one does not fit, and that one opens the next. The custom properties of the
// first entry are used for all of them, so entries passed together must share one block.
void MeshRenderer::RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    // Read before any drawing, because the dynamic path sets the inverse scale to 1 and drawEach
    // has to put this value back.
    const float savedInverseScale = device.GetBuiltinParamValues().GetScaleParam().w;
    const MaterialPropertyBlock* properties =
        count > 0 ? static_cast<BaseRenderer*>(entries[0].renderer)->GetCustomProperties() : nullptr;
    if (properties != nullptr)
        device.SetMaterialProperties(*properties);
    const UInt32 channelMask = channels.GetSourceMap();
    const bool dynamicBatching = GetMeshSettings().enableDynamicBatching;
    const UInt32 staticLimit = static_cast<UInt32>(GetStaticBatchIndexLimit());

    // Draws entries [begin, end) one by one.
    auto drawEach = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
        {
            MeshRendererBatchEntry entry;
            if (!MeshRendererPrepareEntry(entries[i], channelMask, entry))
                continue;
            if (properties != nullptr)
                device.SetMaterialProperties(*properties);
            device.SetInverseScale(savedInverseScale);
            device.SetWorldMatrixAndType(entries[i].world.GetPtr(), entries[i].transformType);
            DrawSubMeshWithVBO(*entry.vbo, *entry.mesh, channels, entries[i].subsetIndex);
        }
    };

    size_t i = 0;
    while (i < count)
    {
        MeshRendererBatchEntry first;
        if (!MeshRendererPrepareEntry(entries[i], channelMask, first))
        {
            ++i;
            continue;
        }
        const int topology = first.subMesh->topology;
        UInt32 indexCount = first.subMesh->indexCount + MeshRendererStripExtra(topology, 1);
        size_t end = i + 1;

        if (first.staticBatchIndex != 0)
        {
            for (; end < count; ++end)
            {
                MeshRendererBatchEntry next;
                // The tests stop at the first one that is true, so next is read only after it was
                // prepared successfully.
                if (entries[end].transformType != first.transformType || !MeshRendererPrepareEntry(entries[end], channelMask, next) ||
                    next.staticBatchIndex != first.staticBatchIndex || next.subMesh->topology != topology ||
                    next.vbo != first.vbo || next.available != first.available)
                    break;
                const UInt32 grown = indexCount + next.subMesh->indexCount + MeshRendererStripExtra(topology, 3);
                // The joining indices count towards the limit. An entry that would exceed it is
                // left to open the next run.
                if (grown > staticLimit)
                    break;
                indexCount = grown;
            }
            IndexBufferData indices;
            first.mesh->GetIndexBufferData(indices);
            // A single entry gains nothing from a batch, and without index data there is nothing
            // to copy from; both cases are drawn singly.
            if (end - i >= 2 && indices.indices != nullptr)
            {
                device.BeginStaticBatching(channels, static_cast<GfxPrimitiveType>(topology));
                for (size_t k = i; k < end; ++k)
                {
                    // Looking sub-meshes up in the first entry's mesh is right for the whole run,
                    // since its members share batch index and vertex buffer.
                    const SubMesh& subMesh = MeshRendererSubMeshClamped(*first.mesh, entries[k].subsetIndex);
                    device.StaticBatchMesh(subMesh.firstVertex, subMesh.vertexCount, indices, subMesh.firstByte,
                                           subMesh.indexCount);
                }
                // One matrix, the first entry's, serves the batch: members are placed by the
                // combined mesh's vertices and not by matrices of their own.
                device.EndStaticBatching(*first.vbo, entries[i].world, first.transformType);
            }
            else
                drawEach(i, end);
            i = end;
            continue;
        }

        // An entry that cannot open a dynamic batch is drawn alone. Line strips are among these,
        // as MeshRendererStripExtra counts joining indices for triangle strips only.
        if (!dynamicBatching || topology == kMeshTopologyLineStrip || indexCount >= kDynamicBatchMaxIndices ||
            !CanDynamicBatchMesh(*first.mesh, channelMask, first.subMesh->vertexCount))
        {
            drawEach(i, i + 1);
            ++i;
            continue;
        }
        UInt32 vertexTotal = first.subMesh->vertexCount;
        UInt32 indexTotal = indexCount;
        for (; end < count; ++end)
        {
            MeshRendererBatchEntry next;
            // Unlike in a static run, meshes and vertex buffers may differ here, because each
            // entry hands over its own vertices. The available channels must still be equal, as
            // the batch is opened with one mask.
            if (entries[end].transformType != first.transformType || !MeshRendererPrepareEntry(entries[end], channelMask, next) ||
                next.staticBatchIndex != 0 || next.subMesh->topology != topology ||
                !CanDynamicBatchMesh(*next.mesh, channelMask, next.subMesh->vertexCount) ||
                next.available != first.available)
                break;
            // The new totals are kept apart until they pass, so a rejected entry does not count
            // towards this batch.
            const UInt32 vertices = vertexTotal + next.subMesh->vertexCount;
            const UInt32 indices = indexTotal + next.subMesh->indexCount + MeshRendererStripExtra(topology, 3);
            if (vertices > kDynamicBatchMaxVertices || indices > kDynamicBatchMaxIndices)
                break;
            vertexTotal = vertices;
            indexTotal = indices;
        }
        // A run without vertices or indices draws nothing and is skipped whole.
        if (vertexTotal == 0 || indexTotal == 0)
        {
            i = end;
            continue;
        }
        if (end - i < 2)
        {
            drawEach(i, end);
            i = end;
            continue;
        }
        // Has to be closed on both paths below, and on the failing one before drawEach starts
        // drawing.
        device.BeginBufferWrites();
        if (device.BeginDynamicBatching(channels, first.available, vertexTotal, indexTotal,
                                        static_cast<GfxPrimitiveType>(topology)))
        {
            for (size_t k = i; k < end; ++k)
            {
                MeshRendererBatchEntry entry;
                // The result needs no test: the same entry and mask succeeded while the run was
                // being built.
                MeshRendererPrepareEntry(entries[k], channelMask, entry);
                VertexBufferData vertices;
                IndexBufferData indices;
                entry.mesh->GetVertexBufferData(vertices, channelMask);
                entry.mesh->GetIndexBufferData(indices);
                device.DynamicBatchMesh(entries[k].world, vertices, entry.subMesh->firstVertex, entry.subMesh->vertexCount,
                                        indices, entry.subMesh->firstByte, entry.subMesh->indexCount);
            }
            // World-space vertices have no object scale left to undo.
            device.SetInverseScale(1.0f);
            // The batched vertices are in world space: their normals need renormalising.
            TransformType type = first.transformType;
            // One inverse scale could not serve entries scaled by 2 and by 3 in the same batch, so
            // the uniform flag is exchanged for the non-uniform one. Other types pass unchanged.
            if (type & kUniformScaleTransform)
                type = TransformType(type & ~kUniformScaleTransform) | kNonUniformScaleTransform;
            device.EndDynamicBatching(type);
            device.EndBufferWrites();
        }
        else
        {
            // When the batch cannot be opened, the same run is drawn entry by entry, so nothing
            // goes missing.
            device.EndBufferWrites();
            drawEach(i, end);
        }
        i = end;
    }
}
