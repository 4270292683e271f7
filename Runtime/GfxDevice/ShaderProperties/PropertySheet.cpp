/*
 * Stores shader property values by name index and finds the value a program should read. Setters
 * write into one sheet, and setting a texture also keeps two companion vectors, "_ST" and
 * "_TexelSize", in step with its environment. The Find functions take device values for built-in
 * names and otherwise try the given sheet, then the global sheet, then a static default, and
 * report which of them answered. CreateGlobalProperties has to run before the global step can find
 * anything; until then the lookups skip it.
 */
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"

namespace ShaderKit
{
// Null before CreateGlobalProperties and after DestroyGlobalProperties, so each use in the lookups
// tests it first.
PropertySheet* g_GlobalProperties = nullptr;

namespace
{
// The defaults have static storage because the lookups return their addresses.
const float kDefaultFloat = 0.0f;
const float kDefaultVector[4] = {0, 0, 0, 0};
const UInt32 kDefaultBuffer = 0;
// Stands in for a matrix that nothing supplies. It holds 16 floats, which is why FindArrayValue
// limits its default count to 16.
const float kSheetIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The position in the array is the dimension, so the order of the initializers matters.
TexEnv s_DefaultTexEnvs[kTexDimCount] = {TexEnv(0), TexEnv(1), TexEnv(2), TexEnv(3), TexEnv(4), TexEnv(5)};

template<class Map>
const typename Map::mapped_type* FindInSheetMap(const Map& map, int name)
{
    // find rather than operator[], so a lookup never adds an entry.
    typename Map::const_iterator it = map.find(name);
    return it != map.end() ? &it->second : nullptr;
}

// The device's vector of a built-in vector name, or null (other kinds, or outside the table).
const float* BuiltinSheetVector(int name)
{
    // The index comes from the low 30 bits of the name and may exceed the table, so it is checked
    // before use.
    if (!IsBuiltinVectorName(name) || GetBuiltinNameIndex(name) >= kBuiltinVectorCount)
        return nullptr;
    return &GetBuiltinShaderParamValues().GetVectorParam(GetBuiltinNameIndex(name)).x;
}

TexEnv* BuiltinSheetTexEnv(int name)
{
    // An index of -1 has both kind bits set like a texture name; IsBuiltinTexEnvName rules it out
    // explicitly.
    if (!IsBuiltinTexEnvName(name) || GetBuiltinNameIndex(name) >= kBuiltinTexEnvCount)
        return nullptr;
    return &GetBuiltinShaderParamValues().GetTexEnvParam(GetBuiltinNameIndex(name));
}

// An environment counts only if it has a texture and the right dimension. A 2D one is refused for
// a cube request but accepted for kTexDimAny.
bool IsAcceptableTexEnv(const TexEnv* texEnv, int wantedDimension)
{
    return texEnv != nullptr && texEnv->assignedTexture != 0 &&
           (texEnv->dimension == wantedDimension || wantedDimension == kTexDimAny);
}

// A copied entry's companion: sheet vectors came with the copied map; a built-in one is shared.
void CopyCompanion(const CompanionLink& to, const CompanionLink& from)
{
    float* const out = to.Resolve();
    const float* const in = from.Resolve();
    // Two links to the same built-in vector resolve to one address, and memcpy must not be given
    // overlapping ranges.
    if (out != nullptr && in != nullptr && out != in)
        std::memcpy(out, in, sizeof(float) * 4);
}

// A link that resolves to nothing gives null, and the write is then dropped.
void WriteSheetVector(float* out, float x, float y, float z, float w)
{
    if (out == nullptr)
        return;
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}
} // namespace

// The plain maps are copied as they are, and array offsets stay valid because m_ArrayStorage is
// copied whole. Textures need the loop: each sheet deletes its own environments, so sharing the
// pointers would free them twice.
PropertySheet::PropertySheet(const PropertySheet& source)
    : ThreadSharedObject(kMemShader), m_Floats(source.m_Floats), m_Vectors(source.m_Vectors),
      m_Arrays(source.m_Arrays), m_ArrayStorage(source.m_ArrayStorage), m_ColorNames(source.m_ColorNames),
      m_Buffers(source.m_Buffers)
{
    for (const Textures::value_type& item : source.m_Textures)
    {
        TextureProperty entry;
        entry.texEnv = VELMO_NEW(TexEnv, kMemShader)();
        entry.texEnv->CopyFrom(*item.second.texEnv, this);
        // m_Vectors is already copied here, so this finds the existing companion vectors and links
        // to this sheet's copies instead of the source's.
        EnsureTextureCompanions(item.first, entry);
        CopyCompanion(entry.scaleOffset, item.second.scaleOffset);
        CopyCompanion(entry.texelSize, item.second.texelSize);
        m_Textures.emplace(item.first, entry);
    }
}

// The sheet owns the environments its texture entries point to.
PropertySheet::~PropertySheet()
{
    for (Textures::value_type& item : m_Textures)
        VELMO_DELETE(item.second.texEnv, kMemShader);
}

// Floats and vectors live in separate maps, so setting one kind leaves a value of the other kind
// under the same name untouched.
void PropertySheet::SetFloat(int name, float value) { m_Floats[name] = value; }

void PropertySheet::SetVector(int name, const float value[4])
{
    SetVectorComponents(name, value[0], value[1], value[2], value[3]);
}

void PropertySheet::SetVectorComponents(int name, float x, float y, float z, float w)
{
    m_Vectors[name] = Vector4f(x, y, z, w);
}

// Writes one float in place, treating x, y, z and w as four consecutive floats: element 2 is z. A
// bad element is reported before the map is touched, so it creates no entry.
void PropertySheet::SetVectorElement(int name, int element, float value)
{
    if (element < 0 || element > 3)
    {
        ReportShaderPropertyError(
            FormatString("Vector element %d of '%s' is out of range 0-3", element, FastPropertyName::GetName(name))
                .c_str());
        return;
    }
    (&m_Vectors[name].x)[element] = value;
}

void PropertySheet::SetArray(int name, int count, const float* values)
{
    // A null pointer is accepted with a count of 0, which stores an empty array.
    if (count < 0 || (count > 0 && values == nullptr))
    {
        ReportShaderPropertyError(
            FormatString("Array '%s' of %d values cannot be set", FastPropertyName::GetName(name), count).c_str());
        return;
    }
    Arrays::iterator it = m_Arrays.find(name);
    // The recorded count is also the room a region is known to have. Four values at offset 0 set
    // again with two stay there with count 2; setting four once more then takes a new region at
    // offset 4.
    if (it == m_Arrays.end() || it->second.count < count)
    {
        // A grown array moves to the end; its old region is left unused.
        const SInt32 offset = static_cast<SInt32>(m_ArrayStorage.size());
        // Growing may move the storage, so pointers from an earlier GetArray must not be kept
        // across this call.
        m_ArrayStorage.resize_uninitialized(m_ArrayStorage.size() + count);
        m_Arrays[name] = ArrayRegion{offset, count};
        // For a new name the iterator was end(), so it is looked up again before use.
        it = m_Arrays.find(name);
    }
    it->second.count = count;
    if (count > 0)
        std::memcpy(m_ArrayStorage.data() + it->second.offset, values, sizeof(float) * count);
}

// For "_MainTex" and "_ST" this yields "_MainTex_ST". If the device has a built-in vector of that
// name, the link refers to it by number; otherwise it points into m_Vectors, and that entry must
// stay in place while the link is in use.
CompanionLink PropertySheet::CompanionVector(int name, const char* suffix, const Vector4f& initial)
{
    const EngineString text = EngineString(FastPropertyName::GetName(name)) + suffix;
    const int builtin = FindBuiltinVectorParam(text.c_str());
    if (builtin != -1)
        return CompanionLink::Builtin(builtin);
    const int companion = FastPropertyName(text.c_str()).index;
    // emplace leaves an existing vector alone, so a value set before the texture wins over
    // initial.
    return &m_Vectors.emplace(companion, initial).first->second.x;
}

void PropertySheet::EnsureTextureCompanions(int name, TextureProperty& entry)
{
    // Elements 0 and 1 are the scale and 2 and 3 the offset, so the start value means scale 1 and
    // offset 0.
    if (!entry.scaleOffset.IsSet())
        entry.scaleOffset = CompanionVector(name, "_ST", Vector4f(1, 1, 0, 0));
    if (!entry.texelSize.IsSet())
        entry.texelSize = CompanionVector(name, "_TexelSize", Vector4f(1, 1, 1, 1));
}

// A new entry gets its environment, owner and companion links before it enters the map, so callers
// may use all of them without checks. The map's copy takes over the environment pointer.
TextureProperty& PropertySheet::GetOrCreateTextureProperty(int name)
{
    Textures::iterator it = m_Textures.find(name);
    if (it != m_Textures.end())
        return it->second;
    TextureProperty entry;
    entry.texEnv = VELMO_NEW(TexEnv, kMemShader)();
    entry.texEnv->ownerSheet = this;
    EnsureTextureCompanions(name, entry);
    return m_Textures.emplace(name, entry).first->second;
}

// Writes texel width, texel height, width and height, or four ones without a texture. A dimension
// mismatch is only reported; the texture assigned before this call stays assigned.
void PropertySheet::WriteTextureTexelSize(int name, TextureProperty& entry, TexEnvTexture* texture)
{
    if (texture == nullptr)
    {
        WriteSheetVector(entry.texelSize.Resolve(), 1, 1, 1, 1);
        return;
    }
    WriteSheetVector(entry.texelSize.Resolve(), texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                static_cast<float>(texture->GetGLWidth()), static_cast<float>(texture->GetGLHeight()));
    const int declared = entry.texEnv->declaredDimension;
    if (declared != kTexDimAny && texture->GetDimension() != declared)
        ReportShaderPropertyError(
            FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                         GetTextureDimensionName(texture->GetDimension()), GetTextureDimensionName(declared),
                         FastPropertyName::GetName(name))
                .c_str());
}

