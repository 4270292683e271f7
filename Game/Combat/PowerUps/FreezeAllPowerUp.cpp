/*
 * Freezes the living enemies on activation and plays one effect above the lives object; the index
 * of that effect instance ties the methods together. Activate stores it, Pause and Resume pass it
 * on, and the end by countdown or by Cancel stops the instance and sets the index back to -1,
 * which stands for no effect to handle. Except for Cancel, the methods first check active and
 * return when it doesn't fit.
 */
#include "Game/Combat/PowerUps/FreezeAllPowerUp.h"

#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"

#include "ScriptApi/Prelude.h"

#include <vector>

namespace Game {

using managed::Ref;
using VelmoEngine::IsSome;

namespace {

constexpr int32_t kFreezeAllEffect = 5;

Ref<SFXManager> FreezeAllEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

} // namespace

void FreezeAllPowerUp::Activate()
{
    if (active)
        return;
    // The loop walks a copy, so it stays valid even if freezing an enemy changes the manager's
    // list.
    std::vector<Ref<BaseEnemy>> live;
    if (EnemyManager::get_IsAvailable())
        if (const Ref<EnemyManager> enemies = EnemyManager::get_Instance(); enemies && enemies->get_LiveEnemies())
            live.assign(enemies->get_LiveEnemies()->begin(), enemies->get_LiveEnemies()->end());
    for (const Ref<BaseEnemy>& enemy : live)
        if (IsSome(enemy))
            enemy->Freeze(duration, thawTime, true);
    VelmoEngine::Vector3 at;
    if (LivesController::get_IsAvailable())
        if (const Ref<LivesController> lives = LivesController::get_Instance())
            at = lives->get_transform()->get_position();
    // The effect sits 2 units above the lives object, so y 1.5 gives 3.5. Without the effects
    // manager effectIndex keeps its value.
    if (const Ref<SFXManager> fx = FreezeAllEffects())
        effectIndex = fx->PlayAt(kFreezeAllEffect, VelmoEngine::Vector3(at.x, at.y + 2.0f, at.z), true);
    BasePowerUp::Activate();
}

void FreezeAllPowerUp::Pause()
{
    if (!active)
        return;
    BasePowerUp::Pause();
    if (effectIndex != -1)
        if (const Ref<SFXManager> fx = FreezeAllEffects())
            fx->PauseInstance(kFreezeAllEffect, effectIndex);
}

void FreezeAllPowerUp::Resume()
{
    if (!active)
        return;
    BasePowerUp::Resume();
    if (effectIndex != -1)
        if (const Ref<SFXManager> fx = FreezeAllEffects())
            fx->ResumeInstance(kFreezeAllEffect, effectIndex);
}

void FreezeAllPowerUp::OnCountdownFinished()
{
    if (!active)
        return;
    if (effectIndex != -1)
        if (const Ref<SFXManager> fx = FreezeAllEffects())
            fx->Stop(kFreezeAllEffect, effectIndex, false);
    // Left to end by itself: a later Cancel must not release an instance that may serve another player by then.
    effectIndex = -1;
    BasePowerUp::OnCountdownFinished();
}

// Runs whether or not the power-up is active. After a finished countdown the index is already -1,
// so just the base class's part is left.
void FreezeAllPowerUp::Cancel()
{
    if (effectIndex != -1)
    {
        if (const Ref<SFXManager> fx = FreezeAllEffects())
            fx->Stop(kFreezeAllEffect, effectIndex, true);
        effectIndex = -1;
    }
    BasePowerUp::Cancel();
}

} // namespace Game
