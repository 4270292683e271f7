/*
 * Resolves a shader name to a parsed shader while another shader is being built, and translates
 * outdated names to current ones. A baked lookup walks the caller's dependency list and compares
 * declared names, accepting the translated name too. Otherwise the ScriptMapper is asked and its
 * result is added to that list, so the list is input in one mode and output in the other. Either
 * path may parse a shader, so a scope object saves the parser's current name around that work.
 */
#include "Runtime/Shaders/ShaderLookup.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Both pointers refer to string literals, so LookupLegacyShaderName can hand out currentName
// without a copy and nobody has to free it.
struct LegacyShaderName
{
    const char* oldName;
    const char* currentName;
};

// Searched in this order; several old names begin with a space.
constexpr LegacyShaderName kLegacyShaderNames[] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
};
// Adding or removing a pair stops the build until this count is changed with it.
static_assert(sizeof(kLegacyShaderNames) / sizeof(kLegacyShaderNames[0]) == 37);

// The parser's current shader name, put back however the lookup returns
// (finding a shader may parse it).
class ShaderLookupNameKeeper
{
public:
    // The name is held in a string of its own because a parse inside the scope may replace the
    // parser's current one.
    ShaderLookupNameKeeper() : m_Saved(GetCurrentShaderName()) {}
    ~ShaderLookupNameKeeper() { SetCurrentShaderName(m_Saved.c_str()); }

private:
    EngineString m_Saved;
};

// The name as asked is tried first, then its translation. For " Glossy" with currentName
// "Specular", a shader declaring either one matches; a null currentName leaves just the first
// test.
bool ShaderLookupBakedMatch(const Shader& shader, const char* name, const char* currentName)
{
    if (shader.GetShaderName() == name)
        return true;
    return currentName != nullptr && std::strcmp(shader.GetShaderName().c_str(), currentName) == 0;
}
} // namespace

const char* LookupLegacyShaderName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Whole strings are compared: " Diffuse" with its leading space gives "Diffuse", while
    // "Diffuse" itself has no entry and gives null. The result is not translated a second time.
    for (const LegacyShaderName& pair : kLegacyShaderNames)
        if (std::strcmp(pair.oldName, name) == 0)
            return pair.currentName;
    return nullptr;
}

Shader* FindShaderKitShader(const char* name, ShaderDependencyList& dependencies, bool baked)
{
    if (name == nullptr)
        return nullptr;
    Shader* result = nullptr;
    {
        // The inner braces end this keeper before the result is examined, so the name is back even
        // when nothing was found.
        ShaderLookupNameKeeper keeper;
        if (baked)
        {
            const char* currentName = LookupLegacyShaderName(name);
            // By index: parsing a listed shader never touches this list, but
            // a copy keeps the walk safe whatever the parse does.
            const ShaderDependencyList listed = dependencies;
            for (const PPtr<Shader>& reference : listed)
            {
                Shader* shader = reference.Dereference();
                // A shader in the middle of its own parse is passed over before ParseIfNeeded
                // could enter it again, and the walk goes on with the later entries.
                if (shader == nullptr || shader->IsParsing())
                    continue;
                // Parsing comes before the comparison because the name compared is the one the
                // shader's text declares.
                shader->ParseIfNeeded();
                if (ShaderLookupBakedMatch(*shader, name, currentName))
                {
                    result = shader;
                    break;
                }
            }
        }
        else if (ScriptMapper* mapper = GetScriptMapper())
            result = mapper->LookupShader(name);
    }
    // A ScriptMapper result has not been tested for a running parse until here. Leaving now also
    // keeps such a shader out of the dependency list.
    if (result == nullptr || result->IsParsing())
        return nullptr;
    {
        // The first keeper is gone by now, and a ScriptMapper result may be parsed only at this
        // point, so the name needs saving again.
        ShaderLookupNameKeeper keeper;
        result->ParseIfNeeded();
    }
    if (!baked)
    {
        const PPtr<Shader> reference(result);
        // The search stops a repeated lookup from adding a second entry. A new shader goes to the
        // end, which keeps the list in order of first lookup.
        if (std::find(dependencies.begin(), dependencies.end(), reference) == dependencies.end())
            dependencies.push_back(reference);
    }
    return result;
}
