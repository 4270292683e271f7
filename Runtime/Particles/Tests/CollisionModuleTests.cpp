// The collision module on particle buffers handed straight to it: planes from
// scene transforms, and world mode over the real physics layer's batched
// ray casts (every particle at quality 0; a moving ray window and the plane
// cache at quality 1 and 2).
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/Tests/ParticleFixture.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/RaycastInterface.h"

namespace collisionmoduletests
{
const float kDt = 0.05f;

struct Particle
{
    Vector3f position;
    Vector3f velocity;
    float lifetime = 2.0f;
};

// Particles with 2 s of start lifetime; each one's seed is its index.
void MakeParticles(ParticleSystemParticles& ps, const std::vector<Particle>& particles)
{
    ps.Resize(particles.size());
    for (size_t i = 0; i < particles.size(); ++i)
    {
        ps.position[i] = particles[i].position;
        ps.velocity[i] = particles[i].velocity;
        ps.animatedVelocity[i] = Vector3f();
        ps.rotation[i] = 0.0f;
        ps.size[i] = 1.0f;
        ps.color[i] = ColorRGBA32(255, 255, 255, 255);
        ps.randomSeed[i] = static_cast<UInt32>(i);
        ps.startLifetime[i] = 2.0f;
        ps.lifetime[i] = particles[i].lifetime;
    }
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

class CollisionModuleTest : public particletest::ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        m_ReadOnly.moveWithTransform = false;
        m_Module.enabled = true;
    }
    void TearDown() override
    {
        CollisionModule::FreePlanes(m_State);
        ParticleTest::TearDown();
    }

    Transform& MakePlane(const Vector3f& position, const Quaternionf& rotation = Quaternionf::identity())
    {
        return TransformOf(MakeGameObject("Plane", position, rotation));
    }
    // A box collider of the size centred at centre; with a rigid body it is a moving collider.
    BoxCollider& MakeWall(const Vector3f& centre, const Vector3f& size, bool moving = false)
    {
        GameObject& go = MakeGameObject(moving ? "Mover" : "Wall", centre);
        BoxCollider& box = AddComponent<BoxCollider>(go);
        box.SetSize(size);
        if (moving)
            AddComponent<Rigidbody>(go).SetUseGravity(false);
        return box;
    }

    // One frame's work for the module: planes prepared, one step, planes freed.
    void CollideOnce(float dt = kDt)
    {
        m_Module.CheckConsistency();
        m_Module.PreparePlanes(m_ReadOnly, m_State);
        m_Module.Update(m_ReadOnly, m_State, m_Particles, 0, dt);
        CollisionModule::FreePlanes(m_State);
    }

    void UseWorld(int quality)
    {
        m_Module.type = kCollisionWorld;
        m_Module.quality = quality;
    }

    // A sub-emitter target that bursts one particle at speed 1 per event; paused, so it never steps.
    ParticleSystem& MakeBurstTarget(const char* name)
    {
        ParticleSystem& target = MakeParticleSystem(name);
        target.Pause();
        target.GetReadOnlyState().moveWithTransform = false;
        target.GetShapeModule().enabled = false;
        target.GetInitialModule().startSpeed.SetScalar(1.0f);
        EmissionModule& emission = target.GetEmissionModule();
        emission.rate.SetScalar(0.0f);
        emission.m_BurstCount = 1;
        emission.time[0] = 0.0f;
        emission.cnt[0] = 1;
        return target;
    }

    ParticleSystemReadOnlyState m_ReadOnly;
    ParticleSystemState m_State;
    ParticleSystemParticles m_Particles;
    CollisionModule m_Module;
};

// --- planes

