// The 2D ray cast, the point overlap and the 3D ray into the 2D world.
#include <cmath>
#include <limits>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

namespace physics2dquerytests
{
// A mask with every bit set, so no layer is left out.
constexpr int kAllLayers = -1;

// Shared helpers for the query tests, which compare the colliders found, in the order found, with
// an expected list.
class Physics2DQueryTest : public physics2dtest::Physics2DTest
{
protected:
    // A static unit box at the position (z is the collider's depth).
    Collider2D& MakeBox(const char* name, const Vector3f& position, bool trigger = false)
    {
        GameObject& go = MakeGameObject(name, position);
        BoxCollider2D& box = AddComponent<BoxCollider2D>(go);
        if (trigger)
            box.SetIsTrigger(true);
        return box;
    }

    // Reduces hits to their colliders and keeps the order, so one comparison covers which
    // colliders were hit, how often and in what sequence.
    static std::vector<const Collider2D*> Colliders(const dynamic_array<RaycastHit2D>& hits)
    {
        std::vector<const Collider2D*> colliders;
        for (const RaycastHit2D& hit : hits)
            colliders.push_back(hit.collider);
        return colliders;
    }

    // Starts from an empty array on each call, so a result never holds hits of an earlier ray.
    dynamic_array<RaycastHit2D> Intersect(const Ray& ray, float distance, int layerMask = kAllLayers)
    {
        dynamic_array<RaycastHit2D> hits;
        GetPhysics2DManager()->GetRayIntersectionAll(ray, distance, layerMask, hits);
        return hits;
    }
};

// The picking case: the object in front comes first, whichever way the camera looks.
TEST_F(Physics2DQueryTest, CameraRayReturnsOverlappingCollidersFrontToBack)
{
    // The boxes cover x from -0.5 to 0.5 and from -0.3 to 0.7, so a ray at x = 0.1 passes through
    // both. From z = -10 they are 10 and 11 away; from z = 10 the second is 9 away and the first
    // 10, which turns the order round.
    Collider2D& nearer = MakeBox("Z0", Vector3f(0, 0, 0));
    Collider2D& farther = MakeBox("Z1", Vector3f(0.2f, 0, 1));
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Colliders(Intersect(Ray(Vector3f(0.1f, 0, -10), Vector3f(0, 0, 1)), inf)),
              (std::vector<const Collider2D*>{&nearer, &farther}));
    EXPECT_EQ(Colliders(Intersect(Ray(Vector3f(0.1f, 0, 10), Vector3f(0, 0, -1)), inf)),
              (std::vector<const Collider2D*>{&farther, &nearer}));
}

TEST_F(Physics2DQueryTest, RayParallelToThePlaneReturnsNothing)
{
    MakeBox("B", Vector3f(0, 0, 0));
    // The ray runs right through the box within its own plane, z = 0, but it never crosses that
    // plane at a single point, so there is nothing to report.
    EXPECT_EQ(Intersect(Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), 100.0f).size(), 0u);
}

// Infinite: 100000 units, fraction = t; finite: t / distance, and the z
// range ends at the ray's end.
TEST_F(Physics2DQueryTest, RayDistanceSetsReachAndFraction)
{
    const float inf = std::numeric_limits<float>::infinity();
    Collider2D& far = MakeBox("Far", Vector3f(0, 0, 50000));
    MakeBox("TooFar", Vector3f(0, 0, 200000));
    // The direction has length 2, yet the results below are in units and not in multiples of it:
    // from z = -10 to 50000 is 50010. The second box would be 200010 away, beyond the reach of
    // 100000.
    dynamic_array<RaycastHit2D> hits = Intersect(Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 2)), inf);
    ASSERT_EQ(Colliders(hits), (std::vector<const Collider2D*>{&far}));
    EXPECT_FLOAT_EQ(hits[0].fraction, 50010.0f);
    EXPECT_FLOAT_EQ(hits[0].distance, 50010.0f);

    Collider2D& nearBox = MakeBox("Near", Vector3f(3, 0, 0));
    EXPECT_EQ(Intersect(Ray(Vector3f(3, 0, -10), Vector3f(0, 0, 1)), 5.0f).size(), 0u);  // ends at z = -5
    hits = Intersect(Ray(Vector3f(3, 0, -10), Vector3f(0, 0, 1)), 20.0f);
    ASSERT_EQ(Colliders(hits), (std::vector<const Collider2D*>{&nearBox}));
    // The box is 10 units from the origin of a ray 20 long, so the fraction is 10 / 20.
    EXPECT_FLOAT_EQ(hits[0].fraction, 0.5f);
    EXPECT_FLOAT_EQ(hits[0].point.x, 3.0f);
}

