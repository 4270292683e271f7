// A rigid body's velocity reaches its navigation obstacle's crowd record through the physics step
// ("OnDidVelocityChange", sent where the game object's mask has the obstacle bit).
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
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
    // What the step delivered: 0 when the record followed the body, else the number of the failed check.
    int VelocityThroughTheStep(GameObject& go, Rigidbody& body, NavMeshObstacle& obstacle);
};

int NavObstacleVelocityTest::VelocityThroughTheStep(GameObject& go, Rigidbody& body, NavMeshObstacle& obstacle)
{
    NavCrowd* crowd = GetNavMeshManagerPtr()->GetCrowd();
    if (crowd == nullptr || obstacle.GetCrowdHandle() < 0 || (go.GetSupportedMessages() & kHasNavMeshObstacle) == 0)
        return 1;
    body.SetVelocity(Vector3f(3, 0, -1));
    RunFixedSteps(1);
    const CrowdObstacle* record = crowd->GetObstacle(obstacle.GetCrowdHandle());
    if (record == nullptr)
        return 2;
    if (!(obstacle.GetVelocity() == body.GetVelocity()) || !(record->velocity == body.GetVelocity()))
        return 3;
    if (std::fabs(record->velocity.x - 3.0f) > 1e-4f || std::fabs(record->velocity.z + 1.0f) > 1e-4f)
        return 4;
    // The step moved the body and, through its transform, the record.
    if (!(record->position == TransformOf(go).GetPosition()))
        return 5;
    body.SetVelocity(Vector3f(0, 0, 0));
    RunFixedSteps(1);
    return record->velocity == body.GetVelocity() ? 0 : 6;
}

// Message handlers are taken only by the first class start of a process, and other tests of this
// program start the classes without these modules: the case runs in a fresh process of its own.
TEST_F(NavObstacleVelocityTest, TheBodysVelocityReachesTheCrowdRecord)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GameObject& go = MakeGameObject("Pushed", Vector3f(2, 0.5f, 2));
            Rigidbody& body = AddComponent<Rigidbody>(go);
            body.SetUseGravity(false);
            NavMeshObstacle& obstacle = AddComponent<NavMeshObstacle>(go);
            // _Exit: no leak check of what the fixture would have torn down.
            std::_Exit(VelocityThroughTheStep(go, body, obstacle));
        },
        testing::ExitedWithCode(0), "");
}
} // namespace navobstaclevelocitytest
