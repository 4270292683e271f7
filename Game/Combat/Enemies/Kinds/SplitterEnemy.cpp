/*
 * Turns a death into a split and flies the resulting children to their places. Spawn fetches the
 * path markers and landing targets for this enemy type; Die starts the charge effect, a delayed
 * burst and the split clip; the end of that clip runs Split, which spawns two children and then
 * finishes the parent's death. The children are expected to carry this same class: PrepareJump
 * puts them in flight, Update then runs JumpStep instead of the base walk, and EndJump returns
 * them to it. The flags splitting, jumping and jumpPaused decide which of these phases a call may
 * affect.
 */
#include "Game/Combat/Enemies/Kinds/SplitterEnemy.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Time.h"
#include "Tween/Tweener.h"

#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::Vector3;

namespace SplitterLocal {

// Null when the manager is not available; the callers test for that and go on without effects.
Ref<SFXManager> SpEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

Ref<EnemyManager> SpEnemies()
{
    return EnemyManager::get_IsAvailable() ? EnemyManager::get_Instance() : nullptr;
}

Ref<managed::String> SpText(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

bool SpIsNamed(const Ref<managed::String>& name, std::string_view text)
{
    return name && name->ToUtf8() == text;
}

void SpSound(const Ref<VelmoEngine::AudioClip>& clip)
{
    if (VelmoEngine::IsSome(clip) && SoundManager::get_IsAvailable())
        if (const Ref<SoundManager> sound = SoundManager::get_Instance())
            sound->PlayOneShotDefault(clip);
}

} // namespace SplitterLocal

using namespace SplitterLocal;

// ---- Engine messages ----

void SplitterEnemy::Awake()
{
    BaseEnemy::Awake();
    const Ref<VelmoEngine::GameObject> holder = VelmoEngine::GameObject::Find(SpText(CombatStrings::kTileRegistryObject));
    registry = VelmoEngine::IsSome(holder) ? holder->GetComponent<EnemyTileRegistry>() : nullptr;
    timer = get_gameObject()->AddComponent<CountdownTimer>();
}

void SplitterEnemy::Update()
{
    // The base step is left out during a jump, since it would move the enemy along its path while
    // JumpStep sets the position. A paused jump runs neither.
    if (alive && !jumping)
        BaseEnemy::Update();
    else if (alive && jumping && !jumpPaused)
        JumpStep();
}

// ---- Spawn ----

void SplitterEnemy::Spawn(Ref<Waypoints> route, Ref<managed::String> key, int32_t tag)
{
    // A second Spawn on a living enemy is ignored, so its jump and split state is not reset
    // midway.
    if (alive)
        return;
    BaseEnemy::Spawn(std::move(route), std::move(key), tag);
    jumping = splitting = jumpPaused = false;
    jumpElapsed = 0.0f;
    waveTag = tag;
    markers = nullptr;
    targets = nullptr;
    if (!VelmoEngine::IsSome(registry))
    {
        // Pooled before the registry's scene was there: look again.
        const Ref<VelmoEngine::GameObject> holder =
            VelmoEngine::GameObject::Find(SpText(CombatStrings::kTileRegistryObject));
        registry = VelmoEngine::IsSome(holder) ? holder->GetComponent<EnemyTileRegistry>() : nullptr;
    }
    // Without a registry or a record both arrays stay null, and Split later makes no children.
    if (const Ref<EnemyTileAssignment> record =
            VelmoEngine::IsSome(registry) ? registry->Acquire(enemyType) : nullptr)
    {
        markers = record->GetPathMarkers();
        targets = record->FindTargets();
    }
}

// ---- Death and the split ----

void SplitterEnemy::Die(bool animate)
{
    (void)animate;
    const Ref<EnemyManager> enemies = SpEnemies();
    // A type with no spawn references dies in the ordinary way, which is how a child that does not
    // split further ends.
    if (!enemies || !enemies->GetSpawnRefs(enemyType))
    {
        BaseEnemy::Die(true);
        return;
    }
    // Further Die calls while the clip runs are dropped, so one death gives one split.
    if (splitting)
        return;
    dead = true;
    splitting = true;
    if (const Ref<SFXManager> fx = SpEffects())
        chargeEffect = fx->PlayAt(kChargeEffect, get_transform()->get_position(), false);
    // The burst runs on its own countdown, separate from the clip that triggers Split.
    if (VelmoEngine::IsSome(timer))
        timer->StartCountdownForced(
            kBurstDelay, CountdownTimer::Callback::Bind<&SplitterEnemy::PlayBurst>(Ref<SplitterEnemy>(this)), true);
    const Ref<managed::String> clip = SpText(CombatStrings::kSplitClip);
    if (!VelmoEngine::IsSome(effectController) || !effectController->HasClip(clip))
    {
        // Nothing would end a clip it does not have.
        Split();
        return;
    }
    effectController->Play(clip, true);
    // Split removes this handler again by binding the same method and object.
    effectController->AddClipFinishedHandler(
        EffectController::Handler::Bind<&SplitterEnemy::Split>(Ref<SplitterEnemy>(this)));
}

void SplitterEnemy::PlayBurst()
{
    if (const Ref<SFXManager> fx = SpEffects())
    {
        burstEffect = fx->PlayAt(kBurstEffect, get_transform()->get_position(), false);
        WatchSlot(kBurstEffect, burstEffect);
    }
}

Ref<EnemySpawnRef> SplitterEnemy::SplitChild() const
{
    const Ref<EnemyManager> enemies = SpEnemies();
    const Ref<EnemyKindEntry::SpawnRefList> refs = enemies ? enemies->GetSpawnRefs(enemyType) : nullptr;
    // The list names the kind of the children, not each child: a single entry with id 10 is
    // accepted and Split uses it twice, while two entries, or an id of 14, give null.
    const Ref<EnemySpawnRef> only = refs && refs->GetCount() == 1 ? (*refs)[0] : nullptr;
    if (!only || only->id < kFirstChildId || only->id > kLastChildId)
    {
        VelmoEngine::Debug::Log(std::string(CombatStrings::kSplitBadRefs) + std::to_string(enemyType));
        return nullptr;
    }
    return only;
}

void SplitterEnemy::Split()
{
    // Removed first, so that clips played later by this enemy do not trigger another split.
    if (VelmoEngine::IsSome(effectController))
        effectController->RemoveClipFinishedHandler(
            EffectController::Handler::Bind<&SplitterEnemy::Split>(Ref<SplitterEnemy>(this)));
    const Ref<EnemySpawnRef> child = SplitChild();
    bool placed = child != nullptr;
    // Both landing places must be complete before either child is made; one missing marker or
    // target cancels the pair.
    for (int32_t i = 0; placed && i < 2; ++i)
        placed = markers && targets && i < markers->GetLength() && i < targets->GetLength() &&
                 VelmoEngine::IsSome((*markers)[i]) && VelmoEngine::IsSome((*targets)[i]);
    // Logged only when a child kind was found, because SplitChild has already logged the other
    // failure.
    if (child && !placed)
        VelmoEngine::Debug::Log(std::string(CombatStrings::kSplitNoRecord) + std::to_string(enemyType));
    const Ref<EnemyManager> enemies = SpEnemies();
    const Vector3 here = get_transform()->get_position();
    for (int32_t i = 0; placed && enemies && i < 2; ++i)
    {
        const Ref<PathMarker>& marker = (*markers)[i];
        const Ref<VelmoEngine::GameObject>& target = (*targets)[i];
        // The state describes the walk after landing: parent, path and position are those of the
        // target place.
        const Ref<MovementState> state = managed::New<MovementState>();
        state->parent = marker->get_transform()->get_parent();
        state->position = target->get_transform()->get_position();
        state->source = marker;
        state->waypoints = marker->FindBranchContaining(target);
        // The walk goes on to the waypoint after the landing place: a target at index 3 of its
        // branch gives 4.
        state->waypointIndex = marker->IndexInBranch(target) + 1;
        const Ref<VelmoEngine::GameObject> made = enemies->SpawnEnemyAt(state, child->id, child->statKey, waveTag);
        if (!VelmoEngine::IsSome(made))
            continue;
        // The child was spawned at its landing place; it is moved back to the parent's position to
        // start the jump there.
        made->get_transform()->set_position(here);
        const Ref<SplitterEnemy> jumper = made->GetComponent<SplitterEnemy>();
        if (!VelmoEngine::IsSome(jumper))
            continue;
        // Must come before the parent is cleared below, because it stores the current parent for
        // EndJump to restore.
        jumper->PrepareJump();
        const Vector3 at = made->get_transform()->get_position();
        if (const Ref<SFXManager> fx = SpEffects())
            jumper->trailEffect = fx->Play(kTrailEffect, at, made->get_transform(), true);
        jumper->jumpStart = at;
        jumper->jumpTarget = target;
        // In the air the child hangs on no tile, so a turning tile does not carry it along.
        made->get_transform()->set_parent(nullptr);
    }
    SpSound(splitSound);
    // Split or not, it leaves the live list as any dead enemy does.
    BaseEnemy::Die(false);
}

// ---- The jump of a child ----

void SplitterEnemy::PrepareJump()
{
    if (!alive || jumping)
        return;
    savedParent = get_transform()->get_parent();
    jumping = true;
    jumpElapsed = 0.0f;
    // The current clip is saved only if it is not the jump clip; otherwise EndJump would bring the
    // jump clip back as the walk.
    if (VelmoEngine::IsSome(effectController) && !dead &&
        !SpIsNamed(effectController->CurrentName(), CombatStrings::kJumpClip))
    {
        savedClip = effectController->CurrentName();
        effectController->Play(SpText(CombatStrings::kJumpClip));
    }
}

Ref<SplitterEnemy::PathPoints> SplitterEnemy::BuildJumpPath() const
{
    // Built anew at each step from the target's present position, so the arc follows a target that
    // moves. With no target it rises and comes back to jumpStart.
    const Vector3 end = VelmoEngine::IsSome(jumpTarget) ? jumpTarget->get_transform()->get_position() : jumpStart;
    // Shifts the inner points towards each other. From (0,0,0) to (3,0,0) dx is 0.1, and the
    // points are (0,0,0), (0.1,4,-0.1), (2.9,4,-0.1) and (3,0,0).
    const float dx = jumpStart.x >= end.x ? -0.1f : 0.1f;
    return PathPoints::Create({jumpStart, Vector3(jumpStart.x + dx, jumpStart.y + 4.0f, jumpStart.z - 0.1f),
                               Vector3(end.x - dx, end.y + 4.0f, end.z - 0.1f), end});
}

void SplitterEnemy::JumpStep()
{
    jumpElapsed += VelmoEngine::Time::get_deltaTime();
    // A duration of zero or less lands at once, which also keeps the division below from dividing
    // by zero.
    if (jumpDuration <= 0.0f || jumpElapsed > jumpDuration)
    {
        EndJump();
        return;
    }
    get_transform()->set_position(Tween::Tweener::PathPoint(BuildJumpPath(), jumpElapsed / jumpDuration));
}

void SplitterEnemy::EndJump()
{
    // The slot number is kept after the stop; AreAttachedEffectsFinished clears it once the trail
    // no longer plays.
    if (trailEffect != -1)
        if (const Ref<SFXManager> fx = SpEffects())
        {
            WatchSlot(kTrailEffect, trailEffect);
            fx->Stop(kTrailEffect, trailEffect, false);
        }
    SpSound(landSound);
    if (!alive || !jumping)
        return;
    // On its place exactly, whatever the last frame's step.
    if (VelmoEngine::IsSome(jumpTarget))
        get_transform()->set_position(jumpTarget->get_transform()->get_position());
    // Back under the parent saved before the flight, so it moves with its tile again.
    get_transform()->set_parent(savedParent);
    jumping = false;
    // If a tile is turning at the moment of landing, the enemy joins the pause instead of walking
    // off. Otherwise the saved clip returns, but only if the jump clip is still current, so a clip
    // started in the meantime is kept.
    if (RotatingTileManager::get_IsAvailable() && RotatingTileManager::get_Instance() &&
        RotatingTileManager::get_Instance()->IsAnyTileTurning())
        PauseForFreeze();
    else if (VelmoEngine::IsSome(effectController) && savedClip &&
             SpIsNamed(effectController->CurrentName(), CombatStrings::kJumpClip))
        effectController->Play(savedClip);
}

// ---- Freeze, pause, effects and timers ----

void SplitterEnemy::PauseForFreeze()
{
    // A splitting enemy ignores this pause, so its split clip can run to the end and trigger
    // Split.
    if (alive && !splitting)
        BaseEnemy::PauseForFreeze();
}

void SplitterEnemy::ResumeAfterFreeze()
{
    if (alive && !splitting)
        BaseEnemy::ResumeAfterFreeze();
}

void SplitterEnemy::PauseTweensAndEffects(bool selfOnly)
{
    // Repeated calls stop here. The paused flag is not set in this method, so the base call has to
    // come after the work that depends on this test.
    if (!alive || paused)
        return;
    // With selfOnly the jump, the effects and the clip keep running; the burst countdown is paused
    // in both cases.
    if (!selfOnly)
    {
        jumpPaused = true;
        if (const Ref<SFXManager> fx = SpEffects())
            for (const auto& [kind, slot] : {std::pair{kChargeEffect, chargeEffect}, std::pair{kTrailEffect, trailEffect},
                                             std::pair{kBurstEffect, burstEffect}})
                if (slot != -1)
                    fx->PauseInstance(kind, slot);
        if (VelmoEngine::IsSome(effectController))
            effectController->PauseCurrent();
    }
    if (VelmoEngine::IsSome(timer))
        timer->Pause();
    BaseEnemy::PauseTweensAndEffects(selfOnly);
}

void SplitterEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    // Only a paused enemy is resumed; the steps below mirror PauseTweensAndEffects and must be
    // kept in line with it.
    if (!alive || !paused)
        return;
    if (!selfOnly)
    {
        jumpPaused = false;
        if (const Ref<SFXManager> fx = SpEffects())
            for (const auto& [kind, slot] : {std::pair{kChargeEffect, chargeEffect}, std::pair{kTrailEffect, trailEffect},
                                             std::pair{kBurstEffect, burstEffect}})
                if (slot != -1)
                    fx->ResumeInstance(kind, slot);
        if (VelmoEngine::IsSome(effectController))
            effectController->ResumeCurrent();
    }
    if (VelmoEngine::IsSome(timer))
        timer->Resume();
    BaseEnemy::ResumeTweensAndEffects(selfOnly);
}

