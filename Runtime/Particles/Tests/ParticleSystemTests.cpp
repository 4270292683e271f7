// The component's play control, registration and frame cycle: the update
// list, the jobs, the ray budget, collision messages, Simulate and prewarm.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Particles/ParticleSystemUtils.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scene/ParticleModuleHooks.h"
#include "Runtime/Particles/Tests/ParticleFixture.h"

// Hears "OnParticleCollision" on its game object and does what the test asks of a script handler.
class CycleCollisionHandler : public Component
{
    DECLARE_OBJECT_CLASS(CycleCollisionHandler, Component, 174)
public:
    CycleCollisionHandler(MemLabelId label, int mode) : Component(label, mode) {}
    // Ties the static handler to this class's ID, so a collision message reaching one of these
    // components ends in OnMessage.
    static void InitializeClass() { RegisterMessageHandler(kClassID, kOnParticleCollision, &OnMessage, 0); }
    static void OnMessage(Object& receiver, int, MessageData&)
    {
        // Recorded before either action, so the entry stands even when the handler goes on to
        // destroy something.
        heard.push_back(static_cast<Component&>(receiver).GetGameObject()->GetName());
        if (destroyOnMessage != 0)
        {
            // The victim is held by ID and looked up only now; one that is already gone gives null
            // and is skipped.
            Object* victim = Object::IDToPointer(destroyOnMessage);
            // Cleared before the destruction, so the action happens once however many messages
            // follow.
            destroyOnMessage = 0;
            if (victim != nullptr)
                DestroyObjectChecked(victim);
        }
        if (playOnMessage != nullptr)
        {
            // Copied and cleared before Play for the same reason: later messages must not start
            // the system again.
            ParticleSystem* system = playOnMessage;
            playOnMessage = nullptr;
            system->Play();
        }
    }
    // Shared by all handlers because OnMessage is static, and kept across tests, so a test clears
    // it before listening. Names appear in delivery order.
    static inline std::vector<std::string> heard;
    static inline SInt32 destroyOnMessage = 0;
    static inline ParticleSystem* playOnMessage = nullptr;
};
IMPLEMENT_OBJECT_CLASS_INLINE(CycleCollisionHandler)

namespace
{
using particletest::SystemSettings;
scenetest::SceneTestClass<CycleCollisionHandler> s_CycleHandlerClass;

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
        // Only the particle count matters for sharing out rays, so the arrays are sized without
        // simulating.
        system.GetParticles().Resize(count);
        return system;
    }
};

// The first three flags are the raw state, the last three what the public queries answer. They are
// listed separately because they can disagree: a freshly started system is `stopped` and yet
// IsPlaying.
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

// The `stopped` flag decides what Play does. Pause leaves it false, so Play carries on from t =
// 1.5; a fresh start or Stop leaves it true, so Play goes back to 0 and clears the loop count and
// the leftover time.
TEST_F(ParticleSystemCycleTest, PlayPauseStopAndRestartMoveThroughTheStates)
{
    ParticleSystem& system = MakeParticleSystem();
    ParticleSystemState& state = system.GetState();
    // Play on awake: a fresh start keeps `stopped` set.
    ExpectFlags(system, {"after attach", true, true, false, true, false, true});
    EXPECT_TRUE(IsListed(system));

    // Non-zero values are planted so that the restart has something visible to clear.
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

    // Changed while the system runs; the new delay is taken up by the next restart, where delayT
    // becomes 0.75.
    system.GetReadOnlyState().startDelay = 0.75f;
    system.Stop();
    ExpectFlags(system, {"stopping", true, true, true, true, false, true});
    // A stopping system stays listed, because it still needs updates until its last particle is
    // gone.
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
    // Play ignores a system that is already playing, so it has to be paused first for the call to
    // have an effect.
    system.Pause();
    state.isSubEmitter = true;
    state.stopEmitting = true;
    state.t = 0.5f;
    system.Play();
    // Play sets `playing` and `stopped` but leaves stopEmitting and the time as they were, unlike
    // an ordinary restart, which clears both.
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
    // Clearing takes a stopping system out of play at once, without waiting for the next frame's
    // update to find it empty.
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

    // Removal fills the gap with the last entry. A leaves slot 0 and C moves in, giving C, B; slot
    // 0 must then be looked at again before B is removed from slot 1. A loop that moved straight
    // on would leave C without an update this frame.
    BeginFrame(0.05f);
    EXPECT_TRUE(c.GetState().threadedUpdate); // moved into slot 0 and prepared
    EndFrame();
    EXPECT_FALSE(IsListed(a));
    EXPECT_FALSE(IsListed(b));
    ASSERT_EQ(ParticleSystem::GetUpdateListCount(), 1u);
    EXPECT_EQ(ParticleSystem::GetUpdateListEntry(0), &c);
    // The system's own index must follow the move, because it was 2 before.
    EXPECT_EQ(c.GetUpdateListIndex(), 0);
}

