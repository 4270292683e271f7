/*
 * Damages the enemies inside a disc that grows from the tower to its full range. UpdateTargeting
 * starts a pulse when an enemy is in range, and while pulsing is set its calls go to Shoot, which
 * deals one frame of damage. A value tween runs alongside: GrowPulse sizes and fades the disc and
 * sets growth, the share of the range that DamageInside covers, and EndPulse closes the pulse.
 * pulseTime counts the seconds of damage already dealt, which keeps the tween and the tower's own
 * frames to the same total.
 */
#include "Game/Combat/Towers/Kinds/PulseTower.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Towers/TowerLookUps.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Cast.h"

#include <algorithm>
#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::GameObject;
using VelmoEngine::IsNone;
using VelmoEngine::IsSome;
using VelmoEngine::Vector3;

using namespace tower_look_ups;

namespace pulse_tower_detail {

// An exact comparison is enough, since it looks for a scale that was not set yet, not for a small
// one.
bool PulseIsZero(const Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

} // namespace pulse_tower_detail

using namespace pulse_tower_detail;

void PulseTower::Start()
{
    BaseTower::Start();
    level = -1;
    // A pooled tower is built before its first Start: the rest position is the one from before the build's depth
    // offset.
    TakeAreaRest();
    if (IsSome(areaObject))
        areaObject->SetActive(false);
}

// Whichever of Build and Start runs first records the position; areaRestTaken keeps later calls
// from replacing it with one that Build has already shifted in depth.
void PulseTower::TakeAreaRest()
{
    if (areaRestTaken || IsNone(areaObject))
        return;
    areaRestPosition = areaObject->get_transform()->get_localPosition();
    areaRestTaken = true;
}

void PulseTower::Build(Ref<TextureArray> bodies, Ref<TextureArray> markers)
{
    BaseTower::Build(std::move(bodies), std::move(markers));
    if (IsNone(areaObject))
        return;
    TakeAreaRest();
    const Ref<VelmoEngine::Transform> disc = areaObject->get_transform();
    // Measured once: a later build finds areaScale set and keeps it.
    if (PulseIsZero(areaScale))
    {
        // The radius is the world distance from the disc's centre to the mesh's first vertex, so
        // that vertex has to lie on the rim.
        float rim = 0.0f;
        if (const Ref<VelmoEngine::MeshFilter> filter = areaObject->GetComponent<VelmoEngine::MeshFilter>(); IsSome(filter))
            if (const Ref<VelmoEngine::Mesh> mesh = filter->get_mesh(); IsSome(mesh))
                if (const auto vertices = mesh->get_vertices(); vertices && vertices->GetLength() > 0)
                    rim = Vector3::Distance(disc->TransformPoint((*vertices)[0]), disc->get_position());
        if (rim > 0.0f)
        {
            // Stretches the present size by range over radius: an x scale of 2 with a rim of 4 and
            // a range of 6 gives 3.
            const float s = disc->get_localScale().x * range / rim;
            areaScale = Vector3(s, s, s);
        }
        else
        {
            // Without a rim the disc keeps its own size rather than vanishing.
            VelmoEngine::Debug::LogError(managed::String::FromUtf8(std::string(CombatStrings::kPulseNoRim)));
            areaScale = disc->get_localScale();
        }
        disc->set_localScale(areaScale);
    }
    Vector3 p = disc->get_localPosition();
    const Ref<TowerManager> towers = Towers();
    p.z = kDepthStep * static_cast<float>(towers ? towers->GetPoolPosition(kind) : 0);
    disc->set_localPosition(p);
    areaObject->SetActive(false);
    StopTweens();
}

void PulseTower::UpdateTargeting()
{
    // A running pulse does no new search and goes on even if the enemy that set it off has left
    // the range.
    if (pulsing)
    {
        Shoot();
        return;
    }
    if (!TargetingDue())
        return;
    const Ref<EnemyList> found = EnemiesInRange();
    if (found && found->GetCount() > 0)
    {
        searchEveryFrame = false;
        StartPulse();
        pulsing = true;
    }
    else
        searchEveryFrame = true;
    fireTimer = 0.0f;
}

void PulseTower::DamageInside(float seconds)
{
    const Ref<EnemyManager> enemies = Enemies();
    if (!enemies || seconds <= 0.0f)
        return;
    if (!inside)
        inside = managed::New<EnemyList>();
    // Covers the circle the disc shows, as a measured areaScale reaches the full range at growth
    // 1: a range of 4 at growth 0.5 is a radius of 2.
    enemies->GetEnemiesInRangeInto(inside, nullptr, get_transform()->get_position(), range * growth);
    const Ref<TowerManager> towers = Towers();
    for (int32_t i = 0; i < inside->GetCount(); ++i)
    {
        const Ref<BaseEnemy> enemy = (*inside)[i];
        if (IsNone(enemy))
            continue;
        // The tower's damage is a rate here: 20 per second over a frame of 0.05 s deals 1.
        const float perSecond = towers ? towers->GetDamage(kind, enemy->enemyType, level) : 0.0f;
        enemy->TakeDamage(perSecond * seconds, true, false, kind);
    }
    // The list is kept for the next frame, but emptied so it holds no enemies in between.
    inside->Clear();
}

void PulseTower::Shoot()
{
    // The frames of one pulse add up to growTime exactly, whichever of the tween and the tower runs first.
    const float left = growTime - pulseTime;
    // With growTime 0.5, pulseTime 0.48 and a frame of 0.033 s, 0.02 s is left to deal. Once the
    // time is used up this is 0 and DamageInside returns at once.
    const float seconds = std::min(VelmoEngine::Time::get_deltaTime(), std::max(left, 0.0f));
    pulseTime += seconds;
    DamageInside(seconds);
}

void PulseTower::StartPulse()
{
    PlayLevelEffect();
    if (built && shotSounds && shotSounds->GetLength() > 0 && shotSoundBag)
    {
        const int32_t index = shotSoundBag->Next();
        if (index >= 0 && index < shotSounds->GetLength() && SoundManager::get_IsAvailable())
            if (const Ref<SoundManager> sounds = SoundManager::get_Instance())
                sounds->PlayOneShotDefault((*shotSounds)[index]);
    }
    // Reset for each pulse, because Shoot and EndPulse work out the remaining damage time from it.
    pulseTime = 0.0f;
    // The first frame reaches the starting radius, not the last pulse's full one.
    growth = kStartGrowth;
    if (IsSome(areaObject))
    {
        areaObject->SetActive(true);
        areaObject->get_transform()->set_localScale(Vector3::op_Multiply(areaScale, kStartGrowth));
    }
    SetAreaAlpha(1.0f);
    SpinPulse();
    using namespace Tween::Params;
    // The tween reports to the tower's own object, and its step and finish callbacks are given by
    // name, so the strings in CombatStrings must match the methods they are meant to reach.
    const Ref<managed::Object> self(get_gameObject());
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, kStartGrowth);
    Tween::Table::Write(table, kToward, 1.0f);
    Tween::Table::Write(table, kDuration, growTime);
    Tween::Table::Set(table, kOnStep, Tween::Table::Key(std::string(CombatStrings::kPulseGrow).c_str()));
    Tween::Table::Set(table, kOnStepHost, self);
    Tween::Table::Set(table, kOnFinish, Tween::Table::Key(std::string(CombatStrings::kPulseEnd).c_str()));
    Tween::Table::Set(table, kOnFinishHost, self);
    Tween::Tweener::ValueTo(get_gameObject(), table);
}

