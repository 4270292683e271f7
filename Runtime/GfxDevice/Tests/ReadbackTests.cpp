// Screenshots, read-back and grab of the GLES devices on Mesa: the display
// (multisampled on the multisample entry) and render surfaces read through
// the device into images of two layouts, refused formats, and grabs into
// render surfaces by either copy path.
#include <cstring>
#include <functional>
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Image/ImageView.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Tests/DeviceTargetsTestSupport.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace target_tests
{
namespace
{
const Rgba kLeft = {0, 255, 0, 255}, kRight = {255, 0, 0, 255};

class Readback : public DeviceDrawTest
{
protected:
    void SetUp() override
    {
        DeviceDrawTest::SetUp();
        if (IsSkipped())
            return;
        m_White = MakeTexture({255, 255, 255, 255});
        DrawHalves();
    }
    // Left half green, right half red on the active target. The stage is set again: making a
    // render surface binds its texture on unit 0.
    void DrawHalves()
    {
        UseTextureStage(m_White);
        ClearTo(kRight);
        DrawImmediateRect(-1, -1, 0, 1, kLeft);
    }

    TextureID m_White = 0;
};

TEST_F(Readback, ImagesOfBothLayoutsReadTheActiveTarget)
{
    const int w = 16, h = 4;
    // RGBA32 with tight rows: straight into row destY.
    std::vector<UInt8> rgba(size_t(w) * (h + 2) * 4, 7);
    ImageView tight(w, h + 2, w * 4, kTexFormatRGBA32, rgba.data());
    ASSERT_TRUE(Device().ReadbackImage(tight, Width() / 2 - w / 2, 10, w, h, 0, 2));
    EXPECT_EQ(7, rgba[0]) << "rows below destY stay";
    ExpectNear(At(rgba, w, 0, 2), kLeft, "rgba left");
    ExpectNear(At(rgba, w, w - 1, 2 + h - 1), kRight, "rgba right");
    // RGB24 at an offset: through the RGBA block and the blitter.
    std::vector<UInt8> rgb(size_t(w + 4) * h * 3, 7);
    ImageView packed(w + 4, h, (w + 4) * 3, kTexFormatRGB24, rgb.data());
    ASSERT_TRUE(Device().ReadbackImage(packed, Width() / 2 - w / 2, 10, w, h, 4, 0));
    EXPECT_EQ(7, rgb[0]) << "columns left of destX stay";
    const UInt8* first = &rgb[4 * 3];
    const UInt8* last = &rgb[(size_t(h - 1) * (w + 4) + w + 3) * 3];
    ExpectNear({first[0], first[1], first[2], 255}, kLeft, "rgb left");
    ExpectNear({last[0], last[1], last[2], 255}, kRight, "rgb right");
}

// A rectangle that reaches past the image is clipped to it: what lands outside
// is dropped, the image's other pixels and the memory around it stay.
TEST_F(Readback, RectanglesPastTheImageAreClipped)
{
    const int size = 8, guard = size * size * 4; // a whole image of guard bytes on either side
    const int offsets[][2] = {{0, 4}, {2, 0}, {2, 4}, {-2, -3}, {0, 8}, {8, 0}};
    for (const auto& offset : offsets)
    {
        const int destX = offset[0], destY = offset[1];
        SCOPED_TRACE(testing::Message() << "at (" << destX << ", " << destY << ")");
        std::vector<UInt8> memory(size_t(size) * size * 4 + 2 * guard, 7);
        ImageView image(size, size, size * 4, kTexFormatRGBA32, memory.data() + guard);
        // Four green columns, then four red ones.
        ASSERT_TRUE(Device().ReadbackImage(image, Width() / 2 - size / 2, 10, size, size, destX, destY));
        for (int i = 0; i < guard; ++i)
        {
            ASSERT_EQ(7, memory[size_t(i)]) << "before the image";
            ASSERT_EQ(7, memory[memory.size() - 1 - size_t(i)]) << "after the image";
        }
        const std::vector<UInt8> pixels(memory.begin() + guard, memory.end() - guard);
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                const int sourceX = x - destX, sourceY = y - destY;
                const bool read = sourceX >= 0 && sourceX < size && sourceY >= 0 && sourceY < size;
                const Rgba want = !read ? Rgba{7, 7, 7, 7} : sourceX < size / 2 ? kLeft : kRight;
                ExpectNear(At(pixels, size, x, y), want, "pixel");
            }
        }
    }
}

