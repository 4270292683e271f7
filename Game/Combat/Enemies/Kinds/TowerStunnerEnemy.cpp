/*
 * Strikes towers on a repeating schedule of waits. Spawn fills the kind lists and calls
 * WaitForStep, which leads to OnScheduleTick and on to PickTarget; the end of the strike clip runs
 * OnStrikeDone, which stuns, moves to the next step and waits again. When no target kind is built,
 * waitingForTower hands the retry to Update. Struck kinds rest in usedKinds until the candidates
 * run out, and busy holds the enemy still during a strike.
 */
#include "Game/Combat/Enemies/Kinds/TowerStunnerEnemy.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Enemies/Kinds/DirectRouteEnemy.h"
#include "Game/Combat/Enemies/Kinds/RangeStunnerEnemy.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Prelude.h"

#include <utility>

namespace Game {

using managed::Ref;
using VelmoEngine::Vector3;

namespace TowerStunnerLocal {

Ref<SFXManager> TsEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

Ref<TowerManager> TsTowers()
{
    return TowerManager::get_IsAvailable() ? TowerManager::get_Instance() : nullptr;
}

bool TsHasBuilt(int32_t kind)
{
    const Ref<TowerManager> towers = TsTowers();
    return VelmoEngine::IsSome(towers) && towers->AnyTowerBuilt(kind);
}

// Appends one list to the other and empties the first. The two must be different lists: adding to
// the list being walked would keep raising its count, and the loop would not end.
void TsMoveAll(const Ref<TowerStunnerEnemy::KindList>& from, const Ref<TowerStunnerEnemy::KindList>& to)
{
    for (int32_t i = 0; i < from->GetCount(); ++i)
        to->Add((*from)[i]);
    from->Clear();
}

} // namespace TowerStunnerLocal

using namespace TowerStunnerLocal;

TowerStunnerEnemy::TowerStunnerEnemy()
{
    allKinds = managed::New<KindList>();
    candidateKinds = managed::New<KindList>();
    usedKinds = managed::New<KindList>();
}

void TowerStunnerEnemy::Awake()
{
    BaseEnemy::Awake();
    if (EnemyManager::get_IsAvailable())
        schedule = EnemyManager::get_Instance()->GetType22Floats();
    timer = get_gameObject()->AddComponent<CountdownTimer>();
    strikeSoundBag = managed::New<RandomIndexBag>();
    // Without sounds the bag is set up for zero entries, and OnStrikeDone then does not draw from
    // it.
    strikeSoundBag->Init(strikeSounds ? strikeSounds->GetLength() : 0);
}

// Negates the local x position and the y and z angles: x 0.5 with angles (10, 20, 30) becomes x
// -0.5 with (10, -20, -30). This is a toggle, so a second call on the same instance turns it back.
void TowerStunnerEnemy::MirrorEffect(int32_t index, int32_t kind)
{
    if (index == -1)
        return;
    const Ref<SFXManager> fx = TsEffects();
    const Ref<VelmoEngine::GameObject> instance = fx ? fx->GetInstanceObject(kind, index) : nullptr;
    if (!VelmoEngine::IsSome(instance))
        return;
    const Ref<VelmoEngine::Transform> at = instance->get_transform();
    Vector3 p = at->get_localPosition();
    p.x = -p.x;
    at->set_localPosition(p);
    const Vector3 e = at->get_localRotation().get_eulerAngles();
    at->set_localRotation(VelmoEngine::Quaternion::Euler(e.x, -e.y, -e.z));
}

void TowerStunnerEnemy::PlayAura()
{
    // An aura already held in the slot is not started twice. After a strike the slot is free,
    // because PickTarget gave the old aura up.
    if (const Ref<SFXManager> fx = TsEffects(); fx && auraEffect == -1)
        auraEffect = fx->Play(kAuraEffect, get_transform()->get_position(), get_transform(), true);
    if (!facingRight)
        MirrorEffect(auraEffect, kAuraEffect);
}

void TowerStunnerEnemy::Spawn(Ref<Waypoints> route, Ref<managed::String> key, int32_t waveTag)
{
    BaseEnemy::Spawn(std::move(route), std::move(key), waveTag);
    PlayAura();
    allKinds->Clear();
    candidateKinds->Clear();
    usedKinds->Clear();
    if (const Ref<RangeStunnerEnemy::KindList> kinds = RangeStunnerEnemy::TargetedTowerKinds())
        for (int32_t i = 0; i < kinds->GetCount(); ++i)
        {
            // The kinds are copied into both lists: allKinds stays whole for the check whether a
            // target is built, while candidateKinds shrinks as kinds are drawn.
            allKinds->Add((*kinds)[i]);
            candidateKinds->Add((*kinds)[i]);
        }
    waitingForTower = busy = false;
    stepIndex = 0;
    lastKind = -1;
    // Comes last because a step of zero runs the tick at once, and that may already draw from the
    // lists and read stepIndex and lastKind.
    WaitForStep();
}

void TowerStunnerEnemy::WaitForStep()
{
    // A kind without a schedule never strikes.
    if (!schedule || schedule->GetCount() == 0)
        return;
    const float t = (*schedule)[stepIndex];
    if (t == 0.0f)
        OnScheduleTick();
    else if (VelmoEngine::IsSome(timer))
        timer->StartCountdownForced(
            t, CountdownTimer::Callback::Bind<&TowerStunnerEnemy::OnScheduleTick>(Ref<TowerStunnerEnemy>(this)), true);
}

bool TowerStunnerEnemy::AnyTargetBuilt() const
{
    const Ref<TowerManager> towers = TsTowers();
    return VelmoEngine::IsSome(towers) && towers->AnyTowerBuiltOfKinds(allKinds);
}

// The step does not advance here. If no target is built, the same step stays current until a
// strike has been completed.
void TowerStunnerEnemy::OnScheduleTick()
{
    if (AnyTargetBuilt())
        PickTarget();
    else
        waitingForTower = true;
}

void TowerStunnerEnemy::Update()
{
    BaseEnemy::Update();
    if (alive && waitingForTower && !waiting && !dead && !paused && !frozenTimed && !freezeHeld && AnyTargetBuilt())
    {
        // Cleared before the draw, since PickTarget may set the flag again when it finds nothing
        // to strike.
        waitingForTower = false;
        PickTarget();
    }
}

// Draws until a kind is accepted or none is left. Each pass takes one kind out of candidateKinds,
// and usedKinds can refill it only once within a call, so the loop ends.
void TowerStunnerEnemy::PickTarget()
{
    const Ref<KindList> rejected = managed::New<KindList>();
    int32_t accepted = -1;
    bool found = false;
    while (!found)
    {
        if (candidateKinds->GetCount() == 0)
        {
            // The fresh candidates are used up, so the kinds struck earlier come back into play.
            TsMoveAll(usedKinds, candidateKinds);
            const int32_t count = candidateKinds->GetCount();
            if (count == 0)
                break;
            // A single returned kind is taken even if it was the last one struck. With kinds 3 and
            // 5, 3 just struck and 5 not built, 5 is refused, 3 comes back alone and is struck
            // again.
            if (count == 1)
            {
                accepted = (*candidateKinds)[0];
                found = true;
            }
            else if (count == 2 && lastKind != -1)
            {
                // With two kinds back, the one that was not struck last is taken without a draw:
                // for 3 and 5 with lastKind 5, that is 3. If neither matches, the random draw
                // below decides.
                if ((*candidateKinds)[0] == lastKind)
                    accepted = (*candidateKinds)[1], found = true;
                else if ((*candidateKinds)[1] == lastKind)
                    accepted = (*candidateKinds)[0], found = true;
            }
        }
        if (!found)
        {
            accepted = (*candidateKinds)[VelmoEngine::Random::Range(0, candidateKinds->GetCount())];
            // A drawn kind is refused if it has no built tower or was the last one struck. Refused
            // kinds are set aside so that they are not drawn again in this call.
            found = TsHasBuilt(accepted) && !(lastKind != -1 && accepted == lastKind);
            if (!found)
                rejected->Add(accepted);
        }
        candidateKinds->Remove(accepted);
    }
    // The refused kinds return for the next call, when a tower of theirs may have been built or
    // another kind may have been struck last.
    TsMoveAll(rejected, candidateKinds);
    if (!found)
    {
        // Every kind left was drawn and refused (the one kind built was the last struck): no strike, and the wait
        // for a tower takes over.
        waitingForTower = true;
        return;
    }
    currentKind = accepted;
    usedKinds->Add(accepted);
    // Once the round is complete, all used kinds become candidates again, including the one just
    // accepted; lastKind keeps it from being drawn straight away.
    if (candidateKinds->GetCount() == 0)
        TsMoveAll(usedKinds, candidateKinds);
    busy = true;
    const Ref<SFXManager> fx = TsEffects();
    if (fx && auraEffect != -1)
        fx->Stop(kAuraEffect, auraEffect, false);
    // The slot is given up even without an effects manager, so that PlayAura can start a new aura
    // after the strike.
    auraEffect = -1;
    if (fx)
    {
        strikeEffect = fx->Play(kStrikeEffect, get_transform()->get_position(), get_transform(), false);
        WatchSlot(kStrikeEffect, strikeEffect);
    }
    if (!facingRight)
        MirrorEffect(strikeEffect, kStrikeEffect);
    // Without a controller no clip end would ever arrive, so the strike lands at once.
    if (!VelmoEngine::IsSome(effectController))
    {
        OnStrikeDone();
        return;
    }
    // Must be read before the strike clip starts, or OnStrikeDone would go back to the strike clip
    // itself.
    savedClip = effectController->CurrentName();
    effectController->Play(managed::String::FromUtf8(CombatStrings::kStunnerClipStrike), true);
    effectController->add_ClipFinished(
        EffectController::Handler::Bind<&TowerStunnerEnemy::OnStrikeDone>(Ref<TowerStunnerEnemy>(this)));
}

void TowerStunnerEnemy::OnStrikeDone()
{
    // Removed first, or the end of the restored clip would count as another strike.
    if (VelmoEngine::IsSome(effectController))
        effectController->remove_ClipFinished(
            EffectController::Handler::Bind<&TowerStunnerEnemy::OnStrikeDone>(Ref<TowerStunnerEnemy>(this)));
    lastKind = currentKind;
    if (const Ref<TowerManager> towers = TsTowers())
        towers->StunTowers(currentKind, stunSeconds);
    busy = false;
    // The schedule repeats: with three steps the index runs 0, 1, 2, 0.
    stepIndex += 1;
    if (!schedule || stepIndex >= schedule->GetCount())
        stepIndex = 0;
    if (VelmoEngine::IsSome(effectController) && savedClip)
        effectController->Play(savedClip);
    PlayAura();
    if (strikeSounds && strikeSounds->GetLength() > 0 && SoundManager::get_IsAvailable())
    {
        const int32_t index = strikeSoundBag->Next();
        // The bag was sized in Awake, so the index is checked against the present length of the
        // array.
        if (index >= 0 && index < strikeSounds->GetLength())
            SoundManager::get_Instance()->PlayOneShotDefault((*strikeSounds)[index]);
    }
    // Comes last because a zero wait can begin the next strike within this call; busy, lastKind,
    // stepIndex and the aura must be settled by then.
    WaitForStep();
}

void TowerStunnerEnemy::OnStrikeEffectFinished()
{
    OnAttachedEffectFinished(kStrikeEffect, strikeEffect);
}

void TowerStunnerEnemy::OnDeathEffectFinished()
{
    OnAttachedEffectFinished(kDeathEffect, deathEffect);
}

void TowerStunnerEnemy::Move()
{
    if (alive && !busy && !waiting && !dead && !paused && !frozenTimed && !freezeHeld && movement)
        movement->Step();
}

// Flips the aura by toggling it, so the aura matches the facing only if calls come with actual
// turns. During a strike the slot is -1 and nothing is flipped.
void TowerStunnerEnemy::SetFacing(bool movingLeft)
{
    if (VelmoEngine::IsSome(effectController))
        if (const Ref<managed::String> current = effectController->CurrentName();
            current && current->ToUtf8() == CombatStrings::kEnemyClipWalk)
            MirrorEffect(auraEffect, kAuraEffect);
    BaseEnemy::SetFacing(movingLeft);
}

// Drops both arguments, so a route handed over through this call does not change the walk.
void TowerStunnerEnemy::SetRoute(Ref<Waypoints> route, Ref<PathMarker> from)
{
    (void)route;
    (void)from;
}

void TowerStunnerEnemy::Die(bool animate)
{
    // Done before the base death and before the death effect, which is parented to this enemy's
    // transform and so follows whatever the enemy is attached to.
    DirectRouteEnemy::AttachToTileBelow(*this);
    BaseEnemy::Die(animate);
    if (!animate)
        return;
    if (const Ref<SFXManager> fx = TsEffects())
    {
        deathEffect = fx->Play(kDeathEffect, get_transform()->get_position(), get_transform(), false);
        WatchSlot(kDeathEffect, deathEffect);
    }
}

void TowerStunnerEnemy::ReachGoal()
{
    BaseEnemy::ReachGoal();
    // Checked after the base call, so the enemy is attached only if the goal counts as reached by
    // then.
    if (reachedGoal)
        DirectRouteEnemy::AttachToFirstTile(*this);
}

void TowerStunnerEnemy::Deactivate()
{
    BaseEnemy::Deactivate();
    // The emptied lists leave nothing to draw; Spawn fills them again.
    candidateKinds->Clear();
    usedKinds->Clear();
    allKinds->Clear();
}

void TowerStunnerEnemy::StopTimers()
{
    BaseEnemy::StopTimers();
    if (VelmoEngine::IsSome(timer))
        timer->Stop();
    // A strike cut short by a death or an escape stuns nobody when the next clip ends.
    if (VelmoEngine::IsSome(effectController))
        effectController->remove_ClipFinished(
            EffectController::Handler::Bind<&TowerStunnerEnemy::OnStrikeDone>(Ref<TowerStunnerEnemy>(this)));
}

void TowerStunnerEnemy::PauseTweensAndEffects(bool selfOnly)
{
    if (!alive || paused)
        return;
    BaseEnemy::PauseTweensAndEffects(selfOnly);
    if (VelmoEngine::IsSome(timer))
        timer->Pause();
    // The effects pause whatever selfOnly says. Copies of the slots are enough here, since pausing
    // does not change them.
    if (const Ref<SFXManager> fx = TsEffects())
        for (const auto& [kind, slot] : {std::pair{kAuraEffect, auraEffect}, std::pair{kStrikeEffect, strikeEffect},
                                         std::pair{kDeathEffect, deathEffect}})
            if (slot != -1)
                fx->PauseInstance(kind, slot);
}

void TowerStunnerEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    if (!alive || !paused)
        return;
    BaseEnemy::ResumeTweensAndEffects(selfOnly);
    if (VelmoEngine::IsSome(timer))
        timer->Resume();
    if (const Ref<SFXManager> fx = TsEffects())
        for (const auto& [kind, slot] : {std::pair{kAuraEffect, auraEffect}, std::pair{kStrikeEffect, strikeEffect},
                                         std::pair{kDeathEffect, deathEffect}})
            if (slot != -1)
                fx->ResumeInstance(kind, slot);
}

