// The managed Transform on real engine transforms, through the real bindings.
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "Runtime/Mono/Tests/TwinsTestSupport.h"

#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/Mono/Tests/BehaviourTestScripts.h"
#include "ScriptApi/Core/Component.h"

using namespace twinstest;
using managed::Ref;
using VelmoEngine::Quaternion;
using VelmoEngine::Space;
using VelmoEngine::Vector3;

namespace
{
// Detaches its own children while its game object is being deactivated.
class DetachingOnDisable : public VelmoEngine::MonoBehaviour
{
    // DetachChildrenUnderActivationStopsAtTheRefusedChild adds this script by name, so the class
    // name here and the string there have to match.
    VELMO_SCRIPT("", DetachingOnDisable, VelmoEngine::MonoBehaviour)
    void OnDisable() { get_transform()->DetachChildren(); }
};

// Static registration puts the class into the image before a test asks for it by name.
monotest::ScriptImageRegistration s_TransformScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<DetachingOnDisable>(image);
});

// Leads from engine game objects to their managed Transform handles. The tests then act on the
// handles and read the results back through them.
class TransformBindingsTest : public TwinsTest
{
protected:
    // Goes through the game object's transform component and takes its twin. A twin of any other
    // class would give a null handle, because the cast is checked.
    Ref<VelmoEngine::Transform> Handle(GameObject& gameObject)
    {
        return Ref<VelmoEngine::Transform>(
            dynamic_cast<VelmoEngine::Transform*>(GetOrCreateScriptingObject(gameObject.GetTransformComponent())));
    }
    // For tests that need the handle but not the game object. With a parent given, the new object
    // is added behind the existing children, so the order of these calls sets the sibling order.
    Ref<VelmoEngine::Transform> MakeHandle(const char* name, GameObject* parent = nullptr)
    {
        return Handle(Make(name, parent));
    }
};

// Allows 1e-5 on each component, since a quarter turn computed in floats does not give exact zeros
// and ones.
void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Exact on purpose. It serves where a rotation must not have changed at all, or where the rounding
// itself is under test.
void ExpectSame(const Quaternion& actual, const Quaternion& expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
    EXPECT_EQ(actual.w, expected.w);
}

// The same rotation: q and -q count as one.
void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected)
{
    // For unit quaternions the absolute dot product is the cosine of half the angle between the
    // rotations, so this limit lets through a difference of about 0.16 degrees.
    EXPECT_GT(std::abs(Quaternion::Dot(actual, expected)), 0.999999f)
        << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}

TEST_F(TransformBindingsTest, PosesInBothSpaces)
{
    GameObject& root = Make("PoseRoot");
    Ref<VelmoEngine::Transform> parent = Handle(root);
    Ref<VelmoEngine::Transform> child = MakeHandle("PoseChild", &root);
    // Under this parent, local x points to world (0, 0, -1) and local z to world (1, 0, 0), and
    // one local unit is two world units long. The numbers below follow from that.
    parent->set_position(Vector3{1, 2, 3});
    parent->set_localEulerAngles(Vector3{0, 90, 0});
    parent->set_localScale(Vector3{2, 2, 2});
    ExpectNear(parent->get_localEulerAngles(), Vector3{0, 90, 0});

    child->set_position(Vector3{1, 2, 1});
    ExpectNear(child->get_position(), Vector3{1, 2, 1});
    ExpectNear(child->get_localPosition(), Vector3{1, 0, 0}); // (0, 0, -2) in the turned, doubled frame
    ExpectNear(child->get_lossyScale(), Vector3{2, 2, 2});
    child->set_localPosition(Vector3{0, 0, 1});
    // One unit along local z is two along world x: (1, 2, 3) + (2, 0, 0). The point (0, 0, 1) of
    // the child lies another two further on, at (5, 2, 3).
    ExpectNear(child->get_position(), Vector3{3, 2, 3});
    ExpectNear(child->TransformPoint(Vector3{0, 0, 1}), Vector3{5, 2, 3});
    ExpectNear(child->InverseTransformPoint(Vector3{5, 2, 3}), Vector3{0, 0, 1});
    // Directions are turned but not scaled, so the length stays 1 in spite of the doubled frame.
    ExpectNear(child->TransformDirection(0, 0, 1), Vector3{1, 0, 0});
    ExpectNear(child->InverseTransformDirection(1, 0, 0), Vector3{0, 0, 1});

    Quaternion quarter{0, 0.70710677f, 0, 0.70710677f};
    child->set_localRotation(quarter);
    Quaternion local = child->get_localRotation();
    EXPECT_NEAR(local.y, quarter.y, 1e-6f);
    Quaternion world = child->get_rotation();
    EXPECT_NEAR(world.y, 1.0f, 1e-6f); // two quarter turns
    child->set_rotation(Quaternion{0, 0, 0, 1});
    // To face along the world axes under a parent turned by a quarter, the child must turn a
    // quarter back, hence the negative sign.
    EXPECT_NEAR(child->get_localRotation().y, -0.70710677f, 1e-6f);
    VelmoEngine::Matrix4x4 toWorld = child->get_localToWorldMatrix();
    EXPECT_NEAR(toWorld.m03, 3.0f, 1e-5f); // translation column
    // With no world rotation left and a scale of 2, the inverse translation is -3 / 2 = -1.5, and
    // -1.5 * 2 + 3 = 0. The short form works because the rotation was reset above; otherwise other
    // matrix elements would come in.
    EXPECT_NEAR(child->get_worldToLocalMatrix().m03 * toWorld.m00 + toWorld.m03, 0.0f, 1e-5f);
}

