// The global managers of the modules and the idle master-server client, read
// from files the content builder writes: defaults, stream layout and the
// type-tree names of references to classes not built yet.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Player/MasterServerInterface.h"
#include "Runtime/Player/Tests/SettingsTestSupport.h"
#include "Runtime/Shaders/ScriptMapper.h"

using settingstest::Int32At;
using settingstest::SettingsTest;
using settingstest::StreamBytes;

namespace
{
// Checks settings managers from three sides: the fields in memory, the bytes they stream and the
// type tree that describes those bytes. An object comes either from a generated file, where fields
// left out of the JSON keep their defaults, or from code with defaults only. Load and MakeFromCode
// note its instance ID in m_Loaded, from which the base fixture destroys it after the test.
// TypeTreeOf runs the object's own transfer against a builder, so names, types and flags are those
// the class declares.
TypeTree TypeTreeOf(Object& object)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    object.TransferTypeTree(builder);
    return tree;
}

class SettingsManagersTest : public SettingsTest
{
};

TEST_F(SettingsManagersTest, ManagersWithoutFieldsOfTheirOwnStreamNothing)
{
    // The empty string makes an empty "fields" object, so the managers are read with nothing set.
    MasterServerInterface* master = Load<MasterServerInterface>("");
    HaloManager* halos = Load<HaloManager>("");
    ASSERT_NE(master, nullptr);
    ASSERT_NE(halos, nullptr);
    EXPECT_TRUE(StreamBytes(*master).empty());
    EXPECT_TRUE(StreamBytes(*halos).empty());
    // Idle: the per-frame update and the shutdown do nothing, and say nothing.
    LogCapture log;
    master->NetworkFrameHook();
    master->NetworkQuitHook();
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(SettingsManagersTest, GraphicsSettingsListsShaderReferences)
{
    GraphicsSettings* made = MakeFromCode<GraphicsSettings>();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->m_AlwaysIncludedShaders.empty());
    const TypeTree tree = TypeTreeOf(*made);
    // The list is empty here, yet the tree still describes its element, so the type of the
    // reference can be checked without any shader.
    const TypeTree* element = TypeTree::FindByPath(tree, "m_AlwaysIncludedShaders.Array.data");
    ASSERT_NE(element, nullptr) << tree.DebugString();
    EXPECT_EQ(element->m_Type, "PPtr<Shader>");

    GraphicsSettings* loaded = Load<GraphicsSettings>(R"("m_AlwaysIncludedShaders": [null, null])");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_AlwaysIncludedShaders.size(), 2u);
    // A 4-byte count and two references of 8 bytes, 20 in all. Null references are kept and take
    // their full space.
    EXPECT_EQ(StreamBytes(*loaded).size(), 4u + 2 * 8);
}

TEST_F(SettingsManagersTest, AudioManagerDefaultsAndTheReducedTargets)
{
    AudioManager* audio = Load<AudioManager>(R"("m_DSPBufferSize": 512)");
    ASSERT_NE(audio, nullptr);
    EXPECT_FLOAT_EQ(audio->m_Volume, 1.0f);
    EXPECT_FLOAT_EQ(audio->m_RolloffScale, 1.0f);
    EXPECT_FLOAT_EQ(audio->m_SpeedOfSound, 347.0f);
    EXPECT_FLOAT_EQ(audio->m_DopplerFactor, 1.0f);
    EXPECT_EQ(audio->m_DefaultSpeakerMode, 2);
    EXPECT_EQ(audio->m_DSPBufferSize, 512);
    EXPECT_FALSE(audio->m_DisableAudio);
    // Offset 20 leaves room for five 4-byte values ahead of the buffer size: the four floats and
    // the speaker mode checked above.
    EXPECT_EQ(Int32At(StreamBytes(*audio), 20), 512);
    // Targets 18 and 20 stream 16 bytes fewer than the others, while 19 between them has the full
    // size, so the reduction goes by single targets and not by a range. The first entry spells out
    // std::pair because the element type is deduced from it; the braced entries then convert to
    // it.
    for (auto [target, size] : {std::pair{-2, 28u}, {9, 28u}, {18, 12u}, {20, 12u}, {19, 28u}})
        EXPECT_EQ(StreamBytes(*audio, target).size(), size) << target;
    const TypeTree tree = TypeTreeOf(*audio);
    ASSERT_NE(TypeTree::FindByPath(tree, "m_Volume"), nullptr);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Volume")->m_MetaFlag & 2048u, 2048u);
    // The tree names this field with spaces and not after its member, m_DefaultSpeakerMode.
    EXPECT_NE(TypeTree::FindByPath(tree, "Default Speaker Mode"), nullptr);
}

