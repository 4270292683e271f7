// The rendering surfaces on the real EGL of this process's level: which GL
// objects each combination makes, their formats, a cleared frame read back
// from the screen buffer after resolve and copy, and rebuilds on resizing.
#include "Classes/Tests/SurfaceTestSupport.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/GfxDevice/Testing/ScriptedGL.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Textures/Screenshot.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using surfacetest::ShellGraphics;
using surfacetest::SurfaceTest;

// Each row gives a system version, a target setting and the level expected from them. On system 8
// the targets -1 and 2 give level 3 while 1 and 0 give level 2, so the boundary lies between 1 and
// 2. The rows for system 6 show that a target which is enough on 8 does not help there.
TEST(GlesLevel, LevelThreeNeedsSystemSevenAndTheSetting)
{
    struct Row
    {
        int system, target, level;
    };
    for (const Row& row : {Row{8, -1, 3}, Row{8, 2, 3}, Row{7, 3, 3}, Row{8, 1, 2}, Row{8, 0, 2}, Row{6, -1, 2}, Row{6, 2, 2}})
        EXPECT_EQ(ChooseGLESLevel(row.system, row.target), row.level) << row.system << " " << row.target;
    EXPECT_TRUE(IsGLESLevelAllowed(2));
    EXPECT_FALSE(IsGLESLevelAllowed(1));
    EXPECT_FALSE(IsGLESLevelAllowed(4));
}

namespace
{
// One combination to build. The requested sample count and depth are wishes: what the surface ends
// up with also depends on the capability flags, so the test derives its expectations from both.
struct SurfaceRow
{
    int samples;
    int renderW, renderH; // -1: the layer's size
    bool color32, depth24;
};

// The colour of a row's clear, exact in 16-bit colour too.
void RowColor(const SurfaceRow& row, float color[4])
{
    // The narrow colour uses only 0 and 1, which survive rounding to a few bits per channel. The
    // wide one becomes 51, 102 and 153 out of 255, which needs eight bits to come back within the
    // tolerance of 1.
    const float wide[4] = {0.2f, 0.4f, 0.6f, 1.f}, narrow[4] = {1.f, 0.f, 1.f, 1.f};
    std::copy_n(row.color32 ? wide : narrow, 4, color);
}

// Leaves the framebuffer bound, and reads whatever context is current. Callers therefore make the
// surface's context current first and let the device forget its cached state afterwards.
GLint FramebufferStatus(GLuint framebuffer)
{
    gGL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return GLint(gGL.CheckFramebufferStatus(GL_FRAMEBUFFER));
}
} // namespace

