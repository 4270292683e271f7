/*
 * Keeps texture environments in step with the textures they show and turns their state into
 * binding records. The link has two sides, the environment's texture and slot and the texture's
 * list, which must change together. A change of UV scale or mip bias travels from the texture
 * through its list to each environment, which tells the sheet's owner. PrepareBinding comes last:
 * it picks the stored or a named matrix, applies the UV scale and packs the flags.
 */
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include <cmath>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"

namespace
{
const float kTexEnvIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kScaleOffsetEpsilon = 1e-6f;
}

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[kTexDimCount] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension < kTexDimCount ? kNames[dimension] : "unknown";
}

void ReportShaderPropertyError(const char* message)
{
    ReportMessage(message, 0, "", 0, kLogModeError, nullptr, 0);
}

// The environment must not be in another texture's list at this point: its old texture and slot
// are overwritten here, and without them the old entry could no longer be found. Callers unlink
// first.
void TexEnvTexture::AddTexEnv(ShaderKit::TexEnv& texEnv)
{
    texEnv.texture = this;
    texEnv.textureSlot = static_cast<SInt32>(m_TexEnvs.size());
    m_TexEnvs.push_back(&texEnv);
}

void TexEnvTexture::RemoveTexEnv(ShaderKit::TexEnv& texEnv, int slot)
{
    // A stale slot, or one that now holds another environment, changes nothing.
    if (slot < 0 || static_cast<size_t>(slot) >= m_TexEnvs.size() || m_TexEnvs[slot] != &texEnv)
        return;
    ShaderKit::TexEnv* last = m_TexEnvs.back();
    m_TexEnvs[slot] = last;
    // Removal takes constant time but does not keep the list's order. With slots A, B, C, removing
    // A moves C to slot 0. When the removed environment is itself the last, this writes its own
    // slot, so the reset to -1 has to come afterwards.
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
        // Clearing the link keeps the environment's destructor from calling into a texture that is
        // gone.
        texEnv->texture = nullptr;
        texEnv->textureSlot = -1;
    }
    m_TexEnvs.clear();
}

