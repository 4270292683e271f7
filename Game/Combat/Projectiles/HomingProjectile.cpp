/*
 * Steers a shell along an arc that starts at its tower and ends at the target's current aim point,
 * then deals the base damage and plays an impact. Update drives Advance, which moves the shell and
 * calls HitTarget once progress reaches 1. From there inFlight is false, so Advance idles while
 * the impact plays, and the effect's finish calls ReturnToTower. Launch and ReturnToTower both
 * release a held effect, so its call back cannot reach a later flight.
 */
#include "Game/Combat/Projectiles/HomingProjectile.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Projectiles/SplashProjectile.h"
#include "Game/Combat/Towers/BaseTower.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Prelude.h"

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector3;

HomingProjectile::HomingProjectile()
{
    path = PathArray::Create(5);
    effectIndex = -1;
}

HomingProjectile::~HomingProjectile() = default;

void HomingProjectile::Launch(Ref<BaseTower> fromTower, Ref<BaseEnemy> at, Vector3 start, float flightSpeed)
{
    // Fired again while its impact still played: that impact no longer sends it home.
    homing_flight::ReleaseEffect<kImpactEffect>(*this);
    Projectile::Launch(std::move(fromTower), std::move(at), start, flightSpeed);
    homing_flight::ShowShell(*this, true);
    inFlight = true;
    // The shell keeps this pose until progress reaches kFacingFrom, when it starts to turn with
    // its motion.
    get_transform()->set_rotation(Quaternion::Euler(SplashProjectile::kTilt, 180.0f, 0.0f));
    progress = 0.0f;
}

void HomingProjectile::Update()
{
    if (!paused)
        Advance();
}

void HomingProjectile::BuildPath()
{
    if (IsNone(tower) || IsNone(target))
        return;
    Vector3 from = tower->get_transform()->get_position();
    from.y += 0.25f;
    static constexpr float kAt[3] = {0.25f, 0.5f, 0.75f};
    static constexpr float kLift[3] = {0.5f, 1.0f, 0.5f};
    static constexpr float kNearer[3] = {0.1f, 0.1f, 0.1f};
    SplashProjectile::FillArc(*path, from, target->GetTargetPosition(), kAt, kLift, kNearer);
}

void HomingProjectile::Advance()
{
    if (!inFlight)
        return;
    if (IsNone(tower) || IsNone(target))
    {
        // Nothing left to home on.
        ReturnToTower();
        return;
    }
    const Vector3 point = homing_flight::StepAlongPath(*this);
    const Ref<VelmoEngine::Transform> self = get_transform();
    if (progress >= 1.0f)
    {
        // Progress can step past 1, so the shell is put on the aim point itself; the impact plays
        // at the shell's position.
        self->set_position(target->GetTargetPosition());
        HitTarget();
    }
    else if (progress >= kFacingFrom)
    {
        FaceFrom(*self, point);
    }
}

void HomingProjectile::FaceMotion()
{
    const Ref<VelmoEngine::Transform> self = get_transform();
    FaceFrom(*self, self->get_position());
}

void HomingProjectile::FaceFrom(VelmoEngine::Transform& self, Vector3 now)
{
    Quaternion facing;
    // When no facing results, the old rotation stays, but the position is still recorded for the
    // next step.
    if (SplashProjectile::FacingFor(lastPosition, now, facing))
        self.set_rotation(facing);
    lastPosition = now;
}

void HomingProjectile::HitTarget()
{
    Projectile::HitTarget();
    // Without an effect to play this goes home at once, which clears target, so nothing here may
    // use target afterwards.
    homing_flight::Vanish<kImpactEffect>(*this);
}

void HomingProjectile::OnFreezeStarted()
{
    homing_flight::StartFreeze(*this);
}

void HomingProjectile::OnFreezeEnded()
{
    // False while an impact plays, as inFlight is already cleared; that impact then runs to its
    // own end.
    if (homing_flight::EndFreeze(*this))
        homing_flight::Vanish<kImpactEffect>(*this);
}

void HomingProjectile::ReturnToTower()
{
    homing_flight::ReleaseEffect<kImpactEffect>(*this);
    inFlight = false;
    Projectile::ReturnToTower();
}

} // namespace Game
