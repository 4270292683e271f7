#pragma once
// ParticleSystemRenderer (class 199, base Renderer, renderer type 8): the
// record of the renderer that will draw the particle system on its game
// object (and the renderer-less systems below it). The system hands it its
// bounds after each update; becoming invisible lets the system cull itself.
// Drawing is not here yet: Render and RenderMultiple draw nothing, and the
// mesh cache and its "OnDidModifyMeshDelete" handler come with drawing.
#include <cstddef>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Scene/ObjectUserList.h"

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

    ParticleSystemRenderer(MemLabelId label, int mode);
    ~ParticleSystemRenderer() override;

    // Nothing to install until drawing brings the mesh-delete handler.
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

    // ---- Drawing (nothing drawn yet) ----
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelAssigns& channels) override;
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
    // Both empty until drawing: cachedMeshes stays empty.
    void UpdateCachedMeshes();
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
