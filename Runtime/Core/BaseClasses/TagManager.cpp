/*
 * Keeps the process-wide tables that turn tag and layer names into numbers and back, and maintains
 * the tag manager's ordered sorting layers. A registered initialise and cleanup pair creates and
 * destroys the tables; outside that span tag lookups find nothing. Loading first resets to the
 * built-in names, then registers the stored user tags and layers on top, so a built-in name keeps
 * its number in a clash. Sorting layers belong to the manager object, not to the shared tables.
 */
#include "Runtime/Core/BaseClasses/TagManager.h"
#include <map>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
typedef std::map<EngineString, UInt32, std::less<EngineString>,
                 stl_allocator<std::pair<const EngineString, UInt32>, kMemBaseObject>> NameToNumber;
typedef std::map<UInt32, EngineString, std::less<UInt32>,
                 stl_allocator<std::pair<const UInt32, EngineString>, kMemBaseObject>> NumberToName;

struct TagRegistries
{
    NameToNumber tagNames;
    NumberToName tagNumbers;
    // Used only to detect a name given to two layers; lookups by index go to s_Layers.
    NameToNumber layerNames;
};

TagRegistries* s_Registries = nullptr;
EngineString s_Layers[kLayerCount];
EngineString s_EmptyString;

void InitializeTagRegistries()
{
    if (s_Registries == nullptr)
        s_Registries = VELMO_NEW(TagRegistries, kMemBaseObject)();
}

void CleanupTagRegistries()
{
    VELMO_DELETE(s_Registries, kMemBaseObject);
    s_Registries = nullptr;
    // Swapping with a temporary gives up the heap buffer, which clear() could keep; the array
    // itself lives until static destruction.
    for (EngineString& layer : s_Layers)
        EngineString().swap(layer);
    EngineString().swap(s_EmptyString);
}

RegisterRuntimeInitializeAndCleanup s_RegisterTagRegistries(InitializeTagRegistries, CleanupTagRegistries, 0);

void LogWithTagManager(const EngineString& message)
{
    ReportMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeLog, GetTagManagerPtr(), 0);
}

struct BuiltinName
{
    UInt32 number;
    const char* name;
};

// Registration order matters for the conflict messages: keep it.
const BuiltinName kBuiltinTags[] = {
    {kUntagged, "Untagged"}, {kRespawnTag, "Respawn"}, {kFinishTag, "Finish"}, {kEditorOnlyTag, "EditorOnly"},
    {kMainCameraTag, "MainCamera"}, {kGameControllerTag, "GameController"}, {kPlayerTag, "Player"}};
// Indices 3, 6 and 7 are below kFirstUserLayer but get no name here, so LayerToString gives an
// empty string for them after a reset.
const BuiltinName kBuiltinLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
} // namespace

// ---------------------------------------------------------------------------
// Registries

int StringToTag(const EngineString& name)
{
    if (s_Registries == nullptr)
        return -1;
    auto found = s_Registries->tagNames.find(name);
    // 0 is the valid number of "Untagged", so a missing name needs -1.
    return found != s_Registries->tagNames.end() ? static_cast<int>(found->second) : -1;
}

// The reference can point into the map: later registrations leave it valid, but
// RegisterDefaultTagsAndLayers erases the entry. Copy the name to keep it across a reload.
const EngineString& TagToString(UInt32 tag)
{
    if (s_Registries == nullptr)
        return s_EmptyString;
    auto found = s_Registries->tagNumbers.find(tag);
    return found != s_Registries->tagNumbers.end() ? found->second : s_EmptyString;
}

const EngineString& LayerToString(UInt32 index)
{
    if (index >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return s_EmptyString;
    }
    return s_Layers[index];
}

void RegisterTag(UInt32 tag, const EngineString& name)
{
    if (s_Registries == nullptr)
        return;
    // The two inserts are independent. Registering 20000 as "Player" logs the name clash, yet
    // 20000 still maps to "Player" while StringToTag("Player") stays 6. A repeated empty name is
    // not logged, because several tags may be stored without a name.
    if (!s_Registries->tagNames.insert(std::make_pair(name, tag)).second && !name.empty())
        LogWithTagManager("Default GameObject Tag: " + name + " already registered");
    if (!s_Registries->tagNumbers.insert(std::make_pair(tag, name)).second)
        LogWithTagManager("Default GameObject Tag for name: " + name + " already registered");
}

void RegisterLayer(UInt32 index, const EngineString& name)
{
    // A stored index past the layer table would write outside it.
    if (index >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return;
    }
    if (s_Registries == nullptr)
        return;
    if (!s_Registries->layerNames.insert(std::make_pair(name, index)).second && !name.empty())
        LogWithTagManager("Default GameObject BitMask: " + name + " already registered");
    // Tested by index, separately from the name: a name already used by another layer is logged
    // above but still labels this one if it has no name.
    if (s_Layers[index].empty())
        s_Layers[index] = name;
    else
        LogWithTagManager("Default GameObject BitMask for name: " + name + " already registered");
}