// The record members called by name through their declarations answer what the C++ members answer.
TEST_F(TransformBindingsTest, RecordMembersByNameAnswerAsTheMembers)
{
    using managed::Value;
    using managed::testing::BytesOf;
    using managed::testing::CallForBytes;
    using managed::testing::RecordArg;
    GameObject& root = Make("DeclaredRoot");
    Ref<VelmoEngine::Transform> parent = Handle(root);
    Ref<VelmoEngine::Transform> t = MakeHandle("DeclaredChild", &root);
    parent->set_position(Vector3{1, 2, 3});
    parent->set_localEulerAngles(Vector3{0, 90, 0});
    // The uneven scale and the turned child keep local and world values apart, so a name that
    // leads to the wrong member gives a different answer.
    parent->set_localScale(Vector3{2, 1, 3});
    t->set_localPosition(Vector3{0.5f, -1, 2});
    t->set_localEulerAngles(Vector3{10, 20, 30});
    Vector3 v{1, 2, -3};
    // One record or three floats: the argument list decides which overload of the same name is
    // called. The rows hold spans that do not own their data, so both arrays have to outlive them.
    const Value one[] = {RecordArg(v)};
    const Value three[] = {Value::Float(1), Value::Float(2), Value::Float(-3)};
    struct Row
    {
        const char* name;
        std::span<const Value> args;
        // A callable rather than a stored result, so the C++ member is asked when its row is
        // checked.
        std::function<std::vector<std::byte>()> member;
    };
    const Row rows[] = {
        {"get_position", {}, [&] { return BytesOf(t->get_position()); }},
        {"get_localPosition", {}, [&] { return BytesOf(t->get_localPosition()); }},
        {"get_eulerAngles", {}, [&] { return BytesOf(t->get_eulerAngles()); }},
        {"get_localEulerAngles", {}, [&] { return BytesOf(t->get_localEulerAngles()); }},
        {"get_right", {}, [&] { return BytesOf(t->get_right()); }},
        {"get_up", {}, [&] { return BytesOf(t->get_up()); }},
        {"get_forward", {}, [&] { return BytesOf(t->get_forward()); }},
        {"get_rotation", {}, [&] { return BytesOf(t->get_rotation()); }},
        {"get_localRotation", {}, [&] { return BytesOf(t->get_localRotation()); }},
        {"get_localScale", {}, [&] { return BytesOf(t->get_localScale()); }},
        {"get_lossyScale", {}, [&] { return BytesOf(t->get_lossyScale()); }},
        {"get_worldToLocalMatrix", {}, [&] { return BytesOf(t->get_worldToLocalMatrix()); }},
        {"get_localToWorldMatrix", {}, [&] { return BytesOf(t->get_localToWorldMatrix()); }},
        {"TransformDirection", one, [&] { return BytesOf(t->TransformDirection(v)); }},
        {"TransformDirection", three, [&] { return BytesOf(t->TransformDirection(1, 2, -3)); }},
        {"InverseTransformDirection", one, [&] { return BytesOf(t->InverseTransformDirection(v)); }},
        {"InverseTransformDirection", three, [&] { return BytesOf(t->InverseTransformDirection(1, 2, -3)); }},
        {"TransformPoint", one, [&] { return BytesOf(t->TransformPoint(v)); }},
        {"TransformPoint", three, [&] { return BytesOf(t->TransformPoint(1, 2, -3)); }},
        {"InverseTransformPoint", one, [&] { return BytesOf(t->InverseTransformPoint(v)); }},
        {"InverseTransformPoint", three, [&] { return BytesOf(t->InverseTransformPoint(1, 2, -3)); }},
    };
    for (const Row& row : rows)
    {
        // The number of arguments is part of the trace, because four names appear twice, once with
        // one argument and once with three.
        SCOPED_TRACE(testing::Message() << row.name << "/" << row.args.size());
        std::vector<std::byte> declared = CallForBytes(t.Get(), row.name, row.args);
        ASSERT_FALSE(declared.empty());
        // Compares raw bytes, so a difference in the last bit of a single float already fails.
        EXPECT_EQ(declared, row.member());
    }

    // The setters through their declarations land in the engine transform.
    Quaternion turn{0, 0.6f, 0, 0.8f};
    // The rows run in order on one transform, and each check reads back the member that its row
    // has just set. The quaternion turn has unit length, as 0.36 + 0.64 = 1, so it can be set as
    // it is.
    struct SetRow
    {
        const char* name;
        Value value;
        std::function<void()> check;
    };
    Vector3 place{4, 5, 6}, scale{1, 2, 0.5f}, angles{0, 45, 0}, axis{0, 0, 1};
    const SetRow sets[] = {
        {"set_position", RecordArg(place), [&] { ExpectNear(t->get_position(), place); }},
        {"set_localPosition", RecordArg(place), [&] { ExpectNear(t->get_localPosition(), place); }},
        {"set_localScale", RecordArg(scale), [&] { ExpectNear(t->get_localScale(), scale); }},
        {"set_eulerAngles", RecordArg(angles), [&] { ExpectNear(t->get_eulerAngles(), angles); }},
        {"set_localEulerAngles", RecordArg(angles), [&] { ExpectNear(t->get_localEulerAngles(), angles); }},
        {"set_rotation", RecordArg(turn), [&] { ExpectSameRotation(t->get_rotation(), turn); }},
        {"set_localRotation", RecordArg(turn), [&] { ExpectSameRotation(t->get_localRotation(), turn); }},
        {"set_right", RecordArg(axis), [&] { ExpectNear(t->get_right(), axis); }},
        {"set_up", RecordArg(axis), [&] { ExpectNear(t->get_up(), axis); }},
        {"set_forward", RecordArg(axis), [&] { ExpectNear(t->get_forward(), axis); }},
    };
    for (const SetRow& row : sets)
    {
        SCOPED_TRACE(row.name);
        // The braces form a span over the single value in the row, used both to find the overload
        // and to call it.
        const managed::Method* m = managed::testing::FindDeclared(t->GetClass(), row.name, {&row.value, 1});
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(m->Invoke(t.Get(), {&row.value, 1}));
        row.check();
    }
}

