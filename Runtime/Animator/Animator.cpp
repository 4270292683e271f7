/*
 * Binds one animated object to its avatar and controller, evaluates its state machines, and writes
 * the resulting pose and values to the scene. Rebind builds an evaluation set of constants,
 * memory, workspace, output and bindings, and the controller memory in that set is the sign that
 * the passes may run. EvaluateJob fills the output values and the root motion step, RetargetJob
 * and IKJob refine a humanoid, and WriteJob and WriteBack deliver the result. Settings and change
 * notices drop the set through ClearBindings, and IsInitialized builds it again on demand.
 * Messages and events can run foreign code, so members are checked again after sending them.
 */
#include "Runtime/Animator/Animator.h"

#include <unordered_map>
#include <vector>
#include "Runtime/Animation/AnimatorValueBindings.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimationSampling.h"
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Animator/AnimatorSampling.h"
#include "Runtime/Animator/KavrelAnimation.h"
#include "Runtime/Animator/Evaluation/AnimationSetMemory.h"
#include "Runtime/Animator/Evaluation/AvatarStages.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"
#include "Runtime/Animator/Evaluation/ControllerConstant.h"
#include "Runtime/Animator/Evaluation/ControllerEvaluation.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/StateMachine.h"
#include "Runtime/Animator/Evaluation/XformMath.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Scene/AnimatorMoveData.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/Transform.h"

namespace anim = tavrin::animation;
namespace xmath = tavrin::animation::xmath;

namespace animator
{
// Dereferences both the game object and its transform without a check, so the component must be
// attached to a complete game object when this is called.
Transform& TransformOf(const Component& component)
{
    return *static_cast<Transform*>(component.GetGameObject()->GetTransformComponent());
}

// Drops the w lane, which holds no position data.
Vector3f ToVector(const xmath::float4& v) { return Vector3f(v.x, v.y, v.z); }
Quaternionf ToQuaternion(const xmath::float4& q) { return Quaternionf(q.x, q.y, q.z, q.w); }

// The avatar frame's lanes: a position (w 0), a rotation, a scale (w 1).
xmath::float4 PositionLanes(const Vector3f& p) { return xmath::float4(p.x, p.y, p.z, 0.0f); }
xmath::float4 RotationLanes(const Quaternionf& q) { return xmath::float4(q.x, q.y, q.z, q.w); }
xmath::float4 ScaleLanes(const Vector3f& s) { return xmath::float4(s.x, s.y, s.z, 1.0f); }

// Null passes through, so callers can chain from a missing avatar to a missing skeleton and test
// once at the end.
const anim::Skeleton* AvatarSkeleton(const anim::AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

UInt32 NodeCount(const anim::Skeleton* skeleton) { return skeleton != nullptr ? skeleton->nodeCount : 0; }

// Every transform from root down, parent before children, children in order.
void CollectDepthFirst(Transform& root, std::vector<Transform*>& out)
{
    // An explicit stack instead of recursion, so a very deep hierarchy cannot exhaust the call
    // stack.
    std::vector<Transform*> pending(1, &root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        out.push_back(transform);
        // Children go on the stack last to first so that the first comes off first. With children
        // A, B, C the stack gets C, B, A; A is popped next and its whole subtree is listed before
        // B.
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            if (Transform* child = transform->GetChild(i))
                pending.push_back(child);
    }
}

const char* NameOf(const Transform& transform)
{
    GameObject* go = transform.GetGameObjectOrNull();
    return go != nullptr ? go->GetName() : "";
}

// Skeleton nodes reached walking down from a candidate standing for node 0.
// The k-th node of one parent searches its children from index k, wrapping.
class HierarchyScorer
{
public:
    // Turns the skeleton's parent links into child lists, which Score walks downwards. The
    // skeleton is held by reference and must outlive the scorer.
    explicit HierarchyScorer(const anim::Skeleton& skeleton) : m_Skeleton(skeleton), m_Children(skeleton.nodeCount)
    {
        for (UInt32 node = 0; node < skeleton.nodeCount; ++node)
        {
            // A node is linked only under a parent with a lower index. Roots (negative parent) and
            // links pointing forward or to the node itself are left out, so the child lists cannot
            // form a cycle and the walk in Score ends.
            const SInt32 parent = skeleton.m_Node[node].m_ParentId;
            if (parent >= 0 && static_cast<UInt32>(parent) < node)
                m_Children[parent].push_back(node);
        }
    }

    // Counts the skeleton nodes below node 0 that have a matching transform under the candidate.
    // The candidate's own name is not compared and earns no point. A node without a match ends its
    // branch: its descendants are not searched.
    UInt32 Score(Transform& candidate) const
    {
        if (m_Skeleton.nodeCount == 0)
            return 0;
        struct Step
        {
            Transform* transform;
            UInt32 node;
            // Unfinished CRC of the path from the candidate to this transform; each child extends
            // it by its own name rather than hashing the whole path again.
            UInt32 state;
        };
        UInt32 score = 0;
        // Starting from the bare CRC seed makes the paths relative to the candidate, so its own
        // name stays out of them.
        std::vector<Step> pending(1, Step{&candidate, 0, CRC32Init});
        while (!pending.empty())
        {
            const Step step = pending.back();
            pending.pop_back();
            const int childCount = step.transform->GetChildrenCount();
            const std::vector<UInt32>& nodes = m_Children[step.node];
            // The childCount test also keeps the modulo below from dividing by zero.
            for (size_t k = 0; k < nodes.size() && childCount > 0; ++k)
            {
                const UInt32 wanted = m_Skeleton.m_ID[nodes[k]];
                for (int i = 0; i < childCount; ++i)
                {
                    // Transform children often stand in the same order as the skeleton's, so the
                    // search starts at the matching position. With 4 children and k = 2 the order
                    // tried is 2, 3, 0, 1.
                    Transform* child = step.transform->GetChild(static_cast<int>((k + i) % childCount));
                    if (child == nullptr)
                        continue;
                    UInt32 state = step.state;
                    // The separator goes between names but not before the first, giving paths such
                    // as "Hips" and then "Hips/Spine".
                    if (state != CRC32Init)
                        state = AppendAnimationHash(state, "/");
                    state = AppendAnimationHash(state, NameOf(*child));
                    // The finished hash is compared, but the unfinished state is what gets pushed,
                    // since only that can be extended by further names.
                    if (CRC32Final(state) == wanted)
                    {
                        ++score;
                        pending.push_back(Step{child, nodes[k], state});
                        break;
                    }
                }
            }
        }
        return score;
    }

private:
    // Borrowed, not copied.
    const anim::Skeleton& m_Skeleton;
    // Indexed by node: the nodes whose parent it is, in ascending order.
    std::vector<std::vector<UInt32>> m_Children;
};

// (child, node) pairs of the candidate's direct children whose name hash is the node's name ID.
class NameScorer
{
public:
    // Counts how often each name ID occurs, so that Score needs one lookup per child however large
    // the skeleton is.
    explicit NameScorer(const anim::AvatarConstant& avatar)
    {
        for (UInt32 i = 0; i < avatar.m_SkeletonNameIDCount; ++i)
            ++m_Counts[avatar.m_SkeletonNameIDArray[i]];
    }

    // Looks at direct children only, and adds the full count of an ID for each child that matches.
    // If an ID occurs twice in the skeleton and three children carry that name, they add 6.
    UInt32 Score(Transform& candidate) const
    {
        UInt32 score = 0;
        for (int i = 0; i < candidate.GetChildrenCount(); ++i)
        {
            Transform* child = candidate.GetChild(i);
            if (child == nullptr)
                continue;
            auto found = m_Counts.find(ComputeAnimationHash(NameOf(*child)));
            if (found != m_Counts.end())
                score += found->second;
        }
        return score;
    }

private:
    std::unordered_map<UInt32, UInt32> m_Counts;
};

// Tests by class ID ancestry, so types derived from the renderer class count as well.
bool IsRenderer(const Component& component)
{
    return IsDerivedFromClassID(component.GetCachedClassID(), kRendererClassID);
}

// The first renderer of each game object from root down, depth first.
void CollectRenderers(Transform& root, dynamic_array<Component*>& out)
{
    std::vector<Transform*> transforms;
    CollectDepthFirst(root, transforms);
    for (Transform* transform : transforms)
    {
        GameObject* go = transform->GetGameObjectOrNull();
        if (go == nullptr)
            continue;
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            Component* component = go->GetComponentPtrAtIndex(i);
            if (component != nullptr && IsRenderer(*component))
            {
                out.push_back(component);
                // One renderer per game object is enough; the search moves on to the next object.
                break;
            }
        }
    }
}

// Static entry points for the message system. The receiver is cast unchecked, which holds because
// InitializeClass registers these handlers under Animator's own class ID.
void OnTransformChangedMessage(Object& receiver, int, MessageData& data)
{
    static_cast<Animator&>(receiver).OnTransformChanged(data.GetInt());
}

void ClearBindingsMessage(Object& receiver, int, MessageData&)
{
    static_cast<Animator&>(receiver).ClearBindings();
}

void AvatarModifiedMessage(Object& receiver, int, MessageData&)
{
    static_cast<Animator&>(receiver).OnAvatarModified();
}

void OnAddComponentMessage(Object& receiver, int, MessageData& data)
{
    // A message without a component pointer is ignored.
    if (Component* component = data.GetPointer<Component>())
        static_cast<Animator&>(receiver).OnAddComponent(*component);
}

// Goes up by one in each Animator destructor and is never lowered. SelfCheck compares it to learn
// cheaply whether any Animator has died in the meantime.
UInt32 s_DestroyedCount = 0;

// Whether a message or event sent since the count was read destroyed this Animator.
struct SelfCheck
{
    // Take the check before sending the message or event; it records the pointer, the instance ID
    // and the current destruction count.
    explicit SelfCheck(const Animator& animator)
        : self(&animator), id(animator.GetInstanceID()), destroyed(s_DestroyedCount)
    {
    }
    // If the count has not moved, no Animator died and the ID lookup is skipped. If it went from 5
    // to 6, the ID decides: when it still resolves to the same pointer, some other Animator was
    // destroyed. The stored pointer is compared but never dereferenced, so this can be called
    // after the object is gone.
    bool Gone() const { return destroyed != s_DestroyedCount && Object::IDToPointer(id) != self; }

