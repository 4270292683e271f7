#pragma once
// Managed types by name and by class, cached so that each name reaches the
// runtime once. In this runtime a class is its own type handle. Guarded by
// GetScriptingCacheMutex() (ScriptingManager.h): the loading thread builds
// script caches through it while the main thread reads.
#include <map>
#include <string>
#include <utility>
#include "Runtime/Mono/ScriptingTypes.h"

// Class look-ups the type registry asks for (MonoManager implements it).
class IScriptingTypeProvider
{
public:
    virtual ~IScriptingTypeProvider() {}
    // The class, or null. The assembly name may be ignored by the provider.
    virtual ScriptingClassPtr FindClassForType(const char* assemblyName, const char* nameSpace, const char* name) = 0;
    // The type handle of a class (the class itself here).
    virtual ScriptingClassPtr TypeForClass(ScriptingClassPtr klass) = 0;
    virtual void ReleaseType(ScriptingClassPtr type) = 0;
};

class ScriptingTypeRegistry
{
public:
    // The provider is not owned and must outlive the registry.
    explicit ScriptingTypeRegistry(IScriptingTypeProvider* provider) : m_Provider(provider) {}

    // The type named (namespace may be empty), or null. Null answers are
    // cached too: a missing type is asked for once until InvalidateCache.
    ScriptingClassPtr GetType(const char* assemblyName, const char* nameSpace, const char* name);
    // The type of a class (null for null).
    ScriptingClassPtr GetType(ScriptingClassPtr klass);
    // The class of a System.Type object (null for null or another object).
    ScriptingClassPtr GetTypeFromSystemType(ScriptingObjectPtr systemType);
    void InvalidateCache();

    // Cached entries (tests look at the caching).
    size_t GetNameCacheSize() const { return m_ByName.size(); }

private:
    IScriptingTypeProvider* m_Provider;
    std::map<std::pair<std::string, std::string>, ScriptingClassPtr> m_ByName; // (full name, assembly)
    std::map<ScriptingClassPtr, ScriptingClassPtr> m_ByClass;
};
