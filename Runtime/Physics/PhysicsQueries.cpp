/*
 * Casts rays and segments against the physics scene and turns the kit's hits into the engine's own
 * hit types. Single casts go from the manager-level functions to the scene-level overloads, then
 * through ConvertRaycastHit; PhysicsRaycast reduces such a hit to instance identifiers. The
 * batched cast takes another path: one box query gathers candidate shapes for the whole batch, and
 * a segment is then cast only against shapes whose boxes overlap its own. RaycastAll shares one
 * static list among its callers, so a result has to be read or copied before the next call.
 */
#include "Runtime/Physics/PhysicsQueries.h"
#include <cmath>
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ColliderSupport.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModuleScripting.h"
#include "Runtime/Physics/Rigidbody.h"

namespace physicsqueries
{

// Margin on every box of the batched cast.
constexpr float kBoxMargin = 1e-5f;
constexpr float kMinSegmentLength = 1e-6f;

// Compares the centre distance with the summed extents on each axis. Touching boxes count as
// overlapping: centres 3 apart on x with extents 1 and 2 give 3 <= 3.
bool BoxesOverlap(const AABB& a, const AABB& b)
{
    const Vector3f d = a.m_Center - b.m_Center;
    const Vector3f e = a.m_Extent + b.m_Extent;
    return std::fabs(d.x) <= e.x && std::fabs(d.y) <= e.y && std::fabs(d.z) <= e.z;
}

SInt32 BodyInstanceID(Collider& collider)
{
    Rigidbody* body = collider.GetAttachedRigidbody();
    return body != nullptr ? body->GetInstanceID() : collider.GetInstanceID();
}

IRaycastHit ToInterfaceHit(const Vector3f& point, const Vector3f& normal, Collider& collider)
{
    IRaycastHit hit;
    hit.point = point;
    hit.normal = normal;
    hit.colliderInstanceID = collider.GetInstanceID();
    hit.bodyInstanceID = BodyInstanceID(collider);
    return hit;
}

// Owned here: made by CreatePhysicsRaycast, destroyed and set back to null by
// ReleasePhysicsRaycast.
PhysicsRaycast* s_Raycast = nullptr;
std::vector<RaycastHit> s_AllHits;
} // namespace physicsqueries


void ConvertRaycastHit(const physics3d::RaycastHit& hit, RaycastHit& out)
{
    out.point = physicsbody::FromKit(hit.point);
    out.normal = physicsbody::FromKit(hit.normal);
    out.faceID = hit.faceID;
    out.distance = hit.distance;
    out.uv = Vector2f(hit.u, hit.v);
    // User data is cast without a check, so a shape in the scene must carry a Collider or null
    // there.
    out.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
}

bool RaycastClosest(const physics3d::Scene& scene, const Ray& ray, float maxDistance, int layerMask, bool hitTriggers,
                    RaycastHit* out)
{
    physics3d::RaycastHit hit;
    // A hit without a shape counts as a miss, and out stays untouched whenever the answer is
    // false. The mask's bits pass unchanged into the unsigned groups: -1 sets all 32.
    if (!scene.raycastClosestShape(physicsbody::ToKit(ray.GetOrigin()), physicsbody::ToKit(ray.GetDirection()), FiniteRayDistance(maxDistance),
                                   hitTriggers, static_cast<uint32_t>(layerMask), hit) ||
        hit.shape == nullptr)
        return false;
    if (out != nullptr)
        ConvertRaycastHit(hit, *out);
    return true;
}

void RaycastAllHits(const physics3d::Scene& scene, const Ray& ray, float maxDistance, int layerMask, bool hitTriggers,
                    std::vector<RaycastHit>& out)
{
    out.clear();
    const std::vector<physics3d::RaycastHit> hits =
        scene.raycastAllShapes(physicsbody::ToKit(ray.GetOrigin()), physicsbody::ToKit(ray.GetDirection()), FiniteRayDistance(maxDistance),
                               hitTriggers, static_cast<uint32_t>(layerMask));
    out.reserve(hits.size());
    for (const physics3d::RaycastHit& hit : hits)
    {
        RaycastHit converted;
        ConvertRaycastHit(hit, converted);
        out.push_back(converted);
    }
}

bool RaycastClosest(const Ray& ray, float maxDistance, RaycastHit* out, int layerMask)
{
    physics3d::Scene* scene = GetPhysicsScene();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (scene == nullptr || manager == nullptr)
        return false;
    return RaycastClosest(*scene, ray, maxDistance, layerMask, manager->m_RaycastsHitTriggers, out);
}

const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, int layerMask)
{
    std::vector<RaycastHit>& hits = physicsqueries::s_AllHits;
    // Emptied before the scene check, so that without physics the caller gets an empty list and
    // not the previous call's hits.
    hits.clear();
    physics3d::Scene* scene = GetPhysicsScene();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (scene != nullptr && manager != nullptr)
        RaycastAllHits(*scene, ray, maxDistance, layerMask, manager->m_RaycastsHitTriggers, hits);
    return hits;
}

void* RaycastHitsToScriptArray(const std::vector<RaycastHit>& hits)
{
    PhysicsScriptObjects* objects = GetPhysicsScriptObjects();
    return objects != nullptr ? objects->RaycastHitsToScriptArray(hits) : nullptr;
}