// Translate moves along the own axes for every space but 0; Rotate turns about the own axes only for 1.
TEST_F(TransformBindingsTest, TranslateAndRotateBySpace)
{
    struct Case
    {
        // Kept as a number so that 7, which is neither 0 nor 1, can be passed as well. The two
        // methods differ on it: Translate takes the own axes, Rotate the world axes.
        int32_t space;
        Vector3 moved;
        Vector3 forwardAfterRotate;
    };
    // Turned a quarter about y: the own x axis is world (0, 0, -1).
    for (const Case& c : {Case{0, {1, 0, 0}, {1, 0, 0}}, Case{1, {0, 0, -1}, {0, -1, 0}}, Case{7, {0, 0, -1}, {1, 0, 0}}})
    {
        SCOPED_TRACE(c.space);
        // A new transform for each case, so neither the move nor the turn of the case before is
        // carried over.
        Ref<VelmoEngine::Transform> t = MakeHandle("Spaces");
        t->set_localEulerAngles(Vector3{0, 90, 0});
        t->Translate(Vector3{1, 0, 0}, static_cast<Space>(c.space));
        ExpectNear(t->get_position(), c.moved);
        // A quarter turn about x: world x keeps forward (1, 0, 0) in place; the own x axis tips it down.
        t->Rotate(Vector3{1, 0, 0}, 90.0f, static_cast<Space>(c.space));
        ExpectNear(t->TransformDirection(0, 0, 1), c.forwardAfterRotate);
    }
    Ref<VelmoEngine::Transform> t = MakeHandle("DefaultSpace");
    t->set_localEulerAngles(Vector3{0, 90, 0});
    // Without a space argument the own axes are used: x of the turned object is world (0, 0, -1).
    t->Translate(1, 0, 0);
    ExpectNear(t->get_position(), Vector3{0, 0, -1});
}

