/*
 * Moves renderers in and out of the renderer scene and keeps their scene nodes, bounds, materials
 * and sorting keys up to date. Joining is deferred: SetVisible or PostLoad links the renderer into
 * a shared pending list, and UpdateAllPendingRenderers later runs UpdateSceneNode, which takes a
 * scene handle and fills the node. Leaving happens at once through RemoveFromScene. While the
 * handle is valid, transform, layer and message changes are written to the node or queued on the
 * scene's dirty list.
 */
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Mesh/LODGroup.h"
#include "Runtime/Mesh/RendererAnimationBinding.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Constant-initialized, so it is usable before any dynamic initializer runs. Renderers link in
// through their own m_PendingNode.
constinit IntrusiveList<Renderer> s_RendererPending;
PPtr<Transform> s_RendererIdentityTransform;

void RendererOnTransformChanged(Object& receiver, int, MessageData&)
{
    // The cast holds because InitializeClass registers the handler under Renderer's class ID.
    static_cast<Renderer&>(receiver).SetTransformDirty();
}

void RendererOnLayersChanged(Object& receiver, int, MessageData&)
{
    static_cast<Renderer&>(receiver).UpdateLayerInScene();
}

// A mask, not a bit position: it is tested directly against the supported-message mask.
constexpr UInt32 kRendererWillRenderObjectMessageBit = 16;

AABB RendererTransformBounds(const AABB& local, const Matrix4x4f& m)
{
    // Absolute matrix entries give the axis-aligned box that encloses the transformed one. A
    // quarter turn about z maps extents (1, 2, 3) to (2, 1, 3); without fabs the -1 in that
    // rotation would produce a negative extent.
    const Vector3f& e = local.m_Extent;
    Vector3f extent;
    for (int row = 0; row < 3; ++row)
        extent[row] = std::fabs(m.Get(row, 0)) * e.x + std::fabs(m.Get(row, 1)) * e.y + std::fabs(m.Get(row, 2)) * e.z;
    return AABB(m.MultiplyPoint3(local.m_Center), extent);
}
} // namespace

Renderer::Renderer(UInt8 rendererType, MemLabelId label, int mode)
    : Component(label, mode), BaseRenderer(rendererType), m_Materials(kMemRenderer), m_SubsetIndices(kMemRenderer),
      m_PendingNode(this)
{
}

Renderer::~Renderer()
{
    // Destroyed without being deactivated (deleted outright): the scene must
    // not keep a node pointing at freed memory. No messages from a destructor.
    if (m_SceneHandle != kInvalidSceneHandle)
    {
        // Calls the scene directly because RemoveFromScene would run BecameInvisible for a visible
        // renderer.
        GetRendererScene().RemoveRenderer(m_SceneHandle);
        m_SceneHandle = kInvalidSceneHandle;
    }
    delete m_CustomProperties;
    m_CustomProperties = nullptr;
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveRenderer(*this);
    // A node left linked would make the next flush call UpdateSceneNode on a destroyed renderer.
    m_PendingNode.RemoveFromList();
}

void Renderer::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &RendererOnTransformChanged, kMessageParameterInt);
    RegisterMessageHandler(kClassID, kOnLayersChanged, &RendererOnLayersChanged, kMessageParameterNone);
    InitializeRendererAnimationBindings();
}

void Renderer::PostInitializeClass() { GetIdentityTransform(); }

void Renderer::CleanupClass()
{
    // Only the reference is dropped; the holder game object is not destroyed here.
    s_RendererIdentityTransform = PPtr<Transform>();
    CleanupRendererAnimationBindings();
    ClearPendingRenderers();
}

Transform* Renderer::GetIdentityTransform()
{
    // Made again should it ever be gone, so a render transform always exists.
    if (Transform* identity = s_RendererIdentityTransform)
        return identity;
    GameObject* holder =
        CreateGameObjectWithHideFlags(EngineString("RendererIdentityTransform"), true, 13, "Transform", nullptr);
    // If no holder could be made, null is stored and the next call tries again.
    Transform* identity = holder != nullptr ? static_cast<Transform*>(holder->GetTransformComponent()) : nullptr;
    s_RendererIdentityTransform = identity;
    return identity;
}

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    // Reading and writing run this same sequence, so the order of the calls and the Align steps
    // define the binary layout. Reordering them would misread existing streams.
    Super::Transfer(transfer);
    // Bytes in memory, bools in files.
    bool castShadows = m_CastShadows != 0;
    bool receiveShadows = m_ReceiveShadows != 0;
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(castShadows, "m_CastShadows");
    transfer.Transfer(receiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapST, "m_LightmapTilingOffset", 0x800001 | 0x200000);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    transfer.Transfer(m_UseLightProbes, "m_UseLightProbes");
    transfer.Align();
    transfer.Transfer(m_LightProbeAnchor, "m_LightProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Align();
    if (transfer.IsReading())
    {
        m_CastShadows = castShadows ? 1 : 0;
        m_ReceiveShadows = receiveShadows ? 1 : 0;
        // The layer value is not stored. It is looked up again from the ID, which is what the
        // stream holds.
        m_SortingLayerValue = static_cast<SInt16>(GetSortingLayerValueFromUniqueID(m_SortingLayerID));
    }
}

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Renderer)
// Subclasses without fields of their own transfer through these.
template void Renderer::Transfer(BinaryStreamWriter&);
template void Renderer::Transfer(BinaryStreamReader&);
template void Renderer::Transfer(ReferenceRemapper&);
template void Renderer::Transfer(TypeTreeBuilder&);

