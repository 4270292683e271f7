/*
 * Answers type look-ups from two maps, one keyed by name and assembly, one by class, and asks the
 * provider only on a miss. A look-up by name fills both maps. The code takes no lock itself, so
 * callers must hold the cache mutex.
 */
#include "Runtime/Mono/ScriptingTypeRegistry.h"
#include "Runtime/Mono/ScriptingRuntime.h"

ScriptingClassPtr ScriptingTypeRegistry::GetType(const char* assemblyName, const char* nameSpace, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // "Game" and "Enemy" give "Game.Enemy"; a null and an empty namespace both give plain "Enemy"
    // and share one entry.
    std::string fullName = nameSpace != nullptr && nameSpace[0] != '\0' ? std::string(nameSpace) + "." + name : name;
    std::pair<std::string, std::string> key(std::move(fullName), assemblyName != nullptr ? assemblyName : "");
    auto found = m_ByName.find(key);
    if (found != m_ByName.end())
        return found->second;

    ScriptingClassPtr type = nullptr;
    if (m_Provider != nullptr)
    {
        ScriptingClassPtr klass = m_Provider->FindClassForType(assemblyName, nameSpace, name);
        if (klass != nullptr)
            type = m_Provider->TypeForClass(klass);
        // A later look-up by this class then needs no provider call.
        if (klass != nullptr)
            m_ByClass[klass] = type;
    }
    m_ByName.emplace(std::move(key), type);
    return type;
}

ScriptingClassPtr ScriptingTypeRegistry::GetType(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    auto found = m_ByClass.find(klass);
    if (found != m_ByClass.end())
        return found->second;
    // Without a provider the class stands for its own type.
    ScriptingClassPtr type = m_Provider != nullptr ? m_Provider->TypeForClass(klass) : klass;
    m_ByClass.emplace(klass, type);
    return type;
}

ScriptingClassPtr ScriptingTypeRegistry::GetTypeFromSystemType(ScriptingObjectPtr systemType)
{
    ScriptingClassPtr klass = GetClassFromSystemType(systemType);
    return klass != nullptr ? GetType(klass) : nullptr;
}

void ScriptingTypeRegistry::InvalidateCache()
{
    m_ByName.clear();
    m_ByClass.clear();
}
