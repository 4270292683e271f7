#pragma once
// The behaviour base of the game's state machines: named states with enter, update and exit handlers, and declared
// transitions between them with a callback each. A change is made only along a declared transition; every refused
// request logs one error and leaves the machine as it was. Owners declare all states, then the transitions, then
// call SetInitialState once.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

namespace Game {

// Both handler kinds are the parameterless delegate: one C++ type names one managed class, and that class is
// declared already by the engine API.
using FSMStateHandler = managed::Func<void()>;
using FSMTransitionHandler = managed::Func<void()>;

class FSMState;

class FSMTransition final : public managed::Object
{
    VELMO_MEMBERS(FSMTransition)
    VELMO_FIELDS(0, target, OnTransition)
    VELMO_EVENTS(OnTransition)
    VELMO_METHODS(Trigger)

public:
    ~FSMTransition() override;

    void add_OnTransition(managed::Ref<FSMTransitionHandler> handler) { OnTransition.Add(handler); }
    void remove_OnTransition(managed::Ref<FSMTransitionHandler> handler) { OnTransition.Remove(handler); }
    // Runs the callback when one is set.
    void Trigger() { OnTransition.Raise(); }

    managed::Ref<FSMState> target;
    managed::EventField<void()> OnTransition;
};

class FSMState final : public managed::Object
{
    VELMO_MEMBERS(FSMState)
    VELMO_FIELDS(0, transitions, name, OnEnter, OnUpdate, OnExit)
    VELMO_EVENTS(OnEnter, OnUpdate, OnExit)
    VELMO_METHODS(AddTransition, Enter, Update, Exit)

public:
    using TransitionMap = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<FSMTransition>>;

    // Declares one outgoing transition; a second one to the same target is refused (the first stays).
    void AddTransition(managed::Ref<managed::String> targetName, managed::Ref<FSMState> targetState,
                       managed::Ref<FSMTransitionHandler> callback);
    // Each runs its handler when one is set.
    void Enter() { OnEnter.Raise(); }
    void Update() { OnUpdate.Raise(); }
    void Exit() { OnExit.Raise(); }

    void add_OnEnter(managed::Ref<FSMStateHandler> handler) { OnEnter.Add(handler); }
    void remove_OnEnter(managed::Ref<FSMStateHandler> handler) { OnEnter.Remove(handler); }
    void add_OnUpdate(managed::Ref<FSMStateHandler> handler) { OnUpdate.Add(handler); }
    void remove_OnUpdate(managed::Ref<FSMStateHandler> handler) { OnUpdate.Remove(handler); }
    void add_OnExit(managed::Ref<FSMStateHandler> handler) { OnExit.Add(handler); }
    void remove_OnExit(managed::Ref<FSMStateHandler> handler) { OnExit.Remove(handler); }

    managed::Ref<TransitionMap> transitions;
    managed::Ref<managed::String> name;
    managed::EventField<void()> OnEnter;
    managed::EventField<void()> OnUpdate;
    managed::EventField<void()> OnExit;
};

class FSM : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", FSM, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(0, states, currentState)
    VELMO_METHODS(AddState, AddTransition, SetInitialState, ChangeState, IsInState)

public:
    using StateMap = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<FSMState>>;

    FSM();

    // Declares a state with its handlers (each may be none); a name declared already is refused.
    void AddState(managed::Ref<managed::String> name, managed::Ref<FSMStateHandler> onEnter,
                  managed::Ref<FSMStateHandler> onUpdate, managed::Ref<FSMStateHandler> onExit);
    // Declares the transition between two declared states; an undeclared end is refused.
    void AddTransition(managed::Ref<managed::String> from, managed::Ref<managed::String> to,
                       managed::Ref<FSMTransitionHandler> callback);
    // Makes the named state current and enters it; a state current before is not exited.
    void SetInitialState(managed::Ref<managed::String> name);
    // Exit, the transition's callback, then enter, along a declared transition only. A handler's exception
    // propagates and the steps after it do not run.
    void ChangeState(managed::Ref<managed::String> name);
    // True when the named state exists and is current.
    bool IsInState(const managed::Ref<managed::String>& name) const;

    // Runs the current state's update handler; owners overriding it call this first.
    virtual void Update();
    // Nothing in the base; a machine built on start overrides it.
    virtual void Start() {}

    const managed::Ref<StateMap>& GetStates() const { return states; }
    const managed::Ref<FSMState>& GetCurrentState() const { return currentState; }

private:
    managed::Ref<StateMap> states;
    managed::Ref<FSMState> currentState;
};

} // namespace Game
