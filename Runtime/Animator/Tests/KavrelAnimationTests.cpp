// The animation interface object: installed by the Animator class, it maps
// bone name hashes to the nodes of an optimised Animator's avatar skeleton,
// serves the evaluated global pose (or, before the first evaluation, the
// default pose at the Animator's transform) and turns a pose into skin
// matrices in the skinning pass's jobs.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Animator/Evaluation/XformMath.h"
#include "Runtime/Animator/KavrelAnimation.h"
#include "Runtime/Animator/Tests/AnimatorHumanoidTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshSettings.h"
#include "Runtime/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Mesh/SkinningPass.h"
#include "Runtime/Scene/AnimationInterface.h"

namespace
{
using namespace animatortest;
using tavrin::math::float4;
using tavrin::math::xform;

Quaternionf TurnAbout(const Vector3f& axis, float radians)
{
    const float4 q = humantest::Turn(axis.x, axis.y, axis.z, radians);
    return Quaternionf(q.x, q.y, q.z, q.w);
}

Matrix4x4f TRS(const xform& x)
{
    const float4 q = anim::xmath::Normalize(x.q);
    Matrix4x4f m;
    m.SetTRS(ToVector3(x.t), Quaternionf(q.x, q.y, q.z, q.w), ToVector3(x.s));
    return m;
}

void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m_Data[i], expected.m_Data[i], tolerance) << what << " element " << i;
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], tolerance) << what << " axis " << axis;
}

class KavrelAnimationTest : public AnimatorHumanoidTest
{
protected:
    static IAnimation& Interface()
    {
        IAnimation* animation = GetIAnimation();
        EXPECT_NE(dynamic_cast<KavrelAnimation*>(animation), nullptr);
        return *animation;
    }
    // An Animator on the fixture avatar that plays nothing (no controller): never evaluated.
    Animator& MakeIdleAnimator(bool hierarchy, const Vector3f& position = Vector3f(0, 0, 0),
                               const Quaternionf& rotation = Quaternionf::identity())
    {
        GameObject& go = MakeGameObject("Idle", position, rotation);
        Animator& animator = AddAnimator(go, nullptr, &MakeHumanAvatar());
        animator.SetHasTransformHierarchy(hierarchy);
        return animator;
    }
};

TEST_F(KavrelAnimationTest, TheClassStartInstallsItAndItsCleanupLeavesAnotherInterfaceAlone)
{
    IAnimation& installed = Interface();
    EXPECT_EQ(installed.GetPoseJobFunction(), &SkinMatricesFromPose);
    // Someone else's interface in the slot stays there.
    class Other final : public IAnimation
    {
    public:
        const void* GetSkeletonPose(Animator&) override { return nullptr; }
        bool GetSkinnedBoneMatrices(Animator&, const UInt16*, int, Matrix4x4f*) override { return false; }
        AnimatorPoseJobFunction GetPoseJobFunction() override { return nullptr; }
        bool BindSkinnedBones(Animator&, const UInt32*, int, UInt16*) override { return false; }
    } other;
    SetIAnimation(&other);
    DestroyKavrelAnimation();
    EXPECT_EQ(GetIAnimation(), &other);
    CreateKavrelAnimation();
    EXPECT_NE(dynamic_cast<KavrelAnimation*>(GetIAnimation()), nullptr);
    DestroyKavrelAnimation();
    EXPECT_EQ(GetIAnimation(), nullptr);
    CreateKavrelAnimation();
    Interface();
}

