/*
 * Checks how the records of an animation state machine are built, sized and freed: the constant
 * states and machines, and the memory, workspace and output that a machine needs while it runs.
 * The cases take their trees, states and machines from a MachineBuilder, call a create function
 * and compare the fields of what comes back. Where a CountingAllocator is used, its Live() count
 * must be 0 again after the matching destroy call. Two cases also step a MachineRun, to show that
 * the built records can be played. The last two need no machine: they cover the value kinds that
 * condition modes accept and the former name of a state field.
 */
#include <gtest/gtest.h>
#include <functional>
#include "Runtime/Animator/Evaluation/Tests/StateMachineTestSupport.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace
{
namespace anim = tavrin::animation;
using smtest::CountingAllocator;
using smtest::MachineBuilder;
using smtest::MachineRun;

TEST(StateMachineRecords, OneClipControllerPlaysItsClip)
{
    MachineBuilder builder;
    // One value serves as both name and path, while the tag is 0, so the checks below can tell the
    // tag from the two hashes but not the hashes from each other. The sparse case further down
    // passes 1, 2 and 3 instead.
    const UInt32 hash = 0x1234u;
    anim::BlendTreeConstant* tree = builder.ClipTree(77);
    anim::StateConstant* state = anim::CreateStateConstant(nullptr, 0, 1.0f, true, false, 0.0f, &tree, 1, hash, hash,
                                                           0, true, builder.Arena());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_TransitionConstantCount, 0u);
    EXPECT_EQ(state->m_NameID, hash);
    EXPECT_EQ(state->m_PathID, hash);
    EXPECT_EQ(state->m_TagID, 0u);
    EXPECT_EQ(state->m_Speed, 1.0f);
    EXPECT_TRUE(state->m_IKOnFeet);
    EXPECT_TRUE(state->m_Loop);
    EXPECT_FALSE(state->m_Mirror);
    ASSERT_EQ(state->m_MotionSetCount, 1u);
    // The index array has one entry per motion set and points into a separate, compact array of
    // trees. Here set 0 uses tree 0.
    EXPECT_EQ(state->m_BlendTreeConstantIndexArray[0], 0);
    ASSERT_EQ(state->m_LeafInfoArray[0].m_Count, 1u);
    EXPECT_EQ(state->m_LeafInfoArray[0].m_IDArray[0], 77u);
    // The offset is where this state's leaves begin among the clip entries. A state that has no
    // other state before it begins at 0.
    EXPECT_EQ(state->m_LeafInfoArray[0].m_IndexOffset, 0u);
    ASSERT_EQ(state->m_BlendTreeConstantCount, 1u);
    EXPECT_EQ(anim::GetStateBlendTree(*state, 0), tree);

    anim::StateMachineConstant* machine = builder.Machine({state});
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->m_DefaultState, 0u);
    EXPECT_EQ(machine->m_AnyStateTransitionConstantCount, 0u);
    // An empty transition list is stored as a null pointer with count 0, so readers have to go by
    // the count.
    EXPECT_TRUE(machine->m_AnyStateTransitionConstantArray.IsNull());
    EXPECT_EQ(machine->m_MotionSetCount, 1u);

    MachineRun run(builder, *machine);
    run.Step(0.25f);
    // Time is normalized by the state's duration. The clip lasts one second unless the builder is
    // told otherwise, so a step of 0.25 s brings the state to 0.25.
    const anim::MotionSetLeaves& leaves = run.output->current.motionSets[0];
    ASSERT_EQ(leaves.count, 1u);
    EXPECT_EQ(leaves.leafIndices[0], 0u);
    EXPECT_FLOAT_EQ(leaves.weights[0], 1.0f);
    EXPECT_FALSE(leaves.reverseFlags[0]);
    EXPECT_FLOAT_EQ(run.output->current.time, 0.25f);
    // The automatic weight of a motion set is 1 while the playing state has a tree for it and no
    // transition is blending.
    EXPECT_FLOAT_EQ(run.memory->m_MotionSetAutoWeightArray[0], 1.0f);
    EXPECT_EQ(run.output->blendFactor, 0.0f);
}

