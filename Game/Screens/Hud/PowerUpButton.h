#pragma once
// A button that stands for one power-up kind: the kind's icon and, on its label, how many the player holds, kept
// current by the kind's count-changed event while the button is enabled.

#include "Game/Screens/Widgets/ItemButtonBase.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class PowerUpButton : public ItemButtonBase
{
    VELMO_SCRIPT("Game", PowerUpButton, ItemButtonBase)
    VELMO_FIELDS(managed::kFieldPublic, countLabel)
    VELMO_METHODS(OnEnable, OnDisable, Refresh, Unsubscribe, UpdateCount, Subscribe, ClearIcon)

public:
    using Handler = managed::Func<void()>;

    void OnEnable() { Subscribe(); }
    void OnDisable() { Unsubscribe(); }

    // The kind's icon (none without an entry) and its count.
    void Refresh() override;
    // The count, then the kind's count-changed event followed (once: a button already following it is only
    // brought up to date).
    virtual void Subscribe();
    // Stops following the count; nothing once the power-up manager has shut down (the flag then stays set).
    void Unsubscribe() override;
    // The held count of the kind in decimal, read back from the power-up manager ("0" without an entry).
    virtual void UpdateCount();
    void ClearIcon();

    // The base's kind is the power-up kind, 0 to 5.
    managed::Ref<MeshTextSprite> countLabel;

    // The icon sprite shows the texture (none for an object that is not a texture).
    void ShowIcon(const managed::Ref<VelmoEngine::Object>& picture);
};

} // namespace Game
