// Script components read from a level file written by the content builder:
// on demand on the main thread and in a batch on the loading thread, then
// integrated and run through the behaviour managers.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/BehaviourTestScripts.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentClass.h"

using behaviourtest::Joined;
using behaviourtest::Log;
using monotest::RunOnLoadingThread;

namespace
{
constexpr const char* kNamespace = "LevelTests";

std::thread::id s_MainThread;
// "main" or "loading": the thread a script call ran on.
std::string ThreadTag()
{
    return std::this_thread::get_id() == s_MainThread ? "main" : "loading";
}

class LevelScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT(kNamespace, LevelScript, VelmoEngine::MonoBehaviour)
    VELMO_METHOD_AS(Construct, ".ctor")
    void Construct() { Log("ctor@" + ThreadTag()); }
    void Awake() { Log("Awake@" + ThreadTag()); }
    void OnEnable() { Log("OnEnable"); }
    void Start() { Log("Start"); }
    void Update() { Log("Update"); }
};

monotest::ScriptImageRegistration s_LevelLoadingScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<LevelScript>(image);
});

// Local identifiers of the level file.
constexpr SInt32 kScriptLocal = 1;
constexpr SInt32 kGameObjectLocal = 2;
constexpr SInt32 kTransformLocal = 3;
constexpr SInt32 kBehaviourLocal = 4;

// A level: the script asset naming className, and an active game object with
// a Transform and an enabled script component using it.
std::string LevelDescription(const std::string& className)
{
    return R"({"objects": [
      {"class": "MonoScript", "id": 1, "fields": {"m_Name": ")" + className + R"(", "m_ClassName": ")" + className +
           R"(", "m_Namespace": ")" + kNamespace + R"(", "m_AssemblyName": "TestScripts.dll"}},
      {"class": "GameObject", "id": 2, "fields": {"m_Name": "Player", "m_IsActive": true,
        "m_Component": [[4, 3], [114, 4]]}},
      {"class": "Transform", "id": 3, "fields": {"m_GameObject": 2}},
      {"class": "MonoBehaviour", "id": 4, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_Script": 1}}
    ]})";
}

class LevelLoadingTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        s_MainThread = std::this_thread::get_id();
        RegisterEngineContentClasses();
        // The player's own manager, made for these tests when the process has none.
        m_OwnsPersistentManager = GetPersistentManagerPtr() == nullptr;
        InitPersistentManager();
        behaviourtest::Events().clear();
    }
    void TearDown() override
    {
        for (SInt32 local : {kGameObjectLocal, kScriptLocal})
            if (Object* object = Object::IDToPointer(m_IDs[local]))
                DestroyObjectChecked(object);
        if (m_OwnsPersistentManager)
            CleanupPersistentManager();
        if (!m_Path.empty())
            DeleteFileOrDirectory(EngineString(m_Path.c_str()));
        behaviourtest::Events().clear();
    }

    // Builds the description into the data folder.
    void WriteFile(const char* fileName, const std::string& description)
    {
        m_Path = monotest::State().dataFolder + "/" + fileName;
        std::vector<EngineString> errors;
        LogCapture quiet; // the builder reads script components without scripts loaded
        ASSERT_TRUE(BuildSerializedFile(EngineString(description.c_str()), EngineString(m_Path.c_str()), &errors))
            << (errors.empty() ? "" : errors[0].c_str());
    }
    void WriteLevel(const char* fileName, const std::string& className)
    {
        WriteFile(fileName, LevelDescription(className));
    }
    // On demand: the objects keep their file and get IDs from the remapper.
    void MapPersistentIDs()
    {
        for (SInt32 local = kScriptLocal; local <= kBehaviourLocal; ++local)
            m_IDs[local] = GetPersistentManager().GetInstanceIDFromPathAndFileID(EngineString(m_Path.c_str()), local);
    }
    // The whole level on the loading thread, as the player loads a level:
    // preallocated IDs, the objects no longer tied to the file.
    int LoadLevelThreaded()
    {
        dynamic_array<SInt32> ids;
        const int result = GetPersistentManager().LoadFileCompletelyThreaded(EngineString(m_Path.c_str()), nullptr, -1, ids, true,
                                                                  nullptr);
        for (size_t i = 0; i < ids.size() && i < 4; ++i)
            m_IDs[i + 1] = ids[i]; // one ID per object, in local identifier order
        return result;
    }
    MonoBehaviour* Behaviour() { return dynamic_cast<MonoBehaviour*>(Object::IDToPointer(m_IDs[kBehaviourLocal])); }

    std::string m_Path;
    SInt32 m_IDs[kBehaviourLocal + 1] = {};
    bool m_OwnsPersistentManager = false;
};
} // namespace

