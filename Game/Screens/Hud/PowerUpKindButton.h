#pragma once
// A power-up button whose kind is given at run time, for lists filled in code.

#include "Game/Screens/Hud/PowerUpButton.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class PowerUpKindButton : public PowerUpButton
{
    VELMO_SCRIPT("Game", PowerUpKindButton, PowerUpButton)
    VELMO_METHODS(Start, SetKind, Subscribe)

public:
    // The kind's icon.
    void Start();
    // Icon and count, then the count followed.
    void SetKind(int32_t value) override;
    // The icon (the count untouched), then the button's own subscription.
    void Subscribe() override;
};

} // namespace Game
