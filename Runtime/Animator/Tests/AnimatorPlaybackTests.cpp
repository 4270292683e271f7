// An Animator playing a clip on Bone: pass 2 writes the bound transform (or,
// optimised, the exposed one from the pose; only while visible); animation
// events fire on the main thread after pass 1 over each leaf's interval of
// the frame, backwards for a state played in reverse, with the Animator as
// the target.
#include <gtest/gtest.h>
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Animator/Tests/AnimatorComponentTestSupport.h"

namespace
{
using namespace animatortest;

struct Fired
{
    float time;
    Component* target;
};
std::vector<Fired> s_Fired;
SInt32 s_DestroyOnFire = 0; // the Animator whose events destroy its game object

void RecordEvent(AnimationEvent& event, AnimationState*, Component& target)
{
    s_Fired.push_back(Fired{event.time, &target});
    if (s_DestroyOnFire != 0 && target.GetInstanceID() == s_DestroyOnFire)
        DestroyObjectChecked(target.GetGameObject());
}

class AnimatorPlaybackTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        m_Previous = GetFireAnimationEventFunction();
        SetFireAnimationEventFunction(&RecordEvent);
        s_Fired.clear();
    }
    void TearDown() override
    {
        SetFireAnimationEventFunction(m_Previous);
        s_Fired.clear();
        s_DestroyOnFire = 0;
        AnimatorTest::TearDown();
    }

    // One state playing a 1 s looping clip with events at 0.25 and 0.75.
    Animator& MakeWalker(float speed, int cullingMode = Animator::kCullAlwaysAnimate, const char* path = "Bone")
    {
        AnimationClip& clip = MakeAsset<AnimationClip>();
        clip.SetName("Walk");
        MakeAnimatorClip(clip, path);
        clip.GetEvents().push_back(cliptest::MakeEvent(0.25f, "Early"));
        clip.GetEvents().push_back(cliptest::MakeEvent(0.75f, "Late"));
        AnimatorController& controller = MakeAsset<AnimatorController>();
        StateSetup walk;
        walk.name = "Walk";
        walk.clip = 0;
        walk.speed = speed;
        BuildController(controller, {walk}, {&clip});
        GameObject& go = MakeGameObject("Walker");
        m_Bone = &TransformOf(MakeGameObject("Bone", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(go)));
        Animator* animator = CreateObjectFromCode<Animator>();
        animator->m_Controller = &controller;
        animator->m_CullingMode = cullingMode;
        go.AttachComponent(*animator);
        return *animator;
    }
    // The walker on an avatar whose skeleton is Walker and Bone, without a transform hierarchy.
    Animator& MakeOptimisedWalker()
    {
        Animator& animator = MakeWalker(1.0f);
        Avatar& avatar = MakeAvatar({-1, 0}, {IdOf(""), IdOf("Bone")});
        anim::AvatarConstant* constant = avatar.GetAvatarConstant();
        constant->m_SkeletonNameIDArray[0] = IdOf("Walker");
        constant->m_SkeletonNameIDArray[1] = IdOf("Bone");
        animator.m_Avatar = &avatar;
        animator.SetHasTransformHierarchy(false);
        return animator;
    }
    static float NormalizedTime(Animator& animator)
    {
        AnimatorStateReport report;
        EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0, &report));
        return report.normalizedTime;
    }

    Transform* m_Bone = nullptr;

    FireAnimationEventFunction m_Previous = nullptr;
};

TEST_F(AnimatorPlaybackTest, PassTwoWritesTheBoundTransformWhileVisible)
{
    Animator& shown = MakeWalker(1.0f);
    Transform& shownBone = *m_Bone;
    Animator& culled = MakeWalker(1.0f, Animator::kCullBasedOnRenderers);
    Transform& culledBone = *m_Bone;
    RunFrames(6);
    const float t = NormalizedTime(shown);
    ASSERT_GT(t, 0.1f);
    EXPECT_NEAR(shownBone.GetLocalPosition().x, 2.0f * t, 1e-4f);
    AnimatorStateReport report;
    ASSERT_TRUE(shown.GetCurrentAnimatorStateInfo(0, &report));
    EXPECT_EQ(report.nameHash, IdOf("Walk"));
    EXPECT_FLOAT_EQ(report.length, 1.0f); // the clip's second
    // Culled: the state moves on, the bone stays.
    EXPECT_GT(NormalizedTime(culled), 0.1f);
    EXPECT_EQ(culledBone.GetLocalPosition().x, 0.0f);
}

