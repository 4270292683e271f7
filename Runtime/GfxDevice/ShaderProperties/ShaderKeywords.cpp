/*
 * Maps keyword names to small indices and builds keyword sets from them. The map is created on
 * first use and filled with the built-ins through the same GetKeywordIndex path that later names
 * take, so an index is simply the map's size before the insert. Indices stay dense because entries
 * are not removed one by one; Destroy drops them together.
 */
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include <map>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/STLAllocator.h"

ShaderKeywordSet g_ShaderKeywords;

namespace
{
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
    "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "LIGHTMAP_OFF",
    "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON",
    "HDR_LIGHT_PREPASS_ON",
};

typedef std::map<EngineString, SInt32, std::less<EngineString>,
                 stl_allocator<std::pair<const EngineString, SInt32>, kMemShader>>
    ShaderKeywordMap;
ShaderKeywordMap* s_Keywords = nullptr;
} // namespace

namespace ShaderKeywordRegistry
{
void Create()
{
    if (s_Keywords != nullptr)
        return;
    // The pointer must be set before the loop: GetKeywordIndex calls Create again, which returns
    // early only once the map exists.
    s_Keywords = VELMO_NEW(ShaderKeywordMap, kMemShader)();
    for (const char* name : kBuiltinKeywords)
        GetKeywordIndex(name);
}

int GetKeywordIndex(const char* name)
{
    if (name == nullptr)
        return kMaxShaderKeywords;
    Create();
    const EngineString key(name);
    ShaderKeywordMap::const_iterator found = s_Keywords->find(key);
    if (found != s_Keywords->end())
        return found->second;
    // With the 19 built-ins in place the next new name gets 19, and the last free index is 63.
    const int count = static_cast<int>(s_Keywords->size());
    if (count >= kMaxShaderKeywords)
        return kMaxShaderKeywords;
    s_Keywords->emplace(key, count);
    return count;
}

int GetKeywordCount() { return s_Keywords != nullptr ? static_cast<int>(s_Keywords->size()) : 0; }

void Destroy()
{
    if (s_Keywords == nullptr)
        return;
    VELMO_DELETE(s_Keywords, kMemShader);
    // The null lets a later Create build a new map, where names beyond the built-ins are numbered
    // afresh in order of first use.
    s_Keywords = nullptr;
}
} // namespace ShaderKeywordRegistry

ShaderKeywordSet MakeShaderKeywordSet(const char* const* names, int count)
{
    ShaderKeywordSet set;
    for (int i = 0; i < count; ++i)
        set.Enable(ShaderKeywordRegistry::GetKeywordIndex(names[i]));
    return set;
}
