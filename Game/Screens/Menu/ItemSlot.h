#pragma once
// One slot of a catalogue panel: the icon of the entry at its index, the locked look when the panel does not
// offer that entry, or nothing.

#include "Game/Screens/Widgets/ItemButtonBase.h"
#include "Game/Screens/Shop/CatalogList.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class ItemSlot : public ItemButtonBase
{
    VELMO_SCRIPT("Game", ItemSlot, ItemButtonBase)
    VELMO_FIELDS(managed::kFieldPublic, iconSprite, itemIndex, contentObject, ownerPanel)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, isLocked)
    VELMO_METHODS(SetItem, HideAvailable, IsLocked)

public:
    ItemSlot() = default;

    // -1: an empty slot.
    void SetItem(int32_t index);
    void ShowEmpty() override;
    void ShowAvailable(bool visible) override;
    void ShowLocked() override;
    // An entry shown available after a locked one is not locked any more.
    void ResetLook() override { isLocked = false; }
    void HideAvailable() { ShowAvailable(false); }
    bool IsLocked() const { return isLocked; }

    managed::Ref<MeshSpriteBase> iconSprite;
    int32_t itemIndex = -1;
    managed::Ref<VelmoEngine::GameObject> contentObject;
    managed::Ref<CatalogList> ownerPanel;
    bool isLocked = false;
};

} // namespace Game
