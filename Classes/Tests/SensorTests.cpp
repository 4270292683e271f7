// Motion sensors, the location delegate and game controllers.
#include "Classes/Tests/InputTestSupport.h"
#include "Classes/Velmo/GameControllers.h"
#include "Classes/Velmo/Location.h"
#include "Classes/Velmo/MotionSensors.h"
#include "Platform/Apple/GameController.h"
#include "Platform/Apple/Sensors.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
// Scripted hardware feeds samples, headings and controller states into the input code, and the
// tests read back what a game would see. Sensor values pass through a turn that depends on the
// screen orientation, which comes from a callback the fixture points at s_Orientation. Controllers
// are polled at the end of an input frame and written to the input manager as joystick axes and
// keys. Much of this state is global, so both fixtures reset it before and after each test.
scenetest::SceneTestClass<PlayerSettings> s_PlayerSettingsClass;

// Tests change this to turn the screen; the sensor code reads it through ReadOrientation whenever
// it needs the orientation.
int s_Orientation = 1;
int ReadOrientation()
{
    return s_Orientation;
}

class SensorTest : public inputtest::InputTest
{
protected:
    void SetUp() override
    {
        inputtest::InputTest::SetUp();
        s_Orientation = 1;
        SetSensorOrientationSource(&ReadOrientation);
        apple::SensorScript::Reset();
        ResetAccelerationQueue();
        ResetLocationServiceState();
        // The accelerometer starts only at 1 Hz or more, so a usable frequency is set here for the
        // tests that do not choose their own.
        GetPlayerSettings().accelerometerFrequency = 60;
    }
    void TearDown() override
    {
        // The sensors are stopped while the orientation source is still set; only then is the
        // callback removed.
        StopMotionSensors();
        SetGyroscopeUsed(false);
        SetSensorOrientationSource(nullptr);
        apple::SensorScript::Reset();
        ResetAccelerationQueue();
        inputtest::InputTest::TearDown();
    }
};

TEST_F(SensorTest, SamplesAreTurnedToTheScreen)
{
    // Orientation 2 negates x and y, 3 gives (-y, x) and 4 gives (y, -x); z never changes. For
    // example (0.1, 0.2, -1) in orientation 3 becomes (-0.2, 0.1, -1). An unknown value such as 7
    // leaves the sample as it is.
    const struct
    {
        int orientation;
        Vector3f expected;
    } cases[] = {
        {1, {0.1f, 0.2f, -1}}, {2, {-0.1f, -0.2f, -1}}, {3, {-0.2f, 0.1f, -1}}, {4, {0.2f, -0.1f, -1}},
        {7, {0.1f, 0.2f, -1}},
    };
    StartMotionSensors();
    for (const auto& c : cases)
    {
        s_Orientation = c.orientation;
        // The post returns false when no accelerometer is running, so the ASSERT stops the test
        // before it compares an old sample.
        ASSERT_TRUE(apple::SensorScript::PostAccelerometerSample(0.1, 0.2, -1, 1.0));
        EXPECT_EQ(GetCurrentAcceleration(), c.expected) << "orientation " << c.orientation;
    }
    // Compensation off: no rotation.
    SetCompensateSensors(false);
    s_Orientation = 3;
    apple::SensorScript::PostAccelerometerSample(0.1, 0.2, -1, 1.0);
    // Compensation is a global switch, so it goes back on before the check. The sample was already
    // stored unturned; with compensation it would read (-0.2, 0.1, -1).
    SetCompensateSensors(true);
    EXPECT_EQ(GetCurrentAcceleration(), Vector3f(0.1f, 0.2f, -1));
}

