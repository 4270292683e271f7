#pragma once
// A power-up button with a locked look while power-ups are unavailable: the locked icon, no count, no frame.

#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PowerUpButton.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class LockablePowerUpButton : public PowerUpButton
{
    VELMO_SCRIPT("Game", LockablePowerUpButton, PowerUpButton)
    VELMO_FIELDS(managed::kFieldPublic, frame)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, screenRefs)
    VELMO_METHODS(SetKind, Subscribe, ApplyLockLook, GetScreenRefs)

public:
    void SetKind(int32_t value) override;
    // Count label and frame shown, the count followed, then the lock look.
    void Subscribe() override;
    // Locked while the power-up manager holds power-ups back: locked icon, label and frame hidden; otherwise the
    // normal icon with both shown. Read at each Subscribe.
    void ApplyLockLook();
    // The HUD's references, fetched on first use.
    managed::Ref<HudReferences> GetScreenRefs();

    // Shown with the count (set in the scene).
    managed::Ref<VelmoEngine::Component> frame;
    managed::Ref<HudReferences> screenRefs;
};

} // namespace Game
