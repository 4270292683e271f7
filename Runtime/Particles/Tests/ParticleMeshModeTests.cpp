// The particle renderer's mesh mode on the recording device: which meshes it
// caches (one sub-mesh only, packed to the front, strips as lists), how it lets
// go of a deleted mesh, and the chunks it writes: vertices moved, turned and
// scaled per particle, colours multiplied, indices offset, the chunk limits and
// a refused chunk.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleRenderArrays.h"
#include "Runtime/Particles/Tests/ParticleFixture.h"
#include "Runtime/Textures/CameraView.h"

namespace particlemeshtests
{
// Feeds hand-built particles to the renderer's mesh drawing and compares the raw bytes that reach
// the dynamic vertex buffer. SetMeshes fills the renderer's mesh slots and rebuilds its cache,
// Draw lays the particles out as arrays and calls DrawMeshParticles, and a hook on the recording
// device copies each drawn chunk into drawn. So meshes must be set before drawing, and a test that
// draws repeatedly must clear drawn or count what has piled up. Most tests skip Render and pass
// their own matrices; the last one goes through Render with a replaceable camera.
ChannelAssigns PassReading(std::initializer_list<int> channels)
{
    ChannelAssigns assigns;
    for (int channel : channels)
        assigns.Bind(channel, ChannelAssigns::GetStandardComponent(channel));
    return assigns;
}

// What one DrawChunk drew: the released vertices' bytes and the indices.
struct DrawnChunk
{
    // Bit set of the channels present in each vertex; it decides the stride. In these tests 13
    // gives 24 bytes, 15 gives 36 and 47 gives 52.
    UInt32 mask = 0;
    std::vector<UInt8> vertices;
    std::vector<UInt16> indices;
};

struct Particle
{
    Vector3f position;
    // Need not have unit length: (0, 0, 2) turns like +z, and a zero axis, the default here, falls
    // back to +y.
    Vector3f axis;
    // In radians.
    float rotation = 0.0f;
    float size = 1.0f;
    // Multiplied with the mesh's colours, so the default white leaves them unchanged.
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    // Chooses which cached mesh the particle is drawn with.
    UInt32 seed = 0;
};

class ParticleMeshModeTest : public particletest::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        meshSystem = &MakeParticleSystem("Meshes", true);
        renderer = RendererOf(*meshSystem);
        renderer->m_RenderMode = kParticleRenderMesh;
        RecordingDynamicVBO& vbo = Device().GetRecordingDynamicVBO();
        // One Draw can produce several chunks while the buffer object exposes a single set of
        // vertices and indices, so each chunk is copied at the moment it is drawn and not after
        // Draw returns.
        Device().onRecord = [this, &vbo](const RecordedCall& call) {
            if (call.name != "DynamicVBO.DrawChunk")
                return;
            DrawnChunk chunk;
            chunk.mask = vbo.channelMask;
            // Bounds the copy to the vertices released, not the whole buffer: 15 vertices with
            // mask 13 are 15 * 24 = 360 bytes.
            const size_t bytes = size_t(GetStreamingStride(vbo.channelMask)) * vbo.releasedVertices;
            chunk.vertices.assign(vbo.vertices.begin(), vbo.vertices.begin() + bytes);
            chunk.indices.assign(vbo.indices.begin(), vbo.indices.begin() + vbo.releasedIndices);
            drawn.push_back(chunk);
        };
    }

    Mesh& MakeMesh(const std::vector<Vector3f>& positions, const std::vector<UInt32>& indices,
                   int topology = kMeshTopologyTriangles)
    {
        Mesh& mesh = MakeObject<Mesh>();
        mesh.SetVertices(positions.data(), positions.size());
        EXPECT_TRUE(mesh.SetIndices(indices.data(), UInt32(indices.size()), 0, topology, 0));
        return mesh;
    }
    // count vertices on a line, indexCount indices cycling through the first three.
    Mesh& MakeSizedMesh(int count, int indexCount)
    {
        // Positions matter little here; the mesh exists for its counts. With any indices at all,
        // count should be at least 3, since the indices refer to vertices 0 to 2.
        std::vector<Vector3f> positions(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            positions[size_t(i)] = Vector3f(float(i), 0.0f, 0.0f);
        std::vector<UInt32> indices(static_cast<size_t>(indexCount));
        // Six indices become 0 1 2 0 1 2, so a particle's vertex offset can be read back from any
        // index in a chunk.
        for (int i = 0; i < indexCount; ++i)
            indices[size_t(i)] = UInt32(i % 3);
        return MakeMesh(positions, indices);
    }
    Mesh& MakeTwoSubMeshMesh()
    {
        Mesh& mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2});
        // The second sub-mesh has to exist before indices can be set for sub-mesh 1 below.
        mesh.SetSubMeshCount(2);
        const UInt32 second[] = {1, 3, 2};
        EXPECT_TRUE(mesh.SetIndices(second, 3, 1, kMeshTopologyTriangles, 0));
        return mesh;
    }

    // Omitted slots become null, so a call replaces the whole previous selection.
    void SetMeshes(Mesh* m0, Mesh* m1 = nullptr, Mesh* m2 = nullptr, Mesh* m3 = nullptr)
    {
        renderer->m_Mesh = m0;
        renderer->m_Mesh1 = m1;
        renderer->m_Mesh2 = m2;
        renderer->m_Mesh3 = m3;
        // The fields are assigned directly, so the cache has to be rebuilt by hand here.
        renderer->UpdateCachedMeshes();
    }

    void Draw(const std::vector<Particle>& particles, const ChannelAssigns& channels = PassReading({}))
    {
        ParticleSystemParticles ps;
        // Comes before Resize, so that the axis array is sized with the others and the loop can
        // write to it.
        ps.SetUsesAxisOfRotation();
        ps.Resize(particles.size());
        // Colours and sizes are passed beside the particle data, through raw pointers into these
        // vectors. They are resized before data() is taken, as a later resize could move them.
        colors.resize(particles.size());
        sizes.resize(particles.size());
        for (size_t i = 0; i < particles.size(); ++i)
        {
            ps.position[i] = particles[i].position;
            ps.axisOfRotation[i] = particles[i].axis;
            ps.rotation[i] = particles[i].rotation;
            ps.randomSeed[i] = particles[i].seed;
            colors[i] = particles[i].color;
            sizes[i] = particles[i].size;
        }
        ParticleRenderArrays arrays;
        arrays.colors = colors.data();
        arrays.sizes = sizes.data();
        // No spare room: every element of the arrays is a particle to draw.
        arrays.count = arrays.capacity = particles.size();
        // The channels decide the vertex layout. The default pass reads nothing, which still gives
        // the 24-byte vertex of position, colour and uv that the size checks count on.
        renderer->DrawMeshParticles(ps, arrays, view, system, channels);
    }
    // n particles at the origin with seeds 0..n-1.
    void DrawSome(size_t n)
    {
        // Rotation 0, size 1 and white leave the mesh as it is, so only the seeds tell the
        // particles apart.
        std::vector<Particle> particles(n);
        for (size_t i = 0; i < n; ++i)
            particles[i].seed = UInt32(i);
        Draw(particles);
    }

    ParticleSystem* meshSystem = nullptr;
    ParticleSystemRenderer* renderer = nullptr;
    // Grows by one entry per drawn chunk over the whole test; loops over cases clear it
    // themselves.
    std::vector<DrawnChunk> drawn;
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
    Matrix4x4f view;
    Matrix4x4f system;
};

