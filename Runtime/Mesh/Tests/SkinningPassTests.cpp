// The per-frame skinning pass on the recording device, with stand-in renderers.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Jobs/ScopedJobScheduler.h"
#include "Runtime/GfxDevice/GLES/TransformFeedbackSkinning.h"
#include "Runtime/Mesh/MeshDeformation.h"
#include "Runtime/Mesh/MeshSettings.h"
#include "Runtime/Mesh/SkinningPass.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Scene/PhysicsInterface.h"
// The fake's Animator class is defined inline and needs the transfer backends.
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/Tests/FakeAnimation.h"

namespace
{
// A skinned renderer as the pass sees it: bones are plain matrices.
class PassTestRenderer final : public SkinPassRenderer
{
public:
    // Needs the device to be alive still, so the fixture destroys its renderers before the base
    // class tears down.
    ~PassTestRenderer()
    {
        if (m_SkinVBO != nullptr)
            GetGfxDevice().DeleteVBO(m_SkinVBO);
    }
    Mesh* GetSkinMesh() override { return mesh; }
    const std::vector<float>& GetSkinBlendShapeWeights() override { return weights; }
    int GetSkinQuality() override { return quality; }
    // Clearing bones is how a test switches this renderer from plain matrices to its animator.
    bool HasBoneTransforms() override { return !bones.empty(); }
    Transform* GetSkinRootTransform() override { return nullptr; }
    // Plain bones win if there are any; otherwise the matrices are looked up in the animator
    // through skeleton. Returns false, leaving out untouched, when the chosen source has fewer
    // than count entries.
    bool GetSkinBoneWorldMatrices(Matrix4x4f* out, int count) override
    {
        if (bones.empty() && animator != nullptr && int(skeleton.size()) >= count)
        {
            // The skeleton entry is a position in the animator's node list, so bone i may come
            // from any node.
            for (int i = 0; i < count; ++i)
                out[i] = animator->nodes[skeleton[size_t(i)]].second;
            return true;
        }
        if (int(bones.size()) < count)
            return false;
        std::copy(bones.begin(), bones.begin() + count, out);
        return true;
    }
    bool IsSkinEnabledAndActive() override { return enabled; }
    Animator* BindSkinAnimator() override { return animator; }
    const UInt16* GetSkinSkeletonIndices() override { return skeleton.data(); }
    Object* GetSkinLogContext() override { return mesh; }

    // Visible, enabled and active: in the skin list.
    void Show()
    {
        m_SkinVisible = true;
        UpdateSkinListMembership(*this, true);
    }
    // Call this after a skinning pass: the buffer must exist, and the cast holds because the
    // recording device creates it. The recorded bytes are copied into floats, ten per vertex for
    // position, normal and tangent.
    std::vector<float> SkinnedFloats() const
    {
        const RecordingVBO* vbo = static_cast<const RecordingVBO*>(m_SkinVBO);
        std::vector<float> out(vbo->vertexData.size() / 4);
        std::memcpy(out.data(), vbo->vertexData.data(), out.size() * 4);
        return out;
    }

