/*
 * Drives two kinds of burrowing with one countdown, stepTimer, and one flag, burrowed. The timed
 * cycle goes from StartStep through StartRelocation and FinishRelocation to EndBurrow, which
 * starts the next step. The other begins in Update when health falls to a threshold: Burrow stops
 * the countdown, plays a clip and also ends in EndBurrow. The freeze, pause and stop overrides act
 * on the same countdown, and the two effect slots hold -1 when empty.
 */
#include "Game/Combat/Enemies/Kinds/BurrowerEnemy.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Core/Object.h"
#include "Tween/Tweener.h"

namespace Game {

using managed::Ref;

namespace BurrowerLocal {

Ref<SFXManager> BwEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

void BwSound(const Ref<VelmoEngine::AudioClip>& clip)
{
    if (VelmoEngine::IsSome(clip) && SoundManager::get_IsAvailable())
        if (const Ref<SoundManager> sound = SoundManager::get_Instance())
            sound->PlayOneShotDefault(clip);
}

Ref<managed::String> BwText(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

} // namespace BurrowerLocal

using namespace BurrowerLocal;

// ---- Engine messages ----

void BurrowerEnemy::Awake()
{
    BaseEnemy::Awake();
    const Ref<BaseEnemyMovement> found = movement;
    relocatingMovement = VelmoEngine::IsSome(body) ? body->GetComponent<RelocatingMovement>() : nullptr;
    // Only a movement other than the relocating one is destroyed; a body that already carries a
    // RelocatingMovement keeps it.
    if (VelmoEngine::IsSome(found) && Ref<BaseEnemyMovement>(relocatingMovement) != found)
        VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(found));
    if (!VelmoEngine::IsSome(relocatingMovement) && VelmoEngine::IsSome(body))
        relocatingMovement = body->AddComponent<RelocatingMovement>();
    // Both fields now name one component: movement serves the base class, relocatingMovement gives
    // access to Relocate.
    movement = relocatingMovement;
    if (movement)
    {
        movement->SetHasVerticalClips(hasVerticalClips);
        movement->enemy = Ref<BaseEnemy>(this);
    }
    TakeTransforms();
    stepTimer = get_gameObject()->AddComponent<CountdownTimer>();
}

void BurrowerEnemy::Update()
{
    BaseEnemy::Update();
    // burrowed is also set during a relocation, so a threshold reached then waits until EndBurrow
    // clears the flag.
    if (!alive || dead || freezeHeld || frozen || burrowed || !burrowThresholds ||
        thresholdIndex >= burrowThresholds->GetCount())
        return;
    // One threshold a frame, each once.
    if (static_cast<float>((*burrowThresholds)[thresholdIndex]) >= health)
    {
        Burrow();
        thresholdIndex += 1;
    }
}

// ---- Spawn and routes ----

void BurrowerEnemy::Spawn(Ref<Waypoints> route, Ref<managed::String> key, int32_t waveTag)
{
    if (alive)
        return;
    BaseEnemy::Spawn(std::move(route), std::move(key), waveTag);
    const Ref<EnemyManager> enemies = EnemyManager::get_IsAvailable() ? EnemyManager::get_Instance() : nullptr;
    timedSteps = enemies ? enemies->GetTimedSteps(enemyType) : nullptr;
    // Progress through both lists is kept in stepIndex and thresholdIndex; this class removes no
    // entries from them.
    burrowThresholds = enemies ? enemies->get_SharedIntegers() : nullptr;
    stepIndex = 0;
    thresholdIndex = 0;
    savedElapsed = 0.0f;
    burrowed = false;
    // With no first step no countdown starts, so the enemy never relocates.
    if (timedSteps && timedSteps->GetCount() > 0 && (*timedSteps)[0])
        StartStep((*timedSteps)[0]->delay);
    ShowBars(true);
}

void BurrowerEnemy::SetRoute(Ref<Waypoints> route, Ref<PathMarker> from)
{
    BaseEnemy::SetRoute(std::move(route), std::move(from));
    // It does not turn with the tiles.
    get_transform()->set_parent(nullptr);
}

// ---- Burrowing and relocation ----

void BurrowerEnemy::StartStep(float seconds)
{
    if (VelmoEngine::IsSome(stepTimer))
        stepTimer->StartCountdownForced(
            seconds, CountdownTimer::Callback::Bind<&BurrowerEnemy::StartRelocation>(Ref<BurrowerEnemy>(this)), true);
}

void BurrowerEnemy::ShowBars(bool show)
{
    if (VelmoEngine::IsSome(healthBar))
        healthBar->SetActive(show);
    if (VelmoEngine::IsSome(healthBarBack))
        healthBarBack->SetActive(show);
}

void BurrowerEnemy::Burrow()
{
    burrowed = true;
    ShowBars(false);
    // The time must be read before Stop, and counts only if the countdown was running. With a step
    // delay of 8 seconds and 3 on the countdown, EndBurrow starts a new one of 5.
    savedElapsed = VelmoEngine::IsSome(stepTimer) && stepTimer->get_IsRunning() ? stepTimer->get_ElapsedTime() : 0.0f;
    if (VelmoEngine::IsSome(stepTimer))
        stepTimer->Stop();
    BwSound(burrowSound);
    stopped = true;
    const Ref<managed::String> clip = BwText(CombatStrings::kBurrowClip);
    if (!VelmoEngine::IsSome(effectController) || !effectController->HasClip(clip))
    {
        // Without the clip nothing would end the burrow.
        EndBurrow();
        return;
    }
    effectController->Play(clip, true);
    effectController->AddClipFinishedHandler(
        EffectController::Handler::Bind<&BurrowerEnemy::EndBurrow>(Ref<BurrowerEnemy>(this)));
}

void BurrowerEnemy::EndBurrow()
{
    if (VelmoEngine::IsSome(effectController))
    {
        // Removed before the walk clip plays, so that clip's end cannot call EndBurrow again. A
        // relocation also ends here, without having added the handler.
        effectController->RemoveClipFinishedHandler(
            EffectController::Handler::Bind<&BurrowerEnemy::EndBurrow>(Ref<BurrowerEnemy>(this)));
        effectController->Play(BwText(CombatStrings::kEnemyClipWalk), true);
    }
    burrowed = false;
    // After a relocation savedElapsed is 0 and stepIndex already names the new step, so its full
    // delay runs. The lower bound keeps a countdown from starting with a negative time.
    if (timedSteps && stepIndex >= 0 && stepIndex < timedSteps->GetCount() && (*timedSteps)[stepIndex])
        StartStep(std::max(0.0f, (*timedSteps)[stepIndex]->delay - savedElapsed));
    ShowBars(true);
    stopped = false;
}

void BurrowerEnemy::StartRelocation()
{
    // This step's countdown has run out, so nothing may be taken off the delay of the next one.
    savedElapsed = 0.0f;
    burrowed = true;
    if (VelmoEngine::IsSome(spriteRenderer))
        Tween::Tweener::FadeTo(spriteRenderer->get_gameObject(), 0.0f, kFadeTime);
    const Ref<VelmoEngine::Transform> self = get_transform();
    if (const Ref<SFXManager> fx = BwEffects())
    {
        // Played under the enemy's parent, not the enemy itself, so the effect does not follow
        // when the enemy is relocated.
        leaveFx = fx->Play(kBurrowEffect, self->get_position(), self->get_parent(), false);
        WatchSlot(kBurrowEffect, leaveFx);
    }
    // This wait separates vanishing from surfacing; without a manager it is 0.
    const float delay = EnemyManager::get_IsAvailable() ? EnemyManager::get_Instance()->get_StepDelay() : 0.0f;
    if (VelmoEngine::IsSome(stepTimer))
        stepTimer->StartCountdownForced(
            delay, CountdownTimer::Callback::Bind<&BurrowerEnemy::FinishRelocation>(Ref<BurrowerEnemy>(this)), true);
    // Advanced before FinishRelocation runs, so Relocate and the countdown in EndBurrow both use
    // the new step. The index wraps: with 3 steps, 2 is followed by 0.
    stepIndex += 1;
    if (!timedSteps || stepIndex >= timedSteps->GetCount())
        stepIndex = 0;
    BwSound(vanishSound);
}

void BurrowerEnemy::FinishRelocation()
{
    // Relocate comes before the fade-in and before the position is read for the arrival effect,
    // which should mark the new place.
    if (VelmoEngine::IsSome(relocatingMovement))
        relocatingMovement->Relocate(timedSteps, stepIndex, extraDistance);
    if (VelmoEngine::IsSome(spriteRenderer))
        Tween::Tweener::FadeTo(spriteRenderer->get_gameObject(), 1.0f, kFadeTime);
    BwSound(surfaceSound);
    const Ref<VelmoEngine::Transform> self = get_transform();
    if (const Ref<SFXManager> fx = BwEffects())
    {
        arriveFx = fx->Play(kBurrowEffect, self->get_position(), self->get_parent(), false);
        WatchSlot(kBurrowEffect, arriveFx);
    }
    // burrowed stays set for the 0.4 seconds of the fade-in; EndBurrow then clears it and starts
    // the next step.
    if (VelmoEngine::IsSome(stepTimer))
        stepTimer->StartCountdownForced(
            kFadeTime, CountdownTimer::Callback::Bind<&BurrowerEnemy::EndBurrow>(Ref<BurrowerEnemy>(this)), true);
    // Used up by this relocation, so the next one does not receive it again.
    extraDistance = 0.0f;
}

// ---- Freeze ----

void BurrowerEnemy::Freeze(float duration, float tweenTime, bool gradual)
{
    // A freeze during a burrow or relocation is dropped, not kept for later. It would otherwise
    // pause the countdown that a relocation needs to finish.
    if (burrowed || !alive || dead)
        return;
    if (VelmoEngine::IsSome(stepTimer))
        stepTimer->Pause();
    BaseEnemy::Freeze(duration, tweenTime, gradual);
}

void BurrowerEnemy::EndFreeze()
{
    BaseEnemy::EndFreeze();
    // If the enemy is still paused, the countdown stays held and is left to
    // ResumeTweensAndEffects.
    if (VelmoEngine::IsSome(stepTimer) && !paused)
        stepTimer->Resume();
}

// ---- Pause, effects and timers ----

void BurrowerEnemy::PauseTweensAndEffects(bool selfOnly)
{
    if (!alive || paused)
        return;
    BaseEnemy::PauseTweensAndEffects(selfOnly);
    if (VelmoEngine::IsSome(stepTimer))
        stepTimer->Pause();
    if (selfOnly)
        return;
    if (const Ref<SFXManager> fx = BwEffects())
    {
        // Both slots are checked, since the leaving effect may still be playing when the arriving
        // one starts.
        if (arriveFx != -1)
            fx->PauseInstance(kBurrowEffect, arriveFx);
        if (leaveFx != -1)
            fx->PauseInstance(kBurrowEffect, leaveFx);
    }
}

void BurrowerEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    if (!alive || !paused)
        return;
    BaseEnemy::ResumeTweensAndEffects(selfOnly);
    // A freeze of its own keeps the step countdown held until it ends.
    if (VelmoEngine::IsSome(stepTimer) && !frozen && !freezing)
        stepTimer->Resume();
    if (selfOnly)
        return;
    if (const Ref<SFXManager> fx = BwEffects())
    {
        if (arriveFx != -1)
            fx->ResumeInstance(kBurrowEffect, arriveFx);
        if (leaveFx != -1)
            fx->ResumeInstance(kBurrowEffect, leaveFx);
    }
}

