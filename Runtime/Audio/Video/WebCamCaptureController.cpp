/*
 * Runs one camera capture and copies its frames into a pixel buffer owned by the caller.
 * InitCapture opens the device and builds the session, Start lets frames flow, and
 * CaptureOutputDidOutputSampleBuffer receives them on the capture queue. The first frame finds no
 * destination and leaves only its size, from which the caller sizes a buffer for InitTexture.
 * TakeCopiedFrame then swaps buffers after each copied frame. Both threads share the destination
 * and the flags, which m_FrameMutex guards.
 */
#include "Runtime/Audio/Video/WebCamCaptureController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Core/Log/Log.h"

namespace webcamcapture
{
struct CapturePreset
{
    int width;
    int height;
    const char* name;
};

// Sorted by rising width, which matters because on a tie the choice keeps the earlier, smaller
// entry.
const CapturePreset kCapturePresets[] = {
    {192, 144, apple::kCaptureSessionPresetLow},
    {480, 360, apple::kCaptureSessionPresetMedium},
    {640, 480, apple::kCaptureSessionPreset640x480},
    {1280, 720, apple::kCaptureSessionPreset1280x720},
    {1920, 1080, apple::kCaptureSessionPreset1920x1080},
};
} // namespace webcamcapture

// Limits the rate to each range and takes the range where that moves it least; a rate inside a
// range has distance 0. For rate 120, the ranges 2 to 30 and 2 to 60 are 90 and 60 away, so index
// 1 wins. Returns -1 for an empty list.
int ChooseCaptureFrameRateRange(const std::vector<apple::CaptureFrameRateRange>& ranges, double rate)
{
    int best = -1;
    double bestDistance = 0.0;
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        const apple::CaptureFrameRateRange& range = ranges[i];
        const double limited =
            rate > range.maxFrameRate ? range.maxFrameRate : (rate > range.minFrameRate ? rate : range.minFrameRate);
        const double distance = std::fabs(rate - limited);
        if (best < 0 || distance < bestDistance)
        {
            best = int(i);
            bestDistance = distance;
        }
    }
    return best;
}

std::string ChooseCaptureSessionPreset(const apple::CaptureSession& session, int requestedWidth)
{
    const webcamcapture::CapturePreset* chosen = nullptr;
    for (const webcamcapture::CapturePreset& preset : webcamcapture::kCapturePresets)
    {
        if (!apple::IsCaptureSessionPresetAvailable(preset.name))
            continue; // not on this system: not in the table
        const bool considered =
            chosen == nullptr || std::abs(preset.width - requestedWidth) < std::abs(chosen->width - requestedWidth);
        // The device is asked only about a preset that would win, and a refused one leaves the
        // earlier choice standing.
        if (considered && session.CanSetSessionPreset(preset.name))
            chosen = &preset;
    }
    return chosen != nullptr ? chosen->name : std::string();
}

WebCamCaptureController::~WebCamCaptureController() { Stop(); }

std::shared_ptr<apple::CaptureDevice> WebCamCaptureController::GetDevice() const
{
    return m_Input != nullptr ? m_Input->GetDevice() : nullptr;
}

bool WebCamCaptureController::InitCapture(int deviceIndex, int width, int height, int fps, bool readable)
{
    // Calling this again first takes down the old session, so no callback of it works on the state
    // reset below.
    Stop();
    {
        std::lock_guard<std::mutex> lock(m_FrameMutex);
        m_ImageBuffer = nullptr;
        m_DestinationWidth = m_DestinationHeight = 0;
        m_Width = m_Height = 0;
        m_IsUpdated = m_Copied = false;
        m_RetainedImage.reset();
    }
    m_IsFrontFacing = false;

    const std::vector<std::shared_ptr<apple::CaptureDevice>> devices = apple::CaptureDevice::DevicesForVideo();
    if (deviceIndex < 0 || size_t(deviceIndex) >= devices.size())
        return false;
    const std::shared_ptr<apple::CaptureDevice>& device = devices[size_t(deviceIndex)];
    std::string reason;
    m_Input = apple::CaptureDeviceInput::Create(device, &reason);
    if (m_Input == nullptr)
    {
        ErrorString(("Could not open webcam device " + device->GetLocalizedName() + ": " + reason).c_str());
        return false;
    }
    m_IsFrontFacing = device->GetPosition() == apple::kCapturePositionFront;

    m_Output = std::make_shared<apple::CaptureVideoDataOutput>();
    m_Output->SetAlwaysDiscardsLateVideoFrames(true);

    // A rate of 0 (none asked) leaves the device's own.
    if (fps > 0 && device->LockForConfiguration())
    {
        if (device->RespondsToActiveMinFrameDuration())
        {
            const int range = ChooseCaptureFrameRateRange(device->GetActiveFormatFrameRateRanges(), fps);
            if (range >= 0)
            {
                const apple::CaptureFrameRateRange chosen = device->GetActiveFormatFrameRateRanges()[size_t(range)];
                device->SetActiveMinFrameDuration(chosen.MinFrameDuration());
                if (device->RespondsToActiveMaxFrameDuration())
                    device->SetActiveMaxFrameDuration(chosen.MaxFrameDuration());
            }
        }
        else
            m_Output->SetMinFrameDuration(1.0 / fps);
        device->UnlockForConfiguration();
    }

    // Readable frames are copied on a serial queue, away from the main thread but one at a time
    // and in order.
    m_Queue = readable ? apple::DispatchQueue::CreateSerial("cameraQueue") : apple::DispatchQueue::Main();
    m_Output->SetSampleBufferDelegate(this, m_Queue);
    m_Output->SetVideoPixelFormat(apple::kCapturePixelFormatBGRA);

    m_Session = std::make_shared<apple::CaptureSession>();
    m_Session->AddInput(m_Input);
    m_Session->AddOutput(m_Output);

    const std::string preset = ChooseCaptureSessionPreset(*m_Session, width);
    if (!preset.empty())
        m_Session->SetSessionPreset(preset);
    (void)height; // the presets are chosen by width
    return true;
}

