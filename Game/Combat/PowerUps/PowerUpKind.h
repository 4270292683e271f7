#pragma once
// The six power-up kinds. The level controller reaches the rewind by kind 0, the slot controller asks about the
// boost by kind 5, towers follow kinds 0, 2 and 4; the enumerator's name is part of the kind's stock key.

#include <cstdint>
#include <string_view>

namespace Game {

enum class PowerUpKind : int32_t
{
    Rewind = 0,
    FreezeAll = 1,
    ChainStrike = 2,
    ExtraLives = 3,
    TileSpin = 4,
    TowerBoost = 5,
};

inline constexpr int32_t kPowerUpKindCount = 6;

// The enumerator's name of kind; empty outside 0 to 5.
constexpr std::string_view PowerUpKindName(int32_t kind)
{
    switch (kind)
    {
    case 0: return "Rewind";
    case 1: return "FreezeAll";
    case 2: return "ChainStrike";
    case 3: return "ExtraLives";
    case 4: return "TileSpin";
    case 5: return "TowerBoost";
    default: return {};
    }
}

} // namespace Game
