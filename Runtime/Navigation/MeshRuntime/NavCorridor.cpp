/*
 * Keeps a capped array of mesh polygons between an agent's position and its target in step with
 * both ends, and gathers the nearest wall segments around a point. A corridor needs Initialize for
 * its buffer and then Reset or SetPath for its contents. Moving an end slides it over the mesh and
 * merges the polygons crossed into the array, so small moves need no new path search. FindCorners
 * turns the array into points to steer at, while the two optimizing methods put a shorter first
 * stretch in through a shared merge function. A revision stamp tells whether the path is older
 * than the mesh.
 */
#include "Runtime/Navigation/MeshRuntime/NavCorridor.h"

#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"

#include <cfloat>
#include <cstring>

namespace navcorridor
{
// Apart from TopologyIterations, which limits search steps, these size the local arrays below and
// are also passed as the limit to the query call that fills each one, so both uses must stay
// equal.
const int MaxSlideVisited = 16;
const int MaxRayPolygons = 32;
const int TopologyIterations = 8;
const int MaxTopologyResult = 8;
const int MaxLocalPolygons = 16;
const int MaxPolygonSegments = 18;

// Relies on Vector3f storing x, y and z as three consecutive floats.
inline const float* Ptr(const Vector3f& v)
{
    return &v.x;
}
inline float* Ptr(Vector3f& v)
{
    return &v.x;
}

// The last path index found in visited (scanning down), with its lowest visited index.
bool LastShared(const NavPolyRef* path, int n, const NavPolyRef* visited, int v, int* pathIndex, int* visitedIndex)
{
    // Scanning from the far end finds the furthest shared polygon, so a merge cuts out the longest
    // stretch. Path A B C D with visited A B E gives path index 1 and visited index 1.
    for (int i = n - 1; i >= 0; --i)
    {
        for (int j = 0; j < v; ++j)
        {
            if (path[i] == visited[j])
            {
                *pathIndex = i;
                *visitedIndex = j;
                return true;
            }
        }
    }
    return false;
}
} // namespace navcorridor

// Puts the visited polygons in reverse, from the reached one back to the shared one, in front of
// the rest of the path. Path A B C D with visited A B E becomes E B C D: req is 3 - 1 = 2 and two
// polygons follow the shared one. With no shared polygon the path is left as it was.
int MergePathStartMoved(NavPolyRef* path, int n, int capacity, const NavPolyRef* visited, int v)
{
    if (n > capacity)
        n = capacity;
    if (!path || !visited || n <= 0 || v <= 0 || capacity <= 0)
        return n < 0 ? 0 : n;
    int i = 0, j = 0;
    if (!navcorridor::LastShared(path, n, visited, v, &i, &j))
        return n;
    int req = v - j;
    if (req > capacity)
        req = capacity;
    const int orig = i + 1 < n ? i + 1 : n;
    int size = n - orig > 0 ? n - orig : 0;
    // On overflow the far end of the path is dropped and the new start kept: with capacity 3 the
    // example gives E B C.
    if (req + size > capacity)
        size = capacity - req;
    // The tail has to move before the loop below writes over its old place, and the two ranges can
    // overlap.
    if (size > 0)
        memmove(path + req, path + orig, sizeof(NavPolyRef) * size);
    for (int k = 0; k < req; ++k)
        path[k] = visited[v - 1 - k];
    return req + size;
}

// Cuts the path after its first polygon that was also visited and appends what was visited after
// that one. Path A B C with visited C B D becomes A B D: the match is at index 1 in both, so one
// polygon is copied behind B.
int MergePathEndMoved(NavPolyRef* path, int n, int capacity, const NavPolyRef* visited, int v)
{
    if (n > capacity)
        n = capacity;
    if (!path || !visited || n <= 0 || v <= 0 || capacity <= 0)
        return n < 0 ? 0 : n;
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < v; ++j)
        {
            if (path[i] != visited[j])
                continue;
            const int ppos = i + 1;
            const int vpos = j + 1;
            int count = v - vpos;
            // At the capacity limit the polygons visited last are the ones left out.
            if (count > capacity - ppos)
                count = capacity - ppos;
            if (count < 0)
                count = 0;
            if (count > 0)
                memcpy(path + ppos, visited + vpos, sizeof(NavPolyRef) * count);
            return ppos + count;
        }
    }
    return n;
}

