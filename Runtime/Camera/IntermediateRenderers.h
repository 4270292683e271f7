#pragma once
// One-frame renderers: a draw queued for one frame becomes a lightweight
// renderer in a list, is culled and drawn like any other renderer and is
// destroyed when its list is cleared. A draw queued for a camera lives until
// that camera has rendered; one queued without a camera goes to the renderer
// scene's scene-wide list and lives until the end of the frame. Mesh draws
// come from the "MeshIntermediateRenderer" block pool (made by the runtime
// start-up). Main thread only.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Mesh/IRendererScene.h"
#include "Runtime/Mesh/Mesh.h"

class Camera;
class Material;
class MemoryPool;

class IntermediateRenderer : public BaseRenderer
{
public:
    // The list deletes its renderers through this base.
    ~IntermediateRenderer() override;

    // The matrix and bounds are final: nothing to refresh.
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    UInt32 GetLayerMask() const { return m_Layer >= 0 && m_Layer < 32 ? 1u << m_Layer : 0u; }

    // The renderer's own property block; point the custom properties at it
    // with UseEmbeddedProperties, then rehash.
    MaterialPropertyBlock& GetEmbeddedProperties() { return m_Properties; }
    void UseEmbeddedProperties() { m_CustomProperties = &m_Properties; }
    void SetSortingKey(UInt32 key) { m_SortingKey = key; }

    // Material, layer (0 outside 0..31), shadow flags, world matrix with its
    // scale class, local and world bounds; visible from birth, nothing dirty.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material, int layer,
                    bool castShadows, bool receiveShadows);

protected:
    explicit IntermediateRenderer(UInt8 rendererType) : BaseRenderer(rendererType) {}

    PPtr<Material> m_Material;
    MaterialPropertyBlock m_Properties;
    SInt32 m_Layer = 0;
};

class MeshIntermediateRenderer : public IntermediateRenderer, public MeshIntermediateUser
{
public:
    MeshIntermediateRenderer();
    ~MeshIntermediateRenderer() override;

    // Blocks come from the "MeshIntermediateRenderer" pool (the heap before
    // the runtime start-up made it).
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The stored sub-mesh (the argument is ignored); nothing once the mesh is gone.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // Stores the mesh (entering its user list) and the sub-mesh (0 when out of range with a mesh).
    void SetMesh(Mesh* mesh, int subMeshIndex);
    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }

    void OnMeshBoundsChanged() override {}
    void OnMeshDeleted() override;

private:
    Mesh* m_Mesh = nullptr;
    SInt32 m_SubMeshIndex = 0;
};

class IntermediateRenderers
{
public:
    IntermediateRenderers() = default;
    ~IntermediateRenderers() { Clear(); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // A node (the layer given, unchanged) and the renderer's world bounds; the list owns it.
    void Add(IntermediateRenderer* renderer, int layer);
    // Destroys every renderer at n and above.
    void Resize(int n);
    void Clear() { Resize(0); }
    const SceneNode* GetSceneNodes() const { return m_Nodes.data(); }
    const AABB* GetBoundingBoxes() const { return m_Bounds.data(); }
    int GetRendererCount() const { return static_cast<int>(m_Nodes.size()); }

private:
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
};

// Creates and queues a one-frame mesh draw: into camera's list when a camera
// is given, else the scene-wide list. Null when no list exists (no camera
// and no renderer scene); the list owns the result. A camera's list is its
// Camera::GetIntermediateRenderers().
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material,
                                                      int layer, bool castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera);

// The pool the mesh draws come from (null outside the runtime start-up and clean-up).
const MemoryPool* GetMeshIntermediateRendererPool();
