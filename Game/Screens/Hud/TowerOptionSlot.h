#pragma once
// One button of the tower popup menu. Its kind is the option it stands for: a tower kind on the build menu, the
// central (upgrade) button's kCentralKind or minus the tower's kind (sell) on a tower's menu. The price label and
// the icons come with the screens.

#include "Game/Screens/Widgets/ItemButtonBase.h"

#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class TowerOptionSlot : public ItemButtonBase
{
    VELMO_SCRIPT("Game", TowerOptionSlot, ItemButtonBase)
    VELMO_FIELDS(managed::kFieldPublic, kind)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, resetRequested)
    VELMO_METHODS(GetKind, SetKind)

public:
    // The central button of a built tower.
    static constexpr int32_t kCentralKind = 999;

    int32_t GetKind() const { return kind; }
    void SetKind(int32_t value) { kind = value; }

    int32_t kind = 0;
    // Set by the menu after an option was carried out: the button's look is to be put back.
    bool resetRequested = false;
};

} // namespace Game
