// Event methods on the real bridge: the argument each parameter type gets,
// the managed event bound for the call only, a throwing method not stopping
// the next behaviour, an enumerator result starting a coroutine, a bad
// signature reported per behaviour; and a script's instance memory.
#include "Runtime/Animation/Bindings/Tests/AnimationScriptTestSupport.h"

#include <string>
#include "Platform/Managed/Routine.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationScriptingHooks.h"
#include "Runtime/Animation/AnimationState.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/AnimationCalls.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/MonoBehaviour.h"

using managed::Ref;

namespace animscripttest
{
// What the last event method got, kept past its call.
inline Ref<VelmoEngine::AnimationEvent> s_HeldEvent;
// The component an event method controls.
inline Ref<VelmoEngine::Animation> s_Controlled;

// The methods write what they received into the list that the tests compare through Seen. The Take
// methods differ in their parameter, so the recorded text shows which part of the event the bridge
// picked. TakeTwo and TakeDouble have signatures the bridge refuses, so their texts must not
// appear.
class EventScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", EventScript, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, m_Speed, m_Flag)
    VELMO_METHODS(Step, TakeFloat, TakeInt, TakeString, TakeEvent, TakeObject, TakeEnum, TakeTwo, TakeDouble, Fail,
        Routine, RemoveClipNow)
    void Step() { See("Step"); }
    // std::to_string writes six decimals, so 1.5 is recorded as "float 1.500000".
    void TakeFloat(float value) { See("float " + std::to_string(value)); }
    void TakeInt(int32_t value) { See("int " + std::to_string(value)); }
    // A missing string is recorded as "null" instead of being dereferenced.
    void TakeString(Ref<managed::String> value) { See("string " + (value ? value->ToUtf8() : std::string("null"))); }
    void TakeEvent(Ref<VelmoEngine::AnimationEvent> value)
    {
        // Keeps the object itself, not a copy, so a test can look at its pointer after the call.
        // The properties below are read while the event is still bound.
        s_HeldEvent = value;
        Ref<VelmoEngine::AnimationState> state = value->get_animationState();
        See("event " + value->get_functionName()->ToUtf8() + " " + value->get_stringParameter()->ToUtf8() +
            (state ? " state" : " no state"));
    }
    void TakeObject(Ref<VelmoEngine::Object> value) { See(value ? "object " + value->get_name()->ToUtf8() : "object null"); }
    void TakeEnum(VelmoEngine::WrapMode value) { See("enum " + std::to_string(static_cast<int>(value))); }
    void TakeTwo(float, float) { See("two"); }
    void TakeDouble(double) { See("double"); }
    void Fail()
    {
        // Recorded before the throw, so the list proves that the method was entered.
        See("Fail");
        managed::Throw(managed::New<managed::InvalidOperationException>("event failed"));
    }
    // Removes the clip whose state fires the event, then asks for its state.
    void RemoveClipNow(Ref<VelmoEngine::AnimationEvent> value)
    {
        // The state is fetched before the removal; afterwards the same twin is asked whether its
        // state still exists. The clip count falls at once, while the state is expected to be held
        // until the update ends.
        Ref<VelmoEngine::AnimationState> state = value->get_animationState();
        s_Controlled->RemoveClip(Text("clip"));
        See(std::string("removed, state ") + (VelmoEngine::TrackedReference::op_Implicit(state.Get()) ? "held" : "gone") +
            ", clips " + std::to_string(s_Controlled->GetClipCount()));
    }
    Ref<managed::IEnumerator> Routine()
    {
        See("Routine 0");
        // Suspends the coroutine, so the second text would appear only if a later frame resumed
        // it.
        co_yield nullptr;
        See("Routine 1");
    }

    // The memory test takes the addresses of this field and the next and checks that both lie
    // inside the reported extent.
    float m_Speed = 1.0f;
    bool m_Flag = false;
};

// The second behaviour on the actor. It shares some method names with EventScript, so a test can
// see whether the event still gets here after the first one threw or was refused. For a name it
// lacks, such as TakeFloat, it is skipped.
class LaterScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", LaterScript, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(Step, Fail, TakeTwo)
    void Step() { See("later Step"); }
    void Fail() { See("later Fail"); }
    void TakeTwo() { See("later TakeTwo"); } // no parameters here: it is called
};

// Never put on an object: no script asset names it.
class UnusedScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", UnusedScript, VelmoEngine::MonoBehaviour)
};