TEST_F(ParticleMeshModeTest, CacheKeepsMeshesWithOneSubMeshPackedToTheFront)
{
    Mesh& a = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    Mesh& c = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {2, 1, 0});
    Mesh& two = MakeTwoSubMeshMesh();
    // The cases share one renderer, so each one starts with the links of the one before. The last
    // caches nothing, which is why both user lists must be empty after the loop; keep it last.
    const struct
    {
        const char* name;
        Mesh* meshes[4];
        // Slots after the usable meshes must be null. The same mesh may fill several slots, as in
        // the third case, and is not merged.
        Mesh* want[4];
    } cases[] = {
        {"only the second set", {nullptr, &a, nullptr, nullptr}, {&a, nullptr, nullptr, nullptr}},
        {"two sub-meshes skipped", {&two, &a, nullptr, &c}, {&a, &c, nullptr, nullptr}},
        {"all four", {&a, &c, &a, &c}, {&a, &c, &a, &c}},
        {"none usable", {&two, nullptr, &two, nullptr}, {nullptr, nullptr, nullptr, nullptr}},
    };
    for (const auto& t : cases)
    {
        SCOPED_TRACE(t.name);
        SetMeshes(t.meshes[0], t.meshes[1], t.meshes[2], t.meshes[3]);
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ(renderer->GetCachedMesh(j), t.want[j]) << j;
            EXPECT_EQ(renderer->meshUserLinks[j].IsLinked(), t.want[j] != nullptr) << j;
            if (t.want[j] != nullptr)
            {
                // Being linked is not enough: after packing, slot j must be linked to the mesh now
                // in slot j, not to the one assigned to that field.
                EXPECT_EQ(renderer->meshUserLinks[j].GetList(), &t.want[j]->GetObjectUsers()) << j;
            }
        }
    }
    // Re-caching leaves no stale user entries behind.
    EXPECT_EQ(a.GetObjectUsers().GetSize(), 0u);
    EXPECT_EQ(two.GetObjectUsers().GetSize(), 0u);
}