namespace
{
// Clearing goes through AssignTexture as well, with ID 0 and kTexDimNone, so the environment is
// updated instead of being removed from the sheet.
void AssignEntryTexture(TextureProperty& entry, TexEnvTexture* texture)
{
    if (texture != nullptr)
        entry.texEnv->AssignTexture(texture->GetTextureID(), texture->GetDimension(), texture, entry.scaleOffset);
    else
        entry.texEnv->AssignTexture(0, kTexDimNone, nullptr, entry.scaleOffset);
}
} // namespace

void PropertySheet::SetTexture(int name, TexEnvTexture* texture)
{
    TextureProperty& entry = GetOrCreateTextureProperty(name);
    AssignEntryTexture(entry, texture);
    WriteTextureTexelSize(name, entry, texture);
    // The "_ST" vector is a copy of the environment's scale and offset, so it is written after the
    // environment has changed.
    entry.texEnv->WriteScaleOffset(entry.scaleOffset.Resolve());
}

// There is only an ID and no texture object here, so the dimension is taken as 2D and the caller
// supplies the sizes. With ID 0 the size and UV arguments are ignored and the entry is cleared.
void PropertySheet::SetTextureByID(int name, TextureID id, int width, int height, float texelWidth,
                                   float texelHeight, float uvScaleX, float uvScaleY)
{
    TextureProperty& entry = GetOrCreateTextureProperty(name);
    if (id != 0)
    {
        entry.texEnv->AssignTexture(id, kTexDim2D, nullptr, entry.scaleOffset);
        entry.texEnv->SetUVScale(uvScaleX, uvScaleY);
        WriteSheetVector(entry.texelSize.Resolve(), texelWidth, texelHeight, static_cast<float>(width),
                         static_cast<float>(height));
    }
    else
    {
        AssignEntryTexture(entry, nullptr);
        WriteTextureTexelSize(name, entry, nullptr);
    }
    entry.texEnv->WriteScaleOffset(entry.scaleOffset.Resolve());
}

