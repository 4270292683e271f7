/*
 * Bounces particles off the surfaces they meet in a step, either the planes of assigned transforms
 * or the scene through raycasts. Update gathers the settings into a CollisionParameters, detection
 * fills one CollisionHit per particle, and resolving turns the accepted hits into a new position
 * and velocity, a lifetime loss, sub-emitter triggers and possibly an event or a kill. The hits
 * array runs parallel to the particles, so a particle that changes slot must take its hit along.
 * Plane mode reads planes that PreparePlanes left in the state; world mode keeps its ray window
 * and budget there between steps.
 */
#include "Runtime/Particles/Modules/CollisionModule.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Particles/ParticleCollisionEvents.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ParticleSystemUtils.h"
#include "Runtime/Scene/RaycastInterface.h"

namespace collisionmodule
{
// Marks an empty hit in the d field. ResolveCollisions compares for exact equality, so ClearHit
// must store this very value.
constexpr float kNoHit = FLT_MAX;
constexpr float kWorldOffset = 1e-5f;
constexpr float kMinVoxelSize = 0.01f;

inline Vector3f HitNormal(const CollisionHit& hit) { return Vector3f(hit.normal[0], hit.normal[1], hit.normal[2]); }

inline void ClearHit(CollisionHit& hit, int identifiers)
{
    hit.normal[0] = hit.normal[1] = hit.normal[2] = 0.0f;
    hit.d = kNoHit;
    hit.exact = false;
    hit.colliderInstanceID = identifiers;
    hit.bodyInstanceID = identifiers;
}

// Leaves the exact flag alone, because DetectWorldCollisions sets it before the rays are cast.
inline void SetHit(CollisionHit& hit, const Vector3f& normal, float d, int colliderID, int bodyID)
{
    hit.normal[0] = normal.x;
    hit.normal[1] = normal.y;
    hit.normal[2] = normal.z;
    hit.d = d;
    hit.colliderInstanceID = colliderID;
    hit.bodyInstanceID = bodyID;
}

// Where the particle was before this step: its whole movement of the step taken back.
inline Vector3f PreviousPosition(const ParticleSystemParticles& ps, size_t i, float dt)
{
    return ps.position[i] - (ps.velocity[i] + ps.animatedVelocity[i]) * dt;
}

inline float Clamp(float value, float lo, float hi, float fallback)
{
    // Has to precede the comparisons, which a NaN would fall through. An infinite value also takes
    // the fallback and not the nearer bound: an infinite bounce becomes 1, not 2.
    if (!std::isfinite(value))
        return fallback;
    return value < lo ? lo : (value > hi ? hi : value);
}
} // namespace collisionmodule

CollisionModule::CollisionModule() : ParticleSystemModule(false) {}

void CollisionModule::CheckConsistency()
{
    using collisionmodule::Clamp;
    dampen = Clamp(dampen, 0.0f, 1.0f, 0.0f);
    bounce = Clamp(bounce, 0.0f, 2.0f, 1.0f);
    energyLossOnCollision = Clamp(energyLossOnCollision, 0.0f, 1.0f, 0.0f);
    if (!std::isfinite(minKillSpeed))
        minKillSpeed = 0.0f;
    particleRadius = Clamp(particleRadius, 0.01f, FLT_MAX, 0.01f);
    // The cache divides positions by the voxel size: a zero or tiny size would make every cell saturate.
    voxelSize = Clamp(voxelSize, collisionmodule::kMinVoxelSize, FLT_MAX, 0.5f);
}

