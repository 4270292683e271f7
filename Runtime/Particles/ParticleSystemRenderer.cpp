#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Particles/ParticleMath.h"
#include "Runtime/Particles/ParticleQuadGeneration.h"
#include "Runtime/Particles/ParticleRenderArrays.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Textures/CameraView.h"

namespace particlerenderer
{
ParticleSystem* SystemOn(const GameObject* go)
{
    return go != nullptr ? static_cast<ParticleSystem*>(go->QueryComponent(kParticleSystemClassID)) : nullptr;
}

bool HasRenderer(const GameObject* go)
{
    return go != nullptr && go->QueryComponent(kParticleSystemRendererClassID) != nullptr;
}

// The systems drawn with system's renderer: itself at the top, then depth first in child order every child
// system without a renderer of its own (one with a renderer cuts off everything below it).
template<class Visit>
void WalkDrawnSystems(ParticleSystem& system, bool top, Visit& visit)
{
    GameObject* go = system.GetGameObject();
    if (!top && HasRenderer(go))
        return;
    visit(system);
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        if (ParticleSystem* childSystem = child != nullptr ? SystemOn(child->GetGameObject()) : nullptr)
            WalkDrawnSystems(*childSystem, false, visit);
    }
}

// The render transform of the system's renderer, else the system's own transform.
Transform* DrawingFrame(ParticleSystem& system)
{
    GameObject* go = system.GetGameObject();
    if (go == nullptr)
        return nullptr;
    if (auto* renderer = static_cast<ParticleSystemRenderer*>(go->QueryComponent(kParticleSystemRendererClassID)))
        return &renderer->GetRenderTransform();
    return static_cast<Transform*>(go->GetTransformComponent());
}

// A stored value that is not finite reads as the field's default.
float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }
} // namespace particlerenderer

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, int mode)
    : Renderer(kRendererParticleSystem, label, mode)
{
    // Visible once UpdateSceneNode finds a particle system on the game object.
    SetVisible(false);
}

void ParticleSystemRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    UpdateCachedMeshes();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxParticleSize = std::max(particlerenderer::FiniteOr(m_MaxParticleSize, 0.5f), 0.0f);
    m_NormalDirection = std::clamp(particlerenderer::FiniteOr(m_NormalDirection, 1.0f), 0.0f, 1.0f);
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_RenderMode = kParticleRenderBillboard;
    m_SortMode = kParticleSortNone;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    m_Mesh = m_Mesh1 = m_Mesh2 = m_Mesh3 = PPtr<Mesh>();
    localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void ParticleSystemRenderer::BecameVisible()
{
    Super::BecameVisible();
    if (ParticleSystem* system = particlerenderer::SystemOn(GetGameObject()))
        system->Uncull();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    if (ParticleSystem* system = particlerenderer::SystemOn(GetGameObject()))
        system->CullIfPossible();
}

void ParticleSystemRenderer::UpdateLocalBounds()
{
    m_TransformInfo.localAABB = GetLocalAABB();
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Super::UpdateTransformInfo();
    // Undo the base's scaled boxes: the particle box is in the render transform's unscaled frame.
    UpdateLocalBounds();
    m_TransformInfo.worldAABB = GetWorldAABB();
}

void ParticleSystemRenderer::UpdateSceneNode()
{
    if (particlerenderer::SystemOn(GetGameObject()) != nullptr)
    {
        SetVisible(true);
        SetBoundsDirty();
    }
    else
    {
        SetNeedsSceneUpdate(false);
    }
    Super::UpdateSceneNode();
}

namespace particlerenderer
{
ParticleSystemRenderer& EntryRenderer(const BatchInstanceData& entry)
{
    return *static_cast<ParticleSystemRenderer*>(static_cast<BaseRenderer*>(entry.renderer));
}

Matrix4x4f DeviceViewMatrix(GfxDevice& device)
{
    Matrix4x4f view;
    std::memcpy(view.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16);
    return view;
}

// The per-draw memory: the arrays and the combined buffer's block, freed on every way out.
struct DrawMemory
{
    ParticleRenderArrays arrays;
    void* block = nullptr;

