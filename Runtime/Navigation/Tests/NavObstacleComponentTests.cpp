// The obstacle component: its crowd record, its carve shape and its change flags.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"

namespace navobstaclecomponenttest
{
using navmoduletest::Manager;
using navmoduletest::NavGridDesc;

// Obstacle tests may swap the function that supplies renderer or mesh bounds, which is shared by
// the process rather than owned by the fixture. The fixture keeps the function found at
// construction and puts it back after each test, so fake bounds cannot leak into the next one.
class NavObstacleComponentTest : public navmoduletest::NavModuleTest
{
protected:
    void TearDown() override
    {
        // Restored before the base teardown, so the fake is already gone while the base fixture
        // cleans up.
        SetRendererOrMeshBoundsFunction(m_SavedBounds);
        navmoduletest::NavModuleTest::TearDown();
    }

    NavMeshObstacle& MakeObstacle(const Vector3f& position, bool carve = false)
    {
        GameObject& go = MakeGameObject("Obstacle", position);
        NavMeshObstacle& obstacle = AddComponent<NavMeshObstacle>(go);
        obstacle.SetCarving(carve);
        return obstacle;
    }

    // Gives null when there is no crowd or the obstacle holds no crowd handle (-1). The tests call
    // it again after each change instead of keeping the pointer, so they read the record the
    // handle names at that moment.
    static const CrowdObstacle* Record(const NavMeshObstacle& obstacle)
    {
        NavCrowd* crowd = Manager().GetCrowd();
        return crowd != nullptr && obstacle.GetCrowdHandle() >= 0 ? crowd->GetObstacle(obstacle.GetCrowdHandle())
                                                                   : nullptr;
    }