TEST_F(ParticleSystemCycleTest, AZeroDeltaTimeUpdatesNothing)
{
    ParticleSystem& system = MakeParticleSystem();
    Configure(system, SystemSettings());
    Step(0.05f, 4);
    ParticleSystemState& state = system.GetState();
    // Cleared by hand after the warm-up frames, so finding it still false shows that no update was
    // prepared.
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
    // Four seeded systems, the last a world-collision ray-caster (group A), run once on
    // the main thread and once on three workers.
    auto run = [this](SInt32 workers) {
        // Lives for one run only, so each run gets its own number of workers.
        particletest::ScopedJobScheduler scheduler(workers);
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 4; ++i)
        {
            ParticleSystem& system = MakeParticleSystem("Worker");
            SystemSettings settings;
            // Fixed seeds, 100 to 103, make the two runs comparable; automatic seeds would differ
            // between them.
            settings.randomSeed = 100 + UInt32(i);
            settings.rate = 40.0f + 10.0f * float(i);
            settings.shape = true;
            Configure(system, settings);
            systems.push_back(&system);
        }
        CollisionModule& collision = systems.back()->GetCollisionModule();
        collision.enabled = true;
        collision.type = kCollisionWorld;
        collision.quality = 0;

        // Its first frame starts with no particles, yet it is a ray-caster: done when BeginUpdateAll returns.
        BeginFrame(1.0f / 60.0f);
        EXPECT_TRUE(systems.back()->IsRayCaster());
        // Expected in the run without workers too: there the other systems' jobs are still
        // outstanding at this point.
        EXPECT_TRUE(ParticleSystem::AreJobsInFlight());
        EXPECT_GT(systems.back()->GetState().t, 0.0f);
        EXPECT_GT(systems.back()->GetParticleCount(), 0u);
        EndFrame();
        // With the frame above this makes 40 frames, two thirds of a second.
        Step(1.0f / 60.0f, 39);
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
        // The second run must start from an empty scene, or the first run's systems would be
        // updated along with its own.
        DestroyObjects();
        return values;
    };
    const std::vector<float> inline0 = run(0);
    const std::vector<float> threaded = run(3);
    // The four counts alone make four values, so more than four means at least one particle was
    // compared.
    ASSERT_GT(inline0.size(), 4u);
    // Exact float equality is intended: the worker count must not change the order of arithmetic
    // within a system.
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
    // The work was complete after the sync, so finishing the frame must not simulate or emit a
    // second time.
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
    // The three results add up to the full 100: A needs only 10, B is satisfied at 33 + 17 = 50,
    // and C ends 40 rays short of its 80 particles.
    EXPECT_EQ(a.GetRayBudget(), 10);
    EXPECT_EQ(b.GetRayBudget(), 50);
    EXPECT_EQ(c.GetRayBudget(), 40);
}

