// Controllers from descriptions: the seed compiles into the constant the runtime reads (parameters and defaults,
// layers, sorted 1D children, breadth-first trees, leaf offsets and clip slots, conditions), stores and reads
// back byte for byte, dumps as the description it came from and builds back; bad descriptions are refused with
// the controller and the place named.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Evaluation/BlendTree.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Tools/ContentBuilder/ContentAnimator.h"
#include "Tools/ContentBuilder/Tests/ContentRoundTrip.h"

namespace AnimatorControllerContentTests
{
using namespace tavrin::animation;

// Gives the CRC32 of the name's bytes, without the ending zero. The constant refers to names by
// this number, so the tests hash the plain name to compare, or go the other way with StringFromID.
UInt32 ID(const char* name) { return CRC32Final(ComputeCRC32(CRC32Init, name, std::strlen(name))); }

// Takes places in the compiled arrays, the machine's first and then the state's inside that
// machine. Neither is checked, so pass only places the description is known to fill.
const StateConstant& State(const ControllerConstant& constant, UInt32 machine, UInt32 state)
{
    return *constant.m_StateMachineArray[machine]->m_StateConstantArray[state];
}

// The base supplies m_Bytes, BuildAndDump and Dumped; a successful build leaves its file in
// m_Bytes, from which the tests read the controller back.
class AnimatorControllerContent : public testing::Test, public ContentRoundTrip
{
};

// Gives the modes in stored order, so comparing the result checks the order and number of
// conditions as well as their kinds.
std::vector<UInt32> Conditions(const TransitionConstant& transition)
{
    std::vector<UInt32> modes;
    for (UInt32 c = 0; c < transition.m_ConditionConstantCount; ++c)
        modes.push_back(transition.m_ConditionConstantArray[c]->m_ConditionMode);
    return modes;
}

TEST_F(AnimatorControllerContent, TheSeedCompilesIntoTheConstant)
{
    std::vector<EngineString> errors;
    ASSERT_TRUE(BuildSerializedFileInMemory(ContentAnimatorSeedDescription(), m_Bytes, &errors));
    ContentReadFile file(m_Bytes);
    AnimatorController* controller = file.Read<AnimatorController>(20);
    ASSERT_NE(controller, nullptr);
    const ControllerConstant* constant = controller->GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_GE(controller->GetControllerSize(), sizeof(ControllerConstant));

    // Parameters: kinds, places in their storage (bools and triggers share one), defaults.
    const struct
    {
        const char* name;
        // Type 1 is a float, 3 an int, 4 a bool and 9 a trigger. The index counts inside the
        // storage, not over the whole list: the floats take 0 to 2, Gear starts again at 0, and
        // Grounded and Jump take 0 and 1 of the bools.
        UInt32 type, index;
    } parameters[] = {{"Speed", 1, 0}, {"Blend", 1, 1}, {"Turn", 1, 2}, {"Gear", 3, 0}, {"Grounded", 4, 0}, {"Jump", 9, 1}};
    ASSERT_EQ(constant->m_Values->m_Count, 6u);
    for (UInt32 i = 0; i < 6; ++i)
    {
        const ValueConstant& entry = constant->m_Values->m_ValueArray[i];
        EXPECT_EQ(entry.m_ID, ID(parameters[i].name)) << parameters[i].name;
        EXPECT_EQ(entry.m_Type, parameters[i].type) << parameters[i].name;
        EXPECT_EQ(entry.m_Index, parameters[i].index) << parameters[i].name;
        EXPECT_EQ(controller->StringFromID(entry.m_ID), parameters[i].name);
    }
    const ValueArray& defaults = *constant->m_DefaultValues;
    ASSERT_EQ(defaults.floatCount, 3u);
    ASSERT_EQ(defaults.intCount, 1u);
    ASSERT_EQ(defaults.boolCount, 2u);
    // The slots are those of m_Index above: float 0 is Speed, int 0 is Gear, bool 0 is Grounded
    // and bool 1 is Jump, a trigger that starts unset.
    EXPECT_EQ(defaults.floatValues[0], 0.5f);
    EXPECT_EQ(defaults.intValues[0], 2);
    EXPECT_TRUE(defaults.boolValues[0]);
    EXPECT_FALSE(defaults.boolValues[1]);

    // Layers: the third plays nothing; machines in layer order.
    ASSERT_EQ(constant->m_LayerCount, 3u);
    ASSERT_EQ(constant->m_StateMachineCount, 2u);
    EXPECT_EQ(constant->m_LayerArray[0]->m_StateMachineIndex, 0u);
    EXPECT_EQ(constant->m_LayerArray[1]->m_StateMachineIndex, 1u);
    EXPECT_EQ(constant->m_LayerArray[2]->m_StateMachineIndex, LayerConstant::kNoStateMachine);
    EXPECT_EQ(constant->m_LayerArray[1]->m_LayerBlendingMode, 1);
    EXPECT_EQ(constant->m_LayerArray[1]->m_DefaultWeight, 0.5f);
    EXPECT_TRUE(constant->m_LayerArray[1]->m_IKPass);
    EXPECT_EQ(controller->StringFromID(constant->m_LayerArray[2]->m_Binding), "Empty");

    // States: names, paths and tags in the table; leaf offsets running across layers; one clip slot per leaf.
    const struct
    {
        UInt32 machine, state;
        const char* name;
        const char* path;
        // The offset is the number of leaves in the states before: 0 for Idle, 0 + 1 = 1 for Move,
        // 1 + 5 = 6 for Sway and 6 + 3 = 9 for Still. A state with no leaves still gets an offset
        // but does not advance the count.
        UInt32 offset;
        std::vector<UInt32> leaves;
    } states[] = {
        {0, 0, "Idle", "Base.Idle", 0, {0}},
        {0, 1, "Move", "Base.Move", 1, {1, 2, 3, 4, 5}},
        {1, 0, "Sway", "Upper.Sway", 6, {6, 7, 8}},
        {1, 1, "Still", "Upper.Still", 9, {}},
    };
    for (const auto& expected : states)
    {
        const StateConstant& state = State(*constant, expected.machine, expected.state);
        EXPECT_EQ(controller->StringFromID(state.m_NameID), expected.name);
        EXPECT_EQ(controller->StringFromID(state.m_PathID), expected.path);
        // With one motion set per state, entry 0 of the leaf and tree arrays is the only one to
        // look at.
        ASSERT_EQ(state.m_MotionSetCount, 1u) << expected.name;
        const LeafInfoConstant& info = state.m_LeafInfoArray[0];
        EXPECT_EQ(info.m_IndexOffset, expected.offset) << expected.name;
        // The IDs are slots in the controller's clip list: the offset plus the leaf's number in
        // the state. For Still m_Count is 0, so the range and the expected list are both empty.
        EXPECT_EQ(std::vector<UInt32>(info.m_IDArray.Get(), info.m_IDArray.Get() + info.m_Count), expected.leaves)
            << expected.name;
        // A state that plays nothing has -1 in place of a tree index, so it must be tested before
        // it is used on m_BlendTreeConstantArray. A single clip gets a tree too: Idle, with one
        // leaf, has index 0.
        EXPECT_EQ(state.m_BlendTreeConstantIndexArray[0], expected.leaves.empty() ? -1 : 0) << expected.name;
    }
    EXPECT_EQ(controller->StringFromID(State(*constant, 0, 0).m_TagID), "Rest");
    EXPECT_EQ(State(*constant, 0, 1).m_Speed, -1.0f);
    // An ID absent from the table gives an empty string and not a failure.
    EXPECT_EQ(controller->StringFromID(12345), "");
    // Slots are counted per leaf and not per clip: 1 + 5 + 3 + 0 = 9, although the same clip can
    // fill several of them.
    ASSERT_EQ(controller->GetClips().size(), 9u);

    // Move's tree breadth first: the root's children by threshold (clip 11, the inner tree, clip 12), then the
    // inner simple directional node's children; that node's magnitudes.
    const BlendTreeConstant& move = *State(*constant, 0, 1).m_BlendTreeConstantArray[0];
    // The root, its 3 children and the inner tree's 3 children make 7. Breadth first, they stand
    // at 0, at 1 to 3 and at 4 to 6, so a tree's children lie side by side.
    ASSERT_EQ(move.m_NodeCount, 7u);
    const BlendTreeNodeConstant& root = *move.m_NodeArray[0];
    EXPECT_EQ(root.m_BlendEventID, ID("Speed"));
    ASSERT_EQ(root.m_Blend1dData->m_ChildThresholdCount, 3u);
    // Thresholds and child indices are parallel arrays: 0.0 belongs to node 1, 0.5 to node 2 and
    // 1.0 to node 3. Sorting one without the other would play the wrong child.
    EXPECT_EQ(std::vector<float>(root.m_Blend1dData->m_ChildThresholdArray.Get(),
                                 root.m_Blend1dData->m_ChildThresholdArray.Get() + 3),
              (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(std::vector<UInt32>(root.m_ChildIndices.Get(), root.m_ChildIndices.Get() + 3),
              (std::vector<UInt32>{1, 2, 3}));
    EXPECT_EQ(move.m_NodeArray[3]->m_Duration, 2.0f); // run's time scale
    const BlendTreeNodeConstant& inner = *move.m_NodeArray[2];
    EXPECT_EQ(inner.m_BlendType, 1u);
    EXPECT_EQ(inner.m_ClipID, BlendTreeNodeConstant::kNoClip);
    // A magnitude is the length of the child's 2D position, so the 0 belongs to a child at the
    // origin and the other two lie at distance 1 from it.
    EXPECT_EQ(std::vector<float>(inner.m_Blend2dData->m_ChildMagnitudeArray.Get(),
                                 inner.m_Blend2dData->m_ChildMagnitudeArray.Get() + 3),
              (std::vector<float>{0.0f, 1.0f, 1.0f}));
    const UInt32 none = BlendTreeNodeConstant::kNoClip;
    // Leaves are numbered in node order, starting from the state's offset, 1: node 1 takes 1, node
    // 2 is the inner tree and takes none, node 3 takes 2, and nodes 4 to 6 take 3 to 5.
    const UInt32 leafOfNode[7] = {none, 1, none, 2, 3, 4, 5};
    for (UInt32 node = 0; node < 7; ++node)
        EXPECT_EQ(move.m_NodeArray[node]->m_ClipID, leafOfNode[node]) << "node " << node;

    // Transitions: exit times lead their conditions; the any-state one tests the trigger.
    const StateConstant& idle = State(*constant, 0, 0);
    ASSERT_EQ(idle.m_TransitionConstantCount, 2u);
    // Mode 5 is the exit time, stored as a condition of its own ahead of the described ones. This
    // transition has no exit time and the next one has, which is why only the latter starts with
    // 5.
    EXPECT_EQ(Conditions(*idle.m_TransitionConstantArray[0]), (std::vector<UInt32>{3, 1}));
    // The target is stored as its place in the machine's state array; 1 is Move.
    EXPECT_EQ(idle.m_TransitionConstantArray[0]->m_DestinationState, 1u);
    EXPECT_EQ(Conditions(*idle.m_TransitionConstantArray[1]), (std::vector<UInt32>{5, 6}));
    EXPECT_EQ(idle.m_TransitionConstantArray[1]->m_ConditionConstantArray[0]->m_ExitTime, 0.75f);
    EXPECT_TRUE(idle.m_TransitionConstantArray[1]->m_CanTransitionToSelf);
    const TransitionConstant& stop = *State(*constant, 0, 1).m_TransitionConstantArray[0];
    EXPECT_EQ(Conditions(stop), (std::vector<UInt32>{5, 4, 7, 2}));
    // The exit time takes place 0, so the described conditions move up by one: Gear is the second
    // one described and stands at 2.
    EXPECT_EQ(stop.m_ConditionConstantArray[2]->m_EventID, ID("Gear"));
    EXPECT_EQ(stop.m_ConditionConstantArray[2]->m_EventThreshold, 3.0f);
    EXPECT_EQ(controller->StringFromID(stop.m_UserID), "Stop");
    EXPECT_TRUE(stop.m_Atomic);
    EXPECT_EQ(stop.m_TransitionOffset, 0.25f);
    const StateMachineConstant& base = *constant->m_StateMachineArray[0];
    // Any-state transitions hang from the machine and not from a state, so a walk over the states'
    // own transitions does not meet them.
    ASSERT_EQ(base.m_AnyStateTransitionConstantCount, 1u);
    EXPECT_EQ(Conditions(*base.m_AnyStateTransitionConstantArray[0]), (std::vector<UInt32>{1}));
    EXPECT_EQ(base.m_AnyStateTransitionConstantArray[0]->m_ConditionConstantArray[0]->m_EventID, ID("Jump"));

}

// Every key the writer shows, with the values a build leaves, so the dump is this very text.
const char* const kExplicitDescription = R"({"objects": [
    {"class": "AnimationClip", "id": 10, "fields": {"m_Name": "a", "m_AnimationType": 2, "m_PositionCurves": [
      {"path": "", "curve": {"m_Curve": [{"time": 0, "value": {"x": 0, "y": 0, "z": 0}},
                                         {"time": 1, "value": {"x": 1, "y": 0, "z": 0}}]}}]}},
    {"class": "AnimationClip", "id": 11, "fields": {"m_Name": "b", "m_AnimationType": 2, "m_PositionCurves": [
      {"path": "", "curve": {"m_Curve": [{"time": 0, "value": {"x": 0, "y": 2, "z": 0}},
                                         {"time": 0.5, "value": {"x": 0, "y": 0, "z": 0}}]}}]}},
    {"class": "AnimatorController", "id": 20, "fields": {"m_Name": "Explicit",
      "parameters": [{"name": "Speed", "type": "Float", "default": 0.25}, {"name": "Count", "type": "Int", "default": -3},
                     {"name": "On", "type": "Bool", "default": true}, {"name": "Go", "type": "Trigger", "default": false}],
      "layers": [
        {"name": "Base", "weight": 1, "blending": "Override", "ikPass": false, "syncedLayerAffectsTiming": false,
         "stateMachine": {"defaultState": "Move", "states": [
           {"name": "Idle", "tag": "Calm", "speed": 1, "cycleOffset": 0, "mirror": false, "ikOnFeet": false, "loop": true,
            "motion": {"id": 10}, "transitions": [
              {"to": "Move", "name": "Start", "duration": 0.25, "offset": 0.5, "exitTime": 0.75, "atomic": true,
               "canTransitionToSelf": false, "conditions": [{"mode": "Greater", "parameter": "Speed", "threshold": 0.5},
                                                            {"mode": "NotEqual", "parameter": "Count", "threshold": 2}]}]},
           {"name": "Move", "speed": 0.5, "cycleOffset": 0.125, "mirror": true, "ikOnFeet": true, "loop": false,
            "blendTree": {"type": "1D", "parameter": "Speed", "children": [
              {"motion": {"id": 10}, "threshold": 0, "timeScale": 1, "cycleOffset": 0, "mirror": false},
              {"blendTree": {"type": "FreeformDirectional2D", "parameter": "Speed", "parameterY": "Speed", "children": [
                 {"motion": {"id": 11}, "position": {"x": 1, "y": 0}, "timeScale": -1, "cycleOffset": 0.5, "mirror": true},
                 {"motion": {"id": 10}, "position": {"x": 0, "y": 1}, "timeScale": 1, "cycleOffset": 0, "mirror": false}],
                 "magnitudes": [1, 1], "pairVectors": [{"x": 0, "y": 0}, {"x": 1, "y": -1}, {"x": -1, "y": 1}, {"x": 0, "y": 0}],
                 "pairAvgMagInv": [0, 0.5, 0.5, 0], "neighbors": [[1], [0]]},
               "threshold": 1, "timeScale": 2, "cycleOffset": 0.25, "mirror": true}]},
            "transitions": []}],
         "anyStateTransitions": [{"to": "Idle", "duration": 0, "offset": 0, "atomic": false, "canTransitionToSelf": true,
                                  "conditions": [{"mode": "If", "parameter": "Go", "threshold": 0}]}]}},
        {"name": "Nothing", "weight": 0.5, "blending": "Additive", "ikPass": true, "syncedLayerAffectsTiming": true}]}}
]})";

