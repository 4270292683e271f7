// The level fixture itself: the order of a frame's messages on the real engine, the frame's time, the fakes of
// level loads, resources and touches, and preferences that start empty.
#include "Game/Tests/GameLevelTestSupport.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Device.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/ScriptClass.h"

#include <string>
#include <vector>

namespace {

using namespace VelmoEngine::prelude;
using Game::Tests::GameLevelTest;
namespace ve = VelmoEngine;

// The engine creates the probes and calls their messages, so they report to one list shared by the
// file; the fixture's SetUp empties it for each test.
std::vector<std::string> s_FixtureCalls;

// Writes down each message as the engine sends it. StartCoroutine runs the routine up to its first
// yield at once, so "Routine" follows "Start" directly, still ahead of Update.
class FrameProbe : public MonoBehaviour
{
    VELMO_SCRIPT("GameTests", FrameProbe, MonoBehaviour)
    void Awake() { s_FixtureCalls.push_back("Awake"); }
    void OnEnable() { s_FixtureCalls.push_back("OnEnable"); }
    void Start()
    {
        s_FixtureCalls.push_back("Start");
        StartCoroutine(Routine());
    }
    void Update() { s_FixtureCalls.push_back("Update"); }
    void LateUpdate() { s_FixtureCalls.push_back("LateUpdate"); }
    Ref<IEnumerator> Routine()
    {
        s_FixtureCalls.push_back("Routine");
        // Yielding null waits for the next frame, where the routine goes on after Update and
        // before LateUpdate.
        co_yield nullptr;
        s_FixtureCalls.push_back("Routine resumed");
    }
};

class DeltaProbe : public MonoBehaviour
{
    VELMO_SCRIPT("GameTests", DeltaProbe, MonoBehaviour)
    void Update() { deltas.push_back(ve::Time::get_deltaTime()); }

public:
    std::vector<float> deltas;
};

monotest::ScriptImageRegistration s_FixtureScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<FrameProbe, DeltaProbe>(image);
});

class GameLevelFixture : public GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        s_FixtureCalls.clear();
    }
};

TEST_F(GameLevelFixture, AFrameRunsStartThenUpdateThenCoroutinesThenLateUpdate)
{
    Add<FrameProbe>(MakeGameObject("Probe"));
    // Adding the component runs Awake and OnEnable immediately, while Start waits for the delayed
    // calls of the next Step.
    EXPECT_EQ(s_FixtureCalls, (std::vector<std::string>{"Awake", "OnEnable"}));
    Step();
    EXPECT_EQ(s_FixtureCalls, (std::vector<std::string>{"Awake", "OnEnable", "Start", "Routine", "Update", "LateUpdate"}));
    s_FixtureCalls.clear();
    Step();
    EXPECT_EQ(s_FixtureCalls, (std::vector<std::string>{"Update", "Routine resumed", "LateUpdate"}));
}

TEST_F(GameLevelFixture, EveryFrameIsAThirtiethOfASecond)
{
    Ref<DeltaProbe> probe = Add<DeltaProbe>(MakeGameObject("Probe"));
    // Only the difference is compared: three frames of 1/30 s make 0.1 s.
    const float realBefore = ve::Time::get_realtimeSinceStartup();
    Step(3);
    // The first frame counts in full because the base SetUp has already used up the time manager's
    // two reset updates.
    ASSERT_EQ(probe->deltas.size(), 3u);
    for (float delta : probe->deltas)
        EXPECT_FLOAT_EQ(delta, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(ve::Time::get_realtimeSinceStartup() - realBefore, 0.1f);
}

TEST_F(GameLevelFixture, LevelLoadsAreRecordedAndAsyncProgressIsTheTests)
{
    ve::Application::LoadLevel(Str("Menu"));
    ve::Application::LoadLevelAdditive(Str("Hud"));
    Ref<ve::AsyncOperation> loading = ve::Application::LoadLevelAsync(Str("Level"));
    // The two flags must both match, so each load shows up in exactly one of these lists.
    // LoadLevel goes through the same engine call as the async load, but counts as plain because
    // it must complete by the next frame.
    EXPECT_EQ(fakes.LoadedNames(), (std::vector<std::string>{"Menu"}));
    EXPECT_EQ(fakes.LoadedNames(true), (std::vector<std::string>{"Hud"}));
    EXPECT_EQ(fakes.LoadedNames(false, true), (std::vector<std::string>{"Level"}));
    ASSERT_TRUE(loading);
    EXPECT_FALSE(loading->get_isDone());
    // Index -1 means the latest async load and 0 the first; with a single one both reach the same
    // handle.
    SetAsyncProgress(-1, 0.5f);
    EXPECT_FLOAT_EQ(loading->get_progress(), 0.5f);
    SetAsyncProgress(0, 1.0f, true);
    EXPECT_TRUE(loading->get_isDone());
}

TEST_F(GameLevelFixture, ResourcesTouchesMoviesAndTheEditorFlagAreFaked)
{
    Ref<ve::TextAsset> text = MakeTextAsset("{}", "level02");
    SetResource("Levels/level02", text);
    // Comparing the pointers shows that the very object stored comes back, not a copy.
    EXPECT_EQ(ve::Resources::Load(Str("Levels/level02"), managed::TypeOf<ve::TextAsset>()).Get(), text.Get());
    EXPECT_FALSE(ve::Resources::Load(Str("Levels/none"), managed::TypeOf<ve::TextAsset>()));
    EXPECT_EQ(ve::Input::get_touchCount(), 0);
    // The fake count is used only while the input manager holds no touches; a real finger from
    // TouchBegan would take precedence.
    fakes.touchCount = 2;
    EXPECT_EQ(ve::Input::get_touchCount(), 2);
    EXPECT_FALSE(ve::Application::get_isEditor());
    ve::Handheld::PlayFullScreenMovie(Str("intro.mp4"), ve::Color::get_black(), ve::FullScreenMovieControlMode::Full, ve::FullScreenMovieScalingMode::AspectFit);
    EXPECT_EQ(fakes.movies, (std::vector<std::string>{"intro.mp4"}));
}

// Two tests in a row: what the first stores is gone in the second.
TEST_F(GameLevelFixture, PreferencesStartEmptyA)
{
    // The default of -1 differs from the stored 7, so it proves the key is absent. Both tests
    // begin with this check, and SetUp installs a new in-memory store for each, so they pass in
    // either order.
    EXPECT_EQ(ve::PlayerPrefs::GetInt(Str("fixture.key"), -1), -1);
    ve::PlayerPrefs::SetInt(Str("fixture.key"), 7);
    EXPECT_EQ(ve::PlayerPrefs::GetInt(Str("fixture.key"), -1), 7);
}
TEST_F(GameLevelFixture, PreferencesStartEmptyB)
{
    EXPECT_EQ(ve::PlayerPrefs::GetInt(Str("fixture.key"), -1), -1);
}

TEST_F(GameLevelFixture, DebugLogReachesTheCapture)
{
    ve::Debug::Log(Str("fixture line"));
    EXPECT_TRUE(log.Contains("fixture line"));
}

} // namespace
