// The scene effect behaviours on the real player: their defaults, one frame of each at 1/60 s, the light fade with
// and without a delay, the class-wide orbit switch, the particle stop, end watch and burst on real particle systems.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Core/EffectBehaviours.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Light.h"

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Scene/ParticleModuleHooks.h"

#include <cmath>
#include <functional>
#include <string>

namespace effectbehaviourstest {

using Game::Tests::GameLevelTest;
using managed::Ref;
using VelmoEngine::GameObject;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector3;

// The game time of one StepAt60 frame. Expected values below are rates multiplied by it: a speed
// of 30 gives 0.5 units or 0.5 degrees a frame.
constexpr float kFrame = 1.0f / 60.0f;

// Compares by component with an absolute tolerance, so it suits positions near the origin. The
// checks don't stop the test, so one call can report all three components.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The engine's rotation and the expected one are the same within a few tenths of a degree (q and -q alike).
void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected)
{
    // For unit quaternions the dot product is the cosine of half the angle between them. A limit
    // of 1 - 2e-6 allows a half angle of about 0.002 rad, so about 0.23 degrees in full. The
    // smallest turn tested, 40/60 = 0.67 degrees, would still fail if it didn't happen.
    EXPECT_GT(std::fabs(Quaternion::Dot(actual, expected)), 1.0f - 2e-6f);
}

// Builds on the level fixture, adding a 1/60 s step, particle helpers and a reset of the orbit
// switch on both sides of a test.
class EffectBehavioursTest : public GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        // The switch is a static member, so it outlives the objects of a test. Without this reset
        // a value left by earlier code would hold the orbiters here.
        Game::OrbitAround::orbitEnabled = true;
    }
    void TearDown() override
    {
        // The orbit test ends with the switch off. Restoring it here also covers a test that
        // returns early from a failed ASSERT.
        Game::OrbitAround::orbitEnabled = true;
        GameLevelTest::TearDown();
    }

    // The fixture's frames are 1/30 s of real time: at half speed each is 1/60 s of game time. The particle
    // systems are updated after each frame's scripts, as the player does.
    void StepAt60(int frames = 1)
    {
        // Set again on every call, so a test needs no preparation of its own: 1/30 s times 0.5
        // gives the 1/60 s that the expected values assume.
        VelmoEngine::Time::set_timeScale(0.5f);
        ParticleModuleHooks& particles = GetParticleModuleHooks();
        for (int i = 0; i < frames; ++i)
        {
            Step();
            // The particle update comes after the scripts of the same frame, so a script sees the
            // particles' new state one frame later. The sync closes the loop body so that checks
            // made after StepAt60 read a finished update.
            particles.BeginParticleSystemsUpdate();
            particles.EndParticleSystemsUpdate();
            particles.SyncParticleJobs();
        }
    }

    // A system whose particles live a tenth of a second, so a stopped effect dies soon.
    Ref<VelmoEngine::ParticleSystem> AddParticles(const Ref<GameObject>& go)
    {
        // Only the lifetime is changed: 0.1 s is six frames of StepAt60. Starting and stopping is
        // left to the tests.
        const Ref<VelmoEngine::ParticleSystem> system = Add<VelmoEngine::ParticleSystem>(go);
        system->set_startLifetime(0.1f);
        return system;
    }
    // Goes from the script object to the engine's own one through the instance id, to read module
    // state from the engine's side. The id must belong to a live particle system, because the
    // result of the cast is dereferenced directly.
    static ::ParticleSystem& Native(const Ref<VelmoEngine::ParticleSystem>& system)
    {
        return *dynamic_cast<::ParticleSystem*>(::Object::IDToPointer(system->GetInstanceID()));
    }
};

