// The 2D settings and material: clamps, the tunables record, gravity, the
// layer matrix query, the module's classes and transfer round trips.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Serialize/CopyObjectState.h"

namespace physics2dsettingstests
{
// Runs the 2D settings, the physics material and the class registry against the live module that
// the base fixture brings up. Tests write fields of the shared settings object directly, then call
// CheckConsistency, ApplyTunables or PostLoad and look for the result in the fields, the tunables
// record or the Box2D world itself. The settings, the world and the hooks outlive a test, so the
// fixture resets or restores them around each one. The last tests build type trees and write
// objects to bytes and back, which pins both the field order and the stored size.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Adds raw Box2D bodies to the module's fixture, so that a test can watch fixtures, contacts and
// sleep without any game objects. Default hooks stand in for the module's while a test runs, and
// TearDown puts the saved ones back.
class Physics2DSettingsTest : public physics2dtest::Physics2DTest
{
protected:
    void SetUp() override
    {
        // Comes first because the base SetUp starts the runtime and resets the settings; the hooks
        // and the world are used only after that.
        physics2dtest::Physics2DTest::SetUp();
        // Raw bodies have no colliders for the module's filter to accept.
        m_SavedHooks = GetPhysics2DContactHooks();
        SetPhysics2DContactHooks(Physics2DContactHooks());
    }
    void TearDown() override
    {
        SetPhysics2DContactHooks(m_SavedHooks);
        // The world is not rebuilt between tests, so a body left here would still be in it for the
        // next one.
        for (b2Body* body : m_RawBodies)
            GetPhysics2DWorld()->DestroyBody(body);
        m_RawBodies.clear();
        physics2dtest::Physics2DTest::TearDown();
    }
    // A Box2D body made directly in the module's world, with a 1x1 box.
    b2Body* RawBody(b2BodyType type, const b2Vec2& position, float gravityScale = 1.0f)
    {
        b2BodyDef def;
        def.type = type;
        def.position = position;
        def.gravityScale = gravityScale;
        b2Body* body = GetPhysics2DWorld()->CreateBody(&def);
        b2PolygonShape box;
        // SetAsBox takes half extents, so 0.5 gives a side of 1. CreateFixture clones the shape,
        // which is why a local one will do.
        box.SetAsBox(0.5f, 0.5f);
        body->CreateFixture(&box, 1.0f);
        m_RawBodies.push_back(body);
        return body;
    }
    // Each body from RawBody, owned by the world. TearDown destroys them all, so a test must not
    // destroy one itself.
    std::vector<b2Body*> m_RawBodies;
    Physics2DContactHooks m_SavedHooks;
};

TEST_F(Physics2DSettingsTest, ModuleStateExistsFromClassInitialisation)
{
    ASSERT_NE(GetPhysics2DManager(), nullptr);
    ASSERT_NE(GetPhysics2DWorld(), nullptr);
    EXPECT_EQ(GetIPhysics2D(), GetPhysics2DManager());
    b2Body* shared = GetPhysics2DStaticBody();
    // The shared static body must still look like a fresh Box2D body: at the origin, unrotated,
    // enabled, and with no user data that would tie it to an owner.
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetType(), b2_staticBody);
    EXPECT_EQ(shared->GetPosition(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(shared->GetAngle(), 0.0f);
    EXPECT_EQ(shared->GetUserData().pointer, 0u);
    EXPECT_TRUE(shared->IsEnabled());
    EXPECT_TRUE(shared->IsSleepingAllowed());
    EXPECT_EQ(shared->GetGravityScale(), 1.0f);
}

TEST_F(Physics2DSettingsTest, CheckConsistencyClampsIterationsAndTunables)
{
    struct IterationCase { int stored; int expected; };
    // Iterations have a lower bound of 1 and no upper bound in the range tried: -5 and 0 become 1,
    // while 40 stays 40.
    for (IterationCase c : {IterationCase{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {40, 40}})
    {
        Physics2DSettings& settings = GetPhysics2DSettings();
        settings.m_VelocityIterations = c.stored;
        settings.m_PositionIterations = c.stored;
        settings.CheckConsistency();
        EXPECT_EQ(settings.m_VelocityIterations, c.expected) << c.stored;
        EXPECT_EQ(settings.m_PositionIterations, c.expected) << c.stored;
    }

    struct TunableCase { float stored; float expected; };
    // The range is 0.0001 to 1000000. NaN must land on the lower bound, and it needs a case of its
    // own because every ordered comparison with it is false, so a clamp written the wrong way
    // round would let it through. Infinity lands on the upper bound like any value that is too
    // large.
    for (TunableCase c : {TunableCase{-1.0f, 0.0001f}, {0.0f, 0.0001f}, {0.00005f, 0.0001f}, {kNaN, 0.0001f},
                          {0.5f, 0.5f}, {1000000.0f, 1000000.0f}, {2000000.0f, 1000000.0f}, {kInf, 1000000.0f}})
    {
        Physics2DSettings& s = GetPhysics2DSettings();
        // Pointers to the ten float tunables let each stored value go through all of them in one
        // pass. The index in the failure message is the position in this list.
        float* fields[] = {&s.m_VelocityThreshold, &s.m_MaxLinearCorrection, &s.m_MaxAngularCorrection,
                           &s.m_MaxTranslationSpeed, &s.m_MaxRotationSpeed, &s.m_BaumgarteScale,
                           &s.m_BaumgarteTimeOfImpactScale, &s.m_TimeToSleep, &s.m_LinearSleepTolerance,
                           &s.m_AngularSleepTolerance};
        for (float* field : fields)
            *field = c.stored;
        s.CheckConsistency();
        for (size_t i = 0; i < std::size(fields); ++i)
            EXPECT_EQ(*fields[i], c.expected) << "field " << i << " stored " << c.stored;
    }
}

TEST_F(Physics2DSettingsTest, ShortLayerMatrixReadsAsPaddedWithCollidingLayers)
{
    Physics2DSettings& settings = GetPhysics2DSettings();
    settings.m_LayerCollisionMatrix.clear();
    settings.m_LayerCollisionMatrix.push_back(0x0u);
    // 0x5 has bits 0 and 2 set, so layer 1 collides with layers 0 and 2 but not with itself. Entry
    // 0 is all zeros and ignores every layer.
    settings.m_LayerCollisionMatrix.push_back(0x5u);
    settings.CheckConsistency();
    ASSERT_EQ(settings.m_LayerCollisionMatrix.size(), 2u); // kept as loaded
    EXPECT_EQ(settings.GetLayerCollisionMask(0), 0x0u);
    EXPECT_EQ(settings.GetLayerCollisionMask(1), 0x5u);
    for (int layer = 2; layer < 32; ++layer)
        EXPECT_EQ(settings.GetLayerCollisionMask(layer), 0xFFFFFFFFu) << layer;
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(0, 7));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(1, 0));
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(1, 1));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(1, 2));
    // Entry 20 is not stored and reads as all ones, so bit 3 is set and the pair collides.
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(20, 3));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(31, 31));
}

