// The legacy emitter base through a test-only concrete kind: the list, the
// emit switch, emission over time and one-shot re-emission, the 16250 cap, the
// animator's colours and forces, the collider's bounce and messages, and the
// level-load re-seed.
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Misc/CallbackArray.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Particles/ParticleEmitter.h"
#include "Runtime/Particles/Tests/ParticleFixture.h"
#include "Runtime/Scene/RaycastInterface.h"

namespace particleemittertests
{
constexpr int kTestEmitterClassID = 15; // free in this build: the test kind only

// Places every new particle at the emitter with the start velocity and the maximum energy.
class TestParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(TestParticleEmitter, ParticleEmitter, kTestEmitterClassID)
public:
    TestParticleEmitter(MemLabelId label, int mode) : ParticleEmitter(label, mode) {}

    void SetupParticles(LegacyParticleArray& particles, const Vector3f& velocity, const Matrix4x4f& emissionMatrix,
                        int firstIndex) override
    {
        for (size_t i = size_t(firstIndex); i < particles.size(); ++i)
        {
            LegacyParticle& p = particles[i];
            p.position = m_EmitterPosition;
            p.velocity = velocity;
            p.size = 1.0f;
            p.energy = p.startEnergy = m_MaxEnergy;
        }
        lastVelocity = velocity;
        lastMatrix = emissionMatrix;
        lastFirst = firstIndex;
        ++fills;
        ++s_Shots;
    }

    // Every shot of every test emitter: still readable once the emitter is destroyed.
    static inline int s_Shots = 0;

    Vector3f lastVelocity;
    Matrix4x4f lastMatrix;
    int lastFirst = -1;
    int fills = 0;
};
IMPLEMENT_OBJECT_CLASS_INLINE(TestParticleEmitter)
inline scenetest::SceneTestClass<ParticleEmitter> s_EmitterBase;
inline scenetest::SceneTestClass<TestParticleEmitter> s_TestEmitter;

// Every ray hits a floor at y = 0 (normal up) when it crosses it.
class FloorRaycast : public IRaycast
{
public:
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, IRaycastHit& out) override
    {
        ++casts;
        lastMask = layerMask;
        const Vector3f o = ray.GetOrigin(), d = ray.GetDirection();
        if (d.y >= 0.0f || o.y < 0.0f)
            return false;
        const float t = -o.y / d.y;
        if (t > maxDistance)
            return false;
        out.point = o + d * t;
        out.normal = Vector3f(0, 1, 0);
        out.colliderInstanceID = colliderID;
        out.bodyInstanceID = colliderID;
        return true;
    }
    int casts = 0;
    int lastMask = 0;
    SInt32 colliderID = 0;
};

// "receiver <- argument" of each "OnParticleCollision" heard.
std::vector<std::string>& Received()
{
    static std::vector<std::string> received;
    return received;
}

constexpr int kCollisionProbeClassID = 16; // free in this build: the test probe only

class CollisionProbe : public Component
{
    DECLARE_OBJECT_CLASS(CollisionProbe, Component, kCollisionProbeClassID)
public:
    CollisionProbe(MemLabelId label, int mode) : Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnParticleCollision, &Heard, kGameObjectClassID);
    }
    static void Heard(Object& receiver, int, MessageData& data)
    {
        const GameObject* other = data.GetPointer<GameObject>();
        Received().push_back(std::string(static_cast<Component&>(receiver).GetGameObject()->GetName()) + " <- " +
                             (other != nullptr ? other->GetName() : "null"));
    }
};
IMPLEMENT_OBJECT_CLASS_INLINE(CollisionProbe)
inline scenetest::SceneTestClass<CollisionProbe> s_CollisionProbe;

class ParticleEmitterTest : public particletest::ParticleTest
{
protected:
    // Tests may put a ray caster of their own in; the kit's comes back afterwards.
    void SetUp() override
    {
        ParticleTest::SetUp();
        m_SavedRaycast = GetRaycastInterface();
    }
    void TearDown() override
    {
        SetRaycastInterface(m_SavedRaycast);
        ParticleTest::TearDown();
    }

    TestParticleEmitter& MakeEmitter(const char* name = "Emitter", const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& go = MakeGameObject(name, position);
        TestParticleEmitter& emitter = AddComponent<TestParticleEmitter>(go);
        emitter.m_UseWorldSpace = true;
        emitter.m_MinEnergy = emitter.m_MaxEnergy = 1.0f;
        return emitter;
    }

