#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Particles/ParticleQuadGeneration.h"
#include "Runtime/Particles/ParticleRenderArrays.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace particlequadtests
{
constexpr float kTolerance = 1e-5f;

// A few particles with their render arrays, at rest, size 1, white.
struct Quads
{
    ParticleSystemParticles ps;
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
    std::vector<float> frames;
    ParticleRenderArrays arrays;
    ParticleGeometryInputs inputs;
    ParticleStretchSettings stretch;
    Matrix4x4f view, inverseView;
    Matrix4x4f system; // the particles' space to the world
    Quaternionf cameraRotation = Quaternionf::identity();
    std::vector<ParticleQuadVertex> out;

    explicit Quads(size_t n = 1)
    {
        ps.Resize(n);
        colors.assign(n, ColorRGBA32(255, 255, 255, 255));
        sizes.assign(n, 1.0f);
        frames.assign(n, 0.0f);
        for (size_t i = 0; i < n; ++i)
        {
            ps.position[i] = ps.velocity[i] = ps.animatedVelocity[i] = Vector3f(0, 0, 0);
            ps.rotation[i] = 0.0f;
        }
        inputs.maxSizeOffset = 1000.0f; // no limit unless a test sets one
    }

    // The view of a camera at the given world position and Euler rotation, looking along its local +z: mirrored
    // in z as a camera builds it, unless a plain rigid inverse is asked for.
    void SetCamera(const Vector3f& position, const Vector3f& euler = Vector3f(), bool mirrored = true)
    {
        cameraRotation = EulerToQuaternion(euler);
        Matrix4x4f worldToLocal, flipZ;
        worldToLocal.SetTRInverse(position, cameraRotation);
        flipZ.SetScale(Vector3f(1.0f, 1.0f, mirrored ? -1.0f : 1.0f));
        MultiplyMatrices4x4(flipZ, worldToLocal, view);
        InvertMatrix4x4Full(view, inverseView);
    }

    // World space, from the particles towards the camera.
    Vector3f TowardsCamera() const { return RotateVectorByQuat(cameraRotation, Vector3f(0, 0, -1)); }

    Matrix4x4f ViewSystem() const { return view * system; }

    size_t Run(int mode, float normalDirection = 1.0f, size_t begin = 0, size_t end = size_t(-1))
    {
        SetParticleModeInputs(inputs, mode, view, inverseView, normalDirection);
        arrays.colors = colors.data();
        arrays.sizes = sizes.data();
        arrays.sheetFrames = inputs.hasSheetFrames ? frames.data() : nullptr;
        arrays.count = arrays.capacity = colors.size();
        out.assign(4 * ps.GetParticleCount(), ParticleQuadVertex{});
        if (end == size_t(-1))
            end = ps.GetParticleCount();
        return GenerateParticleQuads(mode, inputs, stretch, ViewSystem(), inverseView, ps, arrays, out.data(), begin,
                                     end);
    }
};

float Distance(const Vector3f& a, const Vector3f& b)
{
    return Magnitude(a - b);
}

::testing::AssertionResult Near(const Vector3f& actual, const Vector3f& expected, float tolerance = kTolerance)
{
    if (Distance(actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

} // namespace particlequadtests
using namespace particlequadtests;

TEST(ParticleQuads, VerticesAreFiftyTwoBytesOfTheDevicesStreamingLayoutInCornerOrder)
{
    EXPECT_EQ(GetStreamingStride(kParticleQuadChannelMask), 52);
    EXPECT_EQ(GetStreamingChannelOffset(kParticleQuadChannelMask, kShaderChannelVertex), 0);
    EXPECT_EQ(GetStreamingChannelOffset(kParticleQuadChannelMask, kShaderChannelNormal), 12);
    EXPECT_EQ(GetStreamingChannelOffset(kParticleQuadChannelMask, kShaderChannelColor), 24);
    EXPECT_EQ(GetStreamingChannelOffset(kParticleQuadChannelMask, kShaderChannelTexCoord0), 28);
    EXPECT_EQ(GetStreamingChannelOffset(kParticleQuadChannelMask, kShaderChannelTangent), 36);

    // One billboard through the device's streaming buffer, read back as bytes.
    Quads q(2);
    q.SetCamera(Vector3f(0, 0, -10));
    q.sizes[1] = 2.0f;
    q.colors[1] = ColorRGBA32(10, 20, 30, 40);
    SetParticleModeInputs(q.inputs, 0, q.view, q.inverseView, 1.0f);
    q.arrays.colors = q.colors.data();
    q.arrays.sizes = q.sizes.data();
    q.arrays.capacity = 2;

    RecordingGfxDevice device;
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* memory = nullptr;
    ASSERT_TRUE(vbo.GetChunk(kParticleQuadChannelMask, 4, 0, kDrawQuads, &memory, nullptr));
    const size_t written = GenerateParticleQuads(0, q.inputs, q.stretch, q.view, q.inverseView, q.ps, q.arrays,
                                                 static_cast<ParticleQuadVertex*>(memory), 1, 2);
    vbo.ReleaseChunk(UInt32(written), 0);
    const RecordingDynamicVBO& chunk = device.GetRecordingDynamicVBO();
    ASSERT_EQ(chunk.releasedVertices, 4u);
    ASSERT_GE(chunk.vertices.size(), 4u * 52u);

    // Position, normal (world space, towards the camera), colour, uv, then the next frame's uv, blend and 0.
    const float positions[4][3] = {{-1, 1, -10}, {1, 1, -10}, {1, -1, -10}, {-1, -1, -10}};
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int v = 0; v < 4; ++v)
    {
        const UInt8* bytes = chunk.vertices.data() + 52 * v;
        float f[13];
        std::memcpy(f, bytes, 24);
        std::memcpy(f + 7, bytes + 28, 24);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(f[k], positions[v][k], kTolerance) << "vertex " << v;
        EXPECT_NEAR(f[3], 0.0f, kTolerance);
        EXPECT_NEAR(f[4], 0.0f, kTolerance);
        EXPECT_NEAR(f[5], -1.0f, kTolerance);
        EXPECT_EQ(std::memcmp(bytes + 24, &q.colors[1], 4), 0) << "vertex " << v;
        const float tail[6] = {uvs[v][0], uvs[v][1], uvs[v][0], uvs[v][1], 0.0f, 0.0f};
        EXPECT_EQ(std::memcmp(f + 7, tail, 24), 0) << "vertex " << v;
    }
}

TEST(ParticleQuads, BillboardIsASquareOfTheSizeTurnedClockwiseByTheRotation)
{
    struct Case
    {
        float rotation;
        float corners[4][2];
    };
    const float kHalfPi = 1.5707964f;
    const Case cases[] = {
        {0.0f, {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}},
        // A quarter turn moves corner 0 from the top left to the top right.
        {kHalfPi, {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}}},
        {-kHalfPi, {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}},
    };
    for (const Case& c : cases)
    {
        Quads q;
        q.SetCamera(Vector3f(0, 0, -10)); // the particle at world 0 is at view (0, 0, -10)
        q.sizes[0] = 2.0f;
        q.ps.rotation[0] = c.rotation;
        ASSERT_EQ(q.Run(0), 4u);
        for (int v = 0; v < 4; ++v)
            EXPECT_TRUE(Near(q.out[v].position, Vector3f(c.corners[v][0], c.corners[v][1], -10.0f)))
                << "rotation " << c.rotation << ", corner " << v;
    }
}

TEST(ParticleQuads, FlatModesCornersLieInTheirWorldPlaneTurnedByTheRotation)
{
    // World offsets of the corners from the particle, size 2, for a camera turned 0.3 down and 0.5 to the side.
    // Mode 2 lies in the world's X-Z plane whatever the camera. Mode 3 stands on the world's up axis and the
    // horizontal axis (-0.86809, 0, 0.49641) this camera gives it.
    struct Case
    {
        int mode;
        float rotation;
        float offsets[4][3];
    };
    const Case cases[] = {
        {2, 0.0f,
         {{-0.70711f, 0, 0.70711f}, {0.70711f, 0, 0.70711f}, {0.70711f, 0, -0.70711f}, {-0.70711f, 0, -0.70711f}}},
        {2, 0.3f,
         {{-0.46656f, 0, 0.88449f}, {0.88449f, 0, 0.46656f}, {0.46656f, 0, -0.88449f}, {-0.88449f, 0, -0.46656f}}},
        {3, 0.0f,
         {{-0.61383f, 0.70711f, 0.35101f},
          {0.61383f, 0.70711f, -0.35101f},
          {0.61383f, -0.70711f, -0.35101f},
          {-0.61383f, -0.70711f, 0.35101f}}},
        {3, 0.3f,
         {{-0.40502f, 0.88449f, 0.23161f},
          {0.76781f, 0.46656f, -0.43907f},
          {0.40502f, -0.88449f, -0.23161f},
          {-0.76781f, -0.46656f, 0.43907f}}},
    };
    for (const Case& c : cases)
    {
        Quads q;
        q.SetCamera(Vector3f(1, 2, -8), Vector3f(0.3f, 0.5f, 0.0f));
        q.ps.position[0] = Vector3f(2, -1, 3);
        q.sizes[0] = 2.0f;
        q.ps.rotation[0] = c.rotation;
        ASSERT_EQ(q.Run(c.mode), 4u);
        for (int v = 0; v < 4; ++v)
        {
            const Vector3f world = q.inverseView.MultiplyPoint3(q.out[v].position);
            const Vector3f expected(c.offsets[v][0], c.offsets[v][1], c.offsets[v][2]);
            EXPECT_TRUE(Near(world - q.ps.position[0], expected, 1e-4f))
                << "mode " << c.mode << ", rotation " << c.rotation << ", corner " << v;
            // The size is the diagonal: the corners lie 1 from the particle, the sides are 1.414.
            EXPECT_NEAR(Distance(q.out[v].position, q.out[(v + 1) % 4].position), std::sqrt(2.0f), kTolerance);
        }
    }
}

TEST(ParticleQuads, StretchedQuadReachesBackAlongTheMotionSeenFromTheCamera)
{
    struct Case
    {
        const char* name;
        Vector3f velocity, cameraVelocity;
        float cameraVelocityScale, velocityScale, lengthScale, size;
        Vector3f tail; // view space, the particle at (0, 0, -10)
        Vector3f side; // the unit direction of corner 0 from the head: the x and y of tail x head
    };
    const Vector3f kRight(1, 0, 0), kLeft(-1, 0, 0), kDown(0, -1, 0);
    const Case cases[] = {
        // Without motion the side stays (1, 0) and the quad collapses to a line across the head.
        {"at rest", Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.0f, 0.0f, 2.0f, 1.0f, Vector3f(0, 0, -10), kRight},
        {"length 2 x size, slow", Vector3f(0.01f, 0, 0), Vector3f(0, 0, 0), 0.0f, 0.0f, 2.0f, 1.0f,
         Vector3f(-2, 0, -10), kDown},
        {"length 2 x size, fast", Vector3f(300, 0, 0), Vector3f(0, 0, 0), 0.0f, 0.0f, 2.0f, 0.5f,
         Vector3f(-1, 0, -10), kDown},
        {"length per speed", Vector3f(0, 4, 0), Vector3f(0, 0, 0), 0.0f, 0.5f, 0.0f, 1.0f, Vector3f(0, -2, -10),
         kRight},
        {"both lengths add", Vector3f(0, 4, 0), Vector3f(0, 0, 0), 0.0f, 0.5f, 2.0f, 1.0f, Vector3f(0, -4, -10),
         kRight},
        {"camera moving with the particle", Vector3f(3, 0, 0), Vector3f(3, 0, 0), 1.0f, 0.0f, 2.0f, 1.0f,
         Vector3f(0, 0, -10), kRight},
        {"camera moving up", Vector3f(0, 0, 0), Vector3f(0, 2, 0), 1.0f, 0.0f, 2.0f, 1.0f, Vector3f(0, 2, -10),
         kLeft},
        {"half the camera's velocity", Vector3f(0, 0, 0), Vector3f(0, 8, 0), 0.5f, 0.25f, 0.0f, 1.0f,
         Vector3f(0, 1, -10), kLeft},
        {"speed at the threshold", Vector3f(0.003f, 0, 0), Vector3f(0, 0, 0), 0.0f, 0.0f, 2.0f, 1.0f,
         Vector3f(0, 0, -10), kRight},
    };
    for (const Case& c : cases)
    {
        Quads q;
        q.SetCamera(Vector3f(0, 0, -10));
        q.ps.velocity[0] = c.velocity;
        q.inputs.cameraVelocity = c.cameraVelocity;
        q.stretch = ParticleStretchSettings{c.cameraVelocityScale, c.velocityScale, c.lengthScale};
        q.sizes[0] = c.size;
        ASSERT_EQ(q.Run(1), 4u) << c.name;
        const ParticleQuadVertex* v = q.out.data();
        const Vector3f head(0, 0, -10);
        const Vector3f w = c.side * (c.size * 0.5f);
        // The head at corners 0 and 3, the tail at 1 and 2, the side's sign fixing which is which.
        EXPECT_TRUE(Near(v[0].position, head + w)) << c.name;
        EXPECT_TRUE(Near(v[1].position, c.tail + w, 1e-4f)) << c.name;
        EXPECT_TRUE(Near(v[2].position, c.tail - w, 1e-4f)) << c.name;
        EXPECT_TRUE(Near(v[3].position, head - w)) << c.name;
    }
}

TEST(ParticleQuads, StretchedQuadTakesBothVelocitiesThroughTheSystemAndTheView)
{
    // A turned camera, a turned and moved system, both velocities and the camera's: the tail is
    // p - k u with u the view-space motion less the camera's part and k = velocityScale + lengthScale s / |u|.
    Quads q;
    q.SetCamera(Vector3f(1, 2, -8), Vector3f(0.3f, 0.5f, 0.1f));
    q.system.SetTR(Vector3f(0, 1, 0), EulerToQuaternion(Vector3f(0, 0, 0.4f)));
    q.ps.position[0] = Vector3f(0.5f, 0.2f, 1.0f);
    q.ps.velocity[0] = Vector3f(1, 2, 0.5f);
    q.ps.animatedVelocity[0] = Vector3f(0, -0.5f, 1.5f);
    q.inputs.cameraVelocity = Vector3f(0.2f, 0, 0);
    q.stretch = ParticleStretchSettings{0.5f, 0.1f, 2.0f};
    q.sizes[0] = 0.5f;
    ASSERT_EQ(q.Run(1), 4u);

    const Matrix4x4f viewSystem = q.ViewSystem();
    const Vector3f p = viewSystem.MultiplyPoint3(q.ps.position[0]);
    const Vector3f u = viewSystem.MultiplyVector3(Vector3f(1, 1.5f, 2)) - Vector3f(0.1f, 0, 0);
    const Vector3f tail = p - u * (0.1f + 2.0f * 0.5f / Magnitude(u));
    const Vector3f across = Cross(tail, p);
    const Vector3f w = NormalizeSafe(Vector3f(across.x, across.y, 0)) * 0.25f;
    const ParticleQuadVertex* v = q.out.data();
    EXPECT_TRUE(Near(v[0].position, p + w, 1e-4f));
    EXPECT_TRUE(Near(v[1].position, tail + w, 1e-4f));
    EXPECT_TRUE(Near(v[2].position, tail - w, 1e-4f));
    EXPECT_TRUE(Near(v[3].position, p - w, 1e-4f));
}

TEST(ParticleQuads, SheetFramesPickTheTileAndTheNextOneWithTheBlend)
{
    struct Case
    {
        float frame;
        int tilesX, tilesY;
        float uv[4]; // uLeft, uRight, vBottom, vTop of the frame
        float next[4];
        float blend;
    };
    const Case cases[] = {
        // Frame 2 is column 0 of row 1 (rows count down from the top), the next is frame 3.
        {0.5f, 2, 2, {0, 0.5f, 0, 0.5f}, {0.5f, 1, 0, 0.5f}, 0.0f},
        {0.0f, 2, 2, {0, 0.5f, 0.5f, 1}, {0.5f, 1, 0.5f, 1}, 0.0f},
        {0.375f, 2, 2, {0.5f, 1, 0.5f, 1}, {0, 0.5f, 0, 0.5f}, 0.5f},
        // The last frame's next one is not wrapped: it lies below the sheet.
        {0.8f, 2, 2, {0.5f, 1, 0, 0.5f}, {0, 0.5f, -0.5f, 0}, 0.2f},
        {0.5f, 4, 1, {0.5f, 0.75f, 0, 1}, {0.75f, 1, 0, 1}, 0.0f},
        // Below 0 the frame is cut toward zero: frame 0 (not -1), next 1, the blend negative.
        {-0.1f, 2, 2, {0, 0.5f, 0.5f, 1}, {0.5f, 1, 0.5f, 1}, -0.4f},
    };
    for (const Case& c : cases)
    {
        Quads q;
        q.inputs.hasSheetFrames = true;
        q.inputs.tilesX = c.tilesX;
        q.inputs.tilesY = c.tilesY;
        q.inputs.tileCount = float(c.tilesX * c.tilesY);
        q.inputs.tileWidth = 1.0f / c.tilesX;
        q.inputs.tileHeight = 1.0f / c.tilesY;
        q.frames[0] = c.frame;
        ASSERT_EQ(q.Run(0), 4u);
        // Corners: (left, top), (right, top), (right, bottom), (left, bottom).
        const int u[4] = {0, 1, 1, 0}, v[4] = {3, 3, 2, 2};
        for (int k = 0; k < 4; ++k)
        {
            const ParticleQuadVertex& vertex = q.out[k];
            EXPECT_NEAR(vertex.uv.x, c.uv[u[k]], kTolerance) << c.frame << " corner " << k;
            EXPECT_NEAR(vertex.uv.y, c.uv[v[k]], kTolerance) << c.frame << " corner " << k;
            EXPECT_NEAR(vertex.tangent.x, c.next[u[k]], kTolerance) << c.frame << " corner " << k;
            EXPECT_NEAR(vertex.tangent.y, c.next[v[k]], kTolerance) << c.frame << " corner " << k;
            EXPECT_NEAR(vertex.tangent.z, c.blend, kTolerance) << c.frame << " corner " << k;
            EXPECT_EQ(vertex.tangent.w, 0.0f);
        }
    }
}

TEST(ParticleQuads, WithoutSheetFramesTheQuadTakesTheWholeTexture)
{
    // A frame array present but not announced is not read.
    Quads q;
    q.frames[0] = 0.5f;
    q.inputs.tilesX = q.inputs.tilesY = 2;
    q.inputs.tileCount = 4.0f;
    q.inputs.tileWidth = q.inputs.tileHeight = 0.5f;
    SetParticleModeInputs(q.inputs, 0, q.view, q.inverseView, 1.0f);
    q.arrays.colors = q.colors.data();
    q.arrays.sizes = q.sizes.data();
    q.arrays.sheetFrames = q.frames.data();
    q.out.resize(4);
    ASSERT_EQ(GenerateBillboardQuads(q.inputs, q.view, q.inverseView, q.ps, q.arrays, q.out.data(), 0, 1), 4u);
    const Vector4f tangents[4] = {Vector4f(0, 1, 0, 0), Vector4f(1, 1, 0, 0), Vector4f(1, 0, 0, 0),
                                  Vector4f(0, 0, 0, 0)};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(q.out[k].uv, Vector2f(tangents[k].x, tangents[k].y)) << k;
        EXPECT_EQ(q.out[k].tangent, tangents[k]) << k;
    }
}