    const Animator* self;
    SInt32 id;
    UInt32 destroyed;
};
} // namespace animator

// World position, world rotation and lossy scale, packed into the lanes the evaluation code works
// with. Lossy scale is an approximation when rotated parents are scaled unevenly.
tavrin::math::xform WorldXform(const Transform& transform)
{
    tavrin::math::xform x;
    x.t = animator::PositionLanes(transform.GetPosition());
    x.q = animator::RotationLanes(transform.GetRotation());
    x.s = animator::ScaleLanes(transform.GetLossyScale());
    return x;
}

// The sampling records get an allocator of their own because they are released as one block, while
// evaluation records are freed one at a time through m_RecordAllocator.
Animator::Animator(MemLabelId label, int mode)
    : Behaviour(label, mode)
    , m_RecordAllocator(kMemAnimation)
    , m_SamplingAllocator(tavrin::memory::ChainedAllocator::kWorkspaceBlockSize)
    , m_ContainedRenderers(kMemDynamicArray)
    , m_AvatarLink(this)
    , m_ControllerLink(this)
{
}

Animator::~Animator()
{
    // Raised before anything is torn down, so that a SelfCheck further up the call stack notices
    // this destruction.
    ++animator::s_DestroyedCount;
    m_AvatarLink.Clear();
    m_ControllerLink.Clear();
    // Renderers hold a raw pointer to this Animator as their event user data, so their listeners
    // have to be removed here.
    ClearContainedRenderers();
    ClearSamplingRecords();
    // The bindings hold listeners on transforms: they must go with us.
    DestroyEvaluationSet(m_EvaluationSet, m_RecordAllocator);
    // The manager lists Animators by pointer. It may already be gone when an Animator dies late,
    // hence the test.
    if (AnimatorManager* manager = GetAnimatorManagerPtr())
        manager->RemoveAnimator(*this);
}

IMPLEMENT_OBJECT_CLASS(Animator)

UInt32 Animator::GetDestroyedCount() { return animator::s_DestroyedCount; }

// Runs once for the class, before any instance is used. Changes to the controller or to a motion
// share one handler that merely drops the bindings; a change to the avatar has its own, because it
// must also restart the human bone check.
void Animator::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &animator::OnTransformChangedMessage, kMessageParameterInt);
    RegisterMessageHandler(kClassID, kOnDidModifyAnimatorController, &animator::ClearBindingsMessage,
                           kMessageParameterNone);
    RegisterMessageHandler(kClassID, kOnDidModifyMotion, &animator::ClearBindingsMessage, kMessageParameterNone);
    RegisterMessageHandler(kClassID, kOnDidModifyAvatar, &animator::AvatarModifiedMessage, kMessageParameterNone);
    RegisterMessageHandler(kClassID, kOnDidAddComponent, &animator::OnAddComponentMessage, Component::kClassID);
    InitializeAnimatorManager();
    InstallAnimatorControllerServices();
    InstallAnimatorSampling();
    anim::RegisterControllerConstantRenames();
    anim::RegisterStateConstantRenames();
    anim::BuildBindingNameTables();
    anim::BuildHumanNameTables();
    CreateKavrelAnimation();
}

void Animator::CleanupClass()
{
    // The sampling hook is cleared only if it still points to our function; one installed by
    // someone else stays in place.
    if (GetAnimatorSampleClipFunction() == &SampleClipOnAnimator)
        SetAnimatorSampleClipFunction(nullptr);
    UninstallAnimatorControllerServices();
    CleanupAnimatorManager();
    DestroyKavrelAnimation();
    anim::FreeHumanNameTables();
}

// Default settings for a new or reset component: it animates regardless of visibility, runs in the
// normal update, and applies root motion to a full transform hierarchy.
void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullAlwaysAnimate;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = true;
    m_HasTransformHierarchy = true;
}

// ---- lifecycle ----

