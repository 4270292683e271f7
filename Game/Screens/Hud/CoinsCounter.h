#pragma once
// The HUD's coins: shown and owned.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class CoinsCounter : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", CoinsCounter, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, coins)

public:
    void AddCoins(int32_t amount) { coins += amount; }
    int32_t GetCoins() const { return coins; }
    void SetCoins(int32_t value) { coins = value; }

    int32_t coins = 0;
};

} // namespace Game
