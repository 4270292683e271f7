/*
 * Checks a particle buffer that keeps one array per property, plus the playback state and
 * serialized settings that go with it. The buffer tests fill slots with values computed from one
 * number v, run a resize, copy, swap or bind, and recompute the same expressions to see which
 * particle ended up where. Optional arrays exist only after their setter has run, so the point at
 * which a test turns them on decides whether it sees filled values or defaults. The later tests
 * write values to bytes and read them back to pin down clamping and layout, and step the playback
 * clock through its wrap rules.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Particles/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace particlebuffertests
{
// Particle i gets values derived from i, so copies and swaps are visible.
void FillParticle(ParticleSystemParticles& ps, size_t i, float v)
{
    // The three components differ, so a copy that mixes up x, y and z within a slot changes the
    // data.
    ps.position[i] = Vector3f(v, v + 1, v + 2);
    ps.velocity[i] = Vector3f(-v, 0, v);
    ps.animatedVelocity[i] = Vector3f(0, v, 0);
    ps.rotation[i] = v * 0.5f;
    ps.size[i] = v + 10;
    ps.color[i] = ColorRGBA32(UInt8(v), UInt8(v + 1), UInt8(v + 2), 255);
    ps.randomSeed[i] = UInt32(v) * 7u;
    ps.lifetime[i] = v + 0.25f;
    ps.startLifetime[i] = v + 1.0f;
    // Optional arrays have no elements until their option is turned on, so each write is guarded
    // by the flag.
    if (ps.usesAxisOfRotation)
        ps.axisOfRotation[i] = Vector3f(1, 0, v);
    if (ps.usesAngularVelocity)
        ps.angularVelocity[i] = v * 3;
    // The index is folded into the value, so the two accumulators can't be confused: for particle
    // 3 they hold 3 and 103.
    for (int a = 0; a < ps.numEmitAccumulators; ++a)
        ps.emitAccumulator[a][i] = v + a * 100;
}

void MakeParticles(ParticleSystemParticles& ps, size_t n)
{
    // Options turned on before this call are filled along with the rest. Those turned on
    // afterwards keep the values their setter gives them.
    ps.Resize(n);
    for (size_t i = 0; i < n; ++i)
        FillParticle(ps, i, float(i));
}

// Whether particle i of ps holds the values FillParticle wrote for v.
void ExpectParticle(const ParticleSystemParticles& ps, size_t i, float v)
{
    // Adds the slot and the expected source value to each failure below, since the helper is
    // called from loops where the line alone says little.
    SCOPED_TRACE(testing::Message() << "particle " << i << " expected " << v);
    EXPECT_EQ(ps.position[i].x, v);
    EXPECT_EQ(ps.velocity[i].x, -v);
    EXPECT_EQ(ps.animatedVelocity[i].y, v);
    // Exact comparison works here because the tests pass small whole numbers, and their halves and
    // quarters are represented exactly in a float.
    EXPECT_EQ(ps.rotation[i], v * 0.5f);
    EXPECT_EQ(ps.size[i], v + 10);
    EXPECT_EQ(ps.color[i].r, UInt8(v));
    EXPECT_EQ(ps.randomSeed[i], UInt32(v) * 7u);
    EXPECT_EQ(ps.lifetime[i], v + 0.25f);
    EXPECT_EQ(ps.startLifetime[i], v + 1.0f);
    if (ps.usesAxisOfRotation)
    {
        EXPECT_EQ(ps.axisOfRotation[i].z, v);
    }
    if (ps.usesAngularVelocity)
    {
        EXPECT_EQ(ps.angularVelocity[i], v * 3);
    }
    for (int a = 0; a < ps.numEmitAccumulators; ++a)
        EXPECT_EQ(ps.emitAccumulator[a][i], v + a * 100);
}

// Checks that the arrays in use agree on one length. Accumulators at or above numEmitAccumulators
// are skipped, because they may keep an older length.
void ExpectAllLengths(const ParticleSystemParticles& ps, size_t n)
{
    EXPECT_EQ(ps.GetParticleCount(), n);
    for (size_t length : {ps.velocity.size(), ps.animatedVelocity.size(), ps.rotation.size(), ps.size.size(), ps.color.size(),
             ps.randomSeed.size(), ps.lifetime.size(), ps.startLifetime.size()})
        EXPECT_EQ(length, n);
    if (ps.usesAxisOfRotation)
    {
        EXPECT_EQ(ps.axisOfRotation.size(), n);
    }
    if (ps.usesAngularVelocity)
    {
        EXPECT_EQ(ps.angularVelocity.size(), n);
    }
    for (int a = 0; a < ps.numEmitAccumulators; ++a)
        EXPECT_EQ(ps.emitAccumulator[a].size(), n);
}

// Turns on the options that add per-particle arrays. Collision events are left out, as they are
// separate lists and not one value per particle.
void UseEverything(ParticleSystemParticles& ps)
{
    ps.SetUsesAxisOfRotation();
    ps.SetUsesAngularVelocity();
    ps.SetNumEmitAccumulators(2);
}

TEST(ParticleBuffer, NewBufferIsEmptyWithoutOptions)
{
    ParticleSystemParticles ps;
    EXPECT_EQ(ps.GetParticleCount(), 0u);
    EXPECT_FALSE(ps.usesAxisOfRotation);
    EXPECT_FALSE(ps.usesAngularVelocity);
    EXPECT_FALSE(ps.usesCollisionEvents);
    EXPECT_EQ(ps.numEmitAccumulators, 0);
    // Three vectors, seven four-byte values (angular velocity among them), the rotation axis and
    // two accumulators: 36 + 28 + 12 + 8 = 84 bytes.
    EXPECT_EQ(ParticleSystemParticles::kMaxBytesPerParticle, 3u * 12u + 7u * 4u + 12u + 2u * 4u);
}

TEST(ParticleBuffer, OptionalArraysStartFilledAndFollowResize)
{
    ParticleSystemParticles ps;
    MakeParticles(ps, 3);
    // The particles already exist here, so each setter has to size its array to 3 and fill it, not
    // just set a flag.
    ps.SetUsesAxisOfRotation();
    ps.SetUsesAngularVelocity();
    ps.SetNumEmitAccumulators(1);
    ExpectAllLengths(ps, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        // The default axis is the unit y vector and not zero, unlike the other optional values.
        EXPECT_EQ(ps.axisOfRotation[i], Vector3f(0, 1, 0));
        EXPECT_EQ(ps.angularVelocity[i], 0.0f);
        EXPECT_EQ(ps.emitAccumulator[0][i], 0.0f);
    }
    // Asking for one accumulator leaves the second without elements.
    EXPECT_TRUE(ps.emitAccumulator[1].empty());

    // A second call keeps the live values.
    ps.axisOfRotation[1] = Vector3f(1, 0, 0);
    // Were the array filled again on this call, the axis written just above would fall back to (0,
    // 1, 0).
    ps.SetUsesAxisOfRotation();
    EXPECT_EQ(ps.axisOfRotation[1], Vector3f(1, 0, 0));

    // Resize(0) keeps the flags; growing again sizes the optional arrays too.
    ps.Resize(0);
    EXPECT_TRUE(ps.usesAxisOfRotation);
    EXPECT_TRUE(ps.usesAngularVelocity);
    EXPECT_EQ(ps.numEmitAccumulators, 1);
    ExpectAllLengths(ps, 0);
    ps.Resize(5);
    ExpectAllLengths(ps, 5);
}

TEST(ParticleBuffer, AccumulatorsAddedLaterAreZeroedAndFewerStopBeingUsed)
{
    ParticleSystemParticles ps;
    ps.SetNumEmitAccumulators(1);
    MakeParticles(ps, 4);
    // Raising the count only fills the new accumulator. The first keeps the values 0 to 3 written
    // by MakeParticles.
    ps.SetNumEmitAccumulators(2);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ps.emitAccumulator[0][i], float(i));
        EXPECT_EQ(ps.emitAccumulator[1][i], 0.0f);
    }
    ps.SetNumEmitAccumulators(1);
    EXPECT_EQ(ps.numEmitAccumulators, 1);
    // Resize touches only the accumulators in use, so the second stays at its old 4 elements while
    // the first grows to 6.
    ps.Resize(6);
    EXPECT_EQ(ps.emitAccumulator[0].size(), 6u);
    EXPECT_EQ(ps.emitAccumulator[1].size(), 4u);

    // Counts outside the range are clamped: 7 becomes kMaxEmitAccumulators and -1 becomes 0.
    ps.SetNumEmitAccumulators(7);
    EXPECT_EQ(ps.numEmitAccumulators, ParticleSystemParticles::kMaxEmitAccumulators);
    ps.SetNumEmitAccumulators(-1);
    EXPECT_EQ(ps.numEmitAccumulators, 0);
}

TEST(ParticleBuffer, KillingMovesTheLastParticleIntoTheHole)
{
    struct Case
    {
        size_t killed;
        // The v expected in each slot afterwards, in slot order.
        std::vector<float> remaining;
    };
    // Killing the last one copies it onto itself and only shrinks the count.
    const Case cases[] = {{1, {0, 3, 2}}, {3, {0, 1, 2}}, {0, {3, 1, 2}}};
    for (const Case& c : cases)
    {
        ParticleSystemParticles ps;
        UseEverything(ps);
        MakeParticles(ps, 4);
        // The arguments are destination, then source. The copy must come before the shrink,
        // because the last slot is gone after Resize. Killing 1 of {0, 1, 2, 3} puts 3 into slot 1
        // and leaves {0, 3, 2}, so order is not kept.
        ps.CopyParticle(c.killed, ps.GetParticleCount() - 1);
        ps.Resize(ps.GetParticleCount() - 1);
        ExpectAllLengths(ps, 3);
        for (size_t i = 0; i < c.remaining.size(); ++i)
            ExpectParticle(ps, i, c.remaining[i]);
    }
}

TEST(ParticleBuffer, SwapExchangesEveryPresentArray)
{
    ParticleSystemParticles ps;
    UseEverything(ps);
    MakeParticles(ps, 3);
    ps.Swap(0, 2);
    ExpectParticle(ps, 0, 2);
    // The particle between the two swapped slots stays as it was.
    ExpectParticle(ps, 1, 1);
    ExpectParticle(ps, 2, 0);
}

TEST(ParticleBuffer, CopyFromPlacesParticlesAtIndex)
{
    ParticleSystemParticles source;
    UseEverything(source);
    MakeParticles(source, 2);

    struct Case
    {
        bool withAxis;
        bool withAccumulators;
    };
    // Only the axis and the accumulators have a switch. Angular velocity is expected to be copied
    // in both cases.
    for (Case c : {Case{true, true}, Case{false, false}})
    {
        ParticleSystemParticles target;
        UseEverything(target);
        target.Resize(4);
        for (size_t i = 0; i < 4; ++i)
            FillParticle(target, i, 50.0f);
        // Two source particles placed at index 1 cover slots 1 and 2, so slots 0 and 3 must still
        // hold the 50 written above.
        target.CopyFrom(source, 1, c.withAxis, c.withAccumulators);

        ExpectAllLengths(target, 4);
        EXPECT_EQ(target.position[0].x, 50.0f);
        EXPECT_EQ(target.position[3].x, 50.0f);
        for (size_t i = 0; i < 2; ++i)
        {
            float v = float(i);
            EXPECT_EQ(target.position[1 + i].x, v);
            EXPECT_EQ(target.angularVelocity[1 + i], v * 3);
            EXPECT_EQ(target.startLifetime[1 + i], v + 1.0f);
            EXPECT_EQ(target.axisOfRotation[1 + i].z, c.withAxis ? v : 50.0f);
            // Without the switch the target keeps its own value, which for accumulator 1 is 50 + 1
            // * 100 = 150.
            EXPECT_EQ(target.emitAccumulator[1][1 + i], c.withAccumulators ? v + 100 : 150.0f);
        }
    }
}

TEST(ParticleBuffer, CopyFromOptionalArraysTheSourceLacks)
{
    ParticleSystemParticles source;
    MakeParticles(source, 2);
    ParticleSystemParticles target;
    UseEverything(target);
    target.Resize(2);
    // Nonzero starting values show that the copy really overwrites: angular velocity is 27 before
    // it and must be 0 after.
    for (size_t i = 0; i < 2; ++i)
        FillParticle(target, i, 9.0f);
    // Both switches are on but the source has no such arrays, so the target slots get the defaults
    // instead of keeping stale values.
    target.CopyFrom(source, 0, true, true);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(target.position[i].x, float(i));
        EXPECT_EQ(target.angularVelocity[i], 0.0f);
        EXPECT_EQ(target.axisOfRotation[i], Vector3f(0, 1, 0));
        EXPECT_EQ(target.emitAccumulator[0][i], 0.0f);
    }
}

TEST(ParticleBuffer, CopyFromNeverWritesPastTheBuffer)
{
    ParticleSystemParticles source;
    MakeParticles(source, 5);
    ParticleSystemParticles target;
    target.Resize(3);
    for (size_t i = 0; i < 3; ++i)
        FillParticle(target, i, 40.0f);
    // Only slots 1 and 2 are left from index 1, so of the five source particles just 0 and 1 are
    // copied.
    target.CopyFrom(source, 1, false, false);
    EXPECT_EQ(target.position[0].x, 40.0f);
    EXPECT_EQ(target.position[1].x, 0.0f);
    EXPECT_EQ(target.position[2].x, 1.0f);
    // An index equal to the particle count leaves no room at all; the copy must not grow the
    // target.
    target.CopyFrom(source, 3, false, false);
    ExpectAllLengths(target, 3);
}

TEST(ParticleBuffer, BoundViewsLieInTheBlockInOrderAndSurviveShrinking)
{
    ParticleSystemParticles source;
    UseEverything(source);
    MakeParticles(source, 3);

    const size_t n = 3;
    // One byte more than the largest layout needs: 3 * 84 + 1 = 253. The last byte keeps its 0xCD
    // as long as nothing writes past the views.
    std::vector<unsigned char> block(n * ParticleSystemParticles::kMaxBytesPerParticle + 1, 0xCD);
    ParticleSystemParticles bound;
    // Options are set before binding because they decide which arrays get a place in the block and
    // so where the later ones start.
    UseEverything(bound);
    bound.BindToMemory(block.data(), n);
    ExpectAllLengths(bound, n);

    const unsigned char* base = block.data();
    // Turns a view's data pointer into its byte distance from the start of the block.
    auto offset = [base](const void* p) { return size_t(static_cast<const unsigned char*>(p) - base); };
    EXPECT_EQ(offset(bound.position.data()), 0u);
    EXPECT_EQ(offset(bound.velocity.data()), n * 12);
    EXPECT_EQ(offset(bound.animatedVelocity.data()), n * 24);
    EXPECT_EQ(offset(bound.rotation.data()), n * 36);
    // Angular velocity sits between rotation and size, so having it moves every later array by
    // four bytes per particle.
    EXPECT_EQ(offset(bound.angularVelocity.data()), n * 40);
    EXPECT_EQ(offset(bound.size.data()), n * 44);
    EXPECT_EQ(offset(bound.color.data()), n * 48);
    EXPECT_EQ(offset(bound.randomSeed.data()), n * 52);
    EXPECT_EQ(offset(bound.lifetime.data()), n * 56);
    EXPECT_EQ(offset(bound.startLifetime.data()), n * 60);
    EXPECT_EQ(offset(bound.axisOfRotation.data()), n * 64);
    EXPECT_EQ(offset(bound.emitAccumulator[0].data()), n * 76);
    // The last array starts at 3 * 80 = 240 and takes 12 bytes, which ends it at 252, right before
    // the guard byte.
    EXPECT_EQ(offset(bound.emitAccumulator[1].data()), n * 80);
    EXPECT_FALSE(bound.position.owns_data());

    bound.CopyFrom(source, 0, true, true);
    for (size_t i = 0; i < n; ++i)
        ExpectParticle(bound, i, float(i));
    EXPECT_EQ(block.back(), 0xCD);

    // Shrinking keeps the views in place.
    bound.Resize(2);
    ExpectAllLengths(bound, 2);
    EXPECT_EQ(bound.position.data(), reinterpret_cast<Vector3f*>(block.data()));
    // Offsets still follow the bound count of 3, not the new count of 2. Packing the arrays again
    // would put this one at 160 and lose the data's place.
    EXPECT_EQ(offset(bound.emitAccumulator[1].data()), n * 80);
    EXPECT_FALSE(bound.lifetime.owns_data());
    ExpectParticle(bound, 1, 1.0f);
}

TEST(ParticleBuffer, BoundWithoutOptionsPacksTheAlwaysPresentArrays)
{
    const size_t n = 4;
    std::vector<unsigned char> block(n * ParticleSystemParticles::kMaxBytesPerParticle);
    ParticleSystemParticles bound;
    bound.BindToMemory(block.data(), n);
    const unsigned char* base = block.data();
    // Without angular velocity, size follows rotation directly at 36 + 4 = 40 bytes per particle,
    // where the full layout has 44.
    EXPECT_EQ(size_t(reinterpret_cast<const unsigned char*>(bound.size.data()) - base), n * 40);
    EXPECT_EQ(size_t(reinterpret_cast<const unsigned char*>(bound.startLifetime.data()) - base), n * 56);
    EXPECT_TRUE(bound.axisOfRotation.empty());
}

TEST(ParticleBuffer, TurningCollisionEventsOffEmptiesBothLists)
{
    ParticleSystemParticles ps;
    ps.SetUsesCollisionEvents(true);
    ParticleCollisionEvent event;
    ps.collisionEvents.collisionEvents[0].push_back(event);
    ps.collisionEvents.collisionEvents[1].push_back(event);
    // Turning the option on while it is already on must keep the recorded events.
    ps.SetUsesCollisionEvents(true);
    EXPECT_EQ(ps.collisionEvents.collisionEvents[0].size(), 1u);
    ps.SetUsesCollisionEvents(false);
    EXPECT_FALSE(ps.usesCollisionEvents);
    EXPECT_TRUE(ps.collisionEvents.collisionEvents[0].empty());
    EXPECT_TRUE(ps.collisionEvents.collisionEvents[1].empty());
}

// The eight fields as a file holds them, without the read-time clamps.
struct StoredReadOnlyState
{
    // These defaults have to equal those of ParticleSystemReadOnlyState, since
    // WrittenBytesMatchTheStoredForm sets only two fields and compares all the bytes.
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    float speed = 1.0f;
    UInt32 randomSeed = 0;
    bool looping = true, prewarm = false, playOnAwake = true, moveWithTransform = true;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the byte order in the stream, so moving one changes the
        // format being tested.
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(randomSeed, "randomSeed");
        transfer.Transfer(looping, "looping");
        transfer.Transfer(prewarm, "prewarm");
        transfer.Transfer(playOnAwake, "playOnAwake");
        transfer.Transfer(moveWithTransform, "moveWithTransform");
    }
};

TEST(ParticleReadOnlyState, ReadClampsIntoTheValidRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float length, delay, speed;
        float expectedLength, expectedDelay, expectedSpeed;
    };
    // Length is held between 0.1 and 100000, while delay and speed are raised to at least 0. A
    // speed of 1e30 passes unchanged. Negative infinity gives the default speed 1 and not 0, so
    // the finite check wins over the clamp.
    const Case cases[] = {
        {0.05f, 0.0f, 1.0f, 0.1f, 0.0f, 1.0f},
        {200000.0f, 0.0f, 1.0f, 100000.0f, 0.0f, 1.0f},
        {5.0f, -1.0f, -2.0f, 5.0f, 0.0f, 0.0f},
        {-3.0f, 2.5f, 1e30f, 0.1f, 2.5f, 1e30f},
        // Non-finite values read as the defaults.
        {nan, nan, nan, 5.0f, 0.0f, 1.0f},
        {inf, inf, -inf, 5.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        StoredReadOnlyState stored;
        stored.lengthInSec = c.length;
        stored.startDelay = c.delay;
        stored.speed = c.speed;
        stored.randomSeed = 1234;
        // Looping and moveWithTransform are set against their defaults, so a flag that was not
        // read, or was read from the wrong byte, shows up.
        stored.looping = false;
        stored.moveWithTransform = false;
        dynamic_array<UInt8> bytes = WriteToBytes(stored);
        // Four four-byte values and four one-byte flags: 16 + 4 = 20, with no padding at the end.
        EXPECT_EQ(bytes.size(), 20u);

        ParticleSystemReadOnlyState read;
        // The returned count must equal the whole stream, so the reader neither stops early nor
        // runs over.
        EXPECT_EQ(ReadFromBytes(bytes, read), bytes.size());
        EXPECT_EQ(read.lengthInSec, c.expectedLength) << c.length;
        EXPECT_EQ(read.startDelay, c.expectedDelay) << c.delay;
        EXPECT_EQ(read.speed, c.expectedSpeed) << c.speed;
        EXPECT_EQ(read.randomSeed, 1234u);
        EXPECT_FALSE(read.looping);
        EXPECT_FALSE(read.prewarm);
        EXPECT_TRUE(read.playOnAwake);
        EXPECT_FALSE(read.moveWithTransform);
    }
}

TEST(ParticleReadOnlyState, WrittenBytesMatchTheStoredForm)
{
    ParticleSystemReadOnlyState state;
    state.lengthInSec = 2.5f;
    state.randomSeed = 99;
    StoredReadOnlyState stored;
    stored.lengthInSec = 2.5f;
    stored.randomSeed = 99;
    dynamic_array<UInt8> a = WriteToBytes(state), b = WriteToBytes(stored);
    // Stops the test on different sizes, since std::equal below reads as many bytes from b as a
    // holds.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
}

TEST(ParticleState, NewStateHoldsItsInitialValues)
{
    ParticleSystemState state;
    EXPECT_FALSE(state.playing);
    EXPECT_TRUE(state.stopped);
    EXPECT_TRUE(state.supportsProcedural);
    EXPECT_EQ(state.t, 0.0f);
    EXPECT_EQ(state.emitterScale, Vector3f(1, 1, 1));
    const Matrix4x4f identity;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(state.localToWorld[i], identity[i]);
        EXPECT_EQ(state.worldToLocal[i], identity[i]);
    }
}

TEST(ParticleState, AdvanceTimeWrapsOncePerCall)
{
    struct Case
    {
        bool looping;
        float t, dt;
        float expectedT;
        int expectedLoops;
    };
    // With a length of 1, 0.9 + 0.2 = 1.1 wraps to 0.1 and counts one loop. A looping clock that
    // stands exactly at the length does not wrap. Without looping, time stops at the length and no
    // loop is counted.
    const Case cases[] = {
        {true, 0.5f, 0.25f, 0.75f, 0},
        {true, 0.9f, 0.2f, 0.1f, 1},
        // Longer than two cycles: one wrap, t stays above the length.
        {true, 0.0f, 2.5f, 1.5f, 1},
        {true, 1.0f, 0.0f, 1.0f, 0},
        {false, 0.9f, 0.5f, 1.0f, 0},
        {false, 0.0f, 3.0f, 1.0f, 0},
    };
    ParticleSystemReadOnlyState ro;
    ro.lengthInSec = 1.0f;
    for (const Case& c : cases)
    {
        ro.looping = c.looping;
        ParticleSystemState state;
        state.t = c.t;
        PendingSubEmission pending;
        pending.timeToSimulate = 0.5f;
        state.pendingSubEmissions.push_back(pending);
        state.AdvanceTime(ro, c.dt);
        // Compared with a tolerance because 0.9 + 0.2 - 1 picks up rounding error.
        EXPECT_FLOAT_EQ(state.t, c.expectedT) << c.t << " + " << c.dt;
        EXPECT_EQ(state.numLoops, c.expectedLoops);
        // Pending sub-emissions gain the full dt, whether or not the clock wrapped or stopped at
        // the end.
        EXPECT_EQ(state.pendingSubEmissions[0].timeToSimulate, 0.5f + c.dt);
    }

    ro.looping = true;
    ParticleSystemState state;
    state.AdvanceTime(ro, 2.5f);
    // A step of zero still performs the wrap left over from the first call: t goes from 2.5 to
    // 1.5, then from 1.5 to 0.5, with two loops counted.
    state.AdvanceTime(ro, 0.0f);
    EXPECT_FLOAT_EQ(state.t, 0.5f);
    EXPECT_EQ(state.numLoops, 2);
}

TEST(ParticleState, FreePerUpdateDataReleasesTheRecords)
{
    ParticleSystemState state;
    for (dynamic_array<SubEmitterEmissionData>& records : state.subEmitterEmissionData)
        records.resize(3);
    state.pendingSubEmissions.resize(4);
    state.FreePerUpdateData();
    for (const dynamic_array<SubEmitterEmissionData>& records : state.subEmitterEmissionData)
    {
        EXPECT_EQ(records.size(), 0u);
        // A capacity of zero shows that the memory itself is given back; clearing the array would
        // only bring the size to 0.
        EXPECT_EQ(records.capacity(), 0u);
    }
    EXPECT_EQ(state.pendingSubEmissions.size(), 0u);
    EXPECT_EQ(state.pendingSubEmissions.capacity(), 0u);
}

struct TestModule : ParticleSystemModule
{
    int value = 0;
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The base part goes first, which puts the enabled flag at the front of the stream, ahead
        // of the module's own fields.
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(value, "value");
    }
};

TEST(ParticleModuleBase, EnabledIsFollowedByAlignment)
{
    TestModule module;
    module.enabled = true;
    // Four different bytes make both the position and the byte order of the value visible.
    module.value = 0x01020304;
    dynamic_array<UInt8> bytes = WriteToBytes(module);
    // One byte for enabled, three of padding and four for the integer. Without the alignment the
    // size would be 5 and the value would start at byte 1.
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    // The lowest byte comes first, so the integer is stored in little-endian order.
    EXPECT_EQ(bytes[4], 0x04);
    TestModule read;
    ReadFromBytes(bytes, read);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.value, 0x01020304);
}
} // namespace particlebuffertests
