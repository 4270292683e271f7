#pragma once
// Owns the level's enemies: the scene's kinds with their tuning from the enemy data, a pool per kind the level
// uses, the live list and the queries towers and projectiles make every frame, pause and freeze of every enemy,
// the death events and sounds, and the seen flags in the preferences.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Enemies/EnemyKindEntry.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/Singleton.h"
#include "Game/Level/PathMarker.h"
#include "Game/Level/SpawnGate.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <utility>

namespace Game {

// The live enemies and the queries' answers.
using EnemyRefList = managed::List<managed::Ref<BaseEnemy>>;

class EnemyManager : public Singleton<EnemyManager>
{
    VELMO_SCRIPT("Game", EnemyManager, Singleton<EnemyManager>)
    VELMO_FIELDS(managed::kFieldPublic, kinds, type12Markers, type12MarkerIndex, type15Markers, type15Cursor,
                 type22Marker, levelLaneSpreads, stepDelay)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, kindsById, kindsByType, liveEnemies, enemyData,
                 sharedIntegers, seenFlags, frozen, downloadAbandoned, downloadTimer, rangeResults, beamResults,
                 segmentResults, EnemyKilled, EnemyTypeKilled, EnemyObjectKilled)
    VELMO_EVENTS(EnemyKilled, EnemyTypeKilled, EnemyObjectKilled)
    VELMO_METHODS(Awake, OnEnable, OnDisable, LoadData, ParseData, PrepareLevel, SpawnEnemy, SpawnEnemyAt,
                  GetPooledEnemy, RemoveLiveEnemy, NotifyEnemyKilled, ClearLevel, GetEnemySpeed, GetEnemyHealth,
                  GetEnemyArmour, GetEnemyReward, GetEnemyDamage, GetAbilityValueA, GetAbilityValueB,
                  GetAbilityValueC, GetAbilityRate, GetKindId, GetSpawnRefs, GetSummonGroups, GetTimedSteps,
                  GetType22Floats, CanSummonerCall, GetLevelLaneSpread, GetType12Marker, NextType15Marker,
                  GetEnemiesInBeam, GetEnemiesOnSegment, IsEnemySeen, MarkEnemySeen, LoadSeenFlags,
                  SaveSeenFlags, PauseEnemies, ResumeEnemies, OnLevelCompleted, OnLevelQuit, OnGamePaused,
                  OnGameResumed, RaiseEnemyTypeKilled, RaiseEnemyObjectKilled)
    VELMO_OVERLOADS(GetEnemiesInRange, managed::Ref<EnemyRefList>(VelmoEngine::Vector3, float),
                    managed::Ref<EnemyRefList>(managed::Ref<EnemyRefList>, VelmoEngine::Vector3, float))
    VELMO_OVERLOADS(GetNearestEnemy, managed::Ref<BaseEnemy>(VelmoEngine::Vector3, float),
                    managed::Ref<BaseEnemy>(VelmoEngine::Vector3, float, managed::Ref<EnemyRefList>))
    VELMO_GETTERS(Type12MarkerIndex, StepDelay, LiveEnemies, SharedIntegers)
    VELMO_SETTERS(Type12MarkerIndex)

public:
    using KindList = managed::List<managed::Ref<EnemyKindEntry>>;
    using KindMap = managed::Dictionary<int32_t, managed::Ref<EnemyKindEntry>>;
    using EnemyList = EnemyRefList;
    using IntList = managed::List<int32_t>;
    using FlagMap = managed::Dictionary<int32_t, bool>;
    using MarkerArray = managed::Array<managed::Ref<PathMarker>>;
    using FloatArray = managed::Array<float>;
    using Waypoints = BaseEnemy::Waypoints;

    static constexpr int32_t kTypeCount = BaseEnemy::kTypeCount;
    // The panel whose showing turns a freeze's end into a paused walk clip.
    static constexpr int32_t kHintPanel = 5;
    // Level identifiers that pull in others when pools are built: 9 brings 9 to 12, 22 its summons.
    static constexpr int32_t kGroupKind = 9;
    static constexpr int32_t kGroupLastKind = 12;
    static constexpr int32_t kSummonerKind = 22;
    static constexpr int32_t kSpawnSoundInterval = 4;

    EnemyManager();

    // ---- Engine messages ----
    void Awake();
    void OnEnable();
    void OnDisable();

