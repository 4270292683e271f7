/*
 * Builds and frees the records a controller plays with, from the constants that describe it to the
 * memory, workspace and output used with one avatar. The constants come first, because the runtime
 * records take their counts, layouts and leaf capacity from them. Which optional records exist
 * follows from two questions put to the avatar: whether it is a usable human, and whether it has a
 * root-motion bone. A public creation function that fails halfway hands its partly built record to
 * the matching destroy function and returns null, so callers get a whole record or none. Constants
 * only refer to the skeletons, layers, machines and values given to them, while the runtime
 * records own the pieces made for them here.
 */
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include <algorithm>
#include "Runtime/Animation/AnimatorAllocation.h"
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/StateMachine.h"
#include "Runtime/Animator/Evaluation/ValueArrayOps.h"

namespace tavrin::animation
{

namespace
{
// Records are built from a layout; a missing one counts as empty.
const ValueArrayConstant& LayoutOrEmpty(const ValueArrayConstant* layout)
{
    // A function-local static outlives the call, so the reference returned for a null layout stays
    // valid.
    static const ValueArrayConstant kEmpty;
    return layout != nullptr ? *layout : kEmpty;
}

// Allocation alone does not finish a motion output; InitMotionOutput must run before it is used.
// Null is returned when the allocation fails, and callers test for it.
MotionOutput* CreateMotionOutput(memory::Allocator& allocator)
{
    MotionOutput* motion = ctrlmem::NewObject<MotionOutput>(allocator);
    if (motion != nullptr)
        InitMotionOutput(*motion);
    return motion;
}

// A pose at rest: identity transforms, zero weights and muscles.
HumanPose* CreateHumanPose(memory::Allocator& allocator) { return ctrlmem::NewObject<HumanPose>(allocator); }

// A pose of every node, or none (a pose whose transforms could not be had is freed).
SkeletonPose* CreateWholePose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    SkeletonPose* pose = CreateSkeletonPose(skeleton, allocator);
    // The pose can come back non-null with a count that differs from the skeleton's. Treating that
    // as failure lets users index the pose by any node of the skeleton.
    if (pose != nullptr && pose->count != skeleton.nodeCount)
    {
        DestroySkeletonPose(pose, allocator);
        return nullptr;
    }
    return pose;
}

// One entry per source node. Failure shows in count, which stays 0 when the array could not be
// had, so callers compare count with the node count instead of testing the pointer. A source
// without nodes therefore passes, with or without an array.
SInt32* CreateNodeMap(const Skeleton& source, const Skeleton* destination, UInt32& count, memory::Allocator& allocator)
{
    count = 0;
    SInt32* map = ctrlmem::NewArray<SInt32>(allocator, source.nodeCount);
    if (map == nullptr)
        return nullptr;
    count = source.nodeCount;
    // Without a destination no source node has a counterpart, so the whole map is filled with -1.
    // The map still exists at full length and can be indexed as usual.
    if (destination != nullptr)
        MapSkeletonNodes(map, source, *destination);
    else
        std::fill_n(map, count, -1);
    return map;
}

// The records a state machine step needs; false when one of them could not be made.
bool CreateMachineRecords(const ControllerConstant& controller, UInt32 leafCapacity, ControllerWorkspace& workspace,
                          memory::Allocator& allocator)
{
    // On failure the pieces already made stay in the workspace; nothing is freed here. The caller
    // must pass the workspace to DestroyControllerWorkspace.
    const UInt32 n = controller.m_StateMachineCount;
    workspace.m_StateMachineOutput = ctrlmem::NewArray<StateMachineOutput*>(allocator, n);
    workspace.m_StateMachineWorkspace = ctrlmem::NewArray<StateMachineWorkspace*>(allocator, n);
    // A null array is an error only when there are machines to hold, since a controller without
    // machines needs no storage.
    if (n > 0 && (workspace.m_StateMachineOutput == nullptr || workspace.m_StateMachineWorkspace == nullptr))
        return false;
    // The count is set once both arrays exist and before their entries are filled. Cleanup walks
    // this many entries, so a failure at machine 1 of 3 also visits the entries not reached yet,
    // which have to be null by then.
    workspace.m_StateMachineCount = n;
    UInt32 motionSets = 0;
    for (UInt32 k = 0; k < n; ++k)
    {
        const StateMachineConstant* machine = GetControllerStateMachine(controller, k);
        // A hole in the machine array fails the whole build, so code that steps the machines can
        // rely on a record at each index below the count.
        if (machine == nullptr)
            return false;
        workspace.m_StateMachineOutput[k] = CreateStateMachineOutput(*machine, leafCapacity, allocator);
        workspace.m_StateMachineWorkspace[k] = CreateStateMachineWorkspace(*machine, leafCapacity, allocator);
        if (workspace.m_StateMachineOutput[k] == nullptr || workspace.m_StateMachineWorkspace[k] == nullptr)
            return false;
        // Borrowed from the controller, which must therefore outlive this workspace.
        workspace.m_StateMachineWorkspace[k]->values = controller.m_Values.Get();
        // The timing weights are one array shared by the machines, so it is sized for the widest.
        // Machines with 1, 3 and 2 motion sets give an array of 3.
        motionSets = std::max(motionSets, machine->m_MotionSetCount);
    }
    workspace.m_MotionSetTimingWeightArray = ctrlmem::NewArray<float>(allocator, motionSets);
    if (motionSets > 0 && workspace.m_MotionSetTimingWeightArray == nullptr)
        return false;
    workspace.m_MotionSetCount = motionSets;
    return true;
}

// Fills the pointer arrays that CreateLeafOutputs made. A null motion or human pose array means
// that the avatar has no use for that kind, and it is skipped. On false, the leaves made so far
// stay for the caller to free.
bool CreateLeafRecordsOf(LeafOutputs& leaves, const ValueArrayConstant& layout, memory::Allocator& allocator)
{
    for (UInt32 k = 0; k < leaves.m_Size; ++k)
    {
        leaves.m_ValuesArray[k] = CreateValueArray(layout, allocator);
        if (leaves.m_ValuesArray[k] == nullptr)
            return false;
        if (leaves.m_MotionArray != nullptr && (leaves.m_MotionArray[k] = CreateMotionOutput(allocator)) == nullptr)
            return false;
        if (leaves.m_HumanPoseArray != nullptr && (leaves.m_HumanPoseArray[k] = CreateHumanPose(allocator)) == nullptr)
            return false;
    }
    return true;
}
} // namespace