TEST_F(Physics2DQueryTest, TriggersCountOnlyWhileRaycastsHitTriggers)
{
    Collider2D& trigger = MakeBox("T", Vector3f(0, 0, 0), true);
    const Ray ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1));
    EXPECT_EQ(Colliders(Intersect(ray, 100.0f)), (std::vector<const Collider2D*>{&trigger}));
    // The ray and the box stay the same, so the setting alone accounts for the different answer.
    GetPhysics2DSettings().m_RaycastsHitTriggers = false;
    EXPECT_EQ(Intersect(ray, 100.0f).size(), 0u);
}

TEST_F(Physics2DQueryTest, LayerMaskAndDepthRangeFilterTheSegmentCast)
{
    Collider2D& onLayer3 = MakeBox("L3", Vector3f(2, 0, 0));
    onLayer3.GetGameObject()->SetLayer(3);
    Collider2D& deep = MakeBox("Deep", Vector3f(4, 0, 7));
    dynamic_array<RaycastHit2D> hits;
    // The depth range -1 to 1 leaves out the box at z = 7, although the segment passes over it in
    // the plane.
    GetPhysics2DManager()->Raycast(Vector2f(0, 0), Vector2f(10, 0), kAllLayers, -1, 1, hits);
    EXPECT_EQ(Colliders(hits), (std::vector<const Collider2D*>{&onLayer3}));
    // The mask clears bit 3, which removes the first box. The array is used again, and the earlier
    // hit must not remain in it.
    GetPhysics2DManager()->Raycast(Vector2f(0, 0), Vector2f(10, 0), ~(1 << 3), 10, -10, hits);  // ends swapped
    EXPECT_EQ(Colliders(hits), (std::vector<const Collider2D*>{&deep}));
    const float inf = std::numeric_limits<float>::infinity();
    GetPhysics2DManager()->Raycast(Vector2f(0, 0), Vector2f(10, 0), kAllLayers, -inf, inf, hits);
    // With neither filter in effect both boxes are hit, ordered along the segment: x = 2 before x
    // = 4.
    EXPECT_EQ(Colliders(hits), (std::vector<const Collider2D*>{&onLayer3, &deep}));
    EXPECT_FLOAT_EQ(hits[0].fraction, 0.15f);  // the box face at x = 1.5 (skin 0.01 left aside)
}

TEST_F(Physics2DQueryTest, PolygonOfSeveralPiecesIsOneHit)
{
    GameObject& go = MakeGameObject("P");
    PolygonCollider2D& polygon = AddComponent<PolygonCollider2D>(go);
    polygon.SetPathCount(3);
    for (int i = 0; i < 3; ++i)
    {
        // The squares start at x = 0, 1.1 and 2.2. The gaps of 0.1 keep them apart, so they cannot
        // merge into one shape.
        const float x = 1.1f * static_cast<float>(i);
        const Vector2f square[] = {Vector2f(x, -0.5f), Vector2f(x + 1, -0.5f), Vector2f(x + 1, 0.5f), Vector2f(x, 0.5f)};
        polygon.SetPath(i, square, 4);
    }
    // Makes sure the collider really consists of several Box2D fixtures; with a single one the
    // test would prove nothing.
    ASSERT_GE(polygon.GetFixtures().size(), 3u);
    dynamic_array<RaycastHit2D> hits;
    GetPhysics2DManager()->Raycast(Vector2f(-5, 0), Vector2f(10, 0), kAllLayers, -1, 1, hits);
    ASSERT_EQ(Colliders(hits), (std::vector<const Collider2D*>{&polygon}));
    EXPECT_NEAR(hits[0].point.x, 0.0f, 0.02f);  // the nearest piece's face
    // x = 2.7 lies in the third square alone, which spans 2.2 to 3.2, so the later pieces are
    // found as well.
    EXPECT_EQ(Intersect(Ray(Vector3f(2.7f, 0, -10), Vector3f(0, 0, 1)), 100.0f).size(), 1u);
}

TEST_F(Physics2DQueryTest, SegmentCastFromInsideReportsThatColliderFirstFacingBack)
{
    Collider2D& inside = MakeBox("In", Vector3f(0, 0, 0));
    Collider2D& ahead = MakeBox("Ahead", Vector3f(0, 3, 0));
    dynamic_array<RaycastHit2D> hits;
    GetPhysics2DManager()->Raycast(Vector2f(0, 0), Vector2f(0, 10), kAllLayers, -1, 1, hits);
    ASSERT_EQ(Colliders(hits), (std::vector<const Collider2D*>{&inside, &ahead}));
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].distance, 0.0f);
    // A start inside a shape has no face to take a normal from, so the normal is the cast
    // direction reversed: (0, 10) gives (0, -1).
    EXPECT_EQ(hits[0].normal, Vector2f(0, -1));
    EXPECT_EQ(hits[0].point, Vector2f(0, 0));
    // A segment of no length is the overlap alone (Box2D refuses such rays).
    GetPhysics2DManager()->Raycast(Vector2f(0, 0), Vector2f(0, 0), kAllLayers, -1, 1, hits);
    ASSERT_EQ(Colliders(hits), (std::vector<const Collider2D*>{&inside}));
    // Without a length there is no direction to reverse, so the normal is zero.
    EXPECT_EQ(hits[0].normal, Vector2f(0, 0));
}

