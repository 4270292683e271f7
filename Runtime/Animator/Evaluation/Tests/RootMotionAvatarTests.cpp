#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animator/Evaluation/AvatarStages.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/Tests/HumanFixture.h"

namespace rootmotionavatartest
{
using namespace tavrin::animation;
using tavrin::math::float4;
using tavrin::math::xform;

// The avatar frame moves by the blended delta only for avatars that move by root motion.
TEST(RootMotionAvatar, AdvanceAvatarXComposesTheDeltaOnRootMotionAvatars)
{
    const float h = 0.70710678f;
    struct Case
    {
        const char* name;
        SInt32 rootMotionBone;
        bool human;
        float4 expectedT;
    };
    // The frame: at (1, 0, 0) turned a quarter about y, scaled 2; the delta: 1 along z, a quarter turn.
    const Case cases[] = {
        {"no root motion bone", -1, false, float4(1, 0, 0, 0)},
        {"root motion bone", 0, false, float4(3, 0, 0, 0)},
        {"human of scale 2", -1, true, float4(5, 0, 0, 0)}, // the delta's translation doubled first
    };
    humantest::HumanFixture fixture;
    Human& human = *fixture.human;
    human.m_Scale = 2.0f;
    for (const Case& c : cases)
    {
        AvatarConstant avatar;
        avatar.m_RootMotionBoneIndex = c.rootMotionBone;
        if (c.human)
            avatar.m_Human = &human;
        AvatarInput input;
        MotionOutput motion;
        motion.m_DX.t = float4(0, 0, 1, 0);
        motion.m_DX.q = float4(0, h, 0, h);
        AvatarOutput output;
        output.m_MotionOutput = &motion;
        AvatarMemory memory;
        memory.m_AvatarX.t = float4(1, 0, 0, 0);
        memory.m_AvatarX.q = float4(0, h, 0, h);
        memory.m_AvatarX.s = float4(2, 2, 2, 1);
        const xform before = memory.m_AvatarX;
        AdvanceAvatarX(avatar, input, output, memory);
        EXPECT_NEAR(c.expectedT.x, memory.m_AvatarX.t.x, 1e-5f) << c.name;
        EXPECT_NEAR(c.expectedT.z, memory.m_AvatarX.t.z, 1e-5f) << c.name;
        if (c.rootMotionBone == -1 && !c.human)
            EXPECT_TRUE(before == memory.m_AvatarX) << c.name;
        else
            EXPECT_NEAR(1.0f, memory.m_AvatarX.q.y, 1e-5f) << "half a turn in all";
    }
    // No motion record (none was made for the avatar): nothing moves, nothing is read.
    AvatarConstant avatar;
    avatar.m_RootMotionBoneIndex = 0;
    AvatarOutput output;
    AvatarMemory memory;
    AdvanceAvatarX(avatar, AvatarInput(), output, memory);
    EXPECT_TRUE(memory.m_AvatarX == xform());
}

} // namespace rootmotionavatartest
