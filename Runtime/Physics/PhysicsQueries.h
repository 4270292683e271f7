#pragma once
// 3D ray casts: the closest hit and all hits against the physics scene (the
// script API's queries, colliders), and the raycast interface published for
// modules that must not depend on physics, with its batched segment cast.
// Layer masks select the colliders' layers (their shape groups). A maximum
// distance of +infinity is the largest finite float.
#include <limits>
#include <vector>
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Threads/LightweightLock.h"
#include "Runtime/Scene/RaycastInterface.h"

class Collider;
namespace physics3d
{
struct RaycastHit;
class Scene;
class Shape;
}

// One hit, shared with the script API's RaycastHit value (there the collider
// becomes its managed object).
struct RaycastHit
{
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    UInt32 faceID = 0;
    float distance = 0.0f;
    Vector2f uv = Vector2f(0.0f, 0.0f);
    Collider* collider = nullptr;
};

// Fills out from a kit hit (collider = the shape's user data).
void ConvertRaycastHit(const physics3d::RaycastHit& hit, RaycastHit& out);

// +infinity becomes the largest finite float.
inline float FiniteRayDistance(float maxDistance)
{
    return maxDistance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : maxDistance;
}

// The manager's casts over a given scene (hitTriggers: m_RaycastsHitTriggers).
bool RaycastClosest(const physics3d::Scene& scene, const Ray& ray, float maxDistance, int layerMask, bool hitTriggers,
                    RaycastHit* out);
void RaycastAllHits(const physics3d::Scene& scene, const Ray& ray, float maxDistance, int layerMask, bool hitTriggers,
                    std::vector<RaycastHit>& out);

// The same over the physics scene with the manager's m_RaycastsHitTriggers
// (what PhysicsManager::Raycast and RaycastAll answer). Without physics: no hit.
bool RaycastClosest(const Ray& ray, float maxDistance, RaycastHit* out, int layerMask);
// Every hit, in the kit's order, in one list shared by all callers: emptied
// by every call, valid until the next (freed by ReleasePhysicsRaycast).
const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, int layerMask);
// The managed RaycastHit array of the bindings (PhysicsModuleScripting.h);
// null without them.
void* RaycastHitsToScriptArray(const std::vector<RaycastHit>& hits);

// The raycast interface over the physics manager's scene.
class PhysicsRaycast final : public IRaycast
{
public:
    int BatchedRaycast(const dynamic_array<SegmentRecord>& segments, RaycastSegmentHit* out, int layerMask,
                       bool staticOnly) override;
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, IRaycastHit& out) override;

    // The batched cast over a given scene (tests; BatchedRaycast passes the manager's).
    int BatchedRaycastInScene(const physics3d::Scene& scene, const dynamic_array<SegmentRecord>& segments,
                              RaycastSegmentHit* out, int layerMask, bool staticOnly);

private:
    // One thread at a time inside the kit's per-shape cast.
    LightweightLock m_Lock;
};

// Most shapes a batched cast considers.
constexpr int kMaxBatchCandidates = 256;

// Publish and withdraw the raycast interface (physics start-up and clean-up);
// the release also frees RaycastAll's list.
void CreatePhysicsRaycast();
void ReleasePhysicsRaycast();
