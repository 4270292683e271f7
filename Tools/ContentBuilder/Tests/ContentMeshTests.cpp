// Meshes in descriptions: what the engine reads back from the file, dump and
// build agreeing byte for byte, and the refused descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include "Runtime/Core/Files/File.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshCompression.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

// A namespace of its own: the tests build as one unity source.
namespace ContentMeshTests
{
// A failed read is only a non-fatal failure here. The test then stops at the fatal check on its
// build.
EngineString Fixture()
{
    EngineString text;
    EXPECT_TRUE(ReadStringFromFile(&text, EngineString(VELMO_TEST_FIXTURES) + "/mesh-quad.json"));
    return text;
}

// Makes one pointer per started 102400 bytes: 102401 bytes give two blocks, the second with a
// single byte, and an empty vector gives none. The pointers lead into the caller's vector, which
// must stay alive and unchanged while they are in use.
std::vector<void*> BlocksOf(std::vector<UInt8>& bytes)
{
    std::vector<void*> blocks;
    for (size_t at = 0; at < bytes.size(); at += 102400)
        blocks.push_back(bytes.data() + at);
    return blocks;
}

// Each test gets its own manager. Tests that only compare bytes or messages call the builder
// directly and leave the manager unused.
class ContentMeshTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { StartContentTestEngine(); }
    void SetUp() override { m_Manager = std::make_unique<PathNamePersistentManager>(2); }
    void TearDown() override
    {
        // The objects go before the manager that read them.
        for (Object* object : m_Loaded)
            DeleteObject(object);
        // Reset here because m_Bytes and m_Blocks are declared after the manager and would
        // otherwise be destroyed before it.
        m_Manager.reset();
    }

    // Reports every builder message as a failure, then opens the result from memory. The opened
    // file is backed by m_Bytes, so a test must not build into it again while it still reads from
    // that file.
    bool BuildAndOpen(const EngineString& description, const EngineString& path)
    {
        std::vector<EngineString> errors;
        const bool built = BuildSerializedFileInMemory(description, m_Bytes, &errors);
        for (const EngineString& e : errors)
            ADD_FAILURE() << e;
        if (!built)
            return false;
        m_Blocks = BlocksOf(m_Bytes);
        return m_Manager->OpenFileFromMemory(path, m_Blocks.data(), 0, UInt32(m_Bytes.size()));
    }
    // Gives null both for an object that could not be read and for one that is not a Mesh.
    Mesh* Load(const EngineString& path, SInt32 localIdentifier)
    {
        Object* object = m_Manager->ReadObject(m_Manager->GetInstanceIDFromPathAndFileID(path, localIdentifier));
        // Recorded once, however often it is loaded, so that TearDown does not delete it twice.
        if (object != nullptr && std::find(m_Loaded.begin(), m_Loaded.end(), object) == m_Loaded.end())
            m_Loaded.push_back(object);
        return dynamic_cast<Mesh*>(object);
    }

    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<Object*> m_Loaded;
    std::vector<UInt8> m_Bytes;
    std::vector<void*> m_Blocks;
};

