#pragma once
// Private to the layer: mesh shapes for the compound builder and the exact
// ray casts (Bullet types; the engine never includes this).
#include "Platform/Physics3D/Physics3DMesh.h"

#include <LinearMath/btVector3.h>

#include <memory>

class btCollisionShape;

namespace physics3d
{
struct MeshRayHit
{
    float distance = 0;
    btVector3 normal;  // faces the ray's origin
    uint32_t faceIndex = 0;
    float u = 0, v = 0;  // point = (1 - u - v) v0 + u v1 + v v2 of the face
};

// The Bullet child shape of a mesh shape; it keeps the mesh's data alive.
btCollisionShape* makeMeshShape(const std::shared_ptr<MeshData>& data);
// A unit-direction ray in the mesh's frame; both sides of triangles are hit.
bool raycastMesh(const MeshData& mesh, const btVector3& origin, const btVector3& dir, float maxDistance,
                 MeshRayHit& hit);
// Plugs the two above into the core's hooks (idempotent).
void installMeshHooks();
}  // namespace physics3d
