// "update": one world-space particle system of 10 000 live particles (gravity, colour and size over lifetime, no
// emission), one 1/60 s frame of its job's work through ParticleSystem::UpdateSystem (sub-step, the modules before
// integration, integration, the bounds over every particle with the size margin), against a plain loop over
// structure-of-arrays of the same particles doing the same integration (lifetime, gravity into velocity, velocity
// into position) and the same bounds. Colour and size over lifetime are render-time modules: they count only in the
// bounds' margin. Gravity comes from a stand-in physics module: without one it is zero, the system skips its pass
// and the plain loop would add zeros alone. Prints the ratio (goal <= 1.5), the nanoseconds per particle and both
// sides' bounds after one frame from the same start.
//
// "frame": 10 000 billboard particles (gravity, colour and size over lifetime, ages spread over the lifetime), one
// 1/60 s frame of what the particles cost from the job to the vertex memory: UpdateSystem (with the bounds),
// UpdateRenderModules (colours and sizes) and the billboard quads, written in the renderer's chunks of 5 333
// particles into one chunk's memory. Against a plain loop over structure-of-arrays doing the same integration and
// bounds, the same gradient and size curve evaluation and the same 52-byte quads. Prints the ratio (goal <= 2).
// As information: four renderers of 2 500 of those particles drawn by ParticleSystemRenderer::RenderMultiple on the
// recording device (render modules, quads, chunks, draws; no update), its time per particle. No ratio: it skips
// the update and pays for the recording device clearing each chunk it hands out, so neither frame is its anchor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/ModuleBenchSupport.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Particles/ParticleQuadGeneration.h"
#include "Runtime/Particles/ParticleRenderArrays.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Scene/PhysicsInterface.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/CameraView.h"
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

// A world-space system (bounds from the particles) of at most count particles, no emission: gravity, colour and
// size (0.5 -> 1.5) over lifetime, playing and prepared for UpdateSystem.
ParticleSystem& MakePlayingSystem(GameObject& go, size_t count)
{
    ParticleSystem& system = bench::Add<ParticleSystem>(go);
    system.GetReadOnlyState().moveWithTransform = false;
    system.GetReadOnlyState().looping = true;
    system.GetEmissionModule().enabled = false;
    system.GetShapeModule().enabled = false;
    InitialModule& initial = system.GetInitialModule();
    initial.gravityModifier = 1.0f;
    initial.startLifetime.SetScalar(kLifetime);
    initial.maxNumParticles = int(count);
    system.GetColorModule().enabled = true;
    system.GetColorModule().gradient.minMaxState = kMinMaxGradientGradient;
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
    return system;
}

bool BuildScene()
{
    s_Scene = new Scene;
    SetIPhysics(&s_Scene->physics);
    GameObject& go = s_Scene->objects.Make(Vector3f(0.0f, 0.0f, 0.0f));
    ParticleSystem& system = MakePlayingSystem(go, kParticleCount);
    s_Scene->system = &system;
    const InitialModule& initial = system.GetInitialModule();
    const MinMaxCurve& size = system.GetSizeModule().curve;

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

// ---- "frame" ----

// The renderer's chunk: 5 333 particles of four vertices.
constexpr size_t kChunkParticles = 5333;
// The colour gradient of both sides: white, orange at half the life, red; alpha 255 -> 0.
constexpr int kGradientKeys = 3;
const float kGradientTimes[kGradientKeys] = {0.0f, 0.5f, 1.0f};
const ColorRGBA32 kGradientColors[kGradientKeys] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 128, 0, 128),
                                                   ColorRGBA32(255, 0, 0, 0)};

// The plain side of a frame: the same particles and the render outputs as separate arrays.
struct PlainFrameParticles
{
    PlainParticles sim;
    std::vector<float> startLifetime, rotation;
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
};

struct FrameScene
{
    ParticleSystem* system = nullptr;
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
    ParticleRenderArrays arrays;
    ParticleGeometryInputs inputs;
    Matrix4x4f view, inverseView;
    std::vector<ParticleQuadVertex> chunk;
    PlainFrameParticles plain;
    std::vector<ParticleQuadVertex> plainChunk;
    // The last particle of the first chunk after one frame from the same start, both sides.
    ParticleQuadVertex firstFrameSystem, firstFramePlain;
};
FrameScene* s_Frame = nullptr;

// The system's side: the job's update, the render modules, the quads chunk by chunk.
void SystemFrame(FrameScene& f)
{
    ParticleSystem& system = *f.system;
    ParticleSystemParticles& ps = system.GetParticles();
    system.UpdateSystem(ps, kFrameTime, false, false, 0);
    const size_t n = ps.GetParticleCount();
    ParticleSystem::UpdateRenderModules(system, ps, f.arrays, 0, n);
    const ParticleStretchSettings stretch;
    for (size_t begin = 0; begin < n; begin += kChunkParticles)
        GenerateParticleQuads(0, f.inputs, stretch, f.view, f.inverseView, ps, f.arrays, f.chunk.data(), begin,
                              std::min(n, begin + kChunkParticles));
}