TEST_F(AnimatorControllerContent, DumpGivesTheDescriptionBack)
{
    rapidjson::Document description;
    description.Parse(kExplicitDescription);
    ASSERT_FALSE(description.HasParseError());
    ASSERT_TRUE(BuildAndDump(kExplicitDescription));
    const rapidjson::Value* controller = Dumped(20);
    ASSERT_NE(controller, nullptr);
    // Objects compare by their members whatever the order, arrays by order, and numbers by value,
    // so 1 equals 1.0. An extra or missing key makes them unequal, which is why the text spells
    // out defaults. Entry 2 is the controller, after the two clips.
    EXPECT_TRUE((*controller)["fields"] == description["objects"][2]["fields"]);
}

// The seed dumps every object by its fields and builds back the same bytes (BuildAndDump); the controller by its
// description, which it shows only when the description builds back to the bytes the read controller writes:
// so the stored constant also reads back and writes again byte for byte.
TEST_F(AnimatorControllerContent, TheSeedDumpsAsItsDescriptionWithEachLeafsClipInItsSlot)
{
    ASSERT_TRUE(BuildAndDump(ContentAnimatorSeedDescription()));
    const rapidjson::Value& fields = (*Dumped(20))["fields"];
    // Checked first because RapidJSON by default asserts on an absent key instead of giving null,
    // and a controller can also be dumped by its stored fields, without layers.
    ASSERT_TRUE(fields.HasMember("layers"));
    // Each leaf's own slot holds its clip: the slots read back into the places the clips were given.
    const rapidjson::Value& states = fields["layers"][0]["stateMachine"]["states"];
    EXPECT_EQ(states[0]["motion"]["id"].GetInt(), 10);
    const rapidjson::Value& move = states[1]["blendTree"]["children"];
    ASSERT_EQ(move.Size(), 3u);
    EXPECT_EQ(move[0]["motion"]["id"].GetInt(), 11);
    EXPECT_EQ(move[2]["motion"]["id"].GetInt(), 12);
    const rapidjson::Value& inner = move[1]["blendTree"]["children"];
    ASSERT_EQ(inner.Size(), 3u);
    // These are clips 10, 11 and 12, which Idle and the outer tree play too, so the same clip has
    // to come back from more than one slot.
    for (rapidjson::SizeType c = 0; c < 3; ++c)
        EXPECT_EQ(inner[c]["motion"]["id"].GetInt(), 10 + int(c));
}

