// Mesh combining: vertex and index concatenation, mirrored instances, missing
// channels, invalid and null instances, skins, and the refusals that leave
// the target unchanged.
#include <gtest/gtest.h>
#include "Runtime/Mesh/MeshCombiner.h"
#include "Runtime/Mesh/Tests/RendererTestSupport.h"

using renderertest::RendererTest;

namespace
{
// Only inputs are built here; the tests call CombineMeshes themselves and read the outcome back
// from the target mesh.
class MeshCombinerTest : public RendererTest
{
protected:
    // The defaults give an untransformed instance of sub-mesh 0. The lightmap scale-offset is left
    // as constructed, so a test that needs another sets it on the returned copy.
    static MeshCombineInstance Instance(Mesh* mesh, const Matrix4x4f& transform = Matrix4x4f(), int subMesh = 0)
    {
        MeshCombineInstance instance;
        instance.mesh = mesh;
        instance.transform = transform;
        instance.subMeshIndex = subMesh;
        return instance;
    }
    static Matrix4x4f Translation(float x)
    {
        Matrix4x4f m;
        m.SetTranslate(Vector3f(x, 0.0f, 0.0f));
        return m;
    }
    // A negative scale on one axis gives a negative determinant, which turns triangles inside out
    // unless their index order is reversed too.
    static Matrix4x4f Mirror()
    {
        Matrix4x4f m;
        m.SetScale(Vector3f(-1.0f, 1.0f, 1.0f));
        return m;
    }
    // Three vertices, one triangle.
    Mesh& MakeTriangle()
    {
        return MakeMeshWithVertices(3);
    }
};
} // namespace

TEST_F(MeshCombinerTest, TwoBoxesMergeIntoOneSubMeshWithOffsetIndices)
{
    Mesh& box = MakeBoxMesh();
    Mesh& target = MakeMesh();
    // Both instances share one source mesh, so the result must be exactly twice the box: 2 x 8 =
    // 16 vertices and 2 x 36 = 72 indices.
    CombineMeshes({Instance(&box), Instance(&box, Translation(2.0f))}, target, true, true);
    ASSERT_EQ(target.GetVertexCount(), 16);
    ASSERT_EQ(target.GetSubMeshCount(), 1u);
    const std::vector<UInt32> indices = target.GetIndices(0);
    ASSERT_EQ(indices.size(), 72u);
    // Indices 36 to 71 belong to the second box, whose vertices start at 8; without the added
    // offset they would draw the first box again.
    for (size_t i = 36; i < 72; ++i)
        EXPECT_GE(indices[i], 8u);
    // Vertex 8 is the second box's first vertex: x of -0.5 moved by 2 gives 1.5. The bounds must
    // grow with it, to 0.5 + 2 = 2.5.
    EXPECT_FLOAT_EQ(target.GetVertices()[8].x, 1.5f);
    EXPECT_FLOAT_EQ(target.GetBounds().GetMax().x, 2.5f);
}

TEST_F(MeshCombinerTest, MirroringReversesTrianglesWithAndWithoutMatrices)
{
    Mesh& triangle = MakeTriangle();
    for (bool useMatrices : {true, false})
    {
        Mesh& target = MakeMesh();
        CombineMeshes({Instance(&triangle, Mirror())}, target, true, useMatrices);
        // The winding flips in both passes, even when the matrices are left out of the positions.
        // The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(target.GetIndices(0), (std::vector<UInt32>{2, 1, 0})) << useMatrices;
        EXPECT_FLOAT_EQ(target.GetVertices()[1].x, useMatrices ? -1.0f : 1.0f) << useMatrices;
    }
}

TEST_F(MeshCombinerTest, MissingChannelsGetTheirDefaults)
{
    Mesh& coloured = MakeTriangle();
    const ColorRGBA32 red[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255)};
    coloured.SetColors32(red, 3);
    const Vector2f uv0[3] = {{0.25f, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.5f}};
    coloured.SetUv(0, uv0, 3);
    Mesh& plain = MakeTriangle();

    Mesh& target = MakeMesh();
    CombineMeshes({Instance(&coloured), Instance(&plain)}, target, true, true);
    const std::vector<ColorRGBA32> colors = target.GetColors32();
    ASSERT_EQ(colors.size(), 6u);
    EXPECT_EQ(colors[0], red[0]);
    // Vertices 3 to 5 come from the plain mesh, and opaque white fills the colours it lacks. A
    // channel that no instance has is not created at all.
    EXPECT_EQ(colors[3], ColorRGBA32(255, 255, 255, 255));
    EXPECT_FALSE(target.HasChannel(kMeshChannelNormal));
    EXPECT_FALSE(target.HasChannel(kMeshChannelTexCoord1)); // no uv1 anywhere, default scale-offset

    Mesh& withUv1 = MakeTriangle();
    const Vector2f uv1[3] = {{0.75f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.75f}};
    withUv1.SetUv(1, uv1, 3);
    Mesh& second = MakeMesh();
    CombineMeshes({Instance(&coloured), Instance(&withUv1)}, second, true, true);
    ASSERT_TRUE(second.HasChannel(kMeshChannelTexCoord1));
    const std::vector<Vector2f> lightmapUv = second.GetUv(1);
    EXPECT_EQ(lightmapUv[0], uv0[0]); // the first's uv0 stands in
    EXPECT_EQ(lightmapUv[3], uv1[0]);

    // A scale-offset other than the default is enough to create uv1 from uv0: 0.25 * 2 + 0.5 = 1
    // and 0.5 * 2 + 0 = 1.
    MeshCombineInstance scaled = Instance(&coloured);
    scaled.lightmapScaleOffset = Vector4f(2.0f, 2.0f, 0.5f, 0.0f);
    Mesh& third = MakeMesh();
    CombineMeshes({scaled}, third, true, true);
    ASSERT_TRUE(third.HasChannel(kMeshChannelTexCoord1));
    EXPECT_EQ(third.GetUv(1)[0], Vector2f(1.0f, 1.0f));
}

