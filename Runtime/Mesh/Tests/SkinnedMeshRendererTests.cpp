/*
 * Checks how a skinned renderer gets its bounds, bone matrices, blend-shape weights, draw calls
 * and baked meshes from a mesh and its bones, against values worked out by hand from a two-bone
 * strip. A test builds the mesh, bones and renderer through the fixture, changes an input, then
 * reads the result back or looks at logged errors and recorded device calls. The mesh settings are
 * shared state: a test edits the fixture's copy and must apply it again before it counts. Errors
 * gather over a whole test, so later counts include earlier ones.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Mesh/LODGroup.h"
#include "Runtime/Mesh/Tests/SkinnedRendererTestSupport.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/Tests/FakeAnimation.h"

namespace
{
using skinnedtest::NameHash;

// Extent is half the size, so a box from 0 to 1 has centre 0.5 and extent 0.5. A NaN fails too,
// since no comparison with it holds.
void ExpectBox(const AABB& box, const Vector3f& centre, const Vector3f& extent)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(box.m_Center[axis], centre[axis], 1e-5f) << "centre " << axis;
        EXPECT_NEAR(box.m_Extent[axis], extent[axis], 1e-5f) << "extent " << axis;
    }
}

class SkinnedMeshRendererTest : public skinnedtest::SkinnedRendererTest
{
protected:
    // Bone 0 and bone 1 as game objects of their own at the given world positions.
    std::vector<Transform*> MakeBones(const Vector3f& first, const Vector3f& second)
    {
        // Neither bone has a parent, so moving the renderer leaves them in place and moving one
        // leaves the other. The names match the strip's bone name hashes, in the same order.
        return {&TransformOf(MakeSkinGameObject("Hips", first)), &TransformOf(MakeSkinGameObject("Spine", second))};
    }
    // Marks the transform dirty before the read, so a test that has just moved a bone or changed a
    // setting gets bounds worked out after that change.
    static AABB WorldBounds(SkinnedMeshRenderer& renderer)
    {
        renderer.SetTransformDirty();
        return renderer.GetWorldBounds();
    }
};

TEST_F(SkinnedMeshRendererTest, DefaultsAndReset)
{
    SkinnedMeshRenderer& renderer = MakeSkinnedRenderer(nullptr);
    EXPECT_EQ(renderer.GetRendererType(), kRendererSkinnedMesh);
    EXPECT_EQ(renderer.GetQuality(), 0);
    EXPECT_FALSE(renderer.GetUpdateWhenOffscreen());
    EXPECT_TRUE(renderer.IsAABBDirty());
    EXPECT_EQ(renderer.GetMesh(), nullptr);
    renderer.SetQuality(2);
    renderer.SetUpdateWhenOffscreen(true);
    // A box set by hand counts as known bounds, so it clears the dirty flag. All three values now
    // differ from the defaults, so a Reset that did nothing would fail below.
    renderer.SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    EXPECT_FALSE(renderer.IsAABBDirty());
    renderer.Reset();
    EXPECT_EQ(renderer.GetQuality(), 0);
    EXPECT_FALSE(renderer.GetUpdateWhenOffscreen());
    ExpectBox(renderer.GetStoredAABB(), Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

TEST_F(SkinnedMeshRendererTest, BoundsFollowTheBonesFromTheRoot)
{
    Mesh& mesh = MakeStripMesh();
    // The renderer stands at x = 10; its bones at the rest pose near the origin.
    SkinnedMeshRenderer& renderer = MakeSkinnedRenderer(&mesh, MakeBones(Vector3f(0, 0, 0), Vector3f(0, 1, 0)),
                                                        Vector3f(10, 0, 0));
    // Bone 0 holds the vertices at y = 0 and bone 1 those at y = 1, each with x from 0 to 1, so
    // the union is centred at (0.5, 0.5, 0). The renderer's own x = 10 plays no part in the world
    // box.
    ExpectBox(WorldBounds(renderer), Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0));
    // The stored box is in the root's space. With no root bone set, the root is the renderer's own
    // transform: 0.5 - 10 = -9.5.
    ExpectBox(renderer.GetStoredAABB(), Vector3f(-9.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0));
    EXPECT_FALSE(renderer.IsAABBDirty());
    ExpectBox(renderer.GetLocalAABB(), Vector3f(-9.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0));

    // Stored bounds move with the root only; a bone moving is not seen...
    Transform& spine = *renderer.GetBones()[1];
    // With Spine at y = 3 the bones span y 0 to 3. A centre still at 0.5 shows that the stored box
    // was used.
    spine.SetPosition(Vector3f(0, 3, 0));
    ExpectBox(WorldBounds(renderer), Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0));
    // ...until the bounds come from the bones every frame.
    renderer.SetUpdateWhenOffscreen(true);
    // Now y runs from 0 to 3, so centre and extent are both 1.5.
    ExpectBox(WorldBounds(renderer), Vector3f(0.5f, 1.5f, 0), Vector3f(0.5f, 1.5f, 0));
    ExpectBox(renderer.GetLocalAABB(), Vector3f(-9.5f, 1.5f, 0), Vector3f(0.5f, 1.5f, 0));
    // Stored bounds set by hand do not change what culling uses.
    renderer.SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(100, 100, 100)));
    ExpectBox(WorldBounds(renderer), Vector3f(0.5f, 1.5f, 0), Vector3f(0.5f, 1.5f, 0));
    ExpectBox(renderer.GetStoredAABB(), Vector3f(0, 0, 0), Vector3f(100, 100, 100));
}

TEST_F(SkinnedMeshRendererTest, WithoutBonesOrMeshTheBoundsAreZeroAndStayDirty)
{
    Mesh& mesh = MakeStripMesh();
    std::vector<Transform*> bones = MakeBones(Vector3f(0, 0, 0), Vector3f(0, 1, 0));
    // The renderer takes its list while both bones exist, so destroying them leaves two entries
    // that resolve to nothing, which is a different case from an empty list.
    SkinnedMeshRenderer& orphan = MakeSkinnedRenderer(&mesh, bones);
    // Every bone gone: the identity for each, and no bone resolved is a failure.
    DestroyObjectChecked(bones[0]->GetGameObject());
    DestroyObjectChecked(bones[1]->GetGameObject());
    SkinnedMeshRenderer& bare = MakeSkinnedRenderer(nullptr);
    // Weights of 0 give every bone an empty box: an empty union is no bounds (not NaN).
    Mesh& weightless = MakeStripMesh();
    // This strip gets live bones and keeps valid bone indices; only the weights go, which
    // separates it from the missing-bone case.
    std::vector<BoneInfluence> skin = weightless.GetBoneWeights();
    for (BoneInfluence& influence : skin)
        influence.weight[0] = 0.0f;
    ASSERT_TRUE(weightless.SetBoneWeights(skin.data(), skin.size()));
    SkinnedMeshRenderer& empty = MakeSkinnedRenderer(&weightless, MakeBones(Vector3f(0, 0, 0), Vector3f(0, 1, 0)));
    for (SkinnedMeshRenderer* renderer : {&orphan, &bare, &empty})
    {
        ExpectBox(WorldBounds(*renderer), Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        ExpectBox(renderer->GetStoredAABB(), Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        // The zero box is a fallback and not a computed result, so the flag must stay set.
        EXPECT_TRUE(renderer->IsAABBDirty());
    }
    Matrix4x4f matrices[2];
    // The array has room for both bones, so the refusal comes from the unresolved bones and not
    // from the count.
    EXPECT_FALSE(orphan.GetBoneWorldMatrices(matrices, 2));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SkinnedMeshRendererTest, BlendShapeOnlyMeshesKeepTheRootScale)
{
    Mesh& mesh = MakeStripMesh(false);
    AddBlendShapeChannels(mesh, {"Open"});
    SkinnedMeshRenderer& renderer = MakeSkinnedRenderer(&mesh, {}, Vector3f(1, 0, 0));
    TransformOf(*renderer.GetGameObject()).SetLocalScale(Vector3f(2, 2, 2));
    queries.blendWeights = 1;
    SetMeshSettings(queries);
    // The rest strip spans 0 to 1. Scaled by 2 and moved by x = 1 it spans 1 to 3 in x and 0 to 2
    // in y. The scale stays in the world matrix, so the transform type and the inverse scale (1 /
    // 2 = 0.5) have to report it.
    ExpectBox(WorldBounds(renderer), Vector3f(2, 1, 0), Vector3f(1, 1, 0));
    EXPECT_EQ(renderer.GetTransformType(), kUniformScaleTransform);
    EXPECT_FLOAT_EQ(renderer.GetInverseScale(), 0.5f);
    EXPECT_FLOAT_EQ(renderer.GetWorldMatrix().Get(0, 0), 2.0f);
}

TEST_F(SkinnedMeshRendererTest, BonesPerVertexOtherThanOneMarkNonUniformScale)
{
    Mesh& mesh = MakeStripMesh();
    SkinnedMeshRenderer& renderer = MakeSkinnedRenderer(&mesh, MakeBones(Vector3f(0, 0, 0), Vector3f(0, 1, 0)));
    struct Row
    {
        int quality, blendWeights;
        bool nonUniformBit;
    };
    // Quality 0 takes the bone count from the settings and another value replaces it: {1, 4} skins
    // with one bone and leaves the bit clear, while {2, 1} sets it although the settings say one.
    const Row rows[] = {{0, 1, false}, {0, 2, true}, {0, 4, true}, {1, 4, false}, {2, 1, true}, {4, 1, true}};
    for (const Row& row : rows)
    {
        // The trace number packs both inputs: 14 is quality 1 with blendWeights 4.
        SCOPED_TRACE(row.quality * 10 + row.blendWeights);
        renderer.SetQuality(row.quality);
        queries.blendWeights = row.blendWeights;
        SetMeshSettings(queries);
        // The box is not used; the call makes the renderer work out its transform type and world
        // matrix for this row.
        WorldBounds(renderer);
        EXPECT_EQ((renderer.GetTransformType() & kNonUniformScaleTransform) != 0, row.nonUniformBit);
        EXPECT_EQ(renderer.GetWorldMatrix().Get(0, 0), 1.0f);
    }
}

TEST_F(SkinnedMeshRendererTest, AnimatorReleasingItsDataUnbindsTheRenderer)
{
    fakeanimation::ScopedFakeAnimation animation;
    GameObject& character = MakeSkinGameObject("Character");
    Animator& animator = AddTo<Animator>(character);
    Matrix4x4f hips, spine;
    spine.SetTranslate(Vector3f(0, 2, 0));
    // The nodes stand in another order than the mesh's Hips, Spine, so matching by position would
    // give other indices than matching by name hash.
    animator.nodes = {{NameHash("Root"), Matrix4x4f()}, {NameHash("Spine"), spine}, {NameHash("Hips"), hips}};
    Mesh& mesh = MakeStripMesh();
    // The renderer sits below the animated object and gets no bone list, so its matrices have to
    // come from the Animator above it.
    SkinnedMeshRenderer& renderer =
        AddTo<SkinnedMeshRenderer>(MakeSkinGameObject("Body", Vector3f(0, 0, 0), &TransformOf(character)));
    renderer.SetMesh(&mesh);

    Matrix4x4f matrices[2];
    // Nothing has called BindToAnimator yet: the first fetch binds on demand.
    ASSERT_TRUE(renderer.GetBoneWorldMatrices(matrices, 2));
    EXPECT_EQ(renderer.GetBoundAnimator(), &animator);
    ASSERT_EQ(renderer.GetSkeletonIndices().size(), 2u);
    // Entry i is the skeleton node of mesh bone i: Hips is node 2 and Spine is node 1.
    EXPECT_EQ(renderer.GetSkeletonIndices()[0], 2);
    EXPECT_EQ(renderer.GetSkeletonIndices()[1], 1);
    EXPECT_FLOAT_EQ(matrices[1].GetPosition().y, 2.0f);
    EXPECT_EQ(animator.bindCalls, 1);
    // More matrices than mapped bones are refused, not read past the map.
    Matrix4x4f three[3];
    EXPECT_FALSE(renderer.GetBoneWorldMatrices(three, 3));

    // The index map has to go together with the pointer, since its numbers only mean something in
    // that Animator's node order.
    animator.ReleaseBoundData();
    EXPECT_EQ(renderer.GetBoundAnimator(), nullptr);
    EXPECT_TRUE(renderer.GetSkeletonIndices().empty());
    // The next fetch binds again.
    ASSERT_TRUE(renderer.GetBoneWorldMatrices(matrices, 2));
    EXPECT_EQ(animator.bindCalls, 2);
    EXPECT_EQ(renderer.GetBoundAnimator(), &animator);
    // Hips at y = 0 and Spine at y = 2 put the vertices at y 0 and 2, so centre and extent are
    // both 1.
    ExpectBox(WorldBounds(renderer), Vector3f(0.5f, 1.0f, 0), Vector3f(0.5f, 1.0f, 0));

    // An Animator going away leaves no pointer behind.
    DestroyObjectChecked(&animator);
    EXPECT_EQ(renderer.GetBoundAnimator(), nullptr);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SkinnedMeshRendererTest, BindingRefusesMismatchedBonesAndUnknownHashes)
{
    fakeanimation::ScopedFakeAnimation animation;
    GameObject& character = MakeSkinGameObject("Character");
    Animator& animator = AddTo<Animator>(character);
    animator.nodes = {{NameHash("Hips"), Matrix4x4f()}};
    Mesh& mesh = MakeStripMesh();
    SkinnedMeshRenderer& renderer =
        AddTo<SkinnedMeshRenderer>(MakeSkinGameObject("Body", Vector3f(0, 0, 0), &TransformOf(character)));
    renderer.SetMesh(&mesh);
    Matrix4x4f matrices[2];
    EXPECT_FALSE(renderer.GetBoneWorldMatrices(matrices, 2)); // "Spine" is not in the skeleton
    ASSERT_EQ(Errors().size(), 1u);
    // rfind starting at 0 can match only at the start, so this is a prefix test and the text after
    // the bracket is left open.
    EXPECT_EQ(Errors()[0].rfind("The input bones do not match the skeleton of the Avatar(", 0), 0u);
    // Hips was found, yet the map is empty: a partial match is not kept.
    EXPECT_TRUE(renderer.GetSkeletonIndices().empty());

    // One hash against two bind poses. The count is refused with a message of its own, although
    // Hips alone is in the skeleton.
    mesh.SetBoneNameHashes({NameHash("Hips")});
    renderer.BindToAnimator();
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[1], "Bones do not match bindpose.");
    EXPECT_EQ(renderer.GetBoundAnimator(), nullptr);
}

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsGrowToTheChannelCount)
{
    Mesh& mesh = MakeStripMesh();
    AddBlendShapeChannels(mesh, {"A", "B", "C"});
    SkinnedMeshRenderer& renderer = MakeSkinnedRenderer(&mesh);
    EXPECT_EQ(renderer.GetBlendShapeChannelCount(), 3u);
    // The channel count comes from the mesh, while the weights stay unallocated until the first
    // valid write; until then a read gives 0.
    EXPECT_TRUE(renderer.GetBlendShapeWeights().empty());
    EXPECT_EQ(renderer.GetBlendShapeWeight(1), 0.0f);
    renderer.SetBlendShapeWeight(2, 50.0f);
    ASSERT_EQ(renderer.GetBlendShapeWeights().size(), 3u);
    EXPECT_EQ(renderer.GetBlendShapeWeight(2), 50.0f);
    EXPECT_EQ(renderer.GetBlendShapeWeight(0), 0.0f);
    // Reading outside the range quietly gives 0, whereas the writes further down log an error
    // each.
    EXPECT_EQ(renderer.GetBlendShapeWeight(3), 0.0f);
    EXPECT_EQ(renderer.GetBlendShapeWeight(-1), 0.0f);
    EXPECT_TRUE(Errors().empty());
    renderer.SetBlendShapeWeight(3, 1.0f);
    renderer.SetBlendShapeWeight(-1, 1.0f);
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0], "Array index (3) is out of bounds (size=3)");
    EXPECT_EQ(Errors()[1], "Array index (-1) is out of bounds (size=3)");
    // The mesh going away leaves no channels.
    DestroyObjectChecked(&mesh);
    EXPECT_EQ(renderer.GetBoundMesh(), nullptr);
    EXPECT_EQ(renderer.GetBlendShapeChannelCount(), 0u);
}

TEST_F(SkinnedMeshRendererTest, DrawingNeedsSkinOrBlendShapes)
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    // Having no mesh is a normal state and draws nothing in silence; a mesh with neither skin nor
    // blend shapes is reported.
    SkinnedMeshRenderer& bare = MakeSkinnedRenderer(nullptr);
    bare.Render(0, channels);
    EXPECT_TRUE(Errors().empty());

    Mesh& rigid = MakeStripMesh(false);
    SkinnedMeshRenderer& plain = MakeSkinnedRenderer(&rigid);
    plain.Render(0, channels);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "SkinnedMeshRenderer requires a mesh with skinning or blendshape information.");
    EXPECT_EQ(Device().CountCalls("VBO.DrawVBO"), 0u);

    Mesh& mesh = MakeStripMesh();
    SkinnedMeshRenderer& renderer = MakeSkinnedRenderer(&mesh, MakeBones(Vector3f(0, 0, 0), Vector3f(0, 1, 0)));
    // A subset past the last sub-mesh draws the last one; a negative one nothing.
    renderer.Render(3, channels);
    renderer.Render(-1, channels);
    // Two Render calls leave one draw: subset 3 falls back to sub-mesh 0 and -1 is dropped. The 6
    // and the 4 equal the strip's index and vertex counts.
    EXPECT_EQ(CallsNamed("VBO.DrawVBO"), std::vector<std::string>({"0, 6, 0, 0, 4"}));
    EXPECT_NE(renderer.GetVertexBuffer(), nullptr);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(SkinnedMeshRendererTest, BakeMeshSnapshotsTheDeformationInTheRendererFrame)
{
    Mesh& mesh = MakeStripMesh();
    // Spine raised by one: its two vertices land at y = 2.
    SkinnedMeshRenderer& renderer =
        MakeSkinnedRenderer(&mesh, MakeBones(Vector3f(0, 0, 0), Vector3f(0, 2, 0)), Vector3f(5, 0, 0));
    Mesh& baked = MakeMesh();
    renderer.BakeMesh(baked);
    ASSERT_EQ(baked.GetVertexCount(), 4);
    const std::vector<Vector3f> vertices = baked.GetVertices();
    // Spine's vertices have y = 1 in the mesh; the bind pose takes them to 0 and the bone puts
    // them at 2. The renderer stands at x = 5, so world x of 0 and 1 become -5 and -4 in its
    // space.
    const Vector3f expected[4] = {{-5, 0, 0}, {-4, 0, 0}, {-5, 2, 0}, {-4, 2, 0}};
    for (int v = 0; v < 4; ++v)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(vertices[v][axis], expected[v][axis], 1e-5f) << v;
    EXPECT_EQ(baked.GetNormals().size(), 4u);
    // The baked vertices are already deformed; weights carried over would let them be skinned a
    // second time.
    EXPECT_TRUE(baked.GetBoneWeights().empty());
    EXPECT_EQ(baked.GetSubMeshCount(), 1u);
    EXPECT_EQ(baked.GetIndices(0), std::vector<UInt32>({0, 2, 1, 1, 2, 3}));
    ExpectBox(baked.GetBounds(), Vector3f(-4.5f, 1, 0), Vector3f(0.5f, 1, 0));
    // The renderer's own buffer and root are as before.
    EXPECT_EQ(renderer.GetVertexBuffer(), nullptr);
    EXPECT_TRUE(renderer.GetRootBone().IsNull());
    EXPECT_EQ(mesh.GetBoneWeights().size(), 4u);

    // Baking into the source mesh itself is refused: it would skin from freed data.
    renderer.BakeMesh(mesh);
    EXPECT_EQ(mesh.GetBoneWeights().size(), 4u);
    // Still the rest height; a bake would have moved this vertex to y = 2.
    EXPECT_NEAR(mesh.GetVertices()[2].y, 1.0f, 1e-6f);
}
} // namespace

namespace
{
TEST_F(SkinnedMeshRendererTest, MeshServicesAnswerForTheRenderer)
{
    Mesh& mesh = MakeStripMesh();
    std::vector<Transform*> bones = MakeBones(Vector3f(0, 0, 0), Vector3f(0, 1, 0));
    SkinnedMeshRenderer& renderer = MakeSkinnedRenderer(&mesh, bones);
    MeshServices& services = GetMeshServices();
    EXPECT_EQ(services.GetMesh(renderer), &mesh);
    // Until a root bone is set, the renderer's own transform stands in for it.
    EXPECT_EQ(services.GetRootTransform(renderer), &TransformOf(*renderer.GetGameObject()));
    renderer.SetRootBone(PPtr<Transform>(bones[1]));
    EXPECT_EQ(services.GetRootTransform(renderer), bones[1]);
    auto* cloth = reinterpret_cast<SkinnedCloth*>(&renderer); // only stored, never used
    services.SetCloth(renderer, cloth);
    EXPECT_EQ(services.GetCloth(renderer), cloth);
    services.SetCloth(renderer, nullptr);
    EXPECT_EQ(renderer.GetCloth(), nullptr);
    // Nothing visible: nothing skinned.
    dynamic_array<SkinnedMeshRenderer*> skinned;
    skinned.push_back(&renderer);
    // The list is both input and output: the renderer has had no visible message, so the pass
    // takes it out.
    services.SkinPass(0, skinned);
    EXPECT_TRUE(skinned.empty());
}
} // namespace

namespace
{
TEST_F(SkinnedMeshRendererTest, VisibleEnabledActiveRenderersAreListedForSkinning)
{
    Mesh& mesh = MakeStripMesh();
    SkinnedMeshRenderer& renderer = MakeSkinnedRenderer(&mesh, MakeBones(Vector3f(0, 0, 0), Vector3f(0, 1, 0)));
    // The count is not tied to this renderer, so the test compares with the value before and not
    // with zero.
    const size_t before = GetSkinListCount();
    EXPECT_FALSE(renderer.IsInSkinList());
    MessageData data;
    renderer.SendMessageAny(kOnBecameVisible, data);
    EXPECT_TRUE(renderer.IsVisible());
    EXPECT_TRUE(renderer.IsInSkinList());
    EXPECT_TRUE(renderer.m_SkinOnDraw);
    EXPECT_EQ(GetSkinListCount(), before + 1);
    renderer.SetEnabled(false);
    // The list is checked after the scene node update that follows SetEnabled. Visibility survives
    // the disabling, so enabling again lists the renderer without a new message.
    renderer.UpdateSceneNode();
    EXPECT_FALSE(renderer.IsInSkinList());
    renderer.SetEnabled(true);
    renderer.UpdateSceneNode();
    EXPECT_TRUE(renderer.IsInSkinList());
    renderer.SendMessageAny(kOnBecameInvisible, data);
    EXPECT_FALSE(renderer.IsVisible());
    EXPECT_FALSE(renderer.IsInSkinList());
    renderer.SendMessageAny(kOnBecameVisible, data);
    // Deactivating takes the renderer off the list directly, with no UpdateSceneNode call in
    // between.
    renderer.GetGameObject()->Deactivate(0);
    EXPECT_FALSE(renderer.IsInSkinList());

    // The mesh's change reaches the renderer: its buffer is refilled at the next skin.
    renderer.m_SourceChanged = false;
    const Vector3f moved[4] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    // The flag was cleared just before, so only this call can have set it again.
    mesh.SetVertices(moved, 4);
    EXPECT_TRUE(renderer.m_SourceChanged);
}
} // namespace

namespace
{
// Gives the names of the object's serialized fields in order, from firstOwnField on, so that
// inherited fields ahead of it are left out. If that name never turns up the result is empty.
// version receives the version of the object's root node.
std::vector<std::string> SkinnedTestFieldsAfter(Object& object, const char* firstOwnField, int& version)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    object.TransferTypeTree(builder);
    version = tree.m_Version;
    std::vector<std::string> names;
    bool own = false;
    for (const TypeTree& child : tree.m_Children)
    {
        // Once true it stays true, so the fields after the first own one are kept whatever their
        // names.
        own |= child.m_Name == firstOwnField;
        if (own)
            names.push_back(child.m_Name);
    }
    return names;
}

// Compares whole lists, so a field that is added, removed, renamed or moved fails here.
TEST_F(SkinnedMeshRendererTest, FieldsInFileOrder)
{
    SkinnedMeshRenderer& renderer = MakeSkinnedRenderer(nullptr);
    int version = 0;
    EXPECT_EQ(SkinnedTestFieldsAfter(renderer, "m_Quality", version),
              std::vector<std::string>({"m_Quality", "m_UpdateWhenOffscreen", "m_Mesh", "m_Bones", "m_BlendShapeWeights",
                                        "m_RootBone", "m_AABB", "m_DirtyAABB"}));
    // Has to come before the LODGroup call, which writes its own version into the same variable.
    EXPECT_EQ(version, 2);
    LODGroup& group = AddTo<LODGroup>(MakeSkinGameObject("Group"));
    EXPECT_EQ(SkinnedTestFieldsAfter(group, "m_LocalReferencePoint", version),
              std::vector<std::string>({"m_LocalReferencePoint", "m_Size", "m_ScreenRelativeTransitionHeight", "m_LODs",
                                        "m_Enabled"}));
}
} // namespace
