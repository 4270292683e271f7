#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"

BaseRenderer::BaseRenderer(UInt8 rendererType) : m_RendererType(rendererType) {}

BaseRenderer::~BaseRenderer() = default;

const AABB& BaseRenderer::GetWorldBounds()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    return m_TransformInfo.worldAABB;
}

void BaseRenderer::SetLightmapIndex(int index)
{
    if (index == -1)
    {
        m_LightmapIndex = kNoLightmapIndex;
        return;
    }
    // Unsigned, so every other negative value is refused too.
    if (static_cast<unsigned>(index) > 255u)
    {
        ErrorString("Lightmap index must be less than 256");
        m_LightmapIndex = kNoLightmapIndex;
        return;
    }
    m_LightmapIndex = static_cast<UInt8>(index);
}

void BaseRenderer::RehashPropertyBlock()
{
    if (m_CustomProperties == nullptr)
    {
        m_PropertyBlockHash = 0;
        return;
    }
    const dynamic_array<float>& values = m_CustomProperties->values;
    m_PropertyBlockHash = MurmurHash2A(values.data(), values.size() * sizeof(float), 0x9747B28C);
}
