// The Application bindings through the real bridge: the rows they register,
// the player's fixed answers, the shell's and the authorization manager's,
// the script log callback (threaded, null, throwing), the AsyncOperation
// handle ("GetRef", its finalizer) and a coroutine waiting on a level load.
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Routine.h"
#include "Platform/Managed/Runtime.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/VersionUtilities.h"
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Tests/TwinsTestSupport.h"
#include "Runtime/Player/AsyncOperationHooks.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerShell.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/Tests/LevelTestSupport.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/UserAuthorizationManager.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/ApplicationCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;
using VelmoEngine::Application;

namespace application_bindings_tests
{
using twinstest::Raised;
using twinstest::Utf8;

// Returns IDs instead of pointers, so a list taken earlier can still be compared after some of its
// objects are destroyed.
dynamic_array<SInt32> GameObjectIDs()
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    FindAllDerivedObjects(kGameObjectClassID, &ids, true);
    return ids;
}

// Shared by the coroutine, which appends to it, and the test, which compares the whole sequence.
// SetUp empties it, so entries do not carry over between tests.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// A script whose coroutine starts an additive load and then waits on the returned operation. The
// journal entries on either side of the yield show how far it has run.
class LevelWaiter : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("PlayerApplicationTests", LevelWaiter, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(WaitForLevel)

public:
    managed::Ref<managed::IEnumerator> WaitForLevel()
    {
        // "Game" is the second level in the list SetUp installs, so this asks for index 1.
        s_Operation = Application::LoadLevelAdditiveAsync(managed::String::FromUtf8("Game"));
        Journal().push_back(s_Operation.Get() != nullptr ? "yield" : "no operation");
        // The coroutine is suspended here until the load is done; the line after it must not run
        // while the operation is pending.
        co_yield s_Operation;
        Journal().push_back(std::string("resumed, done ") + (s_Operation->get_isDone() ? "true" : "false"));
    }
    // Static, so the test can still examine the handle after the coroutine has ended. It holds a
    // managed reference until it is reset, which the test does itself.
    static inline managed::Ref<VelmoEngine::AsyncOperation> s_Operation;
};
// Declares LevelWaiter in the test script image during static initialization, so that
// FindScriptClass can find it by name when the test adds the component.
monotest::ScriptImageRegistration s_ApplicationScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<LevelWaiter>(image);
});

// Notes the calls that have an effect, in order, and answers the queries with fixed numbers. Those
// answers differ from what Application gives without a shell, so a test can tell which of the two
// it got.
class RecordingShell : public PlayerShell
{
public:
    void OnTargetFrameRateChanged(int framesPerSecond) override { calls.push_back("rate " + std::to_string(framesPerSecond)); }
    int GetSystemLanguage() override { return 10; }
    int GetInternetReachability() override { return 2; }
    void OpenURL(const char* url) override { calls.push_back(std::string("open ") + url); }
    std::vector<std::string> calls;
};

// Records the instance ID at the moment of the call, which stays usable after the object itself is
// destroyed.
class RecordingBindingHooks : public ScriptBindingHooks
{
public:
    void DontDestroyOnLoad(Object& object) override { kept.push_back(object.GetInstanceID()); }
    std::vector<SInt32> kept;
};