    Mesh* mesh = nullptr;
    std::vector<float> weights;
    // Bones per vertex; 0 defers to the blendWeights of the mesh settings.
    int quality = 4;
    std::vector<Matrix4x4f> bones;
    bool enabled = true;
    // Not owned; the test that creates the animator destroys it.
    Animator* animator = nullptr;
    // Maps each bone to a node of the animator.
    std::vector<UInt16> skeleton;
};

// The overrides do nothing. Tests read the destination buffer, bone count and vertex count kept by
// the base class, and count the calls recorded by the device.
class PassTestGPUSkinning final : public GPUSkinningInfo
{
public:
    void UpdateSourceData(const void*, const void*, bool) override {}
    void UpdateBonePoses(int, const Matrix4x4f*) override {}
    void SkinMesh(bool) override {}
};

// Records what the cloth pass hands to physics; the other calls return null or zero, or do
// nothing.
class PassTestPhysics final : public IPhysics
{
public:
    Vector3f GetRigidbodyVelocity(Rigidbody&) override { return Vector3f(); }
    Vector3f GetGravity() override { return Vector3f(); }
    PhysicsMesh* CreatePhysicsMeshFromStream(CookedMeshStream&, PhysicsMeshKind) override { return nullptr; }
    void ReleaseTriangleMesh(PhysicsMesh*) override {}
    void ReleaseConvexMesh(PhysicsMesh*) override {}
    void SetCapsuleColliderHeight(CapsuleCollider&, float) override {}
    PhysicsMesh* CookAndCreateMesh(Mesh*, PhysicsMeshKind, const Matrix4x4f&, int) override { return nullptr; }
    CookedMeshStream* CookMeshToStream(Mesh*, PhysicsMeshKind) override { return nullptr; }
    void DeleteCookedStream(CookedMeshStream*) override {}
    void UpdateSkinnedCloth(SkinnedCloth& cloth, const void* vertices, const void* normals, const void* tangents,
                            int stride) override
    {
        this->cloth = &cloth;
        // Copies the first position during the call, so the test does not depend on how long the
        // vertex pointer stays valid.
        std::memcpy(&firstPosition, vertices, sizeof(firstPosition));
        hasNormals = normals != nullptr;
        hasTangents = tangents != nullptr;
        this->stride = stride;
        ++calls;
    }
    SkinnedCloth* cloth = nullptr;
    Vector3f firstPosition;
    bool hasNormals = false, hasTangents = false;
    int stride = 0, calls = 0;
};

class SkinningPassTest : public meshtest::MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        // The settings are global, so each test starts from m_Settings and TearDown puts the
        // defaults back.
        SetMeshSettings(m_Settings);
    }
    void TearDown() override
    {
        // The list refers to the renderers, so it is emptied before they are destroyed.
        ClearSkinList();
        m_Renderers.clear(); // their buffers go while the device is there
        SetMeshSettings(MeshSettings());
        MeshTest::TearDown();
    }

    // vertexCount vertices along x, each moved by bone v % 3 (weights 0.5, 0.3,
    // 0.2 over bones v, v + 1, v + 2 mod 3), one triangle list; bind poses identity.
    Mesh& MakeSkinnedMesh(int vertexCount, bool skin = true, int blendShapeChannels = 0)
    {
        Mesh* mesh = &MakeMesh();
        std::vector<Vector3f> positions, normals;
        std::vector<Vector4f> tangents;
        std::vector<UInt16> indices;
        std::vector<BoneInfluence> influences;
        for (int v = 0; v < vertexCount; ++v)
        {
            positions.push_back(Vector3f(float(v), 0, 0));
            normals.push_back(Vector3f(0, 1, 0));
            tangents.push_back(Vector4f(1, 0, 0, -1));
            indices.push_back(UInt16(v));
            // The fourth slot has weight 0 and bone 0, so three bones decide the position.
            influences.push_back({{0.5f, 0.3f, 0.2f, 0}, {v % 3, (v + 1) % 3, (v + 2) % 3, 0}});
        }
        // Seven vertices give six indices; the leftover vertex belongs to no triangle but is still
        // skinned.
        while (indices.size() % 3 != 0)
            indices.pop_back();
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetTangents(tangents.data(), tangents.size());
        mesh->SetIndices(indices.data(), UInt32(indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        // With identity bind poses the skinning matrix is simply the bone's world matrix, which
        // keeps the expected values easy to compute.
        std::vector<Matrix4x4f> bindPoses(3);
        mesh->SetBindposes(bindPoses.data(), bindPoses.size());
        if (skin)
            EXPECT_TRUE(mesh->SetBoneWeights(influences.data(), influences.size()));
        BlendShapeData& shapes = mesh->GetBlendShapeDataForWrite();
        // Each channel has a single frame that lifts vertex 0 by 1 at the full weight of 100, so a
        // weight of 50 lifts it by 0.5.
        for (int c = 0; c < blendShapeChannels; ++c)
        {
            MeshBlendShapeChannel channel;
            channel.name = "up";
            // Channel c owns shape c, because one shape is added per channel.
            channel.frameIndex = c;
            channel.frameCount = 1;
            shapes.channels.push_back(channel);
            MeshBlendShape shape;
            shape.firstVertex = UInt32(shapes.vertices.size());
            shape.vertexCount = 1;
            shapes.shapes.push_back(shape);
            shapes.fullWeights.push_back(100);
            BlendShapeVertex moved;
            moved.vertex = Vector3f(0, 1, 0);
            moved.index = 0;
            shapes.vertices.push_back(moved);
        }
        // The shapes were written straight into the mesh's data, so the layout is refreshed by
        // hand afterwards.
        if (blendShapeChannels != 0)
            mesh->RefreshVertexLayout();
        return *mesh;
    }
    // Adds a renderer whose three bones move by 10, 20 and 30 along z. It is not in the skin list
    // until Show() is called.
    PassTestRenderer& MakeRenderer(Mesh& mesh)
    {
        m_Renderers.push_back(std::make_unique<PassTestRenderer>());
        PassTestRenderer& renderer = *m_Renderers.back();
        renderer.mesh = &mesh;
        for (int b = 0; b < 3; ++b)
        {
            Matrix4x4f bone;
            bone.SetTranslate(Vector3f(0, 0, float(10 * (b + 1))));
            renderer.bones.push_back(bone);
        }
        return renderer;
    }

    // Two bones per vertex for renderers whose quality is 0; tests that change a setting pass it
    // to SetMeshSettings again.
    MeshSettings m_Settings{.blendWeights = 2};
    // Held by pointer, so references returned by MakeRenderer stay valid while the vector grows.
    std::vector<std::unique_ptr<PassTestRenderer>> m_Renderers;
};

// Vertex v's skinned z: 10 x (0.5 (v%3+1) + 0.3 ((v+1)%3+1) + 0.2 ((v+2)%3+1)).
float PassTestSkinnedZ(int v)
{
    // This gives 17, 21 and 22 for vertices 0, 1 and 2 and then repeats, so a mixed-up bone index
    // or weight changes the result.
    return 10.0f * (0.5f * float(v % 3 + 1) + 0.3f * float((v + 1) % 3 + 1) + 0.2f * float((v + 2) % 3 + 1));
}
} // namespace

