/*
 * Lets Tweener components run without an engine: SetUp registers lambdas for the engine calls, and
 * these read and write one shared LifeCycleEngine that the tests set up and inspect. LaunchOn goes
 * through the kit's Launch, whose add-component call ends in AddTweenerTo, so the new component is
 * bound, hosted and awake before Launch returns. After that nothing moves by itself: a test steps
 * routines with RunStart or MoveNext and frames with Frame. The engine record and
 * Tweener::tweenList are both static, so SetUp and TearDown reset them around each test.
 */
#pragma once
// The tween life cycle's engine: a fake clock, a recorder of sent messages, destroyed objects and routines
// started by name, components added by class name (woken at once, as the engine does) and their game objects.

#include "Tween/Tests/TweenTestSupport.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/GameObjectCalls.h"
#include "ScriptApi/Core/MonoBehaviourCalls.h"
#include "ScriptApi/Core/ObjectCalls.h"
#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/Math/RandomCalls.h"
#include "ScriptApi/Physics/Physics.h"

#include "Platform/Managed/Box.h"

#include <map>

namespace Tween::Tests {

// One SendMessage call as it arrived. Nothing is delivered, so the receiver needs no method of
// that name.
struct SentMessage
{
    // A bare pointer, compared by identity only; the value below is held by a Ref so that it can
    // be unboxed after the call.
    managed::Object* receiver;
    std::string method;
    managed::Ref<managed::Object> value;
    int32_t options;
};

// Assigning a fresh value resets the clock, the flags and the records in one go, so a new field
// needs a default here and no reset code.
struct LifeCycleEngine
{
    // The three clocks are independent: Frame moves them together, but a test may set one alone to
    // see which of them the tween reads.
    float time = 0.0f;
    float deltaTime = 0.0f;
    float realtime = 0.0f;
    // The next draw. Setting it to 1 makes the next two draws count 1 and 2.
    int32_t nextRandom = 0;
    bool hasRigidbody = false;
    std::vector<SentMessage> messages;
    // Objects are only noted here, not torn down, so a destroyed component can still be read and
    // updated afterwards.
    std::vector<managed::Object*> destroyed;
    std::vector<std::string> routines;
    // Looking up a component that is not in the map inserts an empty Ref, so it answers with a
    // null game object.
    std::map<managed::Object*, managed::Ref<VelmoEngine::GameObject>> hosts;
    // Order matters: the component query answers in it, and the instance ids are derived from its
    // size. Clearing it hides earlier components from the query.
    std::vector<managed::Ref<Tweener>> added;
};

// A function-local static, so the lambdas reach the state without capturing anything.
inline LifeCycleEngine& Engine()
{
    static LifeCycleEngine s_Engine;
    return s_Engine;
}

class LifeCycleTest : public TweenTest
{
protected:
    void SetUp() override
    {
        TweenTest::SetUp();
        Engine() = LifeCycleEngine();
        Tweener::tweenList->Clear();
        namespace ec = VelmoEngine::EngineCall;
        // The lambdas read the record when called, so a clock value set in the middle of a test
        // counts at once.
        ec::RegisterEngineCall(ec::Time_get_time, [] { return Engine().time; });
        ec::RegisterEngineCall(ec::Time_get_deltaTime, [] { return Engine().deltaTime; });
        ec::RegisterEngineCall(ec::Time_get_realtimeSinceStartup, [] { return Engine().realtime; });
        ec::RegisterEngineCall(ec::Random_RandomRangeInt, &CountedRange);
        ec::RegisterEngineCall(ec::Object_CompareBaseObjectsInternal,
                               [](managed::Object* a, managed::Object* b) { return a == b; });
        ec::RegisterEngineCall(ec::Object_Destroy,
                               [](managed::Object* obj, float) { Engine().destroyed.push_back(obj); });
        ec::RegisterEngineCall(ec::Component_InternalGetGameObject, [](managed::Object* self) {
            return managed::Ref<managed::Object>(Engine().hosts[self]);
        });
        // The requested type is ignored: with the flag set, every query gets a new body with id 3.
        ec::RegisterEngineCall(ec::GameObject_GetComponent, [](managed::Object*, managed::Object*) {
            if (!Engine().hasRigidbody)
                return managed::Ref<managed::Object>();
            managed::Ref<VelmoEngine::Rigidbody> body = managed::New<VelmoEngine::Rigidbody>();
            Bind(*body, 3);
            return managed::Ref<managed::Object>(body);
        });
        // The object's tween components in the order they were added.
        ec::RegisterEngineCall(ec::GameObject_GetComponentsInternal,
                               [](managed::Object* self, managed::Object*, bool, bool, bool, bool) {
                                   std::vector<managed::Ref<Tweener>> found;
                                   for (const managed::Ref<Tweener>& component : Engine().added)
                                       if (Engine().hosts[component.Get()].Get() == self)
                                           found.push_back(component);
                                   // The matches are collected first because the array needs its
                                   // length when it is created.
                                   auto array = managed::Array<managed::Ref<Tweener>>::Create(
                                       static_cast<int32_t>(found.size()));
                                   for (size_t i = 0; i < found.size(); ++i)
                                       (*array)[static_cast<int32_t>(i)] = found[i];
                                   return managed::Ref<managed::Object>(array);
                               });
        ec::RegisterEngineCall(ec::GameObject_SendMessage, [](managed::Object* self, const managed::String* method,
                                                              managed::Object* value, int32_t options) {
            Engine().messages.push_back(
                {self, method->ToUtf8(), managed::Ref<managed::Object>(value), options});
        });
        ec::RegisterEngineCall(ec::MonoBehaviour_StartCoroutine,
                               [](managed::Object*, const managed::String* method, managed::Object*) {
                                   // Only the name is kept and no coroutine is returned. The
                                   // routine's body runs only if the test calls it and steps it.
                                   Engine().routines.push_back(method->ToUtf8());
                                   return managed::Ref<managed::Object>();
                               });
        ec::RegisterEngineCall(ec::GameObject_Internal_AddComponentWithType,
                               [](managed::Object* self, managed::Object* type) {
                                   EXPECT_EQ(type, managed::TypeOf<Tweener>().Get());
                                   return AddTweenerTo(self);
                               });
        // The id 42 reappears as the start of the generated tween ids.
        host = NewObject(42);
    }