    ~DrawMemory()
    {
        VELMO_FREE(kMemTempAlloc, arrays.colors);
        VELMO_FREE(kMemTempAlloc, arrays.sizes);
        VELMO_FREE(kMemTempAlloc, arrays.sheetFrames);
        VELMO_FREE(kMemTempAlloc, block);
    }
    bool AllocateArrays(size_t n, bool withSheetFrames)
    {
        arrays.count = arrays.capacity = n;
        arrays.colors = static_cast<ColorRGBA32*>(VELMO_MALLOC(kMemTempAlloc, n * sizeof(ColorRGBA32)));
        arrays.sizes = static_cast<float*>(VELMO_MALLOC(kMemTempAlloc, n * sizeof(float)));
        if (withSheetFrames)
            arrays.sheetFrames = static_cast<float*>(VELMO_MALLOC(kMemTempAlloc, n * sizeof(float)));
        return arrays.colors != nullptr && arrays.sizes != nullptr &&
               (!withSheetFrames || arrays.sheetFrames != nullptr);
    }
};

// Particles of a local-space system copied into the combined buffer come into world space.
void ConvertToWorld(ParticleSystemParticles& ps, size_t begin, size_t end, const Matrix4x4f& localToWorld)
{
    for (size_t i = begin; i < end; ++i)
    {
        ps.position[i] = localToWorld.MultiplyPoint3(ps.position[i]);
        ps.velocity[i] = localToWorld.MultiplyVector3(ps.velocity[i]);
        ps.animatedVelocity[i] = localToWorld.MultiplyVector3(ps.animatedVelocity[i]);
    }
    if (ps.usesAxisOfRotation)
        for (size_t i = begin; i < end; ++i)
            ps.axisOfRotation[i] = localToWorld.MultiplyVector3(ps.axisOfRotation[i]);
}

Matrix4x4f LocalToWorldNoScale(ParticleSystem& system)
{
    GameObject* go = system.GetGameObject();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
    return transform != nullptr ? transform->GetLocalToWorldMatrixNoScale() : Matrix4x4f();
}

// Copies every drawn system's particles into the combined buffer (the system first, then the
// renderer-less ones below it, depth first), in world space, with each system's render values.
void GatherParticles(ParticleSystem& top, ParticleSystemParticles& combined, ParticleRenderArrays& arrays,
                     bool withAxis)
{
    const size_t total = combined.GetParticleCount();
    size_t at = 0;
    auto visit = [&](ParticleSystem& s) {
        const size_t n = std::min(s.GetParticleCount(), total - at);
        if (n == 0)
            return;
        combined.CopyFrom(s.GetParticles(), at, withAxis, false);
        if (s.GetReadOnlyState().moveWithTransform)
            ConvertToWorld(combined, at, at + n, LocalToWorldNoScale(s));
        ParticleSystem::UpdateRenderModules(s, combined, arrays, at, at + n);
        at += n;
    };
    WalkDrawnSystems(top, true, visit);
}

// The camera-derived inputs of the quad generators.
ParticleGeometryInputs MakeGeometryInputs(const ParticleSystem& system, const ParticleSystemRenderer& renderer,
                                          const CameraView& camera, const Matrix4x4f& view,
                                          const Matrix4x4f& inverseView, const ParticleRenderArrays& arrays)
{
    ParticleGeometryInputs inputs;
    const float width = camera.nearPlaneViewportWidth * renderer.m_MaxParticleSize;
    if (camera.orthographic)
    {
        inputs.maxSizeSlope = 0.0f;
        inputs.maxSizeOffset = width;
    }
    else if (camera.nearClip > 0.0f)
    {
        inputs.maxSizeSlope = -width / camera.nearClip;
        inputs.maxSizeOffset = 0.0f;
    }
    else
    {
        // No near plane to measure at (the camera never leaves one): no limit rather than 0 / 0.
        inputs.maxSizeSlope = 0.0f;
        inputs.maxSizeOffset = FLT_MAX;
    }
    inputs.cameraVelocity = view.MultiplyVector3(camera.velocity);
    int tilesX = 1, tilesY = 1;
    system.GetUVTiles(tilesX, tilesY);
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    inputs.tilesX = tilesX;
    inputs.tilesY = tilesY;
    // In double: the int product of two large tile counts would overflow.
    inputs.tileCount = static_cast<float>(double(tilesX) * double(tilesY));
    inputs.tileWidth = 1.0f / static_cast<float>(tilesX);
    inputs.tileHeight = 1.0f / static_cast<float>(tilesY);
    inputs.hasSheetFrames = arrays.sheetFrames != nullptr;
    SetParticleModeInputs(inputs, renderer.m_RenderMode, view, inverseView, renderer.m_NormalDirection);
    return inputs;
}
} // namespace particlerenderer

void ParticleSystemRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    ParticleSystem::SyncJobs();
    ParticleSystem* system = particlerenderer::SystemOn(GetGameObject());
    CameraView camera;
    if (system == nullptr || !GetCameraViews().GetCurrentView(camera))
        return;
    const size_t n = CountParticles(*system, true);
    if (n == 0)
        return;
    // Drawn alone (mesh mode, a batch of one) the renderer's block applies as it does in a batch.
    if (const MaterialPropertyBlock* properties = GetCustomProperties())
        GetGfxDevice().SetMaterialProperties(*properties);
    DrawParticles(*system, *this, channels, nullptr, n);
}

void ParticleSystemRenderer::RenderMultiple(const BatchInstanceData* entries, size_t count,
                                            const ChannelAssigns& channels)
{
    ParticleSystem::SyncJobs();
    CameraView camera;
    if (entries == nullptr || !GetCameraViews().GetCurrentView(camera))
        return;
    size_t start = 0;     // the group's first entry
    size_t total = 0;     // its particles
    bool grouped = false; // it holds an entry with a particle system
    size_t i = 0;
    while (i < count)
    {
        ParticleSystemRenderer& renderer = particlerenderer::EntryRenderer(entries[i]);
        ParticleSystem* system = particlerenderer::SystemOn(renderer.GetGameObject());
        if (system == nullptr)
        {
            // Passed over (DrawBatch counts only the entries with a system).
            ++i;
            continue;
        }
        const size_t b = CountParticles(*system, true);
        if (total + b <= kMaxParticlesPerChunk)
        {
            total += b;
            grouped = true;
            ++i;
            continue;
        }
        if (grouped)
        {
            // This entry starts the next group and is looked at again.
            DrawBatch(entries + start, i - start, total, channels);
            start = i;
        }
        else
        {
            DrawBatch(entries + i, 1, b, channels);
            start = ++i;
        }
        total = 0;
        grouped = false;
    }
    if (grouped)
        DrawBatch(entries + start, count - start, total, channels);
}

void ParticleSystemRenderer::DrawBatch(const BatchInstanceData* entries, size_t count, size_t total,
                                       const ChannelAssigns& channels)
{
    // Entries without a particle system are no members: neither the first entry nor counted.
    const BatchInstanceData* first = nullptr;
    int members = 0;
    for (size_t i = 0; i < count; ++i)
        if (particlerenderer::SystemOn(particlerenderer::EntryRenderer(entries[i]).GetGameObject()) != nullptr)
        {
            first = first != nullptr ? first : &entries[i];
            ++members;
        }
    if (first == nullptr || total == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    if (const MaterialPropertyBlock* properties = particlerenderer::EntryRenderer(*first).GetCustomProperties())
        device.SetMaterialProperties(*properties);
    if (total > kMaxParticlesPerChunk)
    {
        // A single entry beyond one chunk draws itself in chunks.
        for (size_t i = 0; i < count; ++i)
        {
            ParticleSystemRenderer& renderer = particlerenderer::EntryRenderer(entries[i]);
            if (ParticleSystem* system = particlerenderer::SystemOn(renderer.GetGameObject()))
                if (const size_t b = CountParticles(*system, true))
                    DrawParticles(*system, renderer, channels, nullptr, b);
        }
        return;
    }
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kParticleQuadChannelMask, UInt32(4 * total), 0, kDrawQuads, &vertices, &indices))
        return;
    ParticleQuadVertex* dest = static_cast<ParticleQuadVertex*>(vertices);
    size_t written = 0;
    for (size_t i = 0; i < count && written < total; ++i)
    {
        ParticleSystemRenderer& renderer = particlerenderer::EntryRenderer(entries[i]);
        ParticleSystem* system = particlerenderer::SystemOn(renderer.GetGameObject());
        if (system == nullptr)
            continue;
        // Never past the chunk, whatever changed since the group was counted.
        const size_t b = std::min(CountParticles(*system, true), total - written);
        if (b == 0)
            continue;
        DrawParticles(*system, renderer, channels, dest + 4 * written, b);
        written += b;
    }
    vbo.ReleaseChunk(UInt32(4 * written), 0);
    const Matrix4x4f view = particlerenderer::DeviceViewMatrix(device);
    device.SetViewMatrix(Matrix4x4f().GetPtr());
    vbo.DrawChunk(channels);
    if (members > 1)
        device.AddBatchingStats(int(2 * written), int(4 * written), members);
    device.SetViewMatrix(view.GetPtr());
}