// ---- Object and component operations ----

void Renderer::PostLoad(int mode)
{
    Component::PostLoad(mode);
    if ((mode & 1) == 0)
        SetVisible(m_Visible);
    GameObject* go = GetGameObjectOrNull();
    // Queues even a disabled renderer, since UpdateSceneNode checks ShouldBeInScene again at the
    // flush. A renderer already in the scene gets its node refreshed this way, which SetVisible
    // alone would not do.
    SetNeedsSceneUpdate(go != nullptr && go->IsActive());
    // The key is derived from the loaded order and layer value, so it has to be rebuilt after
    // reading.
    UpdateSortingKey();
}

void Renderer::CheckConsistency()
{
    Component::CheckConsistency();
    SyncSubsetIndices();
}

void Renderer::ContextualReset() { SetMaterialCount(1); }

void Renderer::SupportedMessagesDidChange(UInt32 mask)
{
    // A renderer outside the scene needs nothing here, because UpdateSceneInfo reads the mask when
    // it joins.
    if (IsInScene())
        GetRendererScene().GetNode(m_SceneHandle).wantsWillRenderObject = (mask & kRendererWillRenderObjectMessageBit) ? 1 : 0;
}

void Renderer::Deactivate(int deactivationMode)
{
    Component::Deactivate(deactivationMode);
    RemoveFromScene();
    // Unlinked last, so a request queued by a handler during RemoveFromScene is dropped as well.
    m_PendingNode.RemoveFromList();
}

// ---- Visibility ----

void Renderer::BecameVisible()
{
    // Set before the event and the message, so their receivers already see the new state.
    m_IsVisibleInScene = true;
    InvokeEvent(0);
    MessageData data;
    SendMessageAny(kOnBecameVisible, data);
}

void Renderer::BecameInvisible()
{
    m_IsVisibleInScene = false;
    MessageData data;
    // The order mirrors BecameVisible: there the event comes first, here the message does.
    SendMessageAny(kOnBecameInvisible, data);
    InvokeEvent(1);
}

int Renderer::GetLayer() const
{
    GameObject* go = GetGameObjectOrNull();
    return go != nullptr ? static_cast<int>(go->GetLayer()) : 0;
}

// ---- Scene membership ----

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetVisible(m_Visible);
}

bool Renderer::ShouldBeInScene() const
{
    if (!m_Enabled || !m_Visible)
        return false;
    GameObject* go = GetGameObjectOrNull();
    return go != nullptr && go->IsActive();
}

void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool should = ShouldBeInScene();
    // A renderer hidden again before its flush also returns here and stays queued. That is
    // harmless: UpdateSceneNode finds that it should not be in the scene, and RemoveFromScene
    // returns without a handle.
    if (should == IsInScene())
        return;
    if (should)
    {
        SetNeedsSceneUpdate(true);
        return;
    }
    RemoveFromScene();
    m_PendingNode.RemoveFromList();
    InvokeEvent(1);
}

void Renderer::SetNeedsSceneUpdate(bool needed)
{
    if (needed)
    {
        // A node still waiting in the list being flushed counts as linked too, so it is not moved
        // and gets its update in the running flush.
        if (!IsInPendingList())
            s_RendererPending.PushFront(m_PendingNode);
    }
    else
        m_PendingNode.RemoveFromList();
}

void Renderer::UpdateAllPendingRenderers()
{
    // The update of one renderer may unlink others (or queue them again):
    // taking the list first keeps the walk on nodes that are still linked.
    IntrusiveList<Renderer> flushing;
    flushing.SpliceBack(s_RendererPending);
    while (IntrusiveListNode<Renderer>* node = flushing.Front())
    {
        // Unlinked before the update, so that a request made during UpdateSceneNode lands in the
        // global list instead of being ignored as already linked.
        node->RemoveFromList();
        node->GetOwner()->UpdateSceneNode();
    }
}

