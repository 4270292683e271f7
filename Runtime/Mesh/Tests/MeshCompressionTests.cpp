/*
 * Meshes are packed to few bits and unpacked again, and the tests check both the packed streams
 * and what comes back. One path sets a level on a source mesh, writes it to bytes and reads those
 * into a second mesh. The other calls CompressMesh or DecompressMesh directly on a CompressedMesh,
 * to look at bit sizes, ranges and counts or to feed in hand-made ones. Lossless parts are
 * compared exactly, most quantised floats within about one step of their bit width.
 */
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Mesh/MeshCompression.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"

namespace
{
class MeshCompressionTest : public meshtest::MeshTest
{
protected:
    // 24 vertices spread over [-1, 1] with every channel but uv1, in two triangle fans.
    Mesh& MakeSpreadMesh()
    {
        Mesh& mesh = MakeMesh();
        const int n = 24;
        std::vector<Vector3f> positions, normals;
        std::vector<Vector4f> tangents;
        std::vector<Vector2f> uvs;
        std::vector<ColorRGBA32> colors;
        for (int i = 0; i < n; ++i)
        {
            // t reaches both 0 and 1, so x spans exactly [-1, 1] and the first uv component
            // exactly [0, 1]. The expected ranges and steps in the tests depend on this.
            const float t = float(i) / float(n - 1);
            positions.push_back(Vector3f(-1.0f + 2.0f * t, std::sin(7.0f * t), std::cos(5.0f * t)));
            // b runs from -1.2 to 1.3, so sin(b), the normal's z, takes both signs. The normal has
            // unit length, which matters because z is rebuilt from x and y.
            const float a = 6.0f * t, b = 2.5f * t - 1.2f;
            normals.push_back(Vector3f(std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)));
            tangents.push_back(Vector4f(std::sin(b), 0.0f, -std::cos(b), i % 2 ? 1.0f : -1.0f));
            uvs.push_back(Vector2f(t, 1.0f - t * t));
            colors.push_back(ColorRGBA32(UInt8(i * 10), UInt8(255 - i), UInt8(i * 3), 200));
        }
        mesh.SetVertices(positions.data(), n);
        mesh.SetNormals(normals.data(), n);
        mesh.SetTangents(tangents.data(), n);
        mesh.SetUv(0, uvs.data(), n);
        mesh.SetColors32(colors.data(), n);
        std::vector<UInt32> indices;
        for (int i = 1; i + 1 < n; ++i)
            indices.insert(indices.end(), {0u, UInt32(i), UInt32(i + 1)});
        EXPECT_TRUE(mesh.SetIndices(indices.data(), UInt32(indices.size()), 0, kMeshTopologyTriangles, 0));
        return mesh;
    }

    // The level stays set on the source, and the compression happens inside the serialised
    // transfer. Reading into a new mesh means nothing in the result can be left over from the
    // source.
    Mesh& CompressedRoundTrip(Mesh& source, int level)
    {
        source.SetMeshCompression(UInt8(level));
        const dynamic_array<UInt8> bytes = WriteObjectToBytes(source, kTransferSerializedFile);
        Mesh& read = MakeMesh();
        ReadObjectFromBytes(read, bytes, kTransferSerializedFile);
        return read;
    }

    Mesh& MakeSkinnedTriangle(const BoneInfluence& influence)
    {
        Mesh& mesh = MakeQuadMesh();
        BoneInfluence skin[4] = {influence, influence, influence, influence};
        EXPECT_TRUE(mesh.SetBoneWeights(skin, 4));
        return mesh;
    }

    // UnpackInts writes through a bare pointer, so the vector is given its full m_NumItems before
    // the call.
    std::vector<UInt32> Ints(const PackedBitVector& vector)
    {
        std::vector<UInt32> values(vector.m_NumItems);
        EXPECT_TRUE(UnpackInts(vector, values.data()));
        return values;
    }
};

BoneInfluence Influence(float w0, float w1, float w2, float w3, SInt32 b0, SInt32 b1, SInt32 b2, SInt32 b3)
{
    BoneInfluence influence;
    const float weights[4] = {w0, w1, w2, w3};
    const SInt32 bones[4] = {b0, b1, b2, b3};
    for (int j = 0; j < 4; ++j)
    {
        influence.weight[j] = weights[j];
        influence.boneIndex[j] = bones[j];
    }
    return influence;
}
} // namespace

