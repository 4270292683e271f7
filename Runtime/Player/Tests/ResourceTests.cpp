// The built-in resource table over a built-in file the content builder wrote
// (the script entries, the only rows whose class exists, plus rows given
// objects of a wrong class), the resource manager read from builder bytes,
// and the player's script binding hooks over both.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerScriptBindingHooks.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/Tests/LevelTestSupport.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/TextAsset.h"

namespace
{
// Checks two ways of finding an asset by name: the built-in table, keyed by name and class, and
// the resource manager's container, keyed by path. Each fixture first writes a small
// JSON-described file into the data folder, then lets the engine turn local ids of that file into
// instance IDs and load objects on demand. The tests compare the objects found, what got loaded
// and what was logged. The table, the hooks and the manager slot are global state, so the
// tear-downs put them back and delete the loaded objects before the base fixture's own tear-down
// runs.
constexpr const char* kBuiltinFile = "Library/velmo default resources";
constexpr const char* kResourcesFile = "resourcestest.assets";

// Uses one name for both the asset and its class, so Script(12001, "GUISkin") gives a MonoScript
// with id 12001 whose m_Name and m_ClassName are both "GUISkin". The name goes into the JSON
// unescaped and must hold no quote or backslash.
std::string Script(int id, const char* name)
{
    return std::string(R"({"class": "MonoScript", "id": )") + std::to_string(id) + R"(, "fields": {"m_Name": ")" +
           name + R"(", "m_ClassName": ")" + name + R"("}})";
}

class BuiltinResourceTest : public leveltest::LevelEngineTest
{
protected:
    void SetUp() override
    {
        leveltest::LevelEngineTest::SetUp();
        // The script rows, a text asset where a script belongs and a game
        // object where a mesh belongs; the fonts, shaders and meshes are not built.
        WriteDataFile(kBuiltinFile, "{\"objects\": [" + Script(11999, "UserAuthorizationDialog") + ", " +
                                        Script(12000, "Terrain") + ", " + Script(12001, "GUISkin") + R"(,
          {"class": "TextAsset", "id": 11998, "fields": {"m_Name": "DeveloperConsole"}},
          {"class": "GameObject", "id": 10202, "fields": {"m_Name": "Cube"}}]})");
        // Registered only once the file is in place, so that each look-up of a test meets the
        // content written above.
        RegisterBuiltinResources();
    }
    void TearDown() override
    {
        // The rows hold the instance IDs needed to find what a test loaded, and unregistering
        // empties the table, so this walk has to come first. IDToPointer gives null for rows that
        // were not loaded. Objects go through Object*, which also covers those whose class is not
        // the row's.
        for (const BuiltinResourceManager::Resource& row : GetBuiltinResourceManager().GetResources())
            if (Object* object = Object::IDToPointer(row.instanceID))
                DeleteObject(object);
        UnregisterBuiltinResources();
        leveltest::LevelEngineTest::TearDown();
    }

    // Needs both name and class because a name may occur in several rows. The result points into
    // the table itself, so it must not be kept past UnregisterBuiltinResources; null means no such
    // row.
    const BuiltinResourceManager::Resource* Row(const char* name, int classID)
    {
        for (const BuiltinResourceManager::Resource& row : GetBuiltinResourceManager().GetResources())
            if (std::strcmp(row.name, name) == 0 && row.classID == classID)
                return &row;
        return nullptr;
    }
};
} // namespace