TEST_F(SensorTest, QueueHoldsTheInputFramesSamplesWithDeltasFromTheLastSample)
{
    StartMotionSensors();
    EXPECT_TRUE(apple::SensorScript::PostAccelerometerSample(0, 0, 1, 5.0));
    // A delta is the difference of two timestamps: 5.25 - 5.0 = 0.25. The very first sample has
    // none before it and gets 0. The times are exact in binary, so the deltas can be compared with
    // EXPECT_EQ.
    apple::SensorScript::PostAccelerometerSample(0, 0, 2, 5.25);
    std::vector<AccelerationEvent> events = GetAccelerationEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].deltaTime, 0.0f);
    EXPECT_EQ(events[1].deltaTime, 0.25f);

    EndInputFrame();
    EXPECT_EQ(GetAccelerationEvents().size(), 2u); // until the frame's first sample
    // The first sample of a new frame drops the old ones from the queue, but the time of the last
    // sample is kept, so the delta is 5.75 - 5.25 = 0.5 across the frame boundary.
    apple::SensorScript::PostAccelerometerSample(0, 0, 3, 5.75);
    events = GetAccelerationEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].z, 3.0f);
    EXPECT_EQ(events[0].deltaTime, 0.5f);
}

TEST_F(SensorTest, AccelerometerRunsAtTheSettingsFrequencyAndStaysOffBelowOneHertz)
{
    const struct
    {
        int frequency;
        bool active;
    } cases[] = {{60, true}, {1, true}, {0, false}, {-5, false}};
    for (const auto& c : cases)
    {
        GetPlayerSettings().accelerometerFrequency = c.frequency;
        StartMotionSensors();
        EXPECT_EQ(apple::SensorScript::PostAccelerometerSample(1, 0, 0, 1.0), c.active) << c.frequency;
        EXPECT_EQ(GetAccelerationEvents().empty(), !c.active) << c.frequency;
        StopMotionSensors();
        // The queue outlives a stop, so it is emptied here; otherwise the sample of an active row
        // would make a later inactive row look active.
        ClearAccelerationEvents();
    }
    // Without an accelerometer nothing starts either.
    apple::SensorScript::SetHardware(false, false, false);
    StartMotionSensors();
    EXPECT_FALSE(apple::SensorScript::PostAccelerometerSample(1, 0, 0, 1.0));
}

TEST_F(SensorTest, GyroAndDeviceMotionAreReadEachFrameAndTurned)
{
    UpdateMotionSensorsPerFrame(); // no manager yet
    // The state starts with the identity attitude, whose fourth component is 1, and an update
    // without a manager leaves it so.
    EXPECT_EQ(GetMotionSensorState().attitude[3], 1.0f);

    apple::SensorScript::SetHardware(true, true, true);
    SetGyroscopeUsed(true);
    StartMotionSensors();
    // Gyro and motion data are not posted like accelerometer samples; they wait here until the
    // per-frame update fetches them.
    apple::SensorScript::SetGyroData(apple::GyroData{{1, 2, 3}, 0});
    apple::DeviceMotion motion;
    motion.attitude = apple::Quaternion{0, 0, 0, 1};
    motion.rotationRate = {4, 5, 6};
    motion.gravity = {0, -1, 0};
    motion.userAcceleration = {0.5, 0, 0};
    apple::SensorScript::SetDeviceMotion(motion);
    s_Orientation = 2;
    UpdateMotionSensorsPerFrame();
    const MotionSensorState& state = GetMotionSensorState();
    // The plain rate comes from the gyro data (1, 2, 3) and the unbiased one from the device
    // motion (4, 5, 6). Orientation 2 negates x and y in both.
    EXPECT_EQ(state.rotationRate, Vector3f(-1, -2, 3));
    EXPECT_EQ(state.rotationRateUnbiased, Vector3f(-4, -5, 6));
    EXPECT_EQ(state.gravity, Vector3f(0, 1, 0));
    EXPECT_EQ(state.userAcceleration, Vector3f(-0.5f, 0, 0));
    // The identity after a half turn about z: sin 90° = 1 in the third component and cos 90° = 0
    // in the fourth.
    const float turned[4] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(state.attitude[i], turned[i]) << i;

    // A motion without attitude reads as all zero.
    motion.attitude.reset();
    apple::SensorScript::SetDeviceMotion(motion);
    s_Orientation = 1;
    UpdateMotionSensorsPerFrame();
    EXPECT_EQ(GetMotionSensorState().attitude[3], 0.0f);
}

