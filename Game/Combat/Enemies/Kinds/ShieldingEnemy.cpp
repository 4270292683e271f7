/*
 * Runs a timed shield on top of the base enemy. A hit from kShieldSource sets shielded, shows the
 * shield object and starts a countdown whose callback, EndShield, undoes both. While the flag is
 * set, the damage, freeze and chill overrides return before reaching the base class. The pause and
 * resume overrides hold the countdown along with the enemy, so paused time does not use up the
 * shield.
 */
#include "Game/Combat/Enemies/Kinds/ShieldingEnemy.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Prelude.h"

namespace Game {

using managed::Ref;

namespace ShieldingLocal {

Ref<managed::String> ShText(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

} // namespace ShieldingLocal

using namespace ShieldingLocal;

void ShieldingEnemy::Start()
{
    ShieldTimer();
    ShowShield(false);
}

// Adds the component on first use and returns the same one afterwards. The pause, resume and spawn
// code tests shieldTimer directly, so it does not create a timer just to stop it.
const Ref<CountdownTimer>& ShieldingEnemy::ShieldTimer()
{
    // A hit can come before the first Start (spawned and struck in one frame).
    if (!VelmoEngine::IsSome(shieldTimer))
        shieldTimer = get_gameObject()->AddComponent<CountdownTimer>();
    return shieldTimer;
}

void ShieldingEnemy::ShowShield(bool show)
{
    if (VelmoEngine::IsSome(shield))
        shield->SetActive(show);
}

void ShieldingEnemy::Spawn(Ref<Waypoints> route, Ref<managed::String> key, int32_t waveTag)
{
    shielded = false;
    ShowShield(false);
    // A pooled enemy's countdown from an earlier life must not shorten the next shield.
    if (VelmoEngine::IsSome(shieldTimer) && !alive)
        shieldTimer->Stop();
    BaseEnemy::Spawn(std::move(route), std::move(key), waveTag);
}

void ShieldingEnemy::ApplyDamage(float amount, bool ignoreArmour, bool ignoreMultiplier, int32_t source, bool extra)
{
    if (!alive || dead || reachedGoal)
        return;
    // Damage flagged extra is the one kind that gets through a raised shield.
    if (shielded && !extra)
        return;
    // Other sources go to the base damage code. A hit from the shield source never does, so it
    // raises the shield without costing health.
    if (source != kShieldSource)
    {
        BaseEnemy::ApplyDamage(amount, ignoreArmour, ignoreMultiplier, source, extra);
        return;
    }
    shielded = true;
    if (VelmoEngine::IsSome(effectController))
        effectController->Play(ShText(CombatStrings::kShieldClip), true);
    // A running countdown goes on unchanged: a second hit does not lengthen the shield.
    ShieldTimer()->StartCountdown(shieldDuration,
                                  CountdownTimer::Callback::Bind<&ShieldingEnemy::EndShield>(Ref<ShieldingEnemy>(this)));
    ShowShield(true);
    if (VelmoEngine::IsSome(shieldSound) && SoundManager::get_IsAvailable())
        if (const Ref<SoundManager> sound = SoundManager::get_Instance())
            sound->PlayOneShotDefault(shieldSound);
}

void ShieldingEnemy::EndShield()
{
    // With the shield already down, for example after a new Spawn, a callback changes nothing.
    if (!shielded)
        return;
    shielded = false;
    ShowShield(false);
    // The walk clip returns only for a living enemy, so a death clip is not replaced when the
    // countdown ends late.
    if (alive && !dead && VelmoEngine::IsSome(effectController))
        effectController->Play(ShText(CombatStrings::kEnemyClipWalk), true);
}

void ShieldingEnemy::Freeze(float duration, float tweenTime, bool gradual)
{
    if (shielded)
        return;
    BaseEnemy::Freeze(duration, tweenTime, gradual);
}

void ShieldingEnemy::Chill(float factor, float duration)
{
    if (shielded)
        return;
    BaseEnemy::Chill(factor, duration);
}

void ShieldingEnemy::ReachGoal()
{
    // Only the shield object is hidden here; shielded stays set until EndShield or the next Spawn
    // clears it.
    ShowShield(false);
    BaseEnemy::ReachGoal();
}

void ShieldingEnemy::PauseForFreeze()
{
    if (!alive)
        return;
    if (shielded && VelmoEngine::IsSome(shieldTimer))
        shieldTimer->Pause();
    BaseEnemy::PauseForFreeze();
}

void ShieldingEnemy::ResumeAfterFreeze()
{
    if (!alive)
        return;
    if (shielded && VelmoEngine::IsSome(shieldTimer))
        shieldTimer->Resume();
    BaseEnemy::ResumeAfterFreeze();
}

void ShieldingEnemy::PauseTweensAndEffects(bool selfOnly)
{
    if (!alive)
        return;
    // The countdown is paused and later continues, while the animation is stopped here and played
    // again on resume.
    if (shielded)
    {
        if (VelmoEngine::IsSome(shieldTimer))
            shieldTimer->Pause();
        if (VelmoEngine::IsSome(shieldAnimation))
            shieldAnimation->Stop();
    }
    BaseEnemy::PauseTweensAndEffects(selfOnly);
}

void ShieldingEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    if (!alive)
        return;
    if (shielded)
    {
        if (VelmoEngine::IsSome(shieldTimer))
            shieldTimer->Resume();
        if (VelmoEngine::IsSome(shieldAnimation))
            shieldAnimation->Play();
    }
    BaseEnemy::ResumeTweensAndEffects(selfOnly);
}

void ShieldingEnemy::EndFreezeStayPaused()
{
    // Puts the shield clip back only while the shield is up, and not on a turning tile or after
    // death.
    if (!VelmoEngine::IsSome(effectController) || dead || IsOnTurningTile() || !shielded)
        return;
    effectController->Play(ShText(CombatStrings::kShieldClip), true);
}

} // namespace Game
