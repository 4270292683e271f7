// Levels written by the content builder into the data folder, loaded by index,
// by name, additively and from a bundle's memory file; the objects kept over
// a load; the scripts told which level was loaded.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerScriptBindingHooks.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/Tests/LevelTestSupport.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/LightmapHooks.h"
#include "Runtime/Scene/MeshModuleHooks.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/CopyObjectState.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Resources.h"

// Inside a named namespace: the test files share one translation unit in unity builds.
namespace leveltest
{
namespace
{
constexpr const char* kNamespace = "PlayerLevelTests";

std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

class LevelWatcher : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT(kNamespace, LevelWatcher, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnLevelWasLoaded)
    void Awake() { Events().push_back("Awake"); }
    void OnLevelWasLoaded(int level) { Events().push_back("OnLevelWasLoaded " + std::to_string(level)); }
};

monotest::ScriptImageRegistration s_LevelScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<LevelWatcher>(image);
});

// One active game object with a Transform.
std::string PlainLevel(const char* name)
{
    return std::string(R"({"objects": [
      {"class": "GameObject", "id": 1, "fields": {"m_Name": ")") + name + R"(", "m_IsActive": true,
        "m_Component": [[4, 2]]}},
      {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1}}]})";
}

// An active game object with a Transform and a LevelWatcher.
std::string WatchedLevel(const char* name)
{
    return std::string(R"({"objects": [
      {"class": "MonoScript", "id": 1, "fields": {"m_Name": "LevelWatcher", "m_ClassName": "LevelWatcher",
        "m_Namespace": ")") + kNamespace + R"(", "m_AssemblyName": "TestScripts.dll"}},
      {"class": "GameObject", "id": 2, "fields": {"m_Name": ")" + name + R"(", "m_IsActive": true,
        "m_Component": [[4, 3], [114, 4]]}},
      {"class": "Transform", "id": 3, "fields": {"m_GameObject": 2}},
      {"class": "MonoBehaviour", "id": 4, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_Script": 1}}]})";
}

GameObject* FindGameObject(const char* name)
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    FindAllDerivedObjects(kGameObjectClassID, &ids, true);
    for (SInt32 id : ids)
        if (Object* object = Object::IDToPointer(id); object != nullptr && std::strcmp(object->GetName(), name) == 0)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// Runs a queued operation at once, as without a preload thread, counting the
// operations and keeping a level load's preload list as its thread part left it.
class CountingHooks : public PreloadManagerHooks
{
public:
    void AddToQueue(PreloadManagerOperation& operation) override
    {
        ++queued;
        operation.Perform();
        if (auto* level = dynamic_cast<PreloadLevelOperation*>(&operation))
            preloadList.assign(level->m_PreloadList.begin(), level->m_PreloadList.end());
        operation.IntegrateMainThread();
        operation.InvokeCoroutineCallback();
    }
    int queued = 0;
    std::vector<SInt32> preloadList;
};

class LevelLoadingTest : public LevelEngineTest
{
protected:
    void SetUp() override
    {
        leveltest::LevelEngineTest::SetUp();
        SetPreloadManagerHooks(&m_Hooks);
        BuildSettings& settings = GetBuildSettings();
        m_SavedLevels = settings.m_Levels;
        settings.m_Levels = {"Assets/Scenes/Menu.scene", "Assets/Scenes/Game.scene", "Assets/Scenes/Extra.scene"};
        settings.PostLoad(0);
        Events().clear();
        WriteDataFile("mainData", PlainLevel("Zero"));
        WriteDataFile("level0", WatchedLevel("One"));
        WriteDataFile("level1", PlainLevel("Two"));
    }
    void TearDown() override
    {
        GetBuildSettings().m_Levels = m_SavedLevels;
        GetBuildSettings().PostLoad(0);
        SetPreloadManagerHooks(nullptr);
        leveltest::LevelEngineTest::TearDown();
    }

    // A synchronous load as Application.LoadLevel does it; true when queued.
    bool Load(const char* name, int index, bool additive = false)
    {
        LogCapture quiet;
        PreloadLevelOperation* operation = LoadLevelAsync(name, index, additive, true);
        if (operation == nullptr)
            return false;
        EXPECT_TRUE(operation->IsDone());
        EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
        operation->Release();
        return true;
    }

    CountingHooks m_Hooks;
    std::vector<EngineString> m_SavedLevels;
};
} // namespace