    IRaycast* m_SavedRaycast = nullptr;
};

TEST_F(ParticleEmitterTest, TheListHoldsEmittersOfActiveGameObjects)
{
    const size_t before = ParticleEmitter::GetListedEmitterCount();
    TestParticleEmitter& emitter = MakeEmitter();
    EXPECT_TRUE(emitter.IsInEmitterList());
    EXPECT_EQ(ParticleEmitter::GetListedEmitterCount(), before + 1);
    emitter.GetGameObject()->SetActive(false);
    EXPECT_FALSE(emitter.IsInEmitterList());
    // The emit switch refreshes the membership: still inactive, still out.
    emitter.SetEmit(false);
    emitter.SetEmit(true);
    EXPECT_FALSE(emitter.IsInEmitterList());
}

TEST_F(ParticleEmitterTest, TurningEmissionOnResetsBothPositions)
{
    TestParticleEmitter& emitter = MakeEmitter("Mover", Vector3f(1, 2, 3));
    emitter.m_EmitterPosition = Vector3f(9, 9, 9);
    emitter.m_PreviousEmitterPosition = Vector3f(8, 8, 8);
    emitter.SetEmit(true); // the same value: nothing
    EXPECT_EQ(emitter.m_EmitterPosition, Vector3f(9, 9, 9));
    emitter.SetEmit(false);
    emitter.SetEmit(true);
    EXPECT_EQ(emitter.m_EmitterPosition, Vector3f(1, 2, 3));
    EXPECT_EQ(emitter.m_PreviousEmitterPosition, Vector3f(1, 2, 3));
    emitter.m_UseWorldSpace = false;
    emitter.SetEmit(false);
    emitter.SetEmit(true);
    EXPECT_EQ(emitter.m_EmitterPosition, Vector3f(0, 0, 0));
}

TEST_F(ParticleEmitterTest, EmissionOverTimeCarriesTheFraction)
{
    TestParticleEmitter& emitter = MakeEmitter();
    emitter.m_MinEmission = emitter.m_MaxEmission = 10.0f;
    emitter.EmitOverTime(0.25f); // 2.5: two now, half carried
    EXPECT_EQ(emitter.GetParticles().size(), 2u);
    EXPECT_FLOAT_EQ(emitter.m_EmissionAccumulator, 0.5f);
    emitter.EmitOverTime(0.25f);
    EXPECT_EQ(emitter.GetParticles().size(), 5u);
    EXPECT_EQ(emitter.lastFirst, 2);
    EXPECT_FLOAT_EQ(emitter.m_EmissionAccumulator, 0.0f);
    // Capacity max emission x max energy = 10: the rest waits.
    emitter.EmitOverTime(1.0f);
    EXPECT_EQ(emitter.GetParticles().size(), 10u);
}

TEST_F(ParticleEmitterTest, OneShotEmitsOncePerEmptyCycle)
{
    TestParticleEmitter& emitter = MakeEmitter();
    emitter.m_OneShot = true;
    emitter.m_MinEmission = emitter.m_MaxEmission = 6.0f;
    ParticleAnimatorSettings animator;
    emitter.SetAnimator(&animator);

    emitter.UpdateFrame(0.1f);
    EXPECT_EQ(emitter.GetParticles().size(), 6u);
    EXPECT_EQ(emitter.fills, 1);
    emitter.UpdateFrame(0.5f); // alive: no second shot
    EXPECT_EQ(emitter.fills, 1);
    emitter.UpdateFrame(0.6f); // all die this frame
    EXPECT_TRUE(emitter.GetParticles().empty());
    emitter.UpdateFrame(0.1f); // the next frame emits again
    EXPECT_EQ(emitter.GetParticles().size(), 6u);
    EXPECT_EQ(emitter.fills, 2);
}

