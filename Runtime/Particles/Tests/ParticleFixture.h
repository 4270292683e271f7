#pragma once
// The particle module's test fixture: the engine's classes with the modules
// below this one and the particle classes (once per process), a frame clock,
// the physics kit up with the manager's defaults (down again after the test),
// the legacy emitters' generator re-seeded as a level load does, and game
// objects carrying a Transform and a ParticleSystem (optionally a
// ParticleSystemRenderer), destroyed in TearDown. A frame moves the clock,
// updates the time manager and runs the particle steps of the player loop.
// RecordingDeviceTest adds the recording device, current for the test, with the
// caps pinned.
//
//     class MyTest : public particletest::ParticleTest {};
//     TEST_F(MyTest, Plays)
//     {
//         ParticleSystem& system = MakeParticleSystem("Burst");
//         particletest::SystemSettings settings;
//         settings.rate = 20.0f;
//         Configure(system, settings); // seeded and restarted
//         Step(1.0f / 60.0f, 30);
//     }
#include <gtest/gtest.h>
#include <memory>
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Particles/ParticleEmitter.h"
#include "Runtime/Particles/ParticleSettings.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Physics/PhysicsRegistration.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/CameraView.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace particletest
{
// The modules below this one, then its own (as the program's module list runs them).
inline void DeclareParticleTestModules()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
    DeclareMeshClasses();
    DeclareParticlesClasses();
    // World collision is tested over the real physics layer (one class start per program).
    DeclarePhysicsClasses();
    // The pixel tests draw with real cameras.
    DeclareCameraClasses();
}

// Once per process.
inline void EnsureParticleRuntime() { scenetest::EnsureModuleRuntime<&DeclareParticleTestModules>(); }

// frames frames of dt seconds each: the clock moves by dt (the time manager clamps it to 1/3 s), then the
// particle steps of the player loop run.
inline void StepFrames(float dt, int frames = 1)
{
    for (int i = 0; i < frames; ++i)
    {
        scenetest::s_FrameClock += dt;
        GetTimeManager().Update();
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
}

inline void SetConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMinMaxCurveConstant;
    curve.SetScalar(value);
}

// After changing settings by hand: the procedural flag as a load would set it, fresh seeds,
// an empty buffer and a fresh Play.
inline void Restart(ParticleSystem& system)
{
    ParticleSystemState& state = system.GetState();
    state.supportsProcedural = system.CheckSupportsProcedural();
    system.ResetSeeds();
    system.Stop();
    system.Clear(false);
    system.Play();
}

// The few settings most tests choose; the rest keep the modules' defaults.
struct SystemSettings
{
    float lengthInSec = 5.0f;
    bool looping = true;
    float startDelay = 0.0f;
    UInt32 randomSeed = 1234;
    bool moveWithTransform = true;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    float rate = 10.0f;
    int maxNumParticles = 1000;
    bool shape = false; // the shape module (its default cone) on or off
};

// A job scheduler with a fixed number of workers for one scope; none again afterwards.
class ScopedJobScheduler
{
public:
    explicit ScopedJobScheduler(SInt32 workers)
    {
        m_HadScheduler = GetJobScheduler() != nullptr;
        if (m_HadScheduler)
            DestroyJobScheduler();
        CreateJobScheduler(workers);
    }
    ~ScopedJobScheduler()
    {
        DestroyJobScheduler();
        if (m_HadScheduler)
            CreateJobScheduler();
    }
    ScopedJobScheduler(const ScopedJobScheduler&) = delete;
    ScopedJobScheduler& operator=(const ScopedJobScheduler&) = delete;

private:
    bool m_HadScheduler = false;
};

class ParticleTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        EnsureParticleRuntime();
        // The kit first (its manager's settings reset), then the clock the frames run on.
        physicstest::ResetPhysicsForTest();
        ParticleEmitter::ReseedLegacyRandom();
        StartFrameClock(0.02f);
        GetTimeManager().ResetTime();
        GetTimeManager().Update();
        GetTimeManager().Update();
        SetParticleSettings(ParticleSettings());
    }

    void TearDown() override
    {
        ParticleSystem::SyncJobs();
        DestroyObjects();
        SetParticleSettings(ParticleSettings());
        SetTimeSinceStartupOverride(nullptr);
        CleanupPhysics();
    }

    void RunFrame() override { Step(static_cast<float>(kFrameTime)); }

    // The clock moves by dt (the time manager clamps it to 1/3 s) and the jobs start.
    static void BeginFrame(float dt)
    {
        scenetest::s_FrameClock += dt;
        GetTimeManager().Update();
        ParticleSystem::BeginUpdateAll();
    }
    // Late-update scripts, audio and legacy emitters would run in between.
    static void EndFrame() { ParticleSystem::EndUpdateAll(); }
    static void Step(float dt, int frames = 1) { StepFrames(dt, frames); }

    // An active game object with a Transform at the pose and a ParticleSystem (and a renderer when asked).
    // Attaching it plays it at once (play on awake), with an automatic seed: Configure restarts it seeded.
    ParticleSystem& MakeParticleSystem(const char* name = "Particles", bool withRenderer = false,
                                       const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                                       const Quaternionf& rotation = Quaternionf::identity(),
                                       Transform* parent = nullptr)
    {
        GameObject& go = MakeGameObject(name, position, rotation, parent);
        ParticleSystem& system = AddComponent<ParticleSystem>(go);
        if (withRenderer)
            AddComponent<ParticleSystemRenderer>(go);
        return system;
    }

    // Applies the settings, re-seeds the generators and restarts the system from an empty buffer.
    static void Configure(ParticleSystem& system, const SystemSettings& settings)
    {
        ParticleSystemReadOnlyState& ro = system.GetReadOnlyState();
        ro.lengthInSec = settings.lengthInSec;
        ro.looping = settings.looping;
        ro.startDelay = settings.startDelay;
        ro.randomSeed = settings.randomSeed;
        ro.moveWithTransform = settings.moveWithTransform;
        InitialModule& initial = system.GetInitialModule();
        SetConstant(initial.startLifetime, settings.startLifetime);
        SetConstant(initial.startSpeed, settings.startSpeed);
        SetConstant(initial.startSize, settings.startSize);
        initial.maxNumParticles = settings.maxNumParticles;
        EmissionModule& emission = system.GetEmissionModule();
        emission.enabled = true;
        emission.m_Type = kEmissionTypeTime;
        SetConstant(emission.rate, settings.rate);
        system.GetShapeModule().enabled = settings.shape;
        Restart(system);
    }

    static void Restart(ParticleSystem& system) { particletest::Restart(system); }

    // The renderer on the system's game object, or null.
    static ParticleSystemRenderer* RendererOf(ParticleSystem& system)
    {
        GameObject* go = system.GetGameObjectOrNull();
        return go != nullptr ? static_cast<ParticleSystemRenderer*>(go->QueryComponent(kParticleSystemRendererClassID))
                             : nullptr;
    }

    static bool IsListed(const ParticleSystem& system) { return system.GetUpdateListIndex() >= 0; }
};

// Draws on a recording device, current for the test, with no half-float vertices so that the
// vertex layouts do not depend on the caps the process started with; no current camera afterwards.
class RecordingDeviceTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        m_Caps = gGraphicsCaps;
        gGraphicsCaps.hasHalfFloatVertices = false;
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
    }
    void TearDown() override
    {
        SetCameraViews(nullptr);
        m_Device.reset();
        gGraphicsCaps = m_Caps;
        ParticleTest::TearDown();
    }

    RecordingGfxDevice& Device() { return **m_Device; }

private:
    GraphicsCaps m_Caps;
    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
};
} // namespace particletest
