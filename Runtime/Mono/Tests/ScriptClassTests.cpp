// Self-declaring script classes as the bridge sees them: message methods found
// by the compiler, generic instantiations, and messages by name with boxed
// numbers or no value.
#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include <string>
#include "Platform/Managed/Box.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Tests/BehaviourTestScripts.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Prelude.h"

using namespace behaviourtest;

namespace
{
// Update is private and listed nowhere: the declaration still finds it.
class UnlistedUpdateScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", UnlistedUpdateScript, VelmoEngine::MonoBehaviour)
private:
    void Update() { Log("Unlisted.Update"); }
};

// Declares nothing of its own: the base's Update runs.
class NoUpdateDerivedScript : public UnlistedUpdateScript
{
    VELMO_SCRIPT("", NoUpdateDerivedScript, UnlistedUpdateScript)
};

// A C++ base with message methods is a script class of its own, named as its derived class's parent.
class HelperBaseScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", HelperBaseScript, VelmoEngine::MonoBehaviour)
    void Update() { Log("Helper.Update"); }
    // Logged only on destruction, so a test that expects this entry has to destroy the object
    // before it reads the log.
    void OnDestroy() { Log("Helper.OnDestroy"); }
};
class HelperDerivedScript : public HelperBaseScript
{
    VELMO_SCRIPT("", HelperDerivedScript, HelperBaseScript)
};

// Update with a parameter is declared as written and refused by the bridge.
class IntUpdateScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", IntUpdateScript, VelmoEngine::MonoBehaviour)
    void Update(int) { Log("Int.Update"); }
};

// T is the deriving script itself and is still incomplete when this base is instantiated. Awake
// may use T::kScriptName because a member function's body is compiled only when needed, after T is
// complete; the same use in a base clause or a data member's type would not compile.
template <class T>
class Singleton : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", Singleton, VelmoEngine::MonoBehaviour)
    void Awake() { Log(std::string("Awake ") + T::kScriptName); }
};
class GameManagerScript : public Singleton<GameManagerScript>
{
    VELMO_SCRIPT("", GameManagerScript, Singleton<GameManagerScript>)
};
class SoundManagerScript : public Singleton<SoundManagerScript>
{
    VELMO_SCRIPT("", SoundManagerScript, Singleton<SoundManagerScript>)
};

// Target for calls by name. Each method logs the argument it received, so one log entry shows both
// which method ran and what the boxed value became on the way.
class DamageScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", DamageScript, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(TakeDamage, Scale, Burn, MoveTo, Letter)
    void MoveTo(const VelmoEngine::Vector3& to) { Log("move " + to.ToString()->ToUtf8()); }
    // The cast keeps only the low byte of the UTF-16 unit, so the log is readable for ASCII
    // letters such as the 'z' used below.
    void Letter(char16_t c) { Log(std::string("letter ") + static_cast<char>(c)); }
    void TakeDamage(int amount) { Log("damage " + std::to_string(amount)); }
    // The co_return makes this a coroutine although it never yields. The test starts it without a
    // value and expects that "burn" is never logged.
    managed::Ref<managed::IEnumerator> Burn(int amount)
    {
        Log("burn " + std::to_string(amount));
        co_return;
    }
    // std::to_string prints a double with six decimals, hence "scale 3.000000" for a boxed 3.
    void Scale(double factor) { Log("scale " + std::to_string(factor)); }
};

// A namespace-scope object, so its constructor takes the callback during static initialization,
// before any test body runs.
monotest::ScriptImageRegistration s_ScriptClassScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    // A script that a test adds by name belongs in this list. Singleton is absent from it: its
    // instantiations come in as the parents of the two manager scripts.
    managed::DeclareScriptClasses<UnlistedUpdateScript, NoUpdateDerivedScript, HelperBaseScript, HelperDerivedScript,
                                  IntUpdateScript, GameManagerScript, SoundManagerScript, DamageScript>(image);
});

class ScriptClassTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        // The event log is shared between tests, so each one starts by emptying it.
        Events().clear();
    }
    void TearDown() override
    {
        // m_Object is null here when a test never called Object() or has already destroyed the
        // object itself.
        Destroy(m_Object);
        // Cleared after Destroy, because scripts can still log while they are being destroyed.
        Events().clear();
    }
    // Creates the object on first use and returns the same one afterwards, so all scripts a test
    // adds share one GameObject.
    GameObject& Object()
    {
        if (m_Object == nullptr)
            m_Object = MakeGameObject("ScriptClassTest");
        return *m_Object;
    }
    GameObject* m_Object = nullptr;
};

