// A rigid body's velocity reaches its navigation obstacle's crowd record through the physics step
// ("OnDidVelocityChange", sent where the game object's mask has the obstacle bit).
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavigationRegistration.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace navobstaclevelocitytest
{
void DeclarePhysicsAndNavigationClasses()
{
    DeclarePhysicsClasses();
    DeclareNavigationClasses();
}

class NavObstacleVelocityTest : public physicstest::PhysicsTest
{
protected:
    void SetUp() override
    {
        scenetest::EnsureModuleRuntime<&DeclarePhysicsAndNavigationClasses>();
        navmoduletest::EnsureNavigationRuntime();
        StartTest();
        m_SavedSettings = GetManagerPtrFromContext(kNavMeshSettingsSlot);
        const std::vector<UInt8> bytes = navmoduletest::WriteGridTileSet(navmoduletest::NavGridDesc());
        NavMesh& mesh = MakeObject<NavMesh>();
        mesh.SetMeshData(bytes.data(), bytes.size());
        mesh.PostLoad(0);
        NavMeshSettings& settings = MakeObject<NavMeshSettings>();
        settings.SetNavMeshAsset(&mesh);
        SetManagerPtrInContext(kNavMeshSettingsSlot, &settings);
        settings.PostLoad(0);
    }
    void TearDown() override
    {
        DestroyObjects();
        if (NavMeshManager* manager = GetNavMeshManagerPtr())
            manager->UnloadNavMesh();
        SetManagerPtrInContext(kNavMeshSettingsSlot, m_SavedSettings);
        physicstest::PhysicsTest::TearDown();
    }

    GameManager* m_SavedSettings = nullptr;
};

TEST_F(NavObstacleVelocityTest, TheBodysVelocityReachesTheCrowdRecord)
{
    NavCrowd* crowd = GetNavMeshManagerPtr()->GetCrowd();
    ASSERT_NE(nullptr, crowd);
    GameObject& go = MakeGameObject("Pushed", Vector3f(2, 0.5f, 2));
    Rigidbody& body = AddComponent<Rigidbody>(go);
    body.SetUseGravity(false);
    NavMeshObstacle& obstacle = AddComponent<NavMeshObstacle>(go);
    ASSERT_GE(obstacle.GetCrowdHandle(), 0);
    ASSERT_NE(0u, go.GetSupportedMessages() & kHasNavMeshObstacle);

    body.SetVelocity(Vector3f(3, 0, -1));
    RunFixedSteps(1);
    const CrowdObstacle* record = crowd->GetObstacle(obstacle.GetCrowdHandle());
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(body.GetVelocity(), obstacle.GetVelocity());
    EXPECT_EQ(body.GetVelocity(), record->velocity);
    EXPECT_NEAR(3.0f, record->velocity.x, 1e-4f);
    EXPECT_NEAR(-1.0f, record->velocity.z, 1e-4f);
    // The step moved the body and, through its transform, the record.
    EXPECT_EQ(TransformOf(go).GetPosition(), record->position);

    body.SetVelocity(Vector3f(0, 0, 0));
    RunFixedSteps(1);
    EXPECT_EQ(body.GetVelocity(), record->velocity);
}
} // namespace navobstaclevelocitytest
