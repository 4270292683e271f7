// The physics manager: the kit brought up through it, its settings in the
// kit, the layer matrix, the hooks and the step.
#include <gtest/gtest.h>
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace physicsmanagertests
{
class PhysicsManagerTest : public physicstest::PhysicsTest {};

TEST_F(PhysicsManagerTest, TheKitRunsThroughTheAccessors)
{
    ASSERT_NE(GetPhysicsSDK(), nullptr);
    ASSERT_NE(GetPhysicsScene(), nullptr);
    ASSERT_NE(GetHoldingScene(), nullptr);
    EXPECT_NE(GetPhysicsScene(), GetHoldingScene());
    EXPECT_EQ(GetPhysicsManagerPtr(), GetManagerPtrFromContext(kPhysicsManagerSlot));
}
} // namespace physicsmanagertests