// Here visited runs forward from the start, so it is copied in order up to the shared polygon,
// which comes from the path itself. Path A B C D with visited A E D becomes A E D: i is 3, j is 2,
// and one path polygon is kept.
int MergePathStartShortcut(NavPolyRef* path, int n, int capacity, const NavPolyRef* visited, int v)
{
    if (n > capacity)
        n = capacity;
    if (!path || !visited || n <= 0 || v <= 0 || capacity <= 0)
        return n < 0 ? 0 : n;
    int i = 0, j = 0;
    // A match at visited index 0 has no visited polygons before it, so there is nothing to put in
    // front.
    if (!navcorridor::LastShared(path, n, visited, v, &i, &j) || j <= 0)
        return n;
    int req = j < capacity ? j : capacity;
    int size = n - i > 0 ? n - i : 0;
    if (req + size > capacity)
        size = capacity - req;
    if (size > 0)
        memmove(path + req, path + i, sizeof(NavPolyRef) * size);
    for (int k = 0; k < req; ++k)
        path[k] = visited[k];
    return req + size;
}

NavCorridor::NavCorridor()
    : m_Position(), m_Target(), m_Mesh(nullptr), m_Path(nullptr), m_PathCount(0), m_Capacity(0),
      m_Flags(0), m_MeshStamp(0)
{
}

// The old buffer goes before the capacity check, so a failed call also leaves the corridor without
// one. On success the path is empty yet flagged valid, and position and target keep their earlier
// values.
bool NavCorridor::Initialize(const dtNavMesh* mesh, int capacity)
{
    Release();
    if (capacity < 1)
        return false;
    m_Path = static_cast<NavPolyRef*>(NavAlloc(sizeof(NavPolyRef) * static_cast<size_t>(capacity)));
    if (!m_Path)
        return false;
    m_Mesh = mesh;
    m_Capacity = capacity;
    m_PathCount = 0;
    m_Flags = CorridorValid;
    SetFresh();
    return true;
}

// Clearing the pointer and counts makes a second call harmless and lets the polygon getters return
// 0. Copies share the buffer, so just one of them may release it.
void NavCorridor::Release()
{
    if (m_Path)
        NavFree(m_Path);
    m_Path = nullptr;
    m_PathCount = 0;
    m_Capacity = 0;
}

// Gives 0 without a mesh, and IsStale treats a 0 stamp as stale, so a corridor with no mesh stays
// stale even after SetFresh.
uint32_t NavCorridor::CurrentRevision() const
{
    return m_Mesh ? static_cast<uint32_t>(m_Mesh->revision()) : 0u;
}

void NavCorridor::SetFresh()
{
    m_MeshStamp = CurrentRevision();
}

bool NavCorridor::IsStale() const
{
    return m_MeshStamp == 0 || m_MeshStamp != CurrentRevision();
}

void NavCorridor::SetValid(bool on)
{
    m_Flags = on ? (unsigned char)(m_Flags | CorridorValid) : (unsigned char)(m_Flags & ~CorridorValid);
}

void NavCorridor::SetPartial(bool on)
{
    m_Flags = on ? (unsigned char)(m_Flags | CorridorPartial) : (unsigned char)(m_Flags & ~CorridorPartial);
}

// Shrinks the corridor to one polygon with position and target on the same point. All flags are
// replaced, which clears partial, and the stamp becomes current, so a caller that wants the
// corridor stale, partial or invalid must say so afterwards.
void NavCorridor::Reset(NavPolyRef polygon, const Vector3f& point)
{
    m_Position = point;
    m_Target = point;
    if (m_Capacity > 0)
    {
        m_Path[0] = polygon;
        m_PathCount = 1;
    }
    m_Flags = CorridorValid;
    SetFresh();
}

// The last polygon is the one kept because the target lies at that end; flags and stamp stay
// unchanged.
void NavCorridor::SnapToTarget()
{
    m_Position = m_Target;
    if (m_PathCount > 0)
    {
        m_Path[0] = m_Path[m_PathCount - 1];
        m_PathCount = 1;
    }
}

