#pragma once
// The combos of the level: the count of each combo kind made.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class ComboManager : public Singleton<ComboManager>
{
    VELMO_SCRIPT("Game", ComboManager, Singleton<ComboManager>)
    VELMO_FIELDS(managed::kFieldPublic, comboCounts)

public:
    using CountMap = managed::Dictionary<managed::Ref<managed::String>, int32_t>;

    // Kind (decimal text) to count; made on first use and counted into.
    const managed::Ref<CountMap>& GetComboCounts();
    void SetComboCounts(managed::Ref<CountMap> counts) { comboCounts = std::move(counts); }

    managed::Ref<CountMap> comboCounts;
};

} // namespace Game
