// The particle renderer's drawing on the recording device (caps pinned), with a
// camera view of the test's own as the current camera: chunks of at most 5 333
// quads, batches of consecutive renderers, the systems drawn together (local
// space ones in world space), sorting, the camera-derived size limit and
// velocity, and the ways out that draw nothing.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Particles/ParticleQuadGeneration.h"
#include "Runtime/Particles/Tests/ParticleFixture.h"
#include "Runtime/Textures/CameraView.h"

namespace particledrawtests
{
// The current camera as the renderer asks for it.
class TestCamera : public CameraViews
{
public:
    bool GetCurrentView(CameraView& out) override
    {
        out = view;
        return present;
    }
    CameraView view;
    bool present = true;
};

// The camera at the origin looking along +z: world z = d lies at view depth -d.
Matrix4x4f LookAlongZ()
{
    Matrix4x4f m;
    m.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    return m;
}

ColorRGBA32 ColorOf(size_t i) { return ColorRGBA32(UInt8(i), UInt8(i >> 8), UInt8(7 * i), 255); }

struct Quad
{
    ParticleQuadVertex v[4];
    Vector3f Center() const { return (v[0].position + v[1].position + v[2].position + v[3].position) * 0.25f; }
    float Width() const { return std::fabs(v[1].position.x - v[0].position.x); }
};

class ParticleDrawTest : public particletest::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        camera.view.nearClip = 0.3f;
        camera.view.nearPlaneViewportWidth = 0.4f;
        camera.view.worldToCamera = LookAlongZ();
        camera.view.cameraToWorld = LookAlongZ();
        SetCameraViews(&camera);
        Device().SetViewMatrix(LookAlongZ().GetPtr());
        Device().ClearCalls();
    }
    RecordingDynamicVBO& Chunk() { return Device().GetRecordingDynamicVBO(); }

    // n resting particles at the origin of their system, size 1, colour ColorOf(i), age i / 1000.
    ParticleSystem& MakeSystem(size_t n, bool withRenderer = true, const Vector3f& position = Vector3f(0, 0, 10),
                               Transform* parent = nullptr, bool localSpace = false,
                               const Quaternionf& rotation = Quaternionf::identity())
    {
        ParticleSystem& system = MakeParticleSystem("Draw", withRenderer, position, rotation, parent);
        system.GetReadOnlyState().moveWithTransform = localSpace;
        Fill(system.GetParticles(), n, localSpace ? Vector3f(0, 0, 0) : position);
        return system;
    }
    static void Fill(ParticleSystemParticles& ps, size_t n, const Vector3f& at)
    {
        ps.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            ps.position[i] = at;
            ps.velocity[i] = ps.animatedVelocity[i] = Vector3f(0, 0, 0);
            ps.rotation[i] = 0.0f;
            ps.size[i] = 1.0f;
            ps.color[i] = ColorOf(i);
            ps.randomSeed[i] = UInt32(i);
            ps.startLifetime[i] = 10.0f;
            ps.lifetime[i] = 10.0f - float(i) / 1000.0f;
        }
    }
    static ParticleSystemRenderer& RendererOn(ParticleSystem& system) { return *RendererOf(system); }
    static Transform* TransformOfSystem(ParticleSystem& system)
    {
        return static_cast<Transform*>(system.GetGameObject()->GetTransformComponent());
    }

    void Render(ParticleSystem& system) { RendererOn(system).Render(0, m_Channels); }
    void RenderBatch(const std::vector<ParticleSystem*>& systems)
    {
        std::vector<BatchInstanceData> entries;
        for (ParticleSystem* s : systems)
            entries.push_back(BatchInstanceData{Matrix4x4f(), &RendererOn(*s), 0, TransformType()});
        RendererOn(*systems[0]).RenderMultiple(entries.data(), entries.size(), m_Channels);
    }

    // The quads of the last chunk as released.
    std::vector<Quad> LastQuads()
    {
        std::vector<Quad> quads(Chunk().releasedVertices / 4);
        std::memcpy(static_cast<void*>(quads.data()), Chunk().vertices.data(), quads.size() * sizeof(Quad));
        return quads;
    }
    std::vector<std::string> CallArguments(const char* name)
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : Device().GetCalls())
            if (call.name == name)
                out.push_back(call.arguments);
        return out;
    }
    bool ViewIsRestored() { return std::memcmp(Device().GetViewMatrix(), LookAlongZ().GetPtr(), 64) == 0; }

    TestCamera camera;
    ChannelAssigns m_Channels;
};

