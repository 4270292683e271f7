#pragma once
// Test support for the scene runtime. Class registration and the message
// registry are process-wide and finalised once, so every class a test needs
// (real scene classes and test classes alike) is declared through a static
// SceneTestClass<T> object in the test file, before main runs; duplicates
// (by class ID) are declared once, and the engine's own scene classes
// (DeclareSceneClasses) are always there. EnsureSceneRuntime then runs the engine's
// start-up steps once per process and fills the global manager slots with
// managers made from code, the way the player does when "mainData" lacks one.
#include <gtest/gtest.h>
#include <map>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/SceneClasses.h"

namespace scenetest
{
// class ID -> declaration function.
inline std::map<int, void (*)()>& TestClassDeclarations()
{
    static std::map<int, void (*)()> declarations;
    return declarations;
}

template<class T>
struct SceneTestClass
{
    SceneTestClass() { TestClassDeclarations().emplace(T::kClassID, &DeclareClass<T>); }
};

// Once per process: declare and register every class, create and finalise
// the message registry, initialise the classes, and give each global slot
// whose class is registered and concrete a manager made from code.
// The declared test classes that the engine does not declare itself.
inline void DeclareTestClasses()
{
    RegisterAllClasses(); // so FindClassInfo tells what is declared already
    for (auto& [classID, declare] : TestClassDeclarations())
        if (FindClassInfo(classID) == nullptr)
            declare();
}

inline void EnsureSceneRuntime()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    StartEngineClasses(&DeclareTestClasses);
    CreateMissingGlobalManagersFromCode();
}

class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureSceneRuntime(); }
};
} // namespace scenetest
