/*
 * Sends a shell along an arc to the spot where a walking enemy is expected to be, then hurts the
 * enemies around that spot for a while. Launch ends any earlier shot, predicts the landing point
 * and starts a tween whose finish calls OnLanded. Landing starts the effect and the countdown, and
 * from then on Update deals damage each frame unless paused. When the countdown ends, OnAreaTimeUp
 * stops the effect, whose finished handler sends the shell home; without an effect it does so
 * directly. ReleaseArea is the common reset of landed, effectIndex and timer, used before a new
 * shot and on the way home.
 */
#include "Game/Combat/Projectiles/AreaEffectProjectile.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Projectiles/SplashProjectile.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/CountdownTimer.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include <limits>

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;
using VelmoEngine::Vector3;

namespace area_shell_detail {

constexpr int32_t kAreaEffect = 19;

// Checks availability before asking for the instance and gives null otherwise, so callers need a
// single test.
Ref<SFXManager> AreaEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

Ref<TowerManager> AreaTowers()
{
    return TowerManager::get_IsAvailable() ? TowerManager::get_Instance() : nullptr;
}

// The large and the tile-bound kinds: the ground does not burn them.
bool AreaSpares(int32_t enemyType)
{
    return enemyType == 6 || enemyType == 7 || enemyType == 18 || enemyType == 19;
}

} // namespace area_shell_detail

using namespace area_shell_detail;

AreaEffectProjectile::AreaEffectProjectile()
{
    // Five points: the start, three along the arc and the landing point at index 4, which Launch
    // reads back for its ray.
    path = PathArray::Create(5);
    inArea = managed::New<EnemyList>();
    effectIndex = -1;
}

AreaEffectProjectile::~AreaEffectProjectile() = default;

void AreaEffectProjectile::Awake()
{
    // An existing timer is reused and one is added only if there is none, so OnLanded can call
    // this again as a fallback.
    timer = GetComponent<CountdownTimer>();
    if (IsNone(timer))
        timer = get_gameObject()->AddComponent<CountdownTimer>();
}

void AreaEffectProjectile::Launch(Ref<BaseTower> fromTower, Ref<BaseEnemy> at, Vector3 start, float flightSpeed)
{
    // Fired again before it came home: the earlier flight or area ends here.
    Tween::Tweener::Stop(get_gameObject());
    ReleaseArea();
    // Both references are moved away here, so everything below reads the tower and target members
    // instead of the parameters.
    Projectile::Launch(std::move(fromTower), std::move(at), start, flightSpeed);
    if (IsNone(tower) || IsNone(target))
    {
        ReturnToTower();
        return;
    }
    // A fallback parent for the effect, replaced below when the ray finds the ground.
    effectParent = target->get_transform()->get_parent();
    const Ref<TowerManager> towers = AreaTowers();
    // Fixed at launch, so a level change during the flight does not alter the radius, while the
    // duration is looked up on landing. Without the manager the radius is 0.
    radius = IsSome(towers) ? towers->GetWeaponValueA(tower->get_Kind(), tower->get_Level()) : 0.0f;
    landed = false;
    // OnLanded hides the shell by switching its renderer off, so a reused shell has to be made
    // visible again.
    if (const Ref<VelmoEngine::Renderer> shown = As<VelmoEngine::Renderer>(get_renderer()))
        shown->set_enabled(true);
    const Ref<VelmoEngine::Transform> self = get_transform();
    self->set_localScale(Vector3(10.0f, 10.0f, 10.0f));
    // Must come before the ray, which starts from the last point of the new path.
    BuildPath();

    Vector3 origin = (*path)[4];
    // The ray starts 0.5 in front of the landing point and runs along positive z through it: a
    // landing point at z 0.001 gives a start at -0.499.
    origin.z -= 0.5f;
    const Ref<managed::Array<VelmoEngine::RaycastHit>> hits = VelmoEngine::Physics::RaycastAll(
        origin, Vector3(0.0f, 0.0f, 1.0f), std::numeric_limits<float>::infinity(), kGroundMask);
    if (hits && hits->GetLength() > 0)
    {
        const Ref<VelmoEngine::Transform> ground = (*hits)[0].get_transform();
        // As a child of the ground the shell moves with it, and so does the centre of the area,
        // which is read from the shell's position each frame.
        self->set_parent(ground);
        effectParent = ground;
    }
    else
    {
        // Only logged: the shell still flies, and the effect keeps the target's parent.
        VelmoEngine::Debug::LogError(managed::String::FromUtf8(CombatStrings::kShellNoGround));
    }

    using namespace Tween::Params;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Set(table, kWaypoints, path);
    Tween::Table::Write(table, kPace, IsSome(towers) ? towers->GetProjectileSpeed(tower->get_Kind()) : 1.0f);
    // The arc starts 0.1 above the tower: no extra point from where the shell stands.
    Tween::Table::Write(table, kFromCurrent, false);
    Tween::Table::Set(table, kOnFinish, managed::String::FromUtf8(CombatStrings::kShellOnLanded));
    Tween::Table::Set(table, kOnFinishHost, Ref<managed::Object>(get_gameObject()));
    Tween::Tweener::MoveTo(get_gameObject(), table);
}