TEST_F(ContentMeshTest, MeshesAreBuiltThroughTheSetters)
{
    ASSERT_TRUE(BuildAndOpen(Fixture(), "meshes.assets"));
    Mesh* mesh = Load("meshes.assets", 1);
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ("quad", mesh->GetName());
    EXPECT_EQ(4, mesh->GetVertexCount());
    EXPECT_EQ(UInt32(kMeshChannelMaskAll), mesh->GetChannelMask());
    ASSERT_EQ(2u, mesh->GetSubMeshCount());
    EXPECT_EQ((std::vector<UInt32>{1, 3}), mesh->GetIndices(1));
    EXPECT_EQ(kMeshTopologyLines, mesh->GetTopology(1));
    // The setters computed the ranges and bounds.
    EXPECT_EQ(1u, mesh->GetSubMesh(1).firstVertex);
    // The range runs from the lowest to the highest index used. Indices 1 and 3 give 3 - 1 + 1 = 3
    // vertices, counting vertex 2, which no line touches.
    EXPECT_EQ(3u, mesh->GetSubMesh(1).vertexCount);
    EXPECT_FLOAT_EQ(0.25f, mesh->GetBounds().m_Center.z);
    ASSERT_EQ(4u, mesh->GetBoneWeights().size());
    // The last influence of the last vertex, so a shift anywhere earlier in the weights would most
    // likely show here.
    EXPECT_EQ(1, mesh->GetBoneWeights()[3].boneIndex[3]);
    EXPECT_EQ(2, mesh->GetBindposeCount());
    // The matrix is stored by columns: column 3, row 1 is at 3 * 4 + 1 = 13.
    EXPECT_EQ(-1.0f, mesh->GetBindposes()[1].m_Data[13]); // row 1, column 3
    EXPECT_EQ((std::vector<UInt32>{101, 202}), mesh->GetBoneNameHashes());
    ASSERT_EQ(1, mesh->GetBlendShapeChannelCount());
    EXPECT_EQ("Lift", mesh->GetBlendShapeData().channels[0].name);
    // Skin and blend shapes put the mesh in two streams.
    EXPECT_NE(0u, mesh->GetVertexData().GetStream(1).channelMask);
    EXPECT_EQ(2, mesh->GetMeshUsageFlags());

    Mesh* compressed = Load("meshes.assets", 2);
    ASSERT_NE(compressed, nullptr);
    EXPECT_EQ(kMeshCompressionHigh, compressed->GetMeshCompression());
    ASSERT_EQ(4, compressed->GetVertexCount());
    const std::vector<Vector3f> positions = compressed->GetVertices();
    // Compressed positions come back only approximately, so they get a tolerance of 2/1023, about
    // 0.002. The indices below must come back exactly.
    EXPECT_NEAR(0.5f, positions[3].z, 2.0f / 1023.0f);
    EXPECT_NEAR(1.0f, positions[2].x, 2.0f / 1023.0f);
    EXPECT_EQ((std::vector<UInt32>{0, 1, 2, 0, 2, 3}), compressed->GetIndices(0));
}

TEST_F(ContentMeshTest, DumpBuildsBackTheSameBytes)
{
    std::vector<UInt8> first;
    ASSERT_TRUE(BuildSerializedFileInMemory(Fixture(), first));
    EngineString dump;
    std::vector<EngineString> errors;
    ASSERT_TRUE(DumpSerializedFileBytes(first.data(), first.size(), dump, &errors));
    // The uncompressed mesh dumps as its channels.
    EXPECT_NE(EngineString::npos, dump.find("\"boneWeights\""));
    EXPECT_NE(EngineString::npos, dump.find("\"subMeshes\""));
    std::vector<UInt8> second;
    ASSERT_TRUE(BuildSerializedFileInMemory(dump, second, &errors)) << (errors.empty() ? "" : errors[0]);
    // The fixture also holds the compressed mesh, so the equality covers both ways of storing a
    // mesh.
    EXPECT_EQ(first, second);
}

