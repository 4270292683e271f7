// The start scene's loader on the real engine: the menu's start preferences prepared and saved, the frame rate fixed
// and the menu scene loaded half a second later, as often as the scene starts.
#include "Game/Level/StartSceneLoader.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Tests/GameLevelTestSupport.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named, so that its using-directives stay here in a jumbo batch.
namespace start_scene_loader_tests {
namespace {

using namespace VelmoEngine::prelude;
// The engine API's, not the native class of the same name the fixture sees.
using VelmoEngine::GameObject;
// Ours over any file-local helper of the same name in the batch.
using VelmoEngine::prelude::Str;
using VelmoEngine::prelude::Utf8;
using Game::StartSceneLoader;
using Game::Tests::GameLevelTest;
using VelmoEngine::PlayerPrefs;
namespace texts = Game::ScreenTexts;

class StartSceneLoaderTest : public GameLevelTest
{
protected:
    static int32_t Pref(std::string_view key) { return PlayerPrefs::GetInt(Str(key), -1); }
    static void SetPref(std::string_view key, int32_t value) { PlayerPrefs::SetInt(Str(key), value); }
};

TEST_F(StartSceneLoaderTest, EachStartSetsTheMenuFlagsDeletesItsEntriesSavesAndLoadsTheMenuHalfASecondLater)
{
    SetPref(texts::kSelectedLevelKey, 2);
    VelmoEngine::Application::set_targetFrameRate(30);
    // The scene starts twice in a row, the menu having read its flags and stored its entries in between.
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE("start " + std::to_string(run + 1));
        SetPref(texts::kMenuIntroFlagKey, 0);
        SetPref(texts::kMenuFirstRunFlagKey, 0);
        SetPref(texts::kMenuHighestLevelKey, 7);
        SetPref(texts::kDragPositionKey, 3);
        fakes.loads.clear();
        const int syncs = m_Prefs->GetSyncCount();

        Make<StartSceneLoader>("Start" + std::to_string(run));
        Step();
        EXPECT_EQ(m_Prefs->GetSyncCount(), syncs + 1) << "the prepared entries are saved";
        EXPECT_EQ(Pref(texts::kMenuIntroFlagKey), 1);
        EXPECT_EQ(Pref(texts::kMenuFirstRunFlagKey), 1);
        EXPECT_EQ(Pref(texts::kMenuHighestLevelKey), -1);
        EXPECT_EQ(Pref(texts::kDragPositionKey), -1);
        EXPECT_EQ(VelmoEngine::Application::get_targetFrameRate(), StartSceneLoader::kTargetFrameRate);
        EXPECT_EQ(Pref(texts::kSelectedLevelKey), 2);

        StepSeconds(0.4);
        EXPECT_TRUE(fakes.loads.empty()) << "the menu loads only after half a second";
        StepSeconds(0.2);
        EXPECT_EQ(fakes.LoadedNames(), std::vector<std::string>{std::string(texts::kMenuSceneName)});
        StepSeconds(1.0);
        EXPECT_EQ(fakes.loads.size(), 1u) << "one load per start";
        EXPECT_EQ(Pref(texts::kSelectedLevelKey), 2);
    }
}

} // namespace
} // namespace start_scene_loader_tests
