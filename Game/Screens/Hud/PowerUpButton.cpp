/*
 * Shows one power-up kind's icon and stock, reading both from the power-up manager on demand
 * rather than keeping a copy. Subscribe hooks UpdateCount to the kind's stock event, and a flag
 * shared with Unsubscribe keeps one registration at a time. Both use the current kind, so kind
 * must stay unchanged between them.
 */
#include "Game/Screens/Hud/PowerUpButton.h"

#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Screens/Hud/HudReferences.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Texture.h"
#include "Platform/Managed/Cast.h"

#include <string>

namespace Game {

using managed::Ref;

void PowerUpButton::Refresh()
{
    const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>();
    ShowIcon(powerUps ? powerUps->GetPowerUpIcon(kind) : nullptr);
    UpdateCount();
}

void PowerUpButton::Subscribe()
{
    UpdateCount();
    if (subscribed)
        return;
    const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>();
    if (!powerUps)
        return;
    // Unsubscribe binds the same method on the same button to take this handler off; change the
    // two together.
    powerUps->AddStockChangedHandler(kind, Handler::Bind<&PowerUpButton::UpdateCount>(Ref<PowerUpButton>(this)));
    subscribed = true;
}

void PowerUpButton::Unsubscribe()
{
    if (!subscribed || !PowerUpManager::get_IsAvailable())
        return;
    const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>();
    if (!powerUps)
        return;
    powerUps->RemoveStockChangedHandler(kind, Handler::Bind<&PowerUpButton::UpdateCount>(Ref<PowerUpButton>(this)));
    subscribed = false;
}

void PowerUpButton::UpdateCount()
{
    if (VelmoEngine::IsNone(countLabel))
        return;
    const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>();
    // FindPowerUp is asked first, so a kind without an entry shows 0 and GetStock is not called
    // for it.
    const int32_t count = powerUps && powerUps->FindPowerUp(kind) ? powerUps->GetStock(kind) : 0;
    countLabel->set_Text(managed::String::FromUtf8(std::to_string(count)));
}

void PowerUpButton::ClearIcon()
{
    if (VelmoEngine::IsSome(icon))
        icon->set_Texture(nullptr);
}

void PowerUpButton::ShowIcon(const Ref<VelmoEngine::Object>& picture)
{
    if (VelmoEngine::IsNone(icon))
        return;
    const Ref<VelmoEngine::Texture> texture = picture ? managed::As<VelmoEngine::Texture>(picture) : nullptr;
    icon->set_Texture(VelmoEngine::IsSome(texture) ? texture : nullptr);
}

} // namespace Game
