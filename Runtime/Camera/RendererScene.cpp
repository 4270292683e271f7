/*
 * Keeps nodes, bounds and visibility bytes in step under one index, the scene handle, while
 * renderers come, go and are called back. A removal fills the hole with the last node and tells
 * the moved renderer its new handle, except among the static nodes, where the slot is only
 * emptied. Building occlusion data permutes the nodes so that object k sits at position k, and
 * cleaning it up removes the empty slots again. Visibility callbacks run with the prevent depth
 * raised, so removals they request wait for ApplyPendingRemovals.
 */
#include "Runtime/Camera/RendererScene.h"
#include <cstdlib>
#include <cstring>
#include "Platform/Occlusion/Occlusion.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mesh/Renderer.h"

namespace rendererscene
{
RendererScene* s_Scene = nullptr;
RendererScene::PortalGateFunction s_PortalGate = nullptr;

// The renderer component behind a node, for telling it its handle.
Renderer* AsRenderer(BaseRenderer* renderer) { return dynamic_cast<Renderer*>(renderer); }

// Check this before following node.renderer: the pointer is null in an empty static slot and may
// dangle once the node is marked for removal.
bool IsLiveNode(const SceneNode& node) { return node.renderer != nullptr && node.pendingRemoval == 0; }
} // namespace rendererscene

RendererScene::RendererScene() {}

RendererScene::~RendererScene()
{
    m_IntermediateRenderers.Clear();
    CleanupOcclusionData();
}

// All three arrays grow together, and the new node lands after the static range. Its bounds are
// read at once, so it needs no dirty entry.
SceneHandle RendererScene::AppendNode(BaseRenderer& renderer, int layer)
{
    SceneNode node;
    node.renderer = &renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    m_Bounds.push_back(renderer.GetWorldBounds());
    m_Visibility.push_back(0);
    return static_cast<SceneHandle>(m_Nodes.size() - 1);
}

SceneHandle RendererScene::AddRenderer(Renderer& renderer)
{
    if (m_PreventAddRemove != 0)
        return kInvalidSceneHandle;
    return AppendNode(renderer, renderer.GetLayer());
}

SceneHandle RendererScene::AddBaseRenderer(BaseRenderer& renderer, int layer)
{
    if (m_PreventAddRemove != 0)
        return kInvalidSceneHandle;
    return AppendNode(renderer, layer);
}

void RendererScene::SetNodeBounds(SceneHandle handle, const AABB& bounds)
{
    if (handle < 0 || handle >= GetNodeCount())
        return;
    m_Bounds[handle] = bounds;
    // Clearing the flag keeps a queued refresh from overwriting these bounds; the handle left in
    // the dirty list is then skipped.
    m_Nodes[handle].boundsDirty = 0;
}

void RendererScene::RemoveRenderer(SceneHandle handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        ErrorString("Invalid SceneHandle");
        return;
    }
    SceneNode& node = m_Nodes[handle];
    if (node.pendingRemoval != 0)
        return;
    if (m_PreventAddRemove != 0)
    {
        // The renderer forgets its handle now and may be gone before the
        // removal is applied: the node is found again by its mark, never
        // through the renderer.
        node.pendingRemoval = 1;
        m_PendingRemovals.push_back(handle);
        return;
    }
    RemoveNodeNow(handle);
}

void RendererScene::TellHandle(int index)
{
    const SceneNode& node = m_Nodes[index];
    if (!rendererscene::IsLiveNode(node))
        return;
    // Nodes whose renderer is not a Renderer are not told, so a handle kept for one goes stale
    // when its node moves.
    if (Renderer* renderer = rendererscene::AsRenderer(node.renderer))
        renderer->SetSceneHandle(index);
}