TEST_F(MeshCompressionTest, EachLevelStaysWithinItsQuantisation)
{
    struct Level
    {
        int level;
        int positionBits, uvBits, normalBits;
    };
    // uv spans [0, 1]: range scaling adds no bits.
    const Level levels[] = {{1, 20, 16, 8}, {2, 16, 10, 8}, {3, 10, 8, 6}};
    for (const Level& l : levels)
    {
        Mesh& source = MakeSpreadMesh();
        Mesh& read = CompressedRoundTrip(source, l.level);
        EXPECT_TRUE(Errors().empty()) << (Errors().empty() ? "" : Errors()[0]);
        ASSERT_EQ(source.GetVertexCount(), read.GetVertexCount()) << "level " << l.level;
        EXPECT_EQ(source.GetChannelMask(), read.GetChannelMask());
        // Indices, colours and the sub-mesh record must survive unchanged; only the float channels
        // may lose precision.
        EXPECT_EQ(source.GetIndexBuffer(), read.GetIndexBuffer());
        EXPECT_EQ(source.GetColors32(), read.GetColors32());
        EXPECT_EQ(0, std::memcmp(&source.GetSubMesh(0), &read.GetSubMesh(0), sizeof(SubMesh)));

        const std::vector<Vector3f> p0 = source.GetVertices(), p1 = read.GetVertices();
        const std::vector<Vector3f> n0 = source.GetNormals(), n1 = read.GetNormals();
        const std::vector<Vector4f> t0 = source.GetTangents(), t1 = read.GetTangents();
        const std::vector<Vector2f> u0 = source.GetUv(0), u1 = read.GetUv(0);
        // One step over the widest span (2 for positions, normals and tangents).
        const float positionStep = 2.0f / float((1u << l.positionBits) - 1) * 1.001f;
        // At level 3, 8 bits over a span of 1 give 1 / 255, about 0.004. The factor 1.001 leaves
        // room for float rounding.
        const float uvStep = 1.0f / float((1u << l.uvBits) - 1) * 1.001f;
        // x and y within a step; z follows from them, so allow a few steps.
        const float normalStep = 2.0f / float((1u << l.normalBits) - 1);
        for (size_t i = 0; i < p0.size(); ++i)
        {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p0[i][c], p1[i][c], positionStep) << "level " << l.level << " vertex " << i;
            EXPECT_NEAR(u0[i].x, u1[i].x, uvStep);
            EXPECT_NEAR(u0[i].y, u1[i].y, uvStep);
            EXPECT_NEAR(n0[i].x, n1[i].x, normalStep);
            EXPECT_NEAR(n0[i].y, n1[i].y, normalStep);
            // z comes from the unit length; near the xy plane a step in x and y moves it most.
            EXPECT_NEAR(n0[i].z, n1[i].z, 0.3f);
            // signbit also reads -0.0 as negative, so a slightly negative z that is rebuilt as
            // zero still has to carry its sign.
            EXPECT_EQ(n0[i].z > 0, !std::signbit(n1[i].z)) << i;
            EXPECT_NEAR(1.0f, std::sqrt(n1[i].x * n1[i].x + n1[i].y * n1[i].y + n1[i].z * n1[i].z), 1e-3f);
            EXPECT_NEAR(t0[i].x, t1[i].x, normalStep);
            EXPECT_EQ(t0[i].w, t1[i].w);
        }
    }
}

TEST_F(MeshCompressionTest, PositionsSpanningMinusOneToOneAtHighLevel)
{
    Mesh& source = MakeSpreadMesh();
    CompressedMesh compressed;
    CompressMesh(compressed, source, kMeshCompressionHigh);
    // The range of 2 adds no bits to a position: the high level keeps its 10, while uvs gain bits
    // with their range. 24 vertices of three floats make the 72 items.
    EXPECT_EQ(10, compressed.m_Vertices.m_BitSize);
    EXPECT_EQ(-1.0f, compressed.m_Vertices.m_Start);
    EXPECT_FLOAT_EQ(2.0f, compressed.m_Vertices.m_Range);
    EXPECT_EQ(72u, compressed.m_Vertices.m_NumItems);
    EXPECT_TRUE(compressed.m_BindPoses.m_Data.empty());
    EXPECT_EQ(0u, compressed.m_BindPoses.m_NumItems);
}

