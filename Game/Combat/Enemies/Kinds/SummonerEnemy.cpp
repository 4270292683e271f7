/*
 * Runs an enemy that alternates between walking marker routes and standing still to call other
 * enemies. While tiles are off, the movement hands marker routes to SetRoute, which either passes
 * them on or saves them and opens a stop. A stop runs from StartSummonStop through StartSummoning
 * to CallOne, once per interval, until a draw gives no option; EndSummoning then releases the
 * saved route. The countdown started in Spawn turns tiles on, and from then on SetRoute looks for
 * a tile's path to join. The stop, pause and cleanup methods share summonEffect, where -1 means no
 * instance.
 */
#include "Game/Combat/Enemies/Kinds/SummonerEnemy.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Random.h"

namespace Game {

using managed::Ref;

namespace SummonerLocal {

Ref<SFXManager> SuEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

Ref<RotatingTile> SuFirstTile()
{
    if (!RotatingTileManager::get_IsAvailable())
        return nullptr;
    const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
    if (!VelmoEngine::IsSome(tiles))
        return nullptr;
    // As the base walk looks for its first tile route: a layout of one tile has only tile 0.
    const Ref<RotatingTile> tile = tiles->GetTile(1);
    return VelmoEngine::IsSome(tile) ? tile : tiles->GetTile(0);
}

Ref<managed::String> SuText(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

} // namespace SummonerLocal

using namespace SummonerLocal;

// ---- Engine messages ----

void SummonerEnemy::Awake()
{
    BaseEnemy::Awake();
    // One movement component is left in use: a MarkerPathMovement already on the body is kept, a
    // different one found by the base is destroyed, and a new one is added only if the body has
    // none.
    const Ref<BaseEnemyMovement> found = movement;
    markerMovement = VelmoEngine::IsSome(body) ? body->GetComponent<MarkerPathMovement>() : nullptr;
    if (VelmoEngine::IsSome(found) && Ref<BaseEnemyMovement>(markerMovement) != found)
        VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(found));
    if (!VelmoEngine::IsSome(markerMovement) && VelmoEngine::IsSome(body))
        markerMovement = body->AddComponent<MarkerPathMovement>();
    movement = markerMovement;
    if (movement)
    {
        movement->SetHasVerticalClips(hasVerticalClips);
        // MarkerPathMovement does nothing at the end of a marker route without its enemy, so the
        // link has to be set before the first step.
        movement->enemy = Ref<BaseEnemy>(this);
    }
    TakeTransforms();
    summonGroups = EnemyManager::get_IsAvailable() ? EnemyManager::get_Instance()->GetSummonGroups(enemyType) : nullptr;
    delayTimer = get_gameObject()->AddComponent<CountdownTimer>();
    effectTimer = get_gameObject()->AddComponent<CountdownTimer>();
}

void SummonerEnemy::Update()
{
    BaseEnemy::Update();
    if (!alive || paused || dead || !summoning)
        return;
    // CallOne draws the next option right after a spawn, so a draw that gives nothing ends the
    // stop on a following update without waiting out another interval. A missing group ends it the
    // same way.
    if (!currentOption)
    {
        EndSummoning();
        return;
    }
    elapsed += VelmoEngine::Time::get_deltaTime();
    if (elapsed >= interval)
    {
        // Subtracting keeps the overshoot: with an interval of 0.5 and elapsed at 0.53, 0.03
        // counts toward the next call. It must come before CallOne, which draws a new interval.
        elapsed -= interval;
        CallOne();
    }
}

void SummonerEnemy::Move()
{
    // The standing flag is set before summoning is, so the enemy also holds still while the summon
    // clip plays.
    if (alive && !waiting && !dead && !paused && !frozenTimed && !freezeHeld && !standing && movement)
        movement->Step();
}

// ---- Spawn and routes ----

void SummonerEnemy::Spawn(Ref<Waypoints> route, Ref<managed::String> key, int32_t tag)
{
    if (alive)
        return;
    BaseEnemy::Spawn(std::move(route), std::move(key), tag);
    summoning = standing = false;
    waveTag = tag;
    elapsed = 0.0f;
    groupIndex = 0;
    // Zero makes the first marker route handed to SetRoute open a stop.
    markersLeft = 0;
    currentOption = nullptr;
    savedRoute = nullptr;
    savedMarker = nullptr;
    if (VelmoEngine::IsSome(markerMovement))
    {
        // The enemy starts on markers with tiles off; the callback of the delay below turns them
        // on.
        markerMovement->SetUseTiles(false);
        markerMovement->SetNormalGoal(false);
    }
    if (VelmoEngine::IsSome(delayTimer))
        delayTimer->StartCountdownForced(
            startDelay, CountdownTimer::Callback::Bind<&SummonerEnemy::OnStartDelayDone>(Ref<SummonerEnemy>(this)),
            true);
}

// Ends the marker phase. A stop in progress is not cut short, since summoning and standing stay as
// they are; joinRoute takes effect at the next SetRoute.
void SummonerEnemy::OnStartDelayDone()
{
    if (VelmoEngine::IsSome(markerMovement))
    {
        markerMovement->SetUseTiles(true);
        markerMovement->ClearSource();
    }
    joinRoute = true;
}

Ref<PathMarker> SummonerEnemy::NearestTileMarker()
{
    const Ref<RotatingTile> tile = SuFirstTile();
    return VelmoEngine::IsSome(tile) ? tile->FindNearestPath(get_gameObject()) : nullptr;
}

// Chooses by phase. On markers, a count of 0 saves the route and opens a stop, while another count
// passes the route on at once. When the summon clip delays StartSummoning until after the
// decrement below, a drawn count of 1 lets one marker pass and stops at the next.
void SummonerEnemy::SetRoute(Ref<Waypoints> route, Ref<PathMarker> from)
{
    const bool onMarkers = VelmoEngine::IsSome(markerMovement) && !markerMovement->get_UseTiles();
    if (onMarkers && markersLeft == 0)
    {
        savedRoute = std::move(route);
        savedMarker = std::move(from);
        StartSummonStop();
    }
    else if (onMarkers)
    {
        savedRoute = std::move(route);
        savedMarker = std::move(from);
        ApplySavedRoute();
    }
    else if (joinRoute)
    {
        // The route passed in is ignored here: the enemy joins the path at the tile marker nearest
        // to it. If there is none, joinRoute stays set and the next call tries again.
        const Ref<PathMarker> marker = NearestTileMarker();
        savedRoute = nullptr;
        savedMarker = nullptr;
        if (VelmoEngine::IsSome(marker))
        {
            joinRoute = false;
            // From here on MarkerPathMovement leaves reached waypoints to the base walk.
            if (VelmoEngine::IsSome(markerMovement))
                markerMovement->SetNormalGoal(true);
            BaseEnemy::SetRoute(marker->NextBranch(), marker);
        }
    }
    else
        BaseEnemy::SetRoute(std::move(route), std::move(from));
    markersLeft -= 1;
}

// Calls the base version directly, so releasing a route neither counts as another marker nor opens
// a new stop. Both saved values are cleared at the end, so a second call does nothing.
void SummonerEnemy::ApplySavedRoute()
{
    if (!savedRoute || !VelmoEngine::IsSome(savedMarker))
        return;
    BaseEnemy::SetRoute(savedRoute, savedMarker);
    get_transform()->set_parent(nullptr);
    savedRoute = nullptr;
    savedMarker = nullptr;
}

// ---- Summoning ----

Ref<SummonGroup> SummonerEnemy::CurrentGroup() const
{
    // Null covers both missing groups and an index out of range; callers turn it into no option,
    // which makes the stop an empty one.
    return summonGroups && groupIndex >= 0 && groupIndex < summonGroups->GetCount() ? (*summonGroups)[groupIndex]
                                                                                    : nullptr;
}

void SummonerEnemy::StartSummonStop()
{
    standing = true;
    // Read before the summon clip plays, so that EndSummoning can go back to the earlier clip.
    savedClip = VelmoEngine::IsSome(effectController) ? effectController->CurrentName() : nullptr;
    if (VelmoEngine::IsSome(effectController) && effectController->HasClip(SuText(CombatStrings::kSummonClip)))
    {
        effectController->Play(SuText(CombatStrings::kSummonClip), true);
        effectController->AddClipFinishedHandler(
            EffectController::Handler::Bind<&SummonerEnemy::StartSummoning>(Ref<SummonerEnemy>(this)));
    }
    else
        StartSummoning();
    // The effect has its own countdown, whether summoning began at once or still waits for the
    // clip.
    if (VelmoEngine::IsSome(effectTimer))
        effectTimer->StartCountdownForced(
            1.0f, CountdownTimer::Callback::Bind<&SummonerEnemy::PlaySummonEffect>(Ref<SummonerEnemy>(this)), true);
}

void SummonerEnemy::PlaySummonEffect()
{
    const Ref<SFXManager> fx = SuEffects();
    if (!fx)
        return;
    const VelmoEngine::Vector3 at = get_transform()->get_position();
    // A flipped enemy passes a parameter table with the mirror key set to true. Both branches keep
    // the instance number, which the later pause, resume and stop calls need.
    if (VelmoEngine::IsSome(effectController) && effectController->IsFlipped())
        summonEffect = fx->PlayWithParameters(
            kSummonEffect, at,
            SFXManager::Hash({Ref<managed::Object>(SuText(CombatStrings::kSummonMirrorKey)), managed::Box(true)}),
            true);
    else
        summonEffect = fx->PlayAt(kSummonEffect, at, true);
}

void SummonerEnemy::StartSummoning()
{
    // Without this removal, a later clip end would start summoning afresh and replace the drawn
    // option, interval and marker count.
    if (VelmoEngine::IsSome(effectController))
        effectController->RemoveClipFinishedHandler(
            EffectController::Handler::Bind<&SummonerEnemy::StartSummoning>(Ref<SummonerEnemy>(this)));
    // The same group comes round again once groupIndex wraps, so its counts are reset before the
    // first draw of each stop.
    const Ref<SummonGroup> group = CurrentGroup();
    if (group)
        group->ResetCounts();
    markersLeft = VelmoEngine::Random::Range(minStops, maxStops);
    currentOption = group ? group->PickRandom() : nullptr;
    interval = VelmoEngine::Random::Range(minInterval, maxInterval);
    summoning = true;
    if (VelmoEngine::IsSome(summonSound) && SoundManager::get_IsAvailable())
        if (const Ref<SoundManager> sound = SoundManager::get_Instance())
            sound->PlayOneShotDefault(summonSound);
}

void SummonerEnemy::CallOne()
{
    if (!currentOption)
        return;
    const Ref<RotatingTile> tile = SuFirstTile();
    const Ref<MovementState> state = managed::New<MovementState>();
    // With a tile present, kind 5 gets it as parent, while kind 6 is spawned with no parent set
    // here.
    if (!IsLooseKind(currentOption->id) && VelmoEngine::IsSome(tile))
        state->parent = tile->get_transform();
    // The called enemy appears where the summoner stands but takes the branch of the nearest tile
    // marker. Without such a marker it is still spawned, and no route is filled in here.
    state->position = get_transform()->get_position();
    state->waypointIndex = 0;
    if (const Ref<PathMarker> marker = NearestTileMarker(); VelmoEngine::IsSome(marker))
    {
        state->source = marker;
        state->waypoints = marker->NextBranch();
    }
    if (EnemyManager::get_IsAvailable())
        EnemyManager::get_Instance()->SpawnEnemyAt(state, currentOption->id, currentOption->statKey, waveTag);
    const Ref<SummonGroup> group = CurrentGroup();
    currentOption = group ? group->PickRandom() : nullptr;
    interval = VelmoEngine::Random::Range(minInterval, maxInterval);
}

void SummonerEnemy::EndSummoning()
{
    summoning = standing = false;
    // The next stop uses the next group: with three groups the index runs 0, 1, 2, 0.
    groupIndex += 1;
    if (!summonGroups || groupIndex >= summonGroups->GetCount())
        groupIndex = 0;
    elapsed = 0.0f;
    if (VelmoEngine::IsSome(effectController) && savedClip)
        effectController->Play(savedClip);
    ApplySavedRoute();
    // A stop shorter than the effect's wait must not leave it looping behind.
    if (VelmoEngine::IsSome(effectTimer))
        effectTimer->Stop();
    if (summonEffect != -1)
        if (const Ref<SFXManager> fx = SuEffects())
            fx->Stop(kSummonEffect, summonEffect, true);
    summonEffect = -1;
}

// ---- Pause, effects and timers ----

void SummonerEnemy::PauseTweensAndEffects(bool selfOnly)
{
    if (!alive || paused)
        return;
    BaseEnemy::PauseTweensAndEffects(selfOnly);
    // The timers hold whatever selfOnly says; only the effect instance is spared by it.
    for (const Ref<CountdownTimer>& timer : {delayTimer, effectTimer})
        if (VelmoEngine::IsSome(timer))
            timer->Pause();
    if (!selfOnly && summonEffect != -1)
        if (const Ref<SFXManager> fx = SuEffects())
            fx->PauseInstance(kSummonEffect, summonEffect);
}

void SummonerEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    if (!alive || !paused)
        return;
    BaseEnemy::ResumeTweensAndEffects(selfOnly);
    for (const Ref<CountdownTimer>& timer : {delayTimer, effectTimer})
        if (VelmoEngine::IsSome(timer))
            timer->Resume();
    if (!selfOnly && summonEffect != -1)
        if (const Ref<SFXManager> fx = SuEffects())
            fx->ResumeInstance(kSummonEffect, summonEffect);
}

void SummonerEnemy::StopTimers()
{
    BaseEnemy::StopTimers();
    for (const Ref<CountdownTimer>& timer : {delayTimer, effectTimer})
        if (VelmoEngine::IsSome(timer))
            timer->Stop();
}

void SummonerEnemy::StopAttachedEffects()
{
    BaseEnemy::StopAttachedEffects();
    if (summonEffect != -1)
        if (const Ref<SFXManager> fx = SuEffects())
            fx->Stop(kSummonEffect, summonEffect, true);
    // The slot is freed even when there is no effects manager left to stop the instance.
    summonEffect = -1;
}

bool SummonerEnemy::AreAttachedEffectsFinished()
{
    const Ref<SFXManager> fx = SuEffects();
    // An instance that has ended, or whose manager is gone, gives up its slot here, so this query
    // also updates state.
    if (summonEffect != -1 && (!fx || !fx->IsPlaying(kSummonEffect, summonEffect)))
        summonEffect = -1;
    return BaseEnemy::AreAttachedEffectsFinished() && summonEffect == -1;
}

} // namespace Game
