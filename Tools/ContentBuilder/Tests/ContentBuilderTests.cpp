/*
 * Checks the content builder by round trips: JSON descriptions of objects are built into
 * serialized files, and the bytes are then read back through the engine's own readers, dumped to
 * text and rebuilt, or compared at fixed offsets. Most tests start from BuildOrFail and hand its
 * bytes either to the persistent manager, which loads real objects, or to the dumper, whose text
 * must build back to identical bytes. Two table-driven suites cover refusals, one for faulty
 * descriptions and one for bundles with references into level files. The engine is started per
 * suite and its tag tables are shared by the whole process, so a test that changes them has to put
 * them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include <rapidjson/document.h>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedAssetFile.h"
#include "Tools/ContentBuilder/BundleCommand.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

namespace
{
// Reads a word of the file header, which is stored big-endian. The caller must make sure that at +
// 3 is inside the buffer, as nothing is checked here. Each byte is widened to UInt32 before the
// shift, because a plain UInt8 would be promoted to signed int and a value such as 0x80 shifted by
// 24 would not fit.
UInt32 BigEndianAt(const std::vector<UInt8>& b, size_t at)
{
    return (UInt32(b[at]) << 24) | (UInt32(b[at + 1]) << 16) | (UInt32(b[at + 2]) << 8) | UInt32(b[at + 3]);
}
// The counterpart for the metadata after the header, which is little-endian: the bytes 09 00 00 00
// read as 9. It has the same precondition on the range.
UInt32 LittleEndianAt(const std::vector<UInt8>& b, size_t at)
{
    return UInt32(b[at]) | (UInt32(b[at + 1]) << 8) | (UInt32(b[at + 2]) << 16) | (UInt32(b[at + 3]) << 24);
}

// Memory blocks of the reader's size, pointing into one buffer.
std::vector<void*> BlocksOf(std::vector<UInt8>& bytes)
{
    // The pointers alias the vector, so the bytes must not be resized or freed while a reader
    // still uses the blocks. 250000 bytes give three blocks, at 0, 102400 and 204800, and the last
    // one is shorter than the rest, which is why callers pass the total size as well. An empty
    // vector gives no blocks.
    std::vector<void*> blocks;
    for (size_t at = 0; at < bytes.size(); at += 102400)
        blocks.push_back(bytes.data() + at);
    return blocks;
}

// Always gives two digits, high half first, so that joined results stay aligned: 0x7e gives "7e"
// and 0x05 gives "05". The builder's "data" strings need this form.
EngineString HexByte(UInt8 byte)
{
    static const char kDigits[] = "0123456789abcdef";
    return EngineString{kDigits[byte >> 4], kDigits[byte & 15]};
}

// The folder is not removed automatically; each test that asks for one ends with
// DeletePathRecursive.
EngineString MakeTempFolder()
{
    return MakeTemporaryFolder("content");
}

// Builds a description that is expected to be valid. Every builder message becomes its own test
// failure, so the output tells why the build failed. The failures are non-fatal because gtest's
// ASSERT macros cannot be used in a function that returns a value; callers that go on to read the
// bytes should therefore check first that they are not empty.
std::vector<UInt8> BuildOrFail(const EngineString& description)
{
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    bool ok = BuildSerializedFileInMemory(description, bytes, &errors);
    EXPECT_TRUE(ok);
    for (const EngineString& e : errors)
        ADD_FAILURE() << e;
    return bytes;
}

// Object 2 is listed before object 1 and sets one field, which leaves the others to show their
// defaults. Object 1 sets a field of each kind and writes references in several forms: a bare
// number or {"id": n} means this file, "file" as a string names an external by path, and "file" as
// a number counts the externals from 1, so {"file": 1, "id": 6} also points into other.assets.
const char* kThingDescription = R"({
  "externals": ["other.assets"],
  "objects": [
    {"class": "ContentTestThing", "id": 2, "fields": {"m_Int": -3}},
    {"class": "ContentTestThing", "id": 1, "fields": {
      "m_Int": 42, "m_Float": 0.25, "m_Flag": true, "m_Byte": 200, "m_Short": -7,
      "m_Long": 1234567890123, "m_Double": 2.5, "m_Name": "hello",
      "m_Numbers": [1, 2, 3], "m_Tags": ["a", "bc"],
      "m_Point": {"x": 1, "y": 2, "label": "p"},
      "m_Points": [{"x": 3}, {"y": 4, "label": "q"}],
      "m_Pair": [5, 6.5],
      "m_Target": {"id": 2},
      "m_Targets": [1, {"file": "other.assets", "id": 5}, null, {"file": 1, "id": 6}]
    }}
  ]})";

// gtest calls SetUpTestSuite once for each suite, and the fixtures derived from this one inherit
// it. In a full run StartContentTestEngine is therefore called several times in the same process
// and has to put up with that.
class ContentBuilderTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { StartContentTestEngine(); }
};

// Gives every test a persistent manager of its own, so paths and instance IDs from one test do not
// reach the next. Objects read through Load belong to the fixture, which deletes them after the
// test body.
class PersistentContentTest : public ContentBuilderTest
{
protected:
    void SetUp() override { m_Manager = std::make_unique<PathNamePersistentManager>(2); }
    void TearDown() override
    {
        // The loaded objects are deleted while the manager still exists; it is released last.
        for (Object* object : m_Loaded)
            DeleteObject(object);
        m_Manager.reset();
    }
    // Turns the path and the file's local identifier into an instance ID and reads that object.
    // The object is recorded before the cast, so one of an unexpected class is still deleted
    // although the caller gets null. Call it once per object in a test: m_Loaded does not filter
    // duplicates, and TearDown deletes every entry.
    template<class T> T* Load(const EngineString& path, SInt32 localIdentifier)
    {
        SInt32 id = m_Manager->GetInstanceIDFromPathAndFileID(path, localIdentifier);
        Object* object = m_Manager->ReadObject(id);
        if (object != nullptr)
            m_Loaded.push_back(object);
        return dynamic_cast<T*>(object);
    }
    // Gives the instance ID that a reference should hold, without reading the object. This makes
    // it usable for other.assets, which the tests refer to but never open.
    SInt32 IDOf(const EngineString& path, SInt32 localIdentifier)
    {
        return m_Manager->GetInstanceIDFromPathAndFileID(path, localIdentifier);
    }

    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<Object*> m_Loaded;
};
} // namespace

// The main round trip from description to live object: it covers the value of each field kind, the
// reference forms and the defaults.
TEST_F(PersistentContentTest, BuiltFileReadsBackWithTheSameFieldsAndReferences)
{
    std::vector<UInt8> bytes = BuildOrFail(kThingDescription);
    ASSERT_FALSE(bytes.empty());
    std::vector<void*> blocks = BlocksOf(bytes);
    const EngineString path = "content/things.assets";
    ASSERT_TRUE(m_Manager->OpenFileFromMemory(path, blocks.data(), 0, static_cast<UInt32>(bytes.size())));

    // Capturing starts after the file is opened, so the count at the end covers the loading of
    // both objects. A single message logged on the way fails the test, even if the values are
    // right.
    LogCapture log;
    ContentTestThing* thing = Load<ContentTestThing>(path, 1);
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->m_Int, 42);
    EXPECT_FLOAT_EQ(thing->m_Float, 0.25f);
    EXPECT_TRUE(thing->m_Flag);
    EXPECT_EQ(thing->m_Byte, 200);
    EXPECT_EQ(thing->m_Short, -7);
    EXPECT_EQ(thing->m_Long, 1234567890123LL);
    EXPECT_DOUBLE_EQ(thing->m_Double, 2.5);
    EXPECT_EQ(thing->m_Name, "hello");
    // The size is asserted rather than expected because the next line indexes the vector; a short
    // vector has to stop the test here. The other containers are handled the same way.
    ASSERT_EQ(thing->m_Numbers.size(), 3u);
    EXPECT_EQ(thing->m_Numbers[2], 3);
    ASSERT_EQ(thing->m_Tags.size(), 2u);
    EXPECT_EQ(thing->m_Tags[1], "bc");
    EXPECT_FLOAT_EQ(thing->m_Point.y, 2.0f);
    EXPECT_EQ(thing->m_Point.label, "p");
    ASSERT_EQ(thing->m_Points.size(), 2u);
    EXPECT_FLOAT_EQ(thing->m_Points[0].x, 3.0f);
    EXPECT_EQ(thing->m_Points[1].label, "q");
    EXPECT_EQ(thing->m_Pair.first, 5);
    EXPECT_FLOAT_EQ(thing->m_Pair.second, 6.5f);

    // Within the file, to the external file (by path and by file ID), and null.
    EXPECT_EQ(thing->m_Target.GetInstanceID(), IDOf(path, 2));
    ASSERT_EQ(thing->m_Targets.size(), 4u);
    EXPECT_EQ(thing->m_Targets[0].GetInstanceID(), thing->GetInstanceID());
    EXPECT_EQ(thing->m_Targets[1].GetInstanceID(), IDOf("other.assets", 5));
    EXPECT_EQ(thing->m_Targets[2].GetInstanceID(), 0);
    EXPECT_EQ(thing->m_Targets[3].GetInstanceID(), IDOf("other.assets", 6));

    // Fields the description leaves out keep the Reset defaults.
    ContentTestThing* second = Load<ContentTestThing>(path, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_Int, -3);
    EXPECT_FLOAT_EQ(second->m_Float, 1.5f);
    EXPECT_EQ(second->m_Name, "default");
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

// Unlike the in-memory tests, nothing registers the file with the manager: the path alone must be
// enough for it to find and open the file. The "nested" folder does not exist beforehand, so the
// build also has to create missing parent folders.
TEST_F(PersistentContentTest, FileWrittenToDiskLoadsThroughThePersistentManager)
{
    const EngineString folder = MakeTempFolder();
    const EngineString path = AppendPathName(folder, "nested/level.assets");
    std::vector<EngineString> errors;
    ASSERT_TRUE(BuildSerializedFile(kThingDescription, path, &errors));
    ContentTestThing* thing = Load<ContentTestThing>(path, 1);
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->m_Name, "hello");
    EXPECT_EQ(thing->m_Target.GetInstanceID(), IDOf(path, 2));
    DeletePathRecursive(folder);
}

// Writes objects that exist in memory instead of a description. The pairs passed to the builder
// assign the local identifiers, 10 for a and 20 for b, and pointers between listed objects have to
// be turned into those identifiers.
TEST_F(PersistentContentTest, LiveObjectsAreWrittenWithReferencesBetweenThem)
{
    ContentTestThing* a = static_cast<ContentTestThing*>(ProduceObject(ContentTestThing::kClassID, 0, kMemBaseObject, 0));
    ContentTestThing* b = static_cast<ContentTestThing*>(ProduceObject(ContentTestThing::kClassID, 0, kMemBaseObject, 0));
    a->m_Name = "a";
    a->m_Target = b;
    b->m_Targets.push_back(PPtr<Object>(a));
    b->m_Targets.push_back(PPtr<Object>(-999)); // not in the file: written as (0, 0)
    std::vector<UInt8> bytes;
    ASSERT_TRUE(BuildSerializedFileFromObjects({{10, a}, {20, b}}, {}, bytes));
    // The originals are gone before the file is opened, so the references checked below can only
    // lead to the objects read from the file.
    DeleteObject(a);
    DeleteObject(b);

    std::vector<void*> blocks = BlocksOf(bytes);
    ASSERT_TRUE(m_Manager->OpenFileFromMemory("live.assets", blocks.data(), 0, static_cast<UInt32>(bytes.size())));
    ContentTestThing* readA = Load<ContentTestThing>("live.assets", 10);
    ContentTestThing* readB = Load<ContentTestThing>("live.assets", 20);
    ASSERT_NE(readA, nullptr);
    ASSERT_NE(readB, nullptr);
    EXPECT_EQ(readA->m_Name, "a");
    EXPECT_EQ(readA->m_Target.GetInstanceID(), readB->GetInstanceID());
    ASSERT_EQ(readB->m_Targets.size(), 2u);
    EXPECT_EQ(readB->m_Targets[0].GetInstanceID(), readA->GetInstanceID());
    // The reference to -999 keeps its place in the list but reads back as null, so the list still
    // has two entries.
    EXPECT_EQ(readB->m_Targets[1].GetInstanceID(), 0);
}

// A game object listing two components of the file (both pair forms), and
// the components naming their game object (both reference forms).
const char* kGameObjectDescription = R"({
  "objects": [
    {"class": "GameObject", "id": 1, "fields": {
      "m_Name": "Player", "m_Layer": 5, "m_Tag": 3, "m_IsActive": true,
      "m_Component": [[227, 2], {"first": 227, "second": {"id": 4}}]
    }},
    {"class": "ContentTestComponent", "id": 2, "fields": {"m_GameObject": 1, "m_Speed": 2.5}},
    {"class": "ContentTestComponent", "id": 4, "fields": {"m_GameObject": {"id": 1}}}
  ]})";

// Covers references in both directions between a game object and its components. The component
// identifiers are 2 and 4, which also shows that identifiers may have gaps.
TEST_F(PersistentContentTest, GameObjectAndComponentsReferToEachOtherWhenLoaded)
{
    std::vector<UInt8> bytes = BuildOrFail(kGameObjectDescription);
    ASSERT_FALSE(bytes.empty());
    std::vector<void*> blocks = BlocksOf(bytes);
    const EngineString path = "content/player.assets";
    ASSERT_TRUE(m_Manager->OpenFileFromMemory(path, blocks.data(), 0, static_cast<UInt32>(bytes.size())));

    LogCapture log;
    GameObject* gameObject = Load<GameObject>(path, 1);
    ASSERT_NE(gameObject, nullptr);
    EXPECT_STREQ(gameObject->GetName(), "Player");
    EXPECT_EQ(gameObject->GetLayer(), 5u);
    EXPECT_EQ(gameObject->GetTag(), 3);
    EXPECT_TRUE(gameObject->IsSelfActive());
    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    // Loaded before the components: the list resolves them from the file.
    ContentTestComponent* first = Load<ContentTestComponent>(path, 2);
    ContentTestComponent* second = Load<ContentTestComponent>(path, 4);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A component entry is a pair of class ID and reference. The first half of [227, 2] has to
    // match the class of object 2, to which the second half points.
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(0), ContentTestComponent::kClassID);
    // Pointers are compared, not IDs: the list must lead to the very instances that Load returned,
    // not to second copies.
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(0), first);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(1), second);
    EXPECT_EQ(first->GetGameObject(), gameObject);
    EXPECT_EQ(second->GetGameObject(), gameObject);
    EXPECT_FLOAT_EQ(first->m_Speed, 2.5f);
    EXPECT_FLOAT_EQ(second->m_Speed, 1.0f); // the Reset default
    // Both components have the requested class, so the query has to return the one that comes
    // first in the list.
    EXPECT_EQ(gameObject->QueryComponent<ContentTestComponent>(), first);
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

// Loads the child first, so that the parent has to be found through m_Father and the child again
// through the parent's m_Children. The two descriptions name each other, as both directions are
// stored in the file.
TEST_F(PersistentContentTest, TransformHierarchyResolvesWhenLoaded)
{
    std::vector<UInt8> bytes = BuildOrFail(R"({
      "objects": [
        {"class": "GameObject", "id": 1, "fields": {"m_Name": "Tower", "m_IsActive": true, "m_Component": [[4, 2]]}},
        {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1, "m_LocalPosition": {"x": 4, "y": 0, "z": 2},
          "m_Children": [6]}},
        {"class": "GameObject", "id": 5, "fields": {"m_Name": "Turret", "m_IsActive": true, "m_Component": [[4, 6]]}},
        {"class": "Transform", "id": 6, "fields": {"m_GameObject": 5, "m_LocalPosition": {"x": 0, "y": 1.5, "z": 0},
          "m_Father": 2}}
      ]})");
    ASSERT_FALSE(bytes.empty());
    std::vector<void*> blocks = BlocksOf(bytes);
    const EngineString path = "content/tower.assets";
    ASSERT_TRUE(m_Manager->OpenFileFromMemory(path, blocks.data(), 0, static_cast<UInt32>(bytes.size())));

    LogCapture log;
    Transform* turret = Load<Transform>(path, 6);
    ASSERT_NE(turret, nullptr);
    // The parent has not been requested yet; following the reference brings it in from the file.
    // The Load call below must then return that same object, and it also puts it on the fixture's
    // list for deletion.
    Transform* tower = turret->GetParent();
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower, Load<Transform>(path, 2));
    ASSERT_EQ(tower->GetChildrenCount(), 1);
    EXPECT_EQ(tower->GetChild(0), turret);
    EXPECT_STREQ(turret->GetGameObject()->GetName(), "Turret");
    // The world position combines both local ones. The description sets no rotation or scale, so
    // it is a plain sum: the tower's (4, 0, 2) plus the turret's (0, 1.5, 0) gives (4, 1.5, 2).
    const Vector3f position = turret->GetPosition();
    EXPECT_FLOAT_EQ(position.x, 4.0f);
    EXPECT_FLOAT_EQ(position.y, 1.5f);
    EXPECT_FLOAT_EQ(position.z, 2.0f);
    EXPECT_EQ(log.Count(), 0u) << log.Console();
    // Loaded along the way; listed so the fixture deletes them.
    EXPECT_EQ(Load<GameObject>(path, 1), tower->GetGameObject());
    EXPECT_EQ(Load<GameObject>(path, 5), turret->GetGameObject());
}

// Here the dump has to understand the engine's own GameObject class as well as the test component.
// The text is searched for a few fields, and the rebuilt bytes then confirm everything the
// searches do not name.
TEST_F(ContentBuilderTest, DumpOfAGameObjectShowsItsComponentsAndBuildsBack)
{
    std::vector<UInt8> bytes = BuildOrFail(kGameObjectDescription);
    EngineString text;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text));
    EXPECT_NE(text.find("\"class\": \"GameObject\""), EngineString::npos) << text;
    EXPECT_NE(text.find("\"m_Name\": \"Player\""), EngineString::npos) << text;
    EXPECT_NE(text.find("\"m_Component\""), EngineString::npos) << text;
    EXPECT_NE(text.find("\"m_GameObject\""), EngineString::npos) << text;
    EXPECT_NE(text.find("\"m_Speed\": 2.5"), EngineString::npos) << text;
    EXPECT_EQ(text.find("\"data\""), EngineString::npos) << text; // every object by its fields
    EXPECT_EQ(BuildOrFail(text), bytes);
}

// The tag manager's user tags and layers are written as the engine reads them, and dumped back by name.
TEST_F(ContentBuilderTest, TagManagerKeepsItsUserTagsAndLayers)
{
    std::vector<UInt8> bytes = BuildOrFail(R"({"objects": [{"class": "TagManager", "id": 1,
        "fields": {"tags": ["SpriteCamera", "Other"], "User Layer 9": "Sprites"}}]})");
    // Building registered them in this process, as loading the manager does in the player.
    EXPECT_EQ(StringToTag(EngineString("SpriteCamera")), static_cast<int>(kFirstUserTag));
    EXPECT_EQ(StringToTag(EngineString("Other")), static_cast<int>(kFirstUserTag) + 1);
    EXPECT_STREQ(LayerToString(9).c_str(), "Sprites");
    EngineString text;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text));
    EXPECT_NE(text.find("\"SpriteCamera\""), EngineString::npos) << text;
    EXPECT_NE(text.find("\"User Layer 9\": \"Sprites\""), EngineString::npos) << text;
    EXPECT_EQ(text.find("\"data\""), EngineString::npos) << text;
    EXPECT_EQ(BuildOrFail(text), bytes);
    // Tags and layers are registered for the whole process, so the defaults are restored for the
    // tests that run later. This has to come after the rebuild above, which registers the user
    // tags once more.
    RegisterDefaultTagsAndLayers();
}

// Pins the file layout byte by byte and then has the engine's reader confirm it. The objects are
// given as raw hex, so their sizes are known exactly and do not depend on how a class writes its
// fields.
TEST_F(ContentBuilderTest, HeaderAndMetadataFollowTheFormatChoices)
{
    // Raw objects of 3, 5 and 1 bytes, listed out of order.
    std::vector<UInt8> bytes = BuildOrFail(R"({
      "externals": [{"path": "library/shared", "type": 3, "guid": "000102030405060708090a0b0c0d0e0f"}],
      "objects": [
        {"class": 1012, "id": 9, "data": "aabbcc"},
        {"class": "ContentTestThing", "id": 3, "data": "0102030405"},
        {"class": 5, "id": 4, "destroyed": true, "data": "ff"}
      ]})");
    // The header takes 20 bytes: big-endian words for the metadata size at 0, the file size at 4,
    // the version at 8 and the data offset at 12, then the byte at 16 that tells the byte order of
    // the metadata.
    ASSERT_GE(bytes.size(), 20u);
    const UInt32 metadataSize = BigEndianAt(bytes, 0);
    const UInt32 dataOffset = BigEndianAt(bytes, 12);
    EXPECT_EQ(BigEndianAt(bytes, 4), bytes.size());
    EXPECT_EQ(BigEndianAt(bytes, 8), 9u);
    EXPECT_EQ(bytes[16], 0); // little-endian metadata
    EXPECT_EQ(dataOffset % 4, 0u);
    // The metadata starts right after the header and must end before the object data. The
    // comparison is not an equality because padding may be needed to bring the data offset to a
    // multiple of 4.
    EXPECT_LE(20 + metadataSize, dataOffset);

    // Engine version, target platform, no type trees, 32-bit identifiers, count.
    size_t at = 20;
    // Compares seven characters and their terminating zero. The string has no length in front, so
    // the terminator decides where the next value starts: 20 + 8 = 28.
    EXPECT_EQ(std::memcmp(bytes.data() + at, "4.5.4p2\0", 8), 0);
    at += 8;
    EXPECT_EQ(LittleEndianAt(bytes, at), 9u);
    EXPECT_EQ(LittleEndianAt(bytes, at + 4), 0u);
    EXPECT_EQ(LittleEndianAt(bytes, at + 8), 0u);
    EXPECT_EQ(LittleEndianAt(bytes, at + 12), 3u);
    // Four words of 4 bytes have been checked from 28 on, so the object table starts at 44.
    at += 16;
    // The description lists 9, 3, 4; the table has to be sorted by identifier.
    const SInt32 expectedOrder[] = {3, 4, 9};
    // A table row is 20 bytes long, so the three rows start at 44, 64 and 84. The first word is
    // the identifier and the second the start of the object, counted from the data offset and not
    // from the start of the file.
    for (int i = 0; i < 3; ++i, at += 20)
    {
        EXPECT_EQ(static_cast<SInt32>(LittleEndianAt(bytes, at)), expectedOrder[i]);
        // Sizes of 3, 5 and 1 bytes are not multiples of 4, so aligned starts are possible only if
        // the builder pads between the objects.
        EXPECT_EQ((dataOffset + LittleEndianAt(bytes, at + 4)) % 4, 0u) << "object " << expectedOrder[i];
    }

    // The engine's reader sees the same.
    std::vector<void*> blocks = BlocksOf(bytes);
    // Declared after the bytes and blocks it reads from, so it is destroyed before them.
    SerializedAssetFile file;
    ASSERT_TRUE(file.OpenMemory("format.assets", blocks.data(), static_cast<UInt32>(bytes.size()), 0, 0));
    EXPECT_EQ(file.GetTargetPlatform(), 9);
    const auto& table = file.GetObjectTable();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].localIdentifier, 3);
    EXPECT_EQ(table[0].byteSize, 5u);
    EXPECT_EQ(table[0].classID, ContentTestThing::kClassID);
    // A destroyed object keeps its row in the table, but the reader must not offer it as
    // available, as the IsAvailable check below shows.
    EXPECT_EQ(table[1].destroyed, 1);
    EXPECT_EQ(table[2].classID, 1011); // 1012 reads as 1011
    EXPECT_FALSE(file.IsAvailable(4));
    for (const ObjectTableEntry& entry : table)
        EXPECT_EQ(entry.byteStart % 4, 0u);
    // The reader's byteStart is already an offset into the whole file, while the raw table above
    // holds it relative to the data offset. That is why it is added to bytes.data() directly here.
    EXPECT_EQ(std::memcmp(bytes.data() + table[2].byteStart, "\xaa\xbb\xcc", 3), 0);
    ASSERT_EQ(file.GetExternalReferenceCount(), 1);
    EXPECT_EQ(file.GetExternalReference(0).path, "library/shared");
    EXPECT_EQ(file.GetExternalReference(0).type, 3);
    // The guid is held as 32-bit words, each taken from eight hex digits in the order they are
    // written. Digits 9 to 16 of the text are 04050607, which makes the second word 0x04050607.
    EXPECT_EQ(file.GetExternalReference(0).guid[1], 0x04050607u);
}

// The searches show that the dump is readable: values by field name, and the external file by its
// path rather than by its number. The rebuild shows that it is complete, since any lost field,
// order or padding would change the bytes.
TEST_F(ContentBuilderTest, DumpShowsFieldsAndBuildsBackToTheSameBytes)
{
    std::vector<UInt8> bytes = BuildOrFail(kThingDescription);
    EngineString text;
    std::vector<EngineString> errors;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text, &errors));
    EXPECT_NE(text.find("\"version\": 9"), EngineString::npos) << text;
    EXPECT_NE(text.find("\"m_Name\": \"hello\""), EngineString::npos) << text;
    EXPECT_NE(text.find("\"m_Float\": 0.25"), EngineString::npos) << text;
    EXPECT_NE(text.find("\"file\": \"other.assets\""), EngineString::npos) << text;
    EXPECT_NE(text.find("\"layout\""), EngineString::npos) << text;

    std::vector<UInt8> rebuilt = BuildOrFail(text);
    EXPECT_EQ(rebuilt, bytes);
}

// Zero-byte objects: one that writes back to nothing is shown by its (empty)
// fields, one that would write back to more stays empty data.
TEST_F(ContentBuilderTest, DumpOfEmptyObjectsBuildsBack)
{
    // Object 1 gives neither fields nor data and still builds to zero bytes. Object 2 is forced to
    // be empty through "data"; dumped as {} it would be rebuilt with its default fields and grow.
    // Object 3 has real content, so the file is not empty as a whole.
    std::vector<UInt8> bytes = BuildOrFail(R"({"objects": [
        {"class": "DelayedCallManager", "id": 1},
        {"class": "ContentTestThing", "id": 2, "data": ""},
        {"class": "ContentTestThing", "id": 3, "fields": {"m_Int": 7}}]})");
    EngineString text;
    std::vector<EngineString> errors;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text, &errors));
    EXPECT_TRUE(errors.empty());
    // The dump is parsed rather than searched, because a text search could not tell which object a
    // "fields" or "data" entry belongs to.
    rapidjson::Document dump;
    dump.Parse(text.c_str());
    ASSERT_FALSE(dump.HasParseError()) << text;
    const rapidjson::Value& objects = dump["objects"];
    ASSERT_EQ(objects.Size(), 3u) << text;
    for (const rapidjson::Value& object : objects.GetArray())
    {
        // Objects are recognised by identifier, so the check does not rely on the order of the
        // dump.
        const int id = object["id"].GetInt();
        if (id == 3)
            continue;
        EXPECT_EQ(object["layout"]["size"].GetUint(), 0u) << text;
        if (id == 1)
        {
            ASSERT_TRUE(object.HasMember("fields")) << text;
            EXPECT_TRUE(object["fields"].IsObject() && object["fields"].ObjectEmpty()) << text;
        }
        else
        {
            ASSERT_TRUE(object.HasMember("data")) << text;
            EXPECT_STREQ(object["data"].GetString(), "") << text;
        }
    }
    EXPECT_EQ(BuildOrFail(text), bytes);
}

// Class 1012 has no fields the dump could name, so its two bytes appear as hex. The second half
// covers input that cannot be read at all.
TEST_F(ContentBuilderTest, DumpOfAFileOnDiskAndOfBadBytes)
{
    const EngineString folder = MakeTempFolder();
    const EngineString path = AppendPathName(folder, "dump.assets");
    ASSERT_TRUE(BuildSerializedFile(R"({"objects": [{"class": 1012, "id": 1, "data": "0001"}]})", path));
    EngineString text;
    ASSERT_TRUE(DumpSerializedFile(path, text));
    EXPECT_NE(text.find("\"data\": \"0001\""), EngineString::npos) << text;

    LogCapture log;
    std::vector<EngineString> errors;
    // One byte short of the 20-byte header, so the dump has to refuse it by size before it reads
    // any header field.
    std::vector<UInt8> junk(19, 0);
    EXPECT_FALSE(DumpSerializedFileBytes(junk.data(), junk.size(), text, &errors));
    EXPECT_FALSE(DumpSerializedFile(AppendPathName(folder, "missing.assets"), text, &errors));
    // The same vector goes to both failing calls and is not cleared in between, so each call has
    // to append exactly one message.
    EXPECT_EQ(errors.size(), 2u);
    DeletePathRecursive(folder);
}

// Hex input may contain spaces between the bytes, while the dump writes it without them: "00 11 22
// ff 7e" comes back as "001122ff7e". The owner is given as a bare 2 and dumped in the object form,
// and both spellings have to build to the same bytes.
TEST_F(ContentBuilderTest, BlobsAndNamedReferencesRoundTrip)
{
    std::vector<UInt8> bytes = BuildOrFail(R"({"objects": [
        {"class": "ContentTestBlob", "id": 1, "fields": {"m_Blob": "00 11 22 ff 7e", "m_Owner": 2}},
        {"class": "ContentTestBlob", "id": 2}]})");
    EngineString text;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text));
    EXPECT_NE(text.find("\"m_Blob\": \"001122ff7e\""), EngineString::npos) << text;
    EXPECT_NE(text.find("\"m_Owner\": {"), EngineString::npos) << text;
    EXPECT_EQ(BuildOrFail(text), bytes);
}

// The values are chosen to break careless printing: 0.1 has no exact float, 1e300 fits a double
// but not a float, -0.0 must keep its sign, and the last is the largest finite float. A numeric
// comparison would miss the sign, as -0.0 equals 0.0, so the bytes are compared.
TEST_F(ContentBuilderTest, FloatsKeepTheirValueThroughDump)
{
    std::vector<UInt8> bytes = BuildOrFail(R"({"objects": [{"class": "ContentTestThing", "id": 1,
        "fields": {"m_Float": 0.1, "m_Double": 1e300, "m_Point": {"x": -0.0, "y": 3.4028234663852886e38}}}]})");
    EngineString text;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text));
    // The comma belongs to the search text: it rules out a longer number such as 0.10000000149,
    // which is the stored float printed with the digits of a double.
    EXPECT_NE(text.find("\"m_Float\": 0.1,"), EngineString::npos) << text;
    EXPECT_EQ(BuildOrFail(text), bytes);
}

// Without the script's class loaded a script component is its head alone;
// bytes beyond what the head's type tree reads are dumped as data.
TEST_F(ContentBuilderTest, ScriptComponentWithoutItsClassIsItsHeadAndDumpsBack)
{
    // The two objects that both builds below have in common, written without the surrounding array
    // so that a different object 2 can be added after them.
    const char* objects = R"({"class": "MonoScript", "id": 1, "fields": {"m_ClassName": "Gone", "m_AssemblyName": "Gone.dll"}},
        {"class": "GameObject", "id": 3, "fields": {"m_Component": [[114, 2]]}})";
    std::vector<UInt8> bytes = BuildOrFail(EngineString(R"({"objects": [)") + objects +
                                           R"(, {"class": "MonoBehaviour", "id": 2, "fields": {"m_GameObject": 3, "m_Script": 1, "m_Name": "abc"}}]})");
    EngineString text;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text));
    EXPECT_NE(text.find(R"("m_Script": {)"), EngineString::npos) << text;
    EXPECT_NE(text.find(R"("m_Enabled": 1)"), EngineString::npos) << text; // the behaviour's default
    EXPECT_EQ(BuildOrFail(text), bytes);

    // The same head followed by four bytes no field list accounts for.
    rapidjson::Document dump;
    dump.Parse(text.c_str());
    EngineString head;
    for (const rapidjson::Value& object : dump["objects"].GetArray())
        if (object["id"].GetInt() == 2)
        {
            // The layout's offset counts from the start of the file, so it indexes bytes directly.
            // Together with the size it cuts out exactly what the builder wrote for object 2.
            const rapidjson::Value& layout = object["layout"];
            for (UInt32 i = 0; i < layout["size"].GetUint(); ++i)
                head += HexByte(bytes[layout["offset"].GetUint() + i]);
        }
    // An empty head would mean that object 2 was not found in the dump, and the second build would
    // then test the four extra bytes alone.
    ASSERT_FALSE(head.empty());
    // The head is placed inside a JSON string: the literal before it opens the quote and the one
    // after it adds 01020304 and closes the quote.
    std::vector<UInt8> longer = BuildOrFail(EngineString(R"({"objects": [)") + objects +
                                            R"(, {"class": "MonoBehaviour", "id": 2, "data": ")" + head + R"(01020304"}]})");
    ASSERT_TRUE(DumpSerializedFileBytes(longer.data(), longer.size(), text));
    // The closing quote in the search shows that the extra bytes end a hex string, so they were
    // neither dropped nor taken for a field.
    EXPECT_NE(text.find("01020304\""), EngineString::npos) << text;
    EXPECT_EQ(BuildOrFail(text), longer);
}

// One faulty description and a piece of the message it must cause. The name becomes part of the
// gtest name, so it has to be unique in the table and made of letters, digits and underscores.
struct DescriptionErrorCase
{
    const char* name;
    const char* description;
    const char* expected; // part of the message
};

// Takes WithParamInterface instead of TestWithParam because ContentBuilderTest already derives
// from testing::Test. The engine start is inherited that way too.
class ContentDescriptionErrorTest : public ContentBuilderTest, public testing::WithParamInterface<DescriptionErrorCase>
{
};

TEST_P(ContentDescriptionErrorTest, IsReportedAndNothingIsWritten)
{
    LogCapture log;
    // Starts with four bytes on purpose: a failed build has to clear the output, and an empty
    // vector could not show that.
    std::vector<UInt8> bytes(4, 1);
    std::vector<EngineString> errors;
    EXPECT_FALSE(BuildSerializedFileInMemory(GetParam().description, bytes, &errors));
    EXPECT_TRUE(bytes.empty());
    // Asserted, because the failure text below reads errors[0].
    ASSERT_FALSE(errors.empty());
    // One description may cause several messages, so the expected text may be in any of them.
    bool found = false;
    for (const EngineString& e : errors)
        found = found || e.find(GetParam().expected) != EngineString::npos;
    EXPECT_TRUE(found) << errors[0];
    // The message has to reach the log as well as the error list, so that callers who pass no list
    // still see it.
    EXPECT_TRUE(log.Contains(GetParam().expected)) << log.Console();
}

// Several rows sit right at a limit. m_Byte gets 256, one more than fits; file ID 2 is used with
// one external, so 1 would be the highest valid number; "abc" has an odd number of hex digits. In
// ReferenceToAnotherClass the same object 1 is accepted for m_GameObject but refused for m_Father,
// so the check goes by the type each field expects. Nested faults have to give the full path, such
// as m_Component[0].second.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentDescriptionErrorTest,
    testing::Values(
        DescriptionErrorCase{"UnknownClass", R"({"objects": [{"class": "NoSuchClass", "id": 1}]})",
                             "object 1 (NoSuchClass): unknown class \"NoSuchClass\""},
        DescriptionErrorCase{"UnknownClassID", R"({"objects": [{"class": 225, "id": 1}]})", "unknown class 225"},
        DescriptionErrorCase{"UnknownField",
                             R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {"m_Nope": 1}}]})",
                             "object 1 (ContentTestThing): unknown field \"m_Nope\""},
        DescriptionErrorCase{"UnknownNestedField",
                             R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {"m_Points": [{"z": 1}]}}]})",
                             "unknown field \"z\" in m_Points[0]"},
        DescriptionErrorCase{"DuplicateIdentifier",
                             R"({"objects": [{"class": "ContentTestThing", "id": 4}, {"class": "ContentTestThing", "id": 4}]})",
                             "duplicate identifier 4"},
        DescriptionErrorCase{"ReferenceToMissingObject",
                             R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {"m_Target": 7}}]})",
                             "field m_Target: bad reference: no object 7 in this file"},
        DescriptionErrorCase{"ReferenceToUnlistedFile",
                             R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {"m_Target": {"file": "x", "id": 1}}}]})",
                             "file \"x\" is not listed in \"externals\""},
        DescriptionErrorCase{"ReferenceFileIDOutOfRange",
                             R"({"externals": ["a"], "objects": [{"class": "ContentTestThing", "id": 1, "fields": {"m_Targets": [{"file": 2, "id": 1}]}}]})",
                             "field m_Targets[0]: bad reference: file ID 2"},
        DescriptionErrorCase{"ReferenceToAnotherClass",
                             R"({"objects": [{"class": "GameObject", "id": 1}, {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1, "m_Father": 1}}]})",
                             "object 2 (Transform): field m_Father: bad reference: object 1 is a GameObject, not a Transform"},
        DescriptionErrorCase{"ComponentOfAnotherClass",
                             R"({"objects": [{"class": "GameObject", "id": 1, "fields": {"m_Component": [[4, 1]]}}]})",
                             "field m_Component[0].second: bad reference: object 1 is a GameObject, not a Component"},
        DescriptionErrorCase{"ScriptNamingAGameObject",
                             R"({"objects": [{"class": "GameObject", "id": 1}, {"class": "MonoBehaviour", "id": 2, "fields": {"m_GameObject": 1, "m_Script": 1}}]})",
                             "object 2 (MonoBehaviour): field m_Script: bad reference: object 1 is a GameObject, not a MonoScript"},
        DescriptionErrorCase{"DuplicateField",
                             R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {"m_Name": "a", "m_Name": "b"}}]})",
                             "object 1 (ContentTestThing): duplicate field \"m_Name\""},
        DescriptionErrorCase{"DuplicateNestedField",
                             R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {"m_Point": {"x": 1, "x": 2}}}]})",
                             "duplicate field \"x\" in m_Point"},
        DescriptionErrorCase{"DuplicateScriptComponentField",
                             R"({"objects": [{"class": "MonoBehaviour", "id": 2, "fields": {"m_Name": "a", "m_Name": "b"}}]})",
                             "object 2 (MonoBehaviour): duplicate field \"m_Name\""},
        DescriptionErrorCase{"DuplicateReferenceKey",
                             R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {"m_Target": {"id": 1, "id": 1}}}]})",
                             "field m_Target: bad reference: duplicate key \"id\""},
        DescriptionErrorCase{"WrongType",
                             R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {"m_Name": 5}}]})",
                             "field m_Name: expected a string"},
        DescriptionErrorCase{"OutOfRange",
                             R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {"m_Byte": 256}}]})",
                             "field m_Byte: expected an integer from 0 to 255"},
        DescriptionErrorCase{"ScriptClassNotLoaded",
                             R"({"objects": [{"class": "MonoScript", "id": 1, "fields": {"m_ClassName": "Gone", "m_Namespace": "Old", "m_AssemblyName": "Gone.dll"}},
                                {"class": "MonoBehaviour", "id": 2, "fields": {"m_Script": 1, "speed": 3}}]})",
                             "object 2 (MonoBehaviour): script class \"Old.Gone\" of \"Gone.dll\" is not loaded"},
        DescriptionErrorCase{"ScriptComponentFieldUnknown",
                             R"({"objects": [{"class": "MonoBehaviour", "id": 2, "fields": {"speed": 3}}]})",
                             "object 2 (MonoBehaviour): unknown field \"speed\""},
        DescriptionErrorCase{"ScriptComponentWrongType",
                             R"({"objects": [{"class": "MonoBehaviour", "id": 2, "fields": {"m_Name": 5}}]})",
                             "object 2 (MonoBehaviour): field m_Name: expected a string"},
        DescriptionErrorCase{"BadJson", "{\"objects\": [", "JSON error at line 1"},
        DescriptionErrorCase{"MissingIdentifier", R"({"objects": [{"class": "ContentTestThing"}]})", "missing \"id\""},
        DescriptionErrorCase{"DuplicateExternal", R"({"externals": ["a", "a"], "objects": []})", "Duplicate external \"a\""},
        DescriptionErrorCase{"BadHex", R"({"objects": [{"class": 1, "id": 1, "data": "abc"}]})", "\"data\" must be hex bytes"}),
    [](const testing::TestParamInfo<DescriptionErrorCase>& info) { return std::string(info.param.name); });

TEST_F(ContentBuilderTest, SeedsAreValidSerializedFiles)
{
    const EngineString folder = MakeTempFolder();
    // The returned count is compared with the folder's contents, so it must not include a file
    // that was not written, and the names have to differ from each other.
    int count = WriteSerializedFileSeeds(folder);
    EXPECT_GE(count, 2);
    std::set<EngineString> files;
    ASSERT_TRUE(GetFolderContentsAtPath(folder, files));
    EXPECT_EQ(files.size(), static_cast<size_t>(count));
    for (const EngineString& path : files)
    {
        // A new reader for each file, destroyed at the end of the pass, so none is left when the
        // folder is deleted.
        SerializedAssetFile file;
        EXPECT_TRUE(file.OpenFile(path, ResourceImageGroup(), 7168, 2, 0, 0)) << path;
    }
    DeletePathRecursive(folder);
}

namespace
{
// One bundle of a level file and an asset file. Unlike the table above, errors holds complete
// messages in the order they are logged, and an empty list means that the bundle must build.
struct LevelReferenceCase
{
    const char* name;
    const char* level;  // Data/mainData's description
    const char* assets; // Data/things.assets'
    std::vector<std::string> errors; // none: the bundle builds
};

class BundleLevelReferenceTest : public ContentBuilderTest, public testing::WithParamInterface<LevelReferenceCase>
{
};

// The asset file for rows in which the level is at issue. Its object 1 is the target of the
// references that those levels make into things.assets.
constexpr const char* kPlainThings = R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {}}]})";
} // namespace

// A level file's objects load as copies of their own: the bundle refuses, with
// every such reference named and nothing built, a reference into a level file
// from another file or from the level's own resource manager; asset files
// shared by the level and its resources build.
TEST_P(BundleLevelReferenceTest, ReferencesIntoALevelFileAreRefused)
{
    const LevelReferenceCase& row = GetParam();
    const EngineString folder = MakeTempFolder();
    // An ASSERT in a lambda leaves the lambda and not the test, so a failed write is reported
    // while the test goes on. The length comes from strlen, so the terminating zero is not written
    // to the file.
    const auto write = [&](const char* name, const char* text) {
        ASSERT_TRUE(WriteBytesToFile(text, static_cast<SInt32>(std::strlen(text)), AppendPathName(folder, name)));
    };
    // The bundle description is the same for all rows and maps each description, found next to it,
    // to an output path. The rows differ in the contents of level.json and things.json.
    write("bundle.json", R"({"files": [{"output": "Data/mainData", "description": "level.json"},
                                       {"output": "Data/things.assets", "description": "things.json"}]})");
    write("level.json", row.level);
    write("things.json", row.assets);
    // Nothing here creates this folder or its Data subfolder, so a bundle that builds has to make
    // both.
    const EngineString out = AppendPathName(folder, "out");

    LogCapture log;
    const bool built = BuildBundle(AppendPathName(folder, "bundle.json"), out);
    std::vector<std::string> errors;
    // Other kinds of log entry are left out, so a build may report progress without upsetting the
    // comparison with the row.
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == kLogTypeError)
            errors.push_back(entry.message);
    if (row.errors.empty())
    {
        EXPECT_TRUE(built);
        // gtest evaluates the streamed part only when the check fails, and then there is at least
        // one error, so errors[0] exists.
        EXPECT_TRUE(errors.empty()) << errors[0];
        EXPECT_TRUE(IsFileCreated(AppendPathName(out, "Data/mainData")));
    }
    else
    {
        EXPECT_FALSE(built);
        // Compares the number, order and full text of the messages: every offending reference has
        // to be named, not just the first.
        EXPECT_EQ(errors, row.errors);
        // Checked even when the fault is in things.json: one bad description has to stop the whole
        // bundle, including the level file that had no fault.
        EXPECT_FALSE(IsFileCreated(AppendPathName(out, "Data/mainData")));
    }
    DeletePathRecursive(folder);
}

// In ResourceOfTheLevelFile object 2 also refers to object 3, yet only object 1, the resource
// manager, is reported: ordinary references inside a level are allowed. DependencyOfTheLevelFile
// uses {"file": 0, "id": 2}, where 0 means the file itself. In AssetNamingALevelByFileID, file 2
// is the second external, "Level12"; the bundle does not contain it, so it has to be recognised as
// a level by its name, while file 1, other.assets, passes.
INSTANTIATE_TEST_SUITE_P(
    Bundles, BundleLevelReferenceTest,
    testing::Values(
        LevelReferenceCase{"SharedAssetFile", R"({"externals": ["things.assets"], "objects": [
            {"class": "ResourceManager", "id": 1, "fields": {"m_Container": [["thing", {"file": 1, "id": 1}]],
              "m_DependentAssets": [{"m_Object": {"file": 1, "id": 1}, "m_Dependencies": [{"file": 1, "id": 1}]}]}},
            {"class": "ContentTestThing", "id": 2, "fields": {"m_Target": {"file": 1, "id": 1}}}]})",
                           kPlainThings, {}},
        LevelReferenceCase{"ResourceOfTheLevelFile", R"({"objects": [
            {"class": "ResourceManager", "id": 1, "fields": {"m_Container": [["thing", 2], ["other", {"id": 3}]]}},
            {"class": "ContentTestThing", "id": 2, "fields": {"m_Target": 3}},
            {"class": "ContentTestThing", "id": 3, "fields": {}}]})",
                           kPlainThings,
                           {"velmo-content bundle: level.json: object 1 refers to object 2 of the level file \"mainData\"; "
                            "a level's objects load as copies of their own, so keep it in an asset file",
                            "velmo-content bundle: level.json: object 1 refers to object 3 of the level file \"mainData\"; "
                            "a level's objects load as copies of their own, so keep it in an asset file"}},
        LevelReferenceCase{"DependencyOfTheLevelFile", R"({"externals": ["things.assets"], "objects": [
            {"class": 147, "id": 1, "fields": {"m_Container": [["thing", {"file": 1, "id": 1}]],
              "m_DependentAssets": [{"m_Object": {"file": 1, "id": 1}, "m_Dependencies": [{"file": 0, "id": 2}]}]}},
            {"class": "ContentTestThing", "id": 2, "fields": {}}]})",
                           kPlainThings,
                           {"velmo-content bundle: level.json: object 1 refers to object 2 of the level file \"mainData\"; "
                            "a level's objects load as copies of their own, so keep it in an asset file"}},
        LevelReferenceCase{"AssetNamingTheLevelByPath", R"({"objects": [{"class": "ContentTestThing", "id": 2, "fields": {}}]})",
                           R"({"externals": ["mainData"], "objects": [
            {"class": "ContentTestThing", "id": 1, "fields": {"m_Targets": [{"file": "mainData", "id": 2}]}}]})",
                           {"velmo-content bundle: things.json: object 1 refers to object 2 of the level file \"mainData\"; "
                            "a level's objects load as copies of their own, so keep it in an asset file"}},
        LevelReferenceCase{"AssetNamingALevelByFileID", R"({"objects": [{"class": "ContentTestThing", "id": 2, "fields": {}}]})",
                           R"({"externals": ["other.assets", "Level12"], "objects": [
            {"class": "ContentTestThing", "id": 1, "fields": {"m_Target": {"file": 2, "id": 5},
              "m_Targets": [{"file": 1, "id": 5}]}}]})",
                           {"velmo-content bundle: things.json: object 1 refers to object 5 of the level file \"Level12\"; "
                            "a level's objects load as copies of their own, so keep it in an asset file"}}),
    [](const testing::TestParamInfo<LevelReferenceCase>& info) { return std::string(info.param.name); });
