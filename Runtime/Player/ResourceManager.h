#pragma once
// ResourceManager (class 147, base GlobalGameManager, context slot 12): the
// assets of the resource folders by lower-case path ("m_Container", several
// assets may share a path, kept in file order) and the assets each of them
// needs loaded with it ("m_DependentAssets", kept sorted by the instance ID
// of "m_Object"). Read with the other global managers from the main data
// file; never changed at run time. Resources.Load walks it through the
// player's ScriptBindingHooks. Main thread only.
#include <map>
#include <set>
#include <utility>
#include <vector>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Serialize/TransferUtility.h"

struct ResourceManagerDependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager, 147)
public:
    // Byte-wise order (std::string's), so equal keys keep insertion order.
    typedef std::multimap<EngineString, PPtr<Object>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;
    typedef std::vector<ResourceManagerDependency> Dependencies;

    ResourceManager(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}

    bool ClassFlagQuery() const override { return true; }

    // The entries whose key equals the path with A-Z lowered, in container order.
    Range GetPathRange(const EngineString& path) const;
    // Loads, depth first, every asset the asset depends on, directly or
    // through other dependencies; each record is walked once.
    void PreloadDependencies(SInt32 instanceID);

    const Container& GetContainer() const { return m_Container; }
    const Dependencies& GetDependentAssets() const { return m_DependentAssets; }
    // For building and tests: an entry after those of an equal key / the
    // records (sorted again).
    void AddResource(const EngineString& path, PPtr<Object> asset);
    void SetDependentAssets(Dependencies dependencies);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    void PreloadDependencies(SInt32 instanceID, std::set<SInt32>& visited);
    void SortDependencies();

    Container m_Container;
    Dependencies m_DependentAssets;
};

// The manager of context slot 12, or null (no main data loaded).
ResourceManager* GetResourceManagerPtr();

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferMultiMapAsPairs(transfer, m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
        SortDependencies();
}