TEST_F(ParticleMeshModeTest, SecondMeshAloneIsTheOnlyMeshDrawn)
{
    Mesh& a = MakeSizedMesh(5, 3);
    SetMeshes(nullptr, &a);
    DrawSome(3);
    ASSERT_EQ(drawn.size(), 1u);
    // Three particles of five 24-byte vertices, 360 bytes. An empty first field must not take a
    // share of the particles.
    EXPECT_EQ(drawn[0].vertices.size(), 3u * 5u * 24u);
    EXPECT_EQ(drawn[0].indices.size(), 9u);
}

TEST_F(ParticleMeshModeTest, UnusableFirstEntryDrawsNothing)
{
    Mesh& good = MakeSizedMesh(3, 3);
    Mesh& two = MakeTwoSubMeshMesh();
    // A single sub-mesh gets this mesh into the cache, but lines give no triangle list, so its
    // slot holds a mesh without indices.
    Mesh& lines = MakeMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1}, kMeshTopologyLines);
    const struct
    {
        const char* name;
        Mesh* first;
    } cases[] = {{"two sub-meshes only", &two}, {"lines: cached without indices", &lines}};
    for (const auto& t : cases)
    {
        SCOPED_TRACE(t.name);
        // The device goes on recording from case to case, so the GetChunk count has to start from
        // zero.
        Device().ClearCalls();
        if (t.first == &two)
            SetMeshes(&two);
        else
            SetMeshes(t.first, &good); // the drawing stops at the first entry without indices
        DrawSome(4);
        // Stricter than an empty drawn: not even a chunk may be asked for.
        EXPECT_EQ(Device().CountCalls("DynamicVBO.GetChunk"), 0u);
        EXPECT_TRUE(drawn.empty());
    }
}

TEST_F(ParticleMeshModeTest, StripMeshIsConvertedOnceWhenCached)
{
    // Triangles (0 1 2), (2 1 3) flipped, two degenerate ones dropped, then (3 4 5) at an even position.
    Mesh& strip = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                           {0, 1, 2, 3, 3, 4, 5}, kMeshTopologyTriangleStrip);
    SetMeshes(&strip);
    // The flip at odd positions keeps the winding: the second triangle, 1 2 3, is written as 2 1
    // 3.
    const std::vector<UInt16> want = {0, 1, 2, 2, 1, 3, 3, 4, 5};
    DrawSome(1);
    // Rewritten in place, which sends no notice: the draws keep the list made when the mesh was cached.
    const UInt16 reversed[] = {5, 4, 3, 3, 2, 1, 0};
    Mesh::IndexContainer& bytes = strip.GetIndexBufferForWrite();
    // Guards the memcpy: seven 16-bit indices, 14 bytes, must be exactly what the mesh stores.
    ASSERT_EQ(bytes.size(), sizeof(reversed));
    std::memcpy(bytes.data(), reversed, sizeof(reversed));
    DrawSome(1);
    // PostLoad rebuilds the cache and with it the converted list, so the third draw sees the new
    // bytes.
    renderer->PostLoad(0);
    DrawSome(1);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].indices, want);
    EXPECT_EQ(drawn[1].indices, want);
    // From the reversed strip: 5 4 3 is kept, 4 3 3 and 3 3 2 are dropped as degenerate, 3 2 1 at
    // odd position 3 is flipped to 2 3 1, and 2 1 0 at position 4 is kept.
    EXPECT_EQ(drawn[2].indices, (std::vector<UInt16>{5, 4, 3, 2, 3, 1, 2, 1, 0}));
}

