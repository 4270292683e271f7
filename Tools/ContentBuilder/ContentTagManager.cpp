// The tag manager in content descriptions: "tags" (the user tags, numbered from the first user tag), "User Layer 8"
// to "User Layer 31" and "m_SortingLayers". Its stream is written from the process's tag and layer registries, so
// reading registers them (from the built-in names again) as the engine does when it loads the manager.
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Tools/ContentBuilder/ContentClass.h"
#include "Tools/ContentBuilder/Internal/ContentTagManager.h"

#include <vector>

namespace
{
EngineString UserLayerField(UInt32 index) { return FormatString("User Layer %d", static_cast<int>(index)); }

void ReadTagManager(Object& object, JsonTransferReader& reader)
{
    static_cast<GlobalGameManager&>(object).GlobalGameManager::Transfer(reader);
    std::vector<EngineString> tags;
    reader.Transfer(tags, "tags");
    std::vector<EngineString> layers(kLayerCount);
    for (UInt32 index = kFirstUserLayer; index < kLayerCount; ++index)
        reader.Transfer(layers[index], UserLayerField(index).c_str());
    RegisterDefaultTagsAndLayers();
    for (size_t i = 0; i < tags.size(); ++i)
        if (!tags[i].empty())
            RegisterTag(kFirstUserTag + static_cast<UInt32>(i), tags[i]);
    for (UInt32 index = kFirstUserLayer; index < kLayerCount; ++index)
        if (!layers[index].empty())
            RegisterLayer(index, layers[index]);
    TagManager& manager = static_cast<TagManager&>(object);
    reader.Transfer(manager.GetSortingLayersMutable(), "m_SortingLayers");
    manager.EnsureDefaultSortingLayer();
    manager.FindDefaultSortingLayer();
}

void WriteTagManager(Object& object, JsonTransferWriter& writer)
{
    static_cast<GlobalGameManager&>(object).GlobalGameManager::Transfer(writer);
    std::vector<EngineString> tags;
    for (UInt32 tag = kFirstUserTag; tag <= kLastUserTag && !TagToString(tag).empty(); ++tag)
        tags.push_back(TagToString(tag));
    writer.Transfer(tags, "tags");
    for (UInt32 index = kFirstUserLayer; index < kLayerCount; ++index)
    {
        EngineString layer = LayerToString(index);
        writer.Transfer(layer, UserLayerField(index).c_str());
    }
    writer.Transfer(static_cast<TagManager&>(object).GetSortingLayersMutable(), "m_SortingLayers");
}
} // namespace

void RegisterContentTagManagerClass() { RegisterContentClassFunctions(TagManager::kClassID, &ReadTagManager, &WriteTagManager); }