TEST_F(BuiltinResourceTest, TheTableIsSortedByNameThenClassWithTheEnginesClassIDs)
{
    const std::vector<BuiltinResourceManager::Resource>& rows = GetBuiltinResourceManager().GetResources();
    ASSERT_EQ(rows.size(), 70u);
    EXPECT_EQ(GetBuiltinResourceManager().GetResourcePath(), "Library/velmo default resources");
    // Comparing neighbours is enough to prove the whole order. The test is strict, so two rows
    // with the same name and the same class fail it as well. strcmp orders by byte value, which
    // puts capitals before small letters.
    for (size_t i = 1; i < rows.size(); ++i)
    {
        const int byName = std::strcmp(rows[i - 1].name, rows[i].name);
        EXPECT_TRUE(byName < 0 || (byName == 0 && rows[i - 1].classID < rows[i].classID)) << rows[i].name;
    }
    // "Arial.ttf" three times: material, texture, font.
    const BuiltinResourceManager::Resource* material = Row("Arial.ttf", kMaterialClassID);
    const BuiltinResourceManager::Resource* font = Row("Arial.ttf", kFontClassID);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(material->localIdentifier, 10100);
    EXPECT_EQ(font->localIdentifier, 10102);
    EXPECT_NE(material->instanceID, font->instanceID);
    EXPECT_EQ(Row("GameSkin/textfield hover.png", 28)->localIdentifier, 11026);
    EXPECT_EQ(Row("GameSkin/GameSkin.guiskin", 114)->localIdentifier, 11000);
    EXPECT_EQ(Row("Internal-ErrorShader.shader", 48)->localIdentifier, 17);
    // Ties a row to the file: its instance ID is the one the persistent manager gives for the
    // built-in path and the row's local identifier, here 12001.
    EXPECT_EQ(GetPersistentManager().GetInstanceIDFromPathAndFileID(kBuiltinFile, 12001), Row("GUISkin", 115)->instanceID);
}

TEST_F(BuiltinResourceTest, LookUpsByNameAndClass)
{
    // Separates three outcomes: found without a message; null without a message when no row has
    // that name and class; null with one message when the row exists but the file has no object of
    // the right class for it.
    struct Case
    {
        const char* name;
        int classID;
        bool found;
        bool reported;
    };
    const Case cases[] = {
        {"GUISkin", MonoScript::kClassID, true, false},
        {"Terrain", MonoScript::kClassID, true, false},
        {"GUISkin", kTextAssetClassID, false, false},          // another class: not in the table
        {"Arial.ttf", kMeshClassID, false, false},             // the name with another class
        {"Normal-Diffuse.shader", 48, false, false},           // not in the table
        {"guiskin", MonoScript::kClassID, false, false},        // names are case-sensitive
        {"Arial.ttf", kFontClassID, false, true},               // in the table, absent from the file
        {"DeveloperConsole", MonoScript::kClassID, false, true}, // a text asset, not a script
        {"Cube.fbx", kMeshClassID, false, true},                // a game object, not a mesh
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, so the count below covers this one look-up and not the earlier
        // ones.
        LogCapture log;
        Object* object = GetBuiltinResourceManager().GetResource(c.classID, c.name);
        EXPECT_EQ(object != nullptr, c.found) << c.name;
        if (object != nullptr)
        {
            EXPECT_STREQ(object->GetName(), c.name);
        }
        const std::string message = std::string("The resource ") + c.name + " could not be loaded from the resource file!";
        EXPECT_EQ(log.Contains(message), c.reported) << c.name;
        // Exactly one line for a failed row: a missing or wrongly typed object must not add
        // messages of its own beside the one compared above.
        EXPECT_EQ(log.Count(), c.reported ? 1u : 0u) << c.name;
    }
    // Asking twice gives the same object, so a look-up does not create a second copy.
    EXPECT_EQ(GetBuiltinResourceManager().GetResource(MonoScript::kClassID, "GUISkin"),
              GetBuiltinResourceManager().GetResource(MonoScript::kClassID, "GUISkin"));
}

TEST_F(BuiltinResourceTest, BeforeRegistrationOnlyThreeNamesAreLookedUp)
{
    // A separate manager that was not registered; the global one, filled by SetUp, is left alone.
    // Its look-ups give null and log nothing, unlike those of a registered row that fails to load.
    BuiltinResourceManager early;
    LogCapture log;
    EXPECT_EQ(early.GetResource(MonoScript::kClassID, "GUISkin"), nullptr);
    EXPECT_EQ(early.GetResource(48, "Internal-Halo.shader"), nullptr);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(early.AreAllResourcesAvailable());
    // Being available does not mean that each row can load: the registered manager answers true
    // although the fixture's file holds five objects for a table of 70 rows.
    EXPECT_TRUE(GetBuiltinResourceManager().AreAllResourcesAvailable());
}

