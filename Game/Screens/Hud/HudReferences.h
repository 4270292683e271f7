#pragma once
// What the HUD's scripts share: the coins counter, the shop screen and its controller, the item-unlock screen,
// set in the level scene.

#include "Game/Core/Singleton.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/ScriptClass.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Shop/ShopController.h"
#include "Game/Screens/Shop/ShopScreen.h"
#include "Game/Screens/Shop/ItemUnlockScreen.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <utility>

namespace Game {

class HudReferences : public Singleton<HudReferences>
{
    VELMO_SCRIPT("Game", HudReferences, Singleton<HudReferences>)
    VELMO_FIELDS(managed::kFieldPublic, coinsCounter, shopScreen, itemUnlockScreen, shopController)
    VELMO_METHODS(GetCoinsCounter, GetShopScreen, GetItemUnlockScreen, GetShopController)

public:
    const managed::Ref<CoinsCounter>& GetCoinsCounter() const { return coinsCounter; }
    const managed::Ref<ShopScreen>& GetShopScreen() const { return shopScreen; }
    const managed::Ref<ItemUnlockScreen>& GetItemUnlockScreen() const { return itemUnlockScreen; }
    const managed::Ref<ShopController>& GetShopController() const { return shopController; }

    // The scene's single instance of a Singleton<T> manager when the scene has one (also a released one still
    // standing); none otherwise. Never makes one: the HUD asks while the level scene unloads, when a made manager
    // would outlive it. Unsubscribing callers test the shut-down flag themselves.
    template <class T>
    static managed::Ref<T> Existing()
    {
        if (!T::holder)
        {
            const managed::Ref<managed::String> name = managed::String::FromUtf8(managed::ClassOf<T>()->GetName());
            if (!VelmoEngine::GameObject::Find(name))
                return nullptr;
        }
        const managed::Ref<T> found = T::get_Instance();
        return VelmoEngine::IsSome(found) ? found : nullptr;
    }
    // The coins counter of the scene's holder, when both are there.
    static managed::Ref<CoinsCounter> FindCoinsCounter()
    {
        const managed::Ref<HudReferences> hud = Existing<HudReferences>();
        return hud && VelmoEngine::IsSome(hud->coinsCounter) ? hud->coinsCounter : nullptr;
    }

    managed::Ref<CoinsCounter> coinsCounter;
    managed::Ref<ShopScreen> shopScreen;
    managed::Ref<ItemUnlockScreen> itemUnlockScreen;
    managed::Ref<ShopController> shopController;
};

} // namespace Game
