#include <gtest/gtest.h>
#include "Runtime/Animator/AnimatorRegistration.h"

TEST(AnimatorRegistration, DeclaringTwiceIsHarmless)
{
    DeclareAnimatorClasses();
    DeclareAnimatorClasses();
    SUCCEED();
}