TEST_F(SensorTest, AttitudeCorrectionPerOrientation)
{
    // 0.70710677 is the sine and cosine of 45°, so orientations 3 and 4 are quarter turns about z
    // in opposite directions. A quaternion and its negative are the same rotation, but the test
    // compares components, so the signs matter too.
    const struct
    {
        int orientation;
        float expected[4];
    } cases[] = {
        {1, {0, 0, 0, 1}},
        {2, {0, 0, 1, 0}},
        {3, {0, 0, 0.70710677f, -0.70710677f}},
        {4, {0, 0, -0.70710677f, -0.70710677f}},
    };
    for (const auto& c : cases)
    {
        // The function turns the array in place, so each row needs a fresh identity.
        float q[4] = {0, 0, 0, 1};
        RotateAttitudeToScreen(q, c.orientation);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(q[i], c.expected[i]) << "orientation " << c.orientation << " component " << i;
    }
}

TEST_F(SensorTest, HeadingsAreTurnedToTheScreenAndFailuresMarkBothServices)
{
    // The offsets are 0, 180, 90 and 270 degrees for orientations 1 to 4, so a heading of 10 reads
    // 190 when the screen is upside down.
    const struct
    {
        int orientation;
        float heading;
    } cases[] = {{1, 10}, {2, 190}, {3, 100}, {4, 280}};
    LocationServiceDelegate delegate;
    for (const auto& c : cases)
    {
        s_Orientation = c.orientation;
        apple::Heading heading;
        heading.magneticHeading = heading.trueHeading = 10;
        heading.x = 1;
        heading.y = 2;
        heading.z = 3;
        heading.timestamp = 1e9;
        delegate.DidUpdateHeading(heading);
        const HeadingInfo& last = GetLocationServiceState().lastHeading;
        EXPECT_FLOAT_EQ(last.magneticHeading, c.heading) << c.orientation;
        EXPECT_FLOAT_EQ(last.trueHeading, c.heading) << c.orientation;
        EXPECT_EQ(last.rawZ, 3.0f);
    }
    EXPECT_EQ(GetLocationServiceState().lastHeading.rawX, 2.0f); // orientation 4: (y, -x)
    EXPECT_EQ(GetLocationServiceState().headingStatus, kLocationServiceRunning);

    apple::Location location;
    location.latitude = 52.5;
    location.timestamp = 1.5e9;
    delegate.DidUpdateToLocation(location, nullptr);
    EXPECT_EQ(GetLocationServiceState().locationStatus, kLocationServiceRunning);
    EXPECT_EQ(GetLocationServiceState().lastLocation.latitude, 52.5f);
    EXPECT_EQ(GetLocationServiceState().lastLocation.timestamp, 1.5e9);
    EXPECT_FALSE(delegate.ShouldDisplayHeadingCalibration());
    // Both services were running up to here; one error marks both as failed, whichever of them it
    // came from.
    delegate.DidFailWithError("denied");
    EXPECT_EQ(GetLocationServiceState().locationStatus, kLocationServiceFailed);
    EXPECT_EQ(GetLocationServiceState().headingStatus, kLocationServiceFailed);
}

class GameControllerTest : public inputtest::InputTest
{
protected:
    void SetUp() override
    {
        inputtest::InputTest::SetUp();
        ResetGameControllers();
        apple::GameControllerScript::Reset();
    }
    void TearDown() override
    {
        ResetGameControllers();
        apple::GameControllerScript::Reset();
        inputtest::InputTest::TearDown();
    }
    static bool Button(int joystick, int button)
    {
        char name[64];
        // Joystick 0 stands for the key name without a number, which is not tied to one
        // controller.
        if (joystick == 0)
            std::snprintf(name, sizeof(name), "joystick button %d", button);
        else
            std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
        return GetInputManager().GetKey(KeyNameToKeyCode(name));
    }
    static float Axis(int joystick, int axis) { return GetInputManager().GetJoystickAxis(joystick, axis); }
    // One poll; the frame's presses and releases then settle, so the keys
    // read as held or not.
    static void Poll()
    {
        PollGameControllers();
        GetInputManager().InputEndFrame();
    }
};