// A particle 0.1 below the ground plane, moving (1, -2, 0): contact at 0.01 above it.
TEST_F(CollisionModuleTest, BounceAndDampenShapeTheReflectionOffAPlane)
{
    struct Case
    {
        float bounce, dampen;
        Vector3f position, velocity;
    };
    const Case cases[] = {
        {1.0f, 0.0f, Vector3f(0.0f, 0.12f, 0.0f), Vector3f(1.0f, 2.0f, 0.0f)},         // a mirror
        {0.0f, 0.0f, Vector3f(0.0f, 0.01f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)},         // slides along
        {2.0f, 0.0f, Vector3f(0.0f, 0.23f, 0.0f), Vector3f(1.0f, 4.0f, 0.0f)},         // twice the normal speed
        {1.0f, 0.5f, Vector3f(-0.0275f, 0.065f, 0.0f), Vector3f(0.5f, 1.0f, 0.0f)},    // half the speed lost
    };
    m_Module.plane[0] = &MakePlane(Vector3f());
    for (const Case& c : cases)
    {
        m_Module.bounce = c.bounce;
        m_Module.dampen = c.dampen;
        MakeParticles(m_Particles, {{Vector3f(0.0f, -0.1f, 0.0f), Vector3f(1.0f, -2.0f, 0.0f)}});
        CollideOnce();
        ASSERT_EQ(1u, m_Particles.GetParticleCount());
        ExpectNear(c.position, m_Particles.position[0], 1e-5f, "position");
        ExpectNear(c.velocity, m_Particles.velocity[0], 1e-5f, "velocity");
        EXPECT_EQ(2.0f, m_Particles.lifetime[0]); // no energy lost
    }
}

TEST_F(CollisionModuleTest, APlaneTurnedOverPushesParticlesAboveItBelow)
{
    m_Module.plane[0] = &MakePlane(Vector3f(), EulerToQuaternion(Vector3f(3.1415927f, 0.0f, 0.0f)));
    MakeParticles(m_Particles, {{Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)}});
    CollideOnce();
    ExpectNear(Vector3f(0.0f, -1.02f, 0.0f), m_Particles.position[0], 1e-4f, "position");
    ExpectNear(Vector3f(0.0f, -1.0f, 0.0f), m_Particles.velocity[0], 1e-5f, "velocity");
}

TEST_F(CollisionModuleTest, PlanesComeFromTheReferencesThatResolveInOrder)
{
    Transform& high = MakePlane(Vector3f(0.0f, 5.0f, 0.0f));
    Transform& gone = MakePlane(Vector3f(0.0f, 10.0f, 0.0f));
    m_Module.plane[1] = &gone;
    m_Module.plane[3] = &high;
    DestroyObjectChecked(gone.GetGameObjectOrNull());
    m_Module.PreparePlanes(m_ReadOnly, m_State);
    ASSERT_EQ(1, m_State.numCollisionPlanes);
    const Vector4f plane = m_State.collisionPlanes[0];
    EXPECT_EQ(Vector4f(0.0f, 1.0f, 0.0f, -5.0f), plane);
    CollisionModule::FreePlanes(m_State);
    EXPECT_EQ(nullptr, m_State.collisionPlanes);
    EXPECT_EQ(0, m_State.numCollisionPlanes);

    // A local simulation sees the plane through worldToLocal.
    m_ReadOnly.moveWithTransform = true;
    m_State.worldToLocal.SetTranslate(Vector3f(0.0f, -2.0f, 0.0f));
    m_Module.PreparePlanes(m_ReadOnly, m_State);
    ASSERT_EQ(1, m_State.numCollisionPlanes);
    EXPECT_EQ(Vector4f(0.0f, 1.0f, 0.0f, -3.0f), m_State.collisionPlanes[0]);
}

TEST_F(CollisionModuleTest, WithoutAResolvingPlaneNothingCollides)
{
    Transform& gone = MakePlane(Vector3f());
    m_Module.plane[0] = &gone;
    DestroyObjectChecked(gone.GetGameObjectOrNull());
    MakeParticles(m_Particles, {{Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)}});
    CollideOnce();
    EXPECT_EQ(Vector3f(0.0f, -1.0f, 0.0f), m_Particles.position[0]);
    EXPECT_EQ(Vector3f(0.0f, -1.0f, 0.0f), m_Particles.velocity[0]);
}

