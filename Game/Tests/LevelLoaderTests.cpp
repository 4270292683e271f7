// The level loader on the real engine (scene loads faked): the leaving scene's delayed change, the loading
// scene's asynchronous load with its progress on three pieces, and the refusals of a missing level name.
#include "Game/Core/GameStrings.h"
#include "Game/Level/LevelLoader.h"
#include "Game/Tests/GameLevelTestSupport.h"

#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// Named, so that its using-directives stay here in a jumbo batch.
namespace level_loader_tests {
namespace {

using namespace VelmoEngine::prelude;
// The engine API's, not the native class of the same name the fixture sees.
using VelmoEngine::GameObject;
// Ours over any file-local helper of the same name in the batch.
using VelmoEngine::prelude::Str;
using VelmoEngine::prelude::Utf8;
using Game::EffectController;
using Game::LevelLoader;
using Game::Tests::GameLevelTest;
using VelmoEngine::PlayerPrefs;
namespace GS = Game::GameStrings;

// The step a piece shows of the loader's effect; -1 when it shows another clip or none.
int32_t ShownStep(const Ref<EffectController>& piece)
{
    if (Utf8(piece->get_CurrentClip()) != GS::kLoaderIndicatorEffect)
        return -1;
    return piece->get_Step();
}

class LevelLoaderTest : public GameLevelTest
{
protected:
    // A loader with three pieces and a counter of its LoadingStarted; its Start runs at the next Step.
    Ref<LevelLoader> MakeLoader(const std::string& name, bool loadingScene)
    {
        Ref<GameObject> go = MakeGameObject(name);
        Ref<LevelLoader> loader = Add<LevelLoader>(go);
        loader->isLoadingScene = loadingScene;
        loader->indicators = LevelLoader::IndicatorArray::Create(3);
        for (int32_t i = 0; i < 3; ++i)
        {
            Ref<EffectController> piece = Add<EffectController>(MakeChild(go, "Piece" + std::to_string(i)));
            piece->clipNames = EffectController::NameArray::Create({Str(GS::kLoaderIndicatorEffect)});
            (*loader->indicators)[i] = piece;
        }
        int* count = &started[name];
        loader->add_LoadingStarted(LevelLoader::Handler::FromCallable([count] { ++*count; }));
        return loader;
    }
    static std::array<int32_t, 3> Shown(const Ref<LevelLoader>& loader)
    {
        return {ShownStep((*loader->indicators)[0]), ShownStep((*loader->indicators)[1]),
                ShownStep((*loader->indicators)[2])};
    }
    static std::string Target() { return Utf8(PlayerPrefs::GetString(Str(GS::kLoaderTargetLevelKey), Str(""))); }

    std::map<std::string, int> started;
};

TEST_F(LevelLoaderTest, TheProgressFillsThePiecesOneAfterTheOther)
{
    PlayerPrefs::SetString(Str(GS::kLoaderTargetLevelKey), Str("GameLevel"));
    Ref<LevelLoader> loader = MakeLoader("Loading", true);
    Step();
    ASSERT_EQ(fakes.LoadedNames(false, true), std::vector<std::string>{"GameLevel"});
    EXPECT_EQ(Shown(loader), (std::array<int32_t, 3>{0, 0, 0}));

    struct Case
    {
        float progress;
        std::array<int32_t, 3> shown;
    };
    const Case cases[] = {
        {0.5f, {5, 4, 0}},   // 9 sixths
        {0.6f, {5, 5, 0}},   // 10
        {0.62f, {5, 5, 0}},  // 11: the third piece starts at 0
        {0.67f, {5, 5, 1}},  // 12
        {0.1f, {1, 0, 0}},   // 1
        {1.0f, {5, 5, 7}},   // 18: the third piece takes the rest
    };
    for (const Case& c : cases)
    {
        SetAsyncProgress(-1, c.progress);
        Step();
        EXPECT_EQ(Shown(loader), c.shown) << "progress " << c.progress;
    }
    SetAsyncProgress(-1, 1.0f, true);
    Step(3);
    EXPECT_EQ(fakes.asyncLoads.size(), 1u) << "one load";
    EXPECT_EQ(started["Loading"], 1);
}

TEST_F(LevelLoaderTest, ASceneChangeRemembersTheLastNameAndRaisesLoadingStartedOnceInEachScene)
{
    Ref<LevelLoader> leaving = MakeLoader("Menu", false);
    Step();
    EXPECT_TRUE(fakes.loads.empty()) << "a loader outside the loading scene loads nothing at start-up";

    leaving->LoadLevel(Str("Level01"));
    Step();
    // Within the delay: only the name is replaced, the countdown goes on.
    leaving->LoadLevel(Str("GameLevel"));
    EXPECT_EQ(Target(), "GameLevel");
    EXPECT_EQ(started["Menu"], 0);
    EXPECT_TRUE(fakes.loads.empty());
    StepSeconds(0.1);
    EXPECT_EQ(fakes.LoadedNames(), std::vector<std::string>{std::string(GS::kLoadingSceneName)});
    EXPECT_EQ(started["Menu"], 1);
    StepSeconds(0.5);
    EXPECT_EQ(fakes.loads.size(), 1u) << "the second request made no second change";

    // The loading scene's own loader.
    Ref<LevelLoader> loading = MakeLoader("Loading", true);
    Step();
    EXPECT_EQ(started["Loading"], 1);
    EXPECT_EQ(fakes.LoadedNames(false, true), std::vector<std::string>{"GameLevel"});
    EXPECT_EQ(started["Menu"], 1);
}

TEST_F(LevelLoaderTest, AMissingLevelNameIsLoggedAndLoadsNothing)
{
    // Asked for an empty name: refused at once, the remembered name kept.
    PlayerPrefs::SetString(Str(GS::kLoaderTargetLevelKey), Str("Earlier"));
    Ref<LevelLoader> leaving = MakeLoader("Menu", false);
    Step();
    for (const Ref<String>& name : {Str(""), Ref<String>()})
    {
        log.Clear();
        leaving->LoadLevel(name);
        StepSeconds(0.5);
        EXPECT_TRUE(log.Contains(std::string(GS::kLoaderNoLevelName))) << log.Console();
    }
    EXPECT_EQ(Target(), "Earlier");
    EXPECT_TRUE(fakes.loads.empty());
    EXPECT_EQ(started["Menu"], 0);

    // The loading scene with no name remembered: the error, no load, the pieces as they were.
    PlayerPrefs::DeleteKey(Str(GS::kLoaderTargetLevelKey));
    log.Clear();
    Ref<LevelLoader> loading = MakeLoader("Loading", true);
    (*loading->indicators)[1]->PlayAtStep(Str(GS::kLoaderIndicatorEffect), 3);
    Step(5);
    EXPECT_TRUE(log.Contains(std::string(GS::kLoaderNoLevelName))) << log.Console();
    EXPECT_TRUE(fakes.loads.empty());
    EXPECT_EQ(started["Loading"], 0);
    EXPECT_EQ(ShownStep((*loading->indicators)[1]), 3);
}

} // namespace
} // namespace level_loader_tests
