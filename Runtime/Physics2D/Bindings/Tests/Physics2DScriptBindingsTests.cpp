// The 2D physics module's script side on the real bindings: the rows it
// registers, the pick into the caller's array, the collision object each side
// receives, and a collider's attached rigid body.
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include <cmath>
#include <limits>
#include <vector>
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/MessageArgumentConverters.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Physics2D/Bindings/Physics2DScriptBindings.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scene/ComponentRules.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Physics/Collision2D.h"
#include "ScriptApi/Physics/Physics2D.h"
#include "ScriptApi/Physics/Physics2DCalls.h"
#include "ScriptApi/Physics/PhysicsCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;

namespace physics2dscriptbindingstests
{
// The module's classes join the engine start of the scripting tests.
struct Physics2DClassesForScripts
{
    // Runs during static initialization through the object below, so the declaration is in place
    // before the first test starts the engine.
    Physics2DClassesForScripts() { scenetest::TestClassDeclarations().emplace(kPhysics2DSettingsClassID, &DeclarePhysics2DClasses); }
};
Physics2DClassesForScripts s_Physics2DClasses;

struct Received
{
    // Compared by address in EnterOf, never dereferenced.
    managed::Object* receiver;
    Ref<VelmoEngine::Collision2D> collision;
};
// Shared by all probes: OnCollisionEnter2D appends, the collision test polls the size, and
// TearDown empties it so that one test's enters are not counted in the next.
std::vector<Received> s_Enters;

// Records each enter message with its receiver, which lets a test tell the two sides of one
// contact apart.
class CollisionProbe2D : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", CollisionProbe2D, VelmoEngine::MonoBehaviour)
    void OnCollisionEnter2D(Ref<VelmoEngine::Collision2D> collision) { s_Enters.push_back({this, collision}); }
};
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<CollisionProbe2D>(image);
});

// The managed twin as a T, or null when the twin is of another class. T may be a base, as in
// TwinOf<Collider2D> on a box.
template<class T>
T* TwinOf(Object& object)
{
    return dynamic_cast<T*>(GetOrCreateScriptingObject(&object));
}

// The first enter recorded for this behaviour, or null if it got none. The pointer is borrowed
// from s_Enters, so it is good only until that is cleared or changed.
const VelmoEngine::Collision2D* EnterOf(MonoBehaviour& behaviour)
{
    for (const Received& received : s_Enters)
        if (received.receiver == behaviour.GetInstance())
            return received.collision.Get();
    return nullptr;
}

// The 2D fixture's objects and frames over the scripting tests' engine start
// (one engine start per process: the scripting one declares the module too).
class Physics2DScriptBindingsTest : public physics2dtest::Physics2DTest
{
protected:
    // The order matters: the bindings may be registered only once the scripting runtime is up, and
    // the test's scene starts after both.
    void SetUp() override
    {
        monotest::EnsureMonoRuntime();
        RegisterPhysics2DScriptBindings();
        StartTest();
    }
    void TearDown() override
    {
        // Drops the held collision objects before the base class tears the scene down.
        s_Enters.clear();
        physics2dtest::Physics2DTest::TearDown();
    }

