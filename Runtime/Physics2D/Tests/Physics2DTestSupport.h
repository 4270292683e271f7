#pragma once
// The 2D module's test fixture: the engine's classes with the module's
// (DeclarePhysics2DClasses) and the scene tests' declared classes, global
// managers made from code (so the 2D world exists: Physics2DSettings's class
// initialisation creates it), and frames driven as the player drives them:
// the time manager's fixed-step loop with the FixedUpdate behaviours and
// Physics2DManager::Step per fixed step, then Physics2DManager::Interpolate.
//
//     class MyTest : public physics2dtest::Physics2DTest {};
//     TEST_F(MyTest, Falls)
//     {
//         GameObject& go = MakeGameObject("Box", Vector3f(0, 5, 0));
//         Rigidbody2D& body = AddComponent<Rigidbody2D>(go);
//         RunFrames(10);       // 10 frames of 0.05 s: 2 or 3 fixed steps each
//         RunFixedSteps(3);    // or single fixed steps, without a frame
//     }
//
// Game objects made here are destroyed in TearDown; the settings are reset
// (defaults, tunables applied) in SetUp and the world is left empty of
// bodies other than the shared static body once the objects are gone.
// Test files declare further classes with scenetest::SceneTestClass<T>.
#include <gtest/gtest.h>
#include "Runtime/Physics2D/Contacts2D.h"
#include "Runtime/Physics2D/Physics2DRegistration.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace physics2dtest
{
// Once per process.
inline void EnsurePhysics2DRuntime() { scenetest::EnsureModuleRuntime<&DeclarePhysics2DClasses>(); }

using scenetest::FrameClock;
using scenetest::s_FrameClock;

class Physics2DTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        EnsurePhysics2DRuntime();
        StartTest();
    }
    // The settings and the clock of one test, on a started engine.
    void StartTest()
    {
        StartFrameClock(0.02f);
        GetTimeManager().ResetTime();
        Physics2DSettings& settings = GetPhysics2DSettings();
        settings.Reset();
        settings.ApplyGravity();
    }

    void TearDown() override
    {
        DestroyObjects();
        // The runtime stays up across tests: the listener's storage must not
        // outlive the last one (nothing labelled is freed after exit).
        GetCollisionListener2D().Clear();
        SetTimeSinceStartupOverride(nullptr);
    }

    // One frame: the time update, then per fixed step the FixedUpdate
    // behaviours and the 2D step, then the interpolation; the clock moves on
    // by kFrameTime afterwards.
    void RunFrame() override
    {
        TimeManager& time = GetTimeManager();
        time.Update();
        while (time.StepFixedTime())
        {
            GetFixedBehaviourManager().Update();
            GetPhysics2DManager()->Step();
        }
        GetPhysics2DManager()->Interpolate();
        s_FrameClock += kFrameTime;
    }
    // Steps without frames (the time manager is left alone).
    void RunFixedSteps(int count)
    {
        for (int i = 0; i < count; ++i)
            GetPhysics2DManager()->Step();
    }
};
} // namespace physics2dtest
