#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(ScriptMapper)

void NameToObjectMap::Add(const ShaderReference& shader, const EngineString& name)
{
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

ScriptMapper::~ScriptMapper() {}

ScriptMapper* GetScriptMapperPtr() { return static_cast<ScriptMapper*>(GetManagerPtrFromContext(kScriptMapperSlot)); }
