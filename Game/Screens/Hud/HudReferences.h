#pragma once
// What the HUD's scripts share: the coin counter, the shop screen and its controller, the item-unlock screen.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Shop/ShopController.h"
#include "Game/Screens/Shop/ShopScreen.h"
#include "Game/Screens/Shop/ItemUnlockScreen.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class HudReferences : public Singleton<HudReferences>
{
    VELMO_SCRIPT("Game", HudReferences, Singleton<HudReferences>)
    VELMO_FIELDS(managed::kFieldPublic, coinsCounter, shopScreen, itemUnlockScreen, shopController)

public:
    const managed::Ref<CoinsCounter>& GetCoinsCounter() const { return coinsCounter; }
    const managed::Ref<ShopScreen>& GetShopScreen() const { return shopScreen; }
    const managed::Ref<ItemUnlockScreen>& GetItemUnlockScreen() const { return itemUnlockScreen; }
    const managed::Ref<ShopController>& GetShopController() const { return shopController; }

    managed::Ref<CoinsCounter> coinsCounter;
    managed::Ref<ShopScreen> shopScreen;
    managed::Ref<ItemUnlockScreen> itemUnlockScreen;
    managed::Ref<ShopController> shopController;
};

} // namespace Game