// UnusedScript is declared too, so its class can be found although no asset refers to it.
monotest::ScriptImageRegistration s_EventScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<EventScript, LaterScript, UnusedScript>(image);
});

namespace
{
class AnimationEventScriptTest : public AnimationScriptTest
{
protected:
    void TearDown() override
    {
        // These references are static and would carry managed objects from one test into the next.
        // They are dropped before the base fixture is taken down.
        s_HeldEvent = nullptr;
        s_Controlled = nullptr;
        AnimationScriptTest::TearDown();
    }
    // A game object with an Animation and the two scripts, in that order.
    Animation& MakeActor()
    {
        GameObject& go = MakeGameObject("Actor");
        m_Clip = &MakeClip("clip");
        Animation& animation = AddAnimation(go, {m_Clip});
        // The order of adding matters: the tests expect EventScript's entry in the list before
        // LaterScript's.
        m_First = &AddScript(go, "EventScript");
        m_Second = &AddScript(go, "LaterScript");
        return animation;
    }
    AnimationClip* m_Clip = nullptr;
    MonoBehaviour* m_First = nullptr;
    MonoBehaviour* m_Second = nullptr;
};

// Gives the string, float and integer different values, so an argument taken from the wrong field
// changes the recorded text. The object reference is left for the test to set.
AnimationEvent Event(const char* functionName)
{
    AnimationEvent event;
    event.functionName = functionName;
    event.data = "left";
    event.floatParameter = 1.5f;
    event.intParameter = 4;
    return event;
}

TEST_F(AnimationEventScriptTest, EachParameterTypeGetsItsArgument)
{
    Animation& animation = MakeActor();
    // A real state is passed along here, which is why TakeEvent records "state"; the tests that
    // pass null expect "no state".
    AnimationState* state = animation.GetState("clip");
    ASSERT_NE(state, nullptr);
    const struct
    {
        const char* method;
        std::vector<std::string> seen;
    } cases[] = {
        {"Step", {"Step", "later Step"}}, // both behaviours, in component order
        {"TakeFloat", {"float 1.500000"}},
        {"TakeInt", {"int 4"}},
        {"TakeString", {"string left"}},
        {"TakeEnum", {"enum 4"}},
        {"TakeObject", {"object Target"}},
        {"TakeEvent", {"event TakeEvent left state"}},
        {"Missing", {}}, // skipped silently
    };
    // TakeObject records the name of the referenced object, so this name is the one expected
    // above.
    GameObject& target = MakeGameObject("Target");
    for (const auto& c : cases)
    {
        Seen().clear();
        AnimationEvent event = Event(c.method);
        event.objectReferenceParameter = PPtr<Object>(&target);
        // A new capture for each case, made before firing, so that a message is charged to the
        // method that caused it. Even the missing method must log nothing.
        LogCapture log;
        FireAnimationEvent(event, state, animation);
        EXPECT_EQ(Seen(), c.seen) << c.method;
        EXPECT_EQ(log.Count(), 0u) << log.Console();
        EXPECT_EQ(event.stateSender, nullptr) << "set for the call only";
    }
}

TEST_F(AnimationEventScriptTest, TheManagedEventIsBoundForTheCallOnly)
{
    Animation& animation = MakeActor();
    AnimationEvent event = Event("TakeEvent");
    FireAnimationEvent(event, nullptr, animation);
    EXPECT_EQ(Seen(), std::vector<std::string>{"event TakeEvent left no state"});
    ASSERT_NE(s_HeldEvent.Get(), nullptr);
    // The managed object outlives the call through the static reference, but it no longer points
    // at the local event.
    EXPECT_EQ(s_HeldEvent->m_Ptr, nullptr);
    EXPECT_EQ(s_HeldEvent->m_OwnsData, 0);
    // Reading a property of the kept event raises an exception; it neither returns an old value
    // nor crashes.
    EXPECT_EQ(Raised([] { s_HeldEvent->get_time(); }), (std::pair<std::string, std::string>{"NullReferenceException", "GetRef"}));
    // Destroying it later frees nothing of the clip's event.
    VelmoEngine::EngineCall::AnimationEvent_Destroy(s_HeldEvent.Get());
    // The local event still has its text, so the destroy call above did not touch the record.
    EXPECT_EQ(event.functionName, "TakeEvent");
}

TEST_F(AnimationEventScriptTest, AThrowingMethodDoesNotStopTheNextBehaviour)
{
    Animation& animation = MakeActor();
    AnimationEvent event = Event("Fail");
    LogCapture log;
    FireAnimationEvent(event, nullptr, animation);
    // Both entries are needed: the first shows that the method threw after it started, the second
    // that the event went on to the next behaviour.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"Fail", "later Fail"}));
    EXPECT_TRUE(log.Contains("event failed")) << log.Console();
}

TEST_F(AnimationEventScriptTest, AnEnumeratorResultStartsACoroutine)
{
    Animation& animation = MakeActor();
    AnimationEvent event = Event("Routine");
    FireAnimationEvent(event, nullptr, animation);
    // The coroutine's first step runs as it starts; the rest waits for a frame.
    EXPECT_EQ(Seen(), std::vector<std::string>{"Routine 0"});
    EXPECT_TRUE(m_First->IsInstanceAlive());
    // Ends the suspended coroutine, so its second half does not run after the test.
    m_First->StopAllCoroutines();
}

TEST_F(AnimationEventScriptTest, ABadSignatureIsReportedPerBehaviourAndTheOthersStillRun)
{
    Animation& animation = MakeActor();
    // EventScript's TakeTwo has two parameters and is refused, while LaterScript's has none and
    // runs: one entry and one error. TakeDouble exists on EventScript alone, and a double is not
    // taken for a float, so nothing is recorded and one error is logged.
    const struct
    {
        const char* method;
        std::vector<std::string> seen;
        int errors;
    } cases[] = {
        {"TakeTwo", {"later TakeTwo"}, 1},
        {"TakeDouble", {}, 1},
    };
    for (const auto& c : cases)
    {
        Seen().clear();
        AnimationEvent event = Event(c.method);
        LogCapture log;
        FireAnimationEvent(event, nullptr, animation);
        EXPECT_EQ(Seen(), c.seen) << c.method;
        int errors = 0;
        // Counts messages that name both the method and EventScript, so a report about the other
        // class, or a second report for the same one, would change the result.
        for (const LogCapture::Entry& entry : log.Entries())
            errors += entry.message.find(std::string("Failed to call AnimationEvent ") + c.method +
                                         " of class EventScript.\nThe function must have either 0 or 1 parameters") !=
                              std::string::npos
                          ? 1
                          : 0;
        EXPECT_EQ(errors, c.errors) << log.Console();
    }
}

TEST_F(AnimationEventScriptTest, SetCurveTakesTheClassOfTheManagedType)
{
    AnimationClip& clip = MakeClip("edited");
    Ref<VelmoEngine::AnimationClip> twin(dynamic_cast<VelmoEngine::AnimationClip*>(Twin(clip).Get()));
    Ref<VelmoEngine::AnimationCurve> curve = managed::New<VelmoEngine::AnimationCurve>();
    // managed::New leaves the curve without its native record; the constructor call makes it and
    // copies in the two keys.
    curve->Ctor(managed::Array<VelmoEngine::Keyframe>::Create({VelmoEngine::Keyframe{0.0f, 0.0f, 0.0f, 0.0f},
                                                               VelmoEngine::Keyframe{1.0f, 1.0f, 0.0f, 0.0f}}));
    const struct
    {
        managed::Class* type;
        const char* property;
        const char* error;  // null: none
        // The cases share one clip, so these are running totals: the position curve of the first
        // case is still there after the two refused calls.
        size_t positionCurves, floatCurves;
    } cases[] = {
        {managed::ClassOf<VelmoEngine::Transform>(), "m_LocalPosition.x", nullptr, 1, 0},
        {managed::ClassOf<VelmoEngine::AnimationClip>(), "m_Value",
         "Can't assign curve because the type does not inherit from Component.", 1, 0},
        {monotest::FindScriptClass("UnusedScript"), "m_Speed", "The script class couldn't be found", 1, 0},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(c.type, nullptr);
        LogCapture log;
        twin->SetCurve(Text(""), c.type->GetTypeObject(), Text(c.property), curve);
        if (c.error != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.error)) << log.Console();
        }
        else
        {
            EXPECT_EQ(log.Count(), 0u) << log.Console();
        }
        // Checked after the refused calls as well, which must not leave a partly added curve
        // behind.
        EXPECT_EQ(clip.GetPositionCurves().size(), c.positionCurves) << c.property;
        EXPECT_EQ(clip.GetFloatCurves().size(), c.floatCurves) << c.property;
    }
    // A null curve removes the whole position curve.
    twin->SetCurve(Text(""), managed::ClassOf<VelmoEngine::Transform>()->GetTypeObject(), Text("m_LocalPosition"), nullptr);
    EXPECT_TRUE(clip.GetPositionCurves().empty());
}