// On demand: reading the component reads its script asset and its game
// object; the instance and cache are made on the main thread. The objects
// stay tied to their file, and a game object of a file (an asset) counts as
// inactive: the component joins no manager and gets no messages.
TEST_F(LevelLoadingTest, OnDemandReadOnTheMainThreadCreatesTheInstance)
{
    WriteLevel("ondemand.level", "LevelScript");
    MapPersistentIDs();
    LogCapture log;
    Object* read = GetPersistentManager().ReadObject(m_IDs[kBehaviourLocal]);
    MonoBehaviour* behaviour = Behaviour();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(read, behaviour);

    MonoScript* script = behaviour->GetScript();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetInstanceID(), m_IDs[kScriptLocal]);
    EXPECT_EQ(script->GetScriptFullClassName(), "LevelTests.LevelScript");
    EXPECT_EQ(script->GetClass(), ToScriptingClass(monotest::FindScriptClass("LevelScript", kNamespace)));
    ASSERT_NE(behaviour->GetScriptCache(), nullptr);
    EXPECT_EQ(behaviour->GetScriptCache(), script->GetScriptCache());
    EXPECT_NE(behaviour->GetMethod(kMethodUpdate), nullptr);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(GetScriptingClassOfObject(behaviour->GetInstance()), script->GetClass());
    ASSERT_NE(behaviour->GetGameObject(), nullptr);
    EXPECT_EQ(behaviour->GetGameObject()->GetInstanceID(), m_IDs[kGameObjectLocal]);
    EXPECT_EQ(behaviour->GetGameObject()->GetComponentCount(), 2);
    EXPECT_TRUE(behaviour->IsPersistent());

    EXPECT_FALSE(behaviour->GetGameObject()->IsActive());
    EXPECT_FALSE(behaviour->IsAddedToManager());
    behaviourtest::RunFrame();
    EXPECT_EQ(Joined(), "ctor@main");
    EXPECT_EQ(log.Console().find("missing"), std::string::npos) << log.Console();
}

// The whole level on the loading thread: the script asset resolves its class
// and the component builds its cache and managed instance there, but nothing
// is registered and no message runs until the main thread integrates; then
// Awake and OnEnable run on the main thread, Start and Update in the frame.
TEST_F(LevelLoadingTest, LoadingThreadCreatesInstanceAndCacheMainThreadIntegratesAndRuns)
{
    WriteLevel("threaded.level", "LevelScript");
    bool instanceOnThread = false, cacheOnThread = false, sharedCache = false, registered = true;
    int result = -1;
    LogCapture log;
    RunOnLoadingThread([&] {
        result = LoadLevelThreaded();
        PersistentManager& manager = GetPersistentManager();
        auto* behaviour = dynamic_cast<MonoBehaviour*>(manager.FindThreadLoadedObject(m_IDs[kBehaviourLocal]));
        auto* script = dynamic_cast<MonoScript*>(manager.FindThreadLoadedObject(m_IDs[kScriptLocal]));
        if (behaviour != nullptr && script != nullptr)
        {
            instanceOnThread = script->GetClass() != nullptr && behaviour->GetInstance() != nullptr &&
                               GetScriptingClassOfObject(behaviour->GetInstance()) == script->GetClass();
            cacheOnThread = behaviour->GetScriptCache() != nullptr && behaviour->GetMethod(kMethodUpdate) != nullptr;
            sharedCache = behaviour->GetScriptCache() == script->GetScriptCache();
        }
        registered = Object::IDToPointerThreadSafe(m_IDs[kBehaviourLocal]) != nullptr;
    });
    EXPECT_EQ(result, PersistentManager::kFileRead);
    EXPECT_TRUE(instanceOnThread);
    EXPECT_TRUE(cacheOnThread);
    EXPECT_TRUE(sharedCache);
    EXPECT_FALSE(registered);
    EXPECT_EQ(Joined(), "ctor@loading");

    GetPersistentManager().IntegrateAllThreadedObjects();
    MonoBehaviour* behaviour = Behaviour();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_FALSE(behaviour->IsPersistent());
    ASSERT_NE(behaviour->GetGameObject(), nullptr);
    EXPECT_EQ(behaviour->GetGameObject()->GetInstanceID(), m_IDs[kGameObjectLocal]);
    ASSERT_NE(behaviour->GetGameObject()->GetTransformComponent(), nullptr);
    EXPECT_EQ(behaviour->GetGameObject()->GetTransformComponent()->GetInstanceID(), m_IDs[kTransformLocal]);
    EXPECT_TRUE(behaviour->GetGameObject()->IsActive());
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(Joined(), "ctor@loading,Awake@main,OnEnable");

    behaviourtest::RunFrame();
    behaviourtest::RunFrame();
    EXPECT_EQ(Joined(), "ctor@loading,Awake@main,OnEnable,Start,Update,Update");
    EXPECT_EQ(log.Console().find(kThreadNotAttachedMessage), std::string::npos) << log.Console();
    EXPECT_EQ(log.Console().find("missing"), std::string::npos) << log.Console();
}