// Filters and renderers keep their game object, mesh and materials through build, dump and build again.
TEST_F(ContentMeshTest, FiltersAndRenderersKeepTheirReferences)
{
    // File 1 is the first entry of "externals". The objects 10 and 12 are only referred to, so the
    // build has to work without opening the library. The null leaves an empty material slot.
    const EngineString description = R"({"externals": ["library"], "objects": [
      {"class": "GameObject", "id": 1, "fields": {"m_Name": "Quad", "m_IsActive": true,
        "m_Component": [[4, 2], [33, 3], [23, 4]]}},
      {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1}},
      {"class": "MeshFilter", "id": 3, "fields": {"m_GameObject": 1, "m_Mesh": {"file": 1, "id": 10}}},
      {"class": "MeshRenderer", "id": 4, "fields": {"m_GameObject": 1, "m_Enabled": false,
        "m_Materials": [{"file": 1, "id": 12}, null]}}]})";
    std::vector<UInt8> first;
    std::vector<EngineString> errors;
    ASSERT_TRUE(BuildSerializedFileInMemory(description, first, &errors)) << (errors.empty() ? "" : errors[0]);
    EngineString dump;
    ASSERT_TRUE(DumpSerializedFileBytes(first.data(), first.size(), dump, &errors));
    std::string text(dump.c_str());
    // Removes spaces and line breaks so that the searches below do not depend on how the dump is
    // indented. The expected texts are written without spaces for the same reason.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }), text.end());
    // The bare 1 of the description comes back as {"id":1}, and the file number 1 as the name
    // "library". Searching for both fields in one piece also pins their order.
    EXPECT_NE(std::string::npos, text.find(R"("m_GameObject":{"id":1},"m_Mesh":{"file":"library","id":10})")) << text;
    // The null must stay in the list, as dropping it would change the number of material slots.
    EXPECT_NE(std::string::npos,
              text.find(R"("m_GameObject":{"id":1},"m_Enabled":false,"m_Materials":[{"file":"library","id":12},null])"))
        << text;
    std::vector<UInt8> second;
    ASSERT_TRUE(BuildSerializedFileInMemory(dump, second, &errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(first, second);
}

TEST_F(ContentMeshTest, RefusedDescriptions)
{
    // The fields are spliced into a Mesh object as raw JSON. The message needs to be only a part
    // of the first error.
    struct Case
    {
        const char* fields;
        const char* message;
    };
    // Most cases sit just past a limit: index 2 with two vertices (0 and 1 are valid), compression
    // 4 where 3 is the highest. The last one has a key that a mesh does not know, and the error
    // must name it.
    const Case cases[] = {
        {R"("vertices": [{"x": 0}, {"x": 1}], "normals": [{"z": 1}])", "\"normals\" holds 1 entries, \"vertices\" 2"},
        {R"("vertices": [{"x": 0}, {"x": 1}], "subMeshes": [{"indices": [0, 1, 2]}])", "index 2 is past the 2 vertices"},
        {R"("vertices": [{"x": 0}], "subMeshes": [{"topology": 9, "indices": [0]}])", "topology 9 is not 0 to 5"},
        {R"("vertices": [{"x": 0}, {"x": 1}], "boneWeights": [{"weight0": 1}])", "\"boneWeights\" holds 1 entries"},
        {R"("vertices": [{"x": 0}], "m_MeshCompression": 4)", "\"m_MeshCompression\" must be 0 (off) to 3 (high)"},
        {R"("vertices": [{"x": 0}], "blendShapes": {"vertices": [{"index": 3}], "shapes": [{"vertexCount": 1}],
            "fullWeights": [100]})",
         "\"blendShapes\": vertex 3 is past the vertices"},
        {R"("verts": [])", "verts"},
    };
    for (const Case& c : cases)
    {
        const EngineString description =
            EngineString(R"({"objects": [{"class": "Mesh", "id": 4, "fields": {)") + c.fields + "}}]}";
        std::vector<UInt8> bytes;
        std::vector<EngineString> errors;
        EXPECT_FALSE(BuildSerializedFileInMemory(description, bytes, &errors)) << c.fields;
        // Fatal, because the checks below read errors[0]. It ends the whole test, so the cases
        // after it do not run.
        ASSERT_FALSE(errors.empty()) << c.fields;
        EXPECT_NE(EngineString::npos, errors[0].find(c.message)) << errors[0];
        // The error has to name the object by the identifier and class used in the description
        // above.
        EXPECT_NE(EngineString::npos, errors[0].find("object 4 (Mesh)")) << errors[0];
        // A refused description must leave no partly written file in the output.
        EXPECT_TRUE(bytes.empty());
    }
}
} // namespace ContentMeshTests