TEST_F(SurfaceTest, EachCombinationBuildsItsBuffersAndShowsAClearedFrame)
{
    const int level = ShellGraphics::Level();
    // Mesa has no multisampling extension on level 2: no multisample buffers there.
    EXPECT_EQ(gMSAASupported, level == 3);
    EXPECT_EQ(gDiscardSupported, level == 3 || IsGLExtensionSupported("GL_EXT_discard_framebuffer"));

    // The order of the rows matters, as each surface is rebuilt from the one before. The fifth and
    // the seventh row render straight into the layer's buffer after a row that did not, which is
    // when the system pair disappears.
    const SurfaceRow rows[] = {
        {0, -1, -1, true, true}, {4, -1, -1, true, true}, {0, 32, 24, true, true}, {4, 32, 24, true, false},
        {0, 64, 48, false, false}, {4, 40, 30, false, true}, {0, -1, -1, true, false},
    };
    VelmoRenderingSurface& s = m_Main->surface;
    for (const SurfaceRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "samples " << row.samples << " size " << row.renderW << "x" << row.renderH
                                        << " colour32 " << row.color32 << " depth24 " << row.depth24);
        RenderingSurfaceParams params;
        params.msaaSampleCount = row.samples;
        params.renderW = row.renderW;
        params.renderH = row.renderH;
        params.use32bitColor = row.color32;
        params.use24bitDepth = row.depth24;
        // The handles are copied before the rebuild because RecreateSurface changes the surface in
        // place, and the check below has to compare the device's back buffer with the old pair.
        const RenderSurfaceHandle oldSystemColor = s.systemColorBuffer, oldSystemDepth = s.systemDepthBuffer;
        m_Main->RecreateSurface(params);
        // A system pair that is gone (the last present made it the back buffer) is not the device's any more.
        if (oldSystemColor.IsValid() && !s.systemColorBuffer.IsValid())
        {
            EXPECT_NE(GetGfxDevice().GetBackBufferColorSurface().object, oldSystemColor.object);
            EXPECT_NE(GetGfxDevice().GetBackBufferDepthSurface().object, oldSystemDepth.object);
            EXPECT_TRUE(GetGfxDevice().GetBackBufferColorSurface().IsValid());
        }

        // A requested size equal to the layer's counts as no request: 64 x 48 expects no separate
        // target, while 32 x 24 and 40 x 30 do. The -1 rows fail the first condition.
        const bool smaller = row.renderW > 0 && (row.renderW != 64 || row.renderH != 48);
        // Where multisampling is unsupported, a row with 4 samples is expected to build like one
        // with 0, so the same table serves both levels.
        const bool multisample = row.samples > 1 && gMSAASupported;
        EXPECT_EQ(s.systemW, 64u);
        EXPECT_EQ(s.systemH, 48u);
        EXPECT_EQ(s.targetW, smaller ? UInt32(row.renderW) : 64u);
        EXPECT_EQ(s.targetH, smaller ? UInt32(row.renderH) : 48u);
        EXPECT_EQ(s.msaaSamples, multisample ? row.samples : 0);
        EXPECT_NE(s.systemFB, 0u);
        EXPECT_EQ(s.targetFB != 0, smaller);
        EXPECT_EQ(s.targetColorRT != 0, smaller);
        EXPECT_EQ(s.msaaFB != 0, multisample);
        EXPECT_EQ(s.colorFormat, row.color32 ? 0x8058u : 0x8D62u);
        // Without 24-bit depth the format is fixed. With it, the format depends on whether depth
        // and stencil can share one buffer.
        const UInt32 depth = !row.depth24 ? 0x81A5u : gPackedDepthStencilSupported ? 0x88F0u : 0x81A6u;
        EXPECT_EQ(s.depthFormat, depth);
        // The separate system pair exists only if the frame is drawn somewhere else first and must
        // be brought to the layer's buffer. When drawing goes directly there, the handles stay
        // invalid.
        EXPECT_EQ(s.systemColorBuffer.IsValid(), smaller || multisample);
        EXPECT_EQ(s.systemDepthBuffer.IsValid(), smaller || multisample);
        ASSERT_TRUE(s.velmoColorBuffer.IsValid());
        ASSERT_TRUE(s.velmoDepthBuffer.IsValid());
        {
            apple::EAGLContextScope scope(s.context);
            // Multisample buffers come first in the path, then the smaller target, then the
            // layer's buffer. With 4 samples at 32 x 24 on level 3 all three exist and drawing
            // starts in msaaFB.
            const GLuint rendered = multisample ? s.msaaFB : smaller ? s.targetFB : s.systemFB;
            EXPECT_EQ(FramebufferStatus(rendered), GL_FRAMEBUFFER_COMPLETE);
            EXPECT_EQ(FramebufferStatus(s.systemFB), GL_FRAMEBUFFER_COMPLETE);
        }

        // The device clears the surface it renders into; the layer shows it.
        ActivateRenderingSurface(&s);
        GfxDevice& device = GetGfxDevice();
        // The status checks above bound framebuffers through gGL behind the device's back, so its
        // cached state must be dropped before it clears.
        device.InvalidateState();
        float color[4];
        RowColor(row, color);
        device.Clear(kClearColor | kClearDepth, color, 1.f, 0);
        // The counter runs on across rows and tests, so only its increase by one says something
        // about this Present.
        const unsigned long presents = s.layer->GetPresentCount();
        m_Main->Present();
        EXPECT_EQ(s.layer->GetPresentCount(), presents + 1);
        const std::vector<uint8_t> pixels = surfacetest::LayerPixels(s);
        // The layer keeps its full size even when the frame was rendered smaller, so 64 * 48 * 4 =
        // 12288 bytes are expected for each row.
        ASSERT_EQ(pixels.size(), size_t(64) * 48 * 4);
        // Byte offsets of the first pixel, of column 32 in row 24 (pixel 1568) and of the last
        // pixel. A smaller frame copied without scaling would miss at least one corner.
        for (size_t at : {size_t(0), size_t(64 * 24 + 32) * 4, pixels.size() - 4})
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(int(pixels[at + c]) - int(std::lround(color[c] * 255))), 1) << "pixel " << at / 4 << " channel " << c;
    }
}