TEST_F(KavrelAnimationTest, BoneHashesMapToSkeletonNodesOfAnOptimisedAnimator)
{
    const UInt32 hand = humantest::FixturePathHash(humantest::kRightHand);
    const UInt32 head = humantest::FixturePathHash(humantest::kHead);
    const UInt16 kUnwritten = 0x1234;
    struct Row
    {
        const char* what;
        bool hierarchy;
        std::vector<UInt32> hashes;
        bool result;
        std::vector<UInt16> out;
        bool error;
    };
    const Row rows[] = {
        {"with a hierarchy: its bones are transforms", true, {hand}, false, {kUnwritten}, false},
        {"no bones", false, {}, true, {}, false},
        {"every bone found", false, {hand, head}, true, {humantest::kRightHand, humantest::kHead}, false},
        // Written up to and including the failing one.
        {"one unknown", false, {hand, IdOf("Nowhere"), head}, false, {humantest::kRightHand, 0xFFFF, kUnwritten},
         true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Animator& animator = MakeIdleAnimator(row.hierarchy);
        std::vector<UInt16> out(row.hashes.size(), kUnwritten);
        LogCapture log;
        EXPECT_EQ(Interface().BindSkinnedBones(animator, row.hashes.data(), int(row.hashes.size()), out.data()),
                  row.result);
        EXPECT_EQ(out, row.out);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        if (!row.error)
        {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].type, kLogTypeError);
        EXPECT_EQ(entries[0].message,
                  "The input bones do not match the skeleton of the Avatar(Fixture).\nPlease check if the Avatar is "
                  "generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.");
    }
    // Without an avatar there is no skeleton to map onto.
    GameObject& bare = MakeGameObject("Bare");
    Animator& plain = AddAnimator(bare, nullptr);
    plain.SetHasTransformHierarchy(false);
    UInt16 node = kUnwritten;
    LogCapture log;
    EXPECT_FALSE(Interface().BindSkinnedBones(plain, &hand, 1, &node));
    EXPECT_EQ(log.Count(), 0u);
}

// Before any evaluation: the avatar's default pose, node 0 at the Animator's
// world position, rotation and scale, in world space. Also unbound (bindings
// cleared, or the game object inactive): then from the Avatar's own constant,
// and without binding (a bind would raise event 3, which drops the asking
// renderer's bone map: the very indices being read).
TEST_F(KavrelAnimationTest, BoneMatricesBeforeTheFirstEvaluationPlaceTheDefaultPoseAtTheTransform)
{
    anim::SkeletonPose& defaults = *m_Fixture.avatar->m_DefaultPose;
    defaults.m_X[humantest::kRightUpperArm].q = humantest::Turn(0, 0, 1, 0.7f);
    defaults.m_X[humantest::kSpine].q = humantest::Turn(1, 0, 0, -0.3f);
    defaults.m_X[humantest::kSpine].s = float4(1.5f, 1.5f, 1.5f, 1.0f);
    const Quaternionf turn = TurnAbout(Vector3f(0, 1, 0), 0.9f);
    const UInt16 nodes[3] = {humantest::kRightHand, humantest::kHead, 0};
    Matrix4x4f root;
    root.SetTRS(Vector3f(1, 2, 3), turn, Vector3f(2, 2, 2));
    enum State
    {
        kBound,
        kCleared,
        kInactive
    };
    for (State state : {kBound, kCleared, kInactive})
    {
        SCOPED_TRACE(state);
        Animator& animator = MakeIdleAnimator(false, Vector3f(1, 2, 3), turn);
        TransformOf(*animator.GetGameObject()).SetLocalScale(Vector3f(2, 2, 2));
        // Turning the hierarchy off cleared the records.
        animator.Rebind();
        if (state == kCleared)
            animator.ClearBindings();
        else if (state == kInactive)
            animator.GetGameObject()->Deactivate(0);
        ASSERT_EQ(animator.GetEvaluationSet().memory != nullptr, state == kBound);
        ASSERT_EQ(Interface().GetSkeletonPose(animator), nullptr);
        int clears = 0;
        const ObjectEventCallback count = [](void* user, Object*, int event) {
            if (event == kAnimatorClearEvent)
                ++*static_cast<int*>(user);
        };
        animator.AddEvent(count, &clears);

        Matrix4x4f out[3];
        ASSERT_TRUE(Interface().GetSkinnedBoneMatrices(animator, nodes, 3, out));
        for (int i = 0; i < 3; ++i)
        {
            Matrix4x4f expected = root;
            std::vector<UInt32> chain;
            for (SInt32 n = nodes[i]; n > 0; n = humantest::FixtureBones()[size_t(n)].parent)
                chain.insert(chain.begin(), UInt32(n));
            for (UInt32 n : chain)
                expected = expected * TRS(defaults.m_X[n]);
            ExpectMatrixNear(out[i], expected, 1e-5f, humantest::FixtureBones()[nodes[i]].name);
        }
        EXPECT_EQ(clears, 0);
        EXPECT_EQ(animator.GetEvaluationSet().memory != nullptr, state == kBound);
        animator.RemoveEvent(count, &clears);
    }
    // Nothing to place without an avatar.
    GameObject& bare = MakeGameObject("Bare");
    Animator& plain = AddAnimator(bare, nullptr);
    Matrix4x4f out[1];
    EXPECT_FALSE(Interface().GetSkinnedBoneMatrices(plain, nodes, 1, out));
}

