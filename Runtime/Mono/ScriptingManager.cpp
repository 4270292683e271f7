/*
 * Ties managed classes and methods to the engine: it makes method handles, builds both directions
 * of the class-ID table, searches the script assets and keeps the per-script caches. The
 * constructor feeds the factory and the type registry into the method registry and then puts the
 * manager in its context slot, from which the free functions at the end fetch it. While the
 * class-ID tables are empty, before RebuildClassIDToScriptingClass has filled them, look-ups in
 * them answer null and -1. Registry look-ups and cache-map access take the bridge mutex; the
 * script set and the class-ID tables are read without it.
 */
#include "Runtime/Mono/ScriptingManager.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Platform/Managed/Exception.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingRuntime.h"

Mutex& GetScriptingCacheMutex()
{
    static Mutex* mutex = new Mutex(); // never destroyed: caches may be released during exit
    return *mutex;
}

// --- Method factory -------------------------------------------------------------------

ScriptingMethodPtr ScriptingMethodFactory::FindMethodInClass(ScriptingClassPtr klass, const char* name, int searchFlags)
{
    const managed::Class* managedClass = ToManagedClass(klass);
    if (managedClass == nullptr || name == nullptr)
        return nullptr;
    // Walks the class's own methods only; going on to the bases is left to the registry's search.
    // The first method that has the name and passes the flags decides: if no handle can be made
    // for it the answer is null, and later overloads are not tried.
    for (const managed::Method& method : managedClass->GetMethods())
        if (method.GetName() == name && ScriptingMethodPassesFlags(method, searchFlags))
            return CreateMethod(&method);
    return nullptr;
}

// Allocates a new handle on each successful call, so two calls for one method give two handles;
// ScriptingMethodRegistry::Adopt reduces them to one.
ScriptingMethodPtr ScriptingMethodFactory::CreateMethod(const managed::Method* method)
{
    if (method == nullptr)
        return nullptr;
    if (!IsScriptingMethodSignatureReadable(*method))
    {
        // The runtime could not load the signature: report it as the managed
        // exception the runtime would raise.
        managed::Class* exceptionClass = managed::FindExceptionClass("System", "MissingMethodException");
        std::string text = "Could not load the signature of " + method->GetDeclaringClass()->GetFullName() +
                           "::" + method->GetName();
        managed::Ref<managed::Exception> exception = managed::CreateException(exceptionClass, text);
        LogScriptingException(exception.Get(), nullptr, "");
        return nullptr;
    }
    ScriptingMethod* handle = new ScriptingMethod();
    handle->method = method;
    handle->isInstance = !method->IsStatic();
    // InvokeScriptingMethod passes no arguments to a direct entry, so methods with parameters must
    // not get one. It tries fastCallEntry first, then resultEntry, then the reflective invoke.
    if (handle->isInstance && method->GetParameterCount() == 0)
    {
        handle->fastCallEntry = GetDirectNativeEntry(method);
        if (handle->fastCallEntry != nullptr && method->GetBareEntry() != nullptr)
        {
            handle->bareEntry = method->GetBareEntry();
            handle->frameMethod = method->GetDirectFrameMethod();
        }
        handle->resultEntry = GetDirectResultEntry(method);
    }
    return handle;
}

// Every copy of the pointer dangles after this, so a handle must also leave the registry's lists
// when it is released.
void ScriptingMethodFactory::ReleaseMethod(ScriptingMethodPtr method)
{
    delete method;
}

// --- ScriptingManager -----------------------------------------------------------------------

namespace
{
// The most recently made scripting manager while it lives: the slot's usual occupant, recognised without a
// dynamic_cast (every component query and twin lookup asks for the manager). Cleared by its destructor, so a later
// object at the same address is never taken for it.
std::atomic<ScriptingManager*> s_NewestScriptingManager{nullptr};
} // namespace

ScriptingManager::ScriptingManager(MemLabelId label, int mode, IScriptingTypeProvider* provider,
                                   IScriptingMethodFactory* factory)
    : GlobalGameManager(label, mode), m_Provider(provider), m_Factory(factory)
{
    ClearCommonScriptingClasses(m_CommonClasses);
    // The method registry receives raw pointers to the factory and the type registry, so both must
    // exist before it. The slot is filled after that, so whoever finds the manager there also
    // finds its registries.
    m_TypeRegistry.reset(new ScriptingTypeRegistry(provider));
    m_MethodRegistry.reset(new ScriptingMethodRegistry(m_Factory.get(), m_TypeRegistry.get()));
    SetManagerPtrInContext(kMonoManagerSlot, this);
    s_NewestScriptingManager.store(this, std::memory_order_release);
}