// Gives each test a registered set of player bindings, a recording shell and a build list of two
// levels. What it changes in shared engine state is put back in TearDown, and tests that install
// further hooks or change other settings undo that themselves or rely on the resets there.
class ApplicationBindingsTest : public leveltest::LevelEngineTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so the engine it sets up is there
        // for the whole of this class's work.
        leveltest::LevelEngineTest::SetUp();
        RegisterPlayerScriptBindings();
        SetPlayerShell(&m_Shell);
        BuildSettings& settings = GetBuildSettings();
        // The build settings outlive the fixture, so the old list is kept and restored in
        // TearDown.
        m_SavedLevels = settings.m_Levels;
        settings.m_Levels = {"Assets/Scenes/Menu.scene", "Assets/Scenes/Game.scene"};
        // PostLoad is run after each assignment of the list, here and in TearDown, because the
        // list is replaced without a load.
        settings.PostLoad(0);
        Journal().clear();
    }
    void TearDown() override
    {
        // Drops a callback that a failed test may have left registered; the callback in the log
        // test refers to that test's locals.
        Application::RegisterLogCallback(nullptr);
        // The shell is a member of this fixture, so the pointer must be cleared before the fixture
        // is destroyed.
        SetPlayerShell(nullptr);
        SetScriptBindingHooks(nullptr);
        GetBuildSettings().m_Levels = m_SavedLevels;
        GetBuildSettings().PostLoad(0);
        // Finalizers of script handles release native references, so they are run while the engine
        // of the base fixture is still up.
        managed::RunPendingFinalizers();
        leveltest::LevelEngineTest::TearDown();
    }

    RecordingShell m_Shell;
    std::vector<EngineString> m_SavedLevels;
};

// Compares the function type in each row of the call table with the type registered under the same
// name. A binding whose parameters or return type drift from the script side fails here, with the
// row's name in the trace.
TEST_F(ApplicationBindingsTest, RegistersEveryApplicationRowWithItsSignature)
{
    for (const EC::CallRow& row : EC::kApplicationCalls)
    {
        SCOPED_TRACE(row.name);
        const std::type_info* signature = managed::GetInternalCallSignature(row.name);
        ASSERT_NE(signature, nullptr);
        // Compares the type_info objects by value, since two addresses may describe the same type.
        EXPECT_TRUE(*signature == *row.signature);
    }
    // The bundle's rows are the player's too; nothing makes an AssetBundleCreateRequest.
    for (const EC::CallRow& row : EC::kAssetBundleCalls)
    {
        SCOPED_TRACE(row.name);
        const std::type_info* signature = managed::GetInternalCallSignature(row.name);
        // For this prefix the test demands that no call is registered, so adding one means
        // changing this branch as well.
        if (std::string_view(row.name).starts_with("VelmoEngine.AssetBundleCreateRequest::"))
            EXPECT_EQ(signature, nullptr);
        else
        {
            ASSERT_NE(signature, nullptr);
            EXPECT_TRUE(*signature == *row.signature);
        }
    }
}

// By index, a level inside the list is fully streamed and one outside is not available. By name
// the two queries differ for an unknown level, which the later checks fix in place.
TEST_F(ApplicationBindingsTest, StreamingAnswersAtTheEdgesOfTheLevelList)
{
    const int count = Application::get_levelCount();
    ASSERT_EQ(count, 2);
    struct Row
    {
        int index;
        float progress;
        bool canLoad;
    };
    // The rows sit on both sides of each end of the list: with two levels the indices are -1, 0, 1
    // and 2.
    for (const Row& row : {Row{-1, 0.0f, false}, Row{0, 1.0f, true}, Row{count - 1, 1.0f, true}, Row{count, 0.0f, false}})
    {
        EXPECT_EQ(Application::GetStreamProgressForLevel(row.index), row.progress) << row.index;
        EXPECT_EQ(Application::CanStreamedLevelBeLoaded(row.index), row.canLoad) << row.index;
    }
    const auto name = [](const char* text) { return managed::String::FromUtf8(text); };
    // Progress by name answers 1 even for a level that is not in the list, so it cannot be used to
    // test whether a level exists.
    EXPECT_EQ(Application::GetStreamProgressForLevel(name("no such level")), 1.0f);
    // The list has "Game", so this also shows that level names are matched without regard to case.
    EXPECT_TRUE(Application::CanStreamedLevelBeLoaded(name("GAME")));
    EXPECT_FALSE(Application::CanStreamedLevelBeLoaded(name("no such level")));
    EXPECT_EQ(Application::get_streamedBytes(), 0);
}

