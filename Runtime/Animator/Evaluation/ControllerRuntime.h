#pragma once
// The per-Animator records of a controller playing on an avatar: what the
// caller feeds in each frame (AvatarInput), what survives between frames
// (AvatarMemory, ControllerMemory, BlendingState), scratch (AvatarWorkspace,
// ControllerWorkspace, LeafOutputs, leaf records) and the results
// (AvatarOutput); their create and destroy functions, and the avatar,
// layer and controller constants built in memory.
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/Constant/BlobMath.h"
#include "Runtime/Animation/Constant/HumanPose.h"
#include "Runtime/Animation/Constant/OffsetPtr.h"
#include "Runtime/Animation/Constant/Skeleton.h"
#include "Runtime/Animation/Constant/ValueArrayConstant.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Animator/Evaluation/ControllerConstant.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

struct StateMachineMemory;
struct StateMachineOutput;
struct StateMachineWorkspace;
struct GotoStateRequest;
struct MotionOutput;

// A human avatar has a Human whose skeleton has at least one node and who
// has every bone a humanoid needs (FindMissingRequiredHumanBone).
bool IsHumanAvatar(const AvatarConstant& avatar);
// m_RootMotionBoneIndex is not -1.
bool HasRootMotionBone(const AvatarConstant& avatar);

// ---- records ----

// Written by the Animator before each evaluation.
struct AvatarInput
{
    // One request per controller layer, allocated zeroed by the Animator's controller set-up.
    GotoStateRequest* m_GotoStateInfos = nullptr;
    float m_DeltaTime = 0.0f;
    SInt32 m_TargetIndex = -1;
    float m_TargetTime = 1.0f;
    float m_FeetPivotWeight = 1.0f;
    bool m_StabilizeFeet = false;
    // The retarget stage copies the second human pose over the first.
    alignas(4) bool m_CopySecondHumanPose = false;
};

struct ControllerMemory;

// Kept between frames.
struct alignas(16) AvatarMemory
{
    OffsetPtr<ControllerMemory> m_ControllerMemory;
    math::xform m_AvatarX;
    math::xform m_LeftFootX;
    math::xform m_RightFootX;
    math::float4 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
};

// One per layer: the pose of a transition that another transition may interrupt.
struct BlendingState
{
    OffsetPtr<ValueArray> m_DynamicValuesBlending;
    OffsetPtr<ValueArrayMask> m_DynamicValuesBlendingMask;
    OffsetPtr<MotionOutput> m_MotionBlending;
    OffsetPtr<HumanPose> m_HumanPoseBlending;
    float m_BlendFactor = 0.0f;
};

struct ControllerMemory
{
    UInt32 m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    UInt32 m_LayerCount = 0;
    OffsetPtr<BlendingState> m_InteruptedTransitionsBlendingStateArray;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
};

// Which clip of which layer was sampled at which times with which weight,
// for the Animator's clip queries and events.
struct LeafRecord
{
    UInt32 m_ClipID = 0xFFFFFFFFu;
    UInt32 m_LayerIndex = 0xFFFFFFFFu;
    float m_Weight = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_Time = 0.0f;
    bool m_Reverse = false;
};

// Per-leaf results of one layer; n entries each.
struct LeafOutputs
{
    ValueArray** m_ValuesArray = nullptr;
    MotionOutput** m_MotionArray = nullptr; // with a root motion bone or human
    HumanPose** m_HumanPoseArray = nullptr; // human only
    float* m_Weights = nullptr;
    UInt32 m_Size = 0;
};

// Scratch of one evaluation.
struct ControllerWorkspace
{
    UInt32 m_StateMachineCount = 0;
    StateMachineOutput** m_StateMachineOutput = nullptr;
    StateMachineWorkspace** m_StateMachineWorkspace = nullptr;
    UInt32 m_MotionSetCount = 0;
    float* m_MotionSetTimingWeightArray = nullptr;
    LeafOutputs* m_LeafOutputs = nullptr;
    OffsetPtr<ValueArray> m_ValueArray;  // the current layer's blended values
    OffsetPtr<MotionOutput> m_MotionOutput;
    OffsetPtr<HumanPose> m_HumanPose;
    UInt32 m_LeafRecordCount = 0;
    UInt32 m_LeafRecordCapacity = 0;
    LeafRecord* m_LeafRecords = nullptr;
    ValueArray* m_StartValues = nullptr;
    ValueArray* m_StopValues = nullptr;
    ValueArrayMask* m_LeafMask = nullptr;
    ValueArrayMask* m_LayerMask = nullptr;
    ValueArrayMask* m_PendingDefaults = nullptr;
    // Used only by the Animator's frame passes.
    bool m_IKPending = false;
    bool m_WritePending = false;
};