bool PhysicsRaycast::Raycast(const Ray& ray, float maxDistance, int layerMask, IRaycastHit& out)
{
    RaycastHit hit;
    // ToInterfaceHit dereferences the collider, so a hit on a shape without one is reported as no
    // hit.
    if (!RaycastClosest(ray, maxDistance, &hit, layerMask) || hit.collider == nullptr)
        return false;
    out = physicsqueries::ToInterfaceHit(hit.point, hit.normal, *hit.collider);
    return true;
}

int PhysicsRaycast::BatchedRaycast(const dynamic_array<SegmentRecord>& segments, RaycastSegmentHit* out, int layerMask,
                                   bool staticOnly)
{
    physics3d::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return 0;
    return BatchedRaycastInScene(*scene, segments, out, layerMask, staticOnly);
}

int PhysicsRaycast::BatchedRaycastInScene(const physics3d::Scene& scene, const dynamic_array<SegmentRecord>& segments,
                                          RaycastSegmentHit* out, int layerMask, bool staticOnly)
{
    // out needs room for one entry per segment, since each segment writes at most one.
    if (segments.empty() || out == nullptr)
        return 0;
    const SegmentBounds bounds = SegmentListBounds(segments.data(), segments.size());
    const Vector3f margin(physicsqueries::kBoxMargin, physicsqueries::kBoxMargin, physicsqueries::kBoxMargin);
    physics3d::Bounds batch;
    batch.min = physicsbody::ToKit(bounds.min - margin);
    batch.max = physicsbody::ToKit(bounds.max + margin);

    // The candidates, with their boxes, once per batch.
    const std::vector<physics3d::Shape*> shapes =
        scene.overlapAABBShapes(batch, staticOnly ? 1u : 3u, kMaxBatchCandidates, static_cast<uint32_t>(layerMask));
    dynamic_array<AABB> boxes(kMemTempAlloc);
    boxes.reserve(shapes.size());
    for (physics3d::Shape* shape : shapes)
    {
        const physics3d::Bounds b = shape->getWorldBounds();
        const Vector3f lo = physicsbody::FromKit(b.min), hi = physicsbody::FromKit(b.max);
        // From corners to centre and half size: lo.x 2 and hi.x 6 give centre 4 and extent 2 plus
        // the margin. boxes[s] stays parallel to shapes[s], which the inner loop relies on.
        boxes.push_back(AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f + margin));
    }

    int written = 0;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const SegmentRecord& segment = segments[i];
        if (!SegmentOverlapsAnyBox(segment, boxes.data(), boxes.size()))
            continue;
        const Vector3f direction = segment.end - segment.start;
        const float length = Magnitude(direction);
        // The division below needs a length above zero; a segment this short yields no hit.
        if (length <= physicsqueries::kMinSegmentLength)
            continue;
        const Vector3f unit = direction / length;
        const Vector3f half = direction * 0.5f;
        // A segment from z 0 to z -4 has half.z -2, hence a box centre at -2 and, through fabs, an
        // extent of 2 plus the margin.
        const AABB rayBox(segment.start + half, Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)) + margin);

        float best = std::numeric_limits<float>::infinity();
        IRaycastHit bestHit;
        for (size_t s = 0; s < shapes.size(); ++s)
        {
            if (!physicsqueries::BoxesOverlap(boxes[s], rayBox))
                continue;
            physics3d::RaycastHit hit;
            m_Lock.Lock();
            const bool hitShape = shapes[s]->raycast(physicsbody::ToKit(segment.start), physicsbody::ToKit(unit), length, hit);
            m_Lock.Unlock();
            if (!hitShape)
                continue;
            const Vector3f point = physicsbody::FromKit(hit.point);
            // The squared distance is enough to rank hits: 2 and 3 away compare as 4 and 9. On a
            // tie the earlier shape stays, as the comparison is strict.
            const float distance = SqrMagnitude(point - segment.start);
            Collider* collider = static_cast<Collider*>(shapes[s]->userData);
            // Triggers are skipped here whatever m_RaycastsHitTriggers says, unlike in the single
            // casts, and do not hide a collider behind them.
            if (distance < best && collider != nullptr && !collider->GetIsTrigger())
            {
                best = distance;
                bestHit = physicsqueries::ToInterfaceHit(point, physicsbody::FromKit(hit.normal), *collider);
            }
        }
        if (best < std::numeric_limits<float>::infinity())
        {
            // Hits are packed, so the index ties each to its segment: if segments 0 and 2 of three
            // hit, out[0] and out[1] carry 0 and 2 and the result is 2.
            out[written].segmentIndex = static_cast<SInt32>(i);
            out[written].hit = bestHit;
            ++written;
        }
    }
    return written;
}

void CreatePhysicsRaycast()
{
    if (physicsqueries::s_Raycast == nullptr)
        physicsqueries::s_Raycast = VELMO_NEW(PhysicsRaycast, kMemPhysics)();
    SetRaycastInterface(physicsqueries::s_Raycast);
}

void ReleasePhysicsRaycast()
{
    // Comes ahead of the early return, so that the list's memory is given back even when no
    // interface was created.
    std::vector<RaycastHit>().swap(physicsqueries::s_AllHits);
    if (physicsqueries::s_Raycast == nullptr)
        return;
    VELMO_DELETE(physicsqueries::s_Raycast, kMemPhysics);
    physicsqueries::s_Raycast = nullptr;
    SetRaycastInterface(nullptr);
}