void Renderer::ClearPendingRenderers() { s_RendererPending.Clear(); }

void Renderer::UpdateSceneNode()
{
    // Checked again because the switches or the game object may have changed since the renderer
    // was queued.
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    // An existing handle is kept, so a repeated update refreshes the node rather than adding a
    // second one.
    if (m_SceneHandle == kInvalidSceneHandle)
        m_SceneHandle = GetRendererScene().AddRenderer(*this);
    UpdateSceneInfo();
}

void Renderer::UpdateSceneInfo()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    IRendererScene& scene = GetRendererScene();
    scene.SetNodeBounds(m_SceneHandle, GetWorldBounds());
    SceneNode& node = scene.GetNode(m_SceneHandle);
    // The bounds were just written. Clearing the flag lets the next SetBoundsDirty put the handle
    // on the dirty list again.
    node.boundsDirty = 0;
    GameObject* go = GetGameObjectOrNull();
    node.wantsWillRenderObject = go != nullptr && (go->GetSupportedMessages() & kRendererWillRenderObjectMessageBit) ? 1 : 0;
    node.layer = GetLayer();
    // Without a LOD group the node gets index 0 and mask 0, overwriting what an earlier group left
    // there.
    int lodIndex = 0;
    UInt32 lodMask = 0;
    if (m_LODGroup != nullptr)
        m_LODGroup->GetLODInfo(this, lodIndex, lodMask);
    node.lodGroupIndex = lodIndex;
    node.lodMask = lodMask;
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    const bool wasVisible = m_IsVisibleInScene;
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    // Invalidated before BecameInvisible runs, so handlers see the renderer outside the scene and
    // a nested RemoveFromScene returns at once.
    m_SceneHandle = kInvalidSceneHandle;
    if (wasVisible)
        BecameInvisible();
}

// ---- Transform and bounds ----

void Renderer::SetTransformDirty()
{
    m_TransformDirty = true;
    // The world bounds depend on the matrix, so a move always dirties them too.
    SetBoundsDirty();
}

void Renderer::SetBoundsDirty()
{
    m_BoundsDirty = true;
    // Outside the scene the member flag is enough, since joining writes fresh bounds through
    // UpdateSceneInfo.
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    IRendererScene& scene = GetRendererScene();
    SceneNode& node = scene.GetNode(m_SceneHandle);
    // The node's flag keeps the handle from being queued twice: three moves before it is cleared
    // add one entry.
    if (node.boundsDirty == 0)
    {
        scene.AddDirtyHandle(m_SceneHandle);
        node.boundsDirty = 1;
    }
}

void Renderer::UpdateLayerInScene()
{
    if (IsInScene())
        GetRendererScene().GetNode(m_SceneHandle).layer = GetLayer();
}

Transform& Renderer::GetRenderTransform()
{
    // Non-empty subset indices mark a statically batched renderer. Such a renderer never uses its
    // own transform, even when the batch root does not resolve.
    if (m_SubsetIndices.empty())
    {
        GameObject* go = GetGameObjectOrNull();
        Transform* own = go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
        if (own != nullptr)
            return *own;
    }
    else if (Transform* root = m_StaticBatchRoot)
        return *root;
    // A renderer without a transform never reaches here through the scene
    // (it has no active game object); the identity keeps callers safe.
    return *GetIdentityTransform();
}

void Renderer::UpdateTransformInfo()
{
    Transform& t = GetRenderTransform();
    TransformInfo& info = m_TransformInfo;
    if (m_TransformDirty)
    {
        info.invScale = 1.0f;
        info.transformType = t.CalculateTransformMatrix(info.worldMatrix);
    }
    if (m_BoundsDirty)
        UpdateLocalBounds();
    // Must come before CalculateMatrixAndScale, which overwrites worldMatrix; the world box needs
    // the matrix with its scale still in it.
    info.worldAABB = RendererTransformBounds(info.localAABB, info.worldMatrix);
    if (info.transformType != kNoScaleTransform)
    {
        Matrix4x4f scaleMatrix;
        float uniformScale = 1.0f;
        info.transformType = t.CalculateMatrixAndScale(info.worldMatrix, scaleMatrix, uniformScale);
        // A uniform scale of 2 gives 0.5.
        info.invScale = 1.0f / uniformScale;
        if (info.transformType & kNonUniformScaleTransform)
        {
            // Starts again from the unscaled box, as localAABB may still hold the scaled result of
            // an earlier pass. Otherwise an extent of 1 under scale 2 would become 2, then 4.
            UpdateLocalBounds();
            info.localAABB = RendererTransformBounds(info.localAABB, scaleMatrix);
        }
    }
}

