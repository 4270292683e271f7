// "update": one world-space particle system of 10 000 live particles (gravity, colour and size over lifetime, no
// emission), one 1/60 s frame of its job's work through ParticleSystem::UpdateSystem (sub-step, the modules before
// integration, integration, the bounds over every particle with the size margin), against a plain loop over
// structure-of-arrays of the same particles doing the same integration (lifetime, gravity into velocity, velocity
// into position) and the same bounds. Colour and size over lifetime are render-time modules: they count only in the
// bounds' margin. Gravity comes from a stand-in physics module: without one it is zero, the system skips its pass
// and the plain loop would add zeros alone. Prints the ratio (goal <= 1.5), the nanoseconds per particle and both
// sides' bounds after one frame from the same start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/ModuleBenchSupport.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Scene/PhysicsInterface.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
constexpr size_t kParticleCount = 10000;
constexpr float kFrameTime = 1.0f / 60.0f;
// Long enough that no particle dies however many frames the bench runs.
constexpr float kLifetime = 1e7f;

void DeclareParticleBenchClasses()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
    DeclareMeshClasses();
    DeclareParticlesClasses();
}

// Only gravity is asked for.
class BenchPhysics final : public IPhysics
{
public:
    Vector3f GetRigidbodyVelocity(Rigidbody&) override { return Vector3f(); }
    Vector3f GetGravity() override { return Vector3f(0.0f, -9.81f, 0.0f); }
    PhysicsMesh* CreatePhysicsMeshFromStream(CookedMeshStream&, PhysicsMeshKind) override { return nullptr; }
    void ReleaseTriangleMesh(PhysicsMesh*) override {}
    void ReleaseConvexMesh(PhysicsMesh*) override {}
    void SetCapsuleColliderHeight(CapsuleCollider&, float) override {}
    PhysicsMesh* CookAndCreateMesh(Mesh*, PhysicsMeshKind, const Matrix4x4f&, int) override { return nullptr; }
    CookedMeshStream* CookMeshToStream(Mesh*, PhysicsMeshKind) override { return nullptr; }
    void DeleteCookedStream(CookedMeshStream*) override {}
};

// The plain side: the same particles as separate arrays.
struct PlainParticles
{
    std::vector<Vector3f> position, velocity, animatedVelocity;
    std::vector<float> lifetime, size;
    Vector3f boundsMin, boundsMax;
};

struct Scene
{
    bench::SceneObjects objects;
    ParticleSystem* system = nullptr;
    PlainParticles plain;
    BenchPhysics physics;
    Vector3f gravity;
    float margin = 0.0f;
    MinMaxAABB firstFrameSystem, firstFramePlain;
};
Scene* s_Scene = nullptr;

// A spread of positions and velocities, the same for both sides.
Vector3f Spread(size_t i, float scale)
{
    return Vector3f(float(i % 100) * scale, float((i / 100) % 100) * scale, float(i % 7) * scale);
}

// One frame of the plain side: the integration, then the bounds with the margin.
void PlainFrame(PlainParticles& p, const Vector3f& gravityStep, float marginSize)
{
    for (size_t i = 0; i < kParticleCount; ++i)
        p.lifetime[i] -= kFrameTime;
    for (size_t i = 0; i < kParticleCount; ++i)
        p.velocity[i] += gravityStep;
    for (size_t i = 0; i < kParticleCount; ++i)
        p.position[i] += (p.velocity[i] + p.animatedVelocity[i]) * kFrameTime;
    Vector3f lo = p.position[0], hi = p.position[0];
    for (size_t i = 1; i < kParticleCount; ++i)
    {
        lo = Vector3f(std::min(lo.x, p.position[i].x), std::min(lo.y, p.position[i].y),
                      std::min(lo.z, p.position[i].z));
        hi = Vector3f(std::max(hi.x, p.position[i].x), std::max(hi.y, p.position[i].y),
                      std::max(hi.z, p.position[i].z));
    }
    const Vector3f margin(marginSize, marginSize, marginSize);
    p.boundsMin = lo - margin;
    p.boundsMax = hi + margin;
}