void CollisionModule::PreparePlanes(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state) const
{
    // Drops the planes of an earlier call first, so a module with no assigned transform ends with
    // a null pointer and a count of zero.
    FreePlanes(state);
    Transform* transforms[kMaxPlanes];
    int count = 0;
    for (int p = 0; p < kMaxPlanes; ++p)
        if (Transform* transform = plane[p])
            transforms[count++] = transform;
    if (count == 0)
        return;

    // The state owns this block until FreePlanes releases it. It is raw memory, hence the
    // placement new for each element below.
    Vector4f* planes = static_cast<Vector4f*>(VELMO_MALLOC_ALIGNED(kMemParticles, count * sizeof(Vector4f), 16));
    for (int p = 0; p < count; ++p)
    {
        Vector3f normal = RotateVectorByQuat(transforms[p]->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        Vector3f point = transforms[p]->GetPosition();
        if (roState.moveWithTransform)
        {
            // Particles that move with the transform are stored in local space, so the plane is
            // brought there once instead of converting every particle to world space.
            normal = state.worldToLocal.MultiplyVector3(normal);
            point = state.worldToLocal.MultiplyPoint3(point);
        }
        float distance = -Dot(normal, point);
        const float length = Magnitude(normal);
        // DetectPlaneCollisions compares the plane equation with a radius, which needs a unit
        // normal. Dividing the distance by the same length keeps the plane in place: normal (0, 2,
        // 0) with distance -6 becomes (0, 1, 0) with -3, and both describe y = 3.
        if (length > 0.0f)
        {
            normal = normal / length;
            distance /= length;
        }
        new (&planes[p]) Vector4f(normal.x, normal.y, normal.z, distance);
    }
    state.collisionPlanes = planes;
    state.numCollisionPlanes = count;
}

void CollisionModule::FreePlanes(ParticleSystemState& state)
{
    if (state.collisionPlanes != nullptr)
        VELMO_FREE(kMemParticles, state.collisionPlanes);
    // Clearing the pointer makes a repeated call harmless, and the zero count keeps the detection
    // loop away from the released block.
    state.collisionPlanes = nullptr;
    state.numCollisionPlanes = 0;
}

void CollisionModule::Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                             ParticleSystemParticles& ps, size_t fromIndex, float dt)
{
    const size_t count = ps.GetParticleCount();
    if (fromIndex >= count)
        return;
    ps.SetUsesCollisionEvents(collisionMessages);

    const bool world = type == kCollisionWorld;
    CollisionParameters params;
    // The normal part of a reflected vector ends up scaled by 1 - inverseBounce, that is by
    // bounce. Bounce 0 gives 1 here and removes that part, 1 gives 0 and keeps it whole, 2 gives
    // -1 and doubles it.
    params.inverseBounce = 1.0f - bounce;
    params.energyLossOnCollision = energyLossOnCollision;
    params.minKillSpeedSqr = minKillSpeed * minKillSpeed;
    params.particleRadius = particleRadius;
    params.inverseDampen = 1.0f - dampen;
    // A null cache is the signal for the other methods to cast one exact ray for each particle and
    // ignore the window.
    params.cache = world && quality > 0 ? &voxelCache : nullptr;
    params.raycast = GetRaycastInterface();
    params.rayBudget = std::max(state.rayBudget, 0);
    const bool windowValid = state.nextRaycastIndex >= 0 && static_cast<size_t>(state.nextRaycastIndex) < count;
    // A stored index past the particle count restarts the window at fromIndex. With 100 particles
    // and a budget of 30 on each step, the windows start at 0, 30, 60 and 90; the next index, 120,
    // is out of range and leads back to 0.
    params.windowStart = windowValid ? std::max(static_cast<size_t>(state.nextRaycastIndex), fromIndex) : fromIndex;
    params.voxelSize = voxelSize;

    CollisionDetectionResult result;
    DetectCollisions(roState, state, ps, fromIndex, dt, params, result);

    // The next step's window starts after this one's budget (wrapping once it passes the count).
    const long long next = static_cast<long long>(params.windowStart) + params.rayBudget;
    state.nextRaycastIndex = static_cast<int>(std::min<long long>(next, INT_MAX));
    state.rayBudget = std::max(0, state.rayBudget - static_cast<int>(result.raysCast));

    // Without a ray, a lookup or a plane hit, all entries are still cleared and there is nothing
    // to resolve.
    if (result.raysCast + result.cacheLookups + result.planeHits == 0)
        return;
    ResolveCollisions(roState, state, ps, fromIndex, dt, params, result);
    if (ps.usesCollisionEvents)
        ps.collisionEvents.Sort();
}

void CollisionModule::DetectCollisions(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                       const ParticleSystemParticles& ps, size_t fromIndex, float dt,
                                       const CollisionParameters& params, CollisionDetectionResult& result)
{
    const size_t count = ps.GetParticleCount();
    // The new entries hold garbage until cleared, and the loop below clears only those from
    // fromIndex on. Later passes must not read below that index.
    result.hits.resize_uninitialized(count);
    for (size_t i = fromIndex; i < count; ++i)
        collisionmodule::ClearHit(result.hits[i], type == kCollisionWorld ? -1 : 0);
    if (type != kCollisionWorld)
        DetectPlaneCollisions(roState, state, ps, fromIndex, params, result);
    else if (params.raycast != nullptr)
        DetectWorldCollisions(roState, state, ps, fromIndex, dt, params, result);
}

