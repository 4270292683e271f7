/*
 * Drives script components through the native behaviour layer and checks which script methods run,
 * in what order and with what log output. The small script classes append words to a shared event
 * log; tests attach them by name with AddScript, advance with RunFrame or a single manager pass,
 * and compare Joined() with the expected sequence. The tests go from the method cache and life
 * cycle through recorded update walks to coroutines, calls by name, direct invocation and binding
 * on a second thread. A script class has to be declared in the image registration to be found by
 * name. Some scripts also take orders through static fields, which a test sets just before the
 * call that uses them.
 */
#include <gtest/gtest.h>
#include <functional>
#include <utility>
#include <thread>
#include "Platform/Managed/Runtime.h"
#include "Platform/Managed/Routine.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/BehaviourTestScripts.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"

using managed::IEnumerator;
using managed::Ref;
using namespace behaviourtest;

namespace
{
// The cast is unchecked: the object passed in must be the managed side of a MonoBehaviour.
MonoBehaviour* NativeOf(VelmoEngine::Object* script)
{
    return static_cast<MonoBehaviour*>(GetCachedPtrFromScriptingObject(script));
}

class LifeScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", LifeScript, VelmoEngine::MonoBehaviour)
    void Awake() { Log("Awake"); }
    void OnEnable() { Log("OnEnable"); }
    void Start() { Log("Start"); }
    void Update() { Log("Update"); }
    void OnDisable() { Log("OnDisable"); }
    void OnDestroy() { Log("OnDestroy"); }
};

class MainStartScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", MainStartScript, VelmoEngine::MonoBehaviour)
    void Main() { Log("Main"); }
    void Start() { Log("Start"); }
};

// Awake logs before it throws, so the log proves it was entered. The other methods are there to
// show by their absence that nothing runs after the failure.
class ThrowingAwakeScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", ThrowingAwakeScript, VelmoEngine::MonoBehaviour)
    void Awake()
    {
        Log("Awake");
        managed::Throw(managed::New<managed::InvalidOperationException>("awake failed"));
    }
    void OnEnable() { Log("OnEnable"); }
    void Start() { Log("Start"); }
    void Update() { Log("Update"); }
};

class ThrowingUpdateScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", ThrowingUpdateScript, VelmoEngine::MonoBehaviour)
    void Update()
    {
        Log("Update");
        managed::Throw(managed::New<managed::InvalidOperationException>("update failed"));
    }
};

// The return type makes this Start a coroutine, which the method cache files under
// kMethodCoroutineStart instead of kMethodStart.
class CoroutineStartScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", CoroutineStartScript, VelmoEngine::MonoBehaviour)
    Ref<IEnumerator> Start()
    {
        Log("Start0");
        co_yield nullptr;
        Log("Start1");
    }
};

// Update takes a parameter and Awake returns an enumerator, and the method cache refuses both.
// OnEnable is valid and shows that the rest of the class still works.
class BadSignatureScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", BadSignatureScript, VelmoEngine::MonoBehaviour)
    void Update(int) { Log("Update"); }
    Ref<IEnumerator> Awake()
    {
        Log("Awake");
        co_return;
    }
    void OnEnable() { Log("OnEnable"); }
};

class BaseScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", BaseScript, VelmoEngine::MonoBehaviour)
    void Update() { Log("Base.Update"); }
    void LateUpdate() { Log("Base.LateUpdate"); }
};

// Redeclares Update but not LateUpdate, so one lookup must stop at this class and the other must
// go on to the base.
class DerivedScript : public BaseScript
{
    VELMO_SCRIPT("", DerivedScript, BaseScript)
    void Update() { Log("Derived.Update"); }
};

// The methods are listed in VELMO_METHODS because the tests look them up by name with FindMethod;
// none of them is an engine message.
class MessageScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", MessageScript, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(TakeInt, TakeFloat, TakeString, NoArgument, TwoArguments)
    void TakeInt(int value) { Log("int " + std::to_string(value)); }
    void TakeFloat(float value) { Log("float " + std::to_string(value)); }
    void TakeString(Ref<managed::String> value) { Log("string " + (value ? value->ToUtf8() : std::string("null"))); }
    void NoArgument() { Log("none"); }
    void TwoArguments(int, int) { Log("two"); }
};

// Code before the first co_yield runs inside the call that starts the coroutine; code after it
// runs in the pass that the yielded value selects.
class CoroutineScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", CoroutineScript, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldNotSerialized, m_Inner)
    VELMO_METHODS(YieldNull, Finishes, Forever, WaitFixed, WaitEnd, WaitZero, Inner, Outer, Throws)
    Ref<IEnumerator> YieldNull()
    {
        Log("a");
        co_yield nullptr;
        Log("b");
    }
    Ref<IEnumerator> Finishes()
    {
        Log("once");
        // With no co_yield in the body, this statement is what makes the method a coroutine. It
        // ends in its first step, so nothing is left to wait for.
        co_return;
    }
    Ref<IEnumerator> Forever()
    {
        // Has no end of its own, so it leaves the behaviour's coroutine count only when it is
        // stopped or its owner is deactivated or destroyed.
        for (;;)
        {
            Log("tick");
            co_yield nullptr;
        }
    }
    Ref<IEnumerator> WaitFixed()
    {
        co_yield managed::New<VelmoEngine::WaitForFixedUpdate>();
        Log("fixed");
    }
    Ref<IEnumerator> WaitEnd()
    {
        co_yield managed::New<VelmoEngine::WaitForEndOfFrame>();
        Log("end");
    }
    Ref<IEnumerator> WaitZero()
    {
        co_yield VelmoEngine::WaitForSeconds::Create(0.0f);
        Log("waited");
    }
    Ref<IEnumerator> Inner()
    {
        Log("inner0");
        co_yield nullptr;
        Log("inner1");
    }
    Ref<IEnumerator> Outer()
    {
        Log("outer0");
        // The field is read when this step runs, so the test has to store the started inner
        // coroutine before it starts this one.
        co_yield m_Inner;
        Log("outer1");
    }
    Ref<IEnumerator> Throws()
    {
        Log("t0");
        co_yield nullptr;
        managed::Throw(managed::New<managed::InvalidOperationException>("step failed"));
    }
    Ref<VelmoEngine::Coroutine> m_Inner;
};

class SelfDestroyScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", SelfDestroyScript, VelmoEngine::MonoBehaviour)
    void Update()
    {
        Log("Update");
        // Goes through the native object while this Update is still on the stack. OnDisable and
        // OnDestroy run inside this call, and the next line shows that the method still finishes.
        DestroyObjectChecked(NativeOf(this)->GetGameObject());
        Log("after");
    }
    void OnDisable() { Log("OnDisable"); }
    void OnDestroy() { Log("OnDestroy"); }
};

// For the runs of update calls through the direct entries: classes of their
// own, whose method handles are made with the entries switched on.
class RunScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", RunScript, VelmoEngine::MonoBehaviour)
    void Update() { Log("Run"); }
    void OnDisable() { Log("OnDisable"); }
    void OnDestroy() { Log("OnDestroy"); }
};

// Stands between two RunScript objects in its test, so that one exception falls in the middle of a
// run.
class ThrowInRunScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", ThrowInRunScript, VelmoEngine::MonoBehaviour)
    void Update()
    {
        Log("Throw");
        managed::Throw(managed::New<managed::InvalidOperationException>("update failed"));
    }
};

// Destroys the game object in s_Victim from its Update.
class DestroyOtherScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", DestroyOtherScript, VelmoEngine::MonoBehaviour)
    void Update()
    {
        Log("Destroy");
        if (s_Victim != nullptr)
            DestroyObjectChecked(s_Victim);
        // The pointer dangles after the destroy. Clearing it makes later updates just log, and
        // keeps them from destroying the object twice.
        s_Victim = nullptr;
    }

public:
    static inline GameObject* s_Victim = nullptr;
};

// Destroys its own game object from the call named by s_DestroyIn, then
// writes its own field: the instance must outlive the call.
class SelfDestroyingFieldScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", SelfDestroyingFieldScript, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnPing)

public:
    // The destructor is the observer: it tells the test the moment the managed instance is really
    // freed.
    ~SelfDestroyingFieldScript() override { s_Freed = true; }
    void Update() { Run("Update"); }
    void LateUpdate() { Run("LateUpdate"); }
    void FixedUpdate() { Run("FixedUpdate"); }
    void OnPing() { Run("OnPing"); }
    void OnBecameVisible() { Run("OnBecameVisible"); }

    static inline std::string s_DestroyIn;
    static inline bool s_Freed = false;

private:
    // Each entry point passes its own name, and just the one named in s_DestroyIn acts. The others
    // return without logging, so the event log holds a single word per case.
    void Run(const char* method)
    {
        if (s_DestroyIn != method)
            return;
        // Cleared before the destroy, so that the remaining calls of the same frame do not trigger
        // it a second time.
        s_DestroyIn.clear();
        VelmoEngine::Object::DestroyImmediate(get_gameObject());
        // Logged after the destroy but still inside the script call: "freed" here would mean that
        // the instance went away under its own running method.
        Log(s_Freed ? "freed" : "kept");
        m_Calls += 1;  // a freed instance: use after free under the sanitizer
    }
    int m_Calls = 0;
};

// The updates a walk makes once the lists have been recorded: from its
// Update, MeddleScript does s_Meddle once (then clears it).
class MeddleScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", MeddleScript, VelmoEngine::MonoBehaviour)
    void Update()
    {
        Log("Meddle");
        if (s_Meddle)
            std::exchange(s_Meddle, nullptr)();
    }

public:
    static inline std::function<void()> s_Meddle;
};

// Logs its enabling and disabling under names of its own, so a walk shows both the notification
// and whether the update was still made.
class TargetScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", TargetScript, VelmoEngine::MonoBehaviour)
    void Update() { Log("Target"); }
    void OnEnable() { Log("TargetOn"); }
    void OnDisable() { Log("TargetOff"); }
};

class ReplacementScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", ReplacementScript, VelmoEngine::MonoBehaviour)
    void Update() { Log("Replacement"); }
};

// AddScript and FindScriptClass look classes up by name, so a new script class in this file must
// be added to this list as well.
monotest::ScriptImageRegistration s_MonoBehaviourScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<LifeScript, MainStartScript, ThrowingAwakeScript, ThrowingUpdateScript,
                                  CoroutineStartScript, BadSignatureScript, BaseScript, DerivedScript, MessageScript,
                                  CoroutineScript, SelfDestroyScript, SelfDestroyingFieldScript,
                                  DestroyOtherScript, RunScript, ThrowInRunScript, MeddleScript, TargetScript,
                                  ReplacementScript>(image);
});

// Keeps track of the game objects a test makes and destroys the ones that are left. It works on
// the assumption that a test may already have destroyed some of them.
class MonoBehaviourTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        Events().clear();
    }
    void TearDown() override
    {
        // A test may have destroyed the object already. The pointer is used just when its ID still
        // leads to that same pointer, so nothing is destroyed twice.
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (Object::IDToPointer(m_IDs[i]) == m_Objects[i])
                Destroy(m_Objects[i]);
        // One test calls TearDown itself after each of its cases. Empty vectors turn the
        // framework's later call into a harmless repeat.
        m_Objects.clear();
        m_IDs.clear();
        Events().clear();
    }
    GameObject* Make(const char* name = "Test")
    {
        GameObject* gameObject = MakeGameObject(name);
        m_Objects.push_back(gameObject);
        m_IDs.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    // Gives null when the instance is missing or belongs to another class.
    template<class T> T* Script(MonoBehaviour* behaviour) { return dynamic_cast<T*>(behaviour->GetInstance()); }

    std::vector<GameObject*> m_Objects;
    // Runs parallel to m_Objects: entry i is the ID of object i. It is stored at creation because
    // the object cannot be asked for it once it is destroyed.
    std::vector<SInt32> m_IDs;
};
} // namespace

