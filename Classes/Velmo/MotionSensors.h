#pragma once
// The accelerometer (a queue of the samples of the current input frame,
// filled on the sensor thread), the gyroscope and fused device motion (the
// last values, read each frame), all turned from the device's frame into the
// screen's as the user sees it (the main view's content orientation).
#include <vector>
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace apple
{
struct AccelerometerData;
}

// One accelerometer sample: g units, in the screen's frame; seconds since the
// previous sample (0 for the very first).
struct AccelerationEvent
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float deltaTime = 0.0f;
};
static_assert(sizeof(AccelerationEvent) == 16);

struct MotionSensorState
{
    Vector3f rotationRate;
    Vector3f rotationRateUnbiased;
    Vector3f gravity;
    Vector3f userAcceleration;
    float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // x, y, z, w
};

// Where the main view's content orientation (1..4; others count as 1) is read
// each time it is needed; null: portrait.
void SetSensorOrientationSource(int (*contentOrientation)());
int GetSensorScreenOrientation();
// Rotation to the screen is on unless turned off (nothing in the shell does).
void SetCompensateSensors(bool compensate);
bool GetCompensateSensors();
// Gyroscope and device motion are started only when set (the registration
// at launch clears it).
void SetGyroscopeUsed(bool used);
void SetGyroUpdateInterval(float seconds);

// Engine start: the sensor queue and motion manager once; the accelerometer
// at the player settings' frequency (off below 1 Hz).
void StartMotionSensors();
// Stops every update and releases the manager and its queue.
void StopMotionSensors();
// The accelerometer's handler (sensor thread): rotated to the screen, queued.
void OnAccelerometerData(const apple::AccelerometerData* data, const char* error);
// Under the queue lock: the first sample of a new input frame empties the
// queue first; the delta time measures from the previous sample whatever.
void PushAccelerationEvent(float x, float y, float z, double timestamp);
void ClearAccelerationEvents();
// Also forgets the previous sample, as at process start (tests).
void ResetAccelerationQueue();
// Copies of the queue and the current acceleration, under the lock.
std::vector<AccelerationEvent> GetAccelerationEvents();
Vector3f GetCurrentAcceleration();
// Once per frame before EndInputFrame: gyro and device-motion readings,
// rotated to the screen, stored.
void UpdateMotionSensorsPerFrame();

void SetGyroRotationRate(float x, float y, float z);
void SetRotationRateUnbiased(float x, float y, float z);
void SetGravity(float x, float y, float z);
void SetUserAcceleration(float x, float y, float z);
void SetAttitude(float x, float y, float z, float w);
const MotionSensorState& GetMotionSensorState();

// The screen-frame rules for the given orientation (compensation on).
Vector3f RotateVectorToScreen(Vector3f v, int orientation);
float RotateHeadingToScreen(float degrees, int orientation);
// Attitude q (x, y, z, w) times the orientation's correction on the right.
void RotateAttitudeToScreen(float q[4], int orientation);
