/*
 * Collects the parameters one GPU program reads and copies their current values into a flat
 * buffer. The Add calls append to a list per kind, grow the expected size and mark the object
 * changed; Build then sorts the value lists by name and rebuilds the map that FindParam searches.
 * PrepareValues runs Build itself, resolves each name through the ShaderKit lookups and writes the
 * results in order. Built-in scale and per-draw matrix names stay out of the lists and only fill
 * an index record.
 */
#include "Runtime/GfxDevice/ShaderProperties/GpuProgramParameters.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"

namespace
{
// Parameter buffer sizes as parameters are added.
const int kVectorParamBytes = 16;
// A matrix takes a 4-byte count and 16 floats: 4 + 16 * 4 = 68.
const int kMatrixParamBytes = 68;
const int kTextureParamBytes = 80;
const int kBufferParamBytes = 4;

void AddPassPropertyName(PassPropertyNames* names, int name, UInt32 size)
{
    if (names != nullptr)
        names->Add(name, size);
}

template<class T>
UInt8* WriteParamBytes(UInt8* out, const T& value)
{
    // memcpy lets a record start at any alignment: after one matrix the next record begins at byte
    // 68, which is not a multiple of 8.
    std::memcpy(out, &value, sizeof(T));
    return out + sizeof(T);
}

// Values found in the caller's own sheet and parameters without a name match neither branch and
// leave no entry.
void RecordParamUse(GpuProgramParameters::UsedValues* usage, int name, int source, const void* value, int offset)
{
    if (usage == nullptr)
        return;
    if (source == ShaderKit::kSourceGlobal || source == ShaderKit::kSourceBuiltin)
        usage->push_back({name, value, offset});
    else if (source == ShaderKit::kSourceDefault)
        usage->push_back({name, nullptr, offset});
}
} // namespace

void PassPropertyNames::Add(int name, UInt32 size)
{
    if (name == -1 || IsBuiltinName(name))
        return;
    // The list stays sorted so that Contains can use a binary search. A name already present
    // returns before valueBytes grows, so a texture name added twice counts its 80 bytes once.
    SInt32* it = std::lower_bound(names.begin(), names.end(), name);
    if (it != names.end() && *it == name)
        return;
    names.insert(it, name);
    valueBytes += size;
}

bool PassPropertyNames::Contains(int name) const
{
    return std::binary_search(names.begin(), names.end(), name);
}

// The pointer leads into m_ConstantBuffers and can go stale when AddConstantBuffer makes that
// array grow, so use it at once. An unknown number is reported and gives null, and the callers
// then add nothing.
GpuProgramParameters::ValueParameterArray* GpuProgramParameters::ListFor(int constantBuffer)
{
    if (constantBuffer == -1)
        return &m_Values;
    if (constantBuffer < 0 || static_cast<size_t>(constantBuffer) >= m_ConstantBuffers.size())
    {
        ReportShaderPropertyError(FormatString("Constant buffer %d does not exist", constantBuffer).c_str());
        return nullptr;
    }
    return &m_ConstantBuffers[constantBuffer].values;
}

int GpuProgramParameters::AddConstantBuffer(const char* name, int size, int bindPoint)
{
    ConstantBuffer& buffer = m_ConstantBuffers.emplace_back();
    buffer.name = FastPropertyName(name).index;
    buffer.size = size;
    buffer.bindPoint = bindPoint;
    m_State = kStateChanged;
    // Buffers are only ever appended, so this position stays valid as the buffer's number.
    return static_cast<int>(m_ConstantBuffers.size()) - 1;
}

void GpuProgramParameters::AddVectorParam(int location, int type, int columns, const char* name, int constantBuffer,
                                          PassPropertyNames* names)
{
    if (name == nullptr)
        return;
    ValueParameterArray* list = ListFor(constantBuffer);
    if (list == nullptr)
        return;
    // This test comes after ListFor, so the constantBuffer index used below is already known to be
    // in range. The scale goes only into its record: no list entry, no added size, no rebuild.
    if (IsBuiltinScaleParam(name))
    {
        BuiltinParamIndex& record = m_BuiltinParams[kBuiltinScaleRecord];
        record.location = location;
        record.colCount = static_cast<SInt16>(columns);
        // The record keeps the constant buffer's name index, not its number.
        record.constantBuffer = constantBuffer == -1 ? -1 : m_ConstantBuffers[constantBuffer].name;
        return;
    }
    const int index = FastPropertyName(name).index;
    list->push_back({index, location, 1, type, 1, static_cast<UInt8>(columns)});
    m_ValuesSize += kVectorParamBytes;
    m_State = kStateChanged;
    AddPassPropertyName(names, index, kVectorParamBytes);
}