// Fixes the answers that do not depend on a loaded level. Scripts branch on these values, so a
// change here is a change of behaviour for them.
TEST_F(ApplicationBindingsTest, PlayerConstantsPathsAndVersions)
{
    EXPECT_TRUE(Application::get_isPlaying());
    EXPECT_FALSE(Application::get_isEditor());
    EXPECT_TRUE(Application::get_isPlayer());
    EXPECT_FALSE(Application::get_isWebPlayer());
    EXPECT_EQ(Application::get_platform(), 8);
    EXPECT_EQ(Utf8(Application::get_velmoVersion()), "4.5.4p2");
    // The script call returns a signed number; the cast brings it to the unsigned type of
    // VersionStringToNumber.
    EXPECT_EQ(static_cast<UInt32>(Application::GetNumericVelmoVersion(managed::String::FromUtf8("4.5.4p2"))),
              VersionStringToNumber("4.5.4p2"));
    EXPECT_EQ(static_cast<UInt32>(Application::GetBuildVelmoVersion()), GetBuildSettings().m_NumericVersion);
    EXPECT_FALSE(Application::get_webSecurityEnabled());
    EXPECT_EQ(Utf8(Application::get_webSecurityHostUrl()), "");
    EXPECT_EQ(Utf8(Application::get_srcValue()), "");
    EXPECT_EQ(Utf8(Application::get_absoluteURL()), "");
    const std::string data = Utf8(Application::get_dataPath());
    const std::string raw = Utf8(Application::get_streamingAssetsPath());
    // The streaming path is built from the data path, so the two must stay in step.
    EXPECT_EQ(raw, data + "/Raw");
    EXPECT_TRUE(raw.ends_with("Data/Raw")) << raw;
}

TEST_F(ApplicationBindingsTest, QuitCancelAndTheShellsAnswers)
{
    Application::Quit();
    // Quit only sets a request in the input manager, which is why the test goes on running and
    // CancelQuit can take it back.
    EXPECT_TRUE(GetInputManager().GetQuitRequested());
    Application::CancelQuit();
    EXPECT_FALSE(GetInputManager().GetQuitRequested());

    // The rate is restored through the same setter, so the shell hears of it a second time and the
    // expected list has two "rate" entries.
    const int savedRate = Application::get_targetFrameRate();
    Application::set_targetFrameRate(20);
    EXPECT_EQ(Application::get_targetFrameRate(), 20);
    Application::set_targetFrameRate(savedRate);
    Application::OpenURL(managed::String::FromUtf8("http://velmo.example/%41"));
    // A null string reaches the shell as empty text, not as a null pointer; it appears as "open "
    // with nothing behind it.
    Application::OpenURL(nullptr);
    // The first address is expected with its percent escape untouched: the binding neither decodes
    // nor encodes it.
    EXPECT_EQ(m_Shell.calls, (std::vector<std::string>{"rate 20", "rate " + std::to_string(savedRate),
                                                       "open http://velmo.example/%41", "open "}));
    EXPECT_EQ(Application::get_systemLanguage(), 10);
    EXPECT_EQ(Application::get_internetReachability(), VelmoEngine::NetworkReachability::ReachableViaLocalAreaNetwork);
    // Without a shell the queries fall back to fixed answers: the language becomes 40 where the
    // shell said 10, and the network counts as not reachable.
    SetPlayerShell(nullptr);
    EXPECT_EQ(Application::get_systemLanguage(), 40);
    EXPECT_EQ(Application::get_internetReachability(), VelmoEngine::NetworkReachability::NotReachable);
}

// The super size is limited to 0 through 16 when the request is queued: -3 is stored as 0, 5 stays
// 5, and 40 is stored as 16.
TEST_F(ApplicationBindingsTest, ScreenshotRequestClampsItsSuperSize)
{
    struct Row
    {
        int given;
        int stored;
    };
    for (const Row& row : {Row{-3, 0}, Row{0, 0}, Row{5, 5}, Row{16, 16}, Row{40, 16}})
    {
        Application::CaptureScreenshot(managed::String::FromUtf8("shot.png"), row.given);
        ScreenshotRequest request;
        // Taking the request also removes it, so the second take below must find nothing and each
        // row starts with an empty queue.
        ASSERT_TRUE(TakeQueuedScreenshot(request));
        EXPECT_EQ(request.superSize, row.stored) << row.given;
        // The script gives a bare file name; the stored path has a directory in front of it.
        EXPECT_TRUE(request.path.ends_with("/shot.png")) << request.path;
        EXPECT_FALSE(TakeQueuedScreenshot(request));
    }
}

