#pragma once
// The controller constant blob: layers, state machines, states, transitions,
// conditions, blend trees and the parameters' layout and defaults. Plain
// records linked by OffsetPtr, all in the owning asset's allocator; the
// transfers below build the whole blob on read and write zero records for
// empty members. Nothing here checks indices: ValidateControllerConstant does,
// once, after reading.
#include <string>
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Constant/BlobTransfer.h"
#include "Runtime/Animation/Constant/OffsetPtr.h"
#include "Runtime/Animation/Constant/ValueArrayConstant.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

namespace tavrin::animation
{

struct HumanPoseMask
{
    UInt32 word0 = 0;
    UInt32 word1 = 0;

    static const char* GetTypeString() { return "HumanPoseMask"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(word0, "word0");
        transfer.Transfer(word1, "word1");
    }
};

// The services struct of the same name in the global namespace is the
// binding code's copy of one entry.
struct SkeletonMaskElement
{
    UInt32 m_PathHash = 0;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct SkeletonMask
{
    UInt32 m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_Count, m_Data, "m_Data");
    }
};

struct LayerConstant
{
    static constexpr UInt32 kNoStateMachine = 0xFFFFFFFFu;

    UInt32 m_StateMachineIndex = 0;
    UInt32 m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    UInt32 m_Binding = 0;
    SInt32 m_LayerBlendingMode = 0; // 0 override, 1 additive
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = false;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "LayerConstant"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
        transfer.Transfer(m_Binding, "m_Binding");
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        transfer.Align();
    }
};

struct ConditionConstant
{
    UInt32 m_ConditionMode = 0;
    UInt32 m_EventID = 0; // the parameter tested
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;

    static const char* GetTypeString() { return "ConditionConstant"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

struct TransitionConstant
{
    UInt32 m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    UInt32 m_DestinationState = 0;
    UInt32 m_ID = 0;
    UInt32 m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_Atomic = false;
    bool m_CanTransitionToSelf = false;

    static const char* GetTypeString() { return "TransitionConstant"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
        transfer.Transfer(m_DestinationState, "m_DestinationState");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_UserID, "m_UserID");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_Atomic, "m_Atomic");
        transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        transfer.Align();
    }
};

struct LeafInfoConstant
{
    UInt32 m_Count = 0;
    OffsetPtr<UInt32> m_IDArray; // the leaf clip identifiers
    UInt32 m_IndexOffset = 0;    // this state's first leaf in the controller-wide numbering

    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_Count, m_IDArray, "m_IDArray");
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

struct Blend1dDataConstant
{
    UInt32 m_ChildThresholdCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;

    // The stored type name is the 2D record's: old data carries it so.
    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ChildThresholdCount, m_ChildThresholdArray, "m_ChildThresholdArray");
    }
};

struct MotionNeighborList
{
    UInt32 m_NeighborCount = 0;
    OffsetPtr<UInt32> m_NeighborArray;

    static const char* GetTypeString() { return "MotionNeighborList"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_NeighborCount, m_NeighborArray, "m_NeighborArray");
    }
};

struct Blend2dDataConstant
{
    UInt32 m_ChildPositionCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    UInt32 m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    UInt32 m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    UInt32 m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    UInt32 m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ChildPositionCount, m_ChildPositionArray, "m_ChildPositionArray");
        TransferBlobArray(transfer, m_ChildMagnitudeCount, m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
        TransferBlobArray(transfer, m_ChildPairVectorCount, m_ChildPairVectorArray, "m_ChildPairVectorArray");
        TransferBlobArray(transfer, m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
        TransferBlobArray(transfer, m_ChildNeighborListCount, m_ChildNeighborListArray, "m_ChildNeighborListArray");
    }
};

struct BlendTreeNodeConstant
{
    static constexpr int kTransferVersion = 2;
    static constexpr UInt32 kNoClip = 0xFFFFFFFFu;

    UInt32 m_BlendType = 0; // 0 1D, 1 simple directional, 2 freeform directional, 3 freeform cartesian
    UInt32 m_BlendEventID = 0;
    UInt32 m_BlendEventYID = 0;
    UInt32 m_ChildCount = 0;
    OffsetPtr<UInt32> m_ChildIndices; // empty for a leaf
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    UInt32 m_ClipID = 0;
    UInt32 m_ClipIndex = 0;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kTransferVersion);
        transfer.Transfer(m_BlendType, "m_BlendType");
        transfer.Transfer(m_BlendEventID, "m_BlendEventID");
        transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
        TransferBlobArray(transfer, m_ChildCount, m_ChildIndices, "m_ChildIndices");
        transfer.Transfer(m_Blend1dData, "m_Blend1dData");
        transfer.Transfer(m_Blend2dData, "m_Blend2dData");
        transfer.Transfer(m_ClipID, "m_ClipID");
        transfer.Transfer(m_ClipIndex, "m_ClipIndex");
        transfer.Transfer(m_Duration, "m_Duration");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
    }
};

struct BlendTreeConstant
{
    UInt32 m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray; // node 0 is the root

    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_NodeCount, m_NodeArray, "m_NodeArray");
    }
};