TEST_F(SkinningPassTest, TheDeviceRunsTheMeshDeformation)
{
    // The device must have been given this job, or the passes below would not run the deformation
    // being tested.
    EXPECT_EQ(JobFunction(MeshDeformationJob), GetSkinMeshJobFunction());
}

TEST_F(SkinningPassTest, ListedRenderersAreSkinnedIntoTheirOwnBuffers)
{
    PassTestRenderer& a = MakeRenderer(MakeSkinnedMesh(7));
    PassTestRenderer& b = MakeRenderer(MakeSkinnedMesh(5));
    PassTestRenderer& hidden = MakeRenderer(MakeSkinnedMesh(5));
    a.Show();
    b.Show();
    // Set after Show(), which works because the quality is asked for when the pass runs, not when
    // the renderer is listed.
    b.quality = 0; // the quality level's 2 bones per vertex
    EXPECT_EQ(2u, GetSkinListCount());
    SkinAllVisible(1, nullptr);
    // A renderer that was never shown does not even get a buffer.
    EXPECT_EQ(nullptr, hidden.m_SkinVBO);
    ASSERT_NE(nullptr, a.m_SkinVBO);
    ASSERT_NE(nullptr, b.m_SkinVBO);
    const std::vector<float> skinnedA = a.SkinnedFloats();
    ASSERT_EQ(7u * 10, skinnedA.size());
    for (int v = 0; v < 7; ++v)
    {
        // The bones move along z alone, so x keeps the vertex number.
        EXPECT_NEAR(float(v), skinnedA[v * 10 + 0], 1e-5f);
        EXPECT_NEAR(PassTestSkinnedZ(v), skinnedA[v * 10 + 2], 1e-4f) << v;
        EXPECT_NEAR(1.0f, skinnedA[v * 10 + 4], 1e-5f) << "normals turn, they do not move";
        EXPECT_EQ(-1.0f, skinnedA[v * 10 + 9]);
    }
    // Two bones: weights 0.5, 0.3 over their sum.
    const std::vector<float> skinnedB = b.SkinnedFloats();
    // 0.5 / 0.8 = 0.625 and 0.3 / 0.8 = 0.375, so vertex 0 lands at 10 x (0.625 + 0.75) = 13.75
    // instead of the 17 that three bones give.
    const float z0 = 10.0f * (0.625f * 1 + 0.375f * 2);
    EXPECT_NEAR(z0, skinnedB[2], 1e-4f);
    EXPECT_EQ(std::vector<std::string>{}, Errors());
}

