/*
 * Checks sub-emitters, the particle systems that emit when a parent's particle is born, collides
 * or dies, together with collision messages and simulation-space conversion. A parent's SubModule
 * holds references to its targets, and InitSubEmitters resolves them into per-kind emission data
 * that has to exist before an event can trigger. Outside jobs an event emits at once into the
 * target's incoming particles; during a threaded update it becomes a pending record that
 * ProcessPendingSubEmissions turns into particles later. The message tests read a journal shared
 * by all collision probes, which the fixture clears before each test.
 */
#include <gtest/gtest.h>
#include <cfloat>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Particles/ParticleSystemUtils.h"
#include "Runtime/Particles/Tests/ParticleFixture.h"

// Records every "OnParticleCollision" its game object receives.
class ParticleCollisionProbe : public Component
{
    DECLARE_OBJECT_CLASS(ParticleCollisionProbe, Component, 173)
public:
    // Holds names as copied strings, so an entry can still be read after the objects it speaks of
    // are destroyed.
    struct Received
    {
        std::string receiver;
        std::string other;
    };

    ParticleCollisionProbe(MemLabelId label, int mode) : Component(label, mode) {}
    static void InitializeClass() { RegisterMessageHandler(kClassID, kOnParticleCollision, &OnMessage, 0); }
    // Static because handlers are registered per class; the component that was addressed comes in
    // as the receiver. The other object is allowed to be null and is then logged as "(null)"
    // instead of being dereferenced.
    static void OnMessage(Object& receiver, int, MessageData& data)
    {
        const GameObject* other = data.GetPointer<GameObject>();
        Journal().push_back({static_cast<Component&>(receiver).GetGameObject()->GetName(),
                             other != nullptr ? other->GetName() : "(null)"});
    }
    // One list for all probes, in order of delivery, so a test can check the sequence across
    // objects. It is created on first use and lives until the process ends.
    static std::vector<Received>& Journal()
    {
        static std::vector<Received> journal;
        return journal;
    }
};
IMPLEMENT_OBJECT_CLASS_INLINE(ParticleCollisionProbe)

namespace
{
scenetest::SceneTestClass<ParticleCollisionProbe> s_ProbeClass;

class ParticleSubEmitterTest : public particletest::ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        // The journal is static, so messages from an earlier test would otherwise be counted in
        // this one.
        ParticleCollisionProbe::Journal().clear();
    }

    ParticleSystem& MakePlain(const char* name, float lifetime = 10.0f)
    {
        ParticleSystem& system = MakeParticleSystem(name);
        system.GetShapeModule().enabled = false;
        system.GetInitialModule().startLifetime.SetScalar(lifetime);
        system.GetInitialModule().startSpeed.SetScalar(1.0f);
        // A rate of 0 means that particles come from explicit emissions or bursts alone, which
        // keeps the expected counts exact.
        system.GetEmissionModule().rate.SetScalar(0.0f);
        return system;
    }

    // A target that emits `burst` particles at time 0 and nothing else; paused, out of the update list.
    ParticleSystem& MakeBurstTarget(const char* name, int burst)
    {
        ParticleSystem& target = MakePlain(name);
        target.Pause();
        target.GetEmissionModule().m_BurstCount = 1;
        target.GetEmissionModule().time[0] = 0.0f;
        // Burst counts are stored in 16 bits, so the argument must lie between 0 and 65535.
        target.GetEmissionModule().cnt[0] = static_cast<UInt16>(burst);
        return target;
    }

    // Emits everything as a burst with no continuous particles, so the new particles have age 0
    // and no offset along their path.
    static void Emit(ParticleSystem& system, unsigned int count)
    {
        system.EmitParticles(system.GetParticles(), 0.0f, 0.02f, 0, count, 0.0f);
    }
};

TEST_F(ParticleSubEmitterTest, SubModuleListsResolvingReferencesInFieldOrder)
{
    ParticleSystem& parent = MakePlain("Parent");
    ParticleSystem& birth = MakePlain("Birth");
    ParticleSystem& death = MakePlain("Death");
    SubModule& sub = parent.GetSubModule();
    // The first birth reference is left empty on purpose, to show that gaps are closed up and do
    // not leave a null entry in the list.
    sub.subEmitterBirth1 = &birth;
    sub.subEmitterDeath = &death;

    ParticleSystem* systems[SubModule::kMaxSubEmitters] = {};
    EXPECT_EQ(sub.GetSubEmitterCount(kSubEmitterBirth), 1);
    ASSERT_EQ(sub.GetBirthSubEmitters(systems), 1);
    EXPECT_EQ(systems[0], &birth); // the second reference alone comes first
    EXPECT_EQ(sub.GetSubEmitterCount(kSubEmitterCollision), 0);
    EXPECT_EQ(sub.GetSubEmitterCount(kSubEmitterDeath), 1);
    // Kinds outside 0 to 2 count as having no sub-emitters instead of reading past the references.
    for (int kind : {3, -1})
        EXPECT_EQ(sub.GetSubEmitterCount(kind), 0) << kind;

    ParticleSystem* all[SubModule::kMaxSubEmitters];
    // Filled with a non-null pointer first, so the nulls found after the two results must have
    // been written by the call.
    std::fill(all, all + SubModule::kMaxSubEmitters, &parent);
    ASSERT_EQ(sub.GetSubEmitterPtrs(all), 2);
    EXPECT_EQ(all[0], &birth);
    EXPECT_EQ(all[1], &death);
    for (int i = 2; i < SubModule::kMaxSubEmitters; ++i)
        EXPECT_EQ(all[i], nullptr) << i;

    // The reference in the module is not reset by hand. It stops resolving once the object is
    // destroyed, and the count follows. The name death must not be used after this.
    DestroyObjectChecked(death.GetGameObjectOrNull());
    EXPECT_EQ(sub.GetSubEmitterCount(kSubEmitterDeath), 0);
}