// Null covers three cases: an index past the end, no layer array, and an entry that refers to
// nothing. Callers have to test the result even for an index below the layer count.
const LayerConstant* GetControllerLayer(const ControllerConstant& controller, UInt32 index)
{
    if (index >= controller.m_LayerCount || controller.m_LayerArray.IsNull())
        return nullptr;
    return controller.m_LayerArray[index].Get();
}

// Works like GetControllerLayer, but the callers differ on null: the functions that build machine
// records fail on it, while AssignLeafOffsets skips the layer.
const StateMachineConstant* GetControllerStateMachine(const ControllerConstant& controller, UInt32 index)
{
    if (index >= controller.m_StateMachineCount || controller.m_StateMachineArray.IsNull())
        return nullptr;
    return controller.m_StateMachineArray[index].Get();
}

// The creation functions below each ask this anew to decide which human records to make. Their
// answers agree only while the avatar's human part stays unchanged, so changing it calls for
// rebuilding the records.
bool IsHumanAvatar(const AvatarConstant& avatar)
{
    // A human lacking a bone every humanoid needs plays as a generic avatar.
    return !avatar.m_Human.IsNull() && !avatar.m_Human->m_Skeleton.IsNull() &&
           avatar.m_Human->m_Skeleton->nodeCount > 0 && FindMissingRequiredHumanBone(*avatar.m_Human) == -1;
}

// Index -1 stands for no bone. A human may have a bone index too, so code that treats the two
// kinds differently asks IsHumanAvatar first.
bool HasRootMotionBone(const AvatarConstant& avatar) { return avatar.m_RootMotionBoneIndex != -1; }

// ---- constants built in memory ----