TEST_F(Physics2DSettingsTest, LayerQueryReadsOneEntryAndRefusesOutOfRangeLayers)
{
    Physics2DSettings& settings = GetPhysics2DSettings();
    // Indexing entry 31 directly needs a full matrix, which the reset in SetUp has to provide. The
    // unsigned 1u matters too: bit 31 is the sign bit of a 32-bit int.
    settings.m_LayerCollisionMatrix[31] = ~(1u << 31);
    settings.m_LayerCollisionMatrix[5] = ~(1u << 9);
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(31, 31));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(31, 30));
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(5, 9));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(9, 5)); // only entry a is read for (a, b)

    struct Case { int a; int b; };
    // One index past the end and one below zero, each in both positions, then both out of range at
    // once. A refused query answers false, the same as a colliding pair, so only the log tells
    // them apart.
    for (Case c : {Case{3, 32}, {32, 3}, {-1, 0}, {0, -1}, {100, 100}})
    {
        // A new capture for each case, so the count of 1 also shows that a call with two bad
        // layers logs once.
        LogCapture log;
        EXPECT_FALSE(settings.GetIgnoreLayerCollision(c.a, c.b)) << c.a << ", " << c.b;
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31");
        EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    }
}

TEST_F(Physics2DSettingsTest, ApplyTunablesConvertsEveryValueIntoTheRecord)
{
    Physics2DSettings& s = GetPhysics2DSettings();
    s.m_VelocityThreshold = 2.5f;
    s.m_MaxLinearCorrection = 0.3f;
    s.m_MaxAngularCorrection = 8.0f;
    s.m_MaxTranslationSpeed = 50.0f;
    s.m_MaxRotationSpeed = 180.0f;
    s.m_BaumgarteScale = 0.4f;
    s.m_BaumgarteTimeOfImpactScale = 0.6f;
    s.m_TimeToSleep = 1.5f;
    s.m_LinearSleepTolerance = 0.02f;
    s.m_AngularSleepTolerance = 4.0f;
    s.ApplyTunables();

    // Degrees to radians. Angular settings are stored in degrees and the record holds radians: 180
    // becomes about 3.14159. The comparisons are exact, so ApplyTunables must do the same float
    // arithmetic as the expected values here.
    const float k = 0.017453292f;
    // A reference to the live record, not a copy: the checks after Reset read the new values
    // through it.
    const Physics2DTunables& t = GetPhysics2DTunables();
    EXPECT_EQ(t.velocityThreshold, 2.5f);
    EXPECT_EQ(t.maxLinearCorrection, 0.3f);
    EXPECT_EQ(t.maxAngularCorrection, 8.0f * k);
    EXPECT_EQ(t.maxTranslation, 50.0f);
    // The squares are kept beside the limits and must change with them: 50 * 50 = 2500.
    EXPECT_EQ(t.maxTranslationSquared, 2500.0f);
    EXPECT_EQ(t.maxRotation, 180.0f * k);
    EXPECT_EQ(t.maxRotationSquared, (180.0f * k) * (180.0f * k));
    EXPECT_EQ(t.baumgarte, 0.4f);
    EXPECT_EQ(t.toiBaumgarte, 0.6f);
    EXPECT_EQ(t.timeToSleep, 1.5f);
    EXPECT_EQ(t.linearSleepTolerance, 0.02f);
    EXPECT_EQ(t.angularSleepTolerance, 4.0f * k);

    // Reset puts the defaults back into the record.
    s.Reset();
    // No ApplyTunables call comes before this, so Reset has to update the record itself.
    EXPECT_EQ(t.velocityThreshold, 1.0f);
    EXPECT_EQ(t.maxAngularCorrection, 8.0f * k);
    EXPECT_EQ(t.maxTranslation, 100.0f);
    EXPECT_EQ(t.maxRotation, 360.0f * k);
}