// Neither call runs anything outside the player; each leaves one plain log entry. A call is
// written as name, arguments in parentheses and a semicolon, while evaluated text gets just the
// semicolon added.
TEST_F(ApplicationBindingsTest, ExternalCallIsOnlyLogged)
{
    LogCapture log;
    Application::ExternalCall(managed::String::FromUtf8("show"),
                              managed::Array<float>::Create({0.5f}));
    Application::ExternalEval(managed::String::FromUtf8("go()"));
    const std::vector<LogCapture::Entry> entries = log.Entries();
    // The entries are indexed below, so the count has to be asserted first.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "External Call: show(0.5);");
    EXPECT_EQ(entries[1].message, "External Call: go();");
    EXPECT_EQ(entries[0].type, kLogTypeLog);
    EXPECT_EQ(entries[1].type, kLogTypeLog);
}

TEST_F(ApplicationBindingsTest, DontDestroyOnLoadPassesObjectsOnAndIgnoresNull)
{
    RecordingBindingHooks hooks;
    SetScriptBindingHooks(&hooks);
    GameObject* gameObject = CreateGameObject("Kept", "Transform", nullptr);
    // The twin is the script-side object of the game object; the reference keeps it alive after
    // the native object is destroyed.
    Ref<VelmoEngine::Object> twin(dynamic_cast<VelmoEngine::Object*>(GetOrCreateScriptingObject(gameObject)));
    Application::DontDestroyOnLoad(twin);
    Application::DontDestroyOnLoad(nullptr);
    DestroyObjectChecked(gameObject);
    Application::DontDestroyOnLoad(twin); // destroyed: arrives as null, nothing raised
    // One entry for three calls. The ID was recorded while the object lived and is compared with
    // the one the twin reports after the destruction, so the twin must keep its ID.
    EXPECT_EQ(hooks.kept, (std::vector<SInt32>{twin->GetInstanceID()}));
}

// Follows one request from pending to refused. While it is pending a second request must not
// replace it, and the reply must both finish the operation and clear the request mode.
TEST_F(ApplicationBindingsTest, UserAuthorizationRequestsAndReplies)
{
    using VelmoEngine::UserAuthorization;
    EXPECT_TRUE(Application::HasUserAuthorization(static_cast<UserAuthorization>(0)));
    EXPECT_TRUE(Application::HasUserAuthorization(static_cast<UserAuthorization>(3))); // authorized from the start
    // A kind that is not granted at the start, so the request has to wait for a reply.
    const auto kind = static_cast<UserAuthorization>(4);
    Ref<VelmoEngine::AsyncOperation> pending = Application::RequestUserAuthorization(kind);
    ASSERT_NE(pending.Get(), nullptr);
    EXPECT_FALSE(pending->get_isDone());
    EXPECT_EQ(Application::GetUserAuthorizationRequestMode(), kind);
    {
        LogCapture log;
        // The second request still returns an operation, but one that is already done, so a script
        // that waits on it does not hang.
        Ref<VelmoEngine::AsyncOperation> second = Application::RequestUserAuthorization(static_cast<UserAuthorization>(8));
        ASSERT_NE(second.Get(), nullptr);
        EXPECT_TRUE(second->get_isDone());
        EXPECT_TRUE(log.Contains("A RequestUserAuthorization is already pending."));
    }
    EXPECT_EQ(Application::GetUserAuthorizationRequestMode(), kind); // the first stays
    // A refusal completes the operation as well: done means answered, not granted, and the script
    // has to ask HasUserAuthorization afterwards.
    Application::ReplyToUserAuthorizationRequest(false);
    EXPECT_TRUE(pending->get_isDone());
    EXPECT_EQ(Application::GetUserAuthorizationRequestMode(), static_cast<UserAuthorization>(0));
    EXPECT_FALSE(Application::HasUserAuthorization(kind));
}