ScriptingManager::~ScriptingManager()
{
    ScriptingManager* self = this;
    // Clears the pointer only if it still names this object: with A made before B, destroying A
    // leaves B recorded. A failed exchange writes the current value into its first argument, hence
    // the local copy of this.
    s_NewestScriptingManager.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    {
        // Held for the whole block, so a thread inside a locked registry or cache call finishes
        // first. The factory must be reset after the method registry, which still needs it.
        MutexLock lock(GetScriptingCacheMutex());
        m_TypeRegistry.reset();
        m_MethodRegistry.reset(); // releases its handles through the factory
        m_Factory.reset();
        std::map<UInt32, MonoScriptCache*> caches;
        // Emptying the member first means that a look-up made during the releases finds no entry
        // instead of one already released.
        caches.swap(m_ScriptCaches);
        for (auto& entry : caches)
            entry.second->Release();
    }
    m_ClassToClassID.clear();
    m_ClassIDToClass.clear();
    m_Scripts.clear();
}

ScriptingClassPtr ScriptingManager::ClassIDToScriptingClass(int classID) const
{
    // Bounds-checked: after a failed engine-assembly load the table is empty.
    if (classID < 0 || classID >= static_cast<int>(m_ClassIDToClass.size()))
        return nullptr;
    return m_ClassIDToClass[classID];
}

namespace
{
bool ClassLess(const std::pair<ScriptingClassPtr, int>& entry, ScriptingClassPtr klass)
{
    // std::less gives a total order even for pointers to unrelated objects, which the built-in
    // comparison does not promise. Insertion and look-up must both use this order.
    return std::less<ScriptingClassPtr>()(entry.first, klass);
}
} // namespace

// The binary search relies on the address order kept by RebuildClassIDToScriptingClass.
// lower_bound may stop at a different class, hence the equality test.
int ScriptingManager::ClassIDForScriptingClass(ScriptingClassPtr klass) const
{
    auto it = std::lower_bound(m_ClassToClassID.begin(), m_ClassToClassID.end(), klass, ClassLess);
    if (it == m_ClassToClassID.end() || it->first != klass)
        return -1;
    return it->second;
}

void ScriptingManager::RebuildClassIDToScriptingClass()
{
    dynamic_array<SInt32> classIDs;
    FindAllDerivedClasses(0, classIDs, false);
    int highest = 0;
    for (SInt32 id : classIDs)
        highest = std::max(highest, static_cast<int>(id));
    // The table is indexed directly by class ID. With IDs 1, 4 and 20 it gets 21 entries, and the
    // 18 unused ones stay null; with no IDs it still has entry 0.
    m_ClassIDToClass.assign(classIDs.empty() ? 1 : highest + 1, nullptr);
    m_ClassToClassID.clear();

    MutexLock lock(GetScriptingCacheMutex());
    ScriptingClassPtr objectClass = m_TypeRegistry->GetType("VelmoEngine.dll", "VelmoEngine", "Object");
    // A managed class can share an engine class's name without deriving from Object, so the base
    // is checked as well. If Object itself is missing, every candidate is null and so is the whole
    // table.
    auto candidateOf = [&](int classID) -> ScriptingClassPtr {
        const EngineString& name = ClassIDToString(classID);
        if (name.empty() || objectClass == nullptr)
            return nullptr;
        ScriptingClassPtr candidate = m_TypeRegistry->GetType("VelmoEngine.dll", "VelmoEngine", name.c_str());
        if (candidate == nullptr || !ScriptingClassIsSubclassOf(candidate, objectClass))
            return nullptr;
        return candidate;
    };

    for (SInt32 classID : classIDs)
    {
        ScriptingClassPtr own = candidateOf(classID);
        ScriptingClassPtr found = own;
        // Climbs the engine's class tree, not the managed one. If class 20 has no managed class
        // but its base 4 has, entry 20 gets the class of 4. ID 0 is itself tried before the climb
        // ends.
        for (int current = classID; found == nullptr && current != 0;)
        {
            current = GetSuperClassID(current);
            found = candidateOf(current);
        }
        m_ClassIDToClass[classID] = found;
        // Using own rather than found keeps the reverse map exact: in the example above the class
        // of 4 leads back to 4, not to 20. Inserting at the lower bound keeps the vector sorted,
        // and if two IDs share an own class the later one wins.
        if (own != nullptr)
        {
            auto it = std::lower_bound(m_ClassToClassID.begin(), m_ClassToClassID.end(), own, ClassLess);
            if (it != m_ClassToClassID.end() && it->first == own)
                it->second = classID;
            else
                m_ClassToClassID.insert(it, {own, static_cast<int>(classID)});
        }
    }
}

void ScriptingManager::AddScript(MonoScript* script)
{
    m_Scripts.insert(PPtr<MonoScript>(script));
}

namespace
{
template<class Predicate>
MonoScript* FindScriptWhere(std::set<PPtr<MonoScript>>& scripts, Predicate matches)
{
    for (auto it = scripts.begin(); it != scripts.end();)
    {
        MonoScript* script = it->Dereference();
        if (script == nullptr)
        {
            // erase returns the next iterator, so the loop must not advance again after it.
            it = scripts.erase(it);
            continue;
        }
        if (matches(*script))
            return script;
        ++it;
    }
    return nullptr;
}
} // namespace

