/*
 * Draws a mesh deformed by bones or blend shapes, and keeps the bounds, bone bindings and skin
 * list membership this needs. RefreshMesh takes over the assigned mesh as m_BoundMesh, which the
 * rest of the code works from. Bone matrices come either from the transforms in m_Bones or, when
 * that list is empty, from an Animator further up the hierarchy that is bound on demand.
 * UpdateTransformInfo turns them into bounds, while Render and BakeMesh hand the deformation
 * itself to the skinning pass. Changes mostly just set dirty flags, which the next bounds query or
 * draw acts on.
 */
#include "Runtime/Mesh/SkinnedMeshRenderer.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Mesh/BlendShapeBinding.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshDeformation.h"
#include "Runtime/Mesh/MeshSettings.h"
#include "Runtime/Mesh/SkinningPass.h"
#include "Runtime/Scene/AnimationInterface.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

IMPLEMENT_OBJECT_CLASS(SkinnedMeshRenderer)

namespace skinnedrenderer
{
// Bone matrices for bounds stay on the stack up to this many bones.
constexpr int kStackBoneCount = 31;

// These four handlers adapt the message system's plain function pointers to member calls. The
// unchecked casts rely on InitializeClass registering them for this class ID.
void OnBecameVisibleMessage(Object& receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer&>(receiver).HandleBecameVisible();
}
void OnBecameInvisibleMessage(Object& receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer&>(receiver).HandleBecameInvisible();
}
void OnDidModifyMeshMessage(Object& receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer&>(receiver).DidModifyMesh();
}
void OnDidModifyMeshDeleteMessage(Object& receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer&>(receiver).DidDeleteMesh();
}

AABB TransformBoundsAffine(const AABB& bounds, const Matrix4x4f& m)
{
    AABB out;
    ::TransformBoundsAffine(bounds, m, out);
    return out;
}

AABB TransformBoundsByPose(const AABB& bounds, const Vector3f& position, const Quaternionf& rotation)
{
    AABB out;
    ::TransformBoundsByPose(bounds, position, rotation, out);
    return out;
}

AABB InverseTransformBoundsByPose(const AABB& bounds, const Vector3f& position, const Quaternionf& rotation)
{
    AABB out;
    ::InverseTransformBoundsByPose(bounds, position, rotation, out);
    return out;
}

// Turns corners into centre and half size: min 1 and max 5 on an axis give centre 3 and extent 2.
// An empty box must be filtered out first, since adding its opposite infinities gives NaN.
AABB BoxToAABB(const SkinnedBoundsBox& box)
{
    return AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f);
}

// Recognises the inverted infinite corners that ComputeBoneBounds starts from, so a union to which
// no bone added anything counts as empty.
bool IsEmptyBox(const Vector3f& min, const Vector3f& max)
{
    const float inf = std::numeric_limits<float>::infinity();
    return min == Vector3f(inf, inf, inf) || max == Vector3f(-inf, -inf, -inf);
}

// Matrices for count bones: on the stack for few bones, else on the heap.
class BoneMatrixBlock
{
public:
    // Up to 31 bones leave the heap vector empty, and Data then answers the stack array; 32 bones
    // allocate. The pointer from Data is valid only as long as the block lives.
    explicit BoneMatrixBlock(int count)
    {
        if (count > kStackBoneCount)
            m_Heap.resize(size_t(count));
    }
    Matrix4x4f* Data() { return m_Heap.empty() ? m_Stack : m_Heap.data(); }

private:
    alignas(16) Matrix4x4f m_Stack[kStackBoneCount];
    std::vector<Matrix4x4f> m_Heap;
};

