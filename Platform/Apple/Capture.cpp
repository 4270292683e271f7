/*
 * Plays a camera capture stack from a script: PushFrame makes a frame for one device and hands it
 * to the delegates of the running sessions that use that device. The scripted state and the list
 * of running sessions live in one CaptureRig behind its mutex. A session needs an input, an output
 * with a delegate and queue, and a start before frames reach it. Worker queues deliver before
 * PushFrame returns, while the main queue delivers later from the run loop. Stopping takes the
 * session off the list and then waits for a worker delivery under way.
 */
#include "Platform/Apple/Capture.h"

#include <algorithm>
#include <future>
#include "Platform/Apple/RunLoop.h"

namespace apple
{
const char* const kCaptureSessionPresetLow = "low";
const char* const kCaptureSessionPresetMedium = "medium";
const char* const kCaptureSessionPreset640x480 = "640x480";
const char* const kCaptureSessionPreset1280x720 = "1280x720";
const char* const kCaptureSessionPreset1920x1080 = "1920x1080";
const char* const kCaptureSessionPresetHigh = "high";

namespace
{
// The worker queue whose task this thread is running, null outside such a task. It lets a call
// made from inside a delivery be recognised, so that it does not wait for itself.
thread_local const DispatchQueue* t_CaptureCurrentQueue = nullptr;

// Rows padded to 64 bytes, as the platform's buffers are.
size_t CaptureRowBytes(int width) { return (size_t(width) * 4 + 63) & ~size_t(63); }
}

// Everything the script sets, and the running sessions.
struct CaptureRig
{
    // Guards the fields below. Code that needs a session's mutex as well takes this one first; the
    // opposite order could deadlock against PushFrame.
    std::mutex mutex;
    bool frameworkAvailable = true;
    std::vector<std::shared_ptr<CaptureDevice>> devices;
    // The number the next frame gets, one entry for each device at the same index.
    std::vector<int64_t> frameNumbers;
    std::vector<std::string> missingPresets;
    // Plain pointers, not owners. StartRunning adds a session and StopRunning, which the session's
    // destructor also calls, removes it.
    std::vector<CaptureSession*> runningSessions;

    static CaptureRig& Get()
    {
        // Allocated once and not deleted, so a session destroyed during static teardown can still
        // reach the mutex.
        static CaptureRig* rig = [] {
            CaptureRig* made = new CaptureRig;
            made->ResetLocked();
            return made;
        }();
        return *rig;
    }

    static std::shared_ptr<CaptureDevice> MakeDevice(const CaptureScript::Device& script, int index)
    {
        auto device = std::make_shared<CaptureDevice>();
        device->m_Index = index;
        device->m_Name = script.name;
        device->m_Position = script.position;
        device->m_Ranges = script.frameRateRanges;
        device->m_Presets = script.presets;
        device->m_Configurable = script.configurable;
        device->m_HasActiveMinFrameDuration = script.hasActiveMinFrameDuration;
        device->m_HasActiveMaxFrameDuration = script.hasActiveMaxFrameDuration;
        device->m_InputAvailable = script.inputAvailable;
        device->m_ActiveMinFrameDuration = script.activeMinFrameDuration;
        device->m_ActiveMaxFrameDuration = script.activeMaxFrameDuration;
        return device;
    }

    // The caller holds the mutex. Devices are made anew, so a session whose input holds an earlier
    // device object gets no more frames, even if the new script is identical.
    void SetDevicesLocked(const std::vector<CaptureScript::Device>& scripts)
    {
        devices.clear();
        for (size_t i = 0; i < scripts.size(); ++i)
            devices.push_back(MakeDevice(scripts[i], int(i)));
        frameNumbers.assign(scripts.size(), 0);
    }

    // Needs the mutex held, except while the rig is being made and nobody else can reach it.
    // Leaves one device with the script's default values; running sessions stay listed.
    void ResetLocked()
    {
        frameworkAvailable = true;
        missingPresets.clear();
        SetDevicesLocked({CaptureScript::Device()});
    }

