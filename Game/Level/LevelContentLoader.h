#pragma once
// Runs the level's bonus flyers: tappable objects crossing the playfield that pay their kind's coins.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class LevelContentLoader : public Singleton<LevelContentLoader>
{
    VELMO_SCRIPT("Game", LevelContentLoader, Singleton<LevelContentLoader>)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, FlyerCollected)
    VELMO_EVENTS(FlyerCollected)
    VELMO_METHODS(Hold, Release, TotalValue)

public:
    using Handler = managed::Func<void()>;

    void Hold();
    void Release();
    // The coin values of the schedule's entries' kinds, once per entry.
    int32_t TotalValue() const;
    void add_FlyerCollected(managed::Ref<Handler> handler) { FlyerCollected.Add(handler); }
    void remove_FlyerCollected(managed::Ref<Handler> handler) { FlyerCollected.Remove(handler); }

    managed::EventField<void()> FlyerCollected;
};

} // namespace Game
