/*
 * Interns property names: equal names get the same integer, so later comparisons need no strings.
 * Names of built-in vectors, matrices and texture environments get kind bits plus their slot;
 * others get the next ordinal. One mutex guards the map and the ordinal counter, and the map's
 * keys are copies that live until Cleanup.
 */
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include <cstring>
#include <map>
#include <mutex>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"

namespace
{
const char kNoPropertyName[] = "<noninit>";

// Compares characters, not addresses, so a caller's own buffer finds the stored copy.
struct PropertyNameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, SInt32, PropertyNameLess, stl_allocator<std::pair<const char* const, SInt32>, kMemShader>>
    PropertyNameMap;

PropertyNameMap* s_PropertyNameMap = nullptr;
// The loading thread interns the names of the materials it reads.
std::mutex s_PropertyNameLock;
SInt32 s_NextOrdinal = 0;

// Byte-wise table of the reflected CRC-32. For 128, seven shifts leave 1 and the eighth step gives
// entries[128] = 0xEDB88320.
struct PropertyNameCrcTable
{
    UInt32 entries[256];
    PropertyNameCrcTable()
    {
        for (UInt32 i = 0; i < 256; ++i)
        {
            UInt32 c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};

// Call with s_PropertyNameLock held. Per-draw matrix names and velmo_Scale aren't looked up here,
// so they get ordinals like ordinary names. Aliases share the index of their slot:
// velmo_World2Shadow and _World2Shadow get the same one.
SInt32 IndexOfNewPropertyName(const char* name)
{
    int builtin = FindBuiltinVectorParam(name);
    if (builtin != -1)
        return static_cast<SInt32>(kBuiltinVectorNameBits | builtin);
    builtin = FindBuiltinMatrixParam(name);
    if (builtin != -1)
        return static_cast<SInt32>(kBuiltinMatrixNameBits | builtin);
    builtin = FindBuiltinTexEnvParam(name);
    if (builtin != -1)
        return static_cast<SInt32>(kBuiltinTexEnvNameBits | builtin);
    return s_NextOrdinal++;
}
} // namespace

int FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
        return index = -1;
    std::lock_guard<std::mutex> lock(s_PropertyNameLock);
    if (s_PropertyNameMap == nullptr)
    {
        InitBuiltinParamNames();
        s_PropertyNameMap = VELMO_NEW(PropertyNameMap, kMemShader)();
    }
    PropertyNameMap::const_iterator found = s_PropertyNameMap->find(name);
    if (found != s_PropertyNameMap->end())
        return index = found->second;

    const SInt32 newIndex = IndexOfNewPropertyName(name);
    const size_t length = std::strlen(name);
    // The map stores only the pointer, so the key must be a copy that outlives the caller's
    // string.
    char* copy = static_cast<char*>(VELMO_MALLOC(kMemShader, length + 1));
    if (copy == nullptr)
        return index = -1; // the allocator has reported it
    std::memcpy(copy, name, length + 1);
    s_PropertyNameMap->emplace(copy, newIndex);
    return index = newIndex;
}

// Built-in indices resolve from constant arrays without the lock. Ordinals need a walk through the
// map, which is sorted by name, not index; the pointer returned for them is valid until Cleanup.
const char* FastPropertyName::GetName(int index)
{
    if (index == -1)
        return kNoPropertyName;
    const char* builtin = nullptr;
    switch (GetBuiltinNameKind(index))
    {
        case kBuiltinTexEnvNameBits: builtin = GetBuiltinTexEnvParamName(GetBuiltinNameIndex(index)); break;
        case kBuiltinMatrixNameBits: builtin = GetBuiltinMatrixParamName(GetBuiltinNameIndex(index)); break;
        case kBuiltinVectorNameBits: builtin = GetBuiltinVectorParamName(GetBuiltinNameIndex(index)); break;
        default:
        {
            std::lock_guard<std::mutex> lock(s_PropertyNameLock);
            if (s_PropertyNameMap != nullptr)
                for (const PropertyNameMap::value_type& entry : *s_PropertyNameMap)
                    if (entry.second == index)
                        return entry.first;
            return kNoPropertyName;
        }
    }
    return builtin != nullptr ? builtin : kNoPropertyName;
}

UInt32 FastPropertyName::HashName(const char* name)
{
    static const PropertyNameCrcTable table;
    if (name == nullptr)
        return 0;
    UInt32 crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
        crc = table.entries[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    // Keeps the low 28 bits: the text 123456789 has the CRC 0xCBF43926 and gives 0x0BF43926.
    return ~crc & 0x0FFFFFFFu;
}

// Hashes each interned name in turn. If several match, the last in strcmp order wins; with no
// match the result is -1.
int FastPropertyName::FindByHash(UInt32 hash)
{
    int result = -1;
    std::lock_guard<std::mutex> lock(s_PropertyNameLock);
    if (s_PropertyNameMap != nullptr)
        for (const PropertyNameMap::value_type& entry : *s_PropertyNameMap)
            if (HashName(entry.first) == hash)
                result = entry.second;
    return result;
}

void FastPropertyName::Cleanup()
{
    std::lock_guard<std::mutex> lock(s_PropertyNameLock);
    if (s_PropertyNameMap != nullptr)
    {
        // Freeing the keys first is possible because deleting the map compares none of them.
        // s_NextOrdinal runs on, so names interned later don't reuse earlier ordinals.
        for (const PropertyNameMap::value_type& entry : *s_PropertyNameMap)
            VELMO_FREE(kMemShader, const_cast<char*>(entry.first));
        VELMO_DELETE(s_PropertyNameMap, kMemShader);
        s_PropertyNameMap = nullptr;
    }
    CleanupBuiltinParamNames();
}