// x, y and z are all 0.5, so the shared range is zero and scaling by it would divide by zero. Each
// position must come back as the start value itself, exactly.
TEST_F(MeshCompressionTest, EqualPositionsUnpackToTheStart)
{
    Mesh& source = MakeMesh();
    const Vector3f same[3] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
    source.SetVertices(same, 3);
    const UInt32 triangle[3] = {0, 1, 2};
    source.SetIndices(triangle, 3, 0, kMeshTopologyTriangles, 0);
    Mesh& read = CompressedRoundTrip(source, kMeshCompressionMedium);
    ASSERT_EQ(3, read.GetVertexCount());
    for (const Vector3f& p : read.GetVertices())
    {
        EXPECT_EQ(0.5f, p.x);
        EXPECT_EQ(0.5f, p.y);
        EXPECT_EQ(0.5f, p.z);
    }
}

TEST_F(MeshCompressionTest, SkinWeightsInThirtyFirsts)
{
    struct Case
    {
        BoneInfluence in;
        // Values stored for one vertex. Once the weights reach 31, no further weights or bones are
        // stored; after three weights that fall short of it, the fourth is the remainder and only
        // its bone is stored.
        std::vector<UInt32> storedWeights, storedBones;
        BoneInfluence out;
    };
    // Weights are scaled by 31 and cut down: 0.5 gives 15.5, so 15, and the second half is raised
    // to 16 to fill up 31. Four quarters give 7.75, so 7 three times, and 31 - 21 = 10 is left for
    // the fourth. With 0.5, 0.3 and 0.2 the stored values are 15, 9 and 6, which leaves 1 for the
    // tiny fourth weight.
    const Case cases[] = {
        // The last weight stored is raised so the vertex reaches 31; empty influences read as bone 0.
        {Influence(0.5f, 0.5f, 0, 0, 3, 5, 7, 9), {15, 16}, {3, 5},
         Influence(15 / 31.0f, 16 / 31.0f, 0, 0, 3, 5, 0, 0)},
        // Three weights and four bones: the fourth weight is what the three leave.
        {Influence(0.25f, 0.25f, 0.25f, 0.25f, 1, 2, 3, 4), {7, 7, 7}, {1, 2, 3, 4},
         Influence(7 / 31.0f, 7 / 31.0f, 7 / 31.0f, 10 / 31.0f, 1, 2, 3, 4)},
        // One full weight stops the vertex.
        {Influence(1.0f, 0, 0, 0, 6, 0, 0, 0), {31}, {6}, Influence(1.0f, 0, 0, 0, 6, 0, 0, 0)},
        // No weights at all: the first takes everything.
        {Influence(0, 0, 0, 0, 2, 0, 0, 0), {31}, {2}, Influence(1.0f, 0, 0, 0, 2, 0, 0, 0)},
        // A small fourth weight still stores its bone: it gets what the three leave.
        {Influence(0.5f, 0.3f, 0.2f, 0.001f, 1, 2, 3, 4), {15, 9, 6}, {1, 2, 3, 4},
         Influence(15 / 31.0f, 9 / 31.0f, 6 / 31.0f, 1 / 31.0f, 1, 2, 3, 4)},
        // A first weight reaching 31 ends the vertex, even with a fourth one.
        {Influence(1.0f, 0, 0, 0.1f, 6, 7, 8, 9), {31}, {6}, Influence(1.0f, 0, 0, 0, 6, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Mesh& source = MakeSkinnedTriangle(c.in);
        CompressedMesh compressed;
        CompressMesh(compressed, source, kMeshCompressionLow);
        std::vector<UInt32> weights = Ints(compressed.m_Weights), bones = Ints(compressed.m_BoneIndices);
        // All four vertices carry the same influence and store equal runs, so the total is checked
        // and then just the first run.
        ASSERT_EQ(4 * c.storedWeights.size(), weights.size());
        EXPECT_EQ(c.storedWeights, std::vector<UInt32>(weights.begin(), weights.begin() + c.storedWeights.size()));
        EXPECT_EQ(c.storedBones, std::vector<UInt32>(bones.begin(), bones.begin() + c.storedBones.size()));

        Mesh& read = CompressedRoundTrip(source, kMeshCompressionLow);
        ASSERT_EQ(4u, read.GetBoneWeights().size());
        // Vertex 2 is read because the runs vary in length between cases: it is right only if the
        // reader stopped at the right place in the two before it.
        const BoneInfluence& back = read.GetBoneWeights()[2];
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ(c.out.weight[j], back.weight[j]) << "weight " << j;
            EXPECT_EQ(c.out.boneIndex[j], back.boneIndex[j]) << "bone " << j;
        }
    }
}

TEST_F(MeshCompressionTest, NormalPointingDownKeepsItsSign)
{
    Mesh& source = MakeQuadMesh(true); // normals (0, 0, -1)
    CompressedMesh compressed;
    CompressMesh(compressed, source, kMeshCompressionHigh);
    // A stored sign of 0 stands for negative z; without it the rebuilt normal could point up, as a
    // square root gives no sign.
    EXPECT_EQ((std::vector<UInt32>{0, 0, 0, 0}), Ints(compressed.m_NormalSigns));
    Mesh& read = CompressedRoundTrip(source, kMeshCompressionHigh);
    for (const Vector3f& normal : read.GetNormals())
    {
        // Zero lies midway between two 6-bit codes over [-1, 1], so it may be off by half a step:
        // (2 / 63) / 2 = 1 / 63.
        EXPECT_NEAR(0.0f, normal.x, 1.0f / 63.0f);
        EXPECT_NEAR(0.0f, normal.y, 1.0f / 63.0f);
        EXPECT_NEAR(-1.0f, normal.z, 1e-3f);
    }
}

TEST_F(MeshCompressionTest, UvOneAloneIsDroppedWithAnError)
{
    Mesh& source = MakeQuadMesh();
    const Vector2f uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    source.SetUv(1, uv, 4);
    Mesh& read = CompressedRoundTrip(source, kMeshCompressionMedium);
    const std::vector<std::string> errors = Errors();
    ASSERT_FALSE(errors.empty());
    // The text is compared whole, spelling included, so a change to the message must be made here
    // too.
    EXPECT_EQ("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will be "
              "dropped.",
              errors[0]);
    EXPECT_EQ(4, read.GetVertexCount());
    EXPECT_FALSE(read.HasChannel(kMeshChannelTexCoord0));
    EXPECT_FALSE(read.HasChannel(kMeshChannelTexCoord1));
}

TEST_F(MeshCompressionTest, BothUvSetsShareOneRange)
{
    Mesh& source = MakeQuadMesh(false, true); // uv0 in [0, 1]
    // uv1 reaches 4, so the one range is 4 for both sets and uv0 is stored with the same step.
    // Four vertices with two sets of two components give the 16 items.
    const Vector2f uv1[4] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
    source.SetUv(1, uv1, 4);
    CompressedMesh compressed;
    CompressMesh(compressed, source, kMeshCompressionMedium);
    EXPECT_EQ(16u, compressed.m_UV.m_NumItems);
    EXPECT_EQ(4.0f, compressed.m_UV.m_Range);
    EXPECT_EQ(12, compressed.m_UV.m_BitSize); // 10 + log2(4)
    Mesh& read = CompressedRoundTrip(source, kMeshCompressionMedium);
    const std::vector<Vector2f> uv0 = source.GetUv(0), back0 = read.GetUv(0);
    for (size_t i = 0; i < uv0.size(); ++i)
    {
        // 12 bits over 4 give a step of 4 / 4095, about 0.001. With 10 bits it would be about
        // 0.004, so the two extra bits keep uv0 as fine as it would be alone.
        EXPECT_NEAR(uv0[i].x, back0[i].x, 4.0f / 4095.0f);
        EXPECT_NEAR(uv0[i].y, back0[i].y, 4.0f / 4095.0f);
    }
    const std::vector<Vector2f> back = read.GetUv(1);
    ASSERT_EQ(4u, back.size());
    EXPECT_EQ(4.0f, back[2].x);
}

TEST_F(MeshCompressionTest, DecompressedMeshKeepsAllFloatFormats)
{
    // Half-float support and stream compression 1 are both switched on, but a decompressed mesh
    // must still match format table 0.
    gGraphicsCaps.hasHalfFloatVertices = true;
    Mesh& source = MakeSpreadMesh();
    Mesh& read = MakeMesh();
    read.SetStreamCompression(1);
    CompressedMesh compressed;
    CompressMesh(compressed, source, kMeshCompressionLow);
    ASSERT_TRUE(DecompressMesh(compressed, read));
    EXPECT_TRUE(read.GetVertexData().FormatsMatch(GetChannelFormatTable(0)));
    EXPECT_EQ(source.GetChannelMask(), read.GetChannelMask());
}

TEST_F(MeshCompressionTest, StoredBindPosesComeBack)
{
    Mesh& mesh = MakeMesh();
    CompressedMesh compressed;
    Matrix4x4f poses[2];
    poses[1].m_Data[12] = 2.0f;
    // The poses are packed by hand: 16 floats each, 2 matrices, 16 bits a value. Both start as
    // identity, and element 12 of the second is set to 2, so the values span [0, 2].
    PackFloats(compressed.m_BindPoses, poses[0].m_Data, 16, sizeof(Matrix4x4f), 2, 16, false);
    ASSERT_TRUE(DecompressMesh(compressed, mesh));
    ASSERT_EQ(2, mesh.GetBindposeCount());
    // 2 is the top of the range and comes back exactly, while 1 falls between two codes and is
    // allowed one step, 2 / 65535.
    EXPECT_EQ(2.0f, mesh.GetBindposes()[1].m_Data[12]);
    EXPECT_NEAR(1.0f, mesh.GetBindposes()[0].m_Data[0], 2.0f / 65535.0f);
    EXPECT_EQ(0, mesh.GetVertexCount());
}

TEST_F(MeshCompressionTest, CountsOfZeroBitVectorsAreBounded)
{
    // Values of 0 bits take no bytes: a damaged count must not become an allocation.
    struct Case
    {
        const char* name;
        void (*damage)(CompressedMesh&);
        const char* message;
    };
    // 16 << 26 floats would be 2^26 matrices, 4 GiB, from no data at all. The weights fail for
    // another reason: there are no bone indices to match them. 210000 position floats are a
    // multiple of three, so it is the 70000 vertices that are refused.
    const Case cases[] = {
        {"bind poses", [](CompressedMesh& c) { c.m_BindPoses.m_NumItems = 16u << 26; },
         "more indices or bind poses than a mesh can"},
        {"indices", [](CompressedMesh& c) { c.m_Triangles.m_NumItems = 0xFFFFFFF0u; },
         "more indices or bind poses than a mesh can"},
        // Just past the bound: a million zero-bit floats would be 65537 identical matrices.
        {"bind poses past the bound", [](CompressedMesh& c) { c.m_BindPoses.m_NumItems = (1u << 20) + 16u; },
         "more indices or bind poses than a mesh can"},
        {"weights", [](CompressedMesh& c) { c.m_Weights.m_NumItems = 0x7FFFFFFFu; },
         "the skin weights and bone indices disagree"},
        {"positions", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 3u * 70000u; }, "whole number of vertices"},
    };
    for (const Case& c : cases)
    {
        // Clearing first makes the count of exactly one error belong to this case.
        Log().Clear();
        CompressedMesh compressed;
        c.damage(compressed); // bit sizes stay 0, data stays empty: consistent
        Mesh& mesh = MakeMesh();
        EXPECT_FALSE(DecompressMesh(compressed, mesh)) << c.name;
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(1u, errors.size()) << c.name;
        EXPECT_NE(std::string::npos, errors[0].find(c.message)) << c.name << ": " << errors[0];
        // A failed decode must leave the mesh empty, not half filled.
        EXPECT_EQ(0, mesh.GetVertexCount());
        EXPECT_EQ(0, mesh.GetBindposeCount());
    }
}
