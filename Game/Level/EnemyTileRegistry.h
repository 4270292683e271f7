#pragma once
// The level's fixed places for the enemy kinds that are tied to two rotating tiles: each record names two tiles,
// a path marker on each and a target object under each marker. An enemy of such a kind takes the first free record
// of its kind; every record is free again when a level begins.

#include "Game/Level/PathMarker.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class EnemyTileAssignment final : public managed::Object
{
    VELMO_MEMBERS(EnemyTileAssignment)
    VELMO_FIELDS(managed::kFieldPublic, tileIndices, markerIndices, targetNames, enemyKind, inUse)
    VELMO_METHODS(GetPathMarkers, FindTargets, SetInUse, IsInUse, MatchesKind)

public:
    using IntArray = managed::Array<int32_t>;
    using NameArray = managed::Array<managed::Ref<managed::String>>;
    using MarkerArray = managed::Array<managed::Ref<PathMarker>>;
    using ObjectArray = managed::Array<managed::Ref<VelmoEngine::GameObject>>;

    static constexpr int32_t kPlaces = 2;

    // For each place: its tile of the active layout asked for its marker (a tile's first past its list); an entry
    // stays empty where the tile or marker is missing.
    managed::Ref<MarkerArray> GetPathMarkers() const;
    // For each place: the marker's first child of the target's name (the marker's parent's children when the
    // marker has none). Either missing: one error; the array comes back in any case.
    managed::Ref<ObjectArray> FindTargets() const;
    void SetInUse(bool value) { inUse = value; }
    bool IsInUse() const { return inUse; }
    bool MatchesKind(int32_t kind) const { return enemyKind == kind; }

    managed::Ref<IntArray> tileIndices;
    managed::Ref<IntArray> markerIndices;
    managed::Ref<NameArray> targetNames;
    int32_t enemyKind = 0;
    bool inUse = false;

private:
    managed::Ref<PathMarker> MarkerAt(int32_t place) const;
};

class EnemyTileRegistry : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", EnemyTileRegistry, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, records)
    VELMO_METHODS(OnLevelBegun, Acquire)

public:
    using RecordArray = managed::Array<managed::Ref<EnemyTileAssignment>>;

    void OnEnable();
    void OnDisable();
    // Every record free.
    void OnLevelBegun();
    // The first free record of the kind, now in use; none when every such record is taken.
    managed::Ref<EnemyTileAssignment> Acquire(int32_t enemyKind);

    managed::Ref<RecordArray> records;
};

} // namespace Game