// No frame is stepped here, so the fields are read before any per-frame work could change them.
// The components share one object, which is harmless for the same reason.
TEST_F(EffectBehavioursTest, ANewComponentCarriesItsDefaults)
{
    const Ref<GameObject> go = MakeGameObject("Defaults");
    const Ref<Game::TimedParticleStop> stop = Add<Game::TimedParticleStop>(go);
    EXPECT_FLOAT_EQ(stop->duration, 2.5f);
    const Ref<Game::RandomRotationMover> rotationMover = Add<Game::RandomRotationMover>(go);
    EXPECT_FLOAT_EQ(rotationMover->speed, 30.0f);
    ExpectNear(rotationMover->rotationMask, Vector3(0, 0, 1));
    ExpectNear(rotationMover->direction, Vector3(0, 0, 1));
    const Ref<Game::RandomStartRotation> startRotation = Add<Game::RandomStartRotation>(go);
    ExpectNear(startRotation->minimumAngles, Vector3(0, 0, 0));
    ExpectNear(startRotation->maximumAngles, Vector3(0, 360, 0));
    const Ref<Game::RandomDirectionMover> directionMover = Add<Game::RandomDirectionMover>(go);
    EXPECT_FLOAT_EQ(directionMover->speed, 30.0f);
    ExpectNear(directionMover->offset, Vector3(0, 0, 0));
    ExpectNear(directionMover->mask, Vector3(0, 0, 1));
    EXPECT_FALSE(directionMover->gravity);
    const Ref<Game::OrbitAround> orbit = Add<Game::OrbitAround>(go);
    EXPECT_FALSE(orbit->pivot);
    EXPECT_FLOAT_EQ(orbit->speed, 30.0f);
    EXPECT_TRUE(Game::OrbitAround::orbitEnabled);
    ExpectNear(Add<Game::ConstantRotator>(go)->angularVelocity, Vector3(0, 40, 0));
    const Ref<Game::SpaceRotator> spaceRotator = Add<Game::SpaceRotator>(go);
    ExpectNear(spaceRotator->angularVelocity, Vector3(0, 0, 0));
    EXPECT_EQ(spaceRotator->space, VelmoEngine::Space::Self);
    const Ref<Game::LightFade> fade = Add<Game::LightFade>(go);
    EXPECT_FLOAT_EQ(fade->duration, 1.0f);
    EXPECT_FLOAT_EQ(fade->delay, 0.0f);
    EXPECT_FLOAT_EQ(fade->targetIntensity, 0.0f);
    EXPECT_FALSE(fade->destroyWhenDone);
    EXPECT_FALSE(Add<Game::ParticleAutoDestroy>(go)->deactivateOnly);
    // The array is null at this point. It is filled during the first frame, and is then an empty
    // array, not null, on an object without particle systems, as the last test checks.
    EXPECT_FALSE(Add<Game::ParticleRestart>(go)->particleSystems);
}

