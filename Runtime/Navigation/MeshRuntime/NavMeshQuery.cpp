/*
 * Answers spatial questions about a navigation mesh (nearest polygon, closest point, height,
 * portal between neighbours) and runs an A* path search that can be spread over several calls. A
 * search goes through beginPathSearch, then continuePathSearch until it stops reporting progress,
 * then one of the two finish calls, which copies out the path and resets the state. Between those
 * calls the progress lives in the query object: node pool, open list, status bits and the best
 * node so far. Expansion leans on the spatial half, since portalPoints places new nodes and
 * closestPointOnPolygon feeds the estimate of the remaining distance. Run-time off-mesh links have
 * no polygon behind their reference, so many methods try the polygon first and fall back to the
 * link record, or the reverse.
 */
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/MeshRuntime/Internal/NavQueryVectors.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"

#include "Runtime/Navigation/MeshRuntime/NavMeshOffMeshLinks.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace navquery_query
{
using navquery_vec::Copy;
using navquery_vec::DistSq;
using navquery_vec::Dist;
using navquery_vec::Lerp;
using navquery_vec::Vertex;
using navquery_vec::GatherVertices;

// Allocates and constructs in two steps, because the constructor cannot report a failed inner
// allocation; ok() does that afterwards. The result is either a usable object or null, and it must
// be released through Destroy so that the destructor and the memory label match.
template <typename T, typename... A>
T* Make(A... args)
{
    void* p = VELMO_MALLOC(kMemNavigation, sizeof(T));
    if (!p)
        return nullptr;
    T* t = new (p) T(args...);
    if (!t->ok())
    {
        t->~T();
        VELMO_FREE(kMemNavigation, p);
        return nullptr;
    }
    return t;
}

template <typename T>
void Destroy(T* t)
{
    if (!t)
        return;
    t->~T();
    VELMO_FREE(kMemNavigation, t);
}

// What the search needs of a run-time link record.
struct RuntimeLinkView
{
    // Both points are pointers taken from the link record, not copies, so a view should be used at
    // once and not kept across changes to the mesh's links.
    const float* start;
    const float* end;
    float costOverride;
    unsigned area;
    bool connected;
};

// Doubles as the test for whether a reference names a run-time link: false means it does not, and
// the view is then left unset.
inline bool RuntimeLink(const dtNavMesh* mesh, NavPolyRef ref, RuntimeLinkView* view)
{
    const NavDynamicOffMeshLink* link = mesh->dynamicLinkFromRef(ref);
    if (!link)
        return false;
    view->start = link->link.start;
    view->end = link->link.end;
    view->costOverride = link->link.costOverride;
    view->area = link->area;
    // An empty entry list means that no polygon is joined to the link, so passesFilter turns it
    // down.
    view->connected = link->entryHead != -1;
    return true;
}

// Keeps the closest accepted polygon over however many batches it is handed. The reference stays 0
// when nothing passes the filter, and findNearestPoly relies on that. The filter and the centre
// are held by pointer and must outlive the visit.
class QueryNearest : public dtQueryCallback
{
public:
    QueryNearest(const dtNavMeshQuery* query, const dtQueryFilter* filter, const float* centre)
        : m_Query(query), m_Filter(filter), m_Centre(centre)
    {
    }

    void visitPolygons(const dtMeshTile* tile, const NavPolyRef* refs, const NavPolygon* const* polys,
                       int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            if ((polys[i]->flags & m_Filter->includeMask) == 0)
                continue;
            float p[3];
            m_Query->closestPointOnGroundPolygon(tile, polys[i], refs[i], m_Centre, p);
            const float d = DistSq(p, m_Centre);
            // Strictly less, so of two polygons at the same distance the one visited first is
            // kept.
            if (d < m_NearestDistSq)
            {
                m_NearestDistSq = d;
                m_NearestRef = refs[i];
                Copy(m_NearestPoint, p);
            }
        }
    }

    NavPolyRef m_NearestRef = 0;
    float m_NearestDistSq = FLT_MAX;
    float m_NearestPoint[3] = {0, 0, 0};

private:
    const dtNavMeshQuery* m_Query;
    const dtQueryFilter* m_Filter;
    const float* m_Centre;
};
} // namespace navquery_query



// The default filter lets every flag and area bit through and charges plain distance in each area.
dtQueryFilter::dtQueryFilter() : includeMask(0xFFFFFFFFu)
{
    for (int i = 0; i < NavAreaCount; ++i)
        areaCost[i] = 1.0f;
}

// The pools start as null so that the destructor can run on a query that was never initialised or
// whose initialisation failed part way.
dtNavMeshQuery::dtNavMeshQuery()
    : m_Mesh(nullptr), m_HeightMeshQuery(nullptr), m_SmallPool(nullptr), m_NodePool(nullptr), m_OpenList(nullptr)
{
    clearSearchState();
}

