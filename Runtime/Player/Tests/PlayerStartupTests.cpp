/*
 * Starts the player from small generated data folders and checks which starts succeed, what the
 * console says, and how pause and quit behave afterwards. The folders are set up at file scope and
 * picked by name. A start has two steps, one without graphics and one with, and the second needs
 * the first to have succeeded. A start fills process-wide managers, so the tests that make one run
 * it in a fresh process and report through ChildExpect. The frame rate test stays in this process
 * and puts back the shell it swaps.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Serialize/PersistentManager.h"

using namespace playertest;

namespace
{
// Level 0's one game object, after the managers.
const char* const kLevelObjects =
    R"({"class": "GameObject", "id": 100, "fields": {"m_Name": "LevelRoot", "m_Component": [[4, 101]]}},
       {"class": "Transform", "id": 101, "fields": {"m_GameObject": 100}})";
const char* const kEmptyPreloadData = R"({"objects": [{"class": "PreloadData", "id": 1, "fields": {}}]})";

PlayerDataFolder s_Complete("complete", {{"mainData", MainDataDescription(AllManagerClasses(), kLevelObjects)},
                                         {"sharedassets0.assets", kEmptyPreloadData}});
PlayerDataFolder s_NoMainData("noMainData", {});
// Lists four early managers, at places 0 to 3, so the first step fails at the next one, in line
// with i=4 in the expected message.
PlayerDataFolder s_EarlyMissing(
    "earlyMissing",
    {{"mainData", MainDataDescription({"PlayerSettings", "InputManager", "BuildSettings", "GraphicsSettings"})}});
// Lacks the later managers but still starts, because they are created from code with a console
// line to say so.
PlayerDataFolder s_OnlyEarly("onlyEarly", {{"mainData", MainDataDescription(EarlyManagerClasses(), kLevelObjects)},
                                           {"sharedassets0.assets", kEmptyPreloadData}});
// Has no sharedassets0.assets; the start and the loading of level 0 are expected to succeed all
// the same.
PlayerDataFolder s_NoSharedAssets("noSharedAssets",
                                  {{"mainData", MainDataDescription(AllManagerClasses(), kLevelObjects)}});

// Goes by name among the game objects found. An ID can yield a null pointer, so that is tested
// before the name is read.
bool LevelRootExists()
{
    dynamic_array<SInt32> gameObjects;
    FindAllDerivedObjects(kGameObjectClassID, &gameObjects, false);
    for (SInt32 instanceID : gameObjects)
        if (Object* object = Object::IDToPointer(instanceID); object != nullptr && EngineString(object->GetName()) == "LevelRoot")
            return true;
    return false;
}

// One row of the start table. When the first step fails, graphicsResult is not read and
// beforeGraphics is not called.
struct StartCase
{
    const char* folder;
    bool noGraphicsResult;
    bool graphicsResult; // when the first step succeeded
    const char* console; // must appear
    void (*beforeGraphics)() = nullptr;
};

// A second time manager loaded beside the file's.
void LoadSecondTimeManager() { CreateManagerFromCode(kTimeManagerClassID); }

// Follows a start as far as it gets: graphics after the first step, the level after both. The
// console text is checked whatever the outcome, so a row for a failing start names the message of
// the step that fails.
void RunStartCase(const StartCase& c)
{
    LogCapture capture;
    const bool noGraphics = StartPlayerNoGraphics(c.folder);
    ChildExpect(noGraphics == c.noGraphicsResult, std::string(c.folder) + ": PlayerInitEngineNoGraphics");
    if (noGraphics)
    {
        if (c.beforeGraphics != nullptr)
            c.beforeGraphics();
        const bool graphics = StartPlayerGraphics();
        ChildExpect(graphics == c.graphicsResult, std::string(c.folder) + ": PlayerInitEngineGraphics");
        if (graphics)
        {
            LoadFirstLevel();
            ChildExpect(LevelRootExists(), std::string(c.folder) + ": level 0 loaded");
        }
    }
    else if (std::string(c.folder) == "noMainData")
        ChildExpect(GetPersistentManagerPtr() == nullptr, "no object system without mainData");
    ChildExpect(capture.Contains(c.console),
                std::string(c.folder) + ": console lacks \"" + c.console + "\" in:\n" + capture.Console());
}
} // namespace

TEST(PlayerStartupTest, StartCasesInFreshProcesses)
{
    // Held in a local because the table stores bare c_str pointers; the strings must live until
    // the last case has run.
    const std::string missingEarly =
        "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #11   i=4\n";
    // The two parts join with two spaces before "Too", and the console is searched for exactly
    // that text.
    const std::string tooMany = std::string("PlayerInitEngineGraphics: PlayerLoadGlobalManagers: ") +
                                " Too many instances of TimeManager";
    const StartCase cases[] = {
        {"noMainData", false, false, "No mainData file was found, quitting player!\n"},
        {"earlyMissing", false, false, missingEarly.c_str()},
        {"onlyEarly", true, true, "Loading manager failed, creating from code 5\n"},
        {"complete", true, false, tooMany.c_str(), &LoadSecondTimeManager},
        {"noSharedAssets", true, true, "Initialize engine version: 4.5.4p2 (d6bc257b4cfa)\n"},
        {"complete", true, true, "Initialize engine version: 4.5.4p2 (d6bc257b4cfa)\n"},
    };
    for (const StartCase& c : cases)
    {
        SCOPED_TRACE(c.folder);
        // The folder "complete" is started twice with opposite results; separate processes keep
        // the extra time manager of one run out of the other.
        EXPECT_IN_FRESH_PROCESS(RunStartCase(c));
    }
}

// The first two trace entries must come in this order, and later ones are not looked at. The size
// is tested first, so a short trace fails the check instead of being read past its end.
TEST(PlayerStartupTest, StartAsksTheShellAndFillsTheGlobalSlots)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture capture;
        ChildExpect(StartPlayer("complete"), "start");
        ChildExpect(Trace().size() >= 2 && Trace()[0] == "CreateScreenManager" &&
                        Trace()[1] == "StartHardwareStatsReport",
                    "the shell makes the screen manager, then the report starts");
        for (int slot : {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot,
                         kQualitySettingsSlot, kTimeManagerSlot})
            ChildExpect(GetManagerPtrFromContext(slot) != nullptr, "slot " + std::to_string(slot));
        ChildExpect(GetBuiltinResourceManager().GetResource(48, "Internal-ErrorShader.shader") == nullptr,
                    "an absent built-in object is null");
        ChildExpect(capture.Contains(
                        "The resource Internal-ErrorShader.shader could not be loaded from the resource file!"),
                    "the absent built-in object is reported");
    });
}

// A request for 1 while the state is 2 is ignored, and repeating 2 sends nothing. Going from 0 to
// 1 is silent as well, yet going from 1 back to 0 sends "OnApplicationPause false". Turning on run
// in background takes 2 to 0 with the same message, and turning it off again does not pause.
TEST(PlayerStartupTest, PauseStates)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture quiet;
        ChildExpect(StartPlayer("complete"), "start");
        CreateGameObject("Listener", "Transform", "PlayerTestListener", nullptr);
        Trace().clear();
        struct Step
        {
            int state;
            int expectedState;
            const char* message; // null: none
        };
        const Step steps[] = {
            {2, 2, "OnApplicationPause true"}, {1, 2, nullptr}, {2, 2, nullptr},
            {0, 0, "OnApplicationPause false"}, {1, 1, nullptr},  {0, 0, "OnApplicationPause false"},
        };
        for (const Step& step : steps)
        {
            Trace().clear();
            SetPlayerPause(step.state);
            const std::string what = "SetPlayerPause " + std::to_string(step.state);
            ChildExpect(GetPlayerPause() == step.expectedState, what + " state");
            // A null message and an empty trace both become an empty string, so silence is
            // compared like any message. Just the first entry is compared, which is why the size
            // is checked too.
            ChildExpectEqual(Trace().empty() ? "" : Trace()[0], step.message != nullptr ? step.message : "", what);
            ChildExpect(Trace().size() <= 1, what + ": one message at most");
        }

        SetPlayerPause(2);
        Trace().clear();
        SetRunInBackground(true);
        ChildExpect(GetRunInBackground() && GetPlayerPause() == 0, "run in background resumes");
        ChildExpectEqual(Trace().empty() ? "" : Trace()[0], "OnApplicationPause false", "resume message");
        SetRunInBackground(false);
        ChildExpect(!GetRunInBackground() && GetPlayerPause() == 0, "clearing it does not pause");
    });
}

// Before the settings managers exist nothing was started: no pause, an immediate quit.
TEST(PlayerStartupTest, BeforeTheStartPauseDoesNothingAndQuitIsGranted)
{
    EXPECT_IN_FRESH_PROCESS({
        SetPlayerPause(2);
        ChildExpect(GetPlayerPause() == 0, "no pause without build settings");
        ChildExpect(!GetRunInBackground(), "no player settings: false");
        ChildExpect(PlayerPrepareQuit(false), "quit granted");
    });
}

// The listener cancels the quit. PlayerPrepareQuit(false) and PlayerCleanup(true, false) each ask
// it, hence two trace entries, and the managers stay. With force the listener is still told, but
// its refusal no longer counts and clean-up goes on.
TEST(PlayerStartupTest, CancelQuitHoldsOnlyWithoutForce)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture quiet;
        ChildExpect(StartPlayer("complete"), "start");
        CreateGameObject("Listener", "Transform", "PlayerTestListener", nullptr);
        PlayerTestListener::s_CancelQuit = true;
        Trace().clear();
        ChildExpect(!PlayerPrepareQuit(false), "a cancelled quit without force");
        ChildExpect(!PlayerCleanup(true, false), "clean-up refused");
        ChildExpect(GetPlayerPause() == 0, "the player runs on");
        ChildExpect(GetPersistentManagerPtr() != nullptr, "nothing was cleaned up");
        ChildExpectEqual(Trace().size() == 2 ? Trace()[1] : "", "OnApplicationQuit", "asked twice");

        Trace().clear();
        ChildExpect(PlayerCleanup(true, true), "forced quit proceeds");
        ChildExpect(GetPersistentManagerPtr() == nullptr && GetPreloadManagerPtr() == nullptr, "cleaned up");
        ChildExpect(Fakes().preferences.GetSyncCount() == 1, "preferences synchronised once");
        const std::vector<std::string> expected = {"OnApplicationQuit", "ShutdownTouchInput",
                                                   "ReleaseHardwareStatsReport"};
        ChildExpect(Trace() == expected, "the quit's shell calls");
    });
}

namespace
{
// Both flags are written on the preload thread and read on the test's thread, hence atomic. They
// start false, so the second stays false if the operation is cut off before its look.
std::atomic<bool> s_PerformStarted{false};
std::atomic<bool> s_PersistentManagerAliveAfterPerform{false};

// Reads for a while on the preload thread, then looks at the persistent manager.
class SlowOperation : public PreloadManagerOperation
{
public:
    void Perform() override
    {
        s_PerformStarted = true;
        // Keeps the operation busy while PlayerCleanup runs, which gives a clean-up that did not
        // wait for the thread time to remove the manager before the look below.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s_PersistentManagerAliveAfterPerform = GetPersistentManagerPtr() != nullptr;
    }
    bool IntegrateMainThread() override { return true; }
    bool HasIntegrateMainThread() override { return false; }
    bool MustCompleteNextFrame() override { return false; }
};
} // namespace

// Quits while an operation is under way. Waiting for s_PerformStarted matters, since an earlier
// quit might find the operation not yet begun. The test releases the operation after PlayerCleanup
// has returned.
TEST(PlayerStartupTest, PreloadThreadEndsBeforeThePersistentManager)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture quiet;
        ChildExpect(StartPlayer("complete"), "start");
        SlowOperation* operation = new SlowOperation();
        GetPreloadManager().AddToQueue(*operation);
        GetPreloadManager().UpdatePreloadingSingleStep(false);
        while (!s_PerformStarted)
            std::this_thread::yield();
        ChildExpect(PlayerCleanup(true, true), "quit");
        ChildExpect(s_PersistentManagerAliveAfterPerform, "the thread's read ended before the manager went");
        operation->Release();
    });
}

// Shares the process with other tests, so it ends with the rate back at -1 and the former shell
// installed before the local FakeShell goes out of scope.
TEST(PlayerStartupTest, TargetFrameRateReachesTheShell)
{
    FakeShell shell;
    PlayerShell* previous = &GetPlayerShell();
    SetPlayerShell(&shell);
    Trace().clear();
    EXPECT_EQ(GetTargetFrameRate(), -1);
    SetTargetFrameRate(45);
    SetTargetFrameRate(-1);
    EXPECT_EQ(GetTargetFrameRate(), -1);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"OnTargetFrameRateChanged 45", "OnTargetFrameRateChanged -1"}));
    SetPlayerShell(previous);
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_EQ(GetDeviceType(), 1);
}