TEST_F(ParticleSystemCycleTest, QualityZeroOrBelowCastsForEveryParticleOutsideTheBudget)
{
    struct Row
    {
        const char* name;
        int quality;
        size_t count;
        bool planes;
        int budget;
        bool rayCaster;
    };
    // Three share 5: 1 each, then the first takes the 3 left.
    const Row rows[] = {
        {"Exact", 0, 30, false, 30, true},         {"ExactEmpty", 0, 0, false, 0, true},
        {"Negative", -1, 30, false, 30, true},     {"Shared", 1, 30, false, 4, true},
        {"AboveTwo", 3, 30, false, 1, true},       {"SharedEmpty", 1, 0, false, 0, false},
        {"Planes", 0, 30, true, 0, false},
    };
    SetParticleSettings({.particleRaycastBudget = 5});
    std::vector<ParticleSystem*> systems;
    for (const Row& row : rows)
    {
        systems.push_back(&MakeWorldCollider(row.name, row.quality, row.count));
        // Plane collisions need no world rays, so even quality 0 gets no budget here.
        if (row.planes)
            systems.back()->GetCollisionModule().type = kCollisionPlanes;
    }
    ParticleSystem::DistributeRaycastBudget();
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        EXPECT_EQ(systems[i]->GetRayBudget(), rows[i].budget) << rows[i].name;
        EXPECT_EQ(systems[i]->IsRayCaster(), rows[i].rayCaster) << rows[i].name;
    }
}

TEST_F(ParticleSystemCycleTest, QualityTwoCastsOnEveryFifthFrame)
{
    // Far more than the 30 rays wanted, so only the countdown can hold them back.
    SetParticleSettings({.particleRaycastBudget = 100});
    ParticleSystem& system = MakeWorldCollider("Low", 2, 30);
    std::vector<int> budgets;
    std::vector<int> countdowns;
    for (int frame = 0; frame < 10; ++frame)
    {
        // The call itself moves the countdown, so it has to run exactly once per frame for the
        // five-frame rhythm to hold. At 0 the system receives its rays and the countdown returns
        // to 4.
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
    // Set before Configure, after which the test expects the prewarmed particles to be there
    // without a single Step.
    system.GetReadOnlyState().prewarm = true;
    SystemSettings settings;
    settings.lengthInSec = 5.0f;
    settings.startLifetime = 2.0f;
    settings.rate = 10.0f;
    Configure(system, settings);

    // Prewarming covers a whole cycle, so the visible time is back at the cycle's start.
    EXPECT_EQ(system.GetState().t, 0.0f);
    EXPECT_TRUE(system.IsPlaying());
    const ParticleSystemParticles& ps = system.GetParticles();
    // Only particles born in the last 2 seconds can still live: 2 s at 10 per second is 20, give
    // or take one at the edges.
    ASSERT_NEAR(float(ps.GetParticleCount()), 20.0f, 1.0f);
    float youngest = 1e9f;
    float oldest = 0.0f;
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        // `lifetime` is the time left, so the difference from the starting lifetime is the age.
        const float age = ps.startLifetime[i] - ps.lifetime[i];
        youngest = std::min(youngest, age);
        oldest = std::max(oldest, age);
    }
    // At 10 per second births are 0.1 s apart, so the youngest is about that age at most, and the
    // oldest is close to the full 2 s. Together the bounds show that the whole lifetime was
    // covered.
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

    // The last particle is born at 1 s and dies by 2 s, so after 3 s nothing is left and the
    // system is stopped, not paused.
    system.Simulate(3.0f, true);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_TRUE(system.GetState().stopped);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(IsListed(system));

    // Half a second past the end of emission, particles born from 0.5 to 1.0 s are still alive:
    // 0.5 s at 20 per second is 10. With particles left, Simulate ends paused.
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
        // The 0.03 allows for births and ageing falling on discrete steps; the last births, at 1.0
        // s, are 0.5 s old.
        EXPECT_GE(age, 0.5f - 0.03f) << i;
        EXPECT_LE(age, 1.0f) << i;
    }
}

