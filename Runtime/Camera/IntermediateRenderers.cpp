/*
 * Turns a queued mesh draw into a short-lived renderer that a list owns, and looks after the
 * memory behind it. AddMeshIntermediateRenderer picks the list, makes the renderer, gives it mesh
 * and transform data, then adds it; the list copies its world bounds and deletes it in Resize.
 * Mesh renderers allocate through their own operator new, which puts a header in front of the
 * object so that operator delete knows whether to use the pool or the heap. The scene-wide list is
 * emptied before the pools are deleted.
 */
#include "Runtime/Camera/IntermediateRenderers.h"
#include <new>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mesh/DrawMesh.h"

namespace intermediaterenderers
{
constexpr int kPoolBubbleSize = 65536;
MemoryPool* s_MeshPool = nullptr;
// No renderer class draws sprites this way yet; the pool is kept for them.
MemoryPool* s_SpritePool = nullptr;

// The header in front of each renderer (below); blocks stay 16-aligned in the 16-aligned bubbles.
constexpr size_t kBlockHeaderSize = 16;
// Header plus object, rounded up to a multiple of 16: 16 + 200 bytes would give 216, rounded to
// 224.
constexpr int kMeshBlockSize = int((kBlockHeaderSize + sizeof(MeshIntermediateRenderer) + 15) & ~size_t(15));

// The null tests make a second call harmless: a pool that already holds renderers is kept.
void InitializePools()
{
    if (s_MeshPool == nullptr)
        s_MeshPool = new MemoryPool(true, "MeshIntermediateRenderer", kMeshBlockSize, kPoolBubbleSize);
    if (s_SpritePool == nullptr)
        s_SpritePool = new MemoryPool(true, "SpriteIntermediateRenderer", kMeshBlockSize, kPoolBubbleSize);
}

void CleanupPools()
{
    // The scene-wide renderers live in the pool: they go before it.
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
    delete s_MeshPool;
    // Null sends later allocations to the heap and lets InitializePools make a new pool.
    s_MeshPool = nullptr;
    delete s_SpritePool;
    s_SpritePool = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_RegisterPools(InitializePools, CleanupPools);

// A block header tells where the block came from, so that a renderer made
// before the pools (or after their clean-up) goes back to the heap.
struct alignas(16) BlockHeader
{
    // Null for a block from the heap.
    MemoryPool* pool;
};
static_assert(sizeof(BlockHeader) == kBlockHeaderSize, "the pools' blocks hold one header and one renderer");
} // namespace intermediaterenderers

const MemoryPool* GetMeshIntermediateRendererPool() { return intermediaterenderers::s_MeshPool; }

IntermediateRenderer::~IntermediateRenderer() {}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material,
                                      int layer, bool castShadows, bool receiveShadows)
{
    m_Material = material;
    // The shift in GetLayerMask needs 0..31, so a layer such as 40 becomes 0 here.
    m_Layer = layer >= 0 && layer < 32 ? layer : 0;
    SetCastShadows(castShadows);
    SetReceiveShadows(receiveShadows);
    m_TransformInfo.worldMatrix = matrix;
    float scale = 1.0f;
    m_TransformInfo.transformType = TransformType(ClassifyMatrixScale(matrix, scale, 1e-5f));
    // A scale of 2 stores 0.5; a zero scale stores 1 rather than dividing by zero.
    m_TransformInfo.invScale = scale != 0.0f ? 1.0f / scale : 1.0f;
    m_TransformInfo.localAABB = localBounds;
    TransformBoundsAffine(localBounds, matrix, m_TransformInfo.worldAABB);
    RendererBecameVisible();
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

MeshIntermediateRenderer::MeshIntermediateRenderer() : IntermediateRenderer(kRendererIntermediateMesh) {}

// Leaves the mesh's user list, so that the mesh can't call back into a destroyed renderer.
MeshIntermediateRenderer::~MeshIntermediateRenderer() { m_MeshNode.RemoveFromList(); }

void* MeshIntermediateRenderer::operator new(size_t size)
{
    using namespace intermediaterenderers;
    const size_t total = size + sizeof(BlockHeader);
    // A derived class too big for the block fails the size test and goes to the heap.
    MemoryPool* pool = s_MeshPool != nullptr && total <= static_cast<size_t>(s_MeshPool->GetBlockSize()) ? s_MeshPool
                                                                                                          : nullptr;
    void* block = pool != nullptr ? pool->Allocate(total) : nullptr;
    if (block == nullptr)
    {
        // The pool may also have returned null; the header must then say heap, or delete would
        // give the pool a foreign block.
        pool = nullptr;
        block = ::operator new(total, std::align_val_t(16));
    }
    static_cast<BlockHeader*>(block)->pool = pool;
    return static_cast<char*>(block) + sizeof(BlockHeader);
}

void MeshIntermediateRenderer::operator delete(void* pointer)
{
    using namespace intermediaterenderers;
    if (pointer == nullptr)
        return;
    // Undoes the offset that operator new added, to get back to the header.
    void* block = static_cast<char*>(pointer) - sizeof(BlockHeader);
    MemoryPool* pool = static_cast<BlockHeader*>(block)->pool;
    if (pool == nullptr)
        ::operator delete(block, std::align_val_t(16));
    else if (pool == s_MeshPool)
        pool->Deallocate(block);
    // Else its pool is gone and took the block with it.
}

void MeshIntermediateRenderer::SetMesh(Mesh* mesh, int subMeshIndex)
{
    // Leaves the previous mesh's user list before joining another, since the one node serves both.
    m_MeshNode.RemoveFromList();
    m_Mesh = mesh;
    if (mesh != nullptr)
    {
        mesh->AddIntermediateUser(*this);
        if (subMeshIndex < 0 || static_cast<UInt32>(subMeshIndex) >= mesh->GetSubMeshCount())
            subMeshIndex = 0;
    }
    m_SubMeshIndex = subMeshIndex;
}

// Render tests this pointer, so a draw queued before its mesh was deleted is skipped.
void MeshIntermediateRenderer::OnMeshDeleted() { m_Mesh = nullptr; }

void MeshIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawMeshSubset(channels, *m_Mesh, m_SubMeshIndex);
}