void Animator::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Loading can change the update mode while the Animator sits in the list of the old mode. For
    // example, with the physics mode loaded and a normal list index of 3 it leaves the manager
    // here, and UpdateInManager at the end adds it again.
    const bool physics = m_UpdateMode == kUpdateAnimatePhysics;
    if ((physics && m_NormalListIndex != -1) || (!physics && m_PhysicsListIndex != -1))
        RemoveFromManager();
    // Binding comes before the visibility setup, and the manager listing comes last, when both are
    // in place.
    Rebind();
    InitializeVisibilityCulling();
    UpdateInManager();
}

// Drops the records and the renderer listeners, so an inactive Animator holds no hooks on other
// objects through them. PostLoad or IsInitialized build the records again later.
void Animator::Deactivate(int deactivationMode)
{
    Super::Deactivate(deactivationMode);
    ClearBindings();
    ClearContainedRenderers();
}

void Animator::AddToManager()
{
    if (AnimatorManager* manager = GetAnimatorManagerPtr())
        manager->AddAnimator(*this);
}

void Animator::RemoveFromManager()
{
    if (AnimatorManager* manager = GetAnimatorManagerPtr())
        manager->RemoveAnimator(*this);
}

// Brings the listing in line with the current state. Calling it repeatedly does no harm, because
// it acts only when wanted and listed differ.
void Animator::UpdateInManager()
{
    const bool wanted = HasController() && IsAddedToManager();
    // An index of -1 means the Animator is not in that list.
    const bool listed = m_NormalListIndex != -1 || m_PhysicsListIndex != -1;
    if (wanted && !listed)
        AddToManager();
    else if (listed && !wanted)
        RemoveFromManager();
}

// ---- binding ----

Avatar* Animator::GetAvatar() const { return m_Avatar; }

// A controller that is being destroyed counts as none, so a rebind during its teardown does not
// pick up constants that are about to vanish.
RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    RuntimeAnimatorController* controller = m_Controller;
    return controller != nullptr && !controller->IsBeingDestroyed() ? controller : nullptr;
}

bool Animator::IsHuman() const
{
    // The runtime's test: an avatar lacking a required bone plays as non-human.
    Avatar* avatar = GetAvatar();
    const anim::AvatarConstant* constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    return constant != nullptr && anim::IsHumanAvatar(*constant);
}

// The gate for the passes. CreateControllerRecords makes the controller memory last and only when
// the other records exist, so a true result also vouches for the avatar constant, input, output,
// workspace and value bindings.
bool Animator::HasControllerMemory() const
{
    return m_EvaluationSet.memory != nullptr && !m_EvaluationSet.memory->m_ControllerMemory.IsNull();
}

// Builds the whole evaluation set anew. An inactive game object returns before ClearBindings, so
// whatever records exist stay untouched.
void Animator::Rebind()
{
    GameObject* go = GetGameObjectOrNull();
    if (go == nullptr || !go->IsActive())
        return;
    // Must come before the links are set below, because it clears both of them.
    ClearBindings();
    if (Avatar* avatar = GetAvatar())
    {
        m_AvatarLink.Set(avatar->GetUsers());
        ReportMissingHumanBone(*avatar);
    }
    // The avatar records are made even when there is no controller; GetAvatarConstant relies on
    // them in that case.
    CreateAvatarRecords(m_EvaluationSet, m_RecordAllocator);
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (controller == nullptr)
        return;
    // Joins the controller's user list before its constants are borrowed. The set keeps plain
    // pointers into them, and ClearBindings lets go of link and pointers together.
    m_ControllerLink.Set(controller->GetUserList());
    const AnimatorControllerConstant* constant = controller->GetControllerConstant();
    const AnimationSetBindings* bindings = controller->GetAnimationSetBindings();
    if (constant != nullptr && bindings != nullptr)
        CreateControllerRecords(m_EvaluationSet, constant, bindings, m_RecordAllocator);
}

void Animator::CreateAvatarRecords(AnimatorEvaluationSet& set, tavrin::memory::Allocator& allocator)
{
    Avatar* avatar = GetAvatar();
    const anim::AvatarConstant* constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    // Without a usable avatar an empty constant stands in, so the later steps always have one to
    // work with. It belongs to this set and is flagged for DestroyEvaluationSet, while a constant
    // taken from an avatar is only borrowed.
    if (constant == nullptr)
    {
        constant = anim::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, tavrin::math::xform(),
                                              allocator);
        set.ownsAvatarConstant = constant != nullptr;
    }
    set.avatarConstant = constant;
    if (constant == nullptr)
        return;
    set.memory = anim::CreateAvatarMemory(allocator);
    set.input = anim::CreateAvatarInput(allocator);
    set.workspace = anim::CreateAvatarWorkspace(*constant, allocator);
    set.output = anim::CreateAvatarOutput(*constant, m_HasTransformHierarchy, allocator);
    // The transform found to stand for the skeleton's node 0; it can be a descendant of the
    // Animator's own transform.
    Transform& root = GetAvatarRoot();
    set.avatarRoot = &root;
    set.skeletonBindings = m_HasTransformHierarchy ? BindAvatarTransforms(root, constant, allocator)
                                                   : BindAvatarExposedTransforms(root, constant, allocator);
    // The avatar's pose starts at the Animator's own transform, not at the avatar root found
    // above.
    if (set.memory != nullptr)
        set.memory->m_AvatarX = WorldXform(animator::TransformOf(*this));
}

// Needs the complete result of CreateAvatarRecords. Any failure on the way simply returns and
// leaves the controller memory null, so HasControllerMemory reports false; the parts already made
// stay in the set for DestroyEvaluationSet.
void Animator::CreateControllerRecords(AnimatorEvaluationSet& set, const AnimatorControllerConstant* controller,
                                       const AnimationSetBindings* bindings, tavrin::memory::Allocator& allocator)
{
    if (controller == nullptr || bindings == nullptr || bindings->animationSet == nullptr ||
        set.avatarConstant == nullptr || set.memory == nullptr || set.input == nullptr ||
        set.workspace == nullptr || set.output == nullptr || set.avatarRoot == nullptr)
        return;
    const anim::AvatarConstant& avatar = *set.avatarConstant;
    set.controllerConstant = controller;
    set.animationSetBindings = bindings;
    Transform& root = *set.avatarRoot;
    set.valueBindings =
        m_HasTransformHierarchy
            ? BindAnimationSet(*bindings, root, &avatar, controller, m_AllowConstantClipSamplingOptimization, allocator)
            : BindAnimationSetOptimized(*bindings, root, &avatar, controller,
                                        m_AllowConstantClipSamplingOptimization, allocator);
    // The value layout in these bindings sizes the workspace, the output values and the controller
    // memory below, so nothing more can be built without it.
    if (set.valueBindings == nullptr || set.valueBindings->evaluationBindings.values == nullptr)
        return;
    const anim::ValueArrayConstant& values = *set.valueBindings->evaluationBindings.values;
    const AnimationSet& animationSet = *bindings->animationSet;
    set.clipSet = anim::CreateAnimationSetMemory(animationSet, set.valueBindings->constantsMatch, allocator);
    set.workspace->m_ControllerWorkspace =
        anim::CreateControllerWorkspace(*controller, avatar, animationSet.clipCount, &values, allocator);
    set.output->m_DynamicValuesOutput = CreateValueArray(values, allocator);
    if (controller->m_LayerCount > 0)
    {
        // One goto request per layer in a single raw block. The allocator hands out bare memory,
        // so each element is constructed in place before use.
        void* requests = allocator.Allocate(sizeof(anim::GotoStateRequest) * controller->m_LayerCount,
                                            alignof(anim::GotoStateRequest));
        if (requests != nullptr)
        {
            set.input->m_GotoStateInfos = static_cast<anim::GotoStateRequest*>(requests);
            for (UInt32 i = 0; i < controller->m_LayerCount; ++i)
                new (set.input->m_GotoStateInfos + i) anim::GotoStateRequest();
        }
    }
    // A controller without layers needs no goto requests, so their absence is a failure only when
    // the layer count is above zero.
    const bool complete = set.clipSet != nullptr && set.workspace->m_ControllerWorkspace != nullptr &&
                          set.output->m_DynamicValuesOutput != nullptr &&
                          (controller->m_LayerCount == 0 || set.input->m_GotoStateInfos != nullptr);
    // The controller memory last: its presence is what the passes test.
    if (complete)
        set.memory->m_ControllerMemory = anim::CreateControllerMemory(*controller, avatar, &values, allocator);
}