    static int PushFrame(int deviceIndex, int width, int height);
};

// ---- Pixel buffers ----

CapturePixelBuffer::CapturePixelBuffer(int width, int height, size_t bytesPerRow)
    : m_Width(width), m_Height(height), m_BytesPerRow(bytesPerRow), m_Bytes(bytesPerRow * size_t(height))
{
}

// Locks are counted, so nested pairs work and the address stays readable until the last unlock.
void CapturePixelBuffer::LockBaseAddress() { ++m_Locks; }

void CapturePixelBuffer::UnlockBaseAddress()
{
    if (m_Locks > 0)
        --m_Locks;
}

const uint8_t* CapturePixelBuffer::GetBaseAddress() const { return m_Locks > 0 ? m_Bytes.data() : nullptr; }

// ---- Queues ----

DispatchQueue::DispatchQueue(const char* label, bool main) : m_Label(label != nullptr ? label : "")
{
    // The main queue gets no worker, and Deliver takes that absence as the sign to use the main
    // run loop.
    if (!main)
        m_Worker = std::make_unique<WorkerQueue>(m_Label.c_str());
}

DispatchQueue::~DispatchQueue() = default;

std::shared_ptr<DispatchQueue> DispatchQueue::CreateSerial(const char* label)
{
    return std::shared_ptr<DispatchQueue>(new DispatchQueue(label, false));
}

std::shared_ptr<DispatchQueue> DispatchQueue::Main()
{
    static std::shared_ptr<DispatchQueue> queue(new DispatchQueue("main", true));
    return queue;
}

bool DispatchQueue::IsCurrent() const { return t_CaptureCurrentQueue == this; }

void DispatchQueue::Deliver(std::function<void()> task)
{
    if (m_Worker == nullptr)
    {
        // Returns before the task has run, so what the task captures must outlive this call.
        RunLoop::Main().Perform(std::move(task));
        return;
    }
    // Waiting here for the own worker would never end, since that worker is busy with the caller.
    if (IsCurrent())
    {
        task(); // a serial queue delivering to itself runs in place
        return;
    }
    std::promise<void> done;
    std::future<void> ran = done.get_future();
    // Capturing by reference works because the caller stays blocked below until set_value, after
    // the task's last use.
    m_Worker->Async([this, &task, &done] {
        t_CaptureCurrentQueue = this;
        task();
        t_CaptureCurrentQueue = nullptr;
        done.set_value();
    });
    ran.wait();
}

// ---- Presets ----

bool IsCaptureSessionPresetAvailable(const std::string& preset)
{
    static const char* const known[] = {kCaptureSessionPresetLow,      kCaptureSessionPresetMedium,
                                        kCaptureSessionPreset640x480,  kCaptureSessionPreset1280x720,
                                        kCaptureSessionPreset1920x1080, kCaptureSessionPresetHigh};
    // Unknown names are refused before the script is asked, so SetPresetAvailable can hide a known
    // preset but cannot add a new one.
    if (std::find_if(std::begin(known), std::end(known), [&](const char* name) { return preset == name; }) ==
        std::end(known))
        return false;
    CaptureRig& rig = CaptureRig::Get();
    std::lock_guard<std::mutex> lock(rig.mutex);
    return std::find(rig.missingPresets.begin(), rig.missingPresets.end(), preset) == rig.missingPresets.end();
}

// ---- Devices ----

bool CaptureDevice::IsFrameworkAvailable()
{
    CaptureRig& rig = CaptureRig::Get();
    std::lock_guard<std::mutex> lock(rig.mutex);
    return rig.frameworkAvailable;
}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::DevicesForVideo()
{
    CaptureRig& rig = CaptureRig::Get();
    std::lock_guard<std::mutex> lock(rig.mutex);
    if (!rig.frameworkAvailable)
        return {};
    return rig.devices;
}

bool CaptureDevice::SupportsSessionPreset(const std::string& preset) const
{
    return std::find(m_Presets.begin(), m_Presets.end(), preset) != m_Presets.end();
}

bool CaptureDevice::LockForConfiguration()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Configurable)
        return false;
    // A flag, not a count: a second lock also succeeds, and one unlock ends both.
    m_Locked = true;
    return true;
}