void GpuProgramParameters::AddMatrixParam(int location, const char* name, int rows, int columns, int constantBuffer,
                                          PassPropertyNames* names)
{
    if (name == nullptr)
        return;
    ValueParameterArray* list = ListFor(constantBuffer);
    if (list == nullptr)
        return;
    // Per-draw matrices take no room in the parameter buffer, so neither the size nor the state
    // changes for them.
    const int perDraw = FindBuiltinPerDrawMatrixParam(name);
    if (perDraw != -1)
    {
        BuiltinParamIndex& record = m_BuiltinParams[perDraw];
        record.location = location;
        record.rowCount = static_cast<SInt16>(rows);
        record.colCount = static_cast<SInt16>(columns);
        record.constantBuffer = constantBuffer == -1 ? -1 : m_ConstantBuffers[constantBuffer].name;
        return;
    }
    const int index = FastPropertyName(name).index;
    list->push_back({index, location, 1, kValueFloat, static_cast<UInt8>(rows), static_cast<UInt8>(columns)});
    m_ValuesSize += kMatrixParamBytes;
    m_State = kStateChanged;
    AddPassPropertyName(names, index, kMatrixParamBytes);
}

void GpuProgramParameters::AddTextureParam(int unit, int sampler, const char* name, int dimension,
                                           PassPropertyNames* names)
{
    if (name == nullptr)
        return;
    // Repeated names are not merged here: each call adds another 80-byte record to the buffer,
    // while names counts the name once.
    const int index = FastPropertyName(name).index;
    m_Textures.push_back({index, unit, sampler, dimension});
    m_ValuesSize += kTextureParamBytes;
    m_State = kStateChanged;
    AddPassPropertyName(names, index, kTextureParamBytes);
}

void GpuProgramParameters::AddBufferParam(int bufferIndex, const char* name, PassPropertyNames* names)
{
    if (name == nullptr)
        return;
    const int index = FastPropertyName(name).index;
    m_Buffers.push_back({index, bufferIndex});
    m_ValuesSize += kBufferParamBytes;
    m_State = kStateChanged;
    AddPassPropertyName(names, index, kBufferParamBytes);
}

void GpuProgramParameters::Build()
{
    if (m_State != kStateChanged)
        return;
    const auto byName = [](const auto& a, const auto& b) { return a.name < b.name; };
    m_NameMap.clear();
    // Positions are taken after the list is sorted, since they must index the final order. Adding
    // a value makes them stale, which is why it sets kStateChanged.
    const auto addList = [&](ValueParameterArray& list, int listIndex) {
        std::stable_sort(list.begin(), list.end(), byName);
        for (size_t i = 0; i < list.size(); ++i)
            m_NameMap.push_back({list[i].name, static_cast<SInt16>(listIndex), static_cast<UInt16>(i)});
    };
    addList(m_Values, -1);
    for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
        addList(m_ConstantBuffers[i].values, static_cast<int>(i));
    // The sort is stable and the main list went in first, so for a name held by both the main list
    // and constant buffer 0, the lower_bound in FindParam lands on the main list's entry.
    std::stable_sort(m_NameMap.begin(), m_NameMap.end(), byName);
    m_State = kStateBuilt;
}

// Builds first, so it may reorder the lists. Use the returned pointer only until the next
// parameter is added.
const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindParam(int nameIndex, int* outList)
{
    Build();
    const NameToValueIndex key = {nameIndex, 0, 0};
    const NameToValueIndex* it = std::lower_bound(
        m_NameMap.begin(), m_NameMap.end(), key,
        [](const NameToValueIndex& a, const NameToValueIndex& b) { return a.name < b.name; });
    if (it == m_NameMap.end() || it->name != nameIndex)
        return nullptr;
    if (outList != nullptr)
        *outList = it->list;
    const ValueParameterArray& list = it->list == -1 ? m_Values : m_ConstantBuffers[it->list].values;
    return &list[it->position];
}

