// The 3D physics module's script side on the real bindings, through the
// managed API: the rows it registers, the ray casts' direction handling and
// defaults, a collider's own cast, the component members, and the managed
// objects made for the module (collisions, hit arrays, controller hits).
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Mono/MessageArgumentConverters.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Physics/Bindings/PhysicsScriptBindings.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsModuleScripting.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PhysicsReports.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Physics/Collision.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/PhysicsCalls.h"
#include "ScriptApi/Physics/RaycastHit.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;
namespace VE = VelmoEngine;

namespace physicsscriptbindingstests
{
// Used as a cast distance that sets no limit on reach: a ray along x then meets the boxes at 5 and
// at 10 alike.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The module's classes join the engine start of the scripting tests.
struct PhysicsClassesForScripts
{
    // Runs while static objects are built, so the entry is in the shared list before a fixture's
    // SetUp starts the engine from it. An entry added after that start would come too late.
    PhysicsClassesForScripts() { scenetest::TestClassDeclarations().emplace(kPhysicsManagerClassID, &DeclarePhysicsClasses); }
};
// Exists only for its constructor's effect; nothing reads it afterwards.
PhysicsClassesForScripts s_PhysicsClasses;

// What a probe's game object received: the message, the other side's
// collider and game object, read inside the handler.
struct Received
{
    // Names are copied out as text, so the checks made after the frame do not depend on the
    // message's script object or on the game objects still being there.
    std::string receiver, message, collider, gameObject;
    // The y part of the first contact's normal for collisions, 0 when the report carries no
    // contact. For controller hits it holds the normal's x part instead, because the wall in that
    // test is met along x.
    float normalY;
};
// Shared by all probes of a test, in order of arrival. A test that checks two phases must clear it
// between them, and TearDown clears it so that nothing leaks into the next test.
std::vector<Received> s_Received;

// The receiving end of the message tests: each handler turns its argument into one Received entry.
// The handler names must match the messages the engine sends, since the tests compare the stored
// message text with them.
class CollisionProbe : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", CollisionProbe, VelmoEngine::MonoBehaviour)
    void OnCollisionEnter(Ref<VelmoEngine::Collision> collision) { Note("OnCollisionEnter", collision); }
    void OnCollisionExit(Ref<VelmoEngine::Collision> collision) { Note("OnCollisionExit", collision); }
    // Here gameObject is filled with the controller's game object and not the other side's, so a
    // walker that hits a wall stores its own name there and the wall's name in collider.
    void OnControllerColliderHit(Ref<VelmoEngine::ControllerColliderHit> hit)
    {
        s_Received.push_back({get_gameObject()->get_name()->ToUtf8(), "OnControllerColliderHit",
                              hit->get_collider()->get_gameObject()->get_name()->ToUtf8(),
                              hit->get_controller()->get_gameObject()->get_name()->ToUtf8(), hit->get_normal().x});
    }
    // Common to enter and exit. The other side is read twice, through the collision's collider and
    // through its own game object, so a test can see that both lead to the same place.
    void Note(const char* message, const Ref<VelmoEngine::Collision>& collision)
    {
        Ref<managed::Array<VelmoEngine::ContactPoint>> contacts = collision->get_contacts();
        // The length is tested before element 0 is read, because a collision may come with an
        // empty contact array; 0 is stored then, which no check on the normal's sign would accept.
        s_Received.push_back({get_gameObject()->get_name()->ToUtf8(), message, collision->get_collider()->get_gameObject()->get_name()->ToUtf8(),
                              collision->get_gameObject()->get_name()->ToUtf8(),
                              contacts->GetLength() > 0 ? (*contacts)[0].get_normal().y : 0.0f});
    }
};
// Puts the probe class into the test scripts' image, from which AddProbe later looks it up by
// name. A further script class for these tests has to be added to this declaration list.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<CollisionProbe>(image);
});

// Asks for the object's script counterpart, which is made if there is none yet. T may be a base
// class, as when a BoxCollider is asked for as a Collider; a counterpart of an unrelated type
// gives an empty reference through the dynamic_cast. The tests compare these pointers, so they
// rely on getting the same counterpart at each request.
template<class T>
Ref<T> TwinOf(Object& object)
{
    return Ref<T>(dynamic_cast<T*>(GetOrCreateScriptingObject(&object)));
}

// A missing collider becomes "-", so a failed comparison prints a readable name instead of
// dereferencing null.
std::string NameOf(const Ref<VE::Collider>& collider)
{
    return collider ? collider->get_gameObject()->get_name()->ToUtf8() : std::string("-");
}

// The physics fixture's objects and frames over the scripting tests' engine
// start (one engine start per process: the scripting one declares the module).
class PhysicsScriptBindingsTest : public physicstest::PhysicsTest
{
protected:
    // The order matters: the bindings may only be registered once the scripting runtime runs, and
    // the fixture's own StartTest comes last so that objects are made with both in place.
    void SetUp() override
    {
        monotest::EnsureMonoRuntime();
        RegisterPhysicsScriptBindings();
        StartTest();
    }
    // Undoes SetUp in reverse: the script objects and the converter are withdrawn before the base
    // fixture takes its part down.
    void TearDown() override
    {
        s_Received.clear();
        UnregisterPhysicsScriptBindings();
        physicstest::PhysicsTest::TearDown();
    }