TEST_F(TransformBindingsTest, TranslateRelativeToADestroyedTransformUsesWorldAxes)
{
    Ref<VelmoEngine::Transform> mover = MakeHandle("Mover");
    GameObject& other = Make("Reference");
    Ref<VelmoEngine::Transform> reference = Handle(other);
    // The mover itself is not turned, so a move along world -z can only come from the axes of the
    // reference.
    reference->set_localEulerAngles(Vector3{0, 90, 0});
    mover->Translate(Vector3{1, 0, 0}, reference);
    ExpectNear(mover->get_position(), Vector3{0, 0, -1});
    DestroyObjectChecked(&other, true);
    // The handle still exists but its transform is gone, so it counts as null. The same vector now
    // goes along world x, and (0, 0, -1) + (1, 0, 0) gives (1, 0, -1).
    mover->Translate(Vector3{1, 0, 0}, reference);
    ExpectNear(mover->get_position(), Vector3{1, 0, -1});
}

TEST_F(TransformBindingsTest, RotateAroundTakesRadiansAboutAWorldAxis)
{
    Ref<VelmoEngine::Transform> t = MakeHandle("Turning");
    // The angle is a quarter turn in radians. The form that also takes a point, tested further
    // down, works in degrees.
    t->RotateAround(Vector3{0, 1, 0}, 1.5707964f);
    ExpectNear(t->TransformDirection(0, 0, 1), Vector3{1, 0, 0});
    // After the first turn the own y axis still matches world y, so the opposite angle about the
    // local axis restores the start.
    t->RotateAroundLocal(Vector3{0, 1, 0}, -1.5707964f);
    ExpectNear(t->TransformDirection(0, 0, 1), Vector3{0, 0, 1});
}

TEST_F(TransformBindingsTest, LookAt)
{
    Ref<VelmoEngine::Transform> t = MakeHandle("Looker");
    // The transform stands at the origin, so the target point is also the direction to look in.
    t->LookAt(Vector3{3, 0, 0});
    ExpectNear(t->TransformDirection(0, 0, 1), Vector3{1, 0, 0});
    // Up parallel to the direction: the z axis is still turned onto it.
    t->LookAt(Vector3{0, 5, 0}, Vector3{0, 1, 0});
    ExpectNear(t->TransformDirection(0, 0, 1), Vector3{0, 1, 0});
    Quaternion before = t->get_rotation();
    // The direction has zero length and defines no rotation. The old one has to stay exactly, not
    // just nearly.
    t->LookAt(Vector3{0, 0, 0}); // its own position
    ExpectSame(t->get_rotation(), before);

    GameObject& target = Make("Target");
    Ref<VelmoEngine::Transform> targetHandle = Handle(target);
    // Moved off the looker's current line of sight, so a LookAt that still used the destroyed
    // target would change the rotation.
    targetHandle->set_position(Vector3{0, 0, -4});
    DestroyObjectChecked(&target, true);
    t->LookAt(targetHandle);
    ExpectSame(t->get_rotation(), before);
    // A null handle is ignored in the same way as one whose transform was destroyed.
    t->LookAt(Ref<VelmoEngine::Transform>());
    ExpectSame(t->get_rotation(), before);
}

TEST_F(TransformBindingsTest, ParentingKeepsTheWorldPose)
{
    Ref<VelmoEngine::Transform> parent = MakeHandle("NewParent");
    Ref<VelmoEngine::Transform> child = MakeHandle("NewChild");
    parent->set_position(Vector3{0, 10, 0});
    parent->set_localEulerAngles(Vector3{0, 90, 0});
    child->set_position(Vector3{1, 0, 0});
    // The world position stays while the local one is worked out anew: the offset (1, -10, 0)
    // becomes (0, -10, 1) in the turned parent's frame.
    child->set_parent(parent);
    EXPECT_EQ(child->get_parent().Get(), parent.Get());
    EXPECT_EQ(child->get_root().Get(), parent.Get());
    ExpectNear(child->get_position(), Vector3{1, 0, 0});
    EXPECT_TRUE(child->IsChildOf(parent));
    EXPECT_FALSE(parent->IsChildOf(child));
    // Null makes the child a root again, and its world position and direction survive that step
    // too.
    child->set_parent(nullptr);
    EXPECT_EQ(child->get_parent().Get(), nullptr);
    ExpectNear(child->get_position(), Vector3{1, 0, 0});
    ExpectNear(child->TransformDirection(0, 0, 1), Vector3{0, 0, 1});
    // Raised gives the full class name, a colon and the message, which is empty here.
    EXPECT_EQ(Raised([&] { child->IsChildOf(nullptr); }), "System.NullReferenceException: ");
}

