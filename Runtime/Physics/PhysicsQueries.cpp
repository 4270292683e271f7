#include "Runtime/Physics/PhysicsQueries.h"
#include "Platform/Physics3D/Physics3D.h"

void ConvertRaycastHit(const physics3d::RaycastHit& hit, RaycastHit& out)
{
    out.point = Vector3f(hit.point.x, hit.point.y, hit.point.z);
    out.normal = Vector3f(hit.normal.x, hit.normal.y, hit.normal.z);
    out.faceID = 0;
    out.distance = hit.distance;
    out.uv = Vector2f(0.0f, 0.0f);
    out.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
}

bool RaycastClosest(const physics3d::Scene&, const Ray&, float, int, bool, RaycastHit*) { return false; }
void RaycastAllHits(const physics3d::Scene&, const Ray&, float, int, bool, std::vector<RaycastHit>& out) { out.clear(); }

int PhysicsRaycast::BatchedRaycast(const dynamic_array<SegmentRecord>&, RaycastSegmentHit*, int, bool) { return 0; }
bool PhysicsRaycast::Raycast(const Ray&, float, int, IRaycastHit&) { return false; }
int PhysicsRaycast::BatchedRaycastInScene(const physics3d::Scene&, const dynamic_array<SegmentRecord>&,
                                          RaycastSegmentHit*, int, bool)
{
    return 0;
}

void CreatePhysicsRaycast() {}
void ReleasePhysicsRaycast() {}