TEST_F(ParticleSubEmitterTest, InitSubEmittersSilencesTargetsAndCopiesTheirTiming)
{
    ParticleSystem& parent = MakePlain("Parent");
    ParticleSystem& looping = MakeBurstTarget("Looping", 4);
    ParticleSystem& once = MakeBurstTarget("Once", 4);
    once.GetReadOnlyState().looping = false;
    once.GetReadOnlyState().lengthInSec = 2.0f;
    once.GetReadOnlyState().startDelay = 0.5f;
    SubModule& sub = parent.GetSubModule();
    sub.subEmitterBirth = &looping;
    sub.subEmitterBirth1 = &once;
    // The same system serves as birth and death target and is counted once for each use, which
    // gives the 3 below: two births and one death.
    sub.subEmitterDeath = &once;
    sub.subEmitterCollision = &parent; // itself: left out

    // With the module disabled the references are ignored and the targets are left untouched, so
    // they could still play by themselves.
    EXPECT_EQ(parent.InitSubEmitters(), 0); // the module is off
    EXPECT_FALSE(once.GetState().isSubEmitter);

    sub.enabled = true;
    EXPECT_EQ(parent.InitSubEmitters(), 3);
    const ParticleSystemState& state = parent.GetState();
    ASSERT_EQ(state.subEmitterEmissionData[kSubEmitterBirth].size(), 2u);
    EXPECT_EQ(state.subEmitterEmissionData[kSubEmitterCollision].size(), 0u);
    ASSERT_EQ(state.subEmitterEmissionData[kSubEmitterDeath].size(), 1u);
    const SubEmitterEmissionData& first = state.subEmitterEmissionData[kSubEmitterBirth][0];
    const SubEmitterEmissionData& second = state.subEmitterEmissionData[kSubEmitterBirth][1];
    EXPECT_EQ(first.emitter, &looping);
    // A looping target has no end, expressed as the largest float, so a comparison with its length
    // never cuts it off. The non-looping target keeps its real 2 s.
    EXPECT_EQ(first.lengthInSec, FLT_MAX);
    EXPECT_EQ(second.lengthInSec, 2.0f);
    EXPECT_EQ(second.startDelay, 0.5f);
    EXPECT_EQ(second.emission.cnt[0], 4);
    for (ParticleSystem* target : {&looping, &once})
    {
        // Targets must not emit on their own; they get particles through their parent's events.
        EXPECT_TRUE(target->GetState().stopEmitting);
        EXPECT_TRUE(target->GetState().isSubEmitter);
        EXPECT_TRUE(target->GetState().invalidateProcedural);
    }
    // The parent names itself as collision target. Treating it like the others would have silenced
    // its own emission.
    EXPECT_FALSE(parent.GetState().stopEmitting);
}

// Outside jobs the burst goes straight into the target's incoming particles, once per dying particle.
TEST_F(ParticleSubEmitterTest, DeathBurstAtZeroFiresOncePerDyingParticle)
{
    ParticleSystem& parent = MakePlain("Parent");
    // The parent simulates in its local space and the target in world space, so a death position
    // has to pass through the parent's localToWorld on its way.
    parent.GetReadOnlyState().moveWithTransform = true;
    parent.GetState().localToWorld.SetTranslate(Vector3f(3.0f, 0.0f, 0.0f));
    ParticleSystem& target = MakeBurstTarget("Death", 3);
    target.GetReadOnlyState().moveWithTransform = false;
    parent.GetSubModule().enabled = true;
    parent.GetSubModule().subEmitterDeath = &target;
    ASSERT_EQ(parent.InitSubEmitters(), 1);

    Emit(parent, 4);
    // 0.01 s left against a step of 0.02 s takes all four below zero in one Integrate call.
    for (size_t i = 0; i < 4; ++i)
        parent.GetParticles().lifetime[i] = 0.01f;
    parent.Integrate(parent.GetParticles(), 0, 0.02f);
    EXPECT_EQ(parent.GetParticleCount(), 0u);
    const ParticleSystemParticles& incoming = target.GetIncomingParticles();
    // 4 deaths with a burst of 3 each. They wait in the incoming particles while the target's live
    // buffer stays empty.
    ASSERT_EQ(incoming.GetParticleCount(), 12u);
    EXPECT_EQ(target.GetParticleCount(), 0u);
    // Where the parent's particles died, in world space.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(incoming.position[i].x, 3.0f, 1e-5f) << i;
    // The empty target was started, stopping: it never emits by itself.
    EXPECT_TRUE(target.GetState().playing);
    EXPECT_TRUE(target.GetState().stopEmitting);
    EXPECT_NE(target.GetUpdateListIndex(), -1);
}