void ParticleSystemRenderer::DrawParticles(ParticleSystem& system, ParticleSystemRenderer& renderer,
                                           const ChannelAssigns& channels, ParticleQuadVertex* target, size_t n)
{
    // A batch's share of its chunk that ends up unwritten holds degenerate quads (nothing is rasterised).
    auto clearTarget = [&] {
        if (target != nullptr)
            std::memset(static_cast<void*>(target), 0, 4 * n * sizeof(ParticleQuadVertex));
    };
    const int mode = renderer.m_RenderMode;
    CameraView camera;
    // Mesh particles never share a quad chunk (their own chunks cannot open inside one); unknown modes draw nothing.
    if (n == 0 || mode < kParticleRenderBillboard || mode > kParticleRenderMesh ||
        (target != nullptr && mode == kParticleRenderMesh) || !GetCameraViews().GetCurrentView(camera))
    {
        clearTarget();
        return;
    }

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view = particlerenderer::DeviceViewMatrix(device);
    if (mode == kParticleRenderMesh)
        SetUsesAxisOfRotationBelow(system, true);

    particlerenderer::DrawMemory memory;
    ParticleSystemParticles combined;
    ParticleSystemParticles* ps = &system.GetParticles();
    const bool isCombined = ps->GetParticleCount() < n;
    Matrix4x4f systemMatrix;
    if (isCombined)
    {
        memory.block = VELMO_MALLOC_ALIGNED(kMemTempAlloc, n * ParticleSystemParticles::kMaxBytesPerParticle, 16);
        if (memory.block == nullptr || !memory.AllocateArrays(n, false))
        {
            clearTarget();
            return;
        }
        combined.usesAxisOfRotation = mode == kParticleRenderMesh;
        combined.BindToMemory(memory.block, n);
        particlerenderer::GatherParticles(system, combined, memory.arrays, combined.usesAxisOfRotation);
        ps = &combined;
        if (renderer.m_SortMode != kParticleSortNone)
            SortParticles(view, combined, renderer.m_SortMode, &memory.arrays);
    }
    else
    {
        n = std::min(n, ps->GetParticleCount());
        if (system.GetReadOnlyState().moveWithTransform)
            systemMatrix = particlerenderer::LocalToWorldNoScale(system);
        if (!memory.AllocateArrays(n, system.GetUVModule().enabled))
        {
            clearTarget();
            return;
        }
        if (renderer.m_SortMode != kParticleSortNone)
            SortParticles(view * systemMatrix, *ps, renderer.m_SortMode, nullptr);
        ParticleSystem::UpdateRenderModules(system, *ps, memory.arrays, 0, n);
    }

    if (mode == kParticleRenderMesh)
    {
        renderer.DrawMeshParticles(*ps, memory.arrays, view, systemMatrix, channels);
        return;
    }

    Matrix4x4f inverseView;
    if (!InvertMatrix4x4Full(view, inverseView))
        inverseView = camera.cameraToWorld;
    const ParticleGeometryInputs inputs =
        particlerenderer::MakeGeometryInputs(system, renderer, camera, view, inverseView, memory.arrays);
    const ParticleStretchSettings stretch{renderer.m_CameraVelocityScale, renderer.m_VelocityScale,
                                          renderer.m_LengthScale};
    const Matrix4x4f viewSystem = view * systemMatrix;
    if (target != nullptr)
    {
        const size_t written =
            GenerateParticleQuads(mode, inputs, stretch, viewSystem, inverseView, *ps, memory.arrays, target, 0, n);
        if (written < 4 * n)
            std::memset(static_cast<void*>(target + written), 0, (4 * n - written) * sizeof(ParticleQuadVertex));
        return;
    }
    DynamicVBO& vbo = device.GetDynamicVBO();
    for (size_t begin = 0; begin < n; begin += kMaxParticlesPerChunk)
    {
        const size_t end = std::min(n, begin + kMaxParticlesPerChunk);
        const UInt32 vertexCount = UInt32(4 * (end - begin));
        void* vertices = nullptr;
        void* indices = nullptr;
        // A refused chunk ends this renderer's drawing for the frame.
        if (!vbo.GetChunk(kParticleQuadChannelMask, vertexCount, 0, kDrawQuads, &vertices, &indices))
            return;
        const size_t written = GenerateParticleQuads(mode, inputs, stretch, viewSystem, inverseView, *ps,
                                                     memory.arrays, static_cast<ParticleQuadVertex*>(vertices),
                                                     begin, end);
        vbo.ReleaseChunk(UInt32(written), 0);
        // The vertices are in view space.
        device.SetViewMatrix(Matrix4x4f().GetPtr());
        vbo.DrawChunk(channels);
        device.SetViewMatrix(view.GetPtr());
    }
}