TEST_F(AnimationEventScriptTest, AnEventMethodRemovingItsOwnClipEndsTheStateAfterTheUpdate)
{
    Animation& animation = MakeActor();
    AnimationCurveVec3 curve;
    // Keys at 0 and 1 give the clip a second of content, so the event at 0.1 lies well inside it.
    curve.m_Curve.push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(0.0f, 0.0f, 0.0f)));
    curve.m_Curve.push_back(KeyframeTpl<Vector3f>(1.0f, Vector3f(1.0f, 0.0f, 0.0f)));
    // The keys were pushed straight into the vector, so the curve has to be told that its cached
    // data is out of date. The clip is told in the same way once the curve has been added.
    curve.InvalidateCache();
    m_Clip->AddPositionCurve(curve, "");
    m_Clip->ClipWasModified();
    AnimationEvent event = Event("RemoveClipNow");
    event.time = 0.1f;
    m_Clip->AddEvent(event);
    s_Controlled = Ref<VelmoEngine::Animation>(dynamic_cast<VelmoEngine::Animation*>(Twin(animation).Get()));
    // Held from before playback, so the test can watch this twin lose its state.
    Ref<VelmoEngine::AnimationState> held = s_Controlled->get_Item(Text("clip"));
    ASSERT_TRUE(s_Controlled->Play(Text("clip")));
    // Just the time is copied out. The state is gone after the updates, so a pointer to it would
    // dangle. Updates take absolute times, which is why they are built from the state's own clock.
    const double start = animation.GetState("clip")->GetLastUpdateTime();
    LogCapture log;
    // By the second update playback has gone past the event at 0.1. The list must still hold one
    // entry, so the event fires once.
    animation.UpdateAnimation(start + 0.25);
    animation.UpdateAnimation(start + 0.5);
    // The state stays for the rest of the call, and goes when the update ends.
    EXPECT_EQ(Seen(), std::vector<std::string>{"removed, state held, clips 0"}) << log.Console();
    EXPECT_EQ(animation.GetStateCount(), 0);
    // The twin stays alive through the reference, but its pointer is cleared, and using it raises
    // an exception.
    EXPECT_EQ(held->m_Ptr, nullptr);
    EXPECT_EQ(Raised([&] { held->get_name(); }), (std::pair<std::string, std::string>{"NullReferenceException", "GetRef"}));
}