// --- Method cache ---------------------------------------------------------------------------------

TEST_F(MonoBehaviourTest, CacheIsSharedPerClassAndReportsOnce)
{
    // The capture has to start before the first AddScript, since the signature errors are reported
    // when the class's cache is built and not again for the second behaviour.
    LogCapture capture;
    GameObject* a = Make();
    GameObject* b = Make();
    MonoBehaviour* first = AddScript(*a, "BadSignatureScript");
    MonoBehaviour* second = AddScript(*b, "BadSignatureScript");
    ASSERT_NE(first->GetScriptCache(), nullptr);
    EXPECT_EQ(first->GetScriptCache(), second->GetScriptCache());
    const std::string console = capture.Console();
    const std::string updateError = "Script error (BadSignatureScript): Update() can not take parameters.";
    const std::string awakeError = "Script error (BadSignatureScript): Awake() can not be a coroutine.";
    EXPECT_NE(console.find(updateError), std::string::npos) << console;
    // The first and the last occurrence being at the same position means that the text appears
    // exactly once.
    EXPECT_EQ(console.find(updateError), console.rfind(updateError)) << "reported once per class";
    EXPECT_NE(console.find(awakeError), std::string::npos) << console;
    EXPECT_EQ(first->GetMethod(kMethodUpdate), nullptr);
    EXPECT_EQ(first->GetMethod(kMethodAwake), nullptr);
    RunFrame();
    // There is one OnEnable for each of the two objects. The refused methods sit in the cache as
    // null, so the life cycle passes them over without an error.
    EXPECT_EQ(Joined(), "OnEnable,OnEnable") << "neither the bad Update nor the coroutine Awake is called";
}

TEST_F(MonoBehaviourTest, StartReturningEnumeratorIsCoroutineEntryOnly)
{
    MonoBehaviour* behaviour = AddScript(*Make(), "CoroutineStartScript");
    // An enumerator Start fills just the coroutine slot. If it filled both, the script would be
    // started twice.
    EXPECT_EQ(behaviour->GetMethod(kMethodStart), nullptr);
    EXPECT_NE(behaviour->GetMethod(kMethodCoroutineStart), nullptr);
    RunFrame();
    EXPECT_EQ(Joined(), "Start0");
    // The first frame ran Start up to its co_yield, which leaves one pending coroutine. The second
    // frame resumes it, and it finishes and drops out of the count.
    EXPECT_EQ(behaviour->GetCoroutineCount(), 1);
    RunFrame();
    EXPECT_EQ(Joined(), "Start0,Start1");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0);
}

TEST_F(MonoBehaviourTest, DerivedMethodHidesBase)
{
    AddScript(*Make(), "DerivedScript");
    RunFrame();
    // Update is found on the derived class and hides the base's, which is not called as well.
    // LateUpdate is not redeclared, so the base's runs.
    EXPECT_EQ(Joined(), "Derived.Update,Base.LateUpdate");
}

TEST_F(MonoBehaviourTest, ScriptTypeMessages)
{
    EXPECT_EQ(GetScriptTypeMessage(kScriptTypeClassIsAbstract, "Foo"),
              "The class named 'Foo' is abstract. The script class can't be abstract!");
    // A class without a name is shown as 'Unknown' in the message.
    EXPECT_EQ(GetScriptTypeMessage(kScriptTypeClassNotDerivedFromMonoBehaviour, ""),
              "The class named 'Unknown' is not derived from MonoBehaviour or ScriptableObject!");
    EXPECT_EQ(GetScriptTypeMessage(kScriptTypeNothing, "Foo"), "The referenced script on this Behaviour is missing!");
    // This is the one usable type among those checked here, so its message is empty.
    EXPECT_EQ(GetScriptTypeMessage(kScriptTypeMonoBehaviourDerived, "Foo"), "");
    // A class that is no script: negative type, no methods.
    MonoScriptCache* cache = BuildScriptMethodCache(ToScriptingClass(managed::GetCoreClasses().string), false, nullptr);
    // The test holds a reference of its own while it reads the cache; the Release at the end gives
    // it back.
    cache->Retain();
    EXPECT_EQ(cache->GetScriptType(), kScriptTypeClassNotDerivedFromMonoBehaviour);
    EXPECT_EQ(cache->GetMethodCount(), 0u);
    cache->Release();
}

// --- Life cycle ----------------------------------------------------------------------------------------

TEST_F(MonoBehaviourTest, LifeCycleOrder)
{
    GameObject* gameObject = Make();
    AddScript(*gameObject, "LifeScript");
    // Awake and OnEnable run inside AddScript, before any frame. Start waits for the first frame
    // and comes ahead of its Update.
    EXPECT_EQ(Joined(), "Awake,OnEnable");
    RunFrame();
    RunFrame();
    EXPECT_EQ(Joined(), "Awake,OnEnable,Start,Update,Update");
    Events().clear();
    Destroy(gameObject);
    // Destroying an enabled behaviour disables it first, and both messages have run by the time
    // Destroy returns.
    EXPECT_EQ(Joined(), "OnDisable,OnDestroy");
}

TEST_F(MonoBehaviourTest, MainRunsBeforeStartOnce)
{
    AddScript(*Make(), "MainStartScript");
    RunFrame();
    RunFrame();
    // Two frames but one call of each: both belong to the start step, which is not repeated.
    EXPECT_EQ(Joined(), "Main,Start");
}

TEST_F(MonoBehaviourTest, ThrowingAwakeDisablesBehaviour)
{
    LogCapture capture;
    MonoBehaviour* behaviour = AddScript(*Make(), "ThrowingAwakeScript");
    RunFrame();
    EXPECT_EQ(Joined(), "Awake");
    // The exception in Awake leaves the component disabled, which is why neither OnEnable nor
    // Start nor Update shows up in the frame that was run.
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_NE(capture.Console().find("awake failed"), std::string::npos) << capture.Console();
}

