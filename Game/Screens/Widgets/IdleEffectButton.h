#pragma once
// A button that is never still: it either replays its own animation, or lets the effect controller of its first
// child play one of its effects at random and replays its animation when that effect has finished; after each
// replay of its animation it decides again.

#include "Game/Combat/Effects/EffectController.h"
#include "Game/Core/CountdownTimer.h"

#include "GuiKit/Controls/dfButton.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class IdleEffectButton : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", IdleEffectButton, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, effects, timer)
    VELMO_FIELDS(managed::kFieldPublic, button)
    VELMO_METHODS(Start, OnDestroy, Decide, PlayAndReschedule)

public:
    using Handler = managed::Func<void()>;

    // Finds the child's effect controller, settles the button 0.027 lower (its children where they were), adds
    // its countdown timer and decides.
    void Start();
    void OnDestroy();
    // Half the time the own animation, else a random effect of the child.
    void Decide();
    // The own default clip, then a decision after its length.
    void PlayAndReschedule();

    managed::Ref<EffectController> effects;
    managed::Ref<CountdownTimer> timer;
    // Kept for the scene's wiring; nothing reads it.
    managed::Ref<GuiKit::dfButton> button;
};

} // namespace Game