bool WebCamCaptureController::NeedInitTexture() const
{
    // No texture cache on this platform: only the destination counts.
    return m_ImageBuffer == nullptr;
}

void WebCamCaptureController::InitTexture(UInt32* destination, int paddedWidth, int paddedHeight)
{
    // A null destination would ask for a texture cache; there is none here,
    // so the frames stay unshown (the texture never lets readable go off
    // without one).
    m_ImageBuffer = destination;
    // The size must match the buffer exactly, as CopyRows takes its row length and row limit from
    // it.
    m_DestinationWidth = destination != nullptr ? paddedWidth : 0;
    m_DestinationHeight = destination != nullptr ? paddedHeight : 0;
    m_Copied = false;
}

// Empty because frames reach the texture through the pixel buffer and not through a texture cache.
void WebCamCaptureController::UpdateTexture(TextureID) {}

void WebCamCaptureController::Start()
{
    if (m_Session != nullptr)
        m_Session->StartRunning();
}

void WebCamCaptureController::Pause()
{
    if (m_Session != nullptr)
        m_Session->StopRunning();
}

void WebCamCaptureController::Stop()
{
    if (m_Session != nullptr)
    {
        m_Session->StopRunning();
        m_Session->RemoveInput(m_Input);
        m_Session->RemoveOutput(m_Output);
    }
    // The output holds this object as its delegate, so it has to be detached before the object can
    // go away.
    if (m_Output != nullptr)
        m_Output->SetSampleBufferDelegate(nullptr, nullptr);
    m_Session.reset();
    m_Output.reset();
    m_Input.reset();
    m_Queue.reset();
    // Taken last: a copy still running finishes into the old buffer first, and a later one finds
    // no destination.
    std::lock_guard<std::mutex> lock(m_FrameMutex);
    m_ImageBuffer = nullptr;
    m_DestinationWidth = m_DestinationHeight = 0;
    m_IsUpdated = m_Copied = false;
    m_RetainedImage.reset();
}

bool WebCamCaptureController::TakeCopiedFrame(UInt32* nextDestination)
{
    // Takes no lock itself, so the caller has to hold m_FrameMutex. On success the buffer filled
    // so far is the caller's to read, and the camera writes to nextDestination from here on.
    if (!m_Copied || m_ImageBuffer == nullptr)
        return false;
    m_ImageBuffer = nextDestination;
    m_Copied = false;
    return true;
}

void WebCamCaptureController::CaptureOutputDidOutputSampleBuffer(apple::CaptureVideoDataOutput&,
                                                                 const apple::CaptureSampleBuffer& sample)
{
    std::lock_guard<std::mutex> lock(m_FrameMutex);
    m_RetainedImage.reset();
    if (sample.imageBuffer == nullptr)
        return;
    if (apple::IsCaptureTextureCacheSupported())
        m_RetainedImage = sample.imageBuffer;
    CopyRows(*sample.imageBuffer);
    m_IsUpdated = true;
}

void WebCamCaptureController::CopyRows(apple::CapturePixelBuffer& image)
{
    // Stored before the early return, so the size is known even without a destination.
    m_Width = image.GetWidth();
    m_Height = image.GetHeight();
    if (m_ImageBuffer == nullptr || m_Width <= 0 || m_Height <= 0)
        return;
    image.LockBaseAddress();
    const UInt8* source = image.GetBaseAddress();
    if (source != nullptr)
    {
        // The destination was sized by an earlier frame: a larger frame is
        // cut to it (the texture sets itself up again for the new size).
        const size_t destinationRowBytes = size_t(m_DestinationWidth) * 4;
        // For a 640 wide frame and a 481 wide buffer this is 481 * 4 = 1924 bytes. A narrower
        // frame leaves the padding column untouched.
        const size_t rowBytes = std::min({size_t(m_Width) * 4, image.GetBytesPerRow(), destinationRowBytes});
        const int rows = std::min(m_Height, m_DestinationHeight);
        UInt8* destination = reinterpret_cast<UInt8*>(m_ImageBuffer);
        // Bottom row first: the texture's row 0 is the image's last.
        for (int row = 0; row < rows; ++row)
            std::memcpy(destination + size_t(row) * destinationRowBytes,
                        source + size_t(m_Height - 1 - row) * image.GetBytesPerRow(), rowBytes);
        m_Copied = true;
    }
    image.UnlockBaseAddress();
}
