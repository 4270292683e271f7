#pragma once
// The state group's test fixture: the module's classes, a game object with
// an Animation component (the owner whose game object receives events), a
// stand-in script component (class 114) and fake scripting hooks that record
// every event call and may run a control during it, as an event method can.
// Events on the real bridge are the bindings' tests' business.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/AnimationScriptingHooks.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Tests/AnimationClipTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace animstatetest
{
// Stands in for a script component: the event firing looks for class 114.
class StateTestScript : public Behaviour
{
    DECLARE_OBJECT_CLASS(StateTestScript, Behaviour, kMonoBehaviourClassID)
public:
    StateTestScript(MemLabelId label, int mode) : Behaviour(label, mode) {}
    bool hasInstance = true;
};
IMPLEMENT_OBJECT_CLASS_INLINE(StateTestScript)
inline scenetest::SceneTestClass<StateTestScript> s_StateTestScriptClass;

// One call the hooks received.
struct EventCall
{
    std::string function;
    float eventTime;
    SInt32 behaviour;            // its instance ID
    AnimationState* firingState; // as set during the call
    bool immediateDestructionForbidden;
};

class FakeAnimationHooks : public AnimationScriptingHooks
{
public:
    typedef std::function<void(Component&, AnimationEvent&)> Action;

    void InvokeAnimationEvent(Component& behaviour, AnimationEvent& event) override
    {
        if (!static_cast<StateTestScript&>(behaviour).hasInstance)
            return;
        calls.push_back({event.functionName, event.time, behaviour.GetInstanceID(), event.stateSender,
                         GetDisableImmediateDestruction()});
        auto it = actions.find(event.functionName);
        if (it != actions.end())
            it->second(behaviour, event);
    }
    void ReleaseStateTwin(AnimationState& state) override
    {
        released.push_back(state.GetManagedTwinHandle());
        state.GetManagedTwinHandle() = 0;
    }

    std::vector<std::string> Functions() const
    {
        std::vector<std::string> out;
        for (const EventCall& call : calls)
            out.push_back(call.function);
        return out;
    }

    std::vector<EventCall> calls;
    std::map<std::string, Action> actions;
    std::vector<uintptr_t> released;
};

class AnimationStateTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        scenetest::EnsureModuleRuntime<&DeclareAnimationClasses>();
        // The class start's hooks, as the engine has them (other suites install their own).
        if (AnimationClip::GetDidModifyClipCallback() != &AnimationState::ClipChangedCallback ||
            GetFireAnimationEventFunction() == nullptr)
            InitializeAnimationClass();
        StartFrameClock(0.02f);
        SetAnimationScriptingHooks(&m_Hooks);
        m_Owner = &MakeGameObject("owner");
        m_Animation = &AddComponent<Animation>(*m_Owner);
        m_Script = &AddComponent<StateTestScript>(*m_Owner);
    }
    void TearDown() override
    {
        m_States.clear();
        DestroyObjects();
        SetAnimationScriptingHooks(nullptr);
    }
    void RunFrame() override
    {
        TimeManager& time = GetTimeManager();
        time.Update();
        while (time.StepFixedTime())
            if (GetModuleHookTable().AnimationUpdate != nullptr)
                GetModuleHookTable().AnimationUpdate();
        if (GetModuleHookTable().AnimationUpdate != nullptr)
            GetModuleHookTable().AnimationUpdate();
        scenetest::s_FrameClock += kFrameTime;
    }

    // A clip with a position curve over [start, stop] and the named events.
    AnimationClip& MakeClip(float start, float stop, std::vector<std::pair<float, const char*>> events = {})
    {
        AnimationClip& clip = MakeObject<AnimationClip>();
        if (stop > start)
            cliptest::AddPositionX(clip, "", start, 0.0f, stop, 1.0f);
        for (const auto& e : events)
            clip.AddEvent(cliptest::MakeEvent(e.first, e.second));
        return clip;
    }

    // A state of clip, enabled at time 0 with the given wrap mode and speed.
    AnimationState& MakeState(AnimationClip* clip, int wrapMode, float speed = 1.0f, double now = 0.0)
    {
        m_States.push_back(std::make_unique<AnimationState>());
        AnimationState& state = *m_States.back();
        state.Init("state", clip, now, wrapMode);
        state.SetSpeed(speed);
        state.SetEnabled(true);
        state.SetLastUpdateTime(now);
        state.SetWeightImmediate(1.0f);
        return state;
    }

    // Updates the state at each of the times; returns whether it stopped in the last.
    bool Advance(AnimationState& state, std::initializer_list<double> times)
    {
        bool stopped = false;
        for (double t : times)
            stopped = state.UpdateTime(t, *m_Animation);
        return stopped;
    }

    FakeAnimationHooks m_Hooks;
    GameObject* m_Owner = nullptr;
    Animation* m_Animation = nullptr;
    StateTestScript* m_Script = nullptr;
    std::vector<std::unique_ptr<AnimationState>> m_States;
};
} // namespace animstatetest