    void TearDown() override
    {
        Tweener::tweenList->Clear();
        Engine() = LifeCycleEngine();
    }

    // Random.Range's draws counted from nextRandom, wrapped into the real call's range: min..max-1 (max+1..min
    // when max is below min), so that the kit's index draws stay inside their tables however many come.
    static int32_t CountedRange(int32_t min, int32_t max)
    {
        // 64-bit arithmetic keeps max - min from overflowing. For 0..3 the draws 0, 1, 2, 3 give
        // 0, 1, 2, 0; for min 5 and max 2 they give 5, 4, 3, 5.
        const int64_t draw = Engine().nextRandom++;
        const int64_t span = int64_t(max) - min;
        // Guards the remainder against a zero divisor; the draw has been counted all the same.
        if (span == 0)
            return min;
        return static_cast<int32_t>(span > 0 ? min + draw % span : min - draw % -span);
    }

    // What the engine does when the kit adds its component: a new Tweener on self, awake.
    static managed::Ref<managed::Object> AddTweenerTo(managed::Object* self)
    {
        managed::Ref<Tweener> component = managed::New<Tweener>();
        // Ids run 1000, 1002, 1004 and start over when a test clears the added list.
        Bind(*component, 1000 + 2 * static_cast<int32_t>(Engine().added.size()));
        // The host has to be recorded before Awake, because the component finds its table by its
        // game object.
        Engine().hosts[component.Get()] =
            managed::Ref<VelmoEngine::GameObject>(static_cast<VelmoEngine::GameObject*>(self));
        Engine().added.push_back(component);
        component->Awake();
        return managed::Ref<managed::Object>(component);
    }