TEST_F(MonoBehaviourTest, ExceptionInUpdateIsLoggedAndFrameGoesOn)
{
    LogCapture capture;
    AddScript(*Make(), "ThrowingUpdateScript");
    AddScript(*Make(), "LifeScript");
    // Both scripts log the same word, so two scripts over two frames give four Updates. Fewer
    // would mean that the exception had cut a frame short or disabled its script.
    RunFrame();
    RunFrame();
    // The delayed pass starts LifeScript before the first Update.
    EXPECT_EQ(Joined(), "Awake,OnEnable,Start,Update,Update,Update,Update");
    const std::string console = capture.Console();
    EXPECT_NE(console.find("update failed"), std::string::npos) << console;
    EXPECT_NE(console.find("ThrowingUpdateScript"), std::string::npos) << "the managed stack names the script";
}

// Switches the direct entries on for one scope and restores the earlier setting, also when an
// ASSERT leaves the test early. It must stand before the AddScript calls, because a method handle
// gets its entry when it is made.
struct DirectEntriesOn
{
    DirectEntriesOn() : previous(GetDirectNativeEntriesEnabled()) { SetDirectNativeEntriesEnabled(true); }
    ~DirectEntriesOn() { SetDirectNativeEntriesEnabled(previous); }
    bool previous;
};

// The update list calls a run of behaviours under one managed frame, named
// after each call's method: an exception names its own script and the run goes on.
TEST_F(MonoBehaviourTest, ExceptionInsideARunOfUpdatesNamesItsScriptAndTheRunGoesOn)
{
    DirectEntriesOn direct;
    AddScript(*Make(), "RunScript");
    MonoBehaviour* thrower = AddScript(*Make(), "ThrowInRunScript");
    AddScript(*Make(), "RunScript");
    // Guards the test itself: without a bare entry the updates would take another path, and the
    // expectations below could pass without exercising the run.
    ASSERT_NE(nullptr, thrower->GetMethod(kMethodUpdate)->bareEntry) << "the run's path";
    RunFrame();  // Start, then the first updates
    Events().clear();
    LogCapture capture;
    RunFrame();
    // The second "Run" comes from the behaviour after the thrower, so the exception ended one call
    // and not the walk.
    EXPECT_EQ(Joined(), "Run,Throw,Run");
    const std::string console = capture.Console();
    EXPECT_NE(console.find("update failed"), std::string::npos) << console;
    EXPECT_NE(console.find("ThrowInRunScript.Update"), std::string::npos) << console;
    // The leading space matters: "ThrowInRunScript.Update" ends in "RunScript.Update", so a search
    // without the space would match the thrower's own frame.
    EXPECT_EQ(console.find(" RunScript.Update"), std::string::npos) << "the frame of the earlier call: " << console;
}

TEST_F(MonoBehaviourTest, BehaviourDestroyedByAnEarlierOneInTheRunIsSkipped)
{
    DirectEntriesOn direct;
    MonoBehaviour* killer = AddScript(*Make(), "DestroyOtherScript");
    GameObject* victim = Make();
    AddScript(*victim, "RunScript");
    AddScript(*Make(), "RunScript");
    ASSERT_NE(nullptr, killer->GetMethod(kMethodUpdate)->bareEntry) << "the run's path";
    // s_Victim is still null here, so the killer just logs while the start step and the first
    // updates go by.
    RunFrame();
    Events().clear();
    DestroyOtherScript::s_Victim = victim;
    RunFrame();
    // OnDisable and OnDestroy come from the victim, inside the killer's Update. The single "Run"
    // belongs to the third object; a second one would mean that the walk had called the destroyed
    // victim.
    EXPECT_EQ(Joined(), "Destroy,OnDisable,OnDestroy,Run");
    Events().clear();
    RunFrame();
    EXPECT_EQ(Joined(), "Destroy,Run");
}

