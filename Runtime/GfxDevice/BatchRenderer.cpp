#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"

BatchRenderer::BatchRenderer()
{
    m_Instances.reserve(128);
}

void BatchRenderer::RenderOne(BatchRenderable& renderer, int subsetIndex, const ChannelAssigns& channels,
                              const Matrix4x4f& world, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(world.GetPtr(), TransformType(transformType));
    renderer.Render(subsetIndex, channels);
}

void BatchRenderer::Add(BatchRenderable* renderer, int subsetIndex, const ChannelAssigns* channels,
                        const Matrix4x4f& world, int transformType)
{
    if (renderer == nullptr || channels == nullptr)
    {
        ErrorString("BatchRenderer::Add needs a renderer and channel assignments");
        return;
    }
    UInt8 type = renderer->GetRendererType();
    if (channels != m_Channels || type != m_RendererType)
        Flush();
    m_Channels = channels;
    m_RendererType = type;

    GfxDevice& device = GetGfxDevice();
    bool batchable = !device.IsPositionRequiredForTexGenAnyUnit() && !device.IsNormalRequiredForTexGenAnyUnit() &&
                     (channels->GetTargetMap() & (1u << ChannelAssigns::GetStandardComponent(kShaderChannelVertex))) != 0 &&
                     (type == kBatchRendererMesh || type == kBatchRendererSprite ||
                      (type == kBatchRendererParticleSystem && renderer->GetParticleRenderMode() != 4));
    if (batchable)
        m_Instances.push_back(BatchInstanceData{world, renderer, subsetIndex, transformType});
    else
        RenderOne(*renderer, subsetIndex, *channels, world, transformType);
}

void BatchRenderer::Flush()
{
    if (m_Instances.size() == 1)
    {
        const BatchInstanceData& one = m_Instances[0];
        RenderOne(*one.renderer, one.subsetIndex, *m_Channels, one.world, one.transformType);
    }
    else if (m_Instances.size() > 1)
    {
        if (m_RendererType == kBatchRendererMesh || m_RendererType == kBatchRendererSprite ||
            m_RendererType == kBatchRendererParticleSystem)
            m_Instances[0].renderer->RenderMultiple(m_Instances.data(), m_Instances.size(), *m_Channels);
    }
    m_Instances.clear();
    m_Channels = nullptr;
    m_RendererType = kBatchRendererNone;
}