TEST_F(SkinningPassTest, EqualResultsWithNoneAndThreeWorkers)
{
    std::vector<PassTestRenderer*> renderers;
    // The vertex counts run from 40 to 45, and the odd renderers carry a blend shape, so both
    // kinds of work are spread over the jobs.
    for (int i = 0; i < 6; ++i)
    {
        PassTestRenderer& renderer = MakeRenderer(MakeSkinnedMesh(40 + i, true, i % 2));
        // Renderer 1 gets weight 20 out of 100, which lifts its vertex 0 by the 0.2 checked at the
        // end. Renderers without a channel are given a weight too, and it must have no effect.
        renderer.weights = {float(20 * i)};
        renderer.Show();
        renderers.push_back(&renderer);
    }
    std::vector<std::vector<UInt8>> outputs[2];
    const SInt32 workerCounts[2] = {0, 3};
    for (int run = 0; run < 2; ++run)
    {
        // Replaces the scheduler for one run; with no workers, the calling thread has to get the
        // jobs done.
        ScopedJobScheduler scheduler(workerCounts[run]);
        ASSERT_EQ(workerCounts[run], GetJobScheduler()->GetWorkerCount());
        // A vertex the pass skipped would keep this pattern and differ.
        for (PassTestRenderer* renderer : renderers)
            if (renderer->m_SkinVBO != nullptr)
                std::fill(static_cast<RecordingVBO*>(renderer->m_SkinVBO)->vertexData.begin(),
                          static_cast<RecordingVBO*>(renderer->m_SkinVBO)->vertexData.end(), UInt8(0xCD + run));
        // The buffers are read straight after this call, so the pass must have finished its jobs
        // by the time it returns.
        SkinAllVisible(1, nullptr);
        for (PassTestRenderer* renderer : renderers)
        {
            ASSERT_NE(nullptr, renderer->m_SkinVBO);
            // A copy is needed because the second run overwrites the same buffers.
            outputs[run].push_back(static_cast<RecordingVBO*>(renderer->m_SkinVBO)->vertexData);
        }
    }
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        ASSERT_FALSE(outputs[0][i].empty());
        // Byte for byte: splitting the work over threads may not change even the rounding.
        EXPECT_EQ(outputs[0][i], outputs[1][i]) << "renderer " << i;
    }
    // The blend shape moved vertex 0 of the renderers that have one.
    EXPECT_NEAR(0.2f, renderers[1]->SkinnedFloats()[1], 1e-5f);
    EXPECT_EQ(std::vector<std::string>{}, Errors());
}

