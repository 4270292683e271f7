/*
 * Converts joint values for the kit: 180 degrees become about 3.1415927 radians.
 */
#include "Runtime/Physics/JointRecords.h"
#include <cmath>

float JointDegreesToRadians(float degrees) { return degrees / 360.0f * 2.0f * 3.1415927f; }

float JointForceToKit(float value) { return std::isinf(value) ? kJointInfiniteForce : value; }
