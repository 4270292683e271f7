#pragma once
// The in-level tutorial's step, as the HUD, the tower popup menu and the coins counter read it.

#include <cstdint>

namespace Game {

enum class TutorialStep : int32_t
{
    Idle = 0,              // no step shown
    Waiting = 1,           // a step was completed; nothing shown
    BuildTower = 2,        // build the first tower on the target slot (level 0)
    UpgradeTower = 3,      // upgrade the tower on the target slot (level 0)
    RotateTile = 4,        // turn the first tile (level 0)
    ShowContent = 5,       // look at a level content object
    SellTower = 6,         // sell the tower on the target slot (level 0)
    CallNextWave = 7,      // use the call-the-next-wave button (level 1)
    BuildSecondTower = 8,  // build a tower on the new target slot (level 0)
    OpenPowerUps = 9,      // open the power-up drawer (level 2)
};

} // namespace Game
