// The character controller: its capsule, its moves with their flags,
// velocity and hit messages, root motion, and the kit calls behind them.
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "Platform/Physics3D/Physics3D.h"
#include "Platform/Physics3D/Physics3DController.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsModuleScripting.h"
#include "Runtime/Physics/Tests/MeshStandIns.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Scene/AnimatorMoveData.h"

namespace charactercontrollertests
{
// Records the "OnControllerColliderHit" messages its game object receives.
class ControllerHitProbe : public Component
{
    DECLARE_OBJECT_CLASS(ControllerHitProbe, Component, 187)
public:
    ControllerHitProbe(MemLabelId label, int mode) : Component(label, mode) {}
    static void InitializeClass()
    {
        // The handler is registered for the class, not for one object, so OnHit is static and gets
        // the probe as its receiver.
        RegisterMessageHandler(kClassID, kOnControllerColliderHit, &OnHit, kMessageParameterControllerHit);
    }
    static void OnHit(Object& receiver, int, MessageData& data)
    {
        ControllerHitProbe& probe = static_cast<ControllerHitProbe&>(receiver);
        // The message carries only a pointer to the record, so the probe stores a copy that the
        // test can read after the move.
        probe.hits.push_back(*data.GetPointer<const ControllerColliderHitRecord>());
        // Runs after the record is stored, so a callback that disables the controller still leaves
        // its own hit counted.
        if (probe.onHit)
            probe.onHit();
    }
    std::vector<ControllerColliderHitRecord> hits;
    std::function<void()> onHit;
};
IMPLEMENT_OBJECT_CLASS_INLINE(ControllerHitProbe)
inline scenetest::SceneTestClass<ControllerHitProbe> s_ProbeClass;

class CharacterControllerTest : public physicstest::PhysicsTest
{
protected:
    // A static box of the scene (its collider's shape is what the controller hits).
    BoxCollider& MakeBox(const char* name, const Vector3f& position, const Vector3f& size)
    {
        GameObject& go = MakeGameObject(name, position);
        BoxCollider* box = CreateObjectFromCode<BoxCollider>();
        // A plain field write refreshes no shape, so the size is set before the collider is
        // attached.
        box->m_Size = size;
        go.AttachComponent(*box);
        return *box;
    }
    CharacterController& MakeController(const Vector3f& position, GameObject** out = nullptr)
    {
        GameObject& go = MakeGameObject("Player", position);
        CharacterController& controller = AddComponent<CharacterController>(go);
        // With radius 0.5, a wall face at x = 1 stops the capsule's center just short of x = 0.5.
        controller.SetRadius(0.5f);
        if (out != nullptr)
            *out = &go;
        return controller;
    }
    // One frame of time so that the delta time is the frame's.
    void Tick() { RunFrame(); }
};

// Ten diagonal moves ask for 3 units towards the wall and 2 along it. The first part must be
// blocked and the second kept.
TEST_F(CharacterControllerTest, SlidesAlongAWallWithTheSidesFlag)
{
    // A wall whose face is the plane x = 1.
    MakeBox("Wall", Vector3f(1.5f, 1.0f, 0.0f), Vector3f(1.0f, 4.0f, 20.0f));
    CharacterController& controller = MakeController(Vector3f(0.0f, 1.0f, 0.0f));
    Transform& transform = TransformOf(*controller.GetGameObject());
    ASSERT_NE(controller.GetController(), nullptr);
    Tick();
    UInt32 flags = 0;
    // The flags are gathered over all moves, since the first ones end before the wall and report
    // no contact.
    for (int i = 0; i < 10; ++i)
        flags |= controller.Move(Vector3f(0.3f, 0.0f, 0.2f));
    // Bit 1 is a contact at the sides and bit 4 one below. The scene has no ground, so bit 4 must
    // stay clear.
    EXPECT_EQ(flags & 1u, 1u);
    EXPECT_EQ(flags & 4u, 0u);
    // The lower bound on x leaves room for the skin: 0.5 less a skin width of 0.08 is about 0.42,
    // above 0.3.
    const Vector3f p = transform.GetPosition();
    EXPECT_LE(p.x, 0.5f + 1e-3f);   // never into the wall
    EXPECT_GT(p.x, 0.3f);           // up against it
    EXPECT_GT(p.z, 1.5f);           // slid along it
    EXPECT_NEAR(p.y, 1.0f, 1e-3f);

    // Blocked, the velocity is what was travelled per second, not what was asked.
    controller.Move(Vector3f(1.0f, 0.0f, 0.0f));
    // An unblocked move of 1 unit in a frame would give a speed of 1 / dt; the blocked one must
    // stay below a tenth of that.
    EXPECT_LT(std::fabs(controller.GetVelocity().x), 1.0f * GetTimeManager().GetInvDeltaTime() * 0.1f);
}

TEST_F(CharacterControllerTest, LandsOnTheGroundAndStopsFalling)
{
    // The box is 1 high and centered at y = -0.5, so its top is the plane y = 0.
    MakeBox("Ground", Vector3f(0.0f, -0.5f, 0.0f), Vector3f(20.0f, 1.0f, 20.0f));
    CharacterController& controller = MakeController(Vector3f(0.0f, 3.0f, 0.0f));
    Transform& transform = TransformOf(*controller.GetGameObject());
    Tick();
    // Root motion with full gravity weight: the controller falls until it lands.
    AnimatorMoveData move;
    move.gravityWeight = 1.0f;
    bool landed = false;
    // The cap of 200 moves makes a controller that never lands fail the test instead of hanging
    // it.
    for (int i = 0; i < 200 && !landed; ++i)
    {
        // Cleared every time, so that each call has to prove it sets the field itself.
        move.handled = false;
        EXPECT_TRUE(controller.OnAnimatorMoveBuiltin(move));
        EXPECT_TRUE(move.handled);
        // The flags are those of the latest move, so bit 4 shows up on the very step that reaches
        // the ground.
        landed = (controller.GetCollisionFlags() & 4u) != 0;
        if (!landed)
        {
            EXPECT_LT(controller.GetVerticalSpeed(), 0.0f);  // its own moves do not re-place it
        }
    }
    ASSERT_TRUE(landed);
    EXPECT_TRUE(controller.IsGrounded());
    // Landing drops the gathered fall speed; otherwise the next fall would start with it.
    EXPECT_EQ(controller.GetVerticalSpeed(), 0.0f);
    // Capsule of height 2 centred on the transform: its foot on y = 0.
    EXPECT_NEAR(transform.GetPosition().y, 1.0f, 0.1f);

    // A rising controller keeps its vertical speed.
    controller.Move(Vector3f(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(controller.GetCollisionFlags() & 4u, 0u);
}

// Each record moves x by 0.5 and sets the rotation, while y blends the animation's own 0.2 with
// the gathered fall according to the gravity weight.
TEST_F(CharacterControllerTest, RootMotionFromARecordMovesAndTurns)
{
    CharacterController& controller = MakeController(Vector3f(0.0f, 5.0f, 0.0f));
    GameObject& go = *controller.GetGameObject();
    Transform& transform = TransformOf(go);
    Tick();
    const float dt = GetTimeManager().GetDeltaTime();
    ASSERT_GT(dt, 0.0f);
    struct Case
    {
        float gravityWeight;
        float expectedY;  // the move's y
    };
    const float g = GetPhysicsManager().GetGravity().y;
    // The rows depend on their order. Each record adds g * dt to the fall speed, even at weight 0,
    // so the third row falls at 3 * g * dt and the fourth at 4 * g * dt. With g = -9.81 and dt =
    // 0.02, the third moves y by about -0.012 and the fourth by about 0.092. Adding or moving a
    // row changes the expected values after it.
    const Case cases[] = {
        {0.0f, 0.2f},                       // the animation's own y
        {-2.0f, 0.2f},                      // clamped to 0
        {1.0f, 3.0f * g * dt * dt},                // the fall accumulated over three moves
        {0.5f, 0.5f * dt * (4.0f * g * dt) + 0.1f},  // half the fall, half the animation
    };
    const Quaternionf turned = EulerToQuaternion(Vector3f(0.0f, 0.5f, 0.0f));
    for (const Case& c : cases)
    {
        const Vector3f before = transform.GetPosition();
        AnimatorMoveData move;
        move.deltaPosition = Vector3f(0.5f, 0.2f, 0.0f);
        move.rotation = turned;
        move.gravityWeight = c.gravityWeight;
        // Sent as a message rather than called directly, so the handler's registration is tested
        // along with the move.
        MessageData data = MessageData::Pointer(&move, kMessageParameterRootMotion);
        go.SendMessageAny(kOnAnimatorMoveBuiltin, data);
        EXPECT_TRUE(move.handled);
        const Vector3f after = transform.GetPosition();
        EXPECT_NEAR(after.x - before.x, 0.5f, 1e-3f) << c.gravityWeight;
        EXPECT_NEAR(after.y - before.y, c.expectedY, 1e-3f) << c.gravityWeight;
        const Quaternionf q = transform.GetRotation();
        // A quaternion and its negative are the same rotation, hence the absolute dot product.
        // Every record carries the same rotation and the transform must match it each time, so the
        // rotation is set, not added up.
        EXPECT_NEAR(std::fabs(q.x * turned.x + q.y * turned.y + q.z * turned.z + q.w * turned.w), 1.0f, 1e-5f);
    }

    // A disabled controller leaves the record unhandled.
    controller.SetEnabled(false);
    AnimatorMoveData move;
    EXPECT_FALSE(controller.OnAnimatorMoveBuiltin(move));
    EXPECT_FALSE(move.handled);
}

// Covers a move without a receiver, the contents of a hit record, and a handler that takes the
// controller away in the middle of a move.
TEST_F(CharacterControllerTest, HitsReachOnlyReceiversAndStopWhenAHandlerDisablesTheController)
{
    BoxCollider& wall = MakeBox("Wall", Vector3f(1.5f, 1.0f, 0.0f), Vector3f(1.0f, 4.0f, 20.0f));
    GameObject* go = nullptr;
    CharacterController& controller = MakeController(Vector3f(0.0f, 1.0f, 0.0f), &go);
    Tick();
    // No receiver: the move still reports its flags.
    EXPECT_EQ(controller.Move(Vector3f(1.0f, 0.0f, 0.0f)) & 1u, 1u);

    ControllerHitProbe& probe = AddComponent<ControllerHitProbe>(*go);
    // The move before has already brought the capsule up to the wall, so this one presses against
    // it and must report a hit.
    controller.Move(Vector3f(0.5f, 0.0f, 0.0f));
    ASSERT_FALSE(probe.hits.empty());
    const ControllerColliderHitRecord& hit = probe.hits[0];
    EXPECT_EQ(hit.collider, &wall);
    // The normal points from the wall back to the controller, against the move; the contact point
    // lies on the wall's face at x = 1.
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 1.0f, 0.02f);
    EXPECT_NEAR(hit.moveDirection.x, 1.0f, 1e-3f);
    EXPECT_GT(hit.moveLength, 0.0f);
    EXPECT_EQ(hit.controller, &controller);

    // A handler that disables the controller ends the move: the transform stays.
    probe.hits.clear();
    // Disabling destroys the kit controller while Move is still sending its messages, so Move must
    // not rely on it after a handler has run.
    probe.onHit = [&] { controller.SetEnabled(false); };
    const Vector3f before = TransformOf(*go).GetPosition();
    // Steps back 0.2 first, so that the next move has a distance to cover. From about 0.42 the
    // capsule goes to 0.22; had the interrupted move been applied, it would be back near 0.42,
    // outside the tolerance of the last check.
    controller.Move(Vector3f(-0.2f, 0.0f, 0.0f));
    controller.Move(Vector3f(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(controller.GetController(), nullptr);
    // Once the controller is gone, no further hits of the same move may be delivered.
    EXPECT_LE(probe.hits.size(), 1u);
    // Without a kit controller, Move does nothing and reports no contacts.
    EXPECT_EQ(controller.Move(Vector3f(1.0f, 0.0f, 0.0f)), 0u);
    EXPECT_NEAR(TransformOf(*go).GetPosition().x, before.x - 0.2f, 0.05f);
}

TEST_F(CharacterControllerTest, TeleportingPlacesTheControllerAndClearsTheFall)
{
    CharacterController& controller = MakeController(Vector3f(0.0f, 5.0f, 0.0f));
    Transform& transform = TransformOf(*controller.GetGameObject());
    Tick();
    AnimatorMoveData move;
    move.gravityWeight = 1.0f;
    controller.OnAnimatorMoveBuiltin(move);
    // Makes sure there is a fall speed to clear, or the check after the teleport would prove
    // nothing.
    ASSERT_LT(controller.GetVerticalSpeed(), 0.0f);
    // A position set from outside counts as a teleport: the kit controller is placed there without
    // a sweep and the fall ends. The controller's own moves also write the transform but must keep
    // the fall speed, as the landing test checks.
    transform.SetPosition(Vector3f(10.0f, 2.0f, -3.0f));
    EXPECT_EQ(controller.GetVerticalSpeed(), 0.0f);
    const physics3d::ExtendedVec3 placed = controller.GetController()->getPosition();
    EXPECT_NEAR(placed.x, 10.0, 1e-5);
    EXPECT_NEAR(placed.y, 2.0, 1e-5);
    EXPECT_NEAR(placed.z, -3.0, 1e-5);
}

TEST_F(CharacterControllerTest, CapsuleSizeFollowsTheScale)
{
    struct Case
    {
        Vector3f scale;
        float radius, height;
        float kitRadius, kitHeight;
    };
    // The kit height is the straight part between the caps: height times |scale y| less two radii,
    // so 2 * 2 - 0.6 = 3.4 in the second row. The radius follows the larger of |scale x| and
    // |scale z|, 0.5 * 3 = 1.5 in the third. There the height would be 2 - 3 = -1, so it is held
    // at 1e-5, as are both zero sizes in the last row.
    const Case cases[] = {
        {Vector3f(1.0f, 1.0f, 1.0f), 0.3f, 2.0f, 0.3f, 1.4f},
        {Vector3f(1.0f, 2.0f, 1.0f), 0.3f, 2.0f, 0.3f, 3.4f},
        {Vector3f(2.0f, 1.0f, -3.0f), 0.5f, 2.0f, 1.5f, 1e-5f},
        {Vector3f(1.0f, 1.0f, 1.0f), 0.0f, 0.0f, 1e-5f, 1e-5f},
    };
    for (const Case& c : cases)
    {
        GameObject& go = MakeGameObject("Sized");
        TransformOf(go).SetLocalScale(c.scale);
        CharacterController& controller = AddComponent<CharacterController>(go);
        controller.SetRadius(c.radius);
        controller.SetHeight(c.height);
        float radius = 0, height = 0;
        controller.GetGlobalRadiusAndHeight(radius, height);
        EXPECT_FLOAT_EQ(radius, c.kitRadius);
        EXPECT_FLOAT_EQ(height, c.kitHeight);
        ASSERT_NE(controller.GetController(), nullptr);
        // The live kit controller must agree with the computed size, which shows that the setters
        // reach it.
        EXPECT_FLOAT_EQ(controller.GetController()->getRadius(), c.kitRadius);
        EXPECT_FLOAT_EQ(controller.GetController()->getHeight(), c.kitHeight);
    }
    GameObject& go = MakeGameObject("Bounds", Vector3f(1.0f, 2.0f, 3.0f));
    CharacterController& controller = AddComponent<CharacterController>(go);
    Vector3f center, extents;
    // No setter has run on this controller, so the extents come from the default radius 0.3 and
    // height 2.
    controller.GetBounds(center, extents);
    EXPECT_EQ(center, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(extents.x, 0.3f, 1e-6f);
    EXPECT_NEAR(extents.y, 1.0f, 1e-6f);  // half of 1.4 plus the radius
}

TEST_F(CharacterControllerTest, NeverATriggerAndFitsTheMeshOnAContextualReset)
{
    LogCapture log;
    GameObject& go = MakeGameObject("Player");
    CharacterController& controller = AddComponent<CharacterController>(go);
    // The request is refused with a logged message and the flag stays off.
    controller.SetIsTrigger(true);
    EXPECT_FALSE(controller.GetIsTrigger());
    EXPECT_TRUE(log.Contains("A Character Controller cannot be a trigger."));

    meshstandins::ScopedMeshStandIns meshes;
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    m_Objects.push_back(mesh->GetInstanceID());
    mesh->SetBounds(AABB(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.25f)));
    AddComponent<MeshFilter>(go).SetSharedMesh(mesh);
    controller.ContextualReset();
    EXPECT_FLOAT_EQ(controller.GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(controller.GetHeight(), 4.0f);

    GameObject& bare = MakeGameObject("Bare");
    CharacterController& plain = AddComponent<CharacterController>(bare);
    // With no mesh to measure, the reset falls back to fixed sizes. Its radius of 0.5 differs from
    // the initial 0.3, so the check shows that the reset really wrote it.
    plain.ContextualReset();
    EXPECT_FLOAT_EQ(plain.GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(plain.GetHeight(), 2.0f);
}

TEST_F(CharacterControllerTest, OnlyTheControllersOwnFieldsAreSerialized)
{
    CharacterController& component = MakeObject<CharacterController>();
    // Each row is a field's name, type and transfer flags. The comparison covers order too, so
    // adding, renaming or moving a serialized field fails here, as does letting the base
    // collider's fields in.
    const std::vector<std::string> expected = {
        "m_Height float 2048", "m_Radius float 2048", "m_SlopeLimit float 2048", "m_StepOffset float 2048",
        "m_SkinWidth float 2048", "m_MinMoveDistance float 0", "m_Center Vector3f 0"
    };
    EXPECT_EQ(physicstest::FieldRows(component), expected);
}

TEST_F(CharacterControllerTest, TheDescriptionAndTheMoveCarryTheSettings)
{
    struct Case
    {
        float slopeLimit;
        float kitSlope;  // cosine, clamped at 0
    };
    const Case cases[] = {{45.0f, 0.70710677f}, {90.0f, 0.0f}, {120.0f, 0.0f}, {0.0f, 1.0f}};
    // The last argument puts the player on layer 3, which picks its row of the collision matrix
    // below.
    GameObject& go = MakeGameObject("Player", Vector3f(0.0f, 1.0f, 0.0f), Quaternionf::identity(), nullptr, 3);
    CharacterController& controller = AddComponent<CharacterController>(go);
    for (const Case& c : cases)
    {
        // Recording restarts for each row, so the single createController call expected below
        // belongs to this change of slope limit alone.
        StartRecording();
        controller.SetSlopeLimit(c.slopeLimit);
        const std::vector<physics3d::LogEntry> made = KitCalls("ControllerManager.createController");
        ASSERT_EQ(made.size(), 1u) << c.slopeLimit;
        ASSERT_EQ(made[0].values.size(), 8u);
        // The kit takes the slope limit as a cosine: 45 degrees gives 0.7071, while 120 would give
        // -0.5 and is raised to 0.
        EXPECT_NEAR(made[0].values[5], c.kitSlope, 1e-6f) << c.slopeLimit;
        EXPECT_FLOAT_EQ(made[0].values[6], 0.08f);  // skin width
        EXPECT_FLOAT_EQ(made[0].values[7], 0.3f);   // step offset
    }

    // A move collides with the groups of its layer's word of the matrix.
    GameObject& ghost = MakeGameObject("Ghost wall", Vector3f(1.5f, 1.0f, 0.0f), Quaternionf::identity(), nullptr, 5);
    BoxCollider* wall = CreateObjectFromCode<BoxCollider>();
    wall->m_Size = Vector3f(1.0f, 4.0f, 20.0f);
    ghost.AttachComponent(*wall);
    // Starting at 1 and skipping 3 leaves layer 3 colliding only with layers 0 and 3. Its word is
    // then 1 + 8 = 9, the fourth number in the recorded move, and the wall on layer 5 is ignored.
    for (int layer = 1; layer < 32; ++layer)
        if (layer != 3)
            GetPhysicsManager().IgnoreLayerCollision(3, layer, true);
    // A value of its own, so that it can be recognized in the recorded call.
    controller.m_MinMoveDistance = 0.25f;
    Tick();
    StartRecording();
    EXPECT_EQ(controller.Move(Vector3f(3.0f, 0.0f, 0.0f)), 0u);  // through the ignored wall
    const std::vector<std::string> moves = KitCallTexts("Controller.move");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], "Controller.move 3 0 0 9 0.25 1");
    // The wall fills x from 1 to 2; arriving at the full 3 units shows that nothing stopped the
    // sweep.
    EXPECT_NEAR(TransformOf(go).GetPosition().x, 3.0f, 1e-3f);
}

TEST_F(CharacterControllerTest, ControllersGoWithTheirManager)
{
    CharacterController& controller = MakeController(Vector3f(0.0f, 1.0f, 0.0f));
    ASSERT_NE(controller.GetController(), nullptr);
    ASSERT_NE(controller.GetShape(), nullptr);
    // Releasing the manager takes its controllers with it, so the component has to drop its
    // controller and shape pointers, or later calls would use freed objects.
    ReleaseCharacterControllerManager();
    EXPECT_EQ(GetControllerManager(), nullptr);
    EXPECT_EQ(controller.GetController(), nullptr);
    EXPECT_EQ(controller.GetShape(), nullptr);
    EXPECT_EQ(controller.Move(Vector3f(1.0f, 0.0f, 0.0f)), 0u);
    // Physics up again: a load makes a controller anew.
    CreateCharacterControllerManager();
    // A new manager starts empty and does not bring the component's controller back; loading the
    // component does.
    controller.PostLoad(0);
    ASSERT_NE(controller.GetController(), nullptr);
    // Exactly one controller: the load neither made a second one nor left an old one behind.
    EXPECT_EQ(GetControllerManager()->getNbControllers(), 1u);
}
} // namespace charactercontrollertests