    // ---- Data ----
    void LoadData();
    // Fills the kinds' tuning from the enemy data; a malformed entry is skipped with one error naming it.
    void ParseData(managed::Ref<managed::String> json);
    // The reading itself, into the given kinds, maps and shared list; false when the text has no entry list.
    static bool ReadEnemyData(const managed::Ref<managed::String>& json, const managed::Ref<KindList>& kinds,
                              const managed::Ref<KindMap>& kindsById, const managed::Ref<KindMap>& kindsByType,
                              const managed::Ref<IntList>& sharedIntegers);
    // Pools for the levels manager's current level; every cursor back to 0.
    void PrepareLevel();

    // ---- Spawning ----
    managed::Ref<VelmoEngine::GameObject> SpawnEnemy(managed::Ref<SpawnGate> gate, int32_t id,
                                                     managed::Ref<managed::String> key, int32_t waveTag);
    managed::Ref<VelmoEngine::GameObject> SpawnEnemyAt(managed::Ref<MovementState> state, int32_t id,
                                                       managed::Ref<managed::String> key, int32_t waveTag);
    // An activated pool member, listed live; none (logged) for a kind without members.
    managed::Ref<BaseEnemy> GetPooledEnemy(int32_t id, managed::Ref<managed::String> key, int32_t waveTag);
    void RemoveLiveEnemy(managed::Ref<BaseEnemy> enemy);
    // The death events in order (EnemyKilled, EnemyTypeKilled, EnemyObjectKilled), then the kind's death sound.
    void NotifyEnemyKilled(int32_t enemyType, managed::Ref<VelmoEngine::GameObject> enemyObject);
    void ClearLevel();

    // ---- Tuning by type and stat key (0 for an unknown type, kind or key) ----
    float GetEnemySpeed(int32_t type, managed::Ref<managed::String> key) const;
    float GetEnemyHealth(int32_t type, managed::Ref<managed::String> key) const;
    float GetEnemyArmour(int32_t type, managed::Ref<managed::String> key) const;
    int32_t GetEnemyReward(int32_t type, managed::Ref<managed::String> key) const;
    int32_t GetEnemyDamage(int32_t type, managed::Ref<managed::String> key) const;
    float GetAbilityValueA(int32_t type, managed::Ref<managed::String> key) const;
    float GetAbilityValueB(int32_t type, managed::Ref<managed::String> key) const;
    float GetAbilityValueC(int32_t type, managed::Ref<managed::String> key) const;
    float GetAbilityRate(int32_t type, managed::Ref<managed::String> key) const;

    // ---- Kind lists ----
    // The kind identifier of the type; -1 when no kind has it (0 is a kind of its own).
    int32_t GetKindId(int32_t type) const;
    managed::Ref<EnemyKindEntry::SpawnRefList> GetSpawnRefs(int32_t type) const;
    managed::Ref<EnemyKindEntry::GroupList> GetSummonGroups(int32_t type) const;
    managed::Ref<EnemyKindEntry::StepList> GetTimedSteps(int32_t type) const;
    managed::Ref<EnemyKindEntry::FloatList> GetType22Floats() const;
    bool CanSummonerCall(int32_t id) const;

    // ---- Paths and lanes ----
    float GetLevelLaneSpread() const;
    managed::Ref<PathMarker> GetType12Marker(int32_t index) const;
    managed::Ref<PathMarker> NextType15Marker();
    void set_Type12MarkerIndex(int32_t index) { type12MarkerIndex = index; }
    int32_t get_Type12MarkerIndex() const { return type12MarkerIndex; }
    float get_StepDelay() const { return stepDelay; }
    const managed::Ref<EnemyList>& get_LiveEnemies() const { return liveEnemies; }
    const managed::Ref<IntList>& get_SharedIntegers() const { return sharedIntegers; }