dtNavMeshQuery::~dtNavMeshQuery()
{
    navquery_query::Destroy(m_SmallPool);
    navquery_query::Destroy(m_NodePool);
    navquery_query::Destroy(m_OpenList);
}

// Forgets the search but keeps the pools for the next one. Status 0 stands for no search at all,
// which both finish calls reject.
void dtNavMeshQuery::clearSearchState()
{
    m_SearchStatus = 0;
    m_LastBestNode = nullptr;
    m_LastBestCost = 0.0f;
    m_StartRef = m_EndRef = 0;
    std::memset(m_StartPos, 0, sizeof(m_StartPos));
    std::memset(m_EndPos, 0, sizeof(m_EndPos));
    m_Filter = nullptr;
}

// May be called again on the same object: the old pools are destroyed and a running search is
// dropped. With maxNodes 0 the query has no node pool or open list, so spatial queries work but
// beginPathSearch fails. Other values must lie in 4 to 65535.
NavStatus dtNavMeshQuery::initialise(const dtNavMesh* mesh, int maxNodes)
{
    if (!mesh || maxNodes < 0 || (maxNodes > 0 && maxNodes < 4) || maxNodes > 65535)
        return NavFailure | NavInvalidParam;
    navquery_query::Destroy(m_SmallPool);
    navquery_query::Destroy(m_NodePool);
    navquery_query::Destroy(m_OpenList);
    // Cleared before the new allocations, because an early return would otherwise leave dangling
    // pointers for the destructor to free again.
    m_SmallPool = nullptr;
    m_NodePool = nullptr;
    m_OpenList = nullptr;
    clearSearchState();
    m_Mesh = mesh;
    m_SmallPool = navquery_query::Make<NavSearchNodePool>(64, 32);
    if (!m_SmallPool)
        return NavFailure | NavOutOfMemory;
    if (maxNodes == 0)
        return NavSuccess;
    m_NodePool = navquery_query::Make<NavSearchNodePool>(maxNodes, NavSearchNodePool::bucketCountFor(maxNodes));
    m_OpenList = navquery_query::Make<NavOpenList>(maxNodes);
    // One of the two may exist here; it stays in its member and the destructor frees it.
    if (!m_NodePool || !m_OpenList)
        return NavFailure | NavOutOfMemory;
    return NavSuccess;
}

// Returns a ready query or null. A failed initialise goes through freeNavMeshQuery, which also
// releases the pools that were already made.
dtNavMeshQuery* allocateNavMeshQuery(const dtNavMesh* mesh, int maxNodes)
{
    void* p = VELMO_MALLOC(kMemNavigation, sizeof(dtNavMeshQuery));
    if (!p)
        return nullptr;
    dtNavMeshQuery* query = new (p) dtNavMeshQuery();
    if (NavStatusFailed(query->initialise(mesh, maxNodes)))
    {
        freeNavMeshQuery(query);
        return nullptr;
    }
    return query;
}

void freeNavMeshQuery(dtNavMeshQuery* query)
{
    if (!query)
        return;
    query->~dtNavMeshQuery();
    VELMO_FREE(kMemNavigation, query);
}

// The two kinds of reference use the same mask differently. A run-time link is tested by the bit
// of its area, so area 3 needs bit value 8, and it must also be connected; a polygon is tested by
// its own flags. A reference that resolves to neither is refused.
bool dtNavMeshQuery::passesFilter(NavPolyRef ref, const dtQueryFilter* filter) const
{
    if (!m_Mesh || !filter)
        return false;
    navquery_query::RuntimeLinkView link;
    if (navquery_query::RuntimeLink(m_Mesh, ref, &link))
    {
        // A bad area would shift past the mask's width.
        if (link.area >= uint32_t(NavAreaCount))
            return false;
        return (filter->includeMask & (1u << link.area)) != 0 && link.connected;
    }
    const dtMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (NavStatusFailed(m_Mesh->resolveRef(ref, &tile, &poly)))
        return false;
    return (filter->includeMask & poly->flags) != 0;
}