TEST_F(ParticleEmitterTest, PendingAutoDestructionStopsTheOneShotAndDestroysTheObject)
{
    TestParticleEmitter& emitter = MakeEmitter("Once");
    const SInt32 goID = emitter.GetGameObject()->GetInstanceID();
    emitter.m_OneShot = true;
    emitter.m_MinEmission = emitter.m_MaxEmission = 3.0f;
    ParticleAnimatorSettings animator;
    animator.autodestruct = true;
    emitter.SetAnimator(&animator);

    emitter.UpdateFrame(0.1f);
    EXPECT_TRUE(animator.autodestructArmed);
    emitter.UpdateFrame(1.0f); // they die
    ASSERT_NE(Object::IDToPointer(goID), nullptr);
    const int shots = TestParticleEmitter::s_Shots;
    emitter.UpdateFrame(0.1f); // armed and empty: the object goes
    EXPECT_EQ(Object::IDToPointer(goID), nullptr);
    EXPECT_EQ(TestParticleEmitter::s_Shots, shots); // without a new shot
}

TEST_F(ParticleEmitterTest, OneEmitterHoldsAtMost16250Particles)
{
    TestParticleEmitter& emitter = MakeEmitter();
    emitter.Emit(16000, 1.0f);
    emitter.Emit(1000, 1.0f);
    EXPECT_EQ(emitter.GetParticles().size(), size_t(ParticleEmitter::kMaxParticles));
    EXPECT_EQ(emitter.lastFirst, 16000);
    const int fills = emitter.fills;
    emitter.Emit(5, 1.0f); // full: nothing
    EXPECT_EQ(emitter.fills, fills);

    TestParticleEmitter& other = MakeEmitter("Other");
    other.m_MinEmission = other.m_MaxEmission = 1e30f;
    other.m_MaxEnergy = 1e30f;
    other.EmitOverTime(1.0f);
    EXPECT_EQ(other.GetParticles().size(), size_t(ParticleEmitter::kMaxParticles));
}

TEST_F(ParticleEmitterTest, StartVelocityInWorldAndLocalSpace)
{
    const Quaternionf quarterTurn = EulerToQuaternion(Vector3f(0, float(M_PI / 2), 0));
    GameObject& go = MakeGameObject("Turned", Vector3f(0, 0, 0), quarterTurn);
    TestParticleEmitter& emitter = AddComponent<TestParticleEmitter>(go);
    emitter.m_LocalVelocity = Vector3f(0, 0, 1);
    emitter.m_WorldVelocity = Vector3f(0, 1, 0);
    emitter.m_EmitterVelocityScale = 0.5f;

    emitter.m_UseWorldSpace = true;
    emitter.Emit(1, 1.0f); // the pending reset: no emitter motion yet
    EXPECT_NEAR(emitter.lastVelocity.x, 1.0f, 1e-5f);
    EXPECT_NEAR(emitter.lastVelocity.y, 1.0f, 1e-5f);
    EXPECT_NEAR(emitter.lastVelocity.z, 0.0f, 1e-5f);

    TransformOf(go).SetPosition(Vector3f(0, 0, 2));
    emitter.m_PreviousEmitterPosition = Vector3f(0, 0, 0);
    emitter.Emit(1, 10.0f); // moved 2 in 0.1 s, half given to the particles
    EXPECT_NEAR(emitter.lastVelocity.z, 10.0f, 1e-4f);

    emitter.m_UseWorldSpace = false;
    emitter.Emit(1, 1.0f);
    EXPECT_NEAR(emitter.lastVelocity.x, 0.0f, 1e-5f);
    EXPECT_NEAR(emitter.lastVelocity.y, 1.0f, 1e-5f);
    EXPECT_NEAR(emitter.lastVelocity.z, 1.0f, 1e-5f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(emitter.lastMatrix.m_Data[i], Matrix4x4f().m_Data[i]) << i;
}

TEST_F(ParticleEmitterTest, AnimatorColoursRunFromC0AtBirthToC4AtDeath)
{
    TestParticleEmitter& emitter = MakeEmitter();
    ParticleAnimatorSettings animator;
    for (int i = 0; i < 5; ++i)
    {
        animator.colorAnimation[i] =
            ColorRGBA32(UInt8(i * 60), UInt8(240 - i * 60), UInt8(i * 50), UInt8(255 - i * 60));
    }
    // c0..c4: r 0 60 120 180 240, g 240 180 120 60 0, b 0 50 100 150 200, a 255 195 135 75 15.
    // k = 4 e (start energy 1); the blend of c(4 - int k) towards c(3 - int k) by w = frac(k) 255 rounded,
    // a falling channel rounding down (2.75: r 120 - 44.8 -> 75).
    const struct
    {
        float energy; // after the frame's 0.0625 s
        UInt8 r, g, b, a;
    } cases[] = {
        {0.8125f, 45, 195, 37, 210}, // k 3.25, w 64, c1 -> c0
        {0.6875f, 75, 164, 62, 179}, // k 2.75, w 191, c2 -> c1
        {0.4375f, 135, 104, 112, 119}, // k 1.75, w 191, c3 -> c2
        {0.0625f, 225, 15, 187, 30}, // k 0.25, w 64, c4 -> c3
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.energy);
        emitter.GetParticles().assign(1, LegacyParticle{});
        emitter.GetParticles()[0].energy = c.energy + 0.0625f;
        emitter.GetParticles()[0].startEnergy = 1.0f;
        UpdateParticleAnimator(emitter, animator, 0.0625f);
        ASSERT_EQ(emitter.GetParticles().size(), 1u);
        const ColorRGBA32 got = emitter.GetParticles()[0].color;
        EXPECT_EQ(got.r, c.r);
        EXPECT_EQ(got.g, c.g);
        EXPECT_EQ(got.b, c.b);
        EXPECT_EQ(got.a, c.a);
    }
    // At birth nearly c0 (w 255 of 256), at death c4.
    emitter.GetParticles().assign(1, LegacyParticle{});
    emitter.GetParticles()[0].energy = emitter.GetParticles()[0].startEnergy = 1.0f;
    UpdateParticleAnimator(emitter, animator, 1e-6f);
    EXPECT_NEAR(emitter.GetParticles()[0].color.g, 240, 1);
    emitter.GetParticles()[0].energy = 1e-5f;
    UpdateParticleAnimator(emitter, animator, 1e-6f);
    EXPECT_EQ(emitter.GetParticles()[0].color.r, 240);
    EXPECT_EQ(emitter.GetParticles()[0].color.g, 0);
}