// base × node TRS (rotation normalised) × bind pose, per bone; a null bind
// pose list means identity bind poses; a node past the pose gives identity.
TEST_F(KavrelAnimationTest, ThePoseJobMakesBaseTimesNodeTimesBindPosePerBone)
{
    alignas(16) xform nodes[3];
    nodes[0].t = float4(1, 0, 0, 0);
    nodes[1].t = float4(0, 2, -1, 0);
    nodes[1].q = float4(0, 0.5f, 0, 0.5f); // not of unit length
    nodes[1].s = float4(1, 2, 3, 1);
    nodes[2].t = float4(-3, 1, 4, 0);
    nodes[2].q = humantest::Turn(1, 0, 0, 1.1f);
    anim::SkeletonPose pose;
    pose.count = 3;
    pose.m_X = nodes;
    const UInt16 indices[4] = {2, 1, 0, 7};
    Matrix4x4f bind[4];
    bind[0].SetTranslate(Vector3f(0, -1, 0));
    bind[1].SetTRS(Vector3f(0.5f, 0, 0), TurnAbout(Vector3f(0, 0, 1), 0.4f), Vector3f(1, 1, 1));
    bind[3].SetTranslate(Vector3f(2, 0, 0));
    Matrix4x4f base;
    base.SetTRS(Vector3f(-1, 0, 2), TurnAbout(Vector3f(0, 1, 0), -0.6f), Vector3f(1, 1, 1));
    for (bool withBindPoses : {true, false})
    {
        SCOPED_TRACE(withBindPoses);
        Matrix4x4f out[4];
        AnimatorPoseJob job;
        job.pose = &pose;
        job.skeletonIndices = indices;
        job.base = base;
        job.boneCount = 4;
        job.bindPoses = withBindPoses ? bind : nullptr;
        job.output = out;
        AnimatorPoseJobFunction function = Interface().GetPoseJobFunction();
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function(&job), 0);
        for (int i = 0; i < 4; ++i)
        {
            const Matrix4x4f node = indices[i] < 3 ? TRS(nodes[indices[i]]) : Matrix4x4f();
            const Matrix4x4f expected = base * node * (withBindPoses ? bind[i] : Matrix4x4f());
            ExpectMatrixNear(out[i], expected, 1e-5f, "bone " + std::to_string(i));
        }
    }
}