// Takes apart a full or a partly built set. Parts hanging off a record go before the record that
// points to them, and their pointers are cleared so the holder is not left with a dangling one.
void Animator::DestroyEvaluationSet(AnimatorEvaluationSet& set, tavrin::memory::Allocator& allocator)
{
    anim::DestroyAnimationSetMemory(set.clipSet, allocator);
    // Also removes the listeners these bindings placed on transforms; merely freeing the memory
    // would leave the listeners behind.
    DestroyAnimatorBindingConstant(set.valueBindings, allocator);
    DestroyAvatarTransformBindings(set.skeletonBindings, allocator);
    if (set.workspace != nullptr && set.workspace->m_ControllerWorkspace != nullptr)
    {
        anim::DestroyControllerWorkspace(set.workspace->m_ControllerWorkspace, allocator);
        set.workspace->m_ControllerWorkspace = nullptr;
    }
    anim::DestroyAvatarOutput(set.output, allocator);
    if (set.input != nullptr && set.input->m_GotoStateInfos != nullptr)
    {
        allocator.Deallocate(set.input->m_GotoStateInfos);
        set.input->m_GotoStateInfos = nullptr;
    }
    anim::DestroyAvatarInput(set.input, allocator);
    if (set.memory != nullptr && !set.memory->m_ControllerMemory.IsNull())
    {
        anim::DestroyControllerMemory(set.memory->m_ControllerMemory.Get(), allocator);
        set.memory->m_ControllerMemory = nullptr;
    }
    anim::DestroyAvatarMemory(set.memory, allocator);
    anim::DestroyAvatarWorkspace(set.workspace, allocator);
    // Freed last, and only when CreateAvatarRecords made it. The const_cast is valid for that
    // reason: a borrowed constant belongs to its avatar and must not be released here.
    if (set.ownsAvatarConstant)
        anim::DestroyAvatarConstant(const_cast<anim::AvatarConstant*>(set.avatarConstant), allocator);
    // Leaves every pointer at its default, so a second call finds nothing to free twice.
    set = AnimatorEvaluationSet();
}

// Puts the Animator back into the unbound state; the next IsInitialized or Rebind builds new
// records. References into the evaluation set are invalid after this call.
void Animator::ClearBindings()
{
    // Sent first, while the records still stand, so listeners can let go of what they hold in
    // them.
    InvokeEvent(kAnimatorClearEvent);
    DestroyEvaluationSet(m_EvaluationSet, m_RecordAllocator);
    m_ControllerLink.Clear();
    m_AvatarLink.Clear();
    ClearSamplingRecords();
}

void Animator::ClearSamplingRecords()
{
    // The sampling allocator frees only all at once; the bindings' listeners go first.
    DestroyAnimatorBindingConstant(m_SamplingSet.valueBindings, m_SamplingAllocator);
    DestroyAvatarTransformBindings(m_SamplingSet.skeletonBindings, m_SamplingAllocator);
    // The remaining records are not destroyed one by one: the pointers are forgotten here and the
    // Reset below reclaims their memory in one go.
    m_SamplingSet = AnimatorEvaluationSet();
    m_SamplingAllocator.Reset();
}

void Animator::ReportMissingHumanBone(Avatar& avatar)
{
    const anim::AvatarConstant* constant = avatar.GetAvatarConstant();
    // Once per constant: an Animator without controller memory binds again on every pass.
    if (constant == m_CheckedHumanConstant)
        return;
    // Stored before the tests, so a constant found complete is not examined again either.
    // OnAvatarModified sets it back to null to force a new check.
    m_CheckedHumanConstant = constant;
    const anim::Human* human = constant != nullptr ? constant->m_Human.Get() : nullptr;
    // Only an avatar that means to be humanoid (a human skeleton of nodes) lacks bones.
    if (human == nullptr || human->m_Skeleton.IsNull() || human->m_Skeleton->nodeCount == 0)
        return;
    // A negative result means that no required bone is missing.
    const SInt32 bone = anim::FindMissingRequiredHumanBone(*human);
    if (bone < 0)
        return;
    // The bone's node is there: what was refused is the reference pose, short of the skeleton.
    const EngineString message =
        anim::HumanBoneNode(*human, UInt32(bone)) >= 0
            ? FormatString("Avatar '%s' has an incomplete human reference pose", avatar.GetName())
            : FormatString("Avatar '%s' lacks the human bone %s", avatar.GetName(), anim::HumanBoneName(UInt32(bone)));
    ErrorStringObject(message.c_str(), &avatar);
}

// More than a query: without controller memory it tries a full Rebind and then tests again.
// Records may therefore be replaced by this call, and pointers into the set should be fetched
// after it.
bool Animator::IsInitialized()
{
    if (HasControllerMemory())
        return true;
    Rebind();
    return HasControllerMemory();
}

const tavrin::animation::AvatarConstant* Animator::GetAvatarConstant()
{
    // Tests the memory rather than the constant, because it is made right after the constant is
    // chosen. The result can still be null, for instance when the game object is inactive and
    // Rebind does nothing.
    if (m_EvaluationSet.memory == nullptr)
        Rebind();
    return m_EvaluationSet.avatarConstant;
}

// Finds the transform that best stands for the skeleton's node 0 by scoring the Animator's
// transform and every descendant. The fallback is the Animator's own transform, when there is no
// skeleton or no candidate scores above zero.
Transform& Animator::GetAvatarRoot()
{
    Transform& own = animator::TransformOf(*this);
    Avatar* avatar = GetAvatar();
    const anim::AvatarConstant* constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    const anim::Skeleton* skeleton = animator::AvatarSkeleton(constant);
    if (skeleton == nullptr)
        return own;
    std::vector<Transform*> candidates;
    animator::CollectDepthFirst(own, candidates);
    const animator::HierarchyScorer hierarchy(*skeleton);
    const animator::NameScorer names(*constant);
    Transform* best = nullptr;
    UInt32 bestScore = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // A candidate's descendants all come after it in depth-first order, so later candidates
        // have ever fewer transforms to match. With 10 candidates and a best score of 6 the loop
        // stops at i = 4, where 6 are left.
        if (best != nullptr && bestScore >= candidates.size() - i)
            break;
        // A full hierarchy is matched by path hashes at every depth. Without one, only the direct
        // children's names are compared with the skeleton's name IDs.
        const UInt32 score = m_HasTransformHierarchy ? hierarchy.Score(*candidates[i]) : names.Score(*candidates[i]);
        // Strictly greater, so on a tie the earlier candidate in depth-first order stays.
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
    }
    return best != nullptr ? *best : own;
}

