// The component's play control and its frame cycle: the update list, the
// jobs, the ray budget, Simulate and prewarm.
#include <algorithm>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/ParticleModuleHooks.h"
#include "Runtime/Particles/Tests/ParticleFixture.h"

namespace
{
using particletest::SystemSettings;

class ParticleSystemCycleTest : public particletest::ParticleTest
{
protected:
    // A system whose collision module casts world rays at the quality, with count particles.
    ParticleSystem& MakeWorldCollider(const char* name, int quality, size_t count)
    {
        ParticleSystem& system = MakeParticleSystem(name);
        CollisionModule& collision = system.GetCollisionModule();
        collision.enabled = true;
        collision.type = kCollisionWorld;
        collision.quality = quality;
        system.GetParticles().Resize(count);
        return system;
    }
};

struct FlagsRow
{
    const char* what;
    bool playing, stopped, stopEmitting;
    bool isPlaying, isPaused, isAlive;
};

void ExpectFlags(const ParticleSystem& system, const FlagsRow& row)
{
    const ParticleSystemState& state = system.GetState();
    EXPECT_EQ(state.playing, row.playing) << row.what;
    EXPECT_EQ(state.stopped, row.stopped) << row.what;
    EXPECT_EQ(state.stopEmitting, row.stopEmitting) << row.what;
    EXPECT_EQ(system.IsPlaying(), row.isPlaying) << row.what;
    EXPECT_EQ(system.IsPaused(), row.isPaused) << row.what;
    EXPECT_EQ(system.IsAlive(), row.isAlive) << row.what;
}

TEST_F(ParticleSystemCycleTest, PlayPauseStopAndRestartMoveThroughTheStates)
{
    ParticleSystem& system = MakeParticleSystem();
    ParticleSystemState& state = system.GetState();
    // Play on awake: a fresh start keeps `stopped` set.
    ExpectFlags(system, {"after attach", true, true, false, true, false, true});
    EXPECT_TRUE(IsListed(system));

    state.t = 1.5f;
    state.numLoops = 2;
    state.accumulatedDt = 0.01f;
    system.Play(); // playing since a fresh start: the cycle restarts
    EXPECT_EQ(state.t, 0.0f);
    EXPECT_EQ(state.numLoops, 0);
    EXPECT_EQ(state.accumulatedDt, 0.0f);

    state.t = 1.5f;
    system.Pause();
    ExpectFlags(system, {"paused", false, false, false, false, true, true});
    EXPECT_FALSE(IsListed(system));
    system.Play(); // resumes where it was
    ExpectFlags(system, {"resumed", true, false, false, true, false, true});
    EXPECT_EQ(state.t, 1.5f);
    EXPECT_TRUE(IsListed(system));

    system.GetReadOnlyState().startDelay = 0.75f;
    system.Stop();
    ExpectFlags(system, {"stopping", true, true, true, true, false, true});
    EXPECT_TRUE(IsListed(system));
    system.Play(); // restarts from 0 with the start delay
    ExpectFlags(system, {"restarted", true, true, false, true, false, true});
    EXPECT_EQ(state.t, 0.0f);
    EXPECT_EQ(state.delayT, 0.75f);

    system.Stop();
    Step(0.05f); // no particle left while stopping: it stops playing and leaves the list
    ExpectFlags(system, {"stopped", false, true, true, false, false, false});
    EXPECT_FALSE(IsListed(system));
}

TEST_F(ParticleSystemCycleTest, ASubEmitterTargetOnlyStartsPlaying)
{
    ParticleSystem& system = MakeParticleSystem();
    ParticleSystemState& state = system.GetState();
    system.Pause();
    state.isSubEmitter = true;
    state.stopEmitting = true;
    state.t = 0.5f;
    system.Play();
    ExpectFlags(system, {"sub-emitter", true, true, true, true, false, true});
    EXPECT_EQ(state.t, 0.5f);
    EXPECT_TRUE(IsListed(system));
    state.t = 0.75f;
    system.Play(); // already playing: nothing
    EXPECT_EQ(state.t, 0.75f);
}

TEST_F(ParticleSystemCycleTest, PausedOrStoppingSystemsWithParticlesAreAlive)
{
    ParticleSystem& system = MakeParticleSystem();
    system.GetParticles().Resize(3);
    system.Pause();
    EXPECT_TRUE(system.IsAlive());
    system.Play();
    system.Stop();
    EXPECT_TRUE(system.IsAlive());
    system.Clear(false); // stopping and emptied: no longer playing
    EXPECT_FALSE(system.IsAlive());
    EXPECT_FALSE(IsListed(system));
}

TEST_F(ParticleSystemCycleTest, BeginUpdateAllExaminesTheSystemMovedIntoARemovedSlot)
{
    ParticleSystem& a = MakeParticleSystem("A");
    ParticleSystem& b = MakeParticleSystem("B");
    ParticleSystem& c = MakeParticleSystem("C");
    a.GetGameObject()->Deactivate(0);
    b.GetGameObject()->Deactivate(0);
    // Inactive systems still listed, ahead of the active one.
    c.RemoveFromUpdateList();
    a.AddToUpdateList();
    b.AddToUpdateList();
    c.AddToUpdateList();
    ASSERT_EQ(ParticleSystem::GetUpdateListCount(), 3u);

    BeginFrame(0.05f);
    EXPECT_TRUE(c.GetState().threadedUpdate); // moved into slot 0 and prepared
    EndFrame();
    EXPECT_FALSE(IsListed(a));
    EXPECT_FALSE(IsListed(b));
    ASSERT_EQ(ParticleSystem::GetUpdateListCount(), 1u);
    EXPECT_EQ(ParticleSystem::GetUpdateListEntry(0), &c);
    EXPECT_EQ(c.GetUpdateListIndex(), 0);
}

TEST_F(ParticleSystemCycleTest, AZeroDeltaTimeUpdatesNothing)
{
    ParticleSystem& system = MakeParticleSystem();
    Configure(system, SystemSettings());
    Step(0.05f, 4);
    ParticleSystemState& state = system.GetState();
    state.threadedUpdate = false;
    const float t = state.t;
    const float accumulated = state.accumulatedDt;
    const size_t count = system.GetParticleCount();

    Step(0.0f, 3);
    EXPECT_FALSE(state.threadedUpdate);
    EXPECT_EQ(state.t, t);
    EXPECT_EQ(state.accumulatedDt, accumulated);
    EXPECT_EQ(system.GetParticleCount(), count);
    EXPECT_TRUE(IsListed(system));
}

TEST_F(ParticleSystemCycleTest, JobWorkersDoNotChangeTheParticles)
{
    // Four seeded systems, run once on the main thread and once on three workers.
    auto run = [this](SInt32 workers) {
        particletest::ScopedJobScheduler scheduler(workers);
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 4; ++i)
        {
            ParticleSystem& system = MakeParticleSystem("Worker");
            SystemSettings settings;
            settings.randomSeed = 100 + UInt32(i);
            settings.rate = 40.0f + 10.0f * float(i);
            settings.shape = true;
            Configure(system, settings);
            systems.push_back(&system);
        }
        Step(1.0f / 60.0f, 40);
        std::vector<float> values;
        for (ParticleSystem* system : systems)
        {
            const ParticleSystemParticles& ps = system->GetParticles();
            values.push_back(float(ps.GetParticleCount()));
            for (size_t i = 0; i < ps.GetParticleCount(); ++i)
            {
                values.insert(values.end(), {ps.position[i].x, ps.position[i].y, ps.position[i].z, ps.velocity[i].x,
                                             ps.velocity[i].y, ps.velocity[i].z, ps.lifetime[i], ps.size[i]});
            }
        }
        DestroyObjects();
        return values;
    };
    const std::vector<float> inline0 = run(0);
    const std::vector<float> threaded = run(3);
    ASSERT_GT(inline0.size(), 4u);
    EXPECT_EQ(inline0, threaded);
}