TEST(ParticleQuads, SizeLimitClampsTheWidthButNotTheStretchedLength)
{
    struct Case
    {
        const char* name;
        float slope, offset;
    };
    // At depth 10 both limits are 1.
    const Case cases[] = {{"orthographic", 0.0f, 1.0f}, {"perspective", -0.1f, 0.0f}};
    for (const Case& c : cases)
        for (int mode = 0; mode < 4; ++mode)
        {
            Quads q(2);
            q.SetCamera(Vector3f(0, 0, -10));
            q.inputs.maxSizeSlope = c.slope;
            q.inputs.maxSizeOffset = c.offset;
            q.sizes[0] = 4.0f; // above the limit
            q.sizes[1] = 0.5f; // below it
            q.ps.velocity[0] = q.ps.velocity[1] = Vector3f(5, 0, 0);
            q.stretch.lengthScale = 2.0f;
            ASSERT_EQ(q.Run(mode), 8u);
            for (int i = 0; i < 2; ++i)
            {
                const float drawn = i == 0 ? 1.0f : 0.5f;
                const ParticleQuadVertex* v = q.out.data() + 4 * i;
                // Across the quad: the side in modes 0 and 1, the diagonal in modes 2 and 3.
                const float across = mode == 0 ? Distance(v[0].position, v[1].position)
                                     : mode == 1 ? Distance(v[0].position, v[3].position)
                                                 : Distance(v[0].position, v[2].position);
                EXPECT_NEAR(across, drawn, kTolerance) << c.name << " mode " << mode << " particle " << i;
                if (mode == 1)
                {
                    EXPECT_NEAR(Distance(v[0].position, v[1].position), 2.0f * q.sizes[i], 1e-4f)
                        << c.name << " particle " << i;
                }
            }
        }
}