TEST_F(ScriptClassTest, MessageMethodsAreFoundOnTheClassItself)
{
    // Opened before the scripts are added, so the refusal is captured whether adding or running
    // the frame reports it.
    LogCapture capture;
    AddScript(Object(), "UnlistedUpdateScript");
    AddScript(Object(), "NoUpdateDerivedScript");
    AddScript(Object(), "IntUpdateScript");
    RunFrame();
    // One entry comes from the declaring class and one from the derived class through inheritance.
    // "Int.Update" is missing because that method is never called.
    EXPECT_EQ(Joined(), "Unlisted.Update,Unlisted.Update");
    // The one-parameter Update does exist on the class, so the refusal comes from the bridge and
    // not from a failed declaration.
    EXPECT_NE(monotest::FindScriptClass("IntUpdateScript")->FindMethod("Update", 1, managed::kMethodThisClassOnly),
              nullptr);
    EXPECT_TRUE(capture.Contains("Script error (IntUpdateScript): Update() can not take parameters."))
        << capture.Console();
    // Inherited methods stay the base's.
    EXPECT_EQ(monotest::FindScriptClass("NoUpdateDerivedScript")->FindMethod("Update", -1, managed::kMethodThisClassOnly),
              nullptr);
}

TEST_F(ScriptClassTest, MessageMethodsOfADeclaredBaseRunOnTheDerivedScript)
{
    AddScript(Object(), "HelperDerivedScript");
    RunFrame();
    Destroy(m_Object);
    // Without this reset TearDown would destroy the same object a second time.
    m_Object = nullptr;
    EXPECT_EQ(Joined(), "Helper.Update,Helper.OnDestroy");
    // The derived class's own parent is the base the C++ class derives from.
    EXPECT_EQ(monotest::FindScriptClass("HelperDerivedScript")->GetParent(),
              monotest::FindScriptClass("HelperBaseScript"));
}

// Checks one direction only: a registry message missing from kScriptMessageNames fails, while a
// surplus name in that list goes unnoticed.
TEST_F(ScriptClassTest, TheDeclarationKnowsEveryScriptMessageOfTheRegistry)
{
    MessageHandlerRegistry* registry = GetMessageHandlersPtr();
    ASSERT_NE(registry, nullptr);
    int scriptMessages = 0;
    for (int i = 0; i < registry->GetMessageCount(); ++i)
    {
        const MessageIdentifier message = registry->GetMessageIdentifier(i);
        if ((message.options & MessageIdentifier::kSendToScripts) == 0 || message.name == nullptr)
            continue;
        ++scriptMessages;
        // Held as std::string so that std::find compares text; two C strings would be compared by
        // address.
        const std::string name = message.name;
        EXPECT_NE(std::find(std::begin(VelmoEngine::kScriptMessageNames), std::end(VelmoEngine::kScriptMessageNames),
                            name),
                  std::end(VelmoEngine::kScriptMessageNames))
            << name << " reaches scripts but a script declaration would not find it";
    }
    // Keeps the test from passing emptily when no registry entry gets through the filter.
    EXPECT_GT(scriptMessages, 0);
}

TEST_F(ScriptClassTest, EachGenericInstantiationIsItsOwnClass)
{
    managed::Class* gameManager = monotest::FindScriptClass("GameManagerScript");
    managed::Class* soundManager = monotest::FindScriptClass("SoundManagerScript");
    ASSERT_NE(gameManager, nullptr);
    ASSERT_NE(soundManager, nullptr);
    EXPECT_EQ(gameManager->GetParent()->GetName(), "Singleton`1[GameManagerScript]");
    EXPECT_EQ(soundManager->GetParent()->GetName(), "Singleton`1[SoundManagerScript]");

    MonoBehaviour* first = AddScript(Object(), "GameManagerScript");
    MonoBehaviour* second = AddScript(Object(), "SoundManagerScript");
    EXPECT_EQ(first->GetScriptType(), kScriptTypeMonoBehaviourDerived);
    EXPECT_EQ(second->GetScriptType(), kScriptTypeMonoBehaviourDerived);
    // No frame has run yet: Awake is called while the script is being added, so the entries follow
    // the order of the AddScript calls.
    EXPECT_EQ(Joined(), "Awake GameManagerScript,Awake SoundManagerScript");

    // The instantiation itself stays generic for the bridge.
    LogCapture capture;
    MonoBehaviour* generic = AddScript(Object(), "Singleton`1[GameManagerScript]");
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->GetScriptType(), kScriptTypeClassIsGeneric);
    // The log is unchanged, so Awake did not run for the generic script even though AddScript
    // returned a behaviour.
    EXPECT_EQ(Joined(), "Awake GameManagerScript,Awake SoundManagerScript");
}