// Level 1 by index, by name in any case, and level 0 (the main data file):
// each a single load replacing the scene; the loaded index and name follow.
TEST_F(LevelLoadingTest, SingleLoadsByIndexByNameAndTheMainData)
{
    GameObject* old = CreateGameObject("Old", "Transform", nullptr);
    const SInt32 oldID = old->GetInstanceID();

    ASSERT_TRUE(Load("", 1));
    EXPECT_EQ(Object::IDToPointer(oldID), nullptr);
    GameObject* one = FindGameObject("One");
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->IsActive());
    EXPECT_EQ(GetLoadedLevel(), 1);
    EXPECT_EQ(GetLoadedLevelName(), "Game");

    ASSERT_TRUE(Load("eXtRa", -1));
    EXPECT_EQ(FindGameObject("One"), nullptr);
    EXPECT_NE(FindGameObject("Two"), nullptr);
    EXPECT_EQ(GetLoadedLevel(), 2);
    EXPECT_EQ(GetLoadedLevelName(), "Extra");

    ASSERT_TRUE(Load("", 0));
    EXPECT_EQ(FindGameObject("Two"), nullptr);
    EXPECT_NE(FindGameObject("Zero"), nullptr);
    EXPECT_EQ(GetLoadedLevel(), 0);
    EXPECT_EQ(GetLoadedLevelName(), "Menu");
    EXPECT_EQ(GetLevelCount(), 3);
    EXPECT_EQ(m_Hooks.queued, 3);
}

TEST_F(LevelLoadingTest, AdditiveLoadKeepsTheSceneAndTheLoadedLevel)
{
    ASSERT_TRUE(Load("", 1));
    ASSERT_TRUE(Load("", 2, true));
    EXPECT_NE(FindGameObject("One"), nullptr);
    EXPECT_NE(FindGameObject("Two"), nullptr);
    EXPECT_EQ(GetLoadedLevel(), 1);
}

TEST_F(LevelLoadingTest, ScriptsHearTheLoadedLevelIndex)
{
    ASSERT_TRUE(Load("game", -1));
    ASSERT_EQ(Events(), (std::vector<std::string>{"Awake", "OnLevelWasLoaded 1"}));
    Events().clear();
    ASSERT_TRUE(Load("", 2, true)); // additive: nobody is told
    EXPECT_TRUE(Events().empty());
}

// Kept twice: the object, its child and its components survive, listed
// twice, with the temporary don't-save flag gone; once destroyed it leaves
// the list at the next single load.
TEST_F(LevelLoadingTest, DontDestroyOnLoadKeepsWhatTheObjectReferences)
{
    GameObject* kept = CreateGameObject("Kept", "Transform", nullptr);
    GameObject* child = CreateGameObject("KeptChild", "Transform", nullptr);
    static_cast<Transform*>(child->GetTransformComponent())->SetParent(static_cast<Transform*>(kept->GetTransformComponent()));
    const SInt32 keptID = kept->GetInstanceID(), childID = child->GetInstanceID();
    DontDestroyOnLoad(*kept);
    DontDestroyOnLoad(*kept);

    ASSERT_TRUE(Load("", 1));
    ASSERT_EQ(Object::IDToPointer(keptID), kept);
    ASSERT_EQ(Object::IDToPointer(childID), child);
    EXPECT_NE(kept->GetTransformComponent(), nullptr);
    EXPECT_EQ(kept->GetHideFlags(), 0);
    EXPECT_EQ(child->GetHideFlags(), 0);
    EXPECT_EQ(child->GetTransformComponent()->GetHideFlags(), 0);
    EXPECT_EQ(GetDontDestroyOnLoadObjects().size(), 2u);

    DestroyObjectChecked(kept);
    ASSERT_TRUE(Load("", 2));
    EXPECT_TRUE(GetDontDestroyOnLoadObjects().empty());
}