// A script asset naming a class the assemblies lack: the level loads, the
// component says so and has no instance; nothing runs.
TEST_F(LevelLoadingTest, ScriptNamingAMissingClassGivesItsMessageAndNoInstance)
{
    WriteLevel("missing.level", "NoSuchScript");
    LogCapture log;
    RunOnLoadingThread([&] { LoadLevelThreaded(); });
    GetPersistentManager().IntegrateAllThreadedObjects();
    MonoBehaviour* behaviour = Behaviour();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    ASSERT_NE(behaviour->GetScript(), nullptr);
    EXPECT_EQ(behaviour->GetScript()->GetClass(), nullptr);
    EXPECT_TRUE(log.Contains("The referenced script on this Behaviour is missing!")) << log.Console();
    behaviourtest::RunFrame();
    EXPECT_EQ(Joined(), "");
}

// The script assemblies load when the MonoManager object is read from a
// file: its PostLoad loads the names of m_AssemblyNames (an empty name is
// skipped) and their classes are found by assembly name.
TEST_F(LevelLoadingTest, MonoManagerReadFromAFileLoadsItsAssemblies)
{
    WriteFile("globalgamemanagers", R"({"objects": [{"class": "MonoManager", "id": 1, "fields": {
        "m_AssemblyNames": ["VelmoEngine.dll", "", "TestScripts.dll"]}}]})");
    const SInt32 id = GetPersistentManager().GetInstanceIDFromPathAndFileID(EngineString(m_Path.c_str()), 1);
    LogCapture log;
    MonoManager* manager = dynamic_cast<MonoManager*>(GetPersistentManager().ReadObject(id));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetAssemblyNames(), (std::vector<std::string>{"VelmoEngine.dll", "", "TestScripts.dll"}));
    EXPECT_NE(manager->GetAssemblyImage(0), nullptr);
    EXPECT_EQ(manager->GetAssemblyImage(1), nullptr);
    EXPECT_NE(manager->GetAssemblyImage(2), nullptr);
    EXPECT_EQ(manager->FindClassInAssembly("LevelScript", kNamespace, "TestScripts.dll"),
              ToScriptingClass(monotest::FindScriptClass("LevelScript", kNamespace)));
    EXPECT_TRUE(log.Contains("Begin MonoManager ReloadAssembly")) << log.Console();
    EXPECT_NE(log.Console().find("Managed/TestScripts.dll into Velmo Child Domain"), std::string::npos) << log.Console();
    EXPECT_EQ(log.Console().find("Unable to find"), std::string::npos) << log.Console();
    DeleteObject(manager);
    monotest::RestoreMainMonoManager();
}
