#pragma once
// The shop: the player's coins (kept across levels in a preference). The screen itself comes with the shop.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class ShopScreen : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ShopScreen, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, opening)
    VELMO_METHODS(Show, OfferItem, AddCoins, GetCoins)

public:
    // Opens the shop (its panel comes with the shop).
    void Show() { opening = true; }
    // Offers the item for sale (the screen comes with the shop).
    void OfferItem(int32_t item) { (void)item; }
    // Adds amount to the player's coins (nothing for 0).
    void AddCoins(int32_t amount);
    // The player's coins (0 before any).
    int32_t GetCoins() const;

    bool opening = false;
};

} // namespace Game
