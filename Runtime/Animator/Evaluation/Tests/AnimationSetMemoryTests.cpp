// One Animator's clip set memory: a clip memory per entry that has a muscle
// clip, one sample buffer for the largest curve count, everything freed.
#include <gtest/gtest.h>
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animator/Evaluation/AnimationSetMemory.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"
#include "Runtime/Animator/Evaluation/Tests/StateMachineTestSupport.h"

namespace
{
namespace anim = tavrin::animation;

// The clip blobs come out of m_Arena and m_Set only points at m_Clips, so the set is usable just
// as long as the fixture lives. Entry 1 is left with its default muscleConstant, which makes it
// the entry without a clip.
class AnimationSetMemoryTest : public ::testing::Test
{
protected:
    AnimationSetMemoryTest() : m_Arena(4096)
    {
        // Entry 0: 3 dense and 2 constant curves; entry 1 without a muscle clip; entry 2: 1 constant.
        blobtest::MuscleContents five;
        // Two frames of three curves, stored frame after frame.
        five.dense = {0, 0, 0, 1, 1, 1};
        five.denseCurves = 3;
        five.constants = {4, 5};
        blobtest::MuscleContents one;
        one.constants = {9};
        m_Clips[0].muscleConstant = blobtest::MakeMuscleConstant(m_Arena, five);
        m_Clips[2].muscleConstant = blobtest::MakeMuscleConstant(m_Arena, one);
        // Three of entry 0's five curves, without its two constants; this number counts when
        // constantClips is true.
        m_Clips[0].curveCountToEvaluate = 3;
        m_Clips[2].curveCountToEvaluate = 1;
        m_Set.clipCount = 3;
        m_Set.clips = m_Clips;
    }

    tavrin::memory::ChainedAllocator m_Arena;
    AnimationSetClip m_Clips[3];
    AnimationSet m_Set;
};

TEST_F(AnimationSetMemoryTest, EntriesWithAMuscleClipGetMemoryAndTheBufferFitsTheLargest)
{
    struct Case
    {
        bool constantClips;
        UInt32 outputCount;
    };
    // With false the buffer holds all curves of the largest clip, 3 dense + 2 constant = 5 against
    // 1. With true it takes the larger curveCountToEvaluate, 3 against 1.
    const Case cases[] = {{false, 5}, {true, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.constantClips);
        smtest::CountingAllocator allocator;
        anim::AnimationSetMemory* memory = anim::CreateAnimationSetMemory(m_Set, c.constantClips, allocator);
        ASSERT_NE(memory, nullptr);
        ASSERT_EQ(memory->m_ClipCount, 3u);
        EXPECT_NE(memory->m_ClipMemory[0], nullptr);
        EXPECT_EQ(memory->m_ClipMemory[1], nullptr);
        EXPECT_NE(memory->m_ClipMemory[2], nullptr);
        ASSERT_NE(memory->m_ClipOutput, nullptr);
        EXPECT_EQ(memory->m_ClipOutput->count, c.outputCount);
        anim::DestroyAnimationSetMemory(memory, allocator);
        EXPECT_EQ(allocator.Live(), 0u);
    }
}

// Any refused request gives null with nothing left behind.
TEST_F(AnimationSetMemoryTest, AFailedAllocationFreesWhatWasMade)
{
    // A run without failures counts the requests, so the loop below can refuse each of them in
    // turn.
    smtest::CountingAllocator probe;
    anim::DestroyAnimationSetMemory(anim::CreateAnimationSetMemory(m_Set, false, probe), probe);
    const long requests = long(probe.requests);
    // With more than two requests, some failures come when earlier allocations already exist and
    // have to be undone.
    ASSERT_GT(requests, 2);
    for (long failAt = 0; failAt < requests; ++failAt)
    {
        SCOPED_TRACE(failAt);
        smtest::CountingAllocator allocator;
        allocator.failAt = failAt;
        EXPECT_EQ(anim::CreateAnimationSetMemory(m_Set, false, allocator), nullptr);
        EXPECT_EQ(allocator.Live(), 0u);
    }
    // Destroying null is allowed, so the result of a failed creation can be passed on unchecked.
    anim::DestroyAnimationSetMemory(nullptr, probe);
}
} // namespace