// Once a walk has been recorded the next ones go by the record: a change an
// update makes to a behaviour after it must be seen in the same walk and in
// the next. Order: the meddler, the target, one more.
TEST_F(MonoBehaviourTest, ChangesDuringARecordedWalkAreSeen)
{
    // meddle changes the target from inside the first behaviour's Update. thisFrame is the log of
    // the frame in which that happens, and nextFrame is the log expected of each of the two frames
    // after it.
    struct Case
    {
        const char* name;
        std::function<void(MonoBehaviour& target, GameObject& targetObject)> meddle;
        const char* thisFrame;
        const char* nextFrame;
    };
    // Without a change a frame logs "Meddle,Target,Run". A behaviour that joins during the walk is
    // not updated in it, and from the next frame it comes last: after a disable and enable the
    // order is Meddle, Run, Target. When the manager is run from inside the walk, the inner walk
    // makes the remaining calls and the outer one does not repeat them, hence
    // "Meddle,Meddle,Target,Run".
    const Case cases[] = {
        {"disabled", [](MonoBehaviour& target, GameObject&) { target.SetEnabled(false); },
         "Meddle,TargetOff,Run", "Meddle,Run"},
        {"game object deactivated",
         [](MonoBehaviour&, GameObject& targetObject) { targetObject.Deactivate(0); },
         "Meddle,TargetOff,Run", "Meddle,Run"},
        {"removed", [](MonoBehaviour& target, GameObject&) { DestroyObjectChecked(&target); },
         "Meddle,TargetOff,Run", "Meddle,Run"},
        {"destroyed",
         [](MonoBehaviour&, GameObject& targetObject) { DestroyObjectChecked(&targetObject); },
         "Meddle,TargetOff,Run", "Meddle,Run"},
        {"disabled and enabled again: to the end",
         [](MonoBehaviour& target, GameObject&) {
             // Disabling takes the target out of its place in the list and enabling puts it at the
             // end, so this pair changes the order even though the final state is the same.
             target.SetEnabled(false);
             target.SetEnabled(true);
         },
         "Meddle,TargetOff,TargetOn,Run", "Meddle,Run,Target"},
        {"one added",
         [this](MonoBehaviour&, GameObject&) { AddScript(*Make(), "TargetScript"); },
         "Meddle,TargetOn,Target,Run", "Meddle,Target,Run,Target"},
        {"the manager run again: the rest waits for it",
         [](MonoBehaviour&, GameObject&) { GetBehaviourManager().Update(); }, "Meddle,Meddle,Target,Run",
         "Meddle,Target,Run"},
        {"twin released", [](MonoBehaviour& target, GameObject&) {
             // The behaviour stays enabled and in its list but has no instance to call. That is
             // why there is no "TargetOff" and no further "Target".
             target.SetCachedScriptingObject(nullptr);
         },
         "Meddle,Run", "Meddle,Run"},
        {"script replaced",
         [](MonoBehaviour& target, GameObject&) {
             // The old instance is disabled at once. The new class's instance updates from the
             // next frame on, behind the others.
             target.SetScriptClass(ToScriptingClass(monotest::FindScriptClass("ReplacementScript")));
         },
         "Meddle,TargetOff,Run", "Meddle,Run,Replacement"},
    };
    DirectEntriesOn direct;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AddScript(*Make(), "MeddleScript");
        GameObject* targetObject = Make();
        MonoBehaviour* target = AddScript(*targetObject, "TargetScript");
        AddScript(*Make(), "RunScript");
        ASSERT_NE(nullptr, target->GetMethod(kMethodUpdate)->bareEntry) << "the run's path";
        RunFrame();  // Start
        RunFrame();  // recorded
        Events().clear();
        // Capturing by reference is fine because the hook runs, and is emptied, in the RunFrame
        // right below, while c, target and targetObject are still in scope.
        MeddleScript::s_Meddle = [&] { c.meddle(*target, *targetObject); };
        RunFrame();
        EXPECT_EQ(Joined(), c.thisFrame);
        Events().clear();
        RunFrame();
        RunFrame();  // recorded again, and replayed
        // Two identical frames are expected: the first walk after the change makes a new record,
        // and the second has to give the same calls from that record.
        EXPECT_EQ(Joined(), std::string(c.nextFrame) + "," + c.nextFrame);
        // Called by hand so that the next case starts with three fresh behaviours in a known
        // order. Otherwise the leftovers of this case would update and log as well.
        TearDown();
    }
}

TEST_F(MonoBehaviourTest, UpdateFromTheListStopsWhenTheInstanceIsReleasedOrTheBehaviourLeaves)
{
    GameObject* gameObject = Make();
    MonoBehaviour* behaviour = AddScript(*gameObject, "LifeScript");
    RunFrame();
    RunFrame();  // the steady state: called from the update node
    Events().clear();
    behaviour->SetEnabled(false);
    RunFrame();
    behaviour->SetEnabled(true);
    RunFrame();
    // The frame run while disabled adds nothing between OnDisable and OnEnable, and Start does not
    // come again after the first time.
    EXPECT_EQ(Joined(), "OnDisable,OnEnable,Update");
    Events().clear();
    gameObject->Deactivate(0);
    RunFrame();
    gameObject->Activate();
    RunFrame();
    RunFrame();
    // Deactivating the game object gives the same messages as disabling the component. The two
    // Updates belong to the two frames after it is activated again.
    EXPECT_EQ(Joined(), "OnDisable,OnEnable,Update,Update");
    Events().clear();
    // The reload path releases twins while the behaviours stay in their lists.
    behaviour->SetCachedScriptingObject(nullptr);
    // No call may be made without an instance, although the behaviour was neither disabled nor
    // removed.
    RunFrame();
    EXPECT_EQ(Joined(), "");
}

