#pragma once
// The particle module's test fixture: the engine's classes with the modules
// below this one and the particle classes (once per process), a frame clock,
// and game objects carrying a Transform and a ParticleSystem (optionally a
// ParticleSystemRenderer), destroyed in TearDown. RunFrame runs the
// particle steps of one player frame.
//
//     class MyTest : public particletest::ParticleTest {};
//     TEST_F(MyTest, Plays)
//     {
//         ParticleSystem& system = MakeParticleSystem("Burst");
//         system.Play();
//         RunFrames(3);
//     }
#include <gtest/gtest.h>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Physics/PhysicsRegistration.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace particletest
{
// Declared here too so the fixture makes them before the module registers them; once it
// does, these find the classes declared and do nothing.
inline scenetest::SceneTestClass<ParticleSystem> s_ParticleSystemClass;
inline scenetest::SceneTestClass<ParticleSystemRenderer> s_ParticleSystemRendererClass;

// The modules below this one, then its own (as the program's module list runs them).
inline void DeclareParticleTestModules()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
    DeclareMeshClasses();
    DeclareParticlesClasses();
    // World collision is tested over the real physics layer (one class start per program).
    DeclarePhysicsClasses();
}

// Once per process.
inline void EnsureParticleRuntime() { scenetest::EnsureModuleRuntime<&DeclareParticleTestModules>(); }

class ParticleTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        EnsureParticleRuntime();
        StartFrameClock(0.02f);
        GetTimeManager().ResetTime();
        GetTimeManager().Update();
        GetTimeManager().Update();
    }

    void TearDown() override
    {
        ParticleSystem::SyncJobs();
        DestroyObjects();
    }

    // The particle steps of one frame: the jobs start, the frame's main-thread work would run, the jobs end.
    void RunFrame() override
    {
        scenetest::s_FrameClock += kFrameTime;
        GetTimeManager().Update();
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }

    // An active game object with a Transform at the pose and a ParticleSystem (and a renderer when asked).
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

    // The renderer on the system's game object, or null.
    static ParticleSystemRenderer* RendererOf(ParticleSystem& system)
    {
        GameObject* go = system.GetGameObjectOrNull();
        return go != nullptr ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
    }
};
} // namespace particletest
