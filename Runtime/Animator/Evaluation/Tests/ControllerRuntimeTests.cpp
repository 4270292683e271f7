/*
 * Checks how the animator's constants, memories, workspaces and outputs are created, what they
 * hold at first and that destroying them frees them. A fixture builds a small controller in an
 * arena, while the records under test come from a counting allocator. The usual path is to create
 * a record, compare its fields and optional buffers with what the avatar and controller call for,
 * destroy it, then expect the live count to return to its earlier value. The last test repeats
 * this while refusing one allocation request at a time.
 */
#include <gtest/gtest.h>
#include <functional>
#include <iterator>
#include <vector>
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/StateMachine.h"
#include "Runtime/Animator/Evaluation/Tests/EvaluationTestSupport.h"

namespace controllerruntimetest
{
using namespace tavrin::animation;
using evaltest::CountingAllocator;
using tavrin::math::float4;
using tavrin::math::xform;

// An arbitrary parameter id. The layout and the 1D tree must use the same one, or the tree would
// name a parameter the controller does not have.
constexpr UInt32 kSpeed = 0x5EED;

// Two machines of two one-clip states; layer 0 and 1 share machine 0 (motion sets 0 and 1), layer 2 plays machine 1.
struct Controllers
{
    // The layout declares a single float, so the default values below have one slot, at index 0.
    Controllers() : machines({{kSpeed, kAnimatorValueFloat}})
    {
        // The controller, its layers, states and value arrays all come from this arena, so the
        // destructor frees none of them one by one.
        tavrin::memory::Allocator& arena = machines.Arena();
        // The wide tree sits in only one motion set of one state. Its three leaves make the later
        // offsets jump by three, and it decides the leaf capacity.
        BlendTreeConstant* wide = machines.Tree1d(kSpeed, {0.0f, 0.5f, 1.0f}, {4, 5, 6});
        StateConstant* a = machines.State(1, {machines.ClipTree(0), machines.ClipTree(1)});
        StateConstant* b = machines.State(2, {machines.ClipTree(2), wide});
        StateConstant* c = machines.State(3, {machines.ClipTree(3)});
        StateConstant* d = machines.State(4, {machines.ClipTree(3)});
        // The last two arguments are the default state and the number of motion sets. Machine 0
        // starts in state 0 with two sets; machine 1 below starts in state 1 with one set, so a
        // default wrongly taken as 0 would show.
        StateMachineConstant* shared = machines.Machine({a, b}, {}, 0, 2);
        StateMachineConstant* own = machines.Machine({c, d}, {}, 1, 1);
        StateMachineConstant* list[] = {shared, own};
        // The arguments are machine index, then motion set. Layers 0 and 1 differ only in the set,
        // which is how they share one machine yet play different clips.
        LayerConstant* layers[] = {CreateLayerConstant(0, 0, arena), CreateLayerConstant(0, 1, arena),
                                   CreateLayerConstant(1, 0, arena)};
        // Layer 0 keeps the creation default of 0, so the three layers have the distinct weights
        // 0, 0.25 and 0.75 and a mix-up between layers cannot pass unnoticed.
        layers[1]->m_DefaultWeight = 0.25f;
        layers[2]->m_DefaultWeight = 0.75f;
        defaults = CreateValueArray(*machines.Layout(), arena);
        // A value other than zero, so that a copy of the defaults can be told from an array that
        // was merely cleared.
        defaults->floatValues[0] = 0.6f;
        controller = CreateControllerConstant(3, layers, 2, list, const_cast<ValueArrayConstant*>(machines.Layout()),
                                              defaults, arena);
        // Two floats where the controller's own layout has one. The count alone then tells which
        // of the two layouts a buffer was sized from.
        bound = CreateValueArrayConstantOfKind(kAnimatorValueFloat, 2, arena);
    }
    ~Controllers()
    {
        // A test must destroy its own records before the fixture leaves scope, since the check
        // below expects the avatar to have been the last live allocation.
        DestroyAvatarConstant(avatar, allocator);
        EXPECT_EQ(0u, allocator.Live());
    }
    const StateConstant& State(UInt32 machine, UInt32 state) const
    {
        return *controller->m_StateMachineArray[machine]->m_StateConstantArray[state];
    }

