#pragma once
// RendererScene: the culling database of everything drawable. Three parallel
// arrays indexed by SceneHandle (nodes, world bounds, visibility bytes), the
// scene-wide one-frame renderers, a dirty list of bounds to refresh before
// culling and the occlusion data in use. With occlusion data the first N
// nodes (N = the data's object count) are static, node k holding occlusion
// object k or an empty placeholder; the rest are dynamic.
//
// While renderers are called back (SetPreventAddRemove) additions are
// refused and removals deferred: a deferred node keeps its slot with its
// pending mark, is never handed to its renderer again (the renderer already
// holds -1 and may be destroyed before the removal is applied), is skipped
// by the bounds refresh and the visibility passes, and goes at the next
// ApplyPendingRemovals. Main thread only.
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Mesh/IRendererScene.h"

class Object;
class SceneSettings;

namespace occlusion
{
struct Data;
struct Query;
class GateStateVector;
} // namespace occlusion

// Visibility byte bits.
enum RendererVisibilityBits : UInt8
{
    kVisibleThisFrame = 1,
    kVisibleLastFrame = 2,
    kBecameVisibleSent = 4,
};

// The occlusion data a scene uses: the kit's loaded data and a word that is
// always 0, compared as a whole. The data is the scene settings' (not owned).
struct OcclusionDataRef
{
    occlusion::Data* data = nullptr;
    void* reserved = nullptr;
    bool IsNull() const { return data == nullptr && reserved == nullptr; }
    bool operator==(const OcclusionDataRef& o) const { return data == o.data && reserved == o.reserved; }
    bool operator!=(const OcclusionDataRef& o) const { return !(*this == o); }
};

class RendererScene final : public IRendererScene
{
public:
    RendererScene();
    // Clears the scene-wide one-frame renderers and the occlusion data.
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // ---- Renderer side ----
    SceneHandle AddRenderer(Renderer& renderer) override;
    // "Invalid SceneHandle" for a handle outside the node array.
    void RemoveRenderer(SceneHandle handle) override;
    SceneNode& GetNode(SceneHandle handle) override { return m_Nodes[handle]; }
    void SetNodeBounds(SceneHandle handle, const AABB& bounds) override;
    void AddDirtyHandle(SceneHandle handle) override { m_DirtyHandles.push_back(handle); }
    int GetNodeCount() const override { return static_cast<int>(m_Nodes.size()); }

    // Appends a node for any render-side renderer (test records, renderers
    // outside the component classes). Same refusal as AddRenderer.
    SceneHandle AddBaseRenderer(BaseRenderer& renderer, int layer);

    // ---- Camera side ----
    void UpdateDirtyBounds();
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    const UInt8* GetVisibility() const { return m_Visibility.data(); }
    int GetStaticNodeCount() const { return m_StaticCount; }
    const SceneNode* GetDynamicNodes() const { return m_Nodes.data() + m_StaticCount; }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + m_StaticCount; }
    int GetDynamicNodeCount() const { return GetNodeCount() - m_StaticCount; }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    const OcclusionDataRef& GetOcclusionData() const { return m_OcclusionData; }
    occlusion::Query* GetOcclusionQuery() const { return m_OcclusionQuery; }
    // The gate-state words (one bit per gate, 1 open), or null.
    const UInt32* GetGateState() const { return m_GateState; }
    int GetGateCount() const { return m_GateCount; }

    // Marks the listed nodes visible this frame, then sends became-visible to
    // each node seen for the first time in the frame. Static indices are into
    // the whole array, dynamic ones relative to the first dynamic node.
    // Returns how many became-visible calls went out.
    int NotifyVisible(const int* visibleStatic, int staticCount, const int* visibleDynamic, int dynamicCount);
    // Between frames: became-invisible to nodes seen last frame only, then
    // this frame's bit becomes last frame's.
    void NotifyInvisible();
    // +1 for true, -1 for false.
    void SetPreventAddRemove(bool prevent) { m_PreventAddRemove += prevent ? 1 : -1; }
    int GetPreventAddRemoveDepth() const { return m_PreventAddRemove; }
    // Removes every node with its pending mark.
    void ApplyPendingRemovals();
    bool HasPendingRemovals() const { return !m_PendingRemovals.empty(); }

    // ---- Frame side ----
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Clear(); }

    // ---- Occlusion ----
    void InvalidateOcclusionData();
    void RebuildOcclusionIfDirty();
    bool IsOcclusionRebuildRequested() const { return m_RebuildRequested; }
    void CleanupOcclusionData();
    // Reorders the nodes after the current scene settings' occlusion data.
    void BuildOcclusionData();
    void BuildOcclusionData(const SceneSettings* settings);

    // Stores a portal's gate index and answers its open state; the portal
    // code installs it (null: every gate stays closed).
    typedef bool (*PortalGateFunction)(Object& portal, int gateIndex);
    static void SetPortalGateFunction(PortalGateFunction function);

private:
    // Removes node h now: a placeholder among the static nodes, else the last
    // node moves into h.
    void RemoveNodeNow(SceneHandle h);
    void AppendPlaceholder();
    void SwapNodes(int a, int b);
    // Tells a node's renderer its handle, unless the node is a placeholder or pending.
    void TellHandle(int index);
    SceneHandle AppendNode(BaseRenderer& renderer, int layer);

    IntermediateRenderers m_IntermediateRenderers;
    // Handles marked pending (kept to know a pass is due; removal goes by the marks).
    dynamic_array<SceneHandle> m_PendingRemovals;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<UInt8> m_Visibility;
    dynamic_array<SceneHandle> m_DirtyHandles;
    // The query over the occlusion data, its storage and the gate states:
    // owned, made by BuildOcclusionData and freed by CleanupOcclusionData.
    occlusion::Query* m_OcclusionQuery = nullptr;
    void* m_OcclusionQueryStorage = nullptr;
    UInt32* m_GateState = nullptr;
    occlusion::GateStateVector* m_GateVector = nullptr;
    int m_GateCount = 0;
    OcclusionDataRef m_OcclusionData;
    int m_StaticCount = 0;
    SInt32 m_PreventAddRemove = 0;
    bool m_RebuildRequested = false;
};

// The one scene, from the scene settings' class start to its clean-up; null outside.
RendererScene* GetRendererScenePtr();
// Made and installed as the renderers' scene (SetRendererScene); a second
// call keeps the first. Destroy uninstalls and frees it.
void CreateRendererScene();
void DestroyRendererScene();
// Makes scene the one scene (installed for the renderers) and returns the
// previous one, which the caller keeps; for tests that want a scene of their own.
RendererScene* ExchangeRendererScene(RendererScene* scene);
