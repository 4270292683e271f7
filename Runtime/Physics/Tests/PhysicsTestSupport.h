#pragma once
// The 3D module's test fixture: the engine's classes with the module's
// (DeclarePhysicsClasses) and the scene tests' declared classes, global
// managers made from code, the kit up through the manager (SDK, physics and
// holding scenes) for each test and down again after it, and frames driven
// as the player loop drives the physics hooks: the zero-time step while the
// time scale is about 0, then per fixed step (restore poses on the first)
// the FixedUpdate behaviours and the simulate hook, the interpolation after
// the loop, the updates, and the cloth hook last.
//
//     class MyTest : public physicstest::PhysicsTest {};
//     TEST_F(MyTest, Falls)
//     {
//         GameObject& go = MakeGameObject("Box", Vector3f(0, 5, 0));
//         StartRecording();             // the layer logs what it receives
//         RunFrames(10);                // frames of 0.05 s: 2 or 3 fixed steps each
//         EXPECT_EQ(KitCalls("Scene.simulate").size(), ...);
//     }
//
// Game objects made here are destroyed in TearDown, before the kit goes
// (no kit memory of the engine's allocator outlives a test). Test files
// declare further classes with scenetest::SceneTestClass<T>.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Physics/PhysicsClasses.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace physicstest
{
// Once per process: classes (the manager's class initialisation brings the
// kit up) and the global managers, the physics manager among them.
inline void EnsurePhysicsRuntime() { scenetest::EnsureModuleRuntime<&DeclarePhysicsClasses>(); }

// The kit up (again) with the manager's settings in it, on a started engine.
inline void ResetPhysicsForTest()
{
    if (GetPhysicsSDK() == nullptr)
        InitializePhysics();
    PhysicsManager& manager = GetPhysicsManager();
    manager.Reset();
    manager.m_RaycastsHitTriggers = true;
    manager.m_DefaultMaterial.SetInstanceID(0);
    manager.SetSmoothedClothDelta(0.0f);
    manager.InstallReports();
    manager.PostLoad(0);
}

// The kit for one test.
inline void StartPhysicsForTest()
{
    EnsurePhysicsRuntime();
    ResetPhysicsForTest();
}

using scenetest::FrameClock;
using scenetest::s_FrameClock;

// "op v1 v2 ..." of one log entry (values printed with %g).
inline std::string FormatKitCall(const physics3d::LogEntry& entry)
{
    std::string text = entry.op;
    char buffer[32];
    for (float value : entry.values)
    {
        std::snprintf(buffer, sizeof(buffer), " %g", value);
        text += buffer;
    }
    return text;
}

// The object's serialized fields, one "name type flags" row per child of
// its type tree (flags: the 2048 bit only), m_GameObject left out.
inline std::vector<std::string> FieldRows(Object& object)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    object.TransferTypeTree(builder);
    std::vector<std::string> rows;
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name != "m_GameObject")
            rows.push_back(std::string(child.m_Name.c_str()) + " " + child.m_Type.c_str() + " " +
                           std::to_string(child.m_MetaFlag & 2048u));
    return rows;
}

class PhysicsTest : public scenetest::ModuleTest
{
protected:
    static constexpr float kFixedStep = 0.02f;

    void SetUp() override
    {
        EnsurePhysicsRuntime();
        StartTest();
    }
    // The kit, its settings and the clock of one test, on a started engine.
    void StartTest()
    {
        ResetPhysicsForTest();
        StartFrameClock(kFixedStep);
        GetTimeManager().SetTimeScale(1.0f);
        GetTimeManager().ResetTime();
    }

    void TearDown() override
    {
        DestroyObjects();
        GetTimeManager().SetTimeScale(1.0f);
        SetTimeSinceStartupOverride(nullptr);
        CleanupPhysics();
    }

    static PhysicsManager& Manager() { return GetPhysicsManager(); }

    // One frame in the player loop's order of the physics hooks; the clock
    // moves on by kFrameTime afterwards.
    void RunFrame() override
    {
        TimeManager& time = GetTimeManager();
        const ModuleHookTable& hooks = GetModuleHookTable();
        time.Update();
        if (std::fabs(time.GetTimeScale()) < 1e-6f)
            CallModuleHook(hooks.PhysicsZeroTimeStep);
        bool first = true;
        while (time.StepFixedTime())
        {
            if (first)
                CallModuleHook(hooks.PhysicsRestorePoses);
            first = false;
            GetFixedBehaviourManager().Update();
            CallModuleHook(hooks.PhysicsFixedUpdate);
        }
        CallModuleHook(hooks.PhysicsInterpolate);
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
        CallModuleHook(hooks.PhysicsClothUpdate);
        s_FrameClock += kFrameTime;
    }
    // Fixed steps without frames (the time manager is left alone).
    void RunFixedSteps(int count)
    {
        for (int i = 0; i < count; ++i)
            CallModuleHook(GetModuleHookTable().PhysicsFixedUpdate);
    }

    // The layer's recording log, from now on (emptied).
    static void StartRecording()
    {
        GetPhysicsSDK()->clearLog();
        GetPhysicsSDK()->setRecording(true);
    }
    // Every recorded call of the operation ("Scene.simulate"), or all with null.
    static std::vector<physics3d::LogEntry> KitCalls(const char* op = nullptr)
    {
        std::vector<physics3d::LogEntry> calls;
        for (const physics3d::LogEntry& entry : GetPhysicsSDK()->log())
            if (op == nullptr || entry.op == op)
                calls.push_back(entry);
        return calls;
    }
    // The same, formatted "op v1 v2 ..." (FormatKitCall).
    static std::vector<std::string> KitCallTexts(const char* op = nullptr)
    {
        std::vector<std::string> texts;
        for (const physics3d::LogEntry& entry : KitCalls(op))
            texts.push_back(FormatKitCall(entry));
        return texts;
    }

};
} // namespace physicstest