void BurrowerEnemy::StopAttachedEffects()
{
    BaseEnemy::StopAttachedEffects();
    const Ref<SFXManager> fx = BwEffects();
    // The loop goes over addresses so that it resets the fields themselves, even when no manager
    // is there to stop the effects.
    for (int32_t* slot : {&arriveFx, &leaveFx})
    {
        if (*slot != -1 && fx)
            fx->Stop(kBurrowEffect, *slot, true);
        *slot = -1;
    }
}

void BurrowerEnemy::StopTimers()
{
    BaseEnemy::StopTimers();
    // Cancels whichever call was due next: StartRelocation, FinishRelocation or EndBurrow.
    if (VelmoEngine::IsSome(stepTimer))
        stepTimer->Stop();
}

bool BurrowerEnemy::AreAttachedEffectsFinished()
{
    const Ref<SFXManager> fx = BwEffects();
    // Slots of ended effects are freed before the test. A missing manager counts as ended, or the
    // result could stay false.
    for (int32_t* slot : {&arriveFx, &leaveFx})
        if (*slot != -1 && (!fx || !fx->IsPlaying(kBurrowEffect, *slot)))
            *slot = -1;
    return BaseEnemy::AreAttachedEffectsFinished() && arriveFx == -1 && leaveFx == -1;
}

} // namespace Game
