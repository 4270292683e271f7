#pragma once
// One button of the tower popup menu. Its kind is the option it stands for: a tower kind on the build menu, the
// upgrade option's kCentralKind or minus the tower's kind (sell) on a tower's menu. Its price is coloured by
// whether the player can pay it; on the first level it blinks only when the tutorial expects it.

#include "Game/Screens/Widgets/ItemButtonBase.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "ScriptApi/Math/Color.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class TowerPopupMenu;

class TowerOptionSlot : public ItemButtonBase
{
    VELMO_SCRIPT("Game", TowerOptionSlot, ItemButtonBase)
    VELMO_FIELDS(managed::kFieldPublic, priceLabel, towerSprite, menu)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, affordableColour, unaffordableColour,
                 refundColour, resetRequested)
    VELMO_METHODS(SetKind, RefreshOption)

public:
    // The upgrade option of a built tower.
    static constexpr int32_t kCentralKind = 999;

    // Stores the kind and refreshes the option's look.
    void SetKind(int32_t value) override;
    // Price, colour, icon and blink for the menu's mode, the coins and the first level's tutorial step.
    void RefreshOption();

    managed::Ref<MeshTextSprite> priceLabel;
    // Shown on the sell option only: the tower being sold.
    managed::Ref<MeshSpriteBase> towerSprite;
    managed::Ref<TowerPopupMenu> menu;
    VelmoEngine::Color affordableColour{0.2549f, 0.0353f, 0.2902f, 1.0f};
    VelmoEngine::Color unaffordableColour{0.1451f, 0.1451f, 0.1451f, 1.0f};
    VelmoEngine::Color refundColour{1.0f, 1.0f, 0.0f, 1.0f};
    // Set by the menu after an option was carried out: the button's look is to be put back.
    bool resetRequested = false;
};

} // namespace Game