TEST_F(ScriptClassTest, SendMessageUnboxesNumbersAndReportsAMissingValue)
{
    MonoBehaviour* behaviour = AddScript(Object(), "DamageScript");
    struct Case
    {
        const char* method;
        managed::Ref<managed::Object> value;
        const char* logged;
    };
    // Numbers are converted to the parameter's type. Fractions are cut toward zero, so -2.7f
    // arrives as -2 and not -3, and an int widens to double for Scale.
    const Case cases[] = {
        {"TakeDamage", managed::Box(2.7), "damage 2"},
        {"TakeDamage", managed::Box(-2.7f), "damage -2"},
        {"TakeDamage", managed::Box(7), "damage 7"},
        {"Scale", managed::Box(3), "scale 3.000000"},
        {"Scale", managed::Box(0.5f), "scale 0.500000"},
        {"MoveTo", managed::Box(VelmoEngine::Vector3(1, 2, 3)), "move (1.0, 2.0, 3.0)"},
        {"Letter", managed::Box(u'z'), "letter z"},
    };
    for (const Case& c : cases)
    {
        Events().clear();
        EXPECT_TRUE(SendMessageToGameObject(Object(), c.method, c.value.Get()));
        EXPECT_EQ(Joined(), c.logged) << c.method;
    }

    // A box of another class goes to the managed helper, which refuses it: nothing is called.
    for (managed::Ref<managed::Object> wrong : {managed::Box(VelmoEngine::Vector2(1, 2)), managed::Box(int32_t{'z'})})
    {
        Events().clear();
        // A new capture for each value, so an exception reported for the first cannot satisfy the
        // check for the second.
        LogCapture refused;
        // The int box unboxes to something true and selects Letter; the Vector2 box does not and
        // selects MoveTo. The send still returns true for a refused argument, so only the empty
        // log shows that nothing was called.
        EXPECT_TRUE(SendMessageToGameObject(Object(), managed::Unbox<int32_t>(wrong) ? "Letter" : "MoveTo", wrong.Get()));
        EXPECT_EQ(Joined(), "");
        EXPECT_TRUE(refused.Contains("ArgumentException")) << refused.Console();
    }

    // The managed spelling boxes the number itself.
    Events().clear();
    // The scripting object that stands for the same native GameObject, so this message reaches the
    // DamageScript added above.
    auto* twin = dynamic_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingObject(&Object()));
    ASSERT_NE(twin, nullptr);
    using namespace VelmoEngine::prelude;
    twin->SendMessage("TakeDamage"_s, 10);
    EXPECT_EQ(Joined(), "damage 10");

    Events().clear();
    LogCapture capture;
    EXPECT_TRUE(SendMessageToGameObject(Object(), "TakeDamage", nullptr));
    EXPECT_EQ(Joined(), "");
    EXPECT_TRUE(capture.Contains("Failed to call function TakeDamage of class DamageScript\n"
                                 "Calling function TakeDamage with no parameters but the function requires 1."))
        << capture.Console();
    // A coroutine started by name without a value: the same report, no call.
    const managed::Value none = managed::Value::FromObject(nullptr);
    // The Value is present but wraps a null object, which counts as no parameter; the null result
    // shows that no coroutine was started.
    EXPECT_EQ(behaviour->StartCoroutineByName("Burn", &none), nullptr);
    EXPECT_EQ(Joined(), "");
    // The capture still holds the TakeDamage report, but this text names Burn and so cannot match
    // the earlier one.
    EXPECT_TRUE(capture.Contains("Calling function Burn with no parameters but the function requires 1."));
}
} // namespace
