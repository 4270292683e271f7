#include "Game/Services/InstallTracker.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include <utility>

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;

void InstallTracker::TrackEventOnce(Ref<String> token, Ref<Parameters> parameters)
{
    if (!token || token->GetLength() == 0)
    {
        VelmoEngine::Debug::LogError(Str(GS::kInstallNoToken));
        return;
    }
    if (firstRunState == kStateUnread)
        firstRunState = VelmoEngine::PlayerPrefs::GetInt(Str(GS::kInstallFirstRunKey), 1);
    if (firstRunState != 1)
        return;
    // The state in memory stays 1, so the rest of this run still sends; the next run reads 0.
    if (!firstRunStored)
    {
        VelmoEngine::PlayerPrefs::SetInt(Str(GS::kInstallFirstRunKey), 0);
        VelmoEngine::PlayerPrefs::Save();
        firstRunStored = true;
    }
    RecordEvent(std::move(token), std::move(parameters));
}

} // namespace Game