// One frame of each mover and rotator from the origin, unrotated.
TEST_F(EffectBehavioursTest, OneFrameOfEachMoverAndRotator)
{
    // A row runs in three stages: add attaches the component and sets its fields, one frame
    // passes, then check reads the transform. Fields set after Add still count, since the frame
    // comes later.
    struct Case
    {
        const char* name;
        std::function<void(const Ref<GameObject>&)> add;
        std::function<void(const Ref<VelmoEngine::Transform>&)> check;
    };
    // Gravity is multiplied by the frame's time once, not squared: the mover is expected to fall
    // at a constant speed. With a gravity of -9.81 that would be about -0.16 units in this frame.
    const Vector3 fall = Vector3::op_Multiply(VelmoEngine::Physics::get_gravity(), kFrame);
    const Case cases[] = {
        {"random rotation mover: a turn about z, half a unit along its own z",
         [this](const Ref<GameObject>& go) { Add<Game::RandomRotationMover>(go); },
         [](const Ref<VelmoEngine::Transform>& t) {
             // The angle about z is random, so only its range is checked. The turn leaves the
             // object's z axis where it was, which makes the position exact in spite of it: 30 /
             // 60 = 0.5 along z.
             const Vector3 angles = t->get_localEulerAngles();
             EXPECT_NEAR(angles.x, 0.0f, 1e-3f);
             EXPECT_NEAR(angles.y, 0.0f, 1e-3f);
             EXPECT_GE(angles.z, 0.0f);
             EXPECT_LT(angles.z, 360.0f);
             ExpectNear(t->get_position(), Vector3(0, 0, 0.5f));
         }},
        {"random start rotation: a turn about y only, no motion",
         [this](const Ref<GameObject>& go) { Add<Game::RandomStartRotation>(go); },
         [](const Ref<VelmoEngine::Transform>& t) {
             // Only the y angle is left unchecked, because it is the random one: the default
             // limits differ in y alone, from 0 to 360.
             const Vector3 angles = t->get_eulerAngles();
             EXPECT_NEAR(angles.x, 0.0f, 1e-3f);
             EXPECT_NEAR(angles.z, 0.0f, 1e-3f);
             ExpectNear(t->get_position(), Vector3(0, 0, 0));
         }},
        {"random direction mover: along z by the masked unit direction",
         [this](const Ref<GameObject>& go) { Add<Game::RandomDirectionMover>(go); },
         [](const Ref<VelmoEngine::Transform>& t) {
             // The direction is picked at random, so the check reads the one the component stored
             // and derives the position from it. A direction.z of 0.8, for example, has to give
             // 0.8 * 30 / 60 = 0.4.
             const Ref<Game::RandomDirectionMover> mover = t->get_gameObject()->GetComponent<Game::RandomDirectionMover>();
             EXPECT_GT(mover->direction.z, 0.0f);
             EXPECT_LE(mover->direction.z, 1.0f);
             ExpectNear(t->get_position(), Vector3(0, 0, mover->direction.z * 0.5f));
         }},
        {"random direction mover with gravity and an offset: falls as well",
         [this](const Ref<GameObject>& go) {
             const Ref<Game::RandomDirectionMover> mover = Add<Game::RandomDirectionMover>(go);
             mover->gravity = true;
             // A zero mask removes the random part, leaving the offset as the whole direction. The
             // result is then predictable: 1 * 30 / 60 = 0.5 along x, plus the fall in y.
             mover->mask = Vector3(0, 0, 0);
             mover->offset = Vector3(1, 0, 0);
         },
         [fall](const Ref<VelmoEngine::Transform>& t) { ExpectNear(t->get_position(), Vector3(0.5f, fall.y, 0)); }},
        {"constant rotator: 40 degrees a second about its own y",
         [this](const Ref<GameObject>& go) { Add<Game::ConstantRotator>(go); },
         [](const Ref<VelmoEngine::Transform>& t) {
             ExpectSameRotation(t->get_rotation(), Quaternion::Euler(0, 40.0f * kFrame, 0));
         }},
        {"space rotator, self space, tilted: about its own y",
         [this](const Ref<GameObject>& go) {
             // The tilt lays the object's own y axis along the world's z axis. Without it both
             // spaces would give the same rotation and the two space rotator rows couldn't be told
             // apart.
             go->get_transform()->set_eulerAngles(Vector3(90, 0, 0));
             Add<Game::SpaceRotator>(go)->angularVelocity = Vector3(0, 60, 0);
         },
         [](const Ref<VelmoEngine::Transform>& t) {
             // The one degree turn (60 / 60) stands on the right of the product, so it is applied
             // in the tilted object's own axes.
             ExpectSameRotation(t->get_rotation(),
                                Quaternion::op_Multiply(Quaternion::Euler(90, 0, 0), Quaternion::Euler(0, 1, 0)));
         }},
        {"space rotator, world space, tilted: about the world's y",
         [this](const Ref<GameObject>& go) {
             go->get_transform()->set_eulerAngles(Vector3(90, 0, 0));
             const Ref<Game::SpaceRotator> rotator = Add<Game::SpaceRotator>(go);
             rotator->angularVelocity = Vector3(0, 60, 0);
             rotator->space = VelmoEngine::Space::World;
         },
         [](const Ref<VelmoEngine::Transform>& t) {
             // Here the same turn stands on the left, so it acts on the tilted object in world
             // axes.
             ExpectSameRotation(t->get_rotation(),
                                Quaternion::op_Multiply(Quaternion::Euler(0, 1, 0), Quaternion::Euler(90, 0, 0)));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ref<GameObject> go = MakeGameObject("Mover");
        c.add(go);
        StepAt60();
        c.check(go->get_transform());
        // Destroyed at once, so the next row's frame runs without this mover.
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(go));
    }
}

TEST_F(EffectBehavioursTest, OrbitersCircleThePivotUntilTheSwitchHoldsThemAll)
{
    const Ref<GameObject> pivot = MakeGameObject("Pivot");
    pivot->get_transform()->set_position(Vector3(1, 0, 0));
    Ref<VelmoEngine::Transform> orbiters[2];
    for (int i = 0; i < 2; ++i)
    {
        const Ref<GameObject> go = MakeGameObject("Orbiter" + std::to_string(i));
        // With the pivot at x = 1 the orbiters start at x = 2 and x = 3, which gives them radii of
        // 1 and 2.
        go->get_transform()->set_position(Vector3(2.0f + static_cast<float>(i), 0, 0));
        const Ref<Game::OrbitAround> orbit = Add<Game::OrbitAround>(go);
        orbit->pivot = pivot->get_transform();
        orbiters[i] = go->get_transform();
    }
    StepAt60();
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const float radius = 1.0f + static_cast<float>(i);
        // The offset from the pivot is turned by 30 / 60 = 0.5 degrees about the up axis and added
        // back to the pivot. For radius 1 this is a shift of about 0.0087, far above the tolerance
        // of 1e-4.
        const Vector3 expected = Vector3::op_Addition(
            Vector3(1, 0, 0), Quaternion::op_Multiply(Quaternion::AngleAxis(30.0f * kFrame, Vector3::get_up()),
                                                      Vector3(radius, 0, 0)));
        ExpectNear(orbiters[i]->get_position(), expected);
    }

    // One write to the static member has to hold both orbiters, with neither component touched.
    Game::OrbitAround::orbitEnabled = false;
    const Vector3 held[2] = {orbiters[0]->get_position(), orbiters[1]->get_position()};
    StepAt60(3);
    ExpectNear(orbiters[0]->get_position(), held[0]);
    ExpectNear(orbiters[1]->get_position(), held[1]);
}

