#pragma once
// The skinning pass: once per frame every visible skinned renderer gets one
// skin job, CPU jobs run on the job scheduler's workers between the device's
// BeginSkinning and EndSkinning (into each renderer's own vertex buffer), or
// the device skins on the GPU. Cloth-driven renderers are skinned by the
// cloth module's own pass into a CPU buffer and handed to their cloth.
// Everything here runs on the main thread.
#include <vector>
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/Skinning.h"

class Animator;
class Mesh;
class Object;
class SkinnedCloth;
class Transform;
class VBO;
struct AnimatorPoseJob;

// Flags of PrepareSkinJob.
enum SkinPrepareFlags
{
    kSkinToCallerBuffer = 1,   // output to a caller's buffer: the renderer's VBO is neither made nor refreshed
    kSkinToCPUBuffer = 2,      // output to the renderer's CPU skin buffer (stride x vertex count)
    kSkinRootRelative = 4,     // poses relative to the root's world position only (cloth)
    kSkinOnDeviceAllowed = 8,  // the device may skin
};

// What the pass needs of a skinned mesh renderer. SkinnedMeshRenderer derives
// from it: the renderer answers the queries, the pass keeps the state below
// (main thread only). The renderer deletes m_SkinVBO (GfxDevice::DeleteVBO)
// and m_GPUSkinningInfo when it goes; the base's destructor leaves the skin list.
class SkinPassRenderer
{
public:
    // The bound mesh, null when none.
    virtual Mesh* GetSkinMesh() = 0;
    // m_BlendShapeWeights.
    virtual const std::vector<float>& GetSkinBlendShapeWeights() = 0;
    // m_Quality: 0 takes the quality level's "blendWeights".
    virtual int GetSkinQuality() = 0;
    // m_Bones is not empty.
    virtual bool HasBoneTransforms() = 0;
    virtual Transform* GetSkinRootTransform() = 0;
    // count bone world matrices into out; false when they cannot be had.
    virtual bool GetSkinBoneWorldMatrices(Matrix4x4f* out, int count) = 0;
    // Without bone transforms: the bound Animator (bound now when missing),
    // null when binding fails. Its evaluated pose is then turned into the
    // skin poses by the animation module's pose job, on a worker, before the
    // skin jobs run (GetSkinBoneWorldMatrices when it has no pose).
    virtual Animator* BindSkinAnimator() { return nullptr; }
    // The bound Animator's skeleton index map (one per bone name hash).
    virtual const UInt16* GetSkinSkeletonIndices() { return nullptr; }
    // m_Enabled and the game object active (the membership update also takes
    // the activity its caller knows, which wins while the object deactivates).
    virtual bool IsSkinEnabledAndActive() = 0;
    // The renderer as log context.
    virtual Object* GetSkinLogContext() = 0;

    VBO* m_SkinVBO = nullptr;
    bool m_SkinVBOOnDevice = false; // m_SkinVBO's stream 0 is static (device skinning)
    std::vector<UInt8> m_CPUSkinBuffer;
    UInt32 m_SkinChannelMask = 0; // the mesh's channels at the last preparation
    bool m_SourceChanged = false;
    bool m_SkinOnDraw = false;
    bool m_SkinVisible = false; // between "OnBecameVisible" and "OnBecameInvisible"
    SkinnedCloth* m_AttachedCloth = nullptr; // written by the cloth component only
    GPUSkinningInfo* m_GPUSkinningInfo = nullptr;
    bool m_GPUSkinSourceSet = false; // the device record has had its source data

    bool IsInSkinList() const { return m_SkinListNode.IsInList(); }

protected:
    SkinPassRenderer() : m_SkinListNode(this) {}
    ~SkinPassRenderer() = default; // the node unlinks itself
    SkinPassRenderer(const SkinPassRenderer&) = delete;
    SkinPassRenderer& operator=(const SkinPassRenderer&) = delete;

private:
    friend void UpdateSkinListMembership(SkinPassRenderer& renderer, bool gameObjectActive);
    friend void ClearSkinList();
    friend void SkinAllVisible(int pass, std::vector<SkinPassRenderer*>* list);
    friend size_t GetSkinListCount();
    IntrusiveListNode<SkinPassRenderer> m_SkinListNode;
};

// The per-frame pass. Pass 1 (the player loop, while the device is valid):
// every listed renderer not driven by a cloth, device skinning allowed. Pass 0
// (the cloth module before it simulates): the cloth-driven ones into their CPU
// buffers, handed to their cloth; list, when given, becomes those skinned.
void SkinAllVisible(int pass, std::vector<SkinPassRenderer*>* list);
// After the cloth simulation: each listed renderer's CPU buffer into its VBO.
void UploadClothSkinning(const std::vector<SkinPassRenderer*>& list);
// Immediate CPU skinning of one renderer before it draws; the preparation's result.
bool SkinForDraw(SkinPassRenderer& renderer, UInt32 requiredChannels);

// One job: fills info (and poseJob when the Animator's pose is computed on a
// worker); false, the renderer left out, when it cannot be skinned. Negative
// or too large bone indices report "Bone influences do not match bones.".
bool PrepareSkinJob(SkinPassRenderer& renderer, UInt32 requiredChannels, int flags, SkinMeshInfo& info,
                    AnimatorPoseJob* poseJob);
// PrepareSkinJob, then for a device job the device's source data refreshed.
bool PrepareSkinJobForDevice(SkinPassRenderer& renderer, UInt32 requiredChannels, int flags, SkinMeshInfo& info,
                             AnimatorPoseJob* poseJob);
// The renderer's VBO made, remade for a change between CPU and device skinning,
// or refilled from the mesh; false when there is nothing to deform.
bool EnsureVertexBuffer(SkinPassRenderer& renderer, bool doSkinning, bool doBlendShapes, bool onDevice, int flags);
// Hands a prepared job to the device (CPU: GfxDevice::SkinMesh; device: poses
// and SkinOnGPU). Between BeginSkinning and EndSkinning.
bool SubmitSkin(SkinPassRenderer& renderer, SkinMeshInfo& info, bool lastOnDevice, int bufferWriteToken, int flags);
// The skinned CPU buffer to the renderer's cloth (IPhysics::UpdateSkinnedCloth).
void PassSkinToCloth(SkinPassRenderer& renderer, const SkinMeshInfo& info);
// Joins the skin list when visible, enabled and active; leaves it otherwise.
void UpdateSkinListMembership(SkinPassRenderer& renderer, bool gameObjectActive);
size_t GetSkinListCount();
// Unlinks every renderer (program exit, tests).
void ClearSkinList();
