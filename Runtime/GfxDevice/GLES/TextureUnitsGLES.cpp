// Texture units of the OpenGL ES devices: binds through the unit cache,
// sampling parameters, texture transforms and texgen needs, combiners, and
// texture deletion. The levels differ only where SetTexture says so.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/TextureUnitsGLES.h"
#include "Runtime/GfxDevice/GpuMemory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include <vector>

namespace
{
// Stands for "leave the mip bias alone": SetTexture stores a bias only when it is not infinite, so
// callers that bind for an upload or a parameter change don't disturb the unit's recorded value.
const float kKeepMipBias = std::numeric_limits<float>::infinity();

// Sets or clears the single bit of a unit. With mask 1 and unit 2, on gives 1 | 4 = 5 and off
// gives 1 again. The unit must already be range-checked, because shifting by a negative or too
// large amount is undefined.
void SetMaskBit(UInt32& mask, int unit, bool on)
{
    if (on)
        mask |= 1u << unit;
    else
        mask &= ~(1u << unit);
}
} // namespace

void DeviceTextureBinderGLES::BindTextureOnUnit0(TextureID texture, int dimension)
{
    // The GL name has to exist before the bind: on level 3 SetTexture returns without binding when
    // the ID maps to name 0.
    GetOrCreateGLTexture(texture);
    m_Device.SetTexture(kShaderFragment, 0, 0, texture, dimension, kKeepMipBias);
    // SetTexture on level 3 returns before selecting the unit when the texture is already recorded
    // there. Selecting unit 0 here makes the GL calls that follow reach this texture in either
    // case.
    m_Device.ActivateTextureUnit(0);
}

// Skips the GL call when the unit is already selected. This holds only while changes of the active
// unit go through here or update activeGLTextureUnit as well.
void GfxDeviceGLES::ActivateTextureUnit(int unit)
{
    if (m_State.activeGLTextureUnit == unit)
        return;
    gGL.ActiveTexture(GL_TEXTURE0 + GLenum(unit));
    m_State.activeGLTextureUnit = unit;
}

// Looks up the GL name, binds it unless the unit's record already holds it, then brings the
// record, the active count and the texgen masks up to date. An invalid unit is logged and changes
// nothing.
void GfxDeviceGLES::SetTexture(ShaderType, int unit, int, TextureID texture, int dimension, float mipBias)
{
    if (unit < 0 || unit >= GLESDeviceState::kTextureUnitCount)
    {
        ErrorString(FormatString("Invalid texture unit %d", unit).c_str());
        return;
    }
    const GLuint name = TextureIDMap::Get().Find(texture);
    const bool level3 = m_Level == 3;
    // Level 3 leaves units alone for names it does not know; level 2 binds 0.
    if (level3 && (dimension == 1 || name == 0))
        return;
    // Level 2 selects the unit before the cache check, so it is active on return even when the
    // bind is skipped. Level 3 selects it only when it goes on to bind.
    if (!level3)
        ActivateTextureUnit(unit);
    TextureUnitState& record = m_State.textureUnits[unit];
    // A record counts as a hit only below the active count. With a count of 2, unit 3 is bound
    // again even if its record holds the same name.
    if (unit < m_State.activeTextureUnitCount && record.texture == name)
        return;
    if (level3)
    {
        ActivateTextureUnit(unit);
        const GLint target = GetGLTextureTarget(dimension, 3);
        if (target > 0)
            gGL.BindTexture(GLenum(target), name);
    }
    else if (dimension == 4)
        gGL.BindTexture(GL_TEXTURE_CUBE_MAP, name);
    else if (dimension == 2)
        gGL.BindTexture(GL_TEXTURE_2D, name);

    // The count only grows here, so binding a low unit doesn't drop higher ones: binding unit 0
    // with a count of 3 leaves 3. SetTextureCombinersThreadable is what lowers it.
    m_State.activeTextureUnitCount = std::max(m_State.activeTextureUnitCount, unit + 1);
    record.texture = name;
    record.dimension = dimension;
    // Only the unset value -1 is replaced, so a mode chosen earlier by SetTextureTransform
    // survives a change of texture.
    if (record.texGen == -1)
        record.texGen = kTexGenDisabled;
    // The bits are rebuilt from the record because SetTextureCombinersThreadable clears them for
    // units it doesn't use while leaving the record's own flags as they were.
    SetMaskBit(m_State.texGenPositionMask, unit, record.texGenNeedsPosition);
    SetMaskBit(m_State.texGenNormalMask, unit, record.texGenNeedsNormal);
    if (level3 && !std::isinf(mipBias))
        record.mipBias = mipBias;
}

