// The AnimatorController asset: its stream and type tree, the name table,
// the stored size, the bindings and their users, override controllers over
// it, and controllers refused on load.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorConstantServices.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animator/Tests/AnimatorControllerTestSupport.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

namespace animatortest
{
namespace
{
using namespace tavrin::animation;
using ctrlblobtest::Hash;

// Plays a controller: counts its change notices and fetches its set on each, as a rebinding Animator would.
class ControllerTestUser : public Object
{
    DECLARE_OBJECT_CLASS(ControllerTestUser, Object, 227) // 234 is a 2D joint in this program
public:
    ControllerTestUser(MemLabelId label, int mode) : Object(label, mode) {}
    static void InitializeClass()
    {
        // Registered for the class as a whole, so every instance receives the notice once its link
        // puts it in a user list.
        RegisterMessageHandler(kClassID, kOnDidModifyAnimatorController, &Heard, kMessageParameterNone);
    }
    // The set is fetched inside the notice itself, so lastSet records what the controller could
    // offer at that very moment. While the controller is being destroyed it is not asked, and
    // lastSet becomes null.
    static void Heard(Object& receiver, int, MessageData&)
    {
        ControllerTestUser& user = static_cast<ControllerTestUser&>(receiver);
        ++user.notices;
        user.lastSet = user.controller != nullptr && !user.controller->IsBeingDestroyed()
                           ? user.controller->GetAnimationSetBindings() : nullptr;
    }
    // Takes the common base class, so the same user can play a plain controller or an override.
    // The pointer is set before the link, so that a notice arriving through the list finds its
    // controller.
    void Play(RuntimeAnimatorController& played)
    {
        controller = &played;
        link.Set(played.GetUserList());
    }