bool BuildScene()
{
    s_Scene = new Scene;
    SetIPhysics(&s_Scene->physics);
    GameObject& go = s_Scene->objects.Make(Vector3f(0.0f, 0.0f, 0.0f));
    ParticleSystem& system = bench::Add<ParticleSystem>(go);
    s_Scene->system = &system;
    system.GetReadOnlyState().moveWithTransform = false; // world space: bounds from the particles
    system.GetReadOnlyState().looping = true;
    system.GetEmissionModule().enabled = false;
    system.GetShapeModule().enabled = false;
    InitialModule& initial = system.GetInitialModule();
    initial.gravityModifier = 1.0f;
    initial.startLifetime.SetScalar(kLifetime);
    initial.maxNumParticles = int(kParticleCount);
    system.GetColorModule().enabled = true;
    system.GetColorModule().gradient.minMaxState = 1;
    MinMaxCurve& size = system.GetSizeModule().curve;
    size.minMaxState = 1;
    size.maxCurve = AnimationCurve();
    size.maxCurve.AddKey(KeyframeTpl<float>(0.0f, 0.5f));
    size.maxCurve.AddKey(KeyframeTpl<float>(1.0f, 1.5f));
    size.isOptimizedCurve = size.BuildCurves();
    system.GetSizeModule().enabled = true;
    system.GetState().supportsProcedural = system.CheckSupportsProcedural();
    system.Play();
    system.PrepareUpdate(kFrameTime, false);

    ParticleSystemParticles& ps = system.GetParticles();
    ps.Resize(kParticleCount);
    PlainParticles& plain = s_Scene->plain;
    for (size_t i = 0; i < kParticleCount; ++i)
    {
        ps.position[i] = Spread(i, 0.01f);
        ps.velocity[i] = Spread(i, 0.001f);
        ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        ps.rotation[i] = 0.0f;
        ps.size[i] = 0.2f;
        ps.color[i] = ColorRGBA32(255, 255, 255, 255);
        ps.randomSeed[i] = UInt32(i * 2654435761u);
        ps.lifetime[i] = ps.startLifetime[i] = kLifetime;
        plain.position.push_back(ps.position[i]);
        plain.velocity.push_back(ps.velocity[i]);
        plain.animatedVelocity.push_back(ps.animatedVelocity[i]);
        plain.lifetime.push_back(kLifetime);
        plain.size.push_back(ps.size[i]);
    }
    s_Scene->gravity = initial.GetGravity(system.GetReadOnlyState(), system.GetState());
    s_Scene->margin = 0.71f * initial.startSize.FindMinMax().second * size.FindMinMax().second;
    // One frame of each from the same start: the two sides must agree.
    system.UpdateSystem(ps, kFrameTime, false, false, 0);
    PlainFrame(plain, s_Scene->gravity * kFrameTime, s_Scene->margin);
    s_Scene->firstFrameSystem = system.GetState().minMaxAABB;
    s_Scene->firstFramePlain = MinMaxAABB(plain.boundsMin, plain.boundsMax);
    return system.IsPlaying() && s_Scene->gravity.y < 0.0f;
}

void BM_PlainParticleLoop(benchmark::State& state)
{
    PlainParticles& p = s_Scene->plain;
    const Vector3f gravityStep = s_Scene->gravity * kFrameTime;
    for (auto _ : state)
    {
        PlainFrame(p, gravityStep, s_Scene->margin);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}
BENCHMARK(BM_PlainParticleLoop)->Unit(benchmark::kMicrosecond);

void BM_ParticleSystemUpdate(benchmark::State& state)
{
    ParticleSystem& system = *s_Scene->system;
    if (system.GetParticleCount() != kParticleCount)
    {
        state.SkipWithError("the system does not hold its particles");
        return;
    }
    for (auto _ : state)
    {
        system.UpdateSystem(system.GetParticles(), kFrameTime, false, false, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}
BENCHMARK(BM_ParticleSystemUpdate)->Unit(benchmark::kMicrosecond);

void Report(const RatioReporter& reporter)
{
    const ParticleSystem& system = *s_Scene->system;
    const MinMaxAABB& a = s_Scene->firstFrameSystem;
    const MinMaxAABB& b = s_Scene->firstFramePlain;
    std::printf("particles left: %zu of %zu; first frame's bounds min y: system %.6f, plain loop %.6f, max y: "
                "system %.6f, plain loop %.6f\n",
                system.GetParticleCount(), kParticleCount, a.m_Min.y, b.m_Min.y, a.m_Max.y, b.m_Max.y);
    bench::PrintRatio(reporter, "10 000 particles' update / plain SoA loop (goal <= 1.5)", "BM_ParticleSystemUpdate",
                      "BM_PlainParticleLoop");
    std::printf("ns per particle and frame: system %.2f, plain loop %.2f\n",
                reporter.Time("BM_ParticleSystemUpdate") * 1000.0 / kParticleCount,
                reporter.Time("BM_PlainParticleLoop") * 1000.0 / kParticleCount);
}

const bool s_Registered = bench::Register({
    .setUp =
        [] {
            StartEngineClasses(&bench::DeclareModuleClasses<&DeclareParticleBenchClasses>);
            return BuildScene();
        },
    .report = Report,
    .tearDown =
        [] {
            s_Scene->system->FinishUpdate();
            s_Scene->objects.DestroyAll();
            SetIPhysics(nullptr);
        },
});
} // namespace
