#pragma once
// The combos of the level: the count of each combo kind made.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class ComboManager : public Singleton<ComboManager>
{
    VELMO_SCRIPT("Game", ComboManager, Singleton<ComboManager>)
    VELMO_FIELDS(managed::kFieldPublic, comboCounts)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, ComboAchieved, ComboCompleted)
    VELMO_EVENTS(ComboAchieved, ComboCompleted)

public:
    using CountMap = managed::Dictionary<managed::Ref<managed::String>, int32_t>;

    // Kind (decimal text) to count; made on first use and counted into.
    const managed::Ref<CountMap>& GetComboCounts();
    void SetComboCounts(managed::Ref<CountMap> counts) { comboCounts = std::move(counts); }

    using Handler = managed::Func<void()>;
    using SizeHandler = managed::Func<void(int32_t)>;
    // A combo was made; then, when it ends, its size.
    void add_ComboAchieved(managed::Ref<Handler> handler) { ComboAchieved.Add(handler); }
    void remove_ComboAchieved(managed::Ref<Handler> handler) { ComboAchieved.Remove(handler); }
    void add_ComboCompleted(managed::Ref<SizeHandler> handler) { ComboCompleted.Add(handler); }
    void remove_ComboCompleted(managed::Ref<SizeHandler> handler) { ComboCompleted.Remove(handler); }

    managed::Ref<CountMap> comboCounts;
    managed::EventField<void()> ComboAchieved;
    managed::EventField<void(int32_t)> ComboCompleted;
};

} // namespace Game