TEST_F(ParticleSystemCycleTest, ATimestepLostInFloatPrecisionReportsThePrewarmError)
{
    ParticleSystem& system = MakeParticleSystem();
    Configure(system, SystemSettings());
    LogCapture log;
    // Near a million, neighbouring floats are 0.0625 apart, so adding or subtracting a step below
    // half of that leaves the value unchanged and a loop counting time down would never end.
    system.Simulate(1.0e6f, true);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    // Exactly one entry: the run gives up at the first lost step instead of reporting it
    // repeatedly.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Precision issue while prewarming particle system - 'Duration' or 'Start "
                                  "Lifetime' is likely a too large value.");
    EXPECT_EQ(entries[0].type, kLogTypeError);
    // Giving up also leaves the system out of play and empty, with no half-simulated particles.
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(system.GetParticleCount(), 0u);
}

TEST_F(ParticleSystemCycleTest, SubEmitterChainLifetimeStopsAtCycles)
{
    ParticleSystem& a = MakeParticleSystem("A");
    ParticleSystem& b = MakeParticleSystem("B");
    ParticleSystem& c = MakeParticleSystem("C");
    // Lifetimes 1, 2 and 4 make each sum tell which systems the path went through.
    particletest::SetConstant(a.GetInitialModule().startLifetime, 1.0f);
    particletest::SetConstant(b.GetInitialModule().startLifetime, 2.0f);
    particletest::SetConstant(c.GetInitialModule().startLifetime, 4.0f);

    // Acyclic: A -> B -> C and A -> C.
    a.GetSubModule().subEmitterBirth = &b;
    a.GetSubModule().subEmitterDeath = &c;
    b.GetSubModule().subEmitterDeath = &c;
    // The argument is the starting system's own share, supplied by the caller. The longest path
    // wins: A, B, C gives 7, while the direct A, C gives only 5.
    EXPECT_FLOAT_EQ(a.GetSubEmitterChainLifetime(1.0f), 1.0f + 2.0f + 4.0f);

    // A -> B -> A and A listing itself end; B's slot back to A still counts A's lifetime.
    b.GetSubModule().subEmitterDeath = &a;
    a.GetSubModule().subEmitterDeath = &a;
    EXPECT_FLOAT_EQ(a.GetSubEmitterChainLifetime(1.0f), 1.0f + 2.0f + 1.0f);
    // Starting from B with a share of 0, A adds 1 and its slot back to B adds 2. B's lifetime is
    // therefore counted where the cycle closes, although it was left out at the start.
    EXPECT_FLOAT_EQ(b.GetSubEmitterChainLifetime(0.0f), 1.0f + 2.0f);
}

// Finishing at all is part of this check: every level is reached over many paths, so the search
// must not walk a system again for each path that leads to it.
TEST_F(ParticleSystemCycleTest, ADeepChainNamingTheNextSystemInEverySlotEnds)
{
    // 6^20 paths if each were walked; with two systems per level also every diamond.
    constexpr int kDepth = 20;
    std::vector<ParticleSystem*> levels[kDepth];
    for (int d = 0; d < kDepth; ++d)
    {
        for (int k = 0; k < 2; ++k)
        {
            ParticleSystem& system = MakeParticleSystem("Level");
            // Different lifetimes make the choice between the two systems matter: taking the
            // 0.5-second one on any level below the first would lower the total.
            particletest::SetConstant(system.GetInitialModule().startLifetime, k == 0 ? 1.0f : 0.5f);
            levels[d].push_back(&system);
        }
    }
    for (int d = 0; d + 1 < kDepth; ++d)
    {
        for (ParticleSystem* system : levels[d])
        {
            SubModule& sub = system->GetSubModule();
            ParticleSystem* a = levels[d + 1][0];
            ParticleSystem* b = levels[d + 1][1];
            // All six slots are filled, and both systems of the next level are named, so paths
            // part and meet again on each level.
            sub.subEmitterBirth = a;
            sub.subEmitterBirth1 = b;
            sub.subEmitterCollision = a;
            sub.subEmitterCollision1 = b;
            sub.subEmitterDeath = a;
            sub.subEmitterDeath1 = a;
        }
    }
    // The longest path takes the 1-second system on every level below the first.
    EXPECT_FLOAT_EQ(levels[0][0]->GetSubEmitterChainLifetime(1.0f), 1.0f + float(kDepth - 1));
    // A slot from the deepest level back to the top closes a cycle: counted once, not followed.
    levels[kDepth - 1][0]->GetSubModule().subEmitterBirth = levels[0][0];
    // The slot back to the top adds its 1 second once, giving 21.
    EXPECT_FLOAT_EQ(levels[0][0]->GetSubEmitterChainLifetime(1.0f), 1.0f + float(kDepth - 1) + 1.0f);
}

