/*
 * Feeds made-up readings through SensorScript and checks what MotionManager passes on.
 * Accelerometer samples are pushed to a handler on another thread, while gyro data is polled from
 * the manager. The script is static state outside the manager, so the fixture resets it before and
 * after each test.
 */
#include "Platform/Apple/Sensors.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
class SensorsTest : public ::testing::Test
{
protected:
    void SetUp() override { apple::SensorScript::Reset(); }
    void TearDown() override { apple::SensorScript::Reset(); }
};

TEST_F(SensorsTest, SamplesReachTheHandlerOnTheSensorThreadOnlyWhileUpdatesRun)
{
    apple::MotionManager manager;
    // A post reports false while no updates run, both before the start and after the stop.
    EXPECT_FALSE(apple::SensorScript::PostAccelerometerSample(1, 2, 3, 4));

    std::vector<apple::AccelerometerData> samples;
    std::thread::id handlerThread;
    std::string error;
    // The handler writes these locals from another thread without a lock. That works because a
    // post returns only after the handler is done.
    manager.StartAccelerometerUpdates(0.5, [&](const apple::AccelerometerData* data, const char* message) {
        handlerThread = std::this_thread::get_id();
        if (data != nullptr)
            samples.push_back(*data);
        if (message != nullptr)
            error = message;
    });
    EXPECT_TRUE(manager.IsAccelerometerActive());
    EXPECT_EQ(manager.GetAccelerometerUpdateInterval(), 0.5);
    ASSERT_TRUE(apple::SensorScript::PostAccelerometerSample(1, 2, 3, 4));
    ASSERT_EQ(samples.size(), 1u); // delivered before the post returns
    EXPECT_EQ(samples[0].acceleration.y, 2.0);
    EXPECT_EQ(samples[0].timestamp, 4.0);
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    EXPECT_TRUE(apple::SensorScript::PostAccelerometerError("no data"));
    EXPECT_EQ(error, "no data");
    // An error arrives with null data, so it adds no sample.
    EXPECT_EQ(samples.size(), 1u);

    manager.StopAccelerometerUpdates();
    EXPECT_FALSE(apple::SensorScript::PostAccelerometerSample(1, 2, 3, 5));
}

TEST_F(SensorsTest, ScriptedHardwareDecidesWhatStarts)
{
    // The flags stand for accelerometer, gyro and device motion, in that order; here only the gyro
    // exists.
    apple::SensorScript::SetHardware(false, true, false);
    apple::MotionManager manager;
    EXPECT_FALSE(manager.IsAccelerometerAvailable());
    // Starting an absent sensor is quietly ignored, and the manager stays inactive.
    manager.StartAccelerometerUpdates(0.1, [](const apple::AccelerometerData*, const char*) {});
    EXPECT_FALSE(manager.IsAccelerometerActive());
    manager.StartGyroUpdates();
    manager.StartDeviceMotionUpdates();
    EXPECT_TRUE(manager.IsGyroActive());
    EXPECT_FALSE(manager.IsDeviceMotionActive());

    EXPECT_FALSE(manager.GetGyroData().has_value()); // nothing scripted yet
    apple::SensorScript::SetGyroData(apple::GyroData{{1, 2, 3}, 7});
    ASSERT_TRUE(manager.GetGyroData().has_value());
    EXPECT_EQ(manager.GetGyroData()->rotationRate.z, 3.0);
    manager.StopGyroUpdates();
    // The scripted reading is still set, but a stopped gyro gives none.
    EXPECT_FALSE(manager.GetGyroData().has_value());
}
} // namespace
