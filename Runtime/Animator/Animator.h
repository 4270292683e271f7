#pragma once
// Animator (class 95, base Behaviour): plays a controller on an avatar. When
// its game object is active it binds the two into its evaluation set (the
// avatar and controller runtime records and the bindings of skeleton nodes
// and animated values to transforms and properties) and sits in the
// Animator manager, whose passes evaluate it. It drops the set when its
// avatar, controller or clips change (their modification messages) and
// rebinds on its next pass. With culling mode 1 only visible renderers below
// it let pass 2 run. Main thread only, except the evaluation and write jobs,
// which touch only this Animator's records and bound transforms.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/ObjectUserList.h"

class Component;
class Object;
class Transform;
struct AnimatorBindingConstant;
struct AvatarTransformBindings;
struct AnimationSetBindings;
struct AnimatorControllerConstant;
namespace tavrin::math
{
struct xform;
} // namespace tavrin::math
namespace tavrin::animation
{
struct AvatarConstant;
struct AvatarInput;
struct AvatarOutput;
struct AvatarMemory;
struct AvatarWorkspace;
struct AnimationSetMemory;
struct ControllerWorkspace;
struct StateMachineConstant;
struct StateMachineMemory;
struct ValueConstant;
} // namespace tavrin::animation

// The runtime records of one bound Animator (or of one sampling). Every
// entry is made from the allocator it was built with, except the avatar
// constant (unless owned), the controller constant and the set bindings.
struct AnimatorEvaluationSet
{
    const tavrin::animation::AvatarConstant* avatarConstant = nullptr;
    tavrin::animation::AvatarInput* input = nullptr;
    tavrin::animation::AvatarOutput* output = nullptr;
    tavrin::animation::AvatarMemory* memory = nullptr;
    tavrin::animation::AvatarWorkspace* workspace = nullptr;
    const AnimatorControllerConstant* controllerConstant = nullptr;
    tavrin::animation::AnimationSetMemory* clipSet = nullptr;
    AnimatorBindingConstant* valueBindings = nullptr;
    AvatarTransformBindings* skeletonBindings = nullptr;
    const AnimationSetBindings* animationSetBindings = nullptr;
    // Found by the avatar records for the controller records built next (the search is costly).
    Transform* avatarRoot = nullptr;
    bool ownsAvatarConstant = false;
};

// What GetCurrentAnimatorStateInfo reports of a layer's current state.
struct AnimatorStateReport
{
    UInt32 nameHash = 0;
    UInt32 pathHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    UInt32 tagHash = 0;
    bool loop = false;
};