    // The collider is added with its default size first; SetSize then corrects the value and
    // rebuilds the fixture.
    BoxCollider2D& AddBox(GameObject& go, const Vector2f& size)
    {
        BoxCollider2D& box = AddComponent<BoxCollider2D>(go);
        box.SetSize(size);
        return box;
    }
    // Adds the managed CollisionProbe2D through its native MonoBehaviour. That behaviour's
    // GetInstance() is the `this` the probe records, which is how EnterOf matches them.
    MonoBehaviour& AddProbe(GameObject& go)
    {
        EngineString error;
        Component* component = ::AddComponent(go, MonoBehaviour::kClassID,
                                               ToScriptingClass(monotest::FindScriptClass("CollisionProbe2D")), &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<MonoBehaviour*>(component);
    }
};

// Walks the call tables instead of naming the calls, so a row added to either table without a
// matching binding fails here.
TEST_F(Physics2DScriptBindingsTest, RegistersTheRowsWithTheirSignatures)
{
    for (std::span<const EC::CallRow> table :
         {std::span<const EC::CallRow>(EC::kPhysics2DCalls), std::span<const EC::CallRow>(EC::kCollider2DCalls)})
        for (const EC::CallRow& row : table)
        {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(row.boundLater); // the bridge alone leaves them missing
            const std::type_info* signature = managed::GetInternalCallSignature(row.name);
            // Must stop the test on null, because the next line dereferences the signature.
            ASSERT_NE(signature, nullptr);
            // Compares the type_info objects by value, since their addresses need not be equal for
            // the same type.
            EXPECT_TRUE(*signature == *row.signature);
        }
}

// The GUI's hooks are the GUI's own: the module's start only adds its converter.
class GUIHooksSpy final : public MonoBehaviourGUIHooks
{
public:
    // Any value other than the 0 that the default hooks return, as the end of the test checks,
    // shows that the spy is still the one answering.
    int GetCurrentEventType() override { return 7; }
    void* CreateObjectGUIState() override { return this; }
};

TEST_F(Physics2DScriptBindingsTest, TheStartAddsTheCollisionConverterAndLeavesTheGUIHooks)
{
    GUIHooksSpy spy;
    SetMonoBehaviourGUIHooks(&spy);
    // SetUp has already registered the converter; clearing it first proves that the call below is
    // what puts it back.
    SetMessageArgumentConverter(kMessageParameterCollision2D, nullptr);
    RegisterPhysics2DScriptBindings();
    EXPECT_EQ(&GetMonoBehaviourGUIHooks(), &spy);
    EXPECT_EQ(GetMonoBehaviourGUIHooks().GetCurrentEventType(), 7);
    EXPECT_EQ(GetMonoBehaviourGUIHooks().CreateObjectGUIState(), &spy);
    MessageArgumentConverter converter = GetMessageArgumentConverter(kMessageParameterCollision2D);
    EXPECT_NE(converter, nullptr);
    // ConvertCollision2DArgument would dereference the null report, so the null has to be answered
    // before the converter is reached.
    EXPECT_EQ(ConvertMessageArgument(MessageData::Pointer(nullptr, kMessageParameterCollision2D)).Get(), nullptr);
    RegisterPhysics2DScriptBindings(); // a second registration changes nothing
    EXPECT_EQ(GetMessageArgumentConverter(kMessageParameterCollision2D), converter);
    EXPECT_EQ(&GetMonoBehaviourGUIHooks(), &spy);
    // The spy is a local, so the hooks must stop pointing at it before the test returns. Null
    // brings the default hooks back.
    SetMonoBehaviourGUIHooks(nullptr);
    EXPECT_EQ(GetMonoBehaviourGUIHooks().GetCurrentEventType(), 0);
}

TEST_F(Physics2DScriptBindingsTest, GetRayIntersectionNonAllocFillsTheCallersArrayWithTwinsFrontToBack)
{
    // Five boxes on the ray at z 0..4, made out of depth order, and one beside it.
    BoxCollider2D* boxes[5] = {};
    // Each box is stored under its z, so the index is also its expected place in the front-to-back
    // result. Centres shift by 0.1 per step with a half width of 1: box 0 spans x -1..1 and box 4
    // spans -0.6..1.4, so all five contain the ray's x of 0.2.
    for (int z : {3, 0, 4, 1, 2})
        boxes[z] = &AddBox(MakeGameObject("Box", Vector3f(0.1f * z, 0, float(z))), Vector2f(2, 2));
    // Spans x 9.5..10.5, well clear of the ray; a sixth hit would mean the pick ignores x.
    AddBox(MakeGameObject("Aside", Vector3f(10, 0, 0.5f)), Vector2f(1, 1));
    // Starts at z -10 and runs along +z, so the box at z i lies at distance 10 + i: 10 for the
    // first, 14 for the last.
    const VelmoEngine::Ray ray(VelmoEngine::Vector3{0.2f, 0, -10}, VelmoEngine::Vector3{0, 0, 1});
    const float infinity = std::numeric_limits<float>::infinity();
    using Hits = managed::Array<VelmoEngine::RaycastHit2D>;

    // One slot more than there are hits, to show that the spare one is left alone.
    Ref<Hits> all = Hits::Create(6);
    // A mask of -1 has every bit set and so takes in all layers.
    ASSERT_EQ(VelmoEngine::Physics2D::GetRayIntersectionNonAlloc(ray, all, infinity, -1), 5);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const VelmoEngine::RaycastHit2D& hit = (*all)[i];
        ASSERT_NE(hit.m_Collider.Get(), nullptr);
        EXPECT_EQ(hit.m_Collider.Get(), TwinOf<VelmoEngine::BoxCollider2D>(*boxes[i])); // a twin of its own class
        EXPECT_FLOAT_EQ(hit.m_Point.x, 0.2f);
        EXPECT_FLOAT_EQ(hit.m_Distance, 10.0f + i); // t along the ray, unscaled for an infinite distance
        EXPECT_FLOAT_EQ(hit.m_Fraction, 10.0f + i);
    }
    EXPECT_EQ((*all)[5].m_Collider.Get(), nullptr); // past the hits: untouched