TEST_F(TransformBindingsTest, ChildrenSiblingsAndDetach)
{
    GameObject& root = Make("Family");
    Ref<VelmoEngine::Transform> parent = Handle(root);
    parent->DetachChildren(); // none: nothing happens
    EXPECT_EQ(parent->get_childCount(), 0);
    Ref<VelmoEngine::Transform> a = MakeHandle("A", &root);
    Ref<VelmoEngine::Transform> b = MakeHandle("B", &root);
    EXPECT_EQ(parent->GetChildCount(), 2);
    EXPECT_EQ(parent->GetChild(1).Get(), b.Get());
    // With two children, index 2 equals the count and is the first one out of range.
    EXPECT_EQ(Raised([&] { parent->GetChild(2); }), "VelmoEngine.VelmoException: Transform child out of bounds");
    // The order becomes B, A. Setting A to index 0 below turns it back to A, B.
    b->SetAsFirstSibling();
    EXPECT_EQ(b->GetSiblingIndex(), 0);
    a->SetSiblingIndex(0);
    EXPECT_EQ(parent->GetChild(0).Get(), a.Get());
    EXPECT_EQ(parent->Find(managed::String::FromUtf8("B")).Get(), b.Get());
    EXPECT_EQ(parent->FindChild(managed::String::FromUtf8("C")).Get(), nullptr);
    a->set_position(Vector3{0, 3, 0});
    // The parent takes its child along, from (0, 3, 0) to (5, 3, 0). After the detach the child
    // has to remain at that world position.
    parent->set_position(Vector3{5, 0, 0});
    parent->DetachChildren();
    EXPECT_EQ(parent->get_childCount(), 0);
    EXPECT_EQ(a->get_parent().Get(), nullptr);
    ExpectNear(a->get_position(), Vector3{5, 3, 0});
}

TEST_F(TransformBindingsTest, EnumerationRereadsTheChildren)
{
    GameObject& root = Make("Walked");
    Ref<VelmoEngine::Transform> parent = Handle(root);
    Ref<VelmoEngine::Transform> a = MakeHandle("WA", &root);
    Ref<VelmoEngine::Transform> b = MakeHandle("WB", &root);
    Ref<VelmoEngine::Transform> c = MakeHandle("WC", &root);

    // Removing ends the walk early, adding extends it.
    Ref<managed::IEnumerator> walk = parent->GetEnumerator();
    // The walk now stands on the first of three children. With the other two taken away, the next
    // step finds no second child and ends.
    ASSERT_TRUE(walk->MoveNext());
    EXPECT_EQ(walk->Current().Get(), a.Get());
    b->set_parent(nullptr);
    c->set_parent(nullptr);
    EXPECT_FALSE(walk->MoveNext());

    // The parent has just the first child left at this point, so whatever else is seen must have
    // been added during the walk.
    walk = parent->GetEnumerator();
    std::vector<managed::Object*> seen;
    while (walk->MoveNext())
    {
        seen.push_back(walk->Current().Get());
        // Adds the child during the first step and not again. The loop test that follows already
        // finds it.
        if (seen.size() == 1)
            b->set_parent(parent);
    }
    EXPECT_EQ(seen, (std::vector<managed::Object*>{a.Get(), b.Get()}));
}

