/*
 * Builds fixed-function programs on demand and remembers them at two levels. A request first looks
 * for a linked program. Only on a miss does it find or generate the two shaders, each under its
 * own ordering of the key, and link them. The program map owns its records, so a returned pointer
 * is good only until Clear or Forget.
 */
#include "Runtime/GfxDevice/GLES/FixedFunctionCache.h"

#include "Runtime/GfxDevice/GLES/FixedFunctionGenerator.h"

// The maps are searched by key alone, while the text also depends on GlslVersion, so one cache
// must be served by compilers of one version.
FixedFunctionProgram* FixedFunctionProgramCache::GetProgram(const FixedFunctionKey& key, FixedFunctionCompiler& compiler)
{
    auto found = m_Programs.find(key);
    if (found != m_Programs.end())
        return found->second;

    auto vertex = m_VertexShaders.find(key);
    if (vertex == m_VertexShaders.end())
    {
        const std::string text = GenerateFixedFunctionVertexText(key, compiler.GlslVersion());
        vertex = m_VertexShaders.emplace(key, compiler.CompileShader(kFFVertexShader, text)).first;
    }
    auto fragment = m_FragmentShaders.find(key);
    if (fragment == m_FragmentShaders.end())
    {
        const std::string text = GenerateFixedFunctionFragmentText(key, compiler.GlslVersion());
        fragment = m_FragmentShaders.emplace(key, compiler.CompileShader(kFFFragmentShader, text)).first;
    }

    FixedFunctionProgram* program = compiler.CreateProgram(vertex->second, fragment->second);
    m_Programs.emplace(key, program);
    return program;
}

FixedFunctionProgramCache::~FixedFunctionProgramCache()
{
    // No compiler is at hand here, so the records are freed without any GL call.
    Forget();
}

void FixedFunctionProgramCache::Forget()
{
    for (auto& entry : m_Programs)
        delete entry.second;
    m_VertexShaders.clear();
    m_FragmentShaders.clear();
    m_Programs.clear();
}

void FixedFunctionProgramCache::Clear(FixedFunctionCompiler& compiler)
{
    for (auto& entry : m_VertexShaders)
        compiler.DeleteShader(entry.second);
    for (auto& entry : m_FragmentShaders)
        compiler.DeleteShader(entry.second);
    for (auto& entry : m_Programs)
    {
        // CreateProgram's result is cached unchecked, so a null record can be present.
        if (entry.second != nullptr)
            compiler.DestroyProgram(entry.second);
    }
    m_VertexShaders.clear();
    m_FragmentShaders.clear();
    m_Programs.clear();
}

std::vector<FixedFunctionAttribute> FixedFunctionAttributeLocations(int maxVertexAttribs)
{
    static const FixedFunctionAttribute kAttributes[] = {
        {"_glesVertex", 0},          {"_glesColor", 1},           {"_glesNormal", 2},
        {"_glesMultiTexCoord0", 3},  {"_glesMultiTexCoord1", 4},  {"_glesMultiTexCoord2", 5},
        {"_glesMultiTexCoord3", 6},  {"_glesMultiTexCoord4", 7},  {"_glesMultiTexCoord5", 8},
        {"_glesMultiTexCoord6", 9},  {"_glesMultiTexCoord7", 10},
    };
    std::vector<FixedFunctionAttribute> bound;
    for (const FixedFunctionAttribute& attribute : kAttributes)
    {
        // With a limit of 8, locations 0 to 7 pass and the list ends at _glesMultiTexCoord4.
        if (attribute.location < maxVertexAttribs)
            bound.push_back(attribute);
    }
    return bound;
}
