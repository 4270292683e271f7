#pragma once
// MeshRenderer (class 23, base Renderer, renderer type 1): draws the mesh its
// game object's MeshFilter hands it, one mesh subset per material. It sits in
// its mesh's user list and hears "OnDidModifyMesh", "OnDidModifyMeshBounds"
// and "OnDidModifyMeshDelete". Under a non-uniform scale it draws a private
// pre-scaled copy of the mesh (hidden, owned and destroyed by the renderer)
// with a matrix that keeps position and rotation only. Runs of compatible
// batch entries draw together (RenderMultiple): statically batched renderers
// through one indexed draw per run, small meshes through the device's
// dynamic batching. Serializes only Renderer's fields. Main thread only.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Scene/ObjectUserList.h"

class Mesh;

// Batching limits of RenderMultiple.
constexpr UInt32 kDynamicBatchMaxMeshVertices = 300;
constexpr UInt32 kDynamicBatchMaxVertexChannelProduct = 900;
constexpr UInt32 kDynamicBatchMaxIndices = 32000;
constexpr UInt32 kDynamicBatchMaxVertices = 65535;

// Whether a subset of vertexCount vertices of mesh batches dynamically with
// the pass's source channel mask: no stream compression, an index buffer, at
// most 300 vertices and vertices x channels at most 900.
bool CanDynamicBatchMesh(const Mesh& mesh, UInt32 channelMask, UInt32 vertexCount);

class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, kMeshRendererClassID)
public:
    MeshRenderer(MemLabelId label, int mode);
    // Destroys the scaled copy and leaves the mesh's user list.
    ~MeshRenderer() override;

    // The message handlers of class 23 and its unused-asset shortcut (its game
    // object, materials, batch root, probe anchor and mesh).
    static void InitializeClass();
    static void CleanupClass();
    // Renderer's, then UpdateCachedMesh.
    void PostLoad(int mode) override;
    // Renderer's, then the scaled copy goes.
    void Deactivate(int deactivationMode) override;
    void UpdateLocalBounds() override;
    // Renderer's, then the scaled copy goes (a static batch never draws one).
    void SetSubsetIndex(int index, int subset) override;

    // ---- Drawing ----
    // One subset of the mesh used for rendering with the pass's channels.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // Two or more collected entries of renderer type 1 (BatchRenderer::Flush).
    void RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelAssigns& channels) override;
    // The cached mesh's instance ID while statically batched, else 0.
    int GetStaticBatchIndex() const override;
    // The cached mesh's internal identifier, 0 without a mesh.
    UInt32 GetMeshSortKey() const override;

    // ---- The mesh ----
    // Stores the reference, then UpdateCachedMesh (MeshFilter calls it).
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMeshReference() const { return m_MeshReference; }
    // The resolved mesh, null when none or deleted.
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // Resolves the reference; a different mesh drops the static batch (subset
    // indices), sets the scale check and mesh-changed flags, dirties transform
    // and bounds and moves the user-list link to the new mesh.
    void UpdateCachedMesh();
    // The scaled copy for a non-uniform scale (made, rebuilt or destroyed as
    // the scale asks), else the cached mesh; null without one.
    Mesh* GetMeshUsedForRendering();
    // Deletes the scaled copy; nothing without one. Afterwards the scale check is
    // pending, so a renderer activated again under the same scale finds its copy.
    void DestroyScaledMesh();
    // The private scaled copy, or null.
    Mesh* GetScaledMesh() const { return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : nullptr; }
    bool IsScaleCheckPending() const { return m_ScaleCheckPending; }

    // ---- Message handling (the class's handlers call these) ----
    void TransformChanged(int changeFlags);
    void DidModifyMeshBounds();
    void DidModifyMesh();
    void WillDestroyMesh();

private:
    struct ScaledMesh
    {
        Matrix4x4f scaleMatrix;
        Mesh* mesh = nullptr;
    };

    ObjectUserLink m_MeshUserLink;
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_MeshReference;
    ScaledMesh* m_ScaledMesh = nullptr;
    bool m_ScaleCheckPending = true;
    bool m_MeshChanged = false;
};