// The change notice names no mesh, so a change to any cached mesh empties the whole cache.
TEST_F(ParticleMeshModeTest, ChangedMeshEmptiesTheCacheUntilTheNextPostLoad)
{
    const struct
    {
        const char* name;
        // Plain function pointers, so the lambdas in the table cannot capture; the meshes they
        // change come in as arguments.
        void (*change)(Mesh& first, Mesh& second);
        bool firstCachedFirst; // after the next load; else the second mesh is
        // The indices expected from the single particle drawn after the reload.
        std::vector<UInt16> indices;
    } cases[] = {
        {"new indices",
         [](Mesh& first, Mesh&) {
             const UInt32 indices[] = {1, 3, 2};
             EXPECT_TRUE(first.SetIndices(indices, 3, 0, kMeshTopologyTriangles, 0));
         },
         true, {1, 3, 2}},
        {"a second sub-mesh",
         [](Mesh& first, Mesh&) {
             first.SetSubMeshCount(2);
             const UInt32 indices[] = {1, 3, 2};
             EXPECT_TRUE(first.SetIndices(indices, 3, 1, kMeshTopologyTriangles, 0));
         },
         false, {0, 1, 2}},
        {"the second mesh's vertices",
         [](Mesh&, Mesh& second) {
             const Vector3f positions[] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
             second.SetVertices(positions, 3);
         },
         true, {0, 1, 2}},
    };
    // The first seed that chooses the first of two meshes.
    UInt32 seed = 0;
    // With two meshes, a random value up to 0.5 picks the first. The draw after the reload must
    // hit that mesh, or the changed indices would not show.
    while (ParticleRandom01(seed, kParticleRandomOffsetRendererMesh) > 0.5f)
        ++seed;
    for (const auto& t : cases)
    {
        SCOPED_TRACE(t.name);
        Mesh& first = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2});
        Mesh& second = MakeSizedMesh(3, 3);
        SetMeshes(&first, &second);
        t.change(first, second);
        // Slot 1 has to be empty as well, although in two of the cases its mesh was not touched.
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ(renderer->GetCachedMesh(j), nullptr) << j;
            EXPECT_FALSE(renderer->meshUserLinks[j].IsLinked()) << j;
        }
        // Removes the chunk drawn by the previous case, so that emptiness below speaks for this
        // one.
        drawn.clear();
        DrawSome(4);
        EXPECT_TRUE(drawn.empty());

        renderer->PostLoad(0);
        // The renderer's mesh fields survive the change, so PostLoad can cache from them again. In
        // the second case the first mesh now has two sub-meshes and is skipped, which moves the
        // second to slot 0.
        EXPECT_EQ(renderer->GetCachedMesh(0), t.firstCachedFirst ? &first : &second);
        std::vector<Particle> particles(1);
        particles[0].seed = seed;
        Draw(particles);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].indices, t.indices);
    }
}

