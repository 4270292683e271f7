// The 2D world and its manager: the hooks it installs, the contacts code's
// hooks around each world step, the depth buckets, the ignored pairs, the
// collider transform messages and the module's entry in the module table.
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Scene/ModuleHookTable.h"

namespace physics2dworldtests
{
std::vector<std::string> s_Journal;

class Physics2DWorldTest : public physics2dtest::Physics2DTest
{
protected:
    void SetUp() override
    {
        physics2dtest::Physics2DTest::SetUp();
        m_SavedHooks = GetPhysics2DContactHooks();
        s_Journal.clear();
    }
    void TearDown() override
    {
        SetPhysics2DContactHooks(m_SavedHooks);
        if (m_Falling != nullptr)
            GetPhysics2DWorld()->DestroyBody(m_Falling);
        physics2dtest::Physics2DTest::TearDown();
    }
    // A dynamic Box2D body made directly in the world, far from everything.
    b2Body* Falling()
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(500.0f, 0.0f);
        m_Falling = GetPhysics2DWorld()->CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        m_Falling->CreateFixture(&circle, 1.0f);
        return m_Falling;
    }
    Physics2DContactHooks m_SavedHooks;
    b2Body* m_Falling = nullptr;
};

TEST_F(Physics2DWorldTest, HookTableEntriesStepAndInterpolate)
{
    ModuleHookTable& hooks = GetModuleHookTable();
    ASSERT_NE(hooks.Physics2DFixedUpdate, nullptr);
    ASSERT_NE(hooks.Physics2DInterpolate, nullptr);
    b2Body* body = Falling();
    GetTimeManager().SetFixedDeltaTime(0.05f);
    CallModuleHook(hooks.Physics2DFixedUpdate);
    // One step of the fixed delta with the settings' gravity.
    EXPECT_NEAR(body->GetLinearVelocity().y, -9.81f * 0.05f, 1e-5f);
    CallModuleHook(hooks.Physics2DInterpolate); // an empty list: nothing to do
    EXPECT_NEAR(body->GetLinearVelocity().y, -9.81f * 0.05f, 1e-5f);
}

TEST_F(Physics2DWorldTest, ContactHooksRunAroundTheWorldStep)
{
    static b2Body* s_Body;
    s_Body = Falling();
    struct Listener : b2ContactListener
    {
    } listener;
    struct Filter : b2ContactFilter
    {
    } filter;
    Physics2DContactHooks hooks;
    hooks.listener = &listener;
    hooks.filter = &filter;
    hooks.afterWorldStep = [] {
        // After the world step, before the write-back and the reports.
        s_Journal.push_back(s_Body->GetLinearVelocity().y < 0.0f ? "sensors after the step" : "sensors too early");
    };
    hooks.reportCollisions = [] {
        s_Journal.push_back(GetDisableImmediateDestruction() ? "reports, destruction refused" : "reports, destruction allowed");
    };
    SetPhysics2DContactHooks(hooks);
    // A live world takes the objects at once.
    EXPECT_EQ(GetPhysics2DWorld()->GetContactManager().m_contactListener, &listener);
    EXPECT_EQ(GetPhysics2DWorld()->GetContactManager().m_contactFilter, &filter);

    SetDisableImmediateDestruction(false);
    GetPhysics2DManager()->Step();
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"sensors after the step", "reports, destruction refused"}));
    EXPECT_FALSE(GetDisableImmediateDestruction()); // the previous value is back
    SetDisableImmediateDestruction(true);
    GetPhysics2DManager()->Step();
    EXPECT_TRUE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(false);
}