Transform* TransformOf(const Component& component)
{
    GameObject* go = component.GetGameObjectOrNull();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

// The first Animator on the game object or one of its ancestors.
Animator* FindAnimatorAbove(const Component& component)
{
    // The search starts at the component's own game object, so an Animator there wins over one on
    // a parent.
    for (Transform* t = TransformOf(component); t != nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectOrNull();
        if (go == nullptr)
            continue;
        if (Component* found = go->QueryComponent(kAnimatorClassID))
            return reinterpret_cast<Animator*>(found);
    }
    return nullptr;
}
} // namespace skinnedrenderer

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label, int mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_MeshUser(this)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // The Animator holds this object as the user data of its event, so the registration must go
    // before the memory does.
    UnbindFromAnimator();
    // Device objects can be freed only through a device. Without one, the pointers are simply
    // dropped.
    if (IsGfxDevicePresent())
    {
        if (m_GPUSkinningInfo != nullptr)
            GetGfxDevice().DeleteGPUSkinningInfo(m_GPUSkinningInfo);
        if (m_SkinVBO != nullptr)
            GetGfxDevice().DeleteVBO(m_SkinVBO);
    }
    m_GPUSkinningInfo = nullptr;
    m_SkinVBO = nullptr;
    m_MeshUser.Clear();
}

void SkinnedMeshRenderer::InitializeClass()
{
    using namespace skinnedrenderer;
    // The handlers ignore their message data, hence no parameter type for each of them.
    RegisterMessageHandler(kClassID, kOnBecameVisible, &OnBecameVisibleMessage, kMessageParameterNone);
    RegisterMessageHandler(kClassID, kOnBecameInvisible, &OnBecameInvisibleMessage, kMessageParameterNone);
    RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &OnDidModifyMeshDeleteMessage, kMessageParameterNone);
    RegisterMessageHandler(kClassID, kOnDidModifyMesh, &OnDidModifyMeshMessage, kMessageParameterNone);
    RegisterRenamedField("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterRenamedField("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    InitializeBlendShapeAnimationBinding();
}

void SkinnedMeshRenderer::CleanupClass()
{
    CleanupBlendShapeAnimationBinding();
    ClearSkinList();
}

// ---- Life cycle ----

void SkinnedMeshRenderer::PostLoad(int mode)
{
    if (m_GPUSkinningInfo == nullptr && IsGfxDevicePresent())
        m_GPUSkinningInfo = GetGfxDevice().CreateGPUSkinningInfo();
    Renderer::PostLoad(mode);
    // Has to run before the weights are resized at the end, because it sets the channel count. The
    // resize keeps the loaded weights, fills missing ones with 0 and cuts off surplus ones.
    RefreshMesh();
    GameObject* go = GetGameObjectOrNull();
    UpdateSkinListMembership(*this, go != nullptr && go->IsActive());
    SetTransformDirty();
    m_BlendShapeWeights.resize(m_BlendShapeChannelCount, 0.0f);
}

void SkinnedMeshRenderer::Reset()
{
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void SkinnedMeshRenderer::Deactivate(int deactivationMode)
{
    Renderer::Deactivate(deactivationMode);
    // Takes the renderer out of the skin list and drops its Animator registration, so that neither
    // keeps using an inactive renderer. PostLoad or UpdateSceneNode can add it to the list again,
    // and the Animator is bound anew when next needed.
    UpdateSkinListMembership(*this, false);
    UnbindFromAnimator();
}

void SkinnedMeshRenderer::UpdateSceneNode()
{
    GameObject* go = GetGameObjectOrNull();
    const bool active = go != nullptr && go->IsActive();
    if (m_Enabled && active && (m_UpdateWhenOffscreen || !m_RootBone.IsNull()))
    {
        // Bounds follow bones or the root: refreshed every frame.
        SetNeedsSceneUpdate(true);
        m_TransformDirty = true;
    }
    // Runs for inactive renderers too, as this call is also what removes them from the list.
    UpdateSkinListMembership(*this, active);
    Renderer::UpdateSceneNode();
}

bool SkinnedMeshRenderer::IsSkinEnabledAndActive()
{
    GameObject* go = GetGameObjectOrNull();
    return m_Enabled && go != nullptr && go->IsActive();
}

Animator* SkinnedMeshRenderer::BindSkinAnimator()
{
    // Empty indices trigger a new attempt even when an Animator is stored, since BindToAnimator
    // keeps the Animator after a failed bone mapping. The result is non-null only if the mapping
    // exists as well.
    if (m_BoundAnimator == nullptr || m_SkeletonIndices.empty())
        BindToAnimator();
    return m_SkeletonIndices.empty() ? nullptr : m_BoundAnimator;
}

const UInt16* SkinnedMeshRenderer::GetSkinSkeletonIndices()
{
    return m_SkeletonIndices.empty() ? nullptr : m_SkeletonIndices.data();
}

void SkinnedMeshRenderer::HandleBecameVisible()
{
    m_SkinVisible = true;
    // Bounds that depend on bones or on a root bone may be out of date after a time off screen, so
    // they are recomputed at the next query.
    if (m_UpdateWhenOffscreen || !m_RootBone.IsNull())
        m_TransformDirty = true;
    GameObject* go = GetGameObjectOrNull();
    UpdateSkinListMembership(*this, go != nullptr && go->IsActive());
    // Makes the next Render skin again rather than draw the vertices left from before the renderer
    // was hidden.
    m_SkinOnDraw = true;
}

void SkinnedMeshRenderer::HandleBecameInvisible()
{
    m_SkinVisible = false;
    GameObject* go = GetGameObjectOrNull();
    UpdateSkinListMembership(*this, go != nullptr && go->IsActive());
}

// Forgets the mesh pointer before it can dangle. With a channel count of 0, blend shape reads give
// 0 and writes are refused.
void SkinnedMeshRenderer::DidDeleteMesh()
{
    m_BoundMesh = nullptr;
    m_BlendShapeChannelCount = 0;
}

// ---- Mesh ----

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh;
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    RefreshMesh();
}

