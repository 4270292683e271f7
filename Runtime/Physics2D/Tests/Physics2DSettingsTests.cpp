// The 2D settings and material: clamps, the tunables record, the layer
// matrix query, the module's classes and transfer round trips.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

namespace physics2dsettingstests
{
class Physics2DSettingsTest : public physics2dtest::Physics2DTest
{
};

TEST_F(Physics2DSettingsTest, ModuleStateExistsFromClassInitialisation)
{
    ASSERT_NE(GetPhysics2DManager(), nullptr);
    ASSERT_NE(GetPhysics2DWorld(), nullptr);
    EXPECT_EQ(GetIPhysics2D(), GetPhysics2DManager());
    b2Body* shared = GetPhysics2DStaticBody();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetType(), b2_staticBody);
    EXPECT_EQ(shared->GetPosition(), b2Vec2(0.0f, 0.0f));
    EXPECT_TRUE(shared->IsEnabled());
}
} // namespace physics2dsettingstests