    // Declared first because the constructor body builds the rest out of its arena. Members are
    // destroyed in reverse order, so the arena also outlives the pointers below.
    smtest::MachineBuilder machines;
    // Runtime records of a generic avatar come from here.
    CountingAllocator allocator;
    // This initializer uses the allocator, and members are initialized in declaration order, so
    // the avatar must stay declared after it. With no skeleton, no human and root bone -1 it is
    // the plainest generic avatar.
    AvatarConstant* avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
    ValueArray* defaults = nullptr;
    ControllerConstant* controller = nullptr;
    ValueArrayConstant* bound = nullptr;
};

TEST(ControllerRuntime, LeafOffsetsRunAcrossLayersInOrder)
{
    Controllers c;
    // Layer 0: states a, b of motion set 0; layer 1: the same states' motion set 1; layer 2: machine 1.
    EXPECT_EQ(0u, c.State(0, 0).m_LeafInfoArray[0].m_IndexOffset);
    // Offsets are running sums of leaf counts, layer by layer and state by state. Layer 0 takes 0
    // and 1, layer 1 takes 2 for its clip and 3 to 5 for the wide tree, and layer 2 takes 6 and 7.
    EXPECT_EQ(1u, c.State(0, 1).m_LeafInfoArray[0].m_IndexOffset);
    EXPECT_EQ(2u, c.State(0, 0).m_LeafInfoArray[1].m_IndexOffset);
    EXPECT_EQ(3u, c.State(0, 1).m_LeafInfoArray[1].m_IndexOffset);
    EXPECT_EQ(6u, c.State(1, 0).m_LeafInfoArray[0].m_IndexOffset); // after the wide tree's three leaves
    EXPECT_EQ(7u, c.State(1, 1).m_LeafInfoArray[0].m_IndexOffset);
    // The 1D tree of three children weights two at once: twice that.
    EXPECT_EQ(4u, ComputeLeafCapacity(*c.controller));

    // A layer playing nothing takes no stretch.
    c.controller->m_LayerArray[1]->m_StateMachineIndex = LayerConstant::kNoStateMachine;
    // The offsets are stored in the states, so editing a layer's machine index changes nothing
    // until they are assigned again. Layer 0 still takes two leaves, which moves machine 1's first
    // state from 6 to 2.
    AssignLeafOffsets(*c.controller);
    EXPECT_EQ(2u, c.State(1, 0).m_LeafInfoArray[0].m_IndexOffset);
}

TEST(ControllerRuntime, NewLayerAndInMemoryControllerDefaults)
{
    CountingAllocator allocator;
    LayerConstant* layer = CreateLayerConstant(LayerConstant::kNoStateMachine, 2, allocator);
    ASSERT_NE(nullptr, layer);
    EXPECT_EQ(LayerConstant::kNoStateMachine, layer->m_StateMachineIndex);
    EXPECT_EQ(2u, layer->m_StateMachineMotionSetIndex);
    EXPECT_EQ(0, layer->m_LayerBlendingMode);
    EXPECT_TRUE(layer->m_IKPass);
    EXPECT_FALSE(layer->m_SyncedLayerAffectsTiming);
    EXPECT_EQ(0.0f, layer->m_DefaultWeight);
    EXPECT_TRUE(layer->m_SkeletonMask.IsNull());
    ControllerConstant* controller = CreateControllerConstant(1, &layer, 0, nullptr, nullptr, nullptr, allocator);
    ASSERT_NE(nullptr, controller);
    // The controller refers to the caller's layer rather than to a duplicate, which is why the
    // layer is destroyed separately, after the controller.
    EXPECT_EQ(layer, controller->m_LayerArray[0].Get());
    EXPECT_EQ(0u, controller->m_StateMachineCount);
    // Even a controller without any state machine reports room for two leaves, not zero.
    EXPECT_EQ(2u, ComputeLeafCapacity(*controller));
    DestroyControllerConstant(controller, allocator);
    DestroyLayerConstant(layer, allocator);
    EXPECT_EQ(0u, allocator.Live());
}

TEST(ControllerRuntime, DefaultAvatarIsGenericWithoutPoseBuffers)
{
    CountingAllocator allocator;
    AvatarConstant* avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
    ASSERT_NE(nullptr, avatar);
    EXPECT_FALSE(IsHumanAvatar(*avatar));
    EXPECT_EQ(-1, avatar->m_RootMotionBoneIndex);
    EXPECT_EQ(xform(), avatar->m_RootMotionBoneX);
    // The workspace and output records are made even for this avatar; only their optional pose
    // buffers stay null. Callers must therefore test each buffer, not just the record.
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*avatar, allocator);
    AvatarOutput* output = CreateAvatarOutput(*avatar, false, allocator);
    ASSERT_TRUE(workspace != nullptr && output != nullptr);
    EXPECT_TRUE(workspace->m_BodySkeletonPoseA == nullptr && workspace->m_RootMotionSkeletonPoseLocal == nullptr &&
                workspace->m_RootMotionSkeletonPoseGlobal == nullptr && workspace->m_HumanPose == nullptr);
    EXPECT_EQ(xform(), workspace->m_AvatarX);
    EXPECT_EQ(nullptr, output->m_SkeletonPoseOutput);
    EXPECT_EQ(nullptr, output->m_MotionOutput);
    EXPECT_EQ(nullptr, output->m_HumanPoseOutput);
    DestroyAvatarOutput(output, allocator);
    DestroyAvatarWorkspace(workspace, allocator);
    DestroyAvatarConstant(avatar, allocator);
    EXPECT_EQ(0u, allocator.Live());
}

