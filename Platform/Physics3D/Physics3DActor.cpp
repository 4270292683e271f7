/*
 * Builds and drives the Bullet collision object behind each actor, static or with a rigid body.
 * Adding, removing or changing a shape goes through buildCompound, which remakes the compound in
 * the centre-of-mass frame, refreshes the inertia and drops cached pairs. Mass, body flags, sleep
 * and sweep settings are stored in impl_ and pushed to Bullet by applyBodyState. Callers give
 * poses of the actor while Bullet holds the pose of the mass centre, so code that moves the centre
 * saves the actor pose first and restores it after. The setters record a call before checking it,
 * so a refused call is recorded too.
 */
#include "Platform/Physics3D/Physics3D.h"

#include "Platform/Physics3D/Physics3DInternal.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace physics3d
{
// Zero mass and zero inertia pass here, since both may still come from the shapes;
// ActorDesc::isValid decides whether there is something to derive them from. The comparisons are
// written so that NaN fails them.
bool BodyDesc::isValid() const
{
    return mass >= 0 && std::isfinite(mass) && linearDamping >= 0 && angularDamping >= 0 && finite(linearVelocity) &&
           finite(angularVelocity) && finite(massLocalPose) && finite(massSpaceInertia) && massSpaceInertia.x >= 0 &&
           massSpaceInertia.y >= 0 && massSpaceInertia.z >= 0 && wakeUpCounter >= 0 && solverIterationCount >= 1 &&
           solverIterationCount <= 255;
}

namespace
{
// The recorded values of a shape: type, group, flags, material, skeleton, then its size.
std::vector<float> shapeValues(const ShapeDesc& d)
{
    std::vector<float> v{float(int(d.type)), float(d.group), float(d.flags), float(d.materialIndex),
                         d.ccdSkeleton ? 1.0f : 0.0f};
    switch (d.type)
    {
    case ShapeType::Box: v.insert(v.end(), {d.dimensions.x, d.dimensions.y, d.dimensions.z}); break;
    case ShapeType::Sphere: v.push_back(d.radius); break;
    case ShapeType::Capsule: v.insert(v.end(), {d.radius, d.height}); break;
    case ShapeType::Wheel: v.insert(v.end(), {d.radius, d.wheel.suspensionTravel, d.wheel.inverseWheelMass}); break;
    default: break;
    }
    return v;
}

// Planes are static only; wheels need a body. (Triangle meshes on bodies are
// fine inside the compound: Bullet meets them as concave children.)
bool shapeAllowed(ShapeType type, bool body)
{
    switch (type)
    {
    case ShapeType::Plane: return !body;
    case ShapeType::Wheel: return body;
    default: return true;
    }
}
}  // namespace

// Checks the parts and then how they fit together: the pose, each shape alone, each shape against
// the presence of a body, and last whether the body can end up with a mass.
bool ActorDesc::isValid() const
{
    if (!finite(globalPose) || group >= 32 || density < 0) return false;
    for (const ShapeDesc& s : shapes)
    {
        if (!s.isValid()) return false;
        if (!shapeAllowed(s.type, body)) return false;
    }
    if (body)
    {
        if (!body->isValid()) return false;
        // A body without shapes needs its mass and inertia given.
        const Vec3& i = body->massSpaceInertia;
        // Without shapes there is no volume, so neither density nor updateMassFromShapes could
        // supply a missing value; the mass and all three inertia components must be above 0.
        if (shapes.empty() && !(body->mass > 0 && i.x > 0 && i.y > 0 && i.z > 0)) return false;
        // A body needs a mass: given, or from density over its shapes.
        if (body->mass == 0 && !body->kinematic && !(body->flags & kBodyKinematic) && density <= 0) return false;
    }
    return true;
}

Actor::Actor(Scene& s) : scene_(&s) {}
Actor::~Actor() = default;

// True for kinematic bodies as well: it tells whether there is a rigid body at all, not whether
// forces move it.
bool Actor::isDynamic() const { return impl_->body != nullptr; }

void Actor::setGroup(uint16_t group)
{
    // Recorded before the range check, as in the other setters. Groups run from 0 to 31, the same
    // limit as in ActorDesc::isValid.
    scene_->getSDK().record("Actor.setGroup", this, {float(group)});
    if (group >= 32) return scene_->getSDK().error("setGroup: actor group must be below 32");
    group_ = group;
}

// Leaves the shapes themselves alone. It makes sure the custom material callback flag is set and
// empties the pair cache for this object, so Bullet has to find its pairs again and ask the
// filters anew.
void Actor::rebuildShapes()
{
    impl_->object->setCollisionFlags(impl_->object->getCollisionFlags() |
                                     btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // Filters read groups and flags at pair creation: drop cached pairs so a change takes.
    btBroadphaseProxy* proxy = impl_->object->getBroadphaseHandle();
    // The proxy is null while the object is not in the world, and then there are no pairs to drop.
    if (proxy)
        scene_->impl_->world.getPairCache()->cleanProxyFromPairs(proxy, &scene_->impl_->dispatcher);
}

namespace
{
// The solid shapes' inertia tensor for mass, about the origin of frame (in the actor's
// frame) and in its axes: each shape's own principal inertia turned by its local pose and
// moved to the point (parallel axes), the mass split by volume. False without volume.
bool shapesInertia(const Actor& actor, float mass, const btTransform& frame, btMatrix3x3& tensor)
{
    // The two lists run in parallel: buildCompound makes exactly one child for each shape, so
    // index i means the same shape in both. The size check further down covers a child list that
    // has not been built yet.
    const auto& shapes = actor.getShapes();
    const auto& children = actor.internal().children;
    float volume = 0;
    // The total volume is needed before any share can be computed. Triggers are left out here and
    // in the loop below, otherwise the shares would not add up to mass.
    for (auto& s : shapes)
        if (!s->getFlag(kShapeTrigger)) volume += shapeVolume(s->desc());
    tensor.setValue(0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (!(volume > 0)) return false;
    const btTransform toFrame = frame.inverse();
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        const ShapeDesc& d = shapes[i]->desc();
        const float v = shapes[i]->getFlag(kShapeTrigger) ? 0 : shapeVolume(d);
        if (!(v > 0)) continue;
        // Uniform density: with mass 10 and volumes 1 and 4 the shapes get 2 and 8.
        const float m = mass * v / volume;
        const btTransform local = toFrame * bt(d.localPose);
        const btMatrix3x3& r = local.getBasis();
        const btVector3 own = shapeInertia(d, m, i < children.size() ? children[i].get() : nullptr);
        const btVector3 c = local.getOrigin();
        const float cc = c.dot(c);
        // The parallel axis term for unit mass, |c|^2 times identity minus c times c^T. For c =
        // (2, 0, 0) it is diag(0, 4, 4): an offset along x adds nothing about x. With m = 3 the
        // tensor gains 12 about y and z.
        const btMatrix3x3 shift(cc - c.x() * c.x(), -c.x() * c.y(), -c.x() * c.z(),  //
                                -c.y() * c.x(), cc - c.y() * c.y(), -c.y() * c.z(),  //
                                -c.z() * c.x(), -c.z() * c.y(), cc - c.z() * c.z());
        // scaled() multiplies the columns, so this is R x D x R^T, the shape's principal inertia
        // expressed in the axes of frame.
        const btMatrix3x3 turned = r.scaled(own) * r.transpose();
        for (int row = 0; row < 3; ++row)
            tensor[row] += turned[row] + shift[row] * m;
    }
    return true;
}
}  // namespace

// Bullet's shapes are rebuilt from ours on every change; old ones go only after the
// cached pairs that use them.
void Actor::buildCompound()
{
    auto compound = std::make_unique<btCompoundShape>(true, int(shapes_.size()));
    std::vector<std::unique_ptr<btCollisionShape>> children;
    for (auto& shape : shapes_)
    {
        // A shape that yields no Bullet shape still gets an empty child, so children stays index
        // for index in step with shapes_. The user pointer leads from a Bullet child back to our
        // Shape.
        btCollisionShape* made = makeShape(shape->desc_);
        children.emplace_back(made ? made : new btEmptyShape());
        children.back()->setUserPointer(shape.get());
        // Bullet takes the compound's origin as the centre of mass, so each child is placed
        // relative to massLocalPose. With the centre at (0, 1, 0) and a shape at (0, 3, 0),
        // unrotated, the child sits at (0, 2, 0).
        compound->addChildShape(bt(impl_->massLocalPose).inverse() * bt(shape->desc_.localPose), children.back().get());
    }
    // After the swaps the locals own the old compound and children and keep them alive until this
    // method returns. By then the object points to the new compound and rebuildShapes has dropped
    // the pairs that referred to the old ones.
    std::swap(impl_->compound, compound);
    std::swap(impl_->children, children);
    // With no collision object yet, only the compound and its children are prepared; there is
    // nothing to attach, wake or refresh.
    if (!impl_->object) return;
    impl_->object->setCollisionShape(impl_->compound.get());
    // The inertia follows the shapes unless the caller set it (about the kept centre, in
    // the kept axes: updateMassFromShapes finds the principal ones).
    if (impl_->body && impl_->mass > 0 && !impl_->inertiaFromUser && !shapes_.empty())
    {
        btMatrix3x3 tensor;
        // Only the diagonal is kept, because Bullet stores inertia as three values in the body's
        // own axes. Without solid volume Bullet's estimate from the compound is used instead.
        if (shapesInertia(*this, impl_->mass, bt(impl_->massLocalPose), tensor))
            impl_->inertia = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
        else
            impl_->compound->calculateLocalInertia(impl_->mass, impl_->inertia);
        applyBodyState();
    }
    // A sleeping body would otherwise not react to a support that its new shapes gained or lost.
    impl_->object->activate(true);
    rebuildShapes();
    refreshRayBounds(*this);
}

// Returns a pointer that the actor keeps owning, or null after an error. Adding a shape updates
// the inertia through buildCompound, but the mass and the centre of mass stay as they are until
// updateMassFromShapes is called.
Shape* Actor::createShape(const ShapeDesc& desc)
{
    scene_->getSDK().record("Actor.createShape", this, shapeValues(desc));
    if (!desc.isValid() || !shapeAllowed(desc.type, impl_->body))
    {
        scene_->getSDK().error("createShape: invalid shape descriptor");
        return nullptr;
    }
    shapes_.emplace_back(new Shape(*this, desc));
    buildCompound();
    return shapes_.back().get();
}

// The pointer is only looked up by address in shapes_, so one that belongs to another actor ends
// in an error and changes nothing. Mass and centre stay as they were.
void Actor::releaseShape(Shape* shape)
{
    scene_->getSDK().record("Actor.releaseShape", shape, {});
    auto it = std::find_if(shapes_.begin(), shapes_.end(), [shape](auto& s) { return s.get() == shape; });
    if (it == shapes_.end()) return scene_->getSDK().error("releaseShape: shape is not on this actor");
    // The trigger pairs and wheel contacts are keyed by shape, so their entries go while the shape
    // still exists; otherwise they would keep a dangling pointer.
    scene_->impl_->triggers.eraseIf([shape](auto& p) { return p.first == shape || p.second == shape; });
    scene_->forgetWheelContacts(this, shape);
    // Ownership moves to a local so that the shape outlives buildCompound. Until that call
    // finishes, the old Bullet children still carry user pointers to it.
    std::unique_ptr<Shape> gone = std::move(*it);
    shapes_.erase(it);
    buildCompound();
}


// ---- body operations ----

bool Actor::needsBody(const char* op) const
{
    if (impl_->body) return true;
    scene_->getSDK().error((std::string(op) + ": the actor has no body").c_str());
    return false;
}

// Mass from the shapes: totalMass when above 0, else density x volume; the
// centre of mass is the volume-weighted centre of the solid shapes.
void Actor::massFromShapes(float density, float totalMass)
{
    float volume = 0;
    btVector3 centre(0, 0, 0);
    // Each solid shape's local position counts with its volume: volume 1 at x = 0 and volume 3 at
    // x = 4 put the centre at x = 3. Trigger shapes have no weight.
    for (auto& s : shapes_)
    {
        if (s->getFlag(kShapeTrigger)) continue;
        float v = shapeVolume(s->desc_);
        volume += v;
        centre += bt(s->desc_.localPose.p) * v;
    }
    // With a total solid volume of 3, density 2 gives mass 6; a totalMass of 5 gives 5 whatever
    // the density.
    impl_->mass = totalMass > 0 ? totalMass : density * volume;
    // The actor's pose under the old centre: the body frame moves, the actor stays.
    btTransform actor = impl_->object ? impl_->actorPose() : btTransform::getIdentity();
    // Reset to the actor's origin and axes first, so neither an old centre nor an old rotation
    // leaks into the new result. Without volume the centre stays at the origin.
    impl_->massLocalPose = Pose{};
    if (volume > 0) impl_->massLocalPose.p = v3(centre / volume);
    // The body's axes are the tensor's principal axes; aligned shapes keep the actor's.
    btMatrix3x3 tensor;
    const bool solid = impl_->mass > 0 && shapesInertia(*this, impl_->mass, bt(impl_->massLocalPose), tensor);
    btVector3 principal(1, 1, 1);
    if (solid)
    {
        principal = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
        const float off = std::max({std::fabs(tensor[0][1]), std::fabs(tensor[0][2]), std::fabs(tensor[1][2])});
        // Off-diagonal terms count only relative to the largest diagonal term: with 10 as the
        // largest, anything up to 0.00001 is taken as rounding noise. Skipping the diagonalization
        // then keeps the body's axes equal to the actor's.
        if (off > 1e-6f * std::max({principal.x(), principal.y(), principal.z()}))
        {
            btMatrix3x3 axes;
            // diagonalize changes tensor in place, so principal has to be read again afterwards.
            // The rotation goes into massLocalPose.q, which makes the three stored values valid in
            // the body's axes.
            tensor.diagonalize(axes, 1e-5f, 20);  // tensor = axes x diagonal x axes^T
            principal = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
            btQuaternion q;
            axes.getRotation(q);
            impl_->massLocalPose.q = quat(q.normalized());
        }
    }
    // Drops an inertia set by the caller, so that this result and later shape changes are again
    // derived from the shapes.
    impl_->inertiaFromUser = false;
    buildCompound();  // children move into the new centre's frame
    if (impl_->object) impl_->setActorPose(actor, true);
    refreshRayBounds(*this);
    // Stored after buildCompound because that call may write the inertia itself. With no shapes or
    // no mass there is nothing to derive, and a unit inertia is used.
    if (shapes_.empty() || !(impl_->mass > 0))
        impl_->inertia = btVector3(1, 1, 1);
    else if (solid)
        impl_->inertia = principal;
    else
        impl_->compound->calculateLocalInertia(impl_->mass, impl_->inertia);  // no volume: the bounds' box
    applyBodyState();
}



// Pushes the stored settings to the Bullet body in one go, so setters change impl_ and then call
// this. It may be repeated freely; the body is woken and re-added to the world only when it
// changes between kinematic and dynamic.
void Actor::applyBodyState()
{
    btRigidBody* b = impl_->body;
    if (!b) return;
    const uint32_t f = impl_->bodyFlags;
    const bool kinematic = f & kBodyKinematic;
    const bool wasKinematic = b->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT;
    // Bullet expects zero mass for a kinematic body. The real values stay in impl_, so getMass
    // still reports them and clearing the flag brings them back.
    if (kinematic)
        b->setMassProps(0, btVector3(0, 0, 0));
    else
        b->setMassProps(impl_->mass, impl_->inertia);
    // setMassProps changes only the local inverse inertia; the world-space tensor has to be
    // recomputed from it.
    b->updateInertiaTensor();
    // Bullet files a zero mass as static; a kinematic body must stay a moving one.
    b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    // A factor of 0 on an axis stops forces and impulses from changing the velocity along it; the
    // angular factor does the same for rotation.
    b->setLinearFactor(btVector3(f & kBodyFrozenPosX ? 0 : 1, f & kBodyFrozenPosY ? 0 : 1, f & kBodyFrozenPosZ ? 0 : 1));
    b->setAngularFactor(btVector3(f & kBodyFrozenRotX ? 0 : 1, f & kBodyFrozenRotY ? 0 : 1, f & kBodyFrozenRotZ ? 0 : 1));
    int flags = b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    b->setCollisionFlags(kinematic ? flags | btCollisionObject::CF_KINEMATIC_OBJECT : flags);
    // Kinematic bodies may sleep (the step puts them to sleep while they stand still), so
    // what rests on them sleeps too; a change of kind wakes the body.
    if (kinematic != wasKinematic) b->activate(true);
    const SDK& sdk = scene_->getSDK();
    // A negative sleepLinear or sleepAngular means "use the SDK parameter". The parameters hold
    // squared speeds, hence the root: 0.0225 becomes 0.15. The actor's own values are plain
    // speeds, and a negative parameter counts as 0 so the root stays defined.
    float lin = impl_->sleepLinear >= 0 ? impl_->sleepLinear : std::sqrt(std::max(0.0f, sdk.getParameter(kParamSleepLinear)));
    float ang = impl_->sleepAngular >= 0 ? impl_->sleepAngular
                                         : std::sqrt(std::max(0.0f, sdk.getParameter(kParamSleepAngular)));
    b->setSleepingThresholds(lin, ang);
    b->setGravity(f & kBodyDisableGravity || scene_->parked_ ? btVector3(0, 0, 0) : scene_->impl_->world.getGravity());
    // Continuous collision for bodies with skeletons: Bullet sweeps a sphere inside the
    // smallest skeleton once a step moves further than the threshold.
    float sweep = 0;
    for (auto& sh : shapes_)
        if (const CCDSkeleton* k = sh->desc_.ccdSkeleton; k && !k->points().empty())
        {
            // Starting with lo above hi lets the first point set both corners.
            btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
            for (const Vec3& p : k->points())
            {
                lo.setMin(bt(p));
                hi.setMax(bt(p));
            }
            float r = 0;  // half the smallest extent that is not flat
            // Flat axes are skipped, as they would give radius 0: extents 4 x 2 x 0 give r = 1. A
            // skeleton that is a single point leaves r at 0 and does not take part.
            for (int i = 0; i < 3; ++i)
                if (hi[i] > lo[i] && (r == 0 || 0.5f * (hi[i] - lo[i]) < r)) r = 0.5f * (hi[i] - lo[i]);
            if (r > 0 && (sweep == 0 || r < sweep)) sweep = r;
        }
    b->setCcdSweptSphereRadius(sweep);
    // The threshold never drops below the sphere's radius: radius 0.25 with a setting of 0.1 gives
    // 0.25, with 0.5 gives 0.5. Zero turns Bullet's continuous collision off for this body.
    b->setCcdMotionThreshold(sweep > 0 ? std::max(impl_->CCDMotionThreshold, sweep) : 0);
    // Bullet sorts bodies into its lists and broadphase groups when they are added.
    if (kinematic != wasKinematic && b->getBroadphaseHandle())
    {
        scene_->removeFromWorld(*this);
        scene_->addToWorld(*this);
    }
}

Pose Actor::getGlobalPose() const { return pose(impl_->actorPose()); }

// Places the actor at once, whatever its kind, and wakes it. The rotation is normalized because
// Bullet needs a pure rotation in its transforms.
void Actor::setGlobalPose(const Pose& p)
{
    scene_->getSDK().record("Actor.setGlobalPose", this, {p.p.x, p.p.y, p.p.z, p.q.x, p.q.y, p.q.z, p.q.w});
    if (!finite(p)) return scene_->getSDK().error("setGlobalPose: pose is not finite");
    btTransform t = bt(p);
    t.setRotation(t.getRotation().normalized());
    impl_->setActorPose(t, true);
    // A kinematic move still waiting would otherwise pull the actor away from the place just set.
    impl_->hasTarget = false;
    impl_->object->activate(true);
    refreshRayBounds(*this);
}

void Actor::setGlobalPosition(const Vec3& p)
{
    scene_->getSDK().record("Actor.setGlobalPosition", this, {p.x, p.y, p.z});
    if (!finite(p)) return scene_->getSDK().error("setGlobalPosition: position is not finite");
    btTransform t = impl_->actorPose();
    t.setOrigin(bt(p));
    impl_->setActorPose(t, true);
    impl_->hasTarget = false;
    impl_->object->activate(true);
    refreshRayBounds(*this);
}

void Actor::setGlobalOrientationQuat(const Quat& q)
{
    scene_->getSDK().record("Actor.setGlobalOrientationQuat", this, {q.x, q.y, q.z, q.w});
    // A zero quaternion is refused too, since it cannot be normalized.
    if (!finite(q) || bt(q).length2() == 0)
        return scene_->getSDK().error("setGlobalOrientationQuat: orientation is not finite");
    btTransform t = impl_->actorPose();
    t.setRotation(bt(q).normalized());
    impl_->setActorPose(t, true);
    impl_->hasTarget = false;
    impl_->object->activate(true);
    refreshRayBounds(*this);
}

// Nothing moves here: the pose is only stored as the target, and a later call replaces an earlier
// one. The flag check also refuses actors without a body, because readBodyFlag is false for them.
void Actor::moveGlobalPose(const Pose& p)
{
    scene_->getSDK().record("Actor.moveGlobalPose", this, {p.p.x, p.p.y, p.p.z, p.q.x, p.q.y, p.q.z, p.q.w});
    if (!finite(p) || bt(p.q).length2() == 0) return scene_->getSDK().error("moveGlobalPose: pose is not finite");
    if (!readBodyFlag(kBodyKinematic)) return scene_->getSDK().error("moveGlobalPose: the actor is not kinematic");
    btTransform t = bt(p);
    t.setRotation(t.getRotation().normalized());
    impl_->target = t;
    impl_->hasTarget = true;
}

void Actor::moveGlobalPosition(const Vec3& p)
{
    scene_->getSDK().record("Actor.moveGlobalPosition", this, {p.x, p.y, p.z});
    if (!finite(p)) return scene_->getSDK().error("moveGlobalPosition: position is not finite");
    if (!readBodyFlag(kBodyKinematic)) return scene_->getSDK().error("moveGlobalPosition: the actor is not kinematic");
    // Starts from a waiting target when there is one, so a position move and an orientation move
    // made one after the other combine instead of the second undoing the first.
    btTransform t = impl_->hasTarget ? impl_->target : impl_->actorPose();
    t.setOrigin(bt(p));
    impl_->target = t;
    impl_->hasTarget = true;
}

void Actor::moveGlobalOrientationQuat(const Quat& q)
{
    scene_->getSDK().record("Actor.moveGlobalOrientationQuat", this, {q.x, q.y, q.z, q.w});
    if (!finite(q) || bt(q).length2() == 0)
        return scene_->getSDK().error("moveGlobalOrientationQuat: orientation is not finite");
    if (!readBodyFlag(kBodyKinematic))
        return scene_->getSDK().error("moveGlobalOrientationQuat: the actor is not kinematic");
    btTransform t = impl_->hasTarget ? impl_->target : impl_->actorPose();
    t.setRotation(bt(q).normalized());
    impl_->target = t;
    impl_->hasTarget = true;
}

float Actor::getMass() const { return impl_->mass; }

// The inertia is not scaled along with the mass. It stays until the shapes change,
// updateMassFromShapes runs or the caller sets it.
void Actor::setMass(float mass)
{
    scene_->getSDK().record("Actor.setMass", this, {mass});
    if (!needsBody("setMass")) return;
    if (!(mass > 0) || !std::isfinite(mass)) return scene_->getSDK().error("setMass: mass must be greater than 0");
    impl_->mass = mass;
    applyBodyState();
}

Vec3 Actor::getMassSpaceInertiaTensor() const { return impl_->body ? v3(impl_->inertia) : Vec3{}; }

// The values are about the mass centre and in the axes of massLocalPose.
void Actor::setMassSpaceInertiaTensor(const Vec3& i)
{
    scene_->getSDK().record("Actor.setMassSpaceInertiaTensor", this, {i.x, i.y, i.z});
    if (!needsBody("setMassSpaceInertiaTensor")) return;
    if (!finite(i) || i.x <= 0 || i.y <= 0 || i.z <= 0)
        return scene_->getSDK().error("setMassSpaceInertiaTensor: inertia must be greater than 0");
    impl_->inertia = bt(i);
    // From now on buildCompound leaves the inertia alone when shapes change; massFromShapes clears
    // the mark.
    impl_->inertiaFromUser = true;
    applyBodyState();
}

Pose Actor::getCMassLocalPose() const { return impl_->massLocalPose; }

// Moves the centre within the actor without moving the actor. With an unrotated actor at (0, 5, 0)
// and a new centre at (0, 1, 0), the Bullet body's origin lands at (0, 6, 0). The axes in
// massLocalPose.q are kept.
void Actor::setCMassOffsetLocalPosition(const Vec3& p)
{
    scene_->getSDK().record("Actor.setCMassOffsetLocalPosition", this, {p.x, p.y, p.z});
    if (!needsBody("setCMassOffsetLocalPosition")) return;
    if (!finite(p)) return scene_->getSDK().error("setCMassOffsetLocalPosition: position is not finite");
    // Must be read before the centre changes, since actorPose derives the actor's pose from the
    // body's pose and massLocalPose.
    btTransform actor = impl_->actorPose();
    impl_->massLocalPose.p = p;
    buildCompound();
    impl_->setActorPose(actor, true);
    refreshRayBounds(*this);
}

Vec3 Actor::getCMassGlobalPosition() const { return v3(impl_->object->getWorldTransform().getOrigin()); }

// Works out the resulting mass first and returns false, without an error and without changing
// anything, if it would not be above 0, for example with density 0 and no totalMass. Negative or
// NaN arguments are reported as errors.
bool Actor::updateMassFromShapes(float density, float totalMass)
{
    scene_->getSDK().record("Actor.updateMassFromShapes", this, {density, totalMass});
    if (!impl_->body || !(density >= 0) || !(totalMass >= 0))
    {
        scene_->getSDK().error("updateMassFromShapes: needs a body and values >= 0");
        return false;
    }
    float volume = 0;
    for (auto& s : shapes_)
        if (!s->getFlag(kShapeTrigger)) volume += shapeVolume(s->desc_);
    if (!((totalMass > 0 ? totalMass : density * volume) > 0)) return false;
    massFromShapes(density, totalMass);
    return true;
}

Vec3 Actor::getLinearVelocity() const { return impl_->body ? v3(impl_->body->getLinearVelocity()) : Vec3{}; }

void Actor::setLinearVelocity(const Vec3& v)
{
    scene_->getSDK().record("Actor.setLinearVelocity", this, {v.x, v.y, v.z});
    if (!needsBody("setLinearVelocity")) return;
    if (!finite(v)) return scene_->getSDK().error("setLinearVelocity: velocity is not finite");
    impl_->body->setLinearVelocity(bt(v));
    // Setting zero velocity does not wake a sleeping body.
    if (bt(v).length2() > 0) impl_->body->activate(true);
}

Vec3 Actor::getAngularVelocity() const { return impl_->body ? v3(impl_->body->getAngularVelocity()) : Vec3{}; }

void Actor::setAngularVelocity(const Vec3& w)
{
    scene_->getSDK().record("Actor.setAngularVelocity", this, {w.x, w.y, w.z});
    if (!needsBody("setAngularVelocity")) return;
    if (!finite(w)) return scene_->getSDK().error("setAngularVelocity: velocity is not finite");
    impl_->body->setAngularVelocity(bt(w));
    if (bt(w).length2() > 0) impl_->body->activate(true);
}

float Actor::getLinearDamping() const { return impl_->body ? impl_->body->getLinearDamping() : 0; }
float Actor::getAngularDamping() const { return impl_->body ? impl_->body->getAngularDamping() : 0; }

void Actor::setLinearDamping(float d)
{
    scene_->getSDK().record("Actor.setLinearDamping", this, {d});
    if (!needsBody("setLinearDamping")) return;
    if (!(d >= 0) || !std::isfinite(d)) return scene_->getSDK().error("setLinearDamping: damping must be >= 0");
    // Bullet keeps damping within 0..1 per second of drag.
    impl_->body->setDamping(std::min(d, 1.0f), impl_->body->getAngularDamping());
}

void Actor::setAngularDamping(float d)
{
    scene_->getSDK().record("Actor.setAngularDamping", this, {d});
    if (!needsBody("setAngularDamping")) return;
    if (!(d >= 0) || !std::isfinite(d)) return scene_->getSDK().error("setAngularDamping: damping must be >= 0");
    // Bullet sets both dampings in one call, so the other one is read and passed back unchanged.
    impl_->body->setDamping(impl_->body->getLinearDamping(), std::min(d, 1.0f));
}

float Actor::getMaxAngularVelocity() const { return impl_->maxAngularVelocity; }

void Actor::setMaxAngularVelocity(float w)
{
    scene_->getSDK().record("Actor.setMaxAngularVelocity", this, {w});
    if (!needsBody("setMaxAngularVelocity")) return;
    if (!std::isfinite(w)) return scene_->getSDK().error("setMaxAngularVelocity: value is not finite");
    // Only stored, so unlike its neighbours this setter has no need of applyBodyState.
    impl_->maxAngularVelocity = w;
}

float Actor::getCCDMotionThreshold() const { return impl_->CCDMotionThreshold; }

void Actor::setCCDMotionThreshold(float t)
{
    scene_->getSDK().record("Actor.setCCDMotionThreshold", this, {t});
    if (!needsBody("setCCDMotionThreshold")) return;
    if (!(t >= 0) || !std::isfinite(t)) return scene_->getSDK().error("setCCDMotionThreshold: value must be >= 0");
    impl_->CCDMotionThreshold = t;
    applyBodyState();
}

// p is a world position. The result is v + w x r with r measured from the mass centre: for v = 0,
// w = (0, 0, 2) and r = (3, 0, 0) it is (0, 6, 0). Without a body, or for a position that is not
// finite, it is zero.
Vec3 Actor::getPointVelocity(const Vec3& p) const
{
    if (!impl_->body || !finite(p)) return {};
    return v3(impl_->body->getVelocityInLocalPoint(bt(p) - impl_->body->getCenterOfMassPosition()));
}

// Only the point is given in the actor's frame; the velocity returned is still in world axes.
Vec3 Actor::getLocalPointVelocity(const Vec3& p) const
{
    if (!impl_->body || !finite(p)) return {};
    return getPointVelocity(v3(impl_->actorPose() * bt(p)));
}

namespace
{
// One force entry for every mode: impulses apply now, forces during the next step.
void applyForce(btRigidBody& b, const btVector3& f, const btVector3* relPos, bool torque, int mode)
{
    // The smooth modes are treated like their plain counterparts and also act at once.
    const bool impulse = mode == kImpulse || mode == kSmoothImpulse;
    const bool velocity = mode == kVelocityChange || mode == kSmoothVelocityChange;
    btVector3 r = relPos ? *relPos : btVector3(0, 0, 0);
    if (torque)
    {
        if (impulse)
            b.applyTorqueImpulse(f);
        else if (velocity)
            b.setAngularVelocity(b.getAngularVelocity() + f * b.getAngularFactor());
        else if (mode == kAcceleration)
            b.applyTorque(b.getInvInertiaTensorWorld().inverse() * f);
        else
            b.applyTorque(f);
        return;
    }
    // A body with zero inverse mass gets mass 0, so the velocity and acceleration modes below do
    // nothing to it. For mass 4, a velocity change of (1, 0, 0) becomes an impulse of (4, 0, 0),
    // which Bullet divides by the mass again.
    float mass = b.getInvMass() > 0 ? 1 / b.getInvMass() : 0;
    if (impulse)
        b.applyImpulse(f, r);
    else if (velocity)
        b.applyImpulse(f * mass, r);
    else if (mode == kAcceleration)
        b.applyForce(f * mass, r);
    else
        b.applyForce(f, r);
}
}  // namespace

// The common gate of the force methods: it needs a body, a finite vector and a mode from kForce to
// kAcceleration, and reports the error under the name in op. Positions are checked by the callers
// that take one.
bool Actor::forceCall(const char* op, const Vec3& v, int mode) const
{
    if (!needsBody(op)) return false;
    if (!finite(v) || mode < kForce || mode > kAcceleration)
    {
        scene_->getSDK().error((std::string(op) + ": value is not finite or the force mode is unknown").c_str());
        return false;
    }
    return true;
}

void Actor::addForce(const Vec3& f, int mode, bool wakeUp)
{
    scene_->getSDK().record("Actor.addForce", this, {f.x, f.y, f.z, float(mode), wakeUp ? 1.0f : 0.0f});
    if (!forceCall("addForce", f, mode)) return;
    if (wakeUp) impl_->body->activate(true);
    applyForce(*impl_->body, bt(f), nullptr, false, mode);
}

void Actor::addTorque(const Vec3& t, int mode, bool wakeUp)
{
    scene_->getSDK().record("Actor.addTorque", this, {t.x, t.y, t.z, float(mode), wakeUp ? 1.0f : 0.0f});
    if (!forceCall("addTorque", t, mode)) return;
    if (wakeUp) impl_->body->activate(true);
    applyForce(*impl_->body, bt(t), nullptr, true, mode);
}

void Actor::addLocalForce(const Vec3& f, int mode, bool wakeUp)
{
    scene_->getSDK().record("Actor.addLocalForce", this, {f.x, f.y, f.z, float(mode), wakeUp ? 1.0f : 0.0f});
    if (!forceCall("addLocalForce", f, mode)) return;
    if (wakeUp) impl_->body->activate(true);
    // Turned by the actor's axes rather than the body's, because massLocalPose.q may rotate the
    // body frame away from the actor. The force acts at the mass centre.
    applyForce(*impl_->body, impl_->actorPose().getBasis() * bt(f), nullptr, false, mode);
}

void Actor::addLocalTorque(const Vec3& t, int mode, bool wakeUp)
{
    scene_->getSDK().record("Actor.addLocalTorque", this, {t.x, t.y, t.z, float(mode), wakeUp ? 1.0f : 0.0f});
    if (!forceCall("addLocalTorque", t, mode)) return;
    if (wakeUp) impl_->body->activate(true);
    applyForce(*impl_->body, impl_->actorPose().getBasis() * bt(t), nullptr, true, mode);
}

void Actor::addForceAtPos(const Vec3& f, const Vec3& p, int mode, bool wakeUp)
{
    scene_->getSDK().record("Actor.addForceAtPos", this, {f.x, f.y, f.z, p.x, p.y, p.z, float(mode)});
    if (!forceCall("addForceAtPos", f, mode)) return;
    if (!finite(p)) return scene_->getSDK().error("addForceAtPos: position is not finite");
    if (wakeUp) impl_->body->activate(true);
    // Bullet wants the lever arm from the mass centre in world axes, not the position itself.
    btVector3 r = bt(p) - impl_->body->getCenterOfMassPosition();
    applyForce(*impl_->body, bt(f), &r, false, mode);
}

void Actor::addForceAtLocalPos(const Vec3& f, const Vec3& p, int mode, bool wakeUp)
{
    scene_->getSDK().record("Actor.addForceAtLocalPos", this, {f.x, f.y, f.z, p.x, p.y, p.z, float(mode)});
    if (!forceCall("addForceAtLocalPos", f, mode)) return;
    if (!finite(p)) return scene_->getSDK().error("addForceAtLocalPos: position is not finite");
    if (wakeUp) impl_->body->activate(true);
    // The position is in the actor's frame and is taken to world space first; the force itself
    // stays in world axes.
    btVector3 r = impl_->actorPose() * bt(p) - impl_->body->getCenterOfMassPosition();
    applyForce(*impl_->body, bt(f), &r, false, mode);
}

void Actor::raiseBodyFlag(uint32_t flag)
{
    scene_->getSDK().record("Actor.raiseBodyFlag", this, {float(flag)});
    if (!needsBody("raiseBodyFlag")) return;
    impl_->bodyFlags |= flag;
    // A target is kept only while the body is kinematic, so one left from earlier cannot take
    // effect when the flag is raised again.
    impl_->hasTarget = impl_->hasTarget && (impl_->bodyFlags & kBodyKinematic);
    applyBodyState();
}

void Actor::clearBodyFlag(uint32_t flag)
{
    scene_->getSDK().record("Actor.clearBodyFlag", this, {float(flag)});
    if (!needsBody("clearBodyFlag")) return;
    impl_->bodyFlags &= ~flag;
    if (!(impl_->bodyFlags & kBodyKinematic)) impl_->hasTarget = false;
    applyBodyState();
}

// With several bits in flag, all of them must be set. An actor without a body answers false.
bool Actor::readBodyFlag(uint32_t flag) const { return impl_->body && (impl_->bodyFlags & flag) == flag; }

void Actor::raiseActorFlag(uint32_t flag)
{
    scene_->getSDK().record("Actor.raiseActorFlag", this, {float(flag)});
    actorFlags_ |= flag;
    // The flags are input to the pair filters, so cached pairs have to be dropped for a change to
    // show.
    rebuildShapes();
}

void Actor::clearActorFlag(uint32_t flag)
{
    scene_->getSDK().record("Actor.clearActorFlag", this, {float(flag)});
    actorFlags_ &= ~flag;
    rebuildShapes();
}

bool Actor::readActorFlag(uint32_t flag) const { return (actorFlags_ & flag) == flag; }

bool Actor::isSleeping() const
{
    return impl_->body && impl_->body->getActivationState() == ISLAND_SLEEPING;
}

// An actor without a body is passed over without an error. The counter is only recorded; Bullet's
// own deactivation timer starts again from 0.
void Actor::wakeUp(float counter)
{
    scene_->getSDK().record("Actor.wakeUp", this, {counter});
    if (!impl_->body) return;
    impl_->body->activate(true);
    if (impl_->body->getActivationState() != DISABLE_DEACTIVATION) impl_->body->setDeactivationTime(0);
}

// Kinematic bodies are left alone. The velocities are cleared first, so the body does not carry on
// with its old motion when something wakes it.
void Actor::putToSleep()
{
    scene_->getSDK().record("Actor.putToSleep", this, {});
    if (!impl_->body || readBodyFlag(kBodyKinematic)) return;
    impl_->body->setLinearVelocity(btVector3(0, 0, 0));
    impl_->body->setAngularVelocity(btVector3(0, 0, 0));
    impl_->body->setActivationState(ISLAND_SLEEPING);
}

void Actor::setSleepLinearVelocity(float v)
{
    scene_->getSDK().record("Actor.setSleepLinearVelocity", this, {v});
    if (!needsBody("setSleepLinearVelocity")) return;
    // A value that is not finite becomes -1, which makes applyBodyState fall back to the SDK
    // parameter; any negative value does the same.
    impl_->sleepLinear = std::isfinite(v) ? v : -1;
    applyBodyState();
}

void Actor::setSleepAngularVelocity(float v)
{
    scene_->getSDK().record("Actor.setSleepAngularVelocity", this, {v});
    if (!needsBody("setSleepAngularVelocity")) return;
    impl_->sleepAngular = std::isfinite(v) ? v : -1;
    applyBodyState();
}

int Actor::getSolverIterationCount() const { return impl_->solverIterations; }

void Actor::setSolverIterationCount(int count)
{
    scene_->getSDK().record("Actor.setSolverIterationCount", this, {float(count)});
    if (!needsBody("setSolverIterationCount")) return;
    if (count < 1 || count > 255) return scene_->getSDK().error("setSolverIterationCount: count must be 1-255");
    impl_->solverIterations = count;  // the scene solves with the largest count of its bodies
}

// Fills the body part of a descriptor from the current state and leaves d untouched when there is
// no body. Dampings come back as Bullet holds them, so a value of 3 given to a setter reads as 1.
bool Actor::saveBodyToDesc(BodyDesc& d) const
{
    if (!impl_->body) return false;
    d.massLocalPose = impl_->massLocalPose;
    d.massSpaceInertia = v3(impl_->inertia);
    d.mass = impl_->mass;
    d.linearVelocity = getLinearVelocity();
    d.angularVelocity = getAngularVelocity();
    d.wakeUpCounter = isSleeping() ? 0 : 0.4f;
    d.linearDamping = getLinearDamping();
    d.angularDamping = getAngularDamping();
    d.maxAngularVelocity = impl_->maxAngularVelocity;
    d.CCDMotionThreshold = impl_->CCDMotionThreshold;
    d.flags = impl_->bodyFlags;
    // The kinematic state already travels in flags, and ActorDesc::isValid accepts either form.
    d.kinematic = false;
    d.sleepLinearVelocity = impl_->sleepLinear;
    d.sleepAngularVelocity = impl_->sleepAngular;
    d.solverIterationCount = impl_->solverIterations;
    return true;
}


// The Shape object stays the same, so pointers to it remain valid; only its descriptor and the
// Bullet shapes made from it are replaced. An invalid descriptor leaves everything as it was and
// reports what as the error text.
void Actor::changeShape(Shape& shape, const ShapeDesc& desc, const char* what)
{
    if (!desc.isValid()) return scene_->getSDK().error(what);
    shape.desc_ = desc;
    buildCompound();
}
}  // namespace physics3d