// A constant no description says (a layer's skeleton mask) is given and dumped by the stored fields.
TEST_F(AnimatorControllerContent, AConstantNoDescriptionSaysDumpsByItsStoredFields)
{
    // A state machine index of 4294967295, the largest UInt32, is accepted although there are no
    // machines, whereas the index 5 is refused in the bad descriptions further down.
    ASSERT_TRUE(BuildAndDump(R"({"objects": [{"class": "AnimatorController", "id": 20, "fields": {"m_Name": "Masked",
        "m_Controller": {"m_LayerArray": [{"data": {"m_StateMachineIndex": 4294967295,
          "m_SkeletonMask": {"data": {"m_Data": [{"m_PathHash": 7, "m_Weight": 0.5}]}}}}]},
        "m_TOS": [[7, "Arm"]]}}]})"));
    const rapidjson::Value& fields = (*Dumped(20))["fields"];
    EXPECT_TRUE(fields.HasMember("m_Controller"));
    EXPECT_FALSE(fields.HasMember("layers"));
    ContentReadFile file(m_Bytes);
    AnimatorController* controller = file.Read<AnimatorController>(20);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->GetControllerConstant()->m_LayerArray[0]->m_SkeletonMask->m_Data[0].m_Weight, 0.5f);
    // The table comes from m_TOS as given, so 7 finds Arm without having to be the hash of it.
    EXPECT_EQ(controller->StringFromID(7), "Arm");
}