AvatarConstant* CreateAvatarConstant(const Skeleton* skeleton, const SkeletonPose* skeletonPose,
                                     const SkeletonPose* defaultPose, const Human* human,
                                     const Skeleton* rootMotionSkeleton, SInt32 rootMotionBoneIndex,
                                     const math::xform& rootMotionBoneX, memory::Allocator& allocator)
{
    AvatarConstant* avatar = CreateAvatarConstant(allocator);
    if (avatar == nullptr)
        return nullptr;
    // The constant only refers to what it is given; its own arrays are the index maps below.
    avatar->m_AvatarSkeleton = const_cast<Skeleton*>(skeleton);
    // The casts are needed because the fields are not const, while the arguments are. The given
    // objects must outlive the constant, which never frees them.
    avatar->m_AvatarSkeletonPose = const_cast<SkeletonPose*>(skeletonPose);
    avatar->m_DefaultPose = const_cast<SkeletonPose*>(defaultPose);
    avatar->m_Human = const_cast<Human*>(human);
    avatar->m_RootMotionBoneIndex = rootMotionBoneIndex;
    avatar->m_RootMotionBoneX = rootMotionBoneX;
    avatar->m_RootMotionSkeleton = const_cast<Skeleton*>(rootMotionSkeleton);

    bool ok = true;
    // The test reads m_Human from the new constant, so the assignments above have to come first.
    // It also proves that human and its skeleton are not null, which the dereference below depends
    // on.
    if (IsHumanAvatar(*avatar))
    {
        const Skeleton& humanSkeleton = *human->m_Skeleton;
        // Indexed by human node. With no avatar skeleton the map is still made, all -1.
        avatar->m_HumanSkeletonIndexArray =
            CreateNodeMap(humanSkeleton, skeleton, avatar->m_HumanSkeletonIndexCount, allocator);
        // The map's count equals the node count only if its array was allocated, so this detects
        // running out of memory.
        ok = avatar->m_HumanSkeletonIndexCount == humanSkeleton.nodeCount;
        if (skeleton != nullptr)
        {
            // The opposite direction, indexed by avatar node, so its length is the avatar
            // skeleton's node count. With 25 human nodes and 60 avatar nodes the two maps hold 25
            // and 60 entries.
            avatar->m_HumanSkeletonReverseIndexArray =
                CreateNodeMap(*skeleton, &humanSkeleton, avatar->m_HumanSkeletonReverseIndexCount, allocator);
            ok = ok && avatar->m_HumanSkeletonReverseIndexCount == skeleton->nodeCount;
        }
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr)
    {
        // Reached only by avatars that are not usable humans. A bone index without a root-motion
        // skeleton builds no map and still counts as success.
        avatar->m_RootMotionSkeletonIndexArray =
            CreateNodeMap(*rootMotionSkeleton, skeleton, avatar->m_RootMotionSkeletonIndexCount, allocator);
        ok = avatar->m_RootMotionSkeletonIndexCount == rootMotionSkeleton->nodeCount;
    }
    if (!ok)
    {
        DestroyAvatarConstant(avatar, allocator);
        return nullptr;
    }
    return avatar;
}

// Frees the three index maps and the constant itself. The skeletons, poses and human it refers to
// stay with whoever supplied them.
void DestroyAvatarConstant(AvatarConstant* avatar, memory::Allocator& allocator)
{
    if (avatar == nullptr)
        return;
    allocator.Deallocate(avatar->m_HumanSkeletonIndexArray.Get());
    allocator.Deallocate(avatar->m_HumanSkeletonReverseIndexArray.Get());
    allocator.Deallocate(avatar->m_RootMotionSkeletonIndexArray.Get());
    ctrlmem::DeleteObject(allocator, avatar);
}

// Sets only the two indices and the IK pass; the remaining fields, the default weight among them,
// keep the values a new LayerConstant starts with. The indices are not checked here, since the
// controller they will be used with is not known yet.
LayerConstant* CreateLayerConstant(UInt32 stateMachineIndex, UInt32 motionSetIndex, memory::Allocator& allocator)
{
    LayerConstant* layer = ctrlmem::NewObject<LayerConstant>(allocator);
    if (layer == nullptr)
        return nullptr;
    layer->m_StateMachineIndex = stateMachineIndex;
    layer->m_StateMachineMotionSetIndex = motionSetIndex;
    layer->m_IKPass = true;
    return layer;
}

void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& allocator)
{
    if (layer != nullptr)
        ctrlmem::DeleteObject(allocator, layer);
}