// Reads the counter in a process of its own, before anything else took a seed.
TEST_F(ParticleSystemCycleTest, TwoUnseededSystemsInAFreshProcessGetSeeds4920And4921)
{
    // This style runs the test binary again for the child process, so seeds taken by earlier tests
    // do not shift the counter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // As loaded: constructed, then post-loaded once (attaching); one automatic seed
            // serves both of its generators.
            auto load = [this](const char* name) -> ParticleSystem& {
                // Built by hand instead of through the fixture, so the steps that take a seed are
                // exactly those listed here.
                void* memory = AllocateObjectMemory(sizeof(ParticleSystem), alignof(ParticleSystem), kMemBaseObject);
                ParticleSystem* system = new (memory) ParticleSystem(kMemBaseObject, kCreateObjectDefault);
                Object::AllocateAndAssignInstanceID(system);
                system->Reset();
                MakeGameObject(name).AttachComponent(*system);
                return *system;
            };
            ParticleSystem& first = load("First");
            ParticleSystem& second = load("Second");
            auto seededWith = [](ParticleSystem& system, UInt32 seed) {
                // Two generators with the same seed yield the same first value, which is how the
                // seed is read back. Get advances the module's generator, so each system can be
                // compared this way only once.
                RandomGenerator initial(seed);
                RandomGenerator shape(seed);
                return system.GetInitialModule().random.Get() == initial.Get() &&
                       system.GetShapeModule().random.Get() == shape.Get();
            };
            const bool seeded = seededWith(first, 4920) && seededWith(second, 4921);
            const UInt32 next = NextAutomaticRandomSeed();
            std::fprintf(stderr, "seeded %d next %u\n", int(seeded), next);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "seeded 1 next 4922");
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
        // A factory must exist for exactly the classes that can be created: the abstract emitter
        // has none, the other two have one.
        EXPECT_EQ(info->factory == nullptr, row.isAbstract) << row.name;
    }

    // The player loop's steps reach the update cycle.
    ParticleSystem& system = MakeParticleSystem();
    SystemSettings settings;
    settings.rate = 100.0f;
    Configure(system, settings);
    // The clock has to move before the time manager updates. Otherwise the frame's delta would be
    // zero, and a zero delta updates nothing.
    scenetest::s_FrameClock += 0.05;
    GetTimeManager().Update();
    // The hooks run in frame order: the jobs are started, waited for, and only then finished at
    // the end of the frame.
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
    // Two stale entries are planted so that the rebuild from an empty mesh has something to
    // remove.
    shape.vertices.resize_initialized(2, ShapeMeshVertex());
    MessageData none;
    SendMessageToObject(system, kOnDidModifyMesh, none);
    EXPECT_TRUE(shape.vertices.empty()); // rebuilt from the (empty) mesh
    // On the delete notice the module must drop its raw pointer, which would dangle once the mesh
    // is gone.
    SendMessageToObject(system, kOnDidModifyMeshDelete, none);
    EXPECT_EQ(shape.mesh, nullptr);
}