TEST_F(Physics2DQueryTest, CapacityTwoOfFiveHitsWritesTheFirstTwo)
{
    std::vector<const Collider2D*> expected;
    for (int i = 0; i < 5; ++i)
        expected.push_back(&MakeBox("B", Vector3f(0.1f * static_cast<float>(i), 0, static_cast<float>(i))));
    const Ray ray(Vector3f(0.2f, 0, -10), Vector3f(0, 0, 1));
    ASSERT_EQ(Intersect(ray, 100.0f).size(), 5u);
    RaycastHit2D results[3];
    // A marker for the slot beyond the capacity. It is compared but never dereferenced, and it
    // would be overwritten if a third hit were stored.
    Collider2D* const sentinel = reinterpret_cast<Collider2D*>(uintptr_t(1));
    results[2].collider = sentinel;
    // The result is the number of hits written, not the five that exist, and those kept are the
    // nearest.
    EXPECT_EQ(GetPhysics2DManager()->GetRayIntersection(ray, 100.0f, kAllLayers, results, 2), 2);
    EXPECT_EQ(results[0].collider, expected[0]);
    EXPECT_EQ(results[1].collider, expected[1]);
    EXPECT_EQ(results[2].collider, sentinel);
    EXPECT_EQ(GetPhysics2DManager()->GetRayIntersection(ray, 100.0f, kAllLayers, results, 0), 0);
}

TEST_F(Physics2DQueryTest, NonFiniteRaysAnswerZero)
{
    MakeBox("B", Vector3f(0, 0, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    RaycastHit2D results[2];
    Physics2DManager& manager = *GetPhysics2DManager();
    EXPECT_EQ(manager.GetRayIntersection(Ray(Vector3f(nan, 0, -10), Vector3f(0, 0, 1)), 100.0f, kAllLayers, results, 2), 0);
    EXPECT_EQ(manager.GetRayIntersection(Ray(Vector3f(0, 0, -10), Vector3f(0, nan, 1)), 100.0f, kAllLayers, results, 2), 0);
    EXPECT_EQ(manager.GetRayIntersection(Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1)), nan, kAllLayers, results, 2), 0);
    // All values here are finite, but a direction of zero length cannot be normalized, so it is
    // treated like the others.
    EXPECT_EQ(manager.GetRayIntersection(Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 0)), 100.0f, kAllLayers, results, 2), 0);
    dynamic_array<RaycastHit2D> hits;
    EXPECT_EQ(manager.Raycast(Vector2f(nan, 0), Vector2f(1, 0), kAllLayers, -1, 1, hits), 0);
    EXPECT_EQ(manager.Raycast(Vector2f(-5, 0), Vector2f(inf, 0), kAllLayers, -1, 1, hits), 0);
    dynamic_array<Collider2D*> colliders;
    EXPECT_EQ(manager.OverlapPoint(Vector2f(0, nan), kAllLayers, -1, 1, colliders), 0);
    // The same ray, finite, hits.
    EXPECT_EQ(manager.GetRayIntersection(Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1)), 100.0f, kAllLayers, results, 2), 1);
}

TEST_F(Physics2DQueryTest, OverlapPointListsContainingCollidersByDepth)
{
    // Made first but placed deeper, so the expected order can only come from sorting by z: -2
    // before 4.
    Collider2D& back = MakeBox("Back", Vector3f(0, 0, 4));
    Collider2D& front = MakeBox("Front", Vector3f(0.3f, 0, -2));
    MakeBox("Aside", Vector3f(3, 0, 0));
    dynamic_array<Collider2D*> colliders;
    // The point lies in both boxes, which cover x from -0.5 to 0.5 and from -0.2 to 0.8. The third
    // starts at 2.5 and is left out.
    ASSERT_EQ(GetPhysics2DManager()->OverlapPoint(Vector2f(0.1f, 0), kAllLayers, -10, 10, colliders), 2);
    EXPECT_EQ(colliders[0], &front);
    EXPECT_EQ(colliders[1], &back);
}
} // namespace physics2dquerytests
