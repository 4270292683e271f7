/*
 * Checks that a mesh written to bytes can be read back, and what happens when it cannot. Most
 * tests build a mesh, write it, sometimes alter the mesh or the bytes, read them into a second
 * mesh and compare the two. Where bytes are altered, the position is found by counting back from
 * the end, so it depends on the field order that the first test pins down. Copies of meshes whose
 * data was freed go through the cloning functions instead. The damaged-file tests load through a
 * real file and a persistent manager that lives for one test, and expect an error and an empty
 * mesh.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Mesh/MeshCompression.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Scene/CloneObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestSupport.h"

namespace
{
// Converts to a standard vector, which gtest can compare and print when two byte streams differ.
std::vector<UInt8> AsVector(const dynamic_array<UInt8>& bytes)
{
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// Five vertices with every channel, two sub-meshes, skin, bind poses, bone
// hashes and a blend shape.
void FillMesh(Mesh& mesh, bool skin)
{
    mesh.SetName("Everything");
    const Vector3f positions[5] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}, {1, 0, -0.25f}, {0.5f, 0.5f, 2}};
    mesh.SetVertices(positions, 5);
    const Vector3f normals[5] = {{0, 0, -1}, {0, 0.6f, 0.8f}, {1, 0, 0}, {0, -1, 0}, {0.6f, 0, -0.8f}};
    mesh.SetNormals(normals, 5);
    const Vector4f tangents[5] = {{1, 0, 0, 1}, {0, 1, 0, -1}, {0, 0, 1, 1}, {0.6f, 0.8f, 0, -1}, {0, 0.8f, -0.6f, 1}};
    mesh.SetTangents(tangents, 5);
    const Vector2f uv0[5] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.5f, 0.5f}};
    mesh.SetUv(0, uv0, 5);
    const Vector2f uv1[5] = {{0.25f, 0}, {0, 0.25f}, {2, 2}, {-1, 0}, {0.125f, 0.5f}};
    mesh.SetUv(1, uv1, 5);
    const ColorRGBA32 colors[5] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 128),
                                   ColorRGBA32(9, 10, 11, 12), ColorRGBA32(200, 100, 50, 25)};
    mesh.SetColors32(colors, 5);
    // The second sub-mesh must exist before its indices are set. Together the two hold 6 + 4 = 10
    // indices, a total the load tests rely on.
    mesh.SetSubMeshCount(2);
    const UInt32 triangles[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh.SetIndices(triangles, 6, 0, kMeshTopologyTriangles, 0));
    // A second topology shows that each sub-mesh keeps its own. These lines also use vertex 4,
    // which the triangles leave out.
    const UInt32 lines[4] = {3, 4, 4, 1};
    EXPECT_TRUE(mesh.SetIndices(lines, 4, 1, kMeshTopologyLines, 0));
    if (skin)
    {
        BoneInfluence influences[5] = {};
        for (int v = 0; v < 5; ++v)
        {
            // Each vertex weighs both bones, 0.75 + 0.25 = 1, and the main bone alternates: even
            // vertices lean on bone 0, odd ones on bone 1. A mix-up of vertices or slots therefore
            // changes the data.
            influences[v].weight[0] = 0.75f;
            influences[v].weight[1] = 0.25f;
            influences[v].boneIndex[0] = v % 2;
            influences[v].boneIndex[1] = 1 - v % 2;
        }
        EXPECT_TRUE(mesh.SetBoneWeights(influences, 5));
        Matrix4x4f poses[2];
        poses[1].m_Data[12] = 3.0f; // a translation, to see the element order
        // Element 1 lies off the diagonal and its mirror element stays 0, so a matrix that came
        // back transposed would be noticed.
        poses[1].m_Data[1] = 0.5f;
        mesh.SetBindposes(poses, 2);
        mesh.SetBoneNameHashes({0x1234u, 0xBEEFu});
        mesh.SetRootBoneNameHash(0xCAFEu);
        BlendShapeData& shapes = mesh.GetBlendShapeDataForWrite();
        BlendShapeVertex moved;
        moved.vertex = Vector3f(0, 0, 1);
        moved.normal = Vector3f(0, 0.5f, 0);
        // Index 4 is the last of the five vertices, the highest value a blend shape may name here.
        // The damaged case further down raises it to 5.
        moved.index = 4;
        shapes.vertices.push_back(moved);
        // The shape starts at entry 0 of the shared vertex list, takes one entry and has normals.
        // The channel below refers to shapes in the same way, by a first index and a count.
        shapes.shapes.push_back({0, 1, true, false});
        shapes.channels.push_back({"Smile", 0x5A5Au, 0, 1});
        shapes.fullWeights.push_back(100.0f);
    }
    mesh.SetMeshUsageFlags(6);
}

// True when layout and contents are both identical. Channel and stream records are compared as raw
// bytes, so even a different offset or stride counts as a difference.
bool SameVertexData(const VertexData& a, const VertexData& b)
{
    // Sizes come first: the byte comparison at the end reads the same length from both blocks and
    // is valid only once the sizes are known to match.
    if (a.GetDataSize() != b.GetDataSize() || a.GetChannelMask() != b.GetChannelMask() ||
        a.GetVertexCount() != b.GetVertexCount() || a.GetVertexSize() != b.GetVertexSize())
        return false;
    for (int c = 0; c < kMeshChannelCount; ++c)
        if (std::memcmp(&a.GetChannel(c), &b.GetChannel(c), sizeof(ChannelInfo)) != 0)
            return false;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (std::memcmp(&a.GetStream(s), &b.GetStream(s), sizeof(StreamInfo)) != 0)
            return false;
    // With no data there is nothing to compare, and the pointers are not handed to memcmp at all.
    return a.GetDataSize() == 0 || std::memcmp(a.GetDataPtr(), b.GetDataPtr(), a.GetDataSize()) == 0;
}

class MeshTransferTest : public meshtest::MeshTest
{
protected:
    // Reads into a newly made mesh, so nothing in the result can be left over from the source. The
    // flags must be those the bytes were written with, because they change what is stored.
    Mesh& ReadBack(const dynamic_array<UInt8>& bytes, UInt32 flags = kTransferSerializedFile)
    {
        Mesh& mesh = MakeMesh();
        ReadObjectFromBytes(mesh, bytes, flags);
        return mesh;
    }
};
} // namespace

TEST_F(MeshTransferTest, FieldsInFileOrder)
{
    Mesh& mesh = MakeMesh();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // Describes the fields without writing any values, so an empty mesh is enough.
    mesh.TransferTypeTree(builder);
    EXPECT_EQ("Mesh", tree.m_Type);
    EXPECT_EQ(8, tree.m_Version);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    // The order is part of the file format: a field moved or inserted shifts all that follow. The
    // last four names are also what the byte edits below count back over.
    const std::vector<std::string> expected = {
        "m_Name", "m_SubMeshes", "m_Shapes", "m_BindPose", "m_BoneNameHashes", "m_RootBoneNameHash",
        "m_MeshCompression", "m_StreamCompression", "m_IsReadable", "m_KeepVertices", "m_KeepIndices",
        "m_IndexBuffer", "m_Skin", "m_VertexData", "m_CompressedMesh", "m_LocalAABB", "m_MeshUsageFlags"};
    EXPECT_EQ(expected, names);
    const TypeTree* subMesh = TypeTree::FindByPath(tree, "m_SubMeshes.Array.data");
    ASSERT_NE(subMesh, nullptr);
    EXPECT_EQ("SubMesh", subMesh->m_Type);
    EXPECT_EQ(2, subMesh->m_Version);
    EXPECT_EQ(44, subMesh->m_ByteSize);
    const TypeTree* influence = TypeTree::FindByPath(tree, "m_Skin.Array.data");
    ASSERT_NE(influence, nullptr);
    // Four weights and four bone indices of 4 bytes each make 32.
    EXPECT_EQ(32, influence->m_ByteSize);
    ASSERT_EQ(8u, influence->m_Children.size());
    // The fixed arrays appear as separate children and not as an array node: children 0 to 3 are
    // the weights, so child 4 is the first bone index.
    EXPECT_EQ("boneIndex[0]", std::next(influence->m_Children.begin(), 4)->m_Name);
    EXPECT_EQ(40, TypeTree::FindByPath(tree, "m_Shapes.vertices.Array.data")->m_ByteSize);
    // A bind pose is 16 floats of 4 bytes.
    EXPECT_EQ(64, TypeTree::FindByPath(tree, "m_BindPose.Array.data")->m_ByteSize);
    const TypeTree* stream = TypeTree::FindByPath(tree, "m_VertexData.m_Streams.Array.data");
    ASSERT_NE(stream, nullptr);
    std::vector<std::string> streamFields;
    for (const TypeTree& child : stream->m_Children)
        streamFields.push_back(child.m_Name);
    EXPECT_EQ((std::vector<std::string>{"channelMask", "offset", "stride", "dividerOp", "frequency"}), streamFields);
    EXPECT_NE(TypeTree::FindByPath(tree, "m_VertexData.m_DataSize"), nullptr);
    const TypeTree* compressed = TypeTree::FindByPath(tree, "m_CompressedMesh");
    ASSERT_NE(compressed, nullptr);
    EXPECT_EQ(11u, compressed->m_Children.size());
    EXPECT_EQ("PackedBitVector", TypeTree::FindByPath(tree, "m_CompressedMesh.m_Triangles")->m_Type);
}

TEST_F(MeshTransferTest, UncompressedMeshesComeBackBitForBit)
{
    // Without skin the optional arrays are empty, with skin they are filled. Both forms must
    // survive the trip.
    for (bool skin : {false, true})
    {
        Mesh& source = MakeMesh();
        FillMesh(source, skin);
        const dynamic_array<UInt8> bytes = WriteObjectToBytes(source, kTransferSerializedFile);
        Mesh& read = ReadBack(bytes);
        EXPECT_TRUE(Errors().empty()) << (Errors().empty() ? "" : Errors()[0]);
        // Writing the read mesh again must give the same bytes. This covers each stored field,
        // also those the checks below do not look at one by one.
        EXPECT_EQ(AsVector(bytes), AsVector(WriteObjectToBytes(read, kTransferSerializedFile))) << "skin " << skin;
        EXPECT_TRUE(SameVertexData(source.GetVertexData(), read.GetVertexData())) << "skin " << skin;
        EXPECT_EQ(source.GetIndexBuffer(), read.GetIndexBuffer());
        ASSERT_EQ(2u, read.GetSubMeshCount());
        // Sub-mesh 1 is the one with lines and a start other than 0, so its record shows that
        // topology and position came back.
        EXPECT_EQ(0, std::memcmp(&source.GetSubMesh(1), &read.GetSubMesh(1), sizeof(SubMesh)));
        EXPECT_EQ(std::string("Everything"), read.GetName());
        EXPECT_EQ(6, read.GetMeshUsageFlags());
        if (skin)
        {
            ASSERT_EQ(5u, read.GetBoneWeights().size());
            EXPECT_EQ(0, std::memcmp(source.GetBoneWeights().data(), read.GetBoneWeights().data(), 5 * sizeof(BoneInfluence)));
            ASSERT_EQ(2, read.GetBindposeCount());
            EXPECT_EQ(3.0f, read.GetBindposes()[1].m_Data[12]);
            EXPECT_EQ(0.5f, read.GetBindposes()[1].m_Data[1]);
            EXPECT_EQ(0xCAFEu, read.GetRootBoneNameHash());
            ASSERT_EQ(1, read.GetBlendShapeChannelCount());
            EXPECT_EQ("Smile", read.GetBlendShapeData().channels[0].name);
            EXPECT_EQ(4u, read.GetBlendShapeData().vertices[0].index);
            EXPECT_TRUE(read.GetBlendShapeData().shapes[0].hasNormals);
            // Skinned meshes keep two streams.
            EXPECT_NE(0u, read.GetVertexData().GetStream(1).channelMask);
        }
    }
}

TEST_F(MeshTransferTest, BindPosesAreWrittenRowByRow)
{
    Mesh& mesh = MakeMesh();
    Matrix4x4f pose;
    pose.m_Data[12] = 7.0f; // row 0, column 3
    mesh.SetBindposes(&pose, 1);
    const dynamic_array<UInt8> withPose = WriteObjectToBytes(mesh, kTransferSerializedFile);
    const float rowZero[4] = {1.0f, 0.0f, 0.0f, 7.0f};
    bool found = false;
    // Searches for the four floats of row 0 side by side, in steps of 4 bytes, the size of a
    // float. Written column by column, the 7 would not follow 1, 0, 0 directly and nothing would
    // be found.
    for (size_t at = 0; at + sizeof(rowZero) <= withPose.size() && !found; at += 4)
        found = std::memcmp(&withPose[at], rowZero, sizeof(rowZero)) == 0;
    EXPECT_TRUE(found);
}

TEST_F(MeshTransferTest, ThreeStreamRecordsAreLaidOutFromTheCurrentChannels)
{
    // A quad with normals and one set of texture coordinates uses several channels, so there is a
    // real layout to rebuild. It is not compressed, which is why the compressed mesh in its bytes
    // is the empty one measured below.
    Mesh& source = MakeQuadMesh(true, true);
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(source, kTransferSerializedFile);
    // From the end: usage flags, bounds, the empty compressed mesh, the blob, then the stream records.
    CompressedMesh empty;
    // 4 bytes of usage flags, 24 of bounds (six floats) and the size of an empty compressed mesh,
    // which is measured and not assumed.
    const size_t tail = 4 + 24 + WriteToBytes(empty).size();
    // The blob is a 4-byte length followed by its data, padded to a multiple of 4. A size of 130,
    // for example, gives (130 + 3) & ~3 = 132.
    const size_t blob = 4 + ((source.GetVertexData().GetDataSize() + 3) & ~3u);
    // In front of the blob stand a 4-byte count and four records of 12 bytes, 52 bytes together.
    const size_t streamsAt = bytes.size() - tail - blob - (4 + 4 * 12);
    UInt32 count = 0;
    std::memcpy(&count, &bytes[streamsAt], 4);
    // Confirms that the position is right before anything is changed: the count there must be the
    // four streams. A change to the format's tail would stop the test here.
    ASSERT_EQ(4u, count);
    std::vector<UInt8> edited(bytes.begin(), bytes.begin() + streamsAt);
    const UInt32 three = 3;
    edited.insert(edited.end(), reinterpret_cast<const UInt8*>(&three), reinterpret_cast<const UInt8*>(&three) + 4);
    // The first three records, with nonsense masks that must not be used.
    for (int s = 0; s < 3; ++s)
    {
        UInt8 record[12] = {};
        // Claims channels in the mask while offset and stride stay 0. If the reader used these
        // records, the comparison with the source's layout would fail.
        record[0] = 0x3F;
        edited.insert(edited.end(), record, record + 12);
    }
    // Skips the old count and its four records (4 + 48 bytes) and keeps the blob and the rest of
    // the file as they were.
    edited.insert(edited.end(), bytes.begin() + streamsAt + 4 + 48, bytes.end());

    dynamic_array<UInt8> fileBytes;
    fileBytes.assign(edited.begin(), edited.end());
    Mesh& read = ReadBack(fileBytes);
    EXPECT_TRUE(Errors().empty()) << (Errors().empty() ? "" : Errors()[0]);
    // The layout is worked out again from the channels, and it must equal the source's down to
    // each stream record.
    EXPECT_TRUE(SameVertexData(source.GetVertexData(), read.GetVertexData()));
    EXPECT_TRUE(read.GetVertexData().FormatsMatch(GetChannelFormatTable(0)));
    EXPECT_EQ(source.GetVertices(), read.GetVertices());
}

TEST_F(MeshTransferTest, CopiesThroughMemoryCarryTheDataUncompressed)
{
    Mesh& source = MakeMesh();
    FillMesh(source, true);
    // High compression is set on purpose. It applies when a file is written, but a copy in memory
    // must not lose precision because of it.
    source.SetMeshCompression(kMeshCompressionHigh);
    const dynamic_array<UInt8> copied = WriteObjectToBytes(source, kTransferCloningOption);
    Mesh& copy = ReadBack(copied, kTransferCloningOption);
    EXPECT_TRUE(SameVertexData(source.GetVertexData(), copy.GetVertexData()));
    // The setting itself travels with the copy, so a file written from the copy later is
    // compressed like one from the source.
    EXPECT_EQ(kMeshCompressionHigh, copy.GetMeshCompression());

    source.SetMeshCompression(kMeshCompressionOff);
    dynamic_array<UInt8> plain = WriteObjectToBytes(source, kTransferCloningOption);
    // The loop below indexes both arrays by one length, so equal sizes are required before it
    // starts. They also show that the setting does not change the form of a copy.
    ASSERT_EQ(plain.size(), copied.size());
    size_t differing = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        differing += plain[i] != copied[i];
    EXPECT_EQ(1u, differing) << "only the compression byte";
}

TEST_F(MeshTransferTest, CopiesOfAMeshThatFreedItsDataAfterUploadAreRefusedAndEmpty)
{
    // The three rows cover each way of losing data. Keeping just one of the two blocks is not
    // enough for a copy, so all of them must be refused alike.
    const struct
    {
        const char* name;
        bool keepVertices, keepIndices;
    } freed[] = {{"vertices and indices freed", false, false},
                 {"vertices freed, indices kept", false, true},
                 {"indices freed, vertices kept", true, false}};
    // The two ways to get a copy name their result differently, by the suffix "(Clone)" or "
    // Instance". Only the second uses the owner.
    const struct
    {
        const char* name;
        const char* copyName;
        std::function<Mesh*(Mesh&, Object&)> copy;
    } paths[] = {{"object copy", "Everything(Clone)",
                  [](Mesh& source, Object&) { return dynamic_cast<Mesh*>(CloneObject(source)); }},
                 {"private copy", "Everything Instance",
                  [](Mesh& source, Object& owner) { return Mesh::InstanceForOwner(&source, owner); }}};
    for (const auto& f : freed)
        for (const auto& path : paths)
        {
            SCOPED_TRACE(std::string(f.name) + ", " + path.name);
            Mesh& source = MakeMesh();
            FillMesh(source, false);
            // The keep flags are set before the upload, because the upload is where the data is
            // released.
            source.SetKeepVertices(f.keepVertices);
            source.SetKeepIndices(f.keepIndices);
            source.UploadMeshData(true);
            // The source's state is recorded before the copy. The address is kept and not the
            // contents, as the vertex block may already be gone, while the indices are copied by
            // value.
            const UInt8* block = source.GetVertexData().GetDataPtr();
            const std::vector<UInt8> indices = source.GetIndexBuffer();
            const AABB bounds = source.GetBounds();
            // The owner can be any object; a second mesh serves here because the fixture already
            // knows how to make and destroy one.
            Mesh& owner = MakeMesh();
            // Drops whatever the set-up logged, so the check below can demand exactly one error,
            // the one about the copy.
            Log().Clear();
            Mesh* copy = path.copy(source, owner);
            ASSERT_NE(copy, nullptr);
            ASSERT_NE(copy, &source);
            // The copy was not made by MakeMesh, so it has to be registered to be destroyed at the
            // end of the test.
            Track(*copy);
            EXPECT_EQ(Errors(), std::vector<std::string>{"Mesh 'Everything' cannot be copied: its data was freed after "
                                                         "upload (the mesh is not readable). The copy is empty."});
            EXPECT_STREQ(copy->GetName(), path.copyName);
            EXPECT_EQ(copy->GetVertexCount(), 0);
            EXPECT_EQ(copy->GetIndexCount(), 0u);
            // An empty mesh still has one sub-mesh, with no indices. A count of 0 would be wrong
            // here, and so would the source's 2.
            ASSERT_EQ(copy->GetSubMeshCount(), 1u);
            EXPECT_EQ(copy->GetSubMesh(0).indexCount, 0u);
            EXPECT_EQ(copy->GetBounds(), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
            EXPECT_EQ(copy->GetVBO(kMeshChannelMaskVertex), nullptr);
            // The source is as it was.
            EXPECT_STREQ(source.GetName(), "Everything");
            EXPECT_EQ(source.GetVertexData().GetDataPtr(), block);
            EXPECT_EQ(source.GetVertexCount(), 5);
            EXPECT_EQ(source.GetIndexBuffer(), indices);
            EXPECT_EQ(source.GetSubMeshCount(), 2u);
            EXPECT_EQ(source.GetSubMesh(0).indexCount, 6u);
            EXPECT_EQ(source.GetBounds(), bounds);
            // A refused private copy must not leave the source marked as belonging to the owner.
            EXPECT_EQ(source.GetInstanceOwner(), 0);
        }
}

// ---------------------------------------------------------------------------
// Damaged files: each is refused with an error and the mesh loads empty.

namespace
{
class MeshFileTest : public meshtest::MeshTest
{
protected:
    // The base comes first because it registers the classes and starts the log. The persistent
    // manager is one per process, so the test insists that none exists before it creates its own.
    void SetUp() override
    {
        MeshTest::SetUp();
        ASSERT_EQ(GetPersistentManagerPtr(), nullptr);
        InitPersistentManager();
        ASSERT_TRUE(m_File.MakeFolder("meshes"));
    }
    void TearDown() override
    {
        // The loaded mesh is not in the fixture's list of objects, so it is destroyed here, while
        // the manager still exists. The file goes after the manager, and the base's clean-up of
        // device and log comes last.
        if (m_Loaded != nullptr)
            DestroyObjectChecked(m_Loaded);
        m_Loaded = nullptr;
        CleanupPersistentManager();
        m_File.Remove();
        MeshTest::TearDown();
    }

    // Each load names a file of its own: the manager keeps the files it opened.
    Mesh* Load(const std::vector<UInt8>& bytes, const std::string& fileName)
    {
        // Each load destroys the mesh of the one before, so a pointer from an earlier call must
        // not be used after the next.
        if (m_Loaded != nullptr)
            DestroyObjectChecked(m_Loaded);
        if (!m_File.path.empty())
            std::remove(m_File.path.c_str());
        // Null when nothing was loaded or when the object is not a mesh. Callers check for that
        // before they look inside.
        m_Loaded = dynamic_cast<Mesh*>(m_File.WriteAndRead(bytes.data(), bytes.size(), Mesh::kClassID, fileName.c_str()));
        return m_Loaded;
    }

    pmtest::TemporaryObjectFile m_File;
    Mesh* m_Loaded = nullptr;
};

// Replaces the compressed mesh a compressed mesh's bytes end with (before
// the bounds and usage flags).
std::vector<UInt8> WithCompressedMesh(const std::vector<UInt8>& meshBytes, const Mesh& mesh,
                                      const CompressedMesh& replacement)
{
    CompressedMesh original;
    // Compresses the mesh again with its own setting to learn how many bytes the original takes up
    // in the file. The mesh must therefore be unchanged since meshBytes was written.
    CompressMesh(original, mesh, mesh.GetMeshCompression());
    const size_t originalSize = WriteToBytes(original).size();
    // 28 is the 24 bytes of bounds plus 4 of usage flags. The compressed mesh ends right before
    // them, so its start is found by going back over both.
    const size_t at = meshBytes.size() - 28 - originalSize;
    std::vector<UInt8> out(meshBytes.begin(), meshBytes.begin() + at);
    CompressedMesh copy = replacement;
    const dynamic_array<UInt8> replaced = WriteToBytes(copy);
    out.insert(out.end(), replaced.begin(), replaced.end());
    out.insert(out.end(), meshBytes.end() - 28, meshBytes.end());
    return out;
}
} // namespace

TEST_F(MeshFileTest, SoundFilesLoad)
{
    Mesh& source = MakeMesh();
    FillMesh(source, true);
    const std::vector<UInt8> bytes = AsVector(WriteObjectToBytes(source, kTransferSerializedFile));
    Mesh* mesh = Load(bytes, "sound.assets");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(Errors().empty()) << (Errors().empty() ? "" : Errors()[0]);
    EXPECT_EQ(5, mesh->GetVertexCount());
    EXPECT_EQ(10u, mesh->GetIndexCount());

    source.SetMeshCompression(kMeshCompressionMedium);
    // The same mesh goes through the compressed form. Indices come back exactly, but positions are
    // not compared here, since packing them may round.
    mesh = Load(AsVector(WriteObjectToBytes(source, kTransferSerializedFile)), "compressed.assets");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(Errors().empty()) << (Errors().empty() ? "" : Errors()[0]);
    EXPECT_EQ(5, mesh->GetVertexCount());
    EXPECT_EQ(source.GetIndexBuffer(), mesh->GetIndexBuffer());
}

TEST_F(MeshFileTest, DamagedFilesLoadEmpty)
{
    // One kind of damage per row. Rows that damage the mesh itself are written uncompressed; the
    // others pack a sound mesh and damage the packed form. The message is a piece of the expected
    // error, so each row must fail for its own reason.
    struct Case
    {
        const char* name;
        const char* message;
        bool compress;
        std::function<void(Mesh&)> damageMesh;            // before writing
        std::function<void(CompressedMesh&)> damagePacked; // compressed cases
    };
    const Case cases[] = {
        {"blob smaller than the layout", "fewer than the", false,
         [](Mesh& m) {
             VertexData& data = m.GetVertexDataForWrite();
             // Mask, vertex count and vertex size stay as they are and only the data size shrinks,
             // by 8 bytes. The layout then needs more bytes than the blob holds.
             data.SetCounts(data.GetChannelMask(), data.GetVertexCount(), data.GetVertexSize(), data.GetDataSize() - 8);
         },
         nullptr},
        {"sub-mesh past the index buffer", "a sub-mesh lies outside the index buffer", false,
         [](Mesh& m) { m.GetSubMeshesForWrite()[1].indexCount = 40; }, nullptr},
        {"sub-mesh at an odd byte", "a sub-mesh lies outside the index buffer", false,
         [](Mesh& m) { m.GetSubMeshesForWrite()[1].firstByte = 11; }, nullptr},
        {"index past the vertices", "refers past the 5 vertices", false,
         [](Mesh& m) { m.GetIndexBufferForWrite()[2] = 9; }, nullptr},
        {"skin of the wrong length", "neither empty nor one per vertex", false,
         [](Mesh& m) { m.GetSkinForWrite().resize(3); }, nullptr},
        {"unknown vertex format", "unknown format or dimension", false,
         [](Mesh& m) {
             ChannelInfo* channels = m.GetVertexDataForWrite().GetChannelsForWrite();
             // The format is changed in the channel record alone. The vertex bytes stay untouched,
             // so the record is the only thing to object to.
             channels[kMeshChannelNormal].format = 9;
         },
         nullptr},
        {"blend shape past the vertices", "a blend shape moves a vertex past", false,
         [](Mesh& m) { m.GetBlendShapeDataForWrite().vertices[0].index = 5; }, nullptr},
        {"packed items past their data", "more bits than its data", true, nullptr,
         [](CompressedMesh& c) { c.m_Vertices.m_NumItems += 30; }},
        {"packed bit size above 32", "more than 32 bits per item", true, nullptr,
         [](CompressedMesh& c) {
             c.m_Triangles.m_BitSize = 40;
             // The data grows along with the bit size. Ten indices of 40 bits need 50 bytes, which
             // fit easily in 400, so the check for too little data passes and the one on the bit
             // size has to catch it.
             c.m_Triangles.m_Data.resize(400);
         }},
        {"normals disagreeing with the vertices", "the normals or their signs disagree", true, nullptr,
         [](CompressedMesh& c) { c.m_NormalSigns.m_NumItems -= 1; }},
        {"colours disagreeing with the vertices", "the colours disagree", true, nullptr,
         [](CompressedMesh& c) {
             // Three colours for five vertices. The packed vector is sound in itself; only its
             // count disagrees with the mesh.
             const UInt32 colors[3] = {1, 2, 3};
             PackInts(c.m_Colors, colors, 3);
         }},
        {"uv disagreeing with the vertices", "the texture coordinates disagree", true, nullptr,
         [](CompressedMesh& c) {
             const float uv[6] = {0, 0, 1, 1, 0, 1};
             PackFloats(c.m_UV, uv, 2, 8, 3, 8, false);
         }},
        {"weights running out", "skin weights and bone indices disagree", true, nullptr,
         [](CompressedMesh& c) {
             // One weight fewer than the mesh needs, so the list ends before the last vertex is
             // complete.
             std::vector<UInt32> weights(c.m_Weights.m_NumItems - 1, 31);
             PackInts(c.m_Weights, weights.data(), int(weights.size()));
         }},
        {"compressed indices past the vertices", "refers past the 5 vertices", true, nullptr,
         [](CompressedMesh& c) {
             // The count is still ten and the list matches the mesh's own indices except for the
             // sixth, which is 7 instead of 3. So only the range check, 0 to 4 for five vertices,
             // can refuse it.
             const UInt16 indices[10] = {0, 1, 2, 0, 2, 7, 3, 4, 4, 1};
             PackInts(c.m_Triangles, indices, 10);
         }},
    };
    for (const Case& c : cases)
    {
        Log().Clear();
        Mesh& source = MakeMesh();
        FillMesh(source, true);
        if (c.compress)
            source.SetMeshCompression(kMeshCompressionLow);
        // A row that passes nullptr holds an empty function, which tests as false and is skipped.
        // Damage to the mesh has to happen before it is written, damage to the packed form
        // afterwards.
        if (c.damageMesh)
            c.damageMesh(source);
        std::vector<UInt8> bytes = AsVector(WriteObjectToBytes(source, kTransferSerializedFile));
        if (c.damagePacked)
        {
            CompressedMesh packed;
            // Packs the mesh with the same setting as the file just written, so the damage is the
            // only difference once the packed part is replaced.
            CompressMesh(packed, source, source.GetMeshCompression());
            c.damagePacked(packed);
            bytes = WithCompressedMesh(bytes, source, packed);
        }
        // The row's position in the table makes the file name unique, "damaged0.assets" and so on.
        // This works because c is a reference into cases and not a copy.
        Mesh* mesh = Load(bytes, std::string("damaged") + std::to_string(&c - cases) + ".assets");
        ASSERT_NE(mesh, nullptr) << c.name;
        const std::vector<std::string> errors = Errors();
        ASSERT_FALSE(errors.empty()) << c.name;
        // The first error must name the cause; later ones are not compared.
        EXPECT_NE(std::string::npos, errors[0].find(c.message)) << c.name << ": " << errors[0];
        EXPECT_EQ(0, mesh->GetVertexCount()) << c.name;
        EXPECT_EQ(0u, mesh->GetIndexCount()) << c.name;
        // Loading empty means the whole mesh is reset, not just the damaged part: vertices,
        // indices, skin and blend shapes all go, and one sub-mesh remains. The name is kept, so
        // the mesh can still be identified.
        EXPECT_EQ(1u, mesh->GetSubMeshCount()) << c.name;
        EXPECT_TRUE(mesh->GetBoneWeights().empty()) << c.name;
        EXPECT_EQ(0, mesh->GetBlendShapeChannelCount()) << c.name;
        EXPECT_EQ(std::string("Everything"), mesh->GetName()) << c.name;
        // An empty mesh draws nothing and writes a sound file.
        EXPECT_EQ(nullptr, mesh->GetVBO(kMeshChannelMaskVertex)) << c.name;
    }
}
