#pragma once
// An enemy that walks the manager's summoner markers, stops at markers to call enemies from its groups (with its
// own wave tag), and after its start delay joins the normal path on tile 1, where it no longer stops.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyKindEntry.h"
#include "Game/Combat/Enemies/Movement/MarkerPathMovement.h"
#include "Game/Core/CountdownTimer.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class SummonerEnemy : public BaseEnemy
{
    VELMO_SCRIPT("Game", SummonerEnemy, BaseEnemy)
    VELMO_FIELDS(managed::kFieldPublic, summonSound, startDelay, minInterval, maxInterval, minStops, maxStops)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, markerMovement, summonGroups, groupIndex,
                 currentOption, delayTimer, effectTimer, waveTag, summoning, standing, joinRoute, interval, elapsed,
                 markersLeft, savedRoute, savedMarker, summonEffect, savedClip)
    VELMO_METHODS(Awake, Spawn, SetRoute, Move, Update, StopTimers, StopAttachedEffects, AreAttachedEffectsFinished,
                  PauseTweensAndEffects, ResumeTweensAndEffects, OnStartDelayDone, StartSummonStop,
                  PlaySummonEffect, StartSummoning, CallOne, EndSummoning, ApplySavedRoute)

public:
    using GroupList = EnemyKindEntry::GroupList;

    static constexpr int32_t kSummonEffect = 16;
    // Called kinds that walk without a tile under them.
    static bool IsLooseKind(int32_t id) { return id == 6 || id == 7 || id == 29 || id == 30; }

    void Awake() override;
    void Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag) override;
    void SetRoute(managed::Ref<Waypoints> route, managed::Ref<PathMarker> from) override;
    void Move() override;
    void Update() override;
    void StopTimers() override;
    void StopAttachedEffects() override;
    bool AreAttachedEffectsFinished() override;
    void PauseTweensAndEffects(bool selfOnly) override;
    void ResumeTweensAndEffects(bool selfOnly) override;

    void OnStartDelayDone();
    void StartSummonStop();
    void PlaySummonEffect();
    void StartSummoning();
    void CallOne();
    void EndSummoning();
    void ApplySavedRoute();

    managed::Ref<VelmoEngine::AudioClip> summonSound;
    float startDelay = 0.0f;
    float minInterval = 0.0f;
    float maxInterval = 0.0f;
    int32_t minStops = 0;
    int32_t maxStops = 2;
    managed::Ref<MarkerPathMovement> markerMovement;
    managed::Ref<GroupList> summonGroups;
    int32_t groupIndex = 0;
    managed::Ref<SummonOption> currentOption;
    managed::Ref<CountdownTimer> delayTimer;
    managed::Ref<CountdownTimer> effectTimer;
    int32_t waveTag = 0;
    bool summoning = false;
    bool standing = false;
    bool joinRoute = true;
    float interval = 0.0f;
    float elapsed = 0.0f;
    int32_t markersLeft = 0;
    managed::Ref<Waypoints> savedRoute;
    managed::Ref<PathMarker> savedMarker;
    int32_t summonEffect = -1;
    managed::Ref<managed::String> savedClip;

private:
    // Tile 1's marker nearest to the enemy; none without the tile.
    managed::Ref<PathMarker> NearestTileMarker();
    managed::Ref<SummonGroup> CurrentGroup() const;
};

} // namespace Game