ControllerConstant* CreateControllerConstant(UInt32 layerCount, LayerConstant* const* layers, UInt32 stateMachineCount,
                                             StateMachineConstant* const* stateMachines, ValueArrayConstant* values,
                                             ValueArray* defaultValues, memory::Allocator& allocator)
{
    // A null array makes its count 0, so the linking below never reads through it.
    if (layers == nullptr)
        layerCount = 0;
    if (stateMachines == nullptr)
        stateMachineCount = 0;
    ControllerConstant* controller = ctrlmem::NewObject<ControllerConstant>(allocator);
    if (controller == nullptr)
        return nullptr;
    // The second link is tried only if the first worked. Destroying the controller after either
    // failure frees whatever link arrays exist, but not the layers or machines.
    if (!ctrlmem::LinkRecords(layers, layerCount, controller->m_LayerCount, controller->m_LayerArray, allocator) ||
        !ctrlmem::LinkRecords(stateMachines, stateMachineCount, controller->m_StateMachineCount,
                              controller->m_StateMachineArray, allocator))
    {
        DestroyControllerConstant(controller, allocator);
        return nullptr;
    }
    controller->m_Values = values;
    controller->m_DefaultValues = defaultValues;
    // Has to come last, because it finds the states through the layer and machine arrays linked
    // above. It writes into the state records that were passed in, not into copies.
    AssignLeafOffsets(*controller);
    return controller;
}

// Frees the two link arrays and the controller. Layers, machines, the value layout and the default
// values belong to the caller and need freeing separately.
void DestroyControllerConstant(ControllerConstant* controller, memory::Allocator& allocator)
{
    if (controller == nullptr)
        return;
    allocator.Deallocate(controller->m_LayerArray.Get());
    allocator.Deallocate(controller->m_StateMachineArray.Get());
    ctrlmem::DeleteObject(allocator, controller);
}

// Gives leaves a position in one numbering that runs across layers and states. If layer 0 has
// states with 2 and 3 leaves and layer 1, on another machine, has a state with 4, the offsets are
// 0, 2 and 5, and the total ends at 9. Changing a leaf count or the order of layers or states
// makes the offsets stale until this runs again.
void AssignLeafOffsets(ControllerConstant& controller)
{
    UInt32 total = 0;
    for (UInt32 i = 0; i < controller.m_LayerCount; ++i)
    {
        const LayerConstant* layer = GetControllerLayer(controller, i);
        // A layer without a machine has no leaves and takes no range, so later offsets do not move
        // because of it.
        if (layer == nullptr || layer->m_StateMachineIndex == LayerConstant::kNoStateMachine)
            continue;
        const StateMachineConstant* machine = GetControllerStateMachine(controller, layer->m_StateMachineIndex);
        if (machine == nullptr)
            continue;
        // Each state holds one leaf info per motion set, and the layer picks which one it plays.
        // Two layers on the same machine with different motion sets thus get ranges of their own.
        const UInt32 motionSet = layer->m_StateMachineMotionSetIndex;
        for (UInt32 s = 0; s < machine->m_StateConstantCount; ++s)
        {
            const StateConstant* state = GetStateMachineState(*machine, s);
            // A state with no leaf info for this motion set is passed over and its stored offset,
            // if any, is left alone.
            if (state == nullptr || motionSet >= state->m_MotionSetCount || state->m_LeafInfoArray.IsNull())
                continue;
            LeafInfoConstant& info = state->m_LeafInfoArray[motionSet];
            info.m_IndexOffset = total;
            total += info.m_Count;
        }
    }
}

// ---- runtime records ----

AvatarInput* CreateAvatarInput(memory::Allocator& allocator) { return ctrlmem::NewObject<AvatarInput>(allocator); }

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    if (input != nullptr)
        ctrlmem::DeleteObject(allocator, input);
}

AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator) { return ctrlmem::NewObject<AvatarMemory>(allocator); }

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator)
{
    if (memory != nullptr)
        ctrlmem::DeleteObject(allocator, memory);
}