// Gives the factor by which expandNeighbour multiplies a distance, not a finished cost. A link's
// own override wins over the filter's area cost, and -1 means that there is no override. Areas out
// of range and unresolved references get FLT_MAX, which makes them the worst choice without
// needing an error path.
float dtNavMeshQuery::traversalCost(const dtQueryFilter* filter, NavPolyRef ref) const
{
    const dtMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (m_Mesh && NavStatusSucceeded(m_Mesh->resolveRef(ref, &tile, &poly)))
    {
        if (poly->GetType() == NavPolyOffMeshLink)
        {
            const NavBakedOffMeshLink* baked = nullptr;
            const NavPolygon* linkPoly = nullptr;
            if (m_Mesh->bakedLinkFromRef(ref, &baked, &linkPoly) && baked->costOverride != -1.0f)
                return baked->costOverride;
        }
        const unsigned area = poly->GetArea();
        return area < unsigned(NavAreaCount) ? filter->areaCost[area] : FLT_MAX;
    }
    navquery_query::RuntimeLinkView link;
    if (m_Mesh && navquery_query::RuntimeLink(m_Mesh, ref, &link))
    {
        if (link.costOverride != -1.0f)
            return link.costOverride;
        return link.area < unsigned(NavAreaCount) ? filter->areaCost[link.area] : FLT_MAX;
    }
    return FLT_MAX;
}

// Each path returns NavSuccess, even with missing arguments, so a caller learns that nothing was
// found from a reference of 0. In that case nearestPoint is left untouched.
NavStatus dtNavMeshQuery::findNearestPoly(const float* centre, const float* extents, const dtQueryFilter* filter,
                                          NavPolyRef* nearestRef, float* nearestPoint) const
{
    if (nearestRef)
        *nearestRef = 0;
    if (!m_Mesh || !centre || !extents || !filter)
        return NavSuccess;
    navquery_query::QueryNearest nearest(this, filter, centre);
    m_Mesh->collectPolygons(centre, extents, nearest);
    if (nearestRef)
        *nearestRef = nearest.m_NearestRef;
    if (nearestPoint && nearest.m_NearestRef)
        navquery_query::Copy(nearestPoint, nearest.m_NearestPoint);
    return NavSuccess;
}

// Returns true when the point is inside the polygon, seen from above, and hands the point back
// with its height unchanged. Otherwise it returns false and gives the closest point on the nearest
// edge, with the height interpolated along that edge. A polygon that yields no vertices counts as
// inside.
bool dtNavMeshQuery::closestPointOnPolygonOutline(const dtMeshTile* tile, const NavPolygon* poly, const float* point,
                                                  float* out) const
{
    float verts[NavMaxPolygonVertices * 3];
    float dist[NavMaxPolygonVertices];
    float param[NavMaxPolygonVertices];
    const int n = navquery_query::GatherVertices(tile, poly, verts);
    if (n == 0)
    {
        navquery_query::Copy(out, point);
        return true;
    }
    if (pointPolygonEdgeDistances2D(point, verts, n, dist, param))
    {
        navquery_query::Copy(out, point);
        return true;
    }
    int best = 0;
    for (int i = 1; i < n; ++i)
    {
        if (dist[i] < dist[best])
            best = i;
    }
    // Edge i runs from vertex i to the next one, wrapping at the end: with 4 vertices, edge 3
    // joins vertex 3 to vertex 0.
    navquery_query::Lerp(out, &verts[best * 3], &verts[((best + 1) % n) * 3], param[best]);
    return false;
}

// Settles the horizontal position first and then looks up the height at that position, not at the
// original point. If neither lookup succeeds, the height left by the outline step stands.
void dtNavMeshQuery::closestPointOnGroundPolygon(const dtMeshTile* tile, const NavPolygon* poly, NavPolyRef ref,
                                                 const float* point, float* out) const
{
    closestPointOnPolygonOutline(tile, poly, point, out);
    float h = 0.0f;
    // Tiles flagged for a height mesh are refused by detailMeshHeight, so the polygon's own
    // triangles serve as a coarser substitute when the first lookup fails.
    if (polygonHeight(ref, out, &h) == NavSuccess)
        out[1] = h;
    else if ((tile->header->flags & NavTileHeightMesh) != 0 && polygonFanHeight(tile, poly, out, &h) == NavSuccess)
        out[1] = h;
}


NavStatus dtNavMeshQuery::closestPointOnPolygon(NavPolyRef ref, const float* point, float* out) const
{
    const dtMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (!m_Mesh || !point || !out || NavStatusFailed(m_Mesh->resolveRef(ref, &tile, &poly)))
        return NavFailure | NavInvalidParam;
    // An off-mesh link has no surface, so the answer is whichever end is nearer; on a tie it is
    // the second end.
    if (poly->GetType() == NavPolyOffMeshLink)
    {
        const float* v0 = navquery_query::Vertex(tile, poly, 0);
        const float* v1 = navquery_query::Vertex(tile, poly, 1);
        navquery_query::Copy(out, navquery_query::DistSq(point, v0) < navquery_query::DistSq(point, v1) ? v0 : v1);
        return NavSuccess;
    }
    float p[3];
    navquery_query::Copy(p, point); // point and out may be the same array
    closestPointOnGroundPolygon(tile, poly, ref, p, out);
    return NavSuccess;
}