void RendererScene::RemoveNodeNow(SceneHandle h)
{
    if (h < m_StaticCount)
    {
        // Static slots stay aligned with the occlusion data's object order.
        SceneNode& node = m_Nodes[h];
        node.renderer = nullptr;
        node.boundsDirty = 0;
        node.pendingRemoval = 0;
        m_Visibility[h] = 0;
        return;
    }
    // Static nodes cannot move here, since h and last both lie past them. Removing node 5 of 8
    // copies node 7 into slot 5, tells its renderer 5 and cuts the arrays to 7.
    const int last = GetNodeCount() - 1;
    if (h != last)
    {
        m_Nodes[h] = m_Nodes[last];
        m_Bounds[h] = m_Bounds[last];
        m_Visibility[h] = m_Visibility[last];
        // The stale entry of the old index lies past the end and is skipped.
        if (m_Nodes[h].boundsDirty != 0)
            m_DirtyHandles.push_back(h);
        TellHandle(h);
    }
    m_Nodes.resize(last);
    m_Bounds.resize(last);
    m_Visibility.resize(last);
}

void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty() || m_PreventAddRemove != 0)
        return;
    // Largest index first: moving the last node never disturbs a node still
    // to be examined. Nodes may have moved since they were marked, so the
    // marks decide, not the stored positions.
    for (int i = GetNodeCount() - 1; i >= 0; --i)
        if (m_Nodes[i].pendingRemoval != 0)
            RemoveNodeNow(i);
    // Swapping with an empty temporary releases the list's memory as well as its entries.
    dynamic_array<SceneHandle>().swap(m_PendingRemovals);
}

void RendererScene::UpdateDirtyBounds()
{
    const int count = GetNodeCount();
    // The flag decides, not the list: a handle queued twice is refreshed once, and one left over
    // from a moved or removed node is either out of range or finds its slot's own state.
    for (SceneHandle h : m_DirtyHandles)
    {
        if (h < 0 || h >= count || m_Nodes[h].boundsDirty == 0)
            continue;
        SceneNode& node = m_Nodes[h];
        node.boundsDirty = 0;
        if (rendererscene::IsLiveNode(node))
            m_Bounds[h] = node.renderer->GetWorldBounds();
    }
    m_DirtyHandles.clear();
}

int RendererScene::NotifyVisible(const int* visibleStatic, int staticCount, const int* visibleDynamic,
                                  int dynamicCount)
{
    const int count = GetNodeCount();
    for (int i = 0; i < staticCount; ++i)
        if (visibleStatic[i] >= 0 && visibleStatic[i] < count)
            m_Visibility[visibleStatic[i]] |= kVisibleThisFrame;
    for (int i = 0; i < dynamicCount; ++i)
    {
        const int index = visibleDynamic[i] + m_StaticCount;
        if (visibleDynamic[i] >= 0 && index < count)
            m_Visibility[index] |= kVisibleThisFrame;
    }
    // Callbacks may remove renderers: deferred while the depth is raised, so
    // the arrays stay as they are during the walk.
    SetPreventAddRemove(true);
    int sent = 0;
    for (int i = 0; i < count; ++i)
    {
        // Equality with the single bit means seen now, not seen last frame and not yet told. A
        // node seen last frame holds 3, and one already told for an earlier camera holds 5, so
        // both are passed over.
        if (m_Visibility[i] != kVisibleThisFrame || !rendererscene::IsLiveNode(m_Nodes[i]))
            continue;
        m_Visibility[i] |= kBecameVisibleSent;
        m_Nodes[i].renderer->RendererBecameVisible();
        ++sent;
    }
    SetPreventAddRemove(false);
    return sent;
}

void RendererScene::NotifyInvisible()
{
    const int count = GetNodeCount();
    SetPreventAddRemove(true);
    // A value of exactly 2 means seen last frame and by no camera since. This must be read before
    // the shift below changes the bits.
    for (int i = 0; i < count; ++i)
        if (m_Visibility[i] == kVisibleLastFrame && rendererscene::IsLiveNode(m_Nodes[i]))
            m_Nodes[i].renderer->RendererBecameInvisible();
    for (int i = 0; i < count; ++i)
        m_Visibility[i] = static_cast<UInt8>((m_Visibility[i] << 1) & kVisibleLastFrame);
    // The depth has to drop first, because ApplyPendingRemovals does nothing while it is above
    // zero.
    SetPreventAddRemove(false);
    // Removals requested by those callbacks go now: no camera may follow in this frame.
    ApplyPendingRemovals();
}