void PropertySheet::SetTextureWithScaleOffset(int name, TexEnvTexture* texture, float scaleX, float scaleY,
                                              float offsetX, float offsetY)
{
    TextureProperty& entry = GetOrCreateTextureProperty(name);
    AssignEntryTexture(entry, texture);
    // Offset and scale are set before WriteScaleOffset, so the companion vector receives the new
    // values in a single write.
    entry.texEnv->SetOffset(offsetX, offsetY);
    entry.texEnv->SetScale(scaleX, scaleY);
    entry.texEnv->WriteScaleOffset(entry.scaleOffset.Resolve());
    WriteTextureTexelSize(name, entry, texture);
}

namespace
{
// Rewrites elements [first, last] of the entry's "_ST" vector from its environment.
void UpdateScaleOffsetCompanion(TextureProperty& entry, int first, int last)
{
    float* const out = entry.scaleOffset.Resolve();
    if (out == nullptr)
        return;
    // The environment writes all four values, so they go to a temporary first. Only the requested
    // range is copied, which keeps the other elements as they are, even if they were set directly
    // as a vector.
    float values[4];
    entry.texEnv->WriteScaleOffset(values);
    for (int i = first; i <= last; ++i)
        out[i] = values[i];
}
} // namespace

// A name without a texture entry gets one here, so a scale can be set before its texture.
void PropertySheet::SetTextureScale(int name, float x, float y)
{
    TextureProperty& entry = GetOrCreateTextureProperty(name);
    entry.texEnv->SetScale(x, y);
    UpdateScaleOffsetCompanion(entry, 0, 1);
}

