/*
 * Builds small scenes around an Animator and checks what the component does in response to
 * messages, parameters, moved transforms, avatar skeletons and renderer events. A test first makes
 * its assets and game objects, then attaches the Animator, which binds straight away when it has a
 * controller. After that it changes something, runs a frame where the effect belongs to the next
 * pass, and reads the result back through the component or its memory. Log captures are opened
 * just before the calls whose messages matter, and the culling tests steer visibility through the
 * fixture's m_Visibility.
 */
#include <gtest/gtest.h>
#include "Runtime/Animator/Tests/AnimatorComponentTestSupport.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Mesh/MeshRenderer.h"

namespace
{
using namespace animatortest;

class AnimatorComponentTest : public AnimatorTest
{
};

TEST_F(AnimatorComponentTest, ResetAndStoredFieldsInOrder)
{
    GameObject& go = MakeGameObject("Actor");
    Animator& animator = AddAnimator(go, nullptr);
    // Each field gets a value other than its default, so a Reset that skips one of them shows up
    // below.
    animator.m_CullingMode = 1;
    animator.m_UpdateMode = 2;
    animator.m_ApplyRootMotion = false;
    animator.m_HasTransformHierarchy = false;
    animator.Reset();
    EXPECT_EQ(animator.m_CullingMode, 0);
    EXPECT_EQ(animator.m_UpdateMode, 0);
    EXPECT_TRUE(animator.m_ApplyRootMotion);
    EXPECT_TRUE(animator.m_HasTransformHierarchy);

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    animator.TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Version, 3);
    std::vector<std::string> names;
    for (const TypeTree& node : tree.m_Children)
        names.push_back(node.m_Name.c_str());
    // The vectors are compared whole, so order and number count as well as names: a new stored
    // field fails here until it is added at its place in the stream.
    const std::vector<std::string> expected = {"m_GameObject",      "m_Enabled",
                                               "m_Avatar",          "m_Controller",
                                               "m_CullingMode",     "m_UpdateMode",
                                               "m_ApplyRootMotion", "m_HasTransformHierarchy",
                                               "m_AllowConstantClipSamplingOptimization"};
    EXPECT_EQ(names, expected);
    // The two switches are not animated; the stream aligns after the first.
    const TypeTree* apply = TypeTree::FindByPath(tree, "m_ApplyRootMotion");
    const TypeTree* hierarchy = TypeTree::FindByPath(tree, "m_HasTransformHierarchy");
    const TypeTree* last = TypeTree::FindByPath(tree, "m_AllowConstantClipSamplingOptimization");
    ASSERT_TRUE(apply != nullptr && hierarchy != nullptr && last != nullptr);
    // The flags are compared for equality, not tested bit by bit, so an extra flag on any of these
    // three fields fails too.
    EXPECT_EQ(apply->m_MetaFlag, UInt32(kAnimationFieldFlagDontAnimate) | UInt32(kFieldFlagAlignAfter));
    EXPECT_EQ(hierarchy->m_MetaFlag, UInt32(kAnimationFieldFlagDontAnimate));
    EXPECT_EQ(last->m_MetaFlag, 0u);
}

// Each modification message drops the records; the next pass binds again.
TEST_F(AnimatorComponentTest, ModificationMessagesClearAndTheNextPassRebinds)
{
    AnimatorController& controller = MakeController();
    GameObject& go = MakeGameObject("Actor");
    Animator& animator = AddAnimator(go, &controller);
    ASSERT_TRUE(animator.HasControllerMemory());
    const MessageIdentifier* messages[] = {&kOnDidModifyAvatar, &kOnDidModifyMotion, &kOnDidModifyAnimatorController};
    // RunFrame at the end of each round restores the controller memory, so the next message again
    // starts from a bound Animator and its own clearing is what gets tested.
    for (const MessageIdentifier* message : messages)
    {
        SCOPED_TRACE(message->name);
        MessageData none;
        animator.SendMessageAny(*message, none);
        EXPECT_FALSE(animator.HasControllerMemory());
        // This is a separate check from the one above: an Animator can have evaluation memory
        // without controller memory, as the transform test below shows, and here both must be
        // gone.
        EXPECT_EQ(MemoryOf(animator), nullptr);
        RunFrame();
        EXPECT_TRUE(animator.HasControllerMemory());
    }
}

