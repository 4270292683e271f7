/*
 * Decides which look a catalogue slot takes for the index it is given: empty for -1, the panel's
 * icon for an entry the panel lists as available, the panel's locked texture otherwise.
 */
#include "Game/Screens/Menu/ItemSlot.h"

#include "ScriptApi/Prelude.h"

namespace Game {

void ItemSlot::SetItem(int32_t index)
{
    itemIndex = index;
    // Cleared first because ShowAvailable does not touch isLocked; a slot that was locked before
    // would otherwise stay locked.
    ResetLook();
    if (index == -1)
    {
        ShowEmpty();
        return;
    }
    const bool available = IsSome(ownerPanel) && ownerPanel->GetAvailableItems() &&
                           ownerPanel->GetAvailableItems()->Contains(index);
    if (available)
        ShowAvailable(true);
    else
        ShowLocked();
}

void ItemSlot::ShowEmpty()
{
    isLocked = false;
    if (IsSome(contentObject))
        contentObject->SetActive(true);
}

void ItemSlot::ShowAvailable(bool visible)
{
    if (IsSome(contentObject))
        contentObject->SetActive(visible);
    if (IsSome(iconSprite))
        iconSprite->set_Texture(IsSome(ownerPanel) ? ownerPanel->GetIconTexture(itemIndex) : nullptr);
}

void ItemSlot::ShowLocked()
{
    isLocked = true;
    if (IsSome(iconSprite))
        iconSprite->set_Texture(IsSome(ownerPanel) ? ownerPanel->GetLockedTexture() : nullptr);
}

} // namespace Game
