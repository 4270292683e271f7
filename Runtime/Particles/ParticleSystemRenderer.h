#pragma once
// ParticleSystemRenderer (class 199, base Renderer, renderer type 8): draws the
// particle system on its game object together with every system below it that
// has no renderer of its own: a camera-facing quad per particle in the
// billboard modes (ParticleQuadGeneration.h) or a small mesh per particle.
// The system hands it its bounds after each update; becoming invisible lets
// the system cull itself. Consecutive particle renderers with one material are
// drawn in one chunk of the device's streaming buffer (RenderMultiple).
#include <cstddef>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Scene/ObjectUserList.h"

class ParticleSystemParticles;
struct ParticleQuadVertex;
struct ParticleRenderArrays;

class ParticleSystem;

enum ParticleRenderMode
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4,
};

enum ParticleSortMode
{
    kParticleSortNone = 0,
    kParticleSortByDistance = 1,
    kParticleSortYoungestFirst = 2,
    kParticleSortOldestFirst = 3,
};

class ParticleSystemRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer, kParticleSystemRendererClassID)
public:
    static constexpr int kMaxMeshes = 4;
    // One streaming chunk holds at most this many quads (4 vertices each).
    static constexpr size_t kMaxParticlesPerChunk = 5333;

    ParticleSystemRenderer(MemLabelId label, int mode);
    ~ParticleSystemRenderer() override;

    // The "OnDidModifyMeshDelete" and "OnDidModifyMesh" handlers.
    static void InitializeClass();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
    // The fields after the Renderer's, also read and written by the content builder.
    // m_SortMode is stored after the floats although it follows m_RenderMode in memory.
    template<class TransferFunction> void TransferOwnFields(TransferFunction& transfer);

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void UpdateLocalBounds() override;
    // The base's world matrix and transform type; the scene's box is GetWorldAABB and the local box is not
    // pre-scaled, since the particle bounds carry no scale.
    void UpdateTransformInfo() override;
    void UpdateSceneNode() override;

    // ---- Drawing ----
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelAssigns& channels) override;
    // n particles of system and the renderer-less systems below it, drawn with renderer's settings: written as
    // quads into target (a batch's chunk, 4n vertices) when given, else drawn in chunks of their own.
    static void DrawParticles(ParticleSystem& system, ParticleSystemRenderer& renderer, const ChannelAssigns& channels,
                              ParticleQuadVertex* target, size_t n);
    // One chunk for the entries with a particle system among count, holding total particles (a single entry
    // beyond a chunk draws itself).
    static void DrawBatch(const BatchInstanceData* entries, size_t count, size_t total, const ChannelAssigns& channels);
    // Sorts ps in place by sortMode under the view transform, arrays (may be null) swapped in step.
    static void SortParticles(const Matrix4x4f& view, ParticleSystemParticles& ps, int sortMode,
                              ParticleRenderArrays* arrays);
    // Mode 4: every particle of ps as one of the cached meshes; view is V, system the system matrix S.
    void DrawMeshParticles(const ParticleSystemParticles& ps, const ParticleRenderArrays& arrays,
                           const Matrix4x4f& view, const Matrix4x4f& system, const ChannelAssigns& channels);
    int GetParticleRenderMode() const override { return m_RenderMode; }
    float GetSortingFudge() const override { return m_SortingFudge; }

    // ---- Bounds ----
    const AABB& GetLocalAABB() const { return localAABB; }
    // Stores the box and queues the renderer's scene update.
    void SetLocalAABB(const AABB& box);
    // localAABB rotated and moved by the render transform (no scale).
    AABB GetWorldAABB();
    // The bounds system hands its renderer after an update (system and the renderer-less systems below it).
    static void CombineBounds(ParticleSystem& system, AABB& outBox, bool top);

    // ---- Meshes and the systems drawn ----
    // The usable meshes of m_Mesh..m_Mesh3 (exactly one sub-mesh), packed to the front, as triangle lists.
    void UpdateCachedMeshes();
    // Every cache slot holding mesh is cleared until the next UpdateCachedMeshes.
    void OnDidModifyMeshDelete(Mesh* mesh);
    // The particles drawn for system: its own, then the renderer-less systems below it.
    static size_t CountParticles(ParticleSystem& system, bool top);
    static void SetUsesAxisOfRotationBelow(ParticleSystem& system, bool top);
    Mesh* GetCachedMesh(int index) const { return cachedMeshes[index]; }
    const dynamic_array<UInt16>& GetCachedMeshIndices(int index) const { return cachedMeshIndices[index]; }

    int m_RenderMode = kParticleRenderBillboard;
    int m_SortMode = kParticleSortNone;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    Mesh* cachedMeshes[kMaxMeshes] = {}; // the usable meshes, packed to the front
    ObjectUserLink meshUserLinks[kMaxMeshes] = {ObjectUserLink(this), ObjectUserLink(this), ObjectUserLink(this),
                                                ObjectUserLink(this)};
    dynamic_array<UInt16> cachedMeshIndices[kMaxMeshes];
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_Mesh1;
    PPtr<Mesh> m_Mesh2;
    PPtr<Mesh> m_Mesh3;
    AABB localAABB;
};

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferOwnFields(transfer);
}

template<class TransferFunction>
void ParticleSystemRenderer::TransferOwnFields(TransferFunction& transfer)
{
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Mesh1, "m_Mesh1");
    transfer.Transfer(m_Mesh2, "m_Mesh2");
    transfer.Transfer(m_Mesh3, "m_Mesh3");
}