TEST_F(Physics2DWorldTest, StepUsesTheSettingsIterations)
{
    // Too few position iterations leave a deep overlap partly unresolved.
    // Raw bodies have no colliders for the module's filter to accept.
    SetPhysics2DContactHooks(Physics2DContactHooks());
    auto overlapAfterOneStep = [this](int positionIterations) {
        b2BodyDef def;
        def.position.Set(-500.0f, 0.0f);
        b2Body* ground = GetPhysics2DWorld()->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(5.0f, 0.5f);
        ground->CreateFixture(&box, 0.0f);
        def.type = b2_dynamicBody;
        def.position.Set(-500.0f, 0.5f);
        b2Body* body = GetPhysics2DWorld()->CreateBody(&def);
        box.SetAsBox(0.5f, 0.5f);
        body->CreateFixture(&box, 1.0f);
        GetPhysics2DSettings().m_PositionIterations = positionIterations;
        GetPhysics2DManager()->Step(); // creates the contact
        GetPhysics2DManager()->Step();
        const float y = body->GetPosition().y;
        GetPhysics2DWorld()->DestroyBody(body);
        GetPhysics2DWorld()->DestroyBody(ground);
        return y;
    };
    EXPECT_LT(overlapAfterOneStep(1), overlapAfterOneStep(20));
}

TEST_F(Physics2DWorldTest, RigidbodiesGoIntoTheBucketOfTheirDepth)
{
    Physics2DManager& manager = *GetPhysics2DManager();
    GameObject& root = MakeGameObject("Root");
    GameObject& child = MakeGameObject("Child", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(root));
    Transform* parent = &TransformOf(child);
    for (int i = 0; i < 70; ++i)
        parent = &TransformOf(MakeGameObject("Deep", Vector3f(0, 0, 0), Quaternionf::identity(), parent));
    Rigidbody2D* rootBody = CreateObjectFromCode<Rigidbody2D>();
    Rigidbody2D* childBody = CreateObjectFromCode<Rigidbody2D>();
    Rigidbody2D* deepBody = CreateObjectFromCode<Rigidbody2D>();
    root.AttachComponent(*rootBody);
    child.AttachComponent(*childBody);
    parent->GetGameObject()->AttachComponent(*deepBody);

    struct Case { Rigidbody2D* body; int bucket; };
    for (Case c : {Case{rootBody, 0}, {childBody, 1}, {deepBody, 63}})
    {
        manager.AddRigidbody(c.body);
        EXPECT_TRUE(manager.GetRigidbodySetChanged());
        EXPECT_EQ(manager.GetDepthBucket(c.bucket).Front()->GetOwner(), c.body) << c.bucket;
    }
    // A parent change moves it.
    TransformOf(child).SetParent(nullptr);
    manager.AddRigidbody(childBody);
    EXPECT_EQ(manager.GetDepthBucket(0).Back()->GetOwner(), childBody);
    EXPECT_TRUE(manager.GetDepthBucket(1).IsEmpty());

    manager.Step();
    EXPECT_FALSE(manager.GetRigidbodySetChanged());
    for (Rigidbody2D* body : {rootBody, childBody, deepBody})
        manager.RemoveRigidbody(body);
    EXPECT_TRUE(manager.GetRigidbodySetChanged());
    EXPECT_TRUE(manager.GetDepthBucket(0).IsEmpty());
    EXPECT_TRUE(manager.GetDepthBucket(63).IsEmpty());
    EXPECT_FALSE(rootBody->GetInterpolationNode().IsInList());
}

TEST_F(Physics2DWorldTest, IgnoredPairsAreUnorderedAndRemovedPerCollider)
{
    Physics2DManager& manager = *GetPhysics2DManager();
    BoxCollider2D* a = CreateObjectFromCode<BoxCollider2D>();
    CircleCollider2D* b = CreateObjectFromCode<CircleCollider2D>();
    BoxCollider2D* c = CreateObjectFromCode<BoxCollider2D>();
    manager.InsertIgnoredCollisionForTests(b, a);
    manager.InsertIgnoredCollisionForTests(b, c);

    struct Case { Collider2D* x; Collider2D* y; bool ignored; };
    const Case before[] = {{a, b, true}, {b, a, true}, {c, b, true}, {a, c, false},
                           {a, a, false}, {a, nullptr, false}, {nullptr, b, false}};
    for (const Case& k : before)
        EXPECT_EQ(manager.IsIgnoringCollision(k.x, k.y), k.ignored);

    manager.RemoveIgnoredCollisions(a);
    EXPECT_FALSE(manager.IsIgnoringCollision(a, b));
    EXPECT_TRUE(manager.IsIgnoringCollision(b, c));
    manager.RemoveIgnoredCollisions(c);
    EXPECT_FALSE(manager.IsIgnoringCollision(c, b));
    for (Object* object : std::initializer_list<Object*>{a, b, c})
        DestroyObjectChecked(object);
}