TEST_F(ParticleMeshModeTest, DeletedMeshIsDroppedUntilTheNextPostLoad)
{
    Mesh& a = MakeSizedMesh(3, 3);
    Mesh& b = MakeSizedMesh(4, 6);
    SetMeshes(&a, &b);

    // The mesh announces a change: it leaves the cache, and drawing stops at the hole.
    a.GetObjectUsers().SendMessage(kOnDidModifyMeshDelete, MessageData::Pointer(&a, kMeshClassID));
    // Unlike the change notice, this message carries the mesh's pointer, so slot 0 alone is
    // emptied and slot 1 keeps b.
    EXPECT_EQ(renderer->GetCachedMesh(0), nullptr);
    EXPECT_FALSE(renderer->meshUserLinks[0].IsLinked());
    EXPECT_EQ(renderer->GetCachedMesh(1), &b);
    DrawSome(2);
    EXPECT_TRUE(drawn.empty());
    // The mesh object itself still exists and the field still refers to it, so it comes back.
    renderer->PostLoad(0);
    EXPECT_EQ(renderer->GetCachedMesh(0), &a);

    // Really destroyed: the slot is cleared by the mesh's own notice; the next load packs b to the front.
    DestroyObjectChecked(&a);
    EXPECT_EQ(renderer->GetCachedMesh(0), nullptr);
    // Packing happens when the cache is rebuilt, not when a mesh leaves, so b moves to slot 0
    // here.
    renderer->PostLoad(0);
    EXPECT_EQ(renderer->GetCachedMesh(0), &b);
    EXPECT_EQ(renderer->GetCachedMesh(1), nullptr);
    DrawSome(2);
    ASSERT_EQ(drawn.size(), 1u);
    // Both particles take b whatever their seeds, as it is the one mesh left: 2 * 6 indices.
    EXPECT_EQ(drawn[0].indices.size(), 12u);
}

TEST_F(ParticleMeshModeTest, DestroyedRendererLeavesItsMeshesUserLists)
{
    Mesh& a = MakeSizedMesh(3, 3);
    SetMeshes(&a, &a);
    // One link per slot, so a mesh used twice appears twice in its own user list, and both entries
    // have to go with the renderer.
    EXPECT_EQ(a.GetObjectUsers().GetSize(), 2u);
    DestroyObjectChecked(renderer);
    // Keeps the fixture from holding a pointer to the destroyed component.
    renderer = nullptr;
    EXPECT_EQ(a.GetObjectUsers().GetSize(), 0u);
}