class Animator : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animator, Behaviour, kAnimatorClassID)
public:
    enum CullingMode
    {
        kCullAlwaysAnimate = 0,
        kCullBasedOnRenderers = 1,
    };
    enum UpdateMode
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };

    Animator(MemLabelId label, int mode);
    // Unlinks, drops the renderer list and the sampling records.
    ~Animator() override;
    // Animators destroyed so far: while it stands still, stored Animator pointers stay valid.
    static UInt32 GetDestroyedCount();

    void Reset() override;
    // The manager check, Rebind, the culling set-up and the manager membership.
    void PostLoad(int mode) override;
    void Deactivate(int deactivationMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Message handlers, the manager, the constant services and field renames.
    static void InitializeClass();
    static void CleanupClass();

    // ---- binding ----
    // Builds the evaluation set; nothing while the game object is inactive.
    void Rebind();
    // Releases the evaluation set (tells the event listeners with event 3 first).
    void ClearBindings();
    // True with a controller memory; otherwise rebinds once and asks again.
    bool IsInitialized();
    const tavrin::animation::AvatarConstant* GetAvatarConstant();
    Avatar* GetAvatar() const;
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    bool HasController() const { return m_Controller.GetInstanceID() != 0; }
    bool IsHuman() const;
    // The transform the skeleton binds below: best-scoring candidate, else own.
    Transform& GetAvatarRoot();
    // True when the memory record holds a controller memory.
    bool HasControllerMemory() const;

    // Record builders, shared with sampling: into set, from allocator; the controller records after the avatar ones.
    void CreateAvatarRecords(AnimatorEvaluationSet& set, tavrin::memory::Allocator& allocator);
    void CreateControllerRecords(AnimatorEvaluationSet& set, const AnimatorControllerConstant* controller,
                                 const AnimationSetBindings* bindings, tavrin::memory::Allocator& allocator);
    // Destroys what the two builders made; null entries are skipped.
    static void DestroyEvaluationSet(AnimatorEvaluationSet& set, tavrin::memory::Allocator& allocator);
    // A humanoid set whose records the human stages read and write are all there.
    static bool HasHumanRecords(const AnimatorEvaluationSet& set);
    // A humanoid's skeleton pose (local, as the human stages leave it) onto its bound bones.
    static void WriteHumanSkeleton(const AnimatorEvaluationSet& set);

    // ---- sampling records ----
    AnimatorEvaluationSet& GetSamplingSet() { return m_SamplingSet; }
    tavrin::memory::ChainedAllocator& GetSamplingAllocator() { return m_SamplingAllocator; }
    // Releases the sampling set's bindings and every sampling block.
    void ClearSamplingRecords();

    // ---- culling ----
    void InitializeVisibilityCulling();
    void SetVisible(bool visible);
    void ClearContainedRenderers();
    bool IsVisible() const { return m_Visible; }
    const dynamic_array<Component*>& GetContainedRenderers() const { return m_ContainedRenderers; }

    // ---- notices ----
    void OnTransformChanged(int changeMask);
    void OnAddComponent(Component& component);
    // "OnDidModifyAvatar": the records go; the next bind checks the avatar afresh.
    void OnAvatarModified();

    // ---- the passes (AnimatorManager.h) ----
    void PrepareForEvaluation(float deltaTime, float unscaledDeltaTime);
    void EvaluateJob();
    void FireAnimationEvents();
    void UpdateRootMotion();
    void ApplyBuiltinRootMotion();
    void SendOnAnimatorIK(int layerIndex);
    // Pass 2's jobs: the human pose onto the human skeleton; when IK is pending,
    // the IK stage and the human skeleton into the avatar's; the write of the
    // skeleton pose and bound values when a write is pending.
    void RetargetJob();
    void IKJob();
    void WriteJob();
    // The main-thread write-back of pass 2.
    void WriteBack(float deltaTime);
    // The largest layer count of its controller (0 without controller memory).
    UInt32 GetLayerCount() const;
    // The write-pending and IK-pending bytes of the controller workspace.
    void SetWritePending(bool value);
    void SetIKPending(bool value);
    bool GetLayerIKPass(UInt32 layer) const;

    // ---- parameters and state queries (main thread, between passes) ----
    // Errors "Animator parameter %u does not exist" / "... is not a float".
    bool SetFloat(UInt32 id, float value);
    bool GetFloat(UInt32 id, float* value);
    bool GetCurrentAnimatorStateInfo(int layer, AnimatorStateReport* info);
    bool IsInTransition(int layer);

    // ---- settings ----
    int GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int mode);
    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool value) { m_ApplyRootMotion = value; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool value);
    void SetAvatar(Avatar* avatar);
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);

    const AnimatorEvaluationSet& GetEvaluationSet() const { return m_EvaluationSet; }
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    SInt32 GetNormalListIndex() const { return m_NormalListIndex; }
    SInt32 GetPhysicsListIndex() const { return m_PhysicsListIndex; }
    void SetNormalListIndex(SInt32 index) { m_NormalListIndex = index; }
    void SetPhysicsListIndex(SInt32 index) { m_PhysicsListIndex = index; }

    // Serialized fields.
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int m_CullingMode = kCullAlwaysAnimate;
    int m_UpdateMode = kUpdateNormal;
    bool m_ApplyRootMotion = true;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

private:
    static void RendererEvent(void* userData, Object* sender, int eventType);
    // "Avatar '%s' lacks the human bone %s" for a humanoid avatar missing a required bone, "Avatar '%s' has an
    // incomplete human reference pose" for one whose bones are all there but whose reference pose falls short.
    void ReportMissingHumanBone(Avatar& avatar);
    void UpdateInManager();
    bool AnyContainedRendererVisible() const;
    tavrin::animation::ControllerWorkspace* GetControllerWorkspace() const;
    // Bound (a controller memory) and HasHumanRecords.
    bool IsBoundHuman() const;
    // Binds on demand; "Animator has no controller to play" when it cannot.
    bool PrepareToPlay();
    // The parameter id of the given kind, or null after the error.
    const tavrin::animation::ValueConstant* FindParameter(UInt32 id, UInt32 type, const char* typeName);
    // The layer's state machine and its memory; false (with an error for a bad layer) when none.
    bool FindLayerStateMachine(int layer, const tavrin::animation::StateMachineConstant*& constant,
                               const tavrin::animation::StateMachineMemory*& memory);

    SInt32 m_NormalListIndex = -1;
    SInt32 m_PhysicsListIndex = -1;
    bool m_Visible = false;
    tavrin::memory::TavrinAllocator m_RecordAllocator;
    AnimatorEvaluationSet m_EvaluationSet;
    tavrin::memory::ChainedAllocator m_SamplingAllocator;
    AnimatorEvaluationSet m_SamplingSet;
    Vector3f m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    dynamic_array<Component*> m_ContainedRenderers;
    ObjectUserLink m_AvatarLink;
    ObjectUserLink m_ControllerLink;
    // The avatar constant last checked for missing human bones (reported or not).
    const tavrin::animation::AvatarConstant* m_CheckedHumanConstant = nullptr;
};

// The transform's world position (w 0), rotation and lossy scale (w 1): the avatar frame of an Animator on it.
tavrin::math::xform WorldXform(const Transform& transform);

// In the header: the content builder runs the field list with its text backends.
template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kAnimationFieldFlagDontAnimate);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kAnimationFieldFlagDontAnimate);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization");
}
