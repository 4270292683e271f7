#pragma once
// The platform's motion manager and location records, with a scripted device
// behind them: tests (and the shell's event script) say which sensors exist
// and feed the samples. Accelerometer samples reach their handler on the
// motion manager's own sensor thread, as the platform's operation queue
// would run it; the gyroscope and device motion are read as last values.
#include <functional>
#include <optional>

namespace apple
{
struct Acceleration
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct AccelerometerData
{
    Acceleration acceleration; // g
    double timestamp = 0.0;    // seconds since boot
};

struct RotationRate
{
    double x = 0.0, y = 0.0, z = 0.0; // radians per second
};

struct GyroData
{
    RotationRate rotationRate;
    double timestamp = 0.0;
};

struct Quaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

struct DeviceMotion
{
    std::optional<Quaternion> attitude; // none: all zero
    RotationRate rotationRate;
    Acceleration gravity;
    Acceleration userAcceleration;
    double timestamp = 0.0;
};

// handler(data, error): data null when error is set.
typedef std::function<void(const AccelerometerData* data, const char* error)> AccelerometerHandler;

class MotionManager
{
public:
    MotionManager();
    // Stops every update (waits for a running handler).
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    // What the scripted device has.
    bool IsAccelerometerAvailable() const;
    bool IsGyroAvailable() const;
    bool IsDeviceMotionAvailable() const;

    // The handler runs on the sensor thread for every scripted sample.
    void StartAccelerometerUpdates(double updateInterval, AccelerometerHandler handler);
    void StopAccelerometerUpdates();
    bool IsAccelerometerActive() const;
    double GetAccelerometerUpdateInterval() const;

    void SetGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    double GetGyroUpdateInterval() const { return m_GyroInterval; }
    void StartGyroUpdates();
    void StopGyroUpdates();
    bool IsGyroActive() const { return m_GyroActive; }
    void SetDeviceMotionUpdateInterval(double seconds) { m_MotionInterval = seconds; }
    double GetDeviceMotionUpdateInterval() const { return m_MotionInterval; }
    void StartDeviceMotionUpdates();
    void StopDeviceMotionUpdates();
    bool IsDeviceMotionActive() const { return m_MotionActive; }

    // The latest readings while their updates run; none otherwise or before
    // the script gave one.
    std::optional<GyroData> GetGyroData() const;
    std::optional<DeviceMotion> GetDeviceMotion() const;

private:
    double m_GyroInterval = 0.0;
    double m_MotionInterval = 0.0;
    bool m_GyroActive = false;
    bool m_MotionActive = false;
};

// The scripted device behind every motion manager.
namespace SensorScript
{
// Sensors present (default: accelerometer only, as the stand-in device).
void SetHardware(bool accelerometer, bool gyro, bool deviceMotion);
// Hands the sample to the running accelerometer handler on the sensor thread
// and returns when it has run. False (nothing delivered) when no updates run.
bool PostAccelerometerSample(double x, double y, double z, double timestamp);
// The same with an error and no data.
bool PostAccelerometerError(const char* error);
void SetGyroData(const GyroData& data);
void SetDeviceMotion(const DeviceMotion& motion);
// Hardware back to the default, readings forgotten.
void Reset();
}

// The location service's records.
struct Location
{
    double timestamp = 0.0; // seconds since 1970
    double latitude = 0.0, longitude = 0.0, altitude = 0.0;
    double horizontalAccuracy = 0.0, verticalAccuracy = 0.0;
};

struct Heading
{
    double magneticHeading = 0.0, trueHeading = 0.0; // degrees
    double x = 0.0, y = 0.0, z = 0.0;               // raw magnetic vector
    double timestamp = 0.0;                          // seconds since 1970
};
}
