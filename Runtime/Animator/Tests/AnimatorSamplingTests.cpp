#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/AnimationSampling.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Tests/AnimationClipTestSupport.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorRegistration.h"
#include "Runtime/Animator/AnimatorSampling.h"
#include "Runtime/Animator/Tests/AnimatorControllerTestSupport.h"
#include "Runtime/Animator/Tests/AnimatorTestControllerBuilder.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Scene/Transform.h"

namespace animatorsamplingtest
{
using cliptest::MakeQuatCurve;
using cliptest::MakeVec3Curve;

// A game object "Root" with a child "Bone"; with an Animator (no avatar, no
// controller) when asked.
class AnimatorSampling : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        animatortest::EnsureAnimatorRuntime(); // the one class start of this test program
        m_Root = &MakeGameObject("Root");
        m_Bone = &TransformOf(MakeGameObject("Bone", Vector3f(0.0f, 3.0f, 0.0f), Quaternionf::identity(),
                                             &TransformOf(*m_Root)));
    }
    void TearDown() override { DestroyObjects(); }
    void RunFrame() override {}

    Animator& AddAnimator() { return AddComponent<Animator>(*m_Root); }

    AnimationClip& MakeClip(const char* name, int wrapMode = kWrapModeDefault)
    {
        AnimationClip& clip = MakeObject<AnimationClip>();
        clip.SetName(name);
        clip.SetWrapMode(wrapMode);
        return clip;
    }

    // A generic clip whose muscle clip moves Bone along x from 0 at 0 s to 2
    // at 1 s (three dense curves); its own curves hold Bone's y at 7, which
    // only the direct path would apply.
    AnimationClip& MakeMuscleClip(const char* name, int wrapMode = kWrapModeDefault)
    {
        AnimationClip& clip = MakeClip(name, wrapMode);
        clip.AddPositionCurve(MakeVec3Curve({{0.0f, Vector3f(0, 7, 0)}, {1.0f, Vector3f(0, 7, 0)}}), "Bone");
        animatortest::MakeAnimatorClip(clip);
        return clip;
    }

    GameObject* m_Root = nullptr;
    Transform* m_Bone = nullptr;
};

TEST_F(AnimatorSampling, MuscleClipPlaysThroughTheAnimatorAtTheUnwrappedTime)
{
    AddAnimator();
    struct Case
    {
        int wrapMode;
        float time;
        float expectedX;
    };
    const Case cases[] = {
        {kWrapModeDefault, 0.5f, 1.0f},
        {kWrapModeLoop, 1.5f, 2.0f}, // unwrapped: the muscle curves hold their end, not the looped 1.0
    };
    for (const Case& c : cases)
    {
        AnimationClip& clip = MakeMuscleClip("walk", c.wrapMode);
        m_Bone->SetLocalPosition(Vector3f(-9.0f, 3.0f, 0.0f));
        EXPECT_TRUE(SampleAnimation(*m_Root, clip, c.time));
        const Vector3f p = m_Bone->GetLocalPosition();
        EXPECT_NEAR(c.expectedX, p.x, 1e-5f) << "wrap " << c.wrapMode;
        // The muscle clip's y lane, not the direct path's 7.
        EXPECT_NEAR(0.0f, p.y, 1e-5f) << "wrap " << c.wrapMode;
    }
}

TEST_F(AnimatorSampling, WithoutAnAnimatorTheMuscleClipsOwnCurvesApply)
{
    AnimationClip& clip = MakeMuscleClip("walk");
    EXPECT_TRUE(SampleAnimation(*m_Root, clip, 0.5f));
    EXPECT_NEAR(7.0f, m_Bone->GetLocalPosition().y, 1e-5f);
    EXPECT_NEAR(0.0f, m_Bone->GetLocalPosition().x, 1e-5f);
}

// Frames past the samples would be read outside them: reported, and the clip's own curves apply.
TEST_F(AnimatorSampling, MuscleClipWithInvalidSamplesIsReportedAndNotPlayed)
{
    AddAnimator();
    AnimationClip& clip = MakeMuscleClip("broken");
    clip.GetMuscleClip()->m_Clip->m_DenseClip.m_FrameCount = 1000;
    LogCapture log;
    EXPECT_TRUE(SampleAnimation(*m_Root, clip, 0.5f));
    std::vector<std::string> errors;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == kLogTypeError)
            errors.push_back(entry.message);
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("Animation clip 'broken' has invalid sample data"));
    EXPECT_NEAR(7.0f, m_Bone->GetLocalPosition().y, 1e-5f);
}

// The direct curve path, with and without an Animator on the game object:
// Bone's x from 0 at 0 s to 2 at 2 s, and a scale curve of one key.
TEST_F(AnimatorSampling, LegacyClipsSampleTheirCurvesDirectly)
{
    GameObject& plain = MakeGameObject("Plain");
    Transform& plainBone = TransformOf(MakeGameObject("Bone", Vector3f(), Quaternionf::identity(), &TransformOf(plain)));
    AddAnimator();
    struct Case
    {
        const char* name;
        int wrapMode;
        float time;
        bool withAnimator;
        float expectedX;
    };
    const Case cases[] = {
        {"ramp", kWrapModeDefault, 1.0f, true, 1.0f},
        {"ramp without Animator", kWrapModeDefault, 1.0f, false, 1.0f},
        {"loop past the end", kWrapModeLoop, 2.5f, true, 0.5f},
        {"clamp past the end", kWrapModeOnce, 2.5f, true, 2.0f},
    };
    for (const Case& c : cases)
    {
        AnimationClip& clip = MakeClip(c.name, c.wrapMode);
        cliptest::AddPositionX(clip, "Bone", 0.0f, 0.0f, 2.0f, 2.0f);
        clip.AddScaleCurve(MakeVec3Curve({{0.0f, Vector3f(5, 5, 5)}}), "Bone");
        clip.ClipWasModified();
        Transform& bone = c.withAnimator ? *m_Bone : plainBone;
        bone.SetLocalPosition(Vector3f(-9.0f, 4.0f, 0.0f));
        EXPECT_TRUE(SampleAnimation(c.withAnimator ? *m_Root : plain, clip, c.time)) << c.name;
        EXPECT_NEAR(c.expectedX, bone.GetLocalPosition().x, 1e-4f) << c.name;
        EXPECT_NEAR(1.0f, bone.GetLocalScale().x, 1e-6f) << c.name << ": a one-key curve is not applied";
    }
}

TEST_F(AnimatorSampling, RotationTooShortToNormaliseIsWrittenAsIdentity)
{
    AddAnimator();
    m_Bone->SetLocalRotation(Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
    AnimationClip& clip = MakeClip("tiny");
    clip.AddRotationCurve(MakeQuatCurve({{0.0f, Quaternionf(4e-6f, 0, 0, 0)}, {1.0f, Quaternionf(0, 4e-6f, 0, 0)}}),
                          "Bone");
    clip.ClipWasModified();
    EXPECT_TRUE(SampleAnimation(*m_Root, clip, 0.5f));
    const Quaternionf q = m_Bone->GetLocalRotation();
    EXPECT_EQ(0.0f, q.x);
    EXPECT_EQ(0.0f, q.y);
    EXPECT_EQ(0.0f, q.z);
    EXPECT_EQ(1.0f, q.w);
}

} // namespace animatorsamplingtest