TEST_F(Physics2DSettingsTest, VelocityThresholdReachesLiveFixturesAndContacts)
{
    b2Body* ground = RawBody(b2_staticBody, b2Vec2(0.0f, 0.0f));
    // The boxes are 0.9 apart with half heights of 0.5 each, so they overlap by 0.1 and the first
    // step makes a contact.
    b2Body* box = RawBody(b2_dynamicBody, b2Vec2(0.0f, 0.9f));
    GetPhysics2DWorld()->Step(0.02f, 8, 3); // the overlapping pair gets a contact
    ASSERT_NE(GetPhysics2DWorld()->GetContactList(), nullptr);

    Physics2DSettings& settings = GetPhysics2DSettings();
    // Box2D copies the threshold into a fixture when it is created and mixes it into a contact
    // when that is created. Changing the record alone would leave both at the old value, so
    // ApplyTunables has to write to the existing ones.
    settings.m_VelocityThreshold = 3.0f;
    settings.ApplyTunables();
    for (b2Body* body : {ground, box})
        EXPECT_EQ(body->GetFixtureList()->GetRestitutionThreshold(), 3.0f);
    int contacts = 0;
    for (b2Contact* contact = GetPhysics2DWorld()->GetContactList(); contact; contact = contact->GetNext())
        if (contact->GetFixtureA()->GetBody() == box || contact->GetFixtureB()->GetBody() == box)
        {
            EXPECT_EQ(contact->GetRestitutionThreshold(), 3.0f);
            ++contacts;
        }
    // Guards against a loop that checked nothing: the pair must have exactly one contact.
    EXPECT_EQ(contacts, 1);
}

