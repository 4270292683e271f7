/*
 * Fetches the icon for a kind set at run time and leaves count and event handling to the base
 * button.
 */
#include "Game/Screens/Hud/PowerUpKindButton.h"

#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Screens/Hud/HudReferences.h"

namespace Game {

using managed::Ref;

static Ref<VelmoEngine::Object> PowerUpKindButtonIcon(int32_t kind)
{
    const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>();
    return powerUps ? powerUps->GetPowerUpIcon(kind) : nullptr;
}

void PowerUpKindButton::Start()
{
    ShowIcon(PowerUpKindButtonIcon(kind));
}

void PowerUpKindButton::SetKind(int32_t value)
{
    // A button following another kind's count lets it go first.
    Unsubscribe();
    // Changed only after Unsubscribe, which removes the handler under the old kind.
    kind = value;
    Refresh();
    Subscribe();
}

void PowerUpKindButton::Subscribe()
{
    ShowIcon(PowerUpKindButtonIcon(kind));
    PowerUpButton::Subscribe();
}

} // namespace Game
