#pragma once
// The shop's list of power-up buttons: the kinds the player has unlocked, over a background chosen by their
// number; a sale refreshes its kind's button.

#include "Game/Screens/Hud/PowerUpKindButton.h"
#include "Game/Screens/Hud/ResourceNameList.h"
#include "Game/Screens/Widgets/MenuPanelBase.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class PowerUpList : public MenuPanelBase<PowerUpKindButton>
{
    VELMO_SCRIPT("Game", PowerUpList, MenuPanelBase<PowerUpKindButton>)
    VELMO_FIELDS(managed::kFieldPublic, backgroundSprite, itemStep)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, nameSource, backgroundTexture, itemIds,
                 itemCount)
    VELMO_METHODS(Awake, RefreshButton, RefreshIds, OpenList, LoadBackground, Open, Close)

public:
    using Base = MenuPanelBase<PowerUpKindButton>;
    using KindArray = managed::Array<int32_t>;

    static constexpr int32_t kCapacity = 6;
    // Kinds above this have no button.
    static constexpr int32_t kLastKind = 5;

    // The name source from its own object.
    void Awake();
    // The button of that kind brought up to date (count and icon); kinds above 5 are ignored.
    void RefreshButton(int32_t kind);
    // The available kinds as item ids, then the buttons laid out again.
    void RefreshIds();
    // Closed without an unlocked slot; otherwise opened over its background.
    void OpenList();
    // The background for the number of unlocked slots (the quality's variant first); the previous one released.
    void LoadBackground();
    void Open();
    void Close() { Hide(); }

    managed::Ref<MeshSpriteBase> backgroundSprite;
    VelmoEngine::Vector3 itemStep{0.12f, 0.0f, 0.0f};
    managed::Ref<ResourceNameList> nameSource;
    managed::Ref<VelmoEngine::Texture> backgroundTexture;
    managed::Ref<KindArray> itemIds;
    int32_t itemCount = 0;

    // The first itemCount buttons on, a step apart from the template, each with its kind.
    void Layout() override;
};

} // namespace Game
