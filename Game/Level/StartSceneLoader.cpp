/*
 * Prepares the stored menu preferences and the frame rate, then hands over to the menu scene
 * through a countdown.
 */
#include "Game/Level/StartSceneLoader.h"

#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

namespace Game {

using namespace VelmoEngine::prelude;
using VelmoEngine::PlayerPrefs;

void StartSceneLoader::Start()
{
    // Added in code, so the scene object needs no timer of its own.
    timer = get_gameObject()->AddComponent<CountdownTimer>();
    PlayerPrefs::SetInt(Str(ScreenTexts::kMenuIntroFlagKey), 1);
    PlayerPrefs::SetInt(Str(ScreenTexts::kMenuFirstRunFlagKey), 1);
    PlayerPrefs::DeleteKey(Str(ScreenTexts::kMenuHighestLevelKey));
    PlayerPrefs::DeleteKey(Str(ScreenTexts::kDragPositionKey));
    // Saved once, after both flags and both deletions, and before the countdown that leaves this
    // scene starts.
    PlayerPrefs::Save();
    VelmoEngine::Application::set_targetFrameRate(kTargetFrameRate);
    timer->StartCountdown(kDelaySeconds,
                          CountdownTimer::Callback::Bind<&StartSceneLoader::LoadMenu>(Ref<StartSceneLoader>(this)));
}

void StartSceneLoader::LoadMenu()
{
    VelmoEngine::Application::LoadLevel(Str(ScreenTexts::kMenuSceneName));
}

} // namespace Game