// A human gets three scratch poses of the human skeleton and a human pose; a generic avatar with a
// root-motion bone and skeleton gets a local and a global pose of that skeleton. Other avatars get
// a workspace without poses, which is a valid result.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator)
{
    AvatarWorkspace* workspace = ctrlmem::NewObject<AvatarWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    bool ok = true;
    if (IsHumanAvatar(avatar))
    {
        const Skeleton& human = *avatar.m_Human->m_Skeleton;
        workspace->m_BodySkeletonPoseA = CreateWholePose(human, allocator);
        workspace->m_BodySkeletonPoseB = CreateWholePose(human, allocator);
        workspace->m_BodySkeletonPoseC = CreateWholePose(human, allocator);
        workspace->m_HumanPose = CreateHumanPose(allocator);
        // The four allocations are made first and judged together. Any that succeeded are released
        // by the destroy call below.
        ok = workspace->m_BodySkeletonPoseA != nullptr && workspace->m_BodySkeletonPoseB != nullptr &&
             workspace->m_BodySkeletonPoseC != nullptr && workspace->m_HumanPose != nullptr;
    }
    else if (HasRootMotionBone(avatar) && !avatar.m_RootMotionSkeleton.IsNull())
    {
        workspace->m_RootMotionSkeletonPoseLocal = CreateWholePose(*avatar.m_RootMotionSkeleton, allocator);
        workspace->m_RootMotionSkeletonPoseGlobal = CreateWholePose(*avatar.m_RootMotionSkeleton, allocator);
        ok = workspace->m_RootMotionSkeletonPoseLocal != nullptr && workspace->m_RootMotionSkeletonPoseGlobal != nullptr;
    }
    if (!ok)
    {
        DestroyAvatarWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

// Also serves half-built workspaces. The members are passed on without a null test, though one
// kind of avatar always lacks the other's poses, so the helpers called here have to accept null.
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroySkeletonPose(workspace->m_BodySkeletonPoseA, allocator);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseB, allocator);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseC, allocator);
    DestroySkeletonPose(workspace->m_RootMotionSkeletonPoseLocal, allocator);
    DestroySkeletonPose(workspace->m_RootMotionSkeletonPoseGlobal, allocator);
    ctrlmem::DeleteObject(allocator, workspace->m_HumanPose);
    ctrlmem::DeleteObject(allocator, workspace);
}

