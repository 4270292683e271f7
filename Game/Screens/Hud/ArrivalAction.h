#pragma once
// What the game manager does when the camera's next move ends: the camera path mover's mode.

#include <cstdint>

namespace Game {

enum class ArrivalAction : int32_t
{
    Unset = -1,
    BeginLevel = 0,
    Resume = 1,
    Pause = 2,
};

} // namespace Game