// Energy loss 1 takes a whole start lifetime: a particle that has aged at all dies.
TEST_F(CollisionModuleTest, LosingTheWholeLifetimeKillsAgedParticles)
{
    m_Module.plane[0] = &MakePlane(Vector3f());
    m_Module.energyLossOnCollision = 1.0f;
    const Vector3f down(0.0f, -1.0f, 0.0f);
    MakeParticles(m_Particles, {{Vector3f(0.0f, -0.1f, 0.0f), down, 1.5f},
                                {Vector3f(0.0f, -0.1f, 0.0f), down, 2.0f},
                                {Vector3f(0.0f, 3.0f, 0.0f), down, 1.0f}});
    CollideOnce();
    ASSERT_EQ(2u, m_Particles.GetParticleCount());
    // The last particle took the dead one's slot and was not hit; the newborn kept a lifetime of 0.
    EXPECT_EQ(2u, m_Particles.randomSeed[0]);
    EXPECT_EQ(1.0f, m_Particles.lifetime[0]);
    EXPECT_EQ(1u, m_Particles.randomSeed[1]);
    EXPECT_EQ(0.0f, m_Particles.lifetime[1]);
}

TEST_F(CollisionModuleTest, ParticlesSlowerThanTheKillSpeedAfterAHitDie)
{
    struct Case
    {
        float minKillSpeed;
        Vector3f velocity; // bounce 0: the normal part is lost
        size_t survivors;
    };
    const Case cases[] = {
        {0.0f, Vector3f(0.0f, -2.0f, 0.0f), 1u},  // standing still, yet 0 never kills
        {0.5f, Vector3f(0.0f, -2.0f, 0.0f), 0u},
        {0.5f, Vector3f(1.0f, -2.0f, 0.0f), 1u},  // sliding at 1
        {1.5f, Vector3f(1.0f, -2.0f, 0.0f), 0u},
    };
    m_Module.plane[0] = &MakePlane(Vector3f());
    m_Module.bounce = 0.0f;
    for (const Case& c : cases)
    {
        m_Module.minKillSpeed = c.minKillSpeed;
        MakeParticles(m_Particles, {{Vector3f(0.0f, -0.1f, 0.0f), c.velocity}});
        CollideOnce();
        EXPECT_EQ(c.survivors, m_Particles.GetParticleCount()) << c.minKillSpeed;
    }
}

TEST_F(CollisionModuleTest, PlaneHitsRecordNoEvents)
{
    m_Module.plane[0] = &MakePlane(Vector3f());
    m_Module.collisionMessages = true;
    MakeParticles(m_Particles, {{Vector3f(0.0f, -0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)}});
    CollideOnce();
    EXPECT_TRUE(m_Particles.usesCollisionEvents);
    EXPECT_GT(m_Particles.velocity[0].y, 0.0f);
    EXPECT_TRUE(m_Particles.collisionEvents.GetCurrent().empty());
}

// --- world