void CaptureDevice::UnlockForConfiguration()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Locked = false;
}

bool CaptureDevice::IsLockedForConfiguration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Locked;
}

bool CaptureDevice::SetActiveMinFrameDuration(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The value changes only between lock and unlock, and only on a device scripted to have this
    // property. Otherwise the earlier duration stays.
    if (!m_Locked || !m_HasActiveMinFrameDuration)
        return false;
    m_ActiveMinFrameDuration = seconds;
    return true;
}

bool CaptureDevice::SetActiveMaxFrameDuration(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Locked || !m_HasActiveMaxFrameDuration)
        return false;
    m_ActiveMaxFrameDuration = seconds;
    return true;
}

double CaptureDevice::GetActiveMinFrameDuration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ActiveMinFrameDuration;
}

double CaptureDevice::GetActiveMaxFrameDuration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ActiveMaxFrameDuration;
}

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::Create(const std::shared_ptr<CaptureDevice>& device,
                                                               std::string* error)
{
    // A missing device and one scripted as unavailable both give null, with different messages.
    // The error pointer may be null.
    if (device == nullptr || !device->m_InputAvailable)
    {
        if (error != nullptr)
            *error = device == nullptr ? "No device." : "The device is in use by another application.";
        return nullptr;
    }
    auto input = std::make_shared<CaptureDeviceInput>();
    input->m_Device = device;
    return input;
}

// ---- Output ----

void CaptureVideoDataOutput::SetSampleBufferDelegate(CaptureSampleBufferDelegate* delegate,
                                                     std::shared_ptr<DispatchQueue> queue)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Delegate = delegate;
    // Removing the delegate drops the queue too, so the output does not keep it alive.
    m_Queue = delegate != nullptr ? std::move(queue) : nullptr;
}

CaptureSampleBufferDelegate* CaptureVideoDataOutput::GetSampleBufferDelegate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Delegate;
}

std::shared_ptr<DispatchQueue> CaptureVideoDataOutput::GetSampleBufferCallbackQueue() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Queue;
}

// ---- Session ----

CaptureSession::CaptureSession() : m_Preset(kCaptureSessionPresetHigh) {}

CaptureSession::~CaptureSession() { StopRunning(); }

bool CaptureSession::AddInput(const std::shared_ptr<CaptureDeviceInput>& input)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A session holds one input; a second is refused until the first is removed.
    if (input == nullptr || m_Input != nullptr)
        return false;
    m_Input = input;
    return true;
}

void CaptureSession::RemoveInput(const std::shared_ptr<CaptureDeviceInput>& input)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // An input other than the one attached is ignored.
    if (m_Input == input)
        m_Input.reset();
}

bool CaptureSession::AddOutput(const std::shared_ptr<CaptureVideoDataOutput>& output)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (output == nullptr || m_Output != nullptr)
        return false;
    m_Output = output;
    return true;
}

void CaptureSession::RemoveOutput(const std::shared_ptr<CaptureVideoDataOutput>& output)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Output == output)
        m_Output.reset();
}

bool CaptureSession::CanSetSessionPreset(const std::string& preset) const
{
    // This takes and releases the rig's mutex before the session's is locked, which keeps to the
    // order of rig first.
    if (!IsCaptureSessionPresetAvailable(preset))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Without an input, any available preset will do. With one, its device must also list the
    // preset.
    return m_Input == nullptr || m_Input->GetDevice()->SupportsSessionPreset(preset);
}

bool CaptureSession::SetSessionPreset(const std::string& preset)
{
    if (!CanSetSessionPreset(preset))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Preset = preset;
    return true;
}

std::string CaptureSession::GetSessionPreset() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Preset;
}