// Left out, a freeform tree's pair data is made from its positions and every other child is a neighbour.
TEST_F(AnimatorControllerContent, AFreeformTreeMakesThePairDataItLeavesOut)
{
    // The positions are repeated in C++ below to work out the expected values; change both
    // together. A motion may be given as a plain number, where the dump writes an object with an
    // id.
    ASSERT_TRUE(BuildAndDump(R"({"objects": [
        {"class": "AnimationClip", "id": 10, "fields": {"m_Name": "a", "m_AnimationType": 2}},
        {"class": "AnimatorController", "id": 20, "fields": {"m_Name": "Free",
          "parameters": [{"name": "X", "type": "Float"}, {"name": "Y", "type": "Float"}],
          "layers": [{"name": "Base", "stateMachine": {"states": [{"name": "A", "blendTree": {
            "type": "FreeformDirectional2D", "parameter": "X", "parameterY": "Y", "children": [
              {"motion": 10, "position": {"x": 1, "y": 0}}, {"motion": 10, "position": {"x": 0, "y": 2}},
              {"motion": 10, "position": {"x": -1, "y": -1}}]}}]}}]}}]})"));
    ContentReadFile file(m_Bytes);
    AnimatorController* controller = file.Read<AnimatorController>(20);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->GetControllerConstant(), nullptr);
    const Blend2dDataConstant& data =
        *State(*controller->GetControllerConstant(), 0, 0).m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_Blend2dData;
    const Vector2f positions[3] = {Vector2f(1, 0), Vector2f(0, 2), Vector2f(-1, -1)};
    float magnitudes[3], inverses[9];
    Vector2f vectors[9];
    // The expected numbers come from the runtime's own function, so this checks that the builder's
    // stored pair data agrees with it exactly and in the same order, not that the formula itself
    // is right.
    ComputeBlend2dPairData(kBlendTreeFreeformDirectional2D, positions, 3, magnitudes, vectors, inverses);
    // Pairs are ordered and include a child with itself, so 3 children give 3 x 3 = 9 entries.
    ASSERT_EQ(data.m_ChildPairVectorCount, 9u);
    ASSERT_EQ(data.m_ChildPairAvgMagInvCount, 9u);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(data.m_ChildPairVectorArray[i].x, vectors[i].x) << i;
        EXPECT_EQ(data.m_ChildPairVectorArray[i].y, vectors[i].y) << i;
        EXPECT_EQ(data.m_ChildPairAvgMagInvArray[i], inverses[i]) << i;
    }
    ASSERT_EQ(data.m_ChildNeighborListCount, 3u);
    // One list per child, which leaves the child itself out: with 3 children, child 1 gets 0 and
    // 2.
    const std::vector<std::vector<UInt32>> neighbors = {{1, 2}, {0, 2}, {0, 1}};
    for (UInt32 c = 0; c < 3; ++c)
    {
        const MotionNeighborList& list = data.m_ChildNeighborListArray[c];
        EXPECT_EQ(std::vector<UInt32>(list.m_NeighborArray.Get(), list.m_NeighborArray.Get() + list.m_NeighborCount),
                  neighbors[c]);
    }
}