TEST_F(EffectBehavioursTest, AnObjectGoesOnceItsLastChildHasGone)
{
    const Ref<GameObject> holder = MakeGameObject("Holder");
    const Ref<GameObject> child = MakeChild(holder, "Child");
    Add<Game::DestroyWhenChildless>(holder);
    // A frame with the child still present has to leave the holder alone. Otherwise the later
    // check would pass for a holder that is destroyed regardless.
    StepAt60();
    EXPECT_TRUE(IsSome(holder));
    // The immediate form removes the child before the next frame starts, so a single frame is
    // enough for the holder to notice.
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(child));
    StepAt60();
    EXPECT_TRUE(IsNone(holder));
}

TEST_F(EffectBehavioursTest, ALightFadesAtOnceOrAfterItsDelay)
{
    struct Case
    {
        float delay;
        bool destroyWhenDone;
    };
    // The rows differ in both settings at once: no delay with the object kept, and half a second
    // of delay with the object destroyed.
    for (const Case c : {Case{0.0f, false}, Case{0.5f, true}})
    {
        SCOPED_TRACE(c.delay);
        const Ref<GameObject> go = MakeGameObject("Flash");
        const Ref<VelmoEngine::Light> light = Add<VelmoEngine::Light>(go);
        light->set_intensity(2.0f);
        const Ref<Game::LightFade> fade = Add<Game::LightFade>(go);
        fade->delay = c.delay;
        fade->destroyWhenDone = c.destroyWhenDone;

        StepAt60();
        // The light's own intensity is recorded by the end of the first frame, even when a delay
        // is still running.
        EXPECT_FLOAT_EQ(fade->startIntensity, 2.0f);
        if (c.delay == 0.0f)
        {
            // The first frame fades from the start: the ratio 0, then the frame's time counted.
            EXPECT_TRUE(light->get_enabled());
            EXPECT_FLOAT_EQ(light->get_intensity(), 2.0f);
            EXPECT_NEAR(fade->elapsed, kFrame, 1e-5f);
            StepAt60();
            // The second frame fades by the time counted in the first: 2 * (1 - 1/60) is about
            // 1.967.
            EXPECT_NEAR(light->get_intensity(), 2.0f * (1.0f - kFrame), 1e-4f);
        }
        else
        {
            // During the delay the component keeps the light switched off, with its intensity
            // unchanged.
            EXPECT_FALSE(light->get_enabled());
            StepAt60(28);  // 29 frames: not yet 0.5 s
            EXPECT_FALSE(light->get_enabled());
            EXPECT_FLOAT_EQ(light->get_intensity(), 2.0f);
            EXPECT_FLOAT_EQ(fade->elapsed, 0.0f);
            // Now 31 frames, or 0.517 s. The frame to spare keeps rounding of the summed frame
            // times near 0.5 s from deciding the result.
            StepAt60(2);
            EXPECT_TRUE(light->get_enabled());
            EXPECT_GT(fade->elapsed, 0.0f);
        }
        // A second and a little more: the fade has reached its target.
        StepAt60(62);
        if (c.destroyWhenDone)
        {
            EXPECT_TRUE(IsNone(go));
        }
        else
        {
            // The light is read only in this branch: in the other one it has gone along with its
            // object.
            ASSERT_TRUE(IsSome(go));
            EXPECT_FLOAT_EQ(light->get_intensity(), 0.0f);
            VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(go));
        }
    }
}