void RegisterDefaultTagsAndLayers()
{
    if (s_Registries != nullptr)
    {
        // The first registration wins, so old entries have to go before the built-ins are
        // registered; otherwise these would clash with their own earlier entries.
        s_Registries->tagNames.clear();
        s_Registries->tagNumbers.clear();
        s_Registries->layerNames.clear();
    }
    for (EngineString& layer : s_Layers)
        layer.clear();

    if (TagManager* tagManager = GetTagManagerPtr())
        tagManager->ResetSortingLayersToDefault();

    for (const BuiltinName& tag : kBuiltinTags)
        RegisterTag(tag.number, tag.name);
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterLayer(layer.number, layer.name);
}

// ---------------------------------------------------------------------------
// Sorting layers

int GetSortingLayerValueFromUniqueID(UInt32 uniqueID)
{
    if (uniqueID == 0)
        return 0;
    const TagManager* tagManager = GetTagManagerPtr();
    if (tagManager == nullptr)
        return 0;
    const TagManager::SortingLayers& layers = tagManager->GetSortingLayers();
    // With the layers Back, Default, Front and default index 1, the values are -1, 0 and 1: layers
    // before the default come out negative.
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].uniqueID == uniqueID)
            return static_cast<int>(i) - tagManager->GetDefaultSortingLayerIndex();
    return 0;
}

void TagManager::FindDefaultSortingLayer()
{
    m_DefaultSortingLayerIndex = 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].userID == 0)
        {
            m_DefaultSortingLayerIndex = static_cast<int>(i);
            return;
        }
    }
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.userID == 0)
            return;
    SortingLayerEntry entry;
    entry.name = "Default";
    m_SortingLayers.insert(m_SortingLayers.begin(), entry);
    m_DefaultSortingLayerIndex = 0;
}

void TagManager::ResetSortingLayersToDefault()
{
    m_SortingLayers.clear();
    SortingLayerEntry entry;
    entry.name = "Default";
    m_SortingLayers.push_back(entry);
    m_DefaultSortingLayerIndex = 0;
}

// ---------------------------------------------------------------------------
// Transfer

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapping())
        return; // no references
    else
    {
        // Each read starts again from the built-in names.
        if constexpr (TransferFunction::IsReading())
            RegisterDefaultTagsAndLayers();

        std::vector<EngineString> tags;
        if constexpr (!TransferFunction::IsReading())
        {
            if (s_Registries != nullptr)
            {
                // upper_bound stops after kLastUserTag, so 30000 itself is included; the map's
                // order by number becomes the order of the list.
                auto end = s_Registries->tagNumbers.upper_bound(kLastUserTag);
                for (auto it = s_Registries->tagNumbers.lower_bound(kFirstUserTag); it != end; ++it)
                    tags.push_back(it->second);
            }
            // The stored list always ends with an empty name.
            if (tags.empty() || !tags.back().empty())
                tags.push_back(EngineString());
        }
        transfer.Transfer(tags, "tags", 0x800);
        // Tag numbers are not stored; the position gives them. The list "Enemy", "" registers
        // 20000 as "Enemy" and 20001 as the empty name. Writing that back finds the last name
        // already empty, so the list does not grow with each save.
        if constexpr (TransferFunction::IsReading())
            for (size_t i = 0; i < tags.size(); ++i)
                RegisterTag(kFirstUserTag + static_cast<UInt32>(i), tags[i]);

        // Each layer is its own named field, "Builtin Layer 0" to "Builtin Layer 7", then "User
        // Layer 8" to "User Layer 31". Built-in fields are read too, though their value is
        // dropped, so the stream stays in step.
        for (UInt32 index = 0; index < kLayerCount; ++index)
        {
            const bool builtin = index < kFirstUserLayer;
            const EngineString fieldName = FormatString(builtin ? "Builtin Layer %d" : "User Layer %d", static_cast<int>(index));
            EngineString layer;
            if constexpr (!TransferFunction::IsReading())
                layer = s_Layers[index];
            transfer.Transfer(layer, fieldName.c_str(), builtin ? 0x10 : 0);
            // Built-in names always win over stored ones.
            if constexpr (TransferFunction::IsReading())
                if (!builtin)
                    RegisterLayer(index, layer);
        }

        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        if constexpr (TransferFunction::IsReading())
        {
            // The search must come second: inserting shifts positions, and when a default entry
            // was read, EnsureDefaultSortingLayer returns without updating the index.
            EnsureDefaultSortingLayer();
            FindDefaultSortingLayer();
        }
    }
}

IMPLEMENT_OBJECT_CLASS(TagManager)

TagManager& GetTagManager() { return *static_cast<TagManager*>(GetManagerPtrFromContext(kTagManagerSlot)); }
TagManager* GetTagManagerPtr() { return static_cast<TagManager*>(GetManagerPtrFromContext(kTagManagerSlot)); }