TEST_F(Physics2DWorldTest, ColliderTransformMessagesSwitchEveryConcreteCollider)
{
    Physics2DManager& manager = *GetPhysics2DManager();
    MessageHandlerRegistry& registry = GetMessageHandlers();
    const int message = kOnTransformChanged.messageID;
    ASSERT_EQ(manager.GetColliderClasses().size(), 4u);
    std::vector<bool> handled;
    for (SInt32 classID : manager.GetColliderClasses())
        handled.push_back(registry.HasHandler(classID, message));

    manager.SetColliderTransformMessages(false);
    EXPECT_FALSE(manager.GetColliderTransformMessages());
    for (SInt32 classID : manager.GetColliderClasses())
        EXPECT_FALSE(registry.HasHandler(classID, message)) << classID;
    // On again: each class as its handlers make it (never one with nothing to call).
    manager.SetColliderTransformMessages(true);
    EXPECT_TRUE(manager.GetColliderTransformMessages());
    for (size_t i = 0; i < handled.size(); ++i)
        EXPECT_EQ(registry.HasHandler(manager.GetColliderClasses()[i], message), handled[i]) << i;

    // A step leaves them on.
    manager.Step();
    EXPECT_TRUE(manager.GetColliderTransformMessages());
    for (size_t i = 0; i < handled.size(); ++i)
        EXPECT_EQ(registry.HasHandler(manager.GetColliderClasses()[i], message), handled[i]) << i;
}

// Rigid bodies driven through the manager's step and interpolation, with no
// gravity so poses move only by the velocities set here.
class Physics2DManagerStepTest : public Physics2DWorldTest
{
protected:
    void SetUp() override
    {
        Physics2DWorldTest::SetUp();
        GetPhysics2DSettings().m_Gravity = Vector2f(0.0f, 0.0f);
        GetPhysics2DSettings().ApplyGravity();
    }
    Rigidbody2D& Body(GameObject& go, UInt8 interpolation = Rigidbody2D::kNoInterpolation)
    {
        Rigidbody2D& rb = AddComponent<Rigidbody2D>(go);
        rb.SetInterpolation(interpolation);
        return rb;
    }
    static float X(GameObject& go) { return TransformOf(go).GetPosition().x; }
};

TEST_F(Physics2DManagerStepTest, ParentsAreWrittenBeforeTheirChildren)
{
    GameObject& parent = MakeGameObject("Parent", Vector3f(0.0f, 10.0f, 0.0f));
    GameObject& child = MakeGameObject("Child", Vector3f(3.0f, 10.0f, 0.0f), Quaternionf::identity(), &TransformOf(parent));
    Rigidbody2D& parentBody = Body(parent);
    Rigidbody2D& childBody = Body(child);
    parentBody.GetBody()->SetLinearVelocity(b2Vec2(5.0f, 0.0f));
    ASSERT_EQ(childBody.GetBody()->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));

    GetTimeManager().SetFixedDeltaTime(0.02f);
    GetPhysics2DManager()->Step();
    // The parent's write carried the child along; the child's own write put it back.
    EXPECT_NEAR(X(parent), 0.1f, 1e-5f);
    EXPECT_NEAR(X(child), 3.0f, 1e-5f);
    EXPECT_NEAR(childBody.GetBody()->GetPosition().x, 3.0f, 1e-5f);
}

TEST_F(Physics2DManagerStepTest, RestingBodyIsNeitherWrittenNorInterpolated)
{
    GameObject& go = MakeGameObject("Resting", Vector3f(1.0f, 0.0f, 0.0f));
    Rigidbody2D& rb = Body(go, Rigidbody2D::kInterpolate);
    RunFrames(2);
    rb.GetBody()->SetAwake(false);
    rb.GetBody()->SetTransform(b2Vec2(4.0f, 0.0f), 0.0f); // does not wake it
    RunFrames(3);
    EXPECT_FALSE(rb.GetBody()->IsAwake());
    EXPECT_EQ(X(go), 1.0f);
}

