// Where the bridge's class tests count interfaces: the invocation check and the by-name argument row do not,
// the runtime's subclass query and the component lookup do.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "Platform/Managed/Type.h"
#include "Runtime/Mono/FindObjectsOfType.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/BehaviourTestScripts.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"

using managed::Ref;
using namespace behaviourtest;

namespace
{
// A plain C++ interface that does not derive from managed::Object. It becomes known to the managed
// side through the ClassBuilder call below.
struct IShape
{
    virtual ~IShape() = default;
    virtual int32_t Sides() const = 0;
};

// The counterexample: a managed class that does not implement IShape and is no component either.
struct PlainThing : managed::Object
{
};

// The interface is named twice, as a C++ base and in VELMO_INTERFACES, which declares it to the
// managed class. TakeShape has a parameter of interface type, so passing the script to its own
// method puts each argument rule to the test.
class ShapeScript : public VelmoEngine::MonoBehaviour, public IShape
{
    VELMO_SCRIPT("", ShapeScript, VelmoEngine::MonoBehaviour)
    VELMO_INTERFACES(IShape)
    VELMO_METHODS(TakeShape)
    int32_t Sides() const override { return 3; }
    // Logging the number of sides proves that the argument arrived usable: "take 3" for a shape,
    // "take -1" for null.
    void TakeShape(Ref<IShape> shape) { Log("take " + std::to_string(shape ? shape->Sides() : -1)); }
};

monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::ClassBuilder<IShape>(image, "", "IShape").Method<&IShape::Sides>("Sides");
    managed::ClassBuilder<PlainThing>(image, "", "PlainThing");
    managed::DeclareScriptClasses<ShapeScript>(image);
});

class InterfaceRulesTest : public monotest::MonoTest
{
protected:
    // The base fixture is set up before any object is made. If the script cannot be added, the
    // fatal assertion keeps the test body from running with a null behaviour.
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        Events().clear();
        m_GameObject = MakeGameObject("Shapes");
        m_Behaviour = AddScript(*m_GameObject, "ShapeScript");
        ASSERT_NE(m_Behaviour, nullptr);
    }
    void TearDown() override
    {
        Destroy(m_GameObject);
        Events().clear();
    }
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};

TEST_F(InterfaceRulesTest, EachRuleCountsInterfacesAsDecided)
{
    // The same object and the same interface go through every rule but the last, so differing
    // answers come from the rules and not from the data.
    ScriptingObjectPtr shape = m_Behaviour->GetInstance();  // implements IShape
    Ref<managed::Object> plain = managed::New<PlainThing>();
    managed::Class* iface = managed::ClassOf<IShape>();
    ScriptingMethodPtr take = m_Behaviour->FindMethod("TakeShape");
    ASSERT_NE(take, nullptr);

    struct Row
    {
        const char* rule;
        ScriptingObjectPtr argument;
        std::function<bool()> run;  // true when the rule let the object through
        bool expected;
    };
    const Row rows[] = {
        {"invocation check ignores interfaces", shape,
         [&] {
             // Only Check is called and the method is never invoked, so this row sees the verdict
             // on the arguments alone.
             ScriptingInvocation invocation(take);
             invocation.object = shape;
             invocation.arguments.AddObject(shape);
             return invocation.Check();
         },
         false},
        // The class row does not take it; the reflective fallback converts it and calls.
        {"by-name argument passes the class row by", shape,
         [&] {
             managed::Value argument = managed::Value::FromObject(Ref<managed::Object>(shape));
             m_Behaviour->InvokeMethodOrStartCoroutine(take, &argument);
             // The whole log is compared, so the method must have run exactly once and with the
             // shape itself.
             return Joined() == "take 3";
         },
         true},
        {"runtime subclass query counts interfaces", shape,
         [&] { return ScriptingClassIsSubclassOf(GetScriptingClassOfObject(shape), ToScriptingClass(iface)); }, true},
        {"runtime subclass query, a non-implementer", plain.Get(),
         [&] { return ScriptingClassIsSubclassOf(GetScriptingClassOfObject(plain.Get()), ToScriptingClass(iface)); },
         false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.rule);
        // Without this, an event left by an earlier row would spoil the by-name row's comparison
        // with "take 3".
        Events().clear();
        EXPECT_EQ(row.run(), row.expected);
    }
}

TEST_F(InterfaceRulesTest, TheComponentLookupFindsAScriptByItsInterface)
{
    Ref<managed::Type> type = managed::TypeOf<IShape>();
    Ref<VelmoEngine::Component> found = ScriptingGetComponentOfType(*m_GameObject, type.Get());
    ASSERT_TRUE(found);
    // The lookup must return the very instance the behaviour holds, not another wrapper for it.
    EXPECT_EQ(found.Get(), m_Behaviour->GetInstance());
    Ref<VelmoEngine::ObjectArray> all = ScriptingGetComponentsOfType(*m_GameObject, type.Get(), true, false, true, false);
    ASSERT_TRUE(all);
    // The game object carries a single script that implements IShape, so a longer array would mean
    // a duplicate or a wrong match.
    EXPECT_EQ(all->GetLength(), 1);
    EXPECT_FALSE(ScriptingGetComponentOfType(*m_GameObject, managed::TypeOf<PlainThing>().Get()));
}
} // namespace
