#pragma once
// Keeps the level's enemies: pools, spawns, pauses and resumes them.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Game/Level/SpawnGate.h"
#include "ScriptApi/Core/GameObject.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class EnemyManager : public Singleton<EnemyManager>
{
    VELMO_SCRIPT("Game", EnemyManager, Singleton<EnemyManager>)
    VELMO_FIELDS(managed::kFieldPublic, type12MarkerIndex)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, EnemyTypeKilled, EnemyObjectKilled)
    VELMO_EVENTS(EnemyTypeKilled, EnemyObjectKilled)
    VELMO_METHODS(RaiseEnemyTypeKilled, RaiseEnemyObjectKilled, NotifyEnemyKilled)

public:
    // Pauses every live enemy (a freeze or the overlay).
    void PauseEnemies() {}
    // Resumes them; keepPaused keeps the ones a freeze holds.
    void ResumeEnemies(bool keepPaused) { (void)keepPaused; }
    // Readies the pools for the levels manager's level data.
    void PrepareLevel() {}
    // Spawns one enemy of kind at gate (its route), for the wave; the tag selects the kind's tuning.
    void SpawnEnemy(managed::Ref<SpawnGate> gate, int32_t enemyKind, managed::Ref<managed::String> tag, int32_t wave)
    {
        (void)gate, (void)enemyKind, (void)tag, (void)wave;
    }
    // The gate index the next enemy of type 12 starts its marker walk from.
    void set_Type12MarkerIndex(int32_t index) { type12MarkerIndex = index; }
    int32_t get_Type12MarkerIndex() const { return type12MarkerIndex; }
    // Whether the player has met this kind (the new-enemy notice shows once).
    bool IsEnemySeen(int32_t enemyKind) const { (void)enemyKind; return true; }
    void MarkEnemySeen(int32_t enemyKind) { (void)enemyKind; }
    // The kind identifier of the enemy data for an enemy type; -1 when no kind has that type.
    int32_t GetKindId(int32_t enemyType) const { (void)enemyType; return -1; }

    using TypeHandler = managed::Func<void(int32_t)>;
    // An enemy of that type was killed.
    void add_EnemyTypeKilled(managed::Ref<TypeHandler> handler) { EnemyTypeKilled.Add(handler); }
    void remove_EnemyTypeKilled(managed::Ref<TypeHandler> handler) { EnemyTypeKilled.Remove(handler); }
    void RaiseEnemyTypeKilled(int32_t enemyType) { EnemyTypeKilled.Raise(enemyType); }

    using ObjectHandler = managed::Func<void(managed::Ref<VelmoEngine::GameObject>)>;
    // An enemy died: its game object.
    void add_EnemyObjectKilled(managed::Ref<ObjectHandler> handler) { EnemyObjectKilled.Add(handler); }
    void remove_EnemyObjectKilled(managed::Ref<ObjectHandler> handler) { EnemyObjectKilled.Remove(handler); }
    void RaiseEnemyObjectKilled(managed::Ref<VelmoEngine::GameObject> enemy) { EnemyObjectKilled.Raise(enemy); }

    // A dying enemy's report: the death events, the type's first, each only when it has listeners. The kinds'
    // death clips come with the enemies.
    void NotifyEnemyKilled(int32_t enemyType, managed::Ref<VelmoEngine::GameObject> enemyObject)
    {
        EnemyTypeKilled.Raise(enemyType);
        EnemyObjectKilled.Raise(std::move(enemyObject));
    }

    int32_t type12MarkerIndex = 0;
    managed::EventField<void(int32_t)> EnemyTypeKilled;
    managed::EventField<void(managed::Ref<VelmoEngine::GameObject>)> EnemyObjectKilled;
};

} // namespace Game