TEST_F(ParticleSubEmitterTest, QueuedEventsBeyondThePendingCapacityAreDropped)
{
    ParticleSystem& parent = MakePlain("Parent");
    ParticleSystem& target = MakeBurstTarget("Death", 3);
    parent.GetSubModule().enabled = true;
    parent.GetSubModule().subEmitterDeath = &target;
    ASSERT_EQ(parent.InitSubEmitters(), 1);
    ParticleSystemState& state = parent.GetState();
    // Set by hand to stand in for a running job, which makes the death events queue instead of
    // emitting.
    state.threadedUpdate = true;
    // The reserved capacity is the hard limit: a job appends up to it and never grows the array.
    state.pendingSubEmissions.reserve(2);

    Emit(parent, 4);
    for (size_t i = 0; i < 4; ++i)
        parent.GetParticles().lifetime[i] = 0.01f;
    parent.Integrate(parent.GetParticles(), 0, 0.02f);
    // Four particles die, but the queue has room for two records. The other two events are lost
    // without an error.
    ASSERT_EQ(state.pendingSubEmissions.size(), 2u);
    EXPECT_EQ(state.pendingSubEmissions[0].kind, kSubEmitterDeath);
    EXPECT_EQ(state.pendingSubEmissions[0].count, 3);
    EXPECT_EQ(target.GetIncomingParticles().GetParticleCount(), 0u); // nothing touched during the job

    // The flag is lowered first, because processing belongs to the phase after the jobs, when
    // targets may be written to.
    state.threadedUpdate = false;
    parent.ProcessPendingSubEmissions();
    EXPECT_TRUE(state.pendingSubEmissions.empty());
    // Two surviving records of 3 particles each.
    EXPECT_EQ(target.GetParticleCount(), 6u); // into the live buffer
}

TEST_F(ParticleSubEmitterTest, PendingRecordsWithABadKindIndexOrTargetAreSkipped)
{
    ParticleSystem& parent = MakePlain("Parent");
    ParticleSystem& target = MakeBurstTarget("Death", 3);
    parent.GetSubModule().enabled = true;
    parent.GetSubModule().subEmitterDeath = &target;
    ASSERT_EQ(parent.InitSubEmitters(), 1);
    ParticleSystemState& state = parent.GetState();
    struct Case
    {
        int kind;
        int index;
    };
    // Five of the six cases must be skipped: kinds outside the range, indices outside the
    // one-entry death list, and a birth record although no birth target exists. The valid one
    // comes last, so it also shows that a bad record does not end the loop.
    for (const Case& c : {Case{3, 0}, Case{-1, 0}, Case{kSubEmitterDeath, 1}, Case{kSubEmitterDeath, -1},
                          Case{kSubEmitterBirth, 0}, Case{kSubEmitterDeath, 0}})
    {
        PendingSubEmission record;
        record.kind = c.kind;
        record.index = c.index;
        // Differs from the target's burst of 3, so the result shows that the count is taken from
        // the record.
        record.count = 2;
        state.pendingSubEmissions.push_back(record);
    }
    parent.ProcessPendingSubEmissions();
    EXPECT_EQ(target.GetParticleCount(), 2u); // only the last record
}

// One target per kind, each bursting a different count: a queued event reaches the target of its kind.
TEST_F(ParticleSubEmitterTest, EachKindQueuesForItsOwnTargets)
{
    ParticleSystem& parent = MakePlain("Parent");
    ParticleSystem& birth = MakeBurstTarget("Birth", 1);
    ParticleSystem& collision = MakeBurstTarget("Collision", 2);
    ParticleSystem& death = MakeBurstTarget("Death", 3);
    SubModule& sub = parent.GetSubModule();
    sub.enabled = true;
    sub.subEmitterBirth = &birth;
    // Uses the second collision reference, which still ends up at index 0 because the resolved
    // list has no gaps.
    sub.subEmitterCollision1 = &collision;
    sub.subEmitterDeath = &death;
    ASSERT_EQ(parent.InitSubEmitters(), 3);
    Emit(parent, 1);
    ParticleSystemState& state = parent.GetState();
    state.threadedUpdate = true;
    // More room than the three events need, so none is dropped for lack of capacity.
    state.pendingSubEmissions.reserve(8);
    for (int kind : {kSubEmitterBirth, kSubEmitterCollision, kSubEmitterDeath})
    {
        // The arguments collision and death trigger with; fresh accumulators.
        ParticleEmissionState accumulator;
        // The return value is the number of particles triggered. The bursts were chosen as 1, 2
        // and 3 to match kinds 0, 1 and 2, which is why kind + 1 is expected.
        EXPECT_EQ(TriggerSubEmitter(accumulator, state.subEmitterEmissionData[kind][0], parent.GetReadOnlyState(),
                                    state, parent.GetParticles(), kind, 0, 0, 0.0f, 0.0001f, 1.0f),
                  kind + 1)
            << kind;
    }
    ASSERT_EQ(state.pendingSubEmissions.size(), 3u);
    state.threadedUpdate = false;
    parent.ProcessPendingSubEmissions();
    EXPECT_EQ(birth.GetParticleCount(), 1u);
    EXPECT_EQ(collision.GetParticleCount(), 2u);
    EXPECT_EQ(death.GetParticleCount(), 3u);
}