// Rebuilding is driven by differences: equal parameters at an equal layer size must keep the
// buffers, while a new view size must replace them even though the parameters are the same.
TEST_F(SurfaceTest, UnchangedParametersRebuildNothingAndAResizeRebuilds)
{
    VelmoRenderingSurface& s = m_Main->surface;
    RenderingSurfaceParams params;
    m_Main->RecreateSurface(params);
    const UInt32 screenBuffer = s.systemColorRB, depth = s.depthRB;
    m_Main->RecreateSurface(params);
    EXPECT_EQ(s.systemColorRB, screenBuffer);
    EXPECT_EQ(s.depthRB, depth);

    // A rotation that swaps the view's size rebuilds at the new size.
    m_Main->view->SetBounds(apple::MakeRect(0, 0, 48, 64));
    m_Main->RecreateSurface(params);
    EXPECT_EQ(s.systemW, 48u);
    EXPECT_EQ(s.systemH, 64u);
    EXPECT_EQ(s.layer->GetStorageWidth(), 48u);
    EXPECT_EQ(s.layer->GetStorageHeight(), 64u);
    EXPECT_EQ(s.targetW, 48u);
    EXPECT_EQ(s.targetFB, 0u);
    // The display is shared by the tests of this process and SetUp does not reset the view's
    // bounds, so the 64 x 48 size is put back here.
    m_Main->view->SetBounds(apple::MakeRect(0, 0, 64, 48));
    m_Main->RecreateSurface(params);
    EXPECT_EQ(s.systemW, 64u);

    // Cache mode renders into a target texture at the layer's size too
    // (a plain one: there is no video texture cache).
    params.useCVTextureCache = true;
    m_Main->RecreateSurface(params);
    EXPECT_NE(s.targetColorRT, 0u);
    EXPECT_TRUE(s.systemColorBuffer.IsValid());
    EXPECT_EQ(s.cvTextureCache, nullptr);
    // Turning the mode off must remove both the target and the system pair, which also leaves a
    // plain surface for the tests that follow.
    params.useCVTextureCache = false;
    m_Main->RecreateSurface(params);
    EXPECT_EQ(s.targetFB, 0u);
    EXPECT_FALSE(s.systemColorBuffer.IsValid());
}

// Replaces the extension string with one that names a single extension and sets the capabilities
// up again. Level 2 must believe the string; level 3 must report its features without asking for
// it.
TEST_F(SurfaceTest, CapabilitiesComeFromTheExtensionsOnLevelTwoOnly)
{
    const int level = ShellGraphics::Level();
    {
        ScriptedGL gl;
        gl.SetString(GL_EXTENSIONS, "GL_EXT_discard_framebuffer");
        gl.Refill();
        // The string is cached, so without this the setup could answer from the earlier one and
        // never reach the scripted reply.
        ForgetGLExtensionString();
        const int queries = gl.GetStringQueries(GL_EXTENSIONS);
        SetupGLCapabilities(level);
        EXPECT_EQ(gl.GetStringQueries(GL_EXTENSIONS) > queries, level == 2);
        EXPECT_TRUE(gDiscardSupported);
        EXPECT_EQ(gPackedDepthStencilSupported, level == 3);
        EXPECT_EQ(gMSAASupported, level == 3);
        if (level == 2)
        {
            // 24-bit depth without packed depth-stencil: no stencil attachment.
            RenderingSurfaceParams params;
            // Equal parameters rebuild nothing, so a detour over the other depth setting forces a
            // rebuild under the scripted capabilities.
            params.use24bitDepth = false;
            m_Main->RecreateSurface(params);
            params.use24bitDepth = true;
            m_Main->RecreateSurface(params);
            EXPECT_EQ(m_Main->surface.depthFormat, 0x81A6u);
            apple::EAGLContextScope scope(m_Main->surface.context);
            gGL.BindFramebuffer(GL_FRAMEBUFFER, m_Main->surface.systemFB);
            // Starts at a value that is not GL_NONE, so a query that writes nothing cannot pass.
            GLint stencil = -1;
            gGL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                                    GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &stencil);
            EXPECT_EQ(stencil, GL_NONE);
        }
    }
    // The capability flags are global. The functions are reloaded first, then the cached string is
    // dropped, and only then are the flags computed, so that they rest on real answers again.
    ReloadGLESFunctions();
    ForgetGLExtensionString();
    SetupGLCapabilities(level);
    // Back to the real answers: rebuild with them.
    RenderingSurfaceParams params;
    // The same detour as above: the buffers built under the scripted flags have to be replaced
    // too.
    params.use24bitDepth = false;
    m_Main->RecreateSurface(params);
    params.use24bitDepth = true;
    m_Main->RecreateSurface(params);
    EXPECT_EQ(m_Main->surface.depthFormat, gPackedDepthStencilSupported ? 0x88F0u : 0x81A6u);
}