TEST_F(AnimationEventScriptTest, AScriptsInstanceHoldsItsFieldsAndAnEngineComponentHasNone)
{
    Animation& animation = MakeActor();
    AnimationScriptingHooks& hooks = GetAnimationScriptingHooks();
    const uintptr_t address = hooks.GetManagedInstanceAddress(*m_First);
    const size_t size = hooks.GetManagedInstanceSize(*m_First);
    ASSERT_NE(address, 0u);
    // The address is that of the managed object itself, so it can be cast back, and the dynamic
    // cast confirms that it is this script.
    auto* script = dynamic_cast<EventScript*>(reinterpret_cast<managed::Object*>(address));
    ASSERT_NE(script, nullptr);
    for (uintptr_t field : {reinterpret_cast<uintptr_t>(&script->m_Speed), reinterpret_cast<uintptr_t>(&script->m_Flag)})
    {
        EXPECT_GE(field, address);
        // The offset has to be strictly smaller than the size: a field that starts at the extent
        // would lie outside it.
        EXPECT_LT(field - address, size);
    }
    // The extent ends with the last field and leaves out trailing padding, so it can be smaller
    // than the C++ object.
    EXPECT_LE(size, sizeof(EventScript));
    // An Animation is a native component without a script instance, so both questions are answered
    // with 0.
    EXPECT_EQ(hooks.GetManagedInstanceAddress(animation), 0u);
    EXPECT_EQ(hooks.GetManagedInstanceSize(animation), 0u);
    // The hooks are global. They are taken out to see the defaults answer for the same script, and
    // put back at the end because other tests in the process rely on them.
    UnregisterAnimationScriptBindings();
    EXPECT_EQ(GetAnimationScriptingHooks().GetManagedInstanceAddress(*m_First), 0u) << "the defaults: no scripts";
    RegisterAnimationScriptBindings();
}
} // namespace
} // namespace animscripttest