// Checks its arguments before touching GL, so a bad dimension, filter or wrap mode leaves the
// texture as it was. The checks also keep filter and wrap inside the lookup tables indexed below.
void GfxDeviceGLES::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                     bool hasMipMap)
{
    const GLint target = GetGLTextureTarget(dimension, m_Level);
    if (target <= 0 || filter < 0 || filter > 2 || wrap < 0 || wrap > 1)
    {
        ErrorString(FormatString("Invalid texture parameters (dimension %d, filter %d, wrap %d)", dimension, filter,
                                 wrap).c_str());
        return;
    }
    if (TextureIDMap::Get().Find(texture) == 0)
    {
        // An ID without a GL name gets one now and is mapped before SetTexture looks it up.
        GLuint name = 0;
        gGL.GenTextures(1, &name);
        TextureIDMap::Get().Set(texture, name);
    }
    SetTexture(kShaderFragment, 0, 0, texture, dimension, kKeepMipBias);
    // The request is capped at what the hardware offers: 16 with a maximum of 8 sets 8.
    if (gGraphicsCaps.hasAnisoFilter)
        gGL.TexParameteri(GLenum(target), GL_TEXTURE_MAX_ANISOTROPY_EXT,
                          std::min(anisoLevel, gGraphicsCaps.maxAnisoLevel));
    gGL.TexParameteri(GLenum(target), GL_TEXTURE_WRAP_S, GLint(kGLWrapModes[wrap]));
    gGL.TexParameteri(GLenum(target), GL_TEXTURE_WRAP_T, GLint(kGLWrapModes[wrap]));
    if (filter == 2 && !hasMipMap)
        filter = 1;
    // Magnification never reads mip levels, so filters 1 and 2 both give linear. Minification uses
    // a mipmap filter only when there is a mip chain, since GL treats a texture with such a filter
    // and missing levels as incomplete.
    const GLenum magnification = filter == 0 ? GL_NEAREST : GL_LINEAR;
    const GLenum minification = hasMipMap ? kGLMipmapMinFilters[filter] : magnification;
    gGL.TexParameteri(GLenum(target), GL_TEXTURE_MAG_FILTER, GLint(magnification));
    gGL.TexParameteri(GLenum(target), GL_TEXTURE_MIN_FILTER, GLint(minification));
    // Level 2 puts texture 0 back on unit 0; on level 3 that call would change nothing.
    if (m_Level == 2)
        SetTexture(kShaderFragment, 0, 0, 0, 2, kKeepMipBias);
}

// Records the transform without making GL calls. The matrix is copied, so the caller's array need
// not outlive the call.
void GfxDeviceGLES::SetTextureTransform(int unit, int dimension, TexGenMode texGen, bool identity,
                                        const float matrix[16])
{
    if (unit < 0 || unit >= GLESDeviceState::kTextureUnitCount)
    {
        ErrorString(FormatString("Invalid texture unit %d", unit).c_str());
        return;
    }
    TextureUnitState& record = m_State.textureUnits[unit];
    record.texGen = texGen;
    // Object and eye-linear coordinates are generated from the vertex position, the sphere and
    // cube modes from the normal. The queries further down report these needs.
    record.texGenNeedsPosition = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    record.texGenNeedsNormal =
        texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal;
    if (identity || matrix == nullptr)
        record.textureMatrix.SetIdentity();
    else
        std::copy(matrix, matrix + 16, record.textureMatrix.GetPtr());
    record.identityMatrix = identity;
    record.projectiveMatrix = false;
    // In GL's column-major layout, elements 3, 7, 11 and 15 produce the q coordinate. Scale and
    // offset leave them at 0, 0, 0, 1, which is not projective; a matrix[11] of 0.5 makes it so.
    if (dimension == 2 && !identity && matrix != nullptr)
        record.projectiveMatrix = matrix[3] != 0.0f || matrix[7] != 0.0f || matrix[11] != 0.0f || matrix[15] != 1.0f;
    SetMaskBit(m_State.texGenPositionMask, unit, record.texGenNeedsPosition);
    SetMaskBit(m_State.texGenNormalMask, unit, record.texGenNeedsNormal);
}