TEST_F(Physics2DSettingsTest, GravityWakesDynamicBodiesUnlessZero)
{
    b2Body* falling = RawBody(b2_dynamicBody, b2Vec2(10.0f, 0.0f));
    // Gravity scale 0: gravity cannot move this body, so a change of gravity has no reason to wake
    // it.
    b2Body* floating = RawBody(b2_dynamicBody, b2Vec2(20.0f, 0.0f), 0.0f);
    b2Body* kinematic = RawBody(b2_kinematicBody, b2Vec2(30.0f, 0.0f));
    for (b2Body* body : {falling, floating, kinematic})
        body->SetAwake(false);

    Physics2DSettings& settings = GetPhysics2DSettings();
    settings.m_Gravity = Vector2f(0.0f, 0.0f);
    // PostLoad passes the stored gravity on to the world. With zero gravity even the falling body
    // stays asleep.
    settings.PostLoad(0);
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity(), b2Vec2(0.0f, 0.0f));
    EXPECT_FALSE(falling->IsAwake());

    settings.m_Gravity = Vector2f(1.0f, -3.0f);
    settings.PostLoad(0);
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity(), b2Vec2(1.0f, -3.0f));
    // No step has run and the bodies are 10 apart, so only the gravity change can have woken this
    // one.
    EXPECT_TRUE(falling->IsAwake());
    EXPECT_FALSE(floating->IsAwake());
    EXPECT_FALSE(kinematic->IsAwake());
}

TEST_F(Physics2DSettingsTest, MaterialClampsFrictionAndBounciness)
{
    PhysicsMaterial2D* material = CreateObjectFromCode<PhysicsMaterial2D>();
    EXPECT_EQ(material->GetFriction(), 0.4f);
    EXPECT_EQ(material->GetBounciness(), 0.0f);
    struct Case { float stored; float friction; float bounciness; };
    // The same number goes to both setters, whose upper limits differ: 2 is kept as friction but
    // becomes bounciness 1, and 250000 becomes friction 100000. Negative values and NaN become 0
    // for both.
    for (Case c : {Case{-1.0f, 0.0f, 0.0f}, {kNaN, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f},
                   {2.0f, 2.0f, 1.0f}, {100000.0f, 100000.0f, 1.0f}, {250000.0f, 100000.0f, 1.0f}})
    {
        material->SetFriction(c.stored);
        material->SetBounciness(c.stored);
        EXPECT_EQ(material->GetFriction(), c.friction) << c.stored;
        EXPECT_EQ(material->GetBounciness(), c.bounciness) << c.stored;
    }
    // TearDown does not track objects made with CreateObjectFromCode in this test, so they are
    // destroyed by hand.
    DestroyObjectChecked(material);
}

TEST_F(Physics2DSettingsTest, ModuleClassesHaveTheirIDsBasesAndKinds)
{
    struct Expect { int classID; const char* name; int base; bool isAbstract; };
    // Each row holds the class ID, the name, the ID of the direct base and whether the class is
    // abstract. PolygonCollider2D, for example, goes 60 to 69 to 53 to 8.
    const Expect classes[] = {
        {19, "Physics2DSettings", 6, false},   {50, "Rigidbody2D", 2, false},
        {53, "Collider2D", 8, true},           {58, "CircleCollider2D", 53, false},
        {60, "PolygonCollider2D", 69, false},  {69, "PolygonColliderBase2D", 53, true},
        {61, "BoxCollider2D", 53, false},      {68, "EdgeCollider2D", 53, false},
        {230, "Joint2D", 8, true},             {229, "AnchoredJoint2D", 230, true},
        {231, "SpringJoint2D", 229, false},    {232, "DistanceJoint2D", 229, false},
        {233, "HingeJoint2D", 229, false},     {234, "SliderJoint2D", 229, false},
        {235, "WheelJoint2D", 229, false},     {62, "PhysicsMaterial2D", 130, false},
    };
    static_assert(std::size(classes) == 16);
    for (const Expect& e : classes)
    {
        const ClassInfo* info = FindClassInfo(e.classID);
        ASSERT_NE(info, nullptr) << e.name;
        EXPECT_EQ(info->className, e.name);
        EXPECT_EQ(GetSuperClassID(e.classID), e.base) << e.name;
        EXPECT_EQ(info->isAbstract, e.isAbstract) << e.name;
    }
    // The manager gathered the concrete colliders once.
    std::vector<SInt32> colliders(GetPhysics2DManager()->GetColliderClasses().begin(),
                                  GetPhysics2DManager()->GetColliderClasses().end());
    // The abstract classes 53 and 69 are left out. The comparison depends on order, so the list
    // must be ascending by ID.
    EXPECT_EQ(colliders, (std::vector<SInt32>{58, 60, 61, 68}));
}

// Names of the children of a type tree, in transfer order.
std::vector<std::string> FieldNames(Object& object)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    object.TransferTypeTree(builder);
    std::vector<std::string> names;
    // Top level only: the parts inside a compound field are not listed.
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    return names;
}

