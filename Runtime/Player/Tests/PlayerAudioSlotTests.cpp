// The audio module's slots as the player calls them: a frame's updates, the
// pause path, a level's load and the quit, with a recording IAudio in the slot.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/AudioInterface.h"

// Inside a named namespace: the test files share one translation unit in unity builds.
namespace audioslottest
{
namespace
{
struct RecordingAudio final : IAudio
{
    std::vector<std::string> calls;
    void SetPause(bool pause) override { calls.push_back(pause ? "SetPause(true)" : "SetPause(false)"); }
    void FixedUpdate() override { calls.push_back("FixedUpdate"); }
    void Update() override { calls.push_back("Update"); }
    void StopVideoTextures() override { calls.push_back("StopVideoTextures"); }
    void UpdateVideoTextures() override { calls.push_back("UpdateVideoTextures"); }
    void PauseVideoTextures() override { calls.push_back("PauseVideoTextures"); }
};

// Puts the recorder in the slot and the previous module back after.
struct ScopedAudio
{
    explicit ScopedAudio(IAudio& audio) : previous(GetIAudio()) { SetIAudio(&audio); }
    ~ScopedAudio() { SetIAudio(previous); }
    IAudio* previous;
};

const char* const kLevelObjects =
    R"({"class": "GameObject", "id": 100, "fields": {"m_Name": "LevelRoot", "m_Component": [[4, 101]]}},
       {"class": "Transform", "id": 101, "fields": {"m_GameObject": 100}})";
playertest::PlayerDataFolder s_AudioPlayer(
    "audioSlots",
    {{"mainData", playertest::MainDataDescription(playertest::AllManagerClasses(), kLevelObjects)},
     {"sharedassets0.assets", R"({"objects": [{"class": "PreloadData", "id": 1, "fields": {}}]})"}});

std::string Joined(const std::vector<std::string>& calls)
{
    std::string text;
    for (const std::string& call : calls)
        text += (text.empty() ? "" : ", ") + call;
    return text;
}

class PlayerAudioFrameTest : public looptest::PlayerLoopTest
{
};
} // namespace

TEST_F(PlayerAudioFrameTest, AFrameCallsTheFixedStepsThenUpdateThenTheVideoTextures)
{
    RecordingAudio audio;
    ScopedAudio scoped(audio);
    Frame();
    Frame();
    audio.calls.clear();
    Frame(0.061); // three fixed steps
    const std::vector<std::string> expected = {"FixedUpdate", "FixedUpdate", "FixedUpdate", "Update",
                                               "UpdateVideoTextures"};
    EXPECT_EQ(audio.calls, expected);

    // With time stopped no fixed step runs, the frame's updates still do.
    GetTimeManager().SetTimeScale(0.0f);
    audio.calls.clear();
    Frame();
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"Update", "UpdateVideoTextures"}));
}

TEST(PlayerAudioSlotTest, PauseResumeLevelLoadAndQuitReachTheModule)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture quiet;
        playertest::ChildExpect(playertest::StartPlayer("audioSlots"), "start");
        RecordingAudio audio;
        ScopedAudio scoped(audio);
        struct Step
        {
            int state;
            const char* calls; // what the module is told
        };
        const Step steps[] = {
            {kPlayerPausedInBackground, "SetPause(true)"}, // losing the focus
            {kPlayerPaused, ""},                           // already paused in the background
            {kPlayerRunning, "SetPause(false)"},           // the focus back
            {kPlayerRunning, ""},                          // no change
            {kPlayerPaused, "SetPause(true)"},
            {kPlayerRunning, "SetPause(false)"},
        };
        for (const Step& step : steps)
        {
            audio.calls.clear();
            SetPlayerPause(step.state);
            playertest::ChildExpectEqual(Joined(audio.calls), step.calls,
                                         "SetPlayerPause " + std::to_string(step.state));
        }

        // A single (non-additive) load pauses the movies before the world goes.
        audio.calls.clear();
        {
            ObjectAwakeQueue awakeQueue(kMemTempAlloc);
            IntegrateLevelSingle(0, EngineString(""), awakeQueue, nullptr);
        }
        playertest::ChildExpectEqual(Joined(audio.calls), "PauseVideoTextures", "a level load");

        // A cancelled quit stops nothing; a granted one stops the movies once.
        playertest::PlayerTestListener::s_CancelQuit = true;
        CreateGameObject("Listener", "Transform", "PlayerTestListener", nullptr);
        audio.calls.clear();
        playertest::ChildExpect(!PlayerPrepareQuit(false), "quit cancelled");
        playertest::ChildExpectEqual(Joined(audio.calls), "", "a cancelled quit");
        playertest::ChildExpect(PlayerCleanup(true, true), "forced quit");
        playertest::ChildExpectEqual(Joined(audio.calls), "StopVideoTextures", "the quit");
    });
}
} // namespace audioslottest