// The main surface's present takes a pending screenshot after the resolve
// and before the frame is shown: super size 2 gives a file twice the
// rendered size in the clear colour. (Beside the other surface tests: later
// files of this executable end the engine and its device.)
namespace
{
// The window the shell set and a camera render that clears the frame.
class ClearingCameras final : public CameraModuleHooks
{
public:
    void RenderCameras() override
    {
        // Counts the renders so that the test can tell how many times the screenshot code drew the
        // scene.
        ++renders;
        GetGfxDevice().Clear(kClearColor | kClearDepth, color, 1.f, 0);
    }
    void GetCameraWindowRect(int& x, int& y, int& w, int& h) override
    {
        x = y = 0;
        w = width;
        h = height;
    }
    float color[4] = {0.2f, 0.4f, 0.6f, 1.f};
    int width = 0, height = 0;
    int renders = 0;
};

class ScreenshotPresentTest : public SurfaceTest
{
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function only, so this one must stop by
        // itself before it touches the null display.
        if (IsSkipped())
            return;
        m_Previous = &GetCameraModuleHooks();
        SetCameraModuleHooks(&m_Cameras);
        m_AllowScreenshot = m_Main->surface.allowScreenshot;
        m_Main->surface.allowScreenshot = true;
    }
    void TearDown() override
    {
        // gtest calls TearDown after a skipped SetUp as well. In that case nothing was saved, so
        // there is nothing to restore.
        if (m_Main == nullptr)
            return;
        WaitForScreenshotWriter();
        m_Main->surface.allowScreenshot = m_AllowScreenshot;
        // The hooks point at a member of this fixture and must be replaced before it is destroyed.
        SetCameraModuleHooks(m_Previous);
    }
    ClearingCameras m_Cameras;
    CameraModuleHooks* m_Previous = nullptr;
    bool m_AllowScreenshot = false;
};
} // namespace

TEST_F(ScreenshotPresentTest, SuperSizedShotOfThePresentedFrameIsTwiceItsSizeInTheClearColour)
{
    struct Row
    {
        int samples;
        int renderW, renderH; // -1: the layer's size
    };
    char path[128];
    // The process id keeps test processes that run side by side from sharing one file.
    std::snprintf(path, sizeof(path), "/tmp/velmo-present-shot-%d.png", int(getpid()));
    VelmoRenderingSurface& s = m_Main->surface;
    for (const Row& row : {Row{0, -1, -1}, Row{4, -1, -1}, Row{0, 32, 24}})
    {
        SCOPED_TRACE(testing::Message() << "samples " << row.samples << " size " << row.renderW << "x" << row.renderH);
        RenderingSurfaceParams params;
        params.msaaSampleCount = row.samples;
        params.renderW = row.renderW;
        params.renderH = row.renderH;
        m_Main->RecreateSurface(params);
        // The camera window follows the rendered size, not the layer's. In the 32 x 24 row the
        // picture is therefore expected at 64 x 48.
        m_Cameras.width = int(s.targetW);
        m_Cameras.height = int(s.targetH);
        m_Cameras.renders = 0;

        ActivateRenderingSurface(&s);
        GfxDevice& device = GetGfxDevice();
        device.InvalidateState();
        device.Clear(kClearColor | kClearDepth, m_Cameras.color, 1.f, 0);
        // A file left from an earlier run or row must not be mistaken for the new shot.
        DeleteFileOrDirectory(path);
        QueueScreenshot(path, 2);
        m_Main->Present();
        EXPECT_FALSE(IsScreenshotPending());
        // The file is written apart from Present, so it can be read only after the writer has
        // finished.
        WaitForScreenshotWriter();
        // Super size 2 takes 2 x 2 = 4 camera renders.
        EXPECT_EQ(m_Cameras.renders, 4);

        EngineString bytes;
        ASSERT_TRUE(ReadStringFromFile(&bytes, path));
        Image image;
        ASSERT_TRUE(DecodePNGToImage(bytes.data(), bytes.size(), image));
        EXPECT_EQ(image.GetWidth(), 2 * int(s.targetW));
        EXPECT_EQ(image.GetHeight(), 2 * int(s.targetH));
        for (int y = 0; y < image.GetHeight(); y += 5)
            for (int x = 0; x < image.GetWidth(); x += 3)
            {
                // Rows are addressed by GetRowBytes instead of width times 4, so padding does no
                // harm. Alpha is the first byte of a pixel, hence the c + 1 below.
                const UInt8* argb = image.GetData() + size_t(y) * image.GetRowBytes() + size_t(x) * 4;
                for (int c = 0; c < 3; ++c)
                    ASSERT_LE(std::abs(int(argb[c + 1]) - int(std::lround(m_Cameras.color[c] * 255))), 1)
                        << x << "," << y << " channel " << c;
            }
        DeleteFileOrDirectory(path);
    }
}