namespace ShaderKit
{
float* CompanionLink::Resolve() const
{
    // A built-in index takes precedence over a sheet vector. Null results are acceptable to
    // WriteScaleOffset, which then skips the write.
    if (builtinIndex >= 0)
        return builtinIndex < kBuiltinVectorCount ? &GetBuiltinShaderParamValues().GetVectorParam(builtinIndex).x
                                                  : nullptr;
    return sheetVector;
}

TexEnv::TexEnv() : TexEnv(kTexDimNone)
{
    // Delegation set both dimensions to 0; declaring "any" lets a texture of whatever dimension be
    // assigned without an error.
    declaredDimension = kTexDimAny;
}

TexEnv::TexEnv(int dimensionOfBoth)
    : dimension(dimensionOfBoth), declaredDimension(dimensionOfBoth), assignedTexture(0), effectiveTexture(0),
      texture(nullptr), textureSlot(-1), ownerSheet(nullptr), scaleOffsetLink(nullptr), uvScaleX(1.0f),
      uvScaleY(1.0f), mipBias(0.0f), matrixName(-1), scale{1.0f, 1.0f}, offset{0.0f, 0.0f},
      matrixIsIdentity(true), texGenMode(0), defaultTextureName(-1)
{
    std::memcpy(matrix, kTexEnvIdentity, sizeof(matrix));
}

TexEnv::~TexEnv() { UnlinkTexture(); }

void TexEnv::UnlinkTexture()
{
    if (texture != nullptr)
        texture->RemoveTexEnv(*this, textureSlot);
}

void TexEnv::CopyFrom(const TexEnv& source, PropertySheet* owner)
{
    // Must run while the old texture and slot are still held, since AddTexEnv at the end replaces
    // both.
    UnlinkTexture();
    dimension = source.dimension;
    declaredDimension = source.declaredDimension;
    assignedTexture = source.assignedTexture;
    effectiveTexture = source.effectiveTexture;
    ownerSheet = owner;
    // The source's link may point into a vector of the source's own sheet, so a copy keeping it
    // would write into the wrong sheet.
    scaleOffsetLink = nullptr;
    uvScaleX = source.uvScaleX;
    uvScaleY = source.uvScaleY;
    mipBias = source.mipBias;
    std::memcpy(matrix, source.matrix, sizeof(matrix));
    matrixName = source.matrixName;
    scale[0] = source.scale[0];
    scale[1] = source.scale[1];
    offset[0] = source.offset[0];
    offset[1] = source.offset[1];
    matrixIsIdentity = source.matrixIsIdentity;
    texGenMode = source.texGenMode;
    defaultTextureName = source.defaultTextureName;
    if (source.texture != nullptr)
        source.texture->AddTexEnv(*this);
}

namespace
{
// The effective texture that a default texture name stands for.
TextureID ResolveDefaultTexture(int defaultName)
{
    if (defaultName == -1)
        return 0;
    // Built-in names are answered from the device's table, other names from the global sheet; a
    // name found in neither gives 0.
    if (IsBuiltinTexEnvName(defaultName))
    {
        const int index = GetBuiltinNameIndex(defaultName);
        return index < kBuiltinTexEnvCount ? GetBuiltinShaderParamValues().GetTexEnvParam(index).effectiveTexture : 0;
    }
    const TexEnv* global = g_GlobalProperties != nullptr ? g_GlobalProperties->GetTexEnv(defaultName) : nullptr;
    return global != nullptr ? global->effectiveTexture : 0;
}
} // namespace

void TexEnv::AssignTexture(TextureID id, int dim, TexEnvTexture* tex, CompanionLink link)
{
    // The link is only stored; nothing is written through it during assignment.
    scaleOffsetLink = link;
    assignedTexture = id;
    // The default name is resolved once, now. If the texture behind that name changes later, this
    // environment keeps the earlier result until it is assigned again.
    effectiveTexture = id != 0 ? id : ResolveDefaultTexture(defaultTextureName);
    dimension = dim;
    // Neutral values stay in force when only an id is given, as there is no texture object to ask.
    uvScaleX = 1.0f;
    uvScaleY = 1.0f;
    mipBias = 0.0f;
    if (tex == nullptr)
    {
        // A cleared environment leaves the list of the texture it showed.
        UnlinkTexture();
        return;
    }
    uvScaleX = tex->GetUVScaleX();
    uvScaleY = tex->GetUVScaleY();
    mipBias = tex->GetMipBias();
    // Assigning the same texture again keeps the existing list entry, which avoids a duplicate.
    // For a different one, the unlink must precede AddTexEnv.
    if (tex != texture)
    {
        UnlinkTexture();
        tex->AddTexEnv(*this);
    }
    // A mismatch is only reported; the assignment above stands.
    if (declaredDimension != kTexDimAny && tex->GetDimension() != declaredDimension)
        ReportShaderPropertyError(
            FormatString("Error assigning %s texture to %s texture property: Dimensions must match",
                         GetTextureDimensionName(tex->GetDimension()), GetTextureDimensionName(declaredDimension))
                .c_str());
}

void TexEnv::SetScale(float x, float y)
{
    // Values within 1e-6 of 1 snap to exactly 1. The identity flag is left as it was, because an
    // offset may still be set.
    if (std::fabs(x - 1.0f) < kScaleOffsetEpsilon && std::fabs(y - 1.0f) < kScaleOffsetEpsilon)
    {
        scale[0] = scale[1] = 1.0f;
        matrix[0] = matrix[5] = 1.0f;
        return;
    }
    scale[0] = matrix[0] = x;
    scale[1] = matrix[5] = y;
    matrixIsIdentity = false;
}

void TexEnv::SetOffset(float x, float y)
{
    if (std::fabs(x) < kScaleOffsetEpsilon && std::fabs(y) < kScaleOffsetEpsilon)
    {
        offset[0] = offset[1] = 0.0f;
    }
    else
    {
        offset[0] = x;
        offset[1] = y;
        matrixIsIdentity = false;
    }
    // Elements 12 and 13 are the x and y translation of the column-major matrix, as 0 and 5 are
    // its x and y scale.
    matrix[12] = offset[0];
    matrix[13] = offset[1];
}

// Elements 0 and 1 are the scale, 2 and 3 the offset, so index 3 sets offset[1] and reaches
// matrix[13]. Unlike SetScale and SetOffset, values are not snapped.
void TexEnv::SetScaleOffsetElement(int index, float value)
{
    if (index < 0 || index > 3)
    {
        ReportShaderPropertyError(FormatString("Texture scale/offset element %d is out of range 0-3", index).c_str());
        return;
    }
    (index < 2 ? scale[index] : offset[index - 2]) = value;
    matrixIsIdentity = false;
    matrix[0] = scale[0];
    matrix[5] = scale[1];
    matrix[12] = offset[0];
    matrix[13] = offset[1];
}

void TexEnv::SetMatrix(const float m[16])
{
    // Dropping the name makes PrepareBinding use the stored matrix again, unless its caller passes
    // an override.
    matrixName = -1;
    std::memcpy(matrix, m, sizeof(matrix));
    matrixIsIdentity = false;
}

void TexEnv::WriteScaleOffset(float* out) const
{
    if (out == nullptr)
        return;
    // A scale of 2 with a UV scale of 0.5 writes 1; the offset goes out unscaled.
    out[0] = scale[0] * uvScaleX;
    out[1] = scale[1] * uvScaleY;
    out[2] = offset[0];
    out[3] = offset[1];
}

void TexEnv::MarkOwnerChanged()
{
    if (ownerSheet != nullptr && ownerSheet->GetOwner() != nullptr)
        ownerSheet->GetOwner()->SetPropertiesChanged();
}

void TexEnv::SetUVScale(float x, float y)
{
    uvScaleX = x;
    uvScaleY = y;
    // The new UV scale has to be stored first, since WriteScaleOffset multiplies by it.
    WriteScaleOffset(scaleOffsetLink.Resolve());
    MarkOwnerChanged();
}

void TexEnv::SetMipBias(float bias)
{
    mipBias = bias;
    MarkOwnerChanged();
}

void TexEnv::SetRawTexture(TextureID id, float uvX, float uvY)
{
    effectiveTexture = id;
    mipBias = 0.0f;
    // Once out of the list, the previous texture's notifications can no longer overwrite the UV
    // scale and mip bias set here.
    UnlinkTexture();
    uvScaleX = uvX;
    uvScaleY = uvY;
    scaleOffsetLink = nullptr;
}

void TexEnv::AssignTextureAndTexelSize(TexEnvTexture* tex, float* texelSizeOut, int builtinVectorIndex)
{
    if (tex == nullptr)
    {
        AssignTexture(0, kTexDimNone, nullptr, nullptr);
        return;
    }
    AssignTexture(tex->GetTextureID(), tex->GetDimension(), tex, nullptr);
    const Vector4f texelSize(tex->GetTexelSizeX(), tex->GetTexelSizeY(), static_cast<float>(tex->GetGLWidth()),
                             static_cast<float>(tex->GetGLHeight()));
    if (texelSizeOut != nullptr)
        std::memcpy(texelSizeOut, &texelSize.x, sizeof(float) * 4);
    if (builtinVectorIndex >= 0 && builtinVectorIndex < kBuiltinVectorCount)
        GetBuiltinShaderParamValues().SetVectorParam(builtinVectorIndex, texelSize);
}

void TexEnv::PrepareBinding(int name, int matrixNameOverride, const PropertySheet* sheet, TexEnvData& out)
{
    // Also zeroes the two padding bytes between flags and matrix, so equal bindings give identical
    // records.
    std::memset(&out, 0, sizeof(out));
    if (effectiveTexture == 0)
    {
        // The fallback is written into the environment itself, so later calls find a non-zero
        // texture and skip this step.
        effectiveTexture = GetBuiltinTextureIDForDimension(declaredDimension);
        if (dimension == kTexDimNone || dimension == kTexDimAny)
            dimension = kTexDim2D;
    }
    out.textureID = effectiveTexture;
    out.name = name;
    out.mipBias = mipBias;

    bool identity = false;
    // The caller's override wins over the environment's own matrix name; -1 in both selects the
    // stored matrix.
    const int arrayName = matrixNameOverride != -1 ? matrixNameOverride : matrixName;
    if (arrayName != -1)
    {
        // Identity goes in first because the named array may be short: 4 values replace only the
        // first column. A longer array is cut at 16.
        std::memcpy(out.matrix, kTexEnvIdentity, sizeof(out.matrix));
        int count = 0;
        int source = 0;
        const float* values = FindArrayValue(sheet, arrayName, 16, count, source);
        std::memcpy(out.matrix, values, sizeof(float) * (count < 16 ? count : 16));
    }
    else
    {
        std::memcpy(out.matrix, matrix, sizeof(out.matrix));
        identity = matrixIsIdentity;
    }
    if (uvScaleX != 1.0f || uvScaleY != 1.0f)
    {
        // Scales the first two rows of the column-major matrix, elements 0, 4, 8, 12 and 1, 5, 9,
        // 13, so the translation is scaled too.
        for (int i = 0; i < 16; i += 4)
        {
            out.matrix[i] *= uvScaleX;
            out.matrix[i + 1] *= uvScaleY;
        }
        identity = false;
    }
    // Dimension 2 with texgen mode 1 and an identity matrix packs to 2 + 16 + 256 = 274. A matrix
    // taken from a named array is not flagged as identity, whatever its values.
    out.flags = static_cast<UInt16>((dimension & 0xF) | (texGenMode & 0xF) << 4 | (identity ? 1 << 8 : 0));
}
} // namespace ShaderKit