// With a transform hierarchy a generic avatar gets no skeleton pose, while a human gets one either
// way. Without a hierarchy both kinds get one, provided the avatar skeleton has nodes.
AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hasTransformHierarchy, memory::Allocator& allocator)
{
    AvatarOutput* output = ctrlmem::NewObject<AvatarOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    const bool human = IsHumanAvatar(avatar);
    bool ok = true;
    if (!avatar.m_AvatarSkeleton.IsNull() && avatar.m_AvatarSkeleton->nodeCount > 0 &&
        !(hasTransformHierarchy && !human))
        ok = (output->m_SkeletonPoseOutput = CreateWholePose(*avatar.m_AvatarSkeleton, allocator)) != nullptr;
    // Each step runs only while the earlier ones succeeded, so ok still holds the first failure
    // when it is tested at the end.
    if (ok && (human || HasRootMotionBone(avatar)))
        ok = (output->m_MotionOutput = CreateMotionOutput(allocator)) != nullptr;
    if (ok && human)
    {
        output->m_HumanPoseBaseOutput = CreateHumanPose(allocator);
        output->m_HumanPoseOutput = CreateHumanPose(allocator);
        ok = output->m_HumanPoseBaseOutput != nullptr && output->m_HumanPoseOutput != nullptr;
    }
    if (!ok)
    {
        DestroyAvatarOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    // The dynamic values are not made by CreateAvatarOutput. Whoever attaches them hands over
    // ownership, and they must come from the same allocator.
    DestroyValueArray(output->m_DynamicValuesOutput, allocator);
    DestroySkeletonPose(output->m_SkeletonPoseOutput, allocator);
    ctrlmem::DeleteObject(allocator, output->m_MotionOutput);
    ctrlmem::DeleteObject(allocator, output->m_HumanPoseBaseOutput);
    ctrlmem::DeleteObject(allocator, output->m_HumanPoseOutput);
    ctrlmem::DeleteObject(allocator, output);
}

// Holds what lasts from frame to frame: machine memories, a blending state and weight per layer,
// and the controller's own values. The blending states use the layout of the bound values, while
// m_Values uses the controller's layout, so an index into one does not fit the other.
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         const ValueArrayConstant* boundValues, memory::Allocator& allocator)
{
    ControllerMemory* memory = ctrlmem::NewObject<ControllerMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    const bool human = IsHumanAvatar(avatar);
    const bool withMotion = human || HasRootMotionBone(avatar);
    const ValueArrayConstant& bound = LayoutOrEmpty(boundValues);
    // Frees everything made so far and yields null, so each failing step below can leave with a
    // single return.
    auto fail = [&]() {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    };

    const UInt32 machines = controller.m_StateMachineCount;
    memory->m_StateMachineMemory = ctrlmem::NewArray<OffsetPtr<StateMachineMemory>>(allocator, machines);
    if (machines > 0 && memory->m_StateMachineMemory.IsNull())
        return fail();
    // Set only after the array is known to exist, because DestroyControllerMemory indexes the
    // array up to this count.
    memory->m_StateMachineCount = machines;
    for (UInt32 k = 0; k < machines; ++k)
    {
        const StateMachineConstant* machine = GetControllerStateMachine(controller, k);
        if (machine == nullptr)
            return fail();
        memory->m_StateMachineMemory[k] = CreateStateMachineMemory(*machine, allocator);
        if (memory->m_StateMachineMemory[k].IsNull())
            return fail();
    }

    const UInt32 layers = controller.m_LayerCount;
    memory->m_InteruptedTransitionsBlendingStateArray = ctrlmem::NewArray<BlendingState>(allocator, layers);
    memory->m_LayerWeights = ctrlmem::NewArray<float>(allocator, layers);
    if (layers > 0 && (memory->m_InteruptedTransitionsBlendingStateArray.IsNull() || memory->m_LayerWeights.IsNull()))
        return fail();
    // Both layer arrays are present from here on. The destroy function walks the blending states
    // by this count, so setting it before the check above would let it index a missing array.
    memory->m_LayerCount = layers;
    for (UInt32 i = 0; i < layers; ++i)
    {
        BlendingState& blending = memory->m_InteruptedTransitionsBlendingStateArray[i];
        blending.m_DynamicValuesBlending = CreateValueArray(bound, allocator);
        blending.m_DynamicValuesBlendingMask = CreateValueArrayMask(bound, allocator);
        if (blending.m_DynamicValuesBlending.IsNull() || blending.m_DynamicValuesBlendingMask.IsNull())
            return fail();
        // The blending state mirrors the kinds of output the avatar has: a generic avatar without
        // a root-motion bone blends values only, one with the bone adds motion, and a human adds
        // motion and a human pose.
        if (withMotion && (blending.m_MotionBlending = CreateMotionOutput(allocator)).IsNull())
            return fail();
        if (human && (blending.m_HumanPoseBlending = CreateHumanPose(allocator)).IsNull())
            return fail();
        const LayerConstant* layer = GetControllerLayer(controller, i);
        // A missing layer starts at weight 0 and does not fail the build, unlike a missing state
        // machine.
        memory->m_LayerWeights[i] = layer != nullptr ? layer->m_DefaultWeight : 0.0f;
    }

    memory->m_Values = CreateValueArray(LayoutOrEmpty(controller.m_Values.Get()), allocator);
    if (memory->m_Values.IsNull())
        return fail();
    // Without default values the array keeps the contents CreateValueArray gave it.
    if (!controller.m_DefaultValues.IsNull())
        CopyValueArray(*controller.m_DefaultValues, *memory->m_Values);
    return memory;
}

// Contents go before the arrays that hold their pointers, since those pointers cannot be read once
// an array is freed. Accepts memory that CreateControllerMemory abandoned halfway.
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    for (UInt32 k = 0; k < memory->m_StateMachineCount; ++k)
        DestroyStateMachineMemory(memory->m_StateMachineMemory[k].Get(), allocator);
    allocator.Deallocate(memory->m_StateMachineMemory.Get());
    for (UInt32 i = 0; i < memory->m_LayerCount; ++i)
    {
        BlendingState& blending = memory->m_InteruptedTransitionsBlendingStateArray[i];
        DestroyValueArray(blending.m_DynamicValuesBlending.Get(), allocator);
        DestroyValueArrayMask(blending.m_DynamicValuesBlendingMask.Get(), allocator);
        ctrlmem::DeleteObject(allocator, blending.m_MotionBlending.Get());
        ctrlmem::DeleteObject(allocator, blending.m_HumanPoseBlending.Get());
    }
    allocator.Deallocate(memory->m_InteruptedTransitionsBlendingStateArray.Get());
    allocator.Deallocate(memory->m_LayerWeights.Get());
    DestroyValueArray(memory->m_Values.Get(), allocator);
    ctrlmem::DeleteObject(allocator, memory);
}