TEST(StateMachineRecords, StateOverSparseMotionSetsIndexesOnlyItsTrees)
{
    MachineBuilder builder;
    anim::BlendTreeConstant* tree = builder.Tree1d(5, {0.0f, 1.0f}, {11, 12});
    // Only the middle one of three motion sets has a tree. The state must keep three index entries
    // but store a single tree.
    anim::BlendTreeConstant* trees[] = {nullptr, tree, nullptr};
    anim::StateConstant* state =
        anim::CreateStateConstant(nullptr, 0, 1.0f, true, false, 0.0f, trees, 3, 1, 2, 3, false, builder.Arena());
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->m_MotionSetCount, 3u);
    // -1 marks a motion set without a tree. Set 1 gets index 0 and not 1, because null trees take
    // no place in the tree array.
    EXPECT_EQ(state->m_BlendTreeConstantIndexArray[0], -1);
    EXPECT_EQ(state->m_BlendTreeConstantIndexArray[1], 0);
    EXPECT_EQ(state->m_BlendTreeConstantIndexArray[2], -1);
    ASSERT_EQ(state->m_BlendTreeConstantCount, 1u);
    EXPECT_EQ(state->m_BlendTreeConstantArray[0].Get(), tree);
    EXPECT_EQ(state->m_LeafInfoArray[0].m_Count, 0u);
    // A set without a tree still has its leaf info entry, with count 0 and a null id array.
    EXPECT_TRUE(state->m_LeafInfoArray[0].m_IDArray.IsNull());
    EXPECT_EQ(state->m_LeafInfoArray[2].m_Count, 0u);
    ASSERT_EQ(state->m_LeafInfoArray[1].m_Count, 2u);
    EXPECT_EQ(state->m_LeafInfoArray[1].m_IDArray[0], 11u);
    EXPECT_EQ(state->m_LeafInfoArray[1].m_IDArray[1], 12u);
    EXPECT_EQ(anim::GetStateBlendTree(*state, 0), nullptr);
    EXPECT_EQ(anim::GetStateBlendTree(*state, 1), tree);
    // Asking for set 3 of 3 is past the end and gives null, the same answer as for a set without a
    // tree.
    EXPECT_EQ(anim::GetStateBlendTree(*state, 3), nullptr);
}

TEST(StateMachineRecords, FreshMemoryStartsInTheDefaultStateOutOfTransition)
{
    MachineBuilder builder;
    // The default state is 1 and there are two motion sets, so memory that was merely zeroed would
    // fail the first two checks below.
    anim::StateMachineConstant* machine =
        builder.Machine({builder.State(1, {builder.ClipTree(1)}), builder.State(2, {builder.ClipTree(2)})}, {}, 1, 2);
    CountingAllocator allocator;
    anim::StateMachineMemory* memory = anim::CreateStateMachineMemory(*machine, allocator);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_CurrentStateIndex, 1u);
    EXPECT_EQ(memory->m_MotionSetCount, 2u);
    EXPECT_FALSE(memory->m_MotionSetAutoWeightArray.IsNull());
    EXPECT_FALSE(memory->m_InTransition);
    EXPECT_FALSE(memory->m_InInterruptedTransition);
    EXPECT_FALSE(memory->m_ActiveGotoState);
    EXPECT_EQ(memory->m_TransitionId, 0u);
    EXPECT_EQ(memory->m_TransitionTime, 0.0f);
    EXPECT_EQ(memory->m_CurrentStatePreviousTime, 0.0f);
    EXPECT_EQ(memory->m_NextStatePreviousTime, 0.0f);
    EXPECT_EQ(memory->m_CurrentStateDuration, 0.0f);
    anim::DestroyStateMachineMemory(memory, allocator);
    EXPECT_EQ(allocator.Live(), 0u);
}