// A bundle's level is a memory file: loaded by name with index -1 and the
// bundle's level name; a built-in level afterwards has its own name again.
TEST_F(LevelLoadingTest, BundleLevelLoadsByNameWithIndexMinusOne)
{
    std::vector<UInt8> bytes = BuildBytes(PlainLevel("X"));
    ASSERT_FALSE(bytes.empty());
    std::vector<UInt8> block(102400);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    void* blocks[] = {block.data()};
    ASSERT_TRUE(GetPersistentManager().OpenFileFromMemory("BuildPlayer-X", blocks, 0, static_cast<UInt32>(bytes.size())));
    EXPECT_TRUE(IsStreamedLevelAvailable("X"));
    EXPECT_FALSE(IsStreamedLevelAvailable("Y"));

    ASSERT_TRUE(Load("X", -1));
    EXPECT_NE(FindGameObject("X"), nullptr);
    EXPECT_EQ(GetLoadedLevel(), -1);
    EXPECT_EQ(GetLoadedLevelName(), "X");

    ASSERT_TRUE(Load("", 1));
    EXPECT_EQ(GetLoadedLevelName(), "Game");
    GetPersistentManager().CloseFile("BuildPlayer-X");
}

TEST_F(LevelLoadingTest, UnknownLevelLogsAnswersNullAndQueuesNothing)
{
    GameObject* old = CreateGameObject("Zero", "Transform", nullptr);
    struct Row
    {
        const char* name;
        int index;
        const char* error;
    };
    for (const Row& row : {Row{"Nope", -1, "Level 'Nope' (-1) couldn't"}, Row{"", 3, "Level '' (3) couldn't"},
                           Row{"", -5, "Level '' (-5) couldn't"}})
    {
        LogCapture log;
        EXPECT_EQ(LoadLevelAsync(row.name, row.index, false, true), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u) << row.name << row.index;
        EXPECT_EQ(log.Entries()[0].message.rfind(row.error, 0), 0u) << log.Entries()[0].message;
        EXPECT_NE(log.Entries()[0].message.find("has not been added to the build settings.\nTo add a level to the "
                                                "build settings use the menu File->Build Settings..."),
                  std::string::npos);
    }
    EXPECT_EQ(m_Hooks.queued, 0);
    EXPECT_EQ(FindGameObject("Zero"), old);
}

// A level listed in the build settings whose file is missing cannot be loaded.
TEST_F(LevelLoadingTest, ListedLevelWithoutItsFileIsUnknown)
{
    GetBuildSettings().m_Levels.push_back("Assets/Scenes/Missing.scene");
    GetBuildSettings().PostLoad(0);
    LogCapture log;
    EXPECT_EQ(LoadLevelAsync("missing", -1, false, true), nullptr);
    EXPECT_EQ(m_Hooks.queued, 0);
}

namespace
{
// Loads on the preload thread, stepped as the player loop steps it.
class AsyncLevelLoadingTest : public LevelLoadingTest
{
protected:
    void TearDown() override
    {
        DestroyPreloadManager();
        LevelLoadingTest::TearDown();
    }
    // Steps until the operation's progress reaches at least target (the
    // thread's work). No step count: on a loaded machine the thread may need
    // any number of them; a load that never gets there is left to the test
    // runner's timeout.
    static void StepUntilProgress(PreloadLevelOperation& operation, float target)
    {
        while (operation.GetProgress() < target)
            GetPreloadManager().UpdatePreloadingSingleStep(false);
    }
};
} // namespace

// Application.LoadLevel: must complete next frame, so one player-loop step
// finishes it.
TEST_F(AsyncLevelLoadingTest, MustCompleteLoadFinishesInTheNextStep)
{
    GetPreloadManager();
    LogCapture quiet;
    PreloadLevelOperation* operation = LoadLevelAsync("", 1, false, true);
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(IsLoadingLevel());
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(IsLoadingLevel());
    EXPECT_NE(FindGameObject("One"), nullptr);
    EXPECT_EQ(GetLoadedLevel(), 1);
    operation->Release();
}