// Unlike closestPointOnPolygon, this does no height lookup: a point inside the polygon comes back
// exactly as given, and one outside gets the height of the edge.
NavStatus dtNavMeshQuery::closestPointOnPolygonEdge(NavPolyRef ref, const float* point, float* out) const
{
    const dtMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (!m_Mesh || !point || !out || NavStatusFailed(m_Mesh->resolveRef(ref, &tile, &poly)))
        return NavFailure | NavInvalidParam;
    float p[3];
    navquery_query::Copy(p, point);
    closestPointOnPolygonOutline(tile, poly, p, out);
    return NavSuccess;
}

// Takes the height from the height mesh when there is one, else from the detail triangles, and for
// off-mesh links from a blend of both ends. A null height is accepted and turns the call into a
// check of the status.
NavStatus dtNavMeshQuery::polygonHeight(NavPolyRef ref, const float* point, float* height) const
{
    const dtMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (!m_Mesh || !point || NavStatusFailed(m_Mesh->resolveRef(ref, &tile, &poly)))
        return NavFailure | NavInvalidParam;
    if (poly->GetType() != NavPolyOffMeshLink)
    {
        if (!m_HeightMeshQuery)
            return detailMeshHeight(tile, poly, point, height);
        float h = point[1];
        const NavStatus status = m_HeightMeshQuery->GetHeight(tile, poly, Vector3f(point[0], point[1], point[2]), &h);
        if (height)
            *height = h;
        // The output has been written by now even if the lookup failed, so the status must be
        // checked before the height is used.
        return status;
    }
    if (!height)
        return NavSuccess;
    const float* v0 = navquery_query::Vertex(tile, poly, 0);
    const float* v1 = navquery_query::Vertex(tile, poly, 1);
    const float dA = navquery_query::Dist(point, v0);
    const float dB = navquery_query::Dist(point, v1);
    const float sum = dA + dB;
    // Both ends at the point: the start's height.
    *height = sum > 0.0f ? v0[1] + (v1[1] - v0[1]) * dA / sum : v0[1];
    return NavSuccess;
}

// Searches the polygon's detail triangles for one that contains the point from above and takes the
// height there. Detail meshes run parallel to the tile's polygon array, so poly must point into
// tile->polys for the index to mean anything.
NavStatus dtNavMeshQuery::detailMeshHeight(const dtMeshTile* tile, const NavPolygon* poly, const float* point,
                                           float* height) const
{
    if ((tile->header->flags & NavTileHeightMesh) != 0)
        return NavFailure;
    const int polyIndex = int(poly - tile->polys);
    if (polyIndex < 0 || polyIndex >= tile->header->detailMeshCount)
        return NavFailure | NavInvalidParam;
    const NavDetailMesh& dm = tile->detailMeshes[polyIndex];
    if (dm.triangleCount == 0)
        return NavFailure | NavInvalidParam;
    const int nv = poly->vertexCount;
    for (int i = 0; i < dm.triangleCount; ++i)
    {
        const NavDetailTriangle& tri = tile->detailTris[dm.triangleBase + uint32_t(i)];
        const float* corner[3];
        for (int k = 0; k < 3; ++k)
        {
            const int c = tri.corners[k];
            // Corner numbers below the polygon's vertex count name its own vertices; the rest
            // continue into the detail vertices. With 5 polygon vertices and a vertexBase of 40,
            // corner 7 is detail vertex 42, whose floats start at 126.
            corner[k] = c < nv ? navquery_query::Vertex(tile, poly, c)
                               : &tile->detailVerts[(size_t(dm.vertexBase) + size_t(c - nv)) * 3];
        }
        float h = 0.0f;
        if (triangleHeightAt(point, corner[0], corner[1], corner[2], &h))
        {
            if (height)
                *height = h;
            return NavSuccess;
        }
    }
    return NavFailure | NavInvalidParam;
}

NavStatus dtNavMeshQuery::polygonFanHeight(const dtMeshTile* tile, const NavPolygon* poly, const float* point,
                                           float* height) const
{
    if (!height)
        return NavFailure | NavInvalidParam;
    // Fans out from vertex 0: a polygon of 5 vertices gives triangles 0-1-2, 0-2-3 and 0-3-4. With
    // fewer than 3 vertices the loop does not run and the call fails.
    for (int i = 2; i < poly->vertexCount; ++i)
    {
        if (triangleHeightAt(point, navquery_query::Vertex(tile, poly, 0), navquery_query::Vertex(tile, poly, i - 1), navquery_query::Vertex(tile, poly, i), height))
            return NavSuccess;
    }
    return NavFailure;
}

