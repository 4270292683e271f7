#pragma once
// The settings records of the 3D joints: hinge limits, motor and spring,
// the soft limits and drives of the six-degree-of-freedom joints. Angles
// are degrees here and radians in the kit; the conversions live here too.
#include "Runtime/Core/Misc/BaseTypes.h"

// Degrees to radians and back, as the joints convert angles (value / 360 x 2 x pi).
float JointDegreesToRadians(float degrees);

// The largest float: what the kit gets for an infinite force or torque.
constexpr float kJointInfiniteForce = 3.4028235e38f;
// An infinite value becomes kJointInfiniteForce, others pass.
float JointForceToKit(float value);

struct JointLimits
{
    float min = 0.0f;
    float minBounce = 0.0f;
    float minHardness = 0.0f; // always 0
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f; // always 0

    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min", 2048);
        transfer.Transfer(max, "max", 2048);
        transfer.Transfer(minBounce, "minBounce", 2048);
        transfer.Transfer(maxBounce, "maxBounce", 2048);
    }
};

struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f; // degrees

    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", 2048);
        transfer.Transfer(damper, "damper", 2048);
        transfer.Transfer(targetPosition, "targetPosition", 2048);
    }
};

struct JointMotor
{
    float targetVelocity = 0.0f; // degrees per second
    float force = 0.0f;
    SInt32 freeSpin = 0; // 0 or 1

    static const char* GetTypeString() { return "JointMotor"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", 2048);
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", 256);
    }
};

struct SoftJointLimit
{
    float limit = 0.0f; // degrees for angles
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", 2048);
        transfer.Transfer(bounciness, "bounciness", 2048);
        transfer.Transfer(spring, "spring", 2048);
        transfer.Transfer(damper, "damper", 2048);
    }
};

// Drive modes: 0 none, 1 position, 2 velocity.
struct JointDrive
{
    SInt32 mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = kJointInfiniteForce;

    static const char* GetTypeString() { return "JointDrive"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(mode, "mode", 2048);
        transfer.Transfer(positionSpring, "positionSpring", 2048);
        transfer.Transfer(positionDamper, "positionDamper", 2048);
        transfer.Transfer(maximumForce, "maximumForce", 2048);
    }
};
