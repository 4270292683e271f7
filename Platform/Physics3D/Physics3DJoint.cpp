/*
 * Turns joint descriptors into Bullet constraints and runs what Bullet's constraints do not cover:
 * hinge springs, free-spinning motors, distance joints and breaking. A joint keeps its own copy of
 * the descriptor, and build derives a JointImpl from it, so a change that needs a new constraint
 * goes through unbuild and then build. Around the physics step the scene calls prepareJoints
 * before, to apply forces and motor settings, and stepJoints after, to compare the resulting loads
 * with the break limits. A broken joint loses its JointImpl but keeps its descriptor and its place
 * in the scene's list until it is released.
 */
#include "Platform/Physics3D/Physics3DJoint.h"

#include "Platform/Physics3D/Physics3DInternal.h"

#include <algorithm>

namespace physics3d
{
namespace
{
constexpr float kPi = 3.14159265f;

// A NaN fails both comparisons, so it counts as out of range.
bool unitRange(float v) { return v >= 0 && v <= 1; }

// The recorded values of a joint call: type, joint flags, break limits, both
// frames (anchor, axis, normal per actor), then the kind's own values.
std::vector<float> jointValues(const JointDesc& d)
{
    // Four scalars and six vectors make 22 values common to the joint kinds; a fixed joint stops
    // there, a distance joint ends at 28, a revolute one at 38. The position of a value is its
    // only label, so inserting one shifts the meaning of those after it.
    std::vector<float> v{float(int(d.type())), float(d.jointFlags), d.maxForce, d.maxTorque};
    for (const Vec3* a : {&d.localAnchor[0], &d.localAnchor[1], &d.localAxis[0], &d.localAxis[1], &d.localNormal[0],
                          &d.localNormal[1]})
        v.insert(v.end(), {a->x, a->y, a->z});
    switch (d.type())
    {
    case JointType::Revolute:
    {
        auto& r = static_cast<const RevoluteJointDesc&>(d);
        v.insert(v.end(), {float(r.flags), r.limit.low.value, r.limit.low.restitution, r.limit.low.hardness,
                           r.limit.high.value, r.limit.high.restitution, r.limit.high.hardness, r.motor.velTarget,
                           r.motor.maxForce, r.motor.freeSpin ? 1.0f : 0.0f, r.spring.spring, r.spring.damper,
                           r.spring.targetValue, r.projectionDistance, r.projectionAngle, float(r.projectionMode)});
        break;
    }
    case JointType::Distance:
    {
        auto& r = static_cast<const DistanceJointDesc&>(d);
        v.insert(v.end(), {float(r.flags), r.minDistance, r.maxDistance, r.spring.spring, r.spring.damper,
                           r.spring.targetValue});
        break;
    }
    case JointType::D6:
    {
        auto& r = static_cast<const D6JointDesc&>(d);
        v.insert(v.end(), {float(r.flags), float(r.xMotion), float(r.yMotion), float(r.zMotion), float(r.swing1Motion),
                           float(r.swing2Motion), float(r.twistMotion), r.linearLimit.value, r.swing1Limit.value,
                           r.swing2Limit.value, r.twistLimit.low.value, r.twistLimit.high.value});
        // Four values for each of the six drives, in this fixed order; enums and flags go in as
        // floats like the rest.
        for (const DriveDesc* dr : {&r.xDrive, &r.yDrive, &r.zDrive, &r.swingDrive, &r.twistDrive, &r.slerpDrive})
            v.insert(v.end(), {float(dr->driveType), dr->spring, dr->damping, dr->forceLimit});
        v.insert(v.end(), {r.driveOrientation.x, r.driveOrientation.y, r.driveOrientation.z, r.driveOrientation.w,
                           float(r.projectionMode), r.projectionDistance, r.projectionAngle});
        break;
    }
    case JointType::Fixed: break;
    }
    return v;
}

// Copies by concrete type, since copying through the base would slice off the limits, motors and
// drives. Null comes back only for a type outside the enum.
std::unique_ptr<JointDesc> cloneDesc(const JointDesc& d)
{
    switch (d.type())
    {
    case JointType::Revolute: return std::make_unique<RevoluteJointDesc>(static_cast<const RevoluteJointDesc&>(d));
    case JointType::Distance: return std::make_unique<DistanceJointDesc>(static_cast<const DistanceJointDesc&>(d));
    case JointType::Fixed: return std::make_unique<FixedJointDesc>(static_cast<const FixedJointDesc&>(d));
    case JointType::D6: return std::make_unique<D6JointDesc>(static_cast<const D6JointDesc&>(d));
    }
    return nullptr;
}

// Both descriptors must already be of the same concrete type: the casts are unchecked, so
// saveToDesc and loadFromDesc compare the types first.
void copyDesc(const JointDesc& from, JointDesc& to)
{
    switch (from.type())
    {
    case JointType::Revolute:
        static_cast<RevoluteJointDesc&>(to) = static_cast<const RevoluteJointDesc&>(from);
        break;
    case JointType::Distance:
        static_cast<DistanceJointDesc&>(to) = static_cast<const DistanceJointDesc&>(from);
        break;
    case JointType::Fixed: static_cast<FixedJointDesc&>(to) = static_cast<const FixedJointDesc&>(from); break;
    case JointType::D6: static_cast<D6JointDesc&>(to) = static_cast<const D6JointDesc&>(from); break;
    }
}

// A frame from an anchor, a main axis and a normal. Hinges put the axis in z
// (x the normal); six-degree-of-freedom joints in x (y the normal).
btTransform frameOf(const Vec3& anchor, const Vec3& axis, const Vec3& normal, bool hinge)
{
    // Example for a hinge: axis (0, 2, 0) and normal (1, 1, 0) give a = (0, 1, 0) and n = (1, 0,
    // 0), so x = (1, 0, 0), y = (0, 0, -1) and z = (0, 1, 0), the axis again. A near-zero axis
    // falls back to the frame's own main direction.
    btVector3 a = bt(axis);
    a = a.length2() > 1e-12f ? a.normalized() : (hinge ? btVector3(0, 0, 1) : btVector3(1, 0, 0));
    // Takes out the part of the normal along the axis, so the given normal need not be
    // perpendicular.
    btVector3 n = bt(normal) - a * a.dot(bt(normal));
    // The normal was zero or parallel to the axis, so nothing is left to normalise; any direction
    // perpendicular to the axis serves instead.
    if (n.length2() < 1e-12f)
    {
        btVector3 q;
        btPlaneSpace1(a, n, q);
    }
    n.normalize();
    btVector3 x = hinge ? n : a, y = hinge ? a.cross(n) : n, z = x.cross(y);
    // btMatrix3x3 takes its elements row by row, so the three axes end up as columns; hingeAxis
    // relies on this when it reads column 2.
    btMatrix3x3 m(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(m, bt(anchor));
}

bool validSoft(const SoftLimitDesc& l) { return unitRange(l.restitution) && l.spring >= 0 && l.damping >= 0; }
bool validDrive(const DriveDesc& d) { return d.spring >= 0 && d.damping >= 0 && d.forceLimit >= 0; }
}  // namespace

// ---- descriptors ----

bool JointDesc::isValid() const
{
    // A null slot stands for the world. At least one side must be a dynamic actor, or the
    // constraint would have nothing to move.
    if (!actor[0] && !actor[1]) return false;
    if (actor[0] == actor[1]) return false;
    if (!(actor[0] && actor[0]->isDynamic()) && !(actor[1] && actor[1]->isDynamic())) return false;
    for (int i = 0; i < 2; ++i)
        if (!finite(localAnchor[i]) || !finite(localAxis[i]) || !finite(localNormal[i])) return false;
    // Written as positive comparisons so that a NaN limit fails; an infinite limit passes and
    // makes the joint unbreakable in that respect.
    return maxForce > 0 && maxTorque > 0 && solverExtrapolationFactor >= 0.5f && solverExtrapolationFactor <= 2;
}

bool RevoluteJointDesc::isValid() const
{
    // The limit pair is checked even while the limit flag is off, so descriptors with the limit
    // disabled still need low <= high.
    auto limitOk = [](const JointLimitDesc& l) { return unitRange(l.restitution) && unitRange(l.hardness); };
    return JointDesc::isValid() && projectionDistance >= 0 && projectionAngle >= 0.02f && limitOk(limit.low) &&
           limitOk(limit.high) && limit.low.value <= limit.high.value && motor.maxForce >= 0 && spring.spring >= 0 &&
           spring.damper >= 0;
}

bool DistanceJointDesc::isValid() const
{
    return JointDesc::isValid() && maxDistance >= 0 && minDistance >= 0 && spring.spring >= 0 && spring.damper >= 0;
}

bool D6JointDesc::isValid() const
{
    if (!JointDesc::isValid()) return false;
    // The motion constants are compared as an ordered range from locked to free, so a new mode has
    // to fall between them or this test must change.
    for (int m : {xMotion, yMotion, zMotion, swing1Motion, swing2Motion, twistMotion})
        if (m < kMotionLocked || m > kMotionFree) return false;
    // A swing limit is a half angle, applied on both sides of zero by applyD6, hence the range 0
    // to pi; the twist has separate low and high ends and may use -pi to pi.
    if (swing1Motion == kMotionLimited && (swing1Limit.value < 0 || swing1Limit.value > kPi)) return false;
    if (swing2Motion == kMotionLimited && (swing2Limit.value < 0 || swing2Limit.value > kPi)) return false;
    if (twistMotion == kMotionLimited &&
        (twistLimit.low.value < -kPi || twistLimit.high.value > kPi || twistLimit.low.value > twistLimit.high.value))
        return false;
    // A limited swing beside a free one may not exceed a quarter turn.
    if (swing1Motion == kMotionLimited && swing2Motion == kMotionFree && swing1Limit.value > kPi / 2) return false;
    if (swing2Motion == kMotionLimited && swing1Motion == kMotionFree && swing2Limit.value > kPi / 2) return false;
    // The slerp drive replaces the twist and swing drives on the three angular axes together, so
    // none of them may be locked.
    if ((flags & kD6SlerpDrive) &&
        (swing1Motion == kMotionLocked || swing2Motion == kMotionLocked || twistMotion == kMotionLocked))
        return false;
    for (const SoftLimitDesc* l : {&linearLimit, &swing1Limit, &swing2Limit, &twistLimit.low, &twistLimit.high})
        if (!validSoft(*l)) return false;
    for (const DriveDesc* d : {&xDrive, &yDrive, &zDrive, &swingDrive, &twistDrive, &slerpDrive})
        if (!validDrive(*d)) return false;
    return projectionDistance >= 0 && projectionAngle >= 0 && gearRatio >= 0 && finite(driveOrientation) &&
           finite(drivePosition) && finite(driveLinearVelocity) && finite(driveAngularVelocity);
}

// ---- joints ----

struct JointImpl
{
    // Owned here, while the world keeps a plain pointer to it: it has to leave the world before
    // this struct is destroyed, which is the job of unbuild.
    std::unique_ptr<btTypedConstraint> constraint;  // null for distance joints (ours)
    // Bullet writes the solver's force and torque here through the pointer handed over in build;
    // stepJoints reads them.
    btJointFeedback feedback;
    // Borrowed: either an actor's body or the scene's fixed body, so neither is null once build
    // has run.
    btRigidBody* body[2] = {nullptr, nullptr};
    btTransform frame[2];  // in each Bullet body's frame (the world for the fixed body)
    btVector3 distanceForce{0, 0, 0};  // what a distance joint applied to body 0 this step
};

namespace
{
// The Bullet side of a joint slot: the actor's body, else the scene's fixed body
// with the frame taken into the world.
btRigidBody* sideOf(SceneImpl& scene, Actor* actor, btTransform& frame)
{
    if (actor && actor->isDynamic())
    {
        // Bullet's body frame sits at the centre of mass, while descriptors are given in the
        // actor's frame. With the mass centre at (0, 1, 0) and no rotation, an anchor at (0, 3, 0)
        // becomes (0, 2, 0).
        frame = bt(actor->getCMassLocalPose()).inverse() * frame;
        return actor->internal().body;
    }
    // The pose of a non-dynamic actor is read once, at build time, and baked into the world frame.
    // Without an actor the descriptor's frame is already in world coordinates.
    if (actor) frame = bt(actor->getGlobalPose()) * frame;
    return &scene.fixedBody;
}

void applyRevolute(btHingeConstraint& h, const RevoluteJointDesc& d)
{
    if (d.flags & kRevoluteLimitEnabled)
        h.setLimit(d.limit.low.value, d.limit.high.value, 0.9f, 0.3f, 1.0f - 0.5f * d.limit.high.restitution);
    else
        h.setLimit(1, -1);  // no limit
}

void applyD6(btGeneric6DofSpring2Constraint& c, const D6JointDesc& d)
{
    // Bullet reads the pair of limits as a mode: equal values lock the axis, low below high bounds
    // it, and low above high, as in 1 and -1, leaves it free.
    auto linear = [&](int i, int motion) {
        if (motion == kMotionLocked)
            c.setLimit(i, 0, 0);
        else if (motion == kMotionLimited)
            c.setLimit(i, -d.linearLimit.value, d.linearLimit.value);
        else
            c.setLimit(i, 1, -1);
    };
    linear(0, d.xMotion);
    linear(1, d.yMotion);
    linear(2, d.zMotion);
    auto angular = [&](int i, int motion, float lo, float hi, float bounce) {
        if (motion == kMotionLocked)
            c.setLimit(i, 0, 0);
        else if (motion == kMotionLimited)
        {
            c.setLimit(i, lo, hi);
            c.setBounce(i, bounce);
        }
        else
            c.setLimit(i, 1, -1);
    };
    // Bullet's axes 0 to 2 are linear and 3 to 5 are rotations about x, y and z. frameOf puts the
    // main axis of these joints in x, so the twist is axis 3 and the two swings are 4 and 5.
    angular(3, d.twistMotion, d.twistLimit.low.value, d.twistLimit.high.value, d.twistLimit.low.restitution);
    angular(4, d.swing1Motion, -d.swing1Limit.value, d.swing1Limit.value, d.swing1Limit.restitution);
    angular(5, d.swing2Motion, -d.swing2Limit.value, d.swing2Limit.value, d.swing2Limit.restitution);
    // Drives: position drives are springs to the target, velocity drives motors.
    btVector3 target = bt(d.drivePosition);
    btVector3 euler;
    // Bullet drives the angular axes one by one, so the target orientation is split into angles;
    // getEulerZYX returns z first, hence the reversed order of the arguments that leaves euler[0]
    // about x.
    btMatrix3x3(bt(d.driveOrientation).normalized()).getEulerZYX(euler[2], euler[1], euler[0]);
    auto drive = [&](int i, const DriveDesc& dr, float goal, float speed) {
        bool position = dr.driveType & kDrivePosition, velocity = dr.driveType & kDriveVelocity;
        // Set on each call, also to false, because the drive setters run applyD6 again on a live
        // constraint and an earlier spring or motor has to be switched off.
        c.enableSpring(i, position && dr.spring > 0);
        if (position && dr.spring > 0)
        {
            c.setStiffness(i, dr.spring);
            c.setDamping(i, dr.damping);
            c.setEquilibriumPoint(i, goal);
        }
        c.enableMotor(i, velocity);
        if (velocity)
        {
            c.setTargetVelocity(i, speed);
            // An infinite force limit passes validDrive; the cap hands Bullet a finite number.
            c.setMaxMotorForce(i, std::min(dr.forceLimit, 1e30f));
        }
    };
    drive(0, d.xDrive, target.x(), d.driveLinearVelocity.x);
    drive(1, d.yDrive, target.y(), d.driveLinearVelocity.y);
    drive(2, d.zDrive, target.z(), d.driveLinearVelocity.z);
    bool slerp = d.flags & kD6SlerpDrive;
    // With slerp on, the three rotations share one drive's settings but keep their own target
    // angle and speed.
    drive(3, slerp ? d.slerpDrive : d.twistDrive, euler[0], d.driveAngularVelocity.x);
    drive(4, slerp ? d.slerpDrive : d.swingDrive, euler[1], d.driveAngularVelocity.y);
    drive(5, slerp ? d.slerpDrive : d.swingDrive, euler[2], d.driveAngularVelocity.z);
}
}  // namespace

// Works on a clone, so the caller's descriptor may go away after the call. Nothing enters the
// world yet; createJoint calls build next.
Joint::Joint(Scene& scene, const JointDesc& desc) : userData(desc.userData), scene_(&scene), desc_(cloneDesc(desc)) {}

// Reaches into the scene's Bullet world, so joints have to be destroyed while that world still
// exists.
Joint::~Joint() { unbuild(); }

// Expects no constraint in place: replacing impl_ would destroy one that the world still points
// to, so loadFromDesc calls unbuild first.
bool Joint::build()
{
    impl_ = std::make_unique<JointImpl>();
    SceneImpl& s = scene_->internal();
    const JointDesc& d = *desc_;
    const bool hinge = d.type() == JointType::Revolute;
    for (int i = 0; i < 2; ++i)
    {
        // The frame starts in the actor's coordinates, and sideOf then converts it in place to
        // those of the body it returns; the two lines cannot be swapped.
        impl_->frame[i] = frameOf(d.localAnchor[i], d.localAxis[i], d.localNormal[i], hinge);
        impl_->body[i] = sideOf(s, d.actor[i], impl_->frame[i]);
    }
    btRigidBody& a = *impl_->body[0];
    btRigidBody& b = *impl_->body[1];
    switch (d.type())
    {
    case JointType::Revolute:
    {
        auto* h = new btHingeConstraint(a, b, impl_->frame[0], impl_->frame[1]);
        applyRevolute(*h, static_cast<const RevoluteJointDesc&>(d));
        impl_->constraint.reset(h);
        break;
    }
    case JointType::Fixed:
        impl_->constraint.reset(new btFixedConstraint(a, b, impl_->frame[0], impl_->frame[1]));
        break;
    case JointType::D6:
    {
        auto* c = new btGeneric6DofSpring2Constraint(a, b, impl_->frame[0], impl_->frame[1]);
        applyD6(*c, static_cast<const D6JointDesc&>(d));
        impl_->constraint.reset(c);
        break;
    }
    case JointType::Distance: break;
    }
    if (impl_->constraint)
    {
        impl_->constraint->setJointFeedback(&impl_->feedback);
        // Collisions between the two are parted by the broadphase filter.
        s.world.addConstraint(impl_->constraint.get(), false);
    }
    // Sleeping actors are woken so that the new constraint takes effect at once.
    for (Actor* actor : d.actor)
        if (actor)
        {
            actor->internal().object->activate(true);
            // Throws away the cached collision algorithms of the actor's pairs, with their
            // contacts, so that old contacts between the two do not go on working against the
            // joint. An object outside the world has no proxy.
            if (btBroadphaseProxy* p = actor->internal().object->getBroadphaseHandle())
                s.world.getPairCache()->cleanProxyFromPairs(p, &s.dispatcher);
        }
    return true;
}

void Joint::unbuild()
{
    // Makes repeated calls harmless: releaseJoint unbuilds explicitly and the destructor does so
    // again.
    if (!impl_) return;
    if (impl_->constraint) scene_->internal().world.removeConstraint(impl_->constraint.get());
    impl_.reset();
}

// Called with an actor that is going out of use for this joint: clears its slot so that later
// walks over the actors skip it, then leaves the joint broken. Joints that do not involve the
// actor are untouched.
void Joint::detach(Actor* actor)
{
    bool mine = false;
    for (Actor*& a : desc_->actor)
        if (a == actor)
        {
            a = nullptr;
            mine = true;
        }
    if (!mine) return;
    unbuild();
    state_ = kJointBroken;
}

bool Joint::saveToDesc(JointDesc& desc) const
{
    // Checked before copyDesc, whose casts trust the type.
    if (desc.type() != desc_->type())
    {
        scene_->getSDK().error("saveToDesc: descriptor of another joint type");
        return false;
    }
    copyDesc(*desc_, desc);
    // The public userData member may have been changed since creation, so it wins over the value
    // in the stored descriptor.
    desc.userData = userData;
    return true;
}

bool Joint::loadFromDesc(const JointDesc& desc)
{
    // Recorded ahead of the checks, so refused calls show up in the recording too.
    scene_->getSDK().record("Joint.loadFromDesc", this, jointValues(desc));
    if (desc.type() != desc_->type() || !desc.isValid())
    {
        scene_->getSDK().error("loadFromDesc: invalid joint descriptor");
        return false;
    }
    // A broken joint takes over the new values as well, and the call reports success, but no
    // constraint is made for it.
    copyDesc(desc, *desc_);
    userData = desc.userData;
    // A broken joint stays broken: its owner makes a new one.
    if (state_ == kJointBroken) return true;
    unbuild();
    build();
    return true;
}

void Joint::setBreakable(float maxForce, float maxTorque)
{
    scene_->getSDK().record("Joint.setBreakable", this, {maxForce, maxTorque});
    // The negated form also refuses NaN, which a plain <= 0 test would let through.
    if (!(maxForce > 0) || !(maxTorque > 0)) return scene_->getSDK().error("setBreakable: limits must be greater than 0");
    // Needs no rebuild: stepJoints reads the limits from the descriptor after each step.
    desc_->maxForce = maxForce;
    desc_->maxTorque = maxTorque;
}

void Joint::setDriveOrientation(const Quat& q)
{
    scene_->getSDK().record("Joint.setDriveOrientation", this, {q.x, q.y, q.z, q.w});
    if (desc_->type() != JointType::D6) return scene_->getSDK().error("setDriveOrientation: not a D6 joint");
    if (!finite(q)) return scene_->getSDK().error("setDriveOrientation: orientation is not finite");
    auto& d = static_cast<D6JointDesc&>(*desc_);
    // Stored in the descriptor first, so that a later rebuild starts from the current target; the
    // live constraint, if there is one, is then updated in place. The other three drive setters
    // follow the same pattern.
    d.driveOrientation = q;
    if (impl_ && impl_->constraint) applyD6(static_cast<btGeneric6DofSpring2Constraint&>(*impl_->constraint), d);
}

void Joint::setDrivePosition(const Vec3& p)
{
    scene_->getSDK().record("Joint.setDrivePosition", this, {p.x, p.y, p.z});
    if (desc_->type() != JointType::D6) return scene_->getSDK().error("setDrivePosition: not a D6 joint");
    if (!finite(p)) return scene_->getSDK().error("setDrivePosition: position is not finite");
    auto& d = static_cast<D6JointDesc&>(*desc_);
    d.drivePosition = p;
    if (impl_ && impl_->constraint) applyD6(static_cast<btGeneric6DofSpring2Constraint&>(*impl_->constraint), d);
}

void Joint::setDriveLinearVelocity(const Vec3& v)
{
    scene_->getSDK().record("Joint.setDriveLinearVelocity", this, {v.x, v.y, v.z});
    if (desc_->type() != JointType::D6) return scene_->getSDK().error("setDriveLinearVelocity: not a D6 joint");
    if (!finite(v)) return scene_->getSDK().error("setDriveLinearVelocity: velocity is not finite");
    auto& d = static_cast<D6JointDesc&>(*desc_);
    d.driveLinearVelocity = v;
    if (impl_ && impl_->constraint) applyD6(static_cast<btGeneric6DofSpring2Constraint&>(*impl_->constraint), d);
}

void Joint::setDriveAngularVelocity(const Vec3& w)
{
    scene_->getSDK().record("Joint.setDriveAngularVelocity", this, {w.x, w.y, w.z});
    if (desc_->type() != JointType::D6) return scene_->getSDK().error("setDriveAngularVelocity: not a D6 joint");
    if (!finite(w)) return scene_->getSDK().error("setDriveAngularVelocity: velocity is not finite");
    auto& d = static_cast<D6JointDesc&>(*desc_);
    d.driveAngularVelocity = w;
    if (impl_ && impl_->constraint) applyD6(static_cast<btGeneric6DofSpring2Constraint&>(*impl_->constraint), d);
}

namespace
{
// The hinge axis in the world, from actor 0's side.
btVector3 hingeAxis(const JointImpl& j)
{
    // Holds for hinges, whose frames carry the axis in column 2. The frame is relative to the
    // body, so the axis turns with body 0.
    return (j.body[0]->getWorldTransform().getBasis() * j.frame[0].getBasis()).getColumn(2);
}
}  // namespace

float Joint::getAngle() const
{
    // Other joint kinds and broken hinges answer 0, which cannot be told apart from a real angle
    // of 0.
    if (desc_->type() != JointType::Revolute || !impl_ || !impl_->constraint) return 0;
    return static_cast<btHingeConstraint&>(*impl_->constraint).getHingeAngle();
}

float Joint::getVelocity() const
{
    // Only the part of the relative spin along the hinge axis counts: 3 rad/s for body 0 and 1
    // rad/s for body 1 about the axis give 2.
    if (desc_->type() != JointType::Revolute || !impl_) return 0;
    // Angle, speed, motor, spring and limits all measure body 0 against body 1.
    return (impl_->body[0]->getAngularVelocity() - impl_->body[1]->getAngularVelocity()).dot(hingeAxis(*impl_));
}

bool jointsPartActors(const Scene& scene, const Actor* a, const Actor* b)
{
    // The order of the two actors does not matter, and broken joints no longer part them. The scan
    // covers the scene's whole joint list until a match, so its cost grows with the number of
    // joints.
    for (auto& j : scene.getJoints())
    {
        if (j->getState() != kJointSimulating) continue;
        Actor* x = j->getActor(0);
        Actor* y = j->getActor(1);
        if (((x == a && y == b) || (x == b && y == a)) && !j->collides()) return true;
    }
    return false;
}

Joint* Scene::createJoint(const JointDesc& desc)
{
    sdk_->record("Scene.createJoint", this, jointValues(desc));
    if (parked_ || !desc.isValid())
    {
        sdk_->error("createJoint: invalid joint descriptor");
        return nullptr;
    }
    // A constraint can only link bodies of the same Bullet world, so actors of another scene are
    // refused; null slots are fine.
    for (Actor* a : desc.actor)
        if (a && &a->getScene() != this)
        {
            sdk_->error("createJoint: actor is not in this scene");
            return nullptr;
        }
    // The scene owns the joint; the pointer returned below stays usable until the joint is
    // released.
    joints_.emplace_back(new Joint(*this, desc));
    joints_.back()->build();
    return joints_.back().get();
}

void Scene::releaseJoint(Joint* joint)
{
    sdk_->record("Scene.releaseJoint", this, {});
    auto it = std::find_if(joints_.begin(), joints_.end(), [joint](auto& j) { return j.get() == joint; });
    if (it == joints_.end()) return sdk_->error("releaseJoint: joint is not in this scene");
    // Taken off the list first, so jointsPartActors no longer sees it, but kept alive to the end
    // of the function because its descriptor still names the actors to wake and clean up.
    std::unique_ptr<Joint> gone = std::move(*it);
    joints_.erase(it);
    for (Actor* a : gone->desc_->actor)
        if (a) a->internal().object->activate(true);
    gone->unbuild();
    // Pairs parted by the joint meet again.
    for (Actor* a : gone->desc_->actor)
        if (a)
            if (btBroadphaseProxy* p = a->internal().object->getBroadphaseHandle())
                impl_->world.getPairCache()->cleanProxyFromPairs(p, &impl_->dispatcher);
}

// Hinge springs and motors, and the distance joint, before the step.
void Scene::prepareJoints(float dt)
{
    for (auto& jp : joints_)
    {
        Joint& j = *jp;
        // Broken joints stay in the list and are passed over here.
        if (j.state_ != kJointSimulating || !j.impl_) continue;
        JointImpl& ji = *j.impl_;
        btRigidBody& a = *ji.body[0];
        btRigidBody& b = *ji.body[1];
        if (j.desc_->type() == JointType::Revolute)
        {
            auto& d = static_cast<const RevoluteJointDesc&>(*j.desc_);
            auto& h = static_cast<btHingeConstraint&>(*ji.constraint);
            bool motor = d.flags & kRevoluteMotorEnabled;
            // Signed: a target of 5 with a speed of 6 in the same direction lets a free-spinning
            // motor rest, while a speed of -6 keeps it on, since it then still has to drive.
            float speed = j.getVelocity();
            // Free spin: the motor only drives, it never brakes a faster hinge.
            if (motor && d.motor.freeSpin && d.motor.velTarget != 0 && speed * d.motor.velTarget > 0 &&
                std::fabs(speed) >= std::fabs(d.motor.velTarget))
                motor = false;
            // Bullet's motor, like its hinge angle, drives body 0 against body 1.
            float target = std::clamp(d.motor.velTarget, -1e6f, 1e6f);
            // Bullet limits the motor by impulse per step, so the torque limit is multiplied by
            // the step: 60 over 0.02 s allows 1.2. The call is made each step because the
            // free-spin test can switch the motor on or off.
            h.enableAngularMotor(motor, target, d.motor.maxForce * dt);
            if (d.flags & kRevoluteSpringEnabled)
            {
                // With spring 20, damper 2, target 0.1, angle 0.5 and speed 1 the torque is -20 *
                // 0.4 - 2 * 1 = -10, back towards the target. Body 0 gets it and body 1 the
                // opposite, so the pair gains no net spin.
                float torque = -d.spring.spring * (j.getAngle() - d.spring.targetValue) - d.spring.damper * speed;
                btVector3 t = hingeAxis(ji) * torque;
                a.applyTorque(t);
                b.applyTorque(-t);
                a.activate(true);
                b.activate(true);
            }
        }
        else if (j.desc_->type() == JointType::Distance)
        {
            auto& d = static_cast<const DistanceJointDesc&>(*j.desc_);
            // Cleared before the early exits below, so that a slack joint reports no force to
            // stepJoints instead of that of an earlier step.
            ji.distanceForce.setZero();
            btVector3 pa = a.getWorldTransform() * ji.frame[0].getOrigin();
            btVector3 pb = b.getWorldTransform() * ji.frame[1].getOrigin();
            btVector3 delta = pb - pa;
            float dist = delta.length();
            // With the anchors on the same spot there is no direction to act along, and dividing
            // by the distance would blow up.
            if (dist < 1e-6f) continue;
            btVector3 n = delta / dist;
            // Signed error: at a distance of 2.5 with a maximum of 2 it is 0.5, at 0.8 with a
            // minimum of 1 it is -0.2. It stays 0 inside the range or when the matching flag is
            // off.
            float excess = 0;
            if ((d.flags & kDistanceMaxEnabled) && dist > d.maxDistance)
                excess = dist - d.maxDistance;
            else if ((d.flags & kDistanceMinEnabled) && dist < d.minDistance)
                excess = dist - d.minDistance;
            if (excess == 0) continue;
            btVector3 ra = pa - a.getCenterOfMassPosition(), rb = pb - b.getCenterOfMassPosition();
            // Speed of the anchors along the line between them, including the bodies' rotation; it
            // is positive while they move apart.
            float closing = (b.getVelocityInLocalPoint(rb) - a.getVelocityInLocalPoint(ra)).dot(n);
            if (d.flags & kDistanceSpringEnabled)
            {
                // Outside the range the spring pulls back, the damper brakes.
                btVector3 f = n * (d.spring.spring * excess + d.spring.damper * closing);
                // n points from body 0 to body 1, so a positive excess pulls body 0 towards the
                // other: spring 100 and excess 0.5 at rest give 50. Forces act at the anchors,
                // which also turns the bodies.
                a.applyForce(f, ra);
                b.applyForce(-f, rb);
                ji.distanceForce = f;
            }
            else
            {
                // A hard range: cancel the drift and a fifth of the error per step.
                float inv = a.getInvMass() + b.getInvMass();
                // Neither body can be moved by an impulse, and the division below would fail.
                if (inv <= 0) continue;
                // The change of relative speed wanted. An excess of 0.1 at a step of 0.02 s asks
                // for -1, and anchors parting at 0.5 add -0.5, in total -1.5. The step must be
                // greater than 0.
                float want = -0.2f * excess / dt - closing;
                // The anchors are already returning faster than asked; acting now would brake
                // them, and a limit should pull back but not hold back.
                if ((excess > 0 && want > 0) || (excess < 0 && want < 0)) continue;
                btVector3 impulse = n * (want / inv);
                b.applyImpulse(impulse, rb);
                a.applyImpulse(-impulse, ra);
                // Turned back into a force on body 0 so that it compares with maxForce. For the
                // change of -1.5 and two bodies of mass 2, the impulse is 1.5, which over 0.02 s
                // makes 75.
                ji.distanceForce = -impulse / dt;
            }
            a.activate(true);
            b.activate(true);
        }
    }
}

// Breaking by force and torque from the solver's feedback, after the step.
void Scene::stepJoints(float)
{
    // Overloaded joints are gathered first and handled after the walk, because the notification
    // and releaseJoint can change the list being walked.
    std::vector<std::pair<Joint*, float>> broken;
    for (auto& jp : joints_)
    {
        Joint& j = *jp;
        if (j.state_ != kJointSimulating || !j.impl_) continue;
        JointImpl& ji = *j.impl_;
        btVector3 force, torque;
        if (ji.constraint)
        {
            force = ji.feedback.m_appliedForceBodyA;
            // The joint's own torque: without the lever of the force about the centre of mass.
            btVector3 anchor = ji.body[0]->getWorldTransform() * ji.frame[0].getOrigin();
            // Bullet's torque is about the body's centre of mass, so a force of 10 on a lever of 2
            // across it would show up as 20 even at an untwisted joint; the cross product removes
            // that share.
            torque = ji.feedback.m_appliedTorqueBodyA - (anchor - ji.body[0]->getCenterOfMassPosition()).cross(force);
        }
        else
        {
            // Ours: the force it applied before the step, along the line between the
            // anchors, so it has no torque of its own.
            force = ji.distanceForce;
            torque.setZero();
        }
        float f = force.length(), t = torque.length();
        // A load exactly at the limit holds. When both limits are exceeded the force is the value
        // reported.
        if (f > j.desc_->maxForce || t > j.desc_->maxTorque) broken.push_back({&j, f > j.desc_->maxForce ? f : t});
    }
    std::vector<Joint*> release;
    for (auto& [j, impulse] : broken)
    {
        // The constraint is gone, the state is set and the pairs are cleaned before the
        // notification, so the callback sees a joint that is already broken.
        j->unbuild();
        j->state_ = kJointBroken;
        for (Actor* a : j->desc_->actor)
            if (a)
                if (btBroadphaseProxy* p = a->internal().object->getBroadphaseHandle())
                    impl_->world.getPairCache()->cleanProxyFromPairs(p, &impl_->dispatcher);
        // A true answer asks for the joint to be released; otherwise, or without a notify object,
        // it stays in the scene as a broken joint.
        if (notify_ && notify_->onJointBreak(impulse, *j)) release.push_back(j);
    }
    // Goes through the public call, so these releases are recorded like those the caller makes.
    for (Joint* j : release) releaseJoint(j);
}
}  // namespace physics3d