MonoScript* ScriptingManager::FindScriptByClassName(const char* className)
{
    if (className == nullptr)
        return nullptr;
    // Compares the class name alone, so of two scripts with the same class name in different
    // namespaces the first in set order is returned. FindScript tells them apart.
    return FindScriptWhere(m_Scripts, [&](MonoScript& script) { return script.GetScriptClassName() == className; });
}

MonoScript* ScriptingManager::FindScript(const char* className, const char* nameSpace, const char* assemblyName)
{
    if (className == nullptr || nameSpace == nullptr || assemblyName == nullptr)
        return nullptr;
    return FindScriptWhere(m_Scripts, [&](MonoScript& script) {
        return script.GetScriptClassName() == className && script.GetNameSpace() == nameSpace &&
               script.GetAssemblyName() == assemblyName;
    });
}

MonoScript* ScriptingManager::FindScriptForClass(ScriptingClassPtr klass)
{
    // Without this test a null class would match any script whose GetClass answers null.
    if (klass == nullptr)
        return nullptr;
    return FindScriptWhere(m_Scripts, [&](MonoScript& script) { return script.GetClass() == klass; });
}

MonoScriptCache* ScriptingManager::FindScriptCache(UInt32 key)
{
    // The lock covers the look-up only. As the mutex is recursive, a caller can hold it around
    // this call and a following RegisterScriptCache to make the pair one step.
    MutexLock lock(GetScriptingCacheMutex());
    auto it = m_ScriptCaches.find(key);
    return it != m_ScriptCaches.end() ? it->second : nullptr;
}

void ScriptingManager::RegisterScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    MutexLock lock(GetScriptingCacheMutex());
    m_ScriptCaches.emplace(cache->GetClassKey(), cache);
}

void ScriptingManager::ReleaseScriptCache(UInt32 key)
{
    // The count test and the erase share one lock, so no other thread can fetch the cache through
    // FindScriptCache between them.
    MutexLock lock(GetScriptingCacheMutex());
    auto it = m_ScriptCaches.find(key);
    if (it == m_ScriptCaches.end() || it->second->GetRefCount() > 1)
        return;
    MonoScriptCache* cache = it->second;
    // The entry goes before the reference, so the map does not point to a cache that Release may
    // have destroyed.
    m_ScriptCaches.erase(it);
    cache->Release();
}

size_t ScriptingManager::GetScriptCacheCount()
{
    MutexLock lock(GetScriptingCacheMutex());
    return m_ScriptCaches.size();
}

ScriptingManager& GetScriptingManager()
{
    return *GetScriptingManagerPtr();
}

ScriptingManager* GetScriptingManagerPtr()
{
    GameManager* manager = GetManagerPtrFromContext(kMonoManagerSlot);
    ScriptingManager* newest = s_NewestScriptingManager.load(std::memory_order_acquire);
    // The recorded manager counts only if it is also the one in the slot. For an older manager,
    // another kind of object or an empty slot the dynamic_cast decides, giving null in the last
    // two cases.
    if (manager != nullptr && newest != nullptr && manager == static_cast<GameManager*>(newest))
        return newest;
    return dynamic_cast<ScriptingManager*>(manager);
}

ScriptingClassPtr FindRequiredType(const char* assemblyName, const char* nameSpace, const char* name)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClassPtr type = nullptr;
    if (manager != nullptr)
    {
        // The inner block ends the lock before the error is reported, so this function does not
        // hold the mutex while logging.
        MutexLock lock(GetScriptingCacheMutex());
        type = manager->GetScriptingTypeRegistry().GetType(assemblyName, nameSpace, name);
    }
    // A missing manager ends here too and gives the same message as a missing type. Text beyond
    // 1023 characters is cut off by snprintf.
    if (type == nullptr)
    {
        char message[1024];
        snprintf(message, sizeof(message), "Unable to find type [%s]%s.%s", assemblyName, nameSpace, name);
        ErrorString(message);
    }
    return type;
}

ScriptingMethodPtr FindRequiredMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                      const char* methodName)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingMethodPtr method = nullptr;
    if (manager != nullptr)
    {
        MutexLock lock(GetScriptingCacheMutex());
        // Flags of 0 filter nothing, so the result may be static or instance and take any number
        // of parameters; the caller has to know which it expects.
        method = manager->GetScriptingMethodRegistry().GetMethod(assemblyName, nameSpace, className, methodName, 0);
    }
    if (method == nullptr)
    {
        char message[1024];
        snprintf(message, sizeof(message), "Unable to find method %s in [%s]%s.%s", methodName, assemblyName,
                 nameSpace, className);
        ErrorString(message);
    }
    return method;
}
