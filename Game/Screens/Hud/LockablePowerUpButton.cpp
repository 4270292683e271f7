/*
 * Paints a power-up button from the power-up manager's state: SetKind moves the subscription to
 * another kind, and Subscribe ends by choosing the locked or the normal look.
 */
#include "Game/Screens/Hud/LockablePowerUpButton.h"

#include "Game/Combat/PowerUps/PowerUpManager.h"

#include "ScriptApi/Prelude.h"

namespace Game {

using managed::Ref;

namespace lockable_button_detail {

void ShowObjectOf(const Ref<VelmoEngine::Component>& component, bool shown)
{
    if (VelmoEngine::IsSome(component))
        component->get_gameObject()->SetActive(shown);
}

// Held back while frozen, behind an open overlay or while one runs: when the manager refuses to use one.
bool PowerUpsUnavailable(const PowerUpManager& powerUps)
{
    return powerUps.frozen || powerUps.overlayOpen || powerUps.anyActive;
}

} // namespace lockable_button_detail

using namespace lockable_button_detail;

void LockablePowerUpButton::SetKind(int32_t value)
{
    // Unsubscribe runs while kind still holds the old value; Subscribe then picks the icon from
    // the new one.
    Unsubscribe();
    kind = value;
    Subscribe();
}

void LockablePowerUpButton::Subscribe()
{
    ShowObjectOf(countLabel, true);
    ShowObjectOf(frame, true);
    PowerUpButton::Subscribe();
    // Last, because it may hide the label and frame shown above.
    ApplyLockLook();
}

void LockablePowerUpButton::ApplyLockLook()
{
    const Ref<PowerUpManager> powerUps = HudReferences::Existing<PowerUpManager>();
    // A missing manager counts as unlocked: the label and frame stay, with a null icon.
    const bool locked = powerUps && PowerUpsUnavailable(*powerUps);
    if (locked)
        ShowIcon(powerUps->GetPowerUpAltIcon(kind));
    else
        ShowIcon(powerUps ? powerUps->GetPowerUpIcon(kind) : nullptr);
    ShowObjectOf(countLabel, !locked);
    ShowObjectOf(frame, !locked);
}

Ref<HudReferences> LockablePowerUpButton::GetScreenRefs()
{
    // A failed lookup is not kept, so the next call tries again.
    if (!screenRefs)
        screenRefs = HudReferences::Existing<HudReferences>();
    return screenRefs;
}

} // namespace Game