void CollisionModule::DetectPlaneCollisions(const ParticleSystemReadOnlyState& roState,
                                            const ParticleSystemState& state, const ParticleSystemParticles& ps,
                                            size_t fromIndex, const CollisionParameters& params,
                                            CollisionDetectionResult& result) const
{
    const size_t count = ps.GetParticleCount();
    for (size_t i = fromIndex; i < count; ++i)
    {
        for (int p = 0; p < state.numCollisionPlanes; ++p)
        {
            const Vector4f& plane = state.collisionPlanes[p];
            const Vector3f normal(plane.x, plane.y, plane.z);
            // The signed distance also catches particles behind the plane: with radius 0.5,
            // distances of 0.4 and -3 both count as hits. The first match in array order wins, not
            // the nearest plane, so a particle gets at most one plane hit per step.
            if (Dot(normal, ps.position[i]) + plane.w <= params.particleRadius)
            {
                collisionmodule::SetHit(result.hits[i], normal, plane.w, 0, 0);
                ++result.planeHits;
                break;
            }
        }
    }
}

void CollisionModule::DetectWorldCollisions(const ParticleSystemReadOnlyState& roState,
                                            const ParticleSystemState& state, const ParticleSystemParticles& ps,
                                            size_t fromIndex, float dt, const CollisionParameters& params,
                                            CollisionDetectionResult& result)
{
    const size_t count = ps.GetParticleCount();
    const bool useCache = params.cache != nullptr;
    const bool local = roState.moveWithTransform;
    // With the cache, only the particles in the window get a ray. With 100 particles, a start of
    // 30 and a budget of 30, rays go to 30..59 and the rest use the cache. Without it the range is
    // everything from fromIndex, whatever the budget.
    const size_t begin = useCache ? std::min(params.windowStart, count) : fromIndex;
    const size_t end = useCache ? std::min(count, begin + static_cast<size_t>(params.rayBudget)) : count;
    // With the cache a ray looks four voxels ahead, so that its hit serves the particles of the cell.
    const float lookAhead = std::max(params.voxelSize, 4.0f * params.voxelSize);

    dynamic_array<SegmentRecord> segments;
    segments.resize_uninitialized(end - begin);
    for (size_t i = begin; i < end; ++i)
    {
        const Vector3f from = collisionmodule::PreviousPosition(ps, i, dt);
        Vector3f to = ps.position[i];
        if (useCache)
        {
            const Vector3f movement = to - from;
            const float length = Magnitude(movement);
            // A particle that did not move still gets a segment, of zero length, so that segment s
            // keeps belonging to particle begin + s.
            const Vector3f direction = length > 0.0f ? movement / length : Vector3f();
            to = from + direction * lookAhead;
        }
        // A look-ahead ray can hit something beyond this step's movement, so with the cache its
        // hit is not exact and ResolveCollisions must check that the surface was really crossed.
        result.hits[i].exact = !useCache;
        SegmentRecord& segment = segments[i - begin];
        segment.userData = 0.0f;
        // Rays are cast in world space, so local particles are converted here and their hits
        // converted back below.
        segment.start = local ? state.localToWorld.MultiplyPoint3(from) : from;
        segment.end = local ? state.localToWorld.MultiplyPoint3(to) : to;
    }
    result.raysCast = segments.size();

    if (!segments.empty())
    {
        dynamic_array<RaycastSegmentHit> hits;
        hits.resize_uninitialized(segments.size());
        const int written = params.raycast->BatchedRaycast(segments, hits.data(), static_cast<int>(collidesWith.m_Bits),
                                                            useCache);
        // The returned count and the segment indices are both checked, because they are used to
        // index hits, segments and result.hits.
        const int hitCount = std::min(std::max(written, 0), static_cast<int>(segments.size()));
        for (int h = 0; h < hitCount; ++h)
        {
            const RaycastSegmentHit& hit = hits[h];
            if (hit.segmentIndex < 0 || static_cast<size_t>(hit.segmentIndex) >= segments.size())
                continue;
            Vector3f point = hit.hit.point;
            Vector3f normal = hit.hit.normal;
            if (local)
            {
                point = state.worldToLocal.MultiplyPoint3(point);
                normal = state.worldToLocal.MultiplyVector3(normal);
            }
            // Follows the convention Dot(normal, p) + d = 0 for points on the surface: a hit at
            // height 3 with an upward normal gives d = -3.
            const float d = -Dot(point, normal);
            collisionmodule::SetHit(result.hits[begin + hit.segmentIndex], normal, d, hit.hit.colliderInstanceID,
                                    hit.hit.bodyInstanceID);
            if (useCache)
            {
                const SegmentRecord& segment = segments[hit.segmentIndex];
                params.cache->Store(segment.start, segment.end - segment.start, Vector4f(normal.x, normal.y, normal.z, d),
                                    hit.hit.colliderInstanceID, hit.hit.bodyInstanceID, params.voxelSize);
            }
        }
    }

    if (!useCache)
        return;
    // The lookups run after the ray hits have been stored, so particles outside the window can
    // already use planes found in this step. The two calls cover the ranges before and after the
    // window.
    LookupCachedCollisions(roState, state, ps, fromIndex, begin, dt, params, result);
    LookupCachedCollisions(roState, state, ps, end, count, dt, params, result);
    result.cacheLookups = count - fromIndex - result.raysCast;
}