TEST(ParticleQuads, NormalsBendFromTheCornersToTheFacingDirection)
{
    // A turned camera: every normal comes out in world space.
    struct Case
    {
        float normalDirection;
        float facing, corner; // weights of the facing direction and the unit corner direction
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {{1.0f, 1.0f, 0.0f}, {0.5f, h, h}, {0.0f, 0.0f, 1.0f}};
    for (const Case& c : cases)
        for (int mode = 0; mode < 4; ++mode)
        {
            Quads q;
            q.SetCamera(Vector3f(3, 4, -10), Vector3f(0.3f, -0.5f, 0.2f));
            q.ps.position[0] = Vector3f(1, 2, -3);
            q.ps.velocity[0] = Vector3f(1, 1, 0);
            q.ps.rotation[0] = 0.4f;
            ASSERT_EQ(q.Run(mode, c.normalDirection), 4u);
            const Vector3f p = q.view.MultiplyPoint3(q.ps.position[0]);
            // Towards the camera in modes 0 and 1; the world's up axis in mode 2; in mode 3 the quad's
            // horizontal plane normal on the camera's side.
            Vector3f facing = q.TowardsCamera();
            if (mode == 2)
                facing = Vector3f(0, 1, 0);
            else if (mode == 3)
            {
                facing = NormalizeSafe(q.inverseView.MultiplyVector3(
                    Cross(q.out[1].position - q.out[0].position, q.out[2].position - q.out[0].position)));
                if (Dot(facing, q.TowardsCamera()) < 0.0f)
                    facing = -facing;
                EXPECT_NEAR(facing.y, 0.0f, kTolerance);
                EXPECT_GT(Dot(facing, q.TowardsCamera()), 0.5f);
            }
            for (int k = 0; k < 4; ++k)
            {
                const Vector3f& n = q.out[k].normal;
                // In mode 1 corners 0 and 1 share the side direction, 2 and 3 its opposite.
                const Vector3f cornerView = mode == 1 ? q.out[k < 2 ? 0 : 3].position - p : q.out[k].position - p;
                const Vector3f corner = NormalizeSafe(q.inverseView.MultiplyVector3(cornerView));
                EXPECT_TRUE(Near(n, facing * c.facing + corner * c.corner, 1e-4f))
                    << "direction " << c.normalDirection << " mode " << mode << " corner " << k;
            }
        }
}

TEST(ParticleQuads, FlatModesFaceTheWorldsUpAxisAndTheCamera)
{
    struct Case
    {
        Vector3f euler;
        bool mirrored;
    };
    const Case cases[] = {
        {Vector3f(0.9f, 0.2f, 0.0f), true},
        {Vector3f(-0.4f, 2.5f, 0.3f), true},
        // A rigid inverse without the camera's mirror: the same world normal for mode 2 (mode 3's horizontal
        // axis is made for a mirrored view).
        {Vector3f(0.9f, 0.2f, 0.0f), false},
    };
    for (const Case& c : cases)
    {
        Quads q;
        q.SetCamera(Vector3f(0, 3, 0), c.euler, c.mirrored);
        SetParticleModeInputs(q.inputs, 2, q.view, q.inverseView, 1.0f);
        EXPECT_TRUE(Near(q.inputs.facingNormal, Vector3f(0, 1, 0))) << c.euler.y << (c.mirrored ? " mirrored" : "");
        EXPECT_NEAR(q.inputs.cornerNormalWeight, 0.0f, kTolerance);
        if (!c.mirrored)
            continue;
        // Mode 3: the horizontal axis V (V[10], 0, -V[8]) normalised, the up axis, and a normal on the camera's side.
        SetParticleModeInputs(q.inputs, 3, q.view, q.inverseView, 1.0f);
        const Vector3f n = NormalizeSafe(Vector3f(q.view[10], 0, -q.view[8]));
        EXPECT_TRUE(Near(q.inputs.axisX, q.view.MultiplyVector3(n))) << c.euler.y;
        EXPECT_TRUE(Near(q.inputs.axisY, q.view.MultiplyVector3(Vector3f(0, 1, 0)))) << c.euler.y;
        EXPECT_NEAR(q.inputs.facingNormal.y, 0.0f, kTolerance);
        EXPECT_NEAR(Magnitude(q.inputs.facingNormal), 1.0f, kTolerance);
        EXPECT_GT(Dot(q.inputs.facingNormal, q.TowardsCamera()), 0.5f) << c.euler.y;
    }

    Quads q;
    q.SetCamera(Vector3f(0, 3, 0), Vector3f(0.9f, 0.2f, 0.0f));
    SetParticleModeInputs(q.inputs, 0, q.view, q.inverseView, 0.0f);
    EXPECT_TRUE(Near(q.inputs.facingNormal, Vector3f(0, 0, 0)));
    EXPECT_NEAR(q.inputs.cornerNormalWeight, 0.70710677f, kTolerance);

    // A camera looking straight down leaves mode 3 without a horizontal axis.
    q.SetCamera(Vector3f(0, 3, 0), Vector3f(1.5707964f, 0.0f, 0.0f));
    q.view[8] = q.view[10] = 0.0f;
    SetParticleModeInputs(q.inputs, 3, q.view, q.inverseView, 1.0f);
    EXPECT_EQ(q.inputs.axisX, Vector3f(0, 0, 0));
    EXPECT_EQ(q.inputs.facingNormal, Vector3f(0, 0, 0));
}

TEST(ParticleQuads, GenerationWritesTheRangeAndNothingBeyondIt)
{
    struct Case
    {
        const char* name;
        int mode;
        size_t begin, end;
        size_t written;
    };
    const Case cases[] = {
        {"billboard", 0, 0, 3, 12},
        {"from the second particle", 1, 1, 3, 8},
        {"end past the particles", 2, 1, 99, 8},
        {"begin past the end", 3, 2, 1, 0},
        {"mesh mode", 4, 0, 3, 0},
        {"unknown mode", -1, 0, 3, 0},
    };
    for (const Case& c : cases)
    {
        Quads q(3);
        for (size_t i = 0; i < 3; ++i)
        {
            q.ps.position[i] = Vector3f(float(i), 0, -5);
            q.colors[i] = ColorRGBA32(UInt8(i), 0, 0, 255);
        }
        const ParticleQuadVertex untouched{};
        ASSERT_EQ(q.Run(c.mode, 1.0f, c.begin, c.end), c.written) << c.name;
        for (size_t k = 0; k < q.out.size(); ++k)
        {
            if (k < c.written)
                EXPECT_EQ(q.out[k].color.r, UInt8(c.begin + k / 4)) << c.name << " vertex " << k;
            else
                EXPECT_EQ(std::memcmp(&q.out[k], &untouched, sizeof untouched), 0) << c.name << " vertex " << k;
        }
    }

    // Without colours or sizes nothing is drawable.
    Quads q(2);
    q.Run(0);
    q.arrays.sizes = nullptr;
    EXPECT_EQ(GenerateParticleQuads(0, q.inputs, q.stretch, q.view, q.inverseView, q.ps, q.arrays, q.out.data(), 0,
                                    2),
              0u);
    // The arrays' capacity bounds the range too.
    q.arrays.sizes = q.sizes.data();
    q.arrays.capacity = 1;
    EXPECT_EQ(GenerateParticleQuads(0, q.inputs, q.stretch, q.view, q.inverseView, q.ps, q.arrays, q.out.data(), 0,
                                    2),
              4u);
}

TEST(ParticleQuads, SheetFramesOutOfRangeStayDefined)
{
    // Huge frame values saturate; zero tiles across cannot divide by zero.
    for (float frame : {1e30f, -1e30f, std::nanf("")})
    {
        Quads q;
        q.inputs.hasSheetFrames = true;
        q.inputs.tilesX = 0;
        q.inputs.tileCount = 1.0f;
        q.frames[0] = frame;
        EXPECT_EQ(q.Run(0), 4u) << frame;
    }
}
