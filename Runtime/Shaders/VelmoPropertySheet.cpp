/*
 * Moves values between the saved maps and a runtime property sheet. Defaults fill only the names
 * the maps lack, and saved values overwrite only the names the sheet already has. Neither
 * direction removes a saved entry, so values the current shader does not declare stay. Sheets are
 * keyed by index, which is turned back into a name for each lookup.
 */
#include "Runtime/Shaders/VelmoPropertySheet.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"

namespace
{
// Whether vector is the "_ST" or "_TexelSize" companion of one of the sheet's textures.
bool IsSavedSheetTextureCompanion(const ShaderKit::PropertySheet& sheet, const Vector4f& vector)
{
    // Compares addresses, not values: the vector must be the element inside the sheet's own map,
    // as a copy would never match.
    const float* address = &vector.x;
    for (const auto& item : sheet.GetTextures())
        if (item.second.scaleOffset.sheetVector == address || item.second.texelSize.sheetVector == address)
            return true;
    return false;
}
} // namespace

void VelmoPropertySheet::AddNewShaderProperties(const ShaderKit::PropertySheet& shaderDefaults)
{
    for (const auto& item : shaderDefaults.GetFloats())
        m_Floats.emplace(PropertyNameOfIndex(item.first), item.second);

    for (const auto& item : shaderDefaults.GetVectors())
    {
        if (IsSavedSheetTextureCompanion(shaderDefaults, item.second))
            continue;
        const Vector4f& v = item.second;
        m_Colors.emplace(PropertyNameOfIndex(item.first), ColorRGBAf(v.x, v.y, v.z, v.w));
    }

    for (const auto& item : shaderDefaults.GetTextures())
    {
        const FastPropertyName name = PropertyNameOfIndex(item.first);
        if (m_TexEnvs.count(name) != 0)
            continue;
        VelmoTexEnv entry;
        // Scale lies on the matrix diagonal and offset in its translation: scale 2, 3 with offset
        // 0.25, 0.5 is read from elements 0, 5, 12 and 13.
        const float* matrix = item.second.texEnv->matrix;
        entry.m_Scale = Vector2f(matrix[0], matrix[5]);
        entry.m_Offset = Vector2f(matrix[12], matrix[13]);
        m_TexEnvs.emplace(name, entry);
    }
}

void VelmoPropertySheet::AssignDefinedPropertiesTo(ShaderKit::PropertySheet& sheet) const
{
    // Existing names only: the sheet's maps gain no node while they are walked.
    for (const auto& item : sheet.GetFloats())
    {
        FloatMap::const_iterator saved = m_Floats.find(PropertyNameOfIndex(item.first));
        if (saved != m_Floats.end())
            sheet.SetFloat(item.first, saved->second);
    }

    const bool linear = IsActiveColorSpaceLinear();
    for (const auto& item : sheet.GetVectors())
    {
        ColorMap::const_iterator saved = m_Colors.find(PropertyNameOfIndex(item.first));
        if (saved == m_Colors.end())
            continue;
        // Both conditions are needed: a plain vector keeps its numbers even in linear space.
        const ColorRGBAf value = GammaToActiveColorSpace(saved->second, linear && sheet.IsColorProperty(item.first));
        sheet.SetVectorComponents(item.first, value.r, value.g, value.b, value.a);
    }

    // Runs after the vectors, so a texture's saved placement wins over a saved colour named like
    // its "_ST" companion.
    for (const auto& item : sheet.GetTextures())
    {
        TexEnvMap::const_iterator saved = m_TexEnvs.find(PropertyNameOfIndex(item.first));
        if (saved == m_TexEnvs.end())
            continue;
        const VelmoTexEnv& env = saved->second;
        // A null result is still assigned, together with the saved scale and offset.
        Texture* texture = env.m_Texture.Dereference();
        sheet.SetTextureWithScaleOffset(item.first, texture, env.m_Scale.x, env.m_Scale.y, env.m_Offset.x,
                                        env.m_Offset.y);
    }
}

void VelmoPropertySheet::AddMissingFrom(const VelmoPropertySheet& other)
{
    // Inserting a range skips keys already present, which is what keeps this sheet's values.
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}

void VelmoPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}
