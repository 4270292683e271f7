#pragma once
// The records of the enemy data: one kind of the scene with its pool, and its tuning by stat key, the enemies a
// splitting kind spawns, a summoner's groups and a burrower's timed steps.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Core/RandomIndexBag.h"

#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

// One kind's tuning under one stat key; 0 until set.
class EnemyTuning final : public managed::Object
{
    VELMO_MEMBERS(EnemyTuning)
    VELMO_FIELDS(managed::kFieldPublic, speed, health, healthGrowth, armour, reward, damage, abilityValueA,
                 abilityValueB, abilityValueC, abilityRate)

public:
    float speed = 0.0f;
    float health = 0.0f;
    float healthGrowth = 0.0f;
    float armour = 0.0f;
    int32_t reward = 0;
    int32_t damage = 0;
    float abilityValueA = 0.0f;
    float abilityValueB = 0.0f;
    float abilityValueC = 0.0f;
    float abilityRate = 0.0f;
};

// An enemy a splitting kind spawns.
class EnemySpawnRef final : public managed::Object
{
    VELMO_MEMBERS(EnemySpawnRef)
    VELMO_FIELDS(managed::kFieldPublic, statKey, id)

public:
    managed::Ref<managed::String> statKey;
    int32_t id = 0;
};

// One enemy a summoner may call, at most maxCount times per use of its group.
class SummonOption final : public managed::Object
{
    VELMO_MEMBERS(SummonOption)
    VELMO_FIELDS(managed::kFieldPublic, statKey, id, maxCount, usedCount)

public:
    managed::Ref<managed::String> statKey;
    int32_t id = 0;
    int32_t maxCount = 0;
    int32_t usedCount = 0;
};

class SummonGroup final : public managed::Object
{
    VELMO_MEMBERS(SummonGroup)
    VELMO_FIELDS(managed::kFieldPublic, options)
    VELMO_METHODS(IsAvailable, ResetCounts, PickRandom)

public:
    using OptionList = managed::List<managed::Ref<SummonOption>>;

    SummonGroup() : options(managed::New<OptionList>()) {}

    static bool IsAvailable(const managed::Ref<SummonOption>& option)
    {
        return option && option->usedCount < option->maxCount;
    }
    void ResetCounts();
    // A random available option, counted as used; none when every one is used up (or there are none).
    managed::Ref<SummonOption> PickRandom();

    managed::Ref<OptionList> options;
};

// One step of the burrowing kind: a gate index and a delay in seconds.
class EnemyTimedStep final : public managed::Object
{
    VELMO_MEMBERS(EnemyTimedStep)
    VELMO_FIELDS(managed::kFieldPublic, gate, delay)

public:
    int32_t gate = 0;
    float delay = 0.0f;
};

// One enemy kind of the scene: prefab, identifier, type and pool size from the scene data, the rest from the data
// and the level.
class EnemyKindEntry final : public managed::Object
{
    VELMO_MEMBERS(EnemyKindEntry)
    VELMO_FIELDS(managed::kFieldPublic, prefabName, id, type, poolSize)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, pool, poolCursor, spawnClipBag, deathClipBag,
                 tuning, spawnRefs, summonGroups, timedSteps, values, appearances, lastWaveTag, spawnSoundCountdown)
    VELMO_METHODS(NextFromPool, ResetCounters)

public:
    using Pool = managed::List<managed::Ref<BaseEnemy>>;
    using TuningMap = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<EnemyTuning>>;
    using SpawnRefList = managed::List<managed::Ref<EnemySpawnRef>>;
    using GroupList = managed::List<managed::Ref<SummonGroup>>;
    using StepList = managed::List<managed::Ref<EnemyTimedStep>>;
    using FloatList = managed::List<float>;

    // The next member from the cursor on (counting an appearance when the wave tag changes); none past the pool.
    managed::Ref<BaseEnemy> NextFromPool(int32_t waveTag);
    // appearances, lastWaveTag and spawnSoundCountdown back to 0.
    void ResetCounters() { appearances = 0, lastWaveTag = 0, spawnSoundCountdown = 0; }

    managed::Ref<managed::String> prefabName;
    int32_t id = 0;
    int32_t type = 0;
    int32_t poolSize = 1;
    managed::Ref<Pool> pool;
    int32_t poolCursor = 0;
    managed::Ref<RandomIndexBag> spawnClipBag;
    managed::Ref<RandomIndexBag> deathClipBag;
    managed::Ref<TuningMap> tuning;
    managed::Ref<SpawnRefList> spawnRefs;
    managed::Ref<GroupList> summonGroups;
    managed::Ref<StepList> timedSteps;
    managed::Ref<FloatList> values;
    int32_t appearances = 0;
    int32_t lastWaveTag = 0;
    int32_t spawnSoundCountdown = 0;
};

} // namespace Game
