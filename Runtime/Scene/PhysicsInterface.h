#pragma once
// The physics module as the modules below it and the scene see it: mesh
// cooking, gravity, velocities, the skinned cloth. The module installs its
// implementation in its class initialisation and its class clean-up frees it
// and installs null; every reader tests for null first (a build without the
// module leaves the slot empty). Written only at start-up and shutdown, on
// the main thread.
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector3f.h"

// Owned by the mesh and physics modules; only passed through here.
class Mesh;
class Rigidbody;
class CapsuleCollider;
class PhysicsMesh;       // a module triangle or convex mesh
class CookedMeshStream;  // cooked mesh data in memory, made by the physics module
class SkinnedCloth;      // a cloth driven by a skinned mesh renderer's vertices

enum PhysicsMeshKind
{
    kPhysicsTriangleMesh = 0,
    kPhysicsConvexMesh = 1,
};

// Only the operations used outside the module are declared here, in the
// module's order; the module adds its own.
class IPhysics
{
public:
    virtual ~IPhysics() {}

    virtual Vector3f GetRigidbodyVelocity(Rigidbody& body) = 0;
    // Gravity of the physics manager.
    virtual Vector3f GetGravity() = 0;
    // A physics mesh from cooked data; null when the data cannot be read.
    // The caller keeps the stream.
    virtual PhysicsMesh* CreatePhysicsMeshFromStream(CookedMeshStream& stream, PhysicsMeshKind kind) = 0;
    virtual void ReleaseTriangleMesh(PhysicsMesh* mesh) = 0;
    virtual void ReleaseConvexMesh(PhysicsMesh* mesh) = 0;
    // Sets the height and refreshes the collider's shape.
    virtual void SetCapsuleColliderHeight(CapsuleCollider& collider, float height) = 0;
    // Cooks the mesh's geometry (under transform) and makes the physics mesh;
    // null when cooking fails.
    virtual PhysicsMesh* CookAndCreateMesh(Mesh* mesh, PhysicsMeshKind kind, const Matrix4x4f& transform,
                                           int options) = 0;
    // Cooks into a new stream (any thread); null when cooking fails. Freed
    // with DeleteCookedStream.
    virtual CookedMeshStream* CookMeshToStream(Mesh* mesh, PhysicsMeshKind kind) = 0;
    virtual void DeleteCookedStream(CookedMeshStream* stream) = 0;
    // The skinning pass hands a cloth-driven renderer's freshly skinned vertices
    // to its cloth: positions, normals and tangents (null when not skinned) at
    // stride bytes per vertex, read during the call. Without physics: nothing.
    virtual void UpdateSkinnedCloth(SkinnedCloth& cloth, const void* vertices, const void* normals,
                                    const void* tangents, int stride)
    {
        (void)cloth, (void)vertices, (void)normals, (void)tangents, (void)stride;
    }
};

// The installed interface or null; the setter stores its argument as it is
// (null clears). The slot does not own the object: the installer does.
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* physics);