// Replaces path, target and flags but not the position or the mesh stamp, so a corridor marked
// stale before the call is still stale after it.
void NavCorridor::SetPath(const Vector3f& target, const dtNavMeshQuery* query, const NavPolyRef* polygons, int count,
                          bool partial)
{
    m_Target = target;
    if (count < 0 || !polygons)
        count = 0;
    if (count > m_Capacity)
        count = m_Capacity;
    // memmove: callers may pass the corridor's own path.
    if (count > 0)
        memmove(m_Path, polygons, sizeof(NavPolyRef) * count);
    m_PathCount = count;
    m_Flags = (unsigned char)((count > 0 ? CorridorValid : 0) | (partial ? CorridorPartial : 0));
    if (count > 0 && query)
    {
        // Starts from the given height, which remains if the query writes none.
        float h = m_Target.y;
        query->polygonHeight(m_Path[count - 1], navcorridor::Ptr(m_Target), &h);
        m_Target.y = h;
    }
}

// Slides the position toward point and merges the polygons crossed into the path's start. A call
// that changes neither x nor z returns true at once, without looking at the path or its flags.
bool NavCorridor::MovePosition(const Vector3f& point, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    if (point.x == m_Position.x && point.z == m_Position.z)
        return true;
    float result[3];
    NavPolyRef visited[navcorridor::MaxSlideVisited];
    int visitedCount = 0;
    const NavStatus status = query->slideAlongSurface(GetFirstPoly(), navcorridor::Ptr(m_Position),
                                                      navcorridor::Ptr(point), filter, result, visited, &visitedCount,
                                                      navcorridor::MaxSlideVisited);
    // An empty path is refused here too, before m_Path[0] is read below.
    if (NavStatusFailed(status) || m_PathCount < 1)
    {
        SetValid(false);
        return false;
    }
    m_PathCount = MergePathStartMoved(m_Path, m_PathCount, m_Capacity, visited, visitedCount);
    // The slide's own height is not used: y comes from the first polygon of the merged path, with
    // the old height as the fallback.
    float h = m_Position.y;
    query->polygonHeight(m_Path[0], result, &h);
    m_Position = Vector3f(result[0], h, result[2]);
    return true;
}

// Mirrors MovePosition at the other end: the slide starts from the last polygon, and the end merge
// may shorten the path when the target moves back along it.
bool NavCorridor::MoveTargetPosition(const Vector3f& point, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    float result[3];
    NavPolyRef visited[navcorridor::MaxSlideVisited];
    int visitedCount = 0;
    const NavStatus status = query->slideAlongSurface(GetLastPoly(), navcorridor::Ptr(m_Target),
                                                      navcorridor::Ptr(point), filter, result, visited, &visitedCount,
                                                      navcorridor::MaxSlideVisited);
    if (NavStatusFailed(status) || m_PathCount < 1)
    {
        SetValid(false);
        return false;
    }
    m_PathCount = MergePathEndMoved(m_Path, m_PathCount, m_Capacity, visited, visitedCount);
    float h = m_Target.y;
    query->polygonHeight(m_Path[m_PathCount - 1], result, &h);
    m_Target = Vector3f(result[0], h, result[2]);
    return true;
}

