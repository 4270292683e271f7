/*
 * Runs small humanoid controllers end to end and checks the two human poses, the root motion and
 * the foot data they leave behind. A rig turns plain clip and layer descriptions into a
 * controller, its clip set and the runtime records; each step then runs the state machines and
 * after them the clip evaluation, which reads what the machines wrote. Memory carries clip times,
 * pivot and frozen poses from one step to the next, so several tests step twice or edit memory
 * between steps. Expected values are worked out from the curve values, layer weights and masks
 * given in the test.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <utility>
#include <vector>
#include "Runtime/Animation/AnimatorValueBindings.h"
#include "Runtime/Animator/Evaluation/AnimationSetMemory.h"
#include "Runtime/Animator/Evaluation/AvatarStages.h"
#include "Runtime/Animator/Evaluation/ControllerEvaluation.h"
#include "Runtime/Animator/Evaluation/HumanPoseOps.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/Tests/EvaluationTestSupport.h"
#include "Runtime/Animator/Evaluation/Tests/HumanFixture.h"
#include "Runtime/Animator/Evaluation/Tests/XformTestSupport.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace humancontrollertest
{
using namespace humantest;
using evaltest::CountingAllocator;
using xformtest::ExpectNear;

// Parameter ids. Their order in the rig's constructor fixes their slots in the value arrays:
// kBlend is float 0 and kGo is float 1, which is how the tests and Build address them.
constexpr UInt32 kBlend = 0xB1E0, kGo = 0x60;
// A quarter turn in radians, half of pi.
constexpr float kQuarter = 1.5707964f;

// Muscle-clip bindings the clips animate.
constexpr UInt32 kRootTx = 7, kRootTz = 9, kRootQx = 10, kRootQy = 11, kRootQw = 13;
constexpr UInt32 kLeftFootX = 14, kLeftFootY = 15, kLeftFootZ = 16, kRightFootX = 21, kRightFootY = 22, kRightFootZ = 23;
// Bindings and mask bits number the same muscle differently: muscle 1 is binding 43 here but bit 2
// in a HumanPoseMask.
constexpr UInt32 Muscle(UInt32 m) { return 42 + m; }
constexpr UInt32 LeftFinger(UInt32 j) { return 94 + j; }
constexpr UInt32 RightFinger(UInt32 j) { return 114 + j; }

// A humanoid clip of one second: constant curves, curves running linearly
// from one value at 0 to another at 1, and each binding's start value.
struct HumanClipSetup
{
    // A binding belongs either here or in ramps. Given in both, it would get two curves, and the
    // constant's would win, because MakeClip indexes the constants last.
    std::map<UInt32, float> constants;
    // First value at 0 s, second at 1 s. A quaternion given this way has its components
    // interpolated one by one, so it turns at a slightly uneven speed.
    std::map<UInt32, std::pair<float, float>> ramps;
    // Read for bindings that have a curve in constants or ramps; other entries are ignored. A
    // curve without an entry starts at 0, which matters for additive layers, since they play the
    // difference from the start.
    std::map<UInt32, float> starts;
    bool loopBlendPositionY = false;
    bool mirror = false; // the clip's own m_Mirror
    // Keeps the clip's place in the animation set but builds no muscle clip for it, which gives a
    // layer that plays nothing.
    bool missing = false;
};

// The default mask of a layer. It includes the root bit, so a layer that doesn't set its own mask
// reaches both output poses.
HumanPoseMask FullMask()
{
    HumanPoseMask mask;
    HumanPoseMaskSetAll(mask);
    return mask;
}

// Sets the listed bits across two 32-bit words: bit 2 lands in word0, bit 57 in word1 as bit 25.
// Bits must stay below 64, because larger ones would wrap around inside word1.
HumanPoseMask MaskOf(const std::vector<UInt32>& bits)
{
    HumanPoseMask mask{0u, 0u};
    for (UInt32 bit : bits)
        (bit < 32 ? mask.word0 : mask.word1) |= 1u << (bit % 32);
    return mask;
}

// A humanoid controller over the fixture avatar: one one-state machine per
// layer (a clip, or a 1D tree on kBlend), its clip set and every record.
class HumanRig
{
public:
    struct LayerSetup
    {
        // Indices into the clip setups handed to Build. The same clip may appear in several
        // layers; each use becomes a leaf with its own copy.
        std::vector<UInt32> clips; // one: the clip; two: a 1D tree over them at thresholds 0 and 1
        // 0 overrides the layers below, 1 adds to them.
        SInt32 blendingMode = 0;
        float weight = 1.0f;
        HumanPoseMask bodyMask = FullMask();
        bool mirror = false;           // the state's mirror flag
        std::vector<UInt32> nextClips; // a second state, reached in 0.5 s once kGo is above 0.5
    };

    // The order of the parameters matters: it gives kBlend float slot 0 and kGo float slot 1.
    HumanRig() : machines({{kBlend, kAnimatorValueFloat}, {kGo, kAnimatorValueFloat}}) {}
    ~HumanRig()
    {
        // The controller's workspace and memory hang off the avatar's records, so they go first,
        // while the pointers to them can still be read. Build must have run before a rig is
        // destroyed, as these lines follow workspace and memory. The final count then shows that
        // nothing taken from the counting allocator is left.
        DestroyControllerWorkspace(workspace->m_ControllerWorkspace, allocator);
        DestroyControllerMemory(memory->m_ControllerMemory.Get(), allocator);
        DestroyAvatarOutput(output, allocator);
        DestroyAvatarWorkspace(workspace, allocator);
        DestroyAvatarMemory(memory, allocator);
        DestroyAvatarInput(input, allocator);
        DestroyAnimationSetMemory(clipSet, allocator);
        EXPECT_EQ(0u, allocator.Live());
    }
    // The records hold pointers into the rig's own members, such as the request buffer, so a copy
    // would share and then destroy the same records.
    HumanRig(const HumanRig&) = delete;
    HumanRig& operator=(const HumanRig&) = delete;

    // Call once per rig, before Step or any accessor. The order inside is fixed: BuildSet walks
    // the finished controller to number its leaves, and BuildRecords sizes the records by the set
    // and the value layout that BuildSet leaves in bindings.
    void Build(const std::vector<HumanClipSetup>& clipSetups, const std::vector<LayerSetup>& layerSetups)
    {
        std::vector<StateMachineConstant*> machineList;
        std::vector<LayerConstant*> layers;
        for (UInt32 i = 0; i < layerSetups.size(); ++i)
        {
            const LayerSetup& l = layerSetups[i];
            // Two clips sit at thresholds 0 and 1 of kBlend. With the parameter's default of 0.5,
            // set further down, each gets weight 0.5.
            auto treeOf = [&](const std::vector<UInt32>& clips) {
                return clips.size() == 1 ? machines.ClipTree(clips[0]) : machines.Tree1d(kBlend, {0.0f, 1.0f}, clips);
            };
            smtest::MachineBuilder::StateSettings settings;
            settings.mirror = l.mirror;
            std::vector<StateConstant*> states;
            // The outgoing transition targets state index 1, so the second state has to be pushed
            // right after the first one.
            std::vector<TransitionConstant*> out;
            if (!l.nextClips.empty())
                out.push_back(machines.Transition(1, {machines.Condition(kConditionGreater, kGo, 0.5f)}, 0.5f));
            states.push_back(machines.State(0x100 + i, {treeOf(l.clips)}, out, settings));
            if (!l.nextClips.empty())
                states.push_back(machines.State(0x200 + i, {treeOf(l.nextClips)}, {}, settings));
            machineList.push_back(machines.Machine(states));
            LayerConstant* layer = CreateLayerConstant(i, 0, machines.Arena());
            layer->m_LayerBlendingMode = l.blendingMode;
            layer->m_DefaultWeight = l.weight;
            layer->m_BodyMask = l.bodyMask;
            layers.push_back(layer);
        }
        ValueArray* parameterDefaults = CreateValueArray(*machines.Layout(), machines.Arena());
        // Slot 0 is kBlend: halfway between the thresholds, so two-clip trees blend half and half
        // unless a test changes it.
        parameterDefaults->floatValues[0] = 0.5f;
        controller = CreateControllerConstant(UInt32(layers.size()), layers.data(), UInt32(machineList.size()),
                                              machineList.data(), const_cast<ValueArrayConstant*>(machines.Layout()),
                                              parameterDefaults, machines.Arena());
        BuildSet(clipSetups);
        BuildRecords();
    }

    // Advances the rig by deltaTime seconds. The state machines go first because the controller
    // evaluation takes its states, transition blend and clip times from what they wrote in this
    // step. A delta of 0 is allowed and is used to check that foot speeds come out as 0.
    void Step(float deltaTime)
    {
        input->m_DeltaTime = deltaTime;
        EvaluateStateMachines(*fixture.avatar, *input, *output, *memory, *workspace, controller, set);
        EvaluateController(bindings, *input, *output, *memory, *workspace, *clipSet);
    }

    // Takes layer 0 and then just those layers whose mask has the root bit.
    HumanPose& First() { return *output->m_HumanPoseBaseOutput; }
    // Takes the layers in turn, each limited to the muscles and fingers its mask names.
    HumanPose& Second() { return *output->m_HumanPoseOutput; }
    MotionOutput& Motion() { return *output->m_MotionOutput; }
    // Shared by the layers, so after a step it shows the leaves of the last layer evaluated.
    LeafOutputs& Leaves() { return *workspace->m_ControllerWorkspace->m_LeafOutputs; }

    HumanFixture fixture;
    CountingAllocator allocator;
    smtest::MachineBuilder machines;
    ControllerConstant* controller = nullptr;
    AnimationSet* set = nullptr;
    EvaluationBindings bindings;
    AnimationSetMemory* clipSet = nullptr;
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    std::vector<GotoStateRequest> requests;

private:
    // Lays the curves out as dense ones first, then constants, and keeps the binding of each curve
    // in order. Start values and the index array are both filled from that list, so curve c, its
    // start and its binding stay matched. With ramps for bindings 9 and 11 and a constant for 14,
    // the curves are 0, 1 and 2 in that order.
    ClipMuscleConstant* MakeClip(const HumanClipSetup& setup)
    {
        tavrin::memory::Allocator& arena = machines.Arena();
        blobtest::MuscleContents contents;
        std::vector<UInt32> order; // binding of each curve: the ramps (dense), then the constants
        for (const auto& [binding, ends] : setup.ramps)
            order.push_back(binding);
        contents.denseCurves = UInt32(order.size());
        // Dense samples are stored frame by frame: all ramps' first values, then all their second
        // values. The map iterates in the same sorted order each time, which keeps the columns in
        // line with the order list.
        for (int frame = 0; frame < 2; ++frame)
            for (const auto& [binding, ends] : setup.ramps)
                contents.dense.push_back(frame == 0 ? ends.first : ends.second);
        for (const auto& [binding, value] : setup.constants)
        {
            order.push_back(binding);
            contents.constants.push_back(value);
        }
        for (UInt32 binding : order)
        {
            auto found = setup.starts.find(binding);
            const float start = found != setup.starts.end() ? found->second : 0.0f;
            // Both ends of the delta get the same value, so the clip has no net change from start
            // to stop and just the start pose counts.
            contents.deltas.push_back(ValueDelta{start, start});
        }
        ClipMuscleConstant* clip = blobtest::MakeMuscleConstant(arena, contents);
        clip->m_Clip->m_DenseClip.m_SampleRate = 1.0f; // frames at 0 and 1
        for (UInt32 c = 0; c < order.size(); ++c)
            clip->m_IndexArray[order[c]] = SInt32(c);
        clip->m_LoopBlendPositionY = setup.loopBlendPositionY;
        clip->m_Mirror = setup.mirror;
        return clip;
    }

    // Gives the set one entry per leaf rather than per clip setup, since evaluation finds clips by
    // leaf number. Two layers that both play setup 0 therefore yield entries 0 and 1, each with
    // its own muscle constant.
    void BuildSet(const std::vector<HumanClipSetup>& clipSetups)
    {
        tavrin::memory::Allocator& arena = machines.Arena();
        std::vector<UInt32> leafClips;
        // Leaves are numbered layer by layer, state by state.
        for (UInt32 i = 0; i < controller->m_LayerCount; ++i)
        {
            const StateMachineConstant& machine = *controller->m_StateMachineArray[i];
            for (UInt32 state = 0; state < machine.m_StateConstantCount; ++state)
            {
                // A state here has a single blend tree, so its leaves are all in the first leaf
                // info. Their ids are indices into clipSetups.
                const LeafInfoConstant& info = machine.m_StateConstantArray[state]->m_LeafInfoArray[0];
                for (UInt32 j = 0; j < info.m_Count; ++j)
                    leafClips.push_back(info.m_IDArray[j]);
            }
        }
        set = machines.New<AnimationSet>();
        set->clipCount = UInt32(leafClips.size());
        set->clips = machines.NewArray<AnimationSetClip>(leafClips.size());
        for (size_t e = 0; e < leafClips.size(); ++e)
        {
            set->clips[e].clipIndex = SInt32(e);
            // A missing clip keeps its entry, so the leaves after it keep their numbers.
            if (!clipSetups[leafClips[e]].missing)
                set->clips[e].muscleConstant = MakeClip(clipSetups[leafClips[e]]);
        }
        // A layout of one float is enough for the generic values: these tests look at human poses,
        // which travel in their own records.
        ValueArrayConstant* layout = CreateValueArrayConstantOfKind(kAnimatorValueFloat, 1, arena);
        bindings.values = layout;
        bindings.defaultValues = CreateValueArray(*layout, arena);
        bindings.controller = controller;
        bindings.animationSet = set;
        bindings.avatar = fixture.avatar;
    }

    // Needs controller, set and bindings from the earlier build steps. These records come from the
    // counting allocator, unlike the arena-built constants, and are what the destructor has to
    // give back.
    void BuildRecords()
    {
        const AvatarConstant& avatar = *fixture.avatar;
        clipSet = CreateAnimationSetMemory(*set, false, allocator);
        input = CreateAvatarInput(allocator);
        memory = CreateAvatarMemory(allocator);
        workspace = CreateAvatarWorkspace(avatar, allocator);
        output = CreateAvatarOutput(avatar, true, allocator);
        memory->m_ControllerMemory = CreateControllerMemory(*controller, avatar, bindings.values, allocator);
        workspace->m_ControllerWorkspace =
            CreateControllerWorkspace(*controller, avatar, set->clipCount, bindings.values, allocator);
        output->m_DynamicValuesOutput = CreateValueArray(*bindings.values, allocator);
        // One request per layer. The input keeps a raw pointer to this buffer, so the vector must
        // not be resized after this.
        requests.assign(controller->m_LayerCount, GotoStateRequest());
        input->m_GotoStateInfos = requests.data();
        ASSERT_TRUE(clipSet && input && memory && workspace && output && memory->m_ControllerMemory.Get() &&
                    workspace->m_ControllerWorkspace && output->m_HumanPoseOutput && output->m_HumanPoseBaseOutput &&
                    output->m_MotionOutput);
    }
};

// Both tilts turn about x, so a blend of them shows in q.x alone: about 0.0998 for the first (sine
// of 0.1) and 0.2955 for the second (sine of 0.3).
const float4 kTiltA = Turn(1, 0, 0, 0.2f), kTiltB = Turn(1, 0, 0, 0.6f);

// Adds constant root rotation curves to the given constants. Just x and w are written, so tilt
// must be a turn about x or the identity; values the caller gave for those two bindings are
// replaced.
HumanClipSetup Tilted(const float4& tilt, std::map<UInt32, float> constants)
{
    HumanClipSetup clip;
    clip.constants = std::move(constants);
    clip.constants[kRootQx] = tilt.x;
    clip.constants[kRootQw] = tilt.w;
    return clip;
}

// ---- layers ----

TEST(HumanController, LayersFoldIntoTheTwoPosesByTheirBodyMasks)
{
    // Layer 0 (all bits): muscles 0 and 1, a finger of each hand, a tilted root.
    const HumanClipSetup base =
        Tilted(kTiltA, {{Muscle(0), 0.1f}, {Muscle(1), 0.2f}, {LeftFinger(0), 0.3f}, {RightFinger(0), 0.4f}});
    // Layer 1 (override, 0.5): the same parts elsewhere.
    const HumanClipSetup over =
        Tilted(kTiltB, {{Muscle(0), 0.9f}, {Muscle(1), 0.8f}, {LeftFinger(0), 0.7f}, {RightFinger(0), 0.6f}});
    // Layer 2 (additive, 1): muscle 1 from its start value 0.01 to 0.05.
    HumanClipSetup add = Tilted(float4(0, 0, 0, 1), {{Muscle(1), 0.05f}});
    // An additive layer plays the difference from the start: 0.05 - 0.01 adds 0.04 to muscle 1.
    // Without this entry the start would be 0 and the sum 0.25 instead of 0.24.
    add.starts[Muscle(1)] = 0.01f;
    // The root starts at the identity it also holds, so the additive layer adds no rotation where
    // its mask includes the root.
    add.starts[kRootQw] = 1.0f;

    struct Case
    {
        const char* what;
        HumanPoseMask overMask;
        float overWeight;
        HumanPoseMask addMask;
        // True when the override has the root bit and a weight above 0, and so shows up in the
        // first pose too.
        bool firstTakesOver;
        // Expected in the second pose. For the first case: muscle 0 is halfway from 0.1 to 0.9, so
        // 0.5; muscle 1 is outside the override's mask and gets 0.2 + 0.04; the finger is halfway
        // from 0.3 to 0.7, so 0.5.
        float muscle0, muscle1, leftFinger;
    };
    // Bits: 0 root, 1 + m muscle m, 57 and 58 the left and right fingers.
    const Case cases[] = {
        {"override with the root bit reaches both poses", MaskOf({0, 1, 57, 58}), 0.5f, MaskOf({2}), true, 0.5f,
         0.2f + 0.04f, 0.5f},
        {"override without the root bit only the second", MaskOf({1, 57, 58}), 0.5f, MaskOf({2}), false, 0.5f,
         0.2f + 0.04f, 0.5f},
        {"a layer of weight 0 changes nothing", MaskOf({0, 1, 57, 58}), 0.0f, MaskOf({2}), false, 0.1f, 0.2f + 0.04f,
         0.3f},
        {"a muscle outside both masks keeps layer 0's", MaskOf({0, 57}), 1.0f, MaskOf({0}), true, 0.1f, 0.2f, 0.7f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HumanRig rig;
        HumanRig::LayerSetup l0, l1, l2;
        l0.clips = {0};
        l1.clips = {1};
        l1.weight = c.overWeight;
        l1.bodyMask = c.overMask;
        l2.clips = {2};
        l2.blendingMode = 1;
        l2.bodyMask = c.addMask;
        rig.Build({base, over, add}, {l0, l1, l2});
        rig.Step(0.1f);
        const HumanPose& second = rig.Second();
        EXPECT_NEAR(c.muscle0, second.m_DoFArray[0], 1e-5f);
        EXPECT_NEAR(c.muscle1, second.m_DoFArray[1], 1e-5f);
        EXPECT_NEAR(c.leftFinger, second.m_LeftHandPose.m_DoFArray[0], 1e-5f);
        // The fixture has no right hand: no later layer touches its fingers.
        EXPECT_NEAR(0.4f, second.m_RightHandPose.m_DoFArray[0], 1e-5f);
        // The first pose takes layer 0 and the layers that move the root only.
        const HumanPose& first = rig.First();
        // In the last case the override reaches the first pose, but its mask lacks muscle 0, so
        // 0.1 is expected either way.
        EXPECT_NEAR(c.firstTakesOver ? c.muscle0 : 0.1f, first.m_DoFArray[0], 1e-5f);
        EXPECT_NEAR(0.2f, first.m_DoFArray[1], 1e-5f) << "no additive muscle without the root bit";
        if (c.firstTakesOver)
            EXPECT_GT(std::fabs(first.m_RootX.q.x), std::fabs(kTiltA.x) + 1e-3f) << "toward the override's tilt";
        else
            ExpectNear(kTiltA, first.m_RootX.q, "layer 0's root", 1e-4f);
    }
}

// The poses are filled with stray values first, so the zeros and identities checked afterwards can
// only come from the step itself. Layer 0 has nothing below it to keep, which is why it clears
// where a later empty layer leaves the poses alone.
TEST(HumanController, LayerZeroWithoutLeavesClearsBothPoses)
{
    HumanClipSetup missing;
    missing.missing = true;
    HumanRig rig;
    HumanRig::LayerSetup l0;
    l0.clips = {0};
    rig.Build({missing}, {l0});
    for (HumanPose* pose : {&rig.First(), &rig.Second()})
    {
        pose->m_DoFArray[3] = 0.5f;
        pose->m_LeftHandPose.m_DoFArray[2] = 0.5f;
        pose->m_GoalArray[1].m_X.t = float4(1, 2, 3, 0);
        pose->m_RootX.t = float4(1, 0, 0, 0);
    }
    rig.Step(0.1f);
    for (const HumanPose* pose : {&rig.First(), &rig.Second()})
    {
        EXPECT_EQ(0.0f, pose->m_DoFArray[3]);
        EXPECT_EQ(0.0f, pose->m_LeftHandPose.m_DoFArray[2]);
        EXPECT_TRUE(pose->m_GoalArray[1].m_X == xform());
        EXPECT_TRUE(pose->m_RootX == xform());
    }
}

TEST(HumanController, ALaterLayerWithoutLeavesLeavesBothPoses)
{
    // The layer pose buffer still holds the layer before's pose; a layer that
    // played nothing must not fold it in a second time.
    const HumanClipSetup base = Tilted(float4(0, 0, 0, 1), {{Muscle(0), 0.3f}});
    const HumanClipSetup over = Tilted(float4(0, 0, 0, 1), {{Muscle(0), 0.9f}});
    HumanClipSetup missing;
    missing.missing = true;
    struct Case
    {
        const char* what;
        bool withOverride; // an override layer of weight 0.5 between the two
        SInt32 emptyMode;  // the empty layer's blending mode
        float expected;
    };
    // The numbers tell a second fold apart. Adding the base again would give 0.3 + 0.3 = 0.6
    // instead of 0.3. In the other case the override gives 0.3 + 0.5 * 0.6 = 0.6, and folding its
    // pose again at the empty layer's weight of 1 would give 0.9.
    const Case cases[] = {
        {"an empty additive layer", false, 1, 0.3f},
        {"an empty override layer after an override", true, 0, 0.6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HumanRig rig;
        std::vector<HumanClipSetup> clips = {base};
        std::vector<HumanRig::LayerSetup> layers(1);
        layers[0].clips = {0};
        if (c.withOverride)
        {
            clips.push_back(over);
            HumanRig::LayerSetup l;
            l.clips = {1};
            l.weight = 0.5f;
            layers.push_back(l);
        }
        clips.push_back(missing);
        HumanRig::LayerSetup empty;
        // The missing clip was pushed last, so its index depends on whether the override's clip is
        // there.
        empty.clips = {UInt32(clips.size() - 1)};
        empty.blendingMode = c.emptyMode;
        layers.push_back(empty);
        rig.Build(clips, layers);
        rig.Step(0.1f);
        EXPECT_NEAR(c.expected, rig.Second().m_DoFArray[0], 1e-5f);
        // The layers keep the default full mask with its root bit, so the first pose must agree
        // with the second.
        EXPECT_NEAR(c.expected, rig.First().m_DoFArray[0], 1e-5f);
    }
}

// ---- transitions ----

TEST(HumanController, TransitionsBlendThePosesAndAnInterruptionStartsFromTheLastMixedPose)
{
    // Muscle 3 has a curve in this clip alone. The other state counts as 0 for it, so it fades out
    // during the transition.
    const HumanClipSetup from = Tilted(float4(0, 0, 0, 1), {{Muscle(0), 0.2f}, {Muscle(3), 0.1f}});
    const HumanClipSetup to = Tilted(float4(0, 0, 0, 1), {{Muscle(0), 0.6f}});
    HumanRig rig;
    HumanRig::LayerSetup l0;
    l0.clips = {0};
    l0.nextClips = {1};
    rig.Build({from, to}, {l0});
    rig.Step(0.1f);
    EXPECT_NEAR(0.2f, rig.Second().m_DoFArray[0], 1e-6f);
    // Float 1 is kGo. Writing the stored parameter directly meets the transition's condition,
    // greater than 0.5, from the next step on.
    rig.memory->m_ControllerMemory->m_Values->floatValues[1] = 1.0f; // kGo
    rig.Step(0.1f);
    rig.Step(0.1f);
    ControllerMemory& controllerMemory = *rig.memory->m_ControllerMemory;
    StateMachineMemory& machineMemory = *controllerMemory.m_StateMachineMemory[0];
    ASSERT_TRUE(machineMemory.m_InTransition);
    // The transition's progress is read back rather than assumed, since the expected values need
    // just a factor strictly between 0 and 1. For b = 0.2, muscle 0 would be 0.8 * 0.2 + 0.2 * 0.6
    // = 0.28 and muscle 3 would be 0.08.
    const float b = rig.workspace->m_ControllerWorkspace->m_StateMachineOutput[0]->blendFactor;
    ASSERT_GT(b, 0.0f);
    ASSERT_LT(b, 1.0f);
    // Both states' leaves blended by the transition's weights.
    EXPECT_NEAR((1.0f - b) * 0.2f + b * 0.6f, rig.Second().m_DoFArray[0], 1e-5f);
    EXPECT_NEAR((1.0f - b) * 0.1f, rig.Second().m_DoFArray[3], 1e-5f);
    // The layer's blending state holds the mixed pose.
    HumanPose& frozen = *controllerMemory.m_InteruptedTransitionsBlendingStateArray[0].m_HumanPoseBlending;
    EXPECT_NEAR(rig.Second().m_DoFArray[0], frozen.m_DoFArray[0], 1e-6f);
    EXPECT_NEAR(rig.Second().m_DoFArray[3], frozen.m_DoFArray[3], 1e-6f);

    // Interrupted: the frozen pose is leaf 0, with weight 1 − b.
    frozen.m_DoFArray[0] = 0.9f;
    // Set by hand and followed by a direct EvaluateLayer call, so the state machine doesn't run
    // again and b still holds. The 0.9 written into the frozen pose differs from the source clip's
    // 0.2, which shows which of the two was used. For b = 0.2 the mix is 0.8 * 0.9 + 0.2 * 0.6 =
    // 0.84.
    machineMemory.m_InInterruptedTransition = true;
    bool direct = true;
    ControllerWorkspace& workspace = *rig.workspace->m_ControllerWorkspace;
    ASSERT_EQ(2u, EvaluateLayer(rig.bindings, *rig.input, 0, *workspace.m_ValueArray, *rig.memory, *rig.workspace,
                                rig.output->m_DynamicValuesOutput, *rig.clipSet, direct));
    EXPECT_NEAR(0.9f, rig.Leaves().m_HumanPoseArray[0]->m_DoFArray[0], 1e-6f);
    EXPECT_NEAR(1.0f - b, rig.Leaves().m_Weights[0], 1e-6f);
    EXPECT_NEAR((1.0f - b) * 0.9f + b * 0.6f, workspace.m_HumanPose->m_DoFArray[0], 1e-5f);
}

// ---- feet pivot, foot speeds, avatar frame ----

TEST(HumanController, FirstEvaluationSetsThePivotWithoutCorrecting)
{
    const HumanClipSetup still = Tilted(float4(0, 0, 0, 1), {{kLeftFootX, -0.1f}, {kLeftFootY, 0.05f}, {kLeftFootZ, 0.3f},
                                                            {kRightFootX, 0.1f}, {kRightFootZ, -0.1f}});
    HumanRig rig;
    HumanRig::LayerSetup l0;
    l0.clips = {0};
    rig.Build({still}, {l0});
    // A scale other than 1 makes the avatar frame differ from the raw delta, so a missing scale
    // would show below.
    rig.fixture.human->m_Scale = 2.0f;
    rig.input->m_FeetPivotWeight = 0.5f;
    rig.memory->m_Pivot = float4(5, 5, 5, 0); // not read on the first evaluation
    rig.memory->m_AvatarX.t = float4(1, 0, 0, 0);
    rig.memory->m_AvatarX.q = Turn(0, 1, 0, kQuarter);
    rig.Step(0.1f);
    ASSERT_TRUE(rig.memory->m_FirstEval);
    ExpectNear(float4(0, 0, 0, 0), rig.Motion().m_DX.t, "no correction");
    // Both feet still: the pivot halfway between them.
    EXPECT_NEAR(0.0f, rig.workspace->m_LeftFootSpeedT, 1e-5f);
    EXPECT_NEAR(0.5f, rig.memory->m_PivotWeight, 1e-6f);
    // Midway between the feet: x from -0.1 and 0.1 is 0, y from 0.05 and 0 is 0.025, z from 0.3
    // and -0.1 is 0.1.
    ExpectNear(float4(0, 0.025f, 0.1f, 0), rig.memory->m_Pivot, "pivot");

    // Next frame: the pivot moved by (0.5, 0.7, 0) while the feet stayed; the
    // delta takes the horizontal difference, weighted.
    rig.memory->m_FirstEval = false;
    rig.memory->m_Pivot = float4(0.5f, 0.725f, 0.1f, 0);
    rig.Step(0.1f);
    // The pivot is ahead of the feet by 0.5 in x and 0.7 in y. Height is dropped, and the feet
    // pivot weight of 0.5 leaves 0.25 in x.
    ExpectNear(float4(0.25f, 0, 0, 0), rig.Motion().m_DX.t, "corrected delta");
    // The evaluated avatar frame: the delta's translation times the human scale, turned into the frame.
    ExpectNear(float4(1, 0, -0.5f, 0), rig.workspace->m_AvatarX.t, "avatar frame", 1e-5f);
    ExpectNear(rig.memory->m_AvatarX.q, rig.workspace->m_AvatarX.q, "no turn");
}

TEST(HumanController, PivotCorrectionTurnsWithTheDelta)
{
    // A root walking along z and turning about y: the delta turns, and the
    // correction is carried into it. The same rig without the pivot weight
    // gives the uncorrected delta.
    HumanClipSetup walk;
    walk.ramps[kRootTz] = {0.0f, 1.0f};
    // The sine and cosine of 0.5 are the half-angle parts of a turn of one radian about y, reached
    // at the end of the clip.
    walk.ramps[kRootQy] = {0.0f, std::sin(0.5f)};
    walk.ramps[kRootQw] = {1.0f, std::cos(0.5f)};
    walk.constants[kLeftFootX] = -0.1f;
    walk.constants[kRightFootX] = 0.1f;
    HumanRig corrected, plain;
    for (HumanRig* rig : {&corrected, &plain})
    {
        HumanRig::LayerSetup l0;
        l0.clips = {0};
        rig->Build({walk}, {l0});
        rig->input->m_FeetPivotWeight = rig == &corrected ? 0.5f : 0.0f;
        rig->Step(0.1f);
        rig->memory->m_FirstEval = false;
        rig->memory->m_Pivot = float4(0.5f, 0.7f, -0.2f, 0);
    }
    // Taken before the next step, which writes a new weight: the correction is measured with the
    // weight left by the step before.
    const float pivotWeight = corrected.memory->m_PivotWeight;
    corrected.Step(0.1f);
    plain.Step(0.1f);
    const MotionOutput& motion = corrected.Motion();
    const xform& dx = motion.m_DX;
    ASSERT_GT(RotationAngleBetween(dx.q, float4(0, 0, 0, 1)), 0.01f) << "the delta turns";
    // Rebuilds the correction by hand: the stored pivot minus the pivot point between the previous
    // feet, without height, times the weight of 0.5. The check then takes the plain rig's delta
    // away from the corrected one, which leaves this vector scaled and rotated by the delta.
    float4 d = xmath::Sub(float4(0.5f, 0.7f, -0.2f, 0),
                          xmath::Lerp(motion.m_PrevLeftFootX.t, motion.m_PrevRightFootX.t, pivotWeight));
    d.y = 0.0f;
    d = xmath::Scale(d, 0.5f);
    ExpectNear(xmath::Rotate(dx.q, xmath::Mul(dx.s, d)), xmath::Sub(dx.t, plain.Motion().m_DX.t), "correction",
               1e-5f);
    ExpectNear(plain.Motion().m_DX.q, dx.q, "the turn is not corrected");
}

// The foot goals are constant curves, so any speed comes from the root motion. Two steps give the
// leaf record a previous time to measure from.
TEST(HumanController, FootSpeedsFollowTheFeetThroughTheLeafMotion)
{
    // The feet stand still on a moving root: only carried by the leaf's delta do they move.
    struct Case
    {
        const char* what;
        float walk; // the root along z per second
        float turn; // the root's turn about y over the clip's second
        // Zero in the turning case: both feet stand on the turning axis, so the turn gives them
        // angular speed but no travel.
        float feetX;
    };
    const Case cases[] = {
        {"a walking root", 1.0f, 0.0f, 0.1f},
        {"a root turning on the spot", 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HumanClipSetup clip;
        clip.ramps[kRootTz] = {0.0f, c.walk};
        clip.ramps[kRootQy] = {0.0f, std::sin(0.5f * c.turn)};
        clip.ramps[kRootQw] = {1.0f, std::cos(0.5f * c.turn)};
        clip.constants[kLeftFootX] = -c.feetX;
        clip.constants[kRightFootX] = c.feetX;
        HumanRig rig;
        HumanRig::LayerSetup l0;
        l0.clips = {0};
        rig.Build({clip}, {l0});
        rig.Step(0.1f);
        rig.Step(0.1f);
        const LeafRecord& record = rig.workspace->m_ControllerWorkspace->m_LeafRecords[0];
        // The root's turn at a clip time: its quaternion's components run linearly.
        auto angle = [&](float t) {
            // Component-wise interpolation isn't an even turn, so the angle is recovered from the
            // interpolated y and w. For a turn of 1, going from t = 0.1 to 0.2 takes the angle
            // from about 0.097 to 0.196, a speed near 0.99 rather than 1.
            return 2.0f * std::atan2(t * std::sin(0.5f * c.turn), 1.0f - t + t * std::cos(0.5f * c.turn));
        };
        const float dt = record.m_Time - record.m_PreviousTime;
        ASSERT_GT(dt, 0.0f);
        EXPECT_NEAR(c.walk, rig.workspace->m_LeftFootSpeedT, 1e-3f);
        EXPECT_NEAR(c.walk, rig.workspace->m_RightFootSpeedT, 1e-3f);
        const float turnSpeed = (angle(record.m_Time) - angle(record.m_PreviousTime)) / 0.1f;
        EXPECT_NEAR(turnSpeed, rig.workspace->m_LeftFootSpeedQ, 1e-3f);
        EXPECT_NEAR(turnSpeed, rig.workspace->m_RightFootSpeedQ, 1e-3f);
    }
}

TEST(HumanController, FootSpeedsAreTheFastestLeafsAndMoveThePivot)
{
    // Two leaves blended half and half: the left foot runs at 1 and at 3 per second, the right stands.
    HumanClipSetup slow, fast;
    slow.ramps[kLeftFootX] = {0.0f, 1.0f};
    fast.ramps[kLeftFootX] = {0.0f, 3.0f};
    for (HumanClipSetup* clip : {&slow, &fast})
    {
        clip->constants[kRightFootX] = 0.1f;
        clip->constants[kRootQw] = 1.0f;
    }
    struct Case
    {
        float dt;
        float left;
    };
    // With time passing, the left foot's speed is the larger of 1 and 3, not their blend of 2.
    // With a delta of 0 no speed can be formed, and 0 is expected.
    for (const Case& c : {Case{0.1f, 3.0f}, Case{0.0f, 0.0f}})
    {
        SCOPED_TRACE(c.dt);
        HumanRig rig;
        HumanRig::LayerSetup l0;
        l0.clips = {0, 1};
        rig.Build({slow, fast}, {l0});
        rig.Step(0.1f);
        rig.Step(c.dt);
        ASSERT_EQ(2u, rig.workspace->m_ControllerWorkspace->m_LeafRecordCount);
        EXPECT_NEAR(c.left, rig.workspace->m_LeftFootSpeedT, 1e-3f);
        EXPECT_NEAR(0.0f, rig.workspace->m_RightFootSpeedT, 1e-6f);
        EXPECT_NEAR(0.0f, rig.workspace->m_LeftFootSpeedQ, 1e-3f);
        // The pivot leans to the foot that moves less.
        const float weight = (c.left + 0.25f) / (c.left + 0.5f);
        EXPECT_NEAR(weight, rig.memory->m_PivotWeight, 1e-5f);
        const HumanPose& second = rig.Second();
        ExpectNear(xmath::Lerp(second.m_GoalArray[0].m_X.t, second.m_GoalArray[1].m_X.t, weight), rig.memory->m_Pivot,
                   "pivot");
    }
}

// ---- an additive humanoid leaf ----

TEST(HumanController, AdditiveHumanLeafIsItsDifferenceFromTheStartWithoutGoalsOrMotion)
{
    HumanClipSetup base = Tilted(float4(0, 0, 0, 1), {{Muscle(4), 0.1f}});
    HumanClipSetup add = Tilted(kTiltA, {{Muscle(4), 0.4f}, {kLeftFootX, 0.3f}, {kRightFootY, 0.2f}});
    add.starts[Muscle(4)] = 0.1f;
    // The start has the same tilt as the clip's constant root, so the difference must be the
    // identity. The foot curves get no start entry, so their nonzero values would show in the
    // goals if these weren't reset.
    add.starts[kRootQx] = kTiltA.x;
    add.starts[kRootQw] = kTiltA.w;
    for (bool positionY : {false, true})
    {
        SCOPED_TRACE(positionY);
        add.loopBlendPositionY = positionY;
        HumanRig rig;
        HumanRig::LayerSetup l0, l1;
        l0.clips = {0};
        l1.clips = {1};
        l1.blendingMode = 1;
        rig.Build({base, add}, {l0, l1});
        rig.Step(0.1f);
        rig.Step(0.1f);
        // The last layer's leaf is leaf 0 of the leaf outputs.
        const HumanPose& leaf = *rig.Leaves().m_HumanPoseArray[0];
        const MotionOutput& motion = *rig.Leaves().m_MotionArray[0];
        // 0.4 minus the start value of 0.1. The second pose below adds this to the base's 0.1.
        EXPECT_NEAR(0.3f, leaf.m_DoFArray[4], 1e-5f);
        for (const HumanGoal& goal : leaf.m_GoalArray)
            EXPECT_TRUE(goal.m_X == xform());
        ExpectNear(float4(0, 0, 0, 1), leaf.m_RootX.q, "the start's tilt taken away", 1e-5f);
        EXPECT_TRUE(motion.m_DX == xform() && motion.m_MotionX == xform() && motion.m_PrevLeftFootX == xform() &&
                    motion.m_TargetX == xform());
        // Without a bound gravity weight: 1 exactly with the clip's loop-blended height.
        EXPECT_EQ(positionY ? 1.0f : 0.0f, motion.m_GravityWeight);
        EXPECT_NEAR(0.1f + 0.3f, rig.Second().m_DoFArray[4], 1e-5f);
    }
}

// The clip is constant and its starts are its constants, so it sits at its start at any time and
// the difference must vanish. That holds only if the pose and the start it is compared with go
// through the same mirroring, whichever flag asks for it.
TEST(HumanController, AdditiveHumanLeafAtItsStartIsNoDifferenceMirroredOrNot)
{
    // A root off-centre and turned, a left-leg and a trunk muscle: at the
    // clip's start frame the leaf is its own start pose, whichever way the
    // state and the clip mirror it.
    const float4 turn = Turn(0, 1, 0, 0.5f);
    HumanClipSetup add = Tilted(float4(0, 0, 0, 1), {{kRootTx, 0.3f}, {kRootTz, 0.2f}, {kRootQy, turn.y},
                                                     {kRootQw, turn.w}, {Muscle(21), 0.4f}, {Muscle(1), 0.2f}});
    // Copies the constants as they stand, so each curve of the clip gets a start equal to its
    // value.
    add.starts = add.constants;
    const HumanClipSetup base = Tilted(float4(0, 0, 0, 1), {{Muscle(4), 0.1f}});
    struct Case
    {
        const char* what;
        bool stateMirror, clipMirror;
    };
    const Case cases[] = {
        {"unmirrored", false, false},
        {"the state mirrors", true, false},
        {"the clip mirrors", false, true},
        {"both: not mirrored", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        add.mirror = c.clipMirror;
        HumanRig rig;
        HumanRig::LayerSetup l0, l1;
        l0.clips = {0};
        l1.clips = {1};
        l1.blendingMode = 1;
        l1.mirror = c.stateMirror;
        rig.Build({base, add}, {l0, l1});
        rig.Step(0.1f);
        rig.Step(0.1f);
        const HumanPose& leaf = *rig.Leaves().m_HumanPoseArray[0];
        // Muscle 29 has no curve in this clip, so a value there would have been carried over from
        // another muscle by mirroring.
        for (UInt32 m : {1u, 21u, 29u})
            EXPECT_NEAR(0.0f, leaf.m_DoFArray[m], 1e-5f) << "muscle " << m;
        ExpectNear(float4(0, 0, 0, 0), leaf.m_RootX.t, "root position", 1e-5f);
        EXPECT_LT(RotationAngleBetween(float4(0, 0, 0, 1), leaf.m_RootX.q), 1e-3f) << "root rotation";
        // The base layer's muscle comes through unchanged, and muscle 21 gains nothing from an
        // additive layer at its start.
        EXPECT_NEAR(0.1f, rig.Second().m_DoFArray[4], 1e-5f);
        EXPECT_NEAR(0.0f, rig.Second().m_DoFArray[21], 1e-5f);
    }
}

} // namespace humancontrollertest