void IntermediateRenderers::Add(IntermediateRenderer* renderer, int layer)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    // A copy taken now, at the same index as the node: Initialize must have set the bounds before
    // Add.
    m_Bounds.push_back(renderer->GetWorldBounds());
}

// Only shrinks: with five renderers, Resize(2) deletes 4, 3 and 2, while Resize(8) changes
// nothing.
void IntermediateRenderers::Resize(int n)
{
    if (n < 0)
        n = 0;
    const int count = GetRendererCount();
    // Destroyed last to first; a destructor that queues nothing leaves the arrays alone.
    for (int i = count - 1; i >= n; --i)
        delete static_cast<IntermediateRenderer*>(m_Nodes[i].renderer);
    if (n < count)
    {
        m_Nodes.resize(n);
        m_Bounds.resize(n);
    }
}

MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material,
                                                      int layer, bool castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera)
{
    IntermediateRenderers* list = nullptr;
    if (camera != nullptr)
        list = &camera->GetIntermediateRenderers();
    else if (RendererScene* scene = GetRendererScenePtr())
        list = &scene->GetIntermediateRenderers();
    // Tested before anything is allocated, as no list would own the renderer.
    if (list == nullptr)
        return nullptr;
    // Without a mesh the bounds are a point at the matrix's origin.
    const AABB localBounds = mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
    renderer->SetMesh(mesh, subMeshIndex);
    renderer->Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows);
    // The node gets the caller's layer, even where Initialize stored 0 in the renderer.
    list->Add(renderer, layer);
    return renderer;
}