TEST_F(AnimatorPlaybackTest, EventsFireOverTheLeafIntervalInThePlayingDirection)
{
    struct Case
    {
        float speed;
        int frames; // of 0.05 s
        std::vector<float> fired;
    };
    const Case cases[] = {
        {1.0f, 4, {}},            // up to 0.2
        {1.0f, 6, {0.25f}},       // up to 0.3
        {1.0f, 16, {0.25f, 0.75f}},
        {-1.0f, 4, {}},           // down to 0.8
        {-1.0f, 6, {0.75f}},      // down to 0.7
        {-1.0f, 16, {0.75f, 0.25f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", " << c.frames << " frames");
        Animator& animator = MakeWalker(c.speed);
        s_Fired.clear();
        RunFrames(c.frames);
        std::vector<float> times;
        for (const Fired& fired : s_Fired)
        {
            times.push_back(fired.time);
            EXPECT_EQ(fired.target, &animator);
        }
        EXPECT_EQ(times, c.fired);
        DestroyObjectChecked(animator.GetGameObject());
    }
}
} // namespace

namespace
{
// An event method that destroys its own game object ends that Animator's
// part of the pass; the others go on.
TEST_F(AnimatorPlaybackTest, AnEventDestroyingItsAnimatorLeavesTheOthersPlaying)
{
    Animator& doomed = MakeWalker(1.0f);
    const SInt32 doomedID = doomed.GetInstanceID();
    Animator& other = MakeWalker(1.0f);
    Transform& otherBone = *m_Bone;
    s_DestroyOnFire = doomedID;
    RunFrames(6);
    EXPECT_EQ(Object::IDToPointer(doomedID), nullptr);
    ASSERT_EQ(s_Fired.size(), 2u); // each Animator's event at 0.25
    RunFrames(2);
    EXPECT_NEAR(otherBone.GetLocalPosition().x, 2.0f * NormalizedTime(other), 1e-4f);
}
} // namespace

namespace
{
// Without a transform hierarchy the clip poses the avatar's skeleton, and the
// exposed transform directly below the root takes its node's world pose.
TEST_F(AnimatorPlaybackTest, AnOptimisedHierarchyWritesTheExposedBoneFromThePose)
{
    Animator& animator = MakeOptimisedWalker();
    RunFrames(6);
    ASSERT_TRUE(animator.HasControllerMemory());
    EXPECT_TRUE(MemoryOf(animator)->m_SkeletonPoseOutputReady);
    EXPECT_NEAR(m_Bone->GetPosition().x, 2.0f * NormalizedTime(animator), 1e-4f);
}
} // namespace

namespace
{
// With worker threads each job writes only its own Animator's records and bone.
TEST_F(AnimatorPlaybackTest, AnimatorsEvaluatedOnWorkersEachPoseTheirOwnBone)
{
    const bool ownsScheduler = GetJobScheduler() == nullptr;
    if (ownsScheduler)
        CreateJobScheduler(3);
    std::vector<std::pair<Animator*, Transform*>> walkers;
    for (int i = 0; i < 8; ++i)
    {
        Animator& animator = MakeWalker(1.0f);
        walkers.emplace_back(&animator, m_Bone);
    }
    RunFrames(6);
    for (auto& [animator, bone] : walkers)
    {
        const float t = NormalizedTime(*animator);
        EXPECT_GT(t, 0.1f);
        EXPECT_NEAR(bone->GetLocalPosition().x, 2.0f * t, 1e-4f);
    }
    if (ownsScheduler)
        DestroyJobScheduler();
}
} // namespace