TEST_F(EffectBehavioursTest, ATimedStopStopsTheEffectAndHoldsItsEndWatch)
{
    const Ref<GameObject> go = MakeGameObject("Sparks");
    const Ref<VelmoEngine::ParticleSystem> particles = AddParticles(go);
    const Ref<GameObject> child = MakeChild(go, "Trail");
    const Ref<VelmoEngine::ParticleSystem> childParticles = AddParticles(child);
    // Passing true plays the child system too, which lets the test see later that the timed stop
    // reaches the children.
    particles->Play(true);
    const Ref<Game::TimedParticleStop> stop = Add<Game::TimedParticleStop>(go);
    const Ref<Game::ParticleAutoDestroy> watch = Add<Game::ParticleAutoDestroy>(go);

    StepAt60();
    EXPECT_NEAR(stop->timeLeft, 2.5f - kFrame, 1e-4f);
    EXPECT_TRUE(particles->get_isPlaying());
    EXPECT_TRUE(watch->get_enabled());

    // With the frame before, 151 frames have run, one more than 2.5 s needs, so rounding can't
    // leave the timer just short.
    StepAt60(150);  // 2.5 s
    EXPECT_FALSE(watch->get_enabled());
    StepAt60(10);  // the last particles live a tenth of a second
    EXPECT_FALSE(particles->get_isPlaying());
    EXPECT_FALSE(childParticles->get_isPlaying());
    // The held watch leaves the stopped effect where it is.
    StepAt60(60);
    EXPECT_TRUE(IsSome(go));
    EXPECT_TRUE(go->get_activeSelf());
}