// Gets the corners from the straight path through the corridor, then drops those at the agent's
// feet and those after a link. The caller's flags and polygons arrays serve as work space, so they
// need room for maxCount entries. A failed query is reported as success with count 0.
NavStatus NavCorridor::FindCorners(Vector3f* corners, uint8_t* flags, NavPolyRef* polygons, int& count, int maxCount,
                                   const dtNavMeshQuery* query) const
{
    count = 0;
    if (maxCount > MaxCorners)
        maxCount = MaxCorners;
    if (maxCount < 1 || m_PathCount < 1)
        return NavSuccess;
    float points[MaxCorners * 3];
    int n = 0;
    const NavStatus status = query->straightPath(navcorridor::Ptr(m_Position), navcorridor::Ptr(m_Target), m_Path,
                                                 m_PathCount, points, flags, polygons, &n, maxCount);
    if (NavStatusFailed(status) || n <= 0)
        return NavSuccess;
    if (n > maxCount)
        n = maxCount;

    // Corners on top of the position tell nothing about where to go.
    int first = 0;
    // Skips corners within 0.01 units on the ground plane (0.0001 is the square). A link corner is
    // kept even at that distance, or an agent standing at the link would miss it.
    while (first < n && (flags[first] & NavStraightOffMeshLink) == 0)
    {
        const float dx = points[first * 3 + 0] - m_Position.x;
        const float dz = points[first * 3 + 2] - m_Position.z;
        if (dx * dx + dz * dz > 0.0001f)
            break;
        ++first;
    }
    // All three arrays shift together so that each index still describes one corner.
    if (first > 0)
    {
        n -= first;
        memmove(points, points + first * 3, sizeof(float) * 3 * n);
        memmove(flags, flags + first, n);
        memmove(polygons, polygons + first, sizeof(NavPolyRef) * n);
    }
    // The way beyond a link is found again after crossing it.
    for (int i = 0; i < n; ++i)
    {
        // The link corner itself stays: turn, link, turn gives a count of 2.
        if (flags[i] & NavStraightOffMeshLink)
        {
            n = i + 1;
            break;
        }
    }
    for (int i = 0; i < n; ++i)
        corners[i] = Vector3f(points[i * 3 + 0], points[i * 3 + 1], points[i * 3 + 2]);
    count = n;
    return NavSuccess | (status & NavPartialResult);
}

// Casts a ray from the position to point and, if it gets through, replaces the path's start with
// the polygons crossed, up to the furthest one shared with the path.
void NavCorridor::OptimizeVisibility(const Vector3f& point, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    if (m_PathCount < 1)
        return;
    float t = 0.0f;
    float hitPos[3], hitNormal[3];
    NavPolyRef polygons[navcorridor::MaxRayPolygons];
    int polygonCount = 0;
    const NavStatus status = query->castRay(m_Path[0], navcorridor::Ptr(m_Position), navcorridor::Ptr(point), filter,
                                            &t, hitPos, hitNormal, polygons, &polygonCount,
                                            navcorridor::MaxRayPolygons);
    if (NavStatusFailed(status))
        return;
    // A ray within one polygon shortens nothing, and one stopped before 99% of the way has met an
    // obstruction.
    if (polygonCount > 1 && t > 0.99f)
        m_PathCount = MergePathStartShortcut(m_Path, m_PathCount, m_Capacity, polygons, polygonCount);
}

// Runs a short search from start to target inside the query and merges its partial result as a
// shortcut. Fewer than three polygons leave nothing between the ends to improve. True means the
// search gave a result, even if the merge changed nothing.
bool NavCorridor::OptimizeTopology(dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    if (m_PathCount < 3)
        return false;
    NavStatus status = query->beginPathSearch(m_Path[0], m_Path[m_PathCount - 1], navcorridor::Ptr(m_Position),
                                              navcorridor::Ptr(m_Target), filter);
    if (NavStatusFailed(status))
        return false;
    int done = 0;
    status = query->continuePathSearch(navcorridor::TopologyIterations, &done);
    if (!NavStatusSucceeded(status))
        return false;
    NavPolyRef result[navcorridor::MaxTopologyResult];
    int resultCount = 0;
    status = query->finishPartialPathSearch(m_Path, m_PathCount, result, &resultCount, navcorridor::MaxTopologyResult);
    if (!NavStatusSucceeded(status) || resultCount < 1)
        return false;
    m_PathCount = MergePathStartShortcut(m_Path, m_PathCount, m_Capacity, result, resultCount);
    return true;
}

// Drops the path up to and including the link and puts the position at the link's far end. For A B
// L C D with link L, previous is B and C D remains.
bool NavCorridor::MoveOverOffMeshLink(NavPolyRef connection, Vector3f& start, Vector3f& end,
                                      const dtNavMeshQuery* query)
{
    NavPolyRef previous = 0;
    int index = -1;
    for (int i = 0; i < m_PathCount; ++i)
    {
        if (m_Path[i] == connection)
        {
            index = i;
            break;
        }
        previous = m_Path[i];
    }
    // A link at the very end has no polygon behind it to continue on.
    if (index < 0 || index == m_PathCount - 1)
        return false;
    if (index > 0)
    {
        const int keep = m_PathCount - (index + 1);
        memmove(m_Path, m_Path + index + 1, sizeof(NavPolyRef) * keep);
        m_PathCount = keep;
    }
    const dtNavMesh* mesh = query ? query->mesh() : m_Mesh;
    float a[3], b[3];
    if (!mesh || NavStatusFailed(mesh->offMeshLinkEnds(previous, connection, a, b)))
        return false;
    start = Vector3f(a[0], a[1], a[2]);
    end = Vector3f(b[0], b[1], b[2]);
    m_Position = end;
    return true;
}