    // A static box of size at position on layer.
    BoxCollider& MakeBox(const char* name, const Vector3f& position, int layer = 0,
                         const Vector3f& size = Vector3f(1.0f, 1.0f, 1.0f))
    {
        // The box is centred on position, so a unit box at x = 5 has its near face at 4.5, the
        // distance the ray tests expect. No Rigidbody is added, which is what keeps it static.
        GameObject& go = MakeGameObject(name, position, Quaternionf::identity(), nullptr, layer);
        BoxCollider& box = AddComponent<BoxCollider>(go);
        box.SetSize(size);
        return box;
    }
    // Adds the probe the way the engine adds a script: the MonoBehaviour class ID together with
    // the script class found by name. The leading :: picks the engine's function over the
    // fixture's template of the same name. A failure is recorded with the engine's own error text
    // and the test goes on.
    void AddProbe(GameObject& go)
    {
        EngineString error;
        Component* component = ::AddComponent(go, MonoBehaviour::kClassID,
                                               ToScriptingClass(monotest::FindScriptClass("CollisionProbe")), &error);
        EXPECT_NE(component, nullptr) << error;
    }
};

TEST_F(PhysicsScriptBindingsTest, RegistersTheRowsWithTheirSignatures)
{
    for (std::span<const EC::CallRow> table :
         {std::span<const EC::CallRow>(EC::kPhysicsCalls), std::span<const EC::CallRow>(EC::kRigidbodyCalls),
          std::span<const EC::CallRow>(EC::kColliderCalls), std::span<const EC::CallRow>(EC::kBoxColliderCalls)})
        for (const EC::CallRow& row : table)
        {
            // Names the row in a failure message, as one loop walks four tables.
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(row.boundLater); // the bridge alone leaves them missing
            const std::type_info* signature = managed::GetInternalCallSignature(row.name);
            // Stops the test before the dereference below when a row has no registered signature.
            ASSERT_NE(signature, nullptr);
            // The type_info objects are compared by value and not by address, since equal types
            // are not bound to share one address.
            EXPECT_TRUE(*signature == *row.signature);
        }
    EXPECT_EQ(GetPhysicsScriptObjects() != nullptr, true);
}

// The program's entry: the module's classes and the bindings' start hook in
// the build's module list; a table filled from that entry runs the hook.
TEST_F(PhysicsScriptBindingsTest, TheModuleTableRunsTheStartHookFromThePhysicsEntry)
{
    // SetUp has already registered everything, so it is withdrawn first. The two checks that
    // follow prove the empty state; without them the final checks would pass even if the hook
    // never ran.
    UnregisterPhysicsScriptBindings();
    ASSERT_EQ(GetPhysicsScriptObjects(), nullptr);
    ASSERT_EQ(GetMessageArgumentConverter(kMessageParameterCollision), nullptr);
    const BuiltModuleList list = GetBuiltModules();
    const ModuleEntry* physics = std::find_if(list.entries, list.entries + list.count, [](const ModuleEntry& entry) {
        return std::string(entry.name) == "Physics";
    });
    // find_if gives the end pointer when no entry is called "Physics"; passing that on as a
    // one-entry list would read past the array.
    ASSERT_NE(physics, list.entries + list.count);
    InstallBuiltInModules(physics, 1, true); // the other modules' hooks stay out of this test
    ModuleTable table;
    table.RunStartHooks();
    // The installed list is emptied again before the checks, so an early exit from one of them
    // cannot leave the single entry behind for later tests. The table made above is still read
    // below.
    InstallBuiltInModules(nullptr, 0, true);
    ASSERT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.Find("Physics")->registerClasses, &DeclarePhysicsClasses);
    EXPECT_EQ(table.Find("Physics")->startHook, &RegisterPhysicsScriptBindings);
    EXPECT_NE(GetPhysicsScriptObjects(), nullptr);
    EXPECT_NE(GetMessageArgumentConverter(kMessageParameterCollision), nullptr);
}

TEST_F(PhysicsScriptBindingsTest, TinyDirectionsHitNothingAndLongOnesCastTheUnitRay)
{
    // The near faces lie at x = 4.5 and x = 9.5, which decides the expected hits and counts in the
    // table.
    MakeBox("Near", Vector3f(5.0f, 0.0f, 0.0f));
    MakeBox("Far", Vector3f(10.0f, 0.0f, 0.0f));
    const VE::Vector3 origin(0.0f, 0.0f, 0.0f);
    struct Case
    {
        VE::Vector3 direction;
        float distance;
        // The answer of the single cast; all is the length of the array RaycastAll gives for the
        // same ray.
        bool hit;
        int all;
    };
    // A direction of length 1e-6 counts as no direction, just like zero. In the fifth row a reach
    // scaled by the direction would be 5 * 10 = 50 and find both boxes; the expected count of 1
    // rules that out. In the last row 4 falls short of the near face at 4.5.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, kInfinity, false, 0},
        {{1e-6f, 0.0f, 0.0f}, kInfinity, false, 0},
        {{1.0f, 0.0f, 0.0f}, kInfinity, true, 2},
        {{10.0f, 0.0f, 0.0f}, kInfinity, true, 2},
        // The distance is not scaled with the direction: 10 still reaches only the near box.
        {{10.0f, 0.0f, 0.0f}, 5.0f, true, 1},
        {{1.0f, 0.0f, 0.0f}, 4.0f, false, 0},
    };
    for (const Case& c : cases)
    {
        // Direction and distance together tell the rows apart in a failure message, as several
        // rows share one or the other.
        SCOPED_TRACE(std::to_string(c.direction.x) + " / " + std::to_string(c.distance));
        VE::RaycastHit hit;
        hit.m_Collider = TwinOf<VE::Collider>(*GetPhysicsManagerPtr()); // any non-null value: cleared by the cast
        const bool result = VE::Physics::Raycast(origin, c.direction, hit, c.distance, -1);
        EXPECT_EQ(result, c.hit);
        if (c.hit)
        {
            // With both boxes in reach the single cast has to give the nearer one. Distance and
            // point are the same for directions of length 1 and 10, which shows that the distance
            // is measured along the unit ray.
            EXPECT_EQ(NameOf(hit.get_collider()), "Near");
            EXPECT_FLOAT_EQ(hit.get_distance(), 4.5f);
            EXPECT_FLOAT_EQ(hit.m_Point.x, 4.5f);
            EXPECT_FLOAT_EQ(hit.m_Normal.x, -1.0f);
        }
        else
        {
            EXPECT_EQ(hit.m_Collider.Get(), nullptr);
        }
        Ref<managed::Array<VE::RaycastHit>> all = VE::Physics::RaycastAll(origin, c.direction, c.distance, -1);
        // A cast that finds nothing still gives an array, of length 0, so scripts can loop over it
        // without a null check.
        ASSERT_TRUE(all);
        EXPECT_EQ(all->GetLength(), c.all);
    }
}