void AreaEffectProjectile::BuildPath()
{
    if (IsNone(tower))
        return;
    Vector3 from = tower->get_transform()->get_position();
    from.y += 0.1f;
    // Each table has one value for each of the three inner points; the ends of the arc come from
    // the two positions passed in.
    static constexpr float kAt[3] = {0.25f, 0.5f, 0.75f};
    static constexpr float kLift[3] = {0.35f, 0.7f, 0.35f};
    static constexpr float kNearer[3] = {0.1f, 0.1f, 0.1f};
    SplashProjectile::FillArc(*path, from, PredictLandingPoint(), kAt, kLift, kNearer);
}

// Follows the enemy's remaining waypoints for leadDistance and returns the point reached,
// continuing straight on if the route ends sooner.
Vector3 AreaEffectProjectile::PredictLandingPoint()
{
    if (IsNone(target))
        return get_transform()->get_position();
    const Ref<BaseEnemyMovement> movement = target->get_Movement();
    const Ref<MovementState> state = IsSome(movement) ? movement->GetPathState() : nullptr;
    if (!state)
    {
        // Nothing to walk along: the target's own place.
        Vector3 here = target->get_transform()->get_position();
        here.z += 0.001f;
        return here;
    }
    // Stands for "no result yet": the loop goes on while all three coordinates still equal it.
    const Vector3 marker(kNotFound, kNotFound, kNotFound);
    Vector3 current = state->position;
    // A negative index counts as the first waypoint. Without a waypoint array count is 0, and the
    // search goes straight to the branch beyond the route.
    int32_t i = state->waypointIndex < 0 ? 0 : state->waypointIndex;
    const int32_t count = state->waypoints ? state->waypoints->GetLength() : 0;
    float walked = 0.0f;
    Vector3 result = marker;
    // walked never passes leadDistance, so a segment that holds the point is never of length 0.
    while (result.x == marker.x && result.y == marker.y && result.z == marker.z)
    {
        if (i < count)
        {
            const Ref<VelmoEngine::GameObject> waypoint = (*state->waypoints)[i];
            if (IsNone(waypoint))
            {
                // A missing waypoint is stepped over and the distance is measured to the next one;
                // without the increment the loop would never end.
                ++i;
                continue;
            }
            const Vector3 w = waypoint->get_transform()->get_position();
            const float d = Vector3::Distance(current, w);
            // A waypoint exactly at the lead distance is still passed, and so is one at distance
            // 0, which keeps a zero d out of the division below.
            if (leadDistance >= walked + d)
            {
                walked += d;
                current = w;
                ++i;
            }
            else
            {
                // With leadDistance 1.0 and segments of 0.6 and 0.8, the first is used up and the
                // second gives (1.0 - 0.6) / 0.8 = 0.5, its middle.
                result = Vector3::Lerp(current, w, (leadDistance - walked) / d);
            }
        }
        else
        {
            // The route is used up, so what is left of the distance is laid along the enemy's
            // present direction. movement cannot be null here, as state was obtained from it.
            result = Vector3::op_Addition(current,
                                          Vector3::op_Multiply(movement->get_Direction(), leadDistance - walked));
            // A point that happens to be the marker itself still ends the search.
            break;
        }
    }
    result.z += 0.001f;
    return result;
}

void AreaEffectProjectile::OnLanded()
{
    // Only the drawing is switched off; the object stays where it landed as the centre of the
    // area.
    if (const Ref<VelmoEngine::Renderer> shown = As<VelmoEngine::Renderer>(get_renderer()))
        shown->set_enabled(false);
    landed = true;
    const Ref<TowerManager> towers = AreaTowers();
    // A tower or manager that has gone during the flight gives a duration of 0.
    const float duration =
        IsSome(towers) && IsSome(tower) ? towers->GetWeaponValueB(tower->get_Kind(), tower->get_Level()) : 0.0f;
    if (const Ref<SFXManager> effects = AreaEffects())
    {
        // The effect takes a diameter: a radius of 1.5 becomes a start size of 3.0.
        const Ref<managed::Hashtable> parameters =
            SFXManager::Hash({managed::String::FromUtf8(CombatStrings::kSfxKeyStartSize), managed::Box(radius * 2.0f),
                              managed::String::FromUtf8(CombatStrings::kSfxKeyStartLifetime), managed::Box(duration)});
        effectIndex = effects->Play(kAreaEffect, get_transform()->get_position(), effectParent, parameters, false);
        // With -1 there is nothing to attach a handler to, and OnAreaTimeUp brings the shell home
        // itself.
        if (effectIndex != -1)
            effects->AddFinishedHandler(kAreaEffect, effectIndex,
                                        SFXManager::Handler::Bind<&AreaEffectProjectile::ReturnToTower>(
                                            Ref<AreaEffectProjectile>(this)));
    }
    if (IsNone(timer))
        Awake();
    timer->StartCountdown(duration,
                          CountdownTimer::Callback::Bind<&AreaEffectProjectile::OnAreaTimeUp>(
                              Ref<AreaEffectProjectile>(this)));
}

