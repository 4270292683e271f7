#include "Game/Services/InstallTracker.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;

namespace {
Ref<String> TrackedKey(const Ref<String>& name)
{
    return Str(std::string(GS::kInstallTrackedPrefix) + name->ToUtf8());
}
} // namespace

bool InstallTracker::WasTracked(Ref<String> name)
{
    return name && VelmoEngine::PlayerPrefs::GetInt(TrackedKey(name), 0) == 1;
}

void InstallTracker::TrackEvent(Ref<String> name)
{
    if (!name || name->GetLength() == 0)
    {
        VelmoEngine::Debug::LogError(GS::kInstallNoName);
        return;
    }
    if (WasTracked(name))
        return;
    VelmoEngine::PlayerPrefs::SetInt(TrackedKey(name), 1);
    VelmoEngine::PlayerPrefs::Save();
    RecordEvent(name, nullptr);
}

} // namespace Game
