#include <gtest/gtest.h>
#include "Runtime/Particles/Tests/ParticleFixture.h"

namespace
{
class ParticleSystemTest : public particletest::ParticleTest
{
};

TEST_F(ParticleSystemTest, FixtureMakesASystemOnATransform)
{
    ParticleSystem& system = MakeParticleSystem("Particles", true);
    GameObject* go = system.GetGameObjectOrNull();
    ASSERT_NE(go, nullptr);
    EXPECT_NE(go->GetTransformComponent(), nullptr);
    EXPECT_NE(RendererOf(system), nullptr);
}
} // namespace
