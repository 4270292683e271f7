#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"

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

namespace
{
// A name the subshader's passes read (their programs' and states' property names).
bool SubShaderUsesProperty(const ShaderKit::SubShader& subShader, int name)
{
    for (int i = 0; i < subShader.GetPassCount(); ++i)
        if (subShader.GetPass(i)->propertyNames.Contains(name))
            return true;
    return false;
}

bool SubShaderUsesAnyProperty(const ShaderKit::SubShader& subShader)
{
    for (int i = 0; i < subShader.GetPassCount(); ++i)
        if (!subShader.GetPass(i)->propertyNames.names.empty())
            return true;
    return false;
}
} // namespace

void BaseRenderer::ApplyCustomProperties(Material& material, Shader* shader, int subshaderIndex) const
{
    if (m_CustomProperties == nullptr || m_CustomProperties->properties.empty() || shader == nullptr)
        return;
    const ShaderKit::ParsedShader* runtime = shader->GetShaderKitShader();
    if (runtime == nullptr || subshaderIndex < 0 || subshaderIndex >= runtime->GetSubShaderCount())
        return;
    const ShaderKit::SubShader& subShader = runtime->GetSubShader(subshaderIndex);
    if (!SubShaderUsesAnyProperty(subShader))
        return;
    const dynamic_array<float>& values = m_CustomProperties->values;
    for (const MaterialPropertyBlock::Property& property : m_CustomProperties->properties)
    {
        if (!SubShaderUsesProperty(subShader, property.nameIndex))
            continue;
        const size_t count = size_t(property.rows) * property.cols;
        // A record whose values run past the array is skipped, not read.
        if (property.offset < 0 || size_t(property.offset) + count > values.size())
            continue;
        const float* v = values.data() + property.offset;
        if (property.rows == 1 && property.cols == 4)
            material.SetColorRGBA(property.nameIndex, v[0], v[1], v[2], v[3]);
        else if (property.rows == 1 && property.cols == 1 && property.texDim == 0)
            material.SetFloat(property.nameIndex, v[0]);
        else if (property.rows == 4 && property.cols == 4)
        {
            Matrix4x4f matrix;
            for (int i = 0; i < 16; ++i)
                matrix.m_Data[i] = v[i];
            material.SetMatrix(property.nameIndex, matrix);
        }
    }
}