// ---- culling ----

void Animator::InitializeVisibilityCulling()
{
    GameObject* go = GetGameObjectOrNull();
    if (go == nullptr || !go->IsActive())
        return;
    // The old listeners go before the list is collected again; otherwise a renderer found both
    // times would carry the event twice.
    ClearContainedRenderers();
    // In the other culling modes renderers do not decide: the Animator counts as visible and
    // listens to none.
    if (m_CullingMode != kCullBasedOnRenderers)
    {
        SetVisible(true);
        return;
    }
    animator::CollectRenderers(animator::TransformOf(*this), m_ContainedRenderers);
    for (Component* renderer : m_ContainedRenderers)
        renderer->AddEvent(&Animator::RendererEvent, this);
    // The starting state is asked for directly, since the events report later changes only.
    SetVisible(AnyContainedRendererVisible());
}

void Animator::ClearContainedRenderers()
{
    for (Component* renderer : m_ContainedRenderers)
        renderer->RemoveEvent(&Animator::RendererEvent, this);
    m_ContainedRenderers.clear();
}

// False for an empty list, so under renderer-based culling an Animator with no renderers counts as
// invisible.
bool Animator::AnyContainedRendererVisible() const
{
    for (Component* renderer : m_ContainedRenderers)
        if (GetMeshServices().IsRendererVisible(*renderer))
            return true;
    return false;
}

void Animator::SetVisible(bool visible)
{
    // Only the step from hidden to visible triggers the catch-up update below; repeated calls with
    // true merely store the value.
    const bool turnedVisible = visible && !m_Visible;
    m_Visible = visible;
    if (!turnedVisible || !IsWorldPlaying())
        return;
    // An Animator in neither list gets no updates from the manager, so it gets no catch-up update
    // either.
    if (m_NormalListIndex == -1 && m_PhysicsListIndex == -1)
        return;
    const float deltaTime = AnimatorFrameDeltaTime();
    // With a zero delta there is no time to catch up on. IsInitialized also guarantees the memory
    // dereferenced below.
    if (deltaTime == 0.0f || !IsInitialized())
        return;
    anim::AvatarMemory& memory = *m_EvaluationSet.memory;
    // Read before it is overwritten, because UpdateAnimators is handed the value the flag had
    // until now.
    const bool firstEval = memory.m_FirstEval;
    memory.m_FirstEval = true;
    // Marks the stored pose as out of date. WriteBack skips the exposed transforms until WriteJob
    // has finished a new pose and set this again.
    memory.m_SkeletonPoseOutputReady = false;
    // UpdateAnimators takes an array of Animators; the address of this local serves as an array of
    // one.
    Animator* self = this;
    UpdateAnimators(&self, 1, deltaTime, firstEval, true, 0.0f);
}

void Animator::RendererEvent(void* userData, Object* sender, int eventType)
{
    Animator& self = *static_cast<Animator*>(userData);
    switch (eventType)
    {
        case kBecameVisibleEvent:
            self.SetVisible(true);
            break;
        case kBecameInvisibleEvent:
            // One renderer going out of view is not enough to hide the Animator: with three
            // renderers and one still visible it stays visible.
            self.SetVisible(self.AnyContainedRendererVisible());
            break;
        case kWillDestroyEvent:
        {
            dynamic_array<Component*>& renderers = self.m_ContainedRenderers;
            for (size_t i = 0; i < renderers.size(); ++i)
            {
                if (renderers[i] == sender)
                {
                    sender->RemoveEvent(&Animator::RendererEvent, userData);
                    // The last entry fills the gap, as the order of the list carries no meaning.
                    // The dying renderer must be out of the list before the visibility query
                    // below, which would otherwise ask about it.
                    renderers[i] = renderers.back();
                    renderers.pop_back();
                    break;
                }
            }
            // Sent under the object registry's lock: the visibility is stored, no update runs from here.
            self.m_Visible = self.AnyContainedRendererVisible();
            break;
        }
        default:
            break;
    }
}

// ---- notices ----

void Animator::OnTransformChanged(int changeMask)
{
    // Keeps the avatar's stored pose in step with outside changes to the transform. Each flag
    // refreshes its own part, so a pure position change leaves rotation and scale as they were.
    if (!HasControllerMemory())
        return;
    Transform& own = animator::TransformOf(*this);
    tavrin::math::xform& avatarX = m_EvaluationSet.memory->m_AvatarX;
    if ((changeMask & kPositionChanged) != 0)
        avatarX.t = animator::PositionLanes(own.GetPosition());
    if ((changeMask & kRotationChanged) != 0)
        avatarX.q = animator::RotationLanes(own.GetRotation());
    if ((changeMask & kScaleChanged) != 0)
        avatarX.s = animator::ScaleLanes(own.GetLossyScale());
}

void Animator::OnAddComponent(Component& component)
{
    // The list holds one renderer per game object, so it is collected afresh instead of just
    // appending the new component.
    if (animator::IsRenderer(component))
        InitializeVisibilityCulling();
}

// ---- the passes ----

void Animator::PrepareForEvaluation(float deltaTime, float unscaledDeltaTime)
{
    // The time step is stored in the input record, where the evaluation stages read it; without
    // records there is nothing to prepare.
    if (m_EvaluationSet.input != nullptr)
        m_EvaluationSet.input->m_DeltaTime = m_UpdateMode == kUpdateUnscaledTime ? unscaledDeltaTime : deltaTime;
}

void Animator::EvaluateJob()
{
    // Cleared ahead of the early returns, so that root motion cannot apply the step of an earlier
    // evaluation a second time.
    m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    AnimatorEvaluationSet& set = m_EvaluationSet;
    if (!HasControllerMemory() || set.valueBindings == nullptr || set.clipSet == nullptr)
        return;
    const anim::AvatarConstant& avatar = *set.avatarConstant;
    // The state machines run first, and EvaluateController then works on the same output, memory
    // and workspace to produce the values.
    anim::EvaluateStateMachines(avatar, *set.input, *set.output, *set.memory, *set.workspace, set.controllerConstant,
                                set.animationSetBindings->animationSet);
    anim::EvaluateController(set.valueBindings->evaluationBindings, *set.input, *set.output, *set.memory,
                             *set.workspace, *set.clipSet);
    const bool human = anim::IsHumanAvatar(avatar);
    // Without a human avatar or a root motion bone there is no motion to turn into a step, and
    // m_DeltaPosition stays zero.
    if (!human && !anim::HasRootMotionBone(avatar))
        return;
    if (set.output->m_MotionOutput == nullptr)
        return;
    const tavrin::math::xform& avatarX = set.memory->m_AvatarX;
    // Turns the local motion step into a world step: scaled by the avatar, for humans also by the
    // human scale, then rotated. A step of (0, 0, 0.5) at scale 2 and human scale 0.9 becomes (0,
    // 0, 0.9); facing 90 degrees around y gives (0.9, 0, 0).
    xmath::float4 step = xmath::Mul(set.output->m_MotionOutput->m_DX.t, avatarX.s);
    if (human)
        step = xmath::Scale(step, avatar.m_Human->m_Scale);
    // Has to come before AdvanceAvatarX: avatarX is a reference into the memory that call
    // receives, and the step belongs to the rotation before the advance.
    m_DeltaPosition = animator::ToVector(xmath::Rotate(xmath::Normalize(avatarX.q), step));
    anim::AdvanceAvatarX(avatar, *set.input, *set.output, *set.memory);
}