// A handle made by its constructor has no native operation behind it. Both properties, and the raw
// call with a null handle, must raise the managed exception with the same message.
TEST_F(ApplicationBindingsTest, AsyncOperationWithoutItsOperationRaisesGetRef)
{
    Ref<VelmoEngine::AsyncOperation> empty = monotest::ConstructScriptObject<VelmoEngine::AsyncOperation>();
    ASSERT_NE(empty.Get(), nullptr);
    EXPECT_EQ(Raised([&] { empty->get_isDone(); }), "System.NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { empty->get_progress(); }), "System.NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { EC::AsyncOperation_get_isDone(nullptr); }), "System.NullReferenceException: GetRef");
}

// Counts the references to the native operation over the life of its script handle: two while the
// handle and the test hold it, one after the handle has been finalized.
TEST_F(ApplicationBindingsTest, AsyncOperationFinalizerReleasesTheHandlesReference)
{
    // Level index 1 is read from "level0". An empty object list is enough, as the load itself is
    // what matters here.
    WriteDataFile("level0", R"({"objects": []})");
    PreloadManager& manager = GetPreloadManager();
    ::AsyncOperation* native = nullptr;
    {
        Ref<VelmoEngine::AsyncOperation> handle = Application::LoadLevelAdditiveAsync(1);
        ASSERT_NE(handle.Get(), nullptr);
        native = static_cast<::AsyncOperation*>(handle->m_Ptr);
        ASSERT_NE(native, nullptr);
        // Without this extra reference the operation could be gone once the finalizer has run, and
        // reading the count below would touch freed memory.
        native->Retain(); // the test's, to watch the count
        LogCapture quiet;
        manager.WaitForAllOperations();
        EXPECT_TRUE(handle->get_isDone());
        EXPECT_FLOAT_EQ(handle->get_progress(), 1.0f);
        // A count of two also shows that the preload manager keeps no reference once the load is
        // done.
        EXPECT_EQ(native->GetRefCount(), 2); // the handle's and the test's
    }
    // The handle became unreachable at the end of the block. The collection finds it and the
    // pending finalizers then release its reference, so both calls are needed, in this order.
    managed::CollectGarbage();
    managed::RunPendingFinalizers();
    EXPECT_EQ(native->GetRefCount(), 1);
    native->Release();
    DestroyPreloadManager();
}

// Covers both ways to name a level: a name that is not in the list, and index 7 in a list of two.
// Each answers null, so a script gets no operation to wait on.
TEST_F(ApplicationBindingsTest, UnknownLevelAnswersNull)
{
    LogCapture log;
    EXPECT_EQ(Application::LoadLevelAsync(managed::String::FromUtf8("Nowhere")).Get(), nullptr);
    EXPECT_EQ(Application::LoadLevelAsync(7).Get(), nullptr);
    EXPECT_TRUE(log.Contains("couldn't be loaded because it has not been added to the build settings"));
}