void ExpectNear(const Vector3f& got, const Vector3f& want, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}
} // namespace particledrawtests
using namespace particledrawtests;

TEST_F(ParticleDrawTest, ParticlesAreDrawnInChunksOfAtMost5333Quads)
{
    struct Case
    {
        size_t particles;
        std::vector<std::string> chunks; // GetChunk: channels, vertices, indices, mode (quads)
    };
    const Case cases[] = {
        {1, {"47, 4, 0, 2"}},
        {5333, {"47, 21332, 0, 2"}},
        {5334, {"47, 21332, 0, 2", "47, 4, 0, 2"}},
        {10667, {"47, 21332, 0, 2", "47, 21332, 0, 2", "47, 4, 0, 2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.particles);
        ParticleSystem& system = MakeSystem(c.particles);
        Device().ClearCalls();
        size_t drawnWithIdentity = 0;
        Device().onRecord = [&](const RecordedCall& call) {
            if (call.name == "DynamicVBO.DrawChunk")
                drawnWithIdentity += std::memcmp(Device().GetViewMatrix(), Matrix4x4f().GetPtr(), 64) == 0 ? 1 : 0;
        };
        Render(system);
        Device().onRecord = nullptr;
        EXPECT_EQ(CallArguments("DynamicVBO.GetChunk"), c.chunks);
        EXPECT_EQ(Device().CountCalls("DynamicVBO.DrawChunk"), c.chunks.size());
        // Each chunk is drawn with an identity view (view-space vertices), then V comes back.
        const std::string perChunk =
            "DynamicVBO.GetChunk|DynamicVBO.ReleaseChunk|SetViewMatrix|BeforeDrawCall|DynamicVBO.DrawChunk|"
            "SetViewMatrix";
        std::string expected = perChunk;
        for (size_t i = 1; i < c.chunks.size(); ++i)
            expected += "|" + perChunk;
        EXPECT_EQ(Device().GetCallNames(), expected);
        EXPECT_EQ(drawnWithIdentity, c.chunks.size());
        EXPECT_TRUE(ViewIsRestored());
        // The last chunk holds the last particles, in order.
        const std::vector<Quad> quads = LastQuads();
        const size_t first = c.particles - quads.size();
        EXPECT_EQ(quads.back().v[0].color, ColorOf(c.particles - 1));
        EXPECT_EQ(quads.front().v[3].color, ColorOf(first));
        ExpectNear(quads.back().Center(), Vector3f(0, 0, -10));
        DestroyObjects();
    }
}

TEST_F(ParticleDrawTest, ConsecutiveRenderersShareAChunkWhileTheyFitInOne)
{
    struct Case
    {
        size_t a, b;
        std::vector<std::string> chunks;
        UInt32 batches, batchedCalls, batchedVertices, batchedPrimitives;
    };
    const Case cases[] = {
        {3000, 3000, {"47, 12000, 0, 2", "47, 12000, 0, 2"}, 0, 0, 0, 0},
        {2000, 2000, {"47, 16000, 0, 2"}, 1, 2, 16000, 8000},
        {5000, 333, {"47, 21332, 0, 2"}, 1, 2, 21332, 10666},
        {5000, 334, {"47, 20000, 0, 2", "47, 1336, 0, 2"}, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
        ParticleSystem& a = MakeSystem(c.a, true, Vector3f(-5, 0, 10));
        ParticleSystem& b = MakeSystem(c.b, true, Vector3f(5, 0, 10));
        RendererOn(a).GetOrCreatePropertyBlock().AddPropertyFloat(1234, 3.5f);
        Device().GetFrameStats().ResetCounters();
        Device().ClearCalls();
        RenderBatch({&a, &b});
        EXPECT_EQ(CallArguments("DynamicVBO.GetChunk"), c.chunks);
        EXPECT_EQ(Device().CountCalls("DynamicVBO.DrawChunk"), c.chunks.size());
        const UInt32* counters = Device().GetFrameStats().counters;
        EXPECT_EQ(counters[GfxDeviceStats::kBatches], c.batches);
        EXPECT_EQ(counters[GfxDeviceStats::kBatchedDrawCalls], c.batchedCalls);
        EXPECT_EQ(counters[GfxDeviceStats::kBatchedVertices], c.batchedVertices);
        EXPECT_EQ(counters[GfxDeviceStats::kBatchedPrimitives], c.batchedPrimitives);
        // The first entry's property block reaches the device.
        EXPECT_EQ(Device().GetPendingProperties().properties.size(), 1u);
        EXPECT_TRUE(ViewIsRestored());
        // The last chunk ends with b's particles, after a's when shared.
        const std::vector<Quad> quads = LastQuads();
        ExpectNear(quads.back().Center(), Vector3f(5, 0, -10));
        ExpectNear(quads.front().Center(), Vector3f(c.chunks.size() == 1 ? -5.0f : 5.0f, 0, -10));
        DestroyObjects();
    }
}

TEST_F(ParticleDrawTest, BatchEntriesWithoutAParticleSystemArePassedOver)
{
    struct Case
    {
        const char* entries; // '-' a renderer without a system, 'a' and 'b' 10 particles each
        std::vector<std::string> chunks;
        UInt32 batches, batchedCalls;
    };
    const Case cases[] = {
        {"-ab", {"47, 80, 0, 2"}, 1, 2},
        {"a-b", {"47, 80, 0, 2"}, 1, 2},
        {"-a", {"47, 40, 0, 2"}, 0, 0},
        {"a-", {"47, 40, 0, 2"}, 0, 0},
        {"-", {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entries);
        ParticleSystem& a = MakeSystem(10, true, Vector3f(-5, 0, 10));
        ParticleSystem& b = MakeSystem(10, true, Vector3f(5, 0, 10));
        ParticleSystemRenderer& bare = AddComponent<ParticleSystemRenderer>(MakeGameObject("Bare"));
        RendererOn(a).GetOrCreatePropertyBlock().AddPropertyFloat(1234, 3.5f);
        MaterialPropertyBlock& bareBlock = bare.GetOrCreatePropertyBlock();
        bareBlock.AddPropertyFloat(1, 1.0f);
        bareBlock.AddPropertyFloat(2, 2.0f);
        std::vector<BatchInstanceData> entries;
        for (const char* e = c.entries; *e != 0; ++e)
        {
            BaseRenderer* renderer = *e == '-' ? &bare : *e == 'a' ? &RendererOn(a) : &RendererOn(b);
            entries.push_back(BatchInstanceData{Matrix4x4f(), renderer, 0, TransformType()});
        }
        Device().SetMaterialProperties(MaterialPropertyBlock());
        Device().GetFrameStats().ResetCounters();
        Device().ClearCalls();
        bare.RenderMultiple(entries.data(), entries.size(), m_Channels);
        EXPECT_EQ(CallArguments("DynamicVBO.GetChunk"), c.chunks);
        const UInt32* counters = Device().GetFrameStats().counters;
        EXPECT_EQ(counters[GfxDeviceStats::kBatches], c.batches);
        EXPECT_EQ(counters[GfxDeviceStats::kBatchedDrawCalls], c.batchedCalls);
        // The group's first member is a: its block, never the system-less renderer's.
        EXPECT_EQ(Device().GetPendingProperties().properties.size(), c.chunks.empty() ? 0u : 1u);
        DestroyObjects();
    }
}

TEST_F(ParticleDrawTest, BatchGroupsSplitBeforeTheEntryThatWouldOverflowAChunk)
{
    // 5 000 alone, then 300 + 33 together; 6 000 gets no shared chunk and draws itself in two.
    ParticleSystem& a = MakeSystem(5000);
    ParticleSystem& big = MakeSystem(6000);
    ParticleSystem& b = MakeSystem(300);
    ParticleSystem& c = MakeSystem(33);
    RenderBatch({&a, &big, &b, &c});
    const std::vector<std::string> expected = {"47, 20000, 0, 2", "47, 21332, 0, 2", "47, 2668, 0, 2",
                                               "47, 1332, 0, 2"};
    EXPECT_EQ(CallArguments("DynamicVBO.GetChunk"), expected);
    EXPECT_EQ(Device().CountCalls("DynamicVBO.DrawChunk"), 4u);
}

TEST_F(ParticleDrawTest, ChildSystemsWithoutRendererAreDrawnInTheirParentsDrawInWorldSpace)
{
    // Parent in world space at z 10; child local space at (0, 2, 10) turned 90 degrees about z.
    ParticleSystem& parent = MakeSystem(3);
    const float s = std::sqrt(0.5f);
    ParticleSystem& child = MakeSystem(2, false, Vector3f(0, 2, 10), TransformOfSystem(parent), true,
                                       Quaternionf(0, 0, s, s));
    child.GetParticles().position[1] = Vector3f(1, 0, 0);
    // Its scale plays no part in the conversion.
    TransformOfSystem(child)->SetLocalScale(Vector3f(2, 2, 2));
    // A grandchild with a renderer of its own, and its renderer-less child: drawn by that renderer only.
    ParticleSystem& owner = MakeSystem(4, true, Vector3f(0, -3, 10), TransformOfSystem(child));
    MakeSystem(5, false, Vector3f(0, -6, 10), TransformOfSystem(owner));

    Render(parent);
    std::vector<Quad> quads = LastQuads();
    ASSERT_EQ(quads.size(), 5u);
    for (int i = 0; i < 3; ++i)
        ExpectNear(quads[i].Center(), Vector3f(0, 0, -10));
    ExpectNear(quads[3].Center(), Vector3f(0, 2, -10));
    // Local (1, 0, 0) turned onto +y.
    ExpectNear(quads[4].Center(), Vector3f(0, 3, -10));
    EXPECT_EQ(quads[4].v[0].color, ColorOf(1));
    // The child's own buffer is untouched.
    ExpectNear(child.GetParticles().position[1], Vector3f(1, 0, 0));

    Device().ClearCalls();
    Render(owner);
    quads = LastQuads();
    ASSERT_EQ(quads.size(), 9u);
    ExpectNear(quads[0].Center(), Vector3f(0, -3, -10));
    ExpectNear(quads[8].Center(), Vector3f(0, -6, -10));
    EXPECT_EQ(Device().CountCalls("DynamicVBO.DrawChunk"), 1u);
}

TEST_F(ParticleDrawTest, ALocalChildsVelocitiesAndAxesComeIntoWorldSpace)
{
    // The child is turned 90 degrees about z: local x is world y, local y is world -x.
    const float s = std::sqrt(0.5f);
    struct Case
    {
        int mode;
        size_t parentParticles;
    };
    for (const Case& c : {Case{kParticleRenderStretched, 1}, Case{kParticleRenderMesh, 0}})
    {
        SCOPED_TRACE(c.mode);
        ParticleSystem& parent = MakeSystem(c.parentParticles);
        ParticleSystem& child = MakeSystem(1, false, Vector3f(0, 2, 10), TransformOfSystem(parent), true,
                                           Quaternionf(0, 0, s, s));
        ParticleSystemParticles& ps = child.GetParticles();
        ps.velocity[0] = Vector3f(1, 0, 0);
        ps.animatedVelocity[0] = Vector3f(0, 1, 0);
        ParticleSystemRenderer& renderer = RendererOn(parent);
        renderer.m_RenderMode = c.mode;
        if (c.mode == kParticleRenderMesh)
        {
            // The parent has no particles here: the chunk starts with the child's mesh.
            Mesh& mesh = MakeObject<Mesh>();
            const Vector3f corners[] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
            const UInt32 indices[] = {0, 1, 2};
            mesh.SetVertices(corners, 3);
            ASSERT_TRUE(mesh.SetIndices(indices, 3, 0, kMeshTopologyTriangles, 0));
            renderer.m_Mesh = &mesh;
            renderer.UpdateCachedMeshes();
            // Turned a quarter about local x, world y: the corner on that axis stays where it is.
            child.SetUsesAxisOfRotation();
            ps.axisOfRotation[0] = Vector3f(1, 0, 0);
            ps.rotation[0] = 1.5707964f;
        }
        Render(parent);
        if (c.mode == kParticleRenderStretched)
        {
            // World velocity (0, 1, 0) + (-1, 0, 0): the tail lies 2 x size against it.
            const Quad quad = LastQuads().back();
            ExpectNear(quad.v[1].position - quad.v[0].position, Vector3f(std::sqrt(2.0f), -std::sqrt(2.0f), 0));
        }
        else
        {
            ASSERT_EQ(Chunk().releasedVertices, 3u);
            Vector3f corner;
            std::memcpy(&corner, Chunk().vertices.data(), sizeof(corner));
            ExpectNear(corner, Vector3f(0, 3, 10));
        }
        DestroyObjects();
    }
}

TEST_F(ParticleDrawTest, ALocalSpaceSystemAloneIsDrawnThroughItsTransformWithoutItsScale)
{
    ParticleSystem& system = MakeSystem(1, true, Vector3f(2, 1, 10), nullptr, true);
    TransformOfSystem(system)->SetLocalScale(Vector3f(2, 2, 2));
    system.GetParticles().position[0] = Vector3f(0, 0, 1);
    Render(system);
    ExpectNear(LastQuads()[0].Center(), Vector3f(2, 1, -11));
}

TEST_F(ParticleDrawTest, SortingReordersTheDrawnAndTheLiveParticles)
{
    struct Case
    {
        int mode;
        std::vector<size_t> order; // original indices, drawn first to last
    };
    // Depths (world z) 12, 30, 11, 20; ages 0.002, 0.001, 0.003, 0.000.
    const Case cases[] = {
        {kParticleSortByDistance, {1, 3, 0, 2}},
        {kParticleSortYoungestFirst, {3, 1, 0, 2}},
        {kParticleSortOldestFirst, {2, 0, 1, 3}},
    };
    const float depths[4] = {12, 30, 11, 20};
    const float ages[4] = {0.002f, 0.001f, 0.003f, 0.0f};
    enum Layout
    {
        kAlone,
        kLocalAlone, // turned half about y at z 20: local z 20 - depth, far in local z is near in the view
        kCombined,
    };
    for (Layout layout : {kAlone, kLocalAlone, kCombined})
    {
        const bool combined = layout == kCombined;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " layout " << layout);
            const Quaternionf halfTurn(0, 1, 0, 0);
            ParticleSystem& system = layout == kLocalAlone
                                         ? MakeSystem(4, true, Vector3f(0, 0, 20), nullptr, true, halfTurn)
                                         : MakeSystem(combined ? 2 : 4);
            ParticleSystem* child = combined ? &MakeSystem(2, false, Vector3f(0, 0, 10), TransformOfSystem(system))
                                             : nullptr;
            auto storedZ = [&](size_t i) { return layout == kLocalAlone ? 20.0f - depths[i] : depths[i]; };
            for (size_t i = 0; i < 4; ++i)
            {
                ParticleSystemParticles& ps = i < 2 || !combined ? system.GetParticles() : child->GetParticles();
                const size_t at = combined ? i % 2 : i;
                ps.position[at] = Vector3f(0, 0, storedZ(i));
                ps.lifetime[at] = 10.0f - ages[i];
                ps.color[at] = ColorOf(i);
                ps.size[at] = 1.0f + float(i);
            }
            RendererOn(system).m_SortMode = c.mode;
            Render(system);
            const std::vector<Quad> quads = LastQuads();
            ASSERT_EQ(quads.size(), 4u);
            for (size_t k = 0; k < 4; ++k)
            {
                const size_t i = c.order[k];
                // Colour and size travel with their particle.
                EXPECT_EQ(quads[k].v[0].color, ColorOf(i)) << k;
                EXPECT_NEAR(quads[k].Center().z, -depths[i], 1e-4f) << k;
                EXPECT_NEAR(quads[k].Width(), 1.0f + float(i), 1e-4f) << k;
                if (!combined)
                {
                    // The live buffer is left sorted, every array of a particle with it.
                    const ParticleSystemParticles& ps = system.GetParticles();
                    EXPECT_EQ(ps.color[k], ColorOf(i)) << k;
                    EXPECT_EQ(ps.position[k].z, storedZ(i)) << k;
                    EXPECT_EQ(ps.size[k], 1.0f + float(i)) << k;
                    EXPECT_EQ(ps.lifetime[k], 10.0f - ages[i]) << k;
                }
            }
            DestroyObjects();
        }
    }
}

TEST_F(ParticleDrawTest, SortingFollowsLongPermutationCyclesWithEveryArrayInStep)
{
    for (size_t n : {248u, 249u, 3000u})
    {
        SCOPED_TRACE(n);
        ParticleSystemParticles ps;
        ps.SetUsesAngularVelocity();
        ps.SetNumEmitAccumulators(1);
        ps.Resize(n);
        std::vector<ColorRGBA32> colors(n);
        std::vector<float> sizes(n);
        std::vector<float> frames(n);
        for (size_t i = 0; i < n; ++i)
        {
            // A scrambled permutation of ages: one long cycle and short ones.
            const size_t rank = (i * 7919) % n;
            ps.startLifetime[i] = 1000.0f;
            ps.lifetime[i] = 1000.0f - float(rank) * 0.01f;
            ps.angularVelocity[i] = float(rank);
            ps.emitAccumulator[0][i] = float(rank);
            colors[i] = ColorOf(rank);
            sizes[i] = float(rank);
            frames[i] = float(rank);
        }
        ParticleRenderArrays arrays;
        arrays.colors = colors.data();
        arrays.sizes = sizes.data();
        arrays.sheetFrames = frames.data();
        arrays.count = arrays.capacity = n;
        ParticleSystemRenderer::SortParticles(Matrix4x4f(), ps, kParticleSortYoungestFirst, &arrays);
        for (size_t k = 0; k < n; ++k)
        {
            ASSERT_EQ(ps.angularVelocity[k], float(k)) << k;
            ASSERT_EQ(ps.emitAccumulator[0][k], float(k)) << k;
            ASSERT_EQ(colors[k], ColorOf(k)) << k;
            ASSERT_EQ(sizes[k], float(k)) << k;
            ASSERT_EQ(frames[k], float(k)) << k;
        }
    }
}

TEST_F(ParticleDrawTest, SheetFramesComeFromEachDrawnSystemsUVModule)
{
    // Alone: a 2 x 2 sheet at frame 0.5 draws frame 2 (column 0, lower row), the next one frame 3, blend 0.
    ParticleSystem& system = MakeSystem(1);
    UVModule& uv = system.GetUVModule();
    uv.enabled = true;
    uv.tilesX = uv.tilesY = 2;
    particletest::SetConstant(uv.frameOverTime, 0.5f);
    Render(system);
    const Quad quad = LastQuads()[0];
    const Vector4f want[4] = {Vector4f(0, 0.5f, 0.5f, 0.5f), Vector4f(0.5f, 0.5f, 1, 0.5f), Vector4f(0.5f, 0, 1, 0),
                              Vector4f(0, 0, 0.5f, 0)}; // uv, then the next frame's uv
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(quad.v[k].uv.x, want[k].x, 1e-6f) << k;
        EXPECT_NEAR(quad.v[k].uv.y, want[k].y, 1e-6f) << k;
        EXPECT_NEAR(quad.v[k].tangent.x, want[k].z, 1e-6f) << k;
        EXPECT_NEAR(quad.v[k].tangent.y, want[k].w, 1e-6f) << k;
        EXPECT_EQ(quad.v[k].tangent.z, 0.0f) << k;
    }
    DestroyObjects();

    // Combined: only the child animates (frames 0.25 on the top's single tile, so the blend shows the frame);
    // sorted far to near, the frames travel with their particles.
    ParticleSystem& top = MakeSystem(1, true, Vector3f(0, 0, 5));
    ParticleSystem& child = MakeSystem(2, false, Vector3f(0, 0, 20), TransformOfSystem(top));
    child.GetUVModule().enabled = true;
    particletest::SetConstant(child.GetUVModule().frameOverTime, 0.25f);
    RendererOn(top).m_SortMode = kParticleSortByDistance;
    Render(top);
    const std::vector<Quad> quads = LastQuads();
    ASSERT_EQ(quads.size(), 3u);
    const float blends[3] = {0.25f, 0.25f, 0.0f};
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(quads[k].v[0].tangent.z, blends[k]) << k;
    EXPECT_NEAR(quads[2].Center().z, -5.0f, 1e-4f);
}

TEST_F(ParticleDrawTest, SortKeysBeyondTheIntegerRangeSaturate)
{
    // Ages past 53 687 overflow 32 bits at 40 000 per second: they saturate and sort last (or first).
    const float inf = std::numeric_limits<float>::infinity();
    const float ages[] = {60000.0f, 5.0f, 1e30f, inf, 53687.0f, -1e30f, -inf};
    const size_t n = sizeof(ages) / sizeof(ages[0]);
    for (int mode : {kParticleSortYoungestFirst, kParticleSortOldestFirst})
    {
        SCOPED_TRACE(mode);
        ParticleSystemParticles ps;
        ps.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            ps.startLifetime[i] = ages[i];
            ps.lifetime[i] = 0.0f;
            ps.color[i] = ColorOf(i);
        }
        ParticleSystemRenderer::SortParticles(Matrix4x4f(), ps, mode, nullptr);
        const float sign = mode == kParticleSortYoungestFirst ? 1.0f : -1.0f;
        // The two below the limit keep their order; the saturated ones gather at the ends.
        std::vector<float> keys;
        for (size_t k = 0; k < n; ++k)
            keys.push_back(sign * ps.startLifetime[k]);
        for (size_t k = 0; k + 1 < n; ++k)
        {
            const float lo = std::max(std::min(keys[k], 53687.0f), -53687.0f);
            const float hi = std::max(std::min(keys[k + 1], 53687.0f), -53687.0f);
            EXPECT_LE(lo, hi) << k;
        }
    }
}

