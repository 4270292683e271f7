// Render targets, viewport and scissor of the GLES devices on Mesa, and
// draws through the device's own buffers: render surfaces drawn into and
// sampled, level 2's lazy binding counted, clears and fixed-function quads
// read back (on the multisample entry through the 4x display's resolve), a
// mesh VBO and the dynamic VBO drawing alike.
#include <cstring>
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Tests/DeviceTargetsTestSupport.h"
#include "Runtime/GfxDevice/Tests/VBOTestSupport.h"

namespace target_tests
{
namespace
{
// Black has alpha 0, the same value that SetUp clears the display to, so it also stands for an
// untouched display.
const Rgba kRed = {255, 0, 0, 255}, kGreen = {0, 255, 0, 255}, kBlack = {0, 0, 0, 0},
           kWhite = {255, 255, 255, 255};

class DeviceTargets : public DeviceDrawTest
{
};

// Renders into an off-screen surface, reads it back, then draws the display with that surface's
// texture. Finding the same halves in both places shows that the surface's texture holds what was
// drawn.
TEST_F(DeviceTargets, DrawsIntoARenderSurfaceThatThenTexturesTheDisplay)
{
    const int size = 64;
    RenderSurfaceHandle color = MakeColorSurface(size);
    RenderSurfaceHandle depth = MakeDepthSurface(size);
    ASSERT_TRUE(color.IsValid());
    ASSERT_TRUE(depth.IsValid());
    // The white texture leaves the vertex colour unchanged, so the pixels read back are exactly
    // the colours passed to the draws.
    UseTextureStage(MakeTexture(kWhite));
    SetTarget(color, depth);
    EXPECT_EQ(color, Device().GetActiveRenderColorSurface(0));
    EXPECT_EQ(depth, Device().GetActiveRenderDepthSurface());
    Device().SetViewport(0, 0, size, size);
    ClearTo(kRed);
    DrawImmediateRect(-1, -1, 0, 1, kGreen); // left half
    // Capture reads whichever target is active, so it has to come before the switch to the back
    // buffer.
    const std::vector<UInt8> surface = Capture(size, size);
    // The two samples are at x 16 and 48 of 64, each in the middle of its half and clear of the
    // edge at 32.
    ExpectNear(At(surface, size, size / 4, size / 2), kGreen, "surface left");
    ExpectNear(At(surface, size, 3 * size / 4, size / 2), kRed, "surface right");

    // The display kept its clear; then it shows the surface's texture.
    SetBackBuffer();
    // The viewport still has the surface's 64 x 64 size and must be widened for the display.
    Device().SetViewport(0, 0, Width(), Height());
    ExpectNear(At(Capture(Width(), Height()), Width(), Width() / 2, Height() / 2), kBlack, "display before");
    const TextureID texture = color.object->textureID;
    Device().SetTextureParams(texture, 2, 0, 1, 1, false);
    UseTextureStage(texture);
    // The quad covers the whole display with texture coordinates 0 to 1, so the surface's left
    // half lands on the display's left half.
    DrawImmediateRect(-1, -1, 1, 1, kWhite);
    const std::vector<UInt8> display = Capture(Width(), Height());
    ExpectNear(At(display, Width(), Width() / 4, Height() / 2), kGreen, "display left");
    ExpectNear(At(display, Width(), 3 * Width() / 4, Height() / 2), kRed, "display right");
}

// On level 2 a new target is only remembered until something draws or clears. Setting one and
// leaving it again must therefore send no bind and no viewport to GL.
TEST_F(DeviceTargets, Level2TargetSetAndLeftCostsNoGLCall)
{
    if (Level() != 2)
        GTEST_SKIP() << "level 2 binds lazily";
    RenderSurfaceHandle color = MakeColorSurface(32);
    RenderSurfaceHandle depth = MakeDepthSurface(32);
    // Its framebuffer exists (made at the first use), the display is bound again.
    SetTarget(color, depth);
    // The clear forces the pending bind, which makes the framebuffer now rather than during the
    // count. The clear after SetBackBuffer does the same for the display.
    ClearTo(kRed);
    SetBackBuffer();
    ClearTo(kBlack);
    CountingGLFunctions calls;
    SetTarget(color, depth);
    Device().SetViewport(0, 0, 32, 32);
    Device().SetScissorRect(0, 0, 8, 8);
    Device().DisableScissor();
    SetBackBuffer();
    // Both calls come from the scissor rectangle and its disabling; the target and viewport
    // changes stay in the device's own state.
    EXPECT_EQ(2u, calls.Total()) << "only the scissor switch";
    EXPECT_EQ(0u, calls.Count("glBindFramebuffer"));
    EXPECT_EQ(0u, calls.Count("glViewport"));
    // Set and used: the clear binds it (with the stored viewport).
    calls.Reset();
    SetTarget(color, depth);
    ClearTo(kGreen);
    EXPECT_EQ(1u, calls.Count("glBindFramebuffer"));
    EXPECT_EQ(1u, calls.Count("glViewport"));
    ExpectNear(At(Capture(32, 32), 32, 16, 16), kGreen, "surface");
}

// Level 3 binds inside SetTarget itself, so the count can be checked without a clear or a draw.
TEST_F(DeviceTargets, Level3BindsOnceAndCountsOneChangePerDistinctSet)
{
    if (Level() != 3)
        GTEST_SKIP() << "level 3 binds at once";
    RenderSurfaceHandle color = MakeColorSurface(32);
    RenderSurfaceHandle depth = MakeDepthSurface(32);
    SetTarget(color, depth); // makes its framebuffer
    SetBackBuffer();
    // Reset after the setup, whose own target switches would otherwise be counted.
    Device().GetFrameStats().ResetCounters();
    CountingGLFunctions calls;
    SetTarget(color, depth);
    // The same pair again must be recognised as current: two calls, but one bind and one counted
    // change.
    SetTarget(color, depth);
    EXPECT_EQ(1u, calls.Count("glBindFramebuffer"));
    EXPECT_EQ(1, Device().GetFrameStats().counters[GfxDeviceStats::kRenderTargetChanges]);
    SetBackBuffer();
    calls.Reset();
    SetBackBuffer();
    EXPECT_EQ(0u, calls.Total()) << "the back buffer is current already";
}

TEST_F(DeviceTargets, ClearAndTexturedColouredQuadReadBack)
{
    // Through CaptureScreenshot (on a 4x display its resolve) and the display's own read.
    ClearTo({64, 128, 192, 255});
    UseTextureStage(MakeTexture({200, 100, 50, 255}));
    DrawImmediateRect(0, -1, 1, 1, {255, 128, 255, 255}); // right half: texture x colour
    // Each channel is texture times colour over 255: 200 * 255 / 255 = 200, 100 * 128 / 255 = 50
    // after rounding, and 50 * 255 / 255 = 50.
    const Rgba left = {64, 128, 192, 255}, right = {200, 50, 50, 255};
    const std::vector<UInt8> captured = Capture(Width(), Height());
    ExpectNear(At(captured, Width(), Width() / 4, Height() / 2), left, "captured left");
    ExpectNear(At(captured, Width(), 3 * Width() / 4, Height() / 2), right, "captured right");
    const std::vector<UInt8> shown = ReadDisplay(); // top row first
    const int y = Height() / 2;
    ExpectNear(At(shown, Width(), Width() / 4, Height() - 1 - y), left, "shown left");
    ExpectNear(At(shown, Width(), 3 * Width() / 4, Height() - 1 - y), right, "shown right");
}

// Draws into a 4-sample surface, resolves it into a single-sample one, and then checks that
// discarding a surface which is not bound waits until it is bound again.
TEST_F(DeviceTargets, Level3ResolvesAMultisampleSurfaceAndDefersDiscards)
{
    if (Level() != 3)
        GTEST_SKIP() << "Mesa multisamples on level 3 only";
    UseTextureStage(MakeTexture(kWhite));
    RenderSurfaceHandle multisampled = MakeColorSurface(32, kRTFormatARGB32, 4);
    RenderSurfaceHandle resolved = MakeColorSurface(32);
    // Stops here if the sample count was reduced, since the rest would no longer exercise a
    // multisample resolve.
    ASSERT_EQ(4, multisampled.object->samples);
    SetTarget(multisampled, RenderSurfaceHandle());
    Device().SetViewport(0, 0, 32, 32);
    UseTextureStage(m_Texture); // making the surfaces bound their textures on unit 0
    ClearTo(kRed);
    DrawImmediateRect(-1, -1, 0, 1, kGreen);
    Device().ResolveColorSurface(multisampled, resolved);
    EXPECT_EQ(multisampled, Device().GetActiveRenderColorSurface(0)) << "the target stays";
    // The resolve leaves the multisampled surface as target, so the resolved one must be set
    // before Capture can read it. It also leaves the multisampled surface detached for the discard
    // below.
    SetTarget(resolved, RenderSurfaceHandle());
    const std::vector<UInt8> pixels = Capture(32, 32);
    ExpectNear(At(pixels, 32, 4, 16), kGreen, "left");
    ExpectNear(At(pixels, 32, 28, 16), kRed, "right");
    // Not attached to the current framebuffer: no GL call, invalidated at its next bind.
    CountingGLFunctions calls;
    Device().DiscardContents(multisampled);
    EXPECT_EQ(0u, calls.Total());
    SetTarget(multisampled, RenderSurfaceHandle());
    EXPECT_EQ(1u, calls.Count("glInvalidateFramebuffer"));
}

// Level 3 clamps a colour surface's samples to the hardware's maximum and makes at least one.
TEST_F(DeviceTargets, Level3ColourSurfaceSamplesClampedToTheMaximum)
{
    if (Level() != 3)
        GTEST_SKIP() << "Mesa multisamples on level 3 only";
    // With a maximum of 2, asking for 4 makes 2 and asking for 0 makes 1; requests within the
    // limit are kept.
    const struct
    {
        int maximum, asked, made;
    } cases[] = {{2, 4, 2}, {2, 0, 1}, {4, 4, 4}, {4, 1, 1}};
    const int saved = gGraphicsCaps.maxSamples;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "maximum " << c.maximum << " asked " << c.asked);
        // The limit is applied when a surface is created, so it has to be in place before the call
        // below.
        gGraphicsCaps.maxSamples = c.maximum;
        const RenderSurfaceHandle surface = MakeColorSurface(16, kRTFormatARGB32, c.asked);
        ASSERT_TRUE(surface.IsValid());
        EXPECT_EQ(c.made, surface.object->samples);
    }
    gGraphicsCaps.maxSamples = saved;
}

