// The main surface's present takes a pending screenshot after the resolve
// and before the frame is shown: on the real EGL of this process's level,
// super size 2 gives a file twice the rendered size in the clear colour.
#include "Classes/Tests/SurfaceTestSupport.h"
#include <cstdio>
#include <functional>
#include <unistd.h>
#include "Runtime/Core/Files/File.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Textures/Screenshot.h"

using surfacetest::SurfaceTest;

namespace
{
// The window the shell set and a camera render that clears the frame.
class ClearingCameras final : public CameraModuleHooks
{
public:
    // Clears whatever target is active with the same colour the test expects in the file, and
    // counts the calls so that the test can tell how often a shot renders the scene.
    void RenderCameras() override
    {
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
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before m_Main is used.
        if (IsSkipped())
            return;
        m_Previous = &GetCameraModuleHooks();
        SetCameraModuleHooks(&m_Cameras);
        m_AllowScreenshot = m_Main->surface.allowScreenshot;
        m_Main->surface.allowScreenshot = true;
    }
    void TearDown() override
    {
        // gtest runs TearDown even when SetUp skipped, and then there may be no surface to
        // restore.
        if (m_Main == nullptr)
            return;
        // A shot still being written is finished before the surface flag and the camera hooks are
        // put back.
        WaitForScreenshotWriter();
        m_Main->surface.allowScreenshot = m_AllowScreenshot;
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
    // The process id keeps test processes running at the same time from sharing a file.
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
        // The target size is read only after the surface is rebuilt, because the row's parameters
        // decide it.
        m_Cameras.width = int(s.targetW);
        m_Cameras.height = int(s.targetH);
        m_Cameras.renders = 0;

        ActivateRenderingSurface(&s);
        GfxDevice& device = GetGfxDevice();
        device.InvalidateState();
        device.Clear(kClearColor | kClearDepth, m_Cameras.color, 1.f, 0);
        // With any older file gone, the read below can succeed only if this present wrote one.
        DeleteFileOrDirectory(path);
        QueueScreenshot(path, 2);
        m_Main->Present();
        EXPECT_FALSE(IsScreenshotPending());
        WaitForScreenshotWriter();
        // Super size 2 takes 2 x 2 = 4 camera renders for one shot.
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
                // Pixels hold alpha first, so colour channel c is at byte c + 1. The expected
                // bytes are 51, 102 and 153 (0.2, 0.4 and 0.6 times 255), with one step allowed
                // for rounding.
                const UInt8* argb = image.GetData() + size_t(y) * image.GetRowBytes() + size_t(x) * 4;
                for (int c = 0; c < 3; ++c)
                    ASSERT_LE(std::abs(int(argb[c + 1]) - int(std::lround(m_Cameras.color[c] * 255))), 1)
                        << x << "," << y << " channel " << c;
            }
        DeleteFileOrDirectory(path);
    }
}
