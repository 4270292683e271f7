#pragma once
// The physics versions of one mesh (a triangle mesh and a convex mesh),
// shared by every mesh collider that uses the mesh unscaled. Filled either
// ahead of time (cooked on the loading thread into streams, turned into
// physics meshes when the mesh wakes) or on a collider's first use. All work
// goes through IPhysics; without the physics module nothing is made.
// The owning mesh holds one record and calls it from its own life cycle.
#include "Runtime/Core/Misc/BaseTypes.h"

class Mesh;
class PhysicsMesh;
class CookedMeshStream;

// Bits of the mesh's m_MeshUsageFlags that ask for cooking ahead of time.
enum MeshUsageFlags
{
    kMeshUsagePrecookConvex = 0x2,
    kMeshUsagePrecookTriangle = 0x4,
};

class MeshCollisionData
{
public:
    // Both empty, not out of date.
    MeshCollisionData() = default;
    // Releases what it still holds.
    ~MeshCollisionData() { Release(); }
    MeshCollisionData(const MeshCollisionData&) = delete;
    MeshCollisionData& operator=(const MeshCollisionData&) = delete;

    // Releases both physics meshes (a stream not yet woken is deleted). The
    // out-of-date byte is kept.
    void Release();
    // The mesh's geometry changed: once a physics mesh exists, colliders must
    // cook private copies from now on.
    void MarkOutOfDate();
    bool IsOutOfDate() const { return m_OutOfDate != 0; }

    // The shared physics mesh, cooked and created now on first use; null when
    // cooking fails or there is no physics module.
    PhysicsMesh* GetSharedTriangleMesh(Mesh* mesh);
    PhysicsMesh* GetSharedConvexMesh(Mesh* mesh);

    // Loading thread: cooks into streams what meshUsageFlags asks for.
    void PostLoadThreaded(Mesh* mesh, int meshUsageFlags);
    // Main thread, with the mesh's load mode: marks a loaded record out of date
    // unless mode bit 0x1 is set; with mode bit 0x2 turns the streams into
    // physics meshes.
    void PostLoad(int mode);

    // What the record holds now (tests, the mesh's statistics).
    bool HasTriangle() const { return m_Triangle != nullptr; }
    bool HasConvex() const { return m_Convex != nullptr; }
    bool HoldsCookedStreams() const { return m_TriangleIsStream || m_ConvexIsStream; }

private:
    PhysicsMesh* GetOrCook(Mesh* mesh, int kind);

    // Each holds a physics mesh, or between pre-cooking and wake-up the cooked
    // stream (flagged below so the two are never confused).
    void* m_Convex = nullptr;
    void* m_Triangle = nullptr;
    UInt8 m_OutOfDate = 0;
    bool m_ConvexIsStream = false;
    bool m_TriangleIsStream = false;
};