// Allow-scene-activation false holds the load at 0.9 with nothing of the
// level integrated; allowing it finishes the load.
TEST_F(AsyncLevelLoadingTest, HeldActivationStopsAtNineTenthsUntilAllowed)
{
    GetPreloadManager();
    LogCapture quiet;
    PreloadLevelOperation* operation = LoadLevelAsync("Game", -1, false, false);
    ASSERT_NE(operation, nullptr);
    operation->SetAllowSceneActivation(false);
    StepUntilProgress(*operation, 0.9f);
    for (int i = 0; i < 20; ++i)
        GetPreloadManager().UpdatePreloadingSingleStep(false);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);
    EXPECT_EQ(FindGameObject("One"), nullptr);
    EXPECT_TRUE(IsLoadingLevel());

    operation->SetAllowSceneActivation(true);
    StepUntilProgress(*operation, 1.0f);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_NE(FindGameObject("One"), nullptr);
    EXPECT_EQ(GetLoadedLevel(), 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Awake", "OnLevelWasLoaded 1"}));
    operation->Release();
}

// A LoadLevel queued while an asynchronous load is held by allow-scene-
// activation false: the next frame's wait allows the held one (with a
// warning) instead of waiting forever; both complete in order.
TEST_F(AsyncLevelLoadingTest, LoadLevelBehindAHeldActivationDoesNotHang)
{
    GetPreloadManager();
    LogCapture log;
    PreloadLevelOperation* held = LoadLevelAsync("", 1, false, false);
    ASSERT_NE(held, nullptr);
    held->SetAllowSceneActivation(false);
    StepUntilProgress(*held, 0.9f);

    PreloadLevelOperation* next = LoadLevelAsync("", 2, false, true);
    ASSERT_NE(next, nullptr);
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(next->IsDone());
    EXPECT_EQ(FindGameObject("One"), nullptr);
    EXPECT_NE(FindGameObject("Two"), nullptr);
    EXPECT_EQ(GetLoadedLevel(), 2);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Awake", "OnLevelWasLoaded 1"}));
    bool warned = false;
    for (const LogCapture::Entry& entry : log.Entries())
        warned = warned || entry.type == kLogTypeWarning;
    EXPECT_TRUE(warned) << log.Console();
    held->Release();
    next->Release();
}

// The first level at start-up: the main data file's scene objects without
// its global managers (already loaded by then); no script is told, and the
// loaded level stays the one the start-up recorded.
TEST_F(LevelLoadingTest, FirstLevelSkipsTheGlobalManagersAndTellsNoScript)
{
    std::string level = WatchedLevel("Zero");
    level.insert(level.rfind(']'), R"(, {"class": "TimeManager", "id": 9, "fields": {}})");
    WriteDataFile("mainData", level);
    const int timeManagers = FindAllDerivedObjects(kTimeManagerClassID, nullptr, false);

    LogCapture quiet;
    PreloadLevelOperation* operation = CreatePreloadLevelOperation("mainData", "sharedassets0.assets", 0, kLoadFirstLevel, true);
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    EXPECT_NE(FindGameObject("Zero"), nullptr);
    EXPECT_EQ(FindAllDerivedObjects(kTimeManagerClassID, nullptr, false), timeManagers);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Awake"}));
    EXPECT_EQ(GetLoadedLevel(), 0);
}