void SkinnedMeshRenderer::RefreshMesh()
{
    Mesh* mesh = m_Mesh;
    // Only a different mesh marks the source as changed and moves the user registration. The steps
    // after this block run for the same mesh too, because its blend shapes or bone names may have
    // been edited.
    if (mesh != m_BoundMesh)
    {
        m_SourceChanged = true;
        m_BoundMesh = mesh;
        SetBoundsDirty();
        m_TransformDirty = true;
        if (mesh != nullptr)
            m_MeshUser.Set(mesh->GetObjectUsers());
        else
            m_MeshUser.Clear();
    }
    m_BlendShapeChannelCount = m_BoundMesh != nullptr ? UInt32(m_BoundMesh->GetBlendShapeChannelCount()) : 0;
    // The skeleton indices were mapped from the mesh's bone name hashes, so they are dropped here
    // and rebuilt on demand.
    UnbindFromAnimator();
}

// ---- Bones ----

void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform>>& bones)
{
    m_Bones = bones;
    // With explicit bones GetBoneWorldMatrices reads the transforms, so the Animator mapping is no
    // longer needed.
    if (!m_Bones.empty())
        UnbindFromAnimator();
}

Transform* SkinnedMeshRenderer::GetRootTransform()
{
    if (Transform* root = m_RootBone)
        return root;
    return &GetRenderTransform();
}

// Fills out with one world matrix per bone, from one of two sources. A mesh with bind poses but no
// bone list uses the Animator's skeleton; otherwise the transforms in m_Bones are read. The caller
// must provide room for count matrices and must not use them when the result is false.
bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, int count)
{
    if (m_Bones.empty() && m_BoundMesh != nullptr && m_BoundMesh->GetBindposeCount() >= 1)
    {
        if (m_SkeletonIndices.empty())
            BindToAnimator();
        if (m_SkeletonIndices.empty() || m_BoundAnimator == nullptr)
            return false;
        IAnimation* animation = GetIAnimation();
        // More matrices than mapped nodes would read past the map.
        if (animation == nullptr || count < 0 || size_t(count) > m_SkeletonIndices.size())
            return false;
        return animation->GetSkinnedBoneMatrices(*m_BoundAnimator, m_SkeletonIndices.data(), count, out);
    }
    // Fewer bones than bind poses is a failure, while extra bones are ignored.
    if (count <= 0 || m_Bones.size() < size_t(count))
        return false;
    // A missing bone gets the identity matrix, as if it stood at the world origin. The call fails
    // only when not a single bone resolves.
    bool anyResolved = false;
    for (int i = 0; i < count; ++i)
    {
        if (Transform* bone = m_Bones[i])
        {
            out[i] = bone->GetLocalToWorldMatrix();
            anyResolved = true;
        }
        else
            out[i].SetIdentity();
    }
    return anyResolved;
}

