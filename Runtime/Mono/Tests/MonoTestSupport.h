#pragma once
// Test support for Runtime/Mono: the engine with its scripting bridge, started
// once per process the way the player starts.
//
// Use:
//   #include "Runtime/Mono/Tests/MonoTestSupport.h"
//
//   // Managed test scripts: declare them into an image from a static
//   // registration in the test file (runs before the assemblies load).
//   class Mover : public VelmoEngine::MonoBehaviour
//   {
//       VELMO_SCRIPT("", Mover, VelmoEngine::MonoBehaviour)
//       VELMO_FIELDS(0, m_Count)
//       void Update();
//       int m_Count = 0;
//   };
//   static monotest::ScriptImageRegistration s_Scripts("TestScripts", [](managed::Image& image) {
//       managed::DeclareScriptClasses<Mover>(image);
//   });
//   // Extra engine classes (test components), as in SceneTests:
//   static scenetest::SceneTestClass<MyTestComponent> s_MyComponent;
//
//   class MoverTest : public monotest::MonoTest {};
//   TEST_F(MoverTest, Runs) {
//       managed::Class* klass = monotest::FindScriptClass("Mover");   // after load, from "TestScripts"
//       ...
//   }
//
// What EnsureMonoRuntime does, once: makes a temporary data folder (the base
// directory) with "Managed" in it; registers the engine API image
// (VelmoEngine::RegisterEngineApiImage) and runs every ScriptImageRegistration;
// writes "Managed/VelmoEngine.dll" and one "<image>.dll" per registered test
// image; starts the runtime with "Managed" (which registers the script
// bindings); declares and initialises the engine classes (DeclareAllClasses,
// DeclareSceneClasses, DeclareMonoClasses, the scenetest test classes); makes
// the MonoManager with m_AssemblyNames {"VelmoEngine.dll", "", "TestScripts.dll"}
// (plus any other registered image's "<name>.dll"), loads the assemblies
// through its PostLoad, and makes the other global managers from code.
// The load's log lines are kept in monotest::StartupLog() for tests that check
// the start-up. Tests that make a second MonoManager restore the main one
// with monotest::RestoreMainMonoManager(). monotest::RunOnLoadingThread runs a
// function as the loading thread would (attached to the scripting runtime).
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Runtime.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/MonoClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingStartup.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "ScriptApi/ScriptApiImage.h"
#include "ScriptApi/ScriptClass.h"

namespace monotest
{
// Name of the default test script image and assembly.
inline constexpr const char* kTestScriptsImage = "TestScripts";
inline constexpr const char* kTestScriptsAssembly = "TestScripts.dll";

// (image name, declaration function) pairs, run before the assemblies load.
inline std::vector<std::pair<std::string, void (*)(managed::Image&)>>& ScriptImageRegistrations()
{
    static std::vector<std::pair<std::string, void (*)(managed::Image&)>> registrations;
    return registrations;
}

// A static object in a test file: declare(image) runs once, before the load.
struct ScriptImageRegistration
{
    ScriptImageRegistration(const char* imageName, void (*declare)(managed::Image&))
    {
        ScriptImageRegistrations().emplace_back(imageName, declare);
    }
};

// The test script image (registered on first use); classes are declared into
// it by ScriptImageRegistration.
inline managed::Image* ScriptImage(const char* name = kTestScriptsImage)
{
    return &managed::Image::Register(name);
}

struct MonoTestState
{
    std::string dataFolder;    // base directory
    std::string managedFolder; // dataFolder + "/Managed"
    MonoManager* mainManager = nullptr;
    std::string startupConsole; // console output of the start-up and load
    bool runtimeStarted = false;
};
inline MonoTestState& State()
{
    static MonoTestState state;
    return state;
}

inline void RemoveDataFolder()
{
    if (!State().dataFolder.empty())
        DeletePathRecursive(EngineString(State().dataFolder.c_str()));
}

// Writes Managed/<assemblyFile> naming the image.
inline bool WriteAssembly(const std::string& assemblyFile, const char* imageName)
{
    return WriteScriptAssemblyFile(State().managedFolder + "/" + assemblyFile, imageName);
}

inline void EnsureMonoRuntime()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    MonoTestState& state = State();

