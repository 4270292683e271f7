/*
 * Drives whole animator controllers and checks the bound values that come out, then checks the
 * lower steps on their own. ControllerRig turns short descriptions of clips, machines and layers
 * into a controller, an animation set and the run-time records; a test fills its options, calls
 * Build once, then Step, and reads the output, the memory or the workspace. Some tests edit the
 * state machine results between steps and call EvaluateLayer directly. The later fixtures feed
 * hand-made arrays to the sampling, mixing and root-motion functions. Clip curves are constant, so
 * expected results are plain sums of clip values, deltas and defaults.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Animation/AnimatorValueBindings.h"
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animator/Evaluation/AnimationSetMemory.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"
#include "Runtime/Animator/Evaluation/ControllerEvaluation.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/Tests/EvaluationTestSupport.h"

namespace controllerevaltest
{
using namespace tavrin::animation;
using evaltest::CountingAllocator;
using tavrin::math::float4;

// Bound floats of the fixture, by their slot: two animated by the clips, one
// by no clip, one driving the controller parameter kSpeed, one animated only
// by the second layer's clip.
enum Slot : UInt32 { kF0, kF1, kUnanimated, kSpeedSlot, kSecond, kSlotCount };
// Serves both as the ID of the controller's only parameter and as the ID of the bound float at
// kSpeedSlot.
constexpr UInt32 kSpeed = 0x5EED;
// An ID the controller's parameter list does not hold, for a blend tree that asks for an unknown
// parameter.
constexpr UInt32 kAbsent = 0xAB5E;
// The values differ from one another and from the clips' constants, so a result shows whether it
// came from a default or from a curve.
const float kDefaults[kSlotCount] = {10.0f, 20.0f, 30.0f, 0.0f, 40.0f};

// A clip of constant curves; curves[slot] is the curve number animating that slot (-1 none).
struct ClipSetup
{
    // Indexed by curve number, not by slot: curves[slot] picks the entry here.
    std::vector<float> constants;
    // May be shorter than the slot list; BuildBindings fills the slots beyond its end with -1.
    std::vector<SInt32> curves; // one per slot
    // Turns on loop time as well, and moves the stop value of the clip's deltas down to the
    // constant itself.
    bool loopBlend = false;
    bool loopBlendPositionY = false;
    bool missing = false; // the entry has no clip constant
};

// A controller of one-state machines (one per layer unless a layer says
// otherwise), its animation set, clip set and every run-time record.
class ControllerRig
{
public:
    struct LayerSetup
    {
        // Index into Build's machineStates, or LayerConstant::kNoStateMachine for a layer that
        // plays nothing.
        UInt32 machine = 0;
        // Two layers that share a machine are told apart by this index; Build gives the machine's
        // states enough motion sets to cover the highest one used.
        UInt32 motionSet = 0;
        SInt32 blendingMode = 0;
        float weight = 1.0f;
        bool syncedTiming = false;
    };

    // From state 0 to state 1 of a machine when kSpeed is above 0.5.
    struct TransitionSetup
    {
        UInt32 machine = 0;
        float duration = 0.5f;
    };

    // kSpeed is the sole parameter, so it sits at floatValues[0] in the controller memory, where
    // tests read and set it.
    ControllerRig() : machines({{kSpeed, kAnimatorValueFloat}}) {}
    // Needs a completed Build, since it reaches the controller records through workspace and
    // memory. Those inner records go before the records that point to them. The controller, set
    // and layout come from the arena in machines and are not destroyed here; the final count then
    // shows that the counting allocator has nothing left.
    ~ControllerRig()
    {
        DestroyControllerWorkspace(workspace->m_ControllerWorkspace, allocator);
        DestroyControllerMemory(memory->m_ControllerMemory.Get(), allocator);
        DestroyAvatarOutput(output, allocator);
        DestroyAvatarWorkspace(workspace, allocator);
        DestroyAvatarMemory(memory, allocator);
        DestroyAvatarInput(input, allocator);
        DestroyAnimationSetMemory(clipSet, allocator);
        DestroyAvatarConstant(avatar, allocator);
        EXPECT_EQ(0u, allocator.Live());
    }

    // One clip per state of each machine (states[k][s] names a clip setup); layers over the machines.
    void Build(const std::vector<std::vector<UInt32>>& machineStates, const std::vector<ClipSetup>& clipSetups,
               const std::vector<LayerSetup>& layerSetups, const std::vector<BlendTreeConstant*>& trees = {},
               const std::vector<TransitionSetup>& transitions = {})
    {
        clips = clipSetups;
        std::vector<StateMachineConstant*> machineList;
        for (size_t k = 0; k < machineStates.size(); ++k)
        {
            std::vector<StateConstant*> states;
            for (UInt32 clipID : machineStates[k])
            {
                std::vector<TransitionConstant*> out;
                // Only the first state of a machine gets transitions: states is still empty while
                // that state is being built. The target is state 1, so a machine named by a
                // TransitionSetup needs at least two states.
                for (const TransitionSetup& t : transitions)
                    if (t.machine == k && states.empty())
                        out.push_back(machines.Transition(
                            1, {machines.Condition(kConditionGreater, kSpeed, 0.5f)}, t.duration));
                // A state needs one motion set per index its layers use. With a base layer on set
                // 0 and a synced layer on set 1 of the same machine, this ends at 2.
                UInt32 motionSets = 1;
                for (const LayerSetup& l : layerSetups)
                    if (l.machine == k)
                        motionSets = std::max(motionSets, l.motionSet + 1);
                // A tree given for machine k replaces the single-clip tree in all of that
                // machine's states; a null or absent entry keeps the clip tree.
                BlendTreeConstant* tree = k < trees.size() && trees[k] != nullptr ? trees[k] : machines.ClipTree(clipID);
                // The same tree pointer fills each motion set, so synced layers play the same
                // clips as their base layer.
                std::vector<BlendTreeConstant*> perSet(motionSets, tree);
                states.push_back(machines.State(0x100 + clipID, perSet, out));
            }
            // All states of a machine share one motion set count, because it depends on the layers
            // alone, so the first state can speak for them. A machine without states gets a count
            // of 1.
            machineList.push_back(machines.Machine(states, {}, 0, states.empty() ? 1 : states[0]->m_MotionSetCount));
        }
        std::vector<LayerConstant*> layers;
        for (const LayerSetup& l : layerSetups)
        {
            LayerConstant* layer = CreateLayerConstant(l.machine, l.motionSet, machines.Arena());
            layer->m_LayerBlendingMode = l.blendingMode;
            layer->m_DefaultWeight = l.weight;
            layer->m_SyncedLayerAffectsTiming = l.syncedTiming;
            layers.push_back(layer);
        }
        // Left as created; the tests rely on kSpeed starting at 0, below the transition threshold
        // of 0.5.
        ValueArray* parameterDefaults = CreateValueArray(*machines.Layout(), machines.Arena());
        controller = CreateControllerConstant(UInt32(layers.size()), layers.data(), UInt32(machineList.size()),
                                              machineList.data(), const_cast<ValueArrayConstant*>(machines.Layout()),
                                              parameterDefaults, machines.Arena());
        // The order matters: the bindings number their entries by walking the finished controller,
        // and the records are then sized from the animation set.
        BuildBindings();
        BuildRecords();
    }

    // The state machines run first because the controller evaluation reads their states, times and
    // blend factors from the workspace. An animated parameter is written back to memory in the
    // second call, so transitions see it one step later.
    void Step(float deltaTime)
    {
        input->m_DeltaTime = deltaTime;
        EvaluateStateMachines(*avatar, *input, *output, *memory, *workspace, controller, set);
        EvaluateController(bindings, *input, *output, *memory, *workspace, *clipSet);
    }

    float Value(UInt32 slot) const { return output->m_DynamicValuesOutput->floatValues[slot]; }
    // True while no layer has supplied the slot. It stays true after evaluation for a slot that
    // ended with its default, so it tells coverage and not whether the output was filled.
    bool Pending(UInt32 slot) const { return workspace->m_ControllerWorkspace->m_PendingDefaults->floatValues[slot]; }
    ControllerMemory& Memory() { return *memory->m_ControllerMemory; }
    ControllerWorkspace& Workspace() { return *workspace->m_ControllerWorkspace; }

    // Before Build: an avatar with a one-node root-motion skeleton, so leaves carry motion.
    bool rootMotion = false;
    // Bound slot that supplies the gravity weight, -1 for none. BuildBindings copies it into the
    // set, so a later change has no effect.
    SInt32 gravitySlot = -1;

    CountingAllocator allocator;
    smtest::MachineBuilder machines;
    std::vector<ClipSetup> clips;
    ControllerConstant* controller = nullptr;
    ValueArrayConstant* layout = nullptr;
    AnimationSet* set = nullptr;
    EvaluationBindings bindings;
    AvatarConstant* avatar = nullptr;
    AnimationSetMemory* clipSet = nullptr;
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    // input holds a raw pointer into this vector, so it must keep its size once BuildRecords has
    // run.
    std::vector<GotoStateRequest> requests;

private:
    void BuildBindings()
    {
        tavrin::memory::Allocator& arena = machines.Arena();
        layout = CreateValueArrayConstantOfKind(kAnimatorValueFloat, kSlotCount, arena);
        // The order follows Slot. Giving kSpeedSlot the parameter's own ID ties the bound float to
        // the controller parameter.
        const UInt32 ids[kSlotCount] = {100, 101, 102, kSpeed, 104};
        for (UInt32 i = 0; i < kSlotCount; ++i)
            layout->m_ValueArray[i].m_ID = ids[i];
        ValueArray* defaults = CreateValueArray(*layout, arena);
        for (UInt32 i = 0; i < kSlotCount; ++i)
            defaults->floatValues[i] = kDefaults[i];

        // One entry per leaf, in the controller's leaf numbering.
        std::vector<UInt32> leafClips;
        // Layers on the outside, states within them and leaves innermost: this is the order that
        // gives a leaf its number. Two layers with one single-clip state each produce entries 0
        // and 1, even if they share a machine.
        for (UInt32 i = 0; i < controller->m_LayerCount; ++i)
        {
            const LayerConstant& layer = *controller->m_LayerArray[i];
            // Such a layer owns no leaves and takes no numbers, so the layers after it follow on
            // without a gap.
            if (layer.m_StateMachineIndex == LayerConstant::kNoStateMachine)
                continue;
            const StateMachineConstant& machine = *controller->m_StateMachineArray[layer.m_StateMachineIndex];
            for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
            {
                const LeafInfoConstant& info = machine.m_StateConstantArray[s]->m_LeafInfoArray[layer.m_StateMachineMotionSetIndex];
                // The running count must equal the offset stored in the controller; otherwise the
                // evaluation would look up another leaf's clip.
                EXPECT_EQ(leafClips.size(), info.m_IndexOffset);
                for (UInt32 j = 0; j < info.m_Count; ++j)
                    leafClips.push_back(info.m_IDArray[j]);
            }
        }
        set = machines.New<AnimationSet>();
        set->clipCount = UInt32(leafClips.size());
        set->clips = machines.NewArray<AnimationSetClip>(leafClips.size());
        set->intTableStride = 4;
        set->parameterCount = 1;
        set->parameterCurveIndices = machines.NewArray<SInt32>(1);
        // Parameter 0, kSpeed, takes its value from bound slot 3 after evaluation.
        set->parameterCurveIndices[0] = kSpeedSlot;
        set->gravityWeightIndex = gravitySlot;
        for (size_t e = 0; e < leafClips.size(); ++e)
        {
            const ClipSetup& setup = clips[leafClips[e]];
            AnimationSetClip& entry = set->clips[e];
            // The entry's own position, not the clip setup's number: two entries may play the same
            // setup under different indices.
            entry.clipIndex = SInt32(e);
            // The entry keeps its clip index but receives neither a muscle constant nor float
            // indices.
            if (setup.missing)
                continue;
            blobtest::MuscleContents contents;
            // A constant of 1 gets the delta {101, 201}, or {101, 1} when loopBlend is set. The
            // gap between start and stop makes any use of the deltas plain in the results.
            contents.constants = setup.constants;
            // Starts 100 above each curve; a looping clip stops where its constant curves sit.
            for (float value : setup.constants)
                contents.deltas.push_back(ValueDelta{value + 100.0f, setup.loopBlend ? value : value + 200.0f});
            ClipMuscleConstant* muscle = blobtest::MakeMuscleConstant(arena, contents);
            muscle->m_LoopTime = setup.loopBlend;
            muscle->m_LoopBlend = setup.loopBlend;
            muscle->m_LoopBlendPositionY = setup.loopBlendPositionY;
            entry.muscleConstant = muscle;
            entry.floatIndices = machines.NewArray<SInt16>(kSlotCount);
            // Slots the setup does not mention get -1, which marks them as not animated.
            for (UInt32 i = 0; i < kSlotCount; ++i)
                entry.floatIndices[i] = SInt16(i < setup.curves.size() ? setup.curves[i] : -1);
        }
        bindings.values = layout;
        bindings.defaultValues = defaults;
        bindings.controller = controller;
        bindings.animationSet = set;
    }

    void BuildRecords()
    {
        // With root motion on, one skeleton serves as both the avatar's skeleton and its
        // root-motion skeleton, with bone 0 as the root-motion bone. Without it both are null and
        // the bone index is -1.
        Skeleton* rootSkeleton = rootMotion ? blobtest::MakeSkeleton(machines.Arena(), {-1}, {1}) : nullptr;
        avatar = CreateAvatarConstant(rootSkeleton, nullptr, nullptr, nullptr, rootSkeleton, rootMotion ? 0 : -1,
                                      tavrin::math::xform(), allocator);
        bindings.avatar = avatar;
        clipSet = CreateAnimationSetMemory(*set, false, allocator);
        input = CreateAvatarInput(allocator);
        memory = CreateAvatarMemory(allocator);
        workspace = CreateAvatarWorkspace(*avatar, allocator);
        output = CreateAvatarOutput(*avatar, true, allocator);
        // Takes the bound value layout as well as the controller, since the memory also keeps
        // blended poses of the bound values for interrupted transitions.
        memory->m_ControllerMemory = CreateControllerMemory(*controller, *avatar, layout, allocator);
        workspace->m_ControllerWorkspace = CreateControllerWorkspace(*controller, *avatar, set->clipCount, layout, allocator);
        output->m_DynamicValuesOutput = CreateValueArray(*layout, allocator);
        // One default request per layer; the pointer is taken only after the vector has its final
        // size.
        requests.assign(controller->m_LayerCount, GotoStateRequest());
        input->m_GotoStateInfos = requests.data();
        ASSERT_TRUE(clipSet && input && memory && workspace && output && memory->m_ControllerMemory.Get() &&
                    workspace->m_ControllerWorkspace && output->m_DynamicValuesOutput);
    }
};

// Clip 0: F0 = 1, F1 = 2, the parameter curve at 0.75. Clip 1: F0 = 5, the second layer's slot at 9.
std::vector<ClipSetup> TwoClips()
{
    return {{{1.0f, 2.0f, 0.75f}, {0, 1, -1, 2, -1}}, {{5.0f, 9.0f}, {0, -1, -1, -1, 1}}};
}

TEST(ControllerEvaluation, LayerFoldingTable)
{
    struct Case
    {
        const char* what;
        SInt32 mode;
        float weight;
        bool secondPlaysNothing;
        float f0;
        float second;
        bool secondPending;
    };
    // Layer 0 leaves F0 = 1 and no value for kSecond. Override at 0.5 gives 1 + 0.5 * (5 - 1) = 3
    // and 0.5 * (40 + 9) = 24.5. Additive at 1 adds clip 1's value less its start value, 100 below
    // zero for both slots: F0 becomes -99 and kSecond -60.
    const Case cases[] = {
        // An additive layer of weight 0 changes nothing, but its values stop waiting for defaults.
        {"additive weight 0", 1, 0.0f, false, 1.0f, kDefaults[kSecond], false},
        // Override 0.5: half-way from layer 0's value, and from the default where layer 0 animates nothing.
        {"override weight 0.5", 0, 0.5f, false, 3.0f, 0.5f * (kDefaults[kSecond] + 9.0f), false},
        {"override weight 1", 0, 1.0f, false, 5.0f, 9.0f, false},
        {"additive weight 1 adds the whole difference from the clip's start", 1, 1.0f, false, 1.0f + (5.0f - 105.0f),
         kDefaults[kSecond] + (9.0f - 109.0f), false},
        // A layer without a state machine touches nothing, not even the masks.
        {"no state machine", 0, 1.0f, true, 1.0f, kDefaults[kSecond], true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ControllerRig rig;
        ControllerRig::LayerSetup first, second;
        // Machine 1 is still built in the last case, but no layer plays it, so clip 1 gets no
        // entry in the set.
        second.machine = c.secondPlaysNothing ? LayerConstant::kNoStateMachine : 1;
        second.blendingMode = c.mode;
        second.weight = c.weight;
        rig.Build({{0}, {1}}, TwoClips(), {first, second});
        rig.Step(0.1f);
        EXPECT_NEAR(c.f0, rig.Value(kF0), 1e-5f);
        // Clip 1 has no curve for F1, so in all cases the second layer must leave layer 0's value
        // exactly as it was.
        EXPECT_EQ(2.0f, rig.Value(kF1));
        EXPECT_NEAR(c.second, rig.Value(kSecond), 1e-5f);
        EXPECT_EQ(c.secondPending, rig.Pending(kSecond));
        // A value no layer animates ends with its default.
        EXPECT_EQ(kDefaults[kUnanimated], rig.Value(kUnanimated));
        EXPECT_TRUE(rig.Pending(kUnanimated));
    }
}

TEST(ControllerEvaluation, LayerZeroCountsWholeWhateverItsWeight)
{
    ControllerRig rig;
    ControllerRig::LayerSetup first;
    first.weight = 0.0f;
    rig.Build({{0}}, TwoClips(), {first});
    // Confirms that the zero weight did reach the memory; without this the full values below would
    // prove nothing.
    ASSERT_EQ(0.0f, rig.Memory().m_LayerWeights[0]);
    rig.Step(0.1f);
    EXPECT_EQ(1.0f, rig.Value(kF0));
    EXPECT_EQ(2.0f, rig.Value(kF1));
}

TEST(ControllerEvaluation, SyncedLayerDrivesTimingOnlyWhenItAsks)
{
    struct Case
    {
        bool syncedTiming;
        float expected;
    };
    // The base layer counts with 1 in both cases. The synced layer adds its own weight of 0.8 to
    // the timing only when its flag is set, and 0 otherwise.
    for (const Case& c : {Case{false, 0.0f}, Case{true, 0.8f}})
    {
        SCOPED_TRACE(c.syncedTiming);
        ControllerRig rig;
        ControllerRig::LayerSetup base, synced;
        synced.motionSet = 1;
        synced.weight = 0.8f;
        synced.syncedTiming = c.syncedTiming;
        rig.Build({{0}}, TwoClips(), {base, synced});
        rig.Step(0.1f);
        const float* weights = rig.Workspace().m_MotionSetTimingWeightArray;
        // Stops the test before weights[1] is read if the machine has fewer than two motion sets.
        ASSERT_EQ(2u, rig.Workspace().m_MotionSetCount);
        EXPECT_EQ(1.0f, weights[0]);
        EXPECT_EQ(c.expected, weights[1]);
        // The states ask for IK on the feet.
        EXPECT_EQ(1, rig.workspace->m_IKOnFeet);
        // Layer 1's leaves come after all of layer 0's.
        EXPECT_EQ(2u, rig.set->clipCount);
    }
}

TEST(ControllerEvaluation, AnimatedParameterFeedsTheNextStep)
{
    ControllerRig rig;
    rig.Build({{0}}, TwoClips(), {ControllerRig::LayerSetup()});
    ASSERT_EQ(0.0f, rig.Memory().m_Values->floatValues[0]);
    rig.Step(0.1f);
    // 0.75 is clip 0's curve 2, bound to kSpeedSlot. The same number must then appear in the
    // controller memory, ready for the next state machine evaluation.
    EXPECT_EQ(0.75f, rig.Value(kSpeedSlot));
    EXPECT_EQ(0.75f, rig.Memory().m_Values->floatValues[0]);
}

TEST(ControllerEvaluation, EntryWithoutClipConstantPlaysNothing)
{
    ControllerRig rig;
    std::vector<ClipSetup> clips = TwoClips();
    clips[0].missing = true;
    rig.Build({{0}}, clips, {ControllerRig::LayerSetup()});
    rig.Step(0.1f);
    // The state still runs, but its single leaf is skipped before a record is written, so F0 falls
    // back to its default 10 and stays pending.
    EXPECT_EQ(0u, rig.Workspace().m_LeafRecordCount);
    EXPECT_EQ(kDefaults[kF0], rig.Value(kF0));
    EXPECT_TRUE(rig.Pending(kF0));
}

TEST(ControllerEvaluation, LeafRecordsNameTheClipLayerWeightAndTimes)
{
    ControllerRig rig;
    ControllerRig::LayerSetup first, second;
    second.machine = 1;
    second.weight = 0.5f;
    rig.Build({{0}, {1}}, TwoClips(), {first, second});
    rig.Step(0.25f);
    // Records come in layer order, and both must exist before they are indexed below.
    ASSERT_EQ(2u, rig.Workspace().m_LeafRecordCount);
    const LeafRecord& a = rig.Workspace().m_LeafRecords[0];
    const LeafRecord& b = rig.Workspace().m_LeafRecords[1];
    EXPECT_EQ(0u, a.m_ClipID);
    EXPECT_EQ(0u, a.m_LayerIndex);
    EXPECT_EQ(1.0f, a.m_Weight);
    EXPECT_EQ(1u, b.m_ClipID);
    EXPECT_EQ(1u, b.m_LayerIndex);
    EXPECT_FALSE(a.m_Reverse);
    // One-second clips: a quarter second on.
    EXPECT_NEAR(0.0f, a.m_PreviousTime, 1e-6f);
    EXPECT_NEAR(0.25f, a.m_Time, 1e-6f);
}

TEST(ControllerEvaluation, AbsentBlendParameterReadsZero)
{
    ControllerRig rig;
    // Children at thresholds 0 and 1 play clips 0 and 1. A parameter that reads 0 lands on the
    // first threshold; any weight on clip 1 would pull kSecond from 40 towards 9.
    BlendTreeConstant* tree = rig.machines.Tree1d(kAbsent, {0.0f, 1.0f}, {0, 1});
    rig.Build({{0}}, TwoClips(), {ControllerRig::LayerSetup()}, {tree});
    rig.Step(0.1f);
    // All the weight on the child at threshold 0: clip 0 alone.
    EXPECT_EQ(1.0f, rig.Value(kF0));
    EXPECT_EQ(kDefaults[kSecond], rig.Value(kSecond));
}

TEST(ControllerEvaluation, LoopBlendMeetsTheStartAtTheCycleEnd)
{
    ControllerRig rig;
    std::vector<ClipSetup> clips = TwoClips();
    clips[0].loopBlend = true;
    rig.Build({{0}}, clips, {ControllerRig::LayerSetup()});
    // A state time of whole cycles played backwards sits at the cycle's end (u = 1).
    rig.Step(0.0f);
    // The step of zero length fills the records; the state machine result is then edited by hand
    // and only the layer evaluation runs again, so the edits are not overwritten.
    StateMachineOutput& machine = *rig.Workspace().m_StateMachineOutput[0];
    machine.current.motionSets[0].reverseFlags[0] = true;
    machine.current.time = 1.0f;
    // Starts at the opposite of the expected result, so the check fails if the call leaves it
    // unset.
    bool direct = false;
    EvaluateLayer(rig.bindings, *rig.input, 0, *rig.Workspace().m_ValueArray, *rig.memory, *rig.workspace,
                  rig.output->m_DynamicValuesOutput, *rig.clipSet, direct);
    // The value sampled at the cycle's end is the stop value; corrected, it is the start value (100 above).
    EXPECT_TRUE(direct);
    // Sample 1 plus the whole start-to-stop gap, 101 - 1, gives 101; F1 likewise is 2 + (102 - 2).
    // The result is read from the output array because direct says the leaf was written there.
    EXPECT_NEAR(101.0f, rig.Value(kF0), 1e-4f);
    EXPECT_NEAR(102.0f, rig.Value(kF1), 1e-4f);
}

TEST(ControllerEvaluation, TransitionsBlendBothStatesAndKeepTheirPoseForAnInterruption)
{
    ControllerRig rig;
    ControllerRig::TransitionSetup transition;
    transition.duration = 0.5f;
    rig.Build({{0, 1}}, TwoClips(), {ControllerRig::LayerSetup()}, {}, {transition});
    rig.Step(0.1f);
    EXPECT_EQ(1.0f, rig.Value(kF0));
    // Above the condition's 0.5, so the next step begins the transition. The two steps of 0.1 that
    // follow leave it unfinished against a duration of 0.5.
    rig.Memory().m_Values->floatValues[0] = 1.0f;
    rig.Step(0.1f);
    rig.Step(0.1f);
    const StateMachineOutput& machine = *rig.Workspace().m_StateMachineOutput[0];
    const StateMachineMemory& machineMemory = *rig.Memory().m_StateMachineMemory[0];
    ASSERT_TRUE(machineMemory.m_InTransition);
    // Read back instead of computed, so the checks hold for any blend factor strictly between 0
    // and 1; at either end one state would drop out of the mix.
    const float b = machine.blendFactor;
    ASSERT_GT(b, 0.0f);
    ASSERT_LT(b, 1.0f);
    // Clip 0 gives F0 = 1 and F1 = 2, clip 1 F0 = 5 and leaves F1 to the default 20.
    EXPECT_NEAR((1.0f - b) * 1.0f + b * 5.0f, rig.Value(kF0), 1e-5f);
    // The share of a leaf that does not animate a slot goes to the default. At b = 0.4, F1 would
    // be 0.6 * 2 + 0.4 * 20 = 9.2.
    EXPECT_NEAR((1.0f - b) * 2.0f + b * kDefaults[kF1], rig.Value(kF1), 1e-5f);
    // The layer's blending state holds the mixed pose.
    BlendingState& blending = rig.Memory().m_InteruptedTransitionsBlendingStateArray[0];
    EXPECT_NEAR(rig.Value(kF0), blending.m_DynamicValuesBlending->floatValues[0], 1e-5f);
    EXPECT_TRUE(blending.m_DynamicValuesBlendingMask->floatValues[kF0]);

    // Interrupted: the frozen pose stands in for the current state, with weight 1 − b.
    blending.m_DynamicValuesBlending->floatValues[0] = 100.0f;
    // The stored F0 of 100 is far from clip 0's 1, so the result shows which one was used: at b =
    // 0.4 the frozen pose gives 62, where the clip would give 2.6.
    rig.Memory().m_StateMachineMemory[0]->m_InInterruptedTransition = true;
    bool direct = true;
    // A mix of two sources lands in the layer's own array, not in the direct output, so this is
    // the array to read when direct comes back false.
    ValueArray& layerValues = *rig.Workspace().m_ValueArray;
    EXPECT_EQ(2u, EvaluateLayer(rig.bindings, *rig.input, 0, layerValues, *rig.memory, *rig.workspace,
                                rig.output->m_DynamicValuesOutput, *rig.clipSet, direct));
    EXPECT_FALSE(direct);
    EXPECT_NEAR((1.0f - b) * 100.0f + b * 5.0f, layerValues.floatValues[0], 1e-4f);
}

TEST(ControllerEvaluation, GravityWeightOfALeaf)
{
    struct Case
    {
        const char* what;
        bool positionY;
        SInt32 gravitySlot;
        float expected;
    };
    // An animated bound curve wins and is taken as it is, even at 2. Otherwise the loop-blended
    // height flag decides between 1 and 0; the bound slot's default of 30 is not used in the last
    // case.
    const Case cases[] = {
        {"not bound, no loop-blended height", false, -1, 0.0f},
        {"not bound, loop-blended height", true, -1, 1.0f},
        {"bound and animated", true, kF1, 2.0f},
        {"bound but not animated by the clip", true, kUnanimated, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ControllerRig rig;
        // Both options must be set before Build, which creates the avatar and the animation set
        // from them.
        rig.rootMotion = true;
        rig.gravitySlot = c.gravitySlot;
        std::vector<ClipSetup> clips = TwoClips();
        clips[0].loopBlendPositionY = c.positionY;
        rig.Build({{0}}, clips, {ControllerRig::LayerSetup()});
        rig.Step(0.1f);
        ASSERT_NE(nullptr, rig.Workspace().m_LeafOutputs->m_MotionArray);
        EXPECT_EQ(c.expected, rig.Workspace().m_LeafOutputs->m_MotionArray[0]->m_GravityWeight);
        // One leaf at full weight on one layer, so the final motion carries the leaf's gravity
        // weight unchanged.
        EXPECT_EQ(c.expected, rig.output->m_MotionOutput->m_GravityWeight);
    }
}

TEST(ControllerEvaluation, NextStateLeafSampledFirstServesAsTheDirectLeaf)
{
    // The current state's only entry has no clip constant: the next state's leaf is the first one sampled.
    ControllerRig rig;
    std::vector<ClipSetup> clips = TwoClips();
    clips[0].missing = true;
    rig.Build({{0, 1}}, clips, {ControllerRig::LayerSetup()}, {}, {ControllerRig::TransitionSetup()});
    // Set by hand before the first step, since the missing clip 0 is the one that would have
    // animated the parameter.
    rig.Memory().m_Values->floatValues[0] = 1.0f;
    rig.Step(0.1f);
    rig.Step(0.1f);
    ASSERT_TRUE(rig.Memory().m_StateMachineMemory[0]->m_InTransition);
    const float b = rig.Workspace().m_StateMachineOutput[0]->blendFactor;
    ASSERT_GT(b, 0.0f);
    ASSERT_LT(b, 1.0f);
    // The current state has no leaf, so its share of 1 - b goes to the defaults. At b = 0.4, F0 is
    // 0.4 * 5 + 0.6 * 10 = 8 and kSecond is 0.4 * 9 + 0.6 * 40 = 27.6.
    EXPECT_NEAR(b * 5.0f + (1.0f - b) * kDefaults[kF0], rig.Value(kF0), 1e-5f);
    EXPECT_NEAR(b * 9.0f + (1.0f - b) * kDefaults[kSecond], rig.Value(kSecond), 1e-5f);
}

// ---- clip samples into values ----

struct SampleFixture : ::testing::Test
{
    // Declared first so that it outlives the values allocated from it.
    CountingAllocator allocator;
    // position, rotation, scale, float, int
    evaltest::Values v{allocator, {6, 7, 8, 1, 3}};
    ValueArray* defaults = v.Another();
    ClipMuscleConstant clip;
    // First sample of each slot's window in a buffer of 12: position 0 to 2, rotation 3 to 6,
    // scale 7 to 9, float 10, int 11.
    SInt16 position[1] = {0}, rotation[1] = {3}, scale[1] = {7}, floats[1] = {10}, ints[1] = {11};
    // An int slot does not store its value in the samples: the sample is an index into this table.
    SInt32 table[3] = {111, 222, 333};
    AnimationSetClip entry;

    // The entry points at the fixture's own arrays, so a test can change position[0] or floats[0]
    // later and the entry sees it.
    SampleFixture()
    {
        entry.positionIndices = position;
        entry.rotationIndices = rotation;
        entry.scaleIndices = scale;
        entry.floatIndices = floats;
        entry.intIndices = ints;
        entry.intTable = table;
        entry.intTableCount = 3;
        defaults->positionValues[0] = float4(-1, -1, -1, 0);
        defaults->floatValues[0] = -5.0f;
        defaults->intValues[0] = -7;
    }
    ~SampleFixture() override { DestroyValueArray(defaults, allocator); }
};

TEST_F(SampleFixture, EverySlotReadsItsWindowOfTheSamples)
{
    // The last sample, 2.0, selects table entry 2, which is 333. Position and scale have only
    // three samples; their fourth components come out as 0 and 1.
    const float s[12] = {1, 2, 3, 0, 0, 0, 1, 2, 2, 2, 0.5f, 2.0f};
    ClipSamplesToValues(*defaults, s, 12, entry, 4, *v.values, *v.mask);
    EXPECT_EQ(float4(1, 2, 3, 0), v.values->positionValues[0]);
    EXPECT_EQ(float4(0, 0, 0, 1), v.values->rotationValues[0]);
    EXPECT_EQ(float4(2, 2, 2, 1), v.values->scaleValues[0]);
    EXPECT_EQ(0.5f, v.values->floatValues[0]);
    EXPECT_EQ(333, v.values->intValues[0]);
    EXPECT_TRUE(v.mask->positionValues[0] && v.mask->rotationValues[0] && v.mask->scaleValues[0] &&
                v.mask->floatValues[0] && v.mask->intValues[0]);
}

TEST_F(SampleFixture, IntSamplesOutsideTheTableKeepTheDefault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float sample;
        SInt32 stride;
        bool read;
        SInt32 value;
    };
    // The fraction is dropped, so 2.9 reads entry 2. The stride counts bytes and the table holds
    // 12: sample 1 at stride 8 lands on byte 8, the third entry, while sample 3 at stride 4 lands
    // on byte 12, just past the end. 4294967296 is two to the power 32, which would wrap to index
    // 0 in 32 bits.
    const Case cases[] = {
        {0.0f, 4, true, 111}, {1.0f, 4, true, 222}, {2.9f, 4, true, 333},
        {-1.0f, 4, false, 0},  // read as unsigned this was an offset of 17 179 869 180 bytes
        {3.0f, 4, false, 0},   {4294967296.0f, 4, false, 0}, {1e30f, 4, false, 0},
        {nan, 4, false, 0},    {inf, 4, false, 0},           {-inf, 4, false, 0},
        {1.0f, 0, false, 0},   {1.0f, -4, false, 0},         {1.0f, 2, false, 0}, // not a whole entry
        {1.0f, 8, true, 333},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sample " << c.sample << " stride " << c.stride);
        float s[12] = {};
        s[11] = c.sample;
        // Neither a table value nor the default, so a slot that the call leaves alone shows up.
        v.values->intValues[0] = 99;
        ClipSamplesToValues(*defaults, s, 12, entry, c.stride, *v.values, *v.mask);
        // The mask is not reset between cases, so the call has to clear it on a refused sample as
        // well as set it on a read one.
        EXPECT_EQ(c.read, v.mask->intValues[0]);
        EXPECT_EQ(c.read ? c.value : -7, v.values->intValues[0]);
    }
}

TEST_F(SampleFixture, IndicesOutsideTheSamplesKeepTheDefault)
{
    struct Case
    {
        const char* what;
        SInt16 index;
        UInt32 sampleCount;
        bool read;
    };
    // A position takes three samples: index 9 uses 9, 10 and 11 and just fits, while index 10
    // would need sample 12.
    const Case cases[] = {
        {"not animated", -1, 12, false},
        {"window inside", 9, 12, true},
        {"window runs past the end", 10, 12, false},
        {"index at the end", 12, 12, false},
        {"most negative", -32768, 12, false},
        {"largest", 32767, 12, false},
        {"no samples", 0, 0, false},
    };
    // All samples are zero, so a position that was read differs from the default of (-1, -1, -1,
    // 0).
    const float s[12] = {};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        position[0] = c.index;
        ClipSamplesToValues(*defaults, s, c.sampleCount, entry, 4, *v.values, *v.mask);
        EXPECT_EQ(c.read, v.mask->positionValues[0]);
        EXPECT_EQ(c.read ? float4(0, 0, 0, 0) : float4(-1, -1, -1, 0), v.values->positionValues[0]);
    }
    // The float of the same clip reads past the samples too when the buffer is short.
    floats[0] = 11;
    // The limit is the count passed in, not the array's real length: with 11 samples, index 11 is
    // the first one outside.
    ClipSamplesToValues(*defaults, s, 11, entry, 4, *v.values, *v.mask);
    EXPECT_FALSE(v.mask->floatValues[0]);
    EXPECT_EQ(-5.0f, v.values->floatValues[0]);
}

TEST_F(SampleFixture, StartAndStopValuesStayInsideTheDeltas)
{
    ValueDelta deltas[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    clip.m_ValueArrayDelta = deltas;
    clip.m_ValueArrayDeltaCount = 4;
    ValueArray* start = v.Another();
    ValueArray* stop = v.Another();
    // Three consecutive deltas supply the components: the starts 3, 5, 7 and the stops 4, 6, 8.
    position[0] = 1;  // curves 1..3
    // Four curves from 1 would need delta 4, and the last is 3. The whole slot is skipped, so the
    // rotation keeps the identity it was created with instead of being filled in part.
    rotation[0] = 1;  // curves 1..4: past the deltas, untouched
    floats[0] = 3;
    // A slot off in the mask is passed over; its window, 7 to 9, also lies beyond the four deltas.
    // The scale keeps its created value of ones.
    v.mask->scaleValues[0] = false;
    ClipStartStopValues(clip, entry, *v.mask, *start, *stop);
    EXPECT_EQ(float4(3, 5, 7, 0), start->positionValues[0]);
    EXPECT_EQ(float4(4, 6, 8, 0), stop->positionValues[0]);
    EXPECT_EQ(float4(0, 0, 0, 1), start->rotationValues[0]);
    EXPECT_EQ(float4(1, 1, 1, 1), start->scaleValues[0]);
    EXPECT_EQ(7.0f, start->floatValues[0]);
    EXPECT_EQ(8.0f, stop->floatValues[0]);
    DestroyValueArray(start, allocator);
    DestroyValueArray(stop, allocator);
}

// ---- leaf mixing ----

struct MixFixture : ::testing::Test
{
    // The one float slot gets a different power of two from each source: defaults 8, leaves 4 and
    // 2, direct output 16. A mixed sum therefore tells which sources took part. The layer value
    // starts at -1, which marks it as not written.
    CountingAllocator allocator;
    evaltest::Values v{allocator, {1}};
    ValueArray* defaults = v.Another();
    ValueArray* leaves[2] = {v.Another(), v.Another()};
    ValueArray* direct = v.Another();
    ValueArray* blending = v.Another();
    ValueArrayMask* blendingMask = CreateValueArrayMask(*v.layout, allocator);

    MixFixture()
    {
        defaults->floatValues[0] = 8.0f;
        leaves[0]->floatValues[0] = 4.0f;
        leaves[1]->floatValues[0] = 2.0f;
        direct->floatValues[0] = 16.0f;
        v.values->floatValues[0] = -1.0f;
    }
    ~MixFixture() override
    {
        for (ValueArray* a : {defaults, leaves[0], leaves[1], direct, blending})
            DestroyValueArray(a, allocator);
        DestroyValueArrayMask(blendingMask, allocator);
    }
};

TEST_F(MixFixture, LeafValueMixTable)
{
    struct Case
    {
        const char* what;
        UInt32 count;
        std::vector<float> weights;
        bool withDirect;
        bool additive;
        bool returnsDirect;
        float layerValue;
    };
    // Weights of 0.25 and 0.25 give 0.25 * 4 + 0.25 * 2 = 1.5; the override mix adds the missing
    // half of the default, 4, for 5.5. With the direct output in place of leaf 0 the sum is 0.5 *
    // 16 + 0.5 * 2 = 9. A weight close enough to 1 counts as whole, so the defaults add nothing.
    const Case cases[] = {
        {"no leaves: the defaults", 0, {}, false, false, false, 8.0f},
        {"one whole leaf is copied", 1, {1.0f}, false, false, false, 4.0f},
        {"one whole leaf already in the direct output", 1, {1.0f}, true, false, true, -1.0f},
        {"one leaf within the tolerance of whole", 1, {1.0f - 5e-7f}, false, false, false, 4.0f},
        {"a partial leaf blends with the defaults", 1, {0.5f}, false, false, false, 6.0f},
        {"override blend fills the missing weight", 2, {0.25f, 0.25f}, false, false, false, 1.0f + 0.5f + 4.0f},
        {"additive blend does not", 2, {0.25f, 0.25f}, false, true, false, 1.0f + 0.5f},
        {"the direct output stands in for leaf 0", 2, {0.5f, 0.5f}, true, false, false, 8.0f + 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        v.values->floatValues[0] = -1.0f;
        // True tells the caller that the result already sits in the direct output and nothing was
        // written to the layer array, which is why that case still reads -1.
        const bool returned = MixLeafValues(*defaults, *v.mask, leaves, c.weights.data(), c.count, *v.values, nullptr,
                                            nullptr, c.withDirect ? direct : nullptr, c.additive);
        EXPECT_EQ(c.returnsDirect, returned);
        EXPECT_NEAR(c.layerValue, v.values->floatValues[0], 1e-5f);
        EXPECT_EQ(4.0f, leaves[0]->floatValues[0]); // the leaf pointers are restored
    }
}

TEST_F(MixFixture, TransitionTargetsKeepTheMixedPoseUnderTheLayerMask)
{
    const float weights[] = {0.5f, 0.5f};
    // The blending targets are optional outputs: here they receive 0.5 * 4 + 0.5 * 2 = 3 along
    // with a mask bit for the slot.
    MixLeafValues(*defaults, *v.mask, leaves, weights, 2, *v.values, blending, blendingMask, nullptr, false);
    EXPECT_EQ(3.0f, blending->floatValues[0]);
    EXPECT_TRUE(blendingMask->floatValues[0]);
    // Outside the layer mask nothing is kept.
    v.mask->floatValues[0] = false;
    // A marker that the second call must leave in place; the stale true in blendingMask must be
    // cleared all the same.
    blending->floatValues[0] = -2.0f;
    MixLeafValues(*defaults, *v.mask, leaves, weights, 2, *v.values, blending, blendingMask, nullptr, false);
    EXPECT_EQ(-2.0f, blending->floatValues[0]);
    EXPECT_FALSE(blendingMask->floatValues[0]);
}

// ---- the root-motion bone ----

TEST(RootMotionBone, KeepsItsWorldPlacementUnderTheMotion)
{
    CountingAllocator allocator;
    tavrin::memory::ChainedAllocator arena(4096);
    // Node 0 is the root and node 1 its child; the child is the root-motion bone, passed as index
    // 1 when the avatar is created.
    Skeleton* skeleton = blobtest::MakeSkeleton(arena, {-1, 0}, {1, 2});
    SkeletonPose* pose = blobtest::MakePose(arena, 2);
    pose->m_X[1].q = float4(0, 0, 0, 1);
    AvatarConstant* avatar = CreateAvatarConstant(skeleton, pose, pose, nullptr, skeleton, 1, tavrin::math::xform(), allocator);
    ASSERT_NE(nullptr, avatar);
    // Both nodes' positions are bound; rotations and scales come from the avatar's pose.
    NodeBinding nodes[2];
    // Only the position indices are set, so the extraction finds no bound rotation or scale and
    // takes those from the avatar's pose.
    nodes[0].positionIndex = 0;
    nodes[1].positionIndex = 1;
    EvaluationBindings bindings;
    bindings.avatar = avatar;
    bindings.nodeCount = 2;
    bindings.nodeBindings = nodes;

    evaltest::Values v(allocator, {6, 6});
    v.values->positionValues[0] = float4(2, 0, 0, 0);
    v.values->positionValues[1] = float4(0, 0, 5, 0);
    // Working buffers for the extraction, one entry per skeleton node; the result goes back into
    // the bound values.
    SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
    tavrin::math::xform motion;
    motion.t = float4(1, 0, 0, 0);
    // The bone's world position is (2, 0, 0) + (0, 0, 5) = (2, 0, 5). Taking out the motion (1, 0,
    // 0) leaves (1, 0, 5), and with the root at the origin that is also the bone's local position.
    ExtractRootMotionBone(bindings, motion, *v.values, *local, *global);
    // The motion carries (1, 0, 0) of the bone's (2, 0, 5); the root's value becomes the identity.
    evaltest::ExpectNear(float4(0, 0, 0, 0), v.values->positionValues[0]);
    evaltest::ExpectNear(float4(1, 0, 5, 0), v.values->positionValues[1]);

    // A short pose buffer leaves the values as they were.
    local->count = 1;
    // Put back to its first value, because the call above changed it. With the root now at the
    // origin, another full extraction would give (-1, 0, 5), so an unchanged value shows that the
    // call stopped early.
    v.values->positionValues[1] = float4(0, 0, 5, 0);
    ExtractRootMotionBone(bindings, motion, *v.values, *local, *global);
    EXPECT_EQ(float4(0, 0, 5, 0), v.values->positionValues[1]);
    // The created count is restored before the pose is handed back to be destroyed.
    local->count = 2;

    DestroySkeletonPose(local, allocator);
    DestroySkeletonPose(global, allocator);
    DestroyAvatarConstant(avatar, allocator);
}

} // namespace controllerevaltest
