// The global managers of the modules read from files the builder writes:
// defaults, stream layout and the type-tree names of references to classes
// not built yet.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

namespace
{
// The builder fills the tree through a reference, so the returned tree holds whatever the object's
// TransferTypeTree declared, including fields whose arrays are empty at the moment.
TypeTree TypeTreeOf(Object& object)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    object.TransferTypeTree(builder);
    return tree;
}

// Copies with memcpy because the offset need not suit an SInt32's alignment. Nothing is range
// checked: at + 4 must not pass the end, so callers assert on the size or pick an offset known to
// exist.
SInt32 Int32At(const dynamic_array<UInt8>& bytes, size_t at)
{
    SInt32 value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

// The object's bytes as a build for that target writes them.
dynamic_array<UInt8> BytesForTarget(Object& object, SInt32 targetPlatform)
{
    // The bytes are gathered through the sink, and Finish comes before the return so that the
    // writer is done with them when the caller looks at size or content.
    dynamic_array<UInt8> bytes;
    MemoryCacheWriter sink(bytes);
    BinaryStreamWriter writer(0, sink, targetPlatform);
    object.TransferWrite(writer);
    writer.Finish();
    return bytes;
}

// Each test gets a fresh manager, and every object made through LoadFile or MakeFromCode is
// recorded in m_Objects for deletion at the end. Tests therefore must not delete what these
// helpers return. The engine itself is started once for the whole suite.
class ModuleManagerContentTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { StartContentTestEngine(); }
    void SetUp() override { m_Manager = std::make_unique<PathNamePersistentManager>(2); }
    void TearDown() override
    {
        // Objects go before the manager that read them, and the manager goes while m_Files still
        // holds the memory its files were opened from.
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Manager.reset();
    }

    // Builds the description into a memory file and reads its object 1.
    Object* LoadFile(const std::string& description)
    {
        // The count is taken before the new entry is added, so the first file is managers-0.assets
        // and the next managers-1.assets. IDOf looks objects up by this path.
        m_Path = "managers-" + std::to_string(m_Files.size()) + ".assets";
        std::vector<EngineString> errors;
        // Growing m_Files moves earlier entries, but a moved vector keeps its heap buffer, so
        // block pointers already handed to the manager stay valid. The reference to bytes is taken
        // only after this growth.
        m_Files.emplace_back();
        std::vector<UInt8>& bytes = m_Files.back().bytes;
        // A gtest ASSERT cannot be used in a function returning a value, so a failed build is only
        // recorded here; the check for empty bytes below is what ends the call.
        EXPECT_TRUE(BuildSerializedFileInMemory(EngineString(description.c_str()), bytes, &errors))
            << (errors.empty() ? "" : errors[0].c_str());
        // Splits the file into blocks of 102400 bytes without copying. For 250000 bytes the
        // pointers are at 0, 102400 and 204800; the last block is shorter, which the total size
        // passed to the open call accounts for.
        for (size_t at = 0; at < bytes.size(); at += 102400)
            m_Files.back().blocks.push_back(bytes.data() + at);
        if (bytes.empty() ||
            !m_Manager->OpenFileFromMemory(m_Path, m_Files.back().blocks.data(), 0, UInt32(bytes.size())))
            return nullptr;
        Object* object = m_Manager->ReadObject(IDOf(1));
        if (object != nullptr)
            m_Objects.push_back(object);
        return object;
    }
    // Object 1 of class T with these fields, read back and checked as after loading.
    template<class T> T* Load(const std::string& fields)
    {
        // The fields text is the inside of a JSON object without its braces, so an empty string
        // gives an object with no fields set. If the object read is of another class the cast
        // gives null, yet LoadFile has already recorded it for deletion.
        T* object = dynamic_cast<T*>(LoadFile(std::string(R"({"objects": [{"class": ")") +
                                              T::GetClassStringStatic() + R"(", "id": 1, "fields": {)" + fields +
                                              "}}]}"));
        if (object != nullptr)
            object->CheckConsistency();
        return object;
    }
    template<class T> T* MakeFromCode()
    {
        // The cast is unchecked and relies on T::kClassID naming the class that T really is.
        T* object = static_cast<T*>(CreateManagerFromCode(T::kClassID));
        if (object != nullptr)
            m_Objects.push_back(object);
        return object;
    }
    // The instance ID of an object of the last file.
    SInt32 IDOf(SInt32 localIdentifier)
    {
        // Uses the path of the latest LoadFile call, so identifiers of an earlier file have to be
        // fetched before another one is loaded.
        return m_Manager->GetInstanceIDFromPathAndFileID(EngineString(m_Path.c_str()), localIdentifier);
    }

    // The blocks point into bytes, so bytes must not be resized once they are filled, and a copy
    // of this struct would still point into the original.
    struct MemoryFile
    {
        std::vector<UInt8> bytes;
        std::vector<void*> blocks;
    };
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<MemoryFile> m_Files;
    std::string m_Path;
    std::vector<Object*> m_Objects;
};