TEST_F(BuiltinResourceTest, TheSceneReachesTheRegisteredTableThroughItsHook)
{
    Object* terrain = GetBuiltinResourceHooks().GetBuiltinResource(MonoScript::kClassID, "Terrain");
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain, GetBuiltinResourceManager().GetResource(MonoScript::kClassID, "Terrain"));
    UnregisterBuiltinResources();
    EXPECT_TRUE(GetBuiltinResourceManager().GetResources().empty());
    EXPECT_EQ(GetBuiltinResourceHooks().GetBuiltinResource(MonoScript::kClassID, "Terrain"), nullptr);
    // The table is empty by now, so the walk in TearDown would no longer come across this object;
    // it has to be deleted here.
    DeleteObject(terrain);
}

TEST_F(BuiltinResourceTest, TheShippedFileHoldsTheScriptRows)
{
    UnregisterBuiltinResources();
    // Closing the file between unregistering and rewriting keeps the persistent manager from going
    // on with the content it may have opened under this path in SetUp.
    GetPersistentManager().CloseFile(kBuiltinFile);
    WriteDataFile(kBuiltinFile, BuiltinResourceFileDescription().c_str());
    RegisterBuiltinResources();
    LogCapture log;
    for (const char* name : {"DeveloperConsole", "UserAuthorizationDialog", "Terrain", "GUISkin"})
    {
        Object* script = GetBuiltinResourceManager().GetResource(MonoScript::kClassID, name);
        ASSERT_NE(script, nullptr) << name;
        EXPECT_STREQ(script->GetName(), name);
        // The cast relies on the class check of the look-up: an object that is not a script comes
        // back as null, as the "DeveloperConsole" case of LookUpsByNameAndClass shows, and would
        // have stopped at the assertion above.
        EXPECT_EQ(static_cast<MonoScript*>(script)->GetScriptClassName(), name);
    }
    EXPECT_EQ(log.Count(), 0u);
}

namespace
{
// Text assets 2..6 and the manager (1): the container in file order, not key
// order; dependencies 2 -> (3, 4), 3 -> (2) (a cycle), 4 -> (missing), the
// missing asset -> (5); record order reversed in the file.
constexpr const char* kResourceManagerDescription = R"({"externals": ["nothere.assets"], "objects": [
  {"class": "ResourceManager", "id": 1, "fields": {
    "m_Container": [["textures/hero", 2], ["b", 3], ["aÄ", 4], ["textures/hero", 5], ["b", 6]],
    "m_DependentAssets": [
      {"m_Object": {"file": "nothere.assets", "id": 9}, "m_Dependencies": [5]},
      {"m_Object": 4, "m_Dependencies": [{"file": "nothere.assets", "id": 9}]},
      {"m_Object": 3, "m_Dependencies": [2]},
      {"m_Object": 2, "m_Dependencies": [3, 4]}]}},
  {"class": "TextAsset", "id": 2, "fields": {"m_Name": "Two"}},
  {"class": "TextAsset", "id": 3, "fields": {"m_Name": "Three"}},
  {"class": "TextAsset", "id": 4, "fields": {"m_Name": "Four"}},
  {"class": "TextAsset", "id": 5, "fields": {"m_Name": "Five"}},
  {"class": "TextAsset", "id": 6, "fields": {"m_Name": "Six"}}]})";