TEST_F(SkinningPassTest, RenderersThatCannotBeSkinnedAreLeftOut)
{
    struct Case
    {
        const char* what;
        // Damages one otherwise valid mesh or renderer; a plain function pointer is enough because
        // the lambdas capture nothing.
        void (*spoil)(Mesh& mesh, PassTestRenderer& renderer);
        const char* error; // null: none
    };
    const Case cases[] = {
        {"a negative bone index",
         [](Mesh& mesh, PassTestRenderer&) {
             std::vector<BoneInfluence> skin = mesh.GetBoneWeights();
             // This slot has weight 0, so the case also shows that an index is checked even when
             // it would contribute nothing.
             skin[2].boneIndex[3] = -2;
             mesh.SetBoneWeights(skin.data(), skin.size());
         },
         "Bone influences do not match bones."},
        {"a bone index past the bind poses",
         [](Mesh& mesh, PassTestRenderer&) {
             std::vector<BoneInfluence> skin = mesh.GetBoneWeights();
             // Three bind poses allow indices 0 to 2, so 3 is the first one out of range.
             skin[1].boneIndex[0] = 3;
             mesh.SetBoneWeights(skin.data(), skin.size());
         },
         "Bone influences do not match bones."},
        {"three bones per vertex", [](Mesh&, PassTestRenderer& renderer) { renderer.quality = 3; }, nullptr},
        {"too few bones", [](Mesh&, PassTestRenderer& renderer) { renderer.bones.pop_back(); }, nullptr},
        {"no mesh", [](Mesh&, PassTestRenderer& renderer) { renderer.mesh = nullptr; }, nullptr},
    };
    for (const Case& c : cases)
    {
        PassTestRenderer& good = MakeRenderer(MakeSkinnedMesh(4));
        Mesh& mesh = MakeSkinnedMesh(4);
        PassTestRenderer& bad = MakeRenderer(mesh);
        c.spoil(mesh, bad);
        bad.Show();
        // A valid renderer is listed alongside the bad one to show that one rejection does not
        // cost the others their skinning.
        good.Show();
        // Drops earlier messages, so the errors compared below come from the pass alone.
        Log().Clear();
        std::vector<SkinPassRenderer*> skinned;
        SkinAllVisible(1, &skinned);
        EXPECT_EQ(std::vector<SkinPassRenderer*>{&good}, skinned) << c.what;
        EXPECT_EQ(c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}, Errors())
            << c.what;
        // The renderers live until TearDown, so without this the next case would skin this case's
        // renderers again.
        ClearSkinList();
    }
}

TEST_F(SkinningPassTest, BindPosesWithoutWeightsOrShapesPrepareNoJob)
{
    PassTestRenderer& renderer = MakeRenderer(MakeSkinnedMesh(4, false));
    SkinMeshInfo info;
    // There is nothing to deform without weights or shapes, so preparation must refuse before it
    // creates a buffer.
    EXPECT_FALSE(PrepareSkinJob(renderer, 0, 0, info, nullptr));
    EXPECT_EQ(nullptr, renderer.m_SkinVBO);
    // With a blend-shape channel (all weights 0) the blend path still runs: a copy.
    PassTestRenderer& shaped = MakeRenderer(MakeSkinnedMesh(4, false, 1));
    shaped.weights = {0.0f};
    EXPECT_TRUE(SkinForDraw(shaped, 0));
    EXPECT_EQ(0.0f, shaped.SkinnedFloats()[1]);
    // Float 30 is the x of vertex 3, which shows that the copy covers more than the vertex named
    // by the blend shape.
    EXPECT_EQ(3.0f, shaped.SkinnedFloats()[30]);
}

