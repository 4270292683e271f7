/*
 * Keeps the coin balance in PlayerPrefs under one key, so it belongs to no single ShopScreen
 * object.
 */
#include "Game/Screens/Shop/ShopScreen.h"

#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Device/PlayerPrefs.h"

namespace Game {

namespace {
managed::Ref<managed::String> CoinsKey() { return managed::String::FromUtf8(ScreenTexts::kPlayerCoinsKey); }
} // namespace

void ShopScreen::AddCoins(int32_t amount)
{
    if (amount == 0)
        return;
    // The stored balance is read first: 50 coins plus 20 saves 70.
    VelmoEngine::PlayerPrefs::SetInt(CoinsKey(), GetCoins() + amount);
}

int32_t ShopScreen::GetCoins() const
{
    return VelmoEngine::PlayerPrefs::GetInt(CoinsKey(), 0);
}

} // namespace Game
