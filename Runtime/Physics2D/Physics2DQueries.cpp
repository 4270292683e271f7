/*
 * Answers point, segment and 3D ray queries against the Box2D world. The point and segment queries
 * build a QueryFilter, let a Box2D callback object collect the colliders that pass it, then sort
 * the result array and return its size. Raycast first gathers the colliders around its start
 * through the point overlap, then casts. GetRayIntersectionAll flattens its ray into a Raycast to
 * get candidates, then tests each one at its own depth. The output arrays are cleared on entry, so
 * a refused query leaves them empty.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Scene/Transform.h"

namespace
{
// Below this squared length the segment is a point (Box2D refuses such rays).
constexpr float kPointSegmentSqr = 1.4210855e-14f;
// Replaces an infinite distance, because the end point has to be finite: Raycast answers 0 for a
// non-finite end.
constexpr float kInfiniteRayLength = 100000.0f;
constexpr float kParallelEpsilon = 0.000001f;

bool IsFinite(const Vector2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool IsFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The z that filtering and sorting use; a collider without a game object or transform counts as
// lying at 0.
float DepthOf(const Collider2D& collider)
{
    const GameObject* go = collider.GetGameObjectOrNull();
    const Transform* transform = go != nullptr ? static_cast<const Transform*>(go->GetTransformComponent()) : nullptr;
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

// The layer mask, depth range and trigger rule every query applies.
struct QueryFilter
{
    int layerMask;
    float minDepth;
    float maxDepth;
    bool hitTriggers;

    QueryFilter(int mask, float minZ, float maxZ) : layerMask(mask)
    {
        // A NaN bound opens its side of the range; kept as NaN it would fail the comparison in
        // Accept and reject every collider. Infinite bounds become the largest finite floats.
        minDepth = std::isnan(minZ) ? -FLT_MAX : std::clamp(minZ, -FLT_MAX, FLT_MAX);
        maxDepth = std::isnan(maxZ) ? FLT_MAX : std::clamp(maxZ, -FLT_MAX, FLT_MAX);
        // The bounds may come in either order: 5 and -5 are stored as -5 to 5.
        // GetRayIntersectionAll depends on this for rays that run toward lower z.
        if (minDepth >= maxDepth)
            std::swap(minDepth, maxDepth);
        const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
        // Without a settings manager, sensors count as hits.
        hitTriggers = settings == nullptr || settings->m_RaycastsHitTriggers;
    }

    // The fixture's collider when it passes, else null.
    Collider2D* Accept(b2Fixture* fixture) const
    {
        if (fixture->IsSensor() && !hitTriggers)
            return nullptr;
        // The fixture's user data must hold a Collider2D address; a fixture with 0 there is passed
        // over.
        Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
        if (collider == nullptr)
            return nullptr;
        const GameObject* go = collider->GetGameObjectOrNull();
        // The range test precedes the shift, since shifting a 32-bit value by 32 or more is
        // undefined. Layer 3 tests the bit of value 8, so a mask of 8 accepts it and a mask of 4
        // does not.
        if (go == nullptr || go->GetLayer() >= 32 || (layerMask & (1u << go->GetLayer())) == 0)
            return nullptr;
        const float z = DepthOf(*collider);
        return z >= minDepth && z <= maxDepth ? collider : nullptr;
    }
};

class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const QueryFilter& filter, const b2Vec2& point, dynamic_array<Collider2D*>& out)
        : m_Filter(filter), m_Point(point), m_Out(out) {}

    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = m_Filter.Accept(fixture);
        // A collider may own several fixtures but is listed once. The shape test is still needed,
        // because the tree compares padded boxes and also reports fixtures that the point misses.
        if (collider != nullptr && std::find(m_Out.begin(), m_Out.end(), collider) == m_Out.end() &&
            fixture->TestPoint(m_Point))
            m_Out.push_back(collider);
        // True keeps the tree query going; false would end it at this fixture.
        return true;
    }

private:
    // Held by reference, so the filter must outlive this object.
    const QueryFilter& m_Filter;
    b2Vec2 m_Point;
    dynamic_array<Collider2D*>& m_Out;
};

class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const QueryFilter& filter, const Vector2f& start, dynamic_array<RaycastHit2D>& out)
        : m_Filter(filter), m_Start(start), m_Out(out) {}

    float ReportFixture(b2Fixture* fixture, const b2Vec2& p, const b2Vec2& n, float fraction) override
    {
        Collider2D* collider = m_Filter.Accept(fixture);
        // Returning 1 keeps the ray at full length, so a rejected fixture hides nothing behind it.
        if (collider == nullptr)
            return 1.0f;
        RaycastHit2D hit;
        hit.point = hit.centroid = Vector2f(p.x, p.y);
        hit.normal = Vector2f(n.x, n.y);
        hit.distance = fraction == 0.0f ? 0.0f : Magnitude(hit.point - m_Start);
        hit.fraction = fraction;
        hit.collider = collider;
        // One hit per collider (a polygon's pieces, a chain's edges): the nearest.
        for (RaycastHit2D& existing : m_Out)
            if (existing.collider == collider)
            {
                // Colliders around the start are already listed with fraction 0, so no hit from
                // the cast can replace their entry.
                if (fraction < existing.fraction)
                    existing = hit;
                return 1.0f;
            }
        m_Out.push_back(hit);
        return 1.0f;  // never shorten: every collider along the ray counts
    }

private:
    const QueryFilter& m_Filter;
    Vector2f m_Start;
    dynamic_array<RaycastHit2D>& m_Out;
};

int OverlapPointFiltered(const Vector2f& point, const QueryFilter& filter, dynamic_array<Collider2D*>& out)
{
    out.clear();
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr || !IsFinite(point))
        return 0;
    const b2Vec2 p(point.x, point.y);
    OverlapPointQuery2D query(filter, p, out);
    b2AABB box;
    // A box of no size is enough: it overlaps each tree box that contains the point.
    box.lowerBound = box.upperBound = p;
    world->QueryAABB(&query, box);
    // Lowest z first; equal depths keep the order in which the tree reported them.
    std::stable_sort(out.begin(), out.end(), [](Collider2D* a, Collider2D* b) { return DepthOf(*a) < DepthOf(*b); });
    return static_cast<int>(out.size());
}
} // namespace

int Physics2DManager::OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                                   dynamic_array<Collider2D*>& out)
{
    // The temporary filter lives until the call returns, which covers the query object that refers
    // to it.
    return OverlapPointFiltered(point, QueryFilter(layerMask, minDepth, maxDepth), out);
}

int Physics2DManager::Raycast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                              dynamic_array<RaycastHit2D>& out)
{
    out.clear();
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr || !IsFinite(start) || !IsFinite(end))
        return 0;
    const QueryFilter filter(layerMask, minDepth, maxDepth);

    // Colliders around the start come first, facing back along the ray.
    const Vector2f back = start - end;
    const bool isPoint = SqrMagnitude(back) <= kPointSegmentSqr;
    // For a segment from (0, 0) to (4, 0), back is (-4, 0) and the normal (-1, 0). The point case
    // is split off to avoid dividing by a length near zero.
    const Vector2f backNormal = isPoint ? Vector2f() : back / Magnitude(back);
    dynamic_array<Collider2D*> inside(kMemTempAlloc);
    OverlapPointFiltered(start, filter, inside);
    for (Collider2D* collider : inside)
    {
        RaycastHit2D hit;
        // Distance and fraction keep their default 0, which puts these hits at the front of the
        // sort below.
        hit.centroid = hit.point = start;
        hit.normal = backNormal;
        hit.collider = collider;
        out.push_back(hit);
    }
    if (isPoint)
        return static_cast<int>(out.size());  // Box2D refuses a ray of no length

    Raycast2DQuery query(filter, start, out);
    world->RayCast(&query, b2Vec2(start.x, start.y), b2Vec2(end.x, end.y));
    // The sort must be stable: hits around the start were added first, in depth order, and stay
    // ahead of cast hits that also have fraction 0.
    std::stable_sort(out.begin(), out.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    return static_cast<int>(out.size());
}

int Physics2DManager::GetRayIntersectionAll(const Ray& ray, float distance, int layerMask, dynamic_array<RaycastHit2D>& out)
{
    out.clear();
    const Vector3f& origin = ray.GetOrigin();
    const float length = Magnitude(ray.GetDirection());
    if (!IsFinite(origin) || !IsFinite(ray.GetDirection()) || !(length > 0.0f) || std::isnan(distance))
        return 0;
    // With a unit direction, t below is a length along the ray in world units.
    const Vector3f d = ray.GetDirection() / length;
    const bool infinite = distance == INFINITY;
    const float rayLength = infinite ? kInfiniteRayLength : distance;
    // For a finite ray, t * scale is the share of the ray travelled: from z -10 straight up with
    // distance 20, a collider at z 0 has t 10 and gets 0.5. For an infinite ray t stays unscaled.
    const float scale = infinite ? 1.0f : 1.0f / distance;
    const Vector3f end = origin + d * rayLength;
    // Also keeps the division by d.z below away from zero, and stops a distance of 0, for which
    // the end equals the origin.
    if (std::fabs(origin.z - end.z) < kParallelEpsilon || std::fabs(d.z) < kParallelEpsilon)
        return 0;  // parallel to the plane

    dynamic_array<RaycastHit2D> candidates(kMemTempAlloc);
    // The ray's own z span serves as the depth range, so planes beyond its end drop out here and t
    // needs no upper test. A ray straight along z flattens to a point, and Raycast then returns
    // just the colliders around it.
    if (Raycast(Vector2f(origin.x, origin.y), Vector2f(end.x, end.y), layerMask, origin.z, end.z, candidates) == 0)
        return 0;
    // Toward increasing z the nearer planes have the smaller z.
    const bool ascending = end.z > origin.z;
    std::stable_sort(candidates.begin(), candidates.end(), [ascending](const RaycastHit2D& a, const RaycastHit2D& b) {
        const float za = DepthOf(*a.collider), zb = DepthOf(*b.collider);
        return ascending ? za < zb : za > zb;
    });
    // Keep a collider only where the ray crosses its own plane inside its shape.
    for (const RaycastHit2D& candidate : candidates)
    {
        // Solves origin.z + d.z * t = depth for t.
        const float t = (DepthOf(*candidate.collider) - origin.z) / d.z;
        // A collider exactly at the origin's z passes the depth range but has t 0 and is skipped.
        if (!(t > 0.0f))
            continue;
        const Vector2f p(origin.x + d.x * t, origin.y + d.y * t);
        if (!candidate.collider->OverlapPoint(p))
            continue;
        RaycastHit2D hit = candidate;
        hit.point = p;
        hit.distance = hit.fraction = t * scale;
        // Candidates are visited in plane order, so the output is already sorted nearest first.
        out.push_back(hit);
    }
    return static_cast<int>(out.size());
}

int Physics2DManager::GetRayIntersection(const Ray& ray, float distance, int layerMask, RaycastHit2D* results, int capacity)
{
    if (capacity <= 0 || results == nullptr)
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // Cutting the sorted list keeps the nearest hits: with 5 hits and a capacity of 2, the first 2
    // are copied and 2 is returned.
    const int count = std::min(capacity, GetRayIntersectionAll(ray, distance, layerMask, hits));
    std::copy(hits.begin(), hits.begin() + count, results);
    return count;
}