TEST_F(SkinningPassTest, TheDevicePathOnceTheLastBlendWeightDrops)
{
    m_Settings.gpuSkinning = true;
    SetMeshSettings(m_Settings);
    // Lives on the stack while the renderer lasts until TearDown, so the renderer's pointer is
    // cleared at the end of the test.
    PassTestGPUSkinning record;
    PassTestRenderer& renderer = MakeRenderer(MakeSkinnedMesh(6, true, 2));
    renderer.m_GPUSkinningInfo = &record;
    // The second channel alone is active; 50 out of 100 lifts vertex 0 by the 0.5 checked below.
    renderer.weights = {0.0f, 50.0f};
    renderer.Show();
    Device().ClearCalls();
    SkinAllVisible(1, nullptr);
    EXPECT_EQ(1u, Device().CountCalls("VBO.MapVertexStream")) << "an active blend shape skins on the CPU";
    EXPECT_EQ(0u, Device().CountCalls("SkinOnGPU"));
    EXPECT_NEAR(0.5f, renderer.SkinnedFloats()[1], 1e-5f);

    // Now the last weight is under the threshold but the first is not, so looking at one channel
    // alone would choose the wrong path.
    renderer.weights = {50.0f, 0.00005f};
    Device().ClearCalls();
    SkinAllVisible(1, nullptr);
    EXPECT_EQ(1u, Device().CountCalls("VBO.MapVertexStream")) << "weights above 1e-4 remain active";

    // A weight of exactly 1e-4 counts as inactive, which leaves no active shape and lets the
    // device take over.
    renderer.weights = {0.0f, 0.0001f};
    Device().ClearCalls();
    SkinAllVisible(1, nullptr);
    EXPECT_EQ(0u, Device().CountCalls("VBO.MapVertexStream"));
    EXPECT_EQ(1u, Device().CountCalls("DeleteVBO")) << "the dynamic buffer goes";
    EXPECT_EQ(1u, Device().CountCalls("CreateVBO")) << "a static one comes";
    EXPECT_EQ(1u, Device().CountCalls("UpdateSkinSourceData"));
    EXPECT_EQ(1u, Device().CountCalls("UpdateSkinBonePoses"));
    ASSERT_EQ(1u, Device().CountCalls("SkinOnGPU"));
    // The device must write into the buffer that the renderer draws from, which by now is the
    // newly created one.
    EXPECT_EQ(renderer.m_SkinVBO, record.GetDestinationVBO());
    EXPECT_EQ(4, record.GetBonesPerVertex());
    EXPECT_EQ(6, record.GetVertexCount());

    // A second frame with nothing changed: the device skins again, but neither the source data nor
    // the buffer is set up anew.
    Device().ClearCalls();
    SkinAllVisible(1, nullptr);
    EXPECT_EQ(0u, Device().CountCalls("UpdateSkinSourceData")) << "the source is sent once";
    EXPECT_EQ(1u, Device().CountCalls("SkinOnGPU"));
    EXPECT_EQ(0u, Device().CountCalls("CreateVBO"));
    // record goes out of scope here, before the renderer is destroyed.
    renderer.m_GPUSkinningInfo = nullptr;
}

TEST_F(SkinningPassTest, ClothDrivenRenderersAreSkinnedByTheClothPass)
{
    PassTestPhysics physics;
    SetIPhysics(&physics);
    // The fake physics only compares this address and never reads a cloth through it; the memory
    // is static and aligned so that the pointer is well formed.
    alignas(16) static UInt8 clothStandIn[16];
    PassTestRenderer& plain = MakeRenderer(MakeSkinnedMesh(4));
    PassTestRenderer& clothed = MakeRenderer(MakeSkinnedMesh(5));
    clothed.m_AttachedCloth = reinterpret_cast<SkinnedCloth*>(clothStandIn);
    plain.Show();
    clothed.Show();

    std::vector<SkinPassRenderer*> skinned;
    // The first argument picks the pass: 1 is the frame pass, and 0, used below, is the cloth
    // pass.
    SkinAllVisible(1, &skinned);
    EXPECT_EQ(std::vector<SkinPassRenderer*>{&plain}, skinned) << "the frame pass skips the cloth";
    EXPECT_EQ(0, physics.calls);

    // The same vector is passed again and must end up holding the clothed renderer alone, so the
    // pass replaces its contents and does not append.
    SkinAllVisible(0, &skinned);
    EXPECT_EQ(std::vector<SkinPassRenderer*>{&clothed}, skinned);
    ASSERT_EQ(1, physics.calls);
    EXPECT_EQ(clothed.m_AttachedCloth, physics.cloth);
    EXPECT_TRUE(physics.hasNormals && physics.hasTangents);
    // 40 bytes are the ten floats of position, normal and tangent.
    EXPECT_EQ(40, physics.stride);
    // Cloth results stay in CPU memory first, five vertices of 40 bytes here, so that physics can
    // work on them before the upload.
    EXPECT_EQ(5u * 40, clothed.m_CPUSkinBuffer.size());
    // Root-relative poses with no root: the bones' own translation.
    EXPECT_NEAR(PassTestSkinnedZ(0), physics.firstPosition.z, 1e-4f);

    ASSERT_NE(nullptr, clothed.m_SkinVBO);
    // A separate step after the cloth pass; it takes the list that pass filled and copies each CPU
    // buffer into the vertex buffer.
    UploadClothSkinning(skinned);
    EXPECT_EQ(clothed.m_CPUSkinBuffer, static_cast<RecordingVBO*>(clothed.m_SkinVBO)->vertexData);
    // physics is a local object, so the global pointer must be reset before the test ends.
    SetIPhysics(nullptr);
}