TEST_F(ModuleManagerContentTest, HaloManagerStoresNothingOfItsOwn)
{
    HaloManager* halos = Load<HaloManager>("");
    ASSERT_NE(halos, nullptr);
    EXPECT_EQ(WriteObjectToBytes(*halos).size(), 0u);
}

TEST_F(ModuleManagerContentTest, GraphicsSettingsListsShaderReferences)
{
    GraphicsSettings* made = MakeFromCode<GraphicsSettings>();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->m_AlwaysIncludedShaders.empty());
    const TypeTree tree = TypeTreeOf(*made);
    // The array is empty here, yet its element node must exist: the tree describes the type and
    // not the current content.
    const TypeTree* element = TypeTree::FindByPath(tree, "m_AlwaysIncludedShaders.Array.data");
    ASSERT_NE(element, nullptr) << tree.DebugString();
    EXPECT_EQ(element->m_Type, "PPtr<Shader>");

    GraphicsSettings* loaded = Load<GraphicsSettings>(R"("m_AlwaysIncludedShaders": [null, null])");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_AlwaysIncludedShaders.size(), 2u);
    // A four-byte count and eight bytes for each reference give 20. Null references are kept as
    // entries and take full space.
    EXPECT_EQ(WriteObjectToBytes(*loaded).size(), 4u + 2 * 8);
}

TEST_F(ModuleManagerContentTest, AudioManagerDefaultsAndTheReducedTargets)
{
    // Only the buffer size is given, so the other values checked below show that fields absent
    // from the description keep their defaults.
    AudioManager* audio = Load<AudioManager>(R"("m_DSPBufferSize": 512)");
    ASSERT_NE(audio, nullptr);
    EXPECT_FLOAT_EQ(audio->m_Volume, 1.0f);
    EXPECT_FLOAT_EQ(audio->m_RolloffScale, 1.0f);
    EXPECT_FLOAT_EQ(audio->m_SpeedOfSound, 347.0f);
    EXPECT_FLOAT_EQ(audio->m_DopplerFactor, 1.0f);
    EXPECT_EQ(audio->m_DefaultSpeakerMode, 2);
    EXPECT_EQ(audio->m_DSPBufferSize, 512);
    EXPECT_FALSE(audio->m_DisableAudio);
    // The buffer size sits after 20 bytes, the room of five four-byte values. With 28 bytes in
    // all, four remain after it.
    EXPECT_EQ(Int32At(WriteObjectToBytes(*audio), 20), 512);
    // Targets 18 and 20 write 16 bytes less than the others. Target 19 lies between them and gets
    // the full layout, so the choice cannot be a plain range test.
    for (auto [target, size] : {std::pair{-2, 28u}, {9, 28u}, {18, 12u}, {20, 12u}, {19, 28u}})
        EXPECT_EQ(BytesForTarget(*audio, target).size(), size) << target;
    const TypeTree tree = TypeTreeOf(*audio);
    ASSERT_NE(TypeTree::FindByPath(tree, "m_Volume"), nullptr);
    // The mask compares a single bit, so other flags on the node may change without failing this.
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Volume")->m_MetaFlag & 2048u, 2048u);
    EXPECT_NE(TypeTree::FindByPath(tree, "Default Speaker Mode"), nullptr);
}

