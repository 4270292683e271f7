/*
 * Hands out tile-bound places to enemies and resolves each into path markers and target objects.
 * The registry lends records through Acquire and frees them all on the game manager's LevelBegun
 * event, to which it listens while enabled. A record stores only indices and names; markers and
 * objects are looked up in the current tiles at each call, so nothing found is cached. Both
 * lookups go through MarkerAt and return arrays of two, with empty entries for what is missing.
 */
#include "Game/Level/EnemyTileRegistry.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/GameManager.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Prelude.h"

namespace Game {

using namespace VelmoEngine::prelude;

namespace {

// The first child of parent named name, or none.
Ref<GameObject> ChildNamed(const Ref<VelmoEngine::Transform>& parent, const Ref<String>& name)
{
    // Compares characters, not references, and looks at direct children only; the first of several
    // equal names wins.
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        const Ref<VelmoEngine::Transform> child = parent->GetChild(i);
        if (const Ref<String> childName = child->get_name(); childName && childName->GetChars() == name->GetChars())
            return child->get_gameObject();
    }
    return nullptr;
}

} // namespace

// The place must not be negative, as only the upper bounds are tested; the callers here pass 0 and
// 1.
Ref<PathMarker> EnemyTileAssignment::MarkerAt(int32_t place) const
{
    // Short arrays from the scene data leave the place empty rather than raising.
    if (!tileIndices || !markerIndices || place >= tileIndices->GetLength() || place >= markerIndices->GetLength())
        return nullptr;
    // A manager torn down with its scene is not made again.
    if (!RotatingTileManager::get_IsAvailable())
        return nullptr;
    const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
    if (IsNone(tiles))
        return nullptr;
    const Ref<RotatingTile> tile = tiles->GetTile((*tileIndices)[place]);
    if (IsNone(tile))
        return nullptr;
    return tile->GetPath((*markerIndices)[place]);
}

Ref<EnemyTileAssignment::MarkerArray> EnemyTileAssignment::GetPathMarkers() const
{
    Ref<MarkerArray> markers = MarkerArray::Create(kPlaces);
    for (int32_t i = 0; i < kPlaces; ++i)
        (*markers)[i] = MarkerAt(i);
    return markers;
}

Ref<EnemyTileAssignment::ObjectArray> EnemyTileAssignment::FindTargets() const
{
    Ref<ObjectArray> targets = ObjectArray::Create(kPlaces);
    for (int32_t i = 0; i < kPlaces; ++i)
    {
        const Ref<PathMarker> marker = MarkerAt(i);
        const Ref<String> name = targetNames && i < targetNames->GetLength() ? (*targetNames)[i] : nullptr;
        // The entry is left empty and the other place is still searched.
        if (IsNone(marker) || !name)
            continue;
        Ref<VelmoEngine::Transform> parent = marker->get_transform();
        // Only a marker without children hands the search to its parent.
        if (parent->get_childCount() == 0)
            parent = parent->get_parent();
        if (IsSome(parent))
            (*targets)[i] = ChildNamed(parent, name);
    }
    if (IsNone((*targets)[0]) || IsNone((*targets)[1]))
        Debug::LogError(Str(GameStrings::kTileTargetMissing));
    return targets;
}

namespace {

// Adding and removing each bind a new handler to the same object and method, so the removal relies
// on handlers comparing equal by those two.
Ref<GameManager::Handler> LevelBegunHandler(EnemyTileRegistry* registry)
{
    return GameManager::Handler::Bind<&EnemyTileRegistry::OnLevelBegun>(Ref<EnemyTileRegistry>(registry));
}

} // namespace

void EnemyTileRegistry::OnEnable()
{
    if (const Ref<GameManager> game = GameManager::get_Instance(); IsSome(game))
        game->add_LevelBegun(LevelBegunHandler(this));
}

void EnemyTileRegistry::OnDisable()
{
    // A manager already torn down is not looked for again.
    if (!GameManager::get_Exists())
        return;
    if (const Ref<GameManager> game = GameManager::get_Instance(); IsSome(game))
        game->remove_LevelBegun(LevelBegunHandler(this));
}

void EnemyTileRegistry::OnLevelBegun()
{
    if (!records)
        return;
    for (int32_t i = 0; i < records->GetLength(); ++i)
        if (const Ref<EnemyTileAssignment>& record = (*records)[i])
            record->SetInUse(false);
}

// Search and marking happen in one call, so two enemies of a kind get different records: with
// records of kinds 3, 5 and 5, the first request for 5 takes the second record, the next takes the
// third and another gets none.
Ref<EnemyTileAssignment> EnemyTileRegistry::Acquire(int32_t enemyKind)
{
    if (!records)
        return nullptr;
    for (int32_t i = 0; i < records->GetLength(); ++i)
    {
        const Ref<EnemyTileAssignment>& record = (*records)[i];
        if (record && record->MatchesKind(enemyKind) && !record->IsInUse())
        {
            record->SetInUse(true);
            return record;
        }
    }
    return nullptr;
}

} // namespace Game