void RendererScene::InvalidateOcclusionData()
{
    CleanupOcclusionData();
    m_RebuildRequested = true;
}

void RendererScene::RebuildOcclusionIfDirty()
{
    if (!m_RebuildRequested)
        return;
    // Cleared whatever the build achieves, so a build that finds no data is not repeated until the
    // next invalidation.
    m_RebuildRequested = false;
    BuildOcclusionData();
}

void RendererScene::CleanupOcclusionData()
{
    m_OcclusionData = OcclusionDataRef();
    // The query goes before the storage it was created in and before the gate vector it was given.
    if (m_OcclusionQuery != nullptr)
        occlusion::QueryDestroy(m_OcclusionQuery);
    m_OcclusionQuery = nullptr;
    std::free(m_OcclusionQueryStorage);
    m_OcclusionQueryStorage = nullptr;
    delete m_GateVector;
    m_GateVector = nullptr;
    std::free(m_GateState);
    m_GateState = nullptr;
    m_GateCount = 0;
    // This must be zero before the loop below. With h still inside the static range, RemoveNodeNow
    // would only blank the slot again and the loop would never advance.
    m_StaticCount = 0;

    for (SceneNode& node : m_Nodes)
        node.occlusionIndex = -1;
    // Every removal now moves the last node into the slot: look at it again.
    for (int i = 0; i < GetNodeCount();)
    {
        if (m_Nodes[i].renderer == nullptr)
            RemoveNodeNow(i);
        else
            ++i;
    }
}

void RendererScene::AppendPlaceholder()
{
    m_Nodes.push_back(SceneNode());
    m_Bounds.push_back(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)));
    m_Visibility.push_back(0);
}

void RendererScene::SwapNodes(int a, int b)
{
    std::swap(m_Nodes[a], m_Nodes[b]);
    std::swap(m_Bounds[a], m_Bounds[b]);
    std::swap(m_Visibility[a], m_Visibility[b]);
    // Both renderers learn their new handles; TellHandle passes over placeholders and pending
    // nodes.
    TellHandle(a);
    TellHandle(b);
}

void RendererScene::BuildOcclusionData() { BuildOcclusionData(GetSceneSettingsPtr()); }