// Two particles of a three-vertex mesh with every channel, through a pass reading tangents (52-byte vertices).
TEST_F(ParticleMeshModeTest, VerticesAreTurnedScaledAndMovedPerParticle)
{
    Mesh& mesh = MakeMesh({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2});
    const Vector3f normals[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vector4f tangents[] = {{1, 0, 0, -1}, {0, 1, 0, 1}, {0, 0, 1, -1}};
    const Vector2f uvs[] = {{0, 0}, {1, 0.5f}, {0.25f, 1}};
    const ColorRGBA32 meshColors[] = {{255, 255, 255, 255}, {127, 63, 0, 255}, {0, 0, 0, 0}};
    mesh.SetNormals(normals, 3);
    mesh.SetTangents(tangents, 3);
    mesh.SetUv(0, uvs, 3);
    mesh.SetColors32(meshColors, 3);
    SetMeshes(&mesh);
    // Both translations must show up in the device's matrices and not in the vertices: the first
    // expected position is (1, 4, 3), without the system's 5 along x.
    view.SetTranslate(Vector3f(0, 0, -10));
    system.SetTranslate(Vector3f(5, 0, 0));

    // The list of calls checked at the end has to cover this draw alone.
    Device().ClearCalls();
    const float pi = 3.14159265358979f;
    // A quarter turn about +z (the axis normalised), size 2; half a turn about the fallback +y, size 0.5.
    Draw({{Vector3f(1, 2, 3), Vector3f(0, 0, 2), pi / 2, 2.0f, ColorRGBA32(255, 128, 0, 64), 0},
          {Vector3f(0, 0, 0), Vector3f(0, 0, 0), pi, 0.5f, ColorRGBA32(10, 20, 30, 40), 0}},
         PassReading({kShaderChannelVertex, kShaderChannelTangent}));

    // Mirrors the streamed vertex byte for byte: position 12, normal 12, colour 4, uv 8, tangent
    // 16. Reordering the members breaks the memcpy below.
    struct Vertex
    {
        Vector3f position, normal;
        ColorRGBA32 color;
        Vector2f uv;
        Vector4f tangent;
    };
    static_assert(sizeof(Vertex) == 52, "the streaming layout of channels 47");
    // First vertex: (1, 0, 0) turned a quarter about +z is (0, 1, 0), doubled (0, 2, 0), moved by
    // (1, 2, 3) gives (1, 4, 3). Normals and tangents are turned but not scaled. Colours are
    // multiplied and rounded: 63 * 128 / 255 = 31.6 becomes 32.
    const Vertex want[] = {
        {{1, 4, 3}, {0, 1, 0}, {255, 128, 0, 64}, {0, 0}, {0, 1, 0, -1}},
        {{-1, 2, 3}, {-1, 0, 0}, {127, 32, 0, 64}, {1, 0.5f}, {-1, 0, 0, 1}},
        {{1, 2, 5}, {0, 0, 1}, {0, 0, 0, 0}, {0.25f, 1}, {0, 0, 1, -1}},
        {{-0.5f, 0, 0}, {-1, 0, 0}, {10, 20, 30, 40}, {0, 0}, {-1, 0, 0, -1}},
        {{0, 0.5f, 0}, {0, 1, 0}, {5, 5, 0, 40}, {1, 0.5f}, {0, 1, 0, 1}},
        {{0, 0, -0.5f}, {0, 0, -1}, {0, 0, 0, 0}, {0.25f, 1}, {0, 0, -1, -1}},
    };
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].mask, 47u);
    ASSERT_EQ(drawn[0].vertices.size(), sizeof(want));
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        Vertex got;
        std::memcpy(&got, drawn[0].vertices.data() + i * sizeof(Vertex), sizeof(Vertex));
        for (int k = 0; k < 3; ++k)
        {
            // The rotation goes through floating-point trigonometry, so turned vectors need a
            // tolerance; copied values are compared exactly.
            EXPECT_NEAR(got.position[k], want[i].position[k], 1e-5f);
            EXPECT_NEAR(got.normal[k], want[i].normal[k], 1e-5f);
        }
        EXPECT_NEAR(got.tangent.x, want[i].tangent.x, 1e-5f);
        EXPECT_NEAR(got.tangent.y, want[i].tangent.y, 1e-5f);
        EXPECT_NEAR(got.tangent.z, want[i].tangent.z, 1e-5f);
        // The tangent's w holds a sign for the bitangent, not a direction, so it must come through
        // the rotation untouched.
        EXPECT_EQ(got.tangent.w, want[i].tangent.w);
        EXPECT_EQ(got.color, want[i].color);
        EXPECT_EQ(got.uv.x, want[i].uv.x);
        EXPECT_EQ(got.uv.y, want[i].uv.y);
    }
    // The second particle's indices are moved up by the three vertices of the first.
    EXPECT_EQ(drawn[0].indices, (std::vector<UInt16>{0, 1, 2, 3, 4, 5}));
    // Drawn under the camera's view and the system's matrix.
    EXPECT_EQ(std::memcmp(Device().GetViewMatrix(), view.GetPtr(), 64), 0);
    EXPECT_EQ(std::memcmp(Device().GetWorldMatrix(), system.GetPtr(), 64), 0);
    // The chunk is filled and released before the matrices are set, and the draw call comes last.
    EXPECT_EQ(Device().GetCallNames(),
              "DynamicVBO.GetChunk|DynamicVBO.ReleaseChunk|SetViewMatrix|SetWorldMatrix|BeforeDrawCall|DynamicVBO.DrawChunk");
}

TEST_F(ParticleMeshModeTest, PassChannelsChooseTheVertexLayoutAndMissingChannelsReadConstants)
{
    // Positions only: no normal, tangent, uv or colour in the mesh.
    Mesh& bare = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    SetMeshes(&bare);
    const struct
    {
        const char* name;
        ChannelAssigns pass;
        // 13 is 1 + 4 + 8: position, colour and uv, present whatever the pass reads. Normals add
        // 2, and tangents add 32 together with the normals' 2, even when the pass does not ask for
        // normals.
        UInt32 mask;
    } cases[] = {
        {"position only", PassReading({kShaderChannelVertex}), 13},
        {"normals", PassReading({kShaderChannelVertex, kShaderChannelNormal}), 15},
        {"tangents bring normals", PassReading({kShaderChannelTangent}), 47},
    };
    const ColorRGBA32 tint(200, 100, 50, 25);
    for (const auto& t : cases)
    {
        SCOPED_TRACE(t.name);
        drawn.clear();
        Draw({{Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f, 1.0f, tint, 0}}, t.pass);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].mask, t.mask);
        const int stride = GetStreamingStride(t.mask);
        ASSERT_EQ(drawn[0].vertices.size(), size_t(stride) * 3);
        // Every byte after the position is a constant: zero normal, white times the tint, zero uv and tangent.
        std::vector<UInt8> want(size_t(stride) - 12, 0);
        // Counted from the end of the position: with normals in the layout, 12 bytes of them come
        // before the colour.
        const size_t colorAt = t.mask & 2u ? 12 : 0;
        std::memcpy(want.data() + colorAt, &tint, 4);
        // Looks at the second vertex, one stride in, so a wrong stride would show as well.
        const UInt8* second = drawn[0].vertices.data() + stride;
        EXPECT_EQ(std::vector<UInt8>(second + 12, second + stride), want);
    }
}