void PropertySheet::SetTextureOffset(int name, float x, float y)
{
    TextureProperty& entry = GetOrCreateTextureProperty(name);
    entry.texEnv->SetOffset(x, y);
    UpdateScaleOffsetCompanion(entry, 2, 3);
}

void PropertySheet::SetTextureScaleOffsetElement(int name, int element, float value)
{
    if (element < 0 || element > 3)
    {
        ReportShaderPropertyError(FormatString("Texture scale/offset element %d is out of range 0-3", element).c_str());
        return;
    }
    // Reached only with a valid element, so a rejected call creates no entry.
    TextureProperty& entry = GetOrCreateTextureProperty(name);
    entry.texEnv->SetScaleOffsetElement(element, value);
    UpdateScaleOffsetCompanion(entry, element, element);
}

TexEnv* PropertySheet::GetTexEnv(int name) const
{
    const TextureProperty* entry = FindInSheetMap(m_Textures, name);
    return entry != nullptr ? entry->texEnv : nullptr;
}

TextureProperty* PropertySheet::GetTextureProperty(int name)
{
    Textures::iterator it = m_Textures.find(name);
    return it != m_Textures.end() ? &it->second : nullptr;
}

// Sets count to 0 when the name is unknown. The pointer leads into shared storage and holds only
// until a SetArray call grows it.
const float* PropertySheet::GetArray(int name, int& count) const
{
    const ArrayRegion* region = FindInSheetMap(m_Arrays, name);
    count = region != nullptr ? region->count : 0;
    return region != nullptr ? m_ArrayStorage.data() + region->offset : nullptr;
}

// Never returns null: a missing name points at a static zero, so it looks the same as a stored 0.
// FindBufferValue relies on this and tests the value.
const UInt32* PropertySheet::GetBufferValue(int name) const
{
    const UInt32* value = FindInSheetMap(m_Buffers, name);
    return value != nullptr ? value : &kDefaultBuffer;
}

// Companion vectors count too: after a texture is set as "_MainTex", "_MainTex_ST" is also present
// unless it is a built-in vector.
bool PropertySheet::HasProperty(int name) const
{
    return m_Floats.count(name) != 0 || m_Vectors.count(name) != 0 || m_Arrays.count(name) != 0 ||
           m_Textures.count(name) != 0 || m_Buffers.count(name) != 0;
}

// An estimate from entry counts: a vector counts as 20 bytes, a 4-byte name and four floats, so
// three vectors add 60. The separately allocated environments are not included.
size_t PropertySheet::GetMemorySize() const
{
    return sizeof(*this) + 20 * m_Vectors.size() + 12 * m_Arrays.size() + 4 * m_ArrayStorage.size() +
           16 * m_Textures.size() + 8 * (m_Floats.size() + m_ColorNames.size() + m_Buffers.size());
}