void PulseTower::SpinPulse()
{
    if (IsNone(spinObject))
        return;
    using namespace Tween::Params;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    // About the viewing axis, relative to where the part stands.
    Tween::Table::Write(table, kAxisZ, spinAmount);
    // Set kSpinExtra longer than the growth; EndPulse stops whatever of the turn is still running
    // when the pulse closes.
    Tween::Table::Write(table, kDuration, growTime + kSpinExtra);
    Tween::Table::Write(table, kEasing, Tween::Tweener::EaseType::SineOut);
    Tween::Tweener::RotateAdd(spinObject, table);
}

void PulseTower::GrowPulse(float g)
{
    // Stored even when there is no disc to draw, because DamageInside takes its radius from it.
    growth = g;
    if (IsSome(areaObject))
        areaObject->get_transform()->set_localScale(Vector3::op_Multiply(areaScale, g));
    // Maps the growth onto 0 to 1: if kStartGrowth were 0.2, a g of 0.6 would give u = 0.5. Below
    // fadeStart the disc keeps the full alpha set in StartPulse.
    const float u = (g - kStartGrowth) / (1.0f - kStartGrowth);
    if (u < fadeStart)
        return;
    // With fadeStart 0.6 and u 0.8 the alpha is 1 - 0.2 / 0.4 = 0.5. A fadeStart of 1 leaves no
    // span, so the disc goes straight to 0 at the end instead of dividing by zero.
    const float span = 1.0f - fadeStart;
    const float alpha = span > 0.0f ? 1.0f - (u - fadeStart) / span : 0.0f;
    SetAreaAlpha(std::clamp(alpha, 0.0f, 1.0f));
}