// Textures are never sorted, so this scans them in the order of adding and needs no Build. One
// name may be listed under several dimensions, so both must match.
const GpuProgramParameters::TextureParameter* GpuProgramParameters::FindTextureParam(int nameIndex,
                                                                                   int dimension) const
{
    for (const TextureParameter& texture : m_Textures)
        if (texture.name == nameIndex && texture.dimension == dimension)
            return &texture;
    return nullptr;
}

namespace
{
UInt8* WriteValueParam(const GpuProgramParameters::ValueParameter& param, const ShaderKit::PropertySheet* sheet,
                  UInt8* out, const UInt8* base, GpuProgramParameters::UsedValues* usage)
{
    int source = ShaderKit::kSourceDefault;
    const int offset = static_cast<int>(out - base);
    if (param.rowCount > 1 || param.arraySize > 1)
    {
        // A 3x4 matrix has 12 elements but asks for 16, so it is written as a full 16-float
        // matrix; a 4x4 matrix with arraySize 2 would ask for 32.
        const int wanted = std::max(param.rowCount * param.colCount * param.arraySize, 16);
        int count = 0;
        const float* values = ShaderKit::FindArrayValue(sheet, param.name, wanted, count, source);
        RecordParamUse(usage, param.name, source, values, offset);
        out = WriteParamBytes(out, static_cast<SInt32>(count));
        std::memcpy(out, values, sizeof(float) * count);
        return out + sizeof(float) * count;
    }
    const float* value;
    float vector[4] = {0, 0, 0, 0};
    // A float lookup points at a single float, so only that one may be read; 2.5 is written as
    // 2.5, 0, 0, 0.
    if (param.colCount == 1)
    {
        value = ShaderKit::FindFloatValue(sheet, param.name, source);
        vector[0] = *value;
    }
    else
    {
        value = ShaderKit::FindVectorValue(sheet, param.name, source);
        std::memcpy(vector, value, sizeof(vector));
    }
    // The recorded pointer is the lookup's own storage, not the local copy, which is gone after
    // the return.
    RecordParamUse(usage, param.name, source, value, offset);
    return WriteParamBytes(out, vector);
}
} // namespace

// The caller provides the room: out simply advances by what is written. buffer and bufferBase must
// lie in the same allocation, because the recorded offsets are differences between them.
UInt8* GpuProgramParameters::PrepareValues(const ShaderKit::PropertySheet* sheet, UInt8* buffer,
                                           const UInt8* bufferBase, UsedValues* usage, bool* missingTexture)
{
    Build();
    UInt8* out = buffer;
    for (const ValueParameter& param : m_Values)
        out = WriteValueParam(param, sheet, out, bufferBase, usage);
    for (const ConstantBuffer& constantBuffer : m_ConstantBuffers)
        for (const ValueParameter& param : constantBuffer.values)
            out = WriteValueParam(param, sheet, out, bufferBase, usage);
    for (const TextureParameter& texture : m_Textures)
    {
        int source = ShaderKit::kSourceDefault;
        ShaderKit::TexEnv* texEnv = ShaderKit::FindTexEnv(sheet, texture.name, texture.dimension, source);
        RecordParamUse(usage, texture.name, source, texEnv, static_cast<int>(out - bufferBase));
        // The flag is only ever raised, so the caller must clear it beforehand.
        if (source == ShaderKit::kSourceDefault && missingTexture != nullptr)
            *missingTexture = true;
        ShaderKit::TexEnvData record;
        // texEnv can be used without a null test because FindTexEnv ends its search with a default
        // environment.
        texEnv->PrepareBinding(texture.name, -1, sheet, record);
        out = WriteParamBytes(out, record);
    }
    for (const BufferParameter& bufferParam : m_Buffers)
    {
        int source = ShaderKit::kSourceDefault;
        const UInt32* value = ShaderKit::FindBufferValue(sheet, bufferParam.name, source);
        RecordParamUse(usage, bufferParam.name, source, value, static_cast<int>(out - bufferBase));
        out = WriteParamBytes(out, *value);
    }
    return out;
}
