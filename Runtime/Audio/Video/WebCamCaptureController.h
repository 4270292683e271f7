#pragma once
// The webcam texture's capture controller: a session from a device's input
// to a video data output whose frames arrive on the serial queue
// "cameraQueue" (readable) or the main queue. A readable frame's rows are
// copied, flipped, into the destination buffer the texture gave
// (InitTexture); the texture takes it on the main thread under the frame
// lock (LockFrame) and gives the other buffer back (TakeCopiedFrame).
#include <memory>
#include <mutex>
#include <string>
#include "Platform/Apple/Capture.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class WebCamCaptureController : public apple::CaptureSampleBufferDelegate
{
public:
    WebCamCaptureController() = default;
    // Stops first.
    ~WebCamCaptureController() override;
    WebCamCaptureController(const WebCamCaptureController&) = delete;
    WebCamCaptureController& operator=(const WebCamCaptureController&) = delete;

    // Main thread. Sets up the session for the listed device deviceIndex:
    // frame rate (fps <= 0 keeps the device's), delegate queue, BGRA, the
    // preset closest to width. False when the device gives no input.
    bool InitCapture(int deviceIndex, int width, int height, int fps, bool readable);
    // Neither a texture cache nor a destination yet.
    bool NeedInitTexture() const;
    // The destination of the row copy: paddedWidth x paddedHeight pixels
    // (null: the frames would go through a texture cache, which the platform
    // here does not have). Call under the frame lock.
    void InitTexture(UInt32* destination, int paddedWidth, int paddedHeight);
    // Texture-cache mode only: nothing without a cache.
    void UpdateTexture(TextureID texture);
    void Start();
    void Pause();
    // Stops the session (waiting out a frame in flight), removes and releases
    // input, output and session. No frame arrives after it.
    void Stop();

    // ---- The frame state, under the frame lock ----
    std::unique_lock<std::mutex> LockFrame() { return std::unique_lock<std::mutex>(m_FrameMutex); }
    bool IsUpdated() const { return m_IsUpdated; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void ClearUpdated() { m_IsUpdated = false; }
    // When a frame was copied into the destination since the last call: the
    // next frames go to nextDestination (same size) and the answer is true.
    bool TakeCopiedFrame(UInt32* nextDestination);

    bool IsFrontFacing() const { return m_IsFrontFacing; }
    // Whether the current texture-cache texture is flipped: never here.
    bool IsCacheTextureFlipped() const { return false; }
    // What the session and device were set to (tests and diagnostics).
    const std::shared_ptr<apple::CaptureSession>& GetSession() const { return m_Session; }
    const std::shared_ptr<apple::CaptureVideoDataOutput>& GetOutput() const { return m_Output; }
    std::shared_ptr<apple::CaptureDevice> GetDevice() const;

    // The frame's arrival, on the delegate queue.
    void CaptureOutputDidOutputSampleBuffer(apple::CaptureVideoDataOutput& output,
                                            const apple::CaptureSampleBuffer& sample) override;

private:
    void CopyRows(apple::CapturePixelBuffer& image);

    std::shared_ptr<apple::CaptureSession> m_Session;
    std::shared_ptr<apple::CaptureVideoDataOutput> m_Output;
    std::shared_ptr<apple::CaptureDeviceInput> m_Input;
    std::shared_ptr<apple::DispatchQueue> m_Queue;
    bool m_IsFrontFacing = false;

    std::mutex m_FrameMutex; // everything below
    UInt32* m_ImageBuffer = nullptr;
    int m_DestinationWidth = 0;
    int m_DestinationHeight = 0;
    int m_Width = 0;
    int m_Height = 0;
    bool m_IsUpdated = false;
    bool m_Copied = false;
    apple::CapturePixelBufferRef m_RetainedImage; // with a texture cache only
};

// The frame-rate range whose limit of the requested rate lies nearest it
// (the first on ties), -1 without ranges.
int ChooseCaptureFrameRateRange(const std::vector<apple::CaptureFrameRateRange>& ranges, double rate);
// The session preset for a requested width among those the session can use;
// empty when it can use none.
std::string ChooseCaptureSessionPreset(const apple::CaptureSession& session, int requestedWidth);
