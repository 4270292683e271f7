/*
 * Tests how colliders create, place, move and drop their shapes in the physics scene. A collider
 * puts its shape on the actor of a rigidbody on its own object or above it, and otherwise on a
 * static actor of its own; the tests change bodies, parents, layers, materials or enabled state
 * and then inspect the shape and the recorded kit calls. Components that need a field set before
 * their shape exists are created first and attached afterwards, since attaching builds the shape.
 * The closing part lists the serialized fields of each class through its type tree.
 */
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace collidertests
{
// Compares each component on its own, with a strict limit; a NaN in either vector makes the result
// false, because comparisons with NaN fail.
bool Near(const Vector3f& a, const Vector3f& b, float epsilon = 1e-4f)
{
    return std::fabs(a.x - b.x) < epsilon && std::fabs(a.y - b.y) < epsilon && std::fabs(a.z - b.z) < epsilon;
}
// Lets kit vectors be passed to Near.
Vector3f FromKit(const physics3d::Vec3& v) { return Vector3f(v.x, v.y, v.z); }

// Counts log entries that contain the text, an entry once even if the text occurs in it twice.
// Tests compare the count with 1 to catch a failure that is reported repeatedly as well as one
// that is not reported.
int CountMessage(LogCapture& log, const char* text)
{
    int count = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message.find(text) != std::string::npos)
            ++count;
    return count;
}

// These texts are matched as parts of log messages, so they have to agree with the reported
// wording letter for letter.
const char* const kIllegal =
    "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
const char* const kNoActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
const char* const kNotFinite = "Invalid parameter because it was infinity or nan.";

class ColliderTest : public physicstest::PhysicsTest
{
};

TEST_F(ColliderTest, AChildColliderSitsOnItsParentsBodyElseOnAStaticActor)
{
    GameObject& parent = MakeGameObject("Parent", Vector3f(1.0f, 0.0f, 0.0f));
    Rigidbody& body = AddComponent<Rigidbody>(parent);
    // The position is given in world space: with the parent at x = 1, the shape ends up at (0, 2,
    // 0) relative to the body.
    GameObject& child =
        MakeGameObject("Child", Vector3f(1.0f, 2.0f, 0.0f), Quaternionf::identity(), &TransformOf(parent));
    BoxCollider& box = AddComponent<BoxCollider>(child);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), &body);
    EXPECT_EQ(&box.GetShape()->getActor(), body.GetActor());
    // The shape points back at its collider, while the static actor made further down has no user
    // data.
    EXPECT_EQ(box.GetShape()->userData, &box);
    EXPECT_TRUE(Near(FromKit(box.GetShape()->getLocalPose().p), Vector3f(0.0f, 2.0f, 0.0f)));

    // The parent gone inactive: a later creation finds no body and makes a
    // static actor at the world pose.
    parent.Deactivate(0);
    // Deactivating the parent also takes the shape of the child away.
    EXPECT_EQ(box.GetShape(), nullptr);
    // Called by hand on the inactive child, with no body passed in, so the collider has to look
    // for one itself.
    box.Create(nullptr);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    EXPECT_EQ(box.GetShape()->getActor().userData, nullptr);
    // Being static, the actor carries the world pose, not one relative to the inactive body.
    EXPECT_FALSE(box.GetShape()->getActor().isDynamic());
    EXPECT_TRUE(Near(FromKit(box.GetShape()->getGlobalPose().p), Vector3f(1.0f, 2.0f, 0.0f)));
    // The shape was created by hand and is removed by hand.
    box.Cleanup();
}