// Runs the whole path: the coroutine starts the load and yields, the manager is stepped by hand,
// and the finished operation resumes the coroutine. Stepping from the test keeps the moment of
// resumption under its control.
TEST_F(ApplicationBindingsTest, ACoroutineWaitingOnALevelLoadResumesWhenItIsDone)
{
    WriteDataFile("level0", R"({"objects": [
      {"class": "GameObject", "id": 1, "fields": {"m_Name": "Loaded", "m_IsActive": true, "m_Component": [[4, 2]]}},
      {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1}}]})");
    PreloadManager& manager = GetPreloadManager();
    // A local object behind a global pointer, so the pointer has to be reset before the test
    // returns.
    PlayerCoroutineAsyncHooks asyncHooks;
    SetCoroutineAsyncHooks(&asyncHooks);
    // Taken before the waiter exists, so the waiter counts as new in the size check and in the
    // cleanup.
    const dynamic_array<SInt32> before = GameObjectIDs();
    GameObject* waiterObject = CreateGameObject("Waiter", "Transform", nullptr);
    EngineString error;
    auto* waiter = static_cast<MonoBehaviour*>(AddComponent(*waiterObject, MonoBehaviour::kClassID,
        ToScriptingClass(monotest::FindScriptClass("LevelWaiter", "PlayerApplicationTests")), &error));
    ASSERT_NE(waiter, nullptr) << error;

    // Starting the coroutine runs it up to its first yield at once, which is why the journal
    // already has an entry on the next line.
    ASSERT_NE(waiter->StartCoroutineByName("WaitForLevel", nullptr), nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"yield"}));
    EXPECT_TRUE(Application::get_isLoadingLevel());
    {
        LogCapture quiet;
        // Each step advances the load on this thread until nothing is loading or queued; the
        // coroutine's second entry is expected after that.
        while (manager.IsLoadingOrQueued())
            manager.UpdatePreloadingSingleStep(false);
        manager.UpdatePreloadingSingleStep(false);
    }
    EXPECT_EQ(Journal(), (std::vector<std::string>{"yield", "resumed, done true"}));
    EXPECT_EQ(GameObjectIDs().size(), before.size() + 2); // the waiter and the level's object
    EXPECT_EQ(waiter->GetCoroutineCount(), 0);
    EXPECT_FALSE(Application::get_isLoadingLevel());
    // Neither the manager nor the finished coroutine may still hold the native operation; a higher
    // count here would mean a leaked reference.
    EXPECT_EQ(static_cast<::AsyncOperation*>(LevelWaiter::s_Operation->m_Ptr)->GetRefCount(), 1); // the handle's

    // The ID list is taken once, before the first destruction. An ID whose object has gone in the
    // meantime gives a null pointer and is skipped.
    for (SInt32 id : GameObjectIDs()) // the waiter and what the load added
        if (Object* object = Object::IDToPointer(id); object != nullptr &&
                                                       std::find(before.begin(), before.end(), id) == before.end())
            DestroyObjectChecked(object);
    // The static reference would otherwise carry the handle, and through it the native operation,
    // past the end of this test.
    LevelWaiter::s_Operation.Reset();
    DestroyPreloadManager();
    SetCoroutineAsyncHooks(nullptr);
}

// The script log callback through the central log: on the main thread; on
// another thread only when registered threaded (and the thread is attached);
// a throwing callback loses its own message only; null stops the forwarding.
TEST_F(ApplicationBindingsTest, ScriptLogCallbackThreadedNullAndThrowing)
{
    // The callback also runs on the reporter thread, so the list it fills is guarded.
    std::mutex lock;
    std::vector<std::string> received;
    bool throwNext = false;
    // Captures the test's locals by reference, so the callback must be unregistered before they go
    // out of scope; the null registration further down does that.
    auto callback = Application::LogCallback::FromCallable(
        [&](Ref<managed::String> message, Ref<managed::String>, VelmoEngine::LogType type) {
            std::lock_guard<std::mutex> guard(lock);
            received.push_back(Utf8(message) + "|" + std::to_string(static_cast<int>(type)));
            // The exchange clears the flag as it reads it, so one message throws and the next is
            // received normally. The message is recorded before the throw, which is why "throws"
            // is in the expected list.
            if (std::exchange(throwNext, false))
                managed::Throw(managed::New<managed::Exception>("from the callback"));
        });
    // Joining before returning makes each report complete before the next step, so the order of
    // the received messages is fixed.
    const auto reportFromThread = [](const char* message) {
        std::thread reporter([message] {
            // The thread is attached to the managed runtime for the length of the report, since a
            // threaded callback runs managed code on it.
            managed::Thread* thread = managed::AttachThread(managed::GetRootDomain());
            ErrorString(message);
            managed::DetachThread(thread);
        });
        reporter.join();
    };

    Application::RegisterLogCallback(callback);
    WarningString("main");
    reportFromThread("other thread, not threaded");
    throwNext = true;
    WarningString("throws");
    WarningString("after the throw");
    Application::RegisterLogCallbackThreaded(callback);
    reportFromThread("other thread, threaded");
    Application::RegisterLogCallbackThreaded(nullptr);
    WarningString("after null");
    reportFromThread("other thread after null");
    // The first message from the other thread is missing, because the callback was not yet
    // registered as threaded, and so are both messages after null. Warnings arrive as type 2 and
    // the error as type 0.
    EXPECT_EQ(received, (std::vector<std::string>{"main|2", "throws|2", "after the throw|2",
                                                  "other thread, threaded|0"}));
}