TEST_F(GameControllerTest, ExtendedAndStandardProfilesBecomeJoystickAxesAndButtons)
{
    apple::GameControllerScript::SetFrameworkInstalled(true);
    // The order of connection gives the joystick numbers: the extended controller becomes 1, the
    // standard one 2.
    apple::GameController& extended = apple::GameControllerScript::ConnectController(true);
    apple::GameController& standard = apple::GameControllerScript::ConnectController(false);
    apple::ExtendedGamepadProfile& pad = *extended.GetExtendedGamepad();
    pad.leftThumbstick.xAxis.value = 0.5f;
    // Vertical axes change sign on the way: 0.25 is read as -0.25 on axis 1, and the right stick's
    // -1 as 1 on axis 3.
    pad.leftThumbstick.yAxis.value = 0.25f;
    pad.rightThumbstick.xAxis.value = -0.75f;
    pad.rightThumbstick.yAxis.value = -1.0f;
    pad.buttonA.pressed = true;
    pad.rightTrigger.pressed = true;
    pad.dpad.left.pressed = true;
    // The standard controller has its direction pad, not a stick, on axes 0 and 1, with the
    // vertical one negated in the same way.
    standard.gamepad.dpad.xAxis.value = 1.0f;
    standard.gamepad.dpad.yAxis.value = 1.0f;
    standard.gamepad.buttonY.pressed = true;
    // A standard controller's other axes keep what was there.
    GetInputManager().SetJoystickAxis(2, 2, 0.125f);

    InitGameControllers();
    EndInputFrame(); // polls
    GetInputManager().InputEndFrame();
    EXPECT_EQ(Axis(1, 0), 0.5f);
    EXPECT_EQ(Axis(1, 1), -0.25f);
    EXPECT_EQ(Axis(1, 2), -0.75f);
    EXPECT_EQ(Axis(1, 3), 1.0f);
    EXPECT_TRUE(Button(1, 14));
    EXPECT_TRUE(Button(1, 11));
    EXPECT_TRUE(Button(1, 7));
    EXPECT_FALSE(Button(1, 13));
    EXPECT_EQ(Axis(2, 0), 1.0f);
    EXPECT_EQ(Axis(2, 1), -1.0f);
    EXPECT_EQ(Axis(2, 2), 0.125f);
    EXPECT_TRUE(Button(2, 12));
    // The number-less key follows the last controller polled.
    EXPECT_FALSE(Button(0, 14));
    // Button Y of the second controller is held. Button A of the first is not seen under this
    // name, because the second controller was polled later and wrote its own released state over
    // it.
    EXPECT_TRUE(Button(0, 12));
}

TEST_F(GameControllerTest, PauseIsButtonZeroForOnePollAndTwoPressesCancel)
{
    apple::GameControllerScript::SetFrameworkInstalled(true);
    apple::GameController& controller = apple::GameControllerScript::ConnectController(false);
    InitGameControllers();
    Poll(); // gives it the pause handler
    ASSERT_NE(controller.controllerPausedHandler, nullptr);

    // The press is only noted by the handler; the next poll turns it into button 0 and the poll
    // after that releases it.
    controller.PressPause();
    Poll();
    EXPECT_TRUE(Button(1, 0));
    Poll();
    EXPECT_FALSE(Button(1, 0));
    controller.PressPause();
    // The second press before a poll takes back the first, so the poll finds nothing to report.
    controller.PressPause();
    Poll();
    EXPECT_FALSE(Button(1, 0));
}

TEST_F(GameControllerTest, WithoutTheFrameworkPollingDoesNothing)
{
    apple::GameController& controller = apple::GameControllerScript::ConnectController(false);
    controller.gamepad.buttonA.pressed = true;
    InitGameControllers();
    apple::GameControllerScript::SetFrameworkInstalled(true);
    InitGameControllers(); // once per process: the first answer stays
    Poll();
    EXPECT_FALSE(Button(1, 14));
    // The handler is given out while polling, so its absence shows that the poll never reached the
    // controller.
    EXPECT_EQ(controller.controllerPausedHandler, nullptr);
}
} // namespace
