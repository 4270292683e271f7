/*
 * Checks how a particle system advances time: how a frame is cut into sub-steps, when particles
 * are born or killed inside them, and what stays in the state afterwards. The fixture tests build
 * a system with MakePlain, adjust its settings and state, then drive it through UpdateSystem,
 * RunFrame or a single stage such as EmitParticles or Integrate, and compare times, ages and
 * counts with values worked out by hand. Tests that count warnings need their LogCapture to exist
 * before the update runs. The seed test stands outside the fixture, because it needs a process in
 * which no automatic seed has been drawn.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemUtils.h"
#include "Runtime/Particles/Tests/ParticleFixture.h"

namespace
{
class ParticleSteppingTest : public particletest::ParticleTest
{
protected:
    // No shape, constant start values, emitting `rate` per second along +z.
    ParticleSystem& MakePlain(const char* name, float rate, float lifetime = 10.0f)
    {
        ParticleSystem& system = MakeParticleSystem(name);
        system.GetShapeModule().enabled = false;
        // The default of 10 s outlasts the simulated time of the tests that count emitted
        // particles, so their counts are not lowered by deaths.
        system.GetInitialModule().startLifetime.SetScalar(lifetime);
        system.GetInitialModule().startSpeed.SetScalar(1.0f);
        system.GetEmissionModule().rate.SetScalar(rate);
        return system;
    }

    // Other entry types are passed over, so a test can demand exactly one warning, or none,
    // whatever else was logged during the capture.
    static size_t CountWarnings(LogCapture& log)
    {
        size_t count = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            count += entry.type == kLogTypeWarning ? 1 : 0;
        return count;
    }
};

TEST_F(ParticleSteppingTest, SubStepsAreAtMostThreeHundredthsAndSplitAFrameEvenly)
{
    ParticleSystem& system = MakePlain("Steps", 0.0f);
    struct Case
    {
        float dt;
        float step;
    };
    // The step count is the frame divided by 0.03, rounded up: 0.1 / 0.03 = 3.33 gives 4 steps and
    // 0.2 / 0.03 = 6.67 gives 7. A frame of 0.03 or less stays whole, and a zero frame gives a
    // zero step instead of a division by zero.
    const Case cases[] = {{0.1f, 0.1f / 4.0f}, {0.03f, 0.03f}, {0.01f, 0.01f}, {0.2f, 0.2f / 7.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(system.GetSubStepLength(false, c.dt), c.step) << c.dt;
    // With the fixed-step flag set, the 0.5 s frame has no influence on the result.
    EXPECT_FLOAT_EQ(system.GetSubStepLength(true, 0.5f), GetTimeManager().GetFixedDeltaTime());
}

// Every sub-step that emits queues one procedural record, each aged by the steps after it.
TEST_F(ParticleSteppingTest, TenthOfASecondAtSpeedTwoRunsSevenSubSteps)
{
    // At 100 particles per second a step of 0.2 / 7 s yields about 2.9 particles, so no step is
    // left without an emission and the record count equals the step count.
    ParticleSystem& system = MakePlain("Speed", 100.0f);
    system.GetReadOnlyState().speed = 2.0f;
    system.GetState().playing = true;
    system.UpdateSystem(system.GetParticles(), 0.1f, false, true, 0);

    // Speed scales the frame before it is split: 0.1 * 2 = 0.2 s, cut into 7 steps.
    const float step = 0.2f / 7.0f;
    const ParticleSystemState& state = system.GetState();
    EXPECT_NEAR(state.t, 0.2f, 1e-5f);
    EXPECT_LT(state.accumulatedDt, step);
    ASSERT_EQ(state.proceduralEmissions.size(), 7u);
    // Record i is followed by 6 - i further steps. The first ends up about 0.171 s old, and the
    // last, queued in the final step, has age 0.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(state.proceduralEmissions[i].age, (6 - i) * step, 1e-5f) << i;
}

TEST_F(ParticleSteppingTest, StartDelayOfOneSecondHoldsFourQuarterSecondFrames)
{
    ParticleSystem& system = MakePlain("Delay", 10.0f);
    // 1.0 and 0.25 are exact in binary, so four subtractions bring the delay to exactly 0 and the
    // equality checks below can be strict.
    system.GetReadOnlyState().startDelay = 1.0f;
    system.Play();
    ASSERT_FLOAT_EQ(system.GetState().delayT, 1.0f);
    for (int frame = 0; frame < 4; ++frame)
    {
        system.UpdateSystem(system.GetParticles(), 0.25f, false, false, 0);
        EXPECT_EQ(system.GetState().t, 0.0f) << frame;
        EXPECT_EQ(system.GetParticleCount(), 0u) << frame;
    }
    // The fourth frame uses up the delay and nothing more. Time starts moving with the fifth.
    EXPECT_EQ(system.GetState().delayT, 0.0f);
    system.UpdateSystem(system.GetParticles(), 0.25f, false, false, 0);
    EXPECT_NEAR(system.GetState().t, 0.25f, 1e-6f);
    EXPECT_EQ(system.GetParticleCount(), 2u); // 2.5 particles, the half carried
}

TEST_F(ParticleSteppingTest, NonLoopingCycleStopsEmittingInTheStepThatReachesItsEnd)
{
    ParticleSystem& system = MakePlain("Once", 10.0f);
    system.GetReadOnlyState().looping = false;
    system.GetReadOnlyState().lengthInSec = 1.0f;
    system.Play();
    const ParticleSystemState& state = system.GetState();
    int steps = 0;
    size_t before = 0;
    // The bound of 100 steps keeps a system that fails to stop from hanging the test.
    while (!state.stopEmitting && steps < 100)
    {
        // Sampled ahead of the update, so after the loop it holds the count from just before the
        // step that ended the cycle.
        before = system.GetParticleCount();
        system.UpdateSystem(system.GetParticles(), 0.03f, false, false, 0);
        ++steps;
    }
    // 33 steps of 0.03 reach 0.99 and the 34th would reach 1.02, so the cycle ends there.
    EXPECT_EQ(steps, 34);
    // Strict equality, because time is clamped to the cycle length rather than left at 1.02.
    EXPECT_EQ(state.t, 1.0f);
    EXPECT_TRUE(state.stopped);
    EXPECT_EQ(system.GetParticleCount(), before); // the last step emits nothing
    EXPECT_EQ(system.GetParticleCount(), 9u);     // 9.9 over [0, 0.99]
    // Further updates of a finished system must neither emit nor move time past the end of the
    // cycle.
    for (int i = 0; i < 5; ++i)
        system.UpdateSystem(system.GetParticles(), 0.03f, false, false, 0);
    EXPECT_EQ(system.GetParticleCount(), 9u);
    EXPECT_EQ(state.t, 1.0f);
}

TEST_F(ParticleSteppingTest, StoppingSystemIsAliveUntilItsLastParticleDies)
{
    // A lifetime of 0.5 s in a 1 s cycle means that particles born in the second half are still
    // alive when emission stops. The second loop depends on that.
    ParticleSystem& system = MakePlain("Fades", 10.0f, 0.5f);
    system.GetReadOnlyState().looping = false;
    system.GetReadOnlyState().lengthInSec = 1.0f;
    system.Play();
    int frames = 0;
    while (!system.GetState().stopEmitting && frames < 100)
    {
        RunFrame();
        ++frames;
    }
    ASSERT_TRUE(system.GetState().stopEmitting);
    ASSERT_GT(system.GetParticleCount(), 0u);
    // The frame counter runs on from the first loop, so 200 bounds both loops together.
    while (system.GetParticleCount() > 0 && frames < 200)
    {
        EXPECT_TRUE(system.IsAlive()) << frames;
        RunFrame();
        ++frames;
    }
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(system.IsAlive());
    EXPECT_FALSE(system.IsPlaying());
    // Once the last particle is gone the system also leaves the update list, for which -1 is the
    // index of an unlisted system.
    EXPECT_EQ(system.GetUpdateListIndex(), -1);
}

// Five continuous particles over a 0.02 s step (spacing 1/5), then three burst particles.
TEST_F(ParticleSteppingTest, ContinuousParticlesSpreadOverTheStepAndBurstsStartAtZero)
{
    struct Case
    {
        // The share of one spacing by which the first continuous particle is shifted. The ages are
        // the expected ones directly after emission, in buffer order.
        float fraction;
        float ages[8];
    };
    const float step = 0.02f;
    const Case cases[] = {
        {0.0f, {0.0f, 0.004f, 0.008f, 0.012f, 0.016f, 0.0f, 0.0f, 0.0f}},
        {0.5f, {0.002f, 0.006f, 0.010f, 0.014f, 0.018f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakePlain("Spread", 0.0f);
        // Particle i gets the age (fraction + i) * spacing * step. With fraction 0.5, particle 0
        // is 0.5 * 0.2 * 0.02 = 0.002 s old and particle 1 is 0.006 s old.
        system.GetState().emissionState.spacing = 0.2f;
        system.GetState().emissionState.fraction = c.fraction;
        // 5 is the number of continuous particles and 8 the total, which leaves 3 for the burst.
        system.EmitParticles(system.GetParticles(), 0.5f, step, 5, 8, 0.0f);
        const ParticleSystemParticles& ps = system.GetParticles();
        ASSERT_EQ(ps.GetParticleCount(), 8u);
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_NEAR(ps.startLifetime[i] - ps.lifetime[i], c.ages[i], 1e-6f) << c.fraction << " " << i;
            // Speed 1 along +z: the birth offset is also the distance travelled.
            EXPECT_NEAR(ps.position[i].z, c.ages[i], 1e-6f) << c.fraction << " " << i;
        }
    }
}

TEST_F(ParticleSteppingTest, EmissionStopsAtTheParticleBudget)
{
    ParticleSystem& system = MakePlain("Budget", 0.0f);
    system.GetInitialModule().maxNumParticles = 5;
    system.EmitParticles(system.GetParticles(), 0.0f, 0.02f, 0, 3, 0.0f);
    // Six particles were asked for in total, but the second call finds room for just two of its
    // three.
    system.EmitParticles(system.GetParticles(), 0.0f, 0.02f, 0, 3, 0.0f);
    EXPECT_EQ(system.GetParticleCount(), 5u);
    // A budget below the count cuts the buffer and adds nothing.
    system.GetInitialModule().maxNumParticles = 2;
    system.EmitParticles(system.GetParticles(), 0.0f, 0.02f, 0, 3, 0.0f);
    EXPECT_EQ(system.GetParticleCount(), 2u);
    // A stored budget past the cap never sizes the buffer beyond it.
    system.GetInitialModule().maxNumParticles = 2147483647;
    // The request is larger than a signed 32-bit integer can hold, so it also checks that the
    // count is not read as negative. The result is held at 100000.
    system.EmitParticles(system.GetParticles(), 0.0f, 0.02f, 0, 4000000000u, 0.0f);
    EXPECT_EQ(system.GetParticleCount(), 100000u);
}

TEST_F(ParticleSteppingTest, DistanceEmissionNeedsAMovingEmitterAndEndsWithStop)
{
    ParticleSystem& system = MakePlain("Trail", 1.0f);
    system.GetEmissionModule().m_Type = kEmissionTypeDistance;
    system.GetReadOnlyState().moveWithTransform = false;
    ParticleSystemState& state = system.GetState();
    state.playing = true;
    // An emitter at rest covers no distance, so three frames of playing give nothing despite the
    // rate of 1.
    for (int frame = 0; frame < 3; ++frame)
        system.UpdateSystem(system.GetParticles(), 0.1f, false, false, 0);
    EXPECT_EQ(system.GetParticleCount(), 0u);

    state.emitterVelocity = Vector3f(20.0f, 0.0f, 0.0f); // 2 units per frame, one particle per unit
    // The 0.1 s frame runs as 4 sub-steps of half a unit each, so the fraction must be carried
    // between steps to arrive at two particles.
    system.UpdateSystem(system.GetParticles(), 0.1f, false, false, 0);
    EXPECT_EQ(system.GetParticleCount(), 2u);

    // The velocity stays set on purpose: the unchanged count below is then due to Stop and not to
    // an emitter at rest.
    system.Stop();
    for (int frame = 0; frame < 3; ++frame)
        system.UpdateSystem(system.GetParticles(), 0.1f, false, false, 0);
    EXPECT_EQ(system.GetParticleCount(), 2u);
}

TEST_F(ParticleSteppingTest, IntegrateKillsOnlyBelowZeroAndMovesTheSurvivors)
{
    ParticleSystem& system = MakePlain("Integrate", 0.0f);
    ParticleSystemParticles& ps = system.GetParticles();
    system.EmitParticles(ps, 0.0f, 0.02f, 0, 3, 0.0f);
    ASSERT_EQ(ps.GetParticleCount(), 3u);
    const float lifetimes[] = {0.05f, 0.25f, 0.5f};
    for (size_t i = 0; i < 3; ++i)
    {
        ps.lifetime[i] = lifetimes[i];
        // The x coordinate records the slot each particle started in, which shows later who was
        // moved where.
        ps.position[i] = Vector3f(float(i), 0.0f, 0.0f);
        ps.velocity[i] = Vector3f(0.0f, 1.0f, 0.0f);
        ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 2.0f);
    }
    // The second argument is the first index to integrate, so 0 covers the whole buffer.
    system.Integrate(ps, 0, 0.25f);
    // 0.25 - 0.25 is exactly 0 and lives; the first dies and the last takes its slot.
    ASSERT_EQ(ps.GetParticleCount(), 2u);
    // 0.5 - 0.25: the particle moved into slot 0 must itself be integrated in the same pass.
    // Skipping on to slot 1 after a kill would leave 0.5 here.
    EXPECT_EQ(ps.lifetime[0], 0.25f);
    EXPECT_EQ(ps.lifetime[1], 0.0f);
    EXPECT_NEAR(ps.position[0].x, 2.0f, 1e-6f);
    EXPECT_NEAR(ps.position[0].y, 0.25f, 1e-6f);
    // Both velocities move the particle: y is 1 * 0.25 from velocity and z is 2 * 0.25 from
    // animatedVelocity.
    EXPECT_NEAR(ps.position[0].z, 0.5f, 1e-6f);
}

TEST_F(ParticleSteppingTest, FrameUpdateStopsAt4096SubStepsAndWarnsOncePerSystem)
{
    ParticleSystem& system = MakePlain("Fast", 0.0f);
    system.GetEmissionModule().enabled = false;
    system.GetReadOnlyState().looping = false;
    // The cycle is far longer than the simulated time and does not loop, so time is neither
    // wrapped nor clamped and shows directly how many steps ran.
    system.GetReadOnlyState().lengthInSec = 100000.0f;
    system.GetReadOnlyState().speed = 10000.0f;
    system.GetState().playing = true;
    LogCapture log;
    // About 166.7 s of scaled time needs 5556 steps of at most 0.03 s, well past the limit of
    // 4096.
    const float dtScaled = 10000.0f / 60.0f;
    const float step = system.GetSubStepLength(false, dtScaled);
    system.UpdateSystem(system.GetParticles(), 1.0f / 60.0f, false, false, 0);
    EXPECT_NEAR(system.GetState().t, 4096.0f * step, 0.01f);
    // The time beyond the limit is dropped. Carried over, it would pile up and make each following
    // frame more expensive.
    EXPECT_EQ(system.GetState().accumulatedDt, 0.0f);
    system.UpdateSystem(system.GetParticles(), 1.0f / 60.0f, false, false, 0);
    EXPECT_NEAR(system.GetState().t, 2.0f * 4096.0f * step, 0.02f);
    // Both updates hit the limit, yet the system reports it a single time.
    EXPECT_EQ(CountWarnings(log), 1u);
}

TEST_F(ParticleSteppingTest, HugeSpeedEndsTheUpdateWithoutMovingTime)
{
    ParticleSystem& system = MakePlain("Runaway", 10.0f);
    // The scaled frame is about 1.7e28 s. At that size a float does not change when 0.03 is
    // subtracted, so counting the time down step by step would never finish.
    system.GetReadOnlyState().speed = 1e30f;
    system.GetState().playing = true;
    LogCapture log;
    system.UpdateSystem(system.GetParticles(), 1.0f / 60.0f, false, false, 0);
    EXPECT_EQ(system.GetState().t, 0.0f);
    EXPECT_EQ(system.GetState().accumulatedDt, 0.0f);
    EXPECT_EQ(CountWarnings(log), 1u);
}

// Simulate steps at the fixed step and is not held to the frame cap.
TEST_F(ParticleSteppingTest, FixedStepUpdatesAreNotCapped)
{
    ParticleSystem& system = MakePlain("Simulated", 0.0f);
    system.GetEmissionModule().enabled = false;
    system.GetReadOnlyState().looping = false;
    system.GetReadOnlyState().lengthInSec = 1000.0f;
    system.GetState().playing = true;
    LogCapture log;
    // A limit of 4096 steps would have stopped at 81.92 s, so reaching 100 s proves that it does
    // not apply here. The tolerance allows for rounding over thousands of additions.
    system.UpdateSystem(system.GetParticles(), 100.0f, true, false, 0); // 5000 steps of 0.02
    EXPECT_NEAR(system.GetState().t, 100.0f, 0.05f);
    EXPECT_EQ(CountWarnings(log), 0u);
}

// Tools and fuzzers simulate without a time manager: fixed steps fall back to 0.02 s.
TEST_F(ParticleSteppingTest, WithoutATimeManagerFixedStepsAreFiftiethsOfASecond)
{
    ParticleSystem& system = MakePlain("NoClock", 0.0f);
    system.GetEmissionModule().enabled = false;
    system.GetState().playing = true;
    ParticleSystem& target = MakePlain("Target", 0.0f);
    PendingSubEmission record;
    record.count = 1;
    record.timeToSimulate = 0.05f;

    // Puts the time manager back in its destructor, so a failing ASSERT that returns early still
    // leaves the context intact for fixture teardown and later tests.
    struct RestoreTimeManager
    {
        GameManager* saved = GetManagerPtrFromContext(kTimeManagerSlot);
        ~RestoreTimeManager() { SetManagerPtrInContext(kTimeManagerSlot, saved); }
    } restore;
    // Both systems were created while the manager was still present, so only stepping runs without
    // it.
    SetManagerPtrInContext(kTimeManagerSlot, nullptr);
    EXPECT_EQ(system.GetSubStepLength(true, 0.5f), 0.02f);
    system.UpdateSystem(system.GetParticles(), 0.1f, true, false, 0);
    EXPECT_NEAR(system.GetState().t, 0.1f, 1e-5f);
    // The sub-emission's catch-up: two whole fixed steps of its 0.05 s.
    ParticleSystem::EmitForSubEmitter(target, record, false);
    const ParticleSystemParticles& ps = target.GetParticles();
    ASSERT_EQ(ps.GetParticleCount(), 1u);
    // 0.05 s holds two whole steps of 0.02, and the remaining 0.01 is not simulated, hence an age
    // of 0.04 rather than 0.05.
    EXPECT_NEAR(ps.startLifetime[0] - ps.lifetime[0], 0.04f, 1e-6f);
}

TEST_F(ParticleSteppingTest, ZeroSpeedLeavesEverythingAsItWas)
{
    ParticleSystem& system = MakePlain("Still", 10.0f);
    system.GetReadOnlyState().speed = 0.0f;
    system.GetState().playing = true;
    // Bounds that no simulation would produce here, so any recalculation would be visible.
    system.GetState().minMaxAABB = MinMaxAABB(Vector3f(1.0f, 1.0f, 1.0f), Vector3f(2.0f, 2.0f, 2.0f));
    system.UpdateSystem(system.GetParticles(), 0.1f, false, false, 0);
    EXPECT_EQ(system.GetState().t, 0.0f);
    EXPECT_EQ(system.GetState().accumulatedDt, 0.0f);
    EXPECT_EQ(system.GetState().minMaxAABB.m_Max.x, 2.0f); // not even the bounds
}

// The pending queue's bound: 5 + the final running count + the running counts of all steps.
TEST_F(ParticleSteppingTest, SubEmissionEstimateWalksTheSubSteps)
{
    ParticleSystem& system = MakePlain("Estimate", 0.0f);
    system.EmitParticles(system.GetParticles(), 0.0f, 0.02f, 0, 10, 0.0f);
    ASSERT_EQ(system.GetParticleCount(), 10u);
    EmissionModule& emission = system.GetEmissionModule();
    emission.m_BurstCount = 1;
    emission.time[0] = 0.05f;
    emission.cnt[0] = 7;
    // 4 steps of 0.025 s; the burst falls in the third: running 10, 10, 17, 17.
    EXPECT_EQ(system.EstimateSubEmissionsPerStep(0.1f, false), 5 + 17 + (10 + 10 + 17 + 17));
    // The walk must work on a copy of the emission state, or merely asking for an estimate would
    // shift the next real emission.
    EXPECT_EQ(system.GetState().emissionState.fraction, 0.0f);
    // A fixed step longer than the frame.
    EXPECT_EQ(system.EstimateSubEmissionsPerStep(0.01f, true), 5 + 10);
}

// Reads the counter in a process of its own, before anything else took a seed.
TEST(ParticleAutomaticSeed, FreshProcessGivesUnseededSystems4920Then4921)
{
    // The threadsafe style runs the test binary again for the child, so the seed counter starts
    // fresh instead of being inherited from tests that already drew seeds.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child compares the first number of each module's generator with generators seeded by
    // hand, then draws one more seed, which must be 4922 after two draws. It reports on stderr
    // because that is the stream the pattern is matched against, and _Exit leaves without running
    // static destructors.
    EXPECT_EXIT(
        {
            ParticleSystemReadOnlyState unseeded;
            InitialModule first;
            InitialModule second;
            first.ResetSeed(unseeded);
            second.ResetSeed(unseeded);
            RandomGenerator a(4920);
            RandomGenerator b(4921);
            const bool seeded = first.random.Get() == a.Get() && second.random.Get() == b.Get();
            const UInt32 next = NextAutomaticRandomSeed();
            std::fprintf(stderr, "seeded %d next %u\n", int(seeded), next);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "seeded 1 next 4922");
}
} // namespace