// A gradient lookup as plain as it gets: the segment, an 8-bit weight, a lerp per channel.
ColorRGBA32 PlainGradient(float t)
{
    int k = 0;
    while (k < kGradientKeys - 2 && t > kGradientTimes[k + 1])
        ++k;
    const float span = kGradientTimes[k + 1] - kGradientTimes[k];
    const float w = std::min(std::max((t - kGradientTimes[k]) / span, 0.0f), 1.0f);
    const UInt32 f = UInt32(w * 255.0f);
    const ColorRGBA32 a = kGradientColors[k], b = kGradientColors[k + 1];
    auto lerp = [f](UInt32 x, UInt32 y) { return UInt8((x * (255 - f) + y * f) / 255); };
    return ColorRGBA32(lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a));
}

// The plain side: integration and bounds, then colour and size over lifetime, then the 52-byte quads.
void PlainRenderFrame(FrameScene& f, const Vector3f& gravityStep, float marginSize)
{
    PlainFrameParticles& p = f.plain;
    PlainFrame(p.sim, gravityStep, marginSize);
    for (size_t i = 0; i < kParticleCount; ++i)
    {
        const float t = (p.startLifetime[i] - p.sim.lifetime[i]) / p.startLifetime[i];
        const ColorRGBA32 c = PlainGradient(t);
        p.colors[i] = ColorRGBA32(UInt8(((UInt32(c.r) + 1) * 255) >> 8), UInt8(((UInt32(c.g) + 1) * 255) >> 8),
                                  UInt8(((UInt32(c.b) + 1) * 255) >> 8), UInt8(((UInt32(c.a) + 1) * 255) >> 8));
        // The size curve 0.5 -> 1.5 with flat ends, a cubic.
        p.sizes[i] = p.sim.size[i] * (0.5f + t * t * (3.0f - 2.0f * t));
    }
    const Matrix4x4f& v = f.view;
    const Matrix4x4f& inv = f.inverseView;
    const Vector3f facing = f.inputs.facingNormal;
    const float weight = f.inputs.cornerNormalWeight;
    for (size_t begin = 0; begin < kParticleCount; begin += kChunkParticles)
    {
        const size_t end = std::min(kParticleCount, begin + kChunkParticles);
        ParticleQuadVertex* out = f.plainChunk.data();
        for (size_t i = begin; i < end; ++i, out += 4)
        {
            const Vector3f& q = p.sim.position[i];
            const Vector3f pos(v[0] * q.x + v[4] * q.y + v[8] * q.z + v[12], v[1] * q.x + v[5] * q.y + v[9] * q.z + v[13],
                               v[2] * q.x + v[6] * q.y + v[10] * q.z + v[14]);
            const float limit = f.inputs.maxSizeSlope * pos.z + f.inputs.maxSizeOffset;
            const float h = std::min(p.sizes[i], limit) * 0.5f;
            const float c = std::cos(p.rotation[i]), s = std::sin(p.rotation[i]);
            const Vector3f a(s - c, s + c, 0.0f), b(s + c, c - s, 0.0f);
            const Vector3f na(inv[0] * a.x + inv[4] * a.y, inv[1] * a.x + inv[5] * a.y, inv[2] * a.x + inv[6] * a.y);
            const Vector3f nb(inv[0] * b.x + inv[4] * b.y, inv[1] * b.x + inv[5] * b.y, inv[2] * b.x + inv[6] * b.y);
            const ColorRGBA32 color = p.colors[i];
            out[0] = ParticleQuadVertex{pos + a * h, facing + na * weight, color, Vector2f(0, 1), Vector4f(0, 1, 0, 0)};
            out[1] = ParticleQuadVertex{pos + b * h, facing + nb * weight, color, Vector2f(1, 1), Vector4f(1, 1, 0, 0)};
            out[2] = ParticleQuadVertex{pos - a * h, facing - na * weight, color, Vector2f(1, 0), Vector4f(1, 0, 0, 0)};
            out[3] = ParticleQuadVertex{pos - b * h, facing - nb * weight, color, Vector2f(0, 0), Vector4f(0, 0, 0, 0)};
        }
    }
}

