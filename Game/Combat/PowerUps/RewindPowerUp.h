#pragma once
// The power-up that rewinds the level to the start of the current wave.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class RewindPowerUp : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", RewindPowerUp, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, currentWave)

public:
    // Follows the level controller's wave starts.
    void SetCurrentWave(int32_t wave) { currentWave = wave; }

    int32_t currentWave = -1;
};

} // namespace Game