    static managed::Ref<VelmoEngine::GameObject> NewObject(int32_t instanceId)
    {
        managed::Ref<VelmoEngine::GameObject> object = managed::New<VelmoEngine::GameObject>();
        Bind(*object, instanceId);
        return object;
    }

    // A live engine object: a handle without a native object tests as null.
    static void Bind(VelmoEngine::Object& twin, int32_t instanceId) { BindTwin(twin, &twin, instanceId); }

public:
    // Public because MoveTable, a free function outside the fixture, builds its keys and texts
    // with these two.
    static managed::Ref<managed::Object> Key(const char* key) { return Text(key); }
    static managed::Ref<managed::Object> Text(const char* text)
    {
        return managed::Ref<managed::Object>(managed::String::FromUtf8(text));
    }

protected:

    // A scalar value tween from origin to toward; Linear, so the handed values are easy to read.
    static managed::Ref<managed::Hashtable> ValueTable(float origin, float toward, float duration)
    {
        managed::Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
        table->Set(Key(Params::kKind), Text(Kinds::kNumeric));
        table->Set(Key(Params::kVariant), Text(Kinds::kScalar));
        table->Set(Key(Params::kOrigin), managed::Box(origin));
        table->Set(Key(Params::kToward), managed::Box(toward));
        table->Set(Key(Params::kDuration), managed::Box(duration));
        table->Set(Key(Params::kEasing), managed::Box(Tweener::EaseType::Linear));
        table->Set(Key(Params::kOnStep), Text("OnValue"));
        return table;
    }

    // Launches on host and answers the component the engine added.
    managed::Ref<Tweener> LaunchOn(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::Hashtable> table)
    {
        // The count is compared because a refused launch adds nothing; the last entry would then
        // be an earlier component, so an empty Ref is returned instead.
        const size_t before = Engine().added.size();
        Tweener::Launch(target, table);
        return Engine().added.size() > before ? Engine().added.back() : managed::Ref<Tweener>();
    }

    // Runs the component's Start routine to its end (the delay routine's wait is the engine's).
    static void RunStart(Tweener& tween)
    {
        // Stepping on at once skips any delay. A test that looks at the wait holds the routine and
        // calls MoveNext itself.
        managed::Ref<managed::IEnumerator> routine = tween.Start();
        while (routine->MoveNext())
        {
        }
    }

    // One frame of deltaTime seconds.
    static void Frame(Tweener& tween, float deltaTime)
    {
        // The clocks move before Update, so the tween sees the new time. deltaTime keeps its value
        // afterwards, which a FixedUpdate called next relies on.
        Engine().deltaTime = deltaTime;
        Engine().time += deltaTime;
        Engine().realtime += deltaTime;
        tween.Update();
    }

    // The float values of the messages named method, in order.
    static std::vector<float> FloatsSent(const std::string& method)
    {
        std::vector<float> values;
        for (const SentMessage& message : Engine().messages)
            if (message.method == method)
                values.push_back(managed::Unbox<float>(message.value.Get()).value_or(-999.0f));
        return values;
    }

    static std::vector<std::string> MethodsSent()
    {
        std::vector<std::string> methods;
        for (const SentMessage& message : Engine().messages)
            methods.push_back(message.method);
        return methods;
    }

    // Compares addresses, so it tells that Destroy was called on this component, not that the
    // component is gone.
    static bool Destroyed(const Tweener& tween)
    {
        for (managed::Object* object : Engine().destroyed)
            if (object == &tween)
                return true;
        return false;
    }

    // The default launch target, made anew for each test.
    managed::Ref<VelmoEngine::GameObject> host;
};

} // namespace Tween::Tests