TEST_F(Physics2DSettingsTest, SettingsRoundTripInFieldOrder)
{
    Physics2DSettings* source = CreateObjectFromCode<Physics2DSettings>();
    // The binary data carries no field names, so reading depends on this exact order.
    EXPECT_EQ(FieldNames(*source),
              (std::vector<std::string>{"m_Gravity", "m_DefaultMaterial", "m_VelocityIterations",
                                        "m_PositionIterations", "m_VelocityThreshold", "m_MaxLinearCorrection",
                                        "m_MaxAngularCorrection", "m_MaxTranslationSpeed", "m_MaxRotationSpeed",
                                        "m_BaumgarteScale", "m_BaumgarteTimeOfImpactScale", "m_TimeToSleep",
                                        "m_LinearSleepTolerance", "m_AngularSleepTolerance",
                                        "m_RaycastsHitTriggers", "m_DeleteStopsCallbacks",
                                        "m_LayerCollisionMatrix"}));
    source->m_Gravity = Vector2f(1.5f, -2.0f);
    source->m_VelocityIterations = 12;
    source->m_PositionIterations = 5;
    // Differs from the default of 360, so a copy that was never filled in would fail.
    source->m_MaxRotationSpeed = 90.0f;
    source->m_AngularSleepTolerance = 3.0f;
    // Only one of the two neighbouring bools is changed, so swapping them on the way would show.
    source->m_RaycastsHitTriggers = false;
    source->m_LayerCollisionMatrix[7] = 0x1234u;

    dynamic_array<UInt8> bytes;
    // The size comes to 64 + 4 + 4 + 128 = 200 bytes; without the padding after the two bools it
    // would be 198.
    WriteObjectToArray(*source, bytes, 0);
    // 2 + 2 (reference) + 2 + 10 numbers, two bools aligned to 4, the count and 32 entries.
    EXPECT_EQ(bytes.size(), 16u * 4 + 4 + 4 + 32u * 4);
    Physics2DSettings* copy = CreateObjectFromCode<Physics2DSettings>();
    ReadObjectFromArray(*copy, bytes, 0);
    EXPECT_EQ(copy->m_Gravity.x, 1.5f);
    EXPECT_EQ(copy->m_Gravity.y, -2.0f);
    EXPECT_EQ(copy->m_VelocityIterations, 12);
    EXPECT_EQ(copy->m_PositionIterations, 5);
    EXPECT_EQ(copy->m_MaxRotationSpeed, 90.0f);
    EXPECT_EQ(copy->m_AngularSleepTolerance, 3.0f);
    EXPECT_FALSE(copy->m_RaycastsHitTriggers);
    EXPECT_TRUE(copy->m_DeleteStopsCallbacks);
    ASSERT_EQ(copy->m_LayerCollisionMatrix.size(), 32u);
    EXPECT_EQ(copy->m_LayerCollisionMatrix[7], 0x1234u);
    DestroyObjectChecked(source);
    DestroyObjectChecked(copy);
}

TEST_F(Physics2DSettingsTest, MaterialRoundTripsWithItsFieldFlags)
{
    PhysicsMaterial2D* source = CreateObjectFromCode<PhysicsMaterial2D>();
    source->SetName("Ice");
    // Both values lie inside their clamp ranges, so the setters keep them and the copy can be
    // compared exactly.
    source->SetFriction(0.05f);
    source->SetBounciness(0.75f);

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    source->TransferTypeTree(builder);
    EXPECT_EQ(FieldNames(*source), (std::vector<std::string>{"m_Name", "friction", "bounciness"}));
    for (const char* field : {"friction", "bounciness"})
    {
        const TypeTree* node = TypeTree::FindByPath(tree, field);
        ASSERT_NE(node, nullptr) << field;
        // The mask tests one bit, so other flags on the node do not matter.
        EXPECT_EQ(node->m_MetaFlag & 0x800u, 0x800u) << field;
    }

    dynamic_array<UInt8> bytes;
    WriteObjectToArray(*source, bytes, 0);
    PhysicsMaterial2D* copy = CreateObjectFromCode<PhysicsMaterial2D>();
    ReadObjectFromArray(*copy, bytes, 0);
    EXPECT_STREQ(copy->GetName(), "Ice");
    EXPECT_EQ(copy->GetFriction(), 0.05f);
    EXPECT_EQ(copy->GetBounciness(), 0.75f);
    DestroyObjectChecked(source);
    DestroyObjectChecked(copy);
}
} // namespace physics2dsettingstests
