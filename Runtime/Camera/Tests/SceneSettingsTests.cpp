/*
 * Checks how scene settings store, load and give up their occlusion data. A blob passes through
 * SetOcclusionBlob, which accepts it or leaves the settings with no data, and BuildOcclusionData
 * then makes the scene work on the accepted data. Because the scene refers to data held by the
 * settings, replacing the blob or destroying the settings must first detach the scene. The other
 * tests fix the serialized layout, byte for byte and by field name.
 */
#include <cstring>
#include <string>
#include <vector>
#include "Platform/Occlusion/Occlusion.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/Tests/SceneTestSupport.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

namespace
{
class SceneSettingsTest : public scenetestsupport::SceneTest
{
protected:
    SceneSettings& MakeSettings()
    {
        SceneSettings* settings = CreateObjectFromCode<SceneSettings>();
        Track(*settings);
        return *settings;
    }
    // Objects get user IDs from 0 and unit boxes in a row along x; gate IDs carry on after the
    // objects. Blob(2, 1) thus holds objects 0 and 1, the second box running from x = 1 to 2, and
    // gate 2.
    static std::vector<uint8_t> Blob(int objects, int gates)
    {
        std::vector<occlusion::ObjectRecord> records;
        for (int i = 0; i < objects; ++i)
            records.push_back({i, {{float(i), 0, 0}, {float(i) + 1, 1, 1}}});
        std::vector<int32_t> gateIds;
        for (int i = 0; i < gates; ++i)
            gateIds.push_back(objects + i);
        return occlusion::WriteData(records.data(), objects, gateIds.data(), gates);
    }
    // Copied into std::vector so that two results can be compared with == and printed when they
    // differ.
    static std::vector<UInt8> Vec(const dynamic_array<UInt8>& bytes) { return std::vector<UInt8>(bytes.begin(), bytes.end()); }
};

TEST_F(SceneSettingsTest, TheOcclusionBlobAndReferencesRoundTripByteExact)
{
    MeshRenderer& a = MakeRenderer();
    MeshRenderer& b = MakeRenderer();
    SceneSettings& source = MakeSettings();
    const std::vector<uint8_t> blob = Blob(2, 1);
    ASSERT_TRUE(source.SetOcclusionBlob(blob.data(), blob.size()));
    source.m_PVSObjectsArray.push_back(PPtr<Renderer>(&a));
    source.m_PVSObjectsArray.push_back(PPtr<Renderer>(&b));
    // A null portal reference still counts as an element, which is enough to check that the
    // array's length survives.
    source.m_PVSPortalsArray.push_back(SceneSettings::PortalReference(0));
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(source);
    // m_PVSData: its count, the blob, padding to 4; then the two arrays.
    UInt32 count = 0;
    // Copied with memcpy because the byte buffer can't simply be read through a UInt32 pointer.
    std::memcpy(&count, bytes.data(), 4);
    ASSERT_EQ(count, blob.size());
    EXPECT_EQ(std::memcmp(bytes.data() + 4, blob.data(), blob.size()), 0);

    SceneSettings& copy = MakeSettings();
    ReadObjectFromBytes(copy, bytes);
    // Reading has to install the blob as usable data, not just keep its bytes, so the object count
    // is asked from the occlusion library itself.
    ASSERT_NE(copy.GetOcclusionData().data, nullptr);
    EXPECT_EQ(copy.GetOcclusionData().reserved, nullptr);
    EXPECT_EQ(occlusion::DataObjectCount(copy.GetOcclusionData().data), 2);
    ASSERT_EQ(copy.m_PVSObjectsArray.size(), 2u);
    EXPECT_EQ(copy.m_PVSObjectsArray[1].GetInstanceID(), b.GetInstanceID());
    EXPECT_EQ(copy.m_PVSPortalsArray.size(), 1u);
    // Writing the copy again covers the parts not checked one by one, such as padding and the
    // portal reference.
    EXPECT_EQ(Vec(WriteObjectToBytes(copy)), Vec(bytes));
}

// The order of the names is part of what is tested, since the fields are written one after another
// in that order.
TEST_F(SceneSettingsTest, TypeTreeNamesTheThreeFieldsInFileOrder)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    MakeSettings().TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Type, "SceneSettings");
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_PVSData:vector", "m_PVSObjectsArray:vector",
                                                "m_PVSPortalsArray:vector"}));
    const TypeTree* data = TypeTree::FindByPath(tree, "m_PVSData");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->m_Children.size(), 1u);
    EXPECT_EQ(data->m_Children.front().m_Name, "Array");
    // A vector holds one child, Array, whose last child describes the element. The checks below go
    // down the same two levels to reach the element type.
    EXPECT_EQ(data->m_Children.front().m_Children.back().m_Name, "data");
    EXPECT_EQ(data->m_Children.front().m_Children.back().m_Type, "UInt8");
    const TypeTree* portals = TypeTree::FindByPath(tree, "m_PVSPortalsArray");
    ASSERT_NE(portals, nullptr);
    EXPECT_EQ(portals->m_Children.front().m_Children.back().m_Type, "PPtr<OcclusionPortal>");
    const TypeTree* objects = TypeTree::FindByPath(tree, "m_PVSObjectsArray");
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->m_Children.front().m_Children.back().m_Type, "PPtr<Renderer>");
}