TEST(StateMachineRecords, WorkspaceIsSizedByTheLargestTree)
{
    // Each case pairs a set of trees with the node count that every motion set's workspace must
    // then have.
    struct Case
    {
        bool withTree;
        UInt32 expectedNodes;
    };
    // The tree over three clips has a root and three leaves, which makes 4 nodes. A machine
    // without trees needs 0.
    for (const Case& c : {Case{false, 0}, Case{true, 4}})
    {
        MachineBuilder builder;
        std::vector<anim::BlendTreeConstant*> trees = {builder.ClipTree(1), nullptr};
        if (c.withTree)
            trees[1] = builder.Tree1d(9, {0.0f, 0.5f, 1.0f}, {2, 3, 4});
        anim::StateMachineConstant* machine =
            c.withTree ? builder.Machine({builder.State(1, trees)}, {}, 0, 2)
                       : builder.Machine({builder.State(1, {nullptr, nullptr})}, {}, 0, 2);
        CountingAllocator allocator;
        anim::StateMachineWorkspace* workspace = anim::CreateStateMachineWorkspace(*machine, 3, allocator);
        ASSERT_NE(workspace, nullptr);
        EXPECT_EQ(workspace->values, nullptr);
        ASSERT_NE(workspace->blendTrees, nullptr);
        ASSERT_EQ(workspace->blendTrees->count, 2u);
        for (UInt32 i = 0; i < 2; ++i)
        {
            // Both sets are sized alike, by the largest tree of the machine: set 0 holds only a
            // clip tree here and still gets room for 4 nodes.
            EXPECT_EQ(workspace->blendTrees->workspaces[i]->nodeCount, c.expectedNodes) << c.withTree;
            // The leaf count comes from the 3 passed to the create function, so it holds for the
            // machine without trees as well.
            EXPECT_EQ(workspace->blendTrees->outputs[i]->leafCount, 3u);
            EXPECT_NE(workspace->blendTrees->memories[i], nullptr);
        }
        anim::DestroyStateMachineWorkspace(workspace, allocator);
        EXPECT_EQ(allocator.Live(), 0u);
    }
}

TEST(StateMachineRecords, EmptySetsAndOutputsHoldNoArrays)
{
    MachineBuilder builder;
    anim::StateMachineConstant* machine = builder.Machine({builder.State(1, {builder.ClipTree(1)})});
    CountingAllocator allocator;
    // A count of 0 leaves all three arrays null, although the other two sizes are not 0. The set
    // itself is still made and has to be destroyed.
    anim::BlendTreeWorkspaceSet* set = anim::CreateBlendTreeWorkspaceSet(0, 3, 2, allocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->memories, nullptr);
    EXPECT_EQ(set->outputs, nullptr);
    EXPECT_EQ(set->workspaces, nullptr);
    anim::DestroyBlendTreeWorkspaceSet(set, allocator);

    // With a leaf capacity of 0 the output keeps one entry per motion set, and only the leaf
    // arrays inside each entry are null.
    anim::StateMachineOutput* output = anim::CreateStateMachineOutput(*machine, 0, allocator);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->motionSetCount, 1u);
    ASSERT_NE(output->current.motionSets, nullptr);
    EXPECT_EQ(output->current.motionSets[0].leafIndices, nullptr);
    EXPECT_EQ(output->next.motionSets[0].weights, nullptr);
    EXPECT_EQ(output->current.motionSets[0].capacity, 0u);
    anim::DestroyStateMachineOutput(output, allocator);
    EXPECT_EQ(allocator.Live(), 0u);

    // A machine without leaf room still steps: nothing to play, time goes on.
    MachineRun run(builder, *machine, 0);
    run.Step(0.5f);
    EXPECT_EQ(run.output->current.motionSets[0].count, 0u);
    EXPECT_FLOAT_EQ(run.output->current.time, 0.5f);
}