void ParticleSystemRenderer::SortParticles(const Matrix4x4f& view, ParticleSystemParticles& ps, int sortMode,
                                           ParticleRenderArrays* arrays)
{
    struct SortPair
    {
        UInt32 index;
        SInt32 key;
    };
    static_assert(sizeof(SortPair) == 8, "a sort pair is 8 bytes");
    constexpr size_t kStackBytes = 1984;

    const size_t n = ps.GetParticleCount();
    if (n < 2 || n > UINT32_MAX || sortMode < kParticleSortByDistance || sortMode > kParticleSortOldestFirst)
        return;
    alignas(SortPair) unsigned char stack[kStackBytes];
    const bool onStack = n * sizeof(SortPair) <= kStackBytes;
    SortPair* pairs = onStack ? reinterpret_cast<SortPair*>(stack)
                              : static_cast<SortPair*>(VELMO_MALLOC(kMemTempAlloc, n * sizeof(SortPair)));
    if (pairs == nullptr)
        return;

    for (size_t i = 0; i < n; ++i)
    {
        float value;
        if (sortMode == kParticleSortByDistance)
            value = view[2] * ps.position[i].x + view[6] * ps.position[i].y + view[10] * ps.position[i].z;
        else if (sortMode == kParticleSortYoungestFirst)
            value = ps.startLifetime[i] - ps.lifetime[i];
        else
            value = -(ps.startLifetime[i] - ps.lifetime[i]);
        // Saturating: values beyond about 53 687 would not fit 32 bits.
        pairs[i] = SortPair{UInt32(i), SInt32(SaturateToInt(value * 40000.0f))};
    }
    std::sort(pairs, pairs + n, [](const SortPair& a, const SortPair& b) { return a.key < b.key; });

    // Slot j takes particle pairs[j].index: follow each cycle with swaps, marking the slots done.
    ColorRGBA32* colors = arrays != nullptr ? arrays->colors : nullptr;
    float* sizes = arrays != nullptr ? arrays->sizes : nullptr;
    float* sheetFrames = arrays != nullptr ? arrays->sheetFrames : nullptr;
    for (size_t j = 0; j < n; ++j)
    {
        size_t slot = j;
        for (;;)
        {
            const size_t source = pairs[slot].index;
            pairs[slot].index = UInt32(slot);
            if (source == j)
                break;
            ps.Swap(slot, source);
            if (colors != nullptr)
                std::swap(colors[slot], colors[source]);
            if (sizes != nullptr)
                std::swap(sizes[slot], sizes[source]);
            if (sheetFrames != nullptr)
                std::swap(sheetFrames[slot], sheetFrames[source]);
            slot = source;
        }
    }
    if (!onStack)
        VELMO_FREE(kMemTempAlloc, pairs);
}

void ParticleSystemRenderer::SetLocalAABB(const AABB& box)
{
    localAABB = box;
    SetNeedsSceneUpdate(true);
}

AABB ParticleSystemRenderer::GetWorldAABB()
{
    Transform& transform = GetRenderTransform();
    AABB out;
    TransformBoundsByPose(localAABB, transform.GetPosition(), transform.GetRotation(), out);
    return out;
}

void ParticleSystemRenderer::CombineBounds(ParticleSystem& system, AABB& outBox, bool top)
{
    // World-space boxes come into the frame of the drawing renderer: the top system's.
    Transform* frame = particlerenderer::DrawingFrame(system);
    MinMaxAABB merged = top ? MinMaxAABB() : MinMaxAABB(outBox);
    auto visit = [&](ParticleSystem& s) {
        const MinMaxAABB& bounds = s.GetState().minMaxAABB;
        if (bounds.IsEmpty())
            return; // no particles yet: nothing to add
        AABB box = bounds.ToAABB();
        if (!s.GetReadOnlyState().moveWithTransform && frame != nullptr)
            InverseTransformBoundsByPose(box, frame->GetPosition(), frame->GetRotation(), box);
        merged.Encapsulate(box.GetMin());
        merged.Encapsulate(box.GetMax());
    };
    particlerenderer::WalkDrawnSystems(system, top, visit);
    outBox = merged.IsEmpty() ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) : merged.ToAABB();
}

size_t ParticleSystemRenderer::CountParticles(ParticleSystem& system, bool top)
{
    size_t count = 0;
    auto visit = [&count](ParticleSystem& s) { count += s.GetParticleCount(); };
    particlerenderer::WalkDrawnSystems(system, top, visit);
    return count;
}

void ParticleSystemRenderer::SetUsesAxisOfRotationBelow(ParticleSystem& system, bool top)
{
    auto visit = [](ParticleSystem& s) { s.SetUsesAxisOfRotation(); };
    particlerenderer::WalkDrawnSystems(system, top, visit);
}

IMPLEMENT_OBJECT_CLASS(ParticleSystemRenderer)