    // Capacity 2 of 5 hits: the two in front.
    Ref<Hits> two = Hits::Create(2);
    EXPECT_EQ(VelmoEngine::Physics2D::GetRayIntersectionNonAlloc(ray, two, infinity, -1), 2);
    EXPECT_EQ((*two)[0].m_Collider.Get(), (*all)[0].m_Collider.Get());
    EXPECT_EQ((*two)[1].m_Collider.Get(), (*all)[1].m_Collider.Get());
    // An empty array is not an error: the call returns 0 before it runs a query.
    EXPECT_EQ(VelmoEngine::Physics2D::GetRayIntersectionNonAlloc(ray, Hits::Create(0), infinity, -1), 0);
    // Layer 0 left out of the mask: nothing.
    EXPECT_EQ(VelmoEngine::Physics2D::GetRayIntersectionNonAlloc(ray, two, infinity, ~1), 0);
}

// Goes to the internal call directly, because its results parameter is a plain managed object and
// so accepts an array of the wrong element type.
TEST_F(Physics2DScriptBindingsTest, GetRayIntersectionNonAllocRefusesANullOrForeignArray)
{
    const VelmoEngine::Ray ray(VelmoEngine::Vector3{0, 0, -10}, VelmoEngine::Vector3{0, 0, 1});
    EXPECT_THROW(EC::Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc(&ray, nullptr, 10.0f, -1),
                 managed::ThrownException);
    // Has to exist before the call, or the logged error would be missed.
    LogCapture capture;
    Ref<managed::Array<float>> floats = managed::Array<float>::Create(2);
    // Unlike null, a foreign array does not throw: it logs an error and reports no hits.
    EXPECT_EQ(EC::Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc(&ray, floats.Get(), 10.0f, -1), 0);
    EXPECT_NE(capture.Console().find("the results must be a RaycastHit2D array"), std::string::npos);
}

