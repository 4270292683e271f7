/*
 * Tests device lookup, the choice of capture settings and the life of a WebCamTexture against
 * scripted cameras. The script is set up before a controller is initialised or a texture plays,
 * since that is when the device is opened and its settings are chosen. PushFrame then plays the
 * camera's part and tells by its result whether the frame was delivered, and Update takes it over
 * on the main thread. LogCapture is made just before the call under test, so that only messages
 * from then on are compared.
 */
#include "Runtime/Audio/Video/Tests/VideoTestSupport.h"
#include <atomic>
#include <limits>
#include <thread>
#include "Runtime/Audio/Video/WebCamCaptureController.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/Scene/ScreenManager.h"

using namespace videotest;

namespace
{
using DeviceScript = apple::CaptureScript::Device;

// Fields not set here keep the script's defaults, so a test changes only what its case is about.
DeviceScript NamedCamera(const std::string& name, apple::CaptureDevicePosition position = apple::kCapturePositionBack)
{
    DeviceScript device;
    device.name = name;
    device.position = position;
    return device;
}
} // namespace

// The listed name is also what a lookup takes, so two cameras with the same name must come out
// different. In the third case the last device finds \"Camera 1\" taken and becomes \"Camera 2\".
TEST_F(WebCamTest, DevicesAreListedInOrderWithUniqueNames)
{
    const struct
    {
        std::vector<std::string> names;
        std::vector<std::string> listed;
    } cases[] = {
        {{"Camera", "Camera"}, {"Camera", "Camera 1"}},
        {{"Camera", "Camera", "Camera"}, {"Camera", "Camera 1", "Camera 2"}},
        // A device already named like a suffixed one pushes the suffix on.
        {{"Camera", "Camera 1", "Camera"}, {"Camera", "Camera 1", "Camera 2"}},
        {{"Back", "Front"}, {"Back", "Front"}},
        {{}, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<DeviceScript> devices;
        // Only the first device faces back; the position thus shows that facing stays with its
        // device and that the order is kept.
        for (const std::string& name : c.names)
            devices.push_back(NamedCamera(name, devices.empty() ? apple::kCapturePositionBack
                                                                : apple::kCapturePositionFront));
        apple::CaptureScript::SetDevices(devices);
        std::vector<std::string> listed;
        std::vector<bool> front;
        for (const WebCamDevice& device : GetWebCamDevices())
        {
            listed.push_back(device.name);
            front.push_back(device.isFrontFacing);
        }
        EXPECT_EQ(listed, c.listed);
        // Index 0 must be the back camera and the rest front ones.
        for (size_t i = 0; i < front.size(); ++i)
            EXPECT_EQ(front[i], i > 0) << i;
    }
}

TEST_F(WebCamTest, DeviceLookupAndItsErrors)
{
    const std::string noWebcams = "No available webcams are found. Either there is no webcam connected, or they are "
                                  "all in use by other applications (like Skype).";
    const std::string noFramework =
        "Video Capture is not available on this device. Make sure you are running iOS 4.0 or newer";
    // An empty name picks the first device, and -1 means none was found. Without the framework
    // that error comes first and the lookup still goes on to log its own, hence two texts. A
    // suffixed name such as \"Cam 1\" finds the second of two equal cameras.
    const struct
    {
        bool framework;
        std::vector<std::string> devices;
        std::string name;
        int index;
        std::vector<std::string> errors;
    } cases[] = {
        {true, {"Back", "Front"}, "", 0, {}},
        {true, {"Back", "Front"}, "Front", 1, {}},
        {true, {"Cam", "Cam"}, "Cam 1", 1, {}},
        {true, {}, "", -1, {noWebcams}},
        {true, {"Back"}, "Side", -1, {"Cannot find webcam device Side."}},
        {false, {"Back"}, "", -1, {noFramework, noWebcams}},
        {false, {"Back"}, "Back", -1, {noFramework, "Cannot find webcam device Back."}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "name '" << c.name << "', framework " << c.framework);
        std::vector<DeviceScript> devices;
        for (const std::string& name : c.devices)
            devices.push_back(NamedCamera(name));
        // The script outlives a case, so devices and framework are both set anew before each
        // lookup.
        apple::CaptureScript::SetDevices(devices);
        apple::CaptureScript::SetFrameworkAvailable(c.framework);
        LogCapture log;
        EXPECT_EQ(FindWebCamDevice(c.name), c.index);
        // The whole list is compared, so an extra error or a changed order fails too.
        EXPECT_EQ(LoggedTexts(log, kLogTypeError), c.errors);
    }
}

TEST_F(WebCamTest, PresetIsTheUsableOneClosestToTheRequestedWidth)
{
    const std::vector<std::string> all = {"low", "medium", "640x480", "1280x720", "1920x1080", "high"};
    // For width 1000 the distances are 808, 520, 360, 280 and 920, so 1280x720 wins. When the
    // device refuses that one, 640x480 stays chosen with 360. For 336 both low and medium are 144
    // away, and the earlier one is kept.
    const struct
    {
        int width;
        std::vector<std::string> usable;
        bool platformHas1080;
        std::string preset;
    } cases[] = {
        {0, all, true, "low"},
        {1000, all, true, "1280x720"},
        {480, all, true, "medium"},
        {2000, all, true, "1920x1080"},
        {-50, all, true, "low"},
        // 1280x720 is the closest, but the device cannot use it.
        {1000, {"low", "medium", "640x480", "high"}, true, "640x480"},
        // Ties keep the earlier preset: 336 is as far from 192 as from 480.
        {336, all, true, "low"},
        {1900, all, false, "1280x720"},
        {1900, {"1920x1080"}, true, "1920x1080"},
        // Nothing usable: the session keeps its own preset.
        {640, {"high"}, true, "high"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", preset " << c.preset);
        DeviceScript device = NamedCamera("Camera");
        device.presets = c.usable;
        apple::CaptureScript::SetDevices({device});
        // Availability on the platform is asked apart from what the device can use. With 1920x1080
        // missing, width 1900 falls back to 1280x720 although the device lists the larger preset.
        apple::CaptureScript::SetPresetAvailable("1920x1080", c.platformHas1080);
        WebCamCaptureController controller;
        // The height plays no part in the choice, and a rate of 0 leaves the frame durations
        // alone.
        ASSERT_TRUE(controller.InitCapture(0, c.width, 0, 0, true));
        EXPECT_EQ(controller.GetSession()->GetSessionPreset(), c.preset);
    }
}

// The limits of the chosen range are set, not the requested rate: durations are inverse rates, so
// the range 2 to 30 gives a minimum of 1/30 and a maximum of 1/2.
TEST_F(WebCamTest, FrameRateTakesTheNearestRangeAndZeroKeepsTheDevicesOwn)
{
    // No range below yields 1/24 or 1/12, so finding these values afterwards proves that nothing
    // was set.
    const double deviceMin = 1.0 / 24.0, deviceMax = 1.0 / 12.0;
    // The distance is how far the rate lies outside a range. Rate 45 is 15 above the first range
    // and inside the second. Rate 1 is 9 below the first and 2 below the second. Rate 15 is 5 away
    // from both, so the first stays.
    const struct
    {
        int fps;
        std::vector<apple::CaptureFrameRateRange> ranges;
        bool configurable;
        bool hasActiveDurations;
        double activeMin, activeMax; // expected active frame durations
        double outputMin;            // expected output minimum frame duration
    } cases[] = {
        {30, {{2, 30}}, true, true, 1.0 / 30, 1.0 / 2, 0},
        // Above every range: the range with the highest maximum.
        {120, {{2, 30}, {2, 60}}, true, true, 1.0 / 60, 1.0 / 2, 0},
        // Inside the second range only.
        {45, {{2, 30}, {31, 60}}, true, true, 1.0 / 60, 1.0 / 31, 0},
        // Below every range: the one whose minimum is nearest.
        {1, {{10, 30}, {3, 20}}, true, true, 1.0 / 20, 1.0 / 3, 0},
        // Equally near: the first.
        {15, {{20, 30}, {5, 10}}, true, true, 1.0 / 30, 1.0 / 20, 0},
        // None asked: the device's own, nothing set.
        {0, {{2, 30}}, true, true, deviceMin, deviceMax, 0},
        {-5, {{2, 30}}, true, true, deviceMin, deviceMax, 0},
        // A device that cannot be configured keeps its own.
        {30, {{2, 30}}, false, true, deviceMin, deviceMax, 0},
        // Older systems: the output's minimum frame duration.
        {25, {{2, 30}}, true, false, deviceMin, deviceMax, 1.0 / 25},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fps " << c.fps);
        DeviceScript device = NamedCamera("Camera");
        device.frameRateRanges = c.ranges;
        device.configurable = c.configurable;
        // Turning both off sends the rate to the output instead, where it becomes 1/25 without any
        // range being looked at.
        device.hasActiveMinFrameDuration = device.hasActiveMaxFrameDuration = c.hasActiveDurations;
        device.activeMinFrameDuration = deviceMin;
        device.activeMaxFrameDuration = deviceMax;
        apple::CaptureScript::SetDevices({device});
        WebCamCaptureController controller;
        ASSERT_TRUE(controller.InitCapture(0, 640, 480, c.fps, true));
        EXPECT_DOUBLE_EQ(controller.GetDevice()->GetActiveMinFrameDuration(), c.activeMin);
        EXPECT_DOUBLE_EQ(controller.GetDevice()->GetActiveMaxFrameDuration(), c.activeMax);
        EXPECT_DOUBLE_EQ(controller.GetOutput()->GetMinFrameDuration(), c.outputMin);
        // The lock must be given back whichever way the rate was set, and must not be left behind
        // when it was refused.
        EXPECT_FALSE(controller.GetDevice()->IsLockedForConfiguration());
    }
}

TEST_F(WebCamTest, TheTexturesRequestedRateReachesTheCaptureTruncated)
{
    // On a device without active frame durations the rate itself is seen.
    const struct
    {
        // The float ends up as an int: 29.9 becomes 29 and 0.5 becomes 0, which like a negative
        // rate or NaN leaves the output's duration at 0. A rate too large for an int is limited to
        // 2147483647.
        float fps;
        double outputMin;
    } cases[] = {{29.9f, 1.0 / 29},
                 {0.5f, 0.0},
                 {-3.0f, 0.0},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0},
                 {1e30f, 1.0 / 2147483647.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fps " << c.fps);
        DeviceScript device = NamedCamera("Camera");
        device.hasActiveMinFrameDuration = device.hasActiveMaxFrameDuration = false;
        apple::CaptureScript::SetDevices({device});
        WebCamTexture& texture = MakeWebCam();
        texture.SetRequestedFPS(c.fps);
        texture.Play();
        ASSERT_NE(texture.GetController(), nullptr);
        EXPECT_DOUBLE_EQ(texture.GetController()->GetOutput()->GetMinFrameDuration(), c.outputMin);
        texture.Stop();
    }
}

TEST_F(WebCamTest, PlayWithoutAUsableDeviceLogsWhyAndStartsNothing)
{
    // This device is listed and found by name, but no input can be opened on it, so the failure
    // comes from InitCapture and not from the lookup.
    DeviceScript busy = NamedCamera("Busy");
    busy.inputAvailable = false;
    const struct
    {
        bool framework;
        std::vector<DeviceScript> devices;
        std::string name;
        size_t errors;
        std::string lastError;
    } cases[] = {
        {false, {NamedCamera("Back")}, "", 2, "No available webcams are found."},
        {true, {}, "", 1, "No available webcams are found."},
        {true, {NamedCamera("Back")}, "Front", 1, "Cannot find webcam device Front."},
        {true, {busy}, "Busy", 1, "Could not open webcam device Busy: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lastError);
        apple::CaptureScript::SetFrameworkAvailable(c.framework);
        apple::CaptureScript::SetDevices(c.devices);
        WebCamTexture& texture = MakeWebCam(c.name);
        LogCapture log;
        // Play returns true and the texture counts as playing even though no capture started.
        // IsPlaying is thus no proof of a controller, and callers have to check GetController for
        // null.
        EXPECT_TRUE(texture.Play());
        const std::vector<std::string> errors = LoggedTexts(log, kLogTypeError);
        ASSERT_EQ(errors.size(), c.errors);
        // A search with rfind limited to position 0 tests for a prefix, because the cases hold
        // only the beginning of the longer messages.
        EXPECT_EQ(errors.back().rfind(c.lastError, 0), 0u) << errors.back();
        EXPECT_TRUE(texture.IsPlaying());
        EXPECT_FALSE(texture.IsCaptureStarted());
        EXPECT_EQ(texture.GetController(), nullptr);
        texture.Update(); // nothing to update, nothing logged
        EXPECT_EQ(log.Entries().size(), c.errors);
    }
}

TEST_F(WebCamTest, RotationFollowsTheOrientationAndTheCamerasFacing)
{
    apple::CaptureScript::SetDevices(BackAndFrontCameras());
    WebCamTexture& back = MakeWebCam("Back Camera");
    WebCamTexture& front = MakeWebCam("Front Camera");
    // Opening the device is when the controller records which way the camera faces, so both play
    // before any angle is read.
    back.Play();
    front.Play();
    // Facing matters only for orientations 3 and 4, where the back camera gives 0 and 180 and the
    // front camera the reverse. The angles for 1 and 2 are the same for both.
    const struct
    {
        int orientation;
        int backAngle, frontAngle;
    } cases[] = {{0, 0, 0}, {1, 90, 90}, {2, 270, 270}, {3, 0, 180}, {4, 180, 0}, {5, 0, 0}};
    // The orientation belongs to the global screen manager and has to be put back for later tests.
    // The loop uses EXPECT and not ASSERT, so a mismatch does not skip that.
    const int previous = GetScreenManager().GetScreenOrientation();
    for (const auto& c : cases)
    {
        GetScreenManager().SetScreenOrientation(c.orientation);
        EXPECT_EQ(back.GetVideoRotationAngle(), c.backAngle) << c.orientation;
        EXPECT_EQ(front.GetVideoRotationAngle(), c.frontAngle) << c.orientation;
    }
    GetScreenManager().SetScreenOrientation(previous);
    EXPECT_FALSE(front.IsVideoVerticallyMirrored());
}

TEST_F(WebCamTest, CanSetReadableTexts)
{
    // While playing both values are refused with an error. When idle, only turning readable off is
    // refused, and then with a warning.
    const struct
    {
        bool playing;
        bool readable;
        bool answer;
        std::vector<std::string> errors, warnings;
    } cases[] = {
        {false, true, true, {}, {}},
        {false, false, false, {}, {"Can't change readable state because CVOpenGLESTextureCache is not supported."}},
        {true, true, false, {"Can't change readable state while already playing."}, {}},
        {true, false, false, {"Can't change readable state while already playing."}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "playing " << c.playing << ", readable " << c.readable);
        WebCamTexture& texture = MakeWebCam();
        if (c.playing)
            texture.Play();
        LogCapture log;
        EXPECT_EQ(texture.CanSetReadable(c.readable), c.answer);
        EXPECT_EQ(LoggedTexts(log, kLogTypeError), c.errors);
        EXPECT_EQ(LoggedTexts(log, kLogTypeWarning), c.warnings);
        // Without a texture cache the frames always come through the pixel buffer.
        texture.SetReadable(c.readable);
        // SetReadable(false) has no effect here either, whatever CanSetReadable answered.
        EXPECT_TRUE(texture.IsReadable());
    }
}

TEST_F(WebCamTest, PauseStopsTheSessionAndPlayResumesIt)
{
    WebCamTexture& texture = MakeWebCam();
    texture.Play();
    ASSERT_TRUE(texture.IsCaptureStarted());
    // Holding a reference keeps the session alive after Stop has dropped the controller, so that
    // its state can still be checked.
    const std::shared_ptr<apple::CaptureSession> session = texture.GetController()->GetSession();
    EXPECT_TRUE(session->IsRunning());
    texture.Pause();
    EXPECT_FALSE(texture.IsPlaying());
    EXPECT_FALSE(session->IsRunning());
    // A paused session delivers nothing, so the frame is lost and not kept for the next Play.
    EXPECT_EQ(apple::CaptureScript::PushFrame(0, 8, 8), 0);
    texture.Play();
    EXPECT_TRUE(session->IsRunning());
    // The same session must be running again: Play after Pause resumes and does not open the
    // device anew.
    EXPECT_EQ(texture.GetController()->GetSession(), session);
    texture.Stop();
    EXPECT_FALSE(session->IsRunning());
    // Stop goes further than Pause and gives up the controller, so the next Play has to build one.
    EXPECT_EQ(texture.GetController(), nullptr);
    EXPECT_FALSE(texture.IsCaptureStarted());
    EXPECT_EQ(apple::CaptureScript::PushFrame(0, 8, 8), 0);
}

TEST_F(WebCamTest, VideoMemoryOfTheFirstFrame)
{
    // npot level, frame size -> texture size, padded size, UV scale.
    const struct
    {
        // At level 0, 480 x 360 rounds up to 512 x 512, and the scales are 480 / 512 = 0.9375 and
        // 360 / 512 = 0.703125. For 255 x 1 only the width grows, so only the width is padded; a
        // height of 1 is already a power of two. Levels 1 and 2 keep the frame's size.
        int npot;
        int width, height;
        int textureWidth, textureHeight, paddedWidth, paddedHeight;
        float uvX, uvY;
    } cases[] = {
        {0, 480, 360, 512, 512, 481, 361, 0.9375f, 0.703125f},
        {0, 256, 128, 256, 128, 256, 128, 1.0f, 1.0f},
        {0, 255, 1, 256, 1, 256, 1, 255.0f / 256.0f, 1.0f},
        {1, 480, 360, 480, 360, 480, 360, 1.0f, 1.0f},
        {2, 1, 1, 1, 1, 1, 1, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", npot " << c.npot);
        gGraphicsCaps.npotTextureLevel = c.npot;
        WebCamTexture& texture = MakeWebCam();
        texture.Play();
        // A single frame is enough here, since its size alone decides the layout; its pixels are
        // not looked at.
        ASSERT_EQ(apple::CaptureScript::PushFrame(0, c.width, c.height), 1);
        texture.Update();
        EXPECT_EQ(texture.GetDataWidth(), c.width);
        EXPECT_EQ(texture.GetDataHeight(), c.height);
        EXPECT_EQ(texture.GetGLWidth(), c.textureWidth);
        EXPECT_EQ(texture.GetGLHeight(), c.textureHeight);
        EXPECT_EQ(texture.GetPaddedWidth(), c.paddedWidth);
        EXPECT_EQ(texture.GetPaddedHeight(), c.paddedHeight);
        EXPECT_FLOAT_EQ(texture.GetUVScaleX(), c.uvX);
        EXPECT_FLOAT_EQ(texture.GetUVScaleY(), c.uvY);
        // Memory counts the whole texture and not just the padded area, at four bytes a texel: 512
        // x 512 gives 1048576.
        EXPECT_EQ(texture.GetMemoryUsage(), c.textureWidth * c.textureHeight * 4);
        EXPECT_TRUE(texture.DidUpdateThisFrame());
        texture.Stop();
        // Stop must also let go of the pixel buffer the camera wrote into.
        EXPECT_EQ(texture.GetPixelBuffer(), nullptr);
    }
}

TEST_F(WebCamTest, BufferSizesBeyondThirtyTwoBitsAreRefused)
{
    // At four bytes a pixel, 65535 x 16383 needs 4294639620 bytes, just below 2^32, while 65536 x
    // 16384 needs exactly 2^32 and no longer fits. A negative width is refused as well.
    const struct
    {
        int width, height;
        bool fits;
        const char* error;
    } cases[] = {
        {481, 361, true, nullptr},
        {65535, 16383, true, nullptr},
        {65536, 16384, false, "integer overflow in multiplication"},
        {1, INT32_MAX, false, "integer overflow in addition"},
        {-1, 4, false, "integer overflow in addition"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        LogCapture log;
        EXPECT_EQ(BaseVideoTexture::CheckVideoBufferSize(c.width, c.height), c.fits);
        const std::vector<std::string> errors = LoggedTexts(log, kLogTypeError);
        // A null error stands for an empty log, so a size that fits must not log anything.
        EXPECT_EQ(errors, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    }
}

TEST_F(WebCamTest, ExtractImageReadsTheFrameTopRowLast)
{
    WebCamTexture& texture = MakeWebCam();
    Image image(6, 4, kTexFormatRGBA32);
    // Before a frame has come there is nothing to copy, and the call says so by returning false.
    EXPECT_FALSE(texture.ExtractImage(image.GetView()));
    texture.Play();
    apple::CaptureScript::PushFrame(0, 6, 4);
    texture.Update(); // sets up the memory for the size
    apple::CaptureScript::PushFrame(0, 6, 4);
    texture.Update(); // takes frame 1
    ASSERT_TRUE(texture.ExtractImage(image.GetView()));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
        {
            UInt8 bgra[4];
            // Image row 0 must hold the camera's last row, 3, and row 3 its first. The 1 is the
            // frame number, as frame 0 went into the setup.
            apple::CaptureScript::EncodeFramePixel(x, 3 - y, 1, bgra);
            const UInt8* rgba = image.GetData() + (size_t(y) * 6 + x) * 4;
            EXPECT_EQ(rgba[0], bgra[2]);
            EXPECT_EQ(rgba[1], bgra[1]);
            EXPECT_EQ(rgba[2], bgra[0]);
            EXPECT_EQ(rgba[3], bgra[3]);
        }
}

// Update, pause and stop walk one list of all video textures, so a texture has to join it when
// made and leave it when destroyed.
TEST_F(WebCamTest, TheModulesListWalkReachesEveryLiveTexture)
{
    apple::CaptureScript::SetDevices(BackAndFrontCameras());
    WebCamTexture& back = MakeWebCam("Back Camera");
    WebCamTexture& front = MakeWebCam("Front Camera");
    WebCamTexture& idle = MakeWebCam();
    back.Play();
    front.Play();
    // The first argument picks the device by its place in the script: 0 is the back camera, 1 the
    // front one.
    apple::CaptureScript::PushFrame(0, 8, 8);
    apple::CaptureScript::PushFrame(1, 8, 8);

    UpdateAllVideoTextures();
    EXPECT_TRUE(back.DidUpdateThisFrame());
    EXPECT_TRUE(front.DidUpdateThisFrame());
    EXPECT_FALSE(idle.DidUpdateThisFrame());
    // The next walk clears the flag of a texture without a new frame.
    apple::CaptureScript::PushFrame(0, 8, 8);
    UpdateAllVideoTextures();
    EXPECT_TRUE(back.DidUpdateThisFrame());
    EXPECT_FALSE(front.DidUpdateThisFrame());

    PauseAllVideoTextures();
    EXPECT_FALSE(back.IsPlaying());
    EXPECT_FALSE(front.IsPlaying());
    EXPECT_TRUE(back.IsCaptureStarted()); // paused, not stopped

    // Playing again makes the destruction hit a running capture, which is the harder case.
    front.Play();
    // A destroyed texture leaves the list.
    const SInt32 frontID = front.GetInstanceID();
    DestroyObjectChecked(&front);
    ASSERT_EQ(Object::IDToPointer(frontID), nullptr);
    // If the destroyed texture were still in the list, this walk would reach freed memory.
    StopAllVideoTextures();
    EXPECT_FALSE(back.IsCaptureStarted());
    EXPECT_EQ(back.GetController(), nullptr);
    // The front camera's capture must have ended with its texture, so its frame finds no taker.
    EXPECT_EQ(apple::CaptureScript::PushFrame(1, 8, 8), 0);
}

TEST_F(WebCamTest, FramesFromAnotherThreadWhileTheMainThreadUpdatesAndStops)
{
    // Under the sanitizers: frames of changing sizes arrive while Update swaps
    // and sets up the buffers, and Stop frees them with pushes still coming.
    WebCamTexture& texture = MakeWebCam();
    texture.Play();
    // These are atomic because both threads use them without a lock.
    std::atomic<bool> stopped{false};
    std::atomic<bool> cameraDone{false};
    std::atomic<int> delivered{0};
    std::thread camera([&] {
        for (int i = 0; i < 400; ++i)
        {
            // The size changes every 25 frames between 48 x 24 and 80 x 40, so larger frames keep
            // meeting a buffer made for the smaller size and have to be cut to it.
            const int width = i % 50 < 25 ? 48 : 80;
            // Frames that arrive after Stop add 0, so the sum counts only the delivered ones.
            delivered += apple::CaptureScript::PushFrame(0, width, width / 2);
            if (stopped)
                EXPECT_EQ(apple::CaptureScript::PushFrame(0, 8, 8), 0);
        }
        cameraDone = true;
    });
    // Until half the frames came (all before the stop are delivered).
    while (!cameraDone && delivered < 200)
        texture.Update();
    // Called while the camera thread may be in the middle of a push; the controller's lock has to
    // keep the copy and the release of the buffer apart.
    texture.Stop();
    // Set only after Stop has returned. Set any earlier, a frame still rightly delivered would
    // fail the camera thread's check for 0.
    stopped = true;
    // The thread uses locals of this test by reference, so it must have ended before they go out
    // of scope.
    camera.join();
    EXPECT_EQ(texture.GetController(), nullptr);
    EXPECT_EQ(texture.GetPixelBuffer(), nullptr);
    // The loop ends with 200 frames delivered or with the camera done, and in the second case all
    // 400 came before the stop.
    EXPECT_GE(delivered.load(), 200);
}
