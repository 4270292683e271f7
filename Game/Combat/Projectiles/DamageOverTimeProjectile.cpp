/*
 * Flies a shell along an arc rebuilt on each unpaused frame, then sets its target burning and
 * chilled in place of a direct hit. Launch puts the shell in flight, Update passes unpaused frames
 * to Advance, and Advance steps the progress until it reaches 1 and calls HitTarget, which ends in
 * ReturnToTower. A freeze can cut the flight short through the vanish effect, whose finish also
 * leads to ReturnToTower. Advance does nothing unless inFlight is set, and effectIndex is -1 while
 * no vanish effect is held.
 */
#include "Game/Combat/Projectiles/DamageOverTimeProjectile.h"

#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Projectiles/SplashProjectile.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/TowerManager.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;
using VelmoEngine::Vector3;

namespace burning_shell_detail {

Ref<VelmoEngine::Material> BurningMaterial(VelmoEngine::Component& shell)
{
    const Ref<VelmoEngine::Renderer> renderer = As<VelmoEngine::Renderer>(shell.get_renderer());
    return IsSome(renderer) ? renderer->get_material() : nullptr;
}

} // namespace burning_shell_detail

using namespace burning_shell_detail;

DamageOverTimeProjectile::DamageOverTimeProjectile()
{
    path = PathArray::Create(5);
    effectIndex = -1;
}

DamageOverTimeProjectile::~DamageOverTimeProjectile() = default;

bool DamageOverTimeProjectile::TakesTargetShader(int32_t enemyType)
{
    return enemyType == 6 || enemyType == 7 || enemyType == 18 || enemyType == 19 || enemyType == 22;
}

void DamageOverTimeProjectile::Launch(Ref<BaseTower> fromTower, Ref<BaseEnemy> at, Vector3 start, float flightSpeed)
{
    // A vanish effect left from the last flight would call ReturnToTower when it finishes and end
    // this new flight, so it is released before anything is set up.
    homing_flight::ReleaseEffect<kVanishEffect>(*this);
    Projectile::Launch(std::move(fromTower), std::move(at), start, flightSpeed);
    homing_flight::ShowShell(*this, true);
    inFlight = true;
    progress = 0.0f;
}

void DamageOverTimeProjectile::Update()
{
    if (!paused)
        Advance();
}

void DamageOverTimeProjectile::BuildPath()
{
    if (IsNone(tower) || IsNone(target))
        return;
    // Both ends are read afresh and lifted by 0.1, so the arc follows a moving target. With either
    // end missing, the old points stay.
    Vector3 from = tower->get_transform()->get_position();
    from.y += 0.1f;
    Vector3 to = target->get_transform()->get_position();
    to.y += 0.1f;
    static constexpr float kAt[3] = {0.2f, 0.5f, 0.8f};
    static constexpr float kLift[3] = {0.35f, 0.7f, 0.35f};
    static constexpr float kNearer[3] = {0.1f, 0.1f, 0.1f};
    SplashProjectile::FillArc(*path, from, to, kAt, kLift, kNearer);
}

void DamageOverTimeProjectile::Advance()
{
    if (!inFlight)
        return;
    if (IsNone(tower) || IsNone(target))
    {
        ReturnToTower();
        return;
    }
    homing_flight::StepAlongPath(*this);
    if (progress >= kShaderFrom && IsSome(targetShader) && TakesTargetShader(target->enemyType))
    {
        const Ref<VelmoEngine::Material> material = BurningMaterial(*this);
        // Assigned only when it differs, so frames after the half-way point do not set it again.
        if (IsSome(material) && material->get_shader().Get() != targetShader.Get())
            material->set_shader(targetShader);
    }
    if (progress >= 1.0f)
        HitTarget();
}

void DamageOverTimeProjectile::HitTarget()
{
    if (IsSome(tower) && IsSome(target) && TowerManager::get_IsAvailable())
    {
        if (const Ref<TowerManager> towers = TowerManager::get_Instance())
        {
            const int32_t k = tower->get_Kind();
            const int32_t l = tower->get_Level();
            // The damage figure is handed on as a rate per second, and burning and chill share one
            // duration; TakeDamage is not called here.
            const float perSecond = towers->GetDamage(k, target->enemyType, l);
            const float factor = towers->GetStatusFactor(k, l);
            const float duration = towers->GetStatusDuration(k, l);
            target->StartBurning(perSecond, duration);
            target->Chill(factor, duration);
        }
    }
    // Reached even when no status could be applied, so the shell does not hang at the end of its
    // arc.
    ReturnToTower();
}

void DamageOverTimeProjectile::SetPausedEffect(bool pause)
{
    // Set before the effect check, so the flight is held even with no vanish effect to pause.
    paused = pause;
    if (effectIndex == -1)
        return;
    if (const Ref<SFXManager> effects = homing_flight::ShellEffects())
        pause ? effects->PauseInstance(kVanishEffect, effectIndex) : effects->ResumeInstance(kVanishEffect, effectIndex);
}

void DamageOverTimeProjectile::Pause()
{
    SetPausedEffect(true);
}

void DamageOverTimeProjectile::Resume()
{
    SetPausedEffect(false);
}

void DamageOverTimeProjectile::OnFreezeStarted()
{
    homing_flight::StartFreeze(*this);
}

void DamageOverTimeProjectile::OnFreezeEnded()
{
    if (homing_flight::EndFreeze(*this))
        homing_flight::Vanish<kVanishEffect>(*this);
}

void DamageOverTimeProjectile::ReturnToTower()
{
    // Launch does not set a shader, so the normal one is put back here for the next flight.
    if (IsSome(normalShader))
    {
        const Ref<VelmoEngine::Material> material = BurningMaterial(*this);
        if (IsSome(material) && material->get_shader().Get() != normalShader.Get())
            material->set_shader(normalShader);
    }
    homing_flight::ReleaseEffect<kVanishEffect>(*this);
    rememberedTile = nullptr;
    inFlight = false;
    Projectile::ReturnToTower();
}

} // namespace Game
