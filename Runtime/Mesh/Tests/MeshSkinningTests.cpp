// The mesh's skinning views: bone index range, influence forms, per-bone bounds.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Mesh/MeshSkinning.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"

namespace
{
// Builds on MeshTest, so each mesh made here is destroyed in TearDown and logged errors can be
// read through Errors().
class MeshSkinningTest : public meshtest::MeshTest
{
protected:
    // Three vertices on the x axis at 1, 2, 3; two bind poses: identity and
    // a move by (10, 0, 0).
    Mesh& MakeSkinMesh(const std::vector<BoneInfluence>& skin)
    {
        Mesh& mesh = MakeMesh();
        const Vector3f positions[3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
        mesh.SetVertices(positions, 3);
        // A new matrix is the identity, so poses[0] needs no assignment and bone 0 leaves
        // positions where they are.
        Matrix4x4f poses[2];
        poses[1].SetTranslate(Vector3f(10, 0, 0));
        mesh.SetBindposes(poses, 2);
        // With an empty list the mesh never receives influences, which is the unskinned case.
        // Otherwise the list needs one entry per vertex, three here.
        if (!skin.empty())
            EXPECT_TRUE(mesh.SetBoneWeights(skin.data(), skin.size()));
        return mesh;
    }
};

// The whole weight sits in the first slot. The three unused slots name bone 0 with weight 0, which
// keeps them inside the range of valid bones.
const BoneInfluence kSkinBone0 = {{1, 0, 0, 0}, {0, 0, 0, 0}};
const BoneInfluence kSkinBone1 = {{1, 0, 0, 0}, {1, 0, 0, 0}};
} // namespace

TEST(MeshSkinningForms, TwoBoneWeightsOverTheirSum)
{
    // The first two weights are kept and divided by their sum: 0.6 and 0.2 give 0.6 / 0.8 = 0.75
    // and 0.2 / 0.8 = 0.25. When both are 0 the division is avoided and the first bone takes
    // everything, even if slots 2 and 3 carry weight.
    const struct
    {
        BoneInfluence in;
        float w0, w1;
    } cases[] = {
        {{{0.6f, 0.2f, 0.2f, 0}, {3, 4, 5, 6}}, 0.75f, 0.25f},
        {{{0.25f, 0.25f, 0.5f, 0}, {3, 4, 5, 6}}, 0.5f, 0.5f},
        {{{0, 0, 0.5f, 0.5f}, {3, 4, 5, 6}}, 1.0f, 0.0f}, // sum 0: no NaN
        {{{0, 0, 0, 0}, {3, 4, 5, 6}}, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        const BoneInfluence2 two = MakeTwoBoneInfluence(c.in);
        EXPECT_FLOAT_EQ(c.w0, two.weight[0]);
        EXPECT_FLOAT_EQ(c.w1, two.weight[1]);
        // The two bone indices are copied as they are, also when the weights fell back to (1, 0).
        EXPECT_EQ(3, two.boneIndex[0]);
        EXPECT_EQ(4, two.boneIndex[1]);
    }
}

TEST_F(MeshSkinningTest, AMeshWithoutInfluencesHasNoViews)
{
    Mesh& mesh = MakeSkinMesh({});
    EXPECT_EQ(0, mesh.GetMaxBoneIndex());
    EXPECT_EQ(0, mesh.GetMinBoneIndex());
    for (int bones : {1, 2, 4})
        EXPECT_EQ(nullptr, mesh.GetSkinInfluence(bones)) << bones;
}

TEST_F(MeshSkinningTest, InfluenceFormsFollowTheSkin)
{
    // Vertex 0 exercises the division, vertex 1 is a plain single bone, and vertex 2 has its whole
    // weight in the third slot, so its two-bone form has a sum of 0.
    Mesh& mesh = MakeSkinMesh({{{0.6f, 0.2f, 0.2f, 0}, {1, 0, 1, 0}}, kSkinBone0, {{0, 0, 1, 0}, {1, 1, 0, 0}}});
    // The four-bone form is the mesh's own influence array, not a copy, so the pointers must be
    // equal.
    EXPECT_EQ(mesh.GetBoneWeights().data(), mesh.GetSkinInfluence(4));
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh.GetSkinInfluence(2));
    ASSERT_NE(nullptr, two);
    EXPECT_FLOAT_EQ(0.75f, two[0].weight[0]);
    EXPECT_FLOAT_EQ(0.25f, two[0].weight[1]);
    EXPECT_FLOAT_EQ(1.0f, two[2].weight[0]) << "a zero sum gives (1, 0)";
    EXPECT_FLOAT_EQ(0.0f, two[2].weight[1]);
    // The one-bone form is a bare bone index per vertex, taken from the first slot: 1 for vertex 0
    // and 0 for vertex 1. It carries no weight.
    const SInt32* one = static_cast<const SInt32*>(mesh.GetSkinInfluence(1));
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(1, one[0]);
    EXPECT_EQ(0, one[1]);
    // Forms exist for 1, 2 and 4 bones. Any other count, such as 3, gives null even though the
    // mesh is skinned.
    EXPECT_EQ(nullptr, mesh.GetSkinInfluence(3));
    EXPECT_EQ(1, mesh.GetMaxBoneIndex());
}

TEST_F(MeshSkinningTest, BoneIndicesOutsideTheBonesAreRefused)
{
    // Two bind poses make 0 and 1 the valid indices. 2 is the first one past the end, and the
    // negative rows show that the lower side is checked too.
    const struct
    {
        const char* what;
        SInt32 index; // vertex 1's third bone (weight 0: still checked)
        bool ok;
    } cases[] = {
        {"in range", 1, true},
        {"one past the bones", 2, false},
        {"negative", -1, false},
        {"most negative", std::numeric_limits<SInt32>::min(), false},
    };
    for (const auto& c : cases)
    {
        BoneInfluence odd = kSkinBone0;
        odd.boneIndex[2] = c.index;
        Mesh& mesh = MakeSkinMesh({kSkinBone0, odd, kSkinBone1});
        // The log lasts for the whole test, so it is cleared on each pass. Otherwise the count
        // below would include errors from earlier rows.
        Log().Clear();
        EXPECT_EQ(c.ok, CheckBoneInfluences(mesh, mesh.GetBindposeCount(), &mesh)) << c.what;
        EXPECT_EQ(c.ok ? 0u : 1u, Log().Count()) << c.what;
        if (!c.ok)
            EXPECT_EQ(std::vector<std::string>{"Bone influences do not match bones."}, Errors());
        // The per-bone boxes never reach outside their array.
        const std::vector<MeshMinMaxAABB>& bounds = mesh.GetCachedBonesBounds();
        EXPECT_EQ(2u, bounds.size());
    }
}

TEST_F(MeshSkinningTest, PerBoneBoxesInBindPoseSpace)
{
    // Bone 0 weighs vertices 0 and 1; bone 1 vertex 2; vertex 1 also names bone 1 with weight 0.
    const BoneInfluence zeroWeightBone1 = {{1, 0, 0, 0}, {0, 1, 0, 0}};
    // Vertices 0 and 1 belong to bone 0, whose pose is the identity, so its box runs from x = 1 to
    // 2. Vertex 2 goes through bone 1's pose: 3 + 10 = 13. Had the zero weight counted, bone 1's
    // box would start at 2 + 10 = 12.
    Mesh& mesh = MakeSkinMesh({kSkinBone0, zeroWeightBone1, kSkinBone1});
    const std::vector<MeshMinMaxAABB>& bounds = mesh.GetCachedBonesBounds();
    ASSERT_EQ(2u, bounds.size());
    EXPECT_EQ(Vector3f(1, 0, 0), bounds[0].m_Min);
    EXPECT_EQ(Vector3f(2, 0, 0), bounds[0].m_Max);
    EXPECT_EQ(Vector3f(13, 0, 0), bounds[1].m_Min) << "only vertex 2, moved by its bind pose";
    EXPECT_EQ(Vector3f(13, 0, 0), bounds[1].m_Max);

    // A bone no vertex weighs keeps an empty box.
    Mesh& lonely = MakeSkinMesh({kSkinBone0, kSkinBone0, kSkinBone0});
    EXPECT_FALSE(lonely.GetCachedBonesBounds()[1].IsValid());
    // The empty box starts at infinity so that the first point added would set both corners.
    // Callers must ask IsValid() before using the corners of a bone without vertices.
    EXPECT_TRUE(std::isinf(lonely.GetCachedBonesBounds()[1].m_Min.x));
}

TEST_F(MeshSkinningTest, BlendShapesWidenByTheMovedCorner)
{
    Mesh& mesh = MakeSkinMesh({kSkinBone0, kSkinBone0, kSkinBone1});
    BlendShapeData& shapes = mesh.GetBlendShapeDataForWrite();
    BlendShapeVertex up;
    up.vertex = Vector3f(0, 2, 0);
    // Vertex 2 is the one bone 1 weighs, so the shape can widen only bone 1's box.
    up.index = 2;
    shapes.vertices.push_back(up);
    MeshBlendShape shape;
    shape.vertexCount = 1;
    shapes.shapes.push_back(shape);
    shapes.fullWeights.push_back(100);
    BlendShapeVertex stray = up;
    stray.index = 99; // past the vertices: ignored
    shapes.vertices.push_back(stray);
    std::vector<MeshMinMaxAABB> bounds(2);
    // The caller provides the array, with one box per bone, and the result is written into it.
    // This bypasses the cached boxes.
    mesh.ComputeBonesBounds(bounds);
    // The box covers the vertex both at rest and moved: the minimum keeps y = 0 while the maximum
    // rises to y = 2.
    EXPECT_EQ(Vector3f(13, 0, 0), bounds[1].m_Min);
    EXPECT_EQ(Vector3f(13, 2, 0), bounds[1].m_Max);
    EXPECT_EQ(Vector3f(2, 0, 0), bounds[0].m_Max) << "vertex 1 did not move";
}

TEST_F(MeshSkinningTest, BlendShapeCornersOnStackAndHeapAgree)
{
    // 165 vertices keep the corner arrays on the stack, 166 take them from the heap.
    for (const int count : {1, 165, 166, 400})
    {
        Mesh& mesh = MakeMesh();
        std::vector<Vector3f> positions(static_cast<size_t>(count));
        std::vector<BoneInfluence> skin(static_cast<size_t>(count), kSkinBone0);
        for (int v = 0; v < count; ++v)
            positions[size_t(v)] = Vector3f(float(v), 0, 0);
        // The last vertex alone goes to bone 1. With a count of 1 it is also the first, which
        // leaves bone 0 without vertices; the last branch of the loop covers that.
        skin.back() = kSkinBone1;
        mesh.SetVertices(positions.data(), size_t(count));
        Matrix4x4f poses[2];
        poses[1].SetTranslate(Vector3f(10, 0, 0));
        mesh.SetBindposes(poses, 2);
        ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), skin.size()));
        BlendShapeData& shapes = mesh.GetBlendShapeDataForWrite();
        BlendShapeVertex down;
        down.vertex = Vector3f(0, -3, 0);
        down.index = UInt32(count - 1);
        shapes.vertices.push_back(down);
        MeshBlendShape shape;
        shape.vertexCount = 1;
        shapes.shapes.push_back(shape);
        shapes.fullWeights.push_back(100);
        std::vector<MeshMinMaxAABB> bounds(2);
        mesh.ComputeBonesBounds(bounds);
        const float last = float(count - 1);
        // For 165 vertices the last one is at x = 164, which the bind pose moves to 174. The shape
        // pulls y down to -3, so this time the minimum moves and the maximum stays at 0. Bone 0's
        // box ends one vertex earlier, at 163.
        EXPECT_EQ(Vector3f(last + 10, -3, 0), bounds[1].m_Min) << count;
        EXPECT_EQ(Vector3f(last + 10, 0, 0), bounds[1].m_Max) << count;
        if (count > 1)
        {
            EXPECT_EQ(Vector3f(0, 0, 0), bounds[0].m_Min) << count;
            EXPECT_EQ(Vector3f(last - 1, 0, 0), bounds[0].m_Max) << count;
        }
        else
            EXPECT_FALSE(bounds[0].IsValid());
    }
}