// The shared assets' PreloadData names what the level needs: read with the
// level; a shared-assets file without one leaves the list empty and the
// load goes on.
TEST_F(LevelLoadingTest, SharedAssetsPreloadListIsReadBeforeTheLevel)
{
    WriteDataFile("sharedassets1.assets", R"({"objects": [
      {"class": "PreloadData", "id": 1, "fields": {"m_Name": "", "m_Assets": [2]}},
      {"class": "TextAsset", "id": 2, "fields": {"m_Name": "Needed", "m_Script": "text"}}]})");
    WriteDataFile("sharedassets2.assets", R"({"objects": [
      {"class": "TextAsset", "id": 1, "fields": {"m_Name": "NotAList", "m_Script": "text"}}]})");
    const SInt32 neededID = GetPersistentManager().GetInstanceIDFromPathAndFileID("sharedassets1.assets", 2);

    ASSERT_TRUE(Load("", 1));
    EXPECT_EQ(m_Hooks.preloadList, (std::vector<SInt32>{neededID}));
    EXPECT_NE(FindGameObject("One"), nullptr);

    ASSERT_TRUE(Load("", 2, true));
    EXPECT_TRUE(m_Hooks.preloadList.empty());
    EXPECT_NE(FindGameObject("Two"), nullptr);
}
// The loader's view of the lightmaps, faked: each settings object's mode and
// count, and the renderer offsets it asks the camera module for.
class LightmapModules : public LightmapHooks, public MeshModuleHooks
{
public:
    struct Lightmaps
    {
        int mode = 0;
        int count = 0;
    };
    bool HasLightmaps(Object& settings) override { return state[settings.GetInstanceID()].count > 0; }
    int GetLightmapsMode(Object& settings) override { return state[settings.GetInstanceID()].mode; }
    int GetLightmapCount(Object& settings) override { return state[settings.GetInstanceID()].count; }
    void OffsetRendererLightmapIndex(Object& renderer, int offset) override
    {
        calls.push_back("offset " + std::to_string(renderer.GetInstanceID()) + " by " + std::to_string(offset));
    }
    void AppendLightmaps(Object& current, Object& loaded) override
    {
        state[current.GetInstanceID()].count += state[loaded.GetInstanceID()].count;
        calls.push_back("append");
    }
    std::map<SInt32, Lightmaps> state;
    std::vector<std::string> calls;
};

// An additive load's lightmaps go behind the current ones: the new
// components' indices shift by the current count; a different mode only
// warns. The loaded settings object goes in every case.
TEST_F(LevelLoadingTest, AdditiveLightmapsAreAppendedBehindTheCurrentOnes)
{
    LightmapModules modules;
    LightmapHooks* previousLightmaps = &GetLightmapHooks();
    MeshModuleHooks* previousRenderers = &GetMeshModuleHooks();
    SetLightmapHooks(&modules);
    SetMeshModuleHooks(&modules);
    GameManager* current = CreateManagerFromCode(kLightmapSettingsClassID);
    modules.state[current->GetInstanceID()] = {1, 3};
    SetManagerPtrInContext(kLightmapSettingsSlot, current);
    GameObject* renderer = CreateGameObject("Zero", "Transform", nullptr);
    Object* component = renderer->GetTransformComponent();

    struct Row
    {
        int mode;
        int lightmaps;
        std::vector<std::string> calls;
        bool warns;
    };
    const std::string offset = "offset " + std::to_string(component->GetInstanceID()) + " by 3";
    for (const Row& row : {Row{2, 4, {offset, "append"}, true}, Row{1, 2, {offset, "append"}, false},
                           Row{1, 0, {}, false}})
    {
        GameManager* loaded = CreateManagerFromCode(kLightmapSettingsClassID);
        const SInt32 loadedID = loaded->GetInstanceID();
        modules.state[loadedID] = {row.mode, row.lightmaps};
        ObjectAwakeQueue queue(kMemTempAlloc);
        queue.Add(*loaded);
        queue.Add(*component);
        modules.state[current->GetInstanceID()] = {1, 3};
        modules.calls.clear();
        LogCapture log;
        MergeLoadedLightmapSettings(queue);
        EXPECT_EQ(modules.calls, row.calls) << row.mode << " " << row.lightmaps;
        EXPECT_EQ(modules.state[current->GetInstanceID()].count, 3 + row.lightmaps);
        EXPECT_EQ(Object::IDToPointer(loadedID), nullptr);
        EXPECT_EQ(log.Entries().size(), row.warns ? 1u : 0u);
        if (row.warns && !log.Entries().empty())
        {
            EXPECT_EQ(log.Entries()[0].message, "The loaded level has a different lightmaps mode than the current one. "
                                                "Current: Dual Lightmaps. Loaded: Directional Lightmaps. Will use: Dual "
                                                "Lightmaps.");
        }
    }
    SetManagerPtrInContext(kLightmapSettingsSlot, nullptr);
    DestroyObjectChecked(current);
    SetMeshModuleHooks(previousRenderers);
    SetLightmapHooks(previousLightmaps);
}

