/*
 * Tests the simulated camera, from scripted devices through a capture session and its video output
 * to a delegate called on a dispatch queue. RunningCapture builds and starts that chain, the
 * recording delegate copies what arrives, and the tests compare the copy with what they pushed.
 * They read the delegate without a lock, which relies on PushFrame returning only after the
 * delivery.
 */
#include "Platform/Apple/Capture.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The script's settings outlive a test, so they are reset on both sides: a test neither inherits
// devices or presets nor leaves its own behind.
class CaptureTest : public ::testing::Test
{
protected:
    void SetUp() override { apple::CaptureScript::Reset(); }
    void TearDown() override { apple::CaptureScript::Reset(); }
};

// Records what reaches it: frame numbers, sizes, the first pixels, the thread's name.
class RecordingCaptureDelegate : public apple::CaptureSampleBufferDelegate
{
public:
    void CaptureOutputDidOutputSampleBuffer(apple::CaptureVideoDataOutput&,
                                            const apple::CaptureSampleBuffer& sample) override
    {
        // Linux limits a thread name to 16 bytes with its terminator; the 11 characters of
        // "cameraQueue" fit.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        threadName = name;
        thread = std::this_thread::get_id();
        frames.push_back(sample.frameNumber);
        apple::CapturePixelBuffer& image = *sample.imageBuffer;
        width = image.GetWidth();
        height = image.GetHeight();
        rowBytes = image.GetBytesPerRow();
        EXPECT_EQ(image.GetBaseAddress(), nullptr); // readable only while locked
        image.LockBaseAddress();
        const uint8_t* bytes = image.GetBaseAddress();
        // The last row shows whether padding is counted: at 100 x 3 with 448 bytes per row it
        // starts at byte 2 * 448 = 896, where unpadded rows would give 800. The bytes are copied
        // because the address is to be used only while locked.
        lastRowFirstPixel.assign(bytes + (height - 1) * rowBytes, bytes + (height - 1) * rowBytes + 4);
        image.UnlockBaseAddress();
    }

    std::vector<int64_t> frames;
    int width = 0, height = 0;
    size_t rowBytes = 0;
    std::vector<uint8_t> lastRowFirstPixel;
    std::string threadName;
    std::thread::id thread;
};

// The delegate is handed over as a plain pointer, so the tests declare it before the
// RunningCapture and it is destroyed after it.
struct RunningCapture
{
    std::shared_ptr<apple::CaptureSession> session = std::make_shared<apple::CaptureSession>();
    std::shared_ptr<apple::CaptureVideoDataOutput> output = std::make_shared<apple::CaptureVideoDataOutput>();
    std::shared_ptr<apple::DispatchQueue> queue = apple::DispatchQueue::CreateSerial("cameraQueue");

    RunningCapture(int deviceIndex, apple::CaptureSampleBufferDelegate& delegate)
    {
        auto devices = apple::CaptureDevice::DevicesForVideo();
        session->AddInput(apple::CaptureDeviceInput::Create(devices.at(size_t(deviceIndex)), nullptr));
        output->SetSampleBufferDelegate(&delegate, queue);
        session->AddOutput(output);
        // Started last, when input, output and delegate are in place, so the first push already
        // has somewhere to go.
        session->StartRunning();
    }
};
} // namespace

TEST_F(CaptureTest, APushedFrameReachesTheRunningOutputOnItsQueueBeforeThePushReturns)
{
    RecordingCaptureDelegate delegate;
    RunningCapture capture(0, delegate);
    ASSERT_EQ(apple::CaptureScript::PushFrame(0, 100, 3), 1);
    ASSERT_EQ(delegate.frames, std::vector<int64_t>{0});
    EXPECT_EQ(delegate.threadName, "cameraQueue");
    EXPECT_NE(delegate.thread, std::this_thread::get_id());
    EXPECT_EQ(delegate.width, 100);
    EXPECT_EQ(delegate.height, 3);
    EXPECT_EQ(delegate.rowBytes, 448u); // 400 bytes padded to 64
    uint8_t expected[4];
    // Column 0 of row 2 in frame 0, the pixel the delegate took from the last of the three rows.
    apple::CaptureScript::EncodeFramePixel(0, 2, 0, expected);
    EXPECT_EQ(delegate.lastRowFirstPixel, std::vector<uint8_t>(expected, expected + 4));

    ASSERT_EQ(apple::CaptureScript::PushFrame(0, 100, 3), 1);
    EXPECT_EQ(delegate.frames, (std::vector<int64_t>{0, 1}));

    capture.session->StopRunning();
    EXPECT_EQ(apple::CaptureScript::PushFrame(0, 100, 3), 0);
    EXPECT_EQ(delegate.frames.size(), 2u);
}

