/*
 * Describes a whole-body pose as nested plain records that a transfer walks from the outside in:
 * the pose hands each goal and hand to that record's own Transfer. The fixed arrays go through
 * TransferStaticArray, which stores a count with the values, while the other fields rely purely on
 * their order. Reading and writing share this one path, so a reordered line changes the stored
 * format for both.
 */
#pragma once
// The humanoid pose record a clip constant carries as its pose change
// (m_DeltaPose): root, look-at, four goals, two hands and the body values.
// The default is the humanoid runtime's: identity transforms, zero weights
// and values.
#include "Runtime/Animation/Constant/BlobMath.h"
#include "Runtime/Animation/Constant/BlobTransfer.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

namespace tavrin::animation
{

struct HumanGoal
{
    math::xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;

    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
    }
};

struct HandPose
{
    static constexpr size_t kDoFCount = 20;

    math::xform m_GrabX;
    float m_DoFArray[kDoFCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        TransferStaticArray(transfer, m_DoFArray, "m_DoFArray");
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};

struct HumanPose
{
    // Streams with another goal count still read: with 3 stored the fourth goal keeps its value,
    // with 6 the last two are read and dropped.
    static constexpr size_t kGoalCount = 4;
    static constexpr size_t kDoFCount = 52;

    math::xform m_RootX;
    math::float4 m_LookAtPosition;
    math::float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kDoFCount] = {};

    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
        TransferStaticArray(transfer, m_GoalArray, "m_GoalArray");
        transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(m_RightHandPose, "m_RightHandPose");
        TransferStaticArray(transfer, m_DoFArray, "m_DoFArray");
    }
};

} // namespace tavrin::animation

// A goal's stream form is 48 bytes of xform plus two 4-byte weights, 56 in all. In memory the
// 16-byte alignment pads it to 64, so sizeof would overstate it: four goals take 224 bytes in the
// stream but 256 in memory. Update this number when HumanGoal gains or loses a field.
template<> struct TransferMinimumStreamSize<tavrin::animation::HumanGoal> { static constexpr size_t Get() { return 56; } };