void CreateGlobalProperties()
{
    if (g_GlobalProperties != nullptr)
        return;
    g_GlobalProperties = VELMO_NEW(PropertySheet, kMemShader)();
    for (int dimension = 0; dimension < kTexDimCount; ++dimension)
    {
        // Each default is destroyed and constructed again in the same place, which resets its
        // contents while references from GetDefaultTexEnv keep their address.
        s_DefaultTexEnvs[dimension].~TexEnv();
        new (&s_DefaultTexEnvs[dimension]) TexEnv(dimension);
    }
}

void DestroyGlobalProperties()
{
    if (g_GlobalProperties == nullptr)
        return;
    // Drops the reference held here; clearing the pointer makes lookups skip the global step and
    // lets CreateGlobalProperties build a new sheet.
    g_GlobalProperties->Release();
    g_GlobalProperties = nullptr;
}

// A dimension outside the table, such as -1, gets the kTexDimAny entry, so the result can always
// be used.
TexEnv& GetDefaultTexEnv(int dimension)
{
    return s_DefaultTexEnvs[dimension >= 0 && dimension < kTexDimCount ? dimension : kTexDimAny];
}

namespace
{
TextureID s_BuiltinTextureIDs[kTexDimCount] = {};
}

// Gives 0 both for a dimension outside the table and for one that has not been set.
TextureID GetBuiltinTextureIDForDimension(int dimension)
{
    return dimension >= 0 && dimension < kTexDimCount ? s_BuiltinTextureIDs[dimension] : 0;
}

void SetBuiltinTextureIDForDimension(int dimension, TextureID texture)
{
    if (dimension >= 0 && dimension < kTexDimCount)
        s_BuiltinTextureIDs[dimension] = texture;
}

namespace
{
// The chain shared by the float and vector lookups.
template<class Map>
const float* FindScalarOrVector(const PropertySheet* sheet, const Map& (PropertySheet::*map)() const, int name,
                                const float* fallback, int& source)
{
    // IsBuiltinName is false for -1, so without this test a missing name would go on to the sheet
    // search.
    if (name == -1)
    {
        source = kSourceNoName;
        return fallback;
    }
    // Built-in names never reach the sheets. A matrix or texture name, or an index past the vector
    // table, gets the fallback.
    if (IsBuiltinName(name))
    {
        const float* builtin = BuiltinSheetVector(name);
        source = builtin != nullptr ? kSourceBuiltin : kSourceDefault;
        return builtin != nullptr ? builtin : fallback;
    }
    // The order is the priority: the given sheet hides a global value of the same name.
    const PropertySheet* const chain[2] = {sheet, g_GlobalProperties};
    for (int i = 0; i < 2; ++i)
    {
        if (chain[i] == nullptr)
            continue;
        const auto* value = FindInSheetMap((chain[i]->*map)(), name);
        if (value != nullptr)
        {
            source = i == 0 ? kSourceSheet : kSourceGlobal;
            return reinterpret_cast<const float*>(value);
        }
    }
    source = kSourceDefault;
    return fallback;
}
} // namespace

// Only one float may be read through the result. For a built-in vector name that float is its x.
const float* FindFloatValue(const PropertySheet* sheet, int name, int& source)
{
    return FindScalarOrVector(sheet, &PropertySheet::GetFloats, name, &kDefaultFloat, source);
}

// The result points at four floats, in the sheet, the device or the static default.
const float* FindVectorValue(const PropertySheet* sheet, int name, int& source)
{
    return FindScalarOrVector(sheet, &PropertySheet::GetVectors, name, kDefaultVector, source);
}

const float* FindArrayValue(const PropertySheet* sheet, int name, int wantedCount, int& count, int& source)
{
    // Keeps the default within the 16 floats of the identity matrix: 12 stays 12, 32 becomes 16
    // and a negative count becomes 0.
    const int identityCount = std::clamp(wantedCount, 0, 16);
    count = identityCount;
    if (name == -1)
    {
        source = kSourceNoName;
        return kSheetIdentityMatrix;
    }
    if (IsBuiltinName(name))
    {
        const bool matrix = IsBuiltinMatrixName(name) && GetBuiltinNameIndex(name) < kBuiltinMatrixCount;
        source = matrix ? kSourceBuiltin : kSourceDefault;
        return matrix ? GetBuiltinShaderParamValues().GetMatrixParam(GetBuiltinNameIndex(name)).GetPtr()
                      : kSheetIdentityMatrix;
    }
    const PropertySheet* const chain[2] = {sheet, g_GlobalProperties};
    for (int i = 0; i < 2; ++i)
    {
        int stored = 0;
        const float* values = chain[i] != nullptr ? chain[i]->GetArray(name, stored) : nullptr;
        // Up to 16 wanted values must all be stored, so a 12-float entry does not serve a request
        // for 16 and the search goes on. Larger requests accept less: 20 stored for 32 wanted
        // gives a count of 20.
        if (values != nullptr && (stored >= wantedCount || wantedCount > 16))
        {
            count = std::min(stored, wantedCount);
            source = i == 0 ? kSourceSheet : kSourceGlobal;
            return values;
        }
    }
    source = kSourceDefault;
    return kSheetIdentityMatrix;
}