TEST_F(ParticleDrawTest, ARefusedChunkDrawsNothingAndSaysNothing)
{
    ParticleSystem& a = MakeSystem(6000);
    ParticleSystem& b = MakeSystem(10);
    LogCapture log;
    Chunk().failChunks = true;
    Render(a);
    RenderBatch({&b, &b});
    EXPECT_EQ(Device().CountCalls("DynamicVBO.GetChunk"), 2u); // the first chunk of each, then no more
    EXPECT_EQ(Device().CountCalls("DynamicVBO.DrawChunk"), 0u);
    EXPECT_EQ(Device().CountCalls("SetViewMatrix"), 0u);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(ViewIsRestored());
}

TEST_F(ParticleDrawTest, NothingIsDrawnWithoutACameraOrAParticleSystem)
{
    ParticleSystem& system = MakeSystem(10);
    camera.present = false;
    Render(system);
    RenderBatch({&system});
    EXPECT_EQ(Device().GetCallNames(), "");

    camera.present = true;
    GameObject& bare = MakeGameObject("Bare");
    ParticleSystemRenderer& lone = AddComponent<ParticleSystemRenderer>(bare);
    lone.Render(0, m_Channels);
    EXPECT_EQ(Device().GetCallNames(), "");
    // Empty systems draw nothing either.
    system.GetParticles().Resize(0);
    Render(system);
    EXPECT_EQ(Device().GetCallNames(), "");
}