void AreaEffectProjectile::OnAreaTimeUp()
{
    if (effectIndex == -1)
    {
        // No effect to wait for: the area's end is the shell's.
        ReturnToTower();
        return;
    }
    // The return home is left to the finished handler added in OnLanded, so the effect can run out
    // first.
    if (const Ref<SFXManager> effects = AreaEffects())
        effects->Stop(kAreaEffect, effectIndex, false);
}

void AreaEffectProjectile::Update()
{
    if (landed && !paused)
        HitTarget();
}

void AreaEffectProjectile::HitTarget()
{
    const Ref<TowerManager> towers = AreaTowers();
    // Kind and level are read from the tower, so once it is gone the area does no more damage.
    if (IsNone(tower) || IsNone(towers) || !EnemyManager::get_IsAvailable())
        return;
    const Ref<EnemyManager> enemies = EnemyManager::get_Instance();
    if (IsNone(enemies))
        return;
    // Looked up with the type of the enemy it was fired at, for every enemy in the area.
    const float perSecond =
        towers->GetDamage(tower->get_Kind(), IsSome(target) ? target->enemyType : -1, tower->get_Level());
    inArea->Clear();
    // The list is a member refilled each frame instead of a new one, and its contents have no
    // meaning outside this method.
    enemies->GetEnemiesInRangeInto(inArea, nullptr, get_transform()->get_position(), radius);
    for (int32_t i = 0; i < inArea->GetCount(); ++i)
    {
        const Ref<BaseEnemy> e = (*inArea)[i];
        if (IsSome(e) && !AreaSpares(e->enemyType))
            e->TakeContinuousDamage(perSecond);
    }
    // Emptied again so that the shell holds no references to enemies between frames.
    inArea->Clear();
}

void AreaEffectProjectile::SetPausedEffects(bool pause)
{
    // Set ahead of the early return, because Update checks this flag and the damage has to stop
    // even without an effect.
    paused = pause;
    if (effectIndex == -1)
        return;
    if (const Ref<SFXManager> effects = AreaEffects())
        pause ? effects->PauseInstance(kAreaEffect, effectIndex) : effects->ResumeInstance(kAreaEffect, effectIndex);
    if (IsSome(timer))
        pause ? timer->Pause() : timer->Resume();
}

void AreaEffectProjectile::Pause()
{
    SetPausedEffects(true);
}

void AreaEffectProjectile::Resume()
{
    SetPausedEffects(false);
}

void AreaEffectProjectile::OnFreezeStarted()
{
    SetPausedEffects(true);
}

void AreaEffectProjectile::OnFreezeEnded()
{
    SetPausedEffects(false);
}

void AreaEffectProjectile::ReleaseArea()
{
    landed = false;
    if (effectIndex != -1)
    {
        if (const Ref<SFXManager> effects = AreaEffects())
        {
            // The handler goes before the stop, so that ending the effect cannot call
            // ReturnToTower and enter this method again. It is bound to the same method and object
            // as in OnLanded so that it matches the one added there.
            effects->RemoveFinishedHandler(kAreaEffect, effectIndex,
                                           SFXManager::Handler::Bind<&AreaEffectProjectile::ReturnToTower>(
                                               Ref<AreaEffectProjectile>(this)));
            effects->Stop(kAreaEffect, effectIndex, true);
        }
        effectIndex = -1;
    }
    // A countdown left running would swallow the next landing's start.
    if (IsSome(timer))
    {
        // The Resume after the Stop is for a timer that SetPausedEffects had paused, so that the
        // pause is not carried into the next countdown.
        timer->Stop();
        timer->Resume();
    }
}

void AreaEffectProjectile::ReturnToTower()
{
    // The tween is stopped first, since a flight still under way would otherwise call OnLanded on
    // a shell that has already gone home.
    Tween::Tweener::Stop(get_gameObject());
    ReleaseArea();
    Projectile::ReturnToTower();
}

} // namespace Game
