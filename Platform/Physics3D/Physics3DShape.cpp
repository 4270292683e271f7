/*
 * Gives collision shapes their geometry: exact ray tests, volume, inertia, the Bullet shape made
 * from a descriptor, and the checks and setters that change a live shape. A ray goes through
 * rayShape, which moves it into the shape's frame, to rayLocal, which solves it per type, and the
 * hit is moved back to the world. Geometry setters edit a copy of the descriptor and hand it to
 * the owning actor's changeShape, while the wheel setters pass wheelCall first and then write the
 * stored descriptor directly. Mesh and height field types work through a hook table, and without
 * its isValid entry their descriptors are refused.
 */
#include "Platform/Physics3D/Physics3D.h"

#include "Platform/Physics3D/Physics3DInternal.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace physics3d
{
namespace
{
// Ray against a shape in its own frame; t along a unit dir, or false.
bool raySphere(const btVector3& o, const btVector3& dir, const btVector3& c, float r, float& t)
{
    // Solves |m + t * dir|^2 = r^2. The leading coefficient is 1 because dir is a unit vector, so
    // it is left out. From (0, 0, -5) along +z at a unit sphere: b = -5, cc = 24, disc = 1, t = 4.
    btVector3 m = o - c;
    float b = m.dot(dir), cc = m.dot(m) - r * r;
    // Starting outside and moving away: both roots lie behind the start.
    if (cc > 0 && b > 0) return false;
    float disc = b * b - cc;
    if (disc < 0) return false;
    // A start inside the sphere has a negative near root, which becomes a touch at 0.
    t = std::max(0.0f, -b - std::sqrt(disc));
    return true;
}

// Needs a unit dir, so that t is a distance. Only the mesh hook is given maxDistance; for the
// other types the caller has to compare t with it. face, u and v stay 0 unless the hook sets them.
bool rayLocal(const ShapeDesc& d, const btVector3& o, const btVector3& dir, float maxDistance, float& t,
              btVector3& n, uint32_t& face, float& u, float& v)
{
    face = 0;
    u = v = 0;
    switch (d.type)
    {
    case ShapeType::TriangleMesh:
    case ShapeType::ConvexMesh:
    case ShapeType::HeightField:
        return meshShapeHooks().raycast && meshShapeHooks().raycast(d, o, dir, maxDistance, t, n, face, u, v);
    case ShapeType::Wheel: return false;  // wheels cast their own ray, nothing hits them
    case ShapeType::Box:
    {
        const float e[3] = {d.dimensions.x, d.dimensions.y, d.dimensions.z};
        // Because tmin starts at 0, a box wholly behind the start ends with tmax below tmin and is
        // a miss.
        float tmin = 0, tmax = BT_LARGE_FLOAT;
        int axis = -1;
        float sign = 0;
        for (int i = 0; i < 3; ++i)
        {
            // Parallel to this pair of faces: dividing would blow up, so the axis either rules the
            // box out or sets no limit.
            if (std::fabs(dir[i]) < 1e-12f)
            {
                if (o[i] < -e[i] || o[i] > e[i]) return false;
                continue;
            }
            float inv = 1.0f / dir[i];
            float t1 = (-e[i] - o[i]) * inv, t2 = (e[i] - o[i]) * inv;
            // The sign of the outward normal on the face entered: the -e face when moving up the
            // axis, the +e face after the swap. With o = -5, dir = 1 and e = 1, t1 = 4, t2 = 6 and
            // the sign is -1.
            float s = -1;
            if (t1 > t2)
            {
                std::swap(t1, t2);
                s = 1;
            }
            if (t1 > tmin)
            {
                tmin = t1;
                axis = i;
                sign = s;
            }
            tmax = std::min(tmax, t2);
            if (tmin > tmax) return false;
        }
        t = tmin;
        n = btVector3(0, 0, 0);
        // A start exactly on a face also lands here, since t1 > tmin is strict and t1 is 0.
        if (axis < 0)
            n = -dir;  // starts inside
        else
            n[axis] = sign;
        return true;
    }
    case ShapeType::Sphere:
        if (!raySphere(o, dir, btVector3(0, 0, 0), d.radius, t)) return false;
        n = (o + dir * t).normalized();
        return true;
    case ShapeType::Capsule:
    {
        // height covers the cylinder alone, so h reaches the cap centres and the full length is
        // height + 2 * radius.
        const float r = d.radius, h = d.height * 0.5f;
        float best = BT_LARGE_FLOAT;
        // The side: infinite cylinder about y, kept where |y| <= h.
        float a = dir.x() * dir.x() + dir.z() * dir.z();
        float b = o.x() * dir.x() + o.z() * dir.z();
        float c = o.x() * o.x() + o.z() * o.z() - r * r;
        // Close to parallel with the axis, a is too small to divide by, so the side is left out
        // and the caps decide.
        if (a > 1e-12f)
        {
            float disc = b * b - a * c;
            if (disc >= 0)
            {
                float tc = (-b - std::sqrt(disc)) / a;
                // c <= 0 means the start is within the cylinder's radius. It counts as a touch at
                // 0, if the height test below also passes for the start point.
                if (c <= 0) tc = 0;
                float y = o.y() + dir.y() * tc;
                if (tc >= 0 && y >= -h && y <= h) best = tc;
            }
        }
        float ts;
        // A full sphere at each end closes the capsule, and the nearest of the side and the two
        // spheres wins.
        for (float cy : {h, -h})
            if (raySphere(o, dir, btVector3(0, cy, 0), r, ts) && ts < best) best = ts;
        if (best == BT_LARGE_FLOAT) return false;
        t = best;
        btVector3 p = o + dir * t;
        // The axis point nearest to the hit. On the side it has the hit's own height; on a cap it
        // is the cap centre, so with h = 1 a hit at y = 1.3 gives (0, 1, 0).
        btVector3 axisPoint(0, std::clamp(p.y(), -h, h), 0);
        n = p - axisPoint;
        // A start on the axis itself has no outward direction, so the normal faces back along the
        // ray.
        n = n.length2() > 0 ? n.normalized() : -dir;
        return true;
    }
    case ShapeType::Plane:
    {
        // The normal is scaled to unit length but d is taken as given. makeShape does the same,
        // which keeps this test on the plane Bullet uses.
        btVector3 pn = bt(d.normal).normalized();
        float denom = pn.dot(dir), dist = pn.dot(o) - d.d;
        if (dist < 0) return false;  // behind the plane
        // Parallel or leaving. This also keeps zero out of the division: from 3 above the plane
        // straight down, denom is -1, dist is 3 and t is 3.
        if (denom >= 0) return false;
        t = -dist / denom;
        n = pn;
        return true;
    }
    }
    return false;
}
}  // namespace

// Box dimensions are half extents, hence the factor 8: 0.5 on each axis gives 1. A convex mesh
// without a volume hook counts as 0, like the shapes that enclose nothing.
float shapeVolume(const ShapeDesc& d)
{
    const float pi = 3.14159265f;
    switch (d.type)
    {
    case ShapeType::Box: return 8 * d.dimensions.x * d.dimensions.y * d.dimensions.z;
    case ShapeType::Sphere: return 4.0f / 3 * pi * d.radius * d.radius * d.radius;
    case ShapeType::Capsule: return pi * d.radius * d.radius * d.height + 4.0f / 3 * pi * d.radius * d.radius * d.radius;
    case ShapeType::ConvexMesh: return meshShapeHooks().volume ? meshShapeHooks().volume(d) : 0;
    case ShapeType::Plane:
    case ShapeType::TriangleMesh:
    case ShapeType::HeightField:
    case ShapeType::Wheel: return 0;  // a wheel is a ray: no volume
    }
    return 0;
}

// A solid shape's principal inertia in its own frame for mass m (uniform density).
btVector3 shapeInertia(const ShapeDesc& d, float m, const btCollisionShape* child)
{
    switch (d.type)
    {
    case ShapeType::Box:
    {
        // Back to full edge lengths, which the m / 12 formula expects. Half extents of 0.5 and
        // mass 12 give 2 about each axis.
        const float x = 2 * d.dimensions.x, y = 2 * d.dimensions.y, z = 2 * d.dimensions.z;
        return btVector3(y * y + z * z, x * x + z * z, x * x + y * y) * (m / 12);
    }
    case ShapeType::Sphere: return btVector3(1, 1, 1) * (0.4f * m * d.radius * d.radius);
    case ShapeType::Capsule:
    {
        // The cylinder and the two caps share the mass by volume.
        const float r = d.radius, h = d.height, cylinder = h, caps = 4.0f / 3 * r;
        // pi * r * r is common to both volumes and cancels, leaving h against 4/3 * r. With r =
        // 0.75 and h = 1 the two weights are equal and the mass splits in half. A radius above 0
        // keeps the divisor above 0 even at height 0.
        const float mc = m * cylinder / (cylinder + caps), mh = m - mc;
        const float axial = mc * r * r / 2 + mh * 0.4f * r * r;
        // The h terms on the caps' mass move the two half balls out to the cylinder's ends. At h =
        // 0 they vanish and the sphere's 0.4 * m * r * r is left.
        const float across = mc * (h * h / 12 + r * r / 4) + mh * (0.4f * r * r + h * h / 4 + 3 * h * r / 8);
        return btVector3(across, axial, across);
    }
    default:
    {
        btVector3 i(0, 0, 0);
        // The remaining types rely on the Bullet child already built; without one, or with an
        // empty shape, the inertia is zero.
        if (child && child->getShapeType() != EMPTY_SHAPE_PROXYTYPE) child->calculateLocalInertia(m, i);
        return i;
    }
    }
}

// The exact test of one shape of an actor (world: the shape's pose); the same sums as
// Shape::raycast, so both give the same hit.
bool rayShape(const Shape& shape, const btTransform& world, const btVector3& origin, const btVector3& d,
              float maxDistance, RaycastHit& hit)
{
    // Expects d to be a unit vector. The pose only rotates and translates, so the t found in the
    // shape's frame is also the world distance; points take the whole transform, directions only
    // its basis.
    btTransform inv = world.inverse();
    float t, u, v;
    uint32_t face;
    btVector3 n;
    if (!rayLocal(shape.desc(), inv * origin, inv.getBasis() * d, maxDistance, t, n, face, u, v) || t > maxDistance)
        return false;
    hit = {const_cast<Shape*>(&shape), v3(origin + d * t), v3(world.getBasis() * n), t, face, u, v};
    return true;
}

// The result comes from new or from the mesh hook, and the caller has to take charge of it. It is
// nullptr when that hook is not set. The descriptor's local pose is not applied here, so the
// caller must place the shape.
btCollisionShape* makeShape(const ShapeDesc& d)
{
    switch (d.type)
    {
    case ShapeType::Box: return new btBoxShape(bt(d.dimensions));
    case ShapeType::Sphere: return new btSphereShape(d.radius);
    case ShapeType::Capsule: return new btCapsuleShape(d.radius, d.height);
    case ShapeType::Plane: return new btStaticPlaneShape(bt(d.normal).normalized(), d.d);
    case ShapeType::TriangleMesh:
    case ShapeType::ConvexMesh:
    case ShapeType::HeightField: return meshShapeHooks().makeShape ? meshShapeHooks().makeShape(d) : nullptr;
    case ShapeType::Wheel: return new btSphereShape(d.radius);  // a placeholder child: wheels meet nothing
    }
    return nullptr;
}

bool ShapeDesc::isValid() const
{
    // A group is used as a bit number in 32-bit masks, as in the sweep filter, so 32 and above
    // would shift out of range.
    if (!finite(localPose) || group >= 32) return false;
    switch (type)
    {
    // Zero is allowed, so a box may be flat. NaN fails the comparisons; the finite check is there
    // for infinity.
    case ShapeType::Box: return dimensions.x >= 0 && dimensions.y >= 0 && dimensions.z >= 0 && finite(dimensions);
    case ShapeType::Sphere: return radius > 0 && std::isfinite(radius);
    case ShapeType::Capsule: return radius > 0 && height >= 0 && std::isfinite(radius) && std::isfinite(height);
    case ShapeType::Plane:
        // A normal of zero length could not be normalised by makeShape or the ray test.
        return finite(normal) && std::isfinite(d) && normal.x * normal.x + normal.y * normal.y + normal.z * normal.z > 0;
    case ShapeType::TriangleMesh:
    case ShapeType::ConvexMesh:
    case ShapeType::HeightField: return meshShapeHooks().isValid && meshShapeHooks().isValid(*this);
    case ShapeType::Wheel:
        return radius > 0 && std::isfinite(radius) && wheel.suspensionTravel >= 0 &&
               std::isfinite(wheel.suspensionTravel) && wheel.inverseWheelMass > 0 &&
               std::isfinite(wheel.inverseWheelMass) && wheel.suspension.spring >= 0 && wheel.suspension.damper >= 0 &&
               wheel.longitudalTireForceFunction.isValid() && wheel.lateralTireForceFunction.isValid();
    }
    return false;
}

bool TireFunctionDesc::isValid() const
{
    // The extremum must lie at a smaller slip than the asymptote: slips 1 and 2 pass, 2 and 2 do
    // not. A finite asymptoteSlip therefore bounds extremumSlip as well.
    return extremumSlip > 0 && extremumValue > 0 && asymptoteValue > 0 && extremumSlip < asymptoteSlip &&
           stiffnessFactor >= 0 && std::isfinite(asymptoteSlip) && std::isfinite(stiffnessFactor);
}

void Shape::setLocalPose(const Pose& pose)
{
    actor_->getScene().getSDK().record("Shape.setLocalPose", this,
                                       {pose.p.x, pose.p.y, pose.p.z, pose.q.x, pose.q.y, pose.q.z, pose.q.w});
    // The stored descriptor is left alone here. changeShape receives the edited copy together with
    // the text for a refusal, and the other geometry setters follow the same pattern.
    ShapeDesc d = desc_;
    d.localPose = pose;
    actor_->changeShape(*this, d, "setLocalPose: pose is not finite");
}

void Shape::setGlobalPose(const Pose& pose)
{
    actor_->getScene().getSDK().record("Shape.setGlobalPose", this,
                                       {pose.p.x, pose.p.y, pose.p.z, pose.q.x, pose.q.y, pose.q.z, pose.q.w});
    // Tested before the conversion below, so a pose that is not finite never enters the matrix
    // maths.
    if (!finite(pose)) return actor_->getScene().getSDK().error("setGlobalPose: pose is not finite");
    ShapeDesc d = desc_;
    // World pose = actor pose * local pose, solved for the local one: an unrotated actor at x = 2
    // and a wanted x = 5 give a local x of 3. The namespace is spelled out because the parameter
    // hides the function pose.
    d.localPose = physics3d::pose(actor_->impl_->actorPose().inverse() * bt(pose));
    actor_->changeShape(*this, d, "setGlobalPose: pose is not finite");
}

void Shape::setDimensions(const Vec3& halfExtents)
{
    actor_->getScene().getSDK().record("Shape.setDimensions", this, {halfExtents.x, halfExtents.y, halfExtents.z});
    // The type is tested here because isValid looks only at the fields its own type uses, so
    // dimensions on a sphere would pass unnoticed.
    if (desc_.type != ShapeType::Box) return actor_->getScene().getSDK().error("setDimensions: not a box");
    ShapeDesc d = desc_;
    d.dimensions = halfExtents;
    actor_->changeShape(*this, d, "setDimensions: value must be greater than or equal to 0");
}

void Shape::setRadius(float radius)
{
    actor_->getScene().getSDK().record("Shape.setRadius", this, {radius});
    // Wheels are included because their descriptor needs a radius too.
    if (desc_.type != ShapeType::Sphere && desc_.type != ShapeType::Capsule && desc_.type != ShapeType::Wheel)
        return actor_->getScene().getSDK().error("setRadius: not a sphere, capsule or wheel");
    ShapeDesc d = desc_;
    d.radius = radius;
    actor_->changeShape(*this, d, "setRadius: value must be greater than 0");
}

void Shape::setHeight(float height)
{
    actor_->getScene().getSDK().record("Shape.setHeight", this, {height});
    if (desc_.type != ShapeType::Capsule) return actor_->getScene().getSDK().error("setHeight: not a capsule");
    ShapeDesc d = desc_;
    d.height = height;
    actor_->changeShape(*this, d, "setHeight: value must be greater than or equal to 0");
}

Pose Shape::getGlobalPose() const
{
    return pose(actor_->impl_->actorPose() * bt(desc_.localPose));
}

Bounds Shape::getWorldBounds() const
{
    auto& shapes = actor_->shapes_;
    // children runs parallel to shapes_, so the position in one is the index into the other. The
    // shape must still be in its actor's list for the index to be usable.
    size_t i = std::find_if(shapes.begin(), shapes.end(), [this](auto& s) { return s.get() == this; }) - shapes.begin();
    btVector3 lo, hi;
    actor_->impl_->children[i]->getAabb(actor_->impl_->actorPose() * bt(desc_.localPose), lo, hi);
    return {v3(lo), v3(hi)};
}

void Shape::setGroup(uint16_t group)
{
    actor_->getScene().getSDK().record("Shape.setGroup", this, {float(group)});
    // This setter writes desc_ itself instead of going through changeShape, so it has to repeat
    // the limit that isValid sets.
    if (group >= 32) return actor_->getScene().getSDK().error("setGroup: shape group must be below 32");
    desc_.group = group;
    actor_->rebuildShapes();
}

void Shape::setFlag(uint32_t flag, bool on)
{
    actor_->getScene().getSDK().record("Shape.setFlag", this, {float(flag), on ? 1.0f : 0.0f});
    // flag may hold several bits; they are set or cleared together and the rest stay. Switching 4
    // off in 5 leaves 1.
    desc_.flags = on ? desc_.flags | flag : desc_.flags & ~flag;
    actor_->rebuildShapes();
}

void Shape::setMaterial(uint16_t index)
{
    actor_->getScene().getSDK().record("Shape.setMaterial", this, {float(index)});
    // Only the index is stored; unlike a new group or flag, it triggers no rebuild.
    desc_.materialIndex = index;
}

bool Shape::raycast(const Vec3& origin, const Vec3& dir, float maxDistance, RaycastHit& hit) const
{
    btVector3 d = bt(dir);
    actor_->getScene().getSDK().record("Shape.raycast", this,
                                       {origin.x, origin.y, origin.z, dir.x, dir.y, dir.z, maxDistance});
    // A ray that cannot hit (not finite, no direction, a NaN or negative length) is a quiet
    // miss: casts run every frame, and one bad ray would fill the log.
    if (!finite(origin) || !finite(dir) || d.length2() == 0 || !(maxDistance >= 0)) return false;
    if (actor_->getScene().isParked()) return false;
    // Done after the zero-length test, which it depends on. It makes maxDistance a true length:
    // dir (0, 0, 2) with 10 reaches 10 units, not 20.
    d.normalize();
    return rayShape(*this, actor_->impl_->actorPose() * bt(desc_.localPose), bt(origin), d, maxDistance, hit);
}

void Shape::setCCDSkeleton(CCDSkeleton* skeleton)
{
    actor_->getScene().getSDK().record("Shape.setCCDSkeleton", this, {skeleton ? 1.0f : 0.0f});
    // Only the pointer is kept, so the skeleton must outlive its use here; null takes it off the
    // shape.
    desc_.ccdSkeleton = skeleton;
    actor_->applyBodyState();
}

// Wheel setters: the descriptor keeps the values; the wheel step reads them.
bool Shape::wheelCall(const char* op, std::vector<float> values)
{
    // Recorded before the checks, so refused calls show in the record too. A true result means the
    // caller may go on to its own range test and then store the value.
    actor_->getScene().getSDK().record(op, this, values);
    if (desc_.type != ShapeType::Wheel)
    {
        actor_->getScene().getSDK().error((std::string(op) + ": not a wheel").c_str());
        return false;
    }
    for (float f : values)
        if (!std::isfinite(f))
        {
            actor_->getScene().getSDK().error((std::string(op) + ": value is not finite").c_str());
            return false;
        }
    return true;
}

void Shape::setSuspensionTravel(float travel)
{
    if (!wheelCall("Shape.setSuspensionTravel", {travel})) return;
    if (travel < 0) return actor_->getScene().getSDK().error("setSuspensionTravel: travel must be >= 0");
    desc_.wheel.suspensionTravel = travel;
}

void Shape::setSuspension(const SpringDesc& s)
{
    if (!wheelCall("Shape.setSuspension", {s.spring, s.damper, s.targetValue})) return;
    // targetValue only has to be finite; it may be negative.
    if (s.spring < 0 || s.damper < 0) return actor_->getScene().getSDK().error("setSuspension: spring and damper must be >= 0");
    desc_.wheel.suspension = s;
}

void Shape::setLongitudalTireForceFunction(const TireFunctionDesc& f)
{
    if (!wheelCall("Shape.setLongitudalTireForceFunction",
                   {f.extremumSlip, f.extremumValue, f.asymptoteSlip, f.asymptoteValue, f.stiffnessFactor}))
        return;
    // wheelCall has already refused NaN and infinities; this adds the signs and the order of the
    // slips.
    if (!f.isValid()) return actor_->getScene().getSDK().error("setLongitudalTireForceFunction: invalid tire function");
    desc_.wheel.longitudalTireForceFunction = f;
}

void Shape::setLateralTireForceFunction(const TireFunctionDesc& f)
{
    if (!wheelCall("Shape.setLateralTireForceFunction",
                   {f.extremumSlip, f.extremumValue, f.asymptoteSlip, f.asymptoteValue, f.stiffnessFactor}))
        return;
    if (!f.isValid()) return actor_->getScene().getSDK().error("setLateralTireForceFunction: invalid tire function");
    desc_.wheel.lateralTireForceFunction = f;
}

void Shape::setInverseWheelMass(float inverseMass)
{
    if (!wheelCall("Shape.setInverseWheelMass", {inverseMass})) return;
    if (!(inverseMass > 0)) return actor_->getScene().getSDK().error("setInverseWheelMass: value must be greater than 0");
    desc_.wheel.inverseWheelMass = inverseMass;
}

void Shape::setWheelFlags(uint32_t flags)
{
    // The float is only for the record and the check. The integer itself is stored, so no high
    // bits are lost to rounding.
    if (wheelCall("Shape.setWheelFlags", {float(flags)})) desc_.wheel.wheelFlags = flags;
}

void Shape::setMotorTorque(float torque)
{
    // Either sign is accepted, so a motor can drive both ways; a brake torque must not be
    // negative.
    if (wheelCall("Shape.setMotorTorque", {torque})) desc_.wheel.motorTorque = torque;
}

void Shape::setBrakeTorque(float torque)
{
    if (!wheelCall("Shape.setBrakeTorque", {torque})) return;
    if (torque < 0) return actor_->getScene().getSDK().error("setBrakeTorque: torque must be >= 0");
    desc_.wheel.brakeTorque = torque;
}

void Shape::setSteerAngle(float radians)
{
    if (wheelCall("Shape.setSteerAngle", {radians})) desc_.wheel.steerAngle = radians;
}

float Shape::getAxleSpeed() const
{
    // Running wheel state lives in the actor's map, keyed by shape. A shape without an entry reads
    // as 0.
    auto it = actor_->impl_->wheels.find(this);
    return it == actor_->impl_->wheels.end() ? 0 : it->second.axleSpeed;
}

Shape* Shape::getContact(WheelContactData& data) const
{
    auto it = actor_->impl_->wheels.find(this);
    if (it == actor_->impl_->wheels.end() || !it->second.contact)
    {
        // data is written on both paths, so a caller that reuses it never sees an earlier contact.
        data = WheelContactData{};
        return nullptr;
    }
    data = it->second.data;
    return it->second.contact;
}

btCollisionShape* childOf(const Shape& shape)
{
    const Actor& a = shape.getActor();
    auto& shapes = a.getShapes();
    // Relies on children and shapes sharing their order; a shape its actor does not list gives
    // nullptr.
    for (size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i].get() == &shape) return a.internal().children[i].get();
    return nullptr;
}

MeshShapeHooks& meshShapeHooks()
{
    // Made on the first call, so code that fills the hooks during static initialisation does not
    // depend on the order in which files are initialised.
    static MeshShapeHooks hooks;
    return hooks;
}
}  // namespace physics3d
