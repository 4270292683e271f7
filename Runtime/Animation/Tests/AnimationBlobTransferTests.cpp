/*
 * Checks the default values of a muscle constant, then runs one templated transfer function
 * through the byte writer, the byte reader and the type tree builder.
 */
#include <gtest/gtest.h>
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

namespace
{

TEST(AnimationBlobTransferTest, DefaultConstantHasItsDefaults)
{
    tavrin::animation::ClipMuscleConstant constant;
    EXPECT_EQ(constant.m_StopTime, 1.0f);
    EXPECT_EQ(constant.m_IndexArray[133], -1);
    EXPECT_TRUE(constant.m_KeepOriginalPositionY);
}

struct MuscleHolder
{
    tavrin::memory::Allocator* allocator;
    tavrin::animation::ClipMuscleConstant* constant;
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        tavrin::animation::TransferClipMuscleConstant(transfer, *constant, *allocator);
    }
};

TEST(AnimationBlobTransferTest, BackendsCompile)
{
    tavrin::memory::ChainedAllocator heap(4096);
    tavrin::animation::ClipMuscleConstant constant;
    // The holder keeps only pointers, so heap and constant must outlive it. Its one Transfer
    // template is instantiated for each backend, which makes a backend that lacks a needed call
    // fail at compile time.
    MuscleHolder holder{&heap, &constant};
    dynamic_array<UInt8> bytes = WriteToBytes(holder);
    ReadFromBytes(bytes, holder);
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    holder.Transfer(builder);
}

} // namespace