// A world-space billboard system of count resting particles (gravity, colour and size over lifetime, ages spread
// over the whole life, none ending while the bench runs), ready for UpdateSystem.
ParticleSystem& MakeFrameSystem(GameObject& go, size_t count)
{
    ParticleSystem& system = MakePlayingSystem(go, count);
    MinMaxGradient& gradient = system.GetColorModule().gradient;
    GradientColorKey colorKeys[kGradientKeys];
    GradientAlphaKey alphaKeys[2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    for (int k = 0; k < kGradientKeys; ++k)
        colorKeys[k] = {ColorRGBAf(kGradientColors[k].r / 255.0f, kGradientColors[k].g / 255.0f,
                                   kGradientColors[k].b / 255.0f),
                        kGradientTimes[k]};
    gradient.maxGradient.SetKeys(colorKeys, kGradientKeys, alphaKeys, 2);

    ParticleSystemParticles& ps = system.GetParticles();
    ps.Resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        ps.position[i] = Spread(i, 0.01f);
        ps.velocity[i] = Spread(i, 0.001f);
        ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        ps.rotation[i] = float(i) * 0.001f;
        ps.size[i] = 0.2f;
        ps.color[i] = ColorRGBA32(255, 255, 255, 255);
        ps.randomSeed[i] = UInt32(i * 2654435761u);
        ps.lifetime[i] = kLifetime * (1.0f - 0.99f * float(i) / float(count));
        ps.startLifetime[i] = kLifetime;
    }
    return system;
}

bool BuildFrameScene()
{
    s_Frame = new FrameScene;
    FrameScene& f = *s_Frame;
    f.system = &MakeFrameSystem(s_Scene->objects.Make(Vector3f(0.0f, 0.0f, 0.0f)), kParticleCount);
    ParticleSystem& system = *f.system;
    const ParticleSystemParticles& ps = system.GetParticles();
    PlainFrameParticles& plain = f.plain;
    for (size_t i = 0; i < kParticleCount; ++i)
    {
        plain.sim.position.push_back(ps.position[i]);
        plain.sim.velocity.push_back(ps.velocity[i]);
        plain.sim.animatedVelocity.push_back(ps.animatedVelocity[i]);
        plain.sim.lifetime.push_back(ps.lifetime[i]);
        plain.sim.size.push_back(ps.size[i]);
        plain.startLifetime.push_back(ps.startLifetime[i]);
        plain.rotation.push_back(ps.rotation[i]);
    }
    plain.colors.resize(kParticleCount);
    plain.sizes.resize(kParticleCount);

    // The renderer's per-draw arrays, made once here.
    f.colors.resize(kParticleCount);
    f.sizes.resize(kParticleCount);
    f.arrays.colors = f.colors.data();
    f.arrays.sizes = f.sizes.data();
    f.arrays.count = f.arrays.capacity = kParticleCount;

    // A perspective camera 10 units in front of the particles; the size limit of m_MaxParticleSize 0.5 with a
    // near plane 0.3 wide at 0.3 (a 53 degree field of view).
    f.view.SetTRInverse(Vector3f(0.5f, 0.5f, 10.0f), Quaternionf::identity());
    InvertMatrix4x4Full(f.view, f.inverseView);
    f.inputs.maxSizeSlope = -(0.3f * 0.5f) / 0.3f;
    f.inputs.maxSizeOffset = 0.0f;
    SetParticleModeInputs(f.inputs, 0, f.view, f.inverseView, 1.0f);
    f.chunk.resize(4 * kChunkParticles);
    f.plainChunk.resize(4 * kChunkParticles);

    SystemFrame(f);
    PlainRenderFrame(f, s_Scene->gravity * kFrameTime, s_Scene->margin);
    f.firstFrameSystem = f.chunk[4 * (kChunkParticles - 1)];
    f.firstFramePlain = f.plainChunk[4 * (kChunkParticles - 1)];
    return system.GetParticleCount() == kParticleCount;
}

