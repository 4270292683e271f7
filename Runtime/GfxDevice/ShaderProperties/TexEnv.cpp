#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include <cstring>

namespace
{
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[kTexDimCount] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension < kTexDimCount ? kNames[dimension] : "unknown";
}

void TexEnvTexture::AddTexEnv(ShaderKit::TexEnv& texEnv)
{
    texEnv.texture = this;
    texEnv.textureSlot = static_cast<SInt32>(m_TexEnvs.size());
    m_TexEnvs.push_back(&texEnv);
}

void TexEnvTexture::RemoveTexEnv(ShaderKit::TexEnv& texEnv, int slot)
{
    if (slot < 0 || static_cast<size_t>(slot) >= m_TexEnvs.size() || m_TexEnvs[slot] != &texEnv)
        return;
    ShaderKit::TexEnv* last = m_TexEnvs.back();
    m_TexEnvs[slot] = last;
    last->textureSlot = slot;
    m_TexEnvs.pop_back();
    texEnv.texture = nullptr;
    texEnv.textureSlot = -1;
}

void TexEnvTexture::NotifyUVScale()
{
    for (ShaderKit::TexEnv* texEnv : m_TexEnvs)
        texEnv->SetUVScale(GetUVScaleX(), GetUVScaleY());
}

void TexEnvTexture::NotifyMipBias()
{
    for (ShaderKit::TexEnv* texEnv : m_TexEnvs)
        texEnv->SetMipBias(GetMipBias());
}

void TexEnvTexture::ClearTexEnvs()
{
    for (ShaderKit::TexEnv* texEnv : m_TexEnvs)
    {
        texEnv->texture = nullptr;
        texEnv->textureSlot = -1;
    }
    m_TexEnvs.clear();
}

namespace ShaderKit
{
TexEnv::TexEnv() : TexEnv(kTexDimNone)
{
    declaredDimension = kTexDimAny;
}

TexEnv::TexEnv(int dimensionOfBoth)
    : dimension(dimensionOfBoth), declaredDimension(dimensionOfBoth), assignedTexture(0), effectiveTexture(0),
      texture(nullptr), textureSlot(-1), ownerSheet(nullptr), scaleOffsetLink(nullptr), uvScaleX(1.0f),
      uvScaleY(1.0f), mipBias(0.0f), matrixName(-1), scale{1.0f, 1.0f}, offset{0.0f, 0.0f},
      matrixIsIdentity(true), texGenMode(0), defaultTextureName(-1)
{
    std::memcpy(matrix, kIdentity, sizeof(matrix));
}

TexEnv::~TexEnv() { UnlinkTexture(); }

void TexEnv::UnlinkTexture()
{
    if (texture != nullptr)
        texture->RemoveTexEnv(*this, textureSlot);
}
} // namespace ShaderKit