void CollisionModule::LookupCachedCollisions(const ParticleSystemReadOnlyState& roState,
                                             const ParticleSystemState& state, const ParticleSystemParticles& ps,
                                             size_t fromIndex, size_t toIndex, float dt,
                                             const CollisionParameters& params,
                                             CollisionDetectionResult& result) const
{
    const bool local = roState.moveWithTransform;
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        CollisionHit& hit = result.hits[i];
        collisionmodule::ClearHit(hit, -1);
        Vector3f from = collisionmodule::PreviousPosition(ps, i, dt);
        Vector3f direction = ps.position[i] - from;
        if (local)
        {
            from = state.localToWorld.MultiplyPoint3(from);
            // The direction goes through MultiplyVector3, not MultiplyPoint3, because the
            // transform's translation must not affect it.
            direction = state.localToWorld.MultiplyVector3(direction);
        }
        Vector4f plane;
        SInt32 colliderID, bodyID;
        if (params.cache->Find(from, direction, plane, colliderID, bodyID, params.voxelSize))
            collisionmodule::SetHit(hit, Vector3f(plane.x, plane.y, plane.z), plane.w, colliderID, bodyID);
    }
}

void CollisionModule::ResolveCollisions(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                        ParticleSystemParticles& ps, size_t fromIndex, float dt,
                                        const CollisionParameters& params, CollisionDetectionResult& result) const
{
    const bool world = type == kCollisionWorld;
    // A local count, because each kill shortens the live range while the container keeps its size
    // until the Resize after the loop.
    size_t count = ps.GetParticleCount();
    size_t i = fromIndex;
    while (i < count)
    {
        const CollisionHit& hit = result.hits[i];
        if (hit.d == collisionmodule::kNoHit)
        {
            ++i;
            continue;
        }
        const Vector3f normal = collisionmodule::HitNormal(hit);
        const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
        Vector3f point;
        if (world)
        {
            const Vector3f disp = v * dt;
            // The velocity has not been changed by the collision yet, so this gives the same start
            // point that detection used.
            const Vector3f prev = ps.position[i] - disp;
            const float dn = Dot(normal, disp);
            // A cached plane must be crossed within this step, moving against its normal. A ray's own
            // hit needs no test, but a movement along the surface has no crossing point to put it at.
            const bool against = hit.exact ? dn != 0.0f : dn < 0.0f;
            // The fraction of the step at which the plane is reached. With an upward normal, d =
            // 0, a start height of 1 and a displacement of -4, it is -(0 + 1) / -4 = 0.25. The
            // range test below is negated so that a NaN fails it as well.
            const float t = against ? -(hit.d + Dot(normal, prev)) / dn : 0.0f;
            if (!against || (!hit.exact && !(t >= 0.0f && t <= 1.0f)))
            {
                ++i;
                continue;
            }
            // The small offset puts the contact point just in front of the surface instead of on
            // it.
            point = prev + disp * t + normal * collisionmodule::kWorldOffset;
        }
        else
        {
            const float dist = hit.d + Dot(normal, ps.position[i]);
            const float a = Dot(normal, v);
            // Zero speed along the normal would divide by zero below: such a particle never
            // reaches the distance sought.
            if (dist > params.particleRadius || a == 0.0f)
            {
                ++i;
                continue;
            }
            // Solves for the time at which the centre is one radius from the plane. With radius
            // 0.5, distance 0.1 and a normal speed of -2, t is 0.4 / -2 = -0.2, so the contact
            // lies 0.2 back along the path.
            const float t = (params.particleRadius - dist) / a;
            point = ps.position[i] + v * t;
        }

        CollideParticle(roState, state, ps, i, point, normal, hit.colliderInstanceID, hit.bodyInstanceID, v, params);

        // Both tests need the values CollideParticle has just written. The speed is compared
        // squared to avoid a root, and a minKillSpeed of 0 kills nothing, since a square is never
        // below zero.
        if (ps.lifetime[i] < 0.0f || SqrMagnitude(ps.velocity[i] + ps.animatedVelocity[i]) < params.minKillSpeedSqr)
        {
            // The last particle takes this slot, its hit with it; the slot is looked at again.
            result.hits[i] = result.hits[count - 1];
            // Must follow the copy of the hit, which still needs the old count to find the last
            // entry.
            KillParticleWithDeathSubEmitters(roState, state, ps, i, count);
            continue;
        }
        ++i;
    }
    if (count != ps.GetParticleCount())
        ps.Resize(count);
}