// Tries the built-in environment, the sheet's own, the default texture named by that one, the
// global sheet and last the static default. A candidate without a suitable texture passes the
// search on, and the result is never null.
TexEnv* FindTexEnv(const PropertySheet* sheet, int name, int wantedDimension, int& source)
{
    TexEnv* builtin = BuiltinSheetTexEnv(name);
    if (IsAcceptableTexEnv(builtin, wantedDimension))
    {
        source = kSourceBuiltin;
        return builtin;
    }
    TexEnv* own = sheet != nullptr ? sheet->GetTexEnv(name) : nullptr;
    if (IsAcceptableTexEnv(own, wantedDimension))
    {
        source = kSourceSheet;
        return own;
    }
    // The sheet knows the name but has no suitable texture, so the default named in its entry is
    // tried before the global sheet.
    if (own != nullptr)
    {
        const int defaultName = own->defaultTextureName;
        TexEnv* fallback = BuiltinSheetTexEnv(defaultName);
        // Set ahead of the test below; if the fallback is refused, the later steps overwrite it.
        source = kSourceBuiltin;
        if (fallback == nullptr && !IsBuiltinTexEnvName(defaultName))
        {
            fallback = g_GlobalProperties != nullptr ? g_GlobalProperties->GetTexEnv(defaultName) : nullptr;
            source = kSourceGlobal;
        }
        if (IsAcceptableTexEnv(fallback, wantedDimension))
            return fallback;
    }
    TexEnv* global = g_GlobalProperties != nullptr ? g_GlobalProperties->GetTexEnv(name) : nullptr;
    if (IsAcceptableTexEnv(global, wantedDimension))
    {
        source = kSourceGlobal;
        return global;
    }
    source = kSourceDefault;
    return &GetDefaultTexEnv(wantedDimension);
}

// Unlike FindTexEnv this also accepts an environment that has no texture, since only its settings
// are read. Without an environment, as for built-in vector and matrix names, both results are -1.
void FindTextureDimensionAndTexGen(const PropertySheet* sheet, int name, int& dimension, int& texGenMode)
{
    const TexEnv* texEnv = nullptr;
    if (IsBuiltinTexEnvName(name))
        texEnv = BuiltinSheetTexEnv(name);
    else if (!IsBuiltinName(name))
    {
        texEnv = sheet != nullptr ? sheet->GetTexEnv(name) : nullptr;
        if (texEnv == nullptr && g_GlobalProperties != nullptr)
            texEnv = g_GlobalProperties->GetTexEnv(name);
    }
    dimension = texEnv != nullptr ? texEnv->dimension : -1;
    texGenMode = texEnv != nullptr ? texEnv->texGenMode : -1;
}

const UInt32* FindBufferValue(const PropertySheet* sheet, int name, int& source)
{
    if (name == -1)
    {
        source = kSourceNoName;
        return &kDefaultBuffer;
    }
    const PropertySheet* const chain[2] = {sheet, g_GlobalProperties};
    for (int i = 0; i < 2; ++i)
    {
        const UInt32* value = chain[i] != nullptr ? chain[i]->GetBufferValue(name) : nullptr;
        // Zero means not set here, so a 0 in the sheet lets a global value through.
        if (value != nullptr && *value != 0)
        {
            source = i == 0 ? kSourceSheet : kSourceGlobal;
            return value;
        }
    }
    source = kSourceDefault;
    return &kDefaultBuffer;
}
} // namespace ShaderKit