TEST_F(ParticleSystemCycleTest, AScriptInLateUpdateSeesThisFramesParticles)
{
    particletest::ScopedJobScheduler scheduler(3);
    ParticleSystem& system = MakeParticleSystem();
    SystemSettings settings;
    settings.rate = 60.0f;
    Configure(system, settings);
    Step(1.0f / 60.0f, 5);
    const size_t before = system.GetParticleCount();
    const float tBefore = system.GetState().t;

    BeginFrame(1.0f / 60.0f);
    ParticleSystem::SyncJobs(); // what every script method does first
    const size_t seen = system.GetParticleCount();
    const float tSeen = system.GetState().t;
    EndFrame();
    EXPECT_GT(tSeen, tBefore);
    EXPECT_GT(seen, before);
    EXPECT_EQ(system.GetParticleCount(), seen);
    EXPECT_EQ(system.GetState().t, tSeen);
}

TEST_F(ParticleSystemCycleTest, RayBudgetIsSharedInTwoPasses)
{
    SetParticleSettings({.particleRaycastBudget = 100});
    ParticleSystem& a = MakeWorldCollider("A", 1, 10);
    ParticleSystem& b = MakeWorldCollider("B", 1, 50);
    ParticleSystem& c = MakeWorldCollider("C", 1, 80);
    // Shares of 33: 10, 33, 33 leave 24; the second pass gives 17 to B and 7 to C.
    ParticleSystem::DistributeRaycastBudget();
    EXPECT_EQ(a.GetRayBudget(), 10);
    EXPECT_EQ(b.GetRayBudget(), 50);
    EXPECT_EQ(c.GetRayBudget(), 40);
}

