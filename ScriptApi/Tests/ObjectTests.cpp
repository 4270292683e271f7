/*
 * Checks when a handle to an engine object counts as null, and what Object's static methods pass
 * on to a fake engine. The static operators ask the engine for each comparison, whereas a Ref's
 * own test answers from the cached native pointer if there is one and asks only for a handle with
 * nothing but an identifier. Later tests cover destroying, cloning, finding and naming objects
 * through the same fake. The last one covers TrackedReference, whose equality depends on its
 * stored pointer and needs no engine.
 */
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/InternalCall.h"

#include <gtest/gtest.h>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;

namespace {

class ObjectTest : public ::testing::Test
{
protected:
    FakeEngine engine;
};

TEST_F(ObjectTest, NullRuleForDestroyedAndUnboundHandles)
{
    FakeNode& node = engine.AddGameObject("Enemy");
    Ref<GameObject> live = node.gameObject;
    Ref<GameObject> dead = engine.AddGameObject("Gone").gameObject;
    // Read before the destruction, to be compared with what the dead handle answers afterwards.
    const int32_t deadID = dead->GetInstanceID();
    engine.Destroy(*dead);
    Ref<GameObject> unbound = managed::New<GameObject>();

    EXPECT_TRUE(Object::op_Equality(nullptr, nullptr));
    EXPECT_TRUE(Object::op_Equality(dead.Get(), nullptr));
    EXPECT_TRUE(Object::op_Equality(nullptr, dead.Get()));
    // Two different handles, one never bound and one destroyed, are equal because both count as
    // null.
    EXPECT_TRUE(Object::op_Equality(unbound.Get(), dead.Get()));
    EXPECT_FALSE(Object::op_Implicit(dead.Get()));
    EXPECT_FALSE(Object::op_Implicit(unbound.Get()));
    EXPECT_TRUE(Object::op_Implicit(live.Get()));
    EXPECT_FALSE(Object::op_Equality(live.Get(), dead.Get()));
    EXPECT_TRUE(Object::op_Inequality(live.Get(), dead.Get()));

    // The identifier stays readable after destruction.
    EXPECT_EQ(dead->GetInstanceID(), deadID);
    // The hash is the identifier, so it does not change when the native object goes away.
    EXPECT_EQ(dead->GetHashCode(), deadID);

    // Ref follows the same rule.
    EXPECT_FALSE(dead);
    EXPECT_TRUE(dead == nullptr);
    EXPECT_FALSE(unbound);
    EXPECT_TRUE(live);
    // Get returns the plain address of the managed handle, which still exists. Code that needs to
    // know whether there is a handle at all has to use Get, not the Ref's own test.
    EXPECT_NE(dead.Get(), nullptr);
}

TEST_F(ObjectTest, TwoHandlesOfOneNativeObjectAreEqual)
{
    FakeNode& node = engine.AddGameObject("Enemy");
    // Bound by hand to the node that already has a handle, which gives two managed objects for one
    // native object. Equality follows the native object, not the managed address.
    Ref<GameObject> second = managed::New<GameObject>();
    engine.Bind(*second, &node);
    EXPECT_TRUE(Object::op_Equality(node.gameObject.Get(), second.Get()));
    EXPECT_TRUE(node.gameObject->Equals(Ref<managed::Object>(second)));
}

// A string is no engine object, so Equals treats it like null: the live handle answers false, and
// the destroyed one true, even though a real string was passed.
TEST_F(ObjectTest, EqualsWithAnotherClassComparesWithNull)
{
    Ref<GameObject> live = engine.AddGameObject("Enemy").gameObject;
    Ref<GameObject> dead = engine.AddGameObject("Gone").gameObject;
    engine.Destroy(*dead);
    EXPECT_FALSE(live->Equals(Ref<managed::Object>(S("Enemy"))));
    EXPECT_TRUE(dead->Equals(Ref<managed::Object>(S("Enemy"))));
}

TEST_F(ObjectTest, HandleWithIdentifierOnlyAsksTheEngine)
{
    Ref<GameObject> loaded = managed::New<GameObject>();
    loaded->m_InstanceID = 1000;  // not yet resolved: no cached pointer
    EXPECT_TRUE(loaded);
    // The handle itself is untouched; only the engine's list changes. The opposite answer on the
    // next line shows that the result is asked for anew and not remembered.
    engine.deadIDs.push_back(1000);
    EXPECT_FALSE(loaded);
}

TEST_F(ObjectTest, WithoutTheEngineAnUnresolvedHandleIsDead)
{
    Ref<GameObject> live = engine.AddGameObject("Enemy").gameObject;
    Ref<GameObject> loaded = managed::New<GameObject>();
    loaded->m_InstanceID = 1000;
    // Takes away the comparison that the operators depend on, to separate the tests that need the
    // engine from those that do not.
    managed::UnregisterInternalCall("VelmoEngine.Object::CompareBaseObjectsInternal");
    EXPECT_TRUE(live);     // the cached pointer answers without the engine
    EXPECT_FALSE(loaded);  // no crash, no exception out of the null test
    // The static operator goes to the engine even for a live handle with a cached pointer, so it
    // throws where the Ref's test above still answered.
    Ref<managed::Exception> e = CatchManaged([&] { Object::op_Implicit(live.Get()); });
    ASSERT_TRUE(e.Get());
    EXPECT_TRUE(dynamic_cast<managed::MissingMethodException*>(e.Get()));
}

TEST_F(ObjectTest, DestroyOverloadsPassTheirDefaults)
{
    Ref<GameObject> go = engine.AddGameObject("Enemy").gameObject;
    Object::Destroy(go);
    Object::Destroy(go, 2.5f);
    // Null is no error here: the engine gets the call and sees identifier 0. The left out delay of
    // the first call arrives as 0.0.
    Object::Destroy(nullptr);
    ASSERT_EQ(engine.destroyCalls.size(), 3u);
    EXPECT_EQ(engine.destroyCalls[0].id, go->GetInstanceID());
    EXPECT_EQ(engine.destroyCalls[0].t, 0.0f);
    EXPECT_EQ(engine.destroyCalls[1].t, 2.5f);
    EXPECT_EQ(engine.destroyCalls[2].id, 0);
    Object::DestroyImmediate(go);
    Object::DestroyImmediate(go, true);
    EXPECT_EQ(engine.destroyImmediateFlags, (std::vector<bool>{false, true}));
}

// Both overloads refuse a null template before any clone is asked for, hence the count of 0. Their
// messages must differ, so that each shows which form was called.
TEST_F(ObjectTest, InstantiateOfNullThrowsBeforeTheEngine)
{
    Ref<managed::Exception> first = CatchManaged([] { Object::Instantiate(nullptr); });
    Ref<managed::Exception> second = CatchManaged([] { Object::Instantiate(nullptr, Vector3{}, Quaternion{}); });
    ASSERT_TRUE(first.Get() && second.Get());
    EXPECT_TRUE(dynamic_cast<managed::ArgumentException*>(first.Get()));
    EXPECT_TRUE(dynamic_cast<managed::ArgumentException*>(second.Get()));
    EXPECT_NE(first->GetMessageUtf8(), second->GetMessageUtf8());
    EXPECT_EQ(engine.cloneCalls, 0);

    // A destroyed template is a reference: the engine decides.
    Ref<GameObject> dead = engine.AddGameObject("Gone").gameObject;
    engine.Destroy(*dead);
    // The check looks at the plain reference and not at the null rule. A destroyed template counts
    // as null in comparisons, yet it is passed on, and the clone count goes to 1.
    Object::Instantiate(dead);
    EXPECT_EQ(engine.cloneCalls, 1);
}

TEST_F(ObjectTest, FindObjectOfTypeTakesTheFirstOrNull)
{
    using Array = managed::Array<Ref<Object>>;
    // An empty result array must give null; taking its first element without a check would be out
    // of bounds.
    engine.findObjectsResult = Array::Create(0);
    EXPECT_EQ(Object::FindObjectOfType(managed::TypeOf<GameObject>()).Get(), nullptr);
    EXPECT_EQ(Object::FindObjectOfType<GameObject>().Get(), nullptr);

    Ref<GameObject> a = engine.AddGameObject("A").gameObject;
    Ref<GameObject> b = engine.AddGameObject("B").gameObject;
    // With two results the first in the engine's order is taken, by the form with a type argument
    // and by the generic one alike.
    engine.findObjectsResult = Array::Create({Ref<Object>(a), Ref<Object>(b)});
    EXPECT_EQ(Object::FindObjectOfType(managed::TypeOf<GameObject>()).Get(), a.Get());
    EXPECT_EQ(Object::FindObjectOfType<GameObject>().Get(), a.Get());

    // An answer of another class is an invalid cast for the generic form.
    Ref<managed::Exception> e = CatchManaged([] { Object::FindObjectOfType<Component>(); });
    // The array still holds two GameObjects while a Component was asked for. The generic form
    // throws instead of quietly returning null.
    ASSERT_TRUE(e.Get());
    EXPECT_TRUE(dynamic_cast<managed::InvalidCastException*>(e.Get()));
}

TEST_F(ObjectTest, NameAndToStringForwardToTheEngine)
{
    Ref<GameObject> go = engine.AddGameObject("Tower").gameObject;
    EXPECT_EQ(U(go->get_name()), "Tower");
    // The text is the object's name followed by its full class name, with the namespace, in
    // parentheses.
    EXPECT_EQ(U(go->ToString()), "Tower (VelmoEngine.GameObject)");
}

struct TrackedCase
{
    // True means no object at all, whereas false with pointer 0 means an object that holds a null
    // pointer. The two have to count as the same.
    bool xNull;
    uintptr_t xPtr;
    bool yNull;
    uintptr_t yPtr;
    // The expected result of op_Equality; op_Inequality must give the opposite in each case.
    bool equal;
};

// Adds nothing of its own, so the results come from the base class alone.
class TestTracked : public TrackedReference
{
};

TEST(TrackedReferenceTest, EqualityByPointer)
{
    // The first three cases pair no object with an empty one in both orders and are all equal.
    // {false, 8, false, 8} makes two separate objects with one pointer, which are equal; 8 against
    // 16 are not.
    const TrackedCase cases[] = {
        {true, 0, true, 0, true},   {false, 0, true, 0, true},  {true, 0, false, 0, true},
        {false, 8, true, 0, false}, {true, 0, false, 8, false}, {false, 8, false, 8, true},
        {false, 8, false, 16, false},
    };
    for (const TrackedCase& c : cases)
    {
        Ref<TestTracked> x = c.xNull ? nullptr : managed::New<TestTracked>();
        Ref<TestTracked> y = c.yNull ? nullptr : managed::New<TestTracked>();
        // A null side has no field to set, so the pointer is written only when an object was made.
        // These addresses are plain numbers and must not be dereferenced.
        if (x.Get())
            x->m_Ptr = reinterpret_cast<void*>(c.xPtr);
        if (y.Get())
            y->m_Ptr = reinterpret_cast<void*>(c.yPtr);
        EXPECT_EQ(TrackedReference::op_Equality(x.Get(), y.Get()), c.equal) << c.xPtr << " " << c.yPtr;
        EXPECT_EQ(TrackedReference::op_Inequality(x.Get(), y.Get()), !c.equal);
    }
    Ref<TestTracked> zero = managed::New<TestTracked>();
    EXPECT_FALSE(TrackedReference::op_Implicit(zero.Get()));
    EXPECT_TRUE(zero->Equals(nullptr));
    zero->m_Ptr = reinterpret_cast<void*>(uintptr_t{0x1234});
    EXPECT_TRUE(TrackedReference::op_Implicit(zero.Get()));
    // The hash is the pointer's value, and 0x1234 is small enough to fit in 32 bits without loss.
    EXPECT_EQ(zero->GetHashCode(), 0x1234);
}

} // namespace