// Finds the segment to cross when moving from one reference to a direct neighbour. Between ground
// polygons it is the shared part of an edge; with an off-mesh link on either side it shrinks to
// one point, so left equals right. References that are not linked in the direction asked for make
// the call fail.
NavStatus dtNavMeshQuery::portalPoints(NavPolyRef from, NavPolyRef to, float* left, float* right,
                                       unsigned char* fromType, unsigned char* toType) const
{
    if (!m_Mesh || !left || !right)
        return NavFailure | NavInvalidParam;
    const dtMeshTile* fromTile = nullptr;
    const NavPolygon* fromPoly = nullptr;
    const dtMeshTile* toTile = nullptr;
    const NavPolygon* toPoly = nullptr;
    unsigned char ft = 0, tt = 0;
    if (NavStatusSucceeded(m_Mesh->resolveRef(from, &fromTile, &fromPoly)))
        ft = fromPoly->GetType();
    else if ((fromTile = m_Mesh->tileFromRef(from)) != nullptr)
        ft = NavPolyOffMeshLink, fromPoly = nullptr;
    else
        return NavFailure | NavInvalidParam;
    if (NavStatusSucceeded(m_Mesh->resolveRef(to, &toTile, &toPoly)))
        tt = toPoly->GetType();
    else if ((toTile = m_Mesh->tileFromRef(to)) != nullptr)
        tt = NavPolyOffMeshLink, toPoly = nullptr;
    else
        return NavFailure | NavInvalidParam;
    // Written before the connection is checked, so the types can be set even when the call then
    // fails.
    if (fromType)
        *fromType = ft;
    if (toType)
        *toType = tt;

    if (fromPoly && toPoly)
    {
        const NavPolygonLink* link = nullptr;
        for (uint32_t k = fromPoly->firstLink; k != NavNoLink; k = fromTile->links[k].next)
        {
            if (fromTile->links[k].reference == to)
            {
                link = &fromTile->links[k];
                break;
            }
        }
        if (!link)
            return NavFailure | NavInvalidParam;
        // For an off-mesh link the edge number of the connection picks one of its vertices, that
        // is, the end at which the path leaves it.
        if (ft == NavPolyOffMeshLink)
        {
            const int v = link->edge < fromPoly->vertexCount ? link->edge : 0;
            navquery_query::Copy(left, navquery_query::Vertex(fromTile, fromPoly, v));
            navquery_query::Copy(right, left);
            return NavSuccess;
        }
        if (tt == NavPolyOffMeshLink)
        {
            // The link out of the ground polygon numbers one of that polygon's edges, so the end
            // being entered has to come from the link that leads back.
            const NavPolygonLink* back = nullptr;
            for (uint32_t k = toPoly->firstLink; k != NavNoLink; k = toTile->links[k].next)
            {
                if (toTile->links[k].reference == from)
                {
                    back = &toTile->links[k];
                    break;
                }
            }
            if (!back)
                return NavFailure | NavInvalidParam;
            const int v = back->edge < toPoly->vertexCount ? back->edge : 0;
            navquery_query::Copy(left, navquery_query::Vertex(toTile, toPoly, v));
            navquery_query::Copy(right, left);
            return NavSuccess;
        }
        const int edge = link->edge < fromPoly->vertexCount ? link->edge : 0;
        const float* va = navquery_query::Vertex(fromTile, fromPoly, edge);
        const float* vb = navquery_query::Vertex(fromTile, fromPoly, (edge + 1) % fromPoly->vertexCount);
        navquery_query::Copy(left, va);
        navquery_query::Copy(right, vb);
        // On a link with a side set, the neighbour may touch just part of the edge. The limits are
        // fractions in 255ths: 51 and 204 narrow the portal to the stretch from 0.2 to 0.8. The
        // full range 0 to 255 needs no narrowing.
        if (link->side != NavSideNone && !(link->portalStart == 0 && link->portalEnd == 255))
        {
            const float tmin = std::fmax(0.0f, link->portalStart / 255.0f);
            const float tmax = std::fmin(1.0f, link->portalEnd / 255.0f);
            navquery_query::Lerp(left, va, vb, tmin);
            navquery_query::Lerp(right, va, vb, tmax);
        }
        return NavSuccess;
    }

    // A run-time link on one side: its entries name the other side, its record the points.
    const NavPolygonLink* entry = m_Mesh->firstLinkEntry(fromTile, from);
    for (; entry; entry = m_Mesh->nextLinkEntry(fromTile, entry))
    {
        if (entry->reference == to)
            break;
    }
    if (!entry)
        return NavFailure;
    navquery_query::RuntimeLinkView link;
    // The side without a polygon is the run-time link, and its record holds the points.
    if (!navquery_query::RuntimeLink(m_Mesh, fromPoly ? to : from, &link))
        return NavFailure;
    // The entry's edge tells which end of the link this connection uses: 0 is the start and 1 the
    // end.
    if (entry->edge == 0)
        navquery_query::Copy(left, link.start);
    else if (entry->edge == 1)
        navquery_query::Copy(left, link.end);
    else
        return NavFailure;
    navquery_query::Copy(right, left);
    return NavSuccess;
}

