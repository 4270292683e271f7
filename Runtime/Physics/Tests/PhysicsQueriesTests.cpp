// Ray casts against the physics scene: the closest hit, all hits, the
// raycast interface's single cast and its batched segment cast.
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace physicsqueriestests
{
// Passed as the maximum distance where the ray's length should not decide the result; the distance
// cases below also try the largest finite float.
const float kInfinity = std::numeric_limits<float>::infinity();

// Returns "-" for a null collider and for one without a game object, so a test can compare a miss
// as a plain string without dereferencing anything.
std::string NameOf(const Collider* collider)
{
    return collider != nullptr && collider->GetGameObjectOrNull() != nullptr
               ? std::string(collider->GetGameObjectOrNull()->GetName())
               : std::string("-");
}

SegmentRecord Segment(const Vector3f& start, const Vector3f& end)
{
    // Every member is set here, so segments built by this helper differ only in their end points.
    SegmentRecord segment;
    segment.userData = 0.0f;
    segment.start = start;
    segment.end = end;
    return segment;
}

// The boxes sit on the x axis and the rays run along it, so expected distances can be worked out
// from x alone. A unit box made at x spans x - 0.5 to x + 0.5.
class PhysicsQueriesTest : public physicstest::PhysicsTest
{
protected:
    // A static unit box (or a trigger) at x on layer.
    BoxCollider& MakeBox(const char* name, float x, int layer = 0, bool trigger = false)
    {
        // The layer is given when the object is made, before the collider is added, so the
        // collider starts out on its final layer.
        GameObject& go = MakeGameObject(name, Vector3f(x, 0.0f, 0.0f), Quaternionf::identity(), nullptr, layer);
        BoxCollider& box = AddComponent<BoxCollider>(go);
        if (trigger)
            box.SetIsTrigger(true);
        return box;
    }
    // The scene pointer is dereferenced without a check, so use this only while the physics scene
    // exists.
    physics3d::Scene& Scene() { return *GetPhysicsScene(); }
    // From the default start a box at x is met after x + 99.5: 99.5 for a box at 0 and 109.5 for
    // one at 10.
    static Ray AlongX(float fromX = -100.0f) { return Ray(Vector3f(fromX, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)); }
};

TEST_F(PhysicsQueriesTest, ClosestHitIsTheNearestBoxExactly)
{
    // The farthest box is made first and the nearest last, so a cast that merely returned the
    // first collider created would give B9 and fail.
    for (int i = 9; i >= 0; --i)
    {
        static const char* names[] = {"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9"};
        MakeBox(names[i], 5.0f * i);
    }
    struct Case
    {
        float maxDistance;
        bool hit;
    };
    // The near face of B0 is at x = -0.5: 99.5 from the origin.
    const Case cases[] = {{kInfinity, true}, {std::numeric_limits<float>::max(), true}, {99.6f, true}, {99.4f, false}};
    for (const Case& c : cases)
    {
        RaycastHit hit;
        // A negative distance cannot come from a real hit, so finding it again after a miss shows
        // that the cast did not write to the result.
        hit.distance = -1.0f;
        // A mask of -1 has every bit set and so lets all layers through.
        EXPECT_EQ(c.hit, RaycastClosest(Scene(), AlongX(), c.maxDistance, -1, true, &hit)) << c.maxDistance;
        if (!c.hit)
        {
            EXPECT_EQ(-1.0f, hit.distance);  // untouched
            continue;
        }
        EXPECT_EQ("B0", NameOf(hit.collider));
        EXPECT_NEAR(99.5f, hit.distance, 1e-3f);
        EXPECT_NEAR(-0.5f, hit.point.x, 1e-4f);
        // The normal points out of the face that was hit, back towards the ray's start, hence -1
        // along x.
        EXPECT_NEAR(-1.0f, hit.normal.x, 1e-5f);
    }
}

TEST_F(PhysicsQueriesTest, LayerMasksPickTheColliders)
{
    MakeBox("Near", 0.0f, 3);
    MakeBox("Far", 10.0f, 5);
    struct Case
    {
        int mask;
        const char* expected;
    };
    // Near is on layer 3 and Far on layer 5. Masking out layer 3 leaves Far as the closest hit,
    // and layer 4 alone matches neither box.
    const Case cases[] = {{-1, "Near"}, {1 << 5, "Far"}, {~(1 << 3), "Far"}, {1 << 4, "-"}};
    for (const Case& c : cases)
    {
        // The result must be fresh for each case: a miss would otherwise still show the collider
        // of the case before. The return value is not needed, as "-" stands for the miss.
        RaycastHit hit;
        RaycastClosest(Scene(), AlongX(), kInfinity, c.mask, true, &hit);
        EXPECT_EQ(c.expected, NameOf(hit.collider)) << c.mask;
    }
}

TEST_F(PhysicsQueriesTest, WithoutTriggerHitsARayPassesATriggerToTheColliderBehind)
{
    // The manager's setting agrees with the false passed to both casts below, so the expected
    // result holds whichever of them a cast consults.
    GetPhysicsManager().m_RaycastsHitTriggers = false;
    MakeBox("Trigger", 0.0f, 0, true);
    MakeBox("Wall", 10.0f);
    RaycastHit hit;
    ASSERT_TRUE(RaycastClosest(Scene(), AlongX(), kInfinity, -1, false, &hit));
    EXPECT_EQ("Wall", NameOf(hit.collider));

    std::vector<RaycastHit> all;
    RaycastAllHits(Scene(), AlongX(), kInfinity, -1, false, all);
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ("Wall", NameOf(all[0].collider));
}

TEST_F(PhysicsQueriesTest, AllHitsListEveryColliderAndRefillTheList)
{
    MakeBox("A", 0.0f);
    MakeBox("B", 10.0f);
    MakeBox("C", 20.0f, 7);
    std::vector<RaycastHit> hits;
    RaycastAllHits(Scene(), AlongX(), kInfinity, -1, true, hits);
    std::vector<std::string> names;
    for (const RaycastHit& hit : hits)
        names.push_back(NameOf(hit.collider));
    // The names are sorted because this test does not depend on the order in which the hits are
    // listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), names);

    // The list still holds three hits here. A range of 105 reaches A at 99.5 but not B at 109.5,
    // and the mask drops C's layer 7, so a size of one also proves that old entries were removed.
    RaycastAllHits(Scene(), AlongX(), 105.0f, ~(1 << 7), true, hits);
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ("A", NameOf(hits[0].collider));
}

// The manager's casts: the shared all-hits list is refilled by every call.
TEST_F(PhysicsQueriesTest, ManagerCastsShareOneAllHitsList)
{
    MakeBox("A", 0.0f);
    MakeBox("B", 10.0f);
    RaycastHit hit;
    ASSERT_TRUE(RaycastClosest(AlongX(), kInfinity, &hit, -1));
    EXPECT_EQ("A", NameOf(hit.collider));
    const std::vector<RaycastHit>& first = RaycastAll(AlongX(), kInfinity, -1);
    EXPECT_EQ(2u, first.size());
    const std::vector<RaycastHit>& second = RaycastAll(AlongX(), 105.0f, -1);
    // Both references name the same list, so the second cast replaces what the first one returned.
    // A caller that needs the earlier hits must copy them before casting again.
    EXPECT_EQ(&first, &second);
    ASSERT_EQ(1u, first.size());
    EXPECT_EQ("A", NameOf(first[0].collider));
    EXPECT_EQ(nullptr, RaycastHitsToScriptArray(first));  // no bindings in these tests
}

TEST_F(PhysicsQueriesTest, InterfaceCastReportsColliderAndBodyIdentifiers)
{
    ASSERT_NE(nullptr, GetRaycastInterface());
    BoxCollider& wall = MakeBox("Wall", 0.0f);
    IRaycastHit hit;
    ASSERT_TRUE(GetRaycastInterface()->Raycast(AlongX(), kInfinity, -1, hit));
    // Without a rigid body the collider's identifier twice.
    EXPECT_EQ(wall.GetInstanceID(), hit.colliderInstanceID);
    EXPECT_EQ(wall.GetInstanceID(), hit.bodyInstanceID);
    EXPECT_NEAR(-0.5f, hit.point.x, 1e-4f);
    // A length of 10 ends at x = -90, well short of the wall.
    EXPECT_FALSE(GetRaycastInterface()->Raycast(AlongX(), 10.0f, -1, hit));

    // The body is at y = 10, away from the wall, and the ray below is raised to the same height so
    // that it can meet only this box.
    GameObject& bodyObject = MakeGameObject("Body", Vector3f(0.0f, 10.0f, 0.0f));
    BoxCollider& box = AddComponent<BoxCollider>(bodyObject);
    // The body is added after the collider, so the expected identifiers also require the existing
    // collider to be tied to the new body.
    Rigidbody& body = AddComponent<Rigidbody>(bodyObject);
    ASSERT_TRUE(GetRaycastInterface()->Raycast(Ray(Vector3f(-100.0f, 10.0f, 0.0f), Vector3f(1, 0, 0)), kInfinity, -1, hit));
    EXPECT_EQ(box.GetInstanceID(), hit.colliderInstanceID);
    EXPECT_EQ(body.GetInstanceID(), hit.bodyInstanceID);
}

TEST_F(PhysicsQueriesTest, BatchedCastWritesNearestHitsCompactedAndSkipsTriggers)
{
    MakeBox("Trigger", 0.0f, 0, true);
    BoxCollider& near = MakeBox("Near", 4.0f);
    BoxCollider& far = MakeBox("Far", 8.0f);
    dynamic_array<SegmentRecord> segments;
    segments.push_back(Segment(Vector3f(-3.0f, 0.0f, 0.0f), Vector3f(12.0f, 0.0f, 0.0f)));   // Near, not the trigger
    segments.push_back(Segment(Vector3f(-3.0f, 5.0f, 0.0f), Vector3f(12.0f, 5.0f, 0.0f)));   // above all
    segments.push_back(Segment(Vector3f(12.0f, 0.0f, 0.0f), Vector3f(-3.0f, 0.0f, 0.0f)));   // Far, from its side
    // The point x = 6 lies in the gap between Near, which ends at 4.5, and Far, which starts at
    // 7.5.
    segments.push_back(Segment(Vector3f(6.0f, 0.0f, 0.0f), Vector3f(6.0f, 0.0f, 0.0f)));     // no length
    // One slot per segment is enough, since a segment yields at most its nearest hit.
    std::vector<RaycastSegmentHit> out(segments.size());
    const int written = GetRaycastInterface()->BatchedRaycast(segments, out.data(), -1, false);
    ASSERT_EQ(2, written);
    EXPECT_EQ(0, out[0].segmentIndex);
    EXPECT_EQ(near.GetInstanceID(), out[0].hit.colliderInstanceID);
    EXPECT_NEAR(3.5f, out[0].hit.point.x, 1e-4f);
    // Segment 1 missed, so segment 2's hit moves up into slot 1. Results must be matched to their
    // segments through segmentIndex, not by position.
    EXPECT_EQ(2, out[1].segmentIndex);
    EXPECT_EQ(far.GetInstanceID(), out[1].hit.colliderInstanceID);
    EXPECT_NEAR(8.5f, out[1].hit.point.x, 1e-4f);
}

TEST_F(PhysicsQueriesTest, BatchedCastEdgeCases)
{
    MakeBox("Wall", 0.0f, 2);
    struct Case
    {
        std::vector<SegmentRecord> segments;
        int layerMask;
        bool staticOnly;
        int hits;
    };
    const SegmentRecord through = Segment(Vector3f(-3.0f, 0.0f, 0.0f), Vector3f(3.0f, 0.0f, 0.0f));
    // Neither an empty batch nor segments of zero or 1e-7 length give a hit; both short ones also
    // lie outside the wall, which spans -0.5 to 0.5. The last mask clears only layer 2, the wall's
    // own.
    const Case cases[] = {
        {{}, -1, false, 0},
        {{Segment(Vector3f(0.7f, 0, 0), Vector3f(0.7f, 0, 0)), Segment(Vector3f(-1, 0, 0), Vector3f(-1, 0, 1e-7f))}, -1, false, 0},
        {{through}, -1, false, 1},
        {{through}, -1, true, 1},       // the wall is static
        {{through}, ~(1 << 2), false, 0},
    };
    for (const Case& c : cases)
    {
        dynamic_array<SegmentRecord> segments;
        for (const SegmentRecord& s : c.segments)
            segments.push_back(s);
        // The extra element keeps the output buffer non-empty even for the batch without segments.
        std::vector<RaycastSegmentHit> out(segments.size() + 1);
        EXPECT_EQ(c.hits, GetRaycastInterface()->BatchedRaycast(segments, out.data(), c.layerMask, c.staticOnly))
            << c.segments.size() << " " << c.layerMask;
    }
}
} // namespace physicsqueriestests