// Scratch records for evaluating one controller on one avatar. The leafCount argument can only
// raise the capacity: asking for 4 when the controller needs 10 gives 10, and asking for 16 gives
// 16.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AvatarConstant& avatar,
                                               UInt32 leafCount, const ValueArrayConstant* boundValues,
                                               memory::Allocator& allocator)
{
    ControllerWorkspace* workspace = ctrlmem::NewObject<ControllerWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    const bool human = IsHumanAvatar(avatar);
    const bool withMotion = human || HasRootMotionBone(avatar);
    const ValueArrayConstant& bound = LayoutOrEmpty(boundValues);
    // The current and the next state of a layer may each weight as many leaves as the controller's widest tree.
    const UInt32 capacity = std::max(leafCount, ComputeLeafCapacity(controller));

    // From here on each block runs only if the one before succeeded, and a failure falls through
    // to the single cleanup at the end.
    bool ok = CreateMachineRecords(controller, capacity, *workspace, allocator);
    if (ok)
    {
        // Two steps: first the pointer arrays, then the records they point to. The leaf outputs
        // are stored in the workspace before being filled, so cleanup finds them if filling fails.
        workspace->m_LeafOutputs = CreateLeafOutputs(capacity, withMotion, human, allocator);
        ok = workspace->m_LeafOutputs != nullptr && CreateLeafRecordsOf(*workspace->m_LeafOutputs, bound, allocator);
    }
    if (ok)
    {
        workspace->m_ValueArray = CreateValueArray(bound, allocator);
        ok = !workspace->m_ValueArray.IsNull();
        if (ok && withMotion)
            ok = !(workspace->m_MotionOutput = CreateMotionOutput(allocator)).IsNull();
        if (ok && human)
            ok = !(workspace->m_HumanPose = CreateHumanPose(allocator)).IsNull();
    }
    if (ok)
    {
        // Each layer has room for a full set of leaf records. The product is taken in 64 bits
        // because 32 could wrap: 70000 layers of 70000 leaves make 4900000000, which would shrink
        // to 605032704 and pass as a valid size. 3 layers of 8 leaves make 24.
        const UInt64 records = UInt64(controller.m_LayerCount) * capacity;
        ok = records <= 0xFFFFFFFFu;
        // No layers or no leaves means no records. That is not a failure, and the capacity keeps
        // its initial value.
        if (ok && records > 0)
        {
            workspace->m_LeafRecords = CreateLeafRecords(UInt32(records), allocator);
            ok = workspace->m_LeafRecords != nullptr;
            workspace->m_LeafRecordCapacity = ok ? UInt32(records) : 0;
        }
    }
    if (ok)
    {
        // These share the bound layout with the leaf and layer values, so one value index
        // addresses the same value in all of them.
        workspace->m_StartValues = CreateValueArray(bound, allocator);
        workspace->m_StopValues = CreateValueArray(bound, allocator);
        workspace->m_LeafMask = CreateValueArrayMask(bound, allocator);
        workspace->m_LayerMask = CreateValueArrayMask(bound, allocator);
        workspace->m_PendingDefaults = CreateValueArrayMask(bound, allocator);
        ok = workspace->m_StartValues != nullptr && workspace->m_StopValues != nullptr &&
             workspace->m_LeafMask != nullptr && workspace->m_LayerMask != nullptr &&
             workspace->m_PendingDefaults != nullptr;
    }
    if (!ok)
    {
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

// Undoes CreateControllerWorkspace, finished or not. The machine counts and leaf size say how far
// the arrays may be walked, and they are set only after their arrays exist.
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (UInt32 k = 0; k < workspace->m_StateMachineCount; ++k)
    {
        DestroyStateMachineOutput(workspace->m_StateMachineOutput[k], allocator);
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspace[k], allocator);
    }
    allocator.Deallocate(workspace->m_StateMachineOutput);
    allocator.Deallocate(workspace->m_StateMachineWorkspace);
    allocator.Deallocate(workspace->m_MotionSetTimingWeightArray);
    // DestroyLeafOutputs frees only the pointer arrays, so the values, motions and poses they
    // point to have to be destroyed first.
    if (LeafOutputs* leaves = workspace->m_LeafOutputs)
    {
        for (UInt32 k = 0; k < leaves->m_Size; ++k)
        {
            DestroyValueArray(leaves->m_ValuesArray[k], allocator);
            if (leaves->m_MotionArray != nullptr)
                ctrlmem::DeleteObject(allocator, leaves->m_MotionArray[k]);
            if (leaves->m_HumanPoseArray != nullptr)
                ctrlmem::DeleteObject(allocator, leaves->m_HumanPoseArray[k]);
        }
        DestroyLeafOutputs(leaves, allocator);
    }
    DestroyValueArray(workspace->m_ValueArray.Get(), allocator);
    ctrlmem::DeleteObject(allocator, workspace->m_MotionOutput.Get());
    ctrlmem::DeleteObject(allocator, workspace->m_HumanPose.Get());
    DestroyLeafRecords(workspace->m_LeafRecords, allocator);
    DestroyValueArray(workspace->m_StartValues, allocator);
    DestroyValueArray(workspace->m_StopValues, allocator);
    DestroyValueArrayMask(workspace->m_LeafMask, allocator);
    DestroyValueArrayMask(workspace->m_LayerMask, allocator);
    DestroyValueArrayMask(workspace->m_PendingDefaults, allocator);
    ctrlmem::DeleteObject(allocator, workspace);
}

