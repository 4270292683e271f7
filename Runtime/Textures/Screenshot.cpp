/*
 * Takes one pending screen capture at a time and hands the pixels to a writer thread that saves
 * them as PNG. QueueScreenshot fills the shared state, TakePendingScreenshot turns it into an
 * image by a direct back-buffer read or by CaptureSuperSized, and WriteScreenshot receives that
 * image in a heap request which it frees itself. The state has no lock, so queueing, capturing and
 * waiting belong on one thread; the writer works from the request and does not read the state.
 */
#include "Runtime/Textures/Screenshot.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Scene/GUIModuleHooks.h"
#include "Runtime/Textures/CameraView.h"
#include "Runtime/Textures/Texture.h"

namespace
{
struct WriteRequest
{
    EngineString path;
    Image image;
};

struct ScreenshotState
{
    bool pending = false;
    EngineString path;
    // 0 and 1 both mean a plain read; from 2 on it is the number of passes per axis, so 3 gives 9
    // renders.
    int superSize = 0;
    Thread writer;
};

ScreenshotState& State()
{
    static ScreenshotState state;
    return state;
}

SInt32 WriteScreenshot(void* userData)
{
    std::unique_ptr<WriteRequest> request(static_cast<WriteRequest*>(userData));
    Image& image = request->image;
    image.ReformatImage(image.GetWidth(), image.GetHeight(), kTexFormatRGB24, 0);
    // Null data here means the conversion left no pixels. Failure shows in the log alone, as the
    // return value is 0 either way.
    if (image.GetData() == nullptr || !SaveImageToPNGFile(image, request->path))
        ErrorString("Failed to store screen shot");
    return 0;
}

// An RGBA32 image of width × height, or none when the size is empty or its
// bytes would not fit 2^31 (the image layer measures rows in int).
std::unique_ptr<Image> MakeCaptureImage(SInt64 width, SInt64 height)
{
    // Checked in 64 bits before the narrowing below: 1920 × 1080 at factor 16 is 30720 × 17280 × 4
    // = 2,123,366,400 bytes and passes, while 2560 × 1440 at 16 needs 3,774,873,600 and is
    // refused.
    if (width < 1 || height < 1 || width * height * 4 > INT32_MAX)
        return nullptr;
    std::unique_ptr<Image> image(new Image(static_cast<int>(width), static_cast<int>(height), kTexFormatRGBA32));
    if (image->GetData() == nullptr)
        return nullptr;
    return image;
}

bool ReadBackBuffer(int x, int y, Image& image)
{
    return IsGfxDevicePresent() &&
           GetGfxDevice().CaptureScreenshot(x, y, image.GetWidth(), image.GetHeight(), image.GetData());
}

struct RememberedCamera
{
    SInt32 instanceID;
    Rectf viewport;
};

// Holds an ID instead of a pointer because the passes run camera and GUI code, after which the
// object may be gone; the restore loop looks it up again.
struct RememberedTexture
{
    SInt32 instanceID;
    float mipBias;
};

// Renders n × n passes with the cameras' projections shifted by fractions of
// a pixel and interleaves them: pass (row i, column j) gives image pixel
// (c × n + j, r × n + i) from tile pixel (c, r). Cameras, texture biases and
// the aniso limits are put back afterwards.
bool CaptureSuperSized(int x, int y, int width, int height, int n, Image& image)
{
    std::unique_ptr<Image> tile = MakeCaptureImage(width, height);
    if (tile == nullptr)
        return false;

    CameraViews& views = GetCameraViews();
    dynamic_array<SInt32> cameraIDs;
    views.GetOnScreenCameras(cameraIDs);
    dynamic_array<RememberedCamera> cameras;
    CameraView view;
    for (SInt32 id : cameraIDs)
        if (views.GetView(id, view))
            cameras.push_back({id, view.normalizedViewport});

    dynamic_array<Object*> textureObjects;
    FindAllDerivedObjectPointers(kTextureClassID, &textureObjects, false);
    dynamic_array<RememberedTexture> textures;
    // Sampling has to suit the finer pixel grid of the final image: the bias drops by log2(n) and
    // one level more, so n = 2 gives -2 and n = 4 gives -3.
    const float biasChange = -1.0f - std::log2(static_cast<float>(n));
    for (Object* object : textureObjects)
    {
        Texture& texture = static_cast<Texture&>(*object);
        textures.push_back({texture.GetInstanceID(), texture.GetSettings().m_MipBias});
        if (texture.HasMipMap())
        {
            texture.GetSettings().m_MipBias += biasChange;
            texture.ApplySettings();
        }
    }

    int minAniso = 1, maxAniso = 16;
    Texture::GetAnisoLimits(minAniso, maxAniso);
    Texture::SetAnisoLimits(16, 16);

    bool read = true;
    const int pixelBytes = 4;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            for (const RememberedCamera& remembered : cameras)
            {
                // Each pass shifts the camera's own projection.
                views.SetProjection(remembered.instanceID, nullptr);
                if (!views.GetView(remembered.instanceID, view))
                    continue;
                const Rectf& pixels = view.pixelRect;
                Matrix4x4f projection = view.projection;
                // An empty viewport draws nothing: no shift (not an infinite one).
                const float dx = pixels.width > 0.0f ? (static_cast<float>(j) / n - 0.5f) / (pixels.width * 0.5f) : 0.0f;
                // Clip space is 2 units across, so one pixel is 2 / size. With a 100 pixel side
                // and n = 2, pass 0 gives (0 - 0.5) / 50 = -0.01, half a pixel, and pass 1 gives
                // 0.
                const float dy = pixels.height > 0.0f ? (static_cast<float>(i) / n - 0.5f) / (pixels.height * 0.5f) : 0.0f;
                if (view.orthographic)
                {
                    // An orthographic shift goes in the translation column. The perspective branch
                    // uses the depth column with the opposite sign, because the division by -z
                    // turns +dx into -dx on screen.
                    projection.Get(0, 3) -= dx;
                    projection.Get(1, 3) -= dy;
                }
                else
                {
                    projection.Get(0, 2) += dx;
                    projection.Get(1, 2) += dy;
                }
                views.SetProjection(remembered.instanceID, &projection);
            }
            GetCameraModuleHooks().RenderCameras();
            GetGUIModuleHooks().RepaintGUI();
            // A tile that cannot be read fails the whole capture (no image of stale pixels).
            if (!ReadBackBuffer(x, y, *tile))
            {
                // The loop runs on rather than returning, so the restore steps below are still
                // reached.
                read = false;
                continue;
            }
            for (int r = 0; r < height; ++r)
            {
                const UInt8* source = tile->GetData() + size_t(r) * tile->GetRowBytes();
                // With n = 2, pass i = 1, j = 0 puts tile pixel (3, 1) at column 3 × 2 + 0 = 6 of
                // row 1 × 2 + 1 = 3. Rows are stepped by GetRowBytes, since a row may be longer
                // than its pixels.
                UInt8* row = image.GetData() + (size_t(r) * n + i) * size_t(image.GetRowBytes());
                for (int c = 0; c < width; ++c)
                    std::memcpy(row + (size_t(c) * n + j) * pixelBytes, source + size_t(c) * pixelBytes, pixelBytes);
            }
        }