// ---- Materials ----

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || count == GetMaterialCount())
        return;
    m_Materials.resize_initialized(static_cast<size_t>(count), PPtr<Material>());
    // Has to follow the resize, because it reads the new material count.
    SyncSubsetIndices();
    SetBoundsDirty();
}

void Renderer::SetMaterial(PPtr<Material> material, int index)
{
    // An index out of range is ignored; the list does not grow here.
    if (index >= 0 && index < GetMaterialCount())
        m_Materials[index] = material;
}

Material* Renderer::GetInstantiatedMaterial(int index, bool allowInEditMode)
{
    (void)allowInEditMode; // the player is always in play mode
    if (index < 0)
        return nullptr;
    // A slot past the end counts as null and is still passed on, so an instance can be made for
    // it.
    Material* material = index < GetMaterialCount() ? static_cast<Material*>(m_Materials[index]) : nullptr;
    Material* instance = Material::GetInstantiatedMaterial(material, this);
    if (instance != material)
    {
        // The max keeps the list from shrinking. With one material and index 2 the count becomes
        // 3, slot 1 is null and slot 2 receives the instance.
        SetMaterialCount(std::max(GetMaterialCount(), index + 1));
        m_Materials[index] = instance;
    }
    return instance;
}

int Renderer::GetSubsetIndex(int index) const
{
    // An index past the stored entries (the material list grew without a
    // sync) answers itself rather than reading past the array.
    if (index < 0 || static_cast<size_t>(index) >= m_SubsetIndices.size())
        return index;
    return static_cast<int>(m_SubsetIndices[index]);
}

void Renderer::SyncSubsetIndices()
{
    const size_t count = m_Materials.size();
    // An empty array stays empty: filling it would turn an ordinary renderer into a statically
    // batched one.
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == count)
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize_uninitialized(count);
    // The resize leaves new entries uninitialized, so the tail is filled here: {4, 5} grown to
    // four becomes {4, 5, 2, 3}. When shrinking, the loop does not run.
    for (size_t i = old; i < count; ++i)
        m_SubsetIndices[i] = static_cast<UInt32>(i);
    SetBoundsDirty();
}

void Renderer::SetSubsetIndex(int index, int subset)
{
    // The first override needs a full identity mapping around it: with three materials, setting
    // index 1 to 7 gives {0, 7, 2}. From then on IsPartOfStaticBatch is true and
    // GetRenderTransform uses the batch root.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize_uninitialized(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = static_cast<UInt32>(i);
    }
    // An index out of range stores nothing, though the identity mapping made above remains.
    if (index >= 0 && static_cast<size_t>(index) < m_SubsetIndices.size())
        m_SubsetIndices[index] = static_cast<UInt32>(subset);
    SetBoundsDirty();
}

void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.clear();
    // Clearing alone would keep the capacity. The empty array returns the renderer to its own
    // transform, while m_StaticBatchRoot keeps its value.
    m_SubsetIndices.shrink_to_fit();
    SetBoundsDirty();
}

// ---- Properties, probes, sorting ----

MaterialPropertyBlock& Renderer::GetOrCreatePropertyBlock()
{
    // Owned by the renderer. The returned reference is valid until SetPropertyBlock(null) or the
    // destructor deletes the block.
    if (m_CustomProperties == nullptr)
        m_CustomProperties = new MaterialPropertyBlock();
    return *m_CustomProperties;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock* block)
{
    if (block == nullptr)
    {
        delete m_CustomProperties;
        m_CustomProperties = nullptr;
    }
    else
        GetOrCreatePropertyBlock() = *block;
    // Runs after removal as well, so the hash never describes a block that is gone.
    RehashPropertyBlock();
}

Vector3f Renderer::GetLightProbeInterpolationPosition(const Vector3f& fallback)
{
    // The anchor is resolved on each call, so a missing one simply yields the fallback.
    if (Transform* anchor = m_LightProbeAnchor)
        return anchor->GetPosition();
    return fallback;
}

void Renderer::SetSortingLayerID(UInt32 id)
{
    m_SortingLayerID = id;
    // Cached beside the ID because the sorting key is built from this value, not from the ID.
    m_SortingLayerValue = static_cast<SInt16>(GetSortingLayerValueFromUniqueID(id));
    UpdateSortingKey();
}

void Renderer::SetSortingOrder(SInt16 order)
{
    m_SortingOrder = order;
    // The key packs order and layer value together, so it would keep the old order without this.
    UpdateSortingKey();
}