TEST_F(SettingsManagersTest, ScriptMapperKeepsTheFirstNameOfAReferenceAndIndexesNames)
{
    // Script assets of the same file stand in for the shaders.
    const std::string objects = R"({"objects": [
      {"class": "ScriptMapper", "id": 1, "fields": {"m_Shaders": {"m_ObjectToName": [
        [{"id": 3}, "Diffuse"], [{"id": 2}, "Specular"], [{"id": 3}, "Other"], [{"id": 4}, "Diffuse"]]}}},
      {"class": "TextAsset", "id": 2}, {"class": "TextAsset", "id": 3}, {"class": "TextAsset", "id": 4}]})";
    WriteDataFile("mapper", objects);
    PersistentManager& manager = GetPersistentManager();
    auto id = [&](SInt32 local) { return manager.GetInstanceIDFromPathAndFileID("mapper", local); };
    // Read by hand because Load writes files with a single object, and the references here need
    // three more beside the mapper.
    auto* mapper = dynamic_cast<ScriptMapper*>(manager.ReadObject(id(1)));
    ASSERT_NE(mapper, nullptr);
    // Load would have done this; without it the mapper would not be destroyed by TearDown.
    m_Loaded.push_back(mapper->GetInstanceID());

    const NameToObjectMap::ObjectToName& objectToName = mapper->m_Shaders.GetObjectToName();
    // Four pairs become three entries: object 3 comes twice, and its later name "Other" is dropped
    // in favour of "Diffuse".
    ASSERT_EQ(objectToName.size(), 3u);
    EXPECT_EQ(objectToName.at(ShaderReference(id(3))), "Diffuse");
    EXPECT_EQ(objectToName.at(ShaderReference(id(2))), "Specular");
    // Equal names in increasing instance-ID order.
    auto [first, last] = mapper->m_Shaders.GetNameIndex().equal_range("Diffuse");
    std::vector<SInt32> diffuse;
    for (auto it = first; it != last; ++it)
        diffuse.push_back(it->second.GetInstanceID());
    // Sorted here because the test does not assume that instance IDs rise with the local ids.
    std::vector<SInt32> expected{id(3), id(4)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(diffuse, expected);
    // The name index is made from the entries that were kept, so a dropped name cannot be looked
    // up.
    EXPECT_EQ(mapper->m_Shaders.GetNameIndex().count("Other"), 0u);

    const TypeTree tree = TypeTreeOf(*mapper);
    const TypeTree* map = TypeTree::FindByPath(tree, "m_Shaders.m_ObjectToName");
    ASSERT_NE(map, nullptr) << tree.DebugString();
    EXPECT_EQ(map->m_Type, "map");
    const TypeTree* key = TypeTree::FindByPath(tree, "m_Shaders.m_ObjectToName.Array.data.first");
    ASSERT_NE(key, nullptr) << tree.DebugString();
    // The type name comes from the declared key, not from what it points to: the objects here are
    // text assets.
    EXPECT_EQ(key->m_Type, "PPtr<Shader>");
}

