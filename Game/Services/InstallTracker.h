#pragma once
// Sends the game's install-attribution events during the first run after installation only. One preference
// (GameStrings::kInstallFirstRunKey) shared by every event holds the first-run state: read once per process
// (absent counts as a first run), and set to 0 by the first event of that run, so every event of the first run
// goes out and none of any later run does.

#include "Game/Services/AttributionComponent.h"

#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class InstallTracker : public AttributionComponent
{
    VELMO_SCRIPT("Game", InstallTracker, AttributionComponent)
    VELMO_STATIC_FIELDS(0, firstRunState, firstRunStored)
    VELMO_METHODS(TrackEventOnce)

public:
    // During the first run: the first event stores the state as 0 and saves at once, then every event goes to the
    // attribution call (which only logs while no attribution component is active). Later runs send nothing and
    // write nothing.
    // A missing token is an error: nothing is read, written or sent.
    static void TrackEventOnce(managed::Ref<managed::String> token, managed::Ref<Parameters> parameters);

    // Forgets what this process read, as a fresh start would (tests).
    static void ResetForTests()
    {
        firstRunState = kStateUnread;
        firstRunStored = false;
    }

    static constexpr int32_t kStateUnread = -1;
    // -1 until read; then the stored value (1 first run, else a later one) for the rest of the process.
    static inline int32_t firstRunState = kStateUnread;
    // The 0 of this first run is written (one write and save per run, not per event).
    static inline bool firstRunStored = false;
};

} // namespace Game