// Scratch of the avatar stages.
struct alignas(16) AvatarWorkspace
{
    SkeletonPose* m_BodySkeletonPoseA = nullptr;
    SkeletonPose* m_BodySkeletonPoseB = nullptr;
    SkeletonPose* m_BodySkeletonPoseC = nullptr;
    SkeletonPose* m_RootMotionSkeletonPoseLocal = nullptr;
    SkeletonPose* m_RootMotionSkeletonPoseGlobal = nullptr;
    HumanPose* m_HumanPose = nullptr;
    ControllerWorkspace* m_ControllerWorkspace = nullptr;
    math::xform m_AvatarX;
    float m_LeftFootSpeedT = 0.0f;
    float m_LeftFootSpeedQ = 0.0f;
    float m_RightFootSpeedT = 0.0f;
    float m_RightFootSpeedQ = 0.0f;
    UInt8 m_IKOnFeet = 0;
};

// The evaluation's results.
struct AvatarOutput
{
    ValueArray* m_DynamicValuesOutput = nullptr; // added by the controller set-up
    SkeletonPose* m_SkeletonPoseOutput = nullptr;
    MotionOutput* m_MotionOutput = nullptr;
    HumanPose* m_HumanPoseBaseOutput = nullptr; // layers whose body mask selects the root
    HumanPose* m_HumanPoseOutput = nullptr;     // every layer
};

// ---- constants built in memory ----
// Arguments may be null (-1 and the identity for no root motion bone). Null when the memory cannot be had.
AvatarConstant* CreateAvatarConstant(const Skeleton* skeleton, const SkeletonPose* skeletonPose,
                                     const SkeletonPose* defaultPose, const Human* human,
                                     const Skeleton* rootMotionSkeleton, SInt32 rootMotionBoneIndex,
                                     const math::xform& rootMotionBoneX, memory::Allocator& allocator);
// Frees the index arrays it made and the record; null is ignored.
void DestroyAvatarConstant(AvatarConstant* avatar, memory::Allocator& allocator);
LayerConstant* CreateLayerConstant(UInt32 stateMachineIndex, UInt32 motionSetIndex, memory::Allocator& allocator);
// Frees what CreateLayerConstant made; null is ignored.
void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& allocator);
// References the given records; assigns the leaf offsets.
ControllerConstant* CreateControllerConstant(UInt32 layerCount, LayerConstant* const* layers, UInt32 stateMachineCount,
                                             StateMachineConstant* const* stateMachines, ValueArrayConstant* values,
                                             ValueArray* defaultValues, memory::Allocator& allocator);
// Frees the record and its two arrays (not the referenced records); null is ignored.
void DestroyControllerConstant(ControllerConstant* controller, memory::Allocator& allocator);
// Gives every (layer, state) pair its stretch of the controller-wide leaf numbering.
void AssignLeafOffsets(ControllerConstant& controller);
// Layer and state machine i of a controller; null past the arrays.
const LayerConstant* GetControllerLayer(const ControllerConstant& controller, UInt32 index);
const StateMachineConstant* GetControllerStateMachine(const ControllerConstant& controller, UInt32 index);

// ---- runtime records (each destroy ignores null) ----
AvatarInput* CreateAvatarInput(memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator);
// The controller workspace is the caller's to destroy first.
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hasTransformHierarchy, memory::Allocator& allocator);
// Also frees the values array the controller set-up added.
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         const ValueArrayConstant* boundValues, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
// Leaf outputs and state machine outputs hold at least the controller's leaf
// capacity (ComputeLeafCapacity); leaf records are layer count × that many.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AvatarConstant& avatar,
                                               UInt32 leafCount, const ValueArrayConstant* boundValues,
                                               memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);
// The pointer arrays and the weights; the records they point to belong to the controller workspace.
LeafOutputs* CreateLeafOutputs(UInt32 n, bool withMotion, bool withHumanPose, memory::Allocator& allocator);
void DestroyLeafOutputs(LeafOutputs* outputs, memory::Allocator& allocator);
// n records, each (-1, -1, 0, 0, 0, false); null for 0.
LeafRecord* CreateLeafRecords(UInt32 n, memory::Allocator& allocator);
void DestroyLeafRecords(LeafRecord* records, memory::Allocator& allocator);

} // namespace tavrin::animation