class ResourceManagerTest : public leveltest::LevelEngineTest
{
protected:
    void SetUp() override
    {
        leveltest::LevelEngineTest::SetUp();
        WriteDataFile(kResourcesFile, kResourceManagerDescription);
        LogCapture quiet;
        // Dereferencing loads object 1 alone; the text assets it refers to stay unloaded, which
        // the preload test depends on. If this fails, the fatal assertion below keeps the test
        // body from running, while TearDown still does.
        m_Manager = PPtr<ResourceManager>(ID(1)).Dereference();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // A saved manager goes back into the slot, with its old flags, before the loop below
        // deletes object 1, which is the manager InstallInSlot had put there.
        if (m_SavedSlot != nullptr)
        {
            m_SavedSlot->SetHideFlags(m_SavedHideFlags);
            SetManagerPtrInContext(kResourceManagerSlot, m_SavedSlot);
        }
        UninstallPlayerScriptBindingHooks();
        for (SInt32 local = 1; local <= 6; ++local)
            if (Object* object = Object::IDToPointer(ID(local)))
                DeleteObject(object);
        leveltest::LevelEngineTest::TearDown();
    }

    SInt32 ID(SInt32 local) { return GetPersistentManager().GetInstanceIDFromPathAndFileID(kResourcesFile, local); }
    // Asks without loading, unlike a PPtr's Dereference, so a test can check it before and after a
    // step without changing the answer.
    bool Loaded(SInt32 local) { return Object::IDToPointer(ID(local)) != nullptr; }
    // Collects the instance IDs of the matching entries in the order the manager returns them. It
    // reads the references only and loads none of the assets.
    std::vector<SInt32> Path(const char* path)
    {
        std::vector<SInt32> ids;
        const ResourceManager::Range range = m_Manager->GetPathRange(path);
        for (auto entry = range.first; entry != range.second; ++entry)
            ids.push_back(entry->second.GetInstanceID());
        return ids;
    }
    // The engine's manager, out of its slot meanwhile, is kept from the
    // unused-asset collection as a don't-save object.
    void InstallInSlot()
    {
        m_SavedSlot = GetManagerPtrFromContext(kResourceManagerSlot);
        if (m_SavedSlot != nullptr)
        {
            // Saved before the flag is added, so that TearDown can restore the exact value even if
            // the flag was already set.
            m_SavedHideFlags = m_SavedSlot->GetHideFlags();
            m_SavedSlot->SetHideFlags(m_SavedHideFlags | kDontSaveHideFlag);
        }
        SetManagerPtrInContext(kResourceManagerSlot, m_Manager);
    }

    static constexpr int kDontSaveHideFlag = 4;
    ResourceManager* m_Manager = nullptr;
    GameManager* m_SavedSlot = nullptr;
    int m_SavedHideFlags = 0;
};
} // namespace

TEST_F(ResourceManagerTest, PathsMatchInAnyAsciiCaseAndKeepFileOrder)
{
    EXPECT_EQ(Path("textures/hero"), (std::vector<SInt32>{ID(2), ID(5)}));
    EXPECT_EQ(Path("Textures/HERO"), (std::vector<SInt32>{ID(2), ID(5)}));
    EXPECT_EQ(Path("B"), (std::vector<SInt32>{ID(3), ID(6)}));
    // The capital A is lowered to match the key, while the two UTF-8 bytes of Ä are compared as
    // they are. The next check passes the bytes of ä, which therefore match nothing.
    EXPECT_EQ(Path("A\xC3\x84"), (std::vector<SInt32>{ID(4)}));
    EXPECT_TRUE(Path("A\xC3\xA4").empty()); // only A-Z are lowered
    // A path has to match a whole key; the leading part of "textures/hero" finds nothing.
    EXPECT_TRUE(Path("textures").empty());
    EXPECT_TRUE(Path("").empty());
    // The container in key order, equal keys in file order.
    std::vector<EngineString> keys;
    for (const auto& entry : m_Manager->GetContainer())
        keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<EngineString>{"a\xC3\x84", "b", "b", "textures/hero", "textures/hero"}));
}

TEST_F(ResourceManagerTest, DependencyRecordsAreSortedByTheirObject)
{
    const ResourceManager::Dependencies& records = m_Manager->GetDependentAssets();
    ASSERT_EQ(records.size(), 4u);
    // The file lists the records as missing asset, 4, 3, 2. The strict comparison also shows that
    // no object has two records, and the count of four that the record of the missing asset is
    // kept.
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_LT(records[i - 1].m_Object.GetInstanceID(), records[i].m_Object.GetInstanceID());
}

