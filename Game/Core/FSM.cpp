/*
 * Keeps a graph of named states and runs its handlers. The machine maps names to states, and each
 * state maps target names to its outgoing transitions, so ChangeState looks the name up twice:
 * among all states, then among the current state's transitions. Checks come before the first write
 * or handler call, so a refusal needs no undoing.
 */
#include "Game/Core/FSM.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"

#include <string>
#include <utility>

namespace Game {

using managed::Ref;
using managed::String;

namespace {

// Null becomes empty text, so a refusal about a null name can still be logged.
std::string FsmName(const Ref<String>& name)
{
    return name ? name->ToUtf8() : std::string();
}

void FsmRefuse(std::string message)
{
    VelmoEngine::Debug::LogError(message);
}

// A null name is held by no map (the class library's maps refuse null keys).
template <class Map, class V>
bool FsmFind(const Map& map, const Ref<String>& name, V& out)
{
    return name && map->TryGetValue(name, out);
}

} // namespace

// Defined here, where FSMState is complete; the header only forward-declares it before
// FSMTransition.
FSMTransition::~FSMTransition() = default;

void FSMState::AddTransition(Ref<String> targetName, Ref<FSMState> targetState, Ref<FSMTransitionHandler> callback)
{
    Ref<FSMTransition> existing;
    // A null name passes this test too, so the caller must rule it out, as FSM::AddTransition
    // does.
    if (FsmFind(transitions, targetName, existing))
    {
        FsmRefuse(std::string(GameStrings::kFsmTransitionTwice) + FsmName(targetName));
        return;
    }
    Ref<FSMTransition> transition = managed::New<FSMTransition>();
    transition->target = std::move(targetState);
    transition->add_OnTransition(std::move(callback));
    transitions->Add(std::move(targetName), std::move(transition));
}

FSM::FSM() : states(managed::New<StateMap>())
{
}

void FSM::AddState(Ref<String> name, Ref<FSMStateHandler> onEnter, Ref<FSMStateHandler> onUpdate,
                   Ref<FSMStateHandler> onExit)
{
    if (!name)
    {
        FsmRefuse(std::string(GameStrings::kFsmStateNoName));
        return;
    }
    if (states->ContainsKey(name))
    {
        FsmRefuse(std::string(GameStrings::kFsmStateTwiceHead) + FsmName(name) +
                  std::string(GameStrings::kFsmStateTwiceTail));
        return;
    }
    Ref<FSMState> state = managed::New<FSMState>();
    state->add_OnEnter(std::move(onEnter));
    state->add_OnUpdate(std::move(onUpdate));
    state->add_OnExit(std::move(onExit));
    // Made here, not by FSMState itself; AddTransition and ChangeState use the map without a null
    // check.
    state->transitions = managed::New<FSMState::TransitionMap>();
    // Copied, not moved: the next statement still needs name as the key.
    state->name = name;
    states->Add(std::move(name), std::move(state));
}

void FSM::AddTransition(Ref<String> from, Ref<String> to, Ref<FSMTransitionHandler> callback)
{
    Ref<FSMState> fromState;
    Ref<FSMState> toState;
    // Both ends may be the same state; changing from A to A then exits and re-enters A.
    if (!FsmFind(states, from, fromState) || !FsmFind(states, to, toState))
    {
        FsmRefuse(std::string(GameStrings::kFsmTransitionUnknownState));
        return;
    }
    fromState->AddTransition(std::move(to), std::move(toState), std::move(callback));
}

void FSM::SetInitialState(Ref<String> name)
{
    Ref<FSMState> state;
    if (!FsmFind(states, name, state))
    {
        FsmRefuse(std::string(GameStrings::kFsmInitialUnknown) + FsmName(name));
        return;
    }
    // Set before Enter, so an enter handler that calls ChangeState leaves from this state.
    currentState = state;
    state->Enter();
}

void FSM::ChangeState(Ref<String> name)
{
    Ref<FSMState> next;
    if (!FsmFind(states, name, next))
    {
        FsmRefuse(std::string(GameStrings::kFsmChangeUnknown) + FsmName(name));
        return;
    }
    // Owners set the initial state first; a machine without one refuses rather than fail on no state.
    const Ref<FSMState> current = currentState;
    if (!current)
    {
        FsmRefuse(std::string(GameStrings::kFsmChangeNoCurrent) + FsmName(name));
        return;
    }
    Ref<FSMTransition> transition;
    // No null guard needed: the lookup in states has already ruled out a null name.
    if (!current->transitions->TryGetValue(name, transition))
    {
        FsmRefuse(std::string(GameStrings::kFsmChangeUndeclaredHead) + FsmName(current->name) +
                  std::string(GameStrings::kFsmChangeUndeclaredMiddle) + FsmName(name));
        return;
    }
    current->Exit();
    transition->Trigger();
    // Until here IsInState answers for the old state; from Enter on, for the new one.
    currentState = next;
    next->Enter();
}

bool FSM::IsInState(const Ref<String>& name) const
{
    Ref<FSMState> state;
    // Compares identity; before SetInitialState the current state is null, so the answer is false.
    return FsmFind(states, name, state) && state.Get() == currentState.Get();
}

void FSM::Update()
{
    // Held: the handler may change the state, dropping the machine's reference.
    const Ref<FSMState> current = currentState;
    // After a change made inside the handler, the new state's update waits for the next call.
    if (current)
        current->Update();
}

} // namespace Game