TEST_F(ModuleManagerContentTest, ScriptMapperKeepsTheFirstNameOfAReferenceAndIndexesNames)
{
    // Shaders (48) by class ID: their class is not built yet.
    const std::string objects = R"({"objects": [
      {"class": "ScriptMapper", "id": 1, "fields": {"m_Shaders": {"m_ObjectToName": [
        [{"id": 3}, "Diffuse"], [{"id": 2}, "Specular"], [{"id": 3}, "Other"], [{"id": 4}, "Diffuse"]]}}},
      {"class": 48, "id": 2, "data": ""}, {"class": 48, "id": 3, "data": ""}, {"class": 48, "id": 4, "data": ""}]})";
    // Calls LoadFile directly because Load can describe only one object. The mapper has to be
    // object 1, the one LoadFile reads.
    auto* mapper = dynamic_cast<ScriptMapper*>(LoadFile(objects));
    ASSERT_NE(mapper, nullptr);
    auto id = [&](SInt32 local) { return IDOf(local); };

    const NameToObjectMap::ObjectToName& objectToName = mapper->m_Shaders.GetObjectToName();
    // Four pairs come in and three stay: the second pair for object 3, "Other", is dropped in
    // favour of "Diffuse".
    ASSERT_EQ(objectToName.size(), 3u);
    EXPECT_EQ(objectToName.at(ShaderReference(id(3))), "Diffuse");
    EXPECT_EQ(objectToName.at(ShaderReference(id(2))), "Specular");
    // Equal names in increasing instance-ID order.
    auto [first, last] = mapper->m_Shaders.GetNameIndex().equal_range("Diffuse");
    std::vector<SInt32> diffuse;
    for (auto it = first; it != last; ++it)
        diffuse.push_back(it->second.GetInstanceID());
    // Sorted because the instance IDs are not assumed to rise with the file's local identifiers.
    std::vector<SInt32> expected{id(3), id(4)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(diffuse, expected);
    // A dropped name must not linger in the index, or a lookup by it would find a shader listed
    // under another name.
    EXPECT_EQ(mapper->m_Shaders.GetNameIndex().count("Other"), 0u);

    const TypeTree tree = TypeTreeOf(*mapper);
    const TypeTree* map = TypeTree::FindByPath(tree, "m_Shaders.m_ObjectToName");
    ASSERT_NE(map, nullptr) << tree.DebugString();
    EXPECT_EQ(map->m_Type, "map");
    const TypeTree* key = TypeTree::FindByPath(tree, "m_Shaders.m_ObjectToName.Array.data.first");
    ASSERT_NE(key, nullptr) << tree.DebugString();
    EXPECT_EQ(key->m_Type, "PPtr<Shader>");
}

TEST_F(ModuleManagerContentTest, NavMeshLayersDefaultsNamesAndCosts)
{
    // The user areas follow three built-in ones, so User Layer 0 is area 3 and User Layer 28 is
    // area 31 (3 + 28).
    NavMeshLayers* layers = Load<NavMeshLayers>(R"("User Layer 0": {"name": "Water", "cost": 3},
        "User Layer 28": {"name": "Last", "cost": 5})");
    ASSERT_NE(layers, nullptr);
    struct Row
    {
        int area;
        const char* name;
        float cost;
        int editType;
    };
    // Area 4 is not in the description and shows an untouched user area: empty name, cost 1. The
    // edit types agree with the flags checked at the end: area 0 has 2, with its name locked and
    // cost open; area 1 has 0, with its cost locked; area 3 has 3, with its name open.
    for (const Row& row : {Row{0, "Default", 1, 2}, Row{1, "Not Walkable", 1, 0}, Row{2, "Jump", 2, 2},
                           Row{3, "Water", 3, 3}, Row{4, "", 1, 3}, Row{31, "Last", 5, 3}})
    {
        EXPECT_EQ(layers->m_Layers[row.area].name, row.name) << row.area;
        EXPECT_FLOAT_EQ(layers->GetLayerCost(row.area), row.cost) << row.area;
        EXPECT_EQ(layers->m_Layers[row.area].editType, row.editType) << row.area;
    }
    EXPECT_STREQ(NavMeshLayers::GetLayerFieldName(2), "Built-in Layer 2");
    EXPECT_STREQ(NavMeshLayers::GetLayerFieldName(31), "User Layer 28");

    // Reset keeps the user areas' names.
    layers->Reset();
    // The costs loaded as 3 and 5 return to 1, so the checks of loaded values have to run before
    // the reset.
    EXPECT_EQ(layers->m_Layers[3].name, "Water");
    EXPECT_FLOAT_EQ(layers->GetLayerCost(3), 1.0f);
    EXPECT_FLOAT_EQ(layers->GetLayerCost(31), 1.0f);

    LogCapture log;
    for (int area : {32, -1})
    {
        // Without clearing, the message logged for 32 would also satisfy the check for -1.
        log.Clear();
        EXPECT_EQ(layers->GetLayerCost(area), 0.0f);
        EXPECT_TRUE(log.Contains("Index out of bounds")) << area;
    }

    // The type tree marks what may not be edited.
    const TypeTree tree = TypeTreeOf(*layers);
    // The second member holds the expected masked bit itself, 0x10 or 0, so it can be compared
    // directly with the node's flag.
    struct Flags
    {
        const char* path;
        UInt32 notEditable;
    };
    for (const Flags& f : {Flags{"Built-in Layer 0.name", 0x10}, Flags{"Built-in Layer 0.cost", 0},
                           Flags{"Built-in Layer 1.cost", 0x10}, Flags{"User Layer 0.name", 0},
                           Flags{"User Layer 0.editType", 0x10}})
    {
        const TypeTree* node = TypeTree::FindByPath(tree, f.path);
        ASSERT_NE(node, nullptr) << f.path;
        EXPECT_EQ(node->m_MetaFlag & 0x10u, f.notEditable) << f.path;
    }
}

