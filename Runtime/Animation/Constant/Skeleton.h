#pragma once
// A bone hierarchy and its poses as the avatar constant holds them. m_Node
// and m_ID share nodeCount; a node's parent precedes it (checked on load).
#include "Runtime/Animation/Constant/BlobMath.h"
#include "Runtime/Animation/Constant/BlobTransfer.h"
#include "Runtime/Animation/Constant/OffsetPtr.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

struct Node
{
    SInt32 m_ParentId = -1;
    SInt32 m_AxesId = -1;

    static const char* GetTypeString() { return "Node"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

struct Limit
{
    math::float4 m_Min;
    math::float4 m_Max;

    static const char* GetTypeString() { return "Limit"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

struct Axes
{
    math::float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    math::float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};
    math::float4 m_Sgn{1.0f, 1.0f, 1.0f, 1.0f};
    Limit m_Limit;
    float m_Length = 1.0f;
    UInt32 m_Type = 0;

    static const char* GetTypeString() { return "Axes"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};

// Holds pointers: 8-byte aligned on 64-bit.
struct Skeleton
{
    UInt32 nodeCount = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<UInt32> m_ID;
    UInt32 axesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    // m_Node's and m_ID's counts are read separately: a skeleton whose counts
    // differ is refused (the context marked failed). Written with one count.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArrayPair(transfer, nodeCount, m_Node, "m_Node", m_ID, "m_ID",
                              "a skeleton's node and ID counts differ");
        TransferBlobArray(transfer, axesCount, m_AxesArray, "m_AxesArray");
    }
};

// Index of the node with id, -1 when none (first match).
SInt32 FindSkeletonNode(const Skeleton& skeleton, UInt32 id);
// False (with the reason in *reason) when a parent does not precede its node
// or an axes index leaves the axes array.
bool IsSkeletonValid(const Skeleton& skeleton, const char** reason);

struct alignas(16) SkeletonPose
{
    UInt32 count = 0;
    OffsetPtr<math::xform> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, count, m_X, "m_X");
    }
};

} // namespace tavrin::animation

VELMO_TRANSFER_AS_BLOCK(tavrin::animation::Node);
template<> struct TransferMinimumStreamSize<tavrin::animation::Axes> { static constexpr size_t Get() { return 88; } };
