/*
 * Checks that IsNone and IsSome give the same answer as comparing an object with null through
 * op_Equality. A fixture on the fake engine builds one example of each state a reference can be
 * in, with the expected answer beside it, and both tests walk that list. The second test takes the
 * engine's comparison call away to show which states need it.
 */
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/InternalCall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;

namespace {

class PreludeTest : public ::testing::Test
{
protected:
    FakeEngine engine;

    struct Case
    {
        std::string kind;
        Ref<Object> object;
        bool none;
    };

    // Builds new objects in the test's own engine on each call, so a test may change the engine
    // afterwards without affecting another test.
    std::vector<Case> Kinds()
    {
        FakeNode& node = engine.AddGameObject("Enemy");
        Ref<GameObject> destroyed = engine.AddGameObject("Gone").gameObject;
        engine.Destroy(*destroyed);
        Ref<Health> script = engine.AddComponent<Health>(node);
        Ref<Armor> destroyedScript = engine.AddComponent<Armor>(engine.AddGameObject("Shield"));
        engine.Destroy(*destroyedScript);
        // Identifier without pointer: the engine resolves it (alive) or not (gone).
        Ref<GameObject> unresolved = managed::New<GameObject>();
        unresolved->m_InstanceID = 1000;
        Ref<GameObject> unresolvedGone = managed::New<GameObject>();
        unresolvedGone->m_InstanceID = 1002;
        // Only 1002 is listed as dead; 1000 is not, and that is why two otherwise alike handles
        // expect opposite answers.
        engine.deadIDs.push_back(1002);
        return {
            {"null", nullptr, true},
            {"live game object", node.gameObject, false},
            {"live transform", node.transform, false},
            {"destroyed game object", destroyed, true},
            {"live script", script, false},
            {"destroyed script", destroyedScript, true},
            {"never bound", managed::New<GameObject>(), true},
            {"unresolved, alive", unresolved, false},
            {"unresolved, gone", unresolvedGone, true},
        };
    }
};

TEST_F(PreludeTest, IsNoneAnswersAsEqualityWithNull)
{
    for (const Case& c : Kinds())
    {
        SCOPED_TRACE(c.kind);
        Object* raw = c.object.Get();
        const bool equality = Object::op_Equality(raw, nullptr);
        EXPECT_EQ(equality, c.none);
        EXPECT_EQ(IsNone(c.object), equality);
        EXPECT_EQ(IsNone(raw), equality);
        EXPECT_EQ(IsSome(c.object), !IsNone(c.object));
        EXPECT_EQ(IsSome(raw), !IsNone(raw));
        // A typed reference answers as its base does.
        Ref<GameObject> typed = As<GameObject>(c.object);
        // The cast gives null for the null case and for objects of another class, such as the
        // transform; those have no typed reference to compare.
        if (typed.Get())
            EXPECT_EQ(IsNone(typed), equality);
    }
}

TEST_F(PreludeTest, OnlyAnUnresolvedHandleAsksTheEngine)
{
    std::vector<Case> kinds = Kinds();
    // The cases are built first, while the call is still registered. From here on an answer that
    // needs the engine fails instead of returning.
    managed::UnregisterInternalCall("VelmoEngine.Object::CompareBaseObjectsInternal");
    for (const Case& c : kinds)
    {
        SCOPED_TRACE(c.kind);
        // The test for a nonzero identifier leaves out the never bound object, which has neither
        // pointer nor identifier and must be answered without the engine.
        const bool unresolved = c.object.Get() && !c.object->m_CachedPtr && c.object->m_InstanceID != 0;
        // For an unresolved handle the exception leaves IsNone before the comparison runs, so
        // c.none is compared only for the other cases.
        Ref<managed::Exception> e = CatchManaged([&] { EXPECT_EQ(IsNone(c.object), c.none); });
        // Without the engine its failure comes out, as from op_Equality (a Ref's bool calls such a handle dead).
        EXPECT_EQ(e.Get() != nullptr, unresolved);
        if (unresolved)
            EXPECT_TRUE(dynamic_cast<managed::MissingMethodException*>(e.Get()));
    }
}

} // namespace
