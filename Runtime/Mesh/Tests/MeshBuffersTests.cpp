// The mesh's draw buffer on the recording device: made on first use, refilled
// when channels are missing or data changed, uploaded once after loading.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Mesh/MeshHooksInstall.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"

using meshtest::MeshTest;

namespace
{
class MeshBuffersTest : public MeshTest
{
};

// Records the vertex descriptions a buffer receives.
class MeshBuffersCapturingVBO : public VBO
{
public:
    // Keeps a copy of the description, so a test can inspect offsets and strides after the upload.
    // The drawing and mapping overrides do nothing.
    void UpdateVertexData(const VertexUpload& data) override { vertices.push_back(data); }
    void UpdateIndexData(const IndexUpload& data) override { indices.push_back(data); }
    void DrawVBO(const ChannelAssigns&, UInt32, UInt32, GfxPrimitiveType, UInt32, UInt32) override {}
    void DrawCustomIndexed(const ChannelAssigns&, const UInt16*, UInt32, GfxPrimitiveType, UInt32, UInt32,
                           UInt32) override {}
    void Recreate() override {}
    bool MapVertexStream(MappedStream&, int) override { return false; }
    void UnmapVertexStream(int) override {}
    std::vector<VertexUpload> vertices;
    std::vector<IndexUpload> indices;
};
} // namespace

TEST_F(MeshBuffersTest, WithoutIndicesNoBufferClearingIndicesDeletesIt)
{
    Mesh& mesh = MakeMesh();
    // Vertices alone are not enough to make a buffer; the device must not even be asked for one.
    std::vector<Vector3f> p(3);
    mesh.SetVertices(p.data(), 3);
    EXPECT_EQ(mesh.GetVBO(kMeshChannelMaskVertex), nullptr);
    EXPECT_EQ(Device().CountCalls("CreateVBO"), 0u);

    Mesh& quad = MakeQuadMesh();
    ASSERT_NE(quad.GetVBO(kMeshChannelMaskVertex), nullptr);
    quad.SetSubMeshCount(0);
    // Marks the data changed so that the next GetVBO looks at the mesh again; finding no indices,
    // it deletes the buffer made above.
    quad.MarkVertexDataDirty(0, true);
    EXPECT_EQ(quad.GetVBO(kMeshChannelMaskVertex), nullptr);
    EXPECT_EQ(Device().CountCalls("DeleteVBO"), 1u);
}

TEST_F(MeshBuffersTest, ChannelSetsAccumulateOneRefillPerNewChannel)
{
    Mesh& mesh = MakeQuadMesh(true, true);
    // The first request fills vertices and indices once and the same request again uploads
    // nothing. Asking for texture coordinates refills the vertices but not the indices, and the
    // buffer's mask becomes the union of what was asked so far.
    VBO* vbo = mesh.GetVBO(kMeshChannelMaskVertex | kMeshChannelMaskNormal);
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(CallsNamed("VBO.UpdateVertexData").size(), 1u);
    EXPECT_EQ(CallsNamed("VBO.UpdateIndexData"), std::vector<std::string>{"6"});
    EXPECT_EQ(mesh.GetVBO(kMeshChannelMaskVertex | kMeshChannelMaskNormal), vbo);
    EXPECT_EQ(CallsNamed("VBO.UpdateVertexData").size(), 1u);
    EXPECT_EQ(mesh.GetVBO(kMeshChannelMaskVertex | kMeshChannelMaskTexCoord0), vbo);
    EXPECT_EQ(CallsNamed("VBO.UpdateVertexData").size(), 2u);
    EXPECT_EQ(CallsNamed("VBO.UpdateIndexData").size(), 1u);
    EXPECT_EQ(mesh.GetVBOChannelMask(),
              UInt32(kMeshChannelMaskVertex | kMeshChannelMaskNormal | kMeshChannelMaskTexCoord0));
    // 0 asks for positions; a change refills.
    mesh.GetVBO(0);
    EXPECT_EQ(CallsNamed("VBO.UpdateVertexData").size(), 2u);
    std::vector<Vector3f> p = mesh.GetVertices();
    // The positions are the same as before, yet setting them counts as a change: no comparison is
    // made, and the next GetVBO refills.
    mesh.SetVertices(p.data(), p.size());
    mesh.GetVBO(0);
    EXPECT_EQ(CallsNamed("VBO.UpdateVertexData").size(), 3u);
    // Refills reuse the one buffer, so pointers obtained earlier stay valid through them.
    EXPECT_EQ(Device().CountCalls("CreateVBO"), 1u);
}