TEST_F(TransformBindingsTest, EnumeratedThroughTheEnumerableDeclaration)
{
    GameObject& root = Make("Declared");
    Ref<VelmoEngine::Transform> parent = Handle(root);
    Ref<VelmoEngine::Transform> a = MakeHandle("DA", &root);
    Ref<VelmoEngine::Transform> b = MakeHandle("DB", &root);
    EXPECT_TRUE(managed::Is<managed::IEnumerable>(parent));
    // The methods are looked up on the interfaces and invoked on the concrete objects, so this
    // goes through the interface declarations and not through the C++ members.
    const managed::Method* getEnumerator = managed::ClassOf<managed::IEnumerable>()->FindMethod("GetEnumerator", 0);
    const managed::Class* enumerator = managed::ClassOf<managed::IEnumerator>();
    const managed::Method* moveNext = enumerator->FindMethod("MoveNext", 0);
    const managed::Method* current = enumerator->FindMethod("get_Current", 0);
    const managed::Method* reset = enumerator->FindMethod("Reset", 0);
    ASSERT_TRUE(getEnumerator && moveNext && current && reset);

    managed::Value walk, result;
    ASSERT_TRUE(getEnumerator->Invoke(parent.Get(), {}, &walk));
    ASSERT_EQ(walk.kind, managed::ValueKind::Object);
    EXPECT_EQ(walk.object->GetClass()->GetFullName(), "VelmoEngine.Transform+Enumerator");
    // True when the call went through and also returned true, so a failed call ends the loop below
    // instead of repeating it.
    auto step = [&] { return moveNext->Invoke(walk.object.Get(), {}, &result) && result.boolean; };
    auto now = [&] { return current->Invoke(walk.object.Get(), {}, &result) ? result.object.Get() : nullptr; };
    std::vector<managed::Object*> seen;
    while (step())
        seen.push_back(now());
    EXPECT_EQ(seen, (std::vector<managed::Object*>{a.Get(), b.Get()}));

    // Current is read at each access; Reset starts over.
    ASSERT_TRUE(reset->Invoke(walk.object.Get(), {}));
    // Reset puts the enumerator before the first child, so one step is needed before the current
    // one is read.
    ASSERT_TRUE(step());
    EXPECT_EQ(now(), a.Get());
    // The enumerator stays at index 0 while the order changes from A, B to B, A, so the same
    // position now gives the other child.
    b->SetAsFirstSibling();
    EXPECT_EQ(now(), b.Get());
}

TEST_F(TransformBindingsTest, HasChangedReadsBackAndIsSetByAChange)
{
    Ref<VelmoEngine::Transform> t = MakeHandle("Changing");
    t->set_hasChanged(false);
    EXPECT_FALSE(t->get_hasChanged());
    t->set_hasChanged(true);
    EXPECT_TRUE(t->get_hasChanged());
    // Cleared again, so the true value below can come only from the change of position.
    t->set_hasChanged(false);
    t->set_localPosition(Vector3{1, 0, 0});
    EXPECT_TRUE(t->get_hasChanged());
}
// Under a parent turned a quarter about y: the world members see both turns.
TEST_F(TransformBindingsTest, EulerAnglesAndAxesAreWorldValues)
{
    GameObject& root = Make("AxesRoot");
    Handle(root)->set_localEulerAngles(Vector3{0, 90, 0});
    Ref<VelmoEngine::Transform> t = MakeHandle("AxesChild", &root);
    t->set_localEulerAngles(Vector3{0, 90, 0});
    // Compared as rotations, because a half turn can be read back as a different triple of angles.
    ExpectSameRotation(Quaternion::Euler(t->get_eulerAngles()), Quaternion::Euler(0, 180, 0));
    ExpectNear(t->get_right(), Vector3{-1, 0, 0});
    ExpectNear(t->get_up(), Vector3{0, 1, 0});
    ExpectNear(t->get_forward(), Vector3{0, 0, -1});

    // The world value equals the parent's own turn, so nothing is left for the local rotation.
    t->set_eulerAngles(Vector3{0, 90, 0});
    ExpectSameRotation(t->get_localRotation(), Quaternion::get_identity());
    ExpectNear(t->get_eulerAngles(), Vector3{0, 90, 0});
    t->set_eulerAngles(Vector3{0, 450, 0}); // read back less a full turn
    ExpectNear(t->get_eulerAngles(), Vector3{0, 90, 0});
    // Another triple may come back: the rotation is the same.
    t->set_eulerAngles(Vector3{180, 30, 0});
    ExpectSameRotation(Quaternion::Euler(t->get_eulerAngles()), Quaternion::Euler(180, 30, 0));
    ExpectSameRotation(t->get_rotation(), Quaternion::Euler(180, 30, 0));
    ExpectNear(t->get_right(), t->TransformDirection(1, 0, 0));
    ExpectNear(t->get_up(), t->TransformDirection(0, 1, 0));
    ExpectNear(t->get_forward(), t->TransformDirection(0, 0, 1));
}