struct StateConstant
{
    UInt32 m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray; // in priority order
    // One count for the next two arrays: one entry per motion set.
    UInt32 m_MotionSetCount = 0;
    OffsetPtr<SInt32> m_BlendTreeConstantIndexArray; // -1 = no motion in that set
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    UInt32 m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    UInt32 m_NameID = 0;
    UInt32 m_PathID = 0;
    UInt32 m_TagID = 0;
    float m_Speed = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = false;
    bool m_Loop = false;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "StateConstant"; }
    // The two shared-count arrays carry their own sizes in the stream; sizes
    // that differ refuse the blob (the context is marked failed).
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        TransferBlobArrayPair(transfer, m_MotionSetCount, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray",
                              m_LeafInfoArray, "m_LeafInfoArray",
                              "a state's blend tree index and leaf info arrays differ in size");
        TransferBlobArray(transfer, m_BlendTreeConstantCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        transfer.Transfer(m_NameID, "m_NameID");
        transfer.Transfer(m_PathID, "m_PathID");
        transfer.Transfer(m_TagID, "m_TagID");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
        transfer.Transfer(m_Loop, "m_Loop");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
    }
};

struct StateMachineConstant
{
    UInt32 m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    UInt32 m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    UInt32 m_DefaultState = 0;
    UInt32 m_MotionSetCount = 0; // 1 + the synced layers that play this machine

    static const char* GetTypeString() { return "StateMachineConstant"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_StateConstantCount, m_StateConstantArray, "m_StateConstantArray");
        TransferBlobArray(transfer, m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray,
                          "m_AnyStateTransitionConstantArray");
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

} // namespace tavrin::animation

// The blob's root. Declared opaque by the animation module, which reads it
// only through AnimatorConstantServices.
struct AnimatorControllerConstant
{
    UInt32 m_LayerCount = 0;
    tavrin::OffsetPtr<tavrin::OffsetPtr<tavrin::animation::LayerConstant>> m_LayerArray; // in evaluation order
    UInt32 m_StateMachineCount = 0;
    tavrin::OffsetPtr<tavrin::OffsetPtr<tavrin::animation::StateMachineConstant>> m_StateMachineArray;
    tavrin::OffsetPtr<tavrin::animation::ValueArrayConstant> m_Values; // one entry per parameter
    tavrin::OffsetPtr<ValueArray> m_DefaultValues;                     // laid out by m_Values

    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        tavrin::TransferBlobArray(transfer, m_LayerCount, m_LayerArray, "m_LayerArray");
        tavrin::TransferBlobArray(transfer, m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_DefaultValues, "m_DefaultValues");
    }
};

namespace tavrin::animation
{

using ControllerConstant = ::AnimatorControllerConstant;

// A zero-filled constant from allocator (no layers, machines or parameters); null without memory.
ControllerConstant* CreateControllerConstant(memory::Allocator& allocator);

// Checks every index and count a loaded blob is followed by: layers' state
// machines and motion sets, default and destination states, blend tree
// indices and child indices, blend data against the children, leaf clip
// indices against clipCount, the shared state counts, condition modes
// against their parameters' kinds. False with why set to what failed first.
bool ValidateControllerConstant(const ControllerConstant& controller, UInt32 clipCount, std::string& why);

// Twice the most leaves any blend tree of a state played by a layer can
// weight at once; at least 2 (the animation set's leaf capacity).
UInt32 ComputeLeafCapacity(const ControllerConstant& controller);

// Field names older data stored the controller, state and avatar records under.
void RegisterControllerConstantRenames();

} // namespace tavrin::animation

// Least stream sizes of the blob's records, so a stored count is checked
// against the bytes left before a record is made for each element.
#define VELMO_BLOB_RECORD_STREAM_SIZE(TYPE, BYTES)                                                      \
    template<> struct TransferMinimumStreamSize<TYPE> { static constexpr size_t Get() { return BYTES; } }; \
    template<> struct TransferMinimumStreamSize<tavrin::OffsetPtr<TYPE>> { static constexpr size_t Get() { return BYTES; } }
VELMO_BLOB_RECORD_STREAM_SIZE(tavrin::animation::LayerConstant, 36);
VELMO_BLOB_RECORD_STREAM_SIZE(tavrin::animation::StateMachineConstant, 16);
VELMO_BLOB_RECORD_STREAM_SIZE(tavrin::animation::StateConstant, 40);
VELMO_BLOB_RECORD_STREAM_SIZE(tavrin::animation::TransitionConstant, 28);
VELMO_BLOB_RECORD_STREAM_SIZE(tavrin::animation::ConditionConstant, 16);
VELMO_BLOB_RECORD_STREAM_SIZE(tavrin::animation::BlendTreeConstant, 4);
VELMO_BLOB_RECORD_STREAM_SIZE(tavrin::animation::BlendTreeNodeConstant, 60);
VELMO_BLOB_RECORD_STREAM_SIZE(tavrin::animation::LeafInfoConstant, 8);
VELMO_BLOB_RECORD_STREAM_SIZE(tavrin::animation::MotionNeighborList, 4);
#undef VELMO_BLOB_RECORD_STREAM_SIZE
VELMO_TRANSFER_AS_BLOCK(tavrin::animation::SkeletonMaskElement);