void RendererScene::BuildOcclusionData(const SceneSettings* settings)
{
    // Dirty handles are positions, so they are used up before the clean-up and the swaps move
    // nodes around.
    UpdateDirtyBounds();
    CleanupOcclusionData();
    if (settings == nullptr || settings->GetOcclusionData().IsNull())
        return;
    occlusion::Data* data = settings->GetOcclusionData().data;
    const int objectCount = occlusion::DataObjectCount(data);
    const size_t objectRefs = settings->m_PVSObjectsArray.size();

    // Every object gets a node, those naming no usable renderer (unloaded,
    // not a renderer, not in the scene, already taken, or a user ID out of
    // range) an empty placeholder: the permutation below then finds each
    // target slot in the arrays.
    for (int i = 0; i < objectCount; ++i)
    {
        const SInt32 userId = occlusion::DataObjectUserId(data, i);
        int index = -1;
        // The unsigned cast turns a negative ID into a huge one, so a single comparison rejects
        // both ends of the range.
        if (static_cast<UInt32>(userId) < objectRefs)
        {
            Object* object = Object::IDToPointer(settings->m_PVSObjectsArray[userId].GetInstanceID());
            Renderer* renderer = object != nullptr && IsDerivedFromClassID(object->GetClassID(), kRendererClassID)
                                     ? static_cast<Renderer*>(object)
                                     : nullptr;
            const SceneHandle h = renderer != nullptr ? renderer->GetSceneHandle() : kInvalidSceneHandle;
            // The node must point back at this renderer, which guards against a stale handle. The
            // clean-up set every occlusionIndex to -1, so another value means an earlier object
            // already claimed the node.
            if (h >= 0 && h < GetNodeCount() && m_Nodes[h].renderer == static_cast<BaseRenderer*>(renderer) &&
                m_Nodes[h].pendingRemoval == 0 && m_Nodes[h].occlusionIndex == -1)
                index = h;
        }
        if (index < 0)
        {
            AppendPlaceholder();
            index = GetNodeCount() - 1;
        }
        m_Nodes[index].occlusionIndex = i;
    }

    // Each node with object index k goes to position k.
    for (int i = 0; i < GetNodeCount(); ++i)
    {
        // Each swap puts one node in its final place, so the loop ends. With object indices 2, -1,
        // 0, 1, slot 0 swaps with slot 2, then slot 3 with slot 1, giving 0, 1, 2, -1: static
        // nodes first, the others behind.
        for (;;)
        {
            const int target = m_Nodes[i].occlusionIndex;
            if (target == -1 || target == i)
                break;
            SwapNodes(i, target);
        }
    }
    // The swaps leave the dirty list alone, so nodes still flagged are queued again under their
    // new positions. Duplicates do no harm.
    for (int i = 0; i < GetNodeCount(); ++i)
        if (m_Nodes[i].boundsDirty != 0)
            m_DirtyHandles.push_back(i);
    m_StaticCount = objectCount;

    m_OcclusionQueryStorage = std::aligned_alloc(16, occlusion::kQueryStorageSize);
    m_OcclusionQuery = m_OcclusionQueryStorage != nullptr
                           ? occlusion::QueryCreate(m_OcclusionQueryStorage, occlusion::kQueryStorageSize, data)
                           : nullptr;
    // The clean-up also resets the static count and removes the placeholders, leaving a plain
    // dynamic scene.
    if (m_OcclusionQuery == nullptr)
    {
        CleanupOcclusionData();
        return;
    }
    m_OcclusionData = settings->GetOcclusionData();

    const int gateCount = occlusion::DataGateCount(data);
    if (gateCount <= 0 || settings->m_PVSPortalsArray.empty())
        return;
    const size_t gateBytes = occlusion::DataGateStateSize(data);
    // Zeroed words mean every gate starts closed, and a gate skipped in the loop below stays so.
    m_GateState = static_cast<UInt32*>(std::calloc(1, gateBytes));
    if (m_GateState == nullptr)
        return;
    m_GateCount = gateCount;
    m_GateVector = new occlusion::GateStateVector(m_GateState, gateCount);
    occlusion::QuerySetGateStates(m_OcclusionQuery, m_GateVector);
    for (int i = 0; i < gateCount; ++i)
    {
        // Gate user IDs continue after the object references: with 100 of those, ID 103 is portal
        // 3. The arithmetic is signed 64-bit so that a smaller ID comes out negative and is
        // skipped.
        const SInt64 portalIndex = static_cast<SInt64>(occlusion::DataGateUserId(data, i)) - static_cast<SInt64>(objectRefs);
        if (portalIndex < 0 || portalIndex >= static_cast<SInt64>(settings->m_PVSPortalsArray.size()))
            continue;
        Object* portal = Object::IDToPointer(settings->m_PVSPortalsArray[portalIndex].GetInstanceID());
        if (portal == nullptr || portal->GetClassID() != kOcclusionPortalClassID || rendererscene::s_PortalGate == nullptr)
            continue;
        m_GateVector->SetState(i, rendererscene::s_PortalGate(*portal, i));
    }
}

void RendererScene::SetPortalGateFunction(PortalGateFunction function) { rendererscene::s_PortalGate = function; }

RendererScene* GetRendererScenePtr() { return rendererscene::s_Scene; }

void CreateRendererScene()
{
    if (rendererscene::s_Scene != nullptr)
        return;
    rendererscene::s_Scene = new RendererScene();
    SetRendererScene(rendererscene::s_Scene);
}

void DestroyRendererScene()
{
    if (rendererscene::s_Scene == nullptr)
        return;
    // Uninstalled before the delete, so renderers are not left pointing at a scene being
    // destroyed.
    SetRendererScene(nullptr);
    delete rendererscene::s_Scene;
    rendererscene::s_Scene = nullptr;
}

RendererScene* ExchangeRendererScene(RendererScene* scene)
{
    RendererScene* previous = rendererscene::s_Scene;
    rendererscene::s_Scene = scene;
    SetRendererScene(scene);
    return previous;
}
