#pragma once
// Joints of the kit layer: revolute (limits, motor, spring), six-degree-of-
// freedom (motions, soft limits, drives), distance (range and spring) and fixed,
// all breakable by force and torque. Descriptors are plain records.
#include "Platform/Physics3D/Physics3D.h"

namespace physics3d
{
enum class JointType
{
    Revolute,
    Distance,
    Fixed,
    D6
};

// Joint state: 1 simulating, 2 broken.
// Recorded values of createJoint and loadFromDesc: type, jointFlags, maxForce, maxTorque,
// localAnchor[0], [1], localAxis[0], [1], localNormal[0], [1] (3 each), then per type:
// revolute: flags, low (value, restitution, hardness), high (same), motor (velTarget,
// maxForce, freeSpin), spring (spring, damper, targetValue), projection (distance, angle, mode);
// distance: flags, minDistance, maxDistance, spring (spring, damper, targetValue);
// D6: flags, motions (x, y, z, swing1, swing2, twist), limits (linear, swing1, swing2,
// twist low, twist high), drives x, y, z, swing, twist, slerp (type, spring, damping,
// forceLimit), driveOrientation (x, y, z, w), projection (mode, distance, angle).
constexpr int kJointSimulating = 1, kJointBroken = 2;
// Joint flags: 1 the two bodies collide, 2 visualisation (stored).
constexpr uint32_t kJointCollisionEnabled = 1, kJointVisualization = 2;

// The common part: two actors (null: the world) with their local frames.
struct JointDesc
{
    virtual ~JointDesc() = default;
    JointType type() const { return type_; }
    Actor* actor[2] = {nullptr, nullptr};
    Vec3 localNormal[2], localAxis[2], localAnchor[2];
    float maxForce = FLT_MAX, maxTorque = FLT_MAX;  // breaking limits
    float solverExtrapolationFactor = 1;
    bool useAccelerationSpring = false;
    uint32_t jointFlags = kJointVisualization;
    void* userData = nullptr;
    virtual bool isValid() const;

protected:
    explicit JointDesc(JointType t) : type_(t) {}
    JointDesc(const JointDesc&) = default;
    JointDesc& operator=(const JointDesc&) = default;

private:
    JointType type_;
};

struct JointLimitDesc
{
    float value = 0, restitution = 0, hardness = 1;
};
struct JointLimitPairDesc
{
    JointLimitDesc low, high;
};
struct MotorDesc
{
    float velTarget = FLT_MAX, maxForce = 0;
    bool freeSpin = false;
};

// Revolute flags: 1 limits, 2 motor, 4 spring.
constexpr uint32_t kRevoluteLimitEnabled = 1, kRevoluteMotorEnabled = 2, kRevoluteSpringEnabled = 4;

struct RevoluteJointDesc : JointDesc
{
    RevoluteJointDesc() : JointDesc(JointType::Revolute) {}
    JointLimitPairDesc limit;  // radians about localAxis
    MotorDesc motor;           // radians per second
    SpringDesc spring;         // target in radians
    float projectionDistance = 1, projectionAngle = 0.0872f;
    int projectionMode = 0;
    uint32_t flags = 0;
    bool isValid() const override;
};

// Distance flags: 1 maximum, 2 minimum, 4 spring.
constexpr uint32_t kDistanceMaxEnabled = 1, kDistanceMinEnabled = 2, kDistanceSpringEnabled = 4;

struct DistanceJointDesc : JointDesc
{
    DistanceJointDesc() : JointDesc(JointType::Distance) {}
    float maxDistance = 0, minDistance = 0;
    SpringDesc spring;  // pulls the distance into [min, max]
    uint32_t flags = 0;
    bool isValid() const override;
};

struct FixedJointDesc : JointDesc
{
    FixedJointDesc() : JointDesc(JointType::Fixed) {}
};

// Six-degree-of-freedom motions: 0 locked, 1 limited, 2 free.
constexpr int kMotionLocked = 0, kMotionLimited = 1, kMotionFree = 2;
// Drive types (bits): 1 position, 2 velocity.
constexpr uint32_t kDrivePosition = 1, kDriveVelocity = 2;
// D6 flags: 1 slerp drive, 2 gear.
constexpr uint32_t kD6SlerpDrive = 1, kD6GearEnabled = 2;

struct SoftLimitDesc
{
    float value = 0, restitution = 0, spring = 0, damping = 0;
};
struct SoftLimitPairDesc
{
    SoftLimitDesc low, high;
};
struct DriveDesc
{
    uint32_t driveType = 0;
    float spring = 0, damping = 0, forceLimit = FLT_MAX;
};

// Axes: x = localAxis (twist), y = localNormal (swing 1), z = x cross y (swing 2).
struct D6JointDesc : JointDesc
{
    D6JointDesc() : JointDesc(JointType::D6) {}
    int xMotion = kMotionFree, yMotion = kMotionFree, zMotion = kMotionFree;
    int swing1Motion = kMotionFree, swing2Motion = kMotionFree, twistMotion = kMotionFree;
    SoftLimitDesc linearLimit, swing1Limit, swing2Limit;
    SoftLimitPairDesc twistLimit;
    DriveDesc xDrive, yDrive, zDrive, swingDrive, twistDrive, slerpDrive;
    Vec3 drivePosition;
    Quat driveOrientation;
    Vec3 driveLinearVelocity, driveAngularVelocity;
    int projectionMode = 0;
    float projectionDistance = 0.1f, projectionAngle = 0.0872f;
    float gearRatio = 1;
    uint32_t flags = 0;
    bool isValid() const override;
};

struct JointImpl;
class Joint
{
public:
    ~Joint();
    Scene& getScene() const { return *scene_; }
    JointType getType() const { return desc_->type(); }
    int getState() const { return state_; }
    Actor* getActor(int i) const { return desc_->actor[i & 1]; }
    // Copies the joint's descriptor into one of the same type; false otherwise.
    bool saveToDesc(JointDesc& desc) const;
    // Rebuilds the joint from a descriptor of its type; refused ones are logged and skipped.
    bool loadFromDesc(const JointDesc& desc);
    void setBreakable(float maxForce, float maxTorque);
    // Six-degree-of-freedom drive targets.
    void setDriveOrientation(const Quat& q);
    void setDrivePosition(const Vec3& p);
    void setDriveLinearVelocity(const Vec3& v);
    void setDriveAngularVelocity(const Vec3& w);
    // Revolute: the angle (radians) and its speed about the axis.
    float getAngle() const;
    float getVelocity() const;
    bool collides() const { return desc_->jointFlags & kJointCollisionEnabled; }
    void* userData = nullptr;

private:
    friend class Scene;
    Joint(Scene& scene, const JointDesc& desc);
    bool build();
    void unbuild();
    void detach(Actor* actor);  // the actor goes: broken, slot cleared, no report
    Scene* scene_;
    std::unique_ptr<JointDesc> desc_;
    int state_ = kJointSimulating;
    std::unique_ptr<JointImpl> impl_;
};
}  // namespace physics3d