TEST_F(ParticleMeshModeTest, EachParticleTakesTheMeshItsSeedChooses)
{
    Mesh& small = MakeSizedMesh(3, 3);
    Mesh& large = MakeSizedMesh(7, 6);
    SetMeshes(&small, &large);
    size_t wantVertices = 0;
    std::vector<UInt16> wantIndices;
    for (UInt32 seed = 0; seed < 16; ++seed)
    {
        // Repeats the renderer's choice between two meshes, with the boundary value 0.5 going to
        // the first.
        const bool first = ParticleRandom01(seed, kParticleRandomOffsetRendererMesh) <= 0.5f;
        const UInt32 count = first ? 3 : 6;
        // wantVertices is still the number of vertices before this particle, which is its index
        // offset; it grows only after the indices are pushed.
        for (UInt32 k = 0; k < count; ++k)
            wantIndices.push_back(UInt16(k % 3 + wantVertices));
        wantVertices += first ? 3 : 7;
    }
    // Sixteen small meshes would give 48 vertices and sixteen large ones 112, so a total strictly
    // between needs both.
    ASSERT_GT(wantVertices, 16u * 3u); // both meshes are chosen
    ASSERT_LT(wantVertices, 16u * 7u);
    DrawSome(16);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].vertices.size(), wantVertices * 24);
    EXPECT_EQ(drawn[0].indices, wantIndices);
}

TEST_F(ParticleMeshModeTest, ChunksStayWithinTheVertexAndIndexLimits)
{
    const struct
    {
        int vertices, indices;
        size_t particles;
        // In the last row the vertex limit decides: 65 536 / 100 leaves 655 whole particles, 65
        // 500 vertices with just 19 650 indices, and the other 345 go to a second chunk. A
        // particle is never split between chunks.
        std::vector<size_t> particlesPerChunk;
    } cases[] = {
        {32768, 3, 2, {2}},       // exactly 65 536 vertices
        {32769, 3, 3, {1, 1, 1}}, // one past
        {40000, 3, 3, {1, 1, 1}},
        {4, 15999, 2, {2}},       // 31 998 indices: the most whole triangles can reach
        {4, 16002, 3, {1, 1, 1}},
        {4, 33000, 2, {1, 1}},    // one particle beyond the index limit is still drawn alone
        {100, 30, 1000, {655, 345}},
    };
    for (const auto& t : cases)
    {
        SCOPED_TRACE(testing::Message() << t.vertices << " vertices, " << t.indices << " indices");
        drawn.clear();
        Mesh& mesh = MakeSizedMesh(t.vertices, t.indices);
        SetMeshes(&mesh);
        DrawSome(t.particles);
        // Has to stop the test on a mismatch, as the loop uses the chunk number to index the
        // expected counts.
        ASSERT_EQ(drawn.size(), t.particlesPerChunk.size());
        for (size_t c = 0; c < drawn.size(); ++c)
        {
            const size_t m = t.particlesPerChunk[c];
            EXPECT_EQ(drawn[c].vertices.size(), m * size_t(t.vertices) * 24) << c;
            ASSERT_EQ(drawn[c].indices.size(), m * size_t(t.indices)) << c;
            // Offsets restart with every chunk: the last particle's indices point at its own vertices.
            EXPECT_EQ(drawn[c].indices.back(), UInt16((t.indices - 1) % 3 + (m - 1) * size_t(t.vertices))) << c;
        }
    }
}