TEST(ControllerRuntime, AvatarKindsDecideTheRecordsMade)
{
    CountingAllocator allocator;
    tavrin::memory::ChainedAllocator arena(4096);
    // Avatar nodes 10, 11, 12; a root-motion chain 10 → 12; a human of 11, 12.
    Skeleton* skeleton = blobtest::MakeSkeleton(arena, {-1, 0, 1}, {10, 11, 12});
    // One pose is enough for all cases: it is passed for both pose arguments of the avatar and has
    // one transform for each of the three nodes.
    SkeletonPose* pose = blobtest::MakePose(arena, 3);
    Skeleton* chain = blobtest::MakeSkeleton(arena, {-1, 0}, {10, 12});
    // A human of nodes 12 and 99 (the avatar has only 12), then one node per bone every humanoid needs.
    const UInt32 required[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 13, 14, 15, 16, 17, 18};
    // Nodes 0 and 1 are the two that test the id mapping. The bones that follow all hang from node
    // 1, so bone k of the list lands on node 2 + k: bone 10, at k = 8, gets node 10, and bone 18,
    // at k = 14, gets node 16.
    std::vector<SInt32> parents = {-1, 0};
    std::vector<UInt32> ids = {12, 99};
    for (UInt32 k = 0; k < std::size(required); ++k)
    {
        parents.push_back(1);
        ids.push_back(200 + k);
    }
    Human* human = blobtest::NewRecords<Human>(arena, 1);
    human->m_Skeleton = blobtest::MakeSkeleton(arena, parents, ids);
    human->m_SkeletonPose = blobtest::MakePose(arena, ids.size());
    for (UInt32 k = 0; k < std::size(required); ++k)
        human->m_HumanBoneIndex[required[k]] = SInt32(2 + k);
    // Without its left upper leg the same human plays as a generic avatar.
    Human* lacking = blobtest::NewRecords<Human>(arena, 1);
    *lacking = *human;
    // Bone 1 is in the required list, so this one missing index is enough to make IsHumanAvatar
    // return false.
    lacking->m_HumanBoneIndex[1] = -1;

    struct Case
    {
        const char* what;
        const Human* human;
        SInt32 rootBone;
        bool hierarchy;
        // What each case expects to be allocated. The table fills these flags by position, so
        // their order here must match the rows.
        bool skeletonPose, motion, humanPoses, rootPoses, bodyPoses;
    };
    // A motion output comes with a root motion bone or a valid human. The skeleton pose output is
    // absent for a generic avatar with a transform hierarchy, yet present for a human in spite of
    // one. The lacking human has neither a root bone nor full humanoid bones, so it gets no
    // optional buffer.
    const Case cases[] = {
        {"root motion bone, transform hierarchy", nullptr, 1, true, false, true, false, true, false},
        {"root motion bone, optimized", nullptr, 1, false, true, true, false, true, false},
        {"human", human, -1, true, true, true, true, false, true},
        {"human lacking a required bone", lacking, -1, true, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AvatarConstant* avatar = CreateAvatarConstant(skeleton, pose, pose, c.human, chain, c.rootBone, xform(), allocator);
        ASSERT_NE(nullptr, avatar);
        EXPECT_EQ(c.humanPoses, IsHumanAvatar(*avatar));
        if (c.humanPoses)
        {
            // Nodes are matched by id. Human node 0 has id 12, which is avatar node 2; human node
            // 1 has id 99, which the avatar lacks, so it maps to -1. The reverse array is indexed
            // by avatar node and gives -1 for node 0, whose id 10 is not in the human.
            ASSERT_EQ(ids.size(), avatar->m_HumanSkeletonIndexCount);
            EXPECT_EQ(2, avatar->m_HumanSkeletonIndexArray[0]);
            EXPECT_EQ(-1, avatar->m_HumanSkeletonIndexArray[1]);
            ASSERT_EQ(3u, avatar->m_HumanSkeletonReverseIndexCount);
            EXPECT_EQ(-1, avatar->m_HumanSkeletonReverseIndexArray[0]);
            EXPECT_EQ(0, avatar->m_HumanSkeletonReverseIndexArray[2]);
        }
        else if (c.rootBone != -1)
        {
            // The chain's ids 10 and 12 are found at avatar nodes 0 and 2, so node 1 is skipped
            // and the mapping is not simply the identity.
            ASSERT_EQ(2u, avatar->m_RootMotionSkeletonIndexCount);
            EXPECT_EQ(0, avatar->m_RootMotionSkeletonIndexArray[0]);
            EXPECT_EQ(2, avatar->m_RootMotionSkeletonIndexArray[1]);
        }
        AvatarWorkspace* workspace = CreateAvatarWorkspace(*avatar, allocator);
        AvatarOutput* output = CreateAvatarOutput(*avatar, c.hierarchy, allocator);
        ASSERT_TRUE(workspace != nullptr && output != nullptr);
        EXPECT_EQ(c.skeletonPose, output->m_SkeletonPoseOutput != nullptr);
        EXPECT_EQ(c.motion, output->m_MotionOutput != nullptr);
        EXPECT_EQ(c.humanPoses, output->m_HumanPoseOutput != nullptr && output->m_HumanPoseBaseOutput != nullptr);
        EXPECT_EQ(c.rootPoses, workspace->m_RootMotionSkeletonPoseLocal != nullptr &&
                                   workspace->m_RootMotionSkeletonPoseGlobal != nullptr);
        EXPECT_EQ(c.bodyPoses, workspace->m_BodySkeletonPoseC != nullptr && workspace->m_HumanPose != nullptr);
        // Guards the dereferences below, because the motion output is null where the case expects
        // none.
        if (c.motion)
        {
            EXPECT_EQ(xform(), output->m_MotionOutput->m_DX);
            EXPECT_EQ(0.0f, output->m_MotionOutput->m_GravityWeight);
            EXPECT_TRUE(evaltest::Aligned(output->m_MotionOutput, 16));
        }
        DestroyAvatarOutput(output, allocator);
        DestroyAvatarWorkspace(workspace, allocator);
        DestroyAvatarConstant(avatar, allocator);
        // Checked inside the loop so that a leak is reported under the case that caused it and
        // does not carry over into the next.
        EXPECT_EQ(0u, allocator.Live());
    }
}

TEST(ControllerRuntime, FreshMemoryRecords)
{
    CountingAllocator allocator;
    AvatarMemory* memory = CreateAvatarMemory(allocator);
    AvatarInput* input = CreateAvatarInput(allocator);
    ASSERT_TRUE(memory != nullptr && input != nullptr);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_FALSE(memory->m_SkeletonPoseOutputReady);
    EXPECT_EQ(0.5f, memory->m_PivotWeight);
    EXPECT_EQ(float4(0, 0, 0, 0), memory->m_Pivot);
    EXPECT_EQ(xform(), memory->m_AvatarX);
    EXPECT_TRUE(memory->m_ControllerMemory.IsNull());
    EXPECT_TRUE(evaltest::Aligned(memory, 16));
    // A fresh input asks for nothing: there are no goto infos and the target index is -1, as 0
    // would be a usable index.
    EXPECT_EQ(nullptr, input->m_GotoStateInfos);
    EXPECT_EQ(-1, input->m_TargetIndex);
    EXPECT_EQ(1.0f, input->m_TargetTime);
    EXPECT_EQ(1.0f, input->m_FeetPivotWeight);
    DestroyAvatarInput(input, allocator);
    DestroyAvatarMemory(memory, allocator);

    LeafRecord* records = CreateLeafRecords(3, allocator);
    ASSERT_NE(nullptr, records);
    for (UInt32 i = 0; i < 3; ++i)
    {
        // Both ids have all bits set in a fresh record. Zero would not do as an empty mark, since
        // 0 is also the index of the first layer.
        EXPECT_EQ(0xFFFFFFFFu, records[i].m_ClipID);
        EXPECT_EQ(0xFFFFFFFFu, records[i].m_LayerIndex);
        EXPECT_EQ(0.0f, records[i].m_Weight + records[i].m_PreviousTime + records[i].m_Time);
        EXPECT_FALSE(records[i].m_Reverse);
    }
    DestroyLeafRecords(records, allocator);
    EXPECT_EQ(0u, allocator.Live());
}

TEST(ControllerRuntime, FreshControllerMemoryHoldsTheDefaults)
{
    Controllers c;
    // The avatar decides whether motion buffers exist, the controller supplies machines, layers
    // and defaults, and the bound layout sizes the blending buffers.
    ControllerMemory* memory = CreateControllerMemory(*c.controller, *c.avatar, c.bound, c.allocator);
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(2u, memory->m_StateMachineCount);
    EXPECT_EQ(3u, memory->m_LayerCount);
    // State indices are kept per machine, not per layer: layers 0 and 1 share entry 0, so there
    // are two entries for three layers.
    EXPECT_EQ(0u, memory->m_StateMachineMemory[0]->m_CurrentStateIndex);
    EXPECT_EQ(1u, memory->m_StateMachineMemory[1]->m_CurrentStateIndex); // machine 1's default state
    EXPECT_EQ(0.0f, memory->m_LayerWeights[0]);
    EXPECT_EQ(0.25f, memory->m_LayerWeights[1]);
    EXPECT_EQ(0.75f, memory->m_LayerWeights[2]);
    // The parameter values follow the controller's layout of one float, while the blending arrays
    // below follow the bound layout of two.
    ASSERT_EQ(1u, memory->m_Values->floatCount);
    EXPECT_EQ(0.6f, memory->m_Values->floatValues[0]);
    EXPECT_NE(memory->m_Values->floatValues, c.defaults->floatValues); // a copy, not the constant's
    // Blending state is kept per layer, unlike the state machine memory, so layers that share a
    // machine still have separate buffers.
    for (UInt32 i = 0; i < 3; ++i)
    {
        const BlendingState& blending = memory->m_InteruptedTransitionsBlendingStateArray[i];
        EXPECT_EQ(2u, blending.m_DynamicValuesBlending->floatCount);
        EXPECT_EQ(2u, blending.m_DynamicValuesBlendingMask->floatCount);
        EXPECT_TRUE(blending.m_MotionBlending.IsNull()); // no root motion bone, not human
        EXPECT_EQ(0.0f, blending.m_BlendFactor);
    }
    DestroyControllerMemory(memory, c.allocator);
}

TEST(ControllerRuntime, ControllerWorkspaceHoldsTheLeafCapacity)
{
    Controllers c;
    // Fewer clips than the wide tree and a transition can weight at once.
    ControllerWorkspace* workspace = CreateControllerWorkspace(*c.controller, *c.avatar, 1, c.bound, c.allocator);
    ASSERT_NE(nullptr, workspace);
    // The capacity is the wide tree's two weighted leaves times the two states of a transition.
    // The smaller count of 1 passed above does not lower it.
    EXPECT_EQ(4u, workspace->m_LeafOutputs->m_Size);
    EXPECT_EQ(nullptr, workspace->m_LeafOutputs->m_MotionArray);
    // Records are reserved for each layer at full capacity: 3 layers times 4 leaves gives 12.
    EXPECT_EQ(3u * 4u, workspace->m_LeafRecordCapacity);
    EXPECT_EQ(0u, workspace->m_LeafRecordCount);
    // This is the largest number of motion sets in one machine, not the sum: the machines have 2
    // and 1, which would add up to 3.
    EXPECT_EQ(2u, workspace->m_MotionSetCount);
    EXPECT_EQ(2u, workspace->m_StateMachineCount);
    for (UInt32 k = 0; k < 4; ++k)
        EXPECT_EQ(2u, workspace->m_LeafOutputs->m_ValuesArray[k]->floatCount);
    EXPECT_FALSE(workspace->m_IKPending || workspace->m_WritePending);
    DestroyControllerWorkspace(workspace, c.allocator);
}

TEST(ControllerRuntime, StateMachineWorkspacesReadTheControllerLayout)
{
    Controllers c;
    ControllerWorkspace* workspace = CreateControllerWorkspace(*c.controller, *c.avatar, 1, c.bound, c.allocator);
    ASSERT_NE(nullptr, workspace);
    // Without this check, the comparisons below would also pass if both pointers were null.
    ASSERT_NE(nullptr, c.controller->m_Values.Get());
    for (UInt32 k = 0; k < workspace->m_StateMachineCount; ++k)
        EXPECT_EQ(c.controller->m_Values.Get(), workspace->m_StateMachineWorkspace[k]->values) << k;
    DestroyControllerWorkspace(workspace, c.allocator);
}

TEST(ControllerRuntime, EveryFailedAllocationLeavesNothingBehind)
{
    Controllers c;
    // Separate from the fixture's allocator, so the live count covers just the avatar below and
    // the record under test.
    CountingAllocator allocator;
    tavrin::memory::ChainedAllocator arena(4096);
    Skeleton* skeleton = blobtest::MakeSkeleton(arena, {-1, 0}, {10, 12});
    // The same skeleton serves as the root motion chain, and bone 1 is the root motion bone. This
    // makes the creators take their optional root motion allocations too, so more failure points
    // are reached than with the fixture's plain avatar.
    AvatarConstant* avatar = CreateAvatarConstant(skeleton, nullptr, nullptr, nullptr, skeleton, 1, xform(), allocator);
    ASSERT_NE(nullptr, avatar);
    // The void pointers let records of different types share one loop. Each destroy function must
    // cast back to the type its own create function returned.
    struct Creator
    {
        const char* what;
        std::function<void*()> create;
        std::function<void(void*)> destroy;
    };
    const Creator creators[] = {
        {"controller memory", [&] { return (void*)CreateControllerMemory(*c.controller, *avatar, c.bound, allocator); },
         [&](void* p) { DestroyControllerMemory(static_cast<ControllerMemory*>(p), allocator); }},
        {"controller workspace",
         [&] { return (void*)CreateControllerWorkspace(*c.controller, *avatar, 2, c.bound, allocator); },
         [&](void* p) { DestroyControllerWorkspace(static_cast<ControllerWorkspace*>(p), allocator); }},
        {"avatar workspace", [&] { return (void*)CreateAvatarWorkspace(*avatar, allocator); },
         [&](void* p) { DestroyAvatarWorkspace(static_cast<AvatarWorkspace*>(p), allocator); }},
        {"avatar output", [&] { return (void*)CreateAvatarOutput(*avatar, false, allocator); },
         [&](void* p) { DestroyAvatarOutput(static_cast<AvatarOutput*>(p), allocator); }},
        {"avatar constant",
         [&] { return (void*)CreateAvatarConstant(skeleton, nullptr, nullptr, nullptr, skeleton, 1, xform(), allocator); },
         [&](void* p) { DestroyAvatarConstant(static_cast<AvatarConstant*>(p), allocator); }},
    };
    for (const Creator& creator : creators)
    {
        SCOPED_TRACE(creator.what);
        // The baseline is not zero, because the avatar made above stays live through the loop.
        const size_t live = allocator.Live();
        allocator.requests = 0;
        // With -1 no request is refused, so this first run succeeds and shows how many requests a
        // full creation makes.
        allocator.failAt = -1;
        void* whole = creator.create();
        ASSERT_NE(nullptr, whole);
        // Read before the second phase resets the counter. If creation takes 3 requests, the loop
        // below runs three times and refuses request 0, then 1, then 2.
        const long requests = long(allocator.requests);
        creator.destroy(whole);
        EXPECT_EQ(live, allocator.Live());
        for (long n = 0; n < requests; ++n)
        {
            allocator.requests = 0;
            allocator.failAt = n;
            void* partial = creator.create();
            // A refused request must yield null with everything already allocated given back.
            // Should a record be returned anyway, it is destroyed so that the live count still
            // means something.
            EXPECT_EQ(nullptr, partial) << "request " << n;
            if (partial != nullptr)
                creator.destroy(partial);
            EXPECT_EQ(live, allocator.Live()) << "request " << n;
        }
        // Ends the refusals, so the last creator's failure index does not remain set on the
        // allocator after the loop.
        allocator.failAt = -1;
    }
    DestroyAvatarConstant(avatar, allocator);
    EXPECT_EQ(0u, allocator.Live());
}

} // namespace controllerruntimetest
