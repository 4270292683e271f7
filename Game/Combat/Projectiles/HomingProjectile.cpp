#include "Game/Combat/Projectiles/HomingProjectile.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Projectiles/SplashProjectile.h"
#include "Game/Combat/Towers/BaseTower.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "Tween/Tweener.h"

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector3;

namespace homing_shell_detail {

Ref<SFXManager> HomingEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

} // namespace homing_shell_detail

using namespace homing_shell_detail;

HomingProjectile::HomingProjectile()
{
    path = PathArray::Create(5);
    effectIndex = -1;
}

HomingProjectile::~HomingProjectile() = default;

float HomingProjectile::StepProgress(const PathArray& arc, float progress, float distance)
{
    float length = 0.0f;
    for (int32_t k = 0; k + 1 < arc.GetLength(); ++k)
        length += Vector3::Distance(arc[k], arc[k + 1]);
    return length > 0.0f ? progress + distance / length : 1.0f;
}

Ref<RotatingTile> HomingProjectile::SharedTile(const Ref<BaseTower>& from, const Ref<BaseEnemy>& at)
{
    if (IsNone(from) || IsNone(at))
        return nullptr;
    const Ref<RotatingTile> tile = at->GetCurrentTile();
    return IsSome(tile) && tile.Get() == from->FindTile().Get() ? tile : nullptr;
}

bool HomingProjectile::FlightCutOff(const Ref<BaseTower>& from, const Ref<BaseEnemy>& at,
                                    const Ref<RotatingTile>& remembered)
{
    if (IsNone(from) || IsNone(at))
        return false;
    if (at->GetCurrentTile().Get() == from->FindTile().Get())
        return IsSome(remembered) && remembered->get_Changed();
    if (!RotatingTileManager::get_IsAvailable())
        return false;
    const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
    return IsSome(tiles) && tiles->FirstTilesChanged();
}

void HomingProjectile::ShowShell(VelmoEngine::Component& shell, bool shown)
{
    if (const Ref<VelmoEngine::Renderer> renderer = As<VelmoEngine::Renderer>(shell.get_renderer()))
        renderer->set_enabled(shown);
}

void HomingProjectile::Launch(Ref<BaseTower> fromTower, Ref<BaseEnemy> at, Vector3 start, float flightSpeed)
{
    // Fired again while its impact still played: that impact no longer sends it home.
    ReleaseEffect();
    Projectile::Launch(std::move(fromTower), std::move(at), start, flightSpeed);
    ShowShell(*this, true);
    inFlight = true;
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
    BuildPath();
    progress = StepProgress(*path, progress, speed * VelmoEngine::Time::get_deltaTime());
    const Ref<VelmoEngine::Transform> self = get_transform();
    const Vector3 point = Tween::Tweener::PathPoint(path, progress);
    self->set_position(point);
    if (progress >= 1.0f)
    {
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
    if (SplashProjectile::FacingFor(lastPosition, now, facing))
        self.set_rotation(facing);
    lastPosition = now;
}

void HomingProjectile::HitTarget()
{
    Projectile::HitTarget();
    Vanish();
}

void HomingProjectile::Vanish()
{
    ShowShell(*this, false);
    inFlight = false;
    const Ref<SFXManager> effects = HomingEffects();
    effectIndex = IsSome(effects) ? effects->PlayAt(kImpactEffect, get_transform()->get_position(), false) : -1;
    if (effectIndex == -1)
    {
        // No effect to wait for.
        ReturnToTower();
        return;
    }
    effects->AddFinishedHandler(kImpactEffect, effectIndex,
                                SFXManager::Handler::Bind<&HomingProjectile::ReturnToTower>(
                                    Ref<HomingProjectile>(this)));
}

void HomingProjectile::OnFreezeStarted()
{
    paused = true;
    rememberedTile = SharedTile(tower, target);
}

void HomingProjectile::OnFreezeEnded()
{
    paused = false;
    // Only a shell still on its way can be cut off; one whose impact plays goes home with it.
    if (inFlight && FlightCutOff(tower, target, rememberedTile))
        Vanish();
}

void HomingProjectile::ReleaseEffect()
{
    if (effectIndex == -1)
        return;
    if (const Ref<SFXManager> effects = HomingEffects())
    {
        effects->RemoveFinishedHandler(kImpactEffect, effectIndex,
                                       SFXManager::Handler::Bind<&HomingProjectile::ReturnToTower>(
                                           Ref<HomingProjectile>(this)));
        effects->Stop(kImpactEffect, effectIndex, true);
    }
    effectIndex = -1;
}

void HomingProjectile::ReturnToTower()
{
    ReleaseEffect();
    inFlight = false;
    Projectile::ReturnToTower();
}

} // namespace Game