TEST_F(ParticleSystemCycleTest, QualityZeroCastsForEveryParticleOutsideTheBudget)
{
    SetParticleSettings({.particleRaycastBudget = 5});
    ParticleSystem& exact = MakeWorldCollider("Exact", 0, 30);
    ParticleSystem& shared = MakeWorldCollider("Shared", 1, 30);
    ParticleSystem& planes = MakeWorldCollider("Planes", 0, 30);
    planes.GetCollisionModule().type = kCollisionPlanes;
    ParticleSystem::DistributeRaycastBudget();
    EXPECT_EQ(exact.GetRayBudget(), 30);
    EXPECT_EQ(shared.GetRayBudget(), 5);
    EXPECT_EQ(planes.GetRayBudget(), 0);
}

TEST_F(ParticleSystemCycleTest, QualityTwoCastsOnEveryFifthFrame)
{
    SetParticleSettings({.particleRaycastBudget = 100});
    ParticleSystem& system = MakeWorldCollider("Low", 2, 30);
    std::vector<int> budgets;
    std::vector<int> countdowns;
    for (int frame = 0; frame < 10; ++frame)
    {
        ParticleSystem::DistributeRaycastBudget();
        budgets.push_back(system.GetRayBudget());
        countdowns.push_back(system.GetRayCastCountdown());
    }
    EXPECT_EQ(budgets, (std::vector<int>{0, 0, 0, 0, 30, 0, 0, 0, 0, 30}));
    // The countdown each frame was checked at was 4, 3, 2, 1, 0; these are the values after the check.
    EXPECT_EQ(countdowns, (std::vector<int>{3, 2, 1, 0, 4, 3, 2, 1, 0, 4}));
}

TEST_F(ParticleSystemCycleTest, PrewarmSimulatesTheLastLifetimeOfACycle)
{
    ParticleSystem& system = MakeParticleSystem();
    system.GetReadOnlyState().prewarm = true;
    SystemSettings settings;
    settings.lengthInSec = 5.0f;
    settings.startLifetime = 2.0f;
    settings.rate = 10.0f;
    Configure(system, settings);

    EXPECT_EQ(system.GetState().t, 0.0f);
    EXPECT_TRUE(system.IsPlaying());
    const ParticleSystemParticles& ps = system.GetParticles();
    ASSERT_NEAR(float(ps.GetParticleCount()), 20.0f, 1.0f);
    float youngest = 1e9f;
    float oldest = 0.0f;
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        const float age = ps.startLifetime[i] - ps.lifetime[i];
        youngest = std::min(youngest, age);
        oldest = std::max(oldest, age);
    }
    EXPECT_LT(youngest, 0.15f);
    EXPECT_GT(oldest, 1.85f);
}

TEST_F(ParticleSystemCycleTest, SimulateBeyondANonLoopingCycleLeavesItEmptyOrPaused)
{
    ParticleSystem& system = MakeParticleSystem();
    SystemSettings settings;
    settings.lengthInSec = 1.0f;
    settings.looping = false;
    settings.startLifetime = 1.0f;
    settings.rate = 20.0f;
    Configure(system, settings);

    system.Simulate(3.0f, true);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_TRUE(system.GetState().stopped);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(IsListed(system));

    system.Simulate(1.5f, true);
    EXPECT_TRUE(system.IsPaused());
    EXPECT_TRUE(system.GetState().stopEmitting);
    EXPECT_FALSE(IsListed(system));
    const ParticleSystemParticles& ps = system.GetParticles();
    // Emitted between cycle times 0.5 and 1.0 and aged to 1.5 s.
    ASSERT_NEAR(float(ps.GetParticleCount()), 10.0f, 1.0f);
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        const float age = ps.startLifetime[i] - ps.lifetime[i];
        EXPECT_GE(age, 0.5f - 0.03f) << i;
        EXPECT_LE(age, 1.0f) << i;
    }
}