// The lightmap settings' serialized form without references converted:
// probes (ID, word), the count, each entry's two (ID, word) references, the
// mode, the colour space and the flag (padded).
dynamic_array<UInt8> LightmapSettingsBytes(int mode, const std::vector<std::pair<SInt32, SInt32>>& entries)
{
    std::vector<SInt32> words = {0, 0, SInt32(entries.size())};
    for (const auto& entry : entries)
        words.insert(words.end(), {entry.first, 0, entry.second, 0});
    words.insert(words.end(), {mode, 0, 0});
    dynamic_array<UInt8> bytes(words.size() * 4, 0);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// With the texture module's own settings and hooks, as the player has them:
// the level's settings class fills slot 20; the loaded level's lightmap sets
// join the current ones (both references each) and the loaded object goes.
TEST_F(LevelLoadingTest, AdditiveLevelLightmapsJoinTheCurrentSettings)
{
    ASSERT_EQ(GetManagerContext().m_ManagerClassIDs[kLightmapSettingsSlot], kLightmapSettingsClassID);
    GameManager* current = CreateManagerFromCode(kLightmapSettingsClassID);
    GameManager* loaded = CreateManagerFromCode(kLightmapSettingsClassID);
    ASSERT_NE(current, nullptr);
    ASSERT_NE(loaded, nullptr);
    ReadObjectFromArray(*current, LightmapSettingsBytes(1, {{11, 12}}), 0);
    ReadObjectFromArray(*loaded, LightmapSettingsBytes(1, {{21, 22}, {23, 0}}), 0);
    EXPECT_EQ(GetLightmapHooks().GetLightmapCount(*current), 1);
    SetManagerPtrInContext(kLightmapSettingsSlot, current);

    const SInt32 loadedID = loaded->GetInstanceID();
    ObjectAwakeQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    LogCapture log;
    MergeLoadedLightmapSettings(queue);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(Object::IDToPointer(loadedID), nullptr);
    dynamic_array<UInt8> merged;
    WriteObjectToArray(*current, merged, 0);
    const dynamic_array<UInt8> expected = LightmapSettingsBytes(1, {{11, 12}, {21, 22}, {23, 0}});
    ASSERT_EQ(merged.size(), expected.size());
    EXPECT_EQ(std::memcmp(merged.data(), expected.data(), merged.size()), 0);

    SetManagerPtrInContext(kLightmapSettingsSlot, nullptr);
    DestroyObjectChecked(current);
}
} // namespace leveltest

