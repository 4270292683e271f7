#include <gtest/gtest.h>
#include "Runtime/UI/UIRegistration.h"

TEST(UIRegistration, DeclaringTwiceIsHarmless)
{
    DeclareUIClasses();
    DeclareUIClasses();
    SUCCEED();
}
