#pragma once
// ScriptingManager: the engine's directory of managed code. It holds the
// script assets (m_Scripts), the engine-class-ID -> managed class table and
// its exact reverse, the common scripting classes the engine calls by name,
// the shared per-script method caches and the type and method registries.
// It is the base part of MonoManager (class 116, manager-context slot 5),
// which supplies the class look-ups and serializes m_Scripts.
//
// Locking: GetScriptingCacheMutex() guards the script-cache map, both
// registries and a script's cache rebuild, because script components read
// on the loading thread build their caches there. Lock order: persistent
// manager locks, then the object-registry lock, then this mutex; never take
// the object-registry lock while holding it. Everything else: main thread.
#include <map>
#include <memory>
#include <set>
#include <vector>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingMethodRegistry.h"
#include "Runtime/Mono/ScriptingTypeRegistry.h"
#include "Runtime/Mono/ScriptingTypes.h"

class MonoScript;
class MonoScriptCache;

// The one recursive bridge mutex (see above). Created on first use.
Mutex& GetScriptingCacheMutex();

// The runtime's method-handle factory: handles are allocated here and freed
// by ReleaseMethod; the direct entry is taken for parameterless instance
// methods (GetDirectNativeEntry, ScriptingRuntime.h).
class ScriptingMethodFactory : public IScriptingMethodFactory
{
public:
    ScriptingMethodPtr FindMethodInClass(ScriptingClassPtr klass, const char* name, int searchFlags) override;
    ScriptingMethodPtr CreateMethod(const managed::Method* method) override;
    void ReleaseMethod(ScriptingMethodPtr method) override;
};

class ScriptingManager : public GlobalGameManager
{
public:
    // Takes ownership of the factory; the provider stays the caller's (the
    // MonoManager itself). Registers the manager in context slot 5.
    ScriptingManager(MemLabelId label, int mode, IScriptingTypeProvider* provider, IScriptingMethodFactory* factory);
    ~ScriptingManager() override;

    // Rebuilds the class-ID table: every registered engine class maps to the
    // managed class named like it in "VelmoEngine", else its nearest base's
    // (at worst VelmoEngine.Object, or null when that is missing). Only
    // classes with their own same-named managed class enter the reverse map.
    virtual void RebuildClassIDToScriptingClass();
    // Kept for the slot order of the managers' operations; answers false.
    virtual bool IsScriptingReloadPending() const { return false; }

    // The table entry, or null for an ID outside the table (an empty table
    // after a failed engine-assembly load answers null for every ID).
    ScriptingClassPtr ClassIDToScriptingClass(int classID) const;
    // Exact reverse look-up (no walk to bases); -1 when the class has none.
    int ClassIDForScriptingClass(ScriptingClassPtr klass) const;
    int GetClassIDTableSize() const { return static_cast<int>(m_ClassIDToClass.size()); }

    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }
    ScriptingTypeRegistry& GetScriptingTypeRegistry() { return *m_TypeRegistry; }
    ScriptingMethodRegistry& GetScriptingMethodRegistry() { return *m_MethodRegistry; }

    // --- Script set (main thread) -------------------------------------------
    void AddScript(MonoScript* script);
    // Searches walk the set in ID order; references that no longer resolve
    // are erased on the way.
    MonoScript* FindScriptByClassName(const char* className);
    MonoScript* FindScript(const char* className, const char* nameSpace, const char* assemblyName);
    MonoScript* FindScriptForClass(ScriptingClassPtr klass);
    const std::set<PPtr<MonoScript>>& GetScripts() const { return m_Scripts; }
    std::set<PPtr<MonoScript>>& GetScriptsForTransfer() { return m_Scripts; }

    // --- Script caches (any thread; they take the bridge mutex) ----------------
    // The cache registered under key, or null (borrowed).
    MonoScriptCache* FindScriptCache(UInt32 key);
    // Enters the cache under its key (the map takes a reference) unless the
    // key is present.
    void RegisterScriptCache(MonoScriptCache* cache);
    // With the cache's count at 1 (only the map holds it) erases the key and
    // drops the map's reference; otherwise nothing.
    void ReleaseScriptCache(UInt32 key);
    size_t GetScriptCacheCount();

protected:
    std::set<PPtr<MonoScript>> m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    std::vector<ScriptingClassPtr> m_ClassIDToClass;
    std::map<UInt32, MonoScriptCache*> m_ScriptCaches;
    // (managed class, class ID), sorted by class address.
    std::vector<std::pair<ScriptingClassPtr, int>> m_ClassToClassID;
    std::unique_ptr<ScriptingTypeRegistry> m_TypeRegistry;
    std::unique_ptr<ScriptingMethodRegistry> m_MethodRegistry;
    IScriptingTypeProvider* m_Provider;
    std::unique_ptr<IScriptingMethodFactory> m_Factory;
};

// The manager of context slot 5 (the MonoManager). The reference form
// requires one; the pointer form answers null when there is none.
ScriptingManager& GetScriptingManager();
ScriptingManager* GetScriptingManagerPtr();

// Registry look-ups that report "Unable to find type [%s]%s.%s" /
// "Unable to find method %s in [%s]%s.%s" when they answer null.
ScriptingClassPtr FindRequiredType(const char* assemblyName, const char* nameSpace, const char* name);
ScriptingMethodPtr FindRequiredMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                      const char* methodName);
