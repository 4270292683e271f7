#pragma once
// Records the game's install-attribution events, each once per installation: a preference flag per event name
// remembers that it was sent.

#include "Game/Services/AttributionComponent.h"

#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class InstallTracker : public AttributionComponent
{
    VELMO_SCRIPT("Game", InstallTracker, AttributionComponent)
    VELMO_METHODS(TrackEvent, WasTracked)

public:
    // Records the named event unless it was recorded before; the flag is stored and saved first.
    static void TrackEvent(managed::Ref<managed::String> name);
    static bool WasTracked(managed::Ref<managed::String> name);
};

} // namespace Game