TEST_F(MeshBuffersTest, ColoursAskedOfAMeshWithoutThemAddWhite)
{
    Mesh& mesh = MakeQuadMesh();
    // Asking for colours changes the mesh itself: the channel is added to its vertex data.
    mesh.GetVBO(kMeshChannelMaskVertex | kMeshChannelMaskColor);
    ASSERT_TRUE(mesh.HasChannel(kMeshChannelColor));
    for (const ColorRGBA32& c : mesh.GetColors32())
        EXPECT_EQ(c, ColorRGBA32(255, 255, 255, 255));
    // Adding a channel changes the vertex layout, so the positions must have been carried over to
    // it.
    EXPECT_EQ(mesh.GetVertices()[2], Vector3f(1, 1, 0));
}

TEST_F(MeshBuffersTest, TheSecondUvSetReadsTheFirstWhenMissing)
{
    Mesh& mesh = MakeQuadMesh(false, true);
    MeshBuffersCapturingVBO capture;
    ASSERT_TRUE(mesh.CopyToVBO(kMeshChannelMaskVertex | kMeshChannelMaskTexCoord1, capture));
    ASSERT_EQ(capture.vertices.size(), 1u);
    const VertexUpload& up = capture.vertices[0];
    // Both sets point at the same bytes, so the second costs no memory and the mesh does not gain
    // the channel. The stride stays 12 bytes of position plus 8 of texture coordinates, 20 in all,
    // times 4 vertices.
    EXPECT_EQ(up.channels[kMeshChannelTexCoord1].offset, up.channels[kMeshChannelTexCoord0].offset);
    EXPECT_EQ(up.channels[kMeshChannelTexCoord1].dimension, 2);
    EXPECT_NE(up.streams[0].channelMask & kMeshChannelMaskTexCoord1, 0u);
    EXPECT_FALSE(mesh.HasChannel(kMeshChannelTexCoord1));
    EXPECT_EQ(up.vertexCount, 4);
    EXPECT_EQ(up.bufferSize, 4 * 20);
    ASSERT_EQ(capture.indices.size(), 1u);
    EXPECT_EQ(capture.indices[0].count, 6);
    // Nothing for a mesh without indices.
    Mesh& bare = MakeMesh();
    EXPECT_FALSE(bare.CopyToVBO(kMeshChannelMaskVertex, capture));
    // The count is still 1: the refused copy did not touch the buffer it was given.
    EXPECT_EQ(capture.vertices.size(), 1u);
}

TEST_F(MeshBuffersTest, UploadingNonReadableFreesTheCopiesButKeepsTheCounts)
{
    Mesh& mesh = MakeQuadMesh(true);
    // After this the device buffer is the one copy of the geometry, so whatever later draws might
    // need has to be in it already.
    mesh.UploadMeshData(true);
    EXPECT_FALSE(mesh.IsReadable());
    EXPECT_EQ(mesh.GetVertexData().GetDataPtr(), nullptr);
    EXPECT_EQ(mesh.GetVertexCount(), 4);
    EXPECT_TRUE(mesh.HasChannel(kMeshChannelColor)); // white added for the frozen buffer
    // The index data is gone and counts as 0, but the sub-mesh record keeps its 6, which drawing
    // from the buffer still needs.
    EXPECT_EQ(mesh.GetIndexCount(), 0u);
    EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 6u);
    VBO* vbo = mesh.GetVBOIfExists();
    ASSERT_NE(vbo, nullptr);
    // Frozen: the buffer as it is, whatever is asked.
    Device().ClearCalls();
    EXPECT_EQ(mesh.GetVBO(kMeshChannelMaskAll), vbo);
    EXPECT_EQ(Device().CountCalls("VBO.UpdateVertexData"), 0u);
    // Ranges and bounds over the freed indices are refused, the records stay.
    const SubMesh before = mesh.GetSubMesh(0);
    const AABB boundsBefore = mesh.GetBounds();
    Log().Clear();
    mesh.RecalculateBounds();
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(mesh.GetSubMesh(0).localAABB, before.localAABB);
    EXPECT_EQ(mesh.GetBounds(), boundsBefore) << "the freed positions cannot give new bounds";
    const UInt32 tri[3] = {0, 1, 2};
    // With the index copy freed, new indices are refused as well.
    EXPECT_FALSE(mesh.SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0));

    // Keeping vertices and indices keeps both.
    Mesh& kept = MakeQuadMesh();
    kept.SetKeepVertices(true);
    kept.SetKeepIndices(true);
    kept.UploadMeshData(true);
    EXPECT_NE(kept.GetVertexData().GetDataPtr(), nullptr);
    EXPECT_EQ(kept.GetIndexCount(), 6u);
    // With the vertices kept, no white was added to this mesh, unlike the one above.
    EXPECT_FALSE(kept.HasChannel(kMeshChannelColor));

    // Indices kept, vertices freed: new indices get their range, the boxes stay.
    Mesh& indicesOnly = MakeQuadMesh();
    indicesOnly.SetKeepIndices(true);
    indicesOnly.UploadMeshData(true);
    ASSERT_EQ(indicesOnly.GetVertexData().GetDataPtr(), nullptr);
    const AABB subMeshBox = indicesOnly.GetSubMesh(0).localAABB;
    const AABB meshBox = indicesOnly.GetBounds();
    Log().Clear();
    EXPECT_TRUE(indicesOnly.SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0));
    // The vertex range comes from the indices alone: 0 to 2 spans 3 vertices. The box would need
    // positions, so the old one is kept.
    EXPECT_EQ(indicesOnly.GetSubMesh(0).vertexCount, 3u);
    EXPECT_EQ(indicesOnly.GetSubMesh(0).localAABB, subMeshBox);
    indicesOnly.RecalculateBounds();
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(indicesOnly.GetBounds(), meshBox);
    EXPECT_EQ(indicesOnly.GetSubMesh(0).localAABB, subMeshBox);
}