// A controller of two states over one clip; each case replaces one piece.
std::string BadDescription(const std::string& parameters, const std::string& states, const std::string& layer = "")
{
    // The pieces are pasted in as raw JSON: parameters and states are array contents without
    // brackets, and layer has to be empty or end in a comma because stateMachine follows it. An
    // empty states string gives an empty array, which is a case of its own below.
    return R"({"objects": [
        {"class": "AnimationClip", "id": 10, "fields": {"m_Name": "a", "m_AnimationType": 2}},
        {"class": "AnimatorController", "id": 20, "fields": {"m_Name": "Bad", "parameters": [)" +
           parameters + R"(], "layers": [{"name": "Base", )" + layer + R"("stateMachine": {"states": [)" + states +
           "]}}]}}]}";
}

// One Float, one Bool and one Int, so a case can pair a mode with a parameter of the wrong type.
// The expected errors quote these names.
const std::string kParameters = R"({"name": "Speed", "type": "Float"}, {"name": "On", "type": "Bool"},
                                    {"name": "Count", "type": "Int"})";

// A holds the transition at place 0, which the errors name, and B is there so that a valid target
// exists.
std::string WithTransition(const std::string& transition)
{
    return R"({"name": "A", "motion": 10, "transitions": [)" + transition + R"(]}, {"name": "B"})";
}

std::string WithCondition(const std::string& mode, const std::string& parameter)
{
    return WithTransition(R"({"to": "B", "conditions": [{"mode": ")" + mode + R"(", "parameter": ")" + parameter +
                          R"("}]})");
}

