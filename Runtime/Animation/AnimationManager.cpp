/*
 * Updates the registered animation components, delivers animation events to scripts and packs
 * state data for the network. InitializeAnimationClass connects all this through callbacks: the
 * module hook table leads to Update, fired events come in through a thunk, and network code
 * reaches the provider object. CleanupAnimationClass takes out only those callbacks that are still
 * its own, and does so before deleting the objects behind them.
 */
#include "Runtime/Animation/AnimationManager.h"
#include <cstring>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationScriptingHooks.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/TimeManager.h"

namespace animstate
{
AnimationManager* gAnimationManager = nullptr;
AnimationStateNetworkProvider* gNetworkProvider = nullptr;

void AnimationUpdateHook()
{
    if (gAnimationManager != nullptr)
        gAnimationManager->Update();
}

void FireAnimationEventThunk(AnimationEvent& event, AnimationState* state, Component& component)
{
    FireAnimationEvent(event, state, component);
}

// The caller's count, clamped into [0, state count] with an error above it.
int ClampNetworkCount(Animation& animation, int count)
{
    // States must be built before they are counted, and both network calls rely on the result to
    // keep GetStateAtIndex in range. With 3 states, a count of 5 gives 3 and -1 gives 0, each with
    // an error.
    animation.BuildAnimationStates();
    const int states = animation.GetStateCount();
    if (count > states)
    {
        ErrorStringObject(FormatString("%d animation states asked for; the component has %d", count, states)
                              .c_str(),
                          &animation);
        return states;
    }
    if (count < 0)
    {
        ErrorStringObject(FormatString("%d animation states asked for", count).c_str(), &animation);
        return 0;
    }
    return count;
}
} // namespace animstate

AnimationManager::~AnimationManager()
{
    Clear();
}

void AnimationManager::Update()
{
    TimeManager* timeManager = GetTimeManagerPtr();
    if (timeManager == nullptr)
        return;
    // A pass runs just the list for the current kind of step, and the time is read once so that
    // all its components get the same now.
    AnimationList& list = timeManager->IsUsingFixedTimeStep() ? m_FixedAnimations : m_Animations;
    const double now = timeManager->GetCurTime();
    // Each component goes back to the list before it runs: one that joins
    // during the pass waits for the next, one that leaves is no longer here.
    AnimationList pending;
    pending.SpliceBack(list);
    while (AnimationNode* node = pending.Front())
    {
        // PushBack has to take the node out of pending as well, or Front would return it for ever.
        list.PushBack(*node);
        node->GetOwner()->UpdateAnimation(now);
    }
}

void AnimationManager::Clear()
{
    m_Animations.Clear();
    m_FixedAnimations.Clear();
}

AnimationManager* GetAnimationManagerPtr()
{
    return animstate::gAnimationManager;
}

AnimationManager& GetAnimationManager()
{
    // Valid only between initialization and cleanup; where the manager may be gone,
    // GetAnimationManagerPtr gives null instead.
    return *animstate::gAnimationManager;
}

void InitializeAnimationManager()
{
    // A second call changes nothing and keeps the existing manager and provider.
    if (animstate::gAnimationManager != nullptr)
        return;
    animstate::gAnimationManager = new AnimationManager();
    GetModuleHookTable().AnimationUpdate = &animstate::AnimationUpdateHook;
    animstate::gNetworkProvider = new AnimationStateNetworkProvider();
    SetIAnimationStateNetworkProvider(animstate::gNetworkProvider);
}

void CleanupAnimationManager()
{
    // The hook goes before the manager it uses, and one that other code has installed meanwhile
    // stays in place; the provider below is treated alike.
    if (GetModuleHookTable().AnimationUpdate == &animstate::AnimationUpdateHook)
        GetModuleHookTable().AnimationUpdate = nullptr;
    delete animstate::gAnimationManager;
    animstate::gAnimationManager = nullptr;
    if (GetIAnimationStateNetworkProvider() == animstate::gNetworkProvider)
        SetIAnimationStateNetworkProvider(nullptr);
    delete animstate::gNetworkProvider;
    animstate::gNetworkProvider = nullptr;
}

void InitializeAnimationClass()
{
    AnimationClip::SetDidModifyClipCallback(&AnimationState::ClipChangedCallback);
    SetFireAnimationEventFunction(&animstate::FireAnimationEventThunk);
    InitializeAnimationManager();
    Animation::RegisterFieldRenames();
}

void CleanupAnimationClass()
{
    if (AnimationClip::GetDidModifyClipCallback() == &AnimationState::ClipChangedCallback)
        AnimationClip::SetDidModifyClipCallback(nullptr);
    if (GetFireAnimationEventFunction() == &animstate::FireAnimationEventThunk)
        SetFireAnimationEventFunction(nullptr);
    CleanupAnimationManager();
}

void FireAnimationEvent(AnimationEvent& event, AnimationState* state, Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    // Checked once, before the first call: a method that deactivates the object does not stop the
    // remaining scripts from getting the event.
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    AnimationScriptingHooks& hooks = GetAnimationScriptingHooks();
    // By index: a method may add components (removals wait, as immediate
    // destruction is forbidden during the calls).
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        Component* behaviour = gameObject->GetComponentPtrAtIndex(i);
        if (behaviour == nullptr)
            continue;
        // Restoring the earlier value keeps the ban in force when this runs inside another call
        // that had set it.
        const bool wasDisabled = GetDisableImmediateDestruction();
        SetDisableImmediateDestruction(true);
        // Set and cleared around each call, so the event record does not keep a pointer to a state
        // that may go away.
        event.stateSender = state;
        hooks.InvokeAnimationEvent(*behaviour, event);
        event.stateSender = nullptr;
        SetDisableImmediateDestruction(wasDisabled);
    }
}

int AnimationStateNetworkProvider::GetNetworkAnimationStateCount(Animation& animation)
{
    animation.BuildAnimationStates();
    return animation.GetStateCount();
}

void AnimationStateNetworkProvider::GetNetworkAnimationState(Animation& animation, void* buffer, int count)
{
    if (buffer == nullptr)
        return;
    count = animstate::ClampNetworkCount(animation, count);
    UInt8* out = static_cast<UInt8*>(buffer);
    // A record has the enabled flag in byte 0, the weight at offset 4 and the time at offset 8.
    // The buffer needs room for count records; memcpy spares it any float alignment.
    for (int i = 0; i < count; ++i, out += kRecordSize)
    {
        AnimationState& state = *animation.GetStateAtIndex(i);
        out[0] = state.GetEnabled() ? 1 : 0;
        const float weight = state.GetWeight();
        const float time = float(state.GetTime());
        std::memcpy(out + 4, &weight, sizeof(float));
        std::memcpy(out + 8, &time, sizeof(float));
    }
}

void AnimationStateNetworkProvider::SetNetworkAnimationState(Animation& animation, const void* buffer, int count)
{
    if (buffer == nullptr)
        return;
    count = animstate::ClampNetworkCount(animation, count);
    // Records are matched to states by index alone, so sender and receiver need the same states in
    // the same order.
    const UInt8* in = static_cast<const UInt8*>(buffer);
    for (int i = 0; i < count; ++i, in += kRecordSize)
    {
        AnimationState& state = *animation.GetStateAtIndex(i);
        float weight;
        float time;
        std::memcpy(&weight, in + 4, sizeof(float));
        std::memcpy(&time, in + 8, sizeof(float));
        state.SetEnabled(in[0] != 0);
        state.SetWeight(weight);
        state.SetTime(time);
    }
}
