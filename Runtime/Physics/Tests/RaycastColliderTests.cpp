// The raycast collider's segment capsule as the kit receives it.
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/MeshStandIns.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace raycastcollidertests
{
class RaycastColliderTest : public physicstest::PhysicsTest
{
protected:
    // A collider whose fields are set before it joins the game object.
    RaycastCollider& AddRaycast(GameObject& go, float length, bool trigger = false,
                                const Vector3f& center = Vector3f(0.0f, 0.0f, 0.0f))
    {
        // Setting the fields directly, before the attach, means the first shape already has them
        // and no setter runs. Tests that count kit calls therefore see only the creation.
        RaycastCollider* collider = CreateObjectFromCode<RaycastCollider>();
        collider->m_Length = length;
        collider->m_Center = center;
        collider->m_IsTrigger = trigger;
        go.AttachComponent(*collider);
        return *collider;
    }
};

// The height is the length times the absolute y scale, so 2 * |-3| = 6 and 1.5 * 2 = 3, with a
// floor of 1e-5 for a zero length or scale. The radius ignores the scale and depends only on the
// trigger flag: 0.05 for a trigger, 1e-5 otherwise.
TEST_F(RaycastColliderTest, CapsuleHeightAndRadiusFollowLengthScaleAndTrigger)
{
    struct Case
    {
        float length;
        Vector3f scale;
        bool trigger;
        float height, radius;
    };
    const Case cases[] = {
        {2.0f, Vector3f(1.0f, -3.0f, 1.0f), false, 6.0f, 0.00001f},
        {0.0f, Vector3f(1.0f, 1.0f, 1.0f), false, 0.00001f, 0.00001f},
        {1.0f, Vector3f(5.0f, 0.0f, 5.0f), true, 0.00001f, 0.05f},
        {1.5f, Vector3f(1.0f, 2.0f, 1.0f), true, 3.0f, 0.05f},
    };
    for (const Case& c : cases)
    {
        GameObject& go = MakeGameObject("Ray");
        TransformOf(go).SetLocalScale(c.scale);
        RaycastCollider& collider = AddRaycast(go, c.length, c.trigger);
        ASSERT_NE(collider.GetShape(), nullptr);
        const physics3d::ShapeDesc& desc = collider.GetShape()->desc();
        EXPECT_EQ(desc.type, physics3d::ShapeType::Capsule);
        EXPECT_FLOAT_EQ(desc.height, c.height) << c.length;
        EXPECT_FLOAT_EQ(desc.radius, c.radius) << c.length;
        // Only the lowest flag bit is checked, so other bits may be set without failing the test.
        EXPECT_EQ(desc.capsuleFlags & 1u, 1u);
    }
}

// The actor is placed at the segment's lower end: centre y 1 less half the length of 2 gives 0. It
// is turned half a circle about x, so its quaternion is close to (1, 0, 0, 0).
TEST_F(RaycastColliderTest, StaticSegmentSitsAtItsLowerEndUpsideDown)
{
    GameObject& go = MakeGameObject("Ray");
    StartRecording();
    RaycastCollider& collider = AddRaycast(go, 2.0f, false, Vector3f(0.0f, 1.0f, 0.0f));
    ASSERT_NE(collider.GetShape(), nullptr);
    const physics3d::Pose pose = collider.GetShape()->getActor().getGlobalPose();
    EXPECT_NEAR(pose.p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(pose.p.y, 0.0f, 1e-6f);
    EXPECT_NEAR(pose.p.z, 0.0f, 1e-6f);
    // A quaternion and its negative describe the same rotation, so only the size of x is compared.
    EXPECT_NEAR(std::fabs(pose.q.x), 1.0f, 1e-6f);
    EXPECT_NEAR(pose.q.w, 0.0f, 1e-6f);
    const std::vector<std::string> placed = KitCallTexts("Actor.setGlobalOrientationQuat");
    // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
    // recorded.
    ASSERT_FALSE(placed.empty());
    // The tiny w is what the cosine of a quarter circle, half the turn's angle, gives in single
    // precision. The text compare therefore pins the exact float result.
    EXPECT_EQ(placed.back(), "Actor.setGlobalOrientationQuat 1 0 0 -4.37114e-08");

    // Moving the transform re-places the static actor: centre 1 above, half the length below.
    TransformOf(go).SetPosition(Vector3f(3.0f, 5.0f, 0.0f));
    // The new y is 5 + 1 - 1 = 5, so the offset to the lower end is applied again after the move.
    const physics3d::Pose moved = collider.GetShape()->getActor().getGlobalPose();
    EXPECT_NEAR(moved.p.x, 3.0f, 1e-5f);
    EXPECT_NEAR(moved.p.y, 5.0f, 1e-5f);
}

TEST_F(RaycastColliderTest, ScalingYDoublesTheHeightThroughTheScaleBit)
{
    GameObject& go = MakeGameObject("Ray");
    RaycastCollider& collider = AddRaycast(go, 1.0f);
    ASSERT_NE(collider.GetShape(), nullptr);
    // Recording starts after the shape exists, so a height call in the log must come from the
    // scale change. Only the last one is compared.
    StartRecording();
    TransformOf(go).SetLocalScale(Vector3f(1.0f, 2.0f, 1.0f));
    EXPECT_FLOAT_EQ(collider.GetShape()->desc().height, 2.0f);
    const std::vector<std::string> heights = KitCallTexts("Shape.setHeight");
    ASSERT_FALSE(heights.empty());
    EXPECT_EQ(heights.back(), "Shape.setHeight 2");

    // The setter applies the current y scale as well: 3 * 2 = 6.
    collider.SetLength(3.0f);
    EXPECT_FLOAT_EQ(collider.GetShape()->desc().height, 6.0f);
}

// On a body the segment is a local pose, so y is 1 - 1 = 0 although the body stands at y = 4.
// Recording begins after the body is added, which ties the missing mass update to the collider
// alone.
TEST_F(RaycastColliderTest, OnABodyTheSegmentIsPosedInTheBodyAndLeavesItsMassAlone)
{
    GameObject& go = MakeGameObject("Car", Vector3f(0.0f, 4.0f, 0.0f));
    Rigidbody& body = AddComponent<Rigidbody>(go);
    StartRecording();
    RaycastCollider& collider = AddRaycast(go, 2.0f, false, Vector3f(0.0f, 1.0f, 0.0f));
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetAttachedRigidbody(), &body);
    const physics3d::Pose local = collider.GetShape()->getLocalPose();
    EXPECT_NEAR(local.p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(local.q.x), 1.0f, 1e-5f);
    EXPECT_TRUE(KitCalls("Actor.updateMassFromShapes").empty());

    // A pose that is not finite is refused and the old local pose stays.
    LogCapture log;
    // The infinite centre would give an infinite local pose. The message must appear, and the
    // shape must still report its former y of 0.
    collider.SetCenter(Vector3f(std::numeric_limits<float>::infinity(), 0.0f, 0.0f));
    EXPECT_TRUE(log.Contains("Invalid parameter because it was infinity or nan."));
    EXPECT_NEAR(collider.GetShape()->getLocalPose().p.y, 0.0f, 1e-5f);
}

// The length becomes the y extent of the bounds, 0.5, and the centre becomes the centre of the
// bounds. The live shape's height has to follow.
TEST_F(RaycastColliderTest, ContextualResetFitsTheMeshBounds)
{
    meshstandins::ScopedMeshStandIns meshes;
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    m_Objects.push_back(mesh->GetInstanceID());
    mesh->SetBounds(AABB(Vector3f(0.0f, 0.5f, 0.0f), Vector3f(1.0f, 0.5f, 1.0f)));
    GameObject& go = MakeGameObject("Fitted");
    AddComponent<MeshFilter>(go).SetSharedMesh(mesh);
    RaycastCollider& collider = AddRaycast(go, 1.0f);
    collider.ContextualReset();
    EXPECT_FLOAT_EQ(collider.GetLength(), 0.5f);
    EXPECT_EQ(collider.GetCenter(), Vector3f(0.0f, 0.5f, 0.0f));
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_FLOAT_EQ(collider.GetShape()->desc().height, 0.5f);

    // Without a mesh the reset falls back to length 1 and a zero centre. The collider starts with
    // other values, so a reset that did nothing would fail.
    GameObject& bare = MakeGameObject("Bare");
    RaycastCollider& plain = AddRaycast(bare, 4.0f, false, Vector3f(1.0f, 1.0f, 1.0f));
    plain.ContextualReset();
    EXPECT_FLOAT_EQ(plain.GetLength(), 1.0f);
    EXPECT_EQ(plain.GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));
}

// The comparison covers names, types and order, so adding, renaming or moving a serialized field
// breaks it. The last number is the 2048 flag bit, which m_Enabled alone lacks.
TEST_F(RaycastColliderTest, TheSegmentFieldsFollowTheColliderFields)
{
    RaycastCollider& component = MakeObject<RaycastCollider>();
    const std::vector<std::string> expected = {
        "m_Material PPtr<PhysicMaterial> 2048", "m_IsTrigger bool 2048", "m_Enabled bool 0",
        "m_Center Vector3f 2048", "m_Length float 2048"
    };
    EXPECT_EQ(physicstest::FieldRows(component), expected);
}
} // namespace raycastcollidertests