// The tree becomes the value of blendTree in the single state, so it must be a whole JSON object.
std::string WithTree(const std::string& tree) { return R"({"name": "A", "blendTree": )" + tree + "}"; }

TEST_F(AnimatorControllerContent, BadDescriptionsAreRefusedNamingTheControllerAndThePlace)
{
    // Errors about meaning must begin with this very text; the place follows it.
    const char* const prefix = "object 20 (AnimatorController): AnimatorController \"Bad\": ";
    // Two children make 2 x 2 = 4 pairs. One case gives 0 entries and is refused for the count;
    // the other gives 4 and gets as far as its neighbour 5, where only children 0 and 1 exist.
    const std::string freeformChildren = R"("children": [{"motion": 10, "position": {"x": 1, "y": 0}},
                                                         {"motion": 10, "position": {"x": 0, "y": 1}}])";
    const struct
    {
        // The NaN threshold case counts on the parser letting NaN through, so that the check of
        // the threshold itself is what refuses it.
        std::string description;
        // A part of the message is enough, so several cases leave out the layer and state that
        // come before it.
        std::string error;
        bool named; // a problem of the description's meaning (not of its JSON shape)
    } cases[] = {
        {BadDescription(kParameters, WithTransition(R"({"to": "C"})")),
         R"(layer "Base" state "A" transition 0: goes to an unknown state "C")", true},
        {BadDescription(kParameters, WithCondition("Greater", "Speeed")),
         R"(layer "Base" state "A" transition 0 condition 0: tests an unknown parameter "Speeed")", true},
        {BadDescription(kParameters, WithCondition("Greater", "On")),
         R"(condition 0: mode Greater cannot test the Bool parameter "On")", true},
        {BadDescription(kParameters, WithCondition("If", "Speed")),
         R"(condition 0: mode If cannot test the Float parameter "Speed")", true},
        {BadDescription(kParameters, WithCondition("Equals", "Speed")),
         R"(condition 0: mode Equals cannot test the Float parameter "Speed")", true},
        {BadDescription(kParameters, WithCondition("Above", "Speed")), R"(condition 0: unknown mode "Above")", true},
        {BadDescription(R"({"name": "Speed", "type": "Double"})", R"({"name": "A"})"),
         R"(parameter "Speed": unknown type "Double" (Float, Int, Bool or Trigger))", true},
        {BadDescription(kParameters + R"(, {"name": "On", "type": "Trigger"})", R"({"name": "A"})"),
         R"(parameter "On": repeats the name of an earlier one)", true},
        {BadDescription(kParameters, R"({"name": "A"}, {"name": "A"})"),
         R"(layer "Base" state "A": repeats the name of an earlier one)", true},
        {BadDescription(kParameters, R"({"name": "A"})", R"("blending": "Multiply", )"),
         R"(layer "Base": unknown blending "Multiply" (Override or Additive))", true},
        {BadDescription(kParameters, WithTree(R"({"type": "1D", "parameter": "On", "children": [{"motion": 10}]})")),
         R"(state "A" blend tree: "parameter" names "On", which is not a Float parameter)", true},
        {BadDescription(kParameters, WithTree(R"({"type": "2D", "parameter": "Speed"})")),
         R"(state "A" blend tree: unknown type "2D")", true},
        {BadDescription(kParameters, R"({"name": "A", "motion": 10, "blendTree": {"type": "1D", "parameter": "Speed"}})"),
         R"(layer "Base" state "A": gives both "motion" and "blendTree")", true},
        {BadDescription(kParameters, WithTree(R"({"type": "1D", "parameter": "Speed", "children": [{"threshold": 1}]})")),
         R"(state "A" blend tree child 0: gives neither "motion" nor "blendTree")", true},
        {BadDescription(kParameters, WithTree(R"({"type": "1D", "parameter": "Speed", "children": [
                                                  {"motion": 10, "threshold": 0}, {"motion": 10, "threshold": NaN}]})")),
         R"(state "A" blend tree child 1: its threshold is not finite)", true},
        {BadDescription(kParameters, WithTree(R"({"type": "1D", "parameter": "Speed", "children": [{"motion": null}]})")),
         R"(state "A" blend tree child 0: plays a null clip)", true},
        {BadDescription(kParameters, WithTree(R"({"type": "FreeformCartesian2D", "parameter": "Speed", "parameterY": "Speed", )" +
                                              freeformChildren + R"(, "pairVectors": [], "pairAvgMagInv": [], "neighbors": [[1], [0]]})")),
         R"("pairVectors" and "pairAvgMagInv" need 4 entries each (one per pair of children), not 0 and 0)", true},
        {BadDescription(kParameters, WithTree(R"({"type": "FreeformDirectional2D", "parameter": "Speed", "parameterY": "Speed", )" +
                                              freeformChildren + R"(, "pairVectors": [{"x": 0, "y": 0}, {"x": 0, "y": 0},
                                              {"x": 0, "y": 0}, {"x": 0, "y": 0}], "pairAvgMagInv": [0, 0, 0, 0],
                                              "neighbors": [[5], [0]]})")),
         R"(neighbour 5 of child 0 is not a child)", true},
        {BadDescription(kParameters, ""), R"(layer "Base": its state machine has no states)", true},
        {R"({"objects": [{"class": "AnimatorController", "id": 20, "fields": {"m_Name": "Bad",
            "m_Controller": {"m_LayerArray": [{"data": {"m_StateMachineIndex": 5}}]}}}]})",
         "the stored constant is refused", true},
        {BadDescription(kParameters, R"({"name": "A", "speed": "fast"})"),
         R"(field layers[0].stateMachine.states[0].speed: expected a number)", false},
        {BadDescription(kParameters, R"({"name": "A", "transitions": [{"to": "A", "exit": 1}]})"),
         R"(unknown field "exit")", false},
    };
    for (const auto& c : cases)
    {
        // Fresh for each case, so an error left by an earlier one cannot satisfy a later one.
        std::vector<UInt8> bytes;
        std::vector<EngineString> errors;
        LogCapture log;
        EXPECT_FALSE(BuildSerializedFileInMemory(c.description, bytes, &errors)) << c.error;
        // A refused description must leave no partly written file behind.
        EXPECT_TRUE(bytes.empty());
        bool found = false;
        // One description may report several errors. A match in one of them is enough, but the
        // text and the prefix have to be in the same one.
        for (const EngineString& e : errors)
            found = found || (e.find(c.error) != EngineString::npos &&
                              (!c.named || e.compare(0, std::strlen(prefix), prefix) == 0));
        EXPECT_TRUE(found) << c.error << "\n" << (errors.empty() ? EngineString("(no errors)") : errors.front());
    }
}

} // namespace AnimatorControllerContentTests
