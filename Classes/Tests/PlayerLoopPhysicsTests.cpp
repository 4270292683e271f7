// The player loop calls the module's five hooks in its order: the zero-time
// step before the fixed loop while paused, restored poses before the first
// fixed step, the simulation in each fixed step before the 2D step, the
// interpolation after the loop before the 2D one, and the cloth late.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Player/Tests/PlayerLoopTestSupport.h"

namespace playerloopphysicstests
{
struct RealHooks
{
    ModuleHook fixedUpdate, interpolate, zeroTimeStep, cloth, restorePoses;
};
RealHooks s_Real;

class PhysicsPlayerLoopTest : public looptest::PlayerLoopTest
{
protected:
    void SetUp() override
    {
        physicstest::StartPhysicsForTest();
        looptest::PlayerLoopTest::SetUp();
    }
    void TearDown() override
    {
        looptest::PlayerLoopTest::TearDown();
        CleanupPhysics();
    }
    // The module's hooks, each recording its name first.
    static void InstallTracedPhysicsHooks()
    {
        InstallPhysicsHooks();
        ModuleHookTable& hooks = GetModuleHookTable();
        s_Real = {hooks.PhysicsFixedUpdate, hooks.PhysicsInterpolate, hooks.PhysicsZeroTimeStep,
                  hooks.PhysicsClothUpdate, hooks.PhysicsRestorePoses};
        hooks.PhysicsFixedUpdate = [] { looptest::RecordAndAct("PhysicsFixedUpdate"); s_Real.fixedUpdate(); };
        hooks.PhysicsInterpolate = [] { looptest::RecordAndAct("PhysicsInterpolate"); s_Real.interpolate(); };
        hooks.PhysicsZeroTimeStep = [] { looptest::RecordAndAct("PhysicsZeroTimeStep"); s_Real.zeroTimeStep(); };
        hooks.PhysicsClothUpdate = [] { looptest::RecordAndAct("PhysicsClothUpdate"); s_Real.cloth(); };
        hooks.PhysicsRestorePoses = [] { looptest::RecordAndAct("PhysicsRestorePoses"); s_Real.restorePoses(); };
    }
    std::vector<std::string> PhysicsEntries(double seconds)
    {
        std::vector<std::string> entries;
        for (const std::string& entry : TraceFrame(seconds))
            if (entry.rfind("Physics", 0) == 0)
                entries.push_back(entry);
        return entries;
    }
    static size_t Simulations(float dt)
    {
        size_t count = 0;
        for (const physics3d::LogEntry& entry : GetPhysicsSDK()->log())
            count += entry.op == "Scene.simulate" && entry.values.size() == 1 && entry.values[0] == dt;
        return count;
    }
};

TEST_F(PhysicsPlayerLoopTest, TheLoopCallsTheModuleHooksInItsOrder)
{
    Frame();
    Frame();
    InstallTracedPhysicsHooks();
    GetPhysicsSDK()->clearLog();
    GetPhysicsSDK()->setRecording(true);

    const std::vector<std::string> expected = {
        "PhysicsRestorePoses",
        "PhysicsFixedUpdate", "Physics2DFixedUpdate",
        "PhysicsFixedUpdate", "Physics2DFixedUpdate",
        "PhysicsFixedUpdate", "Physics2DFixedUpdate",
        "PhysicsInterpolate", "Physics2DInterpolate",
        "PhysicsClothUpdate",
    };
    EXPECT_EQ(PhysicsEntries(0.061), expected);
    EXPECT_EQ(Simulations(GetTimeManager().GetFixedDeltaTime()), 3u);

    // Paused: the zero-time step alone before the (empty) fixed loop.
    GetTimeManager().SetTimeScale(0.0f);
    PhysicsEntries(0.05);
    GetPhysicsSDK()->clearLog();
    const std::vector<std::string> paused = {
        "PhysicsZeroTimeStep", "PhysicsInterpolate", "Physics2DInterpolate", "PhysicsClothUpdate"};
    EXPECT_EQ(PhysicsEntries(0.05), paused);
    EXPECT_EQ(Simulations(0.0f), 1u);
    GetTimeManager().SetTimeScale(1.0f);
}
} // namespace playerloopphysicstests
