#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include <cstring>
#include <map>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"

namespace
{
const char kNoName[] = "<noninit>";

struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, SInt32, CStringLess, stl_allocator<std::pair<const char* const, SInt32>, kMemShader>>
    NameMap;

NameMap* s_NameMap = nullptr;
SInt32 s_NextOrdinal = 0;

struct Crc32Table
{
    UInt32 entries[256];
    Crc32Table()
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

SInt32 IndexOfNewName(const char* name)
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
    if (s_NameMap == nullptr)
    {
        InitBuiltinParamNames();
        s_NameMap = VELMO_NEW(NameMap, kMemShader)();
    }
    NameMap::const_iterator found = s_NameMap->find(name);
    if (found != s_NameMap->end())
        return index = found->second;

    const SInt32 newIndex = IndexOfNewName(name);
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(VELMO_MALLOC(kMemShader, length + 1));
    if (copy == nullptr)
        return index = -1; // the allocator has reported it
    std::memcpy(copy, name, length + 1);
    s_NameMap->emplace(copy, newIndex);
    return index = newIndex;
}

const char* FastPropertyName::GetName(int index)
{
    if (index == -1)
        return kNoName;
    const char* builtin = nullptr;
    switch (GetBuiltinNameKind(index))
    {
        case kBuiltinTexEnvNameBits: builtin = GetBuiltinTexEnvParamName(GetBuiltinNameIndex(index)); break;
        case kBuiltinMatrixNameBits: builtin = GetBuiltinMatrixParamName(GetBuiltinNameIndex(index)); break;
        case kBuiltinVectorNameBits: builtin = GetBuiltinVectorParamName(GetBuiltinNameIndex(index)); break;
        default:
            if (s_NameMap != nullptr)
                for (const NameMap::value_type& entry : *s_NameMap)
                    if (entry.second == index)
                        return entry.first;
            return kNoName;
    }
    return builtin != nullptr ? builtin : kNoName;
}

UInt32 FastPropertyName::HashName(const char* name)
{
    static const Crc32Table table;
    UInt32 crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
        crc = table.entries[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc & 0x0FFFFFFFu;
}

int FastPropertyName::FindByHash(UInt32 hash)
{
    int result = -1;
    if (s_NameMap != nullptr)
        for (const NameMap::value_type& entry : *s_NameMap)
            if (HashName(entry.first) == hash)
                result = entry.second;
    return result;
}

void FastPropertyName::Cleanup()
{
    if (s_NameMap != nullptr)
    {
        for (const NameMap::value_type& entry : *s_NameMap)
            VELMO_FREE(kMemShader, const_cast<char*>(entry.first));
        VELMO_DELETE(s_NameMap, kMemShader);
        s_NameMap = nullptr;
    }
    CleanupBuiltinParamNames();
}
