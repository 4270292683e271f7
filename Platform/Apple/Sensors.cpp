/*
 * Simulates one sensor device that is shared by every MotionManager in the process. The script
 * calls set its hardware and feed it: an accelerometer sample goes straight to the handler of the
 * manager that owns the updates, while gyroscope and device-motion readings are stored until a
 * manager with active updates asks for them. One mutex guards this shared state; the active flags
 * for gyroscope and motion live in each manager.
 */
#include "Platform/Apple/Sensors.h"

#include <mutex>
#include <thread>

namespace apple
{
namespace
{
struct SensorDeviceState
{
    // Guards everything below; held while a handler runs, so stopping the
    // updates waits for it.
    std::mutex mutex;
    bool hasAccelerometer = true;
    bool hasGyro = false;
    bool hasDeviceMotion = false;
    std::optional<GyroData> gyro;
    std::optional<DeviceMotion> motion;
    // The manager whose accelerometer updates run (one at a time, as the
    // platform advises one manager per application).
    MotionManager* accelerometerOwner = nullptr;
    AccelerometerHandler handler;
    double interval = 0.0;
};

SensorDeviceState& ScriptedSensorDevice()
{
    // Never deleted, so a manager destroyed during static teardown can still lock the mutex.
    static SensorDeviceState* device = new SensorDeviceState;
    return *device;
}

// Runs the handler on a thread of its own and waits for it: the sensor
// thread of the platform's operation queue, one sample at a time.
bool DeliverAccelerometerSample(const AccelerometerData* data, const char* error)
{
    SensorDeviceState& device = ScriptedSensorDevice();
    // The mutex is not recursive and join() below waits for the handler, so a handler must not
    // call anything that takes this lock, such as StopAccelerometerUpdates or
    // IsAccelerometerActive: neither side would ever go on.
    std::lock_guard<std::mutex> lock(device.mutex);
    if (device.accelerometerOwner == nullptr || !device.handler)
        return false;
    // Capturing by reference works because join() ends the thread before these locals go away. It
    // also lets the caller see whatever the handler wrote.
    std::thread sensorThread([&] { device.handler(data, error); });
    sensorThread.join();
    return true;
}
}

MotionManager::MotionManager() = default;

MotionManager::~MotionManager()
{
    StopAccelerometerUpdates();
    StopGyroUpdates();
    StopDeviceMotionUpdates();
}

bool MotionManager::IsAccelerometerAvailable() const
{
    std::lock_guard<std::mutex> lock(ScriptedSensorDevice().mutex);
    return ScriptedSensorDevice().hasAccelerometer;
}

bool MotionManager::IsGyroAvailable() const
{
    std::lock_guard<std::mutex> lock(ScriptedSensorDevice().mutex);
    return ScriptedSensorDevice().hasGyro;
}

bool MotionManager::IsDeviceMotionAvailable() const
{
    std::lock_guard<std::mutex> lock(ScriptedSensorDevice().mutex);
    return ScriptedSensorDevice().hasDeviceMotion;
}

void MotionManager::StartAccelerometerUpdates(double updateInterval, AccelerometerHandler handler)
{
    SensorDeviceState& device = ScriptedSensorDevice();
    std::lock_guard<std::mutex> lock(device.mutex);
    if (!device.hasAccelerometer)
        return;
    // Takes the updates over from any manager that had them; that one then reports itself
    // inactive, with an interval of 0.
    device.accelerometerOwner = this;
    device.handler = std::move(handler);
    // Only reported back: samples arrive when the script posts them, not at this rate.
    device.interval = updateInterval;
}

void MotionManager::StopAccelerometerUpdates()
{
    SensorDeviceState& device = ScriptedSensorDevice();
    std::lock_guard<std::mutex> lock(device.mutex);
    // A manager that has been replaced, or never started, must not end another one's updates. The
    // destructor relies on this.
    if (device.accelerometerOwner != this)
        return;
    device.accelerometerOwner = nullptr;
    device.handler = nullptr;
    device.interval = 0.0;
}

bool MotionManager::IsAccelerometerActive() const
{
    std::lock_guard<std::mutex> lock(ScriptedSensorDevice().mutex);
    return ScriptedSensorDevice().accelerometerOwner == this;
}

double MotionManager::GetAccelerometerUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(ScriptedSensorDevice().mutex);
    return ScriptedSensorDevice().accelerometerOwner == this ? ScriptedSensorDevice().interval : 0.0;
}

void MotionManager::StartGyroUpdates()
{
    // Decided at the moment of the call, so hardware added later needs another start.
    // IsGyroAvailable takes the mutex itself, so it must not be held here.
    m_GyroActive = IsGyroAvailable();
}

void MotionManager::StopGyroUpdates()
{
    m_GyroActive = false;
}

void MotionManager::StartDeviceMotionUpdates()
{
    m_MotionActive = IsDeviceMotionAvailable();
}

void MotionManager::StopDeviceMotionUpdates()
{
    m_MotionActive = false;
}

std::optional<GyroData> MotionManager::GetGyroData() const
{
    std::lock_guard<std::mutex> lock(ScriptedSensorDevice().mutex);
    return m_GyroActive ? ScriptedSensorDevice().gyro : std::nullopt;
}

std::optional<DeviceMotion> MotionManager::GetDeviceMotion() const
{
    std::lock_guard<std::mutex> lock(ScriptedSensorDevice().mutex);
    return m_MotionActive ? ScriptedSensorDevice().motion : std::nullopt;
}

namespace SensorScript
{
void SetHardware(bool accelerometer, bool gyro, bool deviceMotion)
{
    std::lock_guard<std::mutex> lock(ScriptedSensorDevice().mutex);
    ScriptedSensorDevice().hasAccelerometer = accelerometer;
    ScriptedSensorDevice().hasGyro = gyro;
    ScriptedSensorDevice().hasDeviceMotion = deviceMotion;
}

bool PostAccelerometerSample(double x, double y, double z, double timestamp)
{
    AccelerometerData data;
    data.acceleration = Acceleration{x, y, z};
    data.timestamp = timestamp;
    // The sample lives in this stack frame, so a handler has to copy what it wants to keep.
    return DeliverAccelerometerSample(&data, nullptr);
}

bool PostAccelerometerError(const char* error)
{
    // Null becomes an empty text, so the handler still gets a non-null error beside its null data.
    return DeliverAccelerometerSample(nullptr, error != nullptr ? error : "");
}

void SetGyroData(const GyroData& data)
{
    std::lock_guard<std::mutex> lock(ScriptedSensorDevice().mutex);
    ScriptedSensorDevice().gyro = data;
}

void SetDeviceMotion(const DeviceMotion& motion)
{
    std::lock_guard<std::mutex> lock(ScriptedSensorDevice().mutex);
    ScriptedSensorDevice().motion = motion;
}

void Reset()
{
    std::lock_guard<std::mutex> lock(ScriptedSensorDevice().mutex);
    // Accelerometer updates that are running keep their owner, handler and interval; the manager
    // ends those itself.
    SensorDeviceState& device = ScriptedSensorDevice();
    device.hasAccelerometer = true;
    device.hasGyro = false;
    device.hasDeviceMotion = false;
    device.gyro.reset();
    device.motion.reset();
}
}
}