TEST_F(DeviceTargets, DepthResolveWithoutATargetDoesNothing)
{
    RenderSurfaceHandle color = MakeColorSurface(16);
    RenderSurfaceHandle depth = MakeDepthSurface(16);
    Device().InvalidateState(); // no framebuffer record is current
    // Counting starts after the surfaces are made and the state is reset, so only the resolve can
    // add calls.
    CountingGLFunctions calls;
    Device().ResolveDepthIntoTexture(color, depth);
    EXPECT_EQ(0u, calls.Total());
}

TEST_F(DeviceTargets, Level2DestroyLeavesTheCachedStateUnset)
{
    if (Level() != 2)
        GTEST_SKIP() << "level 2 ends the destruction with a state reset";
    // Made directly on the device because the test destroys it itself; MakeColorSurface would also
    // list it for destruction in TearDown.
    RenderSurfaceHandle color = Device().CreateRenderColorSurface(Device().CreateTextureID(), 16, 16, 1, 0, 2,
                                                                  kRTFormatARGB32, 0);
    // Puts a real cull mode into the cache first. Without it, the -1 expected at the end could
    // simply be left over from before.
    Device().SetRasterState(Device().CreateRasterState(GfxRasterState{}));
    ASSERT_NE(-1, Device().GetState().cullMode);
    // Destroying clears the caller's handle and resets the cached state, so the raster state has
    // to be set again before it counts as current.
    Device().DestroyRenderSurface(color);
    EXPECT_FALSE(color.IsValid());
    EXPECT_EQ(-1, Device().GetState().cullMode);
    EXPECT_EQ(nullptr, Device().GetState().currentRaster);
}