TEST_F(TransformBindingsTest, AxisSettersTurnThatAxisOntoTheWorldValue)
{
    // The values index the unit array below, so both have to keep the same order.
    enum Axis
    {
        Right,
        Up,
        Forward
    };
    struct Case
    {
        Axis axis;
        Vector3 value;
        Vector3 direction; // the set axis afterwards
    };
    // The local direction that belongs to each enumerator; turned into world space, it shows where
    // the axis that was set points.
    const Vector3 unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Case& c : {Case{Right, {0, 1, 0}, {0, 1, 0}}, Case{Up, {1, 0, 0}, {1, 0, 0}},
                          Case{Up, {0, 0, 3}, {0, 0, 1}}, Case{Forward, {1, 0, 0}, {1, 0, 0}},
                          Case{Forward, {0, 0, -2}, {0, 0, -1}}})
    {
        SCOPED_TRACE(testing::Message() << c.axis << " " << c.value.x << " " << c.value.y << " " << c.value.z);
        GameObject& root = Make("SetterRoot");
        // The turned parent separates world from local: a setter that took the value as relative
        // to the parent would miss the expected direction. The values of length 3 and 2 show that
        // only the direction counts.
        Handle(root)->set_localEulerAngles(Vector3{30, 90, 0});
        Ref<VelmoEngine::Transform> t = MakeHandle("SetterChild", &root);
        if (c.axis == Right)
            t->set_right(c.value);
        else if (c.axis == Up)
            t->set_up(c.value);
        else
            t->set_forward(c.value);
        const Vector3& axis = unit[c.axis];
        ExpectNear(t->TransformDirection(axis), c.direction);
        // Both forward values are level, so up can match world y exactly in spite of the tilted
        // parent.
        if (c.axis == Forward)
            ExpectNear(t->TransformDirection(0, 1, 0), Vector3{0, 1, 0}); // up kept as near y as it goes
    }
}

// Rotate (0, 90, 0) of an object tilted a quarter about x under a parent turned a quarter about y: Self turns
// about the own y axis, every other space about the world y axis.
TEST_F(TransformBindingsTest, EulerRotateBySpace)
{
    struct Case
    {
        int32_t space;
        Vector3 forward;
        Vector3 right;
    };
    // Before the call, right is (0, 0, -1), up is (1, 0, 0) and forward is (0, -1, 0). A quarter
    // turn about the own up axis takes forward to the old right. About world y, forward lies on
    // the axis and stays, while right goes to (-1, 0, 0).
    for (const Case& c : {Case{1, {0, 0, -1}, {0, 1, 0}}, Case{0, {0, -1, 0}, {-1, 0, 0}},
                          Case{7, {0, -1, 0}, {-1, 0, 0}}})
    {
        SCOPED_TRACE(c.space);
        // Form 0 passes a vector and form 1 three numbers; both must give the same result. Turns
        // add up, so each form gets objects of its own.
        for (int form = 0; form < 2; ++form)
        {
            GameObject& root = Make("RotateRoot");
            Handle(root)->set_localEulerAngles(Vector3{0, 90, 0});
            Ref<VelmoEngine::Transform> t = MakeHandle("RotateChild", &root);
            t->set_localEulerAngles(Vector3{90, 0, 0});
            ExpectNear(t->get_forward(), Vector3{0, -1, 0});
            if (form == 0)
                t->Rotate(Vector3{0, 90, 0}, static_cast<Space>(c.space));
            else
                t->Rotate(0, 90, 0, static_cast<Space>(c.space));
            ExpectNear(t->TransformDirection(0, 0, 1), c.forward);
            ExpectNear(t->TransformDirection(1, 0, 0), c.right);
        }
    }
    // Without a space: the own axes.
    for (int form = 0; form < 2; ++form)
    {
        Ref<VelmoEngine::Transform> t = MakeHandle("RotateDefault");
        t->set_localEulerAngles(Vector3{90, 0, 0});
        if (form == 0)
            t->Rotate(Vector3{0, 90, 0});
        else
            t->Rotate(0, 90, 0);
        // There is no turned parent here, so right was (1, 0, 0) before the call, and the turn
        // about the own y axis takes forward there.
        ExpectNear(t->TransformDirection(0, 0, 1), Vector3{1, 0, 0});
    }
}