TEST_F(ParticleEmitterTest, AnimatorForcesDampingGrowthAndDeaths)
{
    TestParticleEmitter& emitter = MakeEmitter();
    ParticleAnimatorSettings animator;
    animator.doesAnimateColor = false;
    animator.force = Vector3f(0, -10, 0);
    animator.damping = 0.25f;
    animator.sizeGrow = 1.0f;
    LegacyParticleArray& particles = emitter.GetParticles();
    particles.assign(3, LegacyParticle{});
    particles[0].energy = 0.2f; // dies; the last record takes its place
    particles[1].energy = 2.0f;
    particles[1].velocity = Vector3f(4, 0, 0);
    particles[1].size = 1.0f;
    particles[2].energy = 3.0f;
    particles[2].angularVelocity = 2.0f;

    ParticleEmitter::ReseedLegacyRandom();
    UpdateParticleAnimator(emitter, animator, 0.5f);
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_FLOAT_EQ(particles[0].energy, 2.5f); // the former last
    EXPECT_FLOAT_EQ(particles[0].rotation, 1.0f);
    // v = 0.25^0.5 (4, 0, 0) + (0, -10, 0) 0.5; p += v 0.5; size x 2^0.5.
    EXPECT_NEAR(particles[1].velocity.x, 2.0f, 1e-5f);
    EXPECT_NEAR(particles[1].velocity.y, -5.0f, 1e-5f);
    EXPECT_NEAR(particles[1].position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(particles[1].position.y, -2.5f, 1e-5f);
    EXPECT_NEAR(particles[1].size, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(emitter.GetFrameRecord().bounds.m_Min.y, -2.5f, 1e-5f);
}

TEST_F(ParticleEmitterTest, RandomForceDrawsThreeValuesPerParticle)
{
    TestParticleEmitter& emitter = MakeEmitter();
    ParticleAnimatorSettings animator;
    animator.doesAnimateColor = false;
    animator.randomForce = Vector3f(2, 4, 6);
    emitter.GetParticles().assign(1, LegacyParticle{});
    emitter.GetParticles()[0].energy = 5.0f;
    ParticleEmitter::ReseedLegacyRandom();
    UpdateParticleAnimator(emitter, animator, 1.0f);

    RandomGenerator reference(5);
    const float ux = reference.GetFloat(), uy = reference.GetFloat(), uz = reference.GetFloat();
    const Vector3f v = emitter.GetParticles()[0].velocity;
    EXPECT_FLOAT_EQ(v.x, 2.0f * (1.0f - 2.0f * ux));
    EXPECT_FLOAT_EQ(v.y, 4.0f * (1.0f - 2.0f * uy));
    EXPECT_FLOAT_EQ(v.z, 6.0f * (1.0f - 2.0f * uz));
    EXPECT_EQ(ParticleEmitter::GetLegacyRandom().x, reference.x);
}

TEST_F(ParticleEmitterTest, TheLevelLoadCallbackReseedsTheGeneratorWith5)
{
    ParticleEmitter::GetLegacyRandom().GetFloat();
    GetGlobalCallbacks().lists[kDidLoadSceneCallbacks].Invoke();
    const RandomGenerator fresh(5);
    EXPECT_EQ(ParticleEmitter::GetLegacyRandom().x, fresh.x);
    EXPECT_EQ(ParticleEmitter::GetLegacyRandom().w, fresh.w);
}

TEST_F(ParticleEmitterTest, ColliderBouncesKillsAndSendsMessages)
{
    FloorRaycast floor;
    SetRaycastInterface(&floor);
    GameObject& ground = MakeGameObject("Ground");
    floor.colliderID = TransformOf(ground).GetInstanceID();
    AddComponent<CollisionProbe>(ground);
    TestParticleEmitter& emitter = MakeEmitter();
    AddComponent<CollisionProbe>(*emitter.GetGameObject());
    Received().clear();
    WorldParticleColliderSettings collider;
    collider.bounceFactor = 0.5f;
    collider.collisionEnergyLoss = 0.25f;
    collider.minKillVelocity = 1.0f;
    collider.collidesWith = 0x5;
    collider.sendCollisionMessage = true;

    LegacyParticleArray& particles = emitter.GetParticles();
    particles.assign(4, LegacyParticle{});
    // 0: crossed the floor this frame; 1: crossed too slowly after the bounce; 2: standing still; 3: out of energy.
    particles[0] = {Vector3f(0, -0.5f, 0), Vector3f(2, -4, 0), 0.2f, 0, 0, 1.0f, 1.0f, ColorRGBA32()};
    particles[1] = {Vector3f(0, -0.1f, 0), Vector3f(0, -1.5f, 0), 0.2f, 0, 0, 1.0f, 1.0f, ColorRGBA32()};
    particles[2] = {Vector3f(0, 5, 0), Vector3f(0, 0, 0), 0.2f, 0, 0, 1.0f, 1.0f, ColorRGBA32()};
    particles[3] = {Vector3f(0, -0.5f, 0), Vector3f(0, -4, 0), 0.2f, 0, 0, 0.2f, 1.0f, ColorRGBA32()};

    UpdateWorldParticleCollider(emitter, collider, 0.25f);
    EXPECT_EQ(floor.lastMask, 0x5);
    EXPECT_EQ(floor.casts, 3); // the still particle casts nothing
    ASSERT_EQ(particles.size(), 2u);
    // v' = 0.5 (v - 2 (v.n) n) = (1, 2, 0); p = hit + n 0.51 size; energy 1 - 0.25.
    EXPECT_NEAR(particles[0].velocity.x, 1.0f, 1e-5f);
    EXPECT_NEAR(particles[0].velocity.y, 2.0f, 1e-5f);
    EXPECT_NEAR(particles[0].position.y, 0.102f, 1e-5f);
    EXPECT_FLOAT_EQ(particles[0].energy, 0.75f);
    EXPECT_EQ(particles[1].position, Vector3f(0, 5, 0)); // the still one moved into slot 1
    // Three hits, each a message to the hit object and one to the emitter's.
    const std::vector<std::string> pair = {"Ground <- Emitter", "Emitter <- Ground"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), pair.begin(), pair.end());
    EXPECT_EQ(Received(), expected);

    // Without the flag, or for a collider that does not resolve, nothing is sent.
    Received().clear();
    particles.assign(1, {Vector3f(0, -0.5f, 0), Vector3f(0, -4, 0), 0.2f, 0, 0, 1.0f, 1.0f, ColorRGBA32()});
    floor.colliderID = 0;
    UpdateWorldParticleCollider(emitter, collider, 0.25f);
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(particles.size(), 1u);
}
} // namespace particleemittertests
