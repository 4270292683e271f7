/*
 * Moves a lobbed shell along a five-point arc and deals its area damage at the far end. Launch
 * fills the path and hands it to the tween with two callbacks: FaceMotion turns the shell at each
 * step, and HitTarget splashes at the finish. effectIndex ties the shell to its last impact
 * effect, so pausing, freezing and returning can reach the tween and the effect together. Launch
 * has to come first, as it sets the effect's parent and the position the first turn is measured
 * from.
 */
#include "Game/Combat/Projectiles/SplashProjectile.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector3;

namespace splash_shell_detail {

constexpr int32_t kSplashEffect = 20;
// The one kind the splash leaves alone.
constexpr int32_t kSplashImmuneType = 23;

// Asks for availability before the instance; the result can be null, so callers test it each time.
Ref<SFXManager> SplashEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

Ref<TowerManager> SplashTowers()
{
    return TowerManager::get_IsAvailable() ? TowerManager::get_Instance() : nullptr;
}

Ref<managed::String> SplashText(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

} // namespace splash_shell_detail

using namespace splash_shell_detail;

SplashProjectile::SplashProjectile()
{
    // Five slots, exactly what FillArc writes: both ends and three inner points.
    path = PathArray::Create(5);
    inSplash = managed::New<EnemyList>();
    effectIndex = -1;
}

SplashProjectile::~SplashProjectile() = default;

// With Launch's tables, from (0, 0, 0) to (4, 0, 0) gives (0, 0, 0), (1, 0.7, -0.1), (2, 0.8,
// -0.2), (3, 0.7, -0.1) and (4, 0, 0).
void SplashProjectile::FillArc(PathArray& arc, Vector3 from, Vector3 to, const float (&at)[3], const float (&lift)[3],
                               const float (&nearer)[3])
{
    arc[0] = from;
    for (int32_t k = 0; k < 3; ++k)
    {
        Vector3 point = Vector3::Lerp(from, to, at[k]);
        point.y += lift[k];
        point.z -= nearer[k];
        arc[k + 1] = point;
    }
    arc[4] = to;
}

bool SplashProjectile::FacingFor(Vector3 last, Vector3 now, Quaternion& facing)
{
    const Vector3 delta = Vector3::op_Subtraction(now, last);
    // A zero delta has no direction to measure; facing stays untouched, so it may be used only
    // when the result is true.
    if (delta.x == 0.0f && delta.y == 0.0f && delta.z == 0.0f)
        return false;
    // Measured from straight up, turned the way the shell moves sideways.
    float angle = Vector3::Angle(delta, Vector3(0.0f, 1.0f, 0.0f));
    // The angle has no sign of its own, so x supplies it: a move by (1, 1, 0) gives 45, one by
    // (-1, 1, 0) gives -45. Straight down becomes -180, the same turn as 180.
    if (!(last.x < now.x))
        angle = -angle;
    facing = Quaternion::Euler(kTilt, 180.0f, angle);
    return true;
}

void SplashProjectile::Launch(Ref<BaseTower> fromTower, Ref<BaseEnemy> at, Vector3 start, float flightSpeed)
{
    // Fired again mid-flight: the old flight ends here.
    if (IsSome(get_gameObject()))
        Tween::Tweener::Stop(get_gameObject());
    Projectile::Launch(std::move(fromTower), std::move(at), start, flightSpeed);
    // HitTarget hid the renderer at the last impact.
    if (const Ref<VelmoEngine::Renderer> shown = As<VelmoEngine::Renderer>(get_renderer()))
        shown->set_enabled(true);
    if (IsNone(tower) || IsNone(target))
    {
        ReturnToTower();
        return;
    }
    // Kept from the launch because the target may be gone when the shell lands.
    effectParent = target->get_transform()->get_parent();
    const Vector3 from = tower->get_transform()->get_position();
    static constexpr float kAt[3] = {0.25f, 0.5f, 0.75f};
    static constexpr float kLift[3] = {0.7f, 0.8f, 0.7f};
    static constexpr float kNearer[3] = {0.1f, 0.2f, 0.1f};
    // The end point is the target's position now; a target that walks on is not followed.
    FillArc(*path, from, target->get_transform()->get_position(), kAt, kLift, kNearer);
    // Makes the first FaceMotion measure from this arc's start, not from the end of the previous
    // flight.
    lastPosition = from;

    using namespace Tween::Params;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Set(table, kWaypoints, path);
    Tween::Table::Write(table, kPace, speed);
    Tween::Table::Write(table, kEasing, Tween::Tweener::EaseType::Linear);
    // The arc starts at the tower, where the shell stands: no extra point from its present place.
    Tween::Table::Write(table, kFromCurrent, false);
    Tween::Table::Set(table, kOnFinish, SplashText(CombatStrings::kShellHitTarget));
    Tween::Table::Set(table, kOnFinishHost, Ref<managed::Object>(get_gameObject()));
    Tween::Table::Set(table, kOnStep, SplashText(CombatStrings::kShellFaceMotion));
    Tween::Table::Set(table, kOnStepHost, Ref<managed::Object>(get_gameObject()));
    Tween::Tweener::MoveTo(get_gameObject(), table);
}

void SplashProjectile::Advance() {}

// Replaces the base check for a dead target or an unbuilt tower, so the shell flies on to the
// launch-time spot even when its target dies.
void SplashProjectile::Update()
{
    if (!paused)
        Advance();
}

void SplashProjectile::FaceMotion()
{
    const Ref<VelmoEngine::Transform> self = get_transform();
    const Vector3 now = self->get_position();
    Quaternion facing;
    if (FacingFor(lastPosition, now, facing))
        self->set_rotation(facing);
    lastPosition = now;
}

// Does not read the target, only who stands near the impact. Without a tower or tower manager
// there is no damage or effect, but the shell still parks. The base ReturnToTower is called by its
// qualified name, since this class's own would stop the new effect.
void SplashProjectile::HitTarget()
{
    const Vector3 here = get_transform()->get_position();
    const Ref<TowerManager> towers = SplashTowers();
    if (IsSome(tower) && IsSome(towers))
    {
        const int32_t kind = tower->get_Kind();
        const int32_t level = tower->get_Level();
        const float r = towers->GetWeaponValueA(kind, level);
        if (const Ref<SFXManager> effects = SplashEffects())
            effectIndex = effects->Play(kSplashEffect, here, effectParent, false);
        const Ref<EnemyManager> enemies = EnemyManager::get_IsAvailable() ? EnemyManager::get_Instance() : nullptr;
        // Cleared first so that a skipped query leaves nothing to loop over; the clear after the
        // loop drops the enemy references until the next splash.
        inSplash->Clear();
        // No radius, no splash: nothing is closer than 0, and no fraction divides by it.
        if (IsSome(enemies) && r > 0.0f)
            enemies->GetEnemiesInRangeInto(inSplash, nullptr, here, r);
        for (int32_t i = 0; i < inSplash->GetCount(); ++i)
        {
            const Ref<BaseEnemy> e = (*inSplash)[i];
            if (IsNone(e) || e->enemyType == kSplashImmuneType)
                continue;
            const float damage = towers->GetDamage(kind, e->enemyType, level);
            // r is above 0 here, since otherwise the list is empty. With r = 2 an enemy 1 away has
            // share 0.5, and a curve value of 0.6 there leaves 60 percent of the damage.
            const float share = Vector3::Distance(here, e->get_transform()->get_position()) / r;
            const float f = falloff ? falloff->Evaluate(share) : 1.0f;
            e->TakeDamage(damage * f, kind);
        }
        inSplash->Clear();
    }
    if (IsSome(impactClip) && SoundManager::get_IsAvailable())
        if (const Ref<SoundManager> sounds = SoundManager::get_Instance())
            sounds->PlayOneShotDefault(impactClip);
    if (const Ref<VelmoEngine::Renderer> shown = As<VelmoEngine::Renderer>(get_renderer()))
        shown->set_enabled(false);
    // The splash effect plays on by itself; its index stays for the next pause or return.
    Projectile::ReturnToTower();
}

void SplashProjectile::SetPausedTweenAndEffect(bool pause)
{
    paused = pause;
    if (pause)
        Tween::Tweener::Pause(get_gameObject());
    else
        Tween::Tweener::Resume(get_gameObject());
    // -1 means no effect is held, so there is only the tween to handle.
    if (effectIndex == -1)
        return;
    if (const Ref<SFXManager> effects = SplashEffects())
        pause ? effects->PauseInstance(kSplashEffect, effectIndex) : effects->ResumeInstance(kSplashEffect, effectIndex);
}

void SplashProjectile::Pause()
{
    SetPausedTweenAndEffect(true);
}

void SplashProjectile::Resume()
{
    SetPausedTweenAndEffect(false);
}

void SplashProjectile::OnFreezeStarted()
{
    SetPausedTweenAndEffect(true);
}

void SplashProjectile::OnFreezeEnded()
{
    SetPausedTweenAndEffect(false);
}

void SplashProjectile::ReturnToTower()
{
    // Stopped first, so the tween no longer moves the shell once it is parked.
    Tween::Tweener::Stop(get_gameObject());
    if (effectIndex != -1)
    {
        if (const Ref<SFXManager> effects = SplashEffects())
        {
            effects->RemoveFinishedHandler(kSplashEffect, effectIndex,
                                           SFXManager::Handler::Bind<&SplashProjectile::ReturnToTower>(
                                               Ref<SplashProjectile>(this)));
            effects->Stop(kSplashEffect, effectIndex, true);
        }
        // Forgotten even when the manager is gone, so a later pause cannot touch an instance the
        // shell has given up.
        effectIndex = -1;
    }
    Projectile::ReturnToTower();
}

} // namespace Game