TEST_F(ApplicationBindingsTest, RunInBackgroundFollowsThePlayerSettingsAndResumes)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    ASSERT_NE(settings, nullptr); // made from code with the other global managers
    const bool saved = settings->runInBackground;
    // Switched off first, so that turning it on from the script is a real change that can lift the
    // pause.
    settings->runInBackground = false;
    SetPlayerPause(kPlayerPaused);
    Application::set_runInBackground(true);
    EXPECT_TRUE(Application::get_runInBackground());
    // Setting the flag has a side effect: a paused player goes back to running. Switching it off
    // again below is checked for the stored value alone.
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    Application::set_runInBackground(false);
    EXPECT_FALSE(settings->runInBackground);
    // The settings object is shared with other tests, so the value found at the start is put back.
    settings->runInBackground = saved;
}

TEST_F(ApplicationBindingsTest, LoadingPrioritySetBeforeTheThreadRunsKeepsItsValue)
{
    DestroyPreloadManager(); // a fresh manager, its thread not started
    EXPECT_EQ(Application::get_backgroundLoadingPriority(), VelmoEngine::ThreadPriority::Normal);
    // With no thread started the new priority has nothing to act on, and the getter goes on
    // answering Normal.
    Application::set_backgroundLoadingPriority(VelmoEngine::ThreadPriority::High);
    EXPECT_EQ(Application::get_backgroundLoadingPriority(), VelmoEngine::ThreadPriority::Normal);
    // Throws away the manager that the priority calls used, so later tests start with a new one.
    DestroyPreloadManager();
}

// Modes 0 and 2 end the process abnormally (mode 0 says so first); mode 1
// reports a fatal-error entry and goes on; other modes do nothing.
TEST_F(ApplicationBindingsTest, CommitSuicideByMode)
{
    // The threadsafe style runs the test binary again for the child instead of continuing from a
    // bare fork, which matters in a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The console line goes to stderr in the child, where the death test reads it.
    const auto toStderr = [] {
        // Installed inside the death-test statement, so it takes effect in the child alone and the
        // parent keeps its own console output.
        SetConsolePrintHook([](int, const char* format, va_list args) { return std::vfprintf(stderr, format, args); });
    };
    // The comma expression installs the hook first; the message has to reach stderr before the
    // abort, or the pattern has nothing to match.
    EXPECT_EXIT((toStderr(), EC::Application_CommitSuicide(0)), testing::KilledBySignal(SIGABRT),
                "Committing suicide -- Intentionally Dereferencing NULL pointer");
    // Only the signal is checked for this mode; the empty pattern accepts whatever is on stderr.
    EXPECT_EXIT(EC::Application_CommitSuicide(2), testing::KilledBySignal(SIGABRT), "");
    LogCapture log;
    EC::Application_CommitSuicide(1);
    EC::Application_CommitSuicide(3);
    EC::Application_CommitSuicide(-1);
    // Three calls and one entry: mode 1 logs and returns, while 3 and -1 leave no trace. Reaching
    // this line shows that none of them ended the process.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Intentionally caused fatal error");
}
} // namespace application_bindings_tests
