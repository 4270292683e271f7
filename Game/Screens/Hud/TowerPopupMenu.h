#pragma once
// The tower popup menu on the HUD: the build menu of a free slot and the upgrade-and-sell menu of a tower, with
// the range-circle colour of each tower kind.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Math/Color.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class TowerPopupMenu : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TowerPopupMenu, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, optionColours)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, hideCount)
    VELMO_METHODS(Hide, OptionColourAt, GetKindColour)

public:
    using ColourArray = managed::Array<VelmoEngine::Color>;
    // The options the menu has colours for (one per tower kind).
    static constexpr int32_t kOptionCount = 9;

    // Closes the menu (its panels slide out).
    void Hide() { ++hideCount; }
    // The option's colour; black past the options or without an entry.
    VelmoEngine::Color OptionColourAt(int32_t index) const
    {
        if (index < 0 || index >= kOptionCount || !optionColours || index >= optionColours->GetLength())
            return VelmoEngine::Color::get_black();
        return (*optionColours)[index];
    }
    // The range circle's colour of that tower kind.
    VelmoEngine::Color GetKindColour(int32_t kind) const { return OptionColourAt(kind); }

    managed::Ref<ColourArray> optionColours;
    int32_t hideCount = 0;
};

} // namespace Game
