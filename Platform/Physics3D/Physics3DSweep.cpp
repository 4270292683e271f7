/*
 * Moves a box, sphere or capsule in a straight line through a scene and collects the first contact
 * with each shape it meets. sweepAll checks the request, drops shapes by filter and by bounding
 * box, then runs Bullet's convex cast on one child at a time, with a fresh Nearest taking the
 * result. Casting child by child is what yields one hit per shape instead of one per actor.
 * sweepClosest takes the front of that sorted list, so it costs as much as the full sweep.
 */
#include "Platform/Physics3D/Physics3DSweep.h"

#include "Platform/Physics3D/Physics3DInternal.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace physics3d
{
namespace sweep
{
btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btTransform toBt(const Pose& p)
{
    // Normalised so that a quaternion slightly off unit length still gives a pure rotation.
    return btTransform(btQuaternion(p.q.x, p.q.y, p.q.z, p.q.w).normalized(), toBt(p.p));
}

// nullptr marks a type that cannot be swept, which sweepAll reports as an error.
std::unique_ptr<btConvexShape> castShape(const ShapeDesc& d)
{
    switch (d.type)
    {
    case ShapeType::Box: return std::make_unique<btBoxShape>(toBt(d.dimensions));
    case ShapeType::Sphere: return std::make_unique<btSphereShape>(d.radius);
    case ShapeType::Capsule: return std::make_unique<btCapsuleShape>(d.radius, d.height);
    default: return nullptr;
    }
}

// The nearest hit of the cast against one child shape.
struct Nearest : btCollisionWorld::ConvexResultCallback
{
    bool hit = false;
    btVector3 normal, point;
    int triangle = 0;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        // A mesh child can report several triangles; one farther than the best so far is ignored.
        // The fraction starts at 1, the end of the motion.
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        hit = true;
        m_closestHitFraction = r.m_hitFraction;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        point = r.m_hitPointLocal;
        // Mesh children name the triangle; convex children leave no shape info.
        const btCollisionWorld::LocalShapeInfo* info = r.m_localShapeInfo;
        triangle = info && info->m_triangleIndex >= 0 ? info->m_triangleIndex : 0;
        // Returning the new fraction lets Bullet cut the rest of the cast short.
        return r.m_hitFraction;
    }
};
}  // namespace sweep

std::vector<SweepHit> sweepAll(const Scene& scene, const ShapeDesc& cast, const Pose& from, const Vec3& dir,
                               float distance, const SweepFilter& filter)
{
    using namespace sweep;
    std::vector<SweepHit> hits;
    btVector3 d = toBt(dir);
    std::unique_ptr<btConvexShape> shape = castShape(cast);
    // The negated comparison also refuses NaN. An infinite distance is refused because the cast
    // needs an end pose.
    if (!shape || !cast.isValid() || !std::isfinite(d.length2()) || d.length2() == 0 || !(distance >= 0) ||
        !std::isfinite(distance))
    {
        scene.getSDK().error("sweep: needs a box, sphere or capsule, a direction and a finite distance >= 0");
        return hits;
    }
    d.normalize();
    if (scene.isParked()) return hits;  // a holding scene holds nothing to meet
    btTransform start = toBt(from) * toBt(cast.localPose);
    btTransform end = start;
    end.setOrigin(start.getOrigin() + d * distance);
    btVector3 lo0, hi0, lo1, hi1;
    shape->getAabb(start, lo0, hi0);
    shape->getAabb(end, lo1, hi1);
    // The cast does not rotate on its way, so the box around both end boxes encloses the whole
    // path.
    lo0.setMin(lo1);
    hi0.setMax(hi1);
    for (auto& actor : scene.getActors())
    {
        if (actor.get() == filter.ignore) continue;
        const ActorImpl& impl = actor->internal();
        const auto& shapes = actor->getShapes();
        for (size_t i = 0; i < shapes.size(); ++i)
        {
            Shape& s = *shapes[i];
            if (s.getType() == ShapeType::Wheel) continue;  // a wheel is a ray, nothing meets it
            // Bit n admits group n: a mask of 6 lets groups 1 and 2 through. The shift binds
            // before the &.
            if (!(filter.groups >> s.getGroup() & 1u)) continue;
            if (!filter.hitTriggers && s.getFlag(kShapeTrigger)) continue;
            const btCollisionShape* child = impl.children[i].get();
            // Child transforms are relative to the compound, so they have to be combined with the
            // body's own transform.
            btTransform world = impl.object->getWorldTransform() * impl.compound->getChildTransform(int(i));
            btVector3 lo, hi;
            child->getAabb(world, lo, hi);
            if (!TestAabbAgainstAabb2(lo, hi, lo0, hi0)) continue;
            btCollisionObjectWrapper wrap(nullptr, child, impl.object.get(), world, -1, int(i));
            Nearest near;
            btCollisionWorld::objectQuerySingleInternal(shape.get(), start, end, &wrap, near, 0);
            if (!near.hit) continue;
            btVector3 n = near.normal.length2() > 0 ? near.normal.normalized() : -d;
            // Keeps the promise that the normal opposes the motion, whichever side the cast
            // reported.
            if (n.dot(d) > 0) n = -n;  // against the motion
            // The fraction covers the whole motion, so 0.25 of a distance of 8 is 2.
            hits.push_back({&s, fromBt(near.point), fromBt(n), near.m_closestHitFraction * distance,
                            uint32_t(near.triangle)});
        }
    }
    // Hits at equal distances come in no fixed order.
    std::sort(hits.begin(), hits.end(), [](const SweepHit& a, const SweepHit& b) { return a.distance < b.distance; });
    return hits;
}

bool sweepClosest(const Scene& scene, const ShapeDesc& cast, const Pose& from, const Vec3& dir, float distance,
                  const SweepFilter& filter, SweepHit& hit)
{
    std::vector<SweepHit> hits = sweepAll(scene, cast, from, dir, distance, filter);
    // On a miss the caller's hit is left untouched.
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}
}  // namespace physics3d
