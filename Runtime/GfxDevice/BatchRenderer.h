#pragma once
// Collects consecutive draws of one renderer kind with the same channel
// assignments so that the kind's batch function can merge them. A
// BatchRenderer lives for one render-loop pass and is flushed before its
// channel assignments go away. Rendering thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/TransformType.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"

class BatchRenderable;

struct BatchInstanceData
{
    Matrix4x4f world;
    BatchRenderable* renderer;
    int subsetIndex;
    TransformType transformType;
};

// Renderer type codes that batch.
enum BatchRendererType : UInt8
{
    kBatchRendererNone = 0,
    kBatchRendererMesh = 1,
    kBatchRendererSprite = 4,
    kBatchRendererParticleSystem = 8,
};

// What batching needs of a renderer; the renderers implement it.
class BatchRenderable
{
public:
    // 1 mesh, 2 skinned mesh, 4 sprite, 6 trail, 8 particle system, 9 intermediate mesh.
    virtual UInt8 GetRendererType() const = 0;
    // Particle systems only: render mode 4 does not batch.
    virtual int GetParticleRenderMode() const { return 0; }
    // Draws one subset with the bound pass's channel assignments.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    // The renderer kind's batch function over entries of its kind (the first
    // entry's renderer is asked); kinds without one draw nothing.
    virtual void RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelAssigns& channels) {}

protected:
    ~BatchRenderable() = default;
};

class BatchRenderer
{
public:
    BatchRenderer();
    ~BatchRenderer() = default;
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    void Add(BatchRenderable* renderer, int subsetIndex, const ChannelAssigns* channels, const Matrix4x4f& world,
             TransformType transformType);
    // A run of draws of one renderer kind (the first entry's renderer is asked) with the same
    // channel assignments, such as a render loop's sprites of one material: as Add for each in
    // turn, with the device's state asked once for the run. A run that starts a collection is
    // not copied: the caller keeps its entries unchanged until the next Add or Flush.
    void Add(const BatchInstanceData* instances, size_t count, const ChannelAssigns* channels);
    void Flush();

    size_t GetCollectedCount() const { return m_Instances.size() + m_BorrowedCount; }

private:
    // Flushes when the kind or the channels change; whether draws of the kind batch in the
    // device's current state (a particle system's render mode is asked per draw).
    bool BeginDraws(UInt8 type, const ChannelAssigns* channels);
    // Copies a borrowed run into the collection, before anything joins it.
    void TakeBorrowed();
    void RenderOne(BatchRenderable& renderer, int subsetIndex, const ChannelAssigns& channels, const Matrix4x4f& world,
                   TransformType transformType);

    dynamic_array<BatchInstanceData> m_Instances = dynamic_array<BatchInstanceData>(kMemTempAlloc);
    const BatchInstanceData* m_Borrowed = nullptr; // the caller's run while it is all that is collected
    size_t m_BorrowedCount = 0;
    const ChannelAssigns* m_Channels = nullptr;
    UInt8 m_RendererType = kBatchRendererNone;
};