TEST_F(SettingsManagersTest, NavMeshLayersDefaultsNamesAndCosts)
{
    // User fields start after the three built-in areas: "User Layer 0" is area 3 and "User Layer
    // 28" is area 31, the last one.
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
    // Covers the built-in areas, a user area set by the file, an untouched one (area 4: no name,
    // cost 1) and the last index.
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
    EXPECT_EQ(layers->m_Layers[3].name, "Water");
    // The cost does go back to its default, from 3 to 1 here and from 5 to 1 for area 31, though
    // the names stay.
    EXPECT_FLOAT_EQ(layers->GetLayerCost(3), 1.0f);
    EXPECT_FLOAT_EQ(layers->GetLayerCost(31), 1.0f);

    LogCapture log;
    // The first index past the end and the first below zero. Both give cost 0, which differs from
    // the default of 1, and an error; clearing the log ties the message to the area being tried.
    for (int area : {32, -1})
    {
        log.Clear();
        EXPECT_EQ(layers->GetLayerCost(area), 0.0f);
        EXPECT_TRUE(log.Contains("Index out of bounds")) << area;
    }

    // The type tree marks what may not be edited.
    const TypeTree tree = TypeTreeOf(*layers);
    struct Flags
    {
        const char* path;
        UInt32 notEditable;
    };
    // Follows the edit types above: area 0 (2) locks the name but not the cost, area 1 (0) locks
    // the cost, and a user area (3) leaves its name open while the edit type itself stays locked.
    for (const Flags& f : {Flags{"Built-in Layer 0.name", 0x10}, Flags{"Built-in Layer 0.cost", 0},
                           Flags{"Built-in Layer 1.cost", 0x10}, Flags{"User Layer 0.name", 0},
                           Flags{"User Layer 0.editType", 0x10}})
    {
        const TypeTree* node = TypeTree::FindByPath(tree, f.path);
        ASSERT_NE(node, nullptr) << f.path;
        EXPECT_EQ(node->m_MetaFlag & 0x10u, f.notEditable) << f.path;
    }
}

TEST_F(SettingsManagersTest, Physics2DSettingsDefaultsAndLayout)
{
    Physics2DSettings* settings = Load<Physics2DSettings>(R"("m_VelocityIterations": 12,
        "m_LayerCollisionMatrix": [1, 2])");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->m_VelocityIterations, 12);
    // The list in the file replaces the 32 default entries; it is not padded back to that length.
    EXPECT_EQ(settings->m_LayerCollisionMatrix.size(), 2u);
    const std::vector<UInt8> bytes = StreamBytes(*settings);
    // 68 bytes of fixed fields, a 4-byte count and two 4-byte entries make 80. The count therefore
    // sits at offset 68, where it is read below.
    ASSERT_EQ(bytes.size(), 68u + 4 + 2 * 4);
    EXPECT_EQ(Int32At(bytes, 16), 12);
    // Gravity and the material reference take 16 bytes, the two iteration counts 8 and the ten
    // floats 40, which puts this flag at 64. With the second flag and padding the fixed part ends
    // at 68.
    EXPECT_EQ(bytes[64], 1); // m_RaycastsHitTriggers
    EXPECT_EQ(Int32At(bytes, 68), 2);

    // Made from code, so that none of the values below can come from a file.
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
    ASSERT_EQ(made->m_LayerCollisionMatrix.size(), 32u);
    for (unsigned int entry : made->m_LayerCollisionMatrix)
        EXPECT_EQ(entry, 0xFFFFFFFFu);
    // The same fixed part with the default matrix: 68 + 4 + 128 = 200 bytes.
    EXPECT_EQ(StreamBytes(*made).size(), 68u + 4 + 32 * 4);
    const TypeTree tree = TypeTreeOf(*made);
    ASSERT_NE(TypeTree::FindByPath(tree, "m_DefaultMaterial"), nullptr);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_DefaultMaterial")->m_Type, "PPtr<PhysicsMaterial2D>");
}
} // namespace
