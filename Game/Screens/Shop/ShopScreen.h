#pragma once
// The shop: the player's coins.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class ShopScreen : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ShopScreen, VelmoEngine::MonoBehaviour)

public:
    void Show() {}
    // Adds amount to the player's coins (nothing for 0).
    void AddCoins(int32_t amount) { (void)amount; }
};

} // namespace Game