TEST_F(CaptureTest, PushesThatReachNobody)
{
    RecordingCaptureDelegate delegate;
    apple::CaptureScript::SetDevices({apple::CaptureScript::Device(), apple::CaptureScript::Device()});
    RunningCapture capture(1, delegate);
    const struct
    {
        // The capture runs on device 1 of 0 and 1. The first row names a device that exists but
        // feeds no session, the next two lie past either end, and the rest use the right device
        // with a zero, negative or too large size.
        int device, width, height;
    } cases[] = {{0, 8, 8}, {2, 8, 8}, {-1, 8, 8}, {1, 0, 8}, {1, 8, -1}, {1, 16385, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(apple::CaptureScript::PushFrame(c.device, c.width, c.height), 0)
            << c.device << ": " << c.width << " x " << c.height;
    EXPECT_TRUE(delegate.frames.empty());
    apple::CaptureScript::SetFrameworkAvailable(false);
    EXPECT_TRUE(apple::CaptureDevice::DevicesForVideo().empty());
    // Device and size are good here, so only the missing framework can make the result 0.
    EXPECT_EQ(apple::CaptureScript::PushFrame(1, 8, 8), 0);
}

TEST_F(CaptureTest, FramePixelsEncodePositionAndFrameNumber)
{
    // Blue and green hold the low bytes of x and y, alpha that of the frame number. Red holds the
    // bits above: those of x in its low half, those of y in its high half. So x = 1919 (0x77F) and
    // y = 1079 (0x437) give 0x7F, 0x37 and 0x47, and frame 257 gives alpha 1.
    const struct
    {
        int x, y;
        int64_t frame;
        uint8_t b, g, r, a;
    } cases[] = {{0, 0, 0, 0, 0, 0, 0}, {5, 7, 3, 5, 7, 0, 3}, {300, 2, 1, 44, 2, 1, 1},
                 {1, 600, 257, 1, 88, 0x20, 1}, {1919, 1079, 9, 0x7F, 0x37, 0x47, 9}};
    for (const auto& c : cases)
    {
        uint8_t bgra[4];
        apple::CaptureScript::EncodeFramePixel(c.x, c.y, c.frame, bgra);
        EXPECT_EQ(std::vector<uint8_t>(bgra, bgra + 4), (std::vector<uint8_t>{c.b, c.g, c.r, c.a}))
            << c.x << ", " << c.y << ", " << c.frame;
    }
}

TEST_F(CaptureTest, PresetsFollowThePlatformAndTheInputsDevice)
{
    apple::CaptureScript::Device device;
    // A preset has to pass two filters, the platform's and that of the input's device. This device
    // lacks "medium", which is therefore accepted before the input is added and refused
    // afterwards.
    device.presets = {"low", "1280x720"};
    device.inputAvailable = true;
    apple::CaptureScript::Device busy;
    busy.inputAvailable = false;
    apple::CaptureScript::SetDevices({device, busy});
    apple::CaptureScript::SetPresetAvailable("1280x720", false);

    apple::CaptureSession session;
    EXPECT_EQ(session.GetSessionPreset(), "high");
    EXPECT_TRUE(session.CanSetSessionPreset("medium")); // no input yet: any device
    EXPECT_FALSE(session.CanSetSessionPreset("1280x720")); // not on this platform
    EXPECT_FALSE(session.CanSetSessionPreset("2560x1440"));
    auto devices = apple::CaptureDevice::DevicesForVideo();
    std::string error;
    // A device whose input is unavailable is still listed; it fails here, with a reason in error.
    EXPECT_EQ(apple::CaptureDeviceInput::Create(devices[1], &error), nullptr);
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(session.AddInput(apple::CaptureDeviceInput::Create(devices[0], nullptr)));
    EXPECT_FALSE(session.SetSessionPreset("medium"));
    EXPECT_TRUE(session.SetSessionPreset("low"));
    EXPECT_EQ(session.GetSessionPreset(), "low");
    apple::CaptureScript::SetPresetAvailable("1280x720", true);
    // The device has listed this preset all along, so the platform's switch alone decides.
    EXPECT_TRUE(session.SetSessionPreset("1280x720"));
}

TEST_F(CaptureTest, ActiveFrameDurationsNeedTheConfigurationLock)
{
    apple::CaptureScript::Device locked;
    locked.configurable = false;
    apple::CaptureScript::SetDevices({apple::CaptureScript::Device(), locked});
    auto devices = apple::CaptureDevice::DevicesForVideo();
    apple::CaptureDevice& device = *devices[0];
    EXPECT_FALSE(device.SetActiveMinFrameDuration(0.5));
    ASSERT_TRUE(device.LockForConfiguration());
    EXPECT_TRUE(device.SetActiveMinFrameDuration(0.5));
    EXPECT_TRUE(device.SetActiveMaxFrameDuration(0.25));
    device.UnlockForConfiguration();
    // Read after unlocking: the lock is needed to change the durations, not to keep or read them.
    EXPECT_EQ(device.GetActiveMinFrameDuration(), 0.5);
    EXPECT_EQ(device.GetActiveMaxFrameDuration(), 0.25);
    EXPECT_FALSE(devices[1]->LockForConfiguration());
}