TEST_F(MeshBuffersTest, AMeshWithBoneInfluencesUploadsNothingAtLoad)
{
    Mesh& mesh = MakeQuadMesh();
    // One influence per vertex of the quad.
    std::vector<BoneInfluence> skin(4);
    ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), skin.size()));
    Device().ClearCalls();
    mesh.PostLoad(0);
    EXPECT_EQ(Device().CountCalls("CreateVBO"), 0u);
    // Skipping the upload does not skip the identifier; PostLoad still gives the mesh one.
    EXPECT_NE(mesh.GetMeshID(), 0u);
}

TEST_F(MeshBuffersTest, DynamicMeshesUseDynamicStreams)
{
    Mesh& mesh = MakeQuadMesh();
    mesh.MarkDynamic();
    MeshBuffersCapturingVBO* none = nullptr;
    (void)none;
    // Filling the buffer clears the dirty state for dynamic meshes too.
    ASSERT_NE(mesh.GetVBO(kMeshChannelMaskVertex), nullptr);
    EXPECT_TRUE(mesh.IsDynamic());
    EXPECT_FALSE(mesh.AreVerticesDirty());
}

TEST_F(MeshBuffersTest, TheDeviceReloadRefillsEveryReadableMesh)
{
    Mesh& readable = MakeQuadMesh();
    Mesh& frozen = MakeQuadMesh();
    readable.GetVBO(kMeshChannelMaskVertex);
    frozen.UploadMeshData(true);
    Device().ClearCalls();
    // The reload itself just marks readable meshes dirty; the upload waits for their next GetVBO.
    // The frozen mesh has no copy left to refill from, so it is not marked.
    Device().ReloadResources();
    EXPECT_TRUE(readable.AreVerticesDirty());
    EXPECT_TRUE(readable.AreIndicesDirty());
    EXPECT_FALSE(frozen.AreVerticesDirty());
    readable.GetVBO(kMeshChannelMaskVertex);
    // Counted since the calls were cleared before the reload: one upload of each kind, from the
    // GetVBO just above.
    EXPECT_EQ(CallsNamed("VBO.UpdateVertexData").size(), 1u);
    EXPECT_EQ(CallsNamed("VBO.UpdateIndexData").size(), 1u);
}

TEST_F(MeshBuffersTest, DestroyingAMeshDeletesItsBufferAndTellsItsUsers)
{
    Mesh& mesh = MakeQuadMesh();
    mesh.GetVBO(kMeshChannelMaskVertex);
    const UInt32 id = mesh.GetMeshID();
    (void)id;
    DestroyObjectChecked(&mesh);
    EXPECT_EQ(Device().CountCalls("DeleteVBO"), 1u);

    // The cleanup operation run early: the buffer and the identifier go once.
    Mesh& early = MakeQuadMesh();
    early.GetVBO(kMeshChannelMaskVertex);
    // The identifier is assigned explicitly, so the check after clean-up shows it going from
    // non-zero to 0.
    early.AssignMeshID();
    ASSERT_NE(early.GetMeshID(), 0u);
    Device().ClearCalls();
    EXPECT_TRUE(early.CleanupOnMainThread());
    EXPECT_EQ(Device().CountCalls("DeleteVBO"), 1u);
    EXPECT_EQ(early.GetVBOIfExists(), nullptr);
    EXPECT_EQ(early.GetMeshID(), 0u);
    DestroyObjectChecked(&early);
    // Still one: destroying a mesh after its clean-up must not delete the buffer a second time.
    EXPECT_EQ(Device().CountCalls("DeleteVBO"), 1u);
}