TEST_F(ColliderTest, AddingABodyMovesTheCollidersBelowItOntoIt)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& child =
        MakeGameObject("Child", Vector3f(0.0f, 1.0f, 0.0f), Quaternionf::identity(), &TransformOf(parent));
    // Both colliders exist before the body and so begin on static actors, the case in which the
    // new body has to gather them.
    SphereCollider& own = AddComponent<SphereCollider>(parent);
    SphereCollider& below = AddComponent<SphereCollider>(child);
    ASSERT_EQ(own.GetAttachedRigidbody(), nullptr);
    Rigidbody& body = AddComponent<Rigidbody>(parent);
    EXPECT_EQ(own.GetAttachedRigidbody(), &body);
    EXPECT_EQ(below.GetAttachedRigidbody(), &body);
    EXPECT_EQ(body.GetActor()->getShapes().size(), 2u);
    // Only the colliders' static actors went; the body holds both shapes.
    size_t statics = 0;
    // Adds one for each actor that is not dynamic; a static actor left behind would show up here
    // as a second place for the same collider.
    for (const auto& actor : GetPhysicsScene()->getActors())
        statics += actor->isDynamic() ? 0 : 1;
    EXPECT_EQ(statics, 0u);
}

TEST_F(ColliderTest, ReparentingMovesTheShapeToTheBodyThatNowApplies)
{
    GameObject& a = MakeGameObject("A");
    Rigidbody& bodyA = AddComponent<Rigidbody>(a);
    GameObject& b = MakeGameObject("B", Vector3f(5.0f, 0.0f, 0.0f));
    Rigidbody& bodyB = AddComponent<Rigidbody>(b);
    GameObject& child = MakeGameObject("Child", Vector3f(0.0f, 1.0f, 0.0f), Quaternionf::identity(), &TransformOf(a));
    BoxCollider& box = AddComponent<BoxCollider>(child);
    ASSERT_EQ(box.GetAttachedRigidbody(), &bodyA);
    // The move takes effect within SetParent; no step is run before the checks.
    TransformOf(child).SetParent(&TransformOf(b));
    EXPECT_EQ(box.GetAttachedRigidbody(), &bodyB);
    // The old body must give the shape up, or the box would collide in two places.
    EXPECT_TRUE(bodyA.GetActor()->getShapes().empty());
    TransformOf(child).SetParent(nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    // Without a body above it the box still has a shape.
    ASSERT_NE(box.GetShape(), nullptr);
}

// A child's collider first joins the moving parent's body (its own body comes later, as
// controls make theirs): the centre of mass shifts while the parent's move is pending, and
// the parent's box must still be hit where its transform puts it after the step.
TEST_F(ColliderTest, AKinematicParentsBoxStaysPutWhenAChildTakesItsColliderAway)
{
    GameObject& parent = MakeGameObject("Parent");
    Rigidbody& parentBody = AddComponent<Rigidbody>(parent);
    // A kinematic body follows its transform, and the move set below stays pending until a step.
    parentBody.SetIsKinematic(true);
    BoxCollider& panel = AddComponent<BoxCollider>(parent);
    panel.SetSize(Vector3f(2.0f, 2.0f, 0.1f));
    panel.SetCenter(Vector3f(1.0f, -1.0f, 0.0f));
    TransformOf(parent).SetPosition(Vector3f(-2.0f, 1.0f, 0.0f));
    GameObject& child =
        MakeGameObject("Child", Vector3f(-1.8f, 0.8f, 0.0f), Quaternionf::identity(), &TransformOf(parent));
    AddComponent<BoxCollider>(child);
    // The child has no body yet, so its box joins the panel on the parent's actor.
    ASSERT_EQ(parentBody.GetActor()->getShapes().size(), 2u);
    // The new body takes the child's box over and leaves the panel alone on the parent's actor.
    AddComponent<Rigidbody>(child).SetIsKinematic(true);
    ASSERT_EQ(parentBody.GetActor()->getShapes().size(), 1u);
    // One step carries out the pending move, which must end at the transform's position in spite
    // of the shape that came and went.
    RunFixedSteps(1);
    EXPECT_TRUE(Near(parentBody.GetPosition(), Vector3f(-2.0f, 1.0f, 0.0f)));
    // The panel covers x -2..0, y -1..1 in the world.
    struct Ray2D
    {
        float x, y;
        bool hits;
    };
    // The points lie 0.1 inside or outside the panel's edges, so a small shift of the box would
    // change a result.
    const Ray2D rays[] = {{-1.9f, 0.9f, true}, {-0.1f, -0.9f, true}, {-2.1f, 0.0f, false}, {0.1f, 0.0f, false},
                          {-1.0f, 1.1f, false}, {-1.0f, -1.1f, false}};
    for (const Ray2D& r : rays)
    {
        // Starts at z = -5 and runs along z for 10, far enough to cross the thin panel at z = 0.
        const Ray ray(Vector3f(r.x, r.y, -5.0f), Vector3f(0.0f, 0.0f, 1.0f));
        RaycastHit hit;
        // The ray is tested on the panel alone first, then through the whole scene, since the two
        // take different ways to the shape.
        EXPECT_EQ(panel.Raycast(ray, 10.0f, hit), r.hits) << r.x << " " << r.y;
        bool found = false;
        // Only the panel counts: the child's box overlaps its upper left corner, so the first ray
        // may report both.
        for (const RaycastHit& any : RaycastAll(ray, 10.0f, -1))
            found = found || any.collider == &panel;
        EXPECT_EQ(found, r.hits) << r.x << " " << r.y;
    }
}

TEST_F(ColliderTest, TriggerFlagsFollowTheRaycastSetting)
{
    // Two inputs, then the two flags expected. The raycast flag is needed only for a trigger while
    // rays are set not to hit triggers; a solid shape never gets it.
    struct Case
    {
        bool raycastsHitTriggers, trigger;
        bool triggerFlags, noRay;
    } cases[] = {{true, false, false, false},
                 {true, true, true, false},
                 {false, true, true, true},
                 {false, false, false, false}};
    for (const Case& c : cases)
    {
        GetPhysicsManager().m_RaycastsHitTriggers = c.raycastsHitTriggers;
        GameObject& go = MakeGameObject("Trigger");
        // Created apart from the object so that the trigger setting is in place when attaching
        // builds the shape.
        BoxCollider* box = CreateObjectFromCode<BoxCollider>();
        box->m_IsTrigger = c.trigger;
        go.AttachComponent(*box);
        ASSERT_NE(box->GetShape(), nullptr);
        EXPECT_EQ(box->GetShape()->getFlag(physics3d::kShapeTrigger), c.triggerFlags);
        EXPECT_EQ(box->GetShape()->getFlag(physics3d::kShapeDisableRaycast), c.noRay);
        // Turning the trigger off clears both.
        box->SetIsTrigger(false);
        // Both bits are tested together; one left over would keep the solid box from being hit by
        // rays.
        EXPECT_EQ(box->GetShape()->desc().flags & (physics3d::kShapeTrigger | physics3d::kShapeDisableRaycast), 0u);
        box->SetIsTrigger(true);
        EXPECT_EQ(box->GetShape()->getFlag(physics3d::kShapeDisableRaycast), !c.raycastsHitTriggers);
        DestroyObjectChecked(box);
    }
    // The manager is shared state, so the setting is put back to true after the rows have changed
    // it.
    GetPhysicsManager().m_RaycastsHitTriggers = true;
}

TEST_F(ColliderTest, OnlySolidShapesRecomputeTheBodyMassWithItsCurrentTotal)
{
    GameObject& go = MakeGameObject("Body");
    Rigidbody& body = AddComponent<Rigidbody>(go);
    body.SetMass(3.0f);
    StartRecording();
    BoxCollider* trigger = CreateObjectFromCode<BoxCollider>();
    // Set before attaching, so the shape is a trigger from the start and was at no time solid.
    trigger->m_IsTrigger = true;
    go.AttachComponent(*trigger);
    EXPECT_TRUE(KitCalls("Actor.updateMassFromShapes").empty());
    EXPECT_FLOAT_EQ(body.GetMass(), 3.0f);
    // Starts the record again, so that the calls below belong to the sphere.
    StartRecording();
    AddComponent<SphereCollider>(go);
    ASSERT_FALSE(KitCallTexts("Actor.updateMassFromShapes").empty());
    // The 3 is the mass set above: the recomputation spreads the body's present total over its
    // shapes instead of deriving a new one from their volume.
    EXPECT_EQ(KitCallTexts("Actor.updateMassFromShapes")[0], "Actor.updateMassFromShapes 0 3");
    EXPECT_FLOAT_EQ(body.GetMass(), 3.0f);
}

TEST_F(ColliderTest, WithoutAShapeBoundsArePositionOnlyAndRaysMiss)
{
    GameObject& go = MakeGameObject("Box", Vector3f(1.0f, 2.0f, 3.0f));
    BoxCollider& box = AddComponent<BoxCollider>(go);
    Vector3f center, extents;
    // With a shape the bounds come from it: a half size of 0.5 around the object's position.
    box.GetBounds(center, extents);
    EXPECT_TRUE(Near(center, Vector3f(1.0f, 2.0f, 3.0f)));
    EXPECT_TRUE(Near(extents, Vector3f(0.5f, 0.5f, 0.5f)));
    RaycastHit hit;
    Ray down(Vector3f(1.0f, 10.0f, 3.0f), Vector3f(0.0f, -1.0f, 0.0f));
    ASSERT_TRUE(box.Raycast(down, 100.0f, hit));
    EXPECT_EQ(hit.collider, &box);
    // The box reaches up to y = 2.5, so a ray from y = 10 meets it after 7.5; the length of 7
    // below falls short.
    EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
    EXPECT_FALSE(box.Raycast(down, 7.0f, hit));

    box.SetEnabled(false);
    // Disabling removes the shape. The bounds shrink to the object's position with no extent, and
    // a ray that hit before now misses.
    EXPECT_EQ(box.GetShape(), nullptr);
    box.GetBounds(center, extents);
    EXPECT_TRUE(Near(center, Vector3f(1.0f, 2.0f, 3.0f)));
    EXPECT_TRUE(Near(extents, Vector3f(0.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(box.Raycast(down, 100.0f, hit));
    box.SetEnabled(true);
    EXPECT_NE(box.GetShape(), nullptr);
}

TEST_F(ColliderTest, AnInfiniteRayLengthReachesTheKitAsTheLargestFloat)
{
    GameObject& go = MakeGameObject("Box");
    BoxCollider& box = AddComponent<BoxCollider>(go);
    StartRecording();
    RaycastHit hit;
    // The ray has no end, yet the kit must get a finite length.
    EXPECT_TRUE(box.Raycast(Ray(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)), INFINITY, hit));
    std::vector<physics3d::LogEntry> casts = KitCalls("Shape.raycast");
    ASSERT_EQ(casts.size(), 1u);
    // The length is the last value recorded for the cast.
    EXPECT_EQ(casts[0].values.back(), FLT_MAX);
}

TEST_F(ColliderTest, AStaticActorsGroupFollowsTheScriptMessages)
{
    GameObject& go = MakeGameObject("Static");
    SphereCollider& sphere = AddComponent<SphereCollider>(go);
    // A message mask and the actor group it must give. Collision stay gives 2 and wins over enter
    // and exit, which give 1; masks without either give 0, here shown by an empty one and an
    // unrelated one.
    struct Case
    {
        UInt32 mask;
        UInt16 group;
    } cases[] = {{kHasCollisionStay, 2}, {kHasCollisionEnterExit, 1}, {kHasCollisionStay | kHasCollisionEnterExit, 2},
                 {0, 0}, {kHasOnAnimatorIK, 0}};
    for (const Case& c : cases)
    {
        // Called directly with each mask in turn, so the group must also drop back to 0 and not
        // just rise.
        sphere.SupportedMessagesDidChange(c.mask);
        EXPECT_EQ(sphere.GetShape()->getActor().getGroup(), c.group) << c.mask;
    }
    // A shape on a body leaves the group to the body.
    GameObject& other = MakeGameObject("OnBody");
    Rigidbody& body = AddComponent<Rigidbody>(other);
    SphereCollider& onBody = AddComponent<SphereCollider>(other);
    body.SupportedMessagesDidChange(0);
    // On a static actor this mask would give group 2; here the body's own 0 must survive.
    onBody.SupportedMessagesDidChange(kHasCollisionStay);
    EXPECT_EQ(body.GetActor()->getGroup(), 0);
}

TEST_F(ColliderTest, TheShapeGroupIsTheLayer)
{
    // The last argument is the layer, 5, which the shape has to carry from its creation.
    GameObject& go = MakeGameObject("Layered", Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity(), nullptr, 5);
    BoxCollider& box = AddComponent<BoxCollider>(go);
    EXPECT_EQ(box.GetShape()->getGroup(), 5);
    // The change reaches the shape that already exists.
    go.SetLayer(9);
    EXPECT_EQ(box.GetShape()->getGroup(), 9);
}

TEST_F(ColliderTest, MaterialIndexGoesIntoTheShape)
{
    PhysicMaterial& material = MakeObject<PhysicMaterial>();
    material.PostLoad(0);
    // Index 0 is what a shape without a material carries, so the checks below would prove nothing
    // if the material had it too.
    ASSERT_GT(material.GetMaterialIndex(), 0);
    GameObject& go = MakeGameObject("Box");
    BoxCollider& box = AddComponent<BoxCollider>(go);
    EXPECT_EQ(box.GetShape()->getMaterial(), 0);
    box.SetMaterial(&material);
    EXPECT_EQ(box.GetMaterial(), &material);
    EXPECT_EQ(box.GetShape()->getMaterial(), material.GetMaterialIndex());
    // A rebuilt shape has to take the material from the component again; it would fall back to 0
    // otherwise.
    box.ReCreate();
    EXPECT_EQ(box.GetShape()->getMaterial(), material.GetMaterialIndex());
    box.SetMaterial(nullptr);
    EXPECT_EQ(box.GetShape()->getMaterial(), 0);
}

TEST_F(ColliderTest, AMaterialOnAClassWithoutMaterialsIsReportedAndStillStored)
{
    PhysicMaterial& material = MakeObject<PhysicMaterial>();
    GameObject& go = MakeGameObject("Car");
    AddComponent<Rigidbody>(go);
    WheelCollider& wheel = AddComponent<WheelCollider>(go);
    LogCapture log;
    // The setter logs the message once, naming the class, and keeps the reference all the same.
    wheel.SetMaterial(&material);
    EXPECT_EQ(CountMessage(log, "Setting the Material property is not supported for Colliders of type WheelCollider."),
              1);
    EXPECT_EQ(wheel.m_Material.GetInstanceID(), material.GetInstanceID());
}

TEST_F(ColliderTest, FailuresReportWithTheColliderAsContext)
{
    LogCapture log;
    // A radius that is not a number fails the kit's descriptor test.
    GameObject& a = MakeGameObject("Illegal");
    SphereCollider* sphere = CreateObjectFromCode<SphereCollider>();
    // Written to the field before attaching, so the first shape built is the one that fails.
    sphere->m_Radius = NAN;
    a.AttachComponent(*sphere);
    EXPECT_EQ(sphere->GetShape(), nullptr);
    EXPECT_EQ(CountMessage(log, kIllegal), 1);

    // A body whose actor the kit refuses (its mass is not a number).
    GameObject& b = MakeGameObject("NoActor");
    Rigidbody& body = AddComponent<Rigidbody>(b);
    // The actor has to go first: the new mass matters only when an actor is created, which adding
    // the box below asks for.
    body.ReleaseActor(false);
    body.m_Mass = NAN;
    BoxCollider& onBody = AddComponent<BoxCollider>(b);
    EXPECT_EQ(body.GetActor(), nullptr);
    // Without an actor the box has nothing to hold its shape, and the failure is reported once.
    EXPECT_EQ(onBody.GetShape(), nullptr);
    EXPECT_EQ(CountMessage(log, kNoActor), 1);

    // A centre beyond the float range makes the pose in the body infinite:
    // no shape, the body's mass still recomputed.
    GameObject& c = MakeGameObject("Far");
    AddComponent<Rigidbody>(c);
    // Scaling turns the centre's x of 3e38 into 3e39, past the largest float of about 3.4e38, and
    // so into infinity.
    TransformOf(c).SetLocalScale(Vector3f(10.0f, 1.0f, 1.0f));
    BoxCollider* far = CreateObjectFromCode<BoxCollider>();
    far->m_Center = Vector3f(3e38f, 0.0f, 0.0f);
    StartRecording();
    c.AttachComponent(*far);
    EXPECT_EQ(far->GetShape(), nullptr);
    // The count covers the whole test, so neither earlier failure may have logged this message.
    EXPECT_EQ(CountMessage(log, kNotFinite), 1);
    EXPECT_FALSE(KitCalls("Actor.updateMassFromShapes").empty());
    // The failed shapes leave no such object behind in the kit.
    EXPECT_EQ(GetPhysicsSDK()->getNbCCDSkeletons(), 0u);
}

TEST_F(ColliderTest, ReCreateOnlyRebuildsAnExistingShape)
{
    GameObject& go = MakeGameObject("Box");
    BoxCollider& box = AddComponent<BoxCollider>(go);
    // Leaves the component without a shape, the state in which none of the three calls below may
    // create one.
    box.SetEnabled(false);
    StartRecording();
    box.ReCreate();
    box.CreateIfNeeded();
    box.OnForceRecreate();
    EXPECT_TRUE(KitCalls("Scene.createActor").empty());
    EXPECT_EQ(box.GetShape(), nullptr);
    box.SetEnabled(true);
    physics3d::Shape* first = box.GetShape();
    ASSERT_NE(first, nullptr);
    StartRecording();
    // A shape exists, so this call has nothing to do, and no actor is created.
    box.CreateIfNeeded();
    EXPECT_TRUE(KitCalls("Scene.createActor").empty());
    box.OnForceRecreate();
    // A forced rebuild replaces the static actor: one released, one created, none left over.
    EXPECT_EQ(KitCalls("Scene.releaseActor").size(), 1u);
    EXPECT_EQ(KitCalls("Scene.createActor").size(), 1u);
}

TEST_F(ColliderTest, TheStaticPoseFollowsTheTransform)
{
    // A quarter turn around z: the sine and cosine of 45 degrees are both 0.70710677.
    const Quaternionf turn(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    GameObject& go = MakeGameObject("Static", Vector3f(1.0f, 1.0f, 1.0f));
    BoxCollider& box = AddComponent<BoxCollider>(go);
    // The shape sits at position plus centre, here (1, 1, 1) + (0, 1, 0) = (1, 2, 1).
    box.SetCenter(Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(Near(FromKit(box.GetShape()->getGlobalPose().p), Vector3f(1.0f, 2.0f, 1.0f)));
    TransformOf(go).SetRotation(turn);
    // The centre turns with the object: local y is now world -x.
    EXPECT_TRUE(Near(FromKit(box.GetShape()->getGlobalPose().p), Vector3f(0.0f, 1.0f, 1.0f)));
    // The turn stays in force, so the centre's offset is still (-1, 0, 0) and the object at the
    // origin puts the shape there.
    TransformOf(go).SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Near(FromKit(box.GetShape()->getGlobalPose().p), Vector3f(-1.0f, 0.0f, 0.0f)));
}
} // namespace collidertests

namespace collidertests
{
// One expected field: its name and type have to match exactly, while flags lists the bits that
// must be present.
struct FieldRow
{
    const char* name;
    const char* type;
    UInt32 flags;
};

// The fields after the Component's (m_GameObject), as the type tree lists them.
template<class T>
void ExpectFields(T& object, std::vector<FieldRow> rows)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    object.TransferTypeTree(builder);
    std::vector<const TypeTree*> fields;
    // The first field is the same for each component, so it is left out and the rows list only
    // what follows. The pointers refer into the local tree, which outlives them.
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name != "m_GameObject")
            fields.push_back(&child);
    // Guards the loop below, which indexes both lists with the same i. A mismatch ends only this
    // helper, and the calling test goes on with its next class.
    ASSERT_EQ(fields.size(), rows.size()) << T::GetClassStringStatic();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(fields[i]->m_Name, rows[i].name) << T::GetClassStringStatic();
        EXPECT_EQ(fields[i]->m_Type, rows[i].type) << rows[i].name;
        // Further bits in the tree are ignored, so a row with flags 0 checks nothing but name and
        // type.
        EXPECT_EQ(fields[i]->m_MetaFlag & rows[i].flags, rows[i].flags) << rows[i].name;
    }
}

TEST_F(ColliderTest, SerializedFieldsInTheirOrderWithTheirFlags)
{
    // The three collider classes begin with the same three fields, material, trigger and enabled,
    // and then add their own shape. The order is checked because the comparison goes by position.
    ExpectFields(MakeObject<BoxCollider>(), {{"m_Material", "PPtr<PhysicMaterial>", 2048},
                                             {"m_IsTrigger", "bool", 2048},
                                             {"m_Enabled", "bool", 257},
                                             {"m_Size", "Vector3f", 2048},
                                             {"m_Center", "Vector3f", 0}});
    ExpectFields(MakeObject<CapsuleCollider>(), {{"m_Material", "PPtr<PhysicMaterial>", 2048},
                                                 {"m_IsTrigger", "bool", 2048},
                                                 {"m_Enabled", "bool", 257},
                                                 {"m_Radius", "float", 2048},
                                                 {"m_Height", "float", 2048},
                                                 {"m_Direction", "int", 0},
                                                 {"m_Center", "Vector3f", 0}});
    ExpectFields(MakeObject<SphereCollider>(), {{"m_Material", "PPtr<PhysicMaterial>", 2048},
                                                {"m_IsTrigger", "bool", 2048},
                                                {"m_Enabled", "bool", 257},
                                                {"m_Radius", "float", 2048},
                                                {"m_Center", "Vector3f", 0x200000}});
    // The value 0x400001 asks for two separate bits on the constraints, and both have to be set.
    ExpectFields(MakeObject<Rigidbody>(), {{"m_Mass", "float", 2048},
                                           {"m_Drag", "float", 2048},
                                           {"m_AngularDrag", "float", 2048},
                                           {"m_UseGravity", "bool", 2048},
                                           {"m_IsKinematic", "bool", 0},
                                           {"m_Interpolate", "UInt8", 0},
                                           {"m_Constraints", "int", 0x400001},
                                           {"m_CollisionDetection", "int", 0}});
    // The enabled field has type UInt8 here and bool on the colliders, though the bits asked for
    // are the same: 0x101 is 257.
    ExpectFields(MakeObject<ConstantForce>(), {{"m_Enabled", "UInt8", 0x101},
                                               {"m_Force", "Vector3f", 0},
                                               {"m_RelativeForce", "Vector3f", 0},
                                               {"m_Torque", "Vector3f", 0},
                                               {"m_RelativeTorque", "Vector3f", 0}});
}
} // namespace collidertests
