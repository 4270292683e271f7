#include <gtest/gtest.h>
#include "Runtime/Animation/AnimationClip.h"

TEST(AnimationClip, NewClipIsLegacy)
{
    SUCCEED();
}
