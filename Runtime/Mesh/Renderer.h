#pragma once
// Renderer (class 25, abstract, base Component): what every drawing component
// shares: the enable switch, the material list, shadow and lightmap settings,
// the subset indices and root of static batching, light-probe settings and
// the sorting layer and order. Its second base, BaseRenderer, is what culling
// and drawing see of it.
//
// A renderer is in the renderer scene (IRendererScene.h) exactly while it is
// enabled, asks to be visible and its game object is active in the
// hierarchy. Entering or leaving waits for the flush of the pending list
// (UpdateAllPendingRenderers), which the player loop runs once per frame and
// each camera before it culls; transform, bounds and layer changes reach the
// scene node lazily. Culling calls BecameVisible / BecameInvisible, which
// send "OnBecameVisible" / "OnBecameInvisible" to the game object. The
// renderer owns its custom property block. Main thread only.
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Mesh/IRendererScene.h"

class LODGroup;
class Transform;

class Renderer : public Component, public BaseRenderer
{
    DECLARE_OBJECT_CLASS(Renderer, Component, kRendererClassID)
public:
    Renderer(UInt8 rendererType, MemLabelId label, int mode);
    // Frees the property block, leaves the scene (silently), its LOD group and the pending list.
    ~Renderer() override;

    // Message handlers ("OnTransformChanged", "OnLayersChanged"), the two
    // animation bindings and, after start-up, the shared identity transform.
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    // Unless mode has bit 0: SetVisible again; queued for the scene when the
    // game object is active; the sorting key recomputed.
    void PostLoad(int mode) override;
    // The Component check, then SyncSubsetIndices.
    void CheckConsistency() override;
    // One empty material slot.
    void ContextualReset() override;
    void SupportedMessagesDidChange(UInt32 mask) override;
    // Leaves the scene (became-invisible when visible) and the pending list.
    void Deactivate(int deactivationMode) override;

    // The serialized fields after Component's. Defined in Renderer.cpp and
    // instantiated there for the four transfer backends, which subclasses call.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- Operations subclasses may extend ----
    // Visible flag, object event 0, "OnBecameVisible" to the game object.
    virtual void BecameVisible();
    // Visible flag cleared, "OnBecameInvisible", object event 1.
    virtual void BecameInvisible();
    int GetLayer() const override;
    // World matrix and type of the render transform, local and world bounds
    // (the world bounds before the non-uniform scale is taken out of the
    // matrix, the local bounds pre-scaled for a non-uniform scale).
    void UpdateTransformInfo() override;
    // Subclasses compute their local bounds into m_TransformInfo.localAABB.
    virtual void UpdateLocalBounds() {}
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    // The reference at index; none (0) outside 0..GetMaterialCount()-1.
    PPtr<Material> GetMaterial(int index) const override
    {
        return index >= 0 && index < GetMaterialCount() ? m_Materials[index] : PPtr<Material>();
    }
    int GetSubsetIndex(int index) const override;
    // Sizes the subset indices to the material count (entry i = i) when empty,
    // stores subset at an index in range, marks the bounds dirty.
    virtual void SetSubsetIndex(int index, int subset);
    // The flush's step for one renderer: joins the scene and refreshes its node
    // when it should be there, else leaves.
    virtual void UpdateSceneNode();

    // BaseRenderer's visibility entry points forward to the operations above.
    void RendererBecameVisible() override { BecameVisible(); }
    void RendererBecameInvisible() override { BecameInvisible(); }

    // ---- Scene membership ----
    bool GetEnabled() const { return m_Enabled; }
    // Stores the switch, then SetVisible with the current visible request.
    void SetEnabled(bool enabled);
    bool GetVisibleRequest() const { return m_Visible; }
    // Stores the request; joining is queued for the flush, leaving is at once
    // (became-invisible when visible, object event 1).
    void SetVisible(bool visible);
    // Enabled, visible request, game object present and active in the hierarchy.
    bool ShouldBeInScene() const;
    // True: linked at the front of the pending list unless linked; false: unlinked.
    void SetNeedsSceneUpdate(bool needed);
    bool IsInPendingList() const { return m_PendingNode.IsInList(); }
    // Flushes the pending list: each renderer unlinked, then UpdateSceneNode.
    // Renderers queued during the flush wait for the next one.
    static void UpdateAllPendingRenderers();
    // Unlinks every pending renderer (exit).
    static void ClearPendingRenderers();
    void RemoveFromScene();
    bool IsInScene() const { return m_SceneHandle != kInvalidSceneHandle; }
    SceneHandle GetSceneHandle() const { return m_SceneHandle; }
    // The scene moved the node.
    void SetSceneHandle(SceneHandle handle) { m_SceneHandle = handle; }

