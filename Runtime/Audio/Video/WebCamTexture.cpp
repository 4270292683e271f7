/*
 * Lists the capture devices and runs a texture fed by one of them. Play finds the device by name,
 * creates the controller and starts it, or restarts the existing one after a pause; readable
 * frames then arrive on the capture queue. Update takes a new frame under the controller's frame
 * lock, swaps the two pixel buffers and uploads outside the lock. After StartCapture a controller
 * remains only if the capture could be set up. Stop has to end the session before the buffers are
 * freed, since the frame copy writes into them.
 */
#include "Runtime/Audio/Video/WebCamTexture.h"

#include <algorithm>
#include "Platform/Apple/Capture.h"
#include "Runtime/Audio/Video/WebCamCaptureController.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/ScreenManager.h"

IMPLEMENT_OBJECT_CLASS(WebCamTexture)

std::vector<WebCamDevice> GetWebCamDevices()
{
    std::vector<WebCamDevice> list;
    if (!apple::CaptureDevice::IsFrameworkAvailable())
    {
        ErrorString("Video Capture is not available on this device. Make sure you are running iOS 4.0 or newer");
        return list;
    }
    auto listed = [&list](const std::string& name) {
        return std::any_of(list.begin(), list.end(), [&](const WebCamDevice& device) { return device.name == name; });
    };
    for (const std::shared_ptr<apple::CaptureDevice>& device : apple::CaptureDevice::DevicesForVideo())
    {
        std::string name = device->GetLocalizedName();
        // Each try starts from the plain name again, so suffixes do not pile up: a third Camera
        // becomes Camera 2, not Camera 1 1.
        for (int suffix = 1; listed(name); ++suffix)
            name = device->GetLocalizedName() + " " + std::to_string(suffix);
        // Every device gets an entry, so an index into this list is also the device index that
        // StartCapture hands to InitCapture.
        list.push_back({name, device->GetPosition() == apple::kCapturePositionFront});
    }
    return list;
}

int FindWebCamDevice(const std::string& name)
{
    const std::vector<WebCamDevice> devices = GetWebCamDevices();
    if (name.empty())
    {
        if (!devices.empty())
            return 0;
        ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by "
                    "other applications (like Skype).");
        return -1;
    }
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].name == name)
            return int(i);
    ErrorString(("Cannot find webcam device " + name + ".").c_str());
    return -1;
}

WebCamTexture::WebCamTexture(MemLabelId label, int mode) : BaseWebCamTexture(label, mode) {}

WebCamTexture::~WebCamTexture() { Stop(); }

bool WebCamTexture::CleanupOnMainThread()
{
    Stop();
    return BaseWebCamTexture::CleanupOnMainThread();
}

bool WebCamTexture::StartCapture()
{
    const int device = FindWebCamDevice(GetDeviceName());
    if (device == -1)
        return false;
    m_Controller = std::make_unique<WebCamCaptureController>();
    m_CaptureStarted = m_Controller->InitCapture(device, m_RequestedWidth, m_RequestedHeight,
                                                 FloatToIntSaturated(m_RequestedFPS), IsReadable());
    // Drops the failed controller so that the next Play starts from scratch. This also clears the
    // playing flag, which Play sets again afterwards.
    if (!m_CaptureStarted)
        Stop();
    return m_CaptureStarted;
}

bool WebCamTexture::Play()
{
    if (m_CaptureStarted)
        m_Controller->Start();
    else if (StartCapture())
        m_Controller->Start();
    // Set even after a failed StartCapture; Update then finds no controller and returns at once.
    SetPlayingFlag(true);
    return true;
}

void WebCamTexture::Pause()
{
    if (m_CaptureStarted)
        m_Controller->Pause();
    SetPlayingFlag(false);
}

void WebCamTexture::Stop()
{
    // A repeated call, as from CleanupOnMainThread and then the destructor, finds no controller
    // and only clears the flag.
    if (m_Controller != nullptr)
    {
        // Returns once no frame is being copied into the buffers freed below.
        m_Controller->Stop();
        m_Controller.reset();
        m_CaptureStarted = false;
        FreePixelBuffers();
    }
    SetPlayingFlag(false);
}

void WebCamTexture::Update()
{
    if (m_Controller == nullptr)
        return;
    std::unique_lock<std::mutex> frame = m_Controller->LockFrame();
    if (!m_Controller->IsUpdated())
        return;
    const int width = m_Controller->GetWidth();
    const int height = m_Controller->GetHeight();
    // Video memory is sized by the frame it was set up for: a frame of
    // another size sets it up again.
    const bool resized = GetPixelBuffer() != nullptr && (width != GetDataWidth() || height != GetDataHeight());
    if (m_Controller->NeedInitTexture() || resized)
    {
        if (!InitVideoMemory(width, height))
        {
            // Gives this frame up; the set-up is tried again when the next one arrives.
            m_Controller->ClearUpdated();
            return;
        }
        // The controller must get the new buffer under the same lock, or the next frame would be
        // copied to the old destination with the old padded size.
        m_Controller->InitTexture(IsReadable() ? GetBackPixelBuffer() : nullptr, GetPaddedWidth(),
                                  GetPaddedHeight());
    }
    m_Controller->UpdateTexture(GetTextureID());
    // The buffer shown so far becomes the target of the next frame, and the swap brings the filled
    // one forward for the upload.
    if (GetMutablePixelBuffer() != nullptr && m_Controller->TakeCopiedFrame(GetMutablePixelBuffer()))
        SwapPixelBuffers();
    m_Controller->ClearUpdated();
    // Unlocked before the upload so that the capture can go on copying into the other buffer
    // meanwhile.
    frame.unlock();
    UploadFrame();
}

int WebCamTexture::GetVideoRotationAngle() const
{
    // Only orientations 3 and 4 depend on the camera's side: a front camera is half a turn off,
    // 180 instead of 0 in orientation 3.
    const bool front = m_Controller != nullptr && m_Controller->IsFrontFacing();
    switch (GetScreenManager().GetScreenOrientation())
    {
    case 1: return 90;
    case 2: return 270;
    case 3: return front ? 180 : 0;
    case 4: return front ? 0 : 180;
    default: return 0;
    }
}

bool WebCamTexture::IsVideoVerticallyMirrored() const
{
    return m_Controller != nullptr && m_Controller->IsCacheTextureFlipped();
}

bool WebCamTexture::CanSetReadable(bool readable) const
{
    if (IsPlaying())
    {
        ErrorString("Can't change readable state while already playing.");
        return false;
    }
    // Readable frames are copied row by row and need no texture cache; the other mode does.
    if (readable || apple::IsCaptureTextureCacheSupported())
        return true;
    WarningString("Can't change readable state because CVOpenGLESTextureCache is not supported.");
    return false;
}

void WebCamTexture::SetReadable(bool readable)
{
    if (CanSetReadable(readable))
        SetReadableFlag(readable);
}
