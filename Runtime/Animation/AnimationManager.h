#pragma once
// The animation manager: calls every Animation component that joined it once
// per update, from the module's one AnimationUpdate hook (in each fixed step
// the animate-physics list, else the normal list). It also owns the
// connection of the legacy animation to the engine: the Animation class's
// initialisation and clean-up, the animation-state network provider and the
// firing of animation events into scripts. Main thread only.
#include <cstddef>
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Scene/AnimationInterface.h"

class Animation;
class AnimationState;
class Component;
struct AnimationEvent;

class AnimationManager
{
public:
    typedef IntrusiveList<Animation> AnimationList;
    typedef IntrusiveListNode<Animation> AnimationNode;

    AnimationManager() = default;
    ~AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // A component joins one of the lists (leaving any list its node was in).
    void AddAnimation(AnimationNode& node) { m_Animations.PushBack(node); }
    void AddFixedAnimation(AnimationNode& node) { m_FixedAnimations.PushBack(node); }
    static void RemoveAnimation(AnimationNode& node) { node.RemoveFromList(); }

    // Runs Animation::UpdateAnimation(current time) on every component of the
    // list the time manager's phase picks. Components that join during the
    // pass wait for the next one; components that leave are skipped.
    void Update();

    AnimationList& GetAnimations() { return m_Animations; }
    AnimationList& GetFixedAnimations() { return m_FixedAnimations; }

    // Unlinks every component of both lists.
    void Clear();

private:
    AnimationList m_Animations;
    AnimationList m_FixedAnimations;
};

// Null outside the Animation class's life.
AnimationManager* GetAnimationManagerPtr();
AnimationManager& GetAnimationManager();

// The manager with empty lists, the AnimationUpdate hook and the network
// provider. A second call does nothing.
void InitializeAnimationManager();
// Unlinks every component, frees the manager, removes the hook and the provider.
void CleanupAnimationManager();

// The Animation class's initialisation (the clip-modified callback, the
// manager, the field renames) and clean-up; Animation::InitializeClass and
// Animation::CleanupClass call them.
void InitializeAnimationClass();
void CleanupAnimationClass();

// Calls the event's method on every script behaviour of component's game
// object (when active), in component order, with state as the event's firing
// state during each call (state may be null: a clip fired by another user).
void FireAnimationEvent(AnimationEvent& event, AnimationState* state, Component& component);

// Reads and writes the states of an Animation component for network state
// synchronisation: 12 bytes per state in state-list order (byte 0 enabled,
// bytes 4-7 weight, bytes 8-11 time as a float).
class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    static constexpr int kRecordSize = 12;

    int GetNetworkAnimationStateCount(Animation& animation) override;
    // Counts above the state count are clamped, with an error.
    void GetNetworkAnimationState(Animation& animation, void* buffer, int count) override;
    void SetNetworkAnimationState(Animation& animation, const void* buffer, int count) override;
};
