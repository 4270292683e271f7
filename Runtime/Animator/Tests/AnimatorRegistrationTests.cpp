#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include "Runtime/Animation/AnimationSampling.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorRegistration.h"
#include "Runtime/Animator/AnimatorSampling.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/KavrelAnimation.h"
#include "Runtime/Animator/Tests/AnimatorControllerTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/AnimationInterface.h"

TEST(AnimatorRegistration, DeclaringTwiceIsHarmless)
{
    DeclareAnimatorClasses();
    DeclareAnimatorClasses();
    SUCCEED();
}

// The class clean-up frees the human name tables and takes out the interface
// object and the sampling hook; the class start puts them back. In a child
// process: the classes of this one stay as they are.
TEST(AnimatorRegistration, TheClassCleanupUndoesWhatItsStartInstalls)
{
    animatortest::EnsureAnimatorRuntime();
    auto installed = [] {
        return tavrin::animation::GetHumanBoneNameTable() != nullptr &&
               tavrin::animation::GetHumanMuscleNameTable() != nullptr &&
               dynamic_cast<KavrelAnimation*>(GetIAnimation()) != nullptr &&
               GetAnimatorSampleClipFunction() == &SampleClipOnAnimator;
    };
    auto removed = [] {
        return tavrin::animation::GetHumanBoneNameTable() == nullptr &&
               tavrin::animation::GetHumanMuscleNameTable() == nullptr && GetIAnimation() == nullptr &&
               GetAnimatorSampleClipFunction() == nullptr;
    };
    ASSERT_TRUE(installed());
    EXPECT_EXIT(
        {
            Animator::CleanupClass();
            const bool cleaned = removed();
            // Its message handlers are already in place: registering them again is refused, and said so.
            LogCapture quiet;
            Animator::InitializeClass();
            const bool started = installed();
            std::fprintf(stderr, "cleaned %d started %d\n", int(cleaned), int(started));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "cleaned 1 started 1");
}