// Every create function gives null without leaking when any one of its
// requests is refused, and its destroy function frees all it made.
TEST(StateMachineRecords, RefusedRequestsLeakNothing)
{
    // The data fills the lists the create functions walk: own and any-state transitions, a missing
    // tree between two others, and a second state without trees.
    MachineBuilder builder;
    anim::TransitionConstant* transition = builder.Transition(1, {builder.ExitTime(0.5f)});
    anim::BlendTreeConstant* trees[] = {builder.Tree1d(3, {0.0f, 1.0f}, {1, 2}), nullptr,
                                        builder.ClipTree(3)};
    anim::StateMachineConstant* machine =
        builder.Machine({builder.State(1, {trees[0], trees[1], trees[2]}, {transition}), builder.State(2, {})},
                        {transition}, 0, 3);

    using Create = std::function<void*(CountingAllocator&)>;
    using Destroy = std::function<void(void*, CountingAllocator&)>;
    // The create and destroy calls are wrapped to work on void pointers, so that one loop can
    // drive five record types. Each destroy casts back to the type its own create returned.
    struct Case
    {
        const char* name;
        Create create;
        Destroy destroy;
    };
    const Case cases[] = {
        {"memory", [&](CountingAllocator& a) -> void* { return anim::CreateStateMachineMemory(*machine, a); },
         [](void* p, CountingAllocator& a) { anim::DestroyStateMachineMemory(static_cast<anim::StateMachineMemory*>(p), a); }},
        {"workspace", [&](CountingAllocator& a) -> void* { return anim::CreateStateMachineWorkspace(*machine, 3, a); },
         [](void* p, CountingAllocator& a) { anim::DestroyStateMachineWorkspace(static_cast<anim::StateMachineWorkspace*>(p), a); }},
        {"output", [&](CountingAllocator& a) -> void* { return anim::CreateStateMachineOutput(*machine, 3, a); },
         [](void* p, CountingAllocator& a) { anim::DestroyStateMachineOutput(static_cast<anim::StateMachineOutput*>(p), a); }},
        {"state",
         [&](CountingAllocator& a) -> void* {
             return anim::CreateStateConstant(&transition, 1, 1.0f, true, false, 0.0f, trees, 3, 1, 2, 0, true, a);
         },
         [](void* p, CountingAllocator& a) { anim::DestroyStateConstant(static_cast<anim::StateConstant*>(p), a); }},
        {"machine",
         [&](CountingAllocator& a) -> void* {
             // The states are borrowed from the machine built above, not made through the
             // allocator passed in. The live count below therefore covers only what this create
             // call requests.
             anim::StateConstant* states[] = {machine->m_StateConstantArray[0].Get(),
                                              machine->m_StateConstantArray[1].Get()};
             return anim::CreateStateMachineConstant(states, 2, 0, &transition, 1, 3, a);
         },
         [](void* p, CountingAllocator& a) { anim::DestroyStateMachineConstant(static_cast<anim::StateMachineConstant*>(p), a); }},
    };
    for (const Case& c : cases)
    {
        CountingAllocator counter;
        void* made = c.create(counter);
        ASSERT_NE(made, nullptr) << c.name;
        // The successful run tells how many requests a create makes. The number must be read here,
        // since it sets the range of the refusal loop.
        const size_t requests = counter.requests;
        c.destroy(made, counter);
        EXPECT_EQ(counter.Live(), 0u) << c.name;
        EXPECT_EQ(counter.foreignFrees, 0u) << c.name;
        // Destroying null must be accepted by every destroy function.
        c.destroy(nullptr, counter);
        for (size_t fail = 0; fail < requests; ++fail)
        {
            // A fresh allocator for each round refuses one request, counted from 0. A create that
            // makes 4 requests is thus tried 4 times, and each time it must give back what it had
            // already obtained before it returns null.
            CountingAllocator refusing;
            refusing.failAt = (long)fail;
            EXPECT_EQ(c.create(refusing), nullptr) << c.name << " request " << fail;
            EXPECT_EQ(refusing.Live(), 0u) << c.name << " request " << fail;
        }
    }
}

TEST(StateMachineRecords, ConditionModesAcceptTheKindsTheyRead)
{
    struct Case
    {
        UInt32 mode;
        UInt32 kind;
        bool accepted;
    };
    // Modes 1 and 2 take bools and triggers, 3 and 4 take ints and floats, 6 and 7 take ints only.
    // Modes 0, 5 and 8 accept even kinds that the others refuse, such as kAnimatorValueNone.
    const Case cases[] = {
        {1, kAnimatorValueBool, true},    {1, kAnimatorValueTrigger, true}, {1, kAnimatorValueFloat, false},
        {2, kAnimatorValueTrigger, true}, {2, kAnimatorValueInt, false},    {3, kAnimatorValueInt, true},
        {3, kAnimatorValueFloat, true},   {3, kAnimatorValueBool, false},   {4, kAnimatorValueTrigger, false},
        {4, kAnimatorValueFloat, true},   {6, kAnimatorValueInt, true},     {6, kAnimatorValueFloat, false},
        {7, kAnimatorValueBool, false},   {7, kAnimatorValueInt, true},     {5, kAnimatorValueNone, true},
        {0, kAnimatorValueNone, true},    {8, kAnimatorValueFloat, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(anim::ConditionModeAcceptsValueType(c.mode, c.kind), c.accepted) << c.mode << " " << c.kind;
    // Mode 5 reads no parameter, which is why it puts no demand on the value kind in the table
    // above.
    EXPECT_FALSE(anim::ConditionModeReadsParameter(5));
    EXPECT_TRUE(anim::ConditionModeReadsParameter(7));
}

TEST(StateMachineRecords, StateConstantReadsItsOldPathName)
{
    // The lookup below depends on this call, which registers m_ID as the former name of m_PathID.
    anim::RegisterStateConstantRenames();
    const std::vector<const char*> names = GetRenamedFieldNames("StateConstant", "m_PathID");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0], "m_ID");
}

} // namespace
