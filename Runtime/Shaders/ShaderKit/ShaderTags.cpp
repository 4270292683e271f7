#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include <climits>
#include <new>
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"

namespace
{
struct ShaderTagTextLess
{
    bool operator()(const EngineString& a, const EngineString& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};
typedef std::map<EngineString, ShaderKit::ShaderTag, ShaderTagTextLess> ShaderTagRegistry;

// Made on first use, so static initialisers elsewhere may intern tags too;
// never destroyed, so the runtime clean-up at exit still finds it.
ShaderTagRegistry& GetShaderTagRegistry()
{
    static ShaderTagRegistry* registry = new ShaderTagRegistry();
    return *registry;
}

int s_GlobalMaximumShaderLOD = INT_MAX;
bool s_ShaderKitInitialized = false;

void ClearShaderKitRegistries()
{
    FastPropertyName::Cleanup();
    GetShaderTagRegistry().clear();
    ShaderKeywordRegistry::Destroy();
}

// The runtime clean-up empties the registries even when the shader system
// never started (tools and tests that only intern names).
RegisterRuntimeInitializeAndCleanup s_ShaderKitRegistration(nullptr, ClearShaderKitRegistries, 0);
} // namespace

namespace ShaderKit
{
ShaderTag GetShaderTag(const char* text)
{
    if (text == nullptr)
        text = "";
    ShaderTagRegistry& registry = GetShaderTagRegistry();
    ShaderTagRegistry::iterator it = registry.find(text);
    if (it != registry.end())
        return it->second;
    const ShaderTag tag = static_cast<ShaderTag>(registry.size());
    registry.emplace(text, tag);
    return tag;
}

EngineString GetShaderTagName(ShaderTag tag)
{
    for (const ShaderTagRegistry::value_type& entry : GetShaderTagRegistry())
    {
        if (entry.second == tag)
            return entry.first;
    }
    return "<unknown tag>";
}

int GetShaderTagCount() { return static_cast<int>(GetShaderTagRegistry().size()); }

void InitShaderKit()
{
    if (s_ShaderKitInitialized)
    {
        // The sheet may have been released on its own since: running means having one.
        CreateGlobalProperties();
        return;
    }
    s_ShaderKitInitialized = true;
    s_GlobalMaximumShaderLOD = INT_MAX;
    CreateGlobalProperties();
}

void CleanupShaderKit()
{
    DestroyGlobalProperties();
    // The environments are statics of the device layer: destroying one is
    // resetting it, which also unlinks any texture it showed.
    for (int dimension = kTexDimCount - 1; dimension >= 0; --dimension)
    {
        TexEnv& texEnv = GetDefaultTexEnv(dimension);
        texEnv.~TexEnv();
        new (&texEnv) TexEnv(dimension);
    }
    ClearShaderKitRegistries();
    SetCurrentShaderName("");
    s_ShaderKitInitialized = false;
}

bool IsShaderKitInitialized() { return s_ShaderKitInitialized; }

int GetGlobalMaximumShaderLOD() { return s_GlobalMaximumShaderLOD; }
void SetGlobalMaximumShaderLOD(int lod) { s_GlobalMaximumShaderLOD = lod; }
} // namespace ShaderKit