TEST_F(ParticleSubEmitterTest, ParticleBornPastItsLifetimeDiesAtOnceAndFiresItsDeathSubEmitters)
{
    ParticleSystem& parent = MakePlain("Parent", 0.05f);
    ParticleSystem& target = MakeBurstTarget("Death", 3);
    parent.GetSubModule().enabled = true;
    parent.GetSubModule().subEmitterDeath = &target;
    ASSERT_EQ(parent.InitSubEmitters(), 1);
    // Two continuous particles over a 1 s step: born at offsets 0 and 0.5 s.
    parent.GetState().emissionState.spacing = 0.5f;
    // Offsets are (fraction + i) * spacing * step, so with fraction 0 they are 0 and 0.5 s. The
    // second exceeds the lifetime of 0.05 s and that particle dies within the emission itself.
    parent.GetState().emissionState.fraction = 0.0f;
    parent.EmitParticles(parent.GetParticles(), 0.0f, 1.0f, 2, 2, 0.0f);
    EXPECT_EQ(parent.GetParticleCount(), 1u);
    // One death with a burst of 3; the particle born at offset 0 survives and triggers nothing.
    EXPECT_EQ(target.GetIncomingParticles().GetParticleCount(), 3u);
}

TEST_F(ParticleSubEmitterTest, DisabledModuleTriggersNothingEvenWithReferencesSet)
{
    ParticleSystem& parent = MakePlain("Parent");
    ParticleSystem& target = MakeBurstTarget("Target", 3);
    SubModule& sub = parent.GetSubModule();
    sub.subEmitterBirth = &target;
    sub.subEmitterCollision = &target;
    sub.subEmitterDeath = &target;
    EXPECT_EQ(parent.InitSubEmitters(), 0);
    Emit(parent, 2);
    for (size_t i = 0; i < 2; ++i)
        parent.GetParticles().lifetime[i] = 0.01f;
    // A full step kills both particles, so the death path does run. The untouched target is
    // therefore due to the disabled module and not to a lack of events.
    parent.SimulateStep(parent.GetParticles(), 0, 0.02f);
    EXPECT_EQ(parent.GetParticleCount(), 0u);
    EXPECT_EQ(target.GetIncomingParticles().GetParticleCount(), 0u);
    EXPECT_FALSE(target.GetState().playing);
}

// Parent particles of ages 0.3, 0.8 and 1.8 s against a sub-system delayed by 0.5 s that runs 1 s.
TEST_F(ParticleSubEmitterTest, BirthSubEmitterRunsFromItsDelayForItsDuration)
{
    struct Case
    {
        bool looping;
        // Expected result per parent particle, in the order of the ages below.
        bool emits[3];
    };
    const float ages[] = {0.3f, 0.8f, 1.8f};
    for (const Case& c : {Case{false, {false, true, false}}, Case{true, {false, true, true}}})
    {
        ParticleSystem& parent = MakePlain("Parent");
        ParticleSystem& target = MakePlain("Birth");
        target.GetReadOnlyState().looping = c.looping;
        target.GetReadOnlyState().lengthInSec = 1.0f;
        target.GetReadOnlyState().startDelay = 0.5f;
        target.GetEmissionModule().rate.SetScalar(100.0f);
        parent.GetSubModule().enabled = true;
        parent.GetSubModule().subEmitterBirth = &target;
        ASSERT_EQ(parent.InitSubEmitters(), 1);
        ParticleSystemParticles& ps = parent.GetParticles();
        // Gives each parent particle one accumulator for the single birth target. It has to be set
        // up before emitAccumulator[0] is written.
        ps.SetNumEmitAccumulators(1);
        for (size_t k = 0; k < 3; ++k)
        {
            Emit(parent, 1);
            // The trigger looks at particles after the step has aged them, so the lifetime is
            // lowered by the age at the start of the step plus the step of 0.1 s. In the
            // sub-system's time the steps then start at -0.2, 0.3 and 1.3 s: before the start,
            // inside the run, and past the 1 s end, where only a looping target goes on.
            ps.lifetime[k] = ps.startLifetime[k] - ages[k] - 0.1f;
            ps.emitAccumulator[0][k] = 0.0f;
            // Incoming particles add up over the three parent particles, so each one is judged by
            // the difference it makes.
            const size_t before = target.GetIncomingParticles().GetParticleCount();
            // The range from k to k + 1 limits the trigger to the particle just added.
            parent.GetSubModule().TriggerBirthSubEmitters(parent.GetReadOnlyState(), parent.GetState(), ps, k, k + 1,
                                                          0.1f);
            const size_t emitted = target.GetIncomingParticles().GetParticleCount() - before;
            EXPECT_EQ(emitted > 0, c.emits[k]) << c.looping << " " << k;
            // 10 particles over the 0.1 s step; the remainder stays with the particle.
            if (c.emits[k])
            {
                // Rounding may leave 9 particles and almost a whole one in the accumulator, so the
                // sum is checked and not the number emitted.
                EXPECT_NEAR(float(emitted) + ps.emitAccumulator[0][k], 10.0f, 1e-3f) << c.looping << " " << k;
            }
        }
    }
}