void CaptureSession::StartRunning()
{
    CaptureRig& rig = CaptureRig::Get();
    std::lock_guard<std::mutex> rigLock(rig.mutex);
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A second start changes nothing, so a session is listed at most once and one stop removes it.
    if (m_Running)
        return;
    m_Running = true;
    rig.runningSessions.push_back(this);
}

void CaptureSession::StopRunning()
{
    std::shared_ptr<DispatchQueue> queue;
    {
        CaptureRig& rig = CaptureRig::Get();
        std::lock_guard<std::mutex> rigLock(rig.mutex);
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Running)
            return;
        m_Running = false;
        rig.runningSessions.erase(std::remove(rig.runningSessions.begin(), rig.runningSessions.end(), this),
                                  rig.runningSessions.end());
        // The queue is kept for the check below, which is made after both locks are released.
        // Waiting with the rig's mutex held would block a delegate that calls back into the rig.
        if (m_Output != nullptr)
            queue = m_Output->GetSampleBufferCallbackQueue();
    }
    // Wait out a delivery in flight, unless this is it.
    if (queue == nullptr || !queue->IsCurrent())
    {
        // PushFrame holds this mutex while a worker queue runs the delegate, so taking it blocks
        // until that delivery is over. From inside the delegate the wait would never end, because
        // PushFrame unlocks only after the delegate returns.
        std::lock_guard<std::mutex> wait(m_DeliveryMutex);
    }
}

bool CaptureSession::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Running;
}

// ---- Script ----

namespace CaptureScript
{
void SetFrameworkAvailable(bool available)
{
    CaptureRig& rig = CaptureRig::Get();
    std::lock_guard<std::mutex> lock(rig.mutex);
    rig.frameworkAvailable = available;
}

void SetDevices(const std::vector<Device>& devices)
{
    CaptureRig& rig = CaptureRig::Get();
    std::lock_guard<std::mutex> lock(rig.mutex);
    rig.SetDevicesLocked(devices);
}

void SetPresetAvailable(const std::string& preset, bool available)
{
    CaptureRig& rig = CaptureRig::Get();
    std::lock_guard<std::mutex> lock(rig.mutex);
    auto& missing = rig.missingPresets;
    // Erased first in either case, so hiding a preset twice leaves one entry and a single call
    // makes it available again.
    missing.erase(std::remove(missing.begin(), missing.end(), preset), missing.end());
    if (!available)
        missing.push_back(preset);
}

void EncodeFramePixel(int x, int y, int64_t frame, uint8_t bgra[4])
{
    // Blue and green hold the low bytes of x and y, red holds bits 8 to 11 of both, and alpha the
    // low byte of the frame number. For x = 300 and y = 600 that is 44, 88 and 0x21. Positions
    // repeat after 4096 and frame numbers after 256.
    bgra[0] = uint8_t(x & 0xFF);
    bgra[1] = uint8_t(y & 0xFF);
    bgra[2] = uint8_t(((x >> 8) & 0x0F) | (((y >> 8) & 0x0F) << 4));
    bgra[3] = uint8_t(frame & 0xFF);
}

int PushFrame(int deviceIndex, int width, int height) { return CaptureRig::PushFrame(deviceIndex, width, height); }
}

