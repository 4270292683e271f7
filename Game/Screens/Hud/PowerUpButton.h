#pragma once
// A button of the HUD power-up bar: the power-up kind it stands for (its icon and count come with the screens).

#include "Game/Screens/Widgets/ItemButtonBase.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class PowerUpButton : public ItemButtonBase
{
    VELMO_SCRIPT("Game", PowerUpButton, ItemButtonBase)
    VELMO_FIELDS(managed::kFieldPublic, kind)
    VELMO_METHODS(GetKind, SetKind)

public:
    int32_t GetKind() const { return kind; }
    virtual void SetKind(int32_t value) { kind = value; }

    // The power-up kind, 0 to 5.
    int32_t kind = 0;
};

} // namespace Game