TEST_F(SceneSettingsTest, BadAndOutdatedBlobsLeaveNoData)
{
    std::vector<uint8_t> outdated = Blob(1, 0);
    outdated[4] = 2; // version
    std::vector<uint8_t> badMagic = Blob(1, 0);
    badMagic[0] = 'X';
    std::vector<uint8_t> truncated = Blob(2, 0);
    // Three bytes are enough to make the content shorter than its header promises, while the magic
    // and version stay valid.
    truncated.resize(truncated.size() - 3);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message; // null: nothing logged
        LogType type;
    };
    // An empty blob is a normal state and is refused silently; an old version gets a warning, and
    // damage an error. The type given for the empty case is not compared.
    const Case cases[] = {
        {"empty", {}, nullptr, kLogTypeLog},
        {"outdated", outdated,
         "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.",
         kLogTypeWarning},
        {"bad magic", badMagic,
         "Occlusion culling data is damaged and was not loaded. Please rebake the occlusion culling data.",
         kLogTypeError},
        {"truncated", truncated,
         "Occlusion culling data is damaged and was not loaded. Please rebake the occlusion culling data.",
         kLogTypeError},
    };
    for (const Case& c : cases)
    {
        SceneSettings& settings = MakeSettings();
        const std::vector<uint8_t> good = Blob(1, 0);
        // Good data goes in first, so the checks below show that a refused blob also clears what
        // was loaded before.
        ASSERT_TRUE(settings.SetOcclusionBlob(good.data(), good.size()));
        Log().Clear();
        EXPECT_FALSE(settings.SetOcclusionBlob(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_TRUE(settings.GetOcclusionData().IsNull()) << c.what;
        const std::vector<LogCapture::Entry> entries = Log().Entries();
        if (c.message == nullptr)
            EXPECT_TRUE(entries.empty()) << c.what;
        else
        {
            ASSERT_EQ(entries.size(), 1u) << c.what;
            EXPECT_EQ(entries[0].message, c.message) << c.what;
            EXPECT_EQ(entries[0].type, c.type) << c.what;
        }
        // The written form holds an empty blob.
        const dynamic_array<UInt8> bytes = WriteObjectToBytes(settings);
        // Starts at 1, so the zero expected below has to come from the written bytes.
        UInt32 count = 1;
        std::memcpy(&count, bytes.data(), 4);
        EXPECT_EQ(count, 0u) << c.what;
    }
}

TEST_F(SceneSettingsTest, SettingsInUseGoingAwayLeaveTheSceneWithoutTheirData)
{
    MakeRenderer();
    SceneSettings& settings = MakeSettings();
    const std::vector<uint8_t> blob = Blob(3, 0);
    ASSERT_TRUE(settings.SetOcclusionBlob(blob.data(), blob.size()));
    // The objects array is empty, so user IDs 0 to 2 find no renderer and become placeholders. The
    // real renderer follows in slot 3.
    Scene().BuildOcclusionData(&settings);
    ASSERT_EQ(Scene().GetOcclusionData(), settings.GetOcclusionData());
    EXPECT_EQ(Scene().GetNodeCount(), 4) << "three placeholders before the renderer";

    // Another blob loaded into the same object (a read transfer) first drops the scene's use.
    const std::vector<uint8_t> other = Blob(1, 0);
    ASSERT_TRUE(settings.SetOcclusionBlob(other.data(), other.size()));
    EXPECT_TRUE(Scene().GetOcclusionData().IsNull());
    EXPECT_EQ(Scene().GetOcclusionQuery(), nullptr);
    EXPECT_TRUE(Scene().IsOcclusionRebuildRequested());
    // With the occlusion data go the three placeholders, and the renderer is the one node left.
    EXPECT_EQ(Scene().GetNodeCount(), 1);

    Scene().BuildOcclusionData(&settings);
    // Here the settings go away while in use, with one placeholder and the renderer in the scene.
    // The scene must let go of the data without any call from the test.
    Destroy(settings);
    EXPECT_TRUE(Scene().GetOcclusionData().IsNull());
    EXPECT_EQ(Scene().GetNodeCount(), 1);
}

TEST_F(SceneSettingsTest, LoadingRequestsARebuildAndGatesGetStatesOnlyWithPortals)
{
    SceneSettings& settings = MakeSettings();
    // One object and two gates, so the gate count can't be mistaken for the object count or for
    // the single portal added later.
    const std::vector<uint8_t> blob = Blob(1, 2);
    ASSERT_TRUE(settings.SetOcclusionBlob(blob.data(), blob.size()));
    settings.PostLoad(0);
    EXPECT_TRUE(Scene().IsOcclusionRebuildRequested());
    Scene().BuildOcclusionData(&settings);
    EXPECT_EQ(Scene().GetGateState(), nullptr) << "no portals";
    settings.m_PVSPortalsArray.push_back(SceneSettings::PortalReference(0));
    // Adding a portal does not change a scene that is already built; the gate states appear with
    // the next build.
    Scene().BuildOcclusionData(&settings);
    ASSERT_NE(Scene().GetGateState(), nullptr);
    // The number of states follows the two gates in the blob, not the one portal in the array.
    EXPECT_EQ(Scene().GetGateCount(), 2);
    EXPECT_EQ(Scene().GetGateState()[0], 0u) << "every gate closed";
}
} // namespace
