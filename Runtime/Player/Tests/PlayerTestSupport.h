#pragma once
// Shared test support of the player: data folders built with the content
// builder, a shell that records what the player asks of it, a listener
// component for the application messages, the recording graphics device, and
// the whole start-up in a fresh process.
//
// The player's start runs the class phases once per process, so a test that
// starts the player runs in a child process (a death-test child, started
// afresh from main: EXPECT_IN_FRESH_PROCESS). Data folders are declared before
// main (a static PlayerDataFolder) and built once per run, before any test,
// in a forked child (the builder starts the engine's classes there); children
// of later tests find them through the environment.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Player/AsyncOperationHooks.h"
#include "Runtime/Player/PlayerShell.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Scene/InputManager.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace playertest
{
// One trace of what the fakes saw, in order.
inline std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}
inline void Record(const std::string& entry) { Trace().push_back(entry); }

// Handles the application messages: records "OnApplicationPause true|false"
// and "OnApplicationQuit"; with s_CancelQuit it clears the quit request as a
// script's CancelQuit does.
class PlayerTestListener : public Component
{
    DECLARE_OBJECT_CLASS(PlayerTestListener, Component, 232)
public:
    PlayerTestListener(MemLabelId label, int mode) : Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnApplicationPause, &OnPause, kMessageParameterBool);
        RegisterMessageHandler(kClassID, kOnApplicationQuit, &OnQuit, 0);
    }
    static void OnPause(Object&, int, MessageData& data)
    {
        Record(std::string("OnApplicationPause ") + (data.GetBool() ? "true" : "false"));
    }
    static void OnQuit(Object&, int, MessageData&)
    {
        Record("OnApplicationQuit");
        if (s_CancelQuit)
            GetInputManager().SetQuitRequested(false);
    }
    static inline bool s_CancelQuit = false;
};
IMPLEMENT_OBJECT_CLASS_INLINE(PlayerTestListener)

// The shell of the tests: declares the module classes the program links and
// the listener, and records each call.
class FakeShell : public PlayerShell
{
public:
    void DeclareModuleClasses() override
    {
        DeclareBuiltModuleClasses();
        DeclareClass<PlayerTestListener>();
    }
    ScreenManager* CreateScreenManager() override
    {
        Record("CreateScreenManager");
        return nullptr;
    }
    void OnTargetFrameRateChanged(int framesPerSecond) override
    {
        Record("OnTargetFrameRateChanged " + std::to_string(framesPerSecond));
    }
    void DeliverPendingScriptCallbacks() override { Record("DeliverPendingScriptCallbacks"); }
    void DeliverPluginMessages() override { Record("DeliverPluginMessages"); }
    void DeliverGameCenterCallback() override { Record("DeliverGameCenterCallback"); }
    void HideKeyboard() override { Record("HideKeyboard"); }
    void ShutdownTouchInput() override { Record("ShutdownTouchInput"); }
    int GetSystemLanguage() override { return language; }
    int GetInternetReachability() override { return reachability; }
    void OpenURL(const char* url) override { Record(std::string("OpenURL ") + url); }
    void StartHardwareStatsReport() override { Record("StartHardwareStatsReport"); }
    void ReleaseHardwareStatsReport() override { Record("ReleaseHardwareStatsReport"); }

    int language = 40;
    int reachability = 0;
};

// ---- data folders ----------------------------------------------------------

struct DataFile
{
    std::string name;        // relative to the data folder ("mainData", "Resources/...")
    std::string description; // content builder JSON
};

// name -> files; every folder is <root>/<name>/Data inside the bundle folder <root>/<name>.
inline std::map<std::string, std::vector<DataFile>>& DeclaredDataFolders()
{
    static std::map<std::string, std::vector<DataFile>> folders;
    return folders;
}

// Declares a data folder before main: static PlayerDataFolder s_Folder("name", {{"mainData", ...}});
struct PlayerDataFolder
{
    PlayerDataFolder(const std::string& name, std::vector<DataFile> files)
    {
        DeclaredDataFolders()[name] = std::move(files);
    }
};

inline constexpr const char* kDataRootVariable = "VELMO_PLAYER_TEST_DATA";

inline std::string DataRoot()
{
    const char* root = std::getenv(kDataRootVariable);
    return root != nullptr ? root : "";
}
inline std::string BundleFolder(const std::string& name) { return DataRoot() + "/" + name; }
inline std::string DataFolder(const std::string& name) { return BundleFolder(name) + "/Data"; }

