#pragma once
// SkinnedMeshRenderer (class 137, base Renderer, renderer type 2): draws a
// mesh deformed by bones, by blend shapes or by both. It never draws the
// mesh's own buffer: the skinning pass (SkinningPass.h) writes the deformed
// positions, normals and tangents into the renderer's own vertex buffer each
// frame (the other channels and the indices are copied from the mesh). Bone
// poses come from m_Bones or, when that is empty, from the skeleton of the
// nearest Animator above (through IAnimation). Culling bounds are m_AABB in
// the root's space, or recomputed from the bones every frame with
// m_UpdateWhenOffscreen. The renderer owns its vertex buffer, CPU skin buffer
// and device skinning record; it listens to its mesh ("OnDidModifyMesh",
// "OnDidModifyMeshDelete"). Main thread only; skin jobs write its buffers on
// workers only between the device's BeginSkinning and EndSkinning. The
// skin state (buffers, flags, skin list link) is SkinPassRenderer's.
#include <vector>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Mesh/SkinningPass.h"
#include "Runtime/Scene/ObjectUserList.h"

class Animator;
class Mesh;
class SkinnedCloth;
class Transform;

// Min/max result of the bone bounds; empty: min +inf, max -inf.
struct SkinnedBoundsBox
{
    Vector3f min;
    Vector3f max;
};

class SkinnedMeshRenderer : public Renderer, public SkinPassRenderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137)
public:
    SkinnedMeshRenderer(MemLabelId label, int mode);
    // Returns the device record and buffer, unlinks from the mesh and the skin list.
    ~SkinnedMeshRenderer() override;

    // Messages ("OnBecameVisible", "OnBecameInvisible", "OnDidModifyMesh",
    // "OnDidModifyMeshDelete"), the blend-shape binding and the old field names.
    static void InitializeClass();
    static void CleanupClass();

    // Device record, Renderer's post-load, RefreshMesh, skin list, weights
    // sized to the mesh's channels.
    void PostLoad(int mode) override;
    // Quality 0, not updated off-screen, zero m_AABB (the base reset is not run).
    void Reset() override;
    void Deactivate(int deactivationMode) override;
    void UpdateTransformInfo() override;
    void UpdateSceneNode() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- Drawing ----
    // One sub-mesh (min(subset, count - 1)) from the renderer's own buffer,
    // skinning first when needed; nothing without mesh.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // Visible flag set, transform dirty when the bounds follow bones, skin list, skin on draw.
    void HandleBecameVisible();
    void HandleBecameInvisible();

    // ---- Mesh ----
    // m_Mesh resolved (null for none or a missing object).
    Mesh* GetMesh() const;
    // Stores the reference, then RefreshMesh.
    void SetMesh(Mesh* mesh);
    // Follows m_Mesh: user link, bounds and transform dirty, channel count, animator unbound.
    void RefreshMesh();
    // The mesh last taken from m_Mesh (null when none or deleted).
    Mesh* GetBoundMesh() const { return m_BoundMesh; }
    // A snapshot of the current deformation in target, in the frame of the
    // renderer transform's position and rotation (its scale baked in).
    void BakeMesh(Mesh& target);

    // ---- Bones ----
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    // Replaces m_Bones; a non-empty list unbinds the Animator.
    void SetBones(const dynamic_array<PPtr<Transform>>& bones);
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    // The root bone, else the render transform.
    Transform* GetRootTransform();
    // count world matrices of the bones (missing ones identity; true when one
    // resolved) or, without m_Bones, of the Animator's skeleton.
    bool GetBoneWorldMatrices(Matrix4x4f* out, int count);
    // The union of the mesh's per-bone boxes under matrices; false without
    // mesh, with too few matrices or too few boxes.
    bool ComputeBoneBounds(const Matrix4x4f* matrices, int count, SkinnedBoundsBox& out) const;
    // Bone bounds in the root transform's local space (scale included).
    bool ComputeRootSpaceBounds(SkinnedBoundsBox& out);
    void BindToAnimator();
    void UnbindFromAnimator();
    Animator* GetBoundAnimator() const { return m_BoundAnimator; }
    const dynamic_array<UInt16>& GetSkeletonIndices() const { return m_SkeletonIndices; }

    // ---- Settings and bounds ----
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    // m_Quality, or the quality level's blend weights for 0.
    int GetBonesPerVertex() const;
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    // The current local bounds with m_UpdateWhenOffscreen, else m_AABB
    // (refreshing the transform info first when dirty).
    AABB GetLocalAABB();
    // m_AABB := bounds, no longer dirty; nothing else changes.
    void SetLocalAABB(const AABB& bounds);
    const AABB& GetStoredAABB() const { return m_AABB; }
    bool IsAABBDirty() const { return m_DirtyAABB; }

    // ---- Blend shapes ----
    UInt32 GetBlendShapeChannelCount() const { return m_BlendShapeChannelCount; }
    // 0 beyond min(channel count, weight count).
    float GetBlendShapeWeight(int index) const;
    // Grows the weights to the channel count; out of range: "Array index (%d)
    // is out of bounds (size=%d)" and nothing changes.
    void SetBlendShapeWeight(int index, float weight);
    const std::vector<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }

    // ---- What the skinning pass asks (SkinningPass.h keeps the skin state) ----
    Mesh* GetSkinMesh() override { return m_BoundMesh; }
    const std::vector<float>& GetSkinBlendShapeWeights() override { return m_BlendShapeWeights; }
    int GetSkinQuality() override { return m_Quality; }
    bool HasBoneTransforms() override { return !m_Bones.empty(); }
    Transform* GetSkinRootTransform() override { return GetRootTransform(); }
    bool GetSkinBoneWorldMatrices(Matrix4x4f* out, int count) override { return GetBoneWorldMatrices(out, count); }
    Animator* BindSkinAnimator() override;
    const UInt16* GetSkinSkeletonIndices() override;
    bool IsSkinEnabledAndActive() override;
    Object* GetSkinLogContext() override { return this; }
    bool IsVisible() const { return m_SkinVisible; }
    VBO* GetVertexBuffer() const { return m_SkinVBO; }
    // Written by the cloth component only: itself on attach, null on detach.
    SkinnedCloth* GetCloth() const { return m_AttachedCloth; }
    void SetCloth(SkinnedCloth* cloth) { m_AttachedCloth = cloth; }

    // The mesh services' skinning calls (physics' cloth update): the pass
    // over the skin list, out the renderers skinned (pass 0: those feeding a
    // cloth); their CPU buffers into their vertex buffers after the simulation.
    static void SkinVisibleForServices(int pass, dynamic_array<SkinnedMeshRenderer*>& out);
    static void UploadClothSkinningForServices(const dynamic_array<SkinnedMeshRenderer*>& renderers);

    // Message handling.
    void DidModifyMesh() { m_SourceChanged = true; }
    void DidDeleteMesh();

private:
    static void AnimatorEvent(void* userData, Object* sender, int eventType);
    bool BoneSpace() const;

    PPtr<Mesh> m_Mesh;
    Mesh* m_BoundMesh = nullptr;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<UInt16> m_SkeletonIndices;
    Animator* m_BoundAnimator = nullptr;
    UInt32 m_BlendShapeChannelCount = 0;
    std::vector<float> m_BlendShapeWeights;
    AABB m_AABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    SInt32 m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;
    ObjectUserLink m_MeshUser;
};

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality");
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones");
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB");
    transfer.Align();
}