TEST_F(MeshCombinerTest, InvalidAndNullInstancesContributeNothing)
{
    Mesh& triangle = MakeTriangle();
    Mesh& empty = MakeMesh(); // no vertex data: skipped, its triangles too
    struct Case
    {
        std::vector<MeshCombineInstance> instances;
        bool merge;
        int vertices;
        std::vector<size_t> indicesPerSubMesh;
    };
    // Without merging, each instance keeps its own sub-mesh, even an empty one, so sub-mesh i
    // still matches instance i: {3, 0, 3} for a null in the middle. A sub-mesh index of 3 or -1
    // also drops the instance's vertices, hence 3 and not 6.
    const Case cases[] = {
        {{Instance(&triangle, Matrix4x4f(), 3), Instance(&triangle)}, false, 3, {0, 3}},
        {{Instance(&triangle, Matrix4x4f(), -1), Instance(&triangle)}, true, 3, {3}},
        {{Instance(&triangle), Instance(nullptr), Instance(&triangle)}, false, 6, {3, 0, 3}},
        {{Instance(&empty), Instance(&triangle)}, true, 3, {3}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        Mesh& target = MakeMesh();
        CombineMeshes(cases[i].instances, target, cases[i].merge, true);
        EXPECT_EQ(target.GetVertexCount(), cases[i].vertices) << i;
        ASSERT_EQ(target.GetSubMeshCount(), cases[i].indicesPerSubMesh.size()) << i;
        for (size_t s = 0; s < cases[i].indicesPerSubMesh.size(); ++s)
            EXPECT_EQ(target.GetIndices(UInt32(s)).size(), cases[i].indicesPerSubMesh[s]) << i << " sub-mesh " << s;
    }
}

TEST_F(MeshCombinerTest, SkinsConcatenateWithRebasedBones)
{
    Mesh& a = MakeTriangle();
    Mesh& b = MakeTriangle();
    std::vector<BoneInfluence> weights(3);
    for (BoneInfluence& w : weights)
    {
        w = BoneInfluence();
        w.weight[0] = 1.0f;
        w.boneIndex[0] = 1;
    }
    ASSERT_TRUE(a.SetBoneWeights(weights.data(), weights.size()));
    ASSERT_TRUE(b.SetBoneWeights(weights.data(), weights.size()));
    std::vector<Matrix4x4f> two(2), three(3);
    a.SetBindposes(two.data(), two.size());
    b.SetBindposes(three.data(), three.size());
    a.SetRootBoneNameHash(77);
    b.SetRootBoneNameHash(88);

    Mesh& target = MakeMesh();
    CombineMeshes({Instance(nullptr), Instance(&a), Instance(&b)}, target, true, true);
    EXPECT_EQ(target.GetBindposeCount(), 5);
    EXPECT_EQ(target.GetBoneNameHashes().size(), 5u);
    ASSERT_EQ(target.GetBoneWeights().size(), 6u);
    EXPECT_EQ(target.GetBoneWeights()[0].boneIndex[0], 1);
    // Vertex 3 is b's first. Its bone 1 moves past a's two bind poses to 1 + 2 = 3.
    EXPECT_EQ(target.GetBoneWeights()[3].boneIndex[0], 3);
    EXPECT_EQ(target.GetRootBoneNameHash(), 77u); // the first instance with a mesh
}

TEST_F(MeshCombinerTest, RefusalsLeaveTheTargetUnchanged)
{
    Mesh& big = MakeMeshWithVertices(40000);
    Mesh& target = MakeBoxMesh();
    Mesh& locked = MakeBoxMesh();
    locked.SetIsReadable(false);
    // Three reasons to refuse: two meshes of 40000 vertices make 80000, more than 16-bit indices
    // can reach; a source that is not readable; and the target as its own source.
    const std::vector<MeshCombineInstances> refused = {
        {Instance(&big), Instance(&big)},
        {Instance(&locked)},
        {Instance(&target)},
    };
    for (const MeshCombineInstances& instances : refused)
    {
        CombineMeshes(instances, target, true, true);
        EXPECT_EQ(target.GetVertexCount(), 8);
        EXPECT_EQ(target.GetIndices(0).size(), 36u);
    }
}