TEST_F(ParticleDrawTest, ARendererDrawnAloneAppliesItsOwnPropertyBlock)
{
    ParticleSystem& system = MakeSystem(10);
    MaterialPropertyBlock& block = RendererOn(system).GetOrCreatePropertyBlock();
    block.AddPropertyFloat(1234, 3.5f);
    camera.present = false;
    Render(system);
    EXPECT_TRUE(Device().GetPendingProperties().properties.empty());
    camera.present = true;
    Render(system);
    EXPECT_EQ(Device().GetPendingProperties().properties.size(), 1u);
    ASSERT_EQ(Device().GetPendingProperties().values.size(), 1u);
    EXPECT_EQ(Device().GetPendingProperties().values[0], 3.5f);
    EXPECT_EQ(Device().CountCalls("DynamicVBO.DrawChunk"), 1u);
}

TEST_F(ParticleDrawTest, ClampedSettingsShowInTheDrawnQuads)
{
    struct Case
    {
        float maxParticleSize, normalDirection;
        float width;     // the drawn quad's
        Vector3f normal; // corner 0's, world space
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {0.5f, 1.5f, 1.0f, Vector3f(0, 0, -1)},   // normals face the camera (world -z)
        {0.5f, -0.2f, 1.0f, Vector3f(-r, r, 0)},  // normals along the corners
        {-1.0f, 1.0f, 0.0f, Vector3f(0, 0, -1)},  // no size at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.maxParticleSize << " " << c.normalDirection);
        ParticleSystem& system = MakeSystem(1);
        ParticleSystemRenderer& renderer = RendererOn(system);
        renderer.m_MaxParticleSize = c.maxParticleSize;
        renderer.m_NormalDirection = c.normalDirection;
        renderer.CheckConsistency();
        camera.view.orthographic = true;
        camera.view.nearPlaneViewportWidth = 10.0f;
        Render(system);
        const Quad quad = LastQuads()[0];
        EXPECT_NEAR(quad.Width(), c.width, 1e-5f);
        ExpectNear(quad.v[0].normal, c.normal, 1e-5f);
        DestroyObjects();
    }
}