// Checks the request and seeds the search with the start node. The filter is kept by pointer, so
// it must stay alive until a finish call.
NavStatus dtNavMeshQuery::beginPathSearch(NavPolyRef startRef, NavPolyRef endRef, const float* startPos,
                                          const float* endPos, const dtQueryFilter* filter)
{
    clearSearchState();
    // Holds until every check has passed, so after a rejected request continuePathSearch and the
    // finish calls report failure instead of working on half-set state.
    m_SearchStatus = NavFailure;
    if (!m_Mesh || !m_NodePool || !m_OpenList || !startPos || !endPos || !filter)
        return NavFailure | NavInvalidParam;
    m_StartRef = startRef;
    m_EndRef = endRef;
    navquery_query::Copy(m_StartPos, startPos);
    navquery_query::Copy(m_EndPos, endPos);
    m_Filter = filter;
    if (!startRef || !endRef || !m_Mesh->isValidRef(startRef) || !m_Mesh->isValidRef(endRef))
        return NavFailure | NavInvalidParam;
    const dtMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    m_Mesh->resolveRef(startRef, &tile, &poly);
    if ((poly->flags & filter->includeMask) == 0)
        return NavFailure;
    // Nothing to search: no node is made, and the finish calls recognise equal references and
    // write a path of one entry.
    if (startRef == endRef)
        return m_SearchStatus = NavSuccess;

    m_NodePool->clear();
    m_OpenList->clear();
    float p[3];
    closestPointOnPolygon(startRef, endPos, p);
    NavSearchNode* start = m_NodePool->acquire(startRef);
    navquery_query::Copy(start->position, startPos);
    start->cost = 0.0f;
    start->total = navquery_query::Dist(endPos, p) * 0.999f;
    // Setting the open flag alone leaves the parent bits at zero, which marks the root of the
    // path.
    start->parentAndState = NavNodeOpen;
    m_OpenList->push(start);
    // Gives the finish calls a node to build from even if no neighbour turns out to be closer to
    // the goal.
    m_LastBestNode = start;
    m_LastBestCost = start->total;
    return m_SearchStatus = NavInProgress;
}

// Expands up to maxIterations nodes and can be called again while the status is in progress. The
// count of expanded nodes is reported on the early exits too.
NavStatus dtNavMeshQuery::continuePathSearch(int maxIterations, int* doneIterations)
{
    int count = 0;
    if (doneIterations)
        *doneIterations = 0;
    if (!NavStatusInProgress(m_SearchStatus))
        return m_SearchStatus;
    // The mesh may have changed since the previous call, so both ends are checked again.
    if (!m_Mesh->isValidRef(m_StartRef) || !m_Mesh->isValidRef(m_EndRef))
        return m_SearchStatus = NavFailure;

    while (count < maxIterations && !m_OpenList->empty())
    {
        NavSearchNode* best = m_OpenList->pop();
        best->parentAndState = (best->parentAndState & ~(NavNodeOpen | NavNodeClosed)) | NavNodeClosed;
        count++;
        const NavPolyRef bestRef = best->reference;
        // The goal is tested when it is taken off the list, not when it is first reached, so a
        // cheaper way found while it was waiting can still replace its parent.
        if (bestRef == m_EndRef)
        {
            m_LastBestNode = best;
            m_SearchStatus = NavSuccess | (m_SearchStatus & NavStatusDetailMask);
            if (doneIterations)
                *doneIterations = count;
            return m_SearchStatus;
        }
        const dtMeshTile* tile = nullptr;
        const NavPolygon* poly = nullptr;
        // A run-time link fails to resolve, but its tile is enough to walk its entries below.
        if (NavStatusFailed(m_Mesh->resolveRef(bestRef, &tile, &poly)))
        {
            poly = nullptr;
            tile = m_Mesh->tileFromRef(bestRef);
        }
        if (!tile)
        {
            m_SearchStatus = NavFailure;
            if (doneIterations)
                *doneIterations = count;
            return m_SearchStatus;
        }
        NavPolyRef parentRef = 0;
        // The root has no parent. For other nodes the parent may have vanished from the mesh since
        // it was stored, and the search then fails instead of going on from a broken chain.
        if (const NavSearchNode* parent = m_NodePool->nodeAt(best->parentIndex()))
        {
            parentRef = parent->reference;
            navquery_query::RuntimeLinkView view;
            const bool parentIsRuntimeLink = navquery_query::RuntimeLink(m_Mesh, parentRef, &view);
            if (!m_Mesh->tileFromRef(parentRef) || (!parentIsRuntimeLink && !m_Mesh->isValidRef(parentRef)))
            {
                m_SearchStatus = NavFailure;
                if (doneIterations)
                    *doneIterations = count;
                return m_SearchStatus;
            }
        }
        // Neighbours come from two lists: first the entries that belong to run-time links, then
        // the tile's own links, which exist just for real polygons.
        for (const NavPolygonLink* e = m_Mesh->firstLinkEntry(tile, bestRef); e; e = m_Mesh->nextLinkEntry(tile, e))
            expandNeighbour(e->reference, parentRef, bestRef, best);
        if (poly)
        {
            for (uint32_t k = poly->firstLink; k != NavNoLink; k = tile->links[k].next)
                expandNeighbour(tile->links[k].reference, parentRef, bestRef, best);
        }
    }
    // Running out of nodes to expand without meeting the goal still counts as success;
    // finishPathSearch then adds NavPartialResult because the best node is not the end.
    if (m_OpenList->empty())
        m_SearchStatus = NavSuccess | (m_SearchStatus & NavStatusDetailMask);
    if (doneIterations)
        *doneIterations = count;
    return m_SearchStatus;
}