// Merges the boxes of all bones after moving each by its matrix, so the result lies in whatever
// space the matrices lead to. If bone 0 covers x from 5 to 6 and bone 1 from -1 to 2, the union
// runs from -1 to 6. A mesh whose bone boxes are all empty still returns true with an inverted
// infinite box, so callers must also test IsEmptyBox.
bool SkinnedMeshRenderer::ComputeBoneBounds(const Matrix4x4f* matrices, int count, SkinnedBoundsBox& out) const
{
    Mesh* mesh = m_BoundMesh;
    // A negative bone index would name no box.
    if (mesh == nullptr || count < 0 || mesh->GetMaxBoneIndex() >= count || mesh->GetMinBoneIndex() < 0)
        return false;
    const std::vector<MeshMinMaxAABB>& boxes = mesh->GetCachedBonesBounds();
    if (boxes.size() < size_t(count))
        return false;
    const float inf = std::numeric_limits<float>::infinity();
    // Starting inverted lets the first real box replace both corners through plain min and max.
    out.min = Vector3f(inf, inf, inf);
    out.max = Vector3f(-inf, -inf, -inf);
    for (int i = 0; i < count; ++i)
    {
        const MeshMinMaxAABB& box = boxes[i];
        if (skinnedrenderer::IsEmptyBox(box.m_Min, box.m_Max))
            continue;
        const AABB local((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
        const AABB world = skinnedrenderer::TransformBoundsAffine(local, matrices[i]);
        const Vector3f lo = world.m_Center - world.m_Extent;
        const Vector3f hi = world.m_Center + world.m_Extent;
        for (int axis = 0; axis < 3; ++axis)
        {
            out.min[axis] = std::min(out.min[axis], lo[axis]);
            out.max[axis] = std::max(out.max[axis], hi[axis]);
        }
    }
    return true;
}

bool SkinnedMeshRenderer::ComputeRootSpaceBounds(SkinnedBoundsBox& out)
{
    const int count = m_BoundMesh != nullptr ? m_BoundMesh->GetBindposeCount() : 0;
    skinnedrenderer::BoneMatrixBlock block(count);
    Matrix4x4f* matrices = block.Data();
    if (!GetBoneWorldMatrices(matrices, count))
        return false;
    // Putting this matrix on the left turns each bone-to-world matrix into a bone-to-root one, so
    // the merged box comes out in the root's local space, scale included.
    const Matrix4x4f worldToRoot = GetRootTransform()->GetWorldToLocalMatrix();
    for (int i = 0; i < count; ++i)
        matrices[i] = worldToRoot * matrices[i];
    return ComputeBoneBounds(matrices, count, out);
}

void SkinnedMeshRenderer::BindToAnimator()
{
    UnbindFromAnimator();
    Mesh* mesh = m_BoundMesh;
    if (mesh == nullptr)
        return;
    // The Animator maps bones by name hash, one per bind pose. With unequal counts the indices
    // would not line up with the matrices, so nothing is bound.
    if (size_t(mesh->GetBindposeCount()) != mesh->GetBoneNameHashes().size())
    {
        ErrorStringObject("Bones do not match bindpose.", mesh);
        return;
    }
    Animator* animator = skinnedrenderer::FindAnimatorAbove(*this);
    IAnimation* animation = GetIAnimation();
    if (animator == nullptr || animation == nullptr)
        return;
    m_BoundAnimator = animator;
    const std::vector<UInt32>& hashes = mesh->GetBoneNameHashes();
    m_SkeletonIndices.resize(hashes.size());
    // A failed mapping leaves the indices empty but the Animator stored. The event is registered
    // either way, and UnbindFromAnimator needs the stored pointer to remove it again.
    if (!animation->BindSkinnedBones(*animator, hashes.data(), int(hashes.size()), m_SkeletonIndices.data()))
        m_SkeletonIndices.clear();
    reinterpret_cast<Object*>(animator)->AddEvent(&SkinnedMeshRenderer::AnimatorEvent, this);
}

void SkinnedMeshRenderer::UnbindFromAnimator()
{
    // m_BoundAnimator is set exactly while the event is registered, so null means there is nothing
    // to undo. That makes repeated calls harmless.
    if (m_BoundAnimator == nullptr)
        return;
    reinterpret_cast<Object*>(m_BoundAnimator)->RemoveEvent(&SkinnedMeshRenderer::AnimatorEvent, this);
    m_SkeletonIndices.clear();
    m_SkeletonIndices.shrink_to_fit();
    m_BoundAnimator = nullptr;
}

void SkinnedMeshRenderer::AnimatorEvent(void* userData, Object*, int eventType)
{
    // 3: the Animator released its bound data; the next skin binds again.
    // 2: it is destroyed; its pointer must not outlive it.
    if (eventType == kAnimatorClearEvent || eventType == kWillDestroyEvent)
        static_cast<SkinnedMeshRenderer*>(userData)->UnbindFromAnimator();
}

// ---- Settings and bounds ----

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // A quality of 0 means no choice of its own, so the global mesh setting applies.
    return m_Quality != 0 ? m_Quality : GetMeshSettings().blendWeights;
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    GameObject* go = GetGameObjectOrNull();
    SetNeedsSceneUpdate(go != nullptr && go->IsActive());
    // The switch changes which box GetLocalAABB returns, so the cached bounds have to be worked
    // out again.
    SetBoundsDirty();
}

AABB SkinnedMeshRenderer::GetLocalAABB()
{
    // The flags are cleared only after the update, and later calls return the cached box until
    // something sets one of them again. m_AABB may itself be filled in by that update.
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    return m_UpdateWhenOffscreen ? m_TransformInfo.localAABB : m_AABB;
}

void SkinnedMeshRenderer::SetLocalAABB(const AABB& bounds)
{
    m_AABB = bounds;
    // Marks the box as given, so that UpdateTransformInfo does not replace it with a computed one.
    m_DirtyAABB = false;
}

// True also without a mesh. UpdateTransformInfo relies on this: where the answer is false,
// m_BoundMesh is known to be non-null.
bool SkinnedMeshRenderer::BoneSpace() const
{
    return m_BoundMesh == nullptr || !m_BoundMesh->GetBoneWeights().empty();
}

// Recomputes the draw matrix and both bounds from the root transform. The work goes in three
// steps: matrix and scale type, then exact bounds from the bones if updating off screen, otherwise
// bounds from the stored m_AABB. In bone space the draw matrix holds only position and rotation,
// since any scale already arrives through the bone matrices.
void SkinnedMeshRenderer::UpdateTransformInfo()
{
    using namespace skinnedrenderer;
    Transform* root = GetRootTransform();
    Vector3f p;
    Quaternionf r;
    int s = root->GetPositionRotationAndType(p, r);
    const bool boneSpace = BoneSpace();
    TransformInfo& info = m_TransformInfo;
    Matrix4x4f rootMatrix;
    if (boneSpace || s == 0)
    {
        info.worldMatrix.SetTR(p, r);
        info.transformType = TransformType(s & kOddNegativeScaleTransform);
        info.invScale = 1.0f;
        // Needed only by the scaled branch at the end; with s at 0 the matrix stays unset and is
        // never read.
        if (s != 0)
            rootMatrix = root->GetLocalToWorldMatrix();
    }
    else
    {
        rootMatrix = root->GetLocalToWorldMatrix();
        float scale = 1.0f;
        const MatrixScaleKind kind = ClassifyMatrixScale(rootMatrix, scale, 1e-5f);
        info.worldMatrix = rootMatrix;
        info.transformType = TransformType(kind);
        // A uniform scale of 2 gives 0.5; other kinds keep 1.
        info.invScale = kind == kMatrixUniformScale ? 1.0f / scale : 1.0f;
        s = kind;
    }
    // A weighted blend of several bone matrices is in general no longer a pure rotation and move,
    // so the result is flagged as scaled whatever the root transform says.
    if (GetBonesPerVertex() != 1)
        info.transformType |= kNonUniformScaleTransform;

    // These bounds follow the current pose. They are found in world space first and then taken
    // back into the root's position and rotation. m_AABB is left alone, and if the bones cannot be
    // read the code below uses it instead.
    if (m_UpdateWhenOffscreen && boneSpace)
    {
        const int count = m_BoundMesh != nullptr ? m_BoundMesh->GetBindposeCount() : 0;
        BoneMatrixBlock block(count);
        SkinnedBoundsBox box;
        // An empty union (no bone with vertices) would make the bounds NaN.
        if (GetBoneWorldMatrices(block.Data(), count) && ComputeBoneBounds(block.Data(), count, box) &&
            !IsEmptyBox(box.min, box.max))
        {
            info.worldAABB = BoxToAABB(box);
            info.localAABB = InverseTransformBoundsByPose(info.worldAABB, p, r);
            return;
        }
    }

    // Computes the stored box once. When the bones give no usable box, a zero box stands in and
    // the flag stays set, so the next update tries again.
    if (m_DirtyAABB)
    {
        SkinnedBoundsBox box;
        if (!boneSpace)
        {
            m_AABB = m_BoundMesh->GetBounds();
            m_DirtyAABB = false;
        }
        else if (ComputeRootSpaceBounds(box) && !IsEmptyBox(box.min, box.max))
        {
            m_AABB = BoxToAABB(box);
            m_DirtyAABB = false;
        }
        else
            m_AABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    }

    // m_AABB is in the root's local space, while localAABB is in a frame with the root's position
    // and rotation but no scale. Without scale the two agree. With a root scale of 2, a box of
    // centre 1 and extent 1 on an axis becomes centre 2 and extent 2.
    if (s == 0)
    {
        info.localAABB = m_AABB;
        info.worldAABB = TransformBoundsByPose(m_AABB, p, r);
    }
    else
    {
        Matrix4x4f poseInverse;
        poseInverse.SetTRInverse(p, r);
        info.worldAABB = TransformBoundsAffine(m_AABB, rootMatrix);
        info.localAABB = TransformBoundsAffine(m_AABB, poseInverse * rootMatrix);
    }
}

// ---- Blend shapes ----

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    // The weight array can be longer or shorter than the mesh's channel count, for instance after
    // a mesh change, so the smaller of the two sets the limit. Anything outside reads as 0.
    const size_t limit = std::min<size_t>(m_BlendShapeChannelCount, m_BlendShapeWeights.size());
    return index >= 0 && size_t(index) < limit ? m_BlendShapeWeights[index] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight)
{
    if (index < 0 || UInt32(index) >= m_BlendShapeChannelCount)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "Array index (%d) is out of bounds (size=%d)", index,
                      int(m_BlendShapeWeights.size()));
        ErrorString(message);
        return;
    }
    // The array grows only on the first write that needs it, and new channels start at 0.
    if (m_BlendShapeWeights.size() < m_BlendShapeChannelCount)
        m_BlendShapeWeights.resize(m_BlendShapeChannelCount, 0.0f);
    m_BlendShapeWeights[index] = weight;
}