    // ---- Transform and bounds ----
    void SetTransformDirty();
    // Bounds dirty; when in the scene and not yet queued, the handle joins its dirty list.
    void SetBoundsDirty();
    void UpdateLayerInScene();
    // The game object's Transform; statically batched: the static batch root,
    // else the shared identity transform.
    Transform& GetRenderTransform();
    // The shared hidden transform at the origin (made at start-up).
    static Transform* GetIdentityTransform();

    // ---- Materials ----
    // Resizes the list (new slots null), syncs the subset indices, marks the
    // bounds dirty; the same count changes nothing.
    void SetMaterialCount(int count);
    // index < GetMaterialCount(); nothing else changes.
    void SetMaterial(PPtr<Material> material, int index);
    const dynamic_array<PPtr<Material>>& GetMaterialArray() const { return m_Materials; }
    // The renderer's own copy of the material at index (Material::GetInstantiatedMaterial);
    // a new copy is stored at index, growing the list to index + 1.
    Material* GetInstantiatedMaterial(int index, bool allowInEditMode);

    // ---- Static batching ----
    const dynamic_array<UInt32>& GetSubsetIndices() const { return m_SubsetIndices; }
    bool IsPartOfStaticBatch() const { return !m_SubsetIndices.empty(); }
    // Non-empty subset indices follow the material count (new entry i = i).
    void SyncSubsetIndices();
    // Frees the subset indices, marks the bounds dirty.
    void ClearSubsetIndices();
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }

    // ---- Properties, probes, LOD, sorting ----
    // The custom property block, made empty on first use.
    MaterialPropertyBlock& GetOrCreatePropertyBlock();
    // Replaces the block's contents with block's (null: no block) and rehashes.
    void SetPropertyBlock(const MaterialPropertyBlock* block);
    bool GetUseLightProbes() const { return m_UseLightProbes; }
    void SetUseLightProbes(bool use) { m_UseLightProbes = use; }
    PPtr<Transform> GetLightProbeAnchor() const { return m_LightProbeAnchor; }
    void SetLightProbeAnchor(PPtr<Transform> anchor) { m_LightProbeAnchor = anchor; }
    // The anchor's world position when it resolves, else fallback.
    Vector3f GetLightProbeInterpolationPosition(const Vector3f& fallback);
    // The LOD group listing the renderer (its manager sets it), or null.
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }
    UInt32 GetSortingLayerID() const { return m_SortingLayerID; }
    // The ID and the layer value it names; the sorting key follows.
    void SetSortingLayerID(UInt32 id);
    SInt16 GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(SInt16 order);
    SInt16 GetSortingLayerValue() const { return m_SortingLayerValue; }
    // The key of the current order and layer value.
    void UpdateSortingKey() { m_SortingKey = MakeRendererSortingKey(m_SortingOrder, m_SortingLayerValue); }

protected:
    // The scene node's bounds, layer, message flag and LOD entry (with a handle).
    void UpdateSceneInfo();

    dynamic_array<PPtr<Material>> m_Materials;
    dynamic_array<UInt32> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    PPtr<Transform> m_LightProbeAnchor;
    LODGroup* m_LODGroup = nullptr;
    SceneHandle m_SceneHandle = kInvalidSceneHandle;
    UInt32 m_SortingLayerID = 0;
    SInt16 m_SortingOrder = 0;
    SInt16 m_SortingLayerValue = 0;
    bool m_Enabled = true;
    bool m_Visible = true;
    bool m_UseLightProbes = false;

private:
    // Link into the global pending-update list.
    IntrusiveListNode<Renderer> m_PendingNode;
};