TEST_F(PhysicsScriptBindingsTest, RaycastAllGivesEveryHitWithItsTwin)
{
    BoxCollider& near = MakeBox("Near", Vector3f(5.0f, 0.0f, 0.0f));
    BoxCollider& far = MakeBox("Far", Vector3f(10.0f, 0.0f, 0.0f));
    Ref<managed::Array<VE::RaycastHit>> all =
        VE::Physics::RaycastAll(VE::Ray(VE::Vector3(0, 0, 0), VE::Vector3(1, 0, 0)), kInfinity, -1);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->GetLength(), 2);
    // The array's order is not part of what is tested, so the hits are gathered as pairs and
    // sorted by distance before they are compared with the near and the far box.
    std::vector<std::pair<VE::Collider*, float>> seen;
    for (int32_t i = 0; i < all->GetLength(); ++i)
        seen.push_back({(*all)[i].get_collider().Get(), (*all)[i].get_distance()});
    std::sort(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_EQ(seen[0].first, TwinOf<VE::Collider>(near).Get());
    EXPECT_FLOAT_EQ(seen[0].second, 4.5f);
    EXPECT_EQ(seen[1].first, TwinOf<VE::Collider>(far).Get());
    EXPECT_FLOAT_EQ(seen[1].second, 9.5f);
}

TEST_F(PhysicsScriptBindingsTest, TheDefaultMaskSkipsLayerTwoAndTheRayFormEqualsTheOriginForm)
{
    // The box on layer 2 stands in front on purpose: if the default mask let it through, it would
    // be hit at 4.5 and hide the box on layer 9.
    MakeBox("Layer2", Vector3f(5.0f, 0.0f, 0.0f), 2);
    MakeBox("Layer9", Vector3f(10.0f, 0.0f, 0.0f), 9);
    const VE::Ray ray(VE::Vector3(0, 0, 0), VE::Vector3(1, 0, 0));
    VE::RaycastHit byRay;
    ASSERT_TRUE(VE::Physics::Raycast(ray, byRay));
    EXPECT_EQ(NameOf(byRay.get_collider()), "Layer9");
    VE::RaycastHit byOrigin;
    // The same cast with each default written out. The results below are compared exactly, without
    // a tolerance, because both forms should end in one and the same engine call.
    ASSERT_TRUE(VE::Physics::Raycast(ray.origin, ray.direction, byOrigin, kInfinity, VE::Physics::kDefaultRaycastLayers));
    EXPECT_EQ(byOrigin.m_Collider.Get(), byRay.m_Collider.Get());
    EXPECT_EQ(byOrigin.m_Distance, byRay.m_Distance);
    EXPECT_EQ(byOrigin.m_Point.x, byRay.m_Point.x);
    EXPECT_EQ(byOrigin.m_Normal.x, byRay.m_Normal.x);
    EXPECT_EQ(byOrigin.m_FaceID, byRay.m_FaceID);
    // Every layer: layer 2 is hit first; the default of the three-argument RaycastAll skips it.
    VE::RaycastHit every;
    // A mask of -1 has all bits set, so no layer is left out.
    ASSERT_TRUE(VE::Physics::Raycast(ray, every, kInfinity, -1));
    EXPECT_EQ(NameOf(every.get_collider()), "Layer2");
    Ref<managed::Array<VE::RaycastHit>> all = VE::Physics::RaycastAll(ray.origin, ray.direction, kInfinity);
    ASSERT_EQ(all->GetLength(), 1);
    EXPECT_EQ(NameOf((*all)[0].get_collider()), "Layer9");
    EXPECT_EQ(VE::Physics::RaycastAll(ray, kInfinity, -1)->GetLength(), 2);
}

TEST_F(PhysicsScriptBindingsTest, AColliderCastHitsOnlyItselfAndAnswersItsReceiver)
{
    BoxCollider& near = MakeBox("Near", Vector3f(5.0f, 0.0f, 0.0f));
    BoxCollider& far = MakeBox("Far", Vector3f(10.0f, 0.0f, 0.0f));
    const VE::Ray ray(VE::Vector3(0, 0, 0), VE::Vector3(1, 0, 0));
    Ref<VE::Collider> farTwin = TwinOf<VE::Collider>(far);
    VE::RaycastHit hit;
    // The near box lies on the ray before the far one, yet the far collider's cast answers with
    // itself at 9.5, its own near face: other colliders neither block the ray nor appear in the
    // result.
    ASSERT_TRUE(farTwin->Raycast(ray, hit, kInfinity));
    EXPECT_EQ(hit.m_Collider.Get(), farTwin.Get());
    EXPECT_FLOAT_EQ(hit.m_Distance, 9.5f);
    // Out of reach: no hit, the record's collider cleared.
    EXPECT_FALSE(farTwin->Raycast(ray, hit, 9.0f));
    // The record still held the far collider from the successful cast above, so null here shows
    // that the miss itself cleared it.
    EXPECT_EQ(hit.m_Collider.Get(), nullptr);
    // The same ray and reach that missed the far box at 9.5 hits the near one at 4.5: the answer
    // depends on the collider the call is made on.
    EXPECT_TRUE(TwinOf<VE::Collider>(near)->Raycast(ray, hit, 9.0f));
}