// ---- Drawing ----

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* mesh = m_BoundMesh;
    if (mesh == nullptr)
        return;
    if (mesh->GetBoneWeights().empty() && mesh->GetBlendShapeChannelCount() == 0)
    {
        ErrorStringObject("SkinnedMeshRenderer requires a mesh with skinning or blendshape information.", this);
        return;
    }
    UInt32 required = channels.GetSourceMap();
    // Asks the skinning for normals when cloth is attached, even if the shader does not read them.
    if (m_AttachedCloth != nullptr)
        required |= 1u << kMeshChannelNormal;
    // Skins again only when the vertices are missing, lost or out of date; otherwise the buffer
    // from an earlier pass is drawn. If skinning fails, nothing is drawn.
    if (m_SkinOnDraw || m_SourceChanged || m_SkinVBO == nullptr || m_SkinVBO->HasLostVertexBuffer())
    {
        if (!SkinForDraw(*this, required))
            return;
    }
    const UInt32 subMeshCount = mesh->GetSubMeshCount();
    // A negative subset names no sub-mesh (nor does any subset of a mesh without them).
    if (m_SkinVBO == nullptr || subMeshCount == 0 || subsetIndex < 0)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    // A subset past the end draws the last sub-mesh: with three sub-meshes, subset 5 draws index
    // 2. The earlier return for a count of 0 keeps the subtraction from wrapping.
    const SubMesh& subMesh = mesh->GetSubMesh(std::min<UInt32>(UInt32(subsetIndex), subMeshCount - 1));
    m_SkinVBO->DrawVBO(channels, subMesh.firstByte, subMesh.indexCount, GfxPrimitiveType(subMesh.topology),
                   subMesh.firstVertex, subMesh.vertexCount);
}

void SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    Mesh* mesh = m_BoundMesh;
    if (mesh == nullptr)
        return;
    const PPtr<Transform> savedRoot = m_RootBone;
    // With the root bone cleared, GetRootTransform answers the renderer's own transform, so the
    // bake is relative to that. Each exit from here on has to restore the saved root.
    m_RootBone = PPtr<Transform>();
    SkinMeshInfo info;
    if (&target == mesh || !PrepareSkinJob(*this, mesh->GetChannelMask(), kSkinToCallerBuffer, info, nullptr))
    {
        // Baking into the source itself would skin from the vertices it overwrites.
        info.ReleaseBuffers();
        m_RootBone = savedRoot;
        return;
    }
    target.ReleaseMeshHandle();
    // The vertices are stored already deformed, so the target must not carry weights that would
    // deform them again.
    target.SetBoneWeights(nullptr, 0);
    const VertexData& source = mesh->GetVertexData();
    const UInt32 vertexCount = source.GetVertexCount();
    target.ResizeVertexData(vertexCount, m_SkinChannelMask, source.GetStreamMasks(), source.GetChannelFormats());
    VertexData& destination = target.GetVertexDataForWrite();
    if (destination.GetDataPtr() != nullptr)
    {
        // The pointer is taken after the resize, which sets up the storage. Skinning writes
        // straight into stream 0 of the target.
        info.outVertices = destination.GetDataPtr() + destination.GetStream(0).offset;
        ApplyMeshDeformation(info);
    }
    info.ReleaseBuffers();
    // What the skin stream does not hold comes from the source as it is.
    const UInt32 copied = m_SkinChannelMask & ~source.GetStream(0).channelMask;
    if (copied != 0)
        VertexData::CopyChannels(vertexCount, copied, source, destination);
    target.GetIndexBufferForWrite() = mesh->GetIndexBuffer();
    target.GetSubMeshesForWrite() = mesh->GetSubMeshes();
    target.MarkVertexDataDirty(m_SkinChannelMask, true);

    // Bounds in the frame of the renderer transform's position and rotation.
    const int count = mesh->GetBindposeCount();
    skinnedrenderer::BoneMatrixBlock block(count);
    Matrix4x4f* matrices = block.Data();
    SkinnedBoundsBox box;
    if (count > 0 && GetBoneWorldMatrices(matrices, count))
    {
        // Leaves out the renderer's scale, so the box keeps the size the mesh has in the world.
        const Matrix4x4f worldToRenderer = GetRenderTransform().GetWorldToLocalMatrixNoScale();
        for (int i = 0; i < count; ++i)
            matrices[i] = worldToRenderer * matrices[i];
        if (ComputeBoneBounds(matrices, count, box) && !skinnedrenderer::IsEmptyBox(box.min, box.max))
            target.SetBounds(skinnedrenderer::BoxToAABB(box));
    }
    m_RootBone = savedRoot;
}

// ---- The mesh services' skinning calls ----

void SkinnedMeshRenderer::SkinVisibleForServices(int pass, dynamic_array<SkinnedMeshRenderer*>& out)
{
    std::vector<SkinPassRenderer*> skinned;
    SkinAllVisible(pass, &skinned);
    out.clear();
    // The cast back from the pass's base type relies on the pass listing only SkinnedMeshRenderer
    // objects. Earlier contents of out are dropped.
    for (SkinPassRenderer* renderer : skinned)
        out.push_back(static_cast<SkinnedMeshRenderer*>(renderer));
}

void SkinnedMeshRenderer::UploadClothSkinningForServices(const dynamic_array<SkinnedMeshRenderer*>& renderers)
{
    std::vector<SkinPassRenderer*> list;
    list.reserve(renderers.size());
    // Copied one by one, because converting a pointer to its base type may change its address, so
    // the array cannot simply be reinterpreted.
    for (SkinnedMeshRenderer* renderer : renderers)
        list.push_back(renderer);
    UploadClothSkinning(list);
}