// Makes the arrays only; their entries are filled by CreateLeafRecordsOf. An unwanted kind is left
// as a null array, which later code reads as the sign that the avatar has no motion or no human
// pose.
LeafOutputs* CreateLeafOutputs(UInt32 n, bool withMotion, bool withHumanPose, memory::Allocator& allocator)
{
    LeafOutputs* outputs = ctrlmem::NewObject<LeafOutputs>(allocator);
    if (outputs == nullptr)
        return nullptr;
    outputs->m_ValuesArray = ctrlmem::NewArray<ValueArray*>(allocator, n);
    outputs->m_MotionArray = withMotion ? ctrlmem::NewArray<MotionOutput*>(allocator, n) : nullptr;
    outputs->m_HumanPoseArray = withHumanPose ? ctrlmem::NewArray<HumanPose*>(allocator, n) : nullptr;
    outputs->m_Weights = ctrlmem::NewArray<float>(allocator, n);
    // A null optional array is a failure only if it was asked for, and no null array matters when
    // n is 0.
    if (n > 0 && (outputs->m_ValuesArray == nullptr || outputs->m_Weights == nullptr ||
                  (withMotion && outputs->m_MotionArray == nullptr) ||
                  (withHumanPose && outputs->m_HumanPoseArray == nullptr)))
    {
        DestroyLeafOutputs(outputs, allocator);
        return nullptr;
    }
    // Set last, so a size above 0 implies that the wanted arrays exist.
    outputs->m_Size = n;
    return outputs;
}

// Does not touch the records the entries point to; whoever made them must release them before this
// call, while the arrays can still be read.
void DestroyLeafOutputs(LeafOutputs* outputs, memory::Allocator& allocator)
{
    if (outputs == nullptr)
        return;
    allocator.Deallocate(outputs->m_ValuesArray);
    allocator.Deallocate(outputs->m_MotionArray);
    allocator.Deallocate(outputs->m_HumanPoseArray);
    allocator.Deallocate(outputs->m_Weights);
    ctrlmem::DeleteObject(allocator, outputs);
}

LeafRecord* CreateLeafRecords(UInt32 n, memory::Allocator& allocator) { return ctrlmem::NewArray<LeafRecord>(allocator, n); }

// Returns only the block of records; nothing a record may refer to is released with it.
void DestroyLeafRecords(LeafRecord* records, memory::Allocator& allocator) { allocator.Deallocate(records); }

} // namespace tavrin::animation
