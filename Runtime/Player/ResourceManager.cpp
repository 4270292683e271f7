/*
 * Finds assets by path and loads what an asset depends on. Both lookups rely on order: the
 * multimap keeps equal paths together, and the dependency records must stay sorted by instance ID
 * for the binary search. SetDependentAssets therefore sorts whatever it is given.
 */
#include "Runtime/Player/ResourceManager.h"

#include <algorithm>
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

IMPLEMENT_OBJECT_CLASS(ResourceManager)

namespace
{
// Compares the object alone, so a key without dependencies is enough for a search.
bool DependencyObjectLess(const ResourceManagerDependency& a, const ResourceManagerDependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}
} // namespace

ResourceManager::Range ResourceManager::GetPathRange(const EngineString& path) const
{
    // Only the query is lowered here; AddResource stores its path as given, so a key with capitals
    // is not found.
    return m_Container.equal_range(ToLower(path));
}

void ResourceManager::PreloadDependencies(SInt32 instanceID)
{
    std::set<SInt32> visited;
    PreloadDependencies(instanceID, visited);
}

void ResourceManager::PreloadDependencies(SInt32 instanceID, std::set<SInt32>& visited)
{
    if (visited.count(instanceID) != 0)
        return;
    ResourceManagerDependency key;
    key.m_Object.SetInstanceID(instanceID);
    auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), key, &DependencyObjectLess);
    // lower_bound may stop at a larger ID: with records 10 and 30, a search for 20 lands on 30. An
    // asset without a record ends the walk.
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return;
    // Marked before the loop, so a cycle such as A to B to A ends.
    visited.insert(instanceID);
    // By index: the record stays put (the manager does not change while loading).
    const size_t record = static_cast<size_t>(found - m_DependentAssets.begin());
    for (size_t i = 0; i < m_DependentAssets[record].m_Dependencies.size(); ++i)
    {
        const PPtr<Object> dependency = m_DependentAssets[record].m_Dependencies[i];
        // One that cannot be loaded still has its own record walked.
        dependency.Dereference();
        PreloadDependencies(dependency.GetInstanceID(), visited);
    }
}

void ResourceManager::AddResource(const EngineString& path, PPtr<Object> asset)
{
    // The upper bound as hint puts the entry behind those with an equal key.
    m_Container.emplace_hint(m_Container.upper_bound(path), path, asset);
}

void ResourceManager::SetDependentAssets(Dependencies dependencies)
{
    m_DependentAssets = std::move(dependencies);
    SortDependencies();
}

void ResourceManager::SortDependencies()
{
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), &DependencyObjectLess);
}

ResourceManager* GetResourceManagerPtr()
{
    GameManager* manager = GetManagerPtrFromContext(kResourceManagerSlot);
    // The class is checked before the cast, so another manager in the slot gives null.
    return manager != nullptr && manager->GetClassID() == ResourceManager::kClassID ? static_cast<ResourceManager*>(manager)
                                                                                    : nullptr;
}