TEST_F(Readback, RenderSurfaceReadsBack)
{
    RenderSurfaceHandle color = MakeColorSurface(32);
    SetTarget(color, MakeDepthSurface(32));
    Device().SetViewport(0, 0, 32, 32);
    DrawHalves();
    const std::vector<UInt8> pixels = Capture(32, 32);
    ExpectNear(At(pixels, 32, 4, 16), kLeft, "left");
    ExpectNear(At(pixels, 32, 28, 16), kRight, "right");
}

TEST_F(Readback, Level3HalfFloatTargetIsNotCaptured)
{
    if (Level() != 3)
        GTEST_SKIP() << "level 3 checks the attachment's format";
    RenderSurfaceHandle color = MakeColorSurface(16, kRTFormatARGBHalf);
    ASSERT_TRUE(color.IsValid());
    SetTarget(color, RenderSurfaceHandle());
    LogCapture log;
    UInt8 pixels[4 * 4 * 4] = {};
    EXPECT_FALSE(Device().CaptureScreenshot(0, 0, 4, 4, pixels));
    EXPECT_TRUE(HasLoggedError(log, "Active FBO is not compatible with screenshots"));
    std::vector<UInt8> rgb(4 * 4 * 3, 7);
    ImageView image(4, 4, 12, kTexFormatRGB24, rgb.data());
    EXPECT_FALSE(Device().ReadbackImage(image, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(std::vector<UInt8>(4 * 4 * 3, 7), rgb) << "the image is left alone";
}

// A grab of the display's rectangle at (x, 0), read from the surface afterwards.
TEST_F(Readback, GrabCopiesTheActiveTargetIntoASurface)
{
    struct Case
    {
        int x;
        const char* name;
    };
    for (const Case& c : {Case{0, "at the origin"}, Case{Width() / 2 - 8, "around the middle"}})
    {
        SCOPED_TRACE(c.name);
        RenderSurfaceHandle color = MakeColorSurface(16);
        Device().GrabIntoRenderTexture(color, RenderSurfaceHandle(), c.x, 0, 16, 16);
        SetTarget(color, RenderSurfaceHandle());
        const std::vector<UInt8> grabbed = Capture(16, 16);
        ExpectNear(At(grabbed, 16, 2, 8), kLeft, "left");
        ExpectNear(At(grabbed, 16, 13, 8), c.x == 0 ? kLeft : kRight, "right");
        SetBackBuffer();
        Device().SetViewport(0, 0, Width(), Height());
    }
}

// Copies are not clipped by the scissor rectangle of the draws: each target
// first holds a stale colour, then gets the halves with a 1x1 scissor on.
TEST_F(Readback, CopiesIgnoreTheScissor)
{
    const Rgba kStale = {0, 0, 255, 255};
    const int size = 16;
    auto scissored = [&](const std::function<void()>& copy) {
        Device().SetScissorRect(0, 0, 1, 1);
        copy();
        EXPECT_TRUE(Device().IsScissorEnabled()) << "the scissor comes back";
        Device().DisableScissor();
    };
    // A screenshot (of the 4x display through a cached resolve framebuffer).
    ClearTo(kStale);
    Capture(Width(), Height());
    DrawHalves();
    std::vector<UInt8> shot(size_t(size) * size * 4, 0);
    scissored([&] { EXPECT_TRUE(Device().CaptureScreenshot(Width() / 2 - size / 2, 10, size, size, shot.data())); });
    ExpectNear(At(shot, size, 2, 8), kLeft, "screenshot left");
    ExpectNear(At(shot, size, 13, 8), kRight, "screenshot right");

    // A grab at x = 8 from a render surface (two blits on level 3).
    RenderSurfaceHandle grabbed = MakeColorSurface(size);
    RenderSurfaceHandle source = MakeColorSurface(32);
    SetTarget(grabbed, RenderSurfaceHandle());
    Device().SetViewport(0, 0, size, size);
    ClearTo(kStale);
    SetTarget(source, RenderSurfaceHandle());
    Device().SetViewport(0, 0, 32, 32);
    DrawHalves();
    scissored([&] { Device().GrabIntoRenderTexture(grabbed, RenderSurfaceHandle(), 8, 0, size, size); });
    SetTarget(grabbed, RenderSurfaceHandle());
    std::vector<UInt8> pixels = Capture(size, size);
    ExpectNear(At(pixels, size, 2, 8), kLeft, "grab left");
    ExpectNear(At(pixels, size, 13, 8), kRight, "grab right");

    if (Level() != 3)
        return; // Mesa multisamples on level 3 only
    RenderSurfaceHandle multisampled = MakeColorSurface(32, kRTFormatARGB32, 4);
    RenderSurfaceHandle resolved = MakeColorSurface(32);
    SetTarget(resolved, RenderSurfaceHandle());
    Device().SetViewport(0, 0, 32, 32);
    ClearTo(kStale);
    SetTarget(multisampled, RenderSurfaceHandle());
    DrawHalves();
    scissored([&] { Device().ResolveColorSurface(multisampled, resolved); });
    SetTarget(resolved, RenderSurfaceHandle());
    pixels = Capture(32, 32);
    ExpectNear(At(pixels, 32, 4, 16), kLeft, "resolve left");
    ExpectNear(At(pixels, 32, 28, 16), kRight, "resolve right");
}

TEST_F(Readback, Level3GrabPaths)
{
    if (Level() != 3)
        GTEST_SKIP() << "level 3's two copy paths";
    RenderSurfaceHandle color = MakeColorSurface(16);
    const bool multisampleDisplay = GetGfxTestDisplay()->GetSamples() > 1;
    // No record current, single-sample source at the origin: a texture copy.
    Device().InvalidateState();
    {
        CountingGLFunctions calls;
        Device().GrabIntoRenderTexture(color, RenderSurfaceHandle(), 0, 0, 16, 16);
        EXPECT_EQ(multisampleDisplay ? 0u : 1u, calls.Count("glCopyTexSubImage2D"));
    }
    // From a render surface at x = 8: through a single-sample copy, two blits.
    RenderSurfaceHandle source = MakeColorSurface(32);
    SetTarget(source, RenderSurfaceHandle());
    Device().SetViewport(0, 0, 32, 32);
    DrawHalves();
    {
        CountingGLFunctions calls;
        Device().GrabIntoRenderTexture(color, RenderSurfaceHandle(), 8, 0, 16, 16);
        EXPECT_EQ(2u, calls.Count("glBlitFramebuffer"));
        EXPECT_EQ(0u, calls.Count("glCopyTexSubImage2D"));
    }
    EXPECT_EQ(source, Device().GetActiveRenderColorSurface(0)) << "the source stays bound";
    SetTarget(color, RenderSurfaceHandle());
    const std::vector<UInt8> grabbed = Capture(16, 16);
    ExpectNear(At(grabbed, 16, 2, 8), kLeft, "left");
    ExpectNear(At(grabbed, 16, 13, 8), kRight, "right");
    // Into a multisampled surface: refused.
    RenderSurfaceHandle multisampled = MakeColorSurface(16, kRTFormatARGB32, 4);
    LogCapture log;
    CountingGLFunctions calls;
    Device().GrabIntoRenderTexture(multisampled, RenderSurfaceHandle(), 0, 0, 16, 16);
    EXPECT_TRUE(HasLoggedError(log, "GrabIntoRenderTexture(): Grabbing to MSAA RenderSurfaces is not supported"));
    EXPECT_EQ(0u, calls.Total());
}
} // namespace
} // namespace target_tests
