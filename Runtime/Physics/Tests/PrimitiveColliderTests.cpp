/*
 * Drives the box, capsule and sphere colliders through the physics fixture and compares what they
 * hand to the kit with values worked out by hand. A case usually sets a collider's fields,
 * attaches it to a game object so that its shape is created, and then reads the shape's
 * descriptor, its pose or the recorded kit calls. Others change a live collider through its
 * setters or its transform's scale and check that the same shape follows. The remaining cases
 * cover continuous-collision skeletons, illegal input, contextual reset, a short simulation and
 * the link from collider to material.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"

namespace primitivecollidertests
{
// Compares each component on its own with a strict limit. A NaN in either vector makes its
// comparison false, so a broken result fails the test instead of slipping through.
bool Near(const Vector3f& a, const Vector3f& b, float epsilon = 1e-4f)
{
    return std::fabs(a.x - b.x) < epsilon && std::fabs(a.y - b.y) < epsilon && std::fabs(a.z - b.z) < epsilon;
}
Vector3f FromKit(const physics3d::Vec3& v) { return Vector3f(v.x, v.y, v.z); }

// The NaN test looks for this text inside each log entry, so it has to match the engine's message
// word for word, while anything around it is ignored.
const char* const kIllegal =
    "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";

class PrimitiveColliderTest : public physicstest::PhysicsTest
{
protected:
    // The scale is set before the caller attaches a collider, so the shape is created with it.
    // ShapesFollowScaleChanges covers the other order, where an existing shape has to be updated.
    GameObject& Scaled(const Vector3f& scale, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject& go = MakeGameObject("Scaled", position);
        TransformOf(go).SetLocalScale(scale);
        return go;
    }
};

// Each extent is half the size times the scale, with the sign dropped. In the first row 2 * 1 / 2
// = 1, 4 * |-1| / 2 = 2 and 6 * 0.5 / 2 = 1.5. The third row has the minus sign in the size
// instead, and the extent still comes out positive.
TEST_F(PrimitiveColliderTest, BoxExtentsBakeTheAbsoluteLossyScale)
{
    struct Case
    {
        Vector3f size, scale, extents;
    } cases[] = {
        {Vector3f(2, 4, 6), Vector3f(1, -1, 0.5f), Vector3f(1, 2, 1.5f)},
        {Vector3f(1, 1, 1), Vector3f(2, 2, 2), Vector3f(1, 1, 1)},
        {Vector3f(-2, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 0.5f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        GameObject& go = Scaled(c.scale);
        BoxCollider* box = CreateObjectFromCode<BoxCollider>();
        box->m_Size = c.size;
        go.AttachComponent(*box);
        EXPECT_TRUE(Near(box->GetGlobalExtents(), c.extents));
        // The fatal form of the check leaves the test here when no shape was created, because the
        // next line dereferences it.
        ASSERT_NE(box->GetShape(), nullptr);
        EXPECT_TRUE(Near(FromKit(box->GetShape()->desc().dimensions), c.extents));
        DestroyObjectChecked(box);
    }
}

// The kit's height is the cylinder between the two hemispheres, so it is the scaled height less
// twice the scaled radius. The radius grows with the larger of the x and z scales, and the height
// with y. In the third row the radius is 0.5 * 3 = 1.5 and the height 5 * 1 - 2 * 1.5 = 2. Both
// values are held at 1e-5 or above: the fifth row gives 2 * 1 - 2 * 1 = 0 and ends at that floor.
TEST_F(PrimitiveColliderTest, CapsuleRadiusAndHeightForTheKit)
{
    struct Case
    {
        float radius, height;
        int direction;
        Vector3f scale;
        float kitRadius, kitHeight;
    } cases[] = {
        {0.5f, 1.0f, 1, Vector3f(1, 1, 1), 0.5f, 1e-5f},   // the cylinder vanishes
        {0.5f, 3.0f, 1, Vector3f(1, 1, 1), 0.5f, 2.0f},
        {0.5f, 5.0f, 0, Vector3f(3, 1, 1), 1.5f, 2.0f},     // y scales the height whatever the axis
        {0.5f, 2.0f, 1, Vector3f(1, 2, 1), 0.5f, 3.0f},
        {0.5f, 2.0f, 2, Vector3f(1, 1, -2), 1.0f, 1e-5f},
        {0.5f, 1.0f, 1, Vector3f(0, 0, 0), 1e-5f, 1e-5f},  // zero scale
    };
    for (const Case& c : cases)
    {
        GameObject& go = Scaled(c.scale);
        CapsuleCollider* capsule = CreateObjectFromCode<CapsuleCollider>();
        capsule->m_Radius = c.radius;
        capsule->m_Height = c.height;
        capsule->m_Direction = c.direction;
        go.AttachComponent(*capsule);
        // Both are left unset because the call fills them as output parameters.
        float radius, height;
        capsule->GetGlobalRadiusAndHeight(radius, height);
        EXPECT_FLOAT_EQ(radius, c.kitRadius) << c.radius << " " << c.height;
        EXPECT_FLOAT_EQ(height, c.kitHeight) << c.radius << " " << c.height;
        ASSERT_NE(capsule->GetShape(), nullptr);
        // The descriptor has to agree with the getter, which shows that the shape was created from
        // the same computed pair and not from the raw fields.
        EXPECT_FLOAT_EQ(capsule->GetShape()->desc().radius, c.kitRadius);
        EXPECT_FLOAT_EQ(capsule->GetShape()->desc().height, c.kitHeight);
        DestroyObjectChecked(capsule);
    }
}

// The radius is multiplied by the largest absolute scale axis, its sign is dropped, and the result
// is held at 1e-5 or above. For example 0.5 with scale (1, 3, 2) gives 1.5, and 0.5 with scale
// (-4, 1, 1) gives 2. A zero radius and a zero scale both end at the floor.
TEST_F(PrimitiveColliderTest, SphereRadiusTakesTheLargestScaleAxis)
{
    struct Case
    {
        float radius;
        Vector3f scale;
        float kitRadius;
    } cases[] = {
        {0.0f, Vector3f(1, 1, 1), 1e-5f},   {-2.0f, Vector3f(1, 1, 1), 2.0f}, {0.5f, Vector3f(1, 3, 2), 1.5f},
        {0.5f, Vector3f(-4, 1, 1), 2.0f},   {0.5f, Vector3f(0, 0, 0), 1e-5f},
    };
    for (const Case& c : cases)
    {
        GameObject& go = Scaled(c.scale);
        SphereCollider* sphere = CreateObjectFromCode<SphereCollider>();
        sphere->m_Radius = c.radius;
        go.AttachComponent(*sphere);
        EXPECT_FLOAT_EQ(sphere->GetScaledRadius(), c.kitRadius) << c.radius;
        ASSERT_NE(sphere->GetShape(), nullptr);
        EXPECT_FLOAT_EQ(sphere->GetShape()->desc().radius, c.kitRadius);
        DestroyObjectChecked(sphere);
    }
}

// The colliders join at unit scale with their default fields, so the expected values can only come
// from the later scale change. The capsule's radius becomes 0.5 * 2 = 1 and its cylinder 1 * 4 - 2
// * 1 = 2, while the sphere takes the y axis, 0.5 * 4 = 2.
TEST_F(PrimitiveColliderTest, ShapesFollowScaleChanges)
{
    GameObject& go = MakeGameObject("Scaled");
    BoxCollider& box = AddComponent<BoxCollider>(go);
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(go);
    SphereCollider& sphere = AddComponent<SphereCollider>(go);
    TransformOf(go).SetLocalScale(Vector3f(2.0f, 4.0f, 1.0f));
    EXPECT_TRUE(Near(FromKit(box.GetShape()->desc().dimensions), Vector3f(1.0f, 2.0f, 0.5f)));
    EXPECT_FLOAT_EQ(capsule.GetShape()->desc().radius, 1.0f);
    EXPECT_FLOAT_EQ(capsule.GetShape()->desc().height, 2.0f);
    EXPECT_FLOAT_EQ(sphere.GetShape()->desc().radius, 2.0f);
}

// The cylinder height depends on the radius, yet SetRadius passes on only the radius. Height 3
// with radius 0.5 starts at 3 - 2 * 0.5 = 2 and stays 2 at radius 1, where the full formula would
// give 3 - 2 * 1 = 1.
TEST_F(PrimitiveColliderTest, ACapsuleRadiusChangeLeavesTheKitHeightUntilTheNextScaleChange)
{
    GameObject& go = MakeGameObject("Capsule");
    CapsuleCollider* capsule = CreateObjectFromCode<CapsuleCollider>();
    capsule->m_Height = 3.0f;
    go.AttachComponent(*capsule);
    ASSERT_FLOAT_EQ(capsule->GetShape()->desc().height, 2.0f);
    capsule->SetRadius(1.0f);
    EXPECT_FLOAT_EQ(capsule->GetShape()->desc().radius, 1.0f);
    EXPECT_FLOAT_EQ(capsule->GetShape()->desc().height, 2.0f);
    // With height 4 and radius 1 the formula gives 4 - 2 * 1 = 2, so the expected number is the
    // same as before the call.
    capsule->SetHeight(4.0f);
    EXPECT_FLOAT_EQ(capsule->GetShape()->desc().height, 2.0f);
    EXPECT_FLOAT_EQ(capsule->GetShape()->desc().radius, 1.0f);
    // This is the scale the object already has, so the test calls ScaleChanged itself instead of
    // relying on the transform to report a change.
    TransformOf(go).SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    capsule->ScaleChanged();
    EXPECT_FLOAT_EQ(capsule->GetShape()->desc().height, 2.0f);
    DestroyObjectChecked(capsule);
}

// All three colliders hang on one body, and each setter must move only its own shape and trigger
// one mass update, since moving a shape shifts the body's mass distribution.
TEST_F(PrimitiveColliderTest, ACentreChangeOnABodyMovesTheShapeAndRecomputesTheMass)
{
    const Vector3f center(0.0f, 1.0f, 0.0f);
    GameObject& go = MakeGameObject("Body", Vector3f(2.0f, 0.0f, 0.0f));
    Rigidbody& body = AddComponent<Rigidbody>(go);
    BoxCollider& box = AddComponent<BoxCollider>(go);
    SphereCollider& sphere = AddComponent<SphereCollider>(go);
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(go);
    // SetCenter is called on the concrete type, so each row pairs a collider with a small function
    // that casts back to it. The lambdas capture nothing, which is what lets them convert to plain
    // function pointers.
    std::vector<std::pair<Collider*, void (*)(Collider&, const Vector3f&)>> cases = {
        {&box, [](Collider& c, const Vector3f& v) { static_cast<BoxCollider&>(c).SetCenter(v); }},
        {&sphere, [](Collider& c, const Vector3f& v) { static_cast<SphereCollider&>(c).SetCenter(v); }},
        {&capsule, [](Collider& c, const Vector3f& v) { static_cast<CapsuleCollider&>(c).SetCenter(v); }},
    };
    for (auto& [collider, setCenter] : cases)
    {
        // Recording restarts for each collider and empties the log, so the counts of one below
        // belong to this setter alone.
        StartRecording();
        setCenter(*collider, center);
        EXPECT_EQ(collider->GetAttachedRigidbody(), &body);
        // The local pose is relative to the actor, so it equals the centre even though the body
        // stands at x = 2.
        EXPECT_TRUE(Near(FromKit(collider->GetShape()->getLocalPose().p), center)) << collider->GetClassName();
        EXPECT_EQ(KitCalls("Shape.setLocalPose").size(), 1u) << collider->GetClassName();
        EXPECT_EQ(KitCallTexts("Actor.updateMassFromShapes"),
                  (std::vector<std::string>{"Actor.updateMassFromShapes 0 1"}))
            << collider->GetClassName();
    }
    // On a static actor the centre moves the actor's shape in the world.
    GameObject& still = MakeGameObject("Static", Vector3f(0.0f, 0.0f, 5.0f));
    // Without a body the world position is the sum of the object's position and the centre: (0, 0,
    // 5) + (0, 1, 0) = (0, 1, 5).
    SphereCollider& lone = AddComponent<SphereCollider>(still);
    lone.SetCenter(center);
    EXPECT_TRUE(Near(FromKit(lone.GetShape()->getGlobalPose().p), Vector3f(0.0f, 1.0f, 5.0f)));
}

// 0.5 is already the default radius, so the test fails if the setter returns early on an equal
// value. Both the shape call and the mass update have to appear in the log.
TEST_F(PrimitiveColliderTest, SettingTheSameSphereRadiusStillRefreshesShapeAndMass)
{
    GameObject& go = MakeGameObject("Body");
    AddComponent<Rigidbody>(go);
    SphereCollider& sphere = AddComponent<SphereCollider>(go);
    StartRecording();
    sphere.SetRadius(0.5f);
    EXPECT_EQ(KitCallTexts("Shape.setRadius"), (std::vector<std::string>{"Shape.setRadius 0.5"}));
    EXPECT_EQ(KitCalls("Actor.updateMassFromShapes").size(), 1u);
}

// Height 3 is the full length with the caps, so the extent along the axis is 1.5: half the
// cylinder of 2 plus the radius of 0.5. The other two axes hold the radius alone, and the
// direction picks which axis is the long one.
TEST_F(PrimitiveColliderTest, CapsuleBoundsHoldBothHemispheres)
{
    struct Case
    {
        int direction;
        Vector3f extents;
    } cases[] = {{1, Vector3f(0.5f, 1.5f, 0.5f)}, {0, Vector3f(1.5f, 0.5f, 0.5f)}, {2, Vector3f(0.5f, 0.5f, 1.5f)}};
    for (const Case& c : cases)
    {
        GameObject& go = MakeGameObject("Capsule", Vector3f(1.0f, 2.0f, 3.0f));
        CapsuleCollider* capsule = CreateObjectFromCode<CapsuleCollider>();
        capsule->m_Height = 3.0f;
        capsule->m_Direction = c.direction;
        go.AttachComponent(*capsule);
        Vector3f center, extents;
        capsule->GetBounds(center, extents);
        EXPECT_TRUE(Near(center, Vector3f(1.0f, 2.0f, 3.0f))) << c.direction;
        EXPECT_TRUE(Near(extents, c.extents)) << c.direction;
        DestroyObjectChecked(capsule);
    }
    GameObject& go = MakeGameObject("Sphere", Vector3f(1.0f, 0.0f, 0.0f));
    TransformOf(go).SetLocalScale(Vector3f(1.0f, 3.0f, 1.0f));
    SphereCollider& sphere = AddComponent<SphereCollider>(go);
    // The centre is scaled with the object, so y becomes 1 * 3 = 3, and the position adds 1 on x.
    // The radius follows the largest axis, 0.5 * 3 = 1.5, equally in all directions.
    sphere.SetCenter(Vector3f(0.0f, 1.0f, 0.0f));
    Vector3f center, extents;
    sphere.GetBounds(center, extents);
    EXPECT_TRUE(Near(center, Vector3f(1.0f, 3.0f, 0.0f)));
    EXPECT_TRUE(Near(extents, Vector3f(1.5f, 1.5f, 1.5f)));
}

// The kit's capsule lies along y, so another direction is reached by turning the actor. Direction
// 0 needs a quarter turn about z, which gives z = w = sin 45 degrees = 0.7071.
TEST_F(PrimitiveColliderTest, ACapsuleOnItsOwnActorTurnsOntoItsAxis)
{
    GameObject& go = MakeGameObject("Capsule");
    CapsuleCollider* capsule = CreateObjectFromCode<CapsuleCollider>();
    capsule->m_Direction = 0;
    capsule->m_Center = Vector3f(0.0f, 0.0f, 1.0f);
    go.AttachComponent(*capsule);
    const physics3d::Pose pose = capsule->GetShape()->getGlobalPose();
    EXPECT_TRUE(Near(FromKit(pose.p), Vector3f(0.0f, 0.0f, 1.0f)));
    EXPECT_NEAR(pose.q.z, 0.70710677f, 1e-5f);
    EXPECT_NEAR(pose.q.w, 0.70710677f, 1e-5f);
    StartRecording();
    // Direction 2 is a quarter turn about x instead. The logged values are in the order x, y, z,
    // w, printed by %g with six significant digits.
    capsule->SetDirection(2);
    EXPECT_EQ(KitCallTexts("Actor.setGlobalOrientationQuat"),
              (std::vector<std::string>{"Actor.setGlobalOrientationQuat 0.707107 0 0 0.707107"}));
    DestroyObjectChecked(capsule);
}

// A skeleton is a smaller closed mesh inside the shape. The box's half extents (1, 2, 3) are
// halved again to (0.5, 1, 1.5), and the sphere's radius 1 becomes 0.5. The capsule halves only
// its radius and keeps its cylinder of 2, so its tip lies at 2 / 2 + 0.25 = 1.25.
TEST_F(PrimitiveColliderTest, SkeletonsAreTheShapesAtHalfSize)
{
    GameObject& go = MakeGameObject("Body");
    Rigidbody* body = CreateObjectFromCode<Rigidbody>();
    // The mode is set before the body and the colliders join, so it is already in place when the
    // shapes are created.
    body->m_CollisionDetection = Rigidbody::kContinuous;
    go.AttachComponent(*body);
    BoxCollider* box = CreateObjectFromCode<BoxCollider>();
    box->m_Size = Vector3f(2.0f, 4.0f, 6.0f);
    go.AttachComponent(*box);
    CapsuleCollider* capsule = CreateObjectFromCode<CapsuleCollider>();
    capsule->m_Height = 3.0f;
    go.AttachComponent(*capsule);
    SphereCollider* sphere = CreateObjectFromCode<SphereCollider>();
    sphere->m_Radius = 1.0f;
    go.AttachComponent(*sphere);

    struct Case
    {
        Collider* collider;
        size_t points, triangles;
        Vector3f first, last;
        std::vector<uint32_t> firstTriangles;
    } cases[] = {
        {box, 8, 12, Vector3f(0.5f, -1.0f, -1.5f), Vector3f(-0.5f, 1.0f, 1.5f), {0, 1, 3, 0, 3, 2}},
        {capsule, 10, 16, Vector3f(0.0f, -1.25f, 0.0f), Vector3f(0.0f, 1.25f, 0.0f), {0, 1, 2, 0, 2, 3}},
        {sphere, 6, 8, Vector3f(0.0f, -0.5f, 0.0f), Vector3f(0.0f, 0.5f, 0.0f), {0, 1, 2, 0, 2, 3}},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.collider->GetShape(), nullptr);
        const physics3d::CCDSkeleton* skeleton = c.collider->GetShape()->getCCDSkeleton();
        ASSERT_NE(skeleton, nullptr) << c.collider->GetClassName();
        ASSERT_EQ(skeleton->points().size(), c.points);
        // The triangle list is flat with three indices per triangle, so the box's 12 triangles
        // take 36 entries.
        EXPECT_EQ(skeleton->triangles().size(), c.triangles * 3);
        EXPECT_TRUE(Near(FromKit(skeleton->points().front()), c.first)) << c.collider->GetClassName();
        EXPECT_TRUE(Near(FromKit(skeleton->points().back()), c.last)) << c.collider->GetClassName();
        EXPECT_EQ(std::vector<uint32_t>(skeleton->triangles().begin(), skeleton->triangles().begin() + 6),
                  c.firstTriangles);
    }
    // A size change swaps the skeleton; the old one is released.
    const size_t skeletons = GetPhysicsSDK()->getNbCCDSkeletons();
    // An equal count shows that one skeleton was added and one removed. The new half extent is 4 /
    // 2 = 2, halved again to 1.
    box->SetSize(Vector3f(4.0f, 4.0f, 4.0f));
    EXPECT_EQ(GetPhysicsSDK()->getNbCCDSkeletons(), skeletons);
    EXPECT_TRUE(Near(FromKit(box->GetShape()->getCCDSkeleton()->points().front()), Vector3f(1.0f, -1.0f, -1.0f)));
    DestroyObjectChecked(box);
    DestroyObjectChecked(capsule);
    DestroyObjectChecked(sphere);
    DestroyObjectChecked(body);
    // Destroying the colliders must release their skeletons too, so a leaked one shows up here as
    // a count above zero.
    EXPECT_EQ(GetPhysicsSDK()->getNbCCDSkeletons(), 0u);
}

// A NaN in a size or radius has to stop shape creation and be reported once per collider. The
// capture starts before the first attach, because that is when the shapes are attempted and the
// messages appear.
TEST_F(PrimitiveColliderTest, NotANumberMakesTheDescriptorIllegal)
{
    LogCapture log;
    GameObject& go = MakeGameObject("Illegal");
    BoxCollider* box = CreateObjectFromCode<BoxCollider>();
    box->m_Size = Vector3f(NAN, 1.0f, 1.0f);
    go.AttachComponent(*box);
    CapsuleCollider* capsule = CreateObjectFromCode<CapsuleCollider>();
    capsule->m_Radius = NAN;
    go.AttachComponent(*capsule);
    SphereCollider* sphere = CreateObjectFromCode<SphereCollider>();
    sphere->m_Radius = NAN;
    go.AttachComponent(*sphere);
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(capsule->GetShape(), nullptr);
    EXPECT_EQ(sphere->GetShape(), nullptr);
    int reports = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        reports += entry.message.find(kIllegal) != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 3);
    // Reset brings the defaults back; a re-creation then succeeds.
    box->Reset();
    box->OnForceRecreate();
    EXPECT_NE(box->GetShape(), nullptr);
}

// The renderer or mesh bounds a contextual reset fits to.
bool StandInBounds(GameObject&, AABB& bounds)
{
    // The second vector holds half sizes, so these bounds are 2 by 4 by 6 around (0, 1, 0). Three
    // different extents make it visible which axis each collider picks.
    bounds = AABB(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 2.0f, 3.0f));
    return true;
}

// With bounds the box takes the full size, twice the extents. The capsule stands along y with
// height 2 * 2 = 4 and the larger of the x and z extents, 3, as its radius. The sphere takes the
// largest extent, also 3.
TEST_F(PrimitiveColliderTest, ContextualResetFitsTheRendererBoundsElseTheDefaults)
{
    GameObject& go = MakeGameObject("Fitted");
    BoxCollider& box = AddComponent<BoxCollider>(go);
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(go);
    SphereCollider& sphere = AddComponent<SphereCollider>(go);
    // The bounds function is shared by the whole process, so it is saved here and put back after
    // each use to keep the replacement from reaching later tests.
    RendererOrMeshBoundsFunction previous = GetRendererOrMeshBoundsFunction();
    SetRendererOrMeshBoundsFunction(&StandInBounds);
    box.ContextualReset();
    capsule.ContextualReset();
    sphere.ContextualReset();
    SetRendererOrMeshBoundsFunction(previous);
    EXPECT_TRUE(Near(box.GetSize(), Vector3f(2.0f, 4.0f, 6.0f)));
    EXPECT_TRUE(Near(box.GetCenter(), Vector3f(0.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(Near(FromKit(box.GetShape()->desc().dimensions), Vector3f(1.0f, 2.0f, 3.0f)));
    EXPECT_FLOAT_EQ(capsule.GetRadius(), 3.0f);
    EXPECT_FLOAT_EQ(capsule.GetHeight(), 4.0f);
    EXPECT_EQ(capsule.GetDirection(), 1);
    EXPECT_TRUE(Near(capsule.GetCenter(), Vector3f(0.0f, 1.0f, 0.0f)));
    EXPECT_FLOAT_EQ(sphere.GetRadius(), 3.0f);
    EXPECT_TRUE(Near(sphere.GetCenter(), Vector3f(0.0f, 1.0f, 0.0f)));

    // With no function installed there are no bounds to fit, so the same call must undo the fitted
    // values and return to the defaults.
    SetRendererOrMeshBoundsFunction(nullptr);
    box.ContextualReset();
    capsule.ContextualReset();
    sphere.ContextualReset();
    SetRendererOrMeshBoundsFunction(previous);
    EXPECT_TRUE(Near(box.GetSize(), Vector3f(1.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(Near(box.GetCenter(), Vector3f(0.0f, 0.0f, 0.0f)));
    EXPECT_FLOAT_EQ(capsule.GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(capsule.GetHeight(), 1.0f);
    EXPECT_FLOAT_EQ(sphere.GetRadius(), 0.5f);
    EXPECT_TRUE(Near(sphere.GetCenter(), Vector3f(0.0f, 0.0f, 0.0f)));
}

// The floor is 1 high around the origin, so its top is at y = 0.5, and a ball of radius 0.5 rests
// with its centre at 1. The first 20 steps only show that it falls. The other 280 give it time to
// settle and go to rest.
TEST_F(PrimitiveColliderTest, ASphereFallingOnABoxSettlesOnIt)
{
    GameObject& ground = MakeGameObject("Ground");
    BoxCollider* floor = CreateObjectFromCode<BoxCollider>();
    floor->m_Size = Vector3f(10.0f, 1.0f, 10.0f);
    ground.AttachComponent(*floor);
    GameObject& ball = MakeGameObject("Ball", Vector3f(0.0f, 3.0f, 0.0f));
    Rigidbody& body = AddComponent<Rigidbody>(ball);
    AddComponent<SphereCollider>(ball);
    RunFixedSteps(20);
    EXPECT_LT(TransformOf(ball).GetPosition().y, 3.0f);
    RunFixedSteps(280);
    EXPECT_NEAR(TransformOf(ball).GetPosition().y, 1.0f, 0.05f);
    EXPECT_NEAR(TransformOf(ball).GetPosition().x, 0.0f, 0.01f);
    EXPECT_LT(Magnitude(body.GetVelocity()), 0.05f);
    EXPECT_TRUE(body.IsResting());
}

TEST_F(PrimitiveColliderTest, TheUnusedAssetWalkKeepsABoxCollidersMaterial)
{
    PhysicMaterial* kept = CreateObjectFromCode<PhysicMaterial>();
    PhysicMaterial* dropped = CreateObjectFromCode<PhysicMaterial>();
    // The IDs are read while both materials are alive. After the unload the dropped pointer may no
    // longer be used, so the checks look the objects up by ID.
    const SInt32 keptID = kept->GetInstanceID(), droppedID = dropped->GetInstanceID();
    GameObject& go = MakeGameObject("Box");
    BoxCollider& box = AddComponent<BoxCollider>(go);
    box.SetMaterial(kept);
    UnloadUnusedAssets(false);
    EXPECT_EQ(Object::IDToPointer(keptID), kept);
    EXPECT_EQ(Object::IDToPointer(droppedID), nullptr);
    // The collider lets go of the material before it is destroyed, so it is not left referring to
    // a dead object.
    box.SetMaterial(nullptr);
    DestroyObjectChecked(kept);
}
} // namespace primitivecollidertests

namespace primitivecollidertests
{
// World bounds come from the shape where it is: the centre offset counts on
// a body as on a static actor.
TEST_F(PrimitiveColliderTest, BoundsFollowTheCentreOnABodyAndAlone)
{
    // Both passes expect the same bounds: centre y is 3 + 1 = 4 and the extents are half of (2, 4,
    // 6). With a body the offset belongs in the shape's local pose, so the actor itself has to
    // stay at y = 3.
    for (bool onBody : {true, false})
    {
        GameObject& go = MakeGameObject("Box", Vector3f(0.0f, 3.0f, 0.0f));
        if (onBody)
            AddComponent<Rigidbody>(go);
        BoxCollider& box = AddComponent<BoxCollider>(go);
        box.SetSize(Vector3f(2.0f, 4.0f, 6.0f));
        box.SetCenter(Vector3f(0.0f, 1.0f, 0.0f));
        Vector3f center, extents;
        box.GetBounds(center, extents);
        EXPECT_TRUE(Near(center, Vector3f(0.0f, 4.0f, 0.0f))) << onBody << " " << center.y;
        EXPECT_TRUE(Near(extents, Vector3f(1.0f, 2.0f, 3.0f))) << onBody;
        // The body stays where its transform is.
        if (onBody)
            EXPECT_TRUE(Near(FromKit(box.GetShape()->getActor().getGlobalPose().p), Vector3f(0.0f, 3.0f, 0.0f)));
    }
}
}  // namespace primitivecollidertests
