#pragma once
// The towers of the level, their ranges and their build and upgrade menus.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Math/Vector.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class TileSlotController;

class TowerManager : public Singleton<TowerManager>
{
    VELMO_SCRIPT("Game", TowerManager, Singleton<TowerManager>)
    VELMO_FIELDS(managed::kFieldPublic, towerKinds)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, lastMenu, menuPosition, menuTower, menuSlots)
    VELMO_METHODS(CreateTower, GetRange, OpenBuildMenu, OpenTowerMenu, CloseTowerPopup, PrepareLevel)
    VELMO_GETTERS(LastMenu)

public:
    static constexpr int32_t kLevelCount = BaseTower::kMaxLevel + 1;

    void PrepareLevel() {}
    // A new tower object of kind (at the scene's top, not built yet); none for a kind beyond the table.
    managed::Ref<BaseTower> CreateTower(int32_t kind);
    // The range radius in world units; 0 for a kind beyond the table, the base level's for a level out of range.
    float GetRange(int32_t kind, int32_t level) const;
    // The build menu at a free slot, the upgrade-and-sell menu of a tower; both answer that controller.
    void OpenBuildMenu(VelmoEngine::Vector3 position, managed::Ref<TileSlotController> slots);
    void OpenTowerMenu(managed::Ref<BaseTower> tower, managed::Ref<TileSlotController> slots);
    // Closes the tower popup menu (the HUD's) when one shows.
    void CloseTowerPopup();
    // "build", "tower" or "" (closed): the menu open last.
    managed::Ref<managed::String> get_LastMenu() const;

    // The number of tower kinds.
    int32_t towerKinds = 9;
    managed::Ref<managed::String> lastMenu;
    VelmoEngine::Vector3 menuPosition;
    managed::Ref<BaseTower> menuTower;
    managed::Ref<TileSlotController> menuSlots;
};

} // namespace Game