TEST_F(MonoBehaviourTest, EnableDisableBeforeDelayedPassSkipsStart)
{
    MonoBehaviour* behaviour = AddScript(*Make(), "LifeScript");
    // Start has not run yet at this point; it is still waiting for the delayed pass below.
    behaviour->SetEnabled(false);
    // Runs just the delayed pass, without the update managers, to show that the pending Start is
    // dropped and not merely late.
    GetDelayedCallManager().Update(DelayedCallManager::kRunStartupFrame | DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(Joined(), "Awake,OnEnable,OnDisable");
    EXPECT_FALSE(behaviour->DidStart());
    Events().clear();
    behaviour->SetEnabled(true);
    RunFrame();
    // Enabling again schedules the Start that was skipped, and it runs before the first Update.
    EXPECT_EQ(Joined(), "OnEnable,Start,Update") << "no second Awake";
}

TEST_F(MonoBehaviourTest, OnDestroyOnlyAfterAwake)
{
    GameObject* gameObject = Make();
    // This must come before AddScript: on an active object Awake would run at once, and the
    // destroy below would then owe an OnDestroy.
    gameObject->SetActive(false);
    AddScript(*gameObject, "LifeScript");
    EXPECT_EQ(Joined(), "");
    Destroy(gameObject);
    EXPECT_EQ(Joined(), "") << "never active: no Awake, no OnDestroy";
}

TEST_F(MonoBehaviourTest, ScriptDestroysItsOwnGameObjectInUpdate)
{
    AddScript(*Make(), "SelfDestroyScript");
    RunFrame();
    RunFrame();
    // The second frame adds nothing. OnDisable and OnDestroy stand between "Update" and "after"
    // because the destroy runs them within the script's own call.
    EXPECT_EQ(Joined(), "Update,OnDisable,OnDestroy,after");
}

// Every path into a script keeps the instance until the call returns, also
// the steady paths (Start already ran) of the update calls and messages.
TEST_F(MonoBehaviourTest, ScriptOutlivesItsOwnCallThatDestroysItsGameObject)
{
    // call reaches the named method by its real route: a whole frame for the update methods, a
    // send by name for OnPing, and an engine message for OnBecameVisible.
    struct Case
    {
        const char* method;
        void (*call)(MonoBehaviour&);
    };
    const Case cases[] = {
        {"Update", [](MonoBehaviour&) { RunFrame(); }},
        {"LateUpdate", [](MonoBehaviour&) { RunFrame(); }},
        {"FixedUpdate", [](MonoBehaviour&) { RunFrame(); }},
        {"OnPing", [](MonoBehaviour& behaviour) { SendMessageToGameObject(*behaviour.GetGameObject(), "OnPing", nullptr); }},
        {"OnBecameVisible",
         [](MonoBehaviour& behaviour) {
             MessageData data;
             SendMessageToObject(behaviour, kOnBecameVisible, data);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        MonoBehaviour* behaviour = AddScript(*Make(), "SelfDestroyingFieldScript");
        // Runs the start step while no method is named, so the call under test goes down the path
        // of an already started behaviour.
        RunFrame();
        Events().clear();
        // The previous case ended with its instance freed and the flag set, so the flag has to be
        // reset, or this case would log "freed" at once.
        SelfDestroyingFieldScript::s_Freed = false;
        SelfDestroyingFieldScript::s_DestroyIn = c.method;
        c.call(*behaviour);
        EXPECT_EQ(Joined(), "kept");
        // The other half of the rule: the instance is held for the length of the call and no
        // longer, so keeping it alive does not turn into a leak.
        EXPECT_TRUE(SelfDestroyingFieldScript::s_Freed) << "freed once the call returned";
    }
}

// --- Coroutines ---------------------------------------------------------------------------------------------

TEST_F(MonoBehaviourTest, CoroutineYieldsAndWaits)
{
    MonoBehaviour* behaviour = AddScript(*Make(), "CoroutineScript");
    EXPECT_NE(behaviour->StartCoroutineByName("YieldNull", nullptr), nullptr);
    EXPECT_NE(behaviour->StartCoroutineByName("WaitZero", nullptr), nullptr);
    EXPECT_EQ(Joined(), "a") << "the first step runs at once, the next not in the same frame";
    // Another dynamic pass within the same frame resumes nothing, not even the wait of zero
    // seconds: a coroutine started in a frame goes on in a later one at the earliest.
    GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(Joined(), "a");
    RunFrame();
    // Both resume in the next frame, in the order in which they were started. WaitZero logs
    // nothing before its yield, so "waited" is its first word.
    EXPECT_EQ(Joined(), "a,b,waited");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0);
}

TEST_F(MonoBehaviourTest, FixedUpdateAndEndOfFrameYields)
{
    MonoBehaviour* behaviour = AddScript(*Make(), "CoroutineScript");
    // Started in the opposite order to the one expected below, so "fixed,end" can come just from
    // the passes and not from the order of starting.
    behaviour->StartCoroutineByName("WaitEnd", nullptr);
    behaviour->StartCoroutineByName("WaitFixed", nullptr);
    GetDelayedCallManager().Update(DelayedCallManager::kRunFixedFrameRate);
    // The fixed pass leaves the coroutine that waits for the end of the frame alone.
    EXPECT_EQ(Joined(), "fixed");
    GetDelayedCallManager().Update(DelayedCallManager::kEndOfFrame);
    EXPECT_EQ(Joined(), "fixed,end");
}

TEST_F(MonoBehaviourTest, NestedCoroutineContinuesOuter)
{
    MonoBehaviour* behaviour = AddScript(*Make(), "CoroutineScript");
    CoroutineScript* script = Script<CoroutineScript>(behaviour);
    // The inner coroutine is started on its own, and the handle that comes back is what Outer
    // yields. The cast gives null for anything but a Coroutine, which the ASSERT catches before
    // Outer would yield it.
    script->m_Inner = managed::Ref<VelmoEngine::Coroutine>(
        dynamic_cast<VelmoEngine::Coroutine*>(behaviour->StartCoroutineManaged(managed::ObjectOf(script->Inner().Get())).Get()));
    ASSERT_TRUE(script->m_Inner.Get() != nullptr);
    behaviour->StartCoroutineManaged(managed::ObjectOf(script->Outer().Get()));
    EXPECT_EQ(Joined(), "inner0,outer0");
    RunFrame();
    // One frame is enough for both: when the inner coroutine ends, the outer one goes on at once
    // and does not wait for another frame.
    EXPECT_EQ(Joined(), "inner0,outer0,inner1,outer1");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0);
    script->m_Inner.Reset();
}

TEST_F(MonoBehaviourTest, CoroutineFinishingInFirstStepReturnsNull)
{
    MonoBehaviour* behaviour = AddScript(*Make(), "CoroutineScript");
    // Null here is not a failure: the body ran to its end within the call, as the log shows, so
    // there is no pending coroutine to hand back.
    EXPECT_EQ(behaviour->StartCoroutineByName("Finishes", nullptr), nullptr);
    EXPECT_EQ(behaviour->StartCoroutineManagedByName("Finishes", nullptr).Get(), nullptr);
    EXPECT_EQ(Joined(), "once,once");
}

TEST_F(MonoBehaviourTest, StopCoroutineAndStopAll)
{
    MonoBehaviour* behaviour = AddScript(*Make(), "CoroutineScript");
    behaviour->StartCoroutineByName("Forever", nullptr);
    behaviour->StartCoroutineByName("YieldNull", nullptr);
    EXPECT_EQ(behaviour->GetCoroutineCount(), 2);
    behaviour->StopCoroutineByName("Forever");
    // The count drops inside the stop call, before any frame, and the other coroutine keeps its
    // place.
    EXPECT_EQ(behaviour->GetCoroutineCount(), 1);
    RunFrame();
    // "tick" is the first step of Forever, made when it was started; it is stopped before it can
    // log a second one.
    EXPECT_EQ(Joined(), "tick,a,b");
    behaviour->StartCoroutineByName("Forever", nullptr);
    behaviour->StartCoroutineByName("Forever", nullptr);
    behaviour->StopAllCoroutines();
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0);
    RunFrame();
    // The two new ticks are the first steps of the two starts. The frame after StopAllCoroutines
    // adds nothing.
    EXPECT_EQ(Joined(), "tick,a,b,tick,tick");
}

