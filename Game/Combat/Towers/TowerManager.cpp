#include "Game/Combat/Towers/TowerManager.h"

#include "Game/Core/GameStrings.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

#include <array>
#include <string>

namespace Game {

using managed::Ref;

namespace {
// Range radius per kind and level, in world units.
constexpr std::array<std::array<float, TowerManager::kLevelCount>, 9> kRanges{{
    {1.0f, 2.0f, 3.0f},
    {1.0f, 2.0f, 3.0f},
    {1.0f, 2.0f, 3.0f},
    {1.0f, 2.0f, 3.0f},
    {1.0f, 2.0f, 3.0f},
    {1.0f, 2.0f, 3.0f},
    {1.0f, 2.0f, 3.0f},
    {1.0f, 2.0f, 3.0f},
    {1.0f, 2.0f, 3.0f},
}};
} // namespace

Ref<BaseTower> TowerManager::CreateTower(int32_t kind)
{
    if (kind < 0 || kind >= towerKinds || kind >= static_cast<int32_t>(kRanges.size()))
        return nullptr;
    Ref<VelmoEngine::GameObject> go = VelmoEngine::GameObject::Create(managed::String::FromUtf8(std::string(GameStrings::kTowerObjectPrefix) + std::to_string(kind)));
    Ref<BaseTower> tower = go->AddComponent<BaseTower>();
    if (tower)
        tower->Kind = kind;
    return tower;
}

float TowerManager::GetRange(int32_t kind, int32_t level) const
{
    if (kind < 0 || kind >= static_cast<int32_t>(kRanges.size()))
        return 0.0f;
    return kRanges[static_cast<size_t>(kind)][static_cast<size_t>(level >= 0 && level < kLevelCount ? level : 0)];
}

void TowerManager::OpenBuildMenu(VelmoEngine::Vector3 position, Ref<TileSlotController> slots)
{
    lastMenu = VelmoEngine::prelude::Str(GameStrings::kTowerBuildMenu);
    menuPosition = position;
    menuTower = nullptr;
    menuSlots = std::move(slots);
}

void TowerManager::OpenTowerMenu(Ref<BaseTower> tower, Ref<TileSlotController> slots)
{
    lastMenu = VelmoEngine::prelude::Str(GameStrings::kTowerMenu);
    menuTower = std::move(tower);
    menuSlots = std::move(slots);
}

void TowerManager::CloseTowerPopup()
{
    if (lastMenu)
    {
        const Ref<VelmoEngine::GameObject> hud =
            VelmoEngine::GameObject::Find(VelmoEngine::prelude::Str(ScreenTexts::kHudObjectName));
        if (VelmoEngine::IsSome(hud))
            if (const Ref<TowerPopupMenu> menu = hud->GetComponent<TowerPopupMenu>(); VelmoEngine::IsSome(menu))
                menu->Hide();
    }
    lastMenu = nullptr;
    menuTower = nullptr;
    menuSlots = nullptr;
}

Ref<managed::String> TowerManager::get_LastMenu() const
{
    return lastMenu ? lastMenu : managed::String::FromUtf8("");
}

} // namespace Game