void SplitterEnemy::StopTimers()
{
    BaseEnemy::StopTimers();
    // Also cancels a burst that is still waiting for its delay.
    if (VelmoEngine::IsSome(timer))
        timer->Stop();
}

void SplitterEnemy::StopAttachedEffects()
{
    BaseEnemy::StopAttachedEffects();
    const Ref<SFXManager> fx = SpEffects();
    // Pointers to the slots, so the loop can reset the fields themselves. They go to -1 even
    // without an effects manager, so no old slot number is used again.
    for (const auto& [kind, slot] : {std::pair{kBurstEffect, &burstEffect}, std::pair{kTrailEffect, &trailEffect},
                                     std::pair{kChargeEffect, &chargeEffect}})
    {
        if (*slot != -1 && fx)
            fx->Stop(kind, *slot, true);
        *slot = -1;
    }
}

bool SplitterEnemy::AreAttachedEffectsFinished()
{
    const Ref<SFXManager> fx = SpEffects();
    // Asking also tidies up: a slot whose effect has ended is set to -1. Without an effects
    // manager each slot counts as finished, so the answer does not wait for effects that cannot be
    // checked.
    for (const auto& [kind, slot] : {std::pair{kBurstEffect, &burstEffect}, std::pair{kTrailEffect, &trailEffect},
                                     std::pair{kChargeEffect, &chargeEffect}})
        if (*slot != -1 && (!fx || !fx->IsPlaying(kind, *slot)))
            *slot = -1;
    return BaseEnemy::AreAttachedEffectsFinished() && burstEffect == -1 && trailEffect == -1 && chargeEffect == -1;
}

} // namespace Game