TEST_F(MonoBehaviourTest, DeactivatingGameObjectEndsCoroutines)
{
    GameObject* gameObject = Make();
    MonoBehaviour* behaviour = AddScript(*gameObject, "CoroutineScript");
    behaviour->StartCoroutineByName("Forever", nullptr);
    gameObject->SetActive(false);
    // Deactivating ends the coroutines; it does not pause them. Whoever reactivates the object has
    // to start them again.
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0);
    gameObject->SetActive(true);
    RunFrame();
    EXPECT_EQ(Joined(), "tick") << "reactivating does not restart them";
    LogCapture capture;
    gameObject->SetActive(false);
    // On an inactive game object the start is refused: null comes back, the reason is logged, and
    // not even the first step runs.
    EXPECT_EQ(behaviour->StartCoroutineByName("Forever", nullptr), nullptr);
    EXPECT_NE(capture.Console().find("couldn't be started because the the game object"), std::string::npos);
}

TEST_F(MonoBehaviourTest, ExceptionInCoroutineEndsIt)
{
    LogCapture capture;
    MonoBehaviour* behaviour = AddScript(*Make(), "CoroutineScript");
    behaviour->StartCoroutineByName("Throws", nullptr);
    // The first step logged "t0" and yielded when the coroutine was started, so the exception
    // comes from the resumed step inside this frame.
    RunFrame();
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0);
    EXPECT_NE(capture.Console().find("step failed"), std::string::npos) << capture.Console();
}

// A coroutine step through the direct entry of a method with a result (as
// the player calls it): the result comes back, an exception escaping the
// step carries the step's managed frame into the log; a receiver of another
// class takes the checked path.
TEST_F(MonoBehaviourTest, CoroutineStepThroughTheDirectEntry)
{
    const managed::Method* moveNext = managed::ClassOf<managed::Routine>()->FindMethod("MoveNext", 0, 0);
    ASSERT_NE(moveNext, nullptr);
    ASSERT_NE(moveNext->GetResultEntry(), nullptr);
    // Filled by hand with the result entry instead of being taken from a script's cache, so the
    // call below has exactly that entry to use.
    ScriptingMethod step;
    step.method = moveNext;
    step.resultEntry = moveNext->GetResultEntry();
    step.isInstance = true;

    MonoBehaviour* behaviour = AddScript(*Make(), "CoroutineScript");
    managed::Ref<IEnumerator> routine = Script<CoroutineScript>(behaviour)->Throws();
    ScriptingExceptionRef exception;
    // The first MoveNext runs the body to its co_yield and returns true, meaning that there is
    // more to come. The next one resumes behind the yield and throws.
    managed::Value result = InvokeScriptingMethod(step, managed::ObjectOf(routine.Get()), {}, &exception);
    EXPECT_EQ(exception.Get(), nullptr);
    EXPECT_EQ(result.kind, managed::ValueKind::Boolean);
    EXPECT_TRUE(result.boolean);

    LogCapture capture;
    result = InvokeScriptingMethod(step, managed::ObjectOf(routine.Get()), {}, &exception);
    ASSERT_NE(exception.Get(), nullptr);
    // A step that threw gives no value at all, not false, so a caller can tell a failed step from
    // a finished routine.
    EXPECT_EQ(result.kind, managed::ValueKind::None);
    LogScriptingException(exception, behaviour, nullptr);
    EXPECT_NE(capture.Console().find("InvalidOperationException: step failed\n"
                                     "System.<Routine>.MoveNext () (at "),
              std::string::npos)
        << capture.Console();

    // Not a routine: the reflective invoke refuses the receiver (reported), nothing is called.
    ScriptingExceptionRef none;
    // The receiver is the script's own instance, which has no place in a method of Routine. The
    // direct entry must not be used on it.
    result = InvokeScriptingMethod(step, behaviour->GetInstance(), {}, &none);
    // The refusal goes to the log and not into the exception, so callers have to look at the
    // result's kind as well.
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(result.kind, managed::ValueKind::None);
}

TEST_F(MonoBehaviourTest, DestroyingBehaviourWithPendingCoroutines)
{
    GameObject* gameObject = Make();
    MonoBehaviour* behaviour = AddScript(*gameObject, "CoroutineScript");
    behaviour->StartCoroutineByName("Forever", nullptr);
    behaviour->StartCoroutineByName("WaitEnd", nullptr);
    // Two coroutines are waiting in different passes when their owner goes. The frame below runs
    // without it, and a step resumed there would touch a destroyed behaviour.
    DestroyObjectChecked(behaviour);
    RunFrame();
    EXPECT_EQ(Joined(), "tick");
}

// --- Calls by name --------------------------------------------------------------------------------------------

TEST_F(MonoBehaviourTest, InvokeByNameConvertsArguments)
{
    LogCapture capture;
    MonoBehaviour* behaviour = AddScript(*Make(), "MessageScript");
    // The expected texts show the conversions: 2.75 becomes 2 and -3.9 becomes -3, cut toward zero
    // and not rounded; the integer 4 becomes 4.000000; and NoArgument is called with the surplus
    // argument left out.
    managed::Value floatValue = managed::Value::Float(2.75f);
    managed::Value negative = managed::Value::Double(-3.9);
    managed::Value intValue = managed::Value::Int32(4);
    managed::Value text = managed::Value::FromObject(managed::String::FromUtf8("hi"));
    behaviour->InvokeMethodOrStartCoroutine(behaviour->FindMethod("TakeInt"), &floatValue);
    behaviour->InvokeMethodOrStartCoroutine(behaviour->FindMethod("TakeInt"), &negative);
    behaviour->InvokeMethodOrStartCoroutine(behaviour->FindMethod("TakeFloat"), &intValue);
    behaviour->InvokeMethodOrStartCoroutine(behaviour->FindMethod("TakeString"), &text);
    behaviour->InvokeMethodOrStartCoroutine(behaviour->FindMethod("NoArgument"), &intValue);
    EXPECT_EQ(Joined(), "int 2,int -3,float 4.000000,string hi,none");
    // Too few arguments are an error and not filled with defaults. The method is not called, so
    // the event log stays as it was and just the console grows.
    behaviour->InvokeMethodOrStartCoroutine(behaviour->FindMethod("TakeInt"), nullptr);
    behaviour->InvokeMethodOrStartCoroutine(behaviour->FindMethod("TwoArguments"), &intValue);
    EXPECT_EQ(Joined(), "int 2,int -3,float 4.000000,string hi,none");
    const std::string console = capture.Console();
    EXPECT_NE(console.find("Failed to call function TakeInt of class MessageScript"), std::string::npos) << console;
    EXPECT_NE(console.find("Calling function TakeInt with no parameters but the function requires 1."),
              std::string::npos);
    EXPECT_NE(console.find("Calling function TwoArguments with 1 parameter but the function requires 2."),
              std::string::npos);
    // An unknown name gives null without an exception, so the caller decides what a missing method
    // means.
    EXPECT_EQ(behaviour->FindMethod("Missing"), nullptr);
}