TEST_F(ParticleSystemCycleTest, MainThreadEntriesWaitForTheJobsFirst)
{
    // A mesh-shape system busy on a worker while "late-update scripts" reach it.
    particletest::ScopedJobScheduler scheduler(3);
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const std::vector<Vector3f> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(triangle.data(), int(triangle.size()));
    const UInt32 indices[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, 0));
    ParticleSystem& system = MakeParticleSystem("MeshShape");
    SystemSettings settings;
    // At 1/60 s a frame this emits 50 particles, enough to give the worker something to do.
    settings.rate = 3000.0f;
    settings.shape = true;
    Configure(system, settings);
    ShapeModule& shape = system.GetShapeModule();
    shape.type = kShapeMesh;
    shape.m_Mesh = mesh;
    // The reference was set directly, so post-loading is needed to resolve it and bring in the
    // mesh's triangle.
    shape.PostLoad(system, system.GetReadOnlyState());

    struct Entry
    {
        const char* what;
        std::function<void()> run;
    };
    // Four vertices where the mesh had three, so the edit really replaces data that the running
    // job may be reading.
    const std::vector<Vector3f> quad = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {4, 2, 0}};
    // Order matters: destroying the mesh comes last, because the first entry edits it through the
    // same pointer.
    const Entry entries[] = {
        {"mesh edited", [&] { mesh->SetVertices(quad.data(), int(quad.size())); }},
        {"written for a clone",
         [&] {
             BlockMemoryCacheWriter blocks(kMemTempAlloc);
             BinaryStreamWriter writer(kTransferCloningOption, blocks);
             system.TransferWrite(writer);
             writer.Finish();
         }},
        {"post-loaded", [&] { system.PostLoad(0); }},
        {"mesh destroyed", [&] { DestroyObjectChecked(mesh); }},
    };
    for (const Entry& entry : entries)
    {
        // Each entry gets fresh jobs: two whole frames, then one that is begun but not finished.
        Step(1.0f / 60.0f, 2);
        BeginFrame(1.0f / 60.0f);
        // Without this an entry could pass simply because no job was running.
        ASSERT_TRUE(ParticleSystem::AreJobsInFlight()) << entry.what;
        entry.run();
        // Entering from the main thread must itself have waited for the jobs; the test makes no
        // sync call of its own.
        EXPECT_FALSE(ParticleSystem::AreJobsInFlight()) << entry.what;
        EndFrame();
    }
    EXPECT_EQ(shape.mesh, nullptr);
}

TEST_F(ParticleSystemCycleTest, GravityIsTakenWhenTheUpdateIsPrepared)
{
    PhysicsManager* physics = GetPhysicsManagerPtr();
    ASSERT_NE(physics, nullptr);
    // The physics manager is shared, so its gravity is kept here and put back at the end.
    const Vector3f saved = physics->GetGravity();
    physics->SetGravity(Vector3f(0.0f, -10.0f, 0.0f));
    ParticleSystem& system = MakeParticleSystem();
    SystemSettings settings;
    // With no starting speed, any vertical velocity comes from gravity alone.
    settings.startSpeed = 0.0f;
    settings.rate = 600.0f;
    Configure(system, settings);
    system.GetInitialModule().gravityModifier = 1.0f;
    const ParticleSystemReadOnlyState& ro = system.GetReadOnlyState();

    // Prepare, update and finish are called directly to open a gap between taking the gravity and
    // using it. Upward gravity of 50 set in that gap would turn velocities positive if the update
    // read the live value.
    system.PrepareUpdate(0.1f, false);
    // A late-update script turns gravity round while the job runs.
    physics->SetGravity(Vector3f(0.0f, 50.0f, 0.0f));
    EXPECT_EQ(system.GetInitialModule().GetGravity(ro, system.GetState()), Vector3f(0.0f, -10.0f, 0.0f));
    system.UpdateSystem(system.GetParticles(), 0.1f, false, false, 0);
    system.FinishUpdate();
    const ParticleSystemParticles& ps = system.GetParticles();
    ASSERT_GT(ps.GetParticleCount(), 0u);
    // Those born in the last step have not fallen yet.
    float lowest = 0.0f;
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        EXPECT_LE(ps.velocity[i].y, 0.0f) << i;
        lowest = std::min(lowest, ps.velocity[i].y);
    }
    // Particles at exactly 0 pass the loop, so this makes sure that at least one really fell under
    // the gravity taken earlier.
    EXPECT_LT(lowest, 0.0f);
    // Outside an update, the live value.
    EXPECT_EQ(system.GetInitialModule().GetGravity(ro, system.GetState()), Vector3f(0.0f, 50.0f, 0.0f));
    physics->SetGravity(saved);
}

