/*
 * Collects accelerometer, gyroscope and device-motion readings, turns them into the screen's frame
 * and keeps them for the game to read. Accelerometer samples arrive through a handler on the
 * sensor thread and go into a mutex-guarded queue, while the other readings are polled by
 * UpdateMotionSensorsPerFrame into a state that has no lock. Both paths share the orientation
 * source and the compensation switch, which also govern the rotation helpers. The gyroscope flag
 * and interval take effect only when StartMotionSensors runs, so they must be set before it.
 */
#include "Classes/Velmo/MotionSensors.h"

#include <cmath>
#include "Classes/Velmo/TouchInput.h"
#include "Platform/Apple/Sensors.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
int (*s_OrientationSource)() = nullptr;
bool s_CompensateSensors = true;
bool s_GyroscopeUsed = false;
float s_GyroUpdateInterval = 0.0f;
apple::MotionManager* s_SensorMotionManager = nullptr;
MotionSensorState s_MotionState;

// The accelerometer's queue: filled on the sensor thread, read on the main one.
struct AccelerationQueue
{
    Mutex mutex;
    std::vector<AccelerationEvent> events;
    Vector3f current;
    // A value of zero or below means there is no earlier sample to measure from.
    double previousTimestamp = -1.0;
    // The input frame of the last queued sample, which shows when the queue holds an older frame's
    // events.
    UInt32 frame = 0;
};

AccelerationQueue& GetAccelerationQueue()
{
    // Allocated once and never freed, so a sample arriving during process exit still finds a live
    // mutex and vector.
    static AccelerationQueue* queue = new AccelerationQueue;
    return *queue;
}

// Unit quaternions (x, y, z, w) about the z axis, indexed directly by orientation. Rows 0 and 1
// are the identity, row 2 is a half turn, and rows 3 and 4 are opposite quarter turns. Row 0 only
// keeps the index equal to the orientation.
const float kAttitudeCorrections[5][4] = {
    {0.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 0.70710677f, -0.70710677f},
    {0.0f, 0.0f, -0.70710677f, -0.70710677f},
};

Vector3f SensorVectorToScreen(double x, double y, double z)
{
    return RotateVectorToScreen(Vector3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)),
                                GetSensorScreenOrientation());
}
}

void SetSensorOrientationSource(int (*contentOrientation)())
{
    s_OrientationSource = contentOrientation;
}

int GetSensorScreenOrientation()
{
    // Called for each accelerometer sample on the sensor thread as well as from the per-frame
    // update, so the source must work from both.
    const int orientation = s_OrientationSource != nullptr ? s_OrientationSource() : 1;
    return orientation >= 1 && orientation <= 4 ? orientation : 1;
}

void SetCompensateSensors(bool compensate)
{
    s_CompensateSensors = compensate;
}

bool GetCompensateSensors()
{
    return s_CompensateSensors;
}

void SetGyroscopeUsed(bool used)
{
    s_GyroscopeUsed = used;
}

void SetGyroUpdateInterval(float seconds)
{
    s_GyroUpdateInterval = seconds;
}

// Turns x and y about the screen's normal and leaves z alone. In orientation 3, a device reading
// of (-1, 0, 0) becomes (0, -1, 0), which points down the screen.
Vector3f RotateVectorToScreen(Vector3f v, int orientation)
{
    if (!s_CompensateSensors)
        return v;
    switch (orientation)
    {
        case 2: return Vector3f(-v.x, -v.y, v.z);
        case 3: return Vector3f(-v.y, v.x, v.z);
        case 4: return Vector3f(v.y, -v.x, v.z);
        default: return v;
    }
}

float RotateHeadingToScreen(float degrees, int orientation)
{
    if (!s_CompensateSensors)
        return degrees;
    float offset = 0.0f;
    switch (orientation)
    {
        case 2: offset = -180.0f; break;
        case 3: offset = -270.0f; break;
        case 4: offset = -90.0f; break;
        default: break;
    }
    // The added 360 keeps the dividend positive for headings from 0 up, since fmod keeps its sign.
    // A heading of 10 in orientation 3 gives 10 + 360 - 270 = 100, and 350 in orientation 4 gives
    // 620 - 180 - 180 = 260.
    return std::fmod(degrees + 360.0f + offset, 360.0f);
}

