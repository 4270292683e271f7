/*
 * Checks how tags, layers and sorting layers are registered, looked up and stored. Tags and layers
 * are reached through free functions such as RegisterTag and LayerToString, while sorting layers
 * belong to the TagManager in the context slot, so the fixture puts a new manager there and
 * restores the defaults around each test. Stream tests fill a StoredTagManager, serialise it and
 * let the manager read the bytes; what the manager writes is decoded back into the same struct.
 * User tags are numbered from 20000 in stored order, and there are 32 layers.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/ObjectTestSupport.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
// The stored form of a tag manager, field by field, to build and inspect streams.
struct StoredTagManager
{
    std::vector<EngineString> tags;
    EngineString layers[32];
    std::vector<SortingLayerEntry> sortingLayers;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tags, "tags");
        // Produces "Builtin Layer 0" to "Builtin Layer 7", then "User Layer 8" to "User Layer 31",
        // the same names the type tree test looks up.
        for (int i = 0; i < 32; ++i)
            transfer.Transfer(layers[i], FormatString(i < 8 ? "Builtin Layer %d" : "User Layer %d", i).c_str());
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }
};

SortingLayerEntry Sorting(const char* name, UInt32 userID, UInt32 uniqueID)
{
    SortingLayerEntry entry;
    entry.name = name;
    entry.userID = userID;
    entry.uniqueID = uniqueID;
    return entry;
}

class TagManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        objtest::EnsureObjectRuntime();
        // Class registration outlasts a single test, so the class is declared only if an earlier
        // test has not done so.
        if (FindClassInfo(TagManager::kClassID) == nullptr)
            DeclareClass<TagManager>();
        RegisterAllClasses();
        InitializeAllClasses();
        m_Previous = GetManagerPtrFromContext(kTagManagerSlot);
        m_TagManager = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, 0));
        // The slot must be filled before the defaults are registered, because that call also
        // resets the sorting layers of whichever manager is in the slot.
        SetManagerPtrInContext(kTagManagerSlot, m_TagManager);
        RegisterDefaultTagsAndLayers();
    }
    void TearDown() override
    {
        DeleteObject(m_TagManager);
        // Put back before the defaults are registered again, so that the reset works on the
        // previous manager and not on the deleted one. Registering them again also drops the tags
        // and layers a test has added, which would otherwise reach the next test.
        SetManagerPtrInContext(kTagManagerSlot, m_Previous);
        RegisterDefaultTagsAndLayers();
    }

    dynamic_array<UInt8> WriteTagManager()
    {
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        BinaryStreamWriter writer(0, sink);
        m_TagManager->TransferWrite(writer);
        writer.Finish();
        return bytes;
    }
    void ReadTagManager(StoredTagManager& stored)
    {
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        BinaryStreamWriter writer(0, sink);
        stored.Transfer(writer);
        writer.Finish();
        MemoryCacheReader source(bytes);
        BinaryStreamReader reader(0, source, 0, bytes.size());
        m_TagManager->TransferRead(reader);
        // The manager must consume exactly the bytes that were written; a field missing, added or
        // of another size on either side shows up here.
        EXPECT_EQ(bytes.size(), reader.End());
    }
    // The counterpart of WriteTagManager. It needs no manager, so what was stored can be inspected
    // apart from what the lookups return.
    static StoredTagManager Decode(const dynamic_array<UInt8>& bytes)
    {
        StoredTagManager stored;
        MemoryCacheReader source(bytes);
        BinaryStreamReader reader(0, source, 0, bytes.size());
        stored.Transfer(reader);
        EXPECT_EQ(bytes.size(), reader.End());
        return stored;
    }

    GameManager* m_Previous = nullptr;
    TagManager* m_TagManager = nullptr;
};
} // namespace

TEST_F(TagManagerTest, ClassAndSlot)
{
    // The number is written out instead of using TagManager::kClassID, so a changed class ID is
    // noticed here.
    const ClassInfo* info = FindClassInfo(78);
    ASSERT_NE(nullptr, info);
    EXPECT_FALSE(info->isAbstract);
    EXPECT_EQ(GlobalGameManager::kClassID, GetSuperClassID(78));
    EXPECT_TRUE(m_TagManager->ClassFlagQuery());
    EXPECT_STREQ("TagManager", m_TagManager->GetName());
    EXPECT_EQ(m_TagManager, GetTagManagerPtr());
    EXPECT_EQ(m_TagManager, &GetTagManager());
    SetManagerPtrInContext(kTagManagerSlot, nullptr);
    EXPECT_EQ(nullptr, GetTagManagerPtr());
    EXPECT_EQ(0, GetSortingLayerValueFromUniqueID(7)); // no tag manager: the default layer's value
    SetManagerPtrInContext(kTagManagerSlot, m_TagManager);
}

TEST_F(TagManagerTest, BuiltinTagsAndLayers)
{
    struct Tag { UInt32 number; const char* name; };
    // Number 4 is left out of the built-in tags. An unknown number gives an empty name, and an
    // unknown name gives -1.
    for (Tag tag : {Tag{0, "Untagged"}, Tag{1, "Respawn"}, Tag{2, "Finish"}, Tag{3, "EditorOnly"},
                    Tag{5, "MainCamera"}, Tag{6, "Player"}, Tag{7, "GameController"}})
    {
        EXPECT_EQ(static_cast<int>(tag.number), StringToTag(tag.name)) << tag.name;
        EXPECT_EQ(tag.name, TagToString(tag.number));
    }
    EXPECT_EQ("", TagToString(4));
    EXPECT_EQ("", TagToString(20000));
    EXPECT_EQ(-1, StringToTag("Enemy"));
    EXPECT_EQ(-1, StringToTag("untagged")); // names are case-sensitive

    const char* const layers[8] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    for (UInt32 i = 0; i < 8; ++i)
        EXPECT_EQ(layers[i], LayerToString(i)) << i;
    for (UInt32 i = 8; i < 32; ++i)
        EXPECT_EQ("", LayerToString(i));

    // The sorting layers of the slot's tag manager are reset to the default one.
    ASSERT_EQ(1u, m_TagManager->GetSortingLayers().size());
    EXPECT_EQ("Default", m_TagManager->GetSortingLayers()[0].name);
    EXPECT_EQ(0u, m_TagManager->GetSortingLayers()[0].uniqueID);
    EXPECT_EQ(0, m_TagManager->GetDefaultSortingLayerIndex());
}

TEST_F(TagManagerTest, LayerIndexOutOfBounds)
{
    // The last value wraps to 4294967295, the largest index a caller can pass.
    for (UInt32 index : {32u, 1000u, static_cast<UInt32>(-1)})
    {
        LogCapture log;
        EXPECT_EQ("", LayerToString(index));
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ("Layer index out of bounds", log.Entries()[0].message);
        EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    }
    LogCapture log;
    RegisterLayer(40, "Far");
    EXPECT_TRUE(log.Contains("Layer index out of bounds"));
}

// Number to name and name to number are two separate mappings, and in each the first entry stays.
// A registration can therefore lose in one and still be entered in the other.
TEST_F(TagManagerTest, FirstRegistrationWins)
{
    struct Case
    {
        bool layer;
        UInt32 number;
        const char* name;
        const char* message; // null: nothing logged
        const char* nameOfNumber;
        int numberOfName; // tags only
    };
    // The rows run in order and build on each other. Registering 20001 as "Enemy" is reported
    // because the name already leads to 20000, yet 20001 still gets the name. Registering 20000 as
    // "Boss" leaves the number named "Enemy", yet "Boss" now leads to 20000.
    const Case cases[] = {
        {false, 20000, "Enemy", nullptr, "Enemy", 20000},
        {false, 20001, "Enemy", "Default GameObject Tag: Enemy already registered", "Enemy", 20000},
        {false, 20000, "Boss", "Default GameObject Tag for name: Boss already registered", "Enemy", 20000},
        {false, 20002, "", nullptr, "", 20002},
        {false, 20003, "", nullptr, "", 20002}, // a repeated empty name is not reported
        {false, 8, "Untagged", "Default GameObject Tag: Untagged already registered", "Untagged", 0},
        {true, 9, "Default", "Default GameObject BitMask: Default already registered", "Default", -1},
        {true, 10, "Enemies", nullptr, "Enemies", -1},
        {true, 10, "Friends", "Default GameObject BitMask for name: Friends already registered", "Enemies", -1},
        {true, 4, "Lava", "Default GameObject BitMask for name: Lava already registered", "Water", -1},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        if (c.layer)
        {
            RegisterLayer(c.number, c.name);
            EXPECT_EQ(c.nameOfNumber, LayerToString(c.number)) << c.name;
        }
        else
        {
            RegisterTag(c.number, c.name);
            EXPECT_EQ(c.nameOfNumber, TagToString(c.number)) << c.name;
            EXPECT_EQ(c.numberOfName, StringToTag(c.name)) << c.name;
        }
        // A conflict gives exactly one message, and it is a plain log entry, not an error.
        if (c.message == nullptr)
            EXPECT_EQ(0u, log.Count()) << c.name;
        else
        {
            ASSERT_EQ(1u, log.Count()) << c.name;
            EXPECT_EQ(c.message, log.Entries()[0].message);
            EXPECT_EQ(kLogTypeLog, log.Entries()[0].type);
        }
    }
}

TEST_F(TagManagerTest, ReadingRegistersUserTagsAndWritingEndsWithAnEmptyName)
{
    struct Case
    {
        std::vector<EngineString> stored;
        std::vector<EngineString> written;
    };
    // An empty name is added only when the last one is not already empty, so repeated reading and
    // writing does not lengthen the list: {"A", "B"} gains one, {"A", ""} does not.
    const Case cases[] = {
        {{"A", "B"}, {"A", "B", ""}},
        {{"A", ""}, {"A", ""}}, // already ends with an empty name
        {{}, {""}},
        {{"", ""}, {"", ""}},
    };
    for (const Case& c : cases)
    {
        StoredTagManager stored;
        stored.tags = c.stored;
        ReadTagManager(stored);
        for (size_t i = 0; i < c.stored.size(); ++i)
            EXPECT_EQ(c.stored[i], TagToString(20000 + static_cast<UInt32>(i)));
        EXPECT_EQ(c.written, Decode(WriteTagManager()).tags);
    }
    // "A", "": the empty name is a tag of its own.
    StoredTagManager stored;
    stored.tags = {"A", ""};
    ReadTagManager(stored);
    EXPECT_EQ(20000, StringToTag("A"));
    // The last case above had the empty name at 20000. It is 20001 now because reading starts the
    // registrations afresh.
    EXPECT_EQ(20001, StringToTag(""));
    EXPECT_EQ(0, StringToTag("Untagged"));
}

TEST_F(TagManagerTest, EachReadStartsFromTheDefaults)
{
    StoredTagManager first;
    first.tags = {"Coin"};
    first.layers[12] = "Pickups";
    ReadTagManager(first);
    EXPECT_EQ(20000, StringToTag("Coin"));
    EXPECT_EQ("Pickups", LayerToString(12));

    StoredTagManager second;
    second.tags = {"Gem"};
    ReadTagManager(second);
    // "Coin" is gone, not merely hidden, and its number 20000 is free for "Gem". Without the reset
    // the first registration would win and "Gem" would lose the number.
    EXPECT_EQ(-1, StringToTag("Coin"));
    EXPECT_EQ(20000, StringToTag("Gem"));
    EXPECT_EQ("", LayerToString(12));
    EXPECT_EQ("Default", LayerToString(0));
}

TEST_F(TagManagerTest, StoredLayers)
{
    StoredTagManager stored;
    stored.layers[0] = "Renamed";
    stored.layers[4] = "Lava";
    stored.layers[8] = "Enemies";
    // The name already belongs to layer 0, so this is reported, but layer 9 still takes it.
    stored.layers[9] = "Default";
    stored.layers[31] = "Last";
    LogCapture log;
    ReadTagManager(stored);
    EXPECT_EQ("Default", LayerToString(0));
    EXPECT_EQ("Water", LayerToString(4)); // built-in names win
    EXPECT_EQ("Enemies", LayerToString(8));
    EXPECT_EQ("Default", LayerToString(9));
    EXPECT_EQ("Last", LayerToString(31));
    EXPECT_TRUE(log.Contains("Default GameObject BitMask: Default already registered"));
    // Stored names for built-in layers that already have one are passed over without a message,
    // unlike a direct RegisterLayer(4, "Lava").
    EXPECT_FALSE(log.Contains("Lava"));

    // Writing stores the names in effect, so "Renamed" and "Lava" do not survive a read followed
    // by a write.
    StoredTagManager written = Decode(WriteTagManager());
    EXPECT_EQ("Default", written.layers[0]);
    EXPECT_EQ("", written.layers[3]);
    EXPECT_EQ("Water", written.layers[4]);
    EXPECT_EQ("Enemies", written.layers[8]);
    EXPECT_EQ("Default", written.layers[9]);
    EXPECT_EQ("Last", written.layers[31]);
}

TEST_F(TagManagerTest, SortingLayerValues)
{
    StoredTagManager stored;
    stored.sortingLayers = {Sorting("B", 5, 7), Sorting("Default", 0, 0), Sorting("F", 6, 9)};
    ReadTagManager(stored);
    ASSERT_EQ(3u, m_TagManager->GetSortingLayers().size());
    EXPECT_EQ(1, m_TagManager->GetDefaultSortingLayerIndex());
    struct Case { UInt32 uniqueID; int value; };
    // The value is the entry's position minus that of the default layer, found by uniqueID and not
    // by userID. With the default at index 1, ID 7 at index 0 gives -1 and ID 9 at index 2 gives
    // 1. The unknown ID 42 gives 0, the same as the default layer.
    for (Case c : {Case{7, -1}, Case{9, 1}, Case{0, 0}, Case{42, 0}})
        EXPECT_EQ(c.value, GetSortingLayerValueFromUniqueID(c.uniqueID)) << c.uniqueID;

    StoredTagManager written = Decode(WriteTagManager());
    ASSERT_EQ(3u, written.sortingLayers.size());
    EXPECT_EQ("B", written.sortingLayers[0].name);
    EXPECT_EQ(5u, written.sortingLayers[0].userID);
    EXPECT_EQ(7u, written.sortingLayers[0].uniqueID);
    EXPECT_EQ("F", written.sortingLayers[2].name);
}

TEST_F(TagManagerTest, MissingDefaultSortingLayerIsInsertedAtTheFront)
{
    StoredTagManager stored;
    stored.sortingLayers = {Sorting("Back", 3, 4), Sorting("Front", 8, 11)};
    ReadTagManager(stored);
    const TagManager::SortingLayers& layers = m_TagManager->GetSortingLayers();
    ASSERT_EQ(3u, layers.size());
    EXPECT_EQ("Default", layers[0].name);
    EXPECT_EQ(0u, layers[0].userID);
    EXPECT_EQ(0u, layers[0].uniqueID);
    EXPECT_EQ(0u, layers[0].locked);
    // The insertion moves the stored entries up by one, so "Back" is now at index 1 and "Front" at
    // 2; both sort above the default.
    EXPECT_EQ(0, m_TagManager->GetDefaultSortingLayerIndex());
    EXPECT_EQ(1, GetSortingLayerValueFromUniqueID(4));
    EXPECT_EQ(2, GetSortingLayerValueFromUniqueID(11));

    // Without any entry the default is inserted too.
    StoredTagManager empty;
    ReadTagManager(empty);
    ASSERT_EQ(1u, m_TagManager->GetSortingLayers().size());
    EXPECT_EQ("Default", m_TagManager->GetSortingLayers()[0].name);
}

TEST_F(TagManagerTest, FindDefaultSortingLayer)
{
    TagManager::SortingLayers& layers = m_TagManager->GetSortingLayersMutable();
    // Assigning the list directly does not update the default index, so the search has to be run
    // by hand after each change.
    layers = {Sorting("A", 1, 1), Sorting("B", 2, 2), Sorting("Default", 0, 0), Sorting("D2", 0, 5)};
    m_TagManager->FindDefaultSortingLayer();
    EXPECT_EQ(2, m_TagManager->GetDefaultSortingLayerIndex()); // the first with userID 0
    layers = {Sorting("A", 1, 1)};
    m_TagManager->FindDefaultSortingLayer();
    // With no default entry the index falls back to 0, where "A" is. Index 0 alone therefore does
    // not prove that a default exists, and EnsureDefaultSortingLayer still has one to add.
    EXPECT_EQ(0, m_TagManager->GetDefaultSortingLayerIndex());
    m_TagManager->EnsureDefaultSortingLayer();
    EXPECT_EQ(2u, layers.size());
    m_TagManager->EnsureDefaultSortingLayer(); // already there: unchanged
    EXPECT_EQ(2u, layers.size());
}

TEST_F(TagManagerTest, TypeTree)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    m_TagManager->TransferTypeTree(builder);
    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("TagManager", tree.m_Type);
    // One node for the tags, 32 for the layers and one for the sorting layers.
    ASSERT_EQ(34u, tree.m_Children.size());

    struct Expect { const char* path; const char* type; UInt32 flags; };
    for (Expect e : {Expect{"tags", "vector", 0x800}, Expect{"tags.Array", "Array", 0x800},
                     Expect{"tags.Array.data", "string", 0x800},
                     Expect{"Builtin Layer 0", "string", 0x10}, Expect{"Builtin Layer 7", "string", 0x10},
                     Expect{"User Layer 8", "string", 0}, Expect{"User Layer 31", "string", 0},
                     Expect{"m_SortingLayers", "vector", 0},
                     Expect{"m_SortingLayers.Array.data", "SortingLayerEntry", 0},
                     Expect{"m_SortingLayers.Array.data.name", "string", 0},
                     Expect{"m_SortingLayers.Array.data.userID", "unsigned int", 0},
                     Expect{"m_SortingLayers.Array.data.uniqueID", "unsigned int", 0}})
    {
        const TypeTree* node = TypeTree::FindByPath(tree, e.path);
        ASSERT_NE(nullptr, node) << e.path;
        EXPECT_EQ(e.type, node->m_Type) << e.path;
        // The alignment and hidden bits are masked out, so the table only has to state the
        // remaining flags; alignment is checked separately below.
        EXPECT_EQ(e.flags, node->m_MetaFlag & ~(kFieldFlagAlignAfter | kFieldFlagDescendantAligns | kFieldFlagHidden)) << e.path;
    }
    // The entry aligns after its last field.
    const TypeTree* uniqueID = TypeTree::FindByPath(tree, "m_SortingLayers.Array.data.uniqueID");
    EXPECT_NE(0u, uniqueID->m_MetaFlag & kFieldFlagAlignAfter);
}