// Fires the events of the clips recorded in the workspace's leaf records, each over the span from
// its previous to its current time.
void Animator::FireAnimationEvents()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    const anim::ControllerWorkspace* workspace =
        m_EvaluationSet.workspace != nullptr ? m_EvaluationSet.workspace->m_ControllerWorkspace : nullptr;
    const AnimationSetBindings* bindings = m_EvaluationSet.animationSetBindings;
    // Only existing bindings that rule out events allow the shortcut; with no bindings the clips
    // themselves are asked.
    if (controller == nullptr || workspace == nullptr || workspace->m_LeafRecordCount == 0 ||
        (bindings != nullptr && !bindings->mayHaveEvents))
        return;
    const AnimationClipVector clips = controller->GetAnimationClips();
    // Event methods may rebind or destroy us: fire from a copy, stop once we are gone.
    const std::vector<anim::LeafRecord> records(workspace->m_LeafRecords,
                                                workspace->m_LeafRecords + workspace->m_LeafRecordCount);
    const animator::SelfCheck self(*this);
    for (const anim::LeafRecord& record : records)
    {
        // The ID indexes the controller's current clip list, which need not match the one the
        // records were made with.
        if (record.m_ClipID >= clips.size())
            continue;
        AnimationClip* clip = clips[record.m_ClipID];
        if (clip == nullptr || !clip->HasAnimationEvents())
            continue;
        // Playing backwards, the current time is the lower end of the span. Going from 0.5 to 0.3
        // passes 0.3 and 0.5, so the range keeps its lower bound first.
        if (record.m_Reverse)
            clip->FireAnimationEvents(record.m_Time, record.m_PreviousTime, *this);
        else
            clip->FireAnimationEvents(record.m_PreviousTime, record.m_Time, *this);
        if (self.Gone())
            return;
    }
}

// Moves the object by one of three routes. A receiver of the animator move message takes over
// entirely; otherwise built-in root motion applies if enabled and available; failing both, bound
// root transform values are written directly.
void Animator::UpdateRootMotion()
{
    if (!HasControllerMemory())
        return;
    GameObject* go = GetGameObjectOrNull();
    if (go == nullptr)
        return;
    Transform& own = animator::TransformOf(*this);
    const anim::AvatarConstant& avatar = *m_EvaluationSet.avatarConstant;
    const bool noRootMotion = !anim::IsHumanAvatar(avatar) && !anim::HasRootMotionBone(avatar);
    // A receiver may destroy our game object, and us with it.
    const animator::SelfCheck self(*this);
    // The mask is tested so the message is sent only when some component on the game object
    // handles it.
    if ((go->GetSupportedMessages() & kHasOnAnimatorMove) != 0)
    {
        MessageData none;
        go->SendMessageAny(kOnAnimatorMove, none);
        if (self.Gone())
            return;
    }
    else if (m_ApplyRootMotion && !noRootMotion)
    {
        ApplyBuiltinRootMotion();
        if (self.Gone())
            return;
    }
    else if (m_EvaluationSet.valueBindings != nullptr && m_EvaluationSet.output->m_DynamicValuesOutput != nullptr &&
             HasRootTransformBindings(*m_EvaluationSet.valueBindings))
        WriteRootTransformValues(*m_EvaluationSet.valueBindings, *m_EvaluationSet.output->m_DynamicValuesOutput, own);
    // A receiver may have cleared our records.
    if (m_EvaluationSet.memory == nullptr)
        return;
    // Reads back where the object really ended up, since a receiver may have placed it elsewhere.
    // The next evaluation starts from there; the stored scale is not touched here.
    m_EvaluationSet.memory->m_AvatarX.t = animator::PositionLanes(own.GetPosition());
    m_EvaluationSet.memory->m_AvatarX.q = animator::RotationLanes(own.GetRotation());
}

void Animator::ApplyBuiltinRootMotion()
{
    if (m_EvaluationSet.memory == nullptr)
        return;
    // A copy, not a reference: the message below may clear the records, and the fallback placement
    // at the end still needs this pose.
    const tavrin::math::xform avatarX = m_EvaluationSet.memory->m_AvatarX;
    AnimatorMoveData move;
    move.deltaPosition = m_DeltaPosition;
    move.rotation = animator::ToQuaternion(xmath::Normalize(avatarX.q));
    const anim::MotionOutput* motion =
        m_EvaluationSet.output != nullptr ? m_EvaluationSet.output->m_MotionOutput : nullptr;
    move.gravityWeight = motion != nullptr ? motion->m_GravityWeight : 0.0f;
    // The receiver gets a pointer to this struct and sets the flag in place. The struct lives on
    // this stack frame, so the pointer must not be kept beyond the message.
    move.handled = false;
    MessageData data = MessageData::Pointer(&move, kMessageParameterRootMotion);
    const animator::SelfCheck self(*this);
    GetGameObject()->SendMessageAny(kOnAnimatorMoveBuiltin, data);
    if (self.Gone())
        return;
    // Nobody took the move, so the transform is set straight to the avatar pose that the
    // evaluation arrived at.
    if (!move.handled)
        animator::TransformOf(*this).SetPositionAndRotation(animator::ToVector(avatarX.t), move.rotation);
}

void Animator::SendOnAnimatorIK(int layerIndex)
{
    GameObject* go = GetGameObjectOrNull();
    // Skips building and sending the message when no component on the game object handles it.
    if (go == nullptr || (go->GetSupportedMessages() & kHasOnAnimatorIK) == 0)
        return;
    MessageData data = MessageData::Int(layerIndex);
    go->SendMessageAny(kOnAnimatorIK, data);
}

// Null until controller records exist. A non-null result also means that the avatar constant,
// input, output and memory exist, because CreateControllerRecords checks them before making this
// workspace.
anim::ControllerWorkspace* Animator::GetControllerWorkspace() const
{
    return m_EvaluationSet.workspace != nullptr ? m_EvaluationSet.workspace->m_ControllerWorkspace : nullptr;
}

// Raises or clears the flag that WriteJob consumes. Without a controller workspace the request is
// dropped.
void Animator::SetWritePending(bool value)
{
    if (anim::ControllerWorkspace* workspace = GetControllerWorkspace())
        workspace->m_WritePending = value;
}

// The same arrangement for IKJob: it runs once per raised flag and lowers it itself.
void Animator::SetIKPending(bool value)
{
    if (anim::ControllerWorkspace* workspace = GetControllerWorkspace())
        workspace->m_IKPending = value;
}