void CollisionModule::CollideParticle(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                      ParticleSystemParticles& ps, size_t index, const Vector3f& point,
                                      const Vector3f& normal, int colliderInstanceID, int bodyInstanceID,
                                      const Vector3f& velocity, const CollisionParameters& params) const
{
    // Mirrored to the front of the surface, damped, its distance from the surface scaled by the bounce.
    const Vector3f D = ps.position[index] - point;
    const Vector3f R = (D - 2.0f * Dot(D, normal) * normal) * params.inverseDampen;
    // With normal (0, 1, 0), D = (1, -2, 0), dampen 0.5 and bounce 0.5, mirroring gives (1, 2, 0),
    // damping (0.5, 1, 0) and the bounce (0.5, 0.5, 0). The mirroring is only right for a unit
    // normal.
    ps.position[index] = point + R - normal * Dot(R, normal) * params.inverseBounce;

    Vector3f V = (velocity - 2.0f * Dot(velocity, normal) * normal) * params.inverseDampen;
    V = V - normal * Dot(V, normal) * params.inverseBounce;
    // The reflection was worked out for the total velocity, so the animated part is taken off
    // again to make the sum equal V.
    ps.velocity[index] = V - ps.animatedVelocity[index];

    const dynamic_array<SubEmitterEmissionData>& subEmitters = state.subEmitterEmissionData[kSubEmitterCollision];
    for (size_t j = 0; j < subEmitters.size(); ++j)
    {
        // A fresh accumulator for each trigger, so no emission state carries over between
        // sub-emitters or collisions. Position and velocity are already the bounced ones at this
        // point.
        ParticleEmissionState accumulator;
        TriggerSubEmitter(accumulator, subEmitters[j], roState, state, ps, kSubEmitterCollision, static_cast<int>(j),
                          index, 0.0f, 0.0001f, 1.0f);
    }

    // The loss is a share of the starting lifetime, not of what remains: with 4 at the start and a
    // loss of 0.25, each collision takes 1. ResolveCollisions kills the particle once the result
    // is below zero.
    ps.lifetime[index] -= params.energyLossOnCollision * ps.startLifetime[index];

    // Plane hits carry a collider ID of 0, so they record no event.
    if (!ps.usesCollisionEvents || colliderInstanceID == 0)
        return;
    ParticleCollisionEvent event;
    event.intersection = point;
    event.normal = normal;
    // This is the velocity before the bounce, passed in by the caller, since ps.velocity has
    // already been overwritten.
    event.velocity = velocity;
    // Events are recorded in world space, whichever space the particles are simulated in.
    if (roState.moveWithTransform)
    {
        event.intersection = state.localToWorld.MultiplyPoint3(point);
        event.normal = state.localToWorld.MultiplyVector3(normal);
        event.velocity = state.localToWorld.MultiplyVector3(velocity);
    }
    event.colliderInstanceID = colliderInstanceID;
    event.bodyInstanceID = bodyInstanceID;
    ps.collisionEvents.Add(event);
}