// The avatar's own change notice reaches the Animator through the avatar's user list.
TEST_F(AnimatorComponentTest, ChangingTheAvatarAssetRebindsOnTheNextPass)
{
    AnimatorController& controller = MakeController();
    // A skeleton of one node: parent -1 marks the root, and its path is the empty string.
    Avatar& avatar = MakeAvatar({-1}, {IdOf("")});
    GameObject& go = MakeGameObject("Actor");
    Animator& animator = AddAnimator(go, &controller, &avatar);
    ASSERT_TRUE(animator.HasControllerMemory());
    // The addresses are compared, so the evaluation must use the avatar's own constant and not a
    // copy.
    EXPECT_EQ(animator.GetEvaluationSet().avatarConstant, avatar.GetAvatarConstant());

    avatar.SetAvatarConstant(nullptr, Avatar::TOSMap());
    // The records are gone as soon as the avatar changes, before any frame runs; otherwise the
    // evaluation would still point at the constant that was just replaced.
    EXPECT_FALSE(animator.HasControllerMemory());
    RunFrame();
    ASSERT_TRUE(animator.HasControllerMemory());
    // No constant now: the Animator made a default one of its own.
    EXPECT_TRUE(animator.GetEvaluationSet().ownsAvatarConstant);
}

struct EventCounter
{
    std::vector<int> events;
    // Static so that it fits the plain callback type; the counter comes back through userData, the
    // same pointer that was given to AddEvent.
    static void Heard(void* userData, Object*, int eventType)
    {
        static_cast<EventCounter*>(userData)->events.push_back(eventType);
    }
};

TEST_F(AnimatorComponentTest, ClearingTellsTheListenersWithEvent3)
{
    AnimatorController& controller = MakeController();
    GameObject& go = MakeGameObject("Actor");
    Animator& animator = AddAnimator(go, &controller);
    EventCounter counter;
    animator.AddEvent(&EventCounter::Heard, &counter);
    animator.ClearBindings();
    // Comparing with a vector of one element also proves that a single clear sends a single event.
    EXPECT_EQ(counter.events, std::vector<int>{kAnimatorClearEvent});
    // The counter is a local and the Animator outlives this scope, so a later event would write
    // through a dangling pointer if the listener stayed registered.
    animator.RemoveEvent(&EventCounter::Heard, &counter);
}

TEST_F(AnimatorComponentTest, WithoutAControllerToPlayParametersAndQueriesFailClearly)
{
    GameObject& go = MakeGameObject("Actor");
    Animator& bare = AddAnimator(go, nullptr);
    LogCapture log;
    // Starts at 7 so that the 0 expected after the failed read can only come from GetFloat, which
    // clears its output on failure. The report below starts with a name hash of 5 for the same
    // reason.
    float value = 7.0f;
    EXPECT_FALSE(bare.SetFloat(IdOf("Speed"), 1.0f));
    EXPECT_FALSE(bare.GetFloat(IdOf("Speed"), &value));
    EXPECT_EQ(value, 0.0f);
    AnimatorStateReport report;
    report.nameHash = 5;
    EXPECT_FALSE(bare.GetCurrentAnimatorStateInfo(0, &report));
    EXPECT_EQ(report.nameHash, 0u);
    EXPECT_FALSE(bare.IsInTransition(0));
    EXPECT_TRUE(log.Contains("Animator has no controller to play"));
    // The refused calls must not have created controller memory on the way.
    EXPECT_FALSE(bare.HasControllerMemory());
}