// Zero while unbound, which makes every layer index out of range in GetLayerIKPass and so shields
// its access to the controller constant.
UInt32 Animator::GetLayerCount() const
{
    return HasControllerMemory() && m_EvaluationSet.controllerConstant != nullptr
               ? m_EvaluationSet.controllerConstant->m_LayerCount
               : 0;
}

bool Animator::GetLayerIKPass(UInt32 layer) const
{
    if (layer >= GetLayerCount())
        return false;
    const anim::LayerConstant* constant = m_EvaluationSet.controllerConstant->m_LayerArray[layer].Get();
    return constant != nullptr && constant->m_IKPass;
}

// The human stages receive these records as references, so each one is tested here first. Being
// human is not enough, since a pose buffer can be absent on its own.
bool Animator::HasHumanRecords(const AnimatorEvaluationSet& set)
{
    return set.avatarConstant != nullptr && anim::IsHumanAvatar(*set.avatarConstant) && set.input != nullptr &&
           set.output != nullptr && set.memory != nullptr && set.workspace != nullptr &&
           set.output->m_HumanPoseBaseOutput != nullptr && set.output->m_HumanPoseOutput != nullptr &&
           set.workspace->m_BodySkeletonPoseA != nullptr && set.workspace->m_BodySkeletonPoseB != nullptr;
}

void Animator::WriteHumanSkeleton(const AnimatorEvaluationSet& set)
{
    const anim::SkeletonPose* pose = set.output != nullptr ? set.output->m_SkeletonPoseOutput : nullptr;
    if (pose != nullptr && set.skeletonBindings != nullptr)
        WriteSkeletonPoseToTransforms(*set.skeletonBindings, pose->m_X.Get(), pose->count);
}

bool Animator::IsBoundHuman() const { return HasControllerMemory() && HasHumanRecords(m_EvaluationSet); }

// Runs for a bound humanoid only; for other avatars it does nothing.
void Animator::RetargetJob()
{
    if (!IsBoundHuman())
        return;
    AnimatorEvaluationSet& set = m_EvaluationSet;
    anim::RetargetStage(*set.avatarConstant, *set.input, *set.output, *set.memory, *set.workspace,
                        set.controllerConstant);
}

void Animator::IKJob()
{
    anim::ControllerWorkspace* workspace = GetControllerWorkspace();
    if (workspace == nullptr || !workspace->m_IKPending)
        return;
    // Lowered before the human test, so a request on a non-human avatar does not linger until a
    // later bind.
    workspace->m_IKPending = false;
    if (!IsBoundHuman())
        return;
    AnimatorEvaluationSet& set = m_EvaluationSet;
    // The order matters: IKStage adjusts the human pose, and HumanToAvatarSkeleton must then carry
    // the result over to the avatar skeleton.
    anim::IKStage(*set.avatarConstant, *set.input, *set.output, *set.memory, *set.workspace, set.controllerConstant);
    anim::HumanToAvatarSkeleton(*set.avatarConstant, *set.input, *set.output, *set.memory, *set.workspace);
}

// Turns the evaluated values into a pose. With a transform hierarchy it writes to the transforms
// at once; without one it fills the skeleton pose output and leaves the exposed transforms to
// WriteBack.
void Animator::WriteJob()
{
    anim::ControllerWorkspace* workspace = GetControllerWorkspace();
    if (workspace == nullptr || !workspace->m_WritePending)
        return;
    workspace->m_WritePending = false;
    AnimatorEvaluationSet& set = m_EvaluationSet;
    // The output needs no test of its own, because the workspace is made only when it exists. The
    // values inside it can still be missing after a failed allocation.
    if (set.valueBindings == nullptr || set.output->m_DynamicValuesOutput == nullptr)
        return;
    const ValueArray& values = *set.output->m_DynamicValuesOutput;
    const anim::AvatarConstant& avatar = *set.avatarConstant;
    if (m_HasTransformHierarchy)
    {
        // A humanoid's bones first, then the bound values.
        if (HasHumanRecords(set))
            WriteHumanSkeleton(set);
        WriteTransformValues(*set.valueBindings, values, animator::TransformOf(*this));
        return;
    }
    const anim::Skeleton* skeleton = animator::AvatarSkeleton(&avatar);
    anim::SkeletonPose* pose = set.output->m_SkeletonPoseOutput;
    // The global pass writes every skeleton node: a pose short of them (its allocation failed) stays unwritten.
    if (animator::NodeCount(skeleton) == 0 || pose == nullptr || pose->count < skeleton->nodeCount ||
        avatar.m_AvatarSkeletonPose.IsNull())
        return;
    const bool human = anim::IsHumanAvatar(avatar);
    const EvaluationBindings& bindings = set.valueBindings->evaluationBindings;
    // The smaller of the two counts, so neither the bindings nor the skeleton is overrun. With 40
    // bound nodes and 52 skeleton nodes, 40 are taken.
    const UInt32 boundCount = bindings.nodeCount < skeleton->nodeCount ? bindings.nodeCount : skeleton->nodeCount;
    // A human avatar also passes its reverse index array, which relates avatar skeleton nodes to
    // human skeleton nodes; other avatars have no such mapping.
    anim::ValuesToSkeletonPose(boundCount, *avatar.m_AvatarSkeletonPose, values, bindings.nodeBindings, *pose,
                               human ? avatar.m_HumanSkeletonReverseIndexArray.Get() : nullptr, 1);
    // Node 0 gets the avatar's world pose before the global pass, so the nodes below it come out
    // in world space. It has to happen while the pose is still local.
    if (!human)
        pose->m_X[0] = set.memory->m_AvatarX;
    // Source and target are the same pose: the local transforms are replaced by global ones in
    // place.
    anim::SkeletonPoseComputeGlobal(*skeleton, *pose, *pose);
    // Set only after the full pose is finished; the early returns above leave the flag as it was.
    set.memory->m_SkeletonPoseOutputReady = true;
}

// Delivers what WriteJob prepared. With a transform hierarchy the transforms are already written
// and only their change notices go out here; otherwise the finished global pose is written to the
// exposed transforms.
void Animator::WriteBack(float deltaTime)
{
    AnimatorEvaluationSet& set = m_EvaluationSet;
    if (!HasControllerMemory() || set.valueBindings == nullptr || set.output->m_DynamicValuesOutput == nullptr)
        return;
    Transform& own = animator::TransformOf(*this);
    if (m_HasTransformHierarchy)
        SendBoundTransformChanged(own, *set.valueBindings, set.skeletonBindings, true);
    else if (set.memory->m_SkeletonPoseOutputReady && set.output->m_SkeletonPoseOutput != nullptr &&
             set.skeletonBindings != nullptr)
        WriteExposedTransforms(*set.skeletonBindings, set.output->m_SkeletonPoseOutput->m_X.Get(),
                               set.output->m_SkeletonPoseOutput->count);
    const ValueArray& values = *set.output->m_DynamicValuesOutput;
    WriteFloatValues(*set.valueBindings, values);
    WriteObjectReferenceValues(*set.valueBindings, values);
    // The memory is tested again because the notices and writes above can reach code that clears
    // the bindings. The flag survives a zero step only: a delta of 0.016 clears it, and once false
    // it stays false here.
    if (m_EvaluationSet.memory != nullptr)
        m_EvaluationSet.memory->m_FirstEval = m_EvaluationSet.memory->m_FirstEval && deltaTime == 0.0f;
}