TEST_F(ModuleManagerContentTest, Physics2DSettingsDefaultsAndLayout)
{
    Physics2DSettings* settings = Load<Physics2DSettings>(R"("m_VelocityIterations": 12,
        "m_LayerCollisionMatrix": [1, 2])");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->m_VelocityIterations, 12);
    // The loaded matrix replaces the 32 default entries and is not padded back to that length by
    // the consistency check.
    EXPECT_EQ(settings->m_LayerCollisionMatrix.size(), 2u);
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(*settings);
    // 68 bytes of fixed fields, a four-byte count and two entries of four bytes make 80.
    ASSERT_EQ(bytes.size(), 68u + 4 + 2 * 4);
    // Gravity's two floats and an eight-byte material reference fill the first 16 bytes. Two
    // iteration counts and ten floats then take 48 more, which puts the first bool at 64; the two
    // bools are padded up to 68, where the matrix count begins.
    EXPECT_EQ(Int32At(bytes, 16), 12);
    EXPECT_EQ(bytes[64], 1); // m_RaycastsHitTriggers
    EXPECT_EQ(Int32At(bytes, 68), 2);

    // A second object made from code is needed because the loaded one has its iterations and
    // matrix overridden.
    Physics2DSettings* made = MakeFromCode<Physics2DSettings>();
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->m_Gravity.x, 0.0f);
    EXPECT_FLOAT_EQ(made->m_Gravity.y, -9.81f);
    EXPECT_EQ(made->m_VelocityIterations, 8);
    EXPECT_EQ(made->m_PositionIterations, 3);
    EXPECT_FLOAT_EQ(made->m_VelocityThreshold, 1.0f);
    EXPECT_FLOAT_EQ(made->m_MaxLinearCorrection, 0.2f);
    EXPECT_FLOAT_EQ(made->m_MaxAngularCorrection, 8.0f);
    EXPECT_FLOAT_EQ(made->m_MaxTranslationSpeed, 100.0f);
    EXPECT_FLOAT_EQ(made->m_MaxRotationSpeed, 360.0f);
    EXPECT_FLOAT_EQ(made->m_BaumgarteScale, 0.2f);
    EXPECT_FLOAT_EQ(made->m_BaumgarteTimeOfImpactScale, 0.75f);
    EXPECT_FLOAT_EQ(made->m_TimeToSleep, 0.5f);
    EXPECT_FLOAT_EQ(made->m_LinearSleepTolerance, 0.01f);
    EXPECT_FLOAT_EQ(made->m_AngularSleepTolerance, 2.0f);
    EXPECT_TRUE(made->m_RaycastsHitTriggers && made->m_DeleteStopsCallbacks);
    // One 32-bit mask for each of 32 layers, all bits set, so by default every pair of layers is
    // enabled. Written out this gives 68 + 4 + 128 = 200 bytes.
    ASSERT_EQ(made->m_LayerCollisionMatrix.size(), 32u);
    for (unsigned int entry : made->m_LayerCollisionMatrix)
        EXPECT_EQ(entry, 0xFFFFFFFFu);
    EXPECT_EQ(WriteObjectToBytes(*made).size(), 68u + 4 + 32 * 4);
    const TypeTree tree = TypeTreeOf(*made);
    ASSERT_NE(TypeTree::FindByPath(tree, "m_DefaultMaterial"), nullptr);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_DefaultMaterial")->m_Type, "PPtr<PhysicsMaterial2D>");
}
} // namespace
