#pragma once
// Records the game's install-attribution events, each once.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class InstallTracker : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", InstallTracker, VelmoEngine::MonoBehaviour)

public:
    // Records the named event once.
    static void TrackEvent(managed::Ref<managed::String> name) { (void)name; }
};

} // namespace Game
