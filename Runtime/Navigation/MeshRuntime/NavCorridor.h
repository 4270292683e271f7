#pragma once
// The polygon corridor a crowd agent follows (kept consistent while its start
// and end move, shortened when a straighter way shows) and the wall segments
// near the agent that avoidance steers away from. All mesh access goes through
// the query and filter the caller passes.

#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"

#include <cstdint>

const unsigned char CorridorValid = 1;   // the path may be followed
const unsigned char CorridorPartial = 2; // the path does not reach the requested target

// The path polygons after the start moved over visited (walk order, last = reached).
int MergePathStartMoved(NavPolyRef* path, int count, int capacity, const NavPolyRef* visited, int visitedCount);
// The path polygons after the end moved over visited.
int MergePathEndMoved(NavPolyRef* path, int count, int capacity, const NavPolyRef* visited, int visitedCount);
// The path polygons after a shortcut from the start over visited.
int MergePathStartShortcut(NavPolyRef* path, int count, int capacity, const NavPolyRef* visited, int visitedCount);

class NavCorridor
{
public:
    // Plain data so agent arrays can be moved bytewise: the owner frees the
    // buffer with Release (copies share it).
    NavCorridor();

    // False without memory (or capacity < 1); a second call replaces the buffer.
    bool Initialize(const dtNavMesh* mesh, int capacity);
    // Frees the buffer; the corridor is empty afterwards.
    void Release();

    void Reset(NavPolyRef polygon, const Vector3f& point);
    void SnapToTarget();
    // Callers pass count >= 1.
    void SetPath(const Vector3f& target, const dtNavMeshQuery* query, const NavPolyRef* polygons, int count,
                 bool partial);

    // False when the slide failed (the valid flag is then cleared).
    bool MovePosition(const Vector3f& point, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    bool MoveTargetPosition(const Vector3f& point, const dtNavMeshQuery* query, const dtQueryFilter* filter);

    // At most MaxCorners corners are asked for.
    static const int MaxCorners = 16;
    NavStatus FindCorners(Vector3f* points, uint8_t* flags, NavPolyRef* polygons, int& count, int maxCount,
                          const dtNavMeshQuery* query) const;
    void OptimizeVisibility(const Vector3f& point, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    bool OptimizeTopology(dtNavMeshQuery* query, const dtQueryFilter* filter);
    bool MoveOverOffMeshLink(NavPolyRef connection, Vector3f& start, Vector3f& end, const dtNavMeshQuery* query);

    void SetValid(bool on);
    void SetPartial(bool on);
    void SetStale() { m_MeshStamp = 0; }
    void SetFresh();
    void SetMeshStamp(uint32_t stamp) { m_MeshStamp = stamp; }
    // True when the stamp is 0 or not the mesh's current revision.
    bool IsStale() const;
    bool IsValid() const { return (m_Flags & CorridorValid) != 0; }
    bool IsPartial() const { return (m_Flags & CorridorPartial) != 0; }

    const Vector3f& GetPosition() const { return m_Position; }
    const Vector3f& GetTarget() const { return m_Target; }
    const dtNavMesh* GetMesh() const { return m_Mesh; }
    const NavPolyRef* GetPath() const { return m_Path; }
    int GetPathCount() const { return m_PathCount; }
    int GetCapacity() const { return m_Capacity; }
    unsigned char GetFlags() const { return m_Flags; }
    uint32_t GetMeshStamp() const { return m_MeshStamp; }
    NavPolyRef GetFirstPoly() const { return m_PathCount > 0 ? m_Path[0] : 0; }
    NavPolyRef GetLastPoly() const { return m_PathCount > 0 ? m_Path[m_PathCount - 1] : 0; }

private:
    uint32_t CurrentRevision() const;

    Vector3f m_Position;
    Vector3f m_Target;
    const dtNavMesh* m_Mesh;
    NavPolyRef* m_Path;
    int32_t m_PathCount;
    int32_t m_Capacity;
    unsigned char m_Flags;
    uint32_t m_MeshStamp; // the mesh revision the path was built for; 0 = stale
};

struct NavWallSegment
{
    Vector3f start;
    Vector3f end;
    float squaredDistance;
};

class NavWallBoundary
{
public:
    static const int MaxSegments = 8;

    NavWallBoundary();

    void Reset();
    void Update(NavPolyRef polygon, const Vector3f& point, float range, const dtNavMeshQuery* query,
                const dtQueryFilter* filter);
    // segment: start then end, 6 floats.
    void AddSegment(float squaredDistance, const float* segment);

    const Vector3f& GetCentre() const { return m_Centre; }
    int GetSegmentCount() const { return m_SegmentCount; }
    const NavWallSegment& GetSegment(int i) const { return m_Segments[i]; }

private:
    Vector3f m_Centre;
    NavWallSegment m_Segments[MaxSegments];
    int32_t m_SegmentCount;
};
