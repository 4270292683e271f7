/*
 * Keeps a renderer's cached bounds, lightmap index and property hash, and lends its property block
 * to a material for drawing. ApplyCustomProperties first takes back what earlier blocks left in
 * the material, then writes its own values and records each replaced one in a list shared by all
 * renderers. RestoreCustomPropertyOverrides works through that list backwards, for one material or
 * for all. Both depend on reading and writing the property sheet by the same float count, which
 * selects the kind of storage.
 */
#include "Runtime/Mesh/BaseRenderer.h"
#include <cstring>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"

BaseRenderer::BaseRenderer(UInt8 rendererType) : m_RendererType(rendererType) {}

BaseRenderer::~BaseRenderer() = default;

const AABB& BaseRenderer::GetWorldBounds()
{
    // The other getters return the cached data as it stands, so call this first where a fresh
    // world matrix is needed too.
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
    // 254 and 255 also pass the test above: 255 reads back as -1, while 254 reads back as 254 but
    // does not count as lightmapped for rendering.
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
    // The hash is stored, not computed on reading, so it has to be renewed after the block's
    // floats change. The size is passed in bytes.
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

namespace baserenderer
{
// A value a block wrote into a material's sheet, with the one it replaced.
struct PropertyOverride
{
    // An instance ID instead of a pointer, so an entry can outlast its material without dangling.
    SInt32 material;
    int name;
    int count; // 1 float, 4 vector, 16 matrix
    // Only the first count floats of the two arrays are meaningful.
    float original[16];
    // Read back from the sheet after the write, so the later comparison is with what the sheet
    // really held.
    float written[16];
};
// In order of writing, which the restore relies on.
std::vector<PropertyOverride> s_Overrides;

// The sheet's value of name with count floats, or false when the sheet has none.
bool ReadSheetValue(const ShaderKit::PropertySheet& sheet, int name, int count, float* out)
{
    if (count == 1)
    {
        const auto it = sheet.GetFloats().find(name);
        if (it == sheet.GetFloats().end())
            return false;
        out[0] = it->second;
        return true;
    }
    if (count == 4)
    {
        const auto it = sheet.GetVectors().find(name);
        if (it == sheet.GetVectors().end())
            return false;
        std::memcpy(out, &it->second.x, 4 * sizeof(float));
        return true;
    }
    // The stored size must match exactly: an array of 32 floats under this name is not taken for a
    // matrix of 16.
    int stored = 0;
    const float* values = sheet.GetArray(name, stored);
    if (values == nullptr || stored != count)
        return false;
    std::memcpy(out, values, size_t(count) * sizeof(float));
    return true;
}

// Must choose the storage by count just as ReadSheetValue does, or a restored value would land
// under another kind.
void WriteSheetValue(ShaderKit::PropertySheet& sheet, int name, int count, const float* values)
{
    if (count == 1)
        sheet.SetFloat(name, values[0]);
    else if (count == 4)
        sheet.SetVector(name, values);
    else
        sheet.SetArray(name, count, values);
}
} // namespace baserenderer

void BaseRenderer::RestoreCustomPropertyOverrides(Material* material)
{
    using namespace baserenderer;
    const SInt32 id = material != nullptr ? material->GetInstanceID() : 0;
    // Newest first: two writes of one name go back to the oldest original.
    for (size_t i = s_Overrides.size(); i-- > 0;)
    {
        // A copy, because the erase below would invalidate a reference. Example of the order: a
        // value 1 overwritten by 2 and then 3 leaves the entries (1, 2) and (2, 3). Backwards, 3
        // goes to 2 and then to 1; forwards, the first entry would not match 3 and the value would
        // end at 2.
        const PropertyOverride entry = s_Overrides[i];
        if (material != nullptr && entry.material != id)
            continue;
        // Erased before the checks, so an entry is used up even when its value is not put back.
        // Walking down keeps i valid, since the elements that shift were already visited.
        s_Overrides.erase(s_Overrides.begin() + i);
        // Never loads: a material gone since takes its entries with it.
        Material* target = material != nullptr ? material : dynamic_cast<Material*>(Object::IDToPointer(entry.material));
        ShaderKit::PropertySheet* sheet = target != nullptr ? target->GetWritableProperties() : nullptr;
        float current[16];
        // Compares bits, not numbers, so a NaN still matches itself.
        if (sheet == nullptr || !ReadSheetValue(*sheet, entry.name, entry.count, current) ||
            std::memcmp(current, entry.written, size_t(entry.count) * sizeof(float)) != 0)
            continue;
        // Goes straight to the sheet, leaving the saved values alone; the material's hashes are
        // then brought up to date for this name.
        WriteSheetValue(*sheet, entry.name, entry.count, entry.original);
        target->UpdateHashesForProperty(entry.name);
    }
}

void BaseRenderer::ApplyCustomProperties(Material& material, Shader* shader, int subshaderIndex) const
{
    // Has to stay ahead of the early returns: a renderer without a block must also draw with the
    // material's own values.
    RestoreCustomPropertyOverrides(&material);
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
        // Widened before multiplying so the range check works in size_t. With offset 12, a 4x4
        // record and 20 values, 12 + 16 = 28 is past the end and the record is skipped.
        const size_t count = size_t(property.rows) * property.cols;
        // A record whose values run past the array is skipped, not read.
        if (property.offset < 0 || size_t(property.offset) + count > values.size())
            continue;
        const float* v = values.data() + property.offset;
        // The shape is the float count that selects the storage: 1x4 gives 4, 1x1 without a
        // texture dimension 1, 4x4 gives 16. Others, such as 3x3, give 0 and are passed over.
        const int shape = property.rows == 1 && property.cols == 4                            ? 4
                          : property.rows == 1 && property.cols == 1 && property.texDim == 0 ? 1
                          : property.rows == 4 && property.cols == 4                         ? 16
                                                                                             : 0;
        if (shape == 0)
            continue;
        const int name = property.nameIndex;
        // The sheet's value before the write (to put back) and the saved value (kept as it is).
        baserenderer::PropertyOverride entry{material.GetInstanceID(), name, shape, {}, {}};
        const ShaderKit::PropertySheet* sheet = material.GetProperties();
        // Must be read before the setters below. If the sheet holds 0.5 and the block sets 2, the
        // entry becomes original 0.5, written 2, and the next restore finds 2 and puts 0.5 back.
        const bool had = sheet != nullptr && baserenderer::ReadSheetValue(*sheet, name, shape, entry.original);
        VelmoPropertySheet& saved = material.GetSavedProperties();
        const auto savedColor = saved.m_Colors.find(PropertyNameOfIndex(name));
        const bool hasSavedColor = savedColor != saved.m_Colors.end();
        // Held by value, since the setters below may overwrite the saved entry itself.
        const ColorRGBAf savedColorValue = hasSavedColor ? savedColor->second : ColorRGBAf();
        const auto savedFloat = saved.m_Floats.find(PropertyNameOfIndex(name));
        const bool hasSavedFloat = savedFloat != saved.m_Floats.end();
        const float savedFloatValue = hasSavedFloat ? savedFloat->second : 0.0f;

        if (shape == 4)
            material.SetColorRGBA(name, v[0], v[1], v[2], v[3]);
        else if (shape == 1)
            material.SetFloat(name, v[0]);
        else
        {
            Matrix4x4f matrix;
            for (int i = 0; i < 16; ++i)
                matrix.m_Data[i] = v[i];
            material.SetMatrix(name, matrix);
        }

        // Looked up again by name, so nothing depends on the earlier iterator staying valid across
        // the setter.
        if (hasSavedColor)
            saved.m_Colors.find(PropertyNameOfIndex(name))->second = savedColorValue;
        if (hasSavedFloat)
            saved.m_Floats.find(PropertyNameOfIndex(name))->second = savedFloatValue;
        // Fetched again so the value is read back from the sheet the material has after the write.
        sheet = material.GetProperties();
        // A name the material's sheet lacked keeps the block's value: the sheet cannot drop a name.
        if (had && sheet != nullptr && baserenderer::ReadSheetValue(*sheet, name, shape, entry.written))
            baserenderer::s_Overrides.push_back(entry);
    }
}