TextureCombiners* GfxDeviceGLES::CreateTextureCombiners(int count, const ShaderKit::TextureBinding* bindings)
{
    return CreateTextureCombinerHandle(count, bindings);
}

// Takes the pointer by reference and nulls it, so a second call with the same variable deletes
// nothing.
void GfxDeviceGLES::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    delete combiners;
    combiners = nullptr;
}

// Applies values that are already resolved, without reading any property sheet. Both arrays need
// an entry for each unit used and may be null only when that number is zero.
void GfxDeviceGLES::SetTextureCombinersThreadable(TextureCombiners* combiners, const ShaderKit::TexEnvData* textures,
                                                  const Vector4f* colors)
{
    if (combiners == nullptr)
        return;
    const int maxUnits = std::min<int>(gGraphicsCaps.maxTexImageUnits, GLESDeviceState::kTextureUnitCount);
    // Bindings beyond the available units are dropped: 6 bindings on 4 units use the first 4.
    const int count = std::min(combiners->count, maxUnits);
    m_State.activeTextureUnitCount = count;
    for (int unit = 0; unit < count; ++unit)
    {
        const ShaderKit::TexEnvData& record = textures[unit];
        // The flags pack the dimension in bits 0 to 3, the texgen mode in bits 4 to 7 and the
        // identity mark in bit 8. For example, 0x112 is dimension 2, mode 1, identity.
        const int dimension = record.flags & 0xF;
        SetTexture(kShaderFragment, unit, unit, record.textureID, dimension, record.mipBias);
        // Units from 8 up receive a texture, colour and combiners but keep whatever transform
        // their record had.
        if (unit < 8)
            SetTextureTransform(unit, dimension, TexGenMode((record.flags >> 4) & 0xF), (record.flags & 0x100) != 0,
                                record.matrix);
        TextureUnitState& state = m_State.textureUnits[unit];
        std::copy(&colors[unit].x, &colors[unit].x + 4, state.constantColor);
        state.colorCombiner = SInt32(combiners->bindings[unit].colorCombiner);
        state.alphaCombiner = SInt32(combiners->bindings[unit].alphaCombiner);
    }
    // The any-unit queries test the whole mask without looking at the active count, so a bit left
    // by an earlier, larger set would still ask for positions or normals.
    for (int unit = count; unit < maxUnits; ++unit)
    {
        SetMaskBit(m_State.texGenPositionMask, unit, false);
        SetMaskBit(m_State.texGenNormalMask, unit, false);
    }
    // Combiners replace a program as the current state. The texgen queries answer true only while
    // no program is set.
    m_State.currentProgram = nullptr;
    m_State.currentParams = nullptr;
    ActivateTextureUnit(0);
}

bool GfxDeviceGLES::IsPositionRequiredForTexGen(int unit) const
{
    return m_State.currentProgram == nullptr && unit >= 0 && unit < m_State.activeTextureUnitCount &&
           m_State.textureUnits[unit].texGenNeedsPosition;
}

bool GfxDeviceGLES::IsNormalRequiredForTexGen(int unit) const
{
    return m_State.currentProgram == nullptr && unit >= 0 && unit < m_State.activeTextureUnitCount &&
           m_State.textureUnits[unit].texGenNeedsNormal;
}

// Unlike the per-unit query, this relies on the mask alone, which is why the code that changes
// texgen state keeps the mask in step.
bool GfxDeviceGLES::IsPositionRequiredForTexGenAnyUnit() const
{
    return m_State.currentProgram == nullptr && m_State.texGenPositionMask != 0;
}