void RotateAttitudeToScreen(float q[4], int orientation)
{
    // Orientation 1 needs no turn, and the range check also keeps the table index within bounds.
    if (!s_CompensateSensors || orientation < 2 || orientation > 4)
        return;
    const float* c = kAttitudeCorrections[orientation];
    // Copied first because q is overwritten in place while the later components still need the old
    // values.
    const float qx = q[0], qy = q[1], qz = q[2], qw = q[3];
    // The quaternion product q * c, where order matters. The identity attitude in orientation 2
    // becomes (0, 0, 1, 0).
    q[0] = qw * c[0] + qx * c[3] + qy * c[2] - qz * c[1];
    q[1] = qw * c[1] - qx * c[2] + qy * c[3] + qz * c[0];
    q[2] = qw * c[2] + qx * c[1] - qy * c[0] + qz * c[3];
    q[3] = qw * c[3] - qx * c[0] - qy * c[1] - qz * c[2];
}

// May be called again while running: the gyroscope part is then applied afresh, so a changed flag
// or interval is picked up, but the accelerometer is started only by the call that creates the
// manager.
void StartMotionSensors()
{
    // The stand-in's manager runs its handlers on its own sensor thread,
    // which is the operation queue of the platform.
    const bool created = s_SensorMotionManager == nullptr;
    if (created)
        s_SensorMotionManager = new apple::MotionManager;
    apple::MotionManager& manager = *s_SensorMotionManager;
    if (s_GyroscopeUsed)
    {
        if (manager.IsGyroAvailable())
        {
            manager.StartGyroUpdates();
            manager.SetGyroUpdateInterval(s_GyroUpdateInterval);
        }
        if (manager.IsDeviceMotionAvailable())
        {
            manager.StartDeviceMotionUpdates();
            manager.SetDeviceMotionUpdateInterval(s_GyroUpdateInterval);
        }
    }
    if (!created || !manager.IsAccelerometerAvailable())
        return;
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Missing settings count as frequency 0, which leaves the accelerometer off; the manager still
    // exists for the gyroscope and device motion.
    const int frequency = settings != nullptr ? settings->accelerometerFrequency : 0;
    if (frequency < 1)
        return;
    // The manager takes an interval in seconds, so a frequency of 60 becomes 1/60. The check above
    // rules out division by zero.
    manager.StartAccelerometerUpdates(1.0 / frequency, [](const apple::AccelerometerData* data, const char* error) {
        OnAccelerometerData(data, error);
    });
}

// Does nothing when not started. Queued accelerometer events and the previous timestamp survive,
// so the first sample after a restart measures its delta across the pause.
void StopMotionSensors()
{
    if (s_SensorMotionManager == nullptr)
        return;
    s_SensorMotionManager->StopGyroUpdates();
    s_SensorMotionManager->StopDeviceMotionUpdates();
    s_SensorMotionManager->StopAccelerometerUpdates();
    delete s_SensorMotionManager;
    // Null lets the next start create a manager, and makes the per-frame update fall back to
    // default values.
    s_SensorMotionManager = nullptr;
}

void OnAccelerometerData(const apple::AccelerometerData* data, const char* /*error*/)
{
    // A null sample is still queued, as an empty acceleration with timestamp 0.
    const apple::Acceleration a = data != nullptr ? data->acceleration : apple::Acceleration{};
    const Vector3f v = SensorVectorToScreen(a.x, a.y, a.z);
    PushAccelerationEvent(v.x, v.y, v.z, data != nullptr ? data->timestamp : 0.0);
}

void PushAccelerationEvent(float x, float y, float z, double timestamp)
{
    AccelerationQueue& queue = GetAccelerationQueue();
    MutexLock lock(queue.mutex);
    const UInt32 frame = GetInputFrameNumber();
    // Emptying happens on arrival, not at the frame change, so readers keep seeing the older
    // frame's events until a new sample comes or the queue is cleared.
    if (queue.frame != frame)
    {
        queue.events.clear();
        queue.current = Vector3f();
    }
    AccelerationEvent event;
    event.x = x;
    event.y = y;
    event.z = z;
    // Subtracted in double before narrowing, because large timestamps would lose the small
    // difference in float. Samples at 10.00 and 10.02 give 0.02, even when they fall in different
    // frames.
    event.deltaTime = queue.previousTimestamp > 0.0 ? static_cast<float>(timestamp - queue.previousTimestamp) : 0.0f;
    queue.events.push_back(event);
    queue.current = Vector3f(x, y, z);
    queue.previousTimestamp = timestamp;
    queue.frame = frame;
}