TEST_F(AnimatorComponentTest, ParametersByIDWithTheirErrors)
{
    AnimatorController& controller = MakeController();
    GameObject& go = MakeGameObject("Actor");
    Animator& animator = AddAnimator(go, &controller);
    // Starts at -1 so that the 0 read next is known to be the parameter's initial value and not an
    // untouched output.
    float value = -1.0f;
    ASSERT_TRUE(animator.GetFloat(IdOf("Speed"), &value));
    EXPECT_EQ(value, 0.0f);
    ASSERT_TRUE(animator.SetFloat(IdOf("Speed"), 0.5f));
    ASSERT_TRUE(animator.GetFloat(IdOf("Speed"), &value));
    EXPECT_EQ(value, 0.5f);

    struct Case
    {
        UInt32 id;
        const char* error;
    };
    const Case cases[] = {
        {IdOf("Missing"), "does not exist"},
        {0, "does not exist"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps the message of an earlier ID from satisfying this
        // one.
        LogCapture log;
        EXPECT_FALSE(animator.SetFloat(c.id, 2.0f));
        EXPECT_TRUE(log.Contains(std::string("Animator parameter ") + std::to_string(c.id) + " " + c.error));
    }
    // The refused writes of 2.0 must leave the stored 0.5 alone.
    ASSERT_TRUE(animator.GetFloat(IdOf("Speed"), &value));
    EXPECT_EQ(value, 0.5f);
}

TEST_F(AnimatorComponentTest, AParameterOfAnotherKindIsRefused)
{
    AnimatorController& controller = MakeController();
    anim::ControllerConstant* constant = controller.GetControllerConstant();
    ASSERT_TRUE(constant != nullptr && !constant->m_Values.IsNull());
    // The type is changed in the controller's constant before the Animator binds to it. The ID
    // stays that of "Speed", so the lookup succeeds and it is the kind check that refuses the
    // write.
    constant->m_Values->m_ValueArray[0].m_Type = 4; // a bool now
    GameObject& go = MakeGameObject("Actor");
    Animator& animator = AddAnimator(go, &controller);
    LogCapture log;
    EXPECT_FALSE(animator.SetFloat(IdOf("Speed"), 1.0f));
    EXPECT_TRUE(log.Contains(std::string("Animator parameter ") + std::to_string(IdOf("Speed")) + " is not a float"));
}

TEST_F(AnimatorComponentTest, StateInfoFollowsTheParameterBetweenPasses)
{
    AnimatorController& controller = MakeController();
    GameObject& go = MakeGameObject("Actor");
    Animator& animator = AddAnimator(go, &controller);
    RunFrame();
    EXPECT_EQ(CurrentState(animator), IdOf("Idle"));
    EXPECT_FALSE(animator.IsInTransition(0));
    animator.SetFloat(IdOf("Speed"), 0.5f);
    // With Speed at 0.5 the machine has left Idle and arrived in Move after two passes.
    RunFrames(2);
    EXPECT_EQ(CurrentState(animator), IdOf("Move"));
    AnimatorStateReport report;
    ASSERT_TRUE(animator.GetCurrentAnimatorStateInfo(0, &report));
    // The path hash covers the layer name as well, "Base Layer.Move", while the state compared
    // above is the hash of "Move" alone.
    EXPECT_EQ(report.pathHash, IdOf("Base Layer.Move"));
    EXPECT_TRUE(report.loop);

    LogCapture log;
    // Both ends of the range are tried: layer 1 is one past the single layer, and -1 lies below
    // it. Each query fails and logs the index it was given.
    EXPECT_FALSE(animator.GetCurrentAnimatorStateInfo(1, &report));
    EXPECT_FALSE(animator.IsInTransition(-1));
    EXPECT_TRUE(log.Contains("Animator layer 1 does not exist"));
    EXPECT_TRUE(log.Contains("Animator layer -1 does not exist"));
}

// Transform notices keep the avatar frame; before the controller memory exists they change nothing.
TEST_F(AnimatorComponentTest, TransformNoticesMoveTheAvatarFrameOnlyWithControllerMemory)
{
    GameObject& go = MakeGameObject("Actor", Vector3f(1.0f, 2.0f, 3.0f));
    Animator& bare = AddAnimator(go, nullptr);
    // Without a controller there is still evaluation memory with an avatar frame, so the x read
    // below is a real value that the notice left at 1.
    ASSERT_NE(MemoryOf(bare), nullptr);
    ASSERT_FALSE(bare.HasControllerMemory());
    TransformOf(go).SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(MemoryOf(bare)->m_AvatarX.t.x, 1.0f);

    AnimatorController& controller = MakeController();
    GameObject& other = MakeGameObject("Other", Vector3f(1.0f, 2.0f, 3.0f));
    Animator& animator = AddAnimator(other, &controller);
    ASSERT_TRUE(animator.HasControllerMemory());
    TransformOf(other).SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(MemoryOf(animator)->m_AvatarX.t.x, 5.0f);
    // The fourth component must stay 0 when the new position is copied in.
    EXPECT_EQ(MemoryOf(animator)->m_AvatarX.t.w, 0.0f);
}

// ---- the avatar root ----

class AnimatorRootTest : public AnimatorComponentTest
{
protected:
    // Actor with children A and B, each with a child "Bone".
    void SetUp() override
    {
        // The base fixture has to be set up before any object is made.
        AnimatorComponentTest::SetUp();
        m_Actor = &MakeGameObject("Actor");
        // A is made before B and so comes first among the children; the tie cases depend on this
        // order.
        m_A = &TransformOf(MakeGameObject("A", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(*m_Actor)));
        m_B = &TransformOf(MakeGameObject("B", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(*m_Actor)));
        MakeGameObject("Bone", Vector3f(0, 0, 0), Quaternionf::identity(), m_A);
        MakeGameObject("Bone", Vector3f(0, 0, 0), Quaternionf::identity(), m_B);
        // Only B's bone gets a "Tip". GetChild(0) is the "Bone" made on the line before.
        MakeGameObject("Tip", Vector3f(0, 0, 0), Quaternionf::identity(), m_B->GetChild(0));
    }
    GameObject* m_Actor = nullptr;
    Transform* m_A = nullptr;
    Transform* m_B = nullptr;
};

TEST_F(AnimatorRootTest, TheBestScoringCandidateWinsAndTiesGoToTheFirstInDepthFirstOrder)
{
    // parents and paths run in parallel, one entry per skeleton node. hierarchy selects the search
    // by full paths or the one by the names of direct children, and root is the name of the
    // expected winner.
    struct Case
    {
        const char* name;
        std::vector<SInt32> parents;
        std::vector<const char*> paths;
        bool hierarchy;
        const char* root;
    };
    // In "deeper match" the candidate A resolves "Bone" but not "Bone/Tip" and scores 1, while B
    // resolves both and scores 2, so B wins although A is visited first.
    const Case cases[] = {
        // "Bone" below A and below B: equal scores, A comes first.
        {"tie by path", {-1, 0}, {"", "Bone"}, true, "A"},
        // Only B's bone has a "Tip": B scores 2.
        {"deeper match", {-1, 0, 1}, {"", "Bone", "Bone/Tip"}, true, "B"},
        // Nothing matches: the Animator's own transform.
        {"no match", {-1, 0}, {"", "Nowhere"}, true, "Actor"},
        // By names of direct children: A and B both have one "Bone".
        {"tie by name", {-1, 0}, {"", "Bone"}, false, "A"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<UInt32> ids;
        for (const char* path : c.paths)
            ids.push_back(IdOf(path));
        Avatar& avatar = MakeAvatar(c.parents, ids);
        // Name IDs are the last path element's hash for the optimised search.
        anim::AvatarConstant* constant = avatar.GetAvatarConstant();
        for (UInt32 i = 0; i < constant->m_SkeletonNameIDCount; ++i)
        {
            // "Bone/Tip" becomes "Tip"; a path without a slash, such as "Bone" or the empty root
            // path, is hashed whole.
            const char* slash = std::strrchr(c.paths[i], '/');
            constant->m_SkeletonNameIDArray[i] = IdOf(slash != nullptr ? slash + 1 : c.paths[i]);
        }
        Animator& animator = AddAnimator(*m_Actor, nullptr, &avatar);
        // Set before the root is asked for, because it decides which search runs.
        animator.m_HasTransformHierarchy = c.hierarchy;
        EXPECT_STREQ(animator.GetAvatarRoot().GetGameObjectOrNull()->GetName(), c.root);
        // All cases share one actor, so the Animator has to go before the next case attaches its
        // own.
        DestroyObjectChecked(&animator);
    }
}

TEST_F(AnimatorRootTest, WithoutAvatarSkeletonTheRootIsTheOwnTransform)
{
    Animator& animator = AddAnimator(*m_Actor, nullptr);
    EXPECT_EQ(&animator.GetAvatarRoot(), &TransformOf(*m_Actor));
}

// ---- culling ----

class AnimatorCullingTest : public AnimatorComponentTest
{
};

TEST_F(AnimatorCullingTest, VisibilityFollowsTheCollectedRenderers)
{
    AnimatorController& controller = MakeController();
    GameObject& go = MakeGameObject("Actor");
    GameObject& child = MakeGameObject("Body", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(go));
    MeshRenderer& first = AddComponent<MeshRenderer>(go);
    MeshRenderer& second = AddComponent<MeshRenderer>(child);
    // Made by hand because the culling mode must be set before the attach, which is when the
    // renderers already on the actor and its child are collected.
    Animator* animator = CreateObjectFromCode<Animator>();
    animator->m_Controller = &controller;
    animator->m_CullingMode = Animator::kCullBasedOnRenderers;
    go.AttachComponent(*animator);
    ASSERT_EQ(animator->GetContainedRenderers().size(), 2u);
    EXPECT_FALSE(animator->IsVisible());

    m_Visibility.visible = {&second};
    // The event only prompts the Animator to look again; the answer comes from m_Visibility, so
    // that has to be set first.
    second.InvokeEvent(kBecameVisibleEvent);
    EXPECT_TRUE(animator->IsVisible());
    m_Visibility.visible = {};
    // The event comes from the first renderer although the second was the visible one: a notice
    // from either makes the Animator judge the whole list anew.
    first.InvokeEvent(kBecameInvisibleEvent);
    EXPECT_FALSE(animator->IsVisible());

    // A renderer destroyed while collected leaves the list; the rest decide.
    m_Visibility.visible = {&first};
    // No visibility event is sent here. The removal itself must update the result, which turns
    // true because the remaining renderer is listed as visible.
    DestroyObjectChecked(&second);
    ASSERT_EQ(animator->GetContainedRenderers().size(), 1u);
    EXPECT_EQ(animator->GetContainedRenderers()[0], &first);
    EXPECT_TRUE(animator->IsVisible());
    m_Visibility.visible = {};
    DestroyObjectChecked(&first);
    // With the last renderer gone the list is empty, and an empty list counts as not visible.
    EXPECT_TRUE(animator->GetContainedRenderers().empty());
    EXPECT_FALSE(animator->IsVisible());
}

TEST_F(AnimatorCullingTest, AddingARendererCollectsItAndAlwaysAnimateIsVisible)
{
    GameObject& go = MakeGameObject("Actor");
    Animator* animator = CreateObjectFromCode<Animator>();
    animator->m_CullingMode = Animator::kCullBasedOnRenderers;
    go.AttachComponent(*animator);
    EXPECT_TRUE(animator->GetContainedRenderers().empty());
    // The Animator is already attached, so this covers collecting on a later component change
    // instead of on attach.
    MeshRenderer& renderer = AddComponent<MeshRenderer>(go);
    ASSERT_EQ(animator->GetContainedRenderers().size(), 1u);
    EXPECT_EQ(animator->GetContainedRenderers()[0], &renderer);
    // Leaving the renderer-based mode drops the list, and the Animator then counts as visible
    // although no renderer was ever marked so.
    animator->SetCullingMode(Animator::kCullAlwaysAnimate);
    EXPECT_TRUE(animator->GetContainedRenderers().empty());
    EXPECT_TRUE(animator->IsVisible());
}
} // namespace