void BM_PlainParticleFrame(benchmark::State& state)
{
    const Vector3f gravityStep = s_Scene->gravity * kFrameTime;
    for (auto _ : state)
    {
        PlainRenderFrame(*s_Frame, gravityStep, s_Scene->margin);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}
BENCHMARK(BM_PlainParticleFrame)->Unit(benchmark::kMicrosecond);

void BM_ParticleSystemFrame(benchmark::State& state)
{
    if (s_Frame->system->GetParticleCount() != kParticleCount)
    {
        state.SkipWithError("the system does not hold its particles");
        return;
    }
    for (auto _ : state)
    {
        SystemFrame(*s_Frame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}
BENCHMARK(BM_ParticleSystemFrame)->Unit(benchmark::kMicrosecond);

// The batch: four renderers of a quarter of the particles each, drawn together as a camera's batch renderer would.
constexpr size_t kBatchRenderers = 4;

// The current camera: the frame's view, perspective, near plane 0.3 wide at 0.3.
class BenchCamera : public CameraViews
{
public:
    bool GetCurrentView(CameraView& out) override
    {
        out = view;
        return true;
    }
    CameraView view;
};

struct BatchScene
{
    std::unique_ptr<ScopedRecordingGfxDevice> device;
    BenchCamera camera;
    std::vector<BatchInstanceData> entries;
    ChannelAssigns channels;
};
BatchScene* s_Batch = nullptr;

bool BuildBatchScene()
{
    s_Batch = new BatchScene;
    BatchScene& b = *s_Batch;
    b.device = std::make_unique<ScopedRecordingGfxDevice>();
    b.camera.view.cameraID = 1;
    b.camera.view.worldToCamera = s_Frame->view;
    b.camera.view.cameraToWorld = s_Frame->inverseView;
    b.camera.view.nearClip = 0.3f;
    b.camera.view.nearPlaneViewportWidth = 0.3f;
    SetCameraViews(&b.camera);
    (*b.device)->SetViewMatrix(s_Frame->view.GetPtr());
    for (size_t k = 0; k < kBatchRenderers; ++k)
    {
        GameObject& go = s_Scene->objects.Make(Vector3f(0.0f, 0.0f, 0.0f));
        MakeFrameSystem(go, kParticleCount / kBatchRenderers);
        ParticleSystemRenderer& renderer = bench::Add<ParticleSystemRenderer>(go);
        b.entries.push_back(BatchInstanceData{Matrix4x4f(), &renderer, 0, TransformType()});
    }
    return true;
}

void BM_FourRenderersBatch(benchmark::State& state)
{
    BatchScene& b = *s_Batch;
    RecordingGfxDevice& device = **b.device;
    ParticleSystemRenderer& first = static_cast<ParticleSystemRenderer&>(*b.entries[0].renderer);
    for (auto _ : state)
    {
        first.RenderMultiple(b.entries.data(), b.entries.size(), b.channels);
        device.ClearCalls();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
}
BENCHMARK(BM_FourRenderersBatch)->Unit(benchmark::kMicrosecond);

void ReportBatch(const RatioReporter& reporter)
{
    // The draws of one batch, counted again outside the timing.
    RecordingGfxDevice& device = **s_Batch->device;
    device.ClearCalls();
    static_cast<ParticleSystemRenderer&>(*s_Batch->entries[0].renderer)
        .RenderMultiple(s_Batch->entries.data(), s_Batch->entries.size(), s_Batch->channels);
    std::printf("batch of %zu renderers of %zu particles: %zu draws, %zu vertices in the last chunk\n",
                kBatchRenderers, kParticleCount / kBatchRenderers, size_t(device.CountCalls("DynamicVBO.DrawChunk")),
                size_t(device.GetRecordingDynamicVBO().releasedVertices));
    const double batch = reporter.Time("BM_FourRenderersBatch");
    if (batch > 0.0)
        std::printf("  batch's draw without the update, on the recording device (it clears each chunk), ns per "
                    "particle (information): %.2f\n",
                    batch * 1000.0 / kParticleCount);
}

void ReportFrame(const RatioReporter& reporter)
{
    const FrameScene& f = *s_Frame;
    const ParticleQuadVertex& a = f.firstFrameSystem;
    const ParticleQuadVertex& b = f.firstFramePlain;
    std::printf("frame: particle %zu's corner 0 after the first frame: colour system (%d, %d, %d, %d), plain loop "
                "(%d, %d, %d, %d); position system (%.4f, %.4f, %.4f), plain loop (%.4f, %.4f, %.4f)\n",
                kChunkParticles - 1, a.color.r, a.color.g, a.color.b, a.color.a, b.color.r, b.color.g, b.color.b,
                b.color.a, a.position.x, a.position.y, a.position.z, b.position.x, b.position.y, b.position.z);
    bench::PrintRatio(reporter, "10 000 particles' frame to quads / plain SoA loop (goal <= 2)",
                      "BM_ParticleSystemFrame", "BM_PlainParticleFrame");
    std::printf("ns per particle and frame: system %.2f, plain loop %.2f\n",
                reporter.Time("BM_ParticleSystemFrame") * 1000.0 / kParticleCount,
                reporter.Time("BM_PlainParticleFrame") * 1000.0 / kParticleCount);
}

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
    ReportFrame(reporter);
    ReportBatch(reporter);
}

const bool s_Registered = bench::Register({
    .setUp =
        [] {
            StartEngineClasses(&bench::DeclareModuleClasses<&DeclareParticleBenchClasses>);
            return BuildScene() && BuildFrameScene() && BuildBatchScene();
        },
    .report = Report,
    .tearDown =
        [] {
            s_Scene->system->FinishUpdate();
            s_Frame->system->FinishUpdate();
            s_Scene->objects.DestroyAll();
            SetCameraViews(nullptr);
            s_Batch->device.reset();
            SetIPhysics(nullptr);
            delete s_Batch;
            delete s_Frame;
            delete s_Scene;
            s_Batch = nullptr;
            s_Frame = nullptr;
            s_Scene = nullptr;
        },
});
} // namespace
