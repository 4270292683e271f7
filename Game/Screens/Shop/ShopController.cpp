/*
 * Records which power-up kind is up for sale: OfferSelected reads the kind from the bar's picked
 * button and hands it to Offer, which stores it in the pending fields.
 */
#include "Game/Screens/Shop/ShopController.h"

#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Screens/Hud/PowerUpButton.h"
#include "Game/Sprites/MeshSprites/TouchPicker.h"

namespace Game {

void ShopController::OfferSelected()
{
    if (!PowerUpManager::get_IsAvailable())
        return;
    const managed::Ref<PowerUpManager> powerUps = PowerUpManager::get_Instance();
    if (!powerUps || !powerUps->powerUpBar || !powerUps->powerUpBar->pickedObject)
        return;
    if (const managed::Ref<PowerUpButton> button = powerUps->powerUpBar->pickedObject->GetComponent<PowerUpButton>())
        Offer(button->GetKind());
}

void ShopController::Offer(int32_t kind, int32_t quantity)
{
    // A newer offer overwrites one still pending; nothing is queued.
    pendingKind = kind;
    pendingQuantity = quantity;
}

} // namespace Game