void PulseTower::EndPulse()
{
    // The growth ended before this frame's damage: the frame's share of what is left lands now, at full size.
    // Never more than a frame, so a pulse the tower could not fire through does not land at once.
    if (pulsing && built && !paused && !powerUpDisabled && !showingRange && !IsStunned() && pulseTime < growTime)
    {
        // With growTime 0.5 and a frame of 0.033 s, a pulseTime of 0.48 leaves 0.02 s to deal,
        // while a pulseTime of 0.3 still deals just the one frame.
        const float seconds = std::min(growTime - pulseTime, VelmoEngine::Time::get_deltaTime());
        pulseTime += seconds;
        DamageInside(seconds);
    }
    StopTweens();
    pulsing = false;
    if (IsSome(areaObject))
    {
        const Ref<VelmoEngine::Transform> disc = areaObject->get_transform();
        disc->set_localScale(areaScale);
        disc->set_localPosition(areaRestPosition);
        areaObject->SetActive(false);
    }
}

void PulseTower::SetAreaAlpha(float alpha)
{
    // The colour is written as white each time, so any tint set on this material is replaced;
    // without a material nothing happens.
    if (const Ref<VelmoEngine::Material> material = RendererMaterial(areaObject))
        material->set_color(VelmoEngine::Color(1.0f, 1.0f, 1.0f, alpha));
}

void PulseTower::StopTweens()
{
    // The growth tween runs on the tower's own object and the spin on spinObject, so each object
    // has to be stopped separately.
    Tween::Tweener::Stop(get_gameObject());
    if (IsSome(areaObject))
        Tween::Tweener::Stop(areaObject);
    if (IsSome(spinObject))
        Tween::Tweener::Stop(spinObject);
}

void PulseTower::HoldTweens(bool hold)
{
    // Damage time advances only while the tower fires, so the tweens have to wait with it;
    // otherwise the disc would reach full size with damage still owed.
    const Ref<GameObject> objects[] = {get_gameObject(), areaObject, spinObject};
    for (const Ref<GameObject>& object : objects)
        if (IsSome(object))
        {
            if (hold)
                Tween::Tweener::Pause(object);
            else
                Tween::Tweener::Resume(object);
        }
}

void PulseTower::Pause()
{
    BaseTower::Pause();
    HoldTweens(true);
}

void PulseTower::Resume()
{
    BaseTower::Resume();
    HoldTweens(false);
}

void PulseTower::Freeze()
{
    BaseTower::Freeze();
    HoldTweens(true);
}

void PulseTower::Unfreeze()
{
    BaseTower::Unfreeze();
    HoldTweens(false);
}

void PulseTower::Remove(bool returnProjectiles)
{
    // The base removal comes first, so the last-frame check in EndPulse sees the tower's flags as
    // that call leaves them.
    BaseTower::Remove(returnProjectiles);
    EndPulse();
}

} // namespace Game