TEST_F(ParticleSubEmitterTest, SubEmissionAimsAlongTheVelocityAndLandsInTheTargetsSpace)
{
    ParticleSystem& target = MakeBurstTarget("Target", 1);
    target.GetReadOnlyState().moveWithTransform = true;
    // A pure translation: it moves positions but leaves directions as they are, so the velocity
    // checks below need no conversion.
    target.GetState().worldToLocal.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f)); // the target sits at z 5
    PendingSubEmission record;
    record.position = Vector3f(1.0f, 2.0f, 3.0f);
    record.velocity = Vector3f(4.0f, 0.0f, 0.0f);
    record.count = 1;
    // With false as the last argument the particles go into the live buffer, which is the one read
    // below.
    ParticleSystem::EmitForSubEmitter(target, record, false);
    const ParticleSystemParticles& ps = target.GetParticles();
    ASSERT_EQ(ps.GetParticleCount(), 1u);
    EXPECT_NEAR(ps.position[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(ps.position[0].y, 2.0f, 1e-5f);
    // World z 3 lies 2 units behind a target at z 5, hence -2 in the target's own space.
    EXPECT_NEAR(ps.position[0].z, -2.0f, 1e-5f);
    // Start speed 1 along the look direction.
    EXPECT_NEAR(ps.velocity[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(ps.velocity[0].y, 0.0f, 1e-5f);
    EXPECT_NEAR(ps.velocity[0].z, 0.0f, 1e-5f);
    EXPECT_TRUE(target.GetState().playing);

    // No velocity: the identity rotation, along +z.
    record.velocity = Vector3f(0.0f, 0.0f, 0.0f);
    // A zero vector has no direction to look along, so this case must not end in a division by its
    // length.
    ParticleSystem::EmitForSubEmitter(target, record, false);
    ASSERT_EQ(ps.GetParticleCount(), 2u);
    EXPECT_NEAR(ps.velocity[1].z, 1.0f, 1e-5f);
}

TEST_F(ParticleSubEmitterTest, EmptyTargetPlaysAsStoppingAndLeavesTheListWhenItsParticlesDie)
{
    ParticleSystem& target = MakeBurstTarget("Target", 2);
    // Short enough for the five frames below to outlast the particles.
    target.GetInitialModule().startLifetime.SetScalar(0.1f);
    PendingSubEmission record;
    record.count = 2;
    ParticleSystem::EmitForSubEmitter(target, record, true);
    EXPECT_TRUE(target.GetState().playing);
    EXPECT_TRUE(target.GetState().stopEmitting);
    // The target had been paused and was out of the update list. Emitting into it lists it again,
    // or its particles would never age.
    ASSERT_NE(target.GetUpdateListIndex(), -1);
    RunFrames(5);
    EXPECT_EQ(target.GetParticleCount(), 0u);
    EXPECT_FALSE(target.IsPlaying());
    // With emission stopped and no particles left, nothing keeps the target listed.
    EXPECT_EQ(target.GetUpdateListIndex(), -1);
}

// A particle born 0.02 s into its step is already past a 0.015 s delay: it emits in its first step.
TEST_F(ParticleSubEmitterTest, BirthOffsetPastTheDelayEmitsInTheFirstStep)
{
    ParticleSystem& parent = MakePlain("Parent");
    ParticleSystem& target = MakePlain("Birth");
    target.GetReadOnlyState().startDelay = 0.015f;
    target.GetEmissionModule().rate.SetScalar(1000.0f);
    parent.GetSubModule().enabled = true;
    parent.GetSubModule().subEmitterBirth = &target;
    ASSERT_EQ(parent.InitSubEmitters(), 1);
    ParticleSystemParticles& ps = parent.GetParticles();
    ps.SetNumEmitAccumulators(1);
    // Three continuous particles over a 0.03 s step: ages 0, 0.01 and 0.02 s.
    parent.GetState().emissionState.spacing = 1.0f / 3.0f;
    parent.GetState().emissionState.fraction = 0.0f;
    const float step = 0.03f;
    // The birth offsets are (0 + i) / 3 * 0.03, so the three particles start out 0, 0.01 and 0.02
    // s old.
    parent.EmitParticles(ps, 0.0f, step, 3, 3, 0.0f);
    ASSERT_EQ(ps.GetParticleCount(), 3u);
    EXPECT_EQ(target.GetIncomingParticles().GetParticleCount(), 0u); // no one emits at birth

    // Whether a particle emits depends on its age at the start of the step. The two younger ones
    // cross the 0.015 s delay during this step, but they began before it and have to wait for the
    // next one.
    parent.SimulateStep(ps, 0, step);
    // Only the oldest starts, over [0.005, 0.035) of its sub-system's time: 30 particles at 1000/s.
    const size_t emitted = target.GetIncomingParticles().GetParticleCount();
    EXPECT_NEAR(float(emitted) + ps.emitAccumulator[0][2], 30.0f, 1e-3f);
    // The sum above may split into 29 particles and a remainder close to 1, so 29 is accepted as
    // well.
    EXPECT_GE(emitted, 29u);
    // The accumulators of the waiting particles stay untouched, so they carry no partial particle
    // into their first emission.
    EXPECT_EQ(ps.emitAccumulator[0][0], 0.0f);
    EXPECT_EQ(ps.emitAccumulator[0][1], 0.0f);
}

// The threaded hand-off through whole frames: the jobs queue, the frame's finish emits.
class ParticleThreadedSubEmitterTest : public ParticleSubEmitterTest
{
protected:
    // Plain pointers into the scene. The test that asked for the scene destroys the systems
    // itself.
    struct Scene
    {
        ParticleSystem* parent;
        ParticleSystem* birth;
        ParticleSystem* death;
    };

    // A parent emitting 300/s particles of 0.05 s, with a looping birth target (200/s) and a death target
    // (a burst of 2); the targets' own particles live 10 s.
    Scene MakeScene()
    {
        particletest::SystemSettings settings;
        settings.rate = 300.0f;
        settings.startLifetime = 0.05f;
        settings.startSpeed = 2.0f;
        ParticleSystem& parent = MakeParticleSystem("Parent");
        Configure(parent, settings);

        // The same settings object is changed and applied again, so values not set here carry
        // over: birth keeps the parent's start speed of 2, and death later keeps seed 77 and the
        // 10 s lifetime. Reordering these lines changes the scene.
        settings.startLifetime = 10.0f;
        settings.randomSeed = 77;
        settings.rate = 200.0f;
        ParticleSystem& birth = MakeParticleSystem("Birth");
        Configure(birth, settings);
        settings.rate = 0.0f;
        ParticleSystem& death = MakeParticleSystem("Death");
        Configure(death, settings);
        death.GetEmissionModule().m_BurstCount = 1;
        death.GetEmissionModule().time[0] = 0.0f;
        death.GetEmissionModule().cnt[0] = 2;

        SubModule& sub = parent.GetSubModule();
        sub.enabled = true;
        sub.subEmitterBirth = &birth;
        sub.subEmitterDeath = &death;
        return {&parent, &birth, &death};
    }

    // Flattens the live particles to x, y, z in buffer order, so comparing two results also
    // compares the order in which particles were added.
    static std::vector<float> Positions(const ParticleSystem& system)
    {
        const ParticleSystemParticles& ps = system.GetParticles();
        std::vector<float> out;
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
            out.insert(out.end(), {ps.position[i].x, ps.position[i].y, ps.position[i].z});
        return out;
    }
};

TEST_F(ParticleThreadedSubEmitterTest, JobWorkersDoNotChangeTheSubEmittedParticles)
{
    std::vector<float> birth[2];
    std::vector<float> death[2];
    const SInt32 workers[] = {0, 3};
    for (int run = 0; run < 2; ++run)
    {
        // Lives for one pass of the loop, and the systems are destroyed before it goes out of
        // scope.
        particletest::ScopedJobScheduler scheduler(workers[run]);
        const Scene scene = MakeScene();
        Step(1.0f / 60.0f, 20);
        birth[run] = Positions(*scene.birth);
        death[run] = Positions(*scene.death);
        // Nothing may be left waiting in the incoming particles after a finished frame.
        EXPECT_TRUE(scene.death->GetIncomingParticles().GetParticleCount() == 0) << workers[run];
        // Removes the systems of this run, so the second run starts from the same empty scene as
        // the first.
        for (ParticleSystem* system : {scene.parent, scene.birth, scene.death})
            DestroyObjectChecked(system->GetGameObjectOrNull());
    }
    // Guards the comparisons below, since two empty results would be equal too.
    EXPECT_GT(birth[0].size(), 0u);
    EXPECT_GT(death[0].size(), 0u);
    EXPECT_EQ(death[0].size() % 6, 0u); // two particles of three floats per dying parent particle
    // The floats are compared exactly: seeds and settings match in both runs, so the number of
    // workers must not show in a single bit or in the order.
    EXPECT_EQ(birth[0], birth[1]);
    EXPECT_EQ(death[0], death[1]);
}

// Destroyed between the frame's start and its end, while the parent's records are queued.
TEST_F(ParticleThreadedSubEmitterTest, DestroyingATargetOrTheParentMidFrameIsSafe)
{
    // Destroying only the component and destroying the whole game object reach the system in
    // different ways, so each is tried for the target and for the parent.
    enum Victim
    {
        kTargetObject,
        kTargetComponent,
        kParentObject,
        kParentComponent
    };
    for (SInt32 workers : {0, 3})
        for (Victim victim : {kTargetObject, kTargetComponent, kParentObject, kParentComponent})
        {
            SCOPED_TRACE(testing::Message() << "workers " << workers << " victim " << victim);
            particletest::ScopedJobScheduler scheduler(workers);
            const Scene scene = MakeScene();
            // 10 frames are about 0.17 s, well over the parent's particle lifetime of 0.05 s, so
            // deaths are already happening and the target has particles.
            Step(1.0f / 60.0f, 10);
            const size_t before = scene.death->GetParticleCount();
            ASSERT_GT(before, 0u);
            const bool parentGoes = victim == kParentObject || victim == kParentComponent;
            ParticleSystem& gone = parentGoes ? *scene.parent : *scene.death;
            // Fetched while the system still exists. After the destruction below, gone may be used
            // for its address and nothing else.
            GameObject* goneObject = gone.GetGameObjectOrNull();
            const bool wholeObject = victim == kTargetObject || victim == kParentObject;

            // The frame is split by hand so that the destruction falls after the jobs were started
            // and before their results are collected.
            BeginFrame(1.0f / 60.0f);
            DestroyObjectChecked(wholeObject ? static_cast<Object*>(goneObject) : &gone);
            EndFrame();
            Step(1.0f / 60.0f, 5);

            if (parentGoes)
            {
                // Its queued deaths of that frame still landed; nothing came after.
                EXPECT_GT(scene.death->GetParticleCount(), before);
                // The target's particles live 10 s, far longer than this test, so the count could
                // change only through new emissions. A steady count shows that none arrive.
                const size_t after = scene.death->GetParticleCount();
                Step(1.0f / 60.0f, 2);
                EXPECT_EQ(scene.death->GetParticleCount(), after);
            }
            else
            {
                // The parent's reference no longer resolves, while the parent itself and its birth
                // target carry on as before.
                EXPECT_EQ(scene.parent->GetSubModule().GetSubEmitterCount(kSubEmitterDeath), 0);
                EXPECT_TRUE(IsListed(*scene.parent));
                EXPECT_GT(scene.parent->GetParticleCount(), 0u);
                EXPECT_GT(scene.birth->GetParticleCount(), 0u);
            }
            for (ParticleSystem* system : {scene.parent, scene.birth, scene.death})
            {
                // Compares addresses without touching the destroyed system. If just its component
                // went, the game object that held it is still there and has to be removed; if the
                // whole object went, nothing remains to destroy.
                if (system != &gone)
                    DestroyObjectChecked(system->GetGameObjectOrNull());
                else if (!wholeObject)
                    DestroyObjectChecked(goneObject);
            }
        }
}

TEST(ParticleSimulationSpace, ModuleVectorsConvertOnlyWhenTheSpacesDiffer)
{
    Matrix4x4f localToWorld;
    localToWorld.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    // Written out as the negated translation. The functions are given localToWorld alone, so they
    // have to find the inverse themselves.
    Matrix4x4f worldToLocal;
    worldToLocal.SetTranslate(Vector3f(-1.0f, -2.0f, -3.0f));
    const Matrix4x4f identity;
    struct Case
    {
        bool simulationInWorld;
        bool moduleInWorld;
        bool converts;
        const Matrix4x4f* forward;
        const Matrix4x4f* back;
    };
    // The forward matrix leads from the module's space to the simulation's: a local module in a
    // world simulation needs localToWorld, and the reverse case needs its inverse. Where both
    // spaces agree, the result is false and the matrices are still set to identity, so callers can
    // use them either way.
    const Case cases[] = {{true, true, false, &identity, &identity},
                          {false, false, false, &identity, &identity},
                          {true, false, true, &localToWorld, &worldToLocal},
                          {false, true, true, &worldToLocal, &localToWorld}};
    for (const Case& c : cases)
    {
        Matrix4x4f single, forward, back;
        EXPECT_EQ(GetSimulationSpaceTransform(single, c.simulationInWorld, c.moduleInWorld, localToWorld), c.converts);
        EXPECT_EQ(GetSimulationSpaceTransforms(forward, back, c.simulationInWorld, c.moduleInWorld, localToWorld),
                  c.converts);
        EXPECT_TRUE(CompareApproximately(single, *c.forward, 1e-6f)) << c.simulationInWorld << c.moduleInWorld;
        EXPECT_TRUE(CompareApproximately(forward, *c.forward, 1e-6f)) << c.simulationInWorld << c.moduleInWorld;
        EXPECT_TRUE(CompareApproximately(back, *c.back, 1e-6f)) << c.simulationInWorld << c.moduleInWorld;
    }
}

class ParticleCollisionMessagesTest : public ParticleSubEmitterTest
{
protected:
    // Stores the body's instance ID and no pointer, so an event can outlive its body. The same ID
    // serves as body and as collider.
    static ParticleCollisionEvent HitOn(const Object& body)
    {
        ParticleCollisionEvent event;
        event.bodyInstanceID = body.GetInstanceID();
        event.colliderInstanceID = body.GetInstanceID();
        return event;
    }
};

TEST_F(ParticleCollisionMessagesTest, TenHitsOnOneBodySendOnePairOfMessages)
{
    ParticleSystem& system = MakePlain("Sparks");
    AddComponent<ParticleCollisionProbe>(*system.GetGameObjectOrNull());
    GameObject& wall = MakeGameObject("Wall");
    ParticleCollisionProbe& body = AddComponent<ParticleCollisionProbe>(wall);
    ParticleCollisionEvents& events = system.GetParticles().collisionEvents;
    for (int i = 0; i < 10; ++i)
        events.Add(HitOn(body));
    // Hits are added to the current list and SendMessages reads the previous one, so without the
    // swap nothing would be sent.
    events.Swap();
    events.Add(HitOn(body)); // next frame's: not sent now
    events.SendMessages(system);

    const std::vector<ParticleCollisionProbe::Received>& journal = ParticleCollisionProbe::Journal();
    // Ten hits on the same body collapse into one message to each side. The system's own object is
    // told first, then the body.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].receiver, "Sparks");
    EXPECT_EQ(journal[0].other, "Wall");
    EXPECT_EQ(journal[1].receiver, "Wall");
    EXPECT_EQ(journal[1].other, "Sparks");
}

TEST_F(ParticleCollisionMessagesTest, SortedHitsSendOnePairPerBodyAndUnresolvedBodiesNothing)
{
    ParticleSystem& system = MakePlain("Sparks");
    AddComponent<ParticleCollisionProbe>(*system.GetGameObjectOrNull());
    ParticleCollisionProbe& a = AddComponent<ParticleCollisionProbe>(MakeGameObject("A"));
    ParticleCollisionProbe& b = AddComponent<ParticleCollisionProbe>(MakeGameObject("B"));
    ParticleCollisionProbe& gone = AddComponent<ParticleCollisionProbe>(MakeGameObject("Gone"));
    // Must be made before the destruction in the next line, because it reads the instance ID from
    // the living object.
    const ParticleCollisionEvent goneHit = HitOn(gone);
    DestroyObjectChecked(gone.GetGameObjectOrNull());

    ParticleCollisionEvents& events = system.GetParticles().collisionEvents;
    ParticleCollisionEvent nobody;
    nobody.bodyInstanceID = 987654321;
    // Hits on the same body are deliberately apart, and two of the IDs resolve to no object.
    for (const ParticleCollisionEvent& event : {HitOn(b), HitOn(a), goneHit, HitOn(b), nobody, HitOn(a), goneHit})
        events.Add(event);
    // Sorting by body ID puts equal bodies next to each other. It works on the current list, so it
    // has to come before the swap.
    events.Sort();
    for (size_t i = 1; i < events.GetCurrent().size(); ++i)
        EXPECT_LE(events.GetCurrent()[i - 1].bodyInstanceID, events.GetCurrent()[i].bodyInstanceID);
    events.Swap();
    events.SendMessages(system);
    // Two resolvable bodies with two messages each. The destroyed body and the unknown ID send
    // nothing and do not stop the others.
    EXPECT_EQ(ParticleCollisionProbe::Journal().size(), 4u);

    // Sent once: the next swap empties that list.
    ParticleCollisionProbe::Journal().clear();
    events.Swap();
    events.SendMessages(system);
    EXPECT_TRUE(ParticleCollisionProbe::Journal().empty());
}

TEST_F(ParticleCollisionMessagesTest, ClearEmptiesBothLists)
{
    ParticleSystem& system = MakePlain("Sparks");
    ParticleCollisionEvents& events = system.GetParticles().collisionEvents;
    events.Add(ParticleCollisionEvent());
    // The swap between the two additions leaves one event in each list, so clearing a single list
    // would not pass.
    events.Swap();
    events.Add(ParticleCollisionEvent());
    events.Clear();
    EXPECT_TRUE(events.GetCurrent().empty());
    EXPECT_TRUE(events.GetPrevious().empty());
}
} // namespace