    RendererOrMeshBoundsFunction m_SavedBounds = GetRendererOrMeshBoundsFunction();
};

// Reports the same bounds for any object: centre (0.25, 1, -0.5), extents (1, 0.5, 2). The centre
// is off the origin and the extents differ per axis, so a mixed-up axis or a dropped centre shows
// in the results.
bool FakeBounds(GameObject&, AABB& bounds)
{
    bounds = AABB(Vector3f(0.25f, 1.0f, -0.5f), Vector3f(1.0f, 0.5f, 2.0f));
    return true;
}

// The record holds the scaled cylinder: the radius times the larger of |x| and |z|, the height
// times |y|. With the defaults of 0.5 and 2, scale (2, 1, 3) gives 0.5 * 3 = 1.5 and 2 * 1 = 2.
TEST_F(NavObstacleComponentTest, ScaledCylinderInTheCrowdRecord)
{
    LoadGridScene();
    NavMeshObstacle& obstacle = MakeObstacle(Vector3f(2, 0, 2));
    ASSERT_GE(obstacle.GetCrowdHandle(), 0);
    TransformOf(*obstacle.GetGameObjectOrNull()).SetLocalScale(Vector3f(2, 1, 3));
    const CrowdObstacle* record = Record(obstacle);
    ASSERT_NE(nullptr, record);
    EXPECT_FLOAT_EQ(1.5f, record->radius);
    EXPECT_FLOAT_EQ(2.0f, record->height);
    EXPECT_FLOAT_EQ(1.5f, obstacle.GetScaledRadius());

    struct Case
    {
        Vector3f scale;
        float radius, height;
    } cases[] = {{Vector3f(-4, 0.5f, 1), 2.0f, 1.0f}, {Vector3f(1, -2, -3), 1.5f, 4.0f}};
    // Negative scales count by magnitude: (-4, 0.5, 1) gives radius 0.5 * 4 = 2 and height 2 * 0.5
    // = 1, and (1, -2, -3) gives 0.5 * 3 = 1.5 and 2 * 2 = 4.
    for (const Case& c : cases)
    {
        TransformOf(*obstacle.GetGameObjectOrNull()).SetLocalScale(c.scale);
        EXPECT_FLOAT_EQ(c.radius, Record(obstacle)->radius);
        EXPECT_FLOAT_EQ(c.height, Record(obstacle)->height);
    }
    // Setters write through, the scale still applied.
    obstacle.SetRadius(1.0f);
    // The scale is still (1, -2, -3) from the last case, so a radius of 1 is recorded as 3.
    EXPECT_FLOAT_EQ(3.0f, Record(obstacle)->radius);
    // A height that is not positive is raised to a tiny minimum, and the getter returns it without
    // the scale.
    obstacle.SetHeight(-1.0f);
    EXPECT_FLOAT_EQ(0.00001f, obstacle.GetHeight());
}

TEST_F(NavObstacleComponentTest, MovesAndVelocityReachTheRecord)
{
    LoadGridScene();
    NavMeshObstacle& obstacle = MakeObstacle(Vector3f(2, 0, 2));
    ASSERT_NE(nullptr, Record(obstacle));
    EXPECT_EQ(Vector3f(2, 0, 2), Record(obstacle)->position);
    EXPECT_EQ(Vector3f(0, 0, 0), Record(obstacle)->velocity);
    TransformOf(*obstacle.GetGameObjectOrNull()).SetPosition(Vector3f(3, 0, 1));
    EXPECT_EQ(Vector3f(3, 0, 1), Record(obstacle)->position);

    const Vector3f velocity(1.5f, 0, -2);
    // The message carries a pointer to the local velocity, which therefore has to stay alive until
    // the send returns.
    MessageData data = MessageData::Pointer(&velocity, kMessageParameterVelocity);
    obstacle.GetGameObjectOrNull()->SendMessageAny(kOnDidVelocityChange, data);
    EXPECT_EQ(velocity, obstacle.GetVelocity());
    EXPECT_EQ(velocity, Record(obstacle)->velocity);
    EXPECT_NE(0u, obstacle.GetGameObjectOrNull()->GetSupportedMessages() & kHasNavMeshObstacle);
}

TEST_F(NavObstacleComponentTest, AnObstacleBeforeTheMeshJoinsWhenItLoads)
{
    // Two handles are in play: the manager handle shows the component is registered, the crowd
    // handle that it has a record in a crowd. Without a mesh only the first is set, and loading
    // one fills in the second.
    NavMeshObstacle& obstacle = MakeObstacle(Vector3f(5, 0, 6));
    EXPECT_GE(obstacle.GetManagerHandle(), 0);
    EXPECT_EQ(-1, obstacle.GetCrowdHandle());
    LoadGridScene();
    ASSERT_GE(obstacle.GetCrowdHandle(), 0);
    EXPECT_EQ(Vector3f(5, 0, 6), Record(obstacle)->position);
    EXPECT_FLOAT_EQ(0.5f, Record(obstacle)->radius);

    // Unloading takes it out again; disabling unregisters it.
    Manager().UnloadNavMesh();
    EXPECT_EQ(-1, obstacle.GetCrowdHandle());
    obstacle.SetEnabled(false);
    EXPECT_EQ(-1, obstacle.GetManagerHandle());
}

TEST_F(NavObstacleComponentTest, CarvingTakesItOutOfTheCrowdAndBack)
{
    LoadGridScene();
    NavMeshObstacle& obstacle = MakeObstacle(Vector3f(2, 0, 2));
    // Counted while the obstacle is still in the crowd, so switching to carving must lower it by
    // exactly one.
    const int crowdCount = Manager().GetCrowd()->GetObstacleCount();
    ASSERT_GE(obstacle.GetCrowdHandle(), 0);
    obstacle.SetCarving(true);
    EXPECT_EQ(-1, obstacle.GetCrowdHandle());
    EXPECT_GE(obstacle.GetCarveHandle(), 0);
    EXPECT_EQ(crowdCount - 1, Manager().GetCrowd()->GetObstacleCount());
    ASSERT_NE(nullptr, Manager().GetCarving());
    EXPECT_EQ(1, Manager().GetCarving()->GetRecordCount());
    EXPECT_TRUE(obstacle.NeedsCarveUpdate());
    // The frame carries out the pending carve, which clears the request that switching carving on
    // had raised.
    RunFrame();
    EXPECT_FALSE(obstacle.NeedsCarveUpdate());

    // Off again: back in the crowd, and the region it cut is left to restore.
    obstacle.SetCarving(false);
    EXPECT_GE(obstacle.GetCrowdHandle(), 0);
    EXPECT_EQ(-1, obstacle.GetCarveHandle());
    EXPECT_EQ(0, Manager().GetCarving()->GetRecordCount());
    EXPECT_EQ(1, Manager().GetCarving()->GetDirtyRegionCount());
}

// With a threshold of 0 any reported change asks for a carve update; above it, only changes past it.
TEST_F(NavObstacleComponentTest, ChangesPastTheThresholdAskForACarveUpdate)
{
    // Each case starts from a fresh cylinder with extents (0.5, 2, 0.5), so |extents|^2 = 0.25 + 4
    // + 0.25 = 4.5. Moves count by distance, not per axis: 0.6 on both x and z is 0.85, under 1,
    // while 0.8 on both is 1.13, over it. The turn figures fit the squared angle in radians:
    // 0.1745^2 * 4.5 * 3 = 0.41.
    struct Case
    {
        const char* name;
        float threshold;
        Vector3f move;
        float turnDegrees;
        Vector3f scale;
        bool expected;
    } cases[] = {
        {"nothing", 0.0f, Vector3f(0, 0, 0), 0.0f, Vector3f(1, 1, 1), false},
        {"tiny move", 0.0f, Vector3f(0.001f, 0, 0), 0.0f, Vector3f(1, 1, 1), true},
        {"tiny turn", 0.0f, Vector3f(0, 0, 0), 0.5f, Vector3f(1, 1, 1), true},
        {"tiny scale", 0.0f, Vector3f(0, 0, 0), 0.0f, Vector3f(1.001f, 1, 1), true},
        {"move under", 1.0f, Vector3f(0.6f, 0, 0.6f), 0.0f, Vector3f(1, 1, 1), false},
        {"move over", 1.0f, Vector3f(0.8f, 0, 0.8f), 0.0f, Vector3f(1, 1, 1), true},
        // |extents|^2 = 4.5, |scale|^2 = 3: 10 degrees gives 0.41 under 1; 40 gives 6.6 over.
        {"turn under", 1.0f, Vector3f(0, 0, 0), 10.0f, Vector3f(1, 1, 1), false},
        {"turn over", 1.0f, Vector3f(0, 0, 0), 40.0f, Vector3f(1, 1, 1), true},
        // 4.5 * 0.16 = 0.72 under 1; 4.5 * 0.5 = 2.25 over.
        {"scale under", 1.0f, Vector3f(0, 0, 0), 0.0f, Vector3f(1.4f, 1, 1), false},
        {"scale over", 1.0f, Vector3f(0, 0, 0), 0.0f, Vector3f(1.5f, 1.5f, 1), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NavMeshObstacle& obstacle = MakeObstacle(Vector3f(2, 0, 2));
        obstacle.SetMoveThreshold(c.threshold);
        Matrix4x4f matrix;
        Vector3f extents;
        // Capturing clears the change flags and sets the state that later changes are measured
        // from. Without it the new obstacle's own setup could count as a change.
        obstacle.CaptureCarveState(matrix, extents);
        EXPECT_EQ(0, obstacle.GetChangeFlags());
        EXPECT_FALSE(obstacle.NeedsCarveUpdate());
        Transform& transform = TransformOf(*obstacle.GetGameObjectOrNull());
        // The transform is touched only for the parts a case changes, so the "nothing" case
        // reports no change at all, which matters at a threshold of 0.
        if (c.move != Vector3f(0, 0, 0))
            transform.SetPosition(transform.GetPosition() + c.move);
        if (c.turnDegrees != 0.0f)
        {
            // A quaternion takes half the turn angle, hence 360 rather than 180 in the conversion:
            // 40 degrees becomes 0.349 radians. The turn is about the y axis.
            const float half = c.turnDegrees * 3.14159265f / 360.0f;
            transform.SetRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
        }
        if (c.scale != Vector3f(1, 1, 1))
            transform.SetLocalScale(c.scale);
        EXPECT_EQ(c.expected, obstacle.NeedsCarveUpdate());
    }
}

// The carve shape: the transform's matrix and the renderer's or mesh's extents, else (radius, height, radius).
TEST_F(NavObstacleComponentTest, CarveShapeFromBoundsOrCylinder)
{
    NavMeshObstacle& obstacle = MakeObstacle(Vector3f(2, 0, 3));
    obstacle.SetRadius(0.75f);
    obstacle.SetHeight(1.5f);
    Matrix4x4f matrix;
    Vector3f extents;
    obstacle.CaptureCarveState(matrix, extents);
    EXPECT_EQ(Vector3f(0.75f, 1.5f, 0.75f), extents);
    // The translation sits in column 3 of the matrix, so rows 0 and 2 hold the object's x and z.
    EXPECT_FLOAT_EQ(2.0f, matrix.Get(0, 3));
    EXPECT_FLOAT_EQ(3.0f, matrix.Get(2, 3));

    SetRendererOrMeshBoundsFunction(&FakeBounds);
    // Once bounds are available the cylinder's radius and height no longer matter, and the extents
    // come through as given, without the centre.
    obstacle.CaptureCarveState(matrix, extents);
    EXPECT_EQ(Vector3f(1.0f, 0.5f, 2.0f), extents);
}

TEST_F(NavObstacleComponentTest, FitToBoundsWithAndWithoutARenderer)
{
    NavMeshObstacle& obstacle = MakeObstacle(Vector3f(0, 0, 0));
    obstacle.SetRadius(3.0f);
    obstacle.SetHeight(7.0f);
    // With no bounds to fit, the reset falls back to the default cylinder instead of keeping 3 and
    // 7.
    obstacle.ContextualReset();
    EXPECT_FLOAT_EQ(0.5f, obstacle.GetRadius());
    EXPECT_FLOAT_EQ(2.0f, obstacle.GetHeight());

    SetRendererOrMeshBoundsFunction(&FakeBounds);
    // The centre is added with its sign: x reaches 1.25 and z reaches 1.5, so z decides the
    // radius. Using its magnitude would give 2.5.
    obstacle.ContextualReset();
    EXPECT_FLOAT_EQ(1.5f, obstacle.GetRadius()); // max(0.25 + 1, -0.5 + 2)
    EXPECT_FLOAT_EQ(3.0f, obstacle.GetHeight()); // 2 * (1 + 0.5)
}

TEST_F(NavObstacleComponentTest, ConsistencyAndReset)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float radius, height, threshold;
        float radiusOut, heightOut, thresholdOut;
    } cases[] = {
        {1.0f, 2.0f, 0.5f, 1.0f, 2.0f, 0.5f},
        {0.0f, -1.0f, -3.0f, 0.00001f, 0.00001f, 0.0f},
        {nan, nan, nan, 0.00001f, 0.00001f, 0.0f},
    };
    NavMeshObstacle& obstacle = MakeObstacle(Vector3f(0, 0, 0));
    for (const Case& c : cases)
    {
        // The fields are written directly, past the clamping setters, so that CheckConsistency
        // alone has to repair them. NaN fails every ordered comparison, so a check that only asks
        // whether a value is below the minimum would let it through.
        obstacle.m_Radius = c.radius;
        obstacle.m_Height = c.height;
        obstacle.m_MoveThreshold = c.threshold;
        obstacle.CheckConsistency();
        EXPECT_EQ(c.radiusOut, obstacle.GetRadius());
        EXPECT_EQ(c.heightOut, obstacle.GetHeight());
        EXPECT_EQ(c.thresholdOut, obstacle.GetMoveThreshold());
    }
    // The last case left the minimum values behind, so the defaults read below can only come from
    // Reset.
    obstacle.SetCarving(true);
    obstacle.Reset();
    EXPECT_EQ(0.5f, obstacle.GetRadius());
    EXPECT_EQ(2.0f, obstacle.GetHeight());
    EXPECT_EQ(0.0f, obstacle.GetMoveThreshold());
    EXPECT_FALSE(obstacle.GetCarving());
}
} // namespace navobstaclecomponenttest
