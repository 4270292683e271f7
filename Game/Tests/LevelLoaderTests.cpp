// The level loader on the real engine (scene loads faked): the leaving scene's delayed change, the loading
// scene's asynchronous load with its progress on three pieces, the clean-up at every start, and the refusals of a
// missing level name.
#include "Game/Core/FSM.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/LevelLoader.h"
#include "Game/Tests/GameLevelTestSupport.h"
#include "Game/Combat/Tests/EffectTestSupport.h"

#include "ScriptApi/Core/ResourcesCalls.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/CycleCollector.h"
#include "Platform/Managed/GC.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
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

// Resources.UnloadUnusedAssets counted; the fixture binds the player's call again in TearDown.
int s_Unloads = 0;
Ref<managed::Object> CountUnload()
{
    ++s_Unloads;
    return nullptr;
}

// FSM states that only lead to each other, dropped: a cycle that only a full collection frees. Answers the states
// alive with it.
int32_t DropCyclicStates()
{
    const managed::Class* stateClass = managed::ClassOf<Game::FSMState>();
    Ref<Game::FSM> fsm = managed::New<Game::FSM>();
    for (const char* name : {"A", "B"})
        fsm->AddState(Str(name), nullptr, nullptr, nullptr);
    fsm->AddTransition(Str("A"), Str("B"), nullptr);
    fsm->AddTransition(Str("B"), Str("A"), nullptr);
    return stateClass->GetLiveCount();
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
            // Slow enough that a shown step stays while the test steps frames.
            Game::Tests::AddClips(piece, {std::string(GS::kLoaderIndicatorEffect)}, 15, Game::MeshEffectLoop::Once,
                                  0.001f);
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
    // Within the delay: only the name is replaced, the countdown goes on from the first request.
    leaving->LoadLevel(Str("GameLevel"));
    EXPECT_EQ(Target(), "GameLevel");
    EXPECT_EQ(started["Menu"], 0);
    Step();
    EXPECT_TRUE(fakes.loads.empty()) << "two frames after the first request";
    Step();
    EXPECT_EQ(fakes.LoadedNames(), std::vector<std::string>{std::string(GS::kLoadingSceneName)})
        << "a tenth of a second after the first request";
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

TEST_F(LevelLoaderTest, EveryStartUnloadsUnusedAssetsAndCollectsGarbage)
{
    VelmoEngine::EngineCall::RegisterEngineCall(VelmoEngine::EngineCall::Resources_UnloadUnusedAssets, &CountUnload);
    // Only the loader's collection may free a cycle here, not the frame's finalizer pass.
    struct RaisedThreshold
    {
        size_t was = managed::GetCycleCollectionThreshold();
        RaisedThreshold() { managed::SetCycleCollectionThreshold(std::numeric_limits<size_t>::max()); }
        ~RaisedThreshold() { managed::SetCycleCollectionThreshold(was); }
    } raised;
    PlayerPrefs::SetString(Str(GS::kLoaderTargetLevelKey), Str("GameLevel"));
    managed::CollectGarbage();
    const int32_t states = managed::ClassOf<Game::FSMState>()->GetLiveCount();

    s_Unloads = 0;
    EXPECT_EQ(DropCyclicStates(), states + 2);
    Step();
    EXPECT_EQ(managed::ClassOf<Game::FSMState>()->GetLiveCount(), states + 2) << "no collection without a start";
    EXPECT_EQ(s_Unloads, 0);
    for (const bool loadingScene : {false, true})
    {
        SCOPED_TRACE(loadingScene ? "loading scene" : "leaving scene");
        s_Unloads = 0;
        DropCyclicStates();
        MakeLoader(loadingScene ? "Loading" : "Menu", loadingScene);
        Step();
        EXPECT_EQ(s_Unloads, 1);
        EXPECT_EQ(managed::ClassOf<Game::FSMState>()->GetLiveCount(), states);
        Step(3);
        EXPECT_EQ(s_Unloads, 1) << "once per start";
    }
    EXPECT_EQ(fakes.LoadedNames(false, true), std::vector<std::string>{"GameLevel"}) << "only the loading scene loads";
    EXPECT_TRUE(fakes.LoadedNames().empty());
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