// ---- parameters and state queries ----

bool Animator::PrepareToPlay()
{
    // Common entry check for parameter and state queries. It may bind on the spot, so the records
    // are fetched only after it has returned true.
    if (IsInitialized())
        return true;
    ErrorStringObject("Animator has no controller to play", this);
    return false;
}

// Call after PrepareToPlay succeeded, since the constant and memory are dereferenced untested.
// Returns null and logs an error if the ID is unknown or the type differs. The result points into
// the controller's constant and must not outlive the binding.
const tavrin::animation::ValueConstant* Animator::FindParameter(UInt32 id, UInt32 type, const char* typeName)
{
    const anim::ValueArrayConstant* layout = m_EvaluationSet.controllerConstant->m_Values.Get();
    const ValueArray* values = m_EvaluationSet.memory->m_ControllerMemory->m_Values.Get();
    const SInt32 index = FindValueIndex(layout, id);
    if (index < 0 || values == nullptr)
    {
        ErrorStringObject(FormatString("Animator parameter %u does not exist", id).c_str(), this);
        return nullptr;
    }
    const anim::ValueConstant& parameter = layout->m_ValueArray[index];
    if (parameter.m_Type != type)
    {
        ErrorStringObject(FormatString("Animator parameter %u is not a %s", id, typeName).c_str(), this);
        return nullptr;
    }
    // m_Index counts within the float array, not among all parameters, so it is checked against
    // the runtime array's size. With floatCount 3, index 3 is refused.
    if (type == kAnimatorValueFloat && parameter.m_Index >= values->floatCount)
    {
        ErrorStringObject(FormatString("Animator parameter %u does not exist", id).c_str(), this);
        return nullptr;
    }
    return &parameter;
}

bool Animator::SetFloat(UInt32 id, float value)
{
    if (!PrepareToPlay())
        return false;
    const anim::ValueConstant* parameter = FindParameter(id, kAnimatorValueFloat, "float");
    if (parameter == nullptr)
        return false;
    // Goes straight into the controller memory, so the value is lost when the bindings are cleared
    // and rebuilt.
    m_EvaluationSet.memory->m_ControllerMemory->m_Values->floatValues[parameter->m_Index] = value;
    return true;
}

bool Animator::GetFloat(UInt32 id, float* value)
{
    // Zeroed first so that each failure path leaves a defined value. A null pointer is accepted;
    // the call then only tells whether such a float parameter exists.
    if (value != nullptr)
        *value = 0.0f;
    if (!PrepareToPlay())
        return false;
    const anim::ValueConstant* parameter = FindParameter(id, kAnimatorValueFloat, "float");
    if (parameter == nullptr)
        return false;
    if (value != nullptr)
        *value = m_EvaluationSet.memory->m_ControllerMemory->m_Values->floatValues[parameter->m_Index];
    return true;
}

// Resolves a layer to its state machine's constant and runtime memory. A layer does not own a
// machine but names one by index, so layer 2 may refer to machine 0. Both results are borrowed
// from the current binding.
bool Animator::FindLayerStateMachine(int layer, const anim::StateMachineConstant*& constant,
                                     const anim::StateMachineMemory*& memory)
{
    constant = nullptr;
    memory = nullptr;
    if (!PrepareToPlay())
        return false;
    const AnimatorControllerConstant& controller = *m_EvaluationSet.controllerConstant;
    // The sign is tested before the cast; as an unsigned number, -1 would become a huge index.
    if (layer < 0 || static_cast<UInt32>(layer) >= controller.m_LayerCount)
    {
        ErrorStringObject(FormatString("Animator layer %d does not exist", layer).c_str(), this);
        return false;
    }
    const anim::LayerConstant* layerConstant = controller.m_LayerArray[layer].Get();
    const anim::ControllerMemory& controllerMemory = *m_EvaluationSet.memory->m_ControllerMemory;
    // Constant and memory arrays carry separate counts, so the index must fit both.
    if (layerConstant == nullptr || layerConstant->m_StateMachineIndex >= controller.m_StateMachineCount ||
        layerConstant->m_StateMachineIndex >= controllerMemory.m_StateMachineCount)
        return false; // the layer plays nothing
    constant = controller.m_StateMachineArray[layerConstant->m_StateMachineIndex].Get();
    memory = controllerMemory.m_StateMachineMemory[layerConstant->m_StateMachineIndex].Get();
    return constant != nullptr && memory != nullptr;
}

bool Animator::GetCurrentAnimatorStateInfo(int layer, AnimatorStateReport* info)
{
    // Reset before any check, so a failed query leaves default values rather than those of an
    // earlier call.
    if (info != nullptr)
        *info = AnimatorStateReport();
    const anim::StateMachineConstant* constant = nullptr;
    const anim::StateMachineMemory* memory = nullptr;
    if (!FindLayerStateMachine(layer, constant, memory))
        return false;
    anim::StateMachineStateInfo state;
    if (!anim::GetCurrentStateInfo(*constant, *memory, state))
        return false;
    if (info != nullptr)
    {
        info->nameHash = state.nameID;
        info->pathHash = state.pathID;
        info->normalizedTime = state.normalizedTime;
        info->length = state.length;
        info->tagHash = state.tagID;
        info->loop = state.loop;
    }
    return true;
}

// False also when the layer or its machine cannot be resolved, so the result alone does not tell
// that the layer is playing.
bool Animator::IsInTransition(int layer)
{
    const anim::StateMachineConstant* constant = nullptr;
    const anim::StateMachineMemory* memory = nullptr;
    if (!FindLayerStateMachine(layer, constant, memory))
        return false;
    return anim::IsStateMachineInTransition(*memory);
}

// ---- settings ----

void Animator::SetCullingMode(int mode)
{
    m_CullingMode = mode;
    // Rebuilds the renderer list and visibility for the new mode; on an inactive object this waits
    // until PostLoad.
    InitializeVisibilityCulling();
}

void Animator::SetUpdateMode(int mode)
{
    // Without a change there is no need to leave and rejoin a list, which could alter the
    // Animator's place in it.
    if (m_UpdateMode == mode)
        return;
    m_UpdateMode = mode;
    // Another list: leave the old one, join the new one.
    if (m_NormalListIndex != -1 || m_PhysicsListIndex != -1)
    {
        RemoveFromManager();
        AddToManager();
    }
}

void Animator::SetHasTransformHierarchy(bool value)
{
    if (m_HasTransformHierarchy == value)
        return;
    m_HasTransformHierarchy = value;
    // The two settings use different kinds of transform and value bindings, so records made for
    // one do not fit the other.
    ClearBindings();
}

void Animator::SetAvatar(Avatar* avatar)
{
    // Stored before the clearing, so that the next bind picks up the new avatar.
    m_Avatar = avatar;
    OnAvatarModified();
}

void Animator::OnAvatarModified()
{
    // A changed avatar is checked for its human bones again at the next bind.
    m_CheckedHumanConstant = nullptr;
    ClearBindings();
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    // The controller is stored first because UpdateInManager decides on the listing from it.
    // ClearBindings comes in between, so the manager does not meet records that still point into
    // the old controller.
    m_Controller = controller;
    ClearBindings();
    UpdateInManager();
}
