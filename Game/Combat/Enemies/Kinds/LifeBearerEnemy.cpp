/*
 * Grants a life when the enemy arrives alive, and sends a killed one through the base goal
 * handling after a delay. The killed flag, cleared at spawn and set in Die, picks between the two
 * in OnReachedGoal and PlayGoalEffect. The goal effect's instance id is kept in goalEffect, where
 * -1 means none, so that pausing, stopping and the finished test can reach it.
 */
#include "Game/Combat/Enemies/Kinds/LifeBearerEnemy.h"

#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"

#include "ScriptApi/Prelude.h"

namespace Game {

using managed::Ref;

static Ref<SFXManager> LifeBearerEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

void LifeBearerEnemy::Start()
{
    timer = get_gameObject()->AddComponent<CountdownTimer>();
    goalEffect = -1;
}

void LifeBearerEnemy::Spawn(Ref<Waypoints> route, Ref<managed::String> key, int32_t waveTag)
{
    BaseEnemy::Spawn(std::move(route), std::move(key), waveTag);
    killed = false;
}

void LifeBearerEnemy::Update()
{
    BaseEnemy::Update();
}

void LifeBearerEnemy::OnReachedGoal()
{
    // A killed enemy takes the base path and leaves here, so it brings no life, sound or effect of
    // its own.
    if (killed)
    {
        BaseEnemy::OnReachedGoal();
        return;
    }
    if (LivesController::get_IsAvailable())
        if (const Ref<LivesController> lives = LivesController::get_Instance(); VelmoEngine::IsSome(lives))
            if (const Ref<SFXManager> fx = LifeBearerEffects())
            {
                VelmoEngine::Vector3 at = lives->get_transform()->get_position();
                // The effect starts half a unit above the lives display: a display at y 3.0 gives
                // 3.5.
                at.y += 0.5f;
                goalEffect = fx->Play(kGoalEffect, at, lives->get_transform(), false);
            }
    if (VelmoEngine::IsSome(lifeSound) && SoundManager::get_IsAvailable())
        SoundManager::get_Instance()->PlayOneShotDefault(lifeSound);
    if (GameManager::get_Exists())
        GameManager::get_Instance()->GrantLife();
}

void LifeBearerEnemy::PlayGoalEffect()
{
    // A living arrival has its own effect at the lives display, so the base one is left out.
    if (killed)
        BaseEnemy::PlayGoalEffect();
}

void LifeBearerEnemy::Die(bool animate)
{
    BaseEnemy::Die(animate);
    killed = true;
    // Start may not have run yet when the enemy dies, so a missing timer is made here.
    if (!VelmoEngine::IsSome(timer))
        timer = get_gameObject()->AddComponent<CountdownTimer>();
    timer->StartCountdownForced(kGoalDelay, CountdownTimer::Callback::Bind<&BaseEnemy::ReachGoal>(Ref<BaseEnemy>(this)),
                                true);
}

void LifeBearerEnemy::Deactivate()
{
    BaseEnemy::Deactivate();
    // Parked before its walk into the goal: the pooled enemy must not reach it later.
    if (VelmoEngine::IsSome(timer))
        timer->Stop();
}

void LifeBearerEnemy::PauseTweensAndEffects(bool selfOnly)
{
    // Tested before the base call, so a repeated pause does not pause the goal effect again.
    if (!alive || paused)
        return;
    BaseEnemy::PauseTweensAndEffects(selfOnly);
    if (!selfOnly && goalEffect != -1)
        if (const Ref<SFXManager> fx = LifeBearerEffects())
            fx->PauseInstance(kGoalEffect, goalEffect);
}

void LifeBearerEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    if (!alive || !paused)
        return;
    BaseEnemy::ResumeTweensAndEffects(selfOnly);
    // A pause of the enemy alone left the goal effect running, so a matching resume leaves it too.
    if (!selfOnly && goalEffect != -1)
        if (const Ref<SFXManager> fx = LifeBearerEffects())
            fx->ResumeInstance(kGoalEffect, goalEffect);
}

void LifeBearerEnemy::StopAttachedEffects()
{
    BaseEnemy::StopAttachedEffects();
    if (goalEffect != -1)
        if (const Ref<SFXManager> fx = LifeBearerEffects())
            fx->Stop(kGoalEffect, goalEffect, true);
    // Forgotten even when the manager is gone, since the id is of no more use.
    goalEffect = -1;
}

bool LifeBearerEnemy::AreAttachedEffectsFinished()
{
    const Ref<SFXManager> fx = LifeBearerEffects();
    // An ended effect, or a missing manager, clears the id; otherwise the enemy would wait for it
    // without end.
    if (goalEffect != -1 && (!fx || !fx->IsPlaying(kGoalEffect, goalEffect)))
        goalEffect = -1;
    return BaseEnemy::AreAttachedEffectsFinished() && goalEffect == -1;
}

} // namespace Game
