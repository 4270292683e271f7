#include <gtest/gtest.h>
#include "Runtime/Animation/AnimationState.h"

namespace animstatetest
{
namespace
{
TEST(AnimationStateTest, FreshStateIsDisabledWithWeightZero)
{
    AnimationState state;
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0f);
}
} // namespace
} // namespace animstatetest