TEST_F(MeshSkinningTest, BindPoseCountChangesRecomputeTheBoxes)
{
    Mesh& mesh = MakeSkinMesh({kSkinBone0, kSkinBone0, kSkinBone1});
    // This first request fills the cache with 3 + 10 = 13. Without it there would be no old value
    // for the next check to find.
    EXPECT_EQ(Vector3f(13, 0, 0), mesh.GetCachedBonesBounds()[1].m_Max);
    Matrix4x4f moved[2];
    moved[1].SetTranslate(Vector3f(20, 0, 0));
    mesh.SetBindposes(moved, 2);
    // Replacing poses with the same number of poses does not drop the cached boxes, so they still
    // show the old move by 10.
    EXPECT_EQ(Vector3f(13, 0, 0), mesh.GetCachedBonesBounds()[1].m_Max) << "same count: kept";
    Matrix4x4f three[3];
    three[1].SetTranslate(Vector3f(20, 0, 0));
    // Going from two poses to three changes the size the box array needs, so the boxes are
    // computed again with the new move: 3 + 20 = 23. The third pose is the identity and has no
    // vertices.
    mesh.SetBindposes(three, 3);
    ASSERT_EQ(3u, mesh.GetCachedBonesBounds().size());
    EXPECT_EQ(Vector3f(23, 0, 0), mesh.GetCachedBonesBounds()[1].m_Max) << "a new count: recomputed";
    // After an explicit clear the boxes come from the current poses. These also move bone 1 by 20,
    // so the result is 23 again.
    mesh.ClearSkinCache();
    mesh.SetBindposes(moved, 2);
    EXPECT_EQ(Vector3f(23, 0, 0), mesh.GetCachedBonesBounds()[1].m_Max);
}
