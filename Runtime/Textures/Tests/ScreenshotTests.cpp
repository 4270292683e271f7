// Screenshots: the request, the capture from the back buffer (plain and
// super-sized, with the cameras' sub-pixel shifts and the textures' mip
// bias), the refused sizes and the PNG the writer thread makes.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/Core/Files/File.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Scene/ScreenshotHooks.h"
#include "Runtime/Textures/CameraView.h"
#include "Runtime/Textures/Screenshot.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

namespace screenshottests
{
using texturetest::HasLoggedError;

// The process id in the name keeps test runs at the same time on one machine from writing over
// each other's files. A name that does not fit the 256 bytes is cut by snprintf, not written past
// the end.
EngineString ShotPath(const char* name)
{
    char path[256];
    std::snprintf(path, sizeof(path), "/tmp/velmo-shot-%d-%s.png", int(getpid()), name);
    return path;
}

// The file's pixels as RGBA rows, bottom row first; empty when it does not decode.
struct DecodedShot
{
    int width = 0;
    int height = 0;
    std::vector<UInt8> rgba;
    // Rows are stored without padding, so the offset follows from the width alone: in a 960-wide
    // shot pixel (7, 4) starts at byte (4 × 960 + 7) × 4 = 15388. Nothing checks the range, so
    // callers assert the size first.
    const UInt8* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};
// A missing or undecodable file gives width and height 0, so a test's size check fails instead of
// the read crashing.
DecodedShot ReadShot(const EngineString& path)
{
    DecodedShot shot;
    EngineString bytes;
    if (!ReadStringFromFile(&bytes, path))
        return shot;
    Image image;
    if (!DecodePNGToImage(bytes.data(), bytes.size(), image))
        return shot;
    shot.width = image.GetWidth();
    shot.height = image.GetHeight();
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
        {
            // Rows are stepped by the image's own row size, which need not equal width × 4. Each
            // decoded pixel has its alpha byte first, so the next line moves it to the end.
            const UInt8* argb = image.GetData() + size_t(y) * image.GetRowBytes() + size_t(x) * 4;
            shot.rgba.insert(shot.rgba.end(), {argb[1], argb[2], argb[3], argb[0]});
        }
    return shot;
}

// The shell's window and the camera module's rendering: each render counts a
// pass, which the device's read-back writes into every pixel it gives.
class WindowAndCameras final : public CameraModuleHooks
{
public:
    void RenderCameras() override
    {
        // Counted before the callback and before the read that follows, so the first rendered pass
        // reads back as 1 and 0 means that nothing was rendered.
        ++passes;
        if (onRender)
            onRender();
    }
    void GetCameraWindowRect(int& x, int& y, int& w, int& h) override
    {
        x = windowX;
        y = windowY;
        w = width;
        h = height;
    }
    int windowX = 0, windowY = 0, width = 4, height = 2;
    int passes = 0;
    // Runs inside each render, the moment at which a test can see the state that holds only during
    // a pass. It may stay empty.
    std::function<void()> onRender;
};

// A device whose read-back encodes where and when each pixel was read, so a test can tell from the
// finished file which pass and which tile position every pixel came from.
class BackBufferDevice final : public RecordingGfxDevice
{
public:
    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override
    {
        // Recorded before the readable check, so a refused read still counts; the "unreadable" row
        // relies on this when it expects one read.
        RecordingGfxDevice::CaptureScreenshot(left, bottom, width, height, rgba32);
        if (!readable)
            return false;
        // Pixel (c, r) of pass p: (p, c, r, 255).
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
            {
                UInt8* pixel = rgba32 + (size_t(r) * width + c) * 4;
                // Pass, column and row are kept modulo 256: column 479 reads back as 223 and row
                // 319 as 63.
                pixel[0] = UInt8(cameras->passes);
                pixel[1] = UInt8(c);
                pixel[2] = UInt8(r);
                pixel[3] = 255;
            }
        return true;
    }
    // Must be set before the first read, since each pixel takes its pass number from it; the
    // fixture's SetUp does so.
    WindowAndCameras* cameras = nullptr;
    bool readable = true;
};

// Puts the fake window and device in place of the real ones for each test and puts the previous
// ones back afterwards. The writer thread outlives a capture call, so tests wait for it before
// they look at a file.
class ScreenshotTest : public texturetest::TextureTest
{
protected:
    void SetUp() override
    {
        texturetest::TextureTest::SetUp();
        m_PreviousCameras = &GetCameraModuleHooks();
        SetCameraModuleHooks(&m_Cameras);
        m_Screen.cameras = &m_Cameras;
        m_PreviousDevice = &GetGfxDevice();
        SetGfxDevice(&m_Screen);
    }
    void TearDown() override
    {
        // The wait comes first: a writer still at work could otherwise create its file after the
        // loop below has deleted it.
        WaitForScreenshotWriter();
        SetGfxDevice(m_PreviousDevice);
        SetCameraModuleHooks(m_PreviousCameras);
        for (const EngineString& path : m_Files)
            DeleteFileOrDirectory(path);
        texturetest::TextureTest::TearDown();
    }
    // Registers the file for removal in TearDown and deletes any leftover, so a file found later
    // was made by this test.
    EngineString Path(const char* name)
    {
        m_Files.push_back(ShotPath(name));
        DeleteFileOrDirectory(m_Files.back());
        return m_Files.back();
    }
    // Runs a whole request in one call: queue, capture, wait for the writer, decode. Without the
    // wait the file could be absent or half written when it is read.
    DecodedShot Capture(const char* name, int superSize)
    {
        const EngineString path = Path(name);
        QueueScreenshot(path, superSize);
        TakePendingScreenshot();
        WaitForScreenshotWriter();
        return ReadShot(path);
    }