TEST_F(ParticleDrawTest, TheSizeLimitIsAShareOfTheViewportWidthAtTheParticlesDistance)
{
    struct Case
    {
        bool orthographic;
        float depth, size;
        float width;
    };
    // Near 0.3, 0.4 wide there: 0.4 / 0.3 per unit of distance, half of it at m_MaxParticleSize 0.5.
    const float perUnit = 0.5f * 0.4f / 0.3f;
    const Case cases[] = {
        {false, 10.0f, 100.0f, 10.0f * perUnit},
        {false, 20.0f, 100.0f, 20.0f * perUnit},
        {false, 10.0f, 5.0f, 5.0f}, // below the limit: its own size
        {true, 10.0f, 100.0f, 0.2f},
        {true, 40.0f, 100.0f, 0.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.orthographic << " " << c.depth << " " << c.size);
        camera.view.orthographic = c.orthographic;
        ParticleSystem& system = MakeSystem(1, true, Vector3f(0, 0, c.depth));
        system.GetParticles().size[0] = c.size;
        Render(system);
        EXPECT_NEAR(LastQuads()[0].Width(), c.width, 1e-4f * c.width);
        DestroyObjects();
    }
}

TEST_F(ParticleDrawTest, StretchedQuadsSubtractTheCamerasVelocityInViewSpace)
{
    // The camera looks along world +x (view x is world z) and moves along world +z, view +x: a resting
    // particle moves along view -x relative to it and its tail trails along view +x (the inverse turn would
    // put it on view -x, the unturned velocity along view z).
    Matrix4x4f view;
    view.Get(0, 0) = 0.0f;
    view.Get(0, 2) = 1.0f;
    view.Get(2, 0) = -1.0f;
    view.Get(2, 2) = 0.0f;
    camera.view.worldToCamera = view;
    InvertMatrix4x4Full(view, camera.view.cameraToWorld);
    Device().SetViewMatrix(view.GetPtr());
    ParticleSystem& system = MakeSystem(1, true, Vector3f(10, 0, 0));
    ParticleSystemRenderer& renderer = RendererOn(system);
    renderer.m_RenderMode = kParticleRenderStretched;
    renderer.m_CameraVelocityScale = 1.0f;
    renderer.m_LengthScale = 2.0f;
    camera.view.velocity = Vector3f(0, 0, 3);
    Render(system);
    const Quad quad = LastQuads()[0];
    // Head at the particle (corners 0, 3), tail 2 x size behind (corners 1, 2).
    ExpectNear(quad.v[1].position - quad.v[0].position, Vector3f(2, 0, 0));
    EXPECT_NEAR(quad.v[0].position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(quad.v[0].position.z, -10.0f, 1e-4f);
}