// Builds every declared folder in a forked child; true when all were written.
inline bool BuildDeclaredDataFolders(const std::string& root)
{
    const pid_t child = fork();
    if (child == 0)
    {
        StartContentBuilderEngine();
        bool ok = true;
        for (const auto& [name, files] : DeclaredDataFolders())
        {
            const std::string data = root + "/" + name + "/Data";
            ok = CreateDirectoryRecursive(EngineString(data.c_str())) && ok;
            for (const DataFile& file : files)
            {
                std::vector<EngineString> errors;
                if (!BuildSerializedFile(EngineString(file.description.c_str()),
                                         EngineString((data + "/" + file.name).c_str()), &errors))
                {
                    std::fprintf(stderr, "%s/%s: %s\n", name.c_str(), file.name.c_str(),
                                 errors.empty() ? "not built" : errors[0].c_str());
                    ok = false;
                }
            }
        }
        std::fflush(nullptr);
        std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Builds the folders once per run; children inherit the root.
class DataFolderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!DataRoot().empty())
            return;
        const std::string root = MakeTemporaryFolder("player-tests");
        ASSERT_FALSE(root.empty());
        setenv(kDataRootVariable, root.c_str(), 1);
        m_Owned = root;
        ASSERT_TRUE(BuildDeclaredDataFolders(root));
    }
    void TearDown() override
    {
        RemoveTemporaryFolder(m_Owned);
    }

private:
    std::string m_Owned;
};
inline ::testing::Environment* const s_DataFolderEnvironment =
    ::testing::AddGlobalTestEnvironment(new DataFolderEnvironment);

// The early managers and the other global managers of a complete main data
// file, local identifiers 1.. in this order; extraObjects (JSON objects,
// comma-separated, identifiers from 100) are appended.
inline std::string MainDataDescription(const std::vector<std::string>& classes, const std::string& extraObjects = "")
{
    std::string text = "{\"objects\": [";
    int id = 1;
    for (const std::string& className : classes)
    {
        if (id > 1)
            text += ",";
        text += "{\"class\": \"" + className + "\", \"id\": " + std::to_string(id++) + ", \"fields\": {}}";
    }
    if (!extraObjects.empty())
        text += (id > 1 ? "," : "") + extraObjects;
    return text + "]}";
}

inline const std::vector<std::string>& EarlyManagerClasses()
{
    static const std::vector<std::string> classes = {"PlayerSettings", "InputManager", "BuildSettings",
                                                     "GraphicsSettings", "QualitySettings"};
    return classes;
}

// Every global manager the player loads that the builder knows (the tag and
// resource managers are made from code).
inline std::vector<std::string> AllManagerClasses()
{
    std::vector<std::string> classes = EarlyManagerClasses();
    for (const char* name : {"AudioManager", "ScriptMapper", "MonoManager", "TimeManager",
                             "DelayedCallManager", "MasterServerInterface", "NavMeshLayers",
                             "Physics2DSettings"})
        classes.push_back(name);
    return classes;
}

// ---- the player in a fresh process -------------------------------------------

inline int& ChildFailures()
{
    static int failures = 0;
    return failures;
}
// A check inside a fresh process: a failure is printed on stderr and fails the test.
inline void ChildExpect(bool condition, const std::string& what)
{
    if (!condition)
    {
        std::fprintf(stderr, "failed: %s\n", what.c_str());
        ++ChildFailures();
    }
}
inline void ChildExpectEqual(const std::string& actual, const std::string& expected, const std::string& what)
{
    ChildExpect(actual == expected, what + ": \"" + actual + "\", expected \"" + expected + "\"");
}

// Runs statement in a process started afresh from main; it passes when the
// statement's ChildExpect checks all held.
#define EXPECT_IN_FRESH_PROCESS(...)                                                        \
    do                                                                                      \
    {                                                                                       \
        auto freshProcessBody = [&]() { __VA_ARGS__; };                                     \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                     \
        EXPECT_EXIT(                                                                        \
            {                                                                               \
                freshProcessBody();                                                         \
                std::fflush(nullptr);                                                       \
                std::_Exit(::playertest::ChildFailures() == 0 ? 0 : 1);                     \
            },                                                                              \
            ::testing::ExitedWithCode(0), "");                                              \
    } while (0)

// The process-wide fakes of a started player.
struct PlayerFakes
{
    FakeShell shell;
    MemoryPreferenceStore preferences;
    RecordingGfxDevice* device = nullptr; // owned by the device slot once installed
};
inline PlayerFakes& Fakes()
{
    static PlayerFakes fakes;
    return fakes;
}

// The shell's first half: the fakes and the preload hooks installed, and the
// first start step.
inline bool StartPlayerNoGraphics(const std::string& folder)
{
    SetPlayerShell(&Fakes().shell);
    SetPreferenceStore(&Fakes().preferences);
    InstallPreloadHooks();
    return PlayerInitEngineNoGraphics(EngineString(DataFolder(folder).c_str()),
                                      EngineString(BundleFolder(folder).c_str()));
}

// The graphics device (the recording device through the device chooser), then
// the second start step.
inline bool StartPlayerGraphics()
{
    SetGfxDeviceChooser([]() -> GfxDevice* {
        Fakes().device = new RecordingGfxDevice();
        return Fakes().device;
    });
    if (!InitializeGfxDevice())
        return false;
    return PlayerInitEngineGraphics();
}

// The whole start the shell runs: both steps, then the first level.
inline bool StartPlayer(const std::string& folder)
{
    if (!StartPlayerNoGraphics(folder) || !StartPlayerGraphics())
        return false;
    LoadFirstLevel();
    return true;
}
} // namespace playertest