namespace leveltest
{
namespace
{
constexpr const char* kSharedAssetsFile = "demoresources.assets";

// The watcher's script and a prefab of it, "prefab" of the resources.
std::string SharedAssets()
{
    return std::string(R"({"objects": [
      {"class": "MonoScript", "id": 1, "fields": {"m_Name": "LevelWatcher", "m_ClassName": "LevelWatcher",
        "m_Namespace": ")") + kNamespace + R"(", "m_AssemblyName": "TestScripts.dll"}},
      {"class": "GameObject", "id": 2, "fields": {"m_Name": "Prefab", "m_Component": [[4, 3], [114, 4]]}},
      {"class": "Transform", "id": 3, "fields": {"m_GameObject": 2}},
      {"class": "MonoBehaviour", "id": 4, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_Script": 1}}]})";
}

// Level 0 with the resource manager: the scene's watcher uses the asset
// file's script; "zero" names the level file's own game object.
constexpr const char* kMainDataWithResources = R"({"externals": ["demoresources.assets"], "objects": [
  {"class": "ResourceManager", "id": 1, "fields": {"m_Container": [["prefab", {"file": 1, "id": 2}], ["zero", 2]]}},
  {"class": "GameObject", "id": 2, "fields": {"m_Name": "Zero", "m_IsActive": true, "m_Component": [[4, 3], [114, 4]]}},
  {"class": "Transform", "id": 3, "fields": {"m_GameObject": 2}},
  {"class": "MonoBehaviour", "id": 4, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_Script": {"file": 1, "id": 1}}}]})";

MonoScript* ScriptOf(GameObject* gameObject)
{
    for (int i = 0; gameObject != nullptr && i < gameObject->GetComponentCount(); ++i)
        if (auto* behaviour = dynamic_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i)))
            return behaviour->GetScript();
    return nullptr;
}
} // namespace

// A resource's reference to an asset the loaded level uses reaches the
// level's object when the asset lives in an asset file, which loads
// persistently. An object of the level file itself is a copy of the level's
// own: level files load with a preallocated range, which nothing maps back.
TEST_F(LevelLoadingTest, AResourceAndTheLevelShareTheObjectsOfAnAssetFile)
{
    WriteDataFile(kSharedAssetsFile, SharedAssets());
    WriteDataFile("mainData", kMainDataWithResources);
    LogCapture quiet;
    // Read as the player reads its global managers, before the level.
    auto* resources = PPtr<ResourceManager>(GetPersistentManager().GetInstanceIDFromPathAndFileID("mainData", 1)).Dereference();
    ASSERT_NE(resources, nullptr);
    // The level's load sets the manager slots again from the loaded
    // managers, the engine's own among them: both are kept from the
    // unused-asset collection as don't-save objects, and the test's is put
    // back in its slot after the load.
    struct SlotSwap
    {
        ResourceManager* manager;
        GameManager* saved = GetManagerPtrFromContext(kResourceManagerSlot);
        int savedFlags = saved != nullptr ? saved->GetHideFlags() : 0;
        explicit SlotSwap(ResourceManager* resources) : manager(resources)
        {
            if (saved != nullptr)
                saved->SetHideFlags(savedFlags | 4); // don't save
            manager->SetHideFlags(4);
            InstallPlayerScriptBindingHooks();
        }
        void Install() { SetManagerPtrInContext(kResourceManagerSlot, manager); }
        ~SlotSwap()
        {
            UninstallPlayerScriptBindingHooks();
            if (saved != nullptr)
                saved->SetHideFlags(savedFlags);
            SetManagerPtrInContext(kResourceManagerSlot, saved);
        }
    } swap(resources);

    ASSERT_TRUE(Load("", 0));
    swap.Install();
    GameObject* zero = FindGameObject("Zero");
    MonoScript* levelScript = ScriptOf(zero);
    ASSERT_NE(levelScript, nullptr);
    managed::Ref<VelmoEngine::Object> prefab = VelmoEngine::Resources::Load(managed::String::FromUtf8("Prefab"));
    ASSERT_NE(prefab.Get(), nullptr);
    auto* prefabObject = dynamic_cast<GameObject*>(Object::IDToPointer(GetInstanceIDFromScriptingObject(prefab.Get())));
    ASSERT_NE(prefabObject, nullptr);
    EXPECT_EQ(ScriptOf(prefabObject), levelScript);
    EXPECT_EQ(levelScript->GetInstanceID(), GetPersistentManager().GetInstanceIDFromPathAndFileID(kSharedAssetsFile, 1));

    managed::Ref<VelmoEngine::Object> copy = VelmoEngine::Resources::Load(managed::String::FromUtf8("zero"));
    ASSERT_NE(copy.Get(), nullptr);
    Object* copyObject = Object::IDToPointer(GetInstanceIDFromScriptingObject(copy.Get()));
    ASSERT_NE(copyObject, nullptr);
    EXPECT_NE(copyObject, zero);
    EXPECT_TRUE(copyObject->IsPersistent());
    EXPECT_FALSE(zero->IsPersistent());
}
} // namespace leveltest
