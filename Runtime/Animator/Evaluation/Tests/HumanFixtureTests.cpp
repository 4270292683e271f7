/*
 * Builds the shared fixture and checks that its avatar passes validation, that an absent bone
 * reads -1, and that a node path starts at the hips.
 */
#include <gtest/gtest.h>
#include "Runtime/Animator/Evaluation/Tests/HumanFixture.h"

namespace humantest
{

TEST(HumanFixtureTest, IsAValidHumanoidAvatar)
{
    HumanFixture fixture;
    const char* reason = nullptr;
    EXPECT_TRUE(IsAvatarConstantValid(*fixture.avatar, &reason)) << (reason != nullptr ? reason : "");
    EXPECT_EQ(fixture.Node(8), -1) << "no chest";
    EXPECT_EQ(fixture.Node(10), SInt32(kHead));
    EXPECT_EQ(FixturePath(kLeftIndex3), "Hips/Spine/LeftUpperArm/LeftLowerArm/LeftHand/LeftIndex1/LeftIndex2/LeftIndex3");
}

} // namespace humantest