// A wall whose near face is at x = 4.5; particles move 4 units along +x in the step, from x = 3.
TEST_F(CollisionModuleTest, QualityZeroCatchesAParticleThatCrossesAWallInOneStep)
{
    BoxCollider& wall = MakeWall(Vector3f(5.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    UseWorld(0);
    m_Module.collisionMessages = true;
    MakeParticles(m_Particles, {{Vector3f(7.0f, 0.0f, 0.0f), Vector3f(80.0f, 0.0f, 0.0f)},
                                {Vector3f(7.0f, 3.0f, 0.0f), Vector3f(80.0f, 0.0f, 0.0f)}});
    m_State.rayBudget = 0; // quality 0 has no budget
    CollideOnce();
    ExpectNear(Vector3f(2.0f, 0.0f, 0.0f), m_Particles.position[0], 1e-3f, "mirrored in front of the wall");
    ExpectNear(Vector3f(-80.0f, 0.0f, 0.0f), m_Particles.velocity[0], 1e-3f, "reflected");
    EXPECT_EQ(Vector3f(7.0f, 3.0f, 0.0f), m_Particles.position[1]); // above the wall

    const dynamic_array<ParticleCollisionEvent>& events = m_Particles.collisionEvents.GetCurrent();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(wall.GetInstanceID(), events[0].colliderInstanceID);
    EXPECT_EQ(wall.GetInstanceID(), events[0].bodyInstanceID);
    ExpectNear(Vector3f(4.5f, 0.0f, 0.0f), events[0].intersection, 1e-3f, "event point");
    ExpectNear(Vector3f(-1.0f, 0.0f, 0.0f), events[0].normal, 1e-5f, "event normal");
    ExpectNear(Vector3f(80.0f, 0.0f, 0.0f), events[0].velocity, 1e-5f, "velocity before the hit");
}

TEST_F(CollisionModuleTest, WorldHitsAreRecordedOnlyWithCollisionMessagesOn)
{
    MakeWall(Vector3f(5.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    UseWorld(0);
    // On, then off: switching off also drops what was recorded.
    for (bool messages : {true, false})
    {
        m_Module.collisionMessages = messages;
        MakeParticles(m_Particles, {{Vector3f(7.0f, 0.0f, 0.0f), Vector3f(80.0f, 0.0f, 0.0f)}});
        CollideOnce();
        EXPECT_LT(m_Particles.velocity[0].x, 0.0f) << messages; // the hit itself happens either way
        EXPECT_EQ(messages, m_Particles.usesCollisionEvents);
        EXPECT_EQ(messages ? 1u : 0u, m_Particles.collisionEvents.GetCurrent().size()) << messages;
    }
}

TEST_F(CollisionModuleTest, WorldHitsOfALocalSimulationComeBackInItsSpace)
{
    MakeWall(Vector3f(5.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    UseWorld(0);
    m_Module.collisionMessages = true;
    // The emitter is turned 90 degrees about z: local -y is world +x.
    m_ReadOnly.moveWithTransform = true;
    m_State.localToWorld.SetTR(Vector3f(), EulerToQuaternion(Vector3f(0.0f, 0.0f, 1.5707964f)));
    InvertMatrix3x4(m_State.localToWorld, m_State.worldToLocal);
    MakeParticles(m_Particles, {{Vector3f(0.0f, -7.0f, 0.0f), Vector3f(0.0f, -80.0f, 0.0f)}});
    CollideOnce();
    ExpectNear(Vector3f(0.0f, -2.0f, 0.0f), m_Particles.position[0], 1e-3f, "local position");
    ExpectNear(Vector3f(0.0f, 80.0f, 0.0f), m_Particles.velocity[0], 1e-3f, "local velocity");
    const dynamic_array<ParticleCollisionEvent>& events = m_Particles.collisionEvents.GetCurrent();
    ASSERT_EQ(1u, events.size());
    ExpectNear(Vector3f(4.5f, 0.0f, 0.0f), events[0].intersection, 1e-3f, "world point");
    ExpectNear(Vector3f(-1.0f, 0.0f, 0.0f), events[0].normal, 1e-5f, "world normal");
    ExpectNear(Vector3f(80.0f, 0.0f, 0.0f), events[0].velocity, 1e-3f, "world velocity");
}

// With the cache a ray reaches four voxels (2 units at 0.5) from where the particle was.
TEST_F(CollisionModuleTest, CachedQualitiesCastShortRaysAtStaticCollidersOnly)
{
    struct Case
    {
        int quality;
        bool moving;
        float fromX; // the particle moves to x = 7 in the step
        bool collides;
    };
    const Case cases[] = {
        {0, false, 1.0f, true},  // the whole movement
        {1, false, 3.0f, true},
        {1, false, 1.0f, false}, // the ray ends at x = 3
        {0, true, 3.0f, true},   // moving colliders count at quality 0 only
        {1, true, 3.0f, false},
        {2, true, 3.0f, false},
        {5, false, 3.0f, true},  // above 2 acts as 1
        {-1, false, 1.0f, true}, // below 0 acts as 0
    };
    for (const Case& c : cases)
    {
        MakeWall(Vector3f(5.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), c.moving);
        CollisionModule module;
        module.type = kCollisionWorld;
        module.quality = c.quality;
        const float speed = (7.0f - c.fromX) / kDt;
        MakeParticles(m_Particles, {{Vector3f(7.0f, 0.0f, 0.0f), Vector3f(speed, 0.0f, 0.0f)}});
        m_State.rayBudget = 10;
        m_State.nextRaycastIndex = 0;
        module.Update(m_ReadOnly, m_State, m_Particles, 0, kDt);
        EXPECT_EQ(c.collides, m_Particles.velocity[0].x < 0.0f) << c.quality << " " << c.moving << " " << c.fromX;
        DestroyObjects();
    }
}

// 1000 particles in cells of their own, each crossing a long wall in this step. Each frame's
// budget of 100 rays moves on by 100 particles; the particles cast before find their cell's
// plane in the cache, the others do not collide.
TEST_F(CollisionModuleTest, QualityOneMovesItsRayWindowOverTheParticles)
{
    MakeWall(Vector3f(5.0f, 0.0f, 1000.0f), Vector3f(1.0f, 1.0f, 2002.0f));
    UseWorld(1);
    const size_t kCount = 1000;
    std::vector<Particle> start(kCount);
    for (size_t i = 0; i < kCount; ++i)
        start[i] = {Vector3f(4.6f, 0.0f, 2.0f * i + 1.0f), Vector3f(12.0f, 0.0f, 0.0f)};
    for (int frame = 0; frame < 11; ++frame)
    {
        MakeParticles(m_Particles, start);
        m_State.rayBudget = 100;
        CollideOnce();
        // After ten frames the window wraps to the start; every cell is known by then.
        const size_t known = std::min<size_t>(kCount, 100u * (frame + 1));
        size_t mismatches = 0;
        for (size_t i = 0; i < kCount; ++i)
            mismatches += (m_Particles.velocity[i].x < 0.0f) != (i < known);
        EXPECT_EQ(0u, mismatches) << "frame " << frame;
        EXPECT_EQ(0, m_State.rayBudget);
        EXPECT_EQ(frame == 10 ? 100 : 100 * (frame + 1), m_State.nextRaycastIndex) << frame;
    }
}

// Quality 2's frames without rays (budget 0) use the cache alone.
TEST_F(CollisionModuleTest, WithoutBudgetOnlyCachedCellsCollide)
{
    MakeWall(Vector3f(5.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 20.0f));
    UseWorld(2);
    const std::vector<Particle> start = {{Vector3f(4.6f, 0.0f, 0.0f), Vector3f(12.0f, 0.0f, 0.0f)},
                                         {Vector3f(4.6f, 0.0f, 5.0f), Vector3f(12.0f, 0.0f, 0.0f)}};
    const int budgets[] = {1, 0, 0};
    for (int budget : budgets)
    {
        MakeParticles(m_Particles, start);
        m_State.rayBudget = budget;
        m_State.nextRaycastIndex = 0;
        CollideOnce();
        EXPECT_LT(m_Particles.velocity[0].x, 0.0f) << budget;
        EXPECT_GT(m_Particles.velocity[1].x, 0.0f) << budget; // its cell never cast a ray
    }
}

TEST_F(CollisionModuleTest, WithoutARaycastInterfaceWorldCollisionDoesNothing)
{
    MakeWall(Vector3f(5.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    UseWorld(0);
    IRaycast* raycast = GetRaycastInterface();
    SetRaycastInterface(nullptr);
    MakeParticles(m_Particles, {{Vector3f(7.0f, 0.0f, 0.0f), Vector3f(80.0f, 0.0f, 0.0f)}});
    CollideOnce();
    SetRaycastInterface(raycast);
    EXPECT_EQ(Vector3f(7.0f, 0.0f, 0.0f), m_Particles.position[0]);
    EXPECT_EQ(Vector3f(80.0f, 0.0f, 0.0f), m_Particles.velocity[0]);
}

TEST_F(CollisionModuleTest, StoredValuesAreClampedAfterReading)
{
    struct Case
    {
        const char* field;
        float CollisionModule::*member;
        float stored, read;
    };
    const Case cases[] = {
        {"voxelSize", &CollisionModule::voxelSize, 0.0f, 0.01f},
        {"voxelSize", &CollisionModule::voxelSize, 0.001f, 0.01f},
        {"voxelSize", &CollisionModule::voxelSize, -4.0f, 0.01f},
        {"voxelSize", &CollisionModule::voxelSize, NAN, 0.5f},
        {"voxelSize", &CollisionModule::voxelSize, 2.0f, 2.0f},
        {"dampen", &CollisionModule::dampen, 3.0f, 1.0f},
        {"dampen", &CollisionModule::dampen, -1.0f, 0.0f},
        {"bounce", &CollisionModule::bounce, 5.0f, 2.0f},
        {"bounce", &CollisionModule::bounce, -1.0f, 0.0f},
        {"bounce", &CollisionModule::bounce, INFINITY, 1.0f},
        {"energyLossOnCollision", &CollisionModule::energyLossOnCollision, 2.0f, 1.0f},
        {"particleRadius", &CollisionModule::particleRadius, 0.0f, 0.01f},
        {"minKillSpeed", &CollisionModule::minKillSpeed, -3.0f, -3.0f},
    };
    for (const Case& c : cases)
    {
        CollisionModule module;
        module.*c.member = c.stored;
        module.CheckConsistency();
        EXPECT_EQ(c.read, module.*c.member) << c.field << " " << c.stored;
    }
}

// A voxel size of 0 read back as 0.01 keeps the cache keys finite; far-away particles saturate.
TEST_F(CollisionModuleTest, ZeroVoxelSizeAndFarParticlesStillCollideSafely)
{
    MakeWall(Vector3f(5.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    UseWorld(1);
    m_Module.voxelSize = 0.0f;
    MakeParticles(m_Particles, {{Vector3f(4.52f, 0.0f, 0.0f), Vector3f(0.8f, 0.0f, 0.0f)},
                                {Vector3f(1e30f, -1e30f, 1e30f), Vector3f(1e29f, 0.0f, 0.0f)},
                                {Vector3f(-3e38f, 0.0f, 3e38f), Vector3f(0.0f, 0.0f, -1.0f)}});
    for (int frame = 0; frame < 2; ++frame)
    {
        m_State.rayBudget = frame == 0 ? 3 : 0;
        m_State.nextRaycastIndex = 0;
        CollideOnce();
    }
    EXPECT_EQ(0.01f, m_Module.voxelSize);
    EXPECT_EQ(3u, m_Particles.GetParticleCount());
}
// --- through the system's frame cycle

TEST_F(CollisionModuleTest, ASystemFiringAtTheGroundBouncesOffItsPlane)
{
    // Turned so that its forward (the emission direction) points down, 2 units above the ground.
    ParticleSystem& system = MakeParticleSystem("Bouncer", false, Vector3f(0.0f, 2.0f, 0.0f),
                                                EulerToQuaternion(Vector3f(1.5707964f, 0.0f, 0.0f)));
    particletest::SystemSettings settings;
    settings.moveWithTransform = false;
    settings.rate = 30.0f;
    CollisionModule& collision = system.GetCollisionModule();
    collision.enabled = true;
    collision.plane[0] = &MakePlane(Vector3f());
    Configure(system, settings);
    bool bounced = false;
    for (int frame = 0; frame < 60; ++frame)
    {
        ParticleTest::Step(1.0f / 60.0f);
        const ParticleSystemParticles& ps = system.GetParticles();
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            EXPECT_GE(ps.position[i].y, -1e-3f) << "frame " << frame;
            bounced |= ps.velocity[i].y > 0.0f;
        }
    }
    EXPECT_GT(system.GetParticleCount(), 0u);
    EXPECT_TRUE(bounced);
}

TEST_F(CollisionModuleTest, ASystemInWorldModeStopsAtAWallAndRecordsItsHits)
{
    BoxCollider& wall = MakeWall(Vector3f(0.0f, 0.0f, 3.0f), Vector3f(10.0f, 10.0f, 1.0f));
    ParticleSystem& system = MakeParticleSystem("Splash");
    particletest::SystemSettings settings;
    settings.rate = 30.0f;
    CollisionModule& collision = system.GetCollisionModule();
    collision.enabled = true;
    collision.type = kCollisionWorld;
    collision.quality = 0;
    collision.collisionMessages = true;
    Configure(system, settings);
    size_t events = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        ParticleTest::Step(1.0f / 60.0f);
        const ParticleSystemParticles& ps = system.GetParticles();
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
            EXPECT_LT(ps.position[i].z, 2.5f) << "frame " << frame;
        // The frame's records wait in the list the end of the frame swapped away.
        for (const ParticleCollisionEvent& event : ps.collisionEvents.GetPrevious())
        {
            EXPECT_EQ(wall.GetInstanceID(), event.colliderInstanceID);
            ++events;
        }
    }
    EXPECT_GT(events, 0u);
}

// The plane case of the bounce table (from (0, -0.1, 0) at (1, -2, 0) to (0, 0.12, 0) at (1, 2, 0)) on a
// system with a collision and a death sub-emitter, energy loss 1: the aged particle dies in the step.
TEST_F(CollisionModuleTest, SubEmittersStartFromTheBouncedParticleAndEnergyLossKillsWithDeathSubEmitters)
{
    ParticleSystem& parent = MakeParticleSystem("Parent");
    ParticleSystem& onCollision = MakeBurstTarget("OnCollision");
    ParticleSystem& onDeath = MakeBurstTarget("OnDeath");
    ParticleSystemReadOnlyState& ro = parent.GetReadOnlyState();
    ParticleSystemState& state = parent.GetState();
    ro.moveWithTransform = false;
    SubModule& sub = parent.GetSubModule();
    sub.enabled = true;
    sub.subEmitterCollision = &onCollision;
    sub.subEmitterDeath = &onDeath;
    ASSERT_EQ(2, parent.InitSubEmitters());
    CollisionModule& collision = parent.GetCollisionModule();
    collision.enabled = true;
    collision.plane[0] = &MakePlane(Vector3f());
    collision.energyLossOnCollision = 1.0f;

    ParticleSystemParticles& ps = parent.GetParticles();
    const Vector3f below(0.0f, -0.1f, 0.0f);
    const Vector3f falling(1.0f, -2.0f, 0.0f);
    MakeParticles(ps, {{below, falling, 1.5f}, {below, falling, 2.0f}});
    collision.CheckConsistency();
    collision.PreparePlanes(ro, state);
    collision.Update(ro, state, ps, 0, kDt);
    CollisionModule::FreePlanes(state);

    ASSERT_EQ(1u, ps.GetParticleCount()); // the newborn survives with a lifetime of 0
    EXPECT_EQ(0.0f, ps.lifetime[0]);
    const Vector3f bounced(0.0f, 0.12f, 0.0f);
    const Vector3f rising = NormalizeSafe(Vector3f(1.0f, 2.0f, 0.0f)); // speed 1 along the reflected velocity
    struct Case
    {
        const char* kind;
        ParticleSystem* target;
        size_t events;
    };
    for (const Case& c : {Case{"collision", &onCollision, 2u}, Case{"death", &onDeath, 1u}})
    {
        const ParticleSystemParticles& incoming = c.target->GetIncomingParticles();
        ASSERT_EQ(c.events, incoming.GetParticleCount()) << c.kind;
        for (size_t i = 0; i < incoming.GetParticleCount(); ++i)
        {
            ExpectNear(bounced, incoming.position[i], 1e-5f, c.kind);
            ExpectNear(rising, incoming.velocity[i], 1e-5f, c.kind);
        }
    }
}
} // namespace collisionmoduletests
