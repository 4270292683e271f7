/*
 * Tests that ComputeWindForce adds up the forces of the linked wind sources, hands them the time
 * since level load, and gives zero when the list is empty. ConstantWind is a source with a fixed
 * force that records the time it was given.
 */
#include <gtest/gtest.h>
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/WindManager.h"

static scenetest::SceneTestClass<TimeManager> s_WindTimeManagerClass;

namespace
{
class WindTest : public scenetest::SceneTest
{
};

TEST_F(WindTest, NoSourcesMeansNoWind)
{
    EXPECT_TRUE(GetWindSourceList().IsEmpty());
    const AABB boxes[] = {AABB(), AABB(Vector3f(100, -5, 3), Vector3f(1, 2, 3)),
                          AABB(Vector3f(-1e6f, 0, 0), Vector3f(1e6f, 1e6f, 1e6f))};
    for (const AABB& box : boxes)
        EXPECT_EQ(ComputeWindForce(box), Vector4f(0, 0, 0, 0));
}

// A source that reports what it was asked.
class ConstantWind : public WindSource
{
public:
    explicit ConstantWind(Vector4f force) : m_Force(force), m_Node(this) {}
    Vector4f ComputeWindForce(const AABB&, float time) const override
    {
        m_SeenTime = time;
        return m_Force;
    }
    Vector4f m_Force;
    WindSourceNode m_Node;
    // Starts at -1 so that a call at time 0 can be told from no call.
    mutable float m_SeenTime = -1.0f;
};

TEST_F(WindTest, SourcesAddUpAtTheTimeSinceLevelLoadAndUnlinkThemselves)
{
    ConstantWind a(Vector4f(1, 0, 0, 0.5f));
    {
        // Lives in an inner block so that its node is destroyed while still linked; the sum
        // afterwards must be that of a alone.
        ConstantWind b(Vector4f(0, 2, 0, 0.25f));
        GetWindSourceList().PushBack(a.m_Node);
        GetWindSourceList().PushBack(b.m_Node);
        EXPECT_EQ(ComputeWindForce(AABB()), Vector4f(1, 2, 0, 0.75f));
        ASSERT_NE(GetTimeManagerPtr(), nullptr);
        EXPECT_EQ(a.m_SeenTime, static_cast<float>(GetTimeManager().GetTimeSinceLevelLoad()));
    }
    EXPECT_EQ(ComputeWindForce(AABB()), Vector4f(1, 0, 0, 0.5f));
    GetWindSourceList().Clear();
    EXPECT_FALSE(a.m_Node.IsInList());
    EXPECT_TRUE(GetWindSourceList().IsEmpty());
}
} // namespace