// Keeps the previous timestamp and the frame number, so the next sample still gets a true delta
// time.
void ClearAccelerationEvents()
{
    AccelerationQueue& queue = GetAccelerationQueue();
    MutexLock lock(queue.mutex);
    queue.events.clear();
    queue.current = Vector3f();
}

void ResetAccelerationQueue()
{
    AccelerationQueue& queue = GetAccelerationQueue();
    MutexLock lock(queue.mutex);
    queue.events.clear();
    queue.current = Vector3f();
    queue.previousTimestamp = -1.0;
    queue.frame = 0;
}

std::vector<AccelerationEvent> GetAccelerationEvents()
{
    AccelerationQueue& queue = GetAccelerationQueue();
    MutexLock lock(queue.mutex);
    // The copy is finished before the lock is released, so the caller can walk it while the sensor
    // thread keeps adding.
    return queue.events;
}

Vector3f GetCurrentAcceleration()
{
    AccelerationQueue& queue = GetAccelerationQueue();
    MutexLock lock(queue.mutex);
    return queue.current;
}

// Overwrites every stored value on each call, so a sensor that stops delivering does not leave its
// old reading behind.
void UpdateMotionSensorsPerFrame()
{
    if (s_SensorMotionManager == nullptr)
    {
        s_MotionState = MotionSensorState();
        return;
    }
    const std::optional<apple::GyroData> gyro = s_SensorMotionManager->GetGyroData();
    const std::optional<apple::DeviceMotion> motion = s_SensorMotionManager->GetDeviceMotion();
    const apple::RotationRate rate = gyro ? gyro->rotationRate : apple::RotationRate{};
    apple::RotationRate unbiased;
    apple::Acceleration gravity, user;
    // Without device motion the attitude starts from the identity; device motion that lacks an
    // attitude gives all zeros instead, which the rotation below leaves at zero.
    float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (motion)
    {
        const apple::Quaternion q = motion->attitude.value_or(apple::Quaternion{0.0, 0.0, 0.0, 0.0});
        attitude[0] = static_cast<float>(q.x);
        attitude[1] = static_cast<float>(q.y);
        attitude[2] = static_cast<float>(q.z);
        attitude[3] = static_cast<float>(q.w);
        unbiased = motion->rotationRate;
        gravity = motion->gravity;
        user = motion->userAcceleration;
    }
    const Vector3f r = SensorVectorToScreen(rate.x, rate.y, rate.z);
    const Vector3f u = SensorVectorToScreen(unbiased.x, unbiased.y, unbiased.z);
    const Vector3f ua = SensorVectorToScreen(user.x, user.y, user.z);
    const Vector3f g = SensorVectorToScreen(gravity.x, gravity.y, gravity.z);
    SetGyroRotationRate(r.x, r.y, r.z);
    SetRotationRateUnbiased(u.x, u.y, u.z);
    SetUserAcceleration(ua.x, ua.y, ua.z);
    SetGravity(g.x, g.y, g.z);
    // Attitude is an orientation, not a vector, so it takes the quaternion correction rather than
    // the axis swap used above.
    RotateAttitudeToScreen(attitude, GetSensorScreenOrientation());
    SetAttitude(attitude[0], attitude[1], attitude[2], attitude[3]);
}

void SetGyroRotationRate(float x, float y, float z)
{
    s_MotionState.rotationRate = Vector3f(x, y, z);
}

void SetRotationRateUnbiased(float x, float y, float z)
{
    s_MotionState.rotationRateUnbiased = Vector3f(x, y, z);
}

void SetGravity(float x, float y, float z)
{
    s_MotionState.gravity = Vector3f(x, y, z);
}

void SetUserAcceleration(float x, float y, float z)
{
    s_MotionState.userAcceleration = Vector3f(x, y, z);
}

void SetAttitude(float x, float y, float z, float w)
{
    s_MotionState.attitude[0] = x;
    s_MotionState.attitude[1] = y;
    s_MotionState.attitude[2] = z;
    s_MotionState.attitude[3] = w;
}

const MotionSensorState& GetMotionSensorState()
{
    return s_MotionState;
}
