#pragma once
// The scene's collectable objects: it announces each one the player taps and collects.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class SceneObjectManager : public Singleton<SceneObjectManager>
{
    VELMO_SCRIPT("Game", SceneObjectManager, Singleton<SceneObjectManager>)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, Collected)
    VELMO_EVENTS(Collected)
    VELMO_METHODS(RaiseCollected)

public:
    using Handler = managed::Func<void()>;
    void add_Collected(managed::Ref<Handler> handler) { Collected.Add(handler); }
    void remove_Collected(managed::Ref<Handler> handler) { Collected.Remove(handler); }
    // An object was tapped and collected.
    void RaiseCollected() { Collected.Raise(); }

    managed::EventField<void()> Collected;
};

} // namespace Game