// The world form is r * ((r^-1 * q) * r) with each product rounded, not q * r: the bits show which.
TEST_F(TransformBindingsTest, WorldEulerRotateComposesThreeReadsOfRotation)
{
    Ref<VelmoEngine::Transform> t = MakeHandle("ThreeReads");
    // Receives the expected quaternions through the same setter and getter, so anything these do
    // to a value affects both sides of the comparison alike.
    Ref<VelmoEngine::Transform> probe = MakeHandle("Probe");
    t->set_rotation(Quaternion::Euler(30, 40, 50));
    // Read back before the turn, not reused from the Euler angles, because the formula starts from
    // what the transform returns.
    const Quaternion r = t->get_rotation();
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    t->Rotate(10, 20, 30, Space::World);

    using Q = Quaternion;
    probe->set_rotation(Q::op_Multiply(r, Q::op_Multiply(Q::op_Multiply(Q::Inverse(r), q), r)));
    ExpectSame(t->get_rotation(), probe->get_rotation());
    // In exact arithmetic r and its inverse cancel and both forms give this product. Only the
    // rounding differs, so the result must be unequal to it and still be the same rotation.
    probe->set_rotation(Q::op_Multiply(q, r));
    const Quaternion direct = probe->get_rotation();
    EXPECT_FALSE(t->get_rotation().Equals(direct));
    ExpectSameRotation(t->get_rotation(), direct);
}

TEST_F(TransformBindingsTest, RotateAroundAPointMovesOnACircleAndTurns)
{
    // The second axis is three times as long, and the results have to be the same: the length of
    // the axis does not scale the angle.
    for (const Vector3& axis : {Vector3{0, 1, 0}, Vector3{0, 3, 0}})
    {
        SCOPED_TRACE(axis.y);
        GameObject& root = Make("OrbitRoot");
        Ref<VelmoEngine::Transform> parent = Handle(root);
        parent->set_position(Vector3{0, 5, 0});
        parent->set_localEulerAngles(Vector3{0, 90, 0});
        Ref<VelmoEngine::Transform> t = MakeHandle("Orbiting", &root);
        // With no turn of its own the child faces as its parent does, along world x.
        t->set_localRotation(Quaternion::get_identity());
        t->set_position(Vector3{2, 5, 0});
        ExpectNear(t->get_forward(), Vector3{1, 0, 0});
        // The offset from the point is (1, 0, 0), and a quarter turn about y takes it to (0, 0,
        // -1), which gives (1, 5, -1). The object turns by the same angle, so its forward axis
        // ends in that direction too.
        t->RotateAround(Vector3{1, 5, 0}, axis, 90.0f);
        ExpectNear(t->get_position(), Vector3{1, 5, -1});
        ExpectNear(t->get_forward(), Vector3{0, 0, -1});
        // The opposite angle brings both the position and the facing back.
        t->RotateAround(Vector3{1, 5, 0}, axis, -90.0f);
        ExpectNear(t->get_position(), Vector3{2, 5, 0});
        ExpectNear(t->get_forward(), Vector3{1, 0, 0});
    }
}

// The scene refuses the first re-parenting while the parent is being deactivated: the loop stops there (one
// error, not one per child, and no endless retry).
TEST_F(TransformBindingsTest, DetachChildrenUnderActivationStopsAtTheRefusedChild)
{
    GameObject& root = Make("Deactivating");
    Ref<VelmoEngine::Transform> parent = Handle(root);
    Ref<VelmoEngine::Transform> a = MakeHandle("StaysA", &root);
    Ref<VelmoEngine::Transform> b = MakeHandle("StaysB", &root);
    behaviourtest::AddScript(root, "DetachingOnDisable");

    // Opened after the setup, so the single message counted comes from the deactivation.
    LogCapture log;
    // Deactivating runs the script's OnDisable, which calls DetachChildren while the hierarchy is
    // locked.
    root.Deactivate(0);
    EXPECT_EQ(log.Count(), 1u) << log.Console();
    EXPECT_TRUE(log.Contains("Cannot change GameObject hierarchy while activating or deactivating the parent."));
    // Neither child has left: the first was refused, and the loop ended before it came to the
    // second.
    EXPECT_EQ(parent->get_childCount(), 2);
    EXPECT_EQ(a->get_parent().Get(), parent.Get());
    EXPECT_EQ(b->get_parent().Get(), parent.Get());
    parent->DetachChildren(); // after the walk: both go
    EXPECT_EQ(parent->get_childCount(), 0);
}
} // namespace