TEST_F(Physics2DManagerStepTest, InterpolationSwitchedOnWaitsForAStepThatStoredItsStartPose)
{
    GameObject& go = MakeGameObject("Late", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& rb = Body(go);
    rb.GetBody()->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
    // Frame 3 ends 0.01 s after its last fixed step: t = 0.5 from here on.
    RunFrames(3);
    const float fixedDelta = GetTimeManager().GetFixedDeltaTime();
    Physics2DManager& manager = *GetPhysics2DManager();

    rb.SetInterpolation(Rigidbody2D::kInterpolate);
    manager.Interpolate(); // not in the list before a step
    EXPECT_EQ(X(go), rb.GetBody()->GetPosition().x);
    manager.Step(); // joins the list after the start poses were taken
    manager.Interpolate();
    EXPECT_EQ(X(go), rb.GetBody()->GetPosition().x);
    manager.Step(); // now with a start pose
    manager.Interpolate();
    EXPECT_NEAR(X(go), rb.GetBody()->GetPosition().x - 0.5f * 10.0f * fixedDelta, 1e-4f);
}

TEST_F(Physics2DManagerStepTest, PastAFullStepInterpolationShowsTheBodyAndExtrapolationMovesOn)
{
    GameObject& smooth = MakeGameObject("Interpolated");
    GameObject& ahead = MakeGameObject("Extrapolated", Vector3f(0.0f, 5.0f, 0.0f));
    Rigidbody2D& interpolated = Body(smooth, Rigidbody2D::kInterpolate);
    Rigidbody2D& extrapolated = Body(ahead, Rigidbody2D::kExtrapolate);
    for (Rigidbody2D* rb : {&interpolated, &extrapolated})
        rb->GetBody()->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
    RunFrames(3);
    // A frame whose fixed steps did not run: the frame time is 2.5 steps past the last one.
    TimeManager& time = GetTimeManager();
    time.Update();
    const float elapsed = static_cast<float>(time.GetFrameTimeSet().m_Time - time.GetFixedTimeSet().m_Time);
    ASSERT_GT(elapsed / time.GetFixedDeltaTime(), 1.0f);
    GetPhysics2DManager()->Interpolate();
    EXPECT_NEAR(X(smooth), interpolated.GetBody()->GetPosition().x, 1e-5f);
    EXPECT_NEAR(X(ahead), extrapolated.GetBody()->GetPosition().x + 10.0f * elapsed, 1e-4f);
}

TEST_F(Physics2DManagerStepTest, BodyPushedToANonFinitePoseIsFoundAtTheOrigin)
{
    GameObject& go = MakeGameObject("Lost", Vector3f(2.0f, 3.0f, 5.0f));
    Rigidbody2D& rb = Body(go);
    // No fixtures: Box2D's tree never sees the pose.
    rb.GetBody()->SetTransform(b2Vec2(std::numeric_limits<float>::infinity(), 3.0f), 0.0f);
    rb.GetBody()->SetLinearVelocity(b2Vec2(1.0f, 1.0f));
    GetPhysics2DManager()->Step();
    EXPECT_EQ(rb.GetBody()->GetPosition(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(rb.GetBody()->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(TransformOf(go).GetPosition(), Vector3f(0.0f, 0.0f, 5.0f));
}

// The build's list holds the module's entry in its designed place (after 3D
// physics, before audio): its class declaration and its bindings' start hook.
TEST(Physics2DModuleTableTest, TheBuildsListHoldsThe2DEntry)
{
    InstallBuiltModules(false); // no scripting runtime here to run the bindings
    ModuleTable table;
    table.RunStartHooks();
    InstallBuiltInModules(nullptr, 0, true);
    std::vector<std::string> names;
    for (int i = 0; i < table.GetCount(); ++i)
        names.push_back(table.GetEntry(i).name);
    const std::vector<std::string> designed = {"Navigation", "Physics", "Physics2D", "Audio"};
    ASSERT_GE(names.size(), designed.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4), designed);
    const ModuleEntry* entry = table.Find("Physics2D");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->registerClasses, &DeclarePhysics2DClasses);
    const BuiltModuleList list = GetBuiltModules();
    EXPECT_NE(list.entries[entry - &table.GetEntry(0)].startHook, nullptr);
}
} // namespace physics2dworldtests
