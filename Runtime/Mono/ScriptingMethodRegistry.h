#pragma once
// Method handles (ScriptingMethod) by class and name and by runtime method,
// so that each name reaches the runtime once. The registry owns every handle
// its factory made for it, also those of searches whose answer was not
// entered under (class, name); InvalidateCache and the destructor release
// each once. Guarded by GetScriptingCacheMutex() (ScriptingManager.h).
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Mono/ScriptingTypes.h"

class ScriptingTypeRegistry;

// Makes and frees method handles (ScriptingMethodFactory in ScriptingManager.h
// is the runtime's; tests may count).
class IScriptingMethodFactory
{
public:
    virtual ~IScriptingMethodFactory() {}
    // The first of the class's own methods named name that passes the search
    // flags, as a new handle; null when none.
    virtual ScriptingMethodPtr FindMethodInClass(ScriptingClassPtr klass, const char* name, int searchFlags) = 0;
    // A new handle of the runtime method; null when its signature cannot be read.
    virtual ScriptingMethodPtr CreateMethod(const managed::Method* method) = 0;
    // Frees a handle (null is ignored).
    virtual void ReleaseMethod(ScriptingMethodPtr method) = 0;
};

// True when the method passes the search flags (kScriptingMethod*).
bool ScriptingMethodPassesFlags(const managed::Method& method, int searchFlags);

class ScriptingMethodRegistry
{
public:
    // The factory and type registry are not owned and must outlive this.
    ScriptingMethodRegistry(IScriptingMethodFactory* factory, ScriptingTypeRegistry* types)
        : m_Factory(factory), m_Types(types) {}
    ~ScriptingMethodRegistry() { InvalidateCache(); }
    ScriptingMethodRegistry(const ScriptingMethodRegistry&) = delete;
    ScriptingMethodRegistry& operator=(const ScriptingMethodRegistry&) = delete;

    // The method named in the class (then its bases unless flag 8), or null;
    // the answer, null included, is cached under (class, name) when that name
    // has no list yet on the class.
    ScriptingMethodPtr GetMethod(ScriptingClassPtr klass, const char* name, int searchFlags = 0);
    // The same after resolving the class through the type registry.
    ScriptingMethodPtr GetMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                 const char* methodName, int searchFlags = 0);
    // The handle of a runtime method, made once.
    ScriptingMethodPtr GetMethod(const managed::Method* method);
    // Appends a handle for each of the class's methods that passes the flags,
    // in declaration order, then its bases' unless flag 8.
    void AllMethodsIn(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out, int searchFlags = 0);
    // Releases every handle and empties both maps.
    void InvalidateCache();

    // Handles currently owned (tests).
    size_t GetOwnedMethodCount() const { return m_ByRuntimeMethod.size(); }

private:
    ScriptingMethodPtr SearchUncached(ScriptingClassPtr klass, const char* name, int searchFlags);
    ScriptingMethodPtr Adopt(ScriptingMethodPtr method);

    IScriptingMethodFactory* m_Factory;
    ScriptingTypeRegistry* m_Types;
    std::map<ScriptingClassPtr, std::map<std::string, std::vector<ScriptingMethodPtr>>> m_ByClass;
    // Every owned handle, by its runtime method.
    std::map<const managed::Method*, ScriptingMethodPtr> m_ByRuntimeMethod;
};
