/*
 * Finds shaders by name through two maps: m_ObjectToName holds one name per shader, and
 * m_NameToObject is the reverse index that Find searches. LookupShader tries the given name first
 * and then, if the legacy table has one, its current replacement.
 */
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Shaders/ShaderLookup.h"

IMPLEMENT_OBJECT_CLASS(ScriptMapper)

namespace
{
// Hidden and never saved: such a shader gives way to an earlier one of its name.
constexpr int kScriptMapperHiddenUnsaved = 13;
} // namespace

void NameToObjectMap::Add(const ShaderReference& shader, const EngineString& name)
{
    // Adding a shader again overwrites its name, and the full rebuild then removes the old name
    // from the index. Each call costs a pass over all entries.
    m_ObjectToName[shader] = name;
    RebuildNameIndex();
}

void NameToObjectMap::RebuildNameIndex()
{
    // In key order, so equal names keep increasing instance IDs.
    m_NameToObject.clear();
    for (const auto& [shader, name] : m_ObjectToName)
        m_NameToObject.emplace(name, shader);
}

Shader* NameToObjectMap::Find(const char* name) const
{
    Shader* candidate = nullptr;
    auto [first, last] = m_NameToObject.equal_range(EngineString(name != nullptr ? name : ""));
    for (auto it = first; it != last; ++it)
    {
        Shader* shader = it->second.Dereference();
        if (shader == nullptr || shader->IsParsing())
            continue;
        // Later matches replace earlier ones unless they carry all bits of the mask: flags 5 & 13
        // give 5, so that shader still replaces, while 13 or 15 is passed over. With A and B plain
        // and C hidden, in that order, B is returned; a hidden shader wins only if no usable one
        // came before it and no plain one follows.
        if (candidate != nullptr && (shader->GetHideFlags() & kScriptMapperHiddenUnsaved) == kScriptMapperHiddenUnsaved)
            continue;
        candidate = shader;
    }
    return candidate;
}

ScriptMapper::~ScriptMapper() {}

Shader* ScriptMapper::LookupShader(const char* name) const
{
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    const char* current = LookupLegacyShaderName(name);
    return current != nullptr ? m_Shaders.Find(current) : nullptr;
}

ScriptMapper* GetScriptMapperPtr() { return static_cast<ScriptMapper*>(GetManagerPtrFromContext(kScriptMapperSlot)); }
ScriptMapper* GetScriptMapper() { return GetScriptMapperPtr(); }
