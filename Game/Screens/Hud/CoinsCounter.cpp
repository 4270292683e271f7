#include "Game/Screens/Hud/CoinsCounter.h"

#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Hud/PanelController.h"

#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

void CoinsCounter::AddCoins(int32_t amount)
{
    SetCoins(coins + amount);
    CoinsChanged.Raise();
}

void CoinsCounter::SetCoins(int32_t value)
{
    if (value == coins)
        return;
    coins = value;
    if (VelmoEngine::IsSome(label))
        label->set_Text(managed::String::FromUtf8(std::to_string(value)));
}

bool CoinsCounter::TrySpendForTower(int32_t kind)
{
    const managed::Ref<TowerManager> towers = TowerManager::get_IsAvailable() ? TowerManager::get_Instance() : nullptr;
    return TrySpend(towers ? towers->GetBuildCost(kind) : 0);
}

bool CoinsCounter::CanAffordTower(int32_t kind) const
{
    const managed::Ref<TowerManager> towers = TowerManager::get_IsAvailable() ? TowerManager::get_Instance() : nullptr;
    return coins >= (towers ? towers->GetBuildCost(kind) : 0);
}

bool CoinsCounter::CanAfford(int32_t amount) const
{
    if (LevelsManager::get_IsAvailable())
        if (const managed::Ref<LevelsManager> levels = LevelsManager::get_Instance(); levels && levels->get_LevelIndex() == 0)
            if (PanelController::get_IsAvailable())
                if (const managed::Ref<PanelController> panel = PanelController::get_Instance();
                    panel && !panel->get_SpendingAllowed())
                    return false;
    return coins >= amount;
}

} // namespace Game
