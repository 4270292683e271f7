/*
 * Alternates between walking and a timed strike on nearby towers. CheckTowers collects the towers
 * in reach and starts the strike clip; its end starts a countdown to StunTowers, a second
 * countdown leads to Recover, and the end of the recovery clip reaches EndStrike, which lets the
 * enemy walk again. The striking flag spans that whole chain and blocks movement, damage and new
 * checks. The candidate towers come from the manager at spawn and from its events, while effect
 * ids are -1 when nothing plays. Leaving play must break the chain, which StopTimers does.
 */
#include "Game/Combat/Enemies/Kinds/RangeStunnerEnemy.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Shop/ItemUnlockScreen.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Prelude.h"

#include <cmath>

namespace Game {

using managed::Ref;
using VelmoEngine::Vector3;

namespace RangeStunnerLocal {

// Gives null when there is no manager, so callers test the result before using it.
Ref<SFXManager> RsEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

Ref<TowerManager> RsTowers()
{
    return TowerManager::get_IsAvailable() ? TowerManager::get_Instance() : nullptr;
}

bool RsIsClip(const Ref<managed::String>& name, std::string_view clip)
{
    return name && name->ToUtf8() == clip;
}

Ref<managed::String> RsText(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

} // namespace RangeStunnerLocal

using namespace RangeStunnerLocal;

// The lists are made once and then cleared and refilled, which is why later code uses them without
// null tests.
RangeStunnerEnemy::RangeStunnerEnemy()
{
    towers = managed::New<TowerList>();
    towersInRange = managed::New<TowerList>();
    targetKinds = managed::New<KindList>();
}

// ---- Engine messages ----

void RangeStunnerEnemy::Awake()
{
    BaseEnemy::Awake();
    // Made before any spawn, because the strike and pause code uses the timer without testing it.
    stunTimer = get_gameObject()->AddComponent<CountdownTimer>();
    if (VelmoEngine::IsSome(aura))
        aura->SetActive(false);
}

void RangeStunnerEnemy::OnEnable() { Follow(true); }
void RangeStunnerEnemy::OnDisable() { Follow(false); }
void RangeStunnerEnemy::OnDestroy() { Follow(false); }

void RangeStunnerEnemy::Follow(bool add)
{
    // A manager already shut down (scene end) is left alone.
    const Ref<TowerManager> manager = RsTowers();
    // A call that would change nothing returns, so OnDisable followed by OnDestroy does not remove
    // the handlers twice.
    if (!VelmoEngine::IsSome(manager) || subscribed == add)
        return;
    const Ref<TowerManager::TowerHandler> built =
        TowerManager::TowerHandler::Bind<&RangeStunnerEnemy::OnTowerBuilt>(Ref<RangeStunnerEnemy>(this));
    const Ref<TowerManager::TowerHandler> removed =
        TowerManager::TowerHandler::Bind<&RangeStunnerEnemy::OnTowerRemoved>(Ref<RangeStunnerEnemy>(this));
    if (add)
    {
        manager->add_TowerTaken(built);
        manager->add_TowerReturned(removed);
    }
    else
    {
        manager->remove_TowerTaken(built);
        manager->remove_TowerReturned(removed);
    }
    subscribed = add;
}

// ---- Tower manager events ----

bool RangeStunnerEnemy::Targets(int32_t towerKind) const
{
    // A missing or empty list targets no kind at all.
    return targetKinds && targetKinds->Contains(towerKind);
}

void RangeStunnerEnemy::OnTowerBuilt(Ref<BaseTower> tower)
{
    // Only the targeted kinds: the strike knocks out every tower of the list within reach.
    if (VelmoEngine::IsSome(tower) && Targets(tower->get_Kind()) && !towers->Contains(tower))
        towers->Add(tower);
}

// The kind is not tested, and towersInRange is left as it is: StunTowers compares it with this
// list before it strikes.
void RangeStunnerEnemy::OnTowerRemoved(Ref<BaseTower> tower)
{
    if (tower)
        towers->Remove(tower);
}

// The kinds are kept by the item unlock screen. Any missing link on the way there gives null, and
// Spawn then leaves the enemy with no targets.
Ref<RangeStunnerEnemy::KindList> RangeStunnerEnemy::TargetedTowerKinds()
{
    if (!HudReferences::get_IsAvailable())
        return nullptr;
    const Ref<HudReferences> hud = HudReferences::get_Instance();
    const Ref<ItemUnlockScreen> screen = VelmoEngine::IsSome(hud) ? hud->GetItemUnlockScreen() : nullptr;
    return VelmoEngine::IsSome(screen) ? screen->stunnerTargetKinds : nullptr;
}

// ---- Spawn and the walk ----

void RangeStunnerEnemy::Spawn(Ref<Waypoints> route, Ref<managed::String> key, int32_t waveTag)
{
    BaseEnemy::Spawn(std::move(route), std::move(key), waveTag);
    // A reused enemy may have left play in the middle of a strike, which would keep it from
    // moving.
    striking = false;
    // The kinds are copied into the enemy's own list, so clearing it here does not touch the
    // screen's list.
    targetKinds->Clear();
    if (const Ref<KindList> kinds = TargetedTowerKinds())
        for (int32_t i = 0; i < kinds->GetCount(); ++i)
            targetKinds->Add((*kinds)[i]);
    if (const Ref<SFXManager> fx = RsEffects(); auraFx == -1 && fx)
        auraFx = fx->Play(kAuraEffect, get_transform()->get_position(), get_transform(), true);
    // Towers already standing raise no event for this enemy, so they are gathered kind by kind.
    // The duplicate test covers those that an event has added already.
    if (const Ref<TowerManager> manager = RsTowers())
        for (int32_t i = 0; i < targetKinds->GetCount(); ++i)
            if (const Ref<TowerList> built = manager->GetBuiltTowers((*targetKinds)[i]))
                for (int32_t t = 0; t < built->GetCount(); ++t)
                    if (!towers->Contains((*built)[t]))
                        towers->Add((*built)[t]);
    if (showAura && VelmoEngine::IsSome(aura))
    {
        const float scaleX = get_transform()->get_localScale().x;
        // The ring's diameter is divided by the enemy's own scale to cancel what a child inherits:
        // radius 3 and scale 1.5 give 2 * 3 / 1.5 = 4. A zero scale gives 0 instead of a division
        // by zero.
        const float s = scaleX != 0.0f ? 2.0f * radius / scaleX : 0.0f;
        aura->get_transform()->set_localScale(Vector3(s, s, s));
        aura->SetActive(true);
    }
}

void RangeStunnerEnemy::Update()
{
    if (alive && !waiting && !dead && !paused && !frozenTimed && !freezeHeld && !stopped)
    {
        // Skipped during a strike, because CheckTowers begins by clearing the flag and would start
        // the chain over.
        if (!striking)
            CheckTowers();
        // The speed is per second, so the turn does not depend on the frame rate. The ring keeps
        // turning during a strike.
        spinAngle += kSpinSpeed * VelmoEngine::Time::get_deltaTime();
        if (VelmoEngine::IsSome(aura))
        {
            const Ref<VelmoEngine::Transform> ring = aura->get_transform();
            const Vector3 angles = ring->get_localEulerAngles();
            ring->set_localRotation(VelmoEngine::Quaternion::Euler(angles.x, angles.y, spinAngle));
        }
    }
    // Runs last, so a strike begun above already holds back Move in this frame.
    BaseEnemy::Update();
}

void RangeStunnerEnemy::Move()
{
    if (!striking)
        BaseEnemy::Move();
}

// Reach is measured from the visible ring, or from the enemy itself when it has none.
Vector3 RangeStunnerEnemy::RingPosition()
{
    return VelmoEngine::IsSome(aura) ? aura->get_transform()->get_position() : get_transform()->get_position();
}

// ---- The strike cycle ----

void RangeStunnerEnemy::CheckTowers()
{
    // Cleared first and set again by the first tower found in reach, so with none the walk goes
    // on.
    striking = false;
    if (towers->GetCount() > 0)
    {
        // Holds the towers of this strike alone; one built after this point is not hit until the
        // next.
        towersInRange->Clear();
        const Vector3 ring = RingPosition();
        for (int32_t i = 0; i < towers->GetCount(); ++i)
        {
            const Ref<BaseTower>& tower = (*towers)[i];
            if (!VelmoEngine::IsSome(tower))
                continue;
            const Vector3 p = tower->get_transform()->get_position();
            const float dx = p.x - ring.x, dy = p.y - ring.y, dz = p.z - ring.z;
            // Full distance with z included, and the edge counts: offsets 3, 4 and 0 give 5, which
            // is in reach for radius 5.
            if (std::sqrt(dx * dx + dy * dy + dz * dz) <= radius)
            {
                towersInRange->Add(tower);
                striking = true;
            }
        }
    }
    if (!striking)
        return;
    const Ref<SFXManager> fx = RsEffects();
    // Paused and not stopped, so the id stays valid for EndStrike to resume.
    if (fx && auraFx != -1)
        fx->PauseInstance(kAuraEffect, auraFx);
    if (fx)
        strikeFx = fx->Play(kStrikeEffect, get_transform()->get_position(), get_transform(), false);
    if (VelmoEngine::IsSome(effectController))
    {
        // Read before the strike clip replaces it, so that EndStrike can return to it.
        savedClip = effectController->CurrentName();
        effectController->Play(RsText(CombatStrings::kStunnerClipStrike), true);
        effectController->add_ClipFinished(
            EffectController::Handler::Bind<&RangeStunnerEnemy::OnStrikeClipFinished>(Ref<RangeStunnerEnemy>(this)));
    }
    else
        OnStrikeClipFinished();
}

void RangeStunnerEnemy::OnStrikeClipFinished()
{
    // Taken off at once, or the end of the recovery clip would start the countdown again.
    if (VelmoEngine::IsSome(effectController))
        effectController->remove_ClipFinished(
            EffectController::Handler::Bind<&RangeStunnerEnemy::OnStrikeClipFinished>(Ref<RangeStunnerEnemy>(this)));
    // Any countdown still running is dropped, so StunTowers runs once for this strike.
    stunTimer->Stop();
    stunTimer->StartCountdown(stunDelay,
                              CountdownTimer::Callback::Bind<&RangeStunnerEnemy::StunTowers>(Ref<RangeStunnerEnemy>(this)));
}

void RangeStunnerEnemy::StunTowers()
{
    // Towers that leave play during the loop change the other list through OnTowerRemoved, so the
    // indexes here stay valid.
    for (int32_t i = 0; i < towersInRange->GetCount(); ++i)
    {
        const Ref<BaseTower> tower = (*towersInRange)[i];
        // Removed since the check: left alone.
        if (VelmoEngine::IsSome(tower) && towers->Contains(tower))
            tower->DestroyByEnemy();
    }
    // Emptied before the recovery countdown starts; the strike has nothing more to do with these
    // towers.
    towersInRange->Clear();
    stunTimer->StartCountdownForced(
        recoverDelay, CountdownTimer::Callback::Bind<&RangeStunnerEnemy::Recover>(Ref<RangeStunnerEnemy>(this)), true);
    if (VelmoEngine::IsSome(stunSound) && SoundManager::get_IsAvailable())
        SoundManager::get_Instance()->PlayOneShotDefault(stunSound);
}

// The enemy is still striking here. The flag falls in EndStrike, at the end of the recovery clip
// or at once without a controller.
void RangeStunnerEnemy::Recover()
{
    if (const Ref<SFXManager> fx = RsEffects())
        recoverFx = fx->Play(kRecoverEffect, get_transform()->get_position(), get_transform(), false);
    if (VelmoEngine::IsSome(effectController))
    {
        effectController->Play(RsText(CombatStrings::kStunnerClipRecover), true);
        effectController->add_ClipFinished(
            EffectController::Handler::Bind<&RangeStunnerEnemy::EndStrike>(Ref<RangeStunnerEnemy>(this)));
    }
    else
        EndStrike();
}

void RangeStunnerEnemy::EndStrike()
{
    if (VelmoEngine::IsSome(effectController))
        effectController->remove_ClipFinished(
            EffectController::Handler::Bind<&RangeStunnerEnemy::EndStrike>(Ref<RangeStunnerEnemy>(this)));
    if (const Ref<SFXManager> fx = RsEffects(); fx && auraFx != -1)
        fx->ResumeInstance(kAuraEffect, auraFx);
    if (VelmoEngine::IsSome(effectController) && savedClip)
        effectController->Play(savedClip);
    // From here the next Update may check again, so an enemy with targets still in reach strikes
    // anew without walking on.
    striking = false;
}

void RangeStunnerEnemy::HideAura()
{
    if (auraFx == -1)
        return;
    if (const Ref<SFXManager> fx = RsEffects())
        fx->Stop(kAuraEffect, auraFx, false);
    // The id is dropped even without a manager, because ShowAura starts a new ring only when it is
    // -1.
    auraFx = -1;
}

void RangeStunnerEnemy::ShowAura()
{
    // One ring at a time: a second show while it plays keeps the running one.
    if (!VelmoEngine::IsSome(effectController) || dead || auraFx != -1)
        return;
    if (const Ref<SFXManager> fx = RsEffects())
        auraFx = fx->Play(kAuraEffect, get_transform()->get_position(), get_transform(), true);
}

// ---- Damage ----

void RangeStunnerEnemy::TakeContinuousDamage(float damagePerSecond)
{
    // A striking enemy takes no damage, neither continuous nor, in the method below, by single
    // hits.
    if (!striking)
        BaseEnemy::TakeContinuousDamage(damagePerSecond);
}

void RangeStunnerEnemy::TakeDamage(float amount, bool ignoreArmour, bool ignoreMultiplier, int32_t source)
{
    if (!striking)
        BaseEnemy::TakeDamage(amount, ignoreArmour, ignoreMultiplier, source);
}

// ---- Waits, holds and freezes ----

void RangeStunnerEnemy::StartTileWait()
{
    BaseEnemy::StartTileWait();
    // Read after the base call, which decides whether a wait really begins.
    if (waiting)
        HideAura();
}

void RangeStunnerEnemy::EndTileWait()
{
    BaseEnemy::EndTileWait();
    ShowAura();
}

void RangeStunnerEnemy::Hold(float factor)
{
    BaseEnemy::Hold(factor);
    // The clip tells whether the base hold brought the enemy to a standstill; a hold that leaves
    // it walking keeps the ring.
    if (VelmoEngine::IsSome(effectController) && RsIsClip(effectController->CurrentName(), CombatStrings::kEnemyClipIdle))
        HideAura();
}

void RangeStunnerEnemy::EndHold()
{
    BaseEnemy::EndHold();
    // The ring returns once the base call has left the idle clip; if idling goes on for another
    // reason, it stays hidden.
    if (VelmoEngine::IsSome(effectController) && !RsIsClip(effectController->CurrentName(), CombatStrings::kEnemyClipIdle))
        ShowAura();
}

void RangeStunnerEnemy::PauseForFreeze()
{
    if (!alive)
        return;
    // True limits the pause to the enemy itself, so the ring is not paused here; it is hidden
    // below if the enemy idles.
    PauseTweensAndEffects(true);
    if (!VelmoEngine::IsSome(effectController) || dead)
        return;
    const Ref<managed::String> current = effectController->CurrentName();
    // A strike in progress keeps its clip on a turning tile; only the walk idles there.
    if (IsOnTurningTile() && !RsIsClip(current, CombatStrings::kEnemyClipIdle) &&
        !RsIsClip(current, CombatStrings::kStunnerClipStrike) && !RsIsClip(current, CombatStrings::kStunnerClipRecover))
    {
        // The replaced clip is kept for ResumeAfterFreeze. A walk clip on a turning tile becomes
        // idle, while a strike clip there is paused in place.
        resumeClip = current;
        effectController->Play(RsText(CombatStrings::kEnemyClipIdle));
        HideAura();
    }
    else
        effectController->PauseCurrent();
}

void RangeStunnerEnemy::ResumeAfterFreeze()
{
    if (!alive)
        return;
    ResumeTweensAndEffects(true);
    if (!VelmoEngine::IsSome(effectController) || dead)
        return;
    // The idle clip is the sign that the freeze swapped clips; any other clip was paused in place
    // and simply continues.
    if (RsIsClip(effectController->CurrentName(), CombatStrings::kEnemyClipIdle))
    {
        if (resumeClip)
            effectController->Play(resumeClip, true);
        ShowAura();
    }
    else
        effectController->ResumeCurrent();
}

void RangeStunnerEnemy::PauseTweensAndEffects(bool selfOnly)
{
    if (!alive || paused)
        return;
    BaseEnemy::PauseTweensAndEffects(selfOnly);
    // The countdown to the stun or the recovery stands still too, so a pause does not use up the
    // delay.
    if (stunTimer->get_IsRunning())
        stunTimer->Pause();
    const Ref<SFXManager> fx = RsEffects();
    if (!fx)
        return;
    if (!selfOnly && auraFx != -1)
        fx->PauseInstance(kAuraEffect, auraFx);
    if (recoverFx != -1)
        fx->PauseInstance(kRecoverEffect, recoverFx);
    else if (strikeFx != -1)
        fx->PauseInstance(kStrikeEffect, strikeFx);
}

void RangeStunnerEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    if (!alive || !paused)
        return;
    BaseEnemy::ResumeTweensAndEffects(selfOnly);
    if (stunTimer->get_IsRunning())
        stunTimer->Resume();
    const Ref<SFXManager> fx = RsEffects();
    if (!fx)
        return;
    // During a strike the ring was paused by CheckTowers and must stay so until EndStrike resumes
    // it.
    if (!selfOnly && !striking && auraFx != -1)
        fx->ResumeInstance(kAuraEffect, auraFx);
    if (recoverFx != -1)
        fx->ResumeInstance(kRecoverEffect, recoverFx);
    else if (strikeFx != -1)
        fx->ResumeInstance(kStrikeEffect, strikeFx);
}

// ---- Leaving play ----

void RangeStunnerEnemy::StopAttachedEffects()
{
    BaseEnemy::StopAttachedEffects();
    const Ref<SFXManager> fx = RsEffects();
    // The id is taken by reference and cleared even without a manager, so no later call uses a
    // stopped instance.
    auto stop = [&](int32_t kind, int32_t& slot) {
        if (slot != -1 && fx)
            fx->Stop(kind, slot, true);
        slot = -1;
    };
    stop(kAuraEffect, auraFx);
    stop(kRecoverEffect, recoverFx);
    stop(kStrikeEffect, strikeFx);
}

bool RangeStunnerEnemy::AreAttachedEffectsFinished()
{
    const Ref<SFXManager> fx = RsEffects();
    // Clears ids whose effect has ended or whose manager is gone. All three are swept before the
    // test, so none of them holds the enemy back on a stale id.
    auto sweep = [&](int32_t kind, int32_t& slot) {
        if (slot != -1 && (!fx || !fx->IsPlaying(kind, slot)))
            slot = -1;
    };
    sweep(kAuraEffect, auraFx);
    sweep(kStrikeEffect, strikeFx);
    sweep(kRecoverEffect, recoverFx);
    if (auraFx != -1 || strikeFx != -1 || recoverFx != -1)
        return false;
    return BaseEnemy::AreAttachedEffectsFinished();
}

void RangeStunnerEnemy::StopTimers()
{
    BaseEnemy::StopTimers();
    // Ends a pending stun or recovery, which would otherwise fire on an enemy that has left play.
    if (VelmoEngine::IsSome(stunTimer))
        stunTimer->Stop();
    // The death clip's end must not carry a strike on.
    if (VelmoEngine::IsSome(effectController))
    {
        const Ref<RangeStunnerEnemy> self(this);
        effectController->remove_ClipFinished(
            EffectController::Handler::Bind<&RangeStunnerEnemy::OnStrikeClipFinished>(self));
        effectController->remove_ClipFinished(EffectController::Handler::Bind<&RangeStunnerEnemy::EndStrike>(self));
    }
}

void RangeStunnerEnemy::Deactivate()
{
    BaseEnemy::Deactivate();
    // Drops the references to towers; the next spawn gathers them again, perhaps for other kinds.
    towers->Clear();
    towersInRange->Clear();
}

} // namespace Game