namespace
{
// A clip change travels clip, controller, Animator: the records go and the next pass binds again.
TEST_F(AnimatorPlaybackTest, AModifiedClipMakesThePlayingAnimatorRebind)
{
    Animator& animator = MakeWalker(1.0f);
    RunFrame();
    ASSERT_TRUE(animator.HasControllerMemory());
    AnimatorController* controller = dynamic_cast<AnimatorController*>(animator.GetRuntimeAnimatorController());
    ASSERT_NE(controller, nullptr);
    AnimationClip* clip = controller->GetAnimationClips()[0];
    ASSERT_NE(clip, nullptr);
    clip->ClipWasModified();
    EXPECT_FALSE(animator.HasControllerMemory());
    RunFrames(2);
    EXPECT_TRUE(animator.HasControllerMemory());
    EXPECT_NEAR(m_Bone->GetLocalPosition().x, 2.0f * NormalizedTime(animator), 1e-4f);
}
} // namespace

namespace
{
// An avatar whose Human lacks the required bones (a one-node human skeleton)
// plays as non-human: its generic curves still pose the bone.
TEST_F(AnimatorPlaybackTest, AnAvatarLackingRequiredHumanBonesPlaysItsGenericCurves)
{
    Animator& animator = MakeWalker(1.0f);
    Avatar& avatar = MakeAsset<Avatar>();
    avatar.SetName("Partial");
    anim::AvatarConstant* constant =
        blobtest::MakeAvatarConstant(avatar.GetAllocator(), {-1, 0}, {IdOf(""), IdOf("Bone")}, {IdOf("")});
    avatar.SetAvatarConstant(constant, Avatar::TOSMap());
    animator.SetAvatar(&avatar);
    LogCapture log;
    RunFrames(6);
    EXPECT_FALSE(animator.IsHuman());
    ASSERT_TRUE(animator.HasControllerMemory());
    EXPECT_NEAR(m_Bone->GetLocalPosition().x, 2.0f * NormalizedTime(animator), 1e-4f);
    EXPECT_TRUE(log.Contains("Avatar 'Partial' lacks the human bone Hips"));
}
} // namespace

namespace
{
// Without root motion of the avatar, a clip's curve on the root moves the
// Animator's own transform, whether root motion is applied or not.
TEST_F(AnimatorPlaybackTest, ARootCurveMovesTheAnimatorsTransform)
{
    for (bool apply : {true, false})
    {
        SCOPED_TRACE(apply);
        Animator& animator = MakeWalker(1.0f, Animator::kCullAlwaysAnimate, "");
        animator.SetApplyRootMotion(apply);
        RunFrames(6);
        const Transform& own = TransformOf(*animator.GetGameObject());
        EXPECT_NEAR(own.GetLocalPosition().x, 2.0f * NormalizedTime(animator), 1e-4f);
        EXPECT_EQ(m_Bone->GetLocalPosition().x, 0.0f);
        DestroyObjectChecked(animator.GetGameObject());
    }
}
} // namespace

namespace
{
// A skeleton pose without room for the skeleton (its allocation failed) is
// not written, and the exposed transforms keep their place.
TEST_F(AnimatorPlaybackTest, AnOptimisedHierarchyWithoutPoseStorageWritesNothing)
{
    Animator& animator = MakeOptimisedWalker();
    RunFrame();
    ASSERT_TRUE(animator.HasControllerMemory());
    anim::SkeletonPose& pose = *animator.GetEvaluationSet().output->m_SkeletonPoseOutput;
    const UInt32 count = pose.count;
    tavrin::math::xform* storage = pose.m_X.Get();
    pose.count = 0;
    pose.m_X = nullptr;
    const float x = m_Bone->GetPosition().x;
    RunFrames(3);
    EXPECT_EQ(m_Bone->GetPosition().x, x);
    pose.count = count;
    pose.m_X = storage;
}
} // namespace