TEST_F(ParticleMeshModeTest, RefusedChunkDrawsNothingMoreThisFrame)
{
    Mesh& mesh = MakeSizedMesh(40000, 3);
    SetMeshes(&mesh);
    // Makes the request for a chunk fail.
    Device().GetRecordingDynamicVBO().failChunks = true;
    Device().ClearCalls();
    DrawSome(3); // would take three chunks
    // A single name in the list means no second request, no release and no matrix change after the
    // refusal.
    EXPECT_EQ(Device().GetCallNames(), "DynamicVBO.GetChunk");
    EXPECT_TRUE(drawn.empty());
}
// The current camera as the renderer asks for it.
class TestCamera : public CameraViews
{
public:
    // Hands out a default view in either case; the return value alone tells the renderer whether
    // there is a current camera.
    bool GetCurrentView(CameraView& out) override
    {
        out = CameraView();
        return present;
    }
    bool present = true;
};

TEST_F(ParticleMeshModeTest, RenderDrawsALocalSpaceSystemsMeshesUnderItsTransform)
{
    Mesh& triangle = MakeMesh({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2});
    // Set as the second mesh, so the path through Render relies on the packing too.
    SetMeshes(nullptr, &triangle);
    ParticleSystem& own = *meshSystem;
    TransformOf(*renderer->GetGameObject()).SetPosition(Vector3f(5, 0, 0));
    // Keeps the particles in the system's own space, which is why the object's position must
    // appear in the world matrix and not in the vertices.
    own.GetReadOnlyState().moveWithTransform = true;
    ParticleSystemParticles& ps = own.GetParticles();
    // The particles are written straight into the system, without emission or simulation, so each
    // value Render reads is set here.
    ps.Resize(2);
    for (size_t i = 0; i < 2; ++i)
    {
        ps.position[i] = Vector3f(float(i), 0, 0);
        ps.velocity[i] = ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        ps.rotation[i] = 0.0f;
        ps.size[i] = 2.0f;
        ps.color[i] = ColorRGBA32(255, 0, 0, 255);
        ps.randomSeed[i] = UInt32(i);
        ps.startLifetime[i] = ps.lifetime[i] = 5.0f;
    }
    TestCamera camera;
    view.SetTranslate(Vector3f(0, 0, -10));
    // The camera object supplies no matrix of its own, so the view expected after Render is the
    // one put on the device here.
    Device().SetViewMatrix(view.GetPtr());

    // No current camera: nothing.
    camera.present = false;
    SetCameraViews(&camera);
    renderer->Render(0, PassReading({kShaderChannelVertex}));
    EXPECT_TRUE(drawn.empty());

    camera.present = true;
    renderer->Render(0, PassReading({kShaderChannelVertex}));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].indices, (std::vector<UInt16>{0, 1, 2, 3, 4, 5}));
    // The axis array is made for mesh mode: its default (0, 1, 0) turns nothing at rotation 0.
    EXPECT_EQ(ps.axisOfRotation.size(), 2u);
    // Each corner is doubled by size 2 and then moved by the particle: (1, 0, 0) becomes (2, 0, 0)
    // for the first and (3, 0, 0) for the second.
    const Vector3f want[] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {3, 0, 0}, {1, 2, 0}, {1, 0, 2}};
    for (size_t v = 0; v < 6; ++v)
    {
        Vector3f got;
        std::memcpy(&got, drawn[0].vertices.data() + v * 24, sizeof(got));
        EXPECT_EQ(got, want[v]) << v;
        ColorRGBA32 color;
        // In the 24-byte vertex the colour directly follows the 12-byte position. The mesh has no
        // colours, so white times the particle's red leaves red.
        std::memcpy(&color, drawn[0].vertices.data() + v * 24 + 12, sizeof(color));
        EXPECT_EQ(color, ColorRGBA32(255, 0, 0, 255)) << v;
    }
    // Particles stay in the system's space: the world matrix is its position (no scale), under the camera's view.
    Matrix4x4f world;
    world.SetTranslate(Vector3f(5, 0, 0));
    EXPECT_EQ(std::memcmp(Device().GetViewMatrix(), view.GetPtr(), 64), 0);
    EXPECT_EQ(std::memcmp(Device().GetWorldMatrix(), world.GetPtr(), 64), 0);
}
} // namespace particlemeshtests