TEST_F(ParticleSystemCycleTest, ContextualResetAddsARendererWithoutMaterial)
{
    ParticleSystem& system = MakeParticleSystem();
    ASSERT_EQ(RendererOf(system), nullptr);
    system.ContextualReset();
    ParticleSystemRenderer* renderer = RendererOf(system);
    ASSERT_NE(renderer, nullptr);
    // Asserted before the access below: the material slot must exist even though it is empty.
    ASSERT_GE(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), 0);
    system.ContextualReset(); // one is enough
    // The same pointer shows that the second reset kept the renderer, neither replacing it nor
    // adding another.
    EXPECT_EQ(RendererOf(system), renderer);
}
TEST_F(ParticleSystemCycleTest, CollisionHandlersMayDestroyOrPlaySystems)
{
    CycleCollisionHandler::heard.clear();
    CycleCollisionHandler& wall = AddComponent<CycleCollisionHandler>(MakeGameObject("Wall"));
    // Plants one collision with the wall by hand, so messages can be delivered without simulating
    // a hit. The system's own game object hears first, then the wall.
    auto makeHitting = [&](const char* name) -> ParticleSystem& {
        ParticleSystem& system = MakeParticleSystem(name);
        AddComponent<CycleCollisionHandler>(*system.GetGameObject());
        system.GetCollisionModule().collisionMessages = true;
        ParticleCollisionEvent event;
        event.bodyInstanceID = wall.GetInstanceID();
        system.GetParticles().collisionEvents.Add(event);
        return system;
    };
    ParticleSystem& first = makeHitting("First");
    ParticleSystem& destroyed = makeHitting("Destroyed");
    ParticleSystem& played = makeHitting("Played");
    // Pausing takes it off the update list, so it can only return when the handler plays it during
    // delivery.
    played.Pause();
    // The test depends on this order: First's message must destroy the second system before that
    // system's own turn comes.
    ASSERT_LT(first.GetUpdateListIndex(), destroyed.GetUpdateListIndex());
    // The ID is that of the game object, so the whole object goes, the system and its handler
    // included.
    CycleCollisionHandler::destroyOnMessage = destroyed.GetGameObject()->GetInstanceID();
    CycleCollisionHandler::playOnMessage = &played;

    // Only the closing half of the frame runs, since delivering the messages is its job and the
    // events are already in place.
    EndFrame();
    // The destroyed system is skipped, the one played by the handler waits for the next frame.
    EXPECT_EQ(CycleCollisionHandler::heard, (std::vector<std::string>{"First", "Wall"}));
    EXPECT_TRUE(IsListed(played));
    CycleCollisionHandler::heard.clear();
    // Played still holds its event and delivers it now. First is not heard again, so its event was
    // used up in the previous frame.
    Step(0.05f);
    EXPECT_EQ(CycleCollisionHandler::heard, (std::vector<std::string>{"Played", "Wall"}));
}
} // namespace
