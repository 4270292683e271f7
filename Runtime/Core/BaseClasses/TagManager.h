#pragma once
// Tags, layers and sorting layers. Tag and layer names live in process-wide
// registries (created and destroyed by the runtime initialisation registry);
// the TagManager (class 78, context slot 2) fills them when it is read from
// the main data file and owns the ordered list of sorting layers. Game
// objects store only the numbers. Main thread only.
#include <vector>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Memory/STLAllocator.h"

// Built-in tag numbers; user tags are numbered from kFirstUserTag.
enum BuiltinTag : UInt32
{
    kUntagged = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
};

constexpr UInt32 kLayerCount = 32;
constexpr UInt32 kFirstUserLayer = 8;

struct SortingLayerEntry
{
    EngineString name;
    UInt32 userID = 0;   // 0 marks the default layer
    UInt32 uniqueID = 0; // what renderers store; 0 is the default layer
    UInt8 locked = 0;    // in memory only

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(userID, "userID");
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager, kTagManagerClassID)
public:
    typedef std::vector<SortingLayerEntry, stl_allocator<SortingLayerEntry, kMemBaseObject>> SortingLayers;

    TagManager(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}
    ~TagManager() override {}

    bool ClassFlagQuery() const override { return true; }
    // Called when the sorting layers were replaced; nothing in this system.
    virtual void SortingLayersChanged() {}

    // Reading registers the stored tags (20000, 20001, ...) and user layers
    // over the built-in defaults; writing stores the registered user tags
    // (always ending with an empty name) and the current layer names.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // The default index becomes the first entry with userID 0 (0 when none).
    void FindDefaultSortingLayer();
    // Without an entry of userID 0, inserts "Default" (0, 0) at the front and
    // makes it the default.
    void EnsureDefaultSortingLayer();
    // Replaces the sorting layers by the single default entry.
    void ResetSortingLayersToDefault();

    const SortingLayers& GetSortingLayers() const { return m_SortingLayers; }
    SortingLayers& GetSortingLayersMutable() { return m_SortingLayers; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

private:
    SortingLayers m_SortingLayers;
    int m_DefaultSortingLayerIndex = 0;
};

// The manager of context slot 2; the Ptr form gives null when the slot is empty.
TagManager& GetTagManager();
TagManager* GetTagManagerPtr();

// Tag number of a registered name, or -1.
int StringToTag(const EngineString& name);
// The registered name of a tag number, or an empty string.
const EngineString& TagToString(UInt32 tag);
// The layer's name (possibly empty). Index 32 or more reports "Layer index
// out of bounds" and gives an empty string.
const EngineString& LayerToString(UInt32 index);

// Registers name -> tag and tag -> name; a name or number already registered
// keeps its first registration and is logged (tag manager as context).
void RegisterTag(UInt32 tag, const EngineString& name);
// Registers name -> index and names the layer when it has no name yet; the
// first registration wins and conflicts are logged.
void RegisterLayer(UInt32 index, const EngineString& name);
// Empties the registries, resets the slot's tag manager's sorting layers to
// the single default entry, then registers the built-in tags and layers.
void RegisterDefaultTagsAndLayers();

// The position of a sorting layer relative to the default one: 0 for
// uniqueID 0 and for unknown IDs (or without a tag manager).
int GetSortingLayerValueFromUniqueID(UInt32 uniqueID);
