#pragma once
// Queries over one dtNavMesh for one user at a time: nearest polygon, closest
// points and heights, portals, and the sliced A* path search over polygons
// (begin, continue a bounded number of iterations, finish into a polygon path).

#include "Runtime/Navigation/MeshRuntime/NavHeightQuery.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshNodes.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"

#include <cstdint>

// Straight path point flags.
const unsigned char NavStraightStart = 1;
const unsigned char NavStraightEnd = 2;
const unsigned char NavStraightOffMeshLink = 4; // where an off-mesh link polygon begins

// A piece of a border edge, in 1/255 of the edge.
struct NavEdgeInterval
{
    NavPolyRef reference;
    int16_t start;
    int16_t end;
};
const int NavMaxEdgeIntervals = 16;
void insertEdgeInterval(NavEdgeInterval* intervals, int* count, int start, int end, NavPolyRef reference);

struct dtQueryFilter
{
    float areaCost[NavAreaCount]; // cost per metre of each area
    uint32_t includeMask;         // a polygon passes when (flags & mask) != 0

    dtQueryFilter();
};

class dtNavMeshQuery
{
public:
    dtNavMeshQuery();
    ~dtNavMeshQuery();
    dtNavMeshQuery(const dtNavMeshQuery&) = delete;
    dtNavMeshQuery& operator=(const dtNavMeshQuery&) = delete;

    // maxNodes 0 makes a query without path searches; otherwise at least 4 and at most 65535.
    NavStatus initialise(const dtNavMesh* mesh, int maxNodes);

    const dtNavMesh* mesh() const { return m_Mesh; }
    // With a height source set, ground polygons take their heights from it
    // (not owned; null: the detail triangles).
    const dtHeightQuery* heightMeshQuery() const { return m_HeightMeshQuery; }
    void setHeightMeshQuery(const dtHeightQuery* query) { m_HeightMeshQuery = query; }

    bool passesFilter(NavPolyRef ref, const dtQueryFilter* filter) const;
    float traversalCost(const dtQueryFilter* filter, NavPolyRef ref) const;

    // Always NavSuccess; *nearestRef is 0 when nothing passes. Either output may be null.
    NavStatus findNearestPoly(const float* centre, const float* extents, const dtQueryFilter* filter,
                              NavPolyRef* nearestRef, float* nearestPoint) const;
    NavStatus closestPointOnPolygon(NavPolyRef ref, const float* point, float* out) const;
    NavStatus closestPointOnPolygonEdge(NavPolyRef ref, const float* point, float* out) const;
    NavStatus polygonHeight(NavPolyRef ref, const float* point, float* height) const;
    NavStatus portalPoints(NavPolyRef from, NavPolyRef to, float* left, float* right,
                           unsigned char* fromType, unsigned char* toType) const;

    NavStatus beginPathSearch(NavPolyRef startRef, NavPolyRef endRef, const float* startPos, const float* endPos,
                              const dtQueryFilter* filter);
    NavStatus continuePathSearch(int maxIterations, int* doneIterations);
    NavStatus finishPathSearch(NavPolyRef* path, int* pathCount, int maxPath);
    NavStatus finishPartialPathSearch(const NavPolyRef* existing, int existingCount, NavPolyRef* path,
                                      int* pathCount, int maxPath);

    // Corner points of a polygon corridor (string pulling through its portals).
    NavStatus straightPath(const float* startPos, const float* endPos, const NavPolyRef* path, int pathSize,
                           float* points, unsigned char* flags, NavPolyRef* refs, int* pointCount,
                           int maxPoints) const;
    // t is FLT_MAX when the end is reachable; hitPos is written only at a wall.
    NavStatus castRay(NavPolyRef startRef, const float* startPos, const float* endPos, const dtQueryFilter* filter,
                      float* t, float* hitPos, float* hitNormal, NavPolyRef* path, int* pathCount,
                      int maxPath) const;
    NavStatus castCostRay(NavPolyRef startRef, const float* startPos, const float* endPos,
                          const dtQueryFilter* filter, float* t, float* hitNormal, uint32_t* lastFlags,
                          float* cost, float* hitHeight) const;
    // Moves from startPos toward endPos over the surface; the polygons crossed go to visited.
    NavStatus slideAlongSurface(NavPolyRef startRef, const float* startPos, const float* endPos,
                                const dtQueryFilter* filter, float* resultPos, NavPolyRef* visited,
                                int* visitedCount, int maxVisited) const;
    // Polygons around startRef within radius that do not overlap each other (2D).
    NavStatus collectLocalPolygons(NavPolyRef startRef, const float* centre, float radius,
                                   const dtQueryFilter* filter, NavPolyRef* resultRefs, NavPolyRef* resultParents,
                                   int* resultCount, int maxResult) const;
    // Segments of 6 floats; with segmentRefs also the portals, each with the polygon beyond.
    NavStatus collectWallSegments(NavPolyRef ref, const dtQueryFilter* filter, float* segments,
                                  NavPolyRef* segmentRefs, int* segmentCount, int maxSegments) const;

    NavStatus searchStatus() const { return m_SearchStatus; }
    const NavSearchNodePool* nodePool() const { return m_NodePool; }

    // The point of a ground polygon nearest to point, with the surface height there.
    void closestPointOnGroundPolygon(const dtMeshTile* tile, const NavPolygon* poly, NavPolyRef ref,
                                     const float* point, float* out) const;

private:
    void clearSearchState();
    bool closestPointOnPolygonOutline(const dtMeshTile* tile, const NavPolygon* poly, const float* point,
                                      float* out) const;
    NavStatus detailMeshHeight(const dtMeshTile* tile, const NavPolygon* poly, const float* point, float* height) const;
    NavStatus polygonFanHeight(const dtMeshTile* tile, const NavPolygon* poly, const float* point, float* height) const;
    void expandNeighbour(NavPolyRef neighbour, NavPolyRef parentRef, NavPolyRef currentRef, NavSearchNode* current);
    int writePath(NavSearchNode* last, NavPolyRef* path, int maxPath);

    const dtNavMesh* m_Mesh;
    const dtHeightQuery* m_HeightMeshQuery;

    // The search state, cleared as one.
    NavStatus m_SearchStatus;
    NavSearchNode* m_LastBestNode;
    float m_LastBestCost;
    NavPolyRef m_StartRef, m_EndRef;
    float m_StartPos[3], m_EndPos[3];
    const dtQueryFilter* m_Filter;

    NavSearchNodePool* m_SmallPool;
    NavSearchNodePool* m_NodePool;
    NavOpenList* m_OpenList;
};

// Null when the query cannot be initialised.
dtNavMeshQuery* allocateNavMeshQuery(const dtNavMesh* mesh, int maxNodes);
void freeNavMeshQuery(dtNavMeshQuery* query);