TEST_F(SkinningPassTest, SkinListMembershipFollowsVisibilityEnabledAndActive)
{
    // The first row has all three conditions met; each later row drops one of them, and that alone
    // must take the renderer off the list.
    const struct
    {
        bool visible, enabled, active, listed;
    } cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        {true, true, false, false},
        {false, true, true, false},
    };
    PassTestRenderer& renderer = MakeRenderer(MakeSkinnedMesh(3));
    for (const auto& c : cases)
    {
        renderer.Show(); // listed first: the case must take it out when it says so
        renderer.m_SkinVisible = c.visible;
        renderer.enabled = c.enabled;
        // The active state is passed in, while visibility and enabled are read from the renderer.
        UpdateSkinListMembership(renderer, c.active);
        EXPECT_EQ(c.listed, renderer.IsInSkinList());
        EXPECT_EQ(c.listed ? 1u : 0u, GetSkinListCount());
        // Show() does not set this flag, so without the reset the next case would start with a
        // disabled renderer.
        renderer.enabled = true;
    }
}

TEST_F(SkinningPassTest, ACallerBufferLeavesTheRenderersBufferAlone)
{
    PassTestRenderer& renderer = MakeRenderer(MakeSkinnedMesh(4));
    SkinMeshInfo info;
    // With this flag the preparation leaves outVertices to the caller, who must set it before
    // running the deformation.
    ASSERT_TRUE(PrepareSkinJob(renderer, 0, kSkinToCallerBuffer, info, nullptr));
    EXPECT_EQ(nullptr, renderer.m_SkinVBO);
    std::vector<float> out(4 * 10);
    info.outVertices = out.data();
    ApplyMeshDeformation(info);
    // Comes after the deformation, which may still read the buffers held by info.
    info.ReleaseBuffers();
    // Float 32 is the z of vertex 3, expected to be 17 because vertex 3 uses the same bones as
    // vertex 0.
    EXPECT_NEAR(PassTestSkinnedZ(3), out[32], 1e-4f);
    EXPECT_EQ(0u, Device().CountCalls("CreateVBO"));

    // A device-skinned renderer baked on the CPU keeps its static buffer.
    m_Settings.gpuSkinning = true;
    SetMeshSettings(m_Settings);
    PassTestGPUSkinning record;
    renderer.m_GPUSkinningInfo = &record;
    renderer.Show();
    SkinAllVisible(1, nullptr);
    ASSERT_EQ(1u, Device().CountCalls("SkinOnGPU"));
    // Remembered so that the CPU preparation below can be shown to leave the very same buffer in
    // place.
    VBO* deviceBuffer = renderer.m_SkinVBO;
    ASSERT_NE(nullptr, deviceBuffer);
    Device().ClearCalls();
    SkinMeshInfo baked;
    ASSERT_TRUE(PrepareSkinJob(renderer, 0, kSkinToCallerBuffer, baked, nullptr));
    // The job is prepared but never run, and its buffers still have to be released.
    baked.ReleaseBuffers();
    EXPECT_EQ(deviceBuffer, renderer.m_SkinVBO);
    EXPECT_EQ(0u, Device().CountCalls("DeleteVBO"));
    EXPECT_EQ(0u, Device().CountCalls("CreateVBO"));
    EXPECT_EQ(deviceBuffer, record.GetDestinationVBO());
    // Cleared because the renderer outlives the local record.
    renderer.m_GPUSkinningInfo = nullptr;
}