    // Made with this object as the receiver. The link empties itself when the controller goes
    // away, but the raw pointer below keeps its old value and must not be followed after that.
    ObjectUserLink link{this};
    RuntimeAnimatorController* controller = nullptr;
    int notices = 0;
    AnimationSetBindings* lastSet = nullptr;
};
IMPLEMENT_OBJECT_CLASS_INLINE(ControllerTestUser)
scenetest::SceneTestClass<ControllerTestUser> s_ControllerTestUser;

// These three helpers return references into the blob, so the corruption cases below edit it in
// place. They check no index, and reach only the first state machine and, for nodes, the first
// blend tree of a state.
StateMachineConstant& Machine(ControllerConstant& c) { return *c.m_StateMachineArray[0]; }
StateConstant& State(ControllerConstant& c, UInt32 i) { return *Machine(c).m_StateConstantArray[i]; }
BlendTreeNodeConstant& Node(ControllerConstant& c, UInt32 state, UInt32 node)
{
    return *State(c, state).m_BlendTreeConstantArray[0]->m_NodeArray[node];
}

class AnimatorControllerAssetTest : public AnimatorControllerTest
{
protected:
    // Reads into a new object owned by the fixture. PostLoad is left to the tests, which call it
    // before they ask for bindings.
    AnimatorController& ReadBack(const dynamic_array<UInt8>& bytes)
    {
        AnimatorController& read = MakeObject<AnimatorController>();
        ReadObjectFromBytes(read, bytes);
        return read;
    }
};

TEST_F(AnimatorControllerAssetTest, RoundTripKeepsBlobNamesAndClipsByteForByte)
{
    AnimatorController& written = NewSampleController();
    // Written before the log capture opens, so the empty log expected below speaks for the reading
    // alone.
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(written);
    LogCapture log;
    AnimatorController& read = ReadBack(bytes);
    EXPECT_EQ(log.Count(), 0u) << log.Console();
    ASSERT_NE(read.GetControllerConstant(), nullptr);
    // The constant must live in the reader's own allocator; otherwise it would depend on the
    // lifetime of something else.
    EXPECT_TRUE(read.GetAllocator().Owns(read.GetControllerConstant()));
    // Writing the copy again and comparing all bytes also covers the fields that are not checked
    // one by one below.
    EXPECT_EQ(blobtest::Bytes(WriteObjectToBytes(read)), blobtest::Bytes(bytes));
    EXPECT_STREQ(read.GetName(), "Locomotion");
    EXPECT_EQ(read.GetControllerSize(), 4096u);
    EXPECT_EQ(read.GetControllerConstant()->m_LayerCount, 2u);
    ASSERT_EQ(read.GetAnimationClips().size(), size_t(ctrlblobtest::kSampleClipCount));
    EXPECT_EQ(read.GetAnimationClips()[3], written.GetAnimationClips()[3]);

    struct Case
    {
        UInt32 id;
        const char* text;
    };
    // "Walk" and 0 are not in the name table, and an unknown ID gives an empty string.
    const Case cases[] = {{Hash("Move"), "Move"}, {Hash("Speed"), "Speed"}, {Hash("Walk"), ""}, {0, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(std::string(read.StringFromID(c.id).c_str()), c.text) << c.id;
}

TEST_F(AnimatorControllerAssetTest, ControllerWithoutConstantWritesAnEmptyOneThatPlaysNoLayers)
{
    AnimatorController& fresh = MakeObject<AnimatorController>();
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(fresh);
    EXPECT_EQ(fresh.GetControllerConstant(), nullptr); // writing made nothing
    AnimatorController& read = ReadBack(bytes);
    // The written object had no constant, yet the one read has: the stream carries an empty
    // constant, and reading builds it.
    ASSERT_NE(read.GetControllerConstant(), nullptr);
    EXPECT_EQ(read.GetControllerConstant()->m_LayerCount, 0u);
    read.PostLoad(0);
    AnimationSetBindings* bindings = read.GetAnimationSetBindings();
    ASSERT_NE(bindings, nullptr);
    ASSERT_NE(bindings->animationSet, nullptr);
    // The leaf capacity is 2 even with no layers, while the layer masks stay null.
    EXPECT_EQ(bindings->animationSet->leafCapacity, 2u);
    EXPECT_EQ(bindings->animationSet->layerCount, 0u);
    EXPECT_EQ(bindings->animationSet->layerMasks, nullptr);
}

TEST_F(AnimatorControllerAssetTest, StoredSizeOnlySizesTheFirstBlockWithinWhatTheStreamCanHold)
{
    AnimatorController& written = NewSampleController();
    // Hands back the same constant and names and changes only the size, to the largest 32-bit
    // value.
    written.SetControllerConstant(written.GetControllerConstant(), written.GetTOS(), 0xFFFFFFFFu);
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(written);
    AnimatorController& read = ReadBack(bytes);
    ASSERT_NE(read.GetControllerConstant(), nullptr);
    EXPECT_EQ(read.GetControllerSize(), 0xFFFFFFFFu); // kept as stored
    ASSERT_NE(read.GetAllocator().GetBegin(), nullptr);
    // The stored size must not be trusted for the allocation. For a stream of 1000 bytes the first
    // block may hold at most 1000 * 2 + 64 = 2064 bytes, however large the stored number is.
    EXPECT_LE(read.GetAllocator().GetBegin()->size, bytes.size() * 2 + 64);
}

TEST_F(AnimatorControllerAssetTest, TypeTreeListsTheFieldsInStoredOrder)
{
    AnimatorController& controller = NewSampleController();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    controller.TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    // Must stop the test when there are fewer than four names, since stepping back four from the
    // end would then leave the vector.
    ASSERT_GE(names.size(), 4u);
    // Only the last four are compared, so fields stored ahead of them by the base classes can
    // change without breaking this test.
    const std::vector<std::string> last(names.end() - 4, names.end());
    EXPECT_EQ(last, (std::vector<std::string>{"m_ControllerSize", "m_Controller", "m_TOS", "m_AnimationClips"}));
    struct Case
    {
        const char* path;
        const char* type;
    };
    // Containers appear as an Array node with a data element below it, so a map entry is reached
    // by "Array.data" and its key by ".first".
    const Case cases[] = {
        {"m_ControllerSize", "unsigned int"},
        {"m_Controller", "ControllerConstant"},
        {"m_TOS", "map"},
        {"m_TOS.Array.data", "pair"},
        {"m_TOS.Array.data.first", "unsigned int"},
        {"m_TOS.Array.data.second", "string"},
        {"m_AnimationClips.Array.data", "PPtr<AnimationClip>"},
    };
    for (const Case& c : cases)
    {
        const TypeTree* found = TypeTree::FindByPath(tree, c.path);
        ASSERT_NE(found, nullptr) << c.path;
        EXPECT_EQ(found->m_Type, c.type) << c.path;
    }
    // Tests the one bit and lets the last field carry other flags as well.
    EXPECT_NE(tree.m_Children.back().m_MetaFlag & kFieldFlagAlignAfter, 0u);
}

TEST_F(AnimatorControllerAssetTest, ServicesAnswerFromTheBlob)
{
    AnimatorController& controller = NewSampleController();
    const AnimatorControllerConstant& c = *controller.GetControllerConstant();
    const AnimatorConstantServices& services = GetAnimatorConstantServices();
    EXPECT_EQ(services.GetLayerCount(c), 2u);
    EXPECT_EQ(services.GetSkeletonMaskCount(c, 0), 0u);
    // Must stop here when the count differs, because element 1 is read next.
    ASSERT_EQ(services.GetSkeletonMaskCount(c, 1), 2u);
    EXPECT_EQ(services.GetSkeletonMaskElement(c, 1, 1).pathHash, Hash("Root"));
    EXPECT_EQ(services.GetSkeletonMaskElement(c, 1, 1).weight, 1.0f);
    // A layer out of range yields an element of zeros instead of a read past the layer array.
    EXPECT_EQ(services.GetSkeletonMaskElement(c, 7, 0).pathHash, 0u); // no such layer
    // The same address is expected: the layout is the blob's own, not a copy.
    EXPECT_EQ(services.GetParameterLayout(c), c.m_Values.Get());
    EXPECT_EQ(services.GetLeafCapacity(c), ComputeLeafCapacity(c));

    controller.PostLoad(0);
    AnimationSetBindings* bindings = controller.GetAnimationSetBindings();
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->animationSet->layerCount, 2u);
    EXPECT_EQ(bindings->animationSet->clipCount, ctrlblobtest::kSampleClipCount);
    EXPECT_EQ(bindings->animationSet->parameterCount, 3u);
    // The set must be sized by the same computation as the service reports, or evaluation and
    // bindings would disagree on the number of leaves.
    EXPECT_EQ(bindings->animationSet->leafCapacity, ComputeLeafCapacity(c));
}

TEST_F(AnimatorControllerAssetTest, AModifiedClipMakesEveryUserRebind)
{
    AnimatorController& controller = NewSampleController();
    ControllerTestUser& first = MakeObject<ControllerTestUser>();
    ControllerTestUser& second = MakeObject<ControllerTestUser>();
    // Both users join before PostLoad, so the notice it sends is the first one they count.
    first.Play(controller);
    second.Play(controller);
    controller.PostLoad(0);
    EXPECT_EQ(first.notices, 1);
    ASSERT_NE(first.lastSet, nullptr);
    // One dependency per clip; this is how a change of any single clip gets back to the
    // controller.
    EXPECT_EQ(controller.GetDependencyCount(), size_t(ctrlblobtest::kSampleClipCount));

    controller.GetAnimationClips()[2].Dereference()->ClipWasModified();
    for (ControllerTestUser* user : {&first, &second})
    {
        EXPECT_EQ(user->notices, 2);
        EXPECT_NE(user->lastSet, nullptr); // rebound to freshly built bindings
        // Both users end up with the set the controller holds now, so they share one rebuilt set
        // and neither keeps the old one.
        EXPECT_EQ(user->lastSet, controller.PeekAnimationSetBindings());
    }

    // Going away, it tells the users once more and hands out no bindings.
    DestroyObjectChecked(&controller);
    // One notice from PostLoad, one from the modified clip and one from the destruction make 3.
    EXPECT_EQ(first.notices, 3);
    EXPECT_EQ(first.lastSet, nullptr);
    EXPECT_EQ(first.link.GetList(), nullptr);
}

TEST_F(AnimatorControllerAssetTest, OverrideSwappingOneClipPlaysTheOther)
{
    AnimatorController& source = NewSampleController();
    AnimationClip& replacement = MakeObject<AnimationClip>();
    AnimatorOverrideController& over = MakeObject<AnimatorOverrideController>();
    over.SetSourceController(&source);
    AnimationClipOverride pair;
    pair.m_OriginalClip = source.GetAnimationClips()[1];
    pair.m_OverrideClip = &replacement;
    over.GetClips().push_back(pair);
    ControllerTestUser& user = MakeObject<ControllerTestUser>();
    user.Play(over);
    // The source is loaded first because the override takes its constant and clips from it.
    source.PostLoad(0);
    over.PostLoad(0);

    AnimationClipVector played = over.GetAnimationClips();
    AnimationClipVector original = source.GetAnimationClips();
    ASSERT_EQ(played.size(), original.size());
    // Only index 1 may differ. The other clips must keep their positions, since the blob refers to
    // clips by index.
    for (size_t i = 0; i < played.size(); ++i)
        EXPECT_EQ(played[i].GetInstanceID(), i == 1 ? replacement.GetInstanceID() : original[i].GetInstanceID()) << i;
    AnimationSetBindings* set = over.GetAnimationSetBindings();
    ASSERT_NE(set, nullptr);
    // The override needs a set of its own, because its clips differ; the constant and the names
    // checked below are shared with the source.
    EXPECT_NE(set, source.GetAnimationSetBindings());
    EXPECT_EQ(set->animationSet->clipCount, ctrlblobtest::kSampleClipCount);
    EXPECT_EQ(over.GetControllerConstant(), source.GetControllerConstant());
    EXPECT_EQ(over.StringFromID(Hash("Idle")), source.StringFromID(Hash("Idle")));

    // The swapped-in clip reaches the override's users; the swapped-out one only the source's.
    const int before = user.notices;
    replacement.ClipWasModified();
    EXPECT_EQ(user.notices, before + 1);
}

TEST_F(AnimatorControllerAssetTest, CorruptControllersLoadWithTheirErrorAndNoConstant)
{
    // There are two ways to break a controller: corrupt edits the blob before it is written, while
    // stored and replacement swap a run of words in the finished stream, for damage the writer
    // would not produce from a blob. Unused ways stay null or empty.
    struct Case
    {
        const char* name;
        std::function<void(ControllerConstant&)> corrupt;
        std::vector<UInt32> stored, replacement; // a splice of the stream, when given
        const char* error;
    };
    // Many cases use an index equal to the count, the first value out of range: default state 3 of
    // 3, blend tree 1 of 1, neighbour 2 of 2. Others check sums and products: two clips from
    // offset 4 end at 6 of 5, and two children need 2 * 2 = 4 pair vectors. The last splice finds
    // its place by the stored size 4096 followed by the layer count 2.
    const Case cases[] = {
        {"state machine index", [](ControllerConstant& c) { c.m_LayerArray[0]->m_StateMachineIndex = 5; }, {}, {},
         "layer 0 plays state machine 5 of 1"},
        {"motion set index", [](ControllerConstant& c) { c.m_LayerArray[0]->m_StateMachineMotionSetIndex = 1; }, {}, {},
         "layer 0 plays motion set 1 of 1"},
        {"motion sets beyond the layers", [](ControllerConstant& c) { Machine(c).m_MotionSetCount = 0x7FFFFFFF; }, {}, {},
         "state machine 0 has 2147483647 motion sets for 2 layers"},
        {"default state", [](ControllerConstant& c) { Machine(c).m_DefaultState = 3; }, {}, {},
         "state machine 0 starts in state 3 of 3"},
        {"destination 5 of two states",
         [](ControllerConstant& c) {
             Machine(c).m_StateConstantCount = 2;
             // Any-state transitions are checked against the state count too. Dropping them leaves
             // the edited transition of state 0 to be reported, as state 5 of 2.
             Machine(c).m_AnyStateTransitionConstantCount = 0;
             State(c, 0).m_TransitionConstantArray[0]->m_DestinationState = 5;
         },
         {}, {}, "leads to state 5 of 2"},
        {"any-state destination", [](ControllerConstant& c) { Machine(c).m_AnyStateTransitionConstantArray[0]->m_DestinationState = 3; },
         {}, {}, "leads to state 3 of 3"},
        {"blend tree index", [](ControllerConstant& c) { State(c, 1).m_BlendTreeConstantIndexArray[0] = 1; }, {}, {},
         "plays blend tree 1 of 1"},
        {"child index", [](ControllerConstant& c) { Node(c, 1, 0).m_ChildIndices[1] = 9; }, {}, {},
         "has child 9 of 3 nodes"},
        {"child before its parent", [](ControllerConstant& c) { Node(c, 1, 0).m_ChildIndices[0] = 0; }, {}, {},
         "node 0 of a blend tree of state 1 has child 0 before it"},
        {"child of two parents", [](ControllerConstant& c) { Node(c, 1, 0).m_ChildIndices[0] = 2; }, {}, {},
         "node 2 of a blend tree of state 1 is a child twice"},
        {"thresholds shorter than the children", [](ControllerConstant& c) { Node(c, 1, 0).m_Blend1dData->m_ChildThresholdCount = 1; },
         {}, {}, "has 1 thresholds for 2"},
        {"pair vectors fewer than n squared", [](ControllerConstant& c) { Node(c, 2, 0).m_Blend2dData->m_ChildPairVectorCount = 3; },
         {}, {}, "has 3 pair vectors for 4"},
        {"neighbour index", [](ControllerConstant& c) { Node(c, 2, 0).m_Blend2dData->m_ChildNeighborListArray[0].m_NeighborArray[0] = 2; },
         {}, {}, "has neighbour 2 of 2 children"},
        {"unknown blend type", [](ControllerConstant& c) { Node(c, 1, 0).m_BlendType = 7; }, {}, {}, "has blend type 7"},
        {"leaves beyond the clips", [](ControllerConstant& c) { State(c, 2).m_LeafInfoArray[0].m_IndexOffset = 4; }, {}, {},
         "plays clips 4 to 6 of 5"},
        {"condition on a trigger that compares",
         [](ControllerConstant& c) { State(c, 0).m_TransitionConstantArray[0]->m_ConditionConstantArray[0]->m_EventID = Hash("Jump"); },
         {}, {}, "a condition of mode 3 in state machine 0 tests parameter"},
        {"parameter index beyond its kind", [](ControllerConstant& c) { c.m_Values->m_ValueArray[0].m_Index = 2; }, {}, {},
         "has index 2 of 1"},
        {"shared state count stored twice differently", nullptr, {1, 0, 1, 1, Hash("Idle"), 0}, {1, 0, 0},
         "arrays differ in size"},
        {"layer count beyond the stream", nullptr, {4096, 2}, {4096, 0x7FFFFFFF}, "larger than the stream"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimatorController& written = NewSampleController("Broken");
        // A null function tests false, so the splice cases write an intact blob.
        if (c.corrupt)
            c.corrupt(*written.GetControllerConstant());
        dynamic_array<UInt8> bytes = WriteObjectToBytes(written);
        if (!c.stored.empty())
        {
            // When the words are not found the test must stop, because an unchanged stream would
            // load without the expected error.
            ASSERT_TRUE(blobtest::Splice(bytes, blobtest::Words(c.stored), blobtest::Words(c.replacement)));
        }
        LogCapture log;
        AnimatorController& read = ReadBack(bytes);
        // The message carries the name, so the name has to be read before the constant is refused.
        EXPECT_TRUE(log.Contains("AnimatorController 'Broken' is corrupt: ")) << log.Console();
        EXPECT_TRUE(log.Contains(c.error)) << log.Console();
        EXPECT_EQ(read.GetControllerConstant(), nullptr);
        // A refused controller still goes through PostLoad, which must cope with the missing
        // constant and build no bindings.
        read.PostLoad(0);
        EXPECT_EQ(read.GetAnimationSetBindings(), nullptr);
        // Everything read before the refusal must be released, so the allocator keeps no block.
        EXPECT_EQ(read.GetAllocator().GetBlockCount(), 0u);
    }
}

} // namespace
} // namespace animatortest