int CaptureRig::PushFrame(int deviceIndex, int width, int height)
{
    // Sizes the platform's buffers could not have (and allocations that
    // would not fit a 32-bit size) are refused.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return 0;
    CaptureRig& rig = CaptureRig::Get();
    std::shared_ptr<CaptureDevice> device;
    int64_t frame = 0;
    // Sessions already handled for this frame; the search below skips them, which is what ends the
    // loop.
    std::vector<CaptureSession*> sessions;
    {
        std::lock_guard<std::mutex> lock(rig.mutex);
        if (!rig.frameworkAvailable || deviceIndex < 0 || size_t(deviceIndex) >= rig.devices.size())
            return 0;
        device = rig.devices[size_t(deviceIndex)];
        // The number is used up even when no session is listening, so a later listener sees a gap.
        frame = rig.frameNumbers[size_t(deviceIndex)]++;
    }
    // A width of 10 needs 40 bytes, padded to rows of 64. The pixel loop therefore steps by the
    // buffer's row size and not by width * 4.
    auto image = std::make_shared<CapturePixelBuffer>(width, height, CaptureRowBytes(width));
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = image->GetMutableBytes() + size_t(y) * image->GetBytesPerRow();
        for (int x = 0; x < width; ++x)
            CaptureScript::EncodeFramePixel(x, y, frame, row + size_t(x) * 4);
    }
    CaptureSampleBuffer sample;
    // All deliveries of this frame share the one image.
    sample.imageBuffer = image;
    sample.frameNumber = frame;

    int delivered = 0;
    for (;;)
    {
        // One session at a time, found afresh: a delivery may stop others.
        CaptureSession* session = nullptr;
        std::shared_ptr<CaptureVideoDataOutput> output;
        {
            std::lock_guard<std::mutex> lock(rig.mutex);
            for (CaptureSession* running : rig.runningSessions)
            {
                if (std::find(sessions.begin(), sessions.end(), running) != sessions.end())
                    continue;
                std::lock_guard<std::mutex> sessionLock(running->m_Mutex);
                // Devices are compared by identity, not by index or name.
                if (running->m_Input != nullptr && running->m_Input->GetDevice() == device &&
                    running->m_Output != nullptr && running->m_Output->GetSampleBufferDelegate() != nullptr)
                {
                    session = running;
                    output = running->m_Output;
                    break;
                }
            }
            if (session == nullptr)
                break;
            sessions.push_back(session);
            // Taken under the rig lock, so a stop after this point waits for the delivery.
            session->m_DeliveryMutex.lock();
        }
        std::shared_ptr<DispatchQueue> queue = output->GetSampleBufferCallbackQueue();
        if (queue != nullptr && queue->IsMainQueue())
        {
            // Released before queueing, because the delegate runs in a later turn of the run loop
            // and there is no delivery in progress for a stop to wait for.
            session->m_DeliveryMutex.unlock();
            // The main run loop's turn: the output decides then whether it still delivers.
            std::weak_ptr<CaptureVideoDataOutput> weak = output;
            // The sample is copied and the output held weakly, since this runs after PushFrame may
            // have returned. An output that is gone or has lost its delegate by then gets nothing.
            queue->Deliver([weak, sample] {
                if (auto live = weak.lock())
                    if (CaptureSampleBufferDelegate* delegate = live->GetSampleBufferDelegate())
                        delegate->CaptureOutputDidOutputSampleBuffer(*live, sample);
            });
        }
        else if (queue != nullptr)
        {
            // References are enough here, as Deliver returns only after the task has run. The
            // delegate is read again because it may have been removed since the search.
            queue->Deliver([&] {
                if (CaptureSampleBufferDelegate* delegate = output->GetSampleBufferDelegate())
                    delegate->CaptureOutputDidOutputSampleBuffer(*output, sample);
            });
            session->m_DeliveryMutex.unlock();
        }
        else
        {
            // A delegate without a queue gets no frame and is not counted. The session is already
            // noted as handled, so the loop moves on.
            session->m_DeliveryMutex.unlock();
            continue;
        }
        // For the main queue this counts the frame as queued, not as received.
        ++delivered;
    }
    return delivered;
}

namespace CaptureScript
{
int64_t GetFrameNumber(int deviceIndex)
{
    CaptureRig& rig = CaptureRig::Get();
    std::lock_guard<std::mutex> lock(rig.mutex);
    if (deviceIndex < 0 || size_t(deviceIndex) >= rig.frameNumbers.size())
        return 0;
    // The number the next pushed frame will carry, which is also how many frames this device has
    // had since the devices were last set.
    return rig.frameNumbers[size_t(deviceIndex)];
}

void Reset()
{
    CaptureRig& rig = CaptureRig::Get();
    std::lock_guard<std::mutex> lock(rig.mutex);
    rig.ResetLocked();
}
}
}