TEST_F(ParticleSystemCycleTest, ATimestepLostInFloatPrecisionReportsThePrewarmError)
{
    ParticleSystem& system = MakeParticleSystem();
    Configure(system, SystemSettings());
    LogCapture log;
    system.Simulate(1.0e6f, true);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Precision issue while prewarming particle system - 'Duration' or 'Start "
                                  "Lifetime' is likely a too large value.");
    EXPECT_EQ(entries[0].type, kLogTypeError);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(system.GetParticleCount(), 0u);
}

TEST_F(ParticleSystemCycleTest, SubEmitterChainLifetimeStopsAtCycles)
{
    ParticleSystem& a = MakeParticleSystem("A");
    ParticleSystem& b = MakeParticleSystem("B");
    ParticleSystem& c = MakeParticleSystem("C");
    particletest::SetConstant(a.GetInitialModule().startLifetime, 1.0f);
    particletest::SetConstant(b.GetInitialModule().startLifetime, 2.0f);
    particletest::SetConstant(c.GetInitialModule().startLifetime, 4.0f);

    // Acyclic: A -> B -> C and A -> C.
    a.GetSubModule().subEmitterBirth = &b;
    a.GetSubModule().subEmitterDeath = &c;
    b.GetSubModule().subEmitterDeath = &c;
    EXPECT_FLOAT_EQ(a.GetSubEmitterChainLifetime(1.0f), 1.0f + 2.0f + 4.0f);

    // A -> B -> A and A listing itself end; B's slot back to A still counts A's lifetime.
    b.GetSubModule().subEmitterDeath = &a;
    a.GetSubModule().subEmitterDeath = &a;
    EXPECT_FLOAT_EQ(a.GetSubEmitterChainLifetime(1.0f), 1.0f + 2.0f + 1.0f);
    EXPECT_FLOAT_EQ(b.GetSubEmitterChainLifetime(0.0f), 1.0f + 2.0f);
}
TEST_F(ParticleSystemCycleTest, TheModuleRegistersItsClassesAndPlayerHooks)
{
    struct Row
    {
        int classID;
        const char* name;
        int base;
        bool isAbstract;
    };
    for (const Row& row : {Row{kParticleEmitterClassID, "ParticleEmitter", kComponentClassID, true},
                           Row{kParticleSystemClassID, "ParticleSystem", kComponentClassID, false},
                           Row{kParticleSystemRendererClassID, "ParticleSystemRenderer", kRendererClassID, false}})
    {
        const ClassInfo* info = FindClassInfo(row.classID);
        ASSERT_NE(info, nullptr) << row.name;
        EXPECT_EQ(info->className, row.name);
        EXPECT_EQ(GetSuperClassID(row.classID), row.base) << row.name;
        EXPECT_EQ(info->isAbstract, row.isAbstract) << row.name;
        EXPECT_EQ(info->factory == nullptr, row.isAbstract) << row.name;
    }

    // The player loop's steps reach the update cycle.
    ParticleSystem& system = MakeParticleSystem();
    SystemSettings settings;
    settings.rate = 100.0f;
    Configure(system, settings);
    scenetest::s_FrameClock += 0.05;
    GetTimeManager().Update();
    GetParticleModuleHooks().BeginParticleSystemsUpdate();
    GetParticleModuleHooks().SyncParticleJobs();
    GetParticleModuleHooks().UpdateLegacyParticleEmitters();
    GetParticleModuleHooks().EndParticleSystemsUpdate();
    EXPECT_GT(system.GetState().t, 0.0f);
    EXPECT_GT(system.GetParticleCount(), 0u);
}

TEST_F(ParticleSystemCycleTest, MeshNoticesReachTheShapeModule)
{
    ParticleSystem& system = MakeParticleSystem();
    Mesh& mesh = MakeObject<Mesh>();
    ShapeModule& shape = system.GetShapeModule();
    shape.mesh = &mesh;
    shape.vertices.resize_initialized(2, ShapeMeshVertex());
    MessageData none;
    SendMessageToObject(system, kOnDidModifyMesh, none);
    EXPECT_TRUE(shape.vertices.empty()); // rebuilt from the (empty) mesh
    SendMessageToObject(system, kOnDidModifyMeshDelete, none);
    EXPECT_EQ(shape.mesh, nullptr);
}

TEST_F(ParticleSystemCycleTest, ContextualResetAddsARendererWithoutMaterial)
{
    ParticleSystem& system = MakeParticleSystem();
    ASSERT_EQ(RendererOf(system), nullptr);
    system.ContextualReset();
    ParticleSystemRenderer* renderer = RendererOf(system);
    ASSERT_NE(renderer, nullptr);
    ASSERT_GE(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), 0);
    system.ContextualReset(); // one is enough
    EXPECT_EQ(RendererOf(system), renderer);
}
} // namespace