TEST_F(SkinningPassTest, AnimatorPosesComeFromPoseJobsOrDirectly)
{
    fakeanimation::ScopedFakeAnimation animation;
    Animator* animator = CreateObjectFromCode<Animator>();
    // Skeleton nodes in reverse bone order: the index map must be followed.
    for (int node = 0; node < 3; ++node)
    {
        Matrix4x4f world;
        // Nodes 0, 1 and 2 sit at z 30, 20 and 10, so bone 0 finds its 10 at node 2. Ignoring the
        // index map would put vertex 0 at 23 instead of 17.
        world.SetTranslate(Vector3f(0, 0, float(10 * (3 - node))));
        animator->nodes.push_back({UInt32(node), world});
    }
    for (bool useJobs : {true, false})
    {
        // Both ways of fetching the poses must give the same vertices.
        animation.animation.usePoseJobs = useJobs;
        PassTestRenderer& renderer = MakeRenderer(MakeSkinnedMesh(5));
        // Without plain bones the renderer reports no bone transforms, and the matrices have to
        // come from the animator.
        renderer.bones.clear();
        renderer.animator = animator;
        renderer.skeleton = {2, 1, 0};
        renderer.Show();
        SkinAllVisible(1, nullptr);
        ASSERT_NE(nullptr, renderer.m_SkinVBO) << useJobs;
        const std::vector<float> skinned = renderer.SkinnedFloats();
        for (int v = 0; v < 5; ++v)
            EXPECT_NEAR(PassTestSkinnedZ(v), skinned[size_t(v) * 10 + 2], 1e-4f) << "jobs " << useJobs << ", vertex " << v;
        // Keeps this round's renderer out of the next pass, and leaves no listed renderer pointing
        // at the animator when it is destroyed.
        ClearSkinList();
    }
    DestroyObjectChecked(animator);
}

TEST_F(SkinningPassTest, AStreamWithOtherChannelsIsReportedAndSkinnedStrided)
{
    Mesh& mesh = MakeSkinnedMesh(4);
    const std::vector<Vector2f> uvs(4, Vector2f(0.25f, 0.75f));
    mesh.SetUv(0, uvs.data(), uvs.size());
    // One interleaved stream: position, normal, uv0, tangent (48 bytes).
    mesh.ResizeVertexData(4, mesh.GetChannelMask(), GetDefaultStreamLayout(), GetChannelFormatTable(0));
    ASSERT_EQ(48, mesh.GetVertexData().GetStream(0).stride);
    PassTestRenderer& renderer = MakeRenderer(mesh);
    // The extra channel is reported as an error, yet the draw still succeeds. The mask in the
    // message is hexadecimal: 2b has four bits set, one for each channel in the stream.
    ASSERT_TRUE(SkinForDraw(renderer, 0));
    EXPECT_EQ(std::vector<std::string>{"Skinned mesh stream should contain only positions, normals and tangents. "
                                       "channelMask was 2b"},
              Errors());
    const std::vector<float> skinned = renderer.SkinnedFloats();
    // The output keeps the full 48-byte stride, so the channel that is not skinned has to be
    // carried over as well.
    ASSERT_EQ(4u * 12, skinned.size());
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_NEAR(PassTestSkinnedZ(v), skinned[size_t(v) * 12 + 2], 1e-4f) << v;
        EXPECT_EQ(0.25f, skinned[size_t(v) * 12 + 6]) << "uv0 keeps its bytes";
        EXPECT_EQ(-1.0f, skinned[size_t(v) * 12 + 11]);
    }
}

TEST_F(SkinningPassTest, ARequiredColourChannelIsAddedWhite)
{
    Mesh& mesh = MakeSkinnedMesh(3);
    PassTestRenderer& renderer = MakeRenderer(mesh);
    ASSERT_FALSE(mesh.HasChannel(kMeshChannelColor));
    // Asks for colours the mesh does not have; they are added to the mesh itself, not just to the
    // skinned output.
    ASSERT_TRUE(SkinForDraw(renderer, kMeshChannelMaskVertex | kMeshChannelMaskColor));
    ASSERT_TRUE(mesh.HasChannel(kMeshChannelColor));
    EXPECT_EQ(std::vector<ColorRGBA32>(3, ColorRGBA32(255, 255, 255, 255)), mesh.GetColors32());
    EXPECT_NE(0u, renderer.m_SkinChannelMask & kMeshChannelMaskColor);
    // Float 22 is still the z of vertex 2 at ten floats per vertex, so the added colour did not
    // widen the skinned stream.
    EXPECT_NEAR(PassTestSkinnedZ(2), renderer.SkinnedFloats()[22], 1e-4f) << "the skin stream is unchanged";
}
