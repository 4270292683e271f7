#pragma once
// Queries over one dtNavMesh for one user at a time: nearest polygon, closest
// points and heights, portals, and the sliced A* path search over polygons
// (begin, continue a bounded number of iterations, finish into a polygon path).

#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshNodes.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"

#include <cstdint>

class HeightMeshQuery;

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
    HeightMeshQuery* heightMeshQuery() const { return m_HeightMeshQuery; }
    void setHeightMeshQuery(HeightMeshQuery* query) { m_HeightMeshQuery = query; }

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
    HeightMeshQuery* m_HeightMeshQuery;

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