// ---- draws through the device's buffers

// Position and colour in one stream (the streaming layout of kTestChannelMask).
VertexUpload MakeUpload(const std::vector<TestVertex>& vertices)
{
    VertexUpload upload;
    upload.vertexCount = int(vertices.size());
    // The position's three floats fill bytes 0 to 11, the colour's four bytes start at 12, and
    // together they give the stride of 16.
    upload.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    upload.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
    upload.streams[0] = {kTestChannelMask, 0, 0, 16, 0};
    // The upload only points into the vector, so the vector must outlive the use of the returned
    // value.
    upload.buffer = reinterpret_cast<const UInt8*>(vertices.data());
    upload.bufferSize = int(vertices.size() * sizeof(TestVertex));
    return upload;
}

// Draws the same two halves once from a mesh VBO and once through the dynamic VBO, then compares
// the two images channel by channel.
TEST_F(DeviceTargets, MeshVBOAndDynamicVBODrawAlike)
{
    UseTextureStage(MakeTexture(kWhite));
    const std::vector<TestVertex> halves = MakeTestHalves(kTestRed, kTestGreen);
    // Two triangles for each quad: vertices 0 to 3 form one half, 4 to 7 the other.
    const std::vector<UInt16> indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};

    VBO* vbo = Device().CreateVBO();
    ASSERT_NE(nullptr, vbo);
    vbo->UpdateVertexData(MakeUpload(halves));
    IndexUpload indexUpload;
    indexUpload.indices = indices.data();
    indexUpload.count = int(indices.size());
    vbo->UpdateIndexData(indexUpload);
    vbo->DrawVBO(MakeTestChannels(), 0, UInt32(indices.size()), kPrimitiveTriangles, 0, 8);
    const std::vector<UInt8> unbatched = Capture(Width(), Height());
    ExpectNear(At(unbatched, Width(), Width() / 4, Height() / 2), kRed, "vbo left");
    ExpectNear(At(unbatched, Width(), 3 * Width() / 4, Height() / 2), kGreen, "vbo right");
    Device().DeleteVBO(vbo);

    // Wipes the first image, so the comparison cannot pass on pixels left from the mesh VBO.
    ClearTo(kBlack);
    DynamicVBO& dynamic = Device().GetDynamicVBO();
    void* vertices = nullptr;
    void* chunkIndices = nullptr;
    // The order matters: GetChunk hands out memory to write, ReleaseChunk ends the writing and
    // states how much was used, and only then can DrawChunk draw it.
    ASSERT_TRUE(dynamic.GetChunk(kTestChannelMask, 8, UInt32(indices.size()), kDrawIndexedTriangles, &vertices,
                                 &chunkIndices));
    std::memcpy(vertices, halves.data(), halves.size() * sizeof(TestVertex));
    // Indices are 16-bit, so 12 of them take 24 bytes.
    std::memcpy(chunkIndices, indices.data(), indices.size() * 2);
    dynamic.ReleaseChunk(8, UInt32(indices.size()));
    dynamic.DrawChunk(MakeTestChannels());
    const std::vector<UInt8> batched = Capture(Width(), Height());
    // The loop below indexes both images by the size of one, so the sizes must match first.
    ASSERT_EQ(unbatched.size(), batched.size());
    int worst = 0;
    for (size_t i = 0; i < batched.size(); ++i)
        worst = std::max(worst, std::abs(int(batched[i]) - int(unbatched[i])));
    EXPECT_LE(worst, 1);
}
TEST_F(DeviceTargets, GPUSkinningThroughTheDeviceForgetsTheBindingsItTouches)
{
    if (Level() != 3 || !gGraphicsCaps.hasTransformFeedbackSkinning)
    {
        // Without support, no info object is made, and skinning must accept the null that callers
        // then hold.
        EXPECT_EQ(nullptr, Device().CreateGPUSkinningInfo());
        Device().SkinOnGPU(nullptr, true); // nothing to skin: nothing happens
        return;
    }
    const int vertexCount = 4;
    const float positions[vertexCount * 3] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const UInt32 influences[vertexCount] = {0, 0, 0, 0}; // one bone each: bone 0
    Matrix4x4f pose;
    pose.SetTranslate(Vector3f(0.5f, -0.25f, 2.0f));

    VBO* vbo = Device().CreateVBO();
    vbo->SetStreamAccess(0, kStreamModeDynamic);
    // Only the layout and the count are filled in, with no source pointer: the skinning pass is
    // what writes the four positions.
    VertexUpload upload;
    upload.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    upload.streams[0] = {1u << kShaderChannelVertex, 0, 0, 12, 0};
    upload.vertexCount = vertexCount;
    vbo->UpdateVertexData(upload);
    GPUSkinningInfo* info = Device().CreateGPUSkinningInfo();
    ASSERT_NE(nullptr, info);
    // The info must describe the same layout as the destination stream: four vertices, positions
    // only, 12 bytes apart.
    info->SetVertexCount(vertexCount);
    info->SetChannelMask(1u << kShaderChannelVertex);
    info->SetStride(12);
    info->SetDestinationVBO(vbo);
    info->SetBonesPerVertex(1);
    // Source vertices and bone poses both have to be uploaded before SkinOnGPU reads them.
    Device().UpdateSkinSourceData(info, positions, influences, true);
    Device().UpdateSkinBonePoses(info, 1, &pose);
    Device().SkinOnGPU(info, true);
    // Skinning changes GL bindings behind the cache. Marking the active unit and unit 0's texture
    // as unset makes the next bind go to GL instead of being skipped as already current.
    EXPECT_EQ(-1, Device().GetState().activeGLTextureUnit);
    EXPECT_EQ(TextureUnitState::kUnsetTexture, Device().GetState().textureUnits[0].texture);

    // The cast relies on the level 3 check at the top of the test.
    DataBufferGLES30* output = static_cast<GLES3VBO*>(vbo)->GetStreamBuffer(0);
    ASSERT_NE(nullptr, output);
    gGL.BindBuffer(GL_ARRAY_BUFFER, output->GetBuffer());
    const float* skinned = static_cast<const float*>(
        gGL.MapBufferRange(GL_ARRAY_BUFFER, 0, sizeof(positions), GL_MAP_READ_BIT));
    ASSERT_NE(nullptr, skinned);
    // Every vertex follows bone 0, so each moves by the pose's translation: vertex 1 goes from (1,
    // 0, 0) to (1.5, -0.25, 2).
    const float offset[3] = {0.5f, -0.25f, 2.0f};
    for (int i = 0; i < vertexCount * 3; ++i)
        EXPECT_NEAR(positions[i] + offset[i % 3], skinned[i], 1e-4f) << i;
    // Unmapping acts on the bound buffer, so it comes before the unbind; the mapped pointer is
    // invalid from here on.
    gGL.UnmapBuffer(GL_ARRAY_BUFFER);
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    // The info was given the VBO as its destination, so it is deleted before the VBO.
    Device().DeleteGPUSkinningInfo(info);
    Device().DeleteVBO(vbo);
}
} // namespace
} // namespace target_tests