    WindowAndCameras m_Cameras;
    BackBufferDevice m_Screen;
    CameraModuleHooks* m_PreviousCameras = nullptr;
    GfxDevice* m_PreviousDevice = nullptr;
    std::vector<EngineString> m_Files;
};

TEST_F(ScreenshotTest, NothingPendingDoesNothing)
{
    EXPECT_FALSE(IsScreenshotPending());
    TakePendingScreenshot();
    EXPECT_EQ(m_Screen.CountCalls("CaptureScreenshot"), 0u);
}

// The factor is clamped to 0..16; below 2 one read of the window, else n × n
// renders and reads of it.
TEST_F(ScreenshotTest, SuperSizeIsClampedAndGivesOneReadPerPass)
{
    struct Row
    {
        int given;
        int factor;
    };
    // The four window values all differ, so a swapped argument shows in the recorded "3, 5, 2, 1".
    // The window is tiny because factor 16 already means 256 reads and a 32 × 16 file.
    m_Cameras.width = 2;
    m_Cameras.height = 1;
    m_Cameras.windowX = 3;
    m_Cameras.windowY = 5;
    for (const Row& row : {Row{-3, 1}, Row{0, 1}, Row{1, 1}, Row{2, 2}, Row{3, 3}, Row{40, 16}})
    {
        m_Screen.ClearCalls();
        m_Cameras.passes = 0;
        const DecodedShot shot = Capture("clamped", row.given);
        EXPECT_FALSE(IsScreenshotPending());
        const int reads = row.factor * row.factor;
        EXPECT_EQ(m_Screen.CountCalls("CaptureScreenshot"), size_t(reads)) << row.given;
        // Below 2 the back buffer is read as it stands and no camera renders, hence 0 passes for
        // one read. From 2 on each read has its own render: 40 is clamped to 16 and gives 256 of
        // both.
        EXPECT_EQ(m_Cameras.passes, row.given >= 2 ? reads : 0) << row.given;
        ASSERT_FALSE(m_Screen.GetCalls().empty());
        // Each tile is read at the window's own position and size; the factor enlarges only the
        // assembled image.
        EXPECT_EQ(m_Screen.GetCalls().back().arguments, "3, 5, 2, 1") << row.given;
        EXPECT_EQ(shot.width, 2 * row.factor) << row.given;
        EXPECT_EQ(shot.height, 1 * row.factor) << row.given;
    }
}

// Factor 2 on a 480 × 320 window: a 960 × 640 file; file pixel (c × 2 + j,
// r × 2 + i) is tile pixel (c, r) of the pass with row offset i and column offset j.
TEST_F(ScreenshotTest, SuperSizedPassesInterleave)
{
    m_Cameras.width = 480;
    m_Cameras.height = 320;
    const DecodedShot shot = Capture("interleave", 2);
    // Asserted, not just expected, because At below would index past the buffer of a smaller or
    // empty shot.
    ASSERT_EQ(shot.width, 960);
    ASSERT_EQ(shot.height, 640);
    struct Row
    {
        int x, y;
        int pass, column, row;
    };
    // File pixel (7, 4) is (3 × 2 + 1, 2 × 2 + 0): tile pixel (3, 2) with j = 1, i = 0, which is
    // pass i × 2 + j + 1 = 2. The last pixel, (959, 639), comes from tile pixel (479, 319) of pass
    // 4.
    for (const Row& row : {Row{0, 0, 1, 0, 0}, Row{1, 0, 2, 0, 0}, Row{0, 1, 3, 0, 0}, Row{1, 1, 4, 0, 0},
                           Row{7, 4, 2, 3, 2}, Row{959, 639, 4, 479 & 255, 319 & 255}})
    {
        const UInt8* pixel = shot.At(row.x, row.y);
        EXPECT_EQ(pixel[0], row.pass) << row.x << "," << row.y;
        EXPECT_EQ(pixel[1], row.column) << row.x << "," << row.y;
        EXPECT_EQ(pixel[2], row.row) << row.x << "," << row.y;
        EXPECT_EQ(pixel[3], 255);
    }
}

// There is one pending request, not a queue: the later call replaces both path and factor. The 8 ×
// 4 size is the default 4 × 2 window at factor 2, and the first path never gets a file.
TEST_F(ScreenshotTest, SecondRequestOfAFrameWins)
{
    const EngineString first = Path("first");
    const EngineString second = Path("second");
    QueueScreenshot(first, 1);
    QueueScreenshot(second, 2);
    EXPECT_TRUE(IsScreenshotPending());
    TakePendingScreenshot();
    WaitForScreenshotWriter();
    EXPECT_FALSE(IsFileCreated(first));
    const DecodedShot shot = ReadShot(second);
    EXPECT_EQ(shot.width, 8);
    EXPECT_EQ(shot.height, 4);
}

// A back buffer that cannot be read, an empty window and an image past 2^31
// bytes: the error, no file, no request left.
TEST_F(ScreenshotTest, FailedCapturesAreReportedAndDropped)
{
    struct Row
    {
        const char* name;
        int width, height, factor;
        bool readable;
        size_t reads;
    };
    // A failed tile does not stop the remaining passes, hence 4 reads at factor 2. The size rows
    // are refused before any read: 32768 × 16384 × 4 is exactly 2^31 bytes. A 16384 × 16384 window
    // alone needs 2^30, but factor 2 makes it 2^32.
    for (const Row& row : {Row{"unreadable", 4, 2, 1, false, 1}, Row{"unreadable tile", 4, 2, 2, false, 4},
                           Row{"empty", 0, 2, 1, true, 0}, Row{"2^31 bytes", 32768, 16384, 1, true, 0},
                           Row{"super-sized past 2^31", 16384, 16384, 2, true, 0}})
    {
        m_Cameras.width = row.width;
        m_Cameras.height = row.height;
        m_Screen.readable = row.readable;
        m_Screen.ClearCalls();
        // A new capture for each row, so an error logged by an earlier row cannot satisfy this
        // one.
        LogCapture log;
        const EngineString path = Path("failed");
        QueueScreenshot(path, row.factor);
        TakePendingScreenshot();
        WaitForScreenshotWriter();
        EXPECT_TRUE(HasLoggedError(log, "Failed to capture screen shot")) << row.name;
        EXPECT_FALSE(IsScreenshotPending()) << row.name;
        EXPECT_FALSE(IsFileCreated(path)) << row.name;
        EXPECT_EQ(m_Screen.CountCalls("CaptureScreenshot"), row.reads) << row.name;
    }
}

TEST_F(ScreenshotTest, UnwritableFileIsReported)
{
    LogCapture log;
    // The capture itself succeeds here and only the store fails, which has its own message. It is
    // checked after the wait, because the file is written on the writer thread.
    QueueScreenshot("/nonexistent-folder/velmo/shot.png", 1);
    TakePendingScreenshot();
    WaitForScreenshotWriter();
    EXPECT_TRUE(HasLoggedError(log, "Failed to store screen shot"));
}

// Two on-screen cameras (perspective, orthographic) get the pass's shift
// from their automatic projection; textures with mip maps sample sharper
// during the passes; everything is put back afterwards.
class ShotCameras final : public CameraViews
{
public:
    struct Camera
    {
        SInt32 id;
        bool orthographic;
        Matrix4x4f projection;
        bool custom = false;
        // Not the full-window rectangle, so the check at the end of the test notices a viewport
        // that was reset instead of restored.
        Rectf viewport{0.25f, 0.0f, 0.5f, 1.0f};
        Rectf pixels{0.0f, 0.0f, 4.0f, 2.0f};
    };
    // The pointer goes into the vector, so it holds only until cameras is resized. An unknown id
    // gives null.
    Camera* Find(SInt32 id)
    {
        for (Camera& camera : cameras)
            if (camera.id == id)
                return &camera;
        return nullptr;
    }
    void GetOnScreenCameras(dynamic_array<SInt32>& ids) override
    {
        for (const Camera& camera : cameras)
            ids.push_back(camera.id);
    }
    bool GetView(SInt32 id, CameraView& view) override
    {
        view = CameraView();
        const Camera* camera = Find(id);
        if (camera == nullptr)
            return false;
        view.cameraID = id;
        view.orthographic = camera->orthographic;
        view.pixelRect = camera->pixels;
        view.projection = camera->projection;
        view.normalizedViewport = camera->viewport;
        return true;
    }
    // A null projection means back to the automatic one: the default matrix returns and custom is
    // cleared. The id must be one of the list's, as Find's result is used directly.
    void SetProjection(SInt32 id, const Matrix4x4f* projection) override
    {
        Find(id)->projection = projection != nullptr ? *projection : Matrix4x4f();
        Find(id)->custom = projection != nullptr;
    }
    void SetNormalizedViewport(SInt32 id, const Rectf& rect) override { Find(id)->viewport = rect; }
    std::vector<Camera> cameras;
};

TEST_F(ScreenshotTest, SuperSizeShiftsCamerasAndSharpensMipMappedTextures)
{
    Texture2D& mipmapped = MakeTexture2D(8, 8, kTexFormatRGBA32, true);
    Texture2D& plain = MakeTexture2D(8, 8, kTexFormatRGBA32, false);
    mipmapped.GetSettings().m_MipBias = 0.5f;
    plain.GetSettings().m_MipBias = 0.25f;
    // These three lend their instance ids to the cameras, which gives each camera a distinct id.
    // They have no mip maps.
    Texture2D& perspectiveObject = MakeTexture2D(1, 1, kTexFormatRGBA32, false);
    Texture2D& orthographicObject = MakeTexture2D(1, 1, kTexFormatRGBA32, false);
    Texture2D& emptyObject = MakeTexture2D(1, 1, kTexFormatRGBA32, false);
    perspectiveObject.GetSettings().m_MipBias = 0.0f;
    ShotCameras services;
    services.cameras = {{perspectiveObject.GetInstanceID(), false, Matrix4x4f()},
                        {orthographicObject.GetInstanceID(), true, Matrix4x4f()},
                        {emptyObject.GetInstanceID(), false, Matrix4x4f()}};
    // A camera with an empty viewport gets no shift (and no infinite one).
    services.cameras[2].pixels = Rectf();
    CameraViews* previous = &GetCameraViews();
    SetCameraViews(&services);
    // Both limits differ from the 16 expected during the passes, so the test can tell forced
    // limits from restored ones.
    Texture::SetAnisoLimits(1, 8);

    struct Seen
    {
        float p02, p12, o03, o13, e02, e12, mipmappedBias, plainBias;
        int minAniso, maxAniso;
    };
    std::vector<Seen> seen;
    // Samples projections, biases and limits during each render, since they are back to normal
    // once the capture returns. It holds references to this test's locals, so no render may follow
    // the end of the test body.
    m_Cameras.onRender = [&] {
        int minAniso = 0, maxAniso = 0;
        Texture::GetAnisoLimits(minAniso, maxAniso);
        const Matrix4x4f& p = services.cameras[0].projection;
        const Matrix4x4f& o = services.cameras[1].projection;
        const Matrix4x4f& e = services.cameras[2].projection;
        seen.push_back({p.Get(0, 2), p.Get(1, 2), o.Get(0, 3), o.Get(1, 3), e.Get(0, 2), e.Get(1, 2),
                        mipmapped.GetMipBias(), plain.GetMipBias(), minAniso, maxAniso});
    };
    Capture("cameras", 2);
    // Restored before the first ASSERT, which leaves the function on failure and would keep a
    // pointer to the dead local services installed.
    SetCameraViews(previous);

    // dx = (j / 2 - 0.5) / (4 × 0.5), dy = (i / 2 - 0.5) / (2 × 0.5); passes row by row.
    const float dx[2] = {-0.25f, 0.0f};
    const float dy[2] = {-0.5f, 0.0f};
    ASSERT_EQ(seen.size(), 4u);
    for (int pass = 0; pass < 4; ++pass)
    {
        // Pass 1 has i = 0, j = 1 and so expects dx = 0, dy = -0.5. That dx also shows that shifts
        // do not add up: the -0.25 of pass 0 is gone.
        const int i = pass / 2, j = pass % 2;
        EXPECT_FLOAT_EQ(seen[pass].p02, dx[j]) << pass;
        EXPECT_FLOAT_EQ(seen[pass].p12, dy[i]) << pass;
        // The sign is opposite to the perspective case. There the term in column 2 is multiplied
        // by z and then divided by w = -z, which flips it; the orthographic translation in column
        // 3 is applied as it is. Both cameras' images thus move the same way.
        EXPECT_FLOAT_EQ(seen[pass].o03, -dx[j]) << pass;
        EXPECT_FLOAT_EQ(seen[pass].o13, -dy[i]) << pass;
        EXPECT_EQ(seen[pass].e02, 0.0f) << pass;
        EXPECT_EQ(seen[pass].e12, 0.0f) << pass;
        // 0.5 - 1 - 1 = -1.5 in all four passes, so the bias is lowered once for the capture and
        // not again for each pass.
        EXPECT_FLOAT_EQ(seen[pass].mipmappedBias, 0.5f - 2.0f) << "−1 − log2 2";
        EXPECT_FLOAT_EQ(seen[pass].plainBias, 0.25f) << "no mip maps";
        EXPECT_EQ(seen[pass].minAniso, 16);
        EXPECT_EQ(seen[pass].maxAniso, 16);
    }
    EXPECT_FLOAT_EQ(mipmapped.GetMipBias(), 0.5f);
    EXPECT_FLOAT_EQ(plain.GetMipBias(), 0.25f);
    int minAniso = 0, maxAniso = 0;
    Texture::GetAnisoLimits(minAniso, maxAniso);
    EXPECT_EQ(minAniso, 1);
    EXPECT_EQ(maxAniso, 8);
    for (const ShotCameras::Camera& camera : services.cameras)
    {
        EXPECT_FALSE(camera.custom) << "automatic projection again";
        EXPECT_EQ(camera.viewport, Rectf(0.25f, 0.0f, 0.5f, 1.0f));
    }
}

// Shutdown reaches the writer through the player's hook.
TEST_F(ScreenshotTest, ShutdownHookWaitsForTheFile)
{
    // At factor 4 this makes a 256 × 256 file from 16 passes, which gives the writer some work
    // left when the hook is called.
    m_Cameras.width = 64;
    m_Cameras.height = 64;
    const EngineString path = Path("shutdown");
    QueueScreenshot(path, 4);
    TakePendingScreenshot();
    GetScreenshotHooks().WaitForScreenshotWriter();
    // An unfinished file would not decode and would give width 0, so the right width shows that
    // the hook waited.
    EXPECT_EQ(ReadShot(path).width, 256);
}

// On the real device: a cleared back buffer, super size 2, a file twice the
// window in the clear colour.
class ScreenshotGLTest : public texturetest::TextureGLTest
{
};

TEST_F(ScreenshotGLTest, SuperSizedFileIsTwiceTheScreenInTheClearColour)
{
    const HeadlessDisplay& display = *GetGfxTestDisplay();
    WindowAndCameras cameras;
    cameras.width = display.GetWidth();
    cameras.height = display.GetHeight();
    const float clear[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    // Each pass clears again, so every tile has the same colour wherever it lands in the file.
    cameras.onRender = [&] { Device().Clear(kClearAll, clear, 1.0f, 0); };
    CameraModuleHooks* previous = &GetCameraModuleHooks();
    SetCameraModuleHooks(&cameras);
    Device().Clear(kClearAll, clear, 1.0f, 0);

    const EngineString path = ShotPath("gl");
    DeleteFileOrDirectory(path);
    QueueScreenshot(path, 2);
    TakePendingScreenshot();
    WaitForScreenshotWriter();
    // The hooks go back before any ASSERT can leave the function, since cameras is a local.
    SetCameraModuleHooks(previous);
    const DecodedShot shot = ReadShot(path);
    // This fixture has no list of files to clean up, so the file is deleted here, before the
    // checks that can end the test early.
    DeleteFileOrDirectory(path);

    EXPECT_EQ(cameras.passes, 4);
    ASSERT_EQ(shot.width, 2 * display.GetWidth());
    ASSERT_EQ(shot.height, 2 * display.GetHeight());
    // The clear colour in bytes: 0.2 × 255 = 51, 0.4 × 255 = 102, 0.8 × 255 = 204.
    const std::vector<UInt8> expected = {51, 102, 204, 255};
    // Only a sample of the pixels is checked. Both steps are odd, so x and y alternate between
    // even and odd and the samples fall on tiles of all four passes.
    for (int y = 0; y < shot.height; y += 7)
        for (int x = 0; x < shot.width; x += 5)
        {
            const std::vector<UInt8> pixel(shot.At(x, y), shot.At(x, y) + 4);
            ASSERT_TRUE(texturetest::PixelsNear(pixel, expected)) << x << "," << y;
        }
}
} // namespace screenshottests
