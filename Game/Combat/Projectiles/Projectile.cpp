/*
 * Carries a straight shot from launch to hit and back to its tower. Launch fixes the direction and
 * flight time from the target's aim point at that moment, and Advance counts the time down without
 * steering. A flight that runs out parks the object under its tower, while ReturnToTower also
 * hands it back through ReturnProjectile. Subclasses replace single steps and call the base ones
 * for the shared work, so Launch must have set tower, target and speed before the others run.
 */
#include "Game/Combat/Projectiles/Projectile.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/TowerManager.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Prelude.h"

namespace Game {

using namespace VelmoEngine::prelude;
using VelmoEngine::Vector3;

// Looked up at the moment of the hit, so the tower's level then counts, not its level at launch.
// Anything missing gives 0.
float Projectile::HitDamage(const managed::Ref<BaseTower>& from, const managed::Ref<BaseEnemy>& enemy)
{
    if (IsNone(from) || IsNone(enemy) || !TowerManager::get_IsAvailable())
        return 0.0f;
    const managed::Ref<TowerManager> towers = TowerManager::get_Instance();
    return IsSome(towers) ? towers->GetDamage(from->get_Kind(), enemy->enemyType, from->get_Level()) : 0.0f;
}

Projectile::Projectile() = default;
Projectile::~Projectile() = default;

void Projectile::Launch(managed::Ref<BaseTower> fromTower, managed::Ref<BaseEnemy> at, Vector3 start,
                        float flightSpeed)
{
    tower = std::move(fromTower);
    target = std::move(at);
    speed = flightSpeed;
    paused = false;
    const managed::Ref<VelmoEngine::Transform> self = get_transform();
    // Detached before scale and position are set, so neither is relative to the tower.
    self->set_parent(nullptr);
    self->set_localScale(Vector3(scale, scale, scale));
    self->set_position(start);
    // Without a target the aim is the start, so the distance and timeLeft are 0 and the first
    // Advance ends the flight. A target 6 units away at speed 3 gives 2 seconds.
    const Vector3 aim = IsSome(target) ? target->GetTargetPosition() : start;
    direction = Vector3::Normalize(Vector3::op_Subtraction(aim, start));
    // A speed of 0 or less is bad tower data: the flight ends at once instead of never.
    timeLeft = speed > 0.0f ? Vector3::Distance(start, aim) / speed : 0.0f;
}

void Projectile::HitTarget()
{
    if (IsNone(tower) || IsNone(target))
        return;
    target->TakeDamage(HitDamage(tower, target), tower->get_Kind());
}

void Projectile::Advance()
{
    const float frameTime = VelmoEngine::Time::get_deltaTime();
    const managed::Ref<VelmoEngine::Transform> self = get_transform();
    self->set_position(Vector3::op_Addition(self->get_position(),
                                            Vector3::op_Multiply(direction, frameTime * speed)));
    timeLeft -= frameTime;
    if (timeLeft > 0.0f)
        return;
    // The target may have moved since launch, so the hit counts only if it is still within
    // kHitDistance; otherwise the shot ends without damage.
    if (IsSome(target) && Vector3::Distance(self->get_position(), target->GetTargetPosition()) <= kHitDistance)
        HitTarget();
    // Parked, still on the tower's in-flight list until it is fired again.
    if (IsSome(tower))
        self->set_parent(tower->get_transform());
    get_gameObject()->SetActive(false);
}

void Projectile::ReturnToTower()
{
    target = nullptr;
    if (IsSome(tower))
    {
        const managed::Ref<VelmoEngine::Transform> self = get_transform();
        // Parented first, so the zero local position below puts the shot on the tower.
        self->set_parent(tower->get_transform());
        self->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
        tower->ReturnProjectile(managed::Ref<VelmoEngine::MonoBehaviour>(this));
    }
    get_gameObject()->SetActive(false);
}

void Projectile::OnFreezeEnded()
{
    paused = false;
}

void Projectile::OnFreezeStarted()
{
    paused = true;
}

void Projectile::Resume()
{
    paused = false;
}

void Projectile::Pause()
{
    paused = true;
}

void Projectile::Update()
{
    // Both checks come before the pause test, so even a paused shot goes home when its target dies
    // or its tower is no longer built.
    if (IsSome(target) && !target->get_IsAlive())
    {
        ReturnToTower();
        return;
    }
    if (IsSome(tower) && !tower->get_IsBuilt())
    {
        ReturnToTower();
        return;
    }
    if (!paused)
        Advance();
}

const managed::Ref<BaseTower>& Projectile::get_Tower() const
{
    return tower;
}

const managed::Ref<BaseEnemy>& Projectile::get_Target() const
{
    return target;
}

} // namespace Game