TEST_F(ResourceManagerTest, PreloadWalksCyclesOnceAndPastWhatCannotLoad)
{
    // The checks after the preload would prove nothing if an asset were already in memory.
    for (SInt32 local = 2; local <= 6; ++local)
        ASSERT_FALSE(Loaded(local)) << local;
    LogCapture quiet;
    m_Manager->PreloadDependencies(ID(2));
    // 2 -> 3 -> 2 (loaded, its record already walked); 2 -> 4 -> missing -> 5.
    EXPECT_TRUE(Loaded(2));
    EXPECT_TRUE(Loaded(3));
    EXPECT_TRUE(Loaded(4));
    // Reached only through the missing asset. Records are found by instance ID, so the walk goes
    // on from a reference whose object cannot be loaded.
    EXPECT_TRUE(Loaded(5));
    // Asset 6 shares the path "b" with 3, but sharing a path is no dependency.
    EXPECT_FALSE(Loaded(6));
    // An asset without a record loads nothing.
    m_Manager->PreloadDependencies(ID(6));
    EXPECT_FALSE(Loaded(6));
}

TEST_F(ResourceManagerTest, ThePlayersBindingHooksAnswerFromTheManagers)
{
    InstallPlayerScriptBindingHooks();
    ScriptBindingHooks& hooks = GetScriptBindingHooks();
    dynamic_array<SInt32> ids(kMemTempAlloc);
    hooks.FindResourcesAtPath("b", ids);
    EXPECT_TRUE(ids.empty()); // no manager in the context yet

    // The same hook call now finds entries, so the hook looks into the slot when it is called and
    // not when it is installed.
    InstallInSlot();
    hooks.FindResourcesAtPath("textures/hero", ids);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], ID(2));
    EXPECT_EQ(ids[1], ID(5));

    LogCapture quiet;
    // Loads asset 2 by itself; 5 then comes in through the preload hook, along the chain 2, 4,
    // missing asset, 5.
    Object* two = PPtr<Object>(ID(2)).Dereference();
    ASSERT_NE(two, nullptr);
    hooks.PreloadResourceDependencies(*two);
    EXPECT_TRUE(Loaded(5));

    // Resources.Load over them: the first entry of the type, in any case.
    managed::Ref<VelmoEngine::TextAsset> loaded =
        VelmoEngine::Resources::Load<VelmoEngine::TextAsset>(managed::String::FromUtf8("Textures/Hero"));
    ASSERT_NE(loaded.Get(), nullptr);
    // Assets 2 and 5 are both text assets under this path; 2 comes first in the file and wins.
    EXPECT_EQ(GetInstanceIDFromScriptingObject(loaded.Get()), ID(2));
    EXPECT_EQ(VelmoEngine::Resources::Load(managed::String::FromUtf8("nothing/here")).Get(), nullptr);

    BuildSettings& settings = GetBuildSettings();
    // The build settings are global, so the value is put back after the loop. Trying both values
    // shows that the hook reads the setting at each call.
    const bool saved = settings.m_IsDebugBuild;
    for (bool debug : {true, false})
    {
        settings.m_IsDebugBuild = debug;
        EXPECT_EQ(hooks.IsDebugBuild(), debug);
    }
    settings.m_IsDebugBuild = saved;

    hooks.DontDestroyOnLoad(*two);
    const dynamic_array<SInt32>& kept = GetDontDestroyOnLoadObjects();
    // The list holds instance IDs, not pointers, hence the search for ID(2).
    EXPECT_NE(std::find(kept.begin(), kept.end(), ID(2)), kept.end());

    // Without a player's preload manager the collection's operation runs at once.
    AsyncOperation* operation = hooks.CreateUnloadUnusedAssetsOperation();
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    // The hook hands its caller a reference to the operation, and this gives it back.
    operation->Release();
    ResetLevelState(-1);
}
