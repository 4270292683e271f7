/*
 * Queues consecutive draws that share a renderer kind and channel assignments, then passes them to
 * the first renderer's RenderMultiple in one call. The queue takes one of two forms, a run
 * borrowed from the caller or entries held in m_Instances, and TakeBorrowed turns the first into
 * the second before more is added. A draw that cannot batch flushes what is waiting and is issued
 * at once, which keeps the order of submission. Draws still queued at the end reach the device
 * only through Flush.
 */
#include "Runtime/GfxDevice/BatchRenderer.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"

BatchRenderer::BatchRenderer()
{
    m_Instances.reserve(128);
}

void BatchRenderer::RenderOne(BatchRenderable& renderer, int subsetIndex, const ChannelAssigns& channels,
                              const Matrix4x4f& world, TransformType transformType)
{
    // Render takes no matrix, so the transform has to be on the device before the call.
    GetGfxDevice().SetWorldMatrixAndType(world.GetPtr(), transformType);
    renderer.Render(subsetIndex, channels);
}

bool BatchRenderer::BeginDraws(UInt8 type, const ChannelAssigns* channels)
{
    // Channels are compared by address, so equal assignments in two objects still split a batch.
    // Flush clears both fields, hence they are recorded after it.
    if (channels != m_Channels || type != m_RendererType)
        Flush();
    m_Channels = channels;
    m_RendererType = type;
    GfxDevice& device = GetGfxDevice();
    return !device.IsPositionRequiredForTexGenAnyUnit() && !device.IsNormalRequiredForTexGenAnyUnit() &&
           (channels->GetTargetMap() & (1u << ChannelAssigns::GetStandardComponent(kShaderChannelVertex))) != 0 &&
           (type == kBatchRendererMesh || type == kBatchRendererSprite || type == kBatchRendererParticleSystem);
}

namespace
{
bool BatchesInItsMode(const BatchRenderable& renderer, UInt8 type)
{
    return type != kBatchRendererParticleSystem || renderer.GetParticleRenderMode() != 4;
}
} // namespace

void BatchRenderer::Add(BatchRenderable* renderer, int subsetIndex, const ChannelAssigns* channels,
                        const Matrix4x4f& world, TransformType transformType)
{
    if (renderer == nullptr || channels == nullptr)
    {
        ErrorString("BatchRenderer::Add needs a renderer and channel assignments");
        return;
    }
    const UInt8 type = renderer->GetRendererType();
    // BeginDraws must run first even when the render mode then refuses: it flushes draws of
    // another kind or other channels.
    if (BeginDraws(type, channels) && BatchesInItsMode(*renderer, type))
    {
        TakeBorrowed();
        m_Instances.push_back(BatchInstanceData{world, renderer, subsetIndex, transformType});
    }
    else
    {
        // After the draws queued ahead of it: the camera sorted the queue (back to front when transparent).
        Flush();
        RenderOne(*renderer, subsetIndex, *channels, world, transformType);
    }
}

void BatchRenderer::Add(const BatchInstanceData* instances, size_t count, const ChannelAssigns* channels)
{
    if (count == 0)
        return;
    // The whole run is checked before anything is drawn or flushed, so a bad one is rejected with
    // the queue untouched.
    bool complete = instances != nullptr && channels != nullptr;
    for (size_t i = 0; complete && i < count; ++i)
        complete = instances[i].renderer != nullptr;
    if (!complete)
    {
        ErrorString("BatchRenderer::Add needs a renderer for every draw and channel assignments");
        return;
    }
    const UInt8 type = instances[0].renderer->GetRendererType();
    const bool batchable = BeginDraws(type, channels);
    if (batchable && type != kBatchRendererParticleSystem)
    {
        // The queue may be empty because BeginDraws has just flushed it.
        if (m_Instances.empty() && m_BorrowedCount == 0)
        {
            m_Borrowed = instances;
            m_BorrowedCount = count;
            return;
        }
        TakeBorrowed();
        const size_t at = m_Instances.size();
        // Growth at least doubles: with capacity 128, 100 entries held and 60 coming, it reserves
        // 256 rather than 160.
        if (at + count > m_Instances.capacity())
            m_Instances.reserve(std::max(at + count, 2 * m_Instances.capacity()));
        m_Instances.resize_uninitialized(at + count);
        std::memcpy(m_Instances.data() + at, instances, count * sizeof(BatchInstanceData));
        return;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const BatchInstanceData& one = instances[i];
        if (batchable && BatchesInItsMode(*one.renderer, type))
        {
            TakeBorrowed();
            m_Instances.push_back(one);
        }
        else
        {
            // As one by one: what the run collected so far is drawn first, then this one, and collecting goes on.
            Flush();
            // Flush has reset both fields, and the next entry queued by this loop needs them for
            // its own flush.
            m_Channels = channels;
            m_RendererType = type;
            RenderOne(*one.renderer, one.subsetIndex, *channels, one.world, one.transformType);
        }
    }
}

void BatchRenderer::TakeBorrowed()
{
    if (m_BorrowedCount == 0)
        return;
    // A run is borrowed only while m_Instances is empty, so nothing is overwritten. The extra
    // place is for the entry about to join: 200 borrowed entries reserve at least 201.
    m_Instances.reserve(std::max(m_BorrowedCount + 1, m_Instances.capacity()));
    m_Instances.resize_uninitialized(m_BorrowedCount);
    std::memcpy(m_Instances.data(), m_Borrowed, m_BorrowedCount * sizeof(BatchInstanceData));
    m_Borrowed = nullptr;
    m_BorrowedCount = 0;
}

void BatchRenderer::Flush()
{
    // The two forms are never filled together, so one choice covers the whole queue.
    const BatchInstanceData* entries = m_BorrowedCount != 0 ? m_Borrowed : m_Instances.data();
    const size_t count = m_BorrowedCount != 0 ? m_BorrowedCount : m_Instances.size();
    // A single draw takes the plain path, with nothing to merge. An empty queue passes both
    // branches and just resets the fields, so BeginDraws can flush before the very first draw.
    if (count == 1)
    {
        const BatchInstanceData& one = entries[0];
        RenderOne(*one.renderer, one.subsetIndex, *m_Channels, one.world, one.transformType);
    }
    else if (count > 1)
    {
        if (m_RendererType == kBatchRendererMesh || m_RendererType == kBatchRendererSprite ||
            m_RendererType == kBatchRendererParticleSystem)
            entries[0].renderer->RenderMultiple(entries, count, *m_Channels);
    }
    m_Borrowed = nullptr;
    m_BorrowedCount = 0;
    m_Instances.clear();
    m_Channels = nullptr;
    m_RendererType = kBatchRendererNone;
}