TEST_F(EffectBehavioursTest, TheEndWatchActsOnceNothingIsAlive)
{
    for (const bool deactivateOnly : {false, true})
    {
        SCOPED_TRACE(deactivateOnly);
        const Ref<GameObject> go = MakeGameObject("Burst");
        const Ref<VelmoEngine::ParticleSystem> particles = AddParticles(go);
        particles->Play(true);
        Add<Game::ParticleAutoDestroy>(go)->deactivateOnly = deactivateOnly;
        StepAt60(60);  // a second of play: alive all along
        ASSERT_TRUE(IsSome(go));
        EXPECT_TRUE(go->get_activeSelf());

        particles->Stop(true);
        // 37 frames are about 0.62 s: six for the last particles to die, and the other 31, about
        // 0.52 s, for the watch to look again.
        StepAt60(37);  // the particles' tenth of a second, then past the next look
        if (deactivateOnly)
        {
            ASSERT_TRUE(IsSome(go));
            EXPECT_FALSE(go->get_activeSelf());
            // A deactivated object still exists, so the test has to remove it itself.
            VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(go));
        }
        else
        {
            EXPECT_TRUE(IsNone(go));
        }
    }
}

TEST_F(EffectBehavioursTest, ARestartHoldsEmissionUntilTheNextFrameThenPlaysAll)
{
    const Ref<GameObject> go = MakeGameObject("Fountain");
    const Ref<VelmoEngine::ParticleSystem> particles = AddParticles(go);
    const Ref<VelmoEngine::ParticleSystem> childParticles = AddParticles(MakeChild(go, "Spray"));
    // Stopped beforehand, so that playing after the second frame can only be the component's
    // doing.
    particles->Stop(true);
    const Ref<Game::ParticleRestart> restart = Add<Game::ParticleRestart>(go);

    StepAt60();
    ASSERT_TRUE(restart->particleSystems);
    // The component's own system and the one on its child.
    ASSERT_EQ(restart->particleSystems->GetLength(), 2);
    EXPECT_FALSE(Native(particles).GetEmissionModule().enabled);
    EXPECT_FALSE(Native(childParticles).GetEmissionModule().enabled);
    EXPECT_FALSE(particles->get_isPlaying());

    StepAt60();
    for (const Ref<VelmoEngine::ParticleSystem>& system : {particles, childParticles})
    {
        EXPECT_TRUE(Native(system).GetEmissionModule().enabled);
        EXPECT_TRUE(system->get_isPlaying());
    }
}

TEST_F(EffectBehavioursTest, MissingPiecesAreSkippedAndAWatchWithoutParticlesEnds)
{
    const Ref<GameObject> bare = MakeGameObject("Bare");
    const Ref<Game::LightFade> fade = Add<Game::LightFade>(bare);
    // The delay of 0.1 s and the stop time of 0.05 s below are six and three frames. Both run out
    // within the 20 frames stepped, so the code after each wait also runs without a light or a
    // particle system.
    fade->delay = 0.1f;
    fade->destroyWhenDone = false;
    Add<Game::OrbitAround>(bare);
    Add<Game::TimedParticleStop>(bare)->duration = 0.05f;
    const Ref<Game::ParticleRestart> restart = Add<Game::ParticleRestart>(bare);
    const Ref<GameObject> lone = MakeGameObject("Lone");
    Add<Game::ParticleAutoDestroy>(lone);

    StepAt60(20);
    ASSERT_TRUE(restart->particleSystems);
    EXPECT_EQ(restart->particleSystems->GetLength(), 0);
    EXPECT_GT(fade->elapsed, 0.0f);
    ASSERT_TRUE(IsSome(bare));
    ExpectNear(bare->get_transform()->get_position(), Vector3(0, 0, 0));
    // After 20 frames, or 0.33 s, the watch hasn't looked yet. The 12 that follow bring it to 0.53
    // s.
    EXPECT_TRUE(IsSome(lone));
    // Nothing of the object's own is alive: the watch's first look ends it.
    StepAt60(12);
    EXPECT_TRUE(IsNone(lone));
    // Searches the log for exceptions, since one raised in a script may be logged there without
    // stopping the test.
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_NE(entry.type, kLogTypeException) << entry.message;
}

} // namespace effectbehaviourstest