    // ---- Queries, over the live list in order. The lists returned are the manager's own, refilled by the next
    // call of the same query (nothing is allocated per frame); the Into forms fill the caller's list. ----
    managed::Ref<EnemyList> GetEnemiesInRange(VelmoEngine::Vector3 position, float range);
    managed::Ref<EnemyList> GetEnemiesInRange(managed::Ref<EnemyList> exclude, VelmoEngine::Vector3 position,
                                              float range);
    void GetEnemiesInRangeInto(const managed::Ref<EnemyList>& results, const managed::Ref<EnemyList>& exclude,
                               VelmoEngine::Vector3 position, float range) const;
    managed::Ref<BaseEnemy> GetNearestEnemy(VelmoEngine::Vector3 position, float range)
    {
        return GetNearestEnemy(position, range, nullptr);
    }
    managed::Ref<BaseEnemy> GetNearestEnemy(VelmoEngine::Vector3 position, float range,
                                            managed::Ref<EnemyList> exclude);
    managed::Ref<EnemyList> GetEnemiesInBeam(VelmoEngine::Vector2 origin, VelmoEngine::Vector2 direction, float width);
    managed::Ref<EnemyList> GetEnemiesOnSegment(VelmoEngine::Vector2 from, VelmoEngine::Vector2 to, float width);
    void GetEnemiesOnSegmentInto(const managed::Ref<EnemyList>& results, VelmoEngine::Vector2 from,
                                 VelmoEngine::Vector2 to, float width) const;

    // ---- Seen flags ----
    bool IsEnemySeen(int32_t id) const;
    void MarkEnemySeen(int32_t id);
    void LoadSeenFlags();
    void SaveSeenFlags();

    // ---- Pause and freeze ----
    void PauseEnemies();
    void ResumeEnemies(bool keepPaused);
    void OnLevelCompleted();
    void OnLevelQuit();
    void OnGamePaused();
    void OnGameResumed();

    // ---- Events ----
    using Handler = managed::Func<void()>;
    void add_EnemyKilled(managed::Ref<Handler> handler) { EnemyKilled.Add(handler); }
    void remove_EnemyKilled(managed::Ref<Handler> handler) { EnemyKilled.Remove(handler); }
    using TypeHandler = managed::Func<void(int32_t)>;
    void add_EnemyTypeKilled(managed::Ref<TypeHandler> handler) { EnemyTypeKilled.Add(handler); }
    void remove_EnemyTypeKilled(managed::Ref<TypeHandler> handler) { EnemyTypeKilled.Remove(handler); }
    void RaiseEnemyTypeKilled(int32_t enemyType) { EnemyTypeKilled.Raise(enemyType); }
    using ObjectHandler = managed::Func<void(managed::Ref<VelmoEngine::GameObject>)>;
    void add_EnemyObjectKilled(managed::Ref<ObjectHandler> handler) { EnemyObjectKilled.Add(handler); }
    void remove_EnemyObjectKilled(managed::Ref<ObjectHandler> handler) { EnemyObjectKilled.Remove(handler); }
    void RaiseEnemyObjectKilled(managed::Ref<VelmoEngine::GameObject> enemy) { EnemyObjectKilled.Raise(enemy); }

    managed::Ref<KindList> kinds;
    managed::Ref<MarkerArray> type12Markers;
    int32_t type12MarkerIndex = 0;
    managed::Ref<MarkerArray> type15Markers;
    int32_t type15Cursor = 0;
    managed::Ref<PathMarker> type22Marker;
    managed::Ref<FloatArray> levelLaneSpreads;
    float stepDelay = 0.0f;
    managed::Ref<KindMap> kindsById;
    managed::Ref<KindMap> kindsByType;
    managed::Ref<EnemyList> liveEnemies;
    managed::Ref<VelmoEngine::TextAsset> enemyData;
    managed::Ref<IntList> sharedIntegers;
    managed::Ref<FlagMap> seenFlags;
    bool frozen = false;
    // The wave-data download: given up (the local data stays), and its time limit.
    bool downloadAbandoned = false;
    managed::Ref<CountdownTimer> downloadTimer;
    managed::Ref<EnemyList> rangeResults;
    managed::Ref<EnemyList> beamResults;
    managed::Ref<EnemyList> segmentResults;
    managed::EventField<void()> EnemyKilled;
    managed::EventField<void(int32_t)> EnemyTypeKilled;
    managed::EventField<void(managed::Ref<VelmoEngine::GameObject>)> EnemyObjectKilled;

private:
    const EnemyTuning* FindTuning(int32_t type, const managed::Ref<managed::String>& key) const;
    managed::Ref<EnemyKindEntry> KindOfType(int32_t type) const;
    managed::Ref<EnemyKindEntry> KindOfId(int32_t id) const;
    bool IsNeeded(const EnemyKindEntry& kind, const managed::Ref<IntList>& used) const;
    void FillPool(EnemyKindEntry& kind);
    managed::Ref<BaseEnemy> MakeMember(EnemyKindEntry& kind);
    void PlaySpawnSound(EnemyKindEntry& kind);
    template <class F> void ForEachAlivePoolMember(F&& f);
};

} // namespace Game