bool GfxDeviceGLES::IsNormalRequiredForTexGenAnyUnit() const
{
    return m_State.currentProgram == nullptr && m_State.texGenNormalMask != 0;
}

// An ID without a GL name is ignored. Otherwise the name is needed until the unit records have
// been searched, so the mapping is removed last.
void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    const GLuint name = TextureIDMap::Get().Find(texture);
    if (name == 0)
        return;
    UnregisterGpuMemory(GetTextureGpuMemoryKey(UInt32(texture)), __FILE__, __LINE__);
    gGL.DeleteTextures(1, &name);
    if (m_Level == 3 && gGraphicsCaps.isMaliEmulator)
    {
        // The emulator reuses a deleted name too early; taking one more skips it.
        GLuint discarded = 0;
        gGL.GenTextures(1, &discarded);
    }
    const int maxUnits = std::min<int>(gGraphicsCaps.maxTexImageUnits, GLESDeviceState::kTextureUnitCount);
    for (int unit = 0; unit < maxUnits; ++unit)
    {
        // GL may hand a deleted name out again. If a record kept it, SetTexture would take the new
        // texture for the old one and skip the bind.
        if (m_State.textureUnits[unit].texture == name)
            m_State.textureUnits[unit].Reset();
    }
    TextureIDMap::Get().Remove(texture);
}

// ---- uploads: the uploader binds through this device's SetTexture

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const UInt8* data, int dataSize, int width,
                                    int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels,
                                    int colorSpace)
{
    m_Uploader.UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
                               skipMipLevels, colorSpace);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const UInt8* data, int mipLevel, int x, int y,
                                           int width, int height, int format, int colorSpace)
{
    m_Uploader.UploadTextureSubData2D(texture, data, mipLevel, x, y, width, height, format, colorSpace);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const UInt8* data, int faceDataSize, int size, int format,
                                      int mipCount, UInt32 uploadFlags, int colorSpace)
{
    m_Uploader.UploadTextureCube(texture, data, faceDataSize, size, format, mipCount, uploadFlags, colorSpace);
}

// Resolves the property names in each binding to plain values, then passes them to
// SetTextureCombinersThreadable, which does the state changes.
void GfxDeviceGLES::SetTextureCombiners(TextureCombiners* combiners, const ShaderKit::PropertySheet* properties)
{
    if (combiners == nullptr)
        return;
    const int count = std::min<int>(combiners->count, gGraphicsCaps.maxTexImageUnits);
    if (count <= 0)
    {
        // An empty set still has effects: the active count becomes 0, the texgen bits are cleared
        // and the current program is dropped. The null arrays are never read.
        SetTextureCombinersThreadable(combiners, nullptr, nullptr);
        return;
    }
    std::vector<ShaderKit::TexEnvData> records(static_cast<size_t>(count));
    std::vector<Vector4f> colors(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const ShaderKit::TextureBinding& binding = combiners->bindings[i];
        int source = 0;
        ShaderKit::TexEnv* env = ShaderKit::FindTexEnv(properties, binding.textureName, binding.textureDimension, source);
        env->PrepareBinding(binding.textureName, binding.matrixName, properties, records[size_t(i)]);
        float color[4];
        // A name of -1 means that no single vector property supplies the colour, and it is then
        // built one component at a time.
        if (binding.constantColorName != -1)
        {
            const float* vector = ShaderKit::FindVectorValue(properties, binding.constantColorName, source);
            std::copy(vector, vector + 4, color);
        }
        else
        {
            for (int c = 0; c < 4; ++c)
            {
                const int name = binding.constantColorComponentNames[c];
                // Each component comes from its named float or from the binding's constant. With
                // names -1, -1, -1 and a valid fourth, red, green and blue are constants and alpha
                // follows the property.
                color[c] = name != -1 ? *ShaderKit::FindFloatValue(properties, name, source) : binding.constantColor[c];
            }
        }
        colors[size_t(i)] = Vector4f(color[0], color[1], color[2], color[3]);
    }
    // Both vectors end with this method, which works because the call copies the matrices and
    // colours into the device state before it returns.
    SetTextureCombinersThreadable(combiners, records.data(), colors.data());
}