// --- Invocation -----------------------------------------------------------------------------------------------------

TEST_F(MonoBehaviourTest, InvocationChecksAndExceptions)
{
    LogCapture capture;
    MonoBehaviour* behaviour = AddScript(*Make(), "ThrowingUpdateScript");
    ScriptingMethodPtr update = behaviour->GetMethod(kMethodUpdate);
    ASSERT_NE(update, nullptr);
    Events().clear();

    // The object is left unset although Update is an instance method. Check reports it, and
    // CheckAndInvoke returns an empty value without entering the script.
    ScriptingInvocationNoArgs noObject(update);
    EXPECT_FALSE(noObject.Check());
    EXPECT_EQ(noObject.CheckAndInvoke().kind, managed::ValueKind::None);
    EXPECT_NE(capture.Console().find("Failed to call instance function Update because the no object was provided"),
              std::string::npos);
    EXPECT_EQ(Joined(), "");

    ScriptingInvocationNoArgs quiet(update);
    quiet.object = behaviour->GetInstance();
    // With the flag cleared the exception is handed to the caller alone; the console size taken
    // before the call proves that nothing was written.
    quiet.logException = false;
    ScriptingExceptionRef exception;
    const size_t before = capture.Console().size();
    quiet.Invoke(&exception);
    ASSERT_NE(exception.Get(), nullptr);
    EXPECT_EQ(exception->GetMessageUtf8(), "update failed");
    EXPECT_EQ(capture.Console().size(), before) << "not logged with the flag cleared";

    // Without a method there is nothing to check the object against, so this is refused with a
    // message of its own.
    ScriptingInvocationNoArgs nullMethod;
    EXPECT_FALSE(nullMethod.Check());
    EXPECT_NE(capture.Console().find("Failed to call function because it was null"), std::string::npos);

    EXPECT_EQ(CallStaticMethodByClassName("NoSuchClass", "Nothing", {}).kind, managed::ValueKind::None);
    EXPECT_NE(capture.Console().find("Couldn't call method Nothing because the class NoSuchClass or method couldn't be found."),
              std::string::npos);
}

TEST_F(MonoBehaviourTest, ArgumentsTrimAndInvalidText)
{
    ScriptingArguments arguments;
    arguments.AddInt(1);
    // The bytes 0xFF and 0xFE never occur in UTF-8. The text becomes an empty string, not null,
    // and still counts as an argument, so the positions of the others do not shift.
    arguments.AddString("\xff\xfe");
    ASSERT_EQ(arguments.GetCount(), 2);
    auto* text = dynamic_cast<managed::String*>(arguments.GetValue(1).object.Get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLength(), 0u);
    MonoBehaviour* behaviour = AddScript(*Make(), "LifeScript");
    // Update takes no parameters, so both arguments are dropped; the list is cut to the length the
    // method declares.
    arguments.AdjustArgumentsToMatchMethod(*behaviour->GetMethod(kMethodUpdate));
    EXPECT_EQ(arguments.GetCount(), 0);
}

// --- Threads --------------------------------------------------------------------------------------------------------------

TEST_F(MonoBehaviourTest, ScriptsBoundOnAnotherThreadShareTheCache)
{
    MonoScript* script = CreateMonoScriptForClass(ToScriptingClass(monotest::FindScriptClass("DerivedScript")));
    ASSERT_NE(script, nullptr);
    // The behaviours refer to their script by instance ID, so the loading thread needs no pointer
    // to it.
    const SInt32 scriptID = script->GetInstanceID();
    std::vector<MonoBehaviour*> behaviours;
    // The objects are produced on the main thread; just the binding of the script, which builds
    // instance and cache, runs on two threads at once.
    for (int i = 0; i < 8; ++i)
        behaviours.push_back(static_cast<MonoBehaviour*>(ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject, 0)));
    std::thread loader([&] {
        // The thread must be attached to the domain before SetScript makes managed instances on
        // it, and it detaches again before it ends.
        AttachScriptingThread(managed::GetRootDomain());
        // The loader takes entries 0 to 3 and the main thread 4 to 7. No behaviour is touched by
        // both and the vector no longer grows, so what they share is the script and its cache.
        for (int i = 0; i < 4; ++i)
            behaviours[i]->SetScript(scriptID, nullptr);
        DetachScriptingThread();
    });
    for (int i = 4; i < 8; ++i)
        behaviours[i]->SetScript(scriptID, nullptr);
    // The join has to come before the checks, which read behaviours that the other thread wrote.
    loader.join();
    for (MonoBehaviour* behaviour : behaviours)
    {
        EXPECT_NE(behaviour->GetInstance(), nullptr);
        EXPECT_EQ(behaviour->GetScriptCache(), behaviours[0]->GetScriptCache());
    }
    // These objects belong to no game object the fixture knows about, so the test deletes them
    // itself, the behaviours before the script they refer to.
    for (MonoBehaviour* behaviour : behaviours)
        DeleteObject(behaviour);
    DeleteObject(script);
}