// Covers the three cases: a body on the collider's own object, a body on its parent, and no body
// at all.
TEST_F(Physics2DScriptBindingsTest, AttachedRigidbodyIsTheBodyTheColliderMovesWith)
{
    GameObject& bodyObject = MakeGameObject("Body", Vector3f(0, 0, 0));
    Rigidbody2D& body = AddComponent<Rigidbody2D>(bodyObject);
    BoxCollider2D& own = AddBox(bodyObject, Vector2f(1, 1));
    // Has no Rigidbody2D of its own, so the lookup must go up to the parent's.
    BoxCollider2D& child = AddBox(MakeGameObject("Child", Vector3f(2, 0, 0), Quaternionf::identity(),
                                                 &TransformOf(bodyObject)),
                                  Vector2f(1, 1));
    BoxCollider2D& loose = AddBox(MakeGameObject("Loose", Vector3f(-5, 0, 0)), Vector2f(1, 1));

    VelmoEngine::Rigidbody2D* bodyTwin = TwinOf<VelmoEngine::Rigidbody2D>(body);
    ASSERT_NE(bodyTwin, nullptr);
    EXPECT_EQ(TwinOf<VelmoEngine::Collider2D>(own)->get_attachedRigidbody().Get(), bodyTwin);
    EXPECT_EQ(TwinOf<VelmoEngine::Collider2D>(child)->get_attachedRigidbody().Get(), bodyTwin);
    EXPECT_EQ(TwinOf<VelmoEngine::Collider2D>(loose)->get_attachedRigidbody().Get(), nullptr);

    // The hit record's body goes through the same call.
    VelmoEngine::RaycastHit2D hit;
    // Only the collider is filled in, so the body can come from nowhere else in the record.
    hit.m_Collider = Ref<VelmoEngine::Collider2D>(TwinOf<VelmoEngine::Collider2D>(child));
    EXPECT_EQ(hit.get_rigidbody().Get(), bodyTwin);
    // A destroyed receiver raises NullReferenceException.
    Ref<VelmoEngine::Collider2D> looseTwin(TwinOf<VelmoEngine::Collider2D>(loose));
    // The managed twin taken above outlives its native collider. The `loose` reference dangles
    // from here on and must not be used again.
    DestroyObjectChecked(&loose);
    EXPECT_THROW(looseTwin->get_attachedRigidbody(), managed::ThrownException);
}