NavWallBoundary::NavWallBoundary()
{
    Reset();
}

void NavWallBoundary::Reset()
{
    // Places the centre far from any real position, marking the boundary as not yet gathered.
    m_Centre = Vector3f(FLT_MAX, FLT_MAX, FLT_MAX);
    m_SegmentCount = 0;
}

// Collects polygons around point, then the wall segments of each, and keeps the nearest ones
// within range.
void NavWallBoundary::Update(NavPolyRef polygon, const Vector3f& point, float range, const dtNavMeshQuery* query,
                             const dtQueryFilter* filter)
{
    if (!polygon)
    {
        Reset();
        return;
    }
    m_Centre = point;
    m_SegmentCount = 0;

    NavPolyRef local[navcorridor::MaxLocalPolygons];
    NavPolyRef parents[navcorridor::MaxLocalPolygons];
    int localCount = 0;
    query->collectLocalPolygons(polygon, navcorridor::Ptr(point), range, filter, local, parents, &localCount,
                                navcorridor::MaxLocalPolygons);
    const float rangeSq = range * range;
    const dtNavMesh* mesh = query->mesh();
    for (int k = 0; k < localCount; ++k)
    {
        float segments[navcorridor::MaxPolygonSegments * 6];
        NavPolyRef neighbours[navcorridor::MaxPolygonSegments];
        int segmentCount = 0;
        query->collectWallSegments(local[k], filter, segments, neighbours, &segmentCount,
                                   navcorridor::MaxPolygonSegments);
        for (int s = 0; s < segmentCount; ++s)
        {
            // An edge with a neighbour is open only if the filter lets the agent in there;
            // otherwise it counts as a wall.
            if (neighbours[s])
            {
                const dtMeshTile* tile = nullptr;
                const NavPolygon* poly = nullptr;
                // Checked: a neighbour of a corrupt tile must not read outside it.
                if (NavStatusSucceeded(mesh->resolveRef(neighbours[s], &tile, &poly)) && (poly->flags & filter->includeMask) != 0)
                    continue;
            }
            const float* seg = &segments[s * 6];
            float t = 0.0f;
            const float d = pointSegmentDistanceSq2D(navcorridor::Ptr(point), seg, seg + 3, &t);
            if (d <= rangeSq)
                AddSegment(d, seg);
        }
    }
}

// Keeps the segments sorted by rising distance, at most MaxSegments of them. Adding 5 to 1, 4, 9
// finds place 2, shifts 9 to place 3 and writes 5 between them.
void NavWallBoundary::AddSegment(float squaredDistance, const float* segment)
{
    int at = 0;
    if (m_SegmentCount == 0)
    {
        at = 0;
    }
    else if (squaredDistance >= m_Segments[m_SegmentCount - 1].squaredDistance)
    {
        // Full, and no nearer than the furthest one kept, so it is ignored.
        if (m_SegmentCount >= MaxSegments)
            return;
        at = m_SegmentCount;
    }
    else
    {
        while (at < m_SegmentCount && m_Segments[at].squaredDistance < squaredDistance)
            ++at;
        // When full, the shift starts at the last slot and overwrites the furthest segment.
        const int last = m_SegmentCount < MaxSegments ? m_SegmentCount : MaxSegments - 1;
        for (int i = last; i > at; --i)
            m_Segments[i] = m_Segments[i - 1];
    }
    NavWallSegment& out = m_Segments[at];
    out.start = Vector3f(segment[0], segment[1], segment[2]);
    out.end = Vector3f(segment[3], segment[4], segment[5]);
    out.squaredDistance = squaredDistance;
    if (m_SegmentCount < MaxSegments)
        ++m_SegmentCount;
}