TEST_F(PhysicsScriptBindingsTest, ComponentMembersReachTheEngine)
{
    GameObject& go = MakeGameObject("Body", Vector3f(0.0f, 3.0f, 0.0f));
    Rigidbody& body = AddComponent<Rigidbody>(go);
    BoxCollider& box = AddComponent<BoxCollider>(go);
    Ref<VE::Rigidbody> bodyTwin = TwinOf<VE::Rigidbody>(body);
    Ref<VE::BoxCollider> boxTwin = TwinOf<VE::BoxCollider>(box);

    bodyTwin->set_isKinematic(true);
    EXPECT_TRUE(body.GetIsKinematic());
    // Switched off and on again, so that a setter ignoring its argument would be caught.
    bodyTwin->set_detectCollisions(false);
    EXPECT_FALSE(body.GetDetectCollisions());
    bodyTwin->set_detectCollisions(true);
    EXPECT_TRUE(body.GetDetectCollisions());

    boxTwin->set_size(VE::Vector3(2.0f, 4.0f, 6.0f));
    boxTwin->set_center(VE::Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(box.GetSize(), Vector3f(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(boxTwin->get_center().y, 1.0f);
    EXPECT_EQ(boxTwin->get_size().z, 6.0f);
    const VE::Bounds bounds = boxTwin->get_bounds();
    Vector3f center, extents;
    // The script side's bounds are held against the engine's own first; the numbers below then
    // check that these are right in themselves.
    box.GetBounds(center, extents);
    EXPECT_EQ(Vector3f(bounds.center.x, bounds.center.y, bounds.center.z), center);
    EXPECT_EQ(Vector3f(bounds.extents.x, bounds.extents.y, bounds.extents.z), extents);
    // The object stands at y = 3 and the box's centre is shifted by 1, which gives 4 in world
    // space. Extents are half sizes: 2 / 2 = 1 along x and 6 / 2 = 3 along z.
    EXPECT_NEAR(bounds.center.y, 4.0f, 1e-4f);
    EXPECT_NEAR(bounds.extents.x, 1.0f, 1e-4f);
    EXPECT_NEAR(bounds.extents.z, 3.0f, 1e-4f);

    // The collider names the Rigidbody on its own game object, and as the same script object that
    // was obtained from the engine component.
    EXPECT_EQ(boxTwin->get_attachedRigidbody().Get(), bodyTwin.Get());
    EXPECT_TRUE(boxTwin->get_enabled());
    boxTwin->set_enabled(false);
    EXPECT_FALSE(box.GetEnabled());
    EXPECT_FALSE(boxTwin->get_enabled());
    boxTwin->set_isTrigger(true);
    EXPECT_TRUE(box.GetIsTrigger());
    EXPECT_TRUE(boxTwin->get_isTrigger());

    // Set on the engine side and read through the script side, the opposite way round from the
    // setters above.
    GetPhysicsManager().SetGravity(Vector3f(0.0f, -4.0f, 1.0f));
    EXPECT_EQ(VE::Physics::get_gravity().y, -4.0f);
    EXPECT_EQ(VE::Physics::get_gravity().z, 1.0f);
}

// The box's one-call read answers what its four getters answer, in each state a control's collider check tells
// apart.
TEST_F(PhysicsScriptBindingsTest, BoxFlagsAndShapeAnswerAsTheFourGetters)
{
    GameObject& go = MakeGameObject("Shape");
    BoxCollider& box = AddComponent<BoxCollider>(go);
    Ref<VE::BoxCollider> twin = TwinOf<VE::BoxCollider>(box);
    struct Row
    {
        bool isTrigger, enabled;
        Vector3f size, center;
    };
    // The values are picked for a comparison by bytes: -0.0 differs from 0.0 only there, and very
    // small, very large and zero sizes would show any rounding or clamping done on one path and
    // not on the other.
    const Row rows[] = {
        {false, true, Vector3f(1.0f, 2.0f, 0.001f), Vector3f(0.5f, -1.0f, 0.0f)},
        {true, false, Vector3f(3.0f, 0.25f, 4.0f), Vector3f(-0.0f, 7.0f, -2.5f)},
        {false, false, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1e-7f, 0.0f, 1e7f)},
    };
    for (const Row& row : rows)
    {
        box.SetIsTrigger(row.isTrigger);
        box.SetEnabled(row.enabled);
        box.SetSize(row.size);
        box.SetCenter(row.center);
        // Both flags start as the opposite of what is expected, so a call that leaves one
        // unwritten fails.
        bool isTrigger = !row.isTrigger, enabled = !row.enabled;
        VE::Vector3 size, center;
        twin->GetFlagsAndShape(isTrigger, enabled, size, center);
        EXPECT_EQ(isTrigger, twin->get_isTrigger());
        EXPECT_EQ(enabled, twin->get_enabled());
        const VE::Vector3 oneSize = twin->get_size(), oneCenter = twin->get_center();
        // Compared as memory because == would take -0.0 and 0.0 for equal. The measure is the
        // separate getters, not the row: what counts is that both ways of reading agree.
        EXPECT_EQ(std::memcmp(&size, &oneSize, sizeof size), 0);
        EXPECT_EQ(std::memcmp(&center, &oneCenter, sizeof center), 0);
        // The flags are also held against the row, since two equally wrong answers would satisfy
        // the comparison with the getters.
        EXPECT_EQ(isTrigger, row.isTrigger);
        EXPECT_EQ(enabled, row.enabled);
    }
}

// The record members called by name through their declarations answer what the C++ members answer: the
// components', the world's gravity, the collision's relative velocity and the records' own getters, which
// answer alike on a box of the record.
TEST_F(PhysicsScriptBindingsTest, RecordMembersByNameAnswerAsTheMembers)
{
    using managed::Value;
    using managed::testing::BoxReceiverDifference;
    using managed::testing::BytesOf;
    using managed::testing::CallForBytes;
    using managed::testing::CallOn;
    using managed::testing::RecordArg;
    GameObject& go = MakeGameObject("Declared", Vector3f(1.0f, 3.0f, 0.0f));
    Rigidbody& body = AddComponent<Rigidbody>(go);
    BoxCollider& box = AddComponent<BoxCollider>(go);
    BoxCollider& floor = MakeBox("DeclaredFloor", Vector3f(0.0f, -2.0f, 0.0f));
    Ref<VE::BoxCollider> boxTwin = TwinOf<VE::BoxCollider>(box);
    GetPhysicsManager().SetGravity(Vector3f(0.5f, -4.0f, 1.0f));

    VE::Vector3 size(2.0f, 4.0f, 6.0f), center(0.0f, 1.0f, -1.0f);
    for (const auto& [setter, value] : {std::pair{"set_size", RecordArg(size)}, std::pair{"set_center", RecordArg(center)}})
    {
        // The method is looked up by name together with its one argument, then invoked on the
        // script object, so the call goes through the declaration and not through the C++ member.
        const managed::Method* m = managed::testing::FindDeclared(boxTwin->GetClass(), setter, {&value, 1});
        ASSERT_NE(m, nullptr) << setter;
        ASSERT_TRUE(m->Invoke(boxTwin.Get(), {&value, 1})) << setter;
    }
    // Read from the engine component, which shows that the invoked setter reached it and did not
    // just report success.
    EXPECT_EQ(box.GetSize(), Vector3f(2.0f, 4.0f, 6.0f));

    Collision record;
    record.events = 2;
    // Side 0 is the body with its box, side 1 the floor, which has no Rigidbody. With flipped left
    // alone the collision is built as side 0 sees it.
    record.rigidbodies[0] = &body;
    record.colliders[0] = &box;
    record.colliders[1] = &floor;
    record.relativeVelocity = Vector3f(0.25f, -3.0f, 0.0f);
    record.contacts.push_back(ContactPoint{&box, &floor, Vector3f(0.5f, -1.5f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)});
    Ref<VE::Collision> collision = MakeScriptCollision(record);
    ASSERT_TRUE(collision);
    // Copied out of the array, so that the by-name calls and the C++ members work on one local
    // record.
    VE::ContactPoint point = (*collision->get_contacts())[0];
    VE::RaycastHit hit;
    hit.m_Point = VE::Vector3(1, 2, 3);
    hit.m_Distance = 2.5f;
    // The box sits on an object with a Rigidbody, so the hit's collider, rigidbody and transform
    // all have something to answer; the object rows below insist on non-null.
    hit.m_Collider = boxTwin;

    const managed::Class* physics = managed::ClassOf<VE::Physics>();
    const managed::Class* contact = managed::ClassOf<VE::ContactPoint>();
    const managed::Class* hitClass = managed::ClassOf<VE::RaycastHit>();
    const Value boxValue = Value::FromObject(boxTwin);
    const Value collisionValue = Value::FromObject(collision);
    const Value pointValue = RecordArg(point);
    const Value hitValue = RecordArg(hit);
    struct Row
    {
        const managed::Class* klass;
        // A reference, so the receivers must outlive the table. The gravity row passes a temporary
        // empty Value, as a static member has no receiver; brace initialisation of the array keeps
        // that temporary alive as long as the array. Giving Row a constructor would end this.
        const Value& receiver;
        const char* name;
        // Held as a function so that the C++ member is called only when its row is compared.
        std::function<std::vector<std::byte>()> member;
    };
    const Row records[] = {
        {boxTwin->GetClass(), boxValue, "get_center", [&] { return BytesOf(boxTwin->get_center()); }},
        {boxTwin->GetClass(), boxValue, "get_size", [&] { return BytesOf(boxTwin->get_size()); }},
        {boxTwin->GetClass(), boxValue, "get_bounds", [&] { return BytesOf(boxTwin->get_bounds()); }},
        {physics, Value(), "get_gravity", [] { return BytesOf(VE::Physics::get_gravity()); }},
        {collision->GetClass(), collisionValue, "get_relativeVelocity",
         [&] { return BytesOf(collision->get_relativeVelocity()); }},
        {contact, pointValue, "get_point", [&] { return BytesOf(point.get_point()); }},
        {contact, pointValue, "get_normal", [&] { return BytesOf(point.get_normal()); }},
        {hitClass, hitValue, "get_point", [&] { return BytesOf(hit.get_point()); }},
    };
    for (const Row& row : records)
    {
        SCOPED_TRACE(row.name);
        const std::vector<std::byte> declared = CallForBytes(row.klass, row.receiver, row.name, {});
        // Without this, two empty answers would count as equal and the row would prove nothing.
        ASSERT_FALSE(declared.empty());
        EXPECT_EQ(declared, row.member());
        // Only a record receiver has a boxed form to compare with; the component, the collision
        // and the static call are left out.
        if (row.receiver.kind == managed::ValueKind::Record)
            EXPECT_EQ(BoxReceiverDifference(row.klass, row.receiver, row.name, {}), "");
    }
    // The records' getters answering objects and numbers.
    struct ObjectRow
    {
        const managed::Class* klass;
        const Value& receiver;
        const char* name;
        managed::Object* expected;
    };
    const ObjectRow objects[] = {
        {contact, pointValue, "get_thisCollider", point.get_thisCollider().Get()},
        {contact, pointValue, "get_otherCollider", point.get_otherCollider().Get()},
        {hitClass, hitValue, "get_collider", hit.get_collider().Get()},
        {hitClass, hitValue, "get_rigidbody", hit.get_rigidbody().Get()},
        {hitClass, hitValue, "get_transform", managed::ObjectOf(hit.get_transform().Get())},
    };
    for (const ObjectRow& row : objects)
    {
        SCOPED_TRACE(row.name);
        // A null expectation would match a call that failed to find its object, so each row must
        // have a real one.
        ASSERT_NE(row.expected, nullptr);
        EXPECT_EQ(CallOn(row.klass, row.receiver, row.name, {}).object.Get(), row.expected);
        EXPECT_EQ(BoxReceiverDifference(row.klass, row.receiver, row.name, {}), "");
    }
    EXPECT_EQ(CallOn(hitClass, hitValue, "get_distance", {}).float32, 2.5f);
    EXPECT_EQ(BoxReceiverDifference(hitClass, hitValue, "get_distance", {}), "");
}

TEST_F(PhysicsScriptBindingsTest, KinematicMovesArriveWithTheNextStep)
{
    GameObject& go = MakeGameObject("Mover");
    Rigidbody& body = AddComponent<Rigidbody>(go);
    AddComponent<BoxCollider>(go);
    Ref<VE::Rigidbody> twin = TwinOf<VE::Rigidbody>(body);
    // Made kinematic before the moves, so the body follows its given targets and gravity does not
    // pull it away from them.
    twin->set_isKinematic(true);
    twin->MovePosition(VE::Vector3(1.0f, 2.0f, 3.0f));
    // A quarter turn about y: sin 45° = cos 45° = 0.7071 for the y and w parts.
    twin->MoveRotation(VE::Quaternion{0.0f, 0.70710678f, 0.0f, 0.70710678f});
    // The moves only set targets that a physics step carries out, so frames must run before the
    // transform is read.
    RunFrames(2);
    const Vector3f position = TransformOf(go).GetPosition();
    EXPECT_NEAR(position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(position.z, 3.0f, 1e-4f);
    EXPECT_NEAR(TransformOf(go).GetRotation().y, 0.70710678f, 1e-4f);
}

TEST_F(PhysicsScriptBindingsTest, DestroyedReceiversRaiseNullReferenceException)
{
    GameObject& go = MakeGameObject("Gone");
    BoxCollider& box = AddComponent<BoxCollider>(go);
    // Taken before the component is destroyed: the script object outlives it, and this is the
    // state in which a script still holds a reference to something gone.
    Ref<VE::BoxCollider> twin = TwinOf<VE::BoxCollider>(box);
    DestroyObjectChecked(&box);
    struct Call
    {
        const char* name;
        // The lambdas capture nothing and so convert to plain function pointers; each gets the
        // script object as its argument.
        void (*call)(VE::BoxCollider&);
    };
    const Call calls[] = {
        {"get_enabled", [](VE::BoxCollider& c) { (void)c.get_enabled(); }},
        {"set_isTrigger", [](VE::BoxCollider& c) { c.set_isTrigger(true); }},
        {"get_size", [](VE::BoxCollider& c) { (void)c.get_size(); }},
        {"GetFlagsAndShape", [](VE::BoxCollider& c) {
             bool isTrigger = false, enabled = false;
             VE::Vector3 size, center;
             c.GetFlagsAndShape(isTrigger, enabled, size, center);
         }},
        {"Raycast", [](VE::BoxCollider& c) {
             VE::RaycastHit hit;
             (void)c.Raycast(VE::Ray(VE::Vector3(0, 0, 0), VE::Vector3(1, 0, 0)), hit, 1.0f);
         }},
    };
    for (const Call& c : calls)
    {
        SCOPED_TRACE(c.name);
        try
        {
            c.call(*twin);
            // Reached only when the call returned normally. Each call has its own try block, so
            // one that fails to raise does not hide the others.
            ADD_FAILURE() << "not raised";
        }
        catch (const managed::ThrownException& thrown)
        {
            EXPECT_EQ(thrown.GetException()->GetClass()->GetName(), "NullReferenceException");
        }
    }
}

TEST_F(PhysicsScriptBindingsTest, TheCollisionDescribesTheOtherSideAsEachReceiverSeesIt)
{
    GameObject& a = MakeGameObject("A");
    Rigidbody& bodyA = AddComponent<Rigidbody>(a);
    BoxCollider& colliderA = AddComponent<BoxCollider>(a);
    BoxCollider& floor = MakeBox("Floor", Vector3f(0.0f, -2.0f, 0.0f));
    Collision record;
    record.events = 2;
    record.rigidbodies[0] = &bodyA;
    record.colliders[0] = &colliderA;
    record.colliders[1] = &floor;
    record.relativeVelocity = Vector3f(0.0f, -3.0f, 0.0f);
    // The point is written from side 0's view: its own collider first, the floor second, the
    // normal up.
    record.contacts.push_back(ContactPoint{&colliderA, &floor, Vector3f(0.5f, -1.5f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)});
    struct Case
    {
        bool flipped;
        Collider* other;
        Rigidbody* otherBody;
        float velocityY, normalY;
        Collider* thisCollider;
    };
    // Unflipped, the receiver is A: the other side is the floor, without a body, the velocity
    // becomes -(-3) = 3 and the normal stays 1. Flipped, the receiver is the floor: the other side
    // is A with its body, the velocity stays -3 and the normal becomes -1.
    const Case cases[] = {
        {false, &floor, nullptr, 3.0f, 1.0f, &colliderA},
        {true, &colliderA, &bodyA, -3.0f, -1.0f, &floor},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flipped);
        record.flipped = c.flipped;
        Ref<VE::Collision> collision = MakeScriptCollision(record);
        ASSERT_TRUE(collision);
        EXPECT_EQ(collision->get_collider().Get(), TwinOf<VE::Collider>(*c.other).Get());
        EXPECT_EQ(collision->get_rigidbody().Get(),
                  c.otherBody != nullptr ? TwinOf<VE::Rigidbody>(*c.otherBody).Get() : nullptr);
        EXPECT_EQ(collision->get_relativeVelocity().y, c.velocityY);
        ASSERT_EQ(collision->get_contacts()->GetLength(), 1);
        const VE::ContactPoint& point = (*collision->get_contacts())[0];
        EXPECT_EQ(point.get_normal().y, c.normalY);
        // The position is the same for both receivers; only the normal and the order of the
        // colliders depend on the side.
        EXPECT_EQ(point.get_point().y, -1.5f);
        EXPECT_EQ(point.get_thisCollider().Get(), TwinOf<VE::Collider>(*c.thisCollider).Get());
        EXPECT_EQ(point.get_otherCollider().Get(), TwinOf<VE::Collider>(*c.other).Get());
        EXPECT_EQ(collision->get_gameObject()->get_name()->ToUtf8(), c.flipped ? "A" : "Floor");
    }
    // Through the bridge's converter, as a script's message argument.
    record.flipped = false;
    Ref<managed::Object> converted = ConvertMessageArgument(MessageData::Pointer(&record, kMessageParameterCollision));
    // The converter answers with the base object type, so the cast also checks what was made. The
    // raw pointer is valid as long as converted holds the object.
    auto* made = dynamic_cast<VE::Collision*>(converted.Get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_collider().Get(), TwinOf<VE::Collider>(floor).Get());
}

TEST_F(PhysicsScriptBindingsTest, HitArraysThroughTheModuleInterfaceAndControllerHitsThroughTheConverter)
{
    BoxCollider& box = MakeBox("Box", Vector3f(5.0f, 0.0f, 0.0f));
    RaycastHit native;
    native.point = Vector3f(4.5f, 0.0f, 0.0f);
    native.normal = Vector3f(-1.0f, 0.0f, 0.0f);
    native.faceID = 3;
    native.distance = 4.5f;
    native.uv = Vector2f(0.25f, 0.5f);
    native.collider = &box;
    // The same hit is passed twice and the second element is read, so an array with only its first
    // element filled would fail.
    auto* array = static_cast<managed::Array<VE::RaycastHit>*>(RaycastHitsToScriptArray({native, native}));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->GetLength(), 2);
    const VE::RaycastHit& hit = (*array)[1];
    EXPECT_EQ(hit.m_FaceID, 3);
    EXPECT_EQ(hit.m_UV.x, 0.25f);
    EXPECT_EQ(hit.m_UV.y, 0.5f);
    EXPECT_EQ(hit.m_Point.x, 4.5f);
    EXPECT_EQ(hit.m_Collider.Get(), TwinOf<VE::Collider>(box).Get());
    // An empty list gives an array of length 0 and not null; the length is read from it directly.
    EXPECT_EQ(static_cast<managed::Array<VE::RaycastHit>*>(RaycastHitsToScriptArray({}))->GetLength(), 0);

    GameObject& go = MakeGameObject("Walker");
    CharacterController& controller = AddComponent<CharacterController>(go);
    ControllerColliderHitRecord record;
    record.controller = &controller;
    record.collider = &box;
    record.point = Vector3f(4.5f, 0.0f, 0.0f);
    record.normal = Vector3f(-1.0f, 0.0f, 0.0f);
    record.moveDirection = Vector3f(1.0f, 0.0f, 0.0f);
    record.moveLength = 2.0f;
    Ref<managed::Object> converted =
        ConvertMessageArgument(MessageData::Pointer(&record, kMessageParameterControllerHit));
    auto* made = dynamic_cast<VE::ControllerColliderHit*>(converted.Get());
    ASSERT_NE(made, nullptr);
    // The controller is itself a collider, so its script object can be compared through the
    // Collider type.
    EXPECT_EQ(made->get_controller().Get(), TwinOf<VE::Collider>(controller).Get());
    EXPECT_EQ(made->get_collider().Get(), TwinOf<VE::Collider>(box).Get());
    EXPECT_EQ(made->get_moveDirection().x, 1.0f);
    EXPECT_EQ(made->get_moveLength(), 2.0f);
    EXPECT_EQ(made->get_normal().x, -1.0f);
    // The getters through their declarations, called by name.
    using managed::testing::BytesOf;
    using managed::testing::CallForBytes;
    using managed::testing::CallOn;
    // The same object serves as receiver for the by-name calls, whose answers are then compared
    // with those of the C++ getters.
    const managed::Value self = managed::Value::FromObject(converted);
    for (const auto& [name, member] : {std::pair{"get_point", made->get_point()}, std::pair{"get_normal", made->get_normal()},
                                       std::pair{"get_moveDirection", made->get_moveDirection()}})
        EXPECT_EQ(CallForBytes(made->GetClass(), self, name, {}), BytesOf(member)) << name;
    EXPECT_EQ(CallOn(made->GetClass(), self, "get_moveLength", {}).float32, 2.0f);
    EXPECT_EQ(CallOn(made->GetClass(), self, "get_controller", {}).object.Get(), made->get_controller().Get());
    EXPECT_EQ(CallOn(made->GetClass(), self, "get_collider", {}).object.Get(), made->get_collider().Get());
}

// The real message path: the module asks the bindings for the collision of
// each receiver, and the object lives through the handler.
TEST_F(PhysicsScriptBindingsTest, ScriptsReceiveTheCollisionOfTheirSideWhenABoxLandsAndIsLifted)
{
    // Centred at -0.5 and 1 high, the floor has its top face at y = 0, so the box starting at y =
    // 1 falls towards it.
    GameObject& floor = MakeGameObject("Floor", Vector3f(0.0f, -0.5f, 0.0f));
    AddComponent<BoxCollider>(floor).SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    AddProbe(floor);
    GameObject& box = MakeGameObject("Box", Vector3f(0.0f, 1.0f, 0.0f));
    Rigidbody& body = AddComponent<Rigidbody>(box);
    AddComponent<BoxCollider>(box);
    AddProbe(box);
    // Stops as soon as two entries have arrived, and after 40 frames at the latest. If the box
    // never lands, the count in the check below fails instead of the loop running on.
    for (int frame = 0; frame < 40 && s_Received.size() < 2; ++frame)
        RunFrame();
    // Each side sees the other, the normal pointing towards itself (the pair's order is the kit's).
    const struct
    {
        const char* receiver;
        const char* other;
        // Multiplied with the received normal, it makes the expected product positive for both
        // sides: up for the box, down for the floor.
        float normalSign;
    } expected[] = {{"Box", "Floor", 1.0f}, {"Floor", "Box", -1.0f}};
    auto check = [&](const char* message) {
        // Exactly two entries, so a message sent twice fails as well as a missing one. The
        // assertion leaves only this lambda, not the whole test.
        ASSERT_EQ(s_Received.size(), 2u) << message;
        for (const auto& e : expected)
        {
            SCOPED_TRACE(std::string(message) + " to " + e.receiver);
            // Searched by receiver, because the order in which the two sides are told is not fixed
            // here.
            auto it = std::find_if(s_Received.begin(), s_Received.end(),
                                   [&](const Received& r) { return r.receiver == e.receiver; });
            ASSERT_NE(it, s_Received.end());
            EXPECT_EQ(it->message, message);
            EXPECT_EQ(it->collider, e.other);
            EXPECT_EQ(it->gameObject, e.other);
            // The normal is checked for enter only; an exit may come without contacts, and the
            // probe stores 0 for it then.
            if (it->message == "OnCollisionEnter")
            {
                EXPECT_GT(it->normalY * e.normalSign, 0.5f);
            }
        }
    };
    check("OnCollisionEnter");

    // Drops the enter entries, so that the count of two in the next check covers the exit messages
    // alone.
    s_Received.clear();
    Ref<VE::Rigidbody> twin = TwinOf<VE::Rigidbody>(body);
    // The box is lifted as a kinematic body, so that it goes to y = 5, well clear of the floor,
    // instead of falling back onto it.
    twin->set_isKinematic(true);
    twin->MovePosition(VE::Vector3(0.0f, 5.0f, 0.0f));
    RunFrames(3);
    check("OnCollisionExit");
}
// A controller's move reaches its scripts through the bindings' converter.
TEST_F(PhysicsScriptBindingsTest, ScriptsReceiveTheControllerHitOfAMoveIntoAWall)
{
    // The wall is 1 thick and centred at x = 1.5, so its face stands at x = 1. The walker's radius
    // of 0.5 leaves about 0.5 of free way, and the move of 1 along x has to run into it.
    MakeBox("Wall", Vector3f(1.5f, 1.0f, 0.0f), 0, Vector3f(1.0f, 4.0f, 20.0f));
    GameObject& walker = MakeGameObject("Walker", Vector3f(0.0f, 1.0f, 0.0f));
    CharacterController& controller = AddComponent<CharacterController>(walker);
    controller.SetRadius(0.5f);
    AddProbe(walker);
    RunFrame();
    controller.Move(Vector3f(1.0f, 0.0f, 0.0f));
    // Checked right after Move with no frame in between: the hit message is delivered during the
    // call itself.
    ASSERT_FALSE(s_Received.empty());
    // Only the first entry is looked at, as one move may report more than one hit.
    const Received& hit = s_Received[0];
    EXPECT_EQ(hit.receiver, "Walker");
    EXPECT_EQ(hit.message, "OnControllerColliderHit");
    EXPECT_EQ(hit.collider, "Wall");
    EXPECT_EQ(hit.gameObject, "Walker"); // the hit's controller
    EXPECT_LT(hit.normalY, -0.5f);       // the wall's normal points back along x
}
} // namespace physicsscriptbindingstests
