/*
 * Checks game objects and components against a fake engine: creation, component searches through
 * the hierarchy, messages and array queries. A test builds a small tree of nodes or a bare game
 * object, calls the scripting API on it, then reads either the returned reference or what the fake
 * recorded. Searches are judged by which twin comes back, so they compare pointers. Forwarding
 * calls are judged by the recorded arguments, whose order matches the order of the calls in the
 * test.
 */
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include <gtest/gtest.h>

#include <array>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;

namespace {

// Each test gets its own engine, built before the test body runs, so the recorders start empty and
// index 0 is the test's first call.
class GameObjectTest : public ::testing::Test
{
protected:
    FakeEngine engine;
};

TEST_F(GameObjectTest, ConstructorsCreateAndBindTheNativeObject)
{
    Ref<GameObject> unnamed = GameObject::Create();
    Ref<GameObject> named = GameObject::Create(S("Tower"));
    // A missing name is passed on as null rather than as an empty string; the default name comes
    // from the engine's side.
    EXPECT_EQ(engine.createdNames, (std::vector<std::string>{"<null>", "Tower"}));
    // The engine names a game object created without a name.
    EXPECT_EQ(U(unnamed->get_name()), "New Game Object");
    EXPECT_EQ(U(named->get_name()), "Tower");
    EXPECT_TRUE(unnamed);
    EXPECT_NE(unnamed->GetInstanceID(), 0);
}

TEST_F(GameObjectTest, ConstructorWithTypesAddsThemInOrder)
{
    using Types = managed::Array<Ref<managed::Type>>;
    Ref<GameObject> go =
        GameObject::Create(S("Unit"), Types::Create({managed::TypeOf<Health>(), managed::TypeOf<Armor>()}));
    // Stops here on a wrong count, because the next lines index the vector.
    ASSERT_EQ(engine.addedComponentClasses.size(), 2u);
    EXPECT_EQ(engine.addedComponentClasses[0], managed::ClassOf<Health>());
    EXPECT_EQ(engine.addedComponentClasses[1], managed::ClassOf<Armor>());

    // A null array fails after the game object exists.
    Ref<managed::Exception> e = CatchManaged([] { GameObject::Create(S("Broken"), nullptr); });
    ASSERT_TRUE(e.Get());
    EXPECT_TRUE(dynamic_cast<managed::NullReferenceException*>(e.Get()));
    // The recorded name shows that the native object was created before the exception was thrown.
    EXPECT_EQ(engine.createdNames.back(), "Broken");
}

TEST_F(GameObjectTest, GetComponentInChildrenIsDepthFirstThisObjectFirst)
{
    FakeNode& root = engine.AddGameObject("Root");
    FakeNode& first = engine.AddGameObject("First", &root);
    FakeNode& firstChild = engine.AddGameObject("FirstChild", &first);
    FakeNode& second = engine.AddGameObject("Second", &root);
    // The component two levels down and the one directly below the root are told apart by search
    // order: a breadth-first walk would reach Second before FirstChild and answer shallow.
    Ref<Health> deep = engine.AddComponent<Health>(firstChild);
    Ref<Health> shallow = engine.AddComponent<Health>(second);

    // The first child's subtree wins over a later child, depth first.
    EXPECT_EQ(root.gameObject->GetComponentInChildren<Health>().Get(), deep.Get());

    // Its own component comes first.
    Ref<Health> own = engine.AddComponent<Health>(root);
    // It was attached last and still wins, so the answer depends on the position in the tree and
    // not on when a component was added.
    EXPECT_EQ(root.gameObject->GetComponentInChildren<Health>().Get(), own.Get());

    // An inactive object gives no component of its own, but its children are searched.
    root.active = false;
    // First's own flag is on, but activity in the hierarchy needs every ancestor active, so
    // switching the root off hides all three components.
    first.active = true;
    EXPECT_EQ(root.gameObject->GetComponentInChildren<Health>().Get(), nullptr);  // all below root are inactive too
    // Leaves one candidate: the root is active but has no components, First is off and takes
    // FirstChild's component with it, and Second remains.
    root.active = true;
    first.active = false;
    root.components.clear();
    EXPECT_EQ(root.gameObject->GetComponentInChildren<Health>().Get(), shallow.Get());

    // A destroyed component is not an answer.
    engine.Destroy(*shallow);
    // The component on FirstChild still exists here, but its branch is inactive, so nothing is
    // left to find.
    EXPECT_EQ(root.gameObject->GetComponentInChildren<Health>().Get(), nullptr);
    EXPECT_EQ(root.gameObject->GetComponentInChildren<Armor>().Get(), nullptr);
}

TEST_F(GameObjectTest, GetComponentInParentSkipsInactiveAncestors)
{
    FakeNode& top = engine.AddGameObject("Top");
    FakeNode& middle = engine.AddGameObject("Middle", &top);
    FakeNode& leaf = engine.AddGameObject("Leaf", &middle);
    Ref<Health> topHealth = engine.AddComponent<Health>(top);
    Ref<Health> middleHealth = engine.AddComponent<Health>(middle);

    // The leaf has no Health itself, so the walk goes up and stops at the nearest ancestor that
    // has one.
    EXPECT_EQ(leaf.gameObject->GetComponentInParent<Health>().Get(), middleHealth.Get());
    // Only the middle object reports inactive: the walk skips it and goes on above.
    engine.activityFromOwnFlagOnly = true;
    // Under the normal rule this would make the leaf inactive as well. With the own-flag switch
    // on, the middle object alone is inactive, which isolates the skipping of a single ancestor.
    middle.active = false;
    EXPECT_EQ(leaf.gameObject->GetComponentInParent<Health>().Get(), topHealth.Get());
    // No object up to the root has an Armor, so the walk ends with null.
    EXPECT_EQ(leaf.gameObject->GetComponentInParent<Armor>().Get(), nullptr);
}

TEST_F(GameObjectTest, MessageOverloadsPassNullValueAndZeroOptions)
{
    Ref<GameObject> go = engine.AddGameObject("Unit").gameObject;
    Ref<managed::Object> value = S("payload");
    go->SendMessage(S("Hit"));
    go->SendMessage(S("Hit"), value);
    // The options overload must not take its argument for the value: the entry has a null value
    // and options 1.
    go->SendMessage(S("Hit"), SendMessageOptions::DontRequireReceiver);
    go->BroadcastMessage(S("Hit"));
    go->SendMessageUpwards(S("Hit"), value, SendMessageOptions::DontRequireReceiver);
    ASSERT_EQ(engine.messages.size(), 5u);
    EXPECT_EQ(engine.messages[0].value, nullptr);
    EXPECT_EQ(engine.messages[0].options, 0);
    EXPECT_EQ(engine.messages[1].value, value.Get());
    EXPECT_EQ(engine.messages[1].options, 0);
    EXPECT_EQ(engine.messages[2].value, nullptr);
    EXPECT_EQ(engine.messages[2].options, 1);
    EXPECT_EQ(engine.messages[3].kind, "BroadcastMessage");
    EXPECT_EQ(engine.messages[4].kind, "SendMessageUpwards");
    EXPECT_EQ(engine.messages[4].method, "Hit");
}

TEST_F(GameObjectTest, ComponentReachesItsGameObject)
{
    FakeNode& node = engine.AddGameObject("Unit");
    Ref<Health> health = engine.AddComponent<Health>(node);
    EXPECT_EQ(health->get_gameObject().Get(), node.gameObject.Get());
    EXPECT_EQ(health->get_transform().Get(), node.transform.Get());
    health->SendMessage(S("Heal"));
    ASSERT_EQ(engine.messages.size(), 1u);
    // A component has an engine call of its own for messages, recorded under a separate kind, and
    // does not go through its game object's.
    EXPECT_EQ(engine.messages[0].kind, "Component.SendMessage");
    EXPECT_EQ(engine.messages[0].value, nullptr);
}

TEST_F(GameObjectTest, ComponentArrayQueriesPassTheirFlags)
{
    FakeNode& node = engine.AddGameObject("Unit");
    Ref<Health> health = engine.AddComponent<Health>(node);
    Ref<GameObject> go = node.gameObject;
    // The fake hands out this same array for each query, so only the recorded flags tell the calls
    // apart.
    engine.componentsResult = managed::Array<Ref<Health>>::Create({health});

    go->GetComponents(managed::TypeOf<Health>());
    go->GetComponentsInChildren(managed::TypeOf<Health>());
    go->GetComponentsInChildren(managed::TypeOf<Health>(), true);
    go->GetComponentsInParent(managed::TypeOf<Health>());
    // Same pointer as the engine's array: the generic form casts the result and does not copy the
    // elements.
    EXPECT_EQ(go->GetComponents<Health>().Get(), engine.componentsResult.Get());
    go->GetComponentsInParent<Health>(true);
    health->GetComponentsInChildren<Health>();
    // Order: typedArray, recursive, includeInactive, reverse. Generic forms ask for a typed array
    // and forms taking a Type do not. Plain GetComponents is not recursive and includes inactive
    // objects; the parent search is recursive with reverse set; includeInactive is false in the
    // recursive forms unless passed.
    const std::vector<std::array<bool, 4>> expected = {
        {false, false, true, false}, {false, true, false, false}, {false, true, true, false},
        {false, true, false, true},  {true, false, true, false},  {true, true, true, true},
        {true, true, false, false},
    };
    ASSERT_EQ(engine.componentQueries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& q = engine.componentQueries[i];
        EXPECT_EQ((std::array<bool, 4>{q.typedArray, q.recursive, q.includeInactive, q.reverse}), expected[i]) << i;
        EXPECT_EQ(q.type, managed::ClassOf<Health>());
    }

    // An array of another element class fails the generic cast.
    Ref<managed::Exception> e = CatchManaged([&] { go->GetComponents<Armor>(); });
    // The fake still returns the Health array, so asking for Armor elements fails in the cast
    // after the query itself has succeeded.
    ASSERT_TRUE(e.Get());
    EXPECT_TRUE(dynamic_cast<managed::InvalidCastException*>(e.Get()));
}

TEST_F(GameObjectTest, GenericAddComponentOfAnotherClassGivesNull)
{
    Ref<GameObject> go = engine.AddGameObject("Unit").gameObject;
    // A null answer from the engine comes back as null without an exception, and the requested
    // class was still passed on.
    EXPECT_EQ(go->AddComponent<Health>().Get(), nullptr);  // the fake adds nothing
    EXPECT_EQ(engine.addedComponentClasses.back(), managed::ClassOf<Health>());
}

} // namespace