void TowerStunnerEnemy::StopAttachedEffects()
{
    BaseEnemy::StopAttachedEffects();
    const Ref<SFXManager> fx = TsEffects();
    // Pointers to the slots let the loop reset the members themselves, even when no effects
    // manager is there to stop anything.
    for (auto [kind, slot] : {std::pair{kAuraEffect, &auraEffect}, std::pair{kStrikeEffect, &strikeEffect},
                              std::pair{kDeathEffect, &deathEffect}})
    {
        if (*slot != -1 && fx)
            fx->Stop(kind, *slot, true);
        *slot = -1;
    }
}

bool TowerStunnerEnemy::AreAttachedEffectsFinished()
{
    const Ref<SFXManager> fx = TsEffects();
    // Slots of ended instances are freed first, so the test below fails only while one of the
    // three is still playing or the base is not finished.
    for (auto [kind, slot] : {std::pair{kAuraEffect, &auraEffect}, std::pair{kStrikeEffect, &strikeEffect},
                              std::pair{kDeathEffect, &deathEffect}})
        if (*slot != -1 && (!fx || !fx->IsPlaying(kind, *slot)))
            *slot = -1;
    return BaseEnemy::AreAttachedEffectsFinished() && auraEffect == -1 && strikeEffect == -1 && deathEffect == -1;
}

} // namespace Game