// Relaxes one step of the search: finds or makes the node for n, works out its cost through the
// current node, and queues it if that is an improvement. References of 0, the step straight back
// to the parent and anything the filter refuses are skipped.
void dtNavMeshQuery::expandNeighbour(NavPolyRef n, NavPolyRef parentRef, NavPolyRef currentRef,
                                     NavSearchNode* current)
{
    if (n == 0 || n == parentRef || !passesFilter(n, m_Filter))
        return;
    NavSearchNode* node = m_NodePool->acquire(n);
    if (!node)
    {
        // A full pool does not stop the search. Nodes already held can still be improved, and the
        // detail bit travels on to the finish call's status.
        m_SearchStatus |= NavOutOfNodes;
        return;
    }
    const bool wasOpen = node->isOpen();
    // The position is chosen on the first visit and then kept, so later routes to this node are
    // measured to the same point even if they enter by another portal.
    if (!wasOpen && !node->isClosed())
    {
        float left[3], right[3];
        if (NavStatusFailed(portalPoints(currentRef, n, left, right, nullptr, nullptr)))
            return;
        const float d[3] = {right[0] - left[0], right[1] - left[1], right[2] - left[2]};
        const float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // Portals longer than 0.01 get the point nearest to the current position, found by
        // projection; a projection of 1.3, say, is pulled back to 0.95. Shorter ones, including
        // the single point of an off-mesh link, use the left end, which also avoids dividing by
        // almost zero.
        if (len2 > 0.0001f)
        {
            const float w[3] = {current->position[0] - left[0], current->position[1] - left[1],
                                current->position[2] - left[2]};
            float t = (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / len2;
            // Never quite at a corner: paths keep off the portal's ends.
            t = t < 0.05f ? 0.05f : (t > 0.95f ? 0.95f : t);
            navquery_query::Lerp(node->position, left, right, t);
        }
        else
        {
            navquery_query::Copy(node->position, left);
        }
    }
    // The distance up to the portal is crossed inside the current polygon, so that polygon's cost
    // applies and not the neighbour's.
    float cost = current->cost + navquery_query::Dist(node->position, current->position) * traversalCost(m_Filter, currentRef);
    float heuristic = 0.0f;
    if (n == m_EndRef)
    {
        // The last leg, from the portal to the end position, lies inside the goal polygon and is
        // charged at its cost. The estimate can then stay 0.
        cost += navquery_query::Dist(m_EndPos, node->position) * traversalCost(m_Filter, n);
    }
    else
    {
        float q[3];
        navquery_query::RuntimeLinkView link;
        // This fails for a run-time link, which has no polygon; its estimate is taken from the end
        // nearer to the goal.
        if (NavStatusSucceeded(closestPointOnPolygon(n, m_EndPos, q)))
            heuristic = navquery_query::Dist(m_EndPos, q) * 0.999f;
        else if (navquery_query::RuntimeLink(m_Mesh, n, &link))
            heuristic = std::fmin(navquery_query::Dist(m_EndPos, link.start), navquery_query::Dist(m_EndPos, link.end));
    }
    // Remembers the node that seems closest to the goal, whatever it cost to reach, as the end of
    // a partial path. The goal has an estimate of 0, so no other node can displace it.
    if (heuristic < m_LastBestCost)
    {
        m_LastBestCost = heuristic;
        m_LastBestNode = node;
    }
    const float total = cost + heuristic;
    // A node seen before is touched again just when the new total is strictly lower.
    if ((wasOpen || node->isClosed()) && total >= node->total)
        return;
    // Keeps the open flag but drops the closed one, so a closed node that became cheaper goes back
    // on the list through the push below.
    node->parentAndState = (node->parentAndState & NavNodeOpen) | (m_NodePool->indexOf(current) & NavNodeParentMask);
    node->reference = n;
    node->cost = cost;
    node->total = total;
    if (wasOpen)
    {
        // The node is already in the list and its total has dropped, so its place there must be
        // adjusted; pushing it would enter it twice.
        m_OpenList->update(node);
    }
    else
    {
        node->parentAndState |= NavNodeOpen;
        m_OpenList->push(node);
    }
}

// Follows the parents back from the last node and fills the array from its end, so the path reads
// from start to goal. If it is too long, the far end is cut: with 5 nodes and room for 3, the
// first 3 are written and NavBufferTooSmall is set.
int dtNavMeshQuery::writePath(NavSearchNode* last, NavPolyRef* path, int maxPath)
{
    // Length first, bounded by the pool, then the references from the start.
    int length = 0;
    for (NavSearchNode* n = last; n && length <= m_NodePool->nodeCount(); n = m_NodePool->nodeAt(n->parentIndex()))
        length++;
    int skip = length > maxPath ? length - maxPath : 0;
    if (skip > 0)
        m_SearchStatus |= NavBufferTooSmall;
    const int written = length - skip;
    NavSearchNode* n = last;
    for (int i = length - 1; i >= 0 && n; --i, n = m_NodePool->nodeAt(n->parentIndex()))
    {
        if (i < written)
            path[i] = n->reference;
    }
    return written;
}

// Ends the search and writes its path. A search still in progress is accepted and gives the route
// to the best node so far, marked as partial. The state is cleared afterwards, so a second call
// fails.
NavStatus dtNavMeshQuery::finishPathSearch(NavPolyRef* path, int* pathCount, int maxPath)
{
    if (pathCount)
        *pathCount = 0;
    // Wrong arguments leave the search intact, so the caller can try again.
    if (!path || !pathCount || maxPath <= 0)
        return NavFailure | NavInvalidParam;
    // Has to come before the references are compared: in a cleared state both are 0 and would pass
    // for a path within one polygon.
    if (NavStatusFailed(m_SearchStatus) || m_SearchStatus == 0)
    {
        clearSearchState();
        return NavFailure;
    }
    int n = 0;
    if (m_StartRef == m_EndRef)
    {
        path[0] = m_StartRef;
        n = 1;
    }
    else
    {
        if (!m_LastBestNode)
        {
            clearSearchState();
            return NavFailure;
        }
        if (m_LastBestNode->reference != m_EndRef)
            m_SearchStatus |= NavPartialResult;
        n = writePath(m_LastBestNode, path, maxPath);
    }
    // Taken after writePath, which may add a detail bit, and before the reset, which wipes the
    // status.
    const NavStatus details = m_SearchStatus & NavStatusDetailMask;
    clearSearchState();
    *pathCount = n;
    return NavSuccess | details;
}

// Like finishPathSearch, but the path ends at a polygon of an existing path instead of at the node
// closest to the goal.
NavStatus dtNavMeshQuery::finishPartialPathSearch(const NavPolyRef* existing, int existingCount, NavPolyRef* path,
                                                  int* pathCount, int maxPath)
{
    if (pathCount)
        *pathCount = 0;
    if (!path || !pathCount || maxPath <= 0)
        return NavFailure | NavInvalidParam;
    if (!existing || existingCount <= 0)
        return NavFailure;
    if (NavStatusFailed(m_SearchStatus) || m_SearchStatus == 0)
    {
        clearSearchState();
        return NavFailure;
    }
    int n = 0;
    if (m_StartRef == m_EndRef)
    {
        path[0] = m_StartRef;
        n = 1;
    }
    else
    {
        NavSearchNode* node = nullptr;
        // Walks the existing path from its far end, so the furthest of its polygons that the
        // search has a node for becomes the end of the new path.
        for (int i = existingCount - 1; i >= 0 && !node; --i)
            node = m_NodePool->find(existing[i]);
        if (!node)
            return NavFailure;
        n = writePath(node, path, maxPath);
    }
    const NavStatus details = m_SearchStatus & NavStatusDetailMask;
    clearSearchState();
    *pathCount = n;
    return NavSuccess | details;
}