// Drops a box with a body onto a ground without one, with a probe on each, and compares what the
// two receivers were given for the same contact.
TEST_F(Physics2DScriptBindingsTest, OnCollisionEnter2DGetsTheOtherSideSeenFromEachReceiver)
{
    GameObject& groundObject = MakeGameObject("Ground", Vector3f(0, 0, 0));
    BoxCollider2D& ground = AddBox(groundObject, Vector2f(10, 1));
    MonoBehaviour& groundProbe = AddProbe(groundObject);
    GameObject& boxObject = MakeGameObject("Box", Vector3f(0, 2, 0));
    Rigidbody2D& body = AddComponent<Rigidbody2D>(boxObject);
    BoxCollider2D& box = AddBox(boxObject, Vector2f(1, 1));
    MonoBehaviour& boxProbe = AddProbe(boxObject);
    // The box's underside starts at y 1.5 and the ground's top is at 0.5, so the push downwards
    // closes a gap of 1.
    body.SetVelocity(Vector2f(0, -3));

    // Stops as soon as both sides have reported; the limit of 40 frames makes a missing contact
    // fail the check below instead of looping forever.
    for (int frame = 0; frame < 40 && s_Enters.size() < 2; ++frame)
        RunFrame();
    ASSERT_EQ(s_Enters.size(), 2u) << "each side gets one enter";
    const VelmoEngine::Collision2D* onBox = EnterOf(boxProbe);
    const VelmoEngine::Collision2D* onGround = EnterOf(groundProbe);
    ASSERT_NE(onBox, nullptr);
    ASSERT_NE(onGround, nullptr);

    // The other side's body (none for the ground) and collider.
    EXPECT_EQ(onBox->get_rigidbody().Get(), nullptr);
    EXPECT_EQ(onBox->get_collider().Get(), TwinOf<VelmoEngine::BoxCollider2D>(ground));
    EXPECT_EQ(onGround->get_rigidbody().Get(), TwinOf<VelmoEngine::Rigidbody2D>(body));
    EXPECT_EQ(onGround->get_collider().Get(), TwinOf<VelmoEngine::BoxCollider2D>(box));

    // One report, two sides: the normal points at the receiver and the
    // relative velocity is the receiver's minus the other's, so they are
    // opposite for the two sides whichever Box2D made side A.
    ASSERT_GT(onBox->get_contacts()->GetLength(), 0);
    ASSERT_EQ(onBox->get_contacts()->GetLength(), onGround->get_contacts()->GetLength());
    const VelmoEngine::ContactPoint2D& boxPoint = (*onBox->get_contacts())[0];
    const VelmoEngine::ContactPoint2D& groundPoint = (*onGround->get_contacts())[0];
    // The ground is below the box, so the normal the box receives points up. It comes out of the
    // simulation, hence the tolerance.
    EXPECT_NEAR(boxPoint.m_Normal.y, 1.0f, 1e-4f);
    // Exact equality holds because both sides multiply the same stored float by 1 or -1, which
    // does not round.
    EXPECT_EQ(groundPoint.m_Normal.y, -boxPoint.m_Normal.y);
    EXPECT_EQ(groundPoint.m_Normal.x, -boxPoint.m_Normal.x);
    // The box falls onto a ground at rest, so its velocity minus the ground's is downwards.
    EXPECT_LT(onBox->get_relativeVelocity().y, 0.0f);
    EXPECT_EQ(onGround->get_relativeVelocity().y, -onBox->get_relativeVelocity().y);
    EXPECT_EQ(onGround->get_relativeVelocity().x, -onBox->get_relativeVelocity().x);
    // Contact positions are copied without the sign, so both receivers see the same point.
    EXPECT_EQ(boxPoint.m_Point.y, groundPoint.m_Point.y);
    EXPECT_EQ(boxPoint.m_Collider.Get(), onBox->get_collider().Get());
    EXPECT_EQ(boxPoint.m_OtherCollider.Get(), TwinOf<VelmoEngine::BoxCollider2D>(box));
    // The other side has no body here, yet its game object must still be found.
    EXPECT_EQ(static_cast<managed::Object*>(onBox->get_gameObject().Get()), GetOrCreateScriptingObject(&groundObject));

    // The same through the declarations, called by name: the relative velocity and the contact's getters, also on
    // a box of the contact.
    using managed::testing::BytesOf;
    using managed::testing::CallForBytes;
    using managed::testing::CallOn;
    // The calls by name take a non-const receiver, while EnterOf returns a const one.
    auto* receiver = const_cast<VelmoEngine::Collision2D*>(onBox);
    EXPECT_EQ(CallForBytes(receiver, "get_relativeVelocity", {}), BytesOf(onBox->get_relativeVelocity()));
    // Both the direct getters and the calls by name read this one copy, so any difference comes
    // from the way of calling.
    VelmoEngine::ContactPoint2D point = boxPoint;
    const managed::Class* contact = managed::ClassOf<VelmoEngine::ContactPoint2D>();
    const managed::Value record = managed::testing::RecordArg(point);
    EXPECT_EQ(CallForBytes(contact, record, "get_point", {}), BytesOf(point.get_point()));
    EXPECT_EQ(CallForBytes(contact, record, "get_normal", {}), BytesOf(point.get_normal()));
    EXPECT_EQ(CallOn(contact, record, "get_collider", {}).object.Get(), point.get_collider().Get());
    EXPECT_EQ(CallOn(contact, record, "get_otherCollider", {}).object.Get(), point.get_otherCollider().Get());
    // The four getters share one check, so the name is added to the message to tell which failed.
    for (const char* name : {"get_point", "get_normal", "get_collider", "get_otherCollider"})
        EXPECT_EQ(managed::testing::BoxReceiverDifference(contact, record, name, {}), "") << name << " on a box";
}
} // namespace physics2dscriptbindingstests