// A skinned mesh below an optimised humanoid: its bones are the Animator's
// skeleton nodes, so each vertex lands where the pose puts its node, which is
// where a humanoid with real bone transforms puts that bone. Through the
// renderer's own skin (bake) and through the skinning pass's pose jobs.
TEST_F(KavrelAnimationTest, ASkinnedMeshUnderAnOptimisedHumanoidDrawsItsBonesWhereThePosePutsThem)
{
    ScopedRecordingGfxDevice device;
    Avatar& avatar = MakeHumanAvatar();
    AnimatorController& controller = MakeHumanController(MakeHumanClip(RaisedArm()));
    const Vector3f place(1.0f, 0.0f, -2.0f);
    Character optimised = MakeCharacter("Optimised", controller, avatar, false, place);
    Character bones = MakeCharacter("Bones", controller, avatar, true, place);
    TransformOf(*optimised.go).SetRotation(TurnAbout(Vector3f(0, 1, 0), 0.5f));
    TransformOf(*bones.go).SetRotation(TurnAbout(Vector3f(0, 1, 0), 0.5f));

    // Vertex 0 at the right hand, 1 at the head, 2 a little along the hand's x.
    Mesh& mesh = MakeAsset<Mesh>();
    const Vector3f positions[3] = {{0, 0, 0}, {0, 0, 0}, {0.1f, 0, 0}};
    mesh.SetVertices(positions, 3);
    const UInt32 triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.SetIndices(triangle, 3, 0, kMeshTopologyTriangles, 0));
    Matrix4x4f bindPoses[2];
    mesh.SetBindposes(bindPoses, 2);
    mesh.SetBoneNameHashes(
        {humantest::FixturePathHash(humantest::kRightHand), humantest::FixturePathHash(humantest::kHead)});
    BoneInfluence skin[3] = {};
    for (int v = 0; v < 3; ++v)
    {
        skin[v].weight[0] = 1.0f;
        skin[v].boneIndex[0] = v == 1 ? 1 : 0;
    }
    ASSERT_TRUE(mesh.SetBoneWeights(skin, 3));
    GameObject& body = MakeGameObject("Body", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(*optimised.go));
    SkinnedMeshRenderer& renderer = AddComponent<SkinnedMeshRenderer>(body);
    renderer.SetMesh(&mesh);
    renderer.SetQuality(1);
    RunFrames(3);
    ASSERT_TRUE(MemoryOf(*optimised.animator)->m_SkeletonPoseOutputReady);

    // Where the bones are, in the renderer's frame.
    const Transform& frame = TransformOf(body);
    const Matrix4x4f toFrame = frame.GetWorldToLocalMatrixNoScale();
    const Transform& hand = *bones.nodes[humantest::kRightHand];
    const Vector3f expected[3] = {
        toFrame.MultiplyPoint3(hand.GetPosition()),
        toFrame.MultiplyPoint3(bones.nodes[humantest::kHead]->GetPosition()),
        toFrame.MultiplyPoint3(hand.GetLocalToWorldMatrix().MultiplyPoint3(Vector3f(0.1f, 0, 0))),
    };

    Mesh& baked = MakeAsset<Mesh>();
    renderer.BakeMesh(baked);
    ASSERT_EQ(renderer.GetBoundAnimator(), optimised.animator);
    const std::vector<Vector3f> bakedVertices = baked.GetVertices();
    ASSERT_EQ(bakedVertices.size(), 3u);
    for (int v = 0; v < 3; ++v)
        ExpectNear(bakedVertices[v], expected[v], 1e-4f, "baked vertex " + std::to_string(v));

    MessageData none;
    renderer.SendMessageAny(kOnBecameVisible, none);
    ASSERT_TRUE(renderer.IsInSkinList());
    SkinAllVisible(1, nullptr);
    const RecordingVBO* vbo = static_cast<const RecordingVBO*>(renderer.GetVertexBuffer());
    ASSERT_NE(vbo, nullptr);
    ASSERT_GE(vbo->vertexData.size(), 3 * sizeof(Vector3f));
    for (int v = 0; v < 3; ++v)
    {
        Vector3f skinned;
        std::memcpy(&skinned, vbo->vertexData.data() + size_t(v) * sizeof(Vector3f), sizeof(skinned));
        ExpectNear(skinned, expected[v], 1e-4f, "skinned vertex " + std::to_string(v));
    }
    ClearSkinList();
}
} // namespace