    const std::string folder = MakeTemporaryFolder("monotests");
    if (folder.empty())
    {
        ADD_FAILURE() << "cannot make the temporary data folder";
        return;
    }
    state.dataFolder = folder + "/Data";
    state.managedFolder = state.dataFolder + "/Managed";
    CreateDirectoryAtPath(EngineString(state.dataFolder.c_str()));
    CreateDirectoryAtPath(EngineString(state.managedFolder.c_str()));
    std::atexit([] {
        RemoveDataFolder();
        RemoveTemporaryFolder(DeleteLastPathNameComponent(EngineString(State().dataFolder.c_str())));
    });
    SetBaseDirectory(EngineString(state.dataFolder.c_str()));

    LogCapture capture;
    VelmoEngine::RegisterEngineApiImage();
    std::vector<std::string> imageNames;
    for (auto& [imageName, declare] : ScriptImageRegistrations())
    {
        declare(managed::Image::Register(imageName));
        if (std::find(imageNames.begin(), imageNames.end(), imageName) == imageNames.end())
            imageNames.push_back(imageName);
    }
    ScriptImage(); // the default image exists even without test scripts
    WriteAssembly(VelmoEngine::kEngineApiAssemblyFileName, VelmoEngine::kEngineApiImageName);
    WriteAssembly(kTestScriptsAssembly, kTestScriptsImage);
    std::vector<std::string> assemblies = {VelmoEngine::kEngineApiAssemblyFileName, "", kTestScriptsAssembly};
    for (const std::string& imageName : imageNames)
    {
        if (imageName == kTestScriptsImage)
            continue;
        WriteAssembly(imageName + ".dll", imageName.c_str());
        assemblies.push_back(imageName + ".dll");
    }

    state.runtimeStarted = InitializeScriptingRuntime({state.managedFolder}, state.managedFolder);
    EXPECT_TRUE(state.runtimeStarted);

    StartEngineClasses([] {
        DeclareMonoClasses();
        scenetest::DeclareTestClasses();
    });

    MonoManager* manager = CreateMonoManagerFromCode(assemblies);
    state.mainManager = manager;
    CreateMissingGlobalManagersFromCode();
    state.startupConsole = capture.Console();
}

// Puts the start-up's MonoManager back into slot 5 and republishes its
// class tables (after a test destroyed a MonoManager of its own).
inline void RestoreMainMonoManager()
{
    if (MonoManager* manager = State().mainManager)
    {
        SetManagerPtrInContext(kMonoManagerSlot, manager);
        manager->RebuildClassIDToScriptingClass();
    }
}

inline const std::string& StartupLog() { return State().startupConsole; }

// A class of the test script image by namespace and name (after load).
inline managed::Class* FindScriptClass(const char* name, const char* nameSpace = "", const char* image = kTestScriptsImage)
{
    managed::Image* found = managed::Image::Find(image);
    return found != nullptr ? found->FindClass(nameSpace, name) : nullptr;
}

// A managed object of T made as the runtime makes objects, then its managed constructor (which must not throw).
template<class T>
managed::Ref<T> ConstructScriptObject()
{
    managed::Ref<managed::Object> object = managed::ClassOf<T>()->CreateInstance();
    managed::Ref<managed::Exception> exception;
    InvokeDefaultConstructor(object.Get(), &exception);
    EXPECT_FALSE(exception);
    return managed::Ref<T>(dynamic_cast<T*>(object.Get()));
}

class MonoTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureMonoRuntime(); }
    MonoManager& Manager() { return *State().mainManager; }
};
// The class name and message of the managed exception call raises; empty when none.
using Raised = std::pair<std::string, std::string>;
inline Raised RaisedBy(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const managed::ThrownException& thrown)
    {
        return {std::string(thrown.GetException()->GetClass()->GetName()), thrown.GetException()->GetMessageUtf8()};
    }
    return {};
}

// Runs a function on an engine thread standing in for the loading thread,
// attached to the scripting runtime for its whole run as the loading thread is.
inline void RunOnLoadingThread(const std::function<void()>& function)
{
    struct Context
    {
        const std::function<void()>* function;
        managed::Domain* domain;
    } context{&function, managed::GetRootDomain()};
    Thread thread;
    thread.StartThread(
        [](void* data) -> SInt32 {
            Context& context = *static_cast<Context*>(data);
            managed::Thread* attached = managed::AttachThread(context.domain);
            (*context.function)();
            managed::DetachThread(attached);
            return 0;
        },
        &context);
    thread.WaitForExit(false);
}

} // namespace monotest