    Texture::SetAnisoLimits(minAniso, maxAniso);
    for (const RememberedTexture& remembered : textures)
    {
        Object* object = Object::IDToPointer(remembered.instanceID);
        if (object == nullptr)
            continue;
        Texture& texture = static_cast<Texture&>(*object);
        texture.GetSettings().m_MipBias = remembered.mipBias;
        texture.ApplySettings();
    }
    for (const RememberedCamera& remembered : cameras)
    {
        views.SetProjection(remembered.instanceID, nullptr);
        views.SetNormalizedViewport(remembered.instanceID, remembered.viewport);
    }
    return read;
}
} // namespace

void QueueScreenshot(const EngineString& path, int superSize)
{
    ScreenshotState& state = State();
    state.path = path;
    state.superSize = std::clamp(superSize, 0, 16);
    state.pending = true;
}

bool IsScreenshotPending()
{
    return State().pending;
}

void TakePendingScreenshot()
{
    ScreenshotState& state = State();
    if (!state.pending)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    GetCameraModuleHooks().GetCameraWindowRect(x, y, width, height);
    const int n = state.superSize;

    std::unique_ptr<Image> image;
    if (n < 2)
    {
        image = MakeCaptureImage(width, height);
        if (image != nullptr && !ReadBackBuffer(x, y, *image))
            image.reset();
    }
    else
    {
        // Widened before multiplying, so that an oversized result reaches the check in
        // MakeCaptureImage instead of overflowing int.
        image = MakeCaptureImage(SInt64(width) * n, SInt64(height) * n);
        if (image != nullptr && !CaptureSuperSized(x, y, width, height, n, *image))
            image.reset();
    }

    if (image != nullptr)
    {
        // Copies the path, so clearing it below does not touch the running write, and moves the
        // pixels. From StartThread on, the thread owns the request.
        WriteRequest* request = new WriteRequest{state.path, std::move(*image)};
        // One write at a time: the previous file is finished first.
        state.writer.WaitForExit(true);
        state.writer.SetName("Screenshot writer");
        state.writer.StartThread(&WriteScreenshot, request);
    }
    else
        ErrorString("Failed to capture screen shot");
    state.pending = false;
    state.path.clear();
}

void WaitForScreenshotWriter()
{
    State().writer.WaitForExit(true);
}
