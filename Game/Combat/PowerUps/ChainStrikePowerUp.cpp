/*
 * Runs two countdowns side by side: the base one bounds the whole power-up, while the stage timer
 * walks through the strikes and is rearmed from its own callback. Activate copies the live enemies
 * into `victims`, OnStartDelayOver plays the impact and makes the first hit, and StrikeNext moves
 * `strikeIndex` along the copy. The effect indices, -1 for none, let Pause, Resume and Cancel
 * reach the effects that were started.
 */
#include "Game/Combat/PowerUps/ChainStrikePowerUp.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::IsSome;

namespace {

constexpr int32_t kChainBeamEffect = 7;
constexpr int32_t kChainImpactEffect = 8;

Ref<SFXManager> ChainEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

Ref<LivesController> ChainTarget()
{
    return LivesController::get_IsAvailable() ? LivesController::get_Instance() : nullptr;
}

// Takes the SFXManager operation as a member pointer, so pausing and resuming share the checks for
// an unset index and an absent manager.
void ChainEffectCall(void (SFXManager::*operation)(int32_t, int32_t), int32_t kind, int32_t index)
{
    if (index == -1)
        return;
    if (const Ref<SFXManager> fx = ChainEffects())
        (fx.Get()->*operation)(kind, index);
}

} // namespace

void ChainStrikePowerUp::Awake()
{
    // Has to come first: the search below tells the stage timer apart by comparing with
    // durationTimer, which the base sets.
    BasePowerUp::Awake();
    // The first timer of the object is the base's duration countdown; the stage timer is another one.
    const Ref<VelmoEngine::GameObject> self = get_gameObject();
    const Ref<VelmoEngine::ObjectArray> timers = self->GetComponents<CountdownTimer>();
    const int32_t found = timers ? timers->GetLength() : 0;
    stageTimer = nullptr;
    for (int32_t i = 0; i < found && !stageTimer; ++i)
    {
        const Ref<CountdownTimer> timer = managed::As<CountdownTimer>(timers->GetObjectAt(i));
        if (IsSome(timer) && timer != durationTimer)
            stageTimer = timer;
    }
    if (!stageTimer)
        stageTimer = self->AddComponent<CountdownTimer>();
    // Replaces any duration set on the object. With a strikeTime of 2 and the default delay of
    // 0.66 it becomes 2.66 seconds.
    duration = strikeTime + startDelay;
}

void ChainStrikePowerUp::Activate()
{
    // Tested here as well as in the base, because the setup below would restart a running chain
    // before the base call is reached.
    if (active)
        return;
    strikeIndex = -1;
    const Ref<EnemyRefList> live =
        EnemyManager::get_IsAvailable() && EnemyManager::get_Instance() ? EnemyManager::get_Instance()->get_LiveEnemies()
                                                                        : nullptr;
    const int32_t count = live ? live->GetCount() : 0;
    // A copy, so changes to the live list during the chain cannot shift the positions that
    // strikeIndex counts through.
    victims = EnemyArray::Create(count);
    for (int32_t i = 0; i < count; ++i)
        (*victims)[i] = (*live)[i];
    // Four victims over a strikeTime of 2 give 0.5 seconds each; the test avoids dividing by zero
    // when no enemy is present.
    strikeInterval = count > 0 ? strikeTime / static_cast<float>(count) : 0.0f;

    const Ref<LivesController> target = ChainTarget();
    if (target)
        target->PlayTapReaction();
    VelmoEngine::Vector3 from = target ? target->get_transform()->get_position() : VelmoEngine::Vector3();
    // The beam starts at the source object. Without one it starts at the target's own position, or
    // at the zero vector if there is no target, and a warning is logged.
    if (IsSome(strikeSource))
        from = strikeSource->get_transform()->get_position();
    else
        VelmoEngine::Debug::LogWarning(std::string(CombatStrings::kChainNoSource));
    if (const Ref<SFXManager> fx = ChainEffects())
        beamEffect = fx->Play(kChainBeamEffect, from, target ? target->get_transform() : nullptr, false);
    if (stageTimer)
        stageTimer->StartCountdownForced(
            startDelay, CountdownTimer::Callback::Bind<&ChainStrikePowerUp::OnStartDelayOver>(Ref<ChainStrikePowerUp>(this)),
            true);
    // Comes last, so Activated listeners find the victims and the stage timer already set up.
    BasePowerUp::Activate();
}

void ChainStrikePowerUp::OnStartDelayOver()
{
    const Ref<LivesController> target = ChainTarget();
    if (const Ref<SFXManager> fx = ChainEffects())
        impactEffect = fx->PlayAt(kChainImpactEffect,
                                  target ? target->get_transform()->get_position() : VelmoEngine::Vector3(), false);
    StrikeNext();
}

void ChainStrikePowerUp::StrikeNext()
{
    // The index starts at -1, so the first call hits victim 0. The call after the last hit finds
    // the index equal to the length and ends the chain by not rearming the timer. With no victims
    // that is the very first call.
    ++strikeIndex;
    if (!victims || strikeIndex >= victims->GetLength())
        return;
    // ApplyDamage passes over a victim that died meanwhile.
    if (const Ref<BaseEnemy> victim = (*victims)[strikeIndex]; IsSome(victim))
        victim->ApplyDamage(1000.0f, true, true, 0, true);
    // Rearmed even when the slot held no enemy, so the later strikes keep their timing.
    if (stageTimer)
        stageTimer->StartCountdownForced(
            strikeInterval, CountdownTimer::Callback::Bind<&ChainStrikePowerUp::StrikeNext>(Ref<ChainStrikePowerUp>(this)),
            true);
}

void ChainStrikePowerUp::Pause()
{
    if (!active)
        return;
    BasePowerUp::Pause();
    // The chain can be over before the duration is, as with no victims, so the stage timer may no
    // longer be running.
    if (stageTimer && stageTimer->get_IsRunning())
        stageTimer->Pause();
    ChainEffectCall(&SFXManager::PauseInstance, kChainBeamEffect, beamEffect);
    ChainEffectCall(&SFXManager::PauseInstance, kChainImpactEffect, impactEffect);
}

void ChainStrikePowerUp::Resume()
{
    if (!active)
        return;
    BasePowerUp::Resume();
    if (stageTimer)
        stageTimer->Resume();
    ChainEffectCall(&SFXManager::ResumeInstance, kChainBeamEffect, beamEffect);
    ChainEffectCall(&SFXManager::ResumeInstance, kChainImpactEffect, impactEffect);
}

void ChainStrikePowerUp::Cancel()
{
    // Stopped first, so no further strike follows the cancel.
    if (stageTimer)
        stageTimer->Stop();
    if (durationTimer && durationTimer->get_IsRunning())
        durationTimer->Stop();
    // After a finish the instances ended by themselves and may serve another player: only a running strike
    // releases its own.
    if (active)
    {
        if (const Ref<SFXManager> fx = ChainEffects())
        {
            if (beamEffect != -1)
                fx->Stop(kChainBeamEffect, beamEffect, true);
            if (impactEffect != -1)
                fx->Stop(kChainImpactEffect, impactEffect, true);
        }
    }
    // Forgotten even when nothing ran, so a later call cannot reach an instance from this run.
    beamEffect = -1;
    impactEffect = -1;
    // Comes last because it clears `active`, which the release above still needs.
    BasePowerUp::Cancel();
}

} // namespace Game
