/*
 * Finds method handles by class and name or by runtime method, and owns the handles it gives out.
 * New handles come from the factory and pass through Adopt, which files them in m_ByRuntimeMethod;
 * look-ups by name go through SearchUncached, which works from the class towards its bases.
 * InvalidateCache frees them all, so no handle obtained earlier may be used after it. Nothing here
 * locks, so callers hold the bridge mutex.
 */
#include "Runtime/Mono/ScriptingMethodRegistry.h"
#include "Runtime/Mono/ScriptingTypeRegistry.h"

// Each set bit can only reject: 0 passes every method, and static-only together with instance-only
// passes none. The this-class-only bit is not tested here, because it steers the walk over the
// bases.
bool ScriptingMethodPassesFlags(const managed::Method& method, int searchFlags)
{
    if ((searchFlags & kScriptingMethodStaticOnly) != 0 && !method.IsStatic())
        return false;
    if ((searchFlags & kScriptingMethodInstanceOnly) != 0 && method.IsStatic())
        return false;
    if ((searchFlags & kScriptingMethodNoParameters) != 0 && method.GetParameterCount() > 0)
        return false;
    return true;
}

// Every handle the factory hands over is kept by its runtime method: a second
// handle for the same method is freed at once, so the registry owns one per
// method whether or not a (class, name) list took it.
ScriptingMethodPtr ScriptingMethodRegistry::Adopt(ScriptingMethodPtr method)
{
    if (method == nullptr)
        return nullptr;
    auto [it, inserted] = m_ByRuntimeMethod.emplace(method->method, method);
    // The second test keeps a handle that is already the owned one from being freed when it is
    // adopted again.
    if (!inserted && it->second != method)
    {
        m_Factory->ReleaseMethod(method);
        return it->second;
    }
    return method;
}

ScriptingMethodPtr ScriptingMethodRegistry::SearchUncached(ScriptingClassPtr klass, const char* name, int searchFlags)
{
    for (ScriptingClassPtr current = klass; current != nullptr;)
    {
        // Cached answer for this class?
        auto classIt = m_ByClass.find(current);
        if (classIt != m_ByClass.end())
        {
            auto nameIt = classIt->second.find(name);
            if (nameIt != classIt->second.end())
            {
                for (ScriptingMethodPtr entry : nameIt->second)
                {
                    if (entry == nullptr)
                        return nullptr;
                    // The stored handle may have been found under other flags, so it is tested
                    // against those of this call.
                    if (ScriptingMethodPassesFlags(*entry->method, searchFlags))
                        return entry;
                }
            }
        }

        ScriptingMethodPtr found = Adopt(m_Factory->FindMethodInClass(current, name, searchFlags));
        // Only the first result for a name is listed. A static overload found after an instance
        // one is returned but not added; Adopt has already taken ownership of it.
        std::vector<ScriptingMethodPtr>& list = m_ByClass[current][name];
        if (list.empty())
            list.push_back(found);
        if (found != nullptr || (searchFlags & kScriptingMethodThisClassOnly) != 0)
            return found;
        current = ToScriptingClass(ToManagedClass(current)->GetParent());
    }
    return nullptr;
}

ScriptingMethodPtr ScriptingMethodRegistry::GetMethod(ScriptingClassPtr klass, const char* name, int searchFlags)
{
    if (klass == nullptr || name == nullptr || m_Factory == nullptr)
        return nullptr;
    return SearchUncached(klass, name, searchFlags);
}

ScriptingMethodPtr ScriptingMethodRegistry::GetMethod(const char* assemblyName, const char* nameSpace,
                                                      const char* className, const char* methodName, int searchFlags)
{
    if (m_Types == nullptr)
        return nullptr;
    // An unknown type arrives as a null class, which the overload called here answers with null.
    return GetMethod(m_Types->GetType(assemblyName, nameSpace, className), methodName, searchFlags);
}

ScriptingMethodPtr ScriptingMethodRegistry::GetMethod(const managed::Method* method)
{
    if (method == nullptr || m_Factory == nullptr)
        return nullptr;
    auto found = m_ByRuntimeMethod.find(method);
    if (found != m_ByRuntimeMethod.end())
        return found->second;
    // A null from the factory is not recorded, so a method with an unreadable signature is tried,
    // and by ScriptingMethodFactory logged, again on each call.
    return Adopt(m_Factory->CreateMethod(method));
}

// Appends to out without clearing it, the class's own methods before those of its bases. An
// override and the base method it replaces are separate entries.
void ScriptingMethodRegistry::AllMethodsIn(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out, int searchFlags)
{
    for (const managed::Class* current = ToManagedClass(klass); current != nullptr; current = current->GetParent())
    {
        for (const managed::Method& method : current->GetMethods())
        {
            if (!ScriptingMethodPassesFlags(method, searchFlags))
                continue;
            if (ScriptingMethodPtr handle = GetMethod(&method))
                out.push_back(handle);
        }
        if ((searchFlags & kScriptingMethodThisClassOnly) != 0)
            break;
    }
}

void ScriptingMethodRegistry::InvalidateCache()
{
    // Every handle is in the runtime-method map; the (class, name) lists only
    // borrow them.
    std::map<const managed::Method*, ScriptingMethodPtr> owned;
    // The members are emptied before any handle is freed, so neither map holds a dangling pointer
    // during the releases.
    owned.swap(m_ByRuntimeMethod);
    m_ByClass.clear();
    if (m_Factory != nullptr)
        for (auto& entry : owned)
            m_Factory->ReleaseMethod(entry.second);
}
