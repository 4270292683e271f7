#pragma once
// The platform's camera capture: devices with their frame-rate ranges, a
// session joining a device input to a video data output, the output's
// sample-buffer delegate on a dispatch queue, session presets. Behind it a
// scripted camera rig (CaptureScript): which devices exist, or no capture
// framework at all; tests push frames, and a push returns once every running
// output that takes the device has had the frame on its queue.
//
// There is no texture cache on this stand-in: frames only reach the engine
// through their pixel buffers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace apple
{
class WorkerQueue;

enum CaptureDevicePosition : int
{
    kCapturePositionUnspecified = 0,
    kCapturePositionBack = 1,
    kCapturePositionFront = 2,
};

// The session presets, by the platform's names.
extern const char* const kCaptureSessionPresetLow;       // 192 x 144
extern const char* const kCaptureSessionPresetMedium;    // 480 x 360
extern const char* const kCaptureSessionPreset640x480;
extern const char* const kCaptureSessionPreset1280x720;
extern const char* const kCaptureSessionPreset1920x1080;
extern const char* const kCaptureSessionPresetHigh;      // a new session's preset

// The one pixel format frames come in: 'BGRA', four bytes B, G, R, A.
constexpr uint32_t kCapturePixelFormatBGRA = 0x42475241u;

// Whether the platform knows a preset at all (the script can take the
// 1920x1080 one away, as older systems lack it).
bool IsCaptureSessionPresetAvailable(const std::string& preset);
// The platform texture cache is never there here.
inline bool IsCaptureTextureCacheSupported() { return false; }

// A range of an active format: frames per second, and the frame durations
// (seconds) that bound it.
struct CaptureFrameRateRange
{
    double minFrameRate = 1.0;
    double maxFrameRate = 30.0;
    double MinFrameDuration() const { return maxFrameRate > 0.0 ? 1.0 / maxFrameRate : 0.0; }
    double MaxFrameDuration() const { return minFrameRate > 0.0 ? 1.0 / minFrameRate : 0.0; }
};

// A frame's image: BGRA rows, top row first, each row bytesPerRow long
// (padded past width x 4 as the platform pads). Shared: holding the pointer
// retains it. Its bytes are readable while the base address is locked.
class CapturePixelBuffer
{
public:
    CapturePixelBuffer(int width, int height, size_t bytesPerRow);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    size_t GetBytesPerRow() const { return m_BytesPerRow; }
    uint32_t GetPixelFormat() const { return kCapturePixelFormatBGRA; }
    void LockBaseAddress();
    void UnlockBaseAddress();
    // Null unless locked.
    const uint8_t* GetBaseAddress() const;
    // The script's writer.
    uint8_t* GetMutableBytes() { return m_Bytes.data(); }

private:
    int m_Width;
    int m_Height;
    size_t m_BytesPerRow;
    int m_Locks = 0;
    std::vector<uint8_t> m_Bytes;
};
typedef std::shared_ptr<CapturePixelBuffer> CapturePixelBufferRef;

struct CaptureSampleBuffer
{
    CapturePixelBufferRef imageBuffer; // null for a sample without an image
    int64_t frameNumber = 0;
};

// A serial queue: a worker thread of its own named by the label, or the main
// queue (the main run loop's next turn).
class DispatchQueue
{
public:
    static std::shared_ptr<DispatchQueue> CreateSerial(const char* label);
    static std::shared_ptr<DispatchQueue> Main();
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& GetLabel() const { return m_Label; }
    bool IsMainQueue() const { return m_Worker == nullptr; }
    // Runs the task on the queue. A serial queue returns once it has run; the
    // main queue posts it to the main run loop and returns at once.
    void Deliver(std::function<void()> task);
    // True on the queue's own thread while it runs a task.
    bool IsCurrent() const;

private:
    explicit DispatchQueue(const char* label, bool main);
    std::string m_Label;
    std::unique_ptr<WorkerQueue> m_Worker;
};

class CaptureVideoDataOutput;

class CaptureSampleBufferDelegate
{
public:
    virtual ~CaptureSampleBufferDelegate() = default;
    // On the delegate's queue, one frame at a time.
    virtual void CaptureOutputDidOutputSampleBuffer(CaptureVideoDataOutput& output,
                                                    const CaptureSampleBuffer& sample) = 0;
};

class CaptureDevice
{
public:
    // Whether the capture device class exists (false: no framework).
    static bool IsFrameworkAvailable();
    // The video devices in the platform's order; empty without the framework.
    static std::vector<std::shared_ptr<CaptureDevice>> DevicesForVideo();

    const std::string& GetLocalizedName() const { return m_Name; }
    CaptureDevicePosition GetPosition() const { return m_Position; }
    // Whether a session may use the preset with this device.
    bool SupportsSessionPreset(const std::string& preset) const;

    bool LockForConfiguration();
    void UnlockForConfiguration();
    bool IsLockedForConfiguration() const;
    // Whether the active frame durations can be set (older systems cannot).
    bool RespondsToActiveMinFrameDuration() const { return m_HasActiveMinFrameDuration; }
    bool RespondsToActiveMaxFrameDuration() const { return m_HasActiveMaxFrameDuration; }
    const std::vector<CaptureFrameRateRange>& GetActiveFormatFrameRateRanges() const { return m_Ranges; }
    // Seconds; setting needs the configuration lock (refused without).
    bool SetActiveMinFrameDuration(double seconds);
    bool SetActiveMaxFrameDuration(double seconds);
    double GetActiveMinFrameDuration() const;
    double GetActiveMaxFrameDuration() const;

private:
    friend struct CaptureRig;
    friend class CaptureDeviceInput;
    int m_Index = 0;
    std::string m_Name;
    CaptureDevicePosition m_Position = kCapturePositionBack;
    std::vector<CaptureFrameRateRange> m_Ranges;
    std::vector<std::string> m_Presets;
    bool m_Configurable = true;
    bool m_HasActiveMinFrameDuration = true;
    bool m_HasActiveMaxFrameDuration = true;
    bool m_InputAvailable = true;
    mutable std::mutex m_Mutex; // the fields below
    bool m_Locked = false;
    double m_ActiveMinFrameDuration = 1.0 / 30.0;
    double m_ActiveMaxFrameDuration = 1.0 / 30.0;
};

class CaptureDeviceInput
{
public:
    // Null (with the reason) when the device cannot be opened.
    static std::shared_ptr<CaptureDeviceInput> Create(const std::shared_ptr<CaptureDevice>& device,
                                                      std::string* error);
    const std::shared_ptr<CaptureDevice>& GetDevice() const { return m_Device; }

private:
    std::shared_ptr<CaptureDevice> m_Device;
};

class CaptureVideoDataOutput
{
public:
    void SetAlwaysDiscardsLateVideoFrames(bool discard) { m_DiscardsLateFrames = discard; }
    bool GetAlwaysDiscardsLateVideoFrames() const { return m_DiscardsLateFrames; }
    // The older systems' frame-rate control, seconds.
    void SetMinFrameDuration(double seconds) { m_MinFrameDuration = seconds; }
    double GetMinFrameDuration() const { return m_MinFrameDuration; }
    void SetVideoPixelFormat(uint32_t format) { m_PixelFormat = format; }
    uint32_t GetVideoPixelFormat() const { return m_PixelFormat; }
    // The delegate is not retained; null stops the deliveries.
    void SetSampleBufferDelegate(CaptureSampleBufferDelegate* delegate, std::shared_ptr<DispatchQueue> queue);
    CaptureSampleBufferDelegate* GetSampleBufferDelegate() const;
    std::shared_ptr<DispatchQueue> GetSampleBufferCallbackQueue() const;

private:
    bool m_DiscardsLateFrames = true;
    double m_MinFrameDuration = 0.0;
    uint32_t m_PixelFormat = 0;
    mutable std::mutex m_Mutex;
    CaptureSampleBufferDelegate* m_Delegate = nullptr;
    std::shared_ptr<DispatchQueue> m_Queue;
};

class CaptureSession
{
public:
    CaptureSession();
    // Stops running first.
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // One input and one output each (a second is refused).
    bool AddInput(const std::shared_ptr<CaptureDeviceInput>& input);
    void RemoveInput(const std::shared_ptr<CaptureDeviceInput>& input);
    bool AddOutput(const std::shared_ptr<CaptureVideoDataOutput>& output);
    void RemoveOutput(const std::shared_ptr<CaptureVideoDataOutput>& output);
    // Known to the platform and usable by the input's device (any device
    // without an input).
    bool CanSetSessionPreset(const std::string& preset) const;
    // Refused (false) unless CanSetSessionPreset.
    bool SetSessionPreset(const std::string& preset);
    std::string GetSessionPreset() const;

    void StartRunning();
    // Returns once no delivery to this session runs (unless called from the
    // delivering queue itself); none starts after.
    void StopRunning();
    bool IsRunning() const;

private:
    friend struct CaptureRig;
    mutable std::mutex m_Mutex;
    std::shared_ptr<CaptureDeviceInput> m_Input;
    std::shared_ptr<CaptureVideoDataOutput> m_Output;
    std::string m_Preset;
    bool m_Running = false;
    std::mutex m_DeliveryMutex; // held while a frame is delivered
};

// The scripted rig behind every device and session.
namespace CaptureScript
{
struct Device
{
    std::string name = "Back Camera";
    CaptureDevicePosition position = kCapturePositionBack;
    std::vector<CaptureFrameRateRange> frameRateRanges = {{2.0, 30.0}};
    // The presets a session may use with it (default: every one).
    std::vector<std::string> presets = {"low", "medium", "640x480", "1280x720", "1920x1080", "high"};
    bool configurable = true;            // LockForConfiguration succeeds
    bool hasActiveMinFrameDuration = true;
    bool hasActiveMaxFrameDuration = true;
    bool inputAvailable = true;          // false: in use elsewhere, no input
    double activeMinFrameDuration = 1.0 / 30.0;
    double activeMaxFrameDuration = 1.0 / 30.0;
};

// False: the capture device class is missing.
void SetFrameworkAvailable(bool available);
// The device list, replacing the earlier one (whose devices stay valid for
// their holders but are no longer listed).
void SetDevices(const std::vector<Device>& devices);
// Takes a preset away from the platform (or gives it back).
void SetPresetAvailable(const std::string& preset, bool available);
// A width x height frame from the listed device deviceIndex, each pixel
// encoding its x, y and the device's frame number (see EncodeFramePixel),
// delivered to every running session with that device's input and an output
// with a delegate. Answers the number of deliveries; a serial queue's have run
// when it returns. 0 for a bad index or size.
int PushFrame(int deviceIndex, int width, int height);
// The frames pushed so far from the device (the next frame's number).
int64_t GetFrameNumber(int deviceIndex);
// The pixel (x, y) of frame number `frame`, as B, G, R, A bytes: B the low
// byte of x, G the low byte of y, R the high nibbles of x (low 4 bits) and y
// (high 4 bits), A the low byte of the frame number.
void EncodeFramePixel(int x, int y, int64_t frame, uint8_t bgra[4]);
// Framework back, one default back camera, every preset, frame numbers 0.
void Reset();
}
}
