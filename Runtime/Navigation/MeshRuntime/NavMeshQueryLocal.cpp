// Straight paths, ray casts and wall segments over the mesh query.
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/MeshRuntime/Internal/NavQueryVectors.h"

#include <cfloat>
#include <cmath>

namespace navquery_local
{
using navquery_vec::Copy;
using navquery_vec::Lerp;
using navquery_vec::Vertex;
using navquery_vec::GatherVertices;
// Compares squared lengths in 3D, so no root is taken. Points less than 1/16384 apart in all count
// as one, and two points with equal x and z but different heights stay distinct.
inline bool Same(const float* a, const float* b)
{
    const float x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
    const float eps = 1.0f / 16384.0f;
    return x * x + y * y + z * z < eps * eps;
}
// Twice the signed area of triangle a, b, c on the xz plane; heights are ignored. The sign tells
// the side: with a at the origin and b at x 0, z 1, a point c at x 1, z 0 gives 1 and one at x -1
// gives -1. It is 0 when the three are in line or when b equals a, which the funnel below relies
// on after a reset.
inline float Area2D(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}

// Points appended by the straight path; returns false once it must stop.
struct Corners
{
    // The arrays belong to the caller. points holds three floats per entry; flags and refs may be
    // null.
    float* points;
    unsigned char* flags;
    NavPolyRef* refs;
    int max;
    // Number of points written so far; the next free slot.
    int n = 0;
    // Set only when append returns false, and then it is the status for the caller to return.
    NavStatus done = 0;

    // Does not check i against max, so the caller must know that the slot exists.
    void put(int i, const float* p, unsigned char f, NavPolyRef r)
    {
        Copy(&points[i * 3], p);
        if (flags)
            flags[i] = f;
        if (refs)
            refs[i] = r;
    }
    bool append(const float* p, unsigned char f, NavPolyRef r)
    {
        // A corner on top of the previous point replaces that point's flag and reference instead
        // of adding a second point. This returns true even for an end flag, so the caller carries
        // on and its closing step still marks the end.
        if (n > 0 && Same(&points[(n - 1) * 3], p))
        {
            if (flags)
                flags[n - 1] = f;
            if (refs)
                refs[n - 1] = r;
            return true;
        }
        put(n++, p, f, r);
        // Stopping as soon as the array is full keeps n below max whenever append has returned
        // true, so the caller can write one more point without a test. With max 3, the third point
        // is stored and then reported with NavBufferTooSmall, even if it is the end point.
        if (f == NavStraightEnd || n >= max)
        {
            done = NavSuccess | (n >= max ? NavBufferTooSmall : 0);
            return false;
        }
        return true;
    }
};

// Polygons a ray cast walks before it gives up as at a wall.
const int MaxCostRayPolygons = 256;
const int MaxRayPolygons = 4096;
} // namespace navquery_local



// Pulls a string through the portals. A funnel runs from the apex (the last fixed corner) to a
// left and a right point, and each portal may narrow it. When one side crosses over the other, the
// crossed side's point becomes a corner and the new apex, and the scan starts again from the
// portal that point came from. A path of one polygon skips all this and gives just start and end.
NavStatus dtNavMeshQuery::straightPath(const float* startPos, const float* endPos, const NavPolyRef* path,
                                       int pathSize, float* points, unsigned char* flags, NavPolyRef* refs,
                                       int* pointCount, int maxPoints) const
{
    // Cleared before the checks, so a rejected call leaves a count of zero.
    if (pointCount)
        *pointCount = 0;
    if (!pointCount || !startPos || !endPos || !path || pathSize <= 0 || path[0] == 0 || !points || maxPoints <= 0)
        return NavFailure | NavInvalidParam;

    navquery_local::Corners out{points, flags, refs, maxPoints};
    // The start goes in directly, as maxPoints is known to be at least 1 here.
    out.put(0, startPos, NavStraightStart, path[0]);
    out.n = 1;
    if (out.n >= maxPoints)
    {
        *pointCount = 1;
        return NavSuccess | NavBufferTooSmall;
    }

    if (pathSize > 1)
    {
        float apex[3], left[3], right[3];
        navquery_local::Copy(apex, startPos);
        navquery_local::Copy(left, startPos);
        navquery_local::Copy(right, startPos);
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        // The polygon entered through the portal that each side's point came from. It becomes 0
        // once the side holds the goal, and that is how a corner is recognised as the end further
        // down.
        NavPolyRef leftRef = path[0], rightRef = path[0];
        unsigned char leftType = 0, rightType = 0;

        // i also moves backwards: a new corner sets it to that corner's portal, and the increment
        // then resumes one past it.
        for (int i = 0; i < pathSize; ++i)
        {
            float l[3], r[3];
            unsigned char fromType = 0, toType = 0;
            if (i + 1 < pathSize)
            {
                if (NavStatusFailed(portalPoints(path[i], path[i + 1], l, r, &fromType, &toType)))
                {
                    // The corridor breaks here: end at the nearest point of the last good polygon.
                    float q[3];
                    // The result still counts as a success, marked partial. Only when this polygon
                    // yields no point either is the count reset and the call failed.
                    if (NavStatusFailed(closestPointOnPolygonEdge(path[i], endPos, q)))
                    {
                        *pointCount = 0;
                        return NavFailure | NavInvalidParam;
                    }
                    // There is room for this point, because the start and append both return early
                    // once the array is full.
                    out.put(out.n++, q, 0, path[i]);
                    *pointCount = out.n;
                    return NavSuccess | NavPartialResult | (out.n >= maxPoints ? NavBufferTooSmall : 0);
                }
                if (i == 0)
                {
                    float t;
                    // A start within 0.001 of the first portal would give a funnel with almost no
                    // depth, whose side tests mean nothing, so that portal is skipped. At a
                    // distance of 0.0005 the square is 0.00000025, below the limit.
                    if (pointSegmentDistanceSq2D(apex, l, r, &t) < 0.000001f)
                        continue;
                }
            }
            else
            {
                // After the last polygon the goal serves as a portal of zero width, which forces
                // the funnel to close and brings out the corners still pending.
                navquery_local::Copy(l, endPos);
                navquery_local::Copy(r, endPos);
                fromType = toType = 0;
            }
            const NavPolyRef nextRef = i + 1 < pathSize ? path[i + 1] : 0;

            // Not positive means the new right point does not widen the funnel. With the apex at
            // the origin and right at x 1, z 2, a new point at x 0.5, z 3 gives 0.5 * 2 - 1 * 3 =
            // -2 and goes on to the next test; a point that widens the funnel is ignored and the
            // old right is kept.
            if (navquery_local::Area2D(apex, right, r) <= 0.0f)
            {
                // The new point is taken if the right side is collapsed onto the apex or if it has
                // not crossed the left side. With left at x -1, z 2, the point x 0.5, z 3 gives 4
                // and is taken, while x -3, z 3 gives -3, so the string bends round the left
                // point.
                if (navquery_local::Same(apex, right) || navquery_local::Area2D(apex, left, r) > 0.0f)
                {
                    navquery_local::Copy(right, r);
                    rightRef = nextRef;
                    rightType = toType;
                    rightIndex = i;
                }
                else
                {
                    navquery_local::Copy(apex, left);
                    apexIndex = leftIndex;
                    const unsigned char f = leftRef == 0 ? NavStraightEnd
                                          : (leftType == NavPolyOffMeshLink ? NavStraightOffMeshLink : 0);
                    if (!out.append(apex, f, leftRef))
                    {
                        *pointCount = out.n;
                        return out.done;
                    }
                    // Both sides collapse onto the new apex, so the next portal is accepted whole.
                    // If the corner came from portal 2 while the scan was at 5, portals 3 to 5 are
                    // looked at again from the new apex.
                    navquery_local::Copy(left, apex);
                    navquery_local::Copy(right, apex);
                    leftIndex = rightIndex = apexIndex;
                    i = apexIndex;
                    continue;
                }
            }

            // The mirror of the right side, with the signs reversed: a left point that crosses the
            // right side turns the right point into the corner.
            if (navquery_local::Area2D(apex, left, l) >= 0.0f)
            {
                if (navquery_local::Same(apex, left) || navquery_local::Area2D(apex, right, l) < 0.0f)
                {
                    navquery_local::Copy(left, l);
                    leftRef = nextRef;
                    leftType = toType;
                    leftIndex = i;
                }
                else
                {
                    navquery_local::Copy(apex, right);
                    apexIndex = rightIndex;
                    const unsigned char f = rightRef == 0 ? NavStraightEnd
                                          : (rightType == NavPolyOffMeshLink ? NavStraightOffMeshLink : 0);
                    if (!out.append(apex, f, rightRef))
                    {
                        *pointCount = out.n;
                        return out.done;
                    }
                    navquery_local::Copy(left, apex);
                    navquery_local::Copy(right, apex);
                    leftIndex = rightIndex = apexIndex;
                    i = apexIndex;
                    continue;
                }
            }
        }
    }

    int n = out.n;
    // A last corner that coincides with the goal is overwritten with the exact goal and the end
    // flag, so the goal is not listed twice.
    if (navquery_local::Same(&points[(n - 1) * 3], endPos))
        out.put(n - 1, endPos, NavStraightEnd, 0);
    else if (n < maxPoints)
        out.put(n++, endPos, NavStraightEnd, 0);
    *pointCount = n;
    // NavBufferTooSmall here means that the array is full, not that the goal is missing: with
    // maxPoints 2 and a clear line, start and goal are both written and the flag is set. The
    // NavStraightEnd flag on the last point shows that the goal was reached.
    return NavSuccess | (n >= maxPoints ? NavBufferTooSmall : 0);
}

// Walks from polygon to polygon, each time clipping the whole segment rather than the rest of it,
// so t is a fraction of the full length throughout. hitPos, path and pathCount may be null; t and
// hitNormal may not.
NavStatus dtNavMeshQuery::castRay(NavPolyRef startRef, const float* startPos, const float* endPos,
                                  const dtQueryFilter* filter, float* t, float* hitPos, float* hitNormal,
                                  NavPolyRef* path, int* pathCount, int maxPath) const
{
    if (t)
        *t = 0.0f;
    if (pathCount)
        *pathCount = 0;
    if (!m_Mesh || !t || !startPos || !endPos || !filter || !hitNormal || !startRef || !m_Mesh->isValidRef(startRef))
        return NavFailure | NavInvalidParam;
    hitNormal[0] = hitNormal[1] = hitNormal[2] = 0.0f;

    NavStatus status = NavSuccess;
    NavPolyRef cur = startRef;
    int n = 0;
    // If the walk runs out, a reference no longer resolves or the clip misses, the loop ends with
    // t at the farthest exit so far, a zero normal and hitPos untouched.
    for (int walked = 0; walked < navquery_local::MaxRayPolygons; ++walked)
    {
        const dtMeshTile* tile = nullptr;
        const NavPolygon* poly = nullptr;
        if (NavStatusFailed(m_Mesh->resolveRef(cur, &tile, &poly)))
            break;
        float verts[NavMaxPolygonVertices * 3];
        const int nv = navquery_local::GatherVertices(tile, poly, verts);
        float tmin = 0, tmax = 0;
        int entry = -1, exitEdge = -1;
        const bool hit = clipSegmentToConvexPolygon2D(startPos, endPos, verts, nv, &tmin, &tmax, &entry, &exitEdge);
        if (!hit && exitEdge != -1)
            break;
        // t only grows, so an exit computed slightly nearer, as can happen around a shared vertex,
        // does not pull the ray back.
        if (tmax > *t)
            *t = tmax;
        if (path && n < maxPath)
            path[n++] = cur;
        else if (path)
            status |= NavBufferTooSmall; // without an array nothing is recorded or missed
        // No exit edge means the segment ends inside this polygon. FLT_MAX sets this apart from a
        // wall touched at exactly 1.
        if (exitEdge == -1)
        {
            *t = FLT_MAX;
            break;
        }

        const float* va = &verts[exitEdge * 3];
        // The remainder closes the outline: in a polygon of six, edge 5 runs from vertex 5 to
        // vertex 0.
        const float* vb = &verts[((exitEdge + 1) % nv) * 3];
        NavPolyRef next = 0;
        for (uint32_t k = poly->firstLink; k != NavNoLink; k = tile->links[k].next)
        {
            const NavPolygonLink& link = tile->links[k];
            if (link.edge != exitEdge || link.reference == 0)
                continue;
            const dtMeshTile* nt = nullptr;
            const NavPolygon* np = nullptr;
            if (NavStatusFailed(m_Mesh->resolveRef(link.reference, &nt, &np)))
                continue;
            // The ray stays on the ground, so off-mesh links are passed over even when the filter
            // would accept them.
            if (np->GetType() == NavPolyOffMeshLink || (np->flags & filter->includeMask) == 0)
                continue;
            // A link inside the tile, or one that covers the full edge, accepts a crossing
            // anywhere. Other links cover only a part of the edge, and the crossing has to be
            // located.
            bool passes = link.side == NavSideNone || (link.portalStart == 0 && link.portalEnd == 255);
            if (!passes)
            {
                // The coordinate that varies along the border: z for sides 0 and 4, x for sides 2
                // and 6. A partial link on another side is not crossed.
                const int axis = (link.side == 0 || link.side == 4) ? 2 : (link.side == 2 || link.side == 6) ? 0 : -1;
                if (axis >= 0)
                {
                    // Portal limits are in 1/255 of the edge. On an edge from z 10 to z 20, a
                    // portal from 51 to 102 covers z 12 to 14, so a crossing at 13 passes and one
                    // at 15 does not. The smaller and larger value are sorted out below because
                    // the edge may run either way.
                    const float cross = startPos[axis] + (endPos[axis] - startPos[axis]) * tmax;
                    const float a = va[axis] + (vb[axis] - va[axis]) * (link.portalStart / 255.0f);
                    const float b = va[axis] + (vb[axis] - va[axis]) * (link.portalEnd / 255.0f);
                    passes = cross >= std::fmin(a, b) && cross <= std::fmax(a, b);
                }
            }
            if (passes)
            {
                next = link.reference;
                break;
            }
        }
        if (next)
        {
            cur = next;
            continue;
        }
        // A wall.
        const float dx = vb[0] - va[0], dz = vb[2] - va[2];
        const float len = std::sqrt(dx * dx + dz * dz);
        // An edge without length in the plane has no direction, so the normal stays zero and
        // hitPos keeps the height of the straight line.
        if (len > 0.0f)
        {
            hitNormal[0] = dz / len;
            hitNormal[2] = -dx / len;
        }
        if (hitPos)
        {
            navquery_local::Lerp(hitPos, startPos, endPos, *t);
            if (len > 0.0f)
            {
                // s is the distance of the hit along the wall edge, and the height is taken from
                // the edge instead of the ray. With an edge 4 long rising from 2 to 6 and s = 1,
                // the height is 3.
                const float s = ((hitPos[0] - va[0]) * dx + (hitPos[2] - va[2]) * dz) / len;
                hitPos[1] = va[1] + (vb[1] - va[1]) * s / len;
            }
        }
        break;
    }
    if (pathCount)
        *pathCount = n;
    return status;
}

// Finds the exit edge of each polygon itself and adds up the cost on the way. lastFlags tells how
// the ray stopped: the polygon's flags at the end point or at a polygon the filter refuses, 0 at a
// wall. On invalid input no output is written. hitNormal, cost and hitHeight may be null.
NavStatus dtNavMeshQuery::castCostRay(NavPolyRef startRef, const float* startPos, const float* endPos,
                                      const dtQueryFilter* filter, float* t, float* hitNormal, uint32_t* lastFlags,
                                      float* cost, float* hitHeight) const
{
    if (!m_Mesh || !t || !lastFlags || !startPos || !endPos || !filter || !startRef ||
        !m_Mesh->isValidRef(startRef))
        return NavFailure | NavInvalidParam;
    const float dx = endPos[0] - startPos[0], dz = endPos[2] - startPos[2];
    // When start and end share x and z this is 0, but then no edge counts as an exit, so the
    // division by it below is not reached and the ray ends in the start polygon at t = 1.
    const float L2 = dx * dx + dz * dz;
    const float L = std::sqrt(L2);
    float tt = 0.0f, total = 0.0f;
    NavPolyRef cur = startRef, last = startRef;
    uint32_t flagsOut = 0;
    bool haveEdge = false;
    float edgeP[3] = {0, 0, 0}, edgeC[3] = {0, 0, 0};

    for (int walked = 0;; ++walked)
    {
        const dtMeshTile* tile = nullptr;
        const NavPolygon* poly = nullptr;
        // A vanished polygon, or too long a walk, stops the ray as a wall would.
        if (walked >= navquery_local::MaxCostRayPolygons || NavStatusFailed(m_Mesh->resolveRef(cur, &tile, &poly)))
        {
            flagsOut = 0;
            break;
        }
        last = cur;
        // Tested for the start polygon too. t stays where this polygon was entered, and the cost
        // becomes FLT_MAX to mark the way as impassable.
        if ((poly->flags & filter->includeMask) == 0)
        {
            total = FLT_MAX;
            flagsOut = poly->flags;
            break;
        }
        float best = 1.0f;
        NavPolyRef next = 0;
        bool chosen = false;
        const int nv = poly->vertexCount;
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            const float* P = navquery_local::Vertex(tile, poly, j);
            const float* C = navquery_local::Vertex(tile, poly, i);
            const float px = P[0] - startPos[0], pz = P[2] - startPos[2];
            const float cx = C[0] - startPos[0], cz = C[2] - startPos[2];
            // Cross products that tell on which side of the ray's line each end of the edge lies.
            // The ray leaves through an edge that goes from the positive side to the other; the
            // edge it came in by goes the opposite way and is not considered. The second case
            // admits an edge that starts practically on the line.
            const float sp = dx * pz - dz * px;
            const float sc = dx * cz - dz * cx;
            const bool exits = (sp > 0.0001f && sc <= 0.0f) || (sp >= 0.0f && sp <= 0.0001f && sc < -0.0001f);
            if (!exits)
                continue;
            // Where the edge crosses the ray, as a fraction of its length. For a ray from the
            // origin to x 4 and an edge from x 2, z 1 to x 2, z -1, sp is 4 and sc is -4, so u =
            // (4 * 8 + 4 * 8) / (8 * 16) = 0.5. The exit test guarantees that sp - sc is positive.
            const float u = (sp * (dx * cx + dz * cz) - sc * (dx * px + dz * pz)) / ((sp - sc) * L2);
            // best starts at 1, so edges beyond the end point are ignored. The equality lets an
            // edge exactly at the end be recorded once.
            if (u < best || (u == best && !chosen))
            {
                best = u;
                chosen = true;
                // Drops the neighbour of an edge chosen earlier, which would otherwise survive if
                // this edge has no link.
                next = 0;
                for (uint32_t k = poly->firstLink; k != NavNoLink; k = tile->links[k].next)
                {
                    if (tile->links[k].edge == j)
                    {
                        next = tile->links[k].reference;
                        break;
                    }
                }
                haveEdge = true;
                navquery_local::Copy(edgeP, P);
                navquery_local::Copy(edgeC, C);
            }
        }
        const unsigned area = poly->GetArea();
        // Charges only the stretch inside this polygon: a ray 10 long that goes from 0.2 to 0.5
        // through an area of cost 2 adds 10 * 0.3 * 2 = 6. An area outside the table is priced at
        // FLT_MAX.
        total += L * (best - tt) * (area < unsigned(NavAreaCount) ? filter->areaCost[area] : FLT_MAX);
        // Snaps to exactly 1, because the normal below is given only when tt differs from 1.
        if (best > 0.9999f)
        {
            tt = 1.0f;
            flagsOut = poly->flags;
            break;
        }
        // A start slightly outside the polygon can put the exit behind it; t must not become
        // negative.
        tt = std::fmax(0.0f, best);
        if (!next)
        {
            flagsOut = 0;
            break;
        }
        cur = next;
    }

    *t = tt;
    *lastFlags = flagsOut;
    if (hitNormal)
    {
        hitNormal[0] = hitNormal[1] = hitNormal[2] = 0.0f;
        if (tt != 1.0f && haveEdge)
        {
            // Perpendicular to the last edge crossed and pointing against the ray: for the edge
            // from x 2, z 1 to x 2, z -1 and a ray along +x it is (-1, 0, 0). If the start polygon
            // itself was refused there is no edge, and the normal stays zero.
            const float nx = edgeC[2] - edgeP[2], nz = edgeP[0] - edgeC[0];
            const float len = std::sqrt(nx * nx + nz * nz);
            if (len > 0.0f)
            {
                hitNormal[0] = nx / len;
                hitNormal[2] = nz / len;
            }
        }
    }
    if (cost)
        *cost = total;
    if (hitHeight)
    {
        float p[3], h = 0.0f;
        navquery_local::Lerp(p, startPos, endPos, tt);
        // Uses the last polygon that resolved. If it gives no height, hitHeight keeps the caller's
        // value.
        if (NavStatusSucceeded(polygonHeight(last, p, &h)))
            *hitHeight = h;
    }
    return NavSuccess;
}

// Keeps the list sorted along the edge, provided that the intervals do not overlap. Once
// NavMaxEdgeIntervals are stored, further ones are dropped without notice.
void insertEdgeInterval(NavEdgeInterval* intervals, int* count, int start, int end, NavPolyRef reference)
{
    if (*count + 1 > NavMaxEdgeIntervals)
        return;
    int at = 0;
    // Stops at the first interval that begins at or after the new one's end. With 0 to 100 and 200
    // to 255 stored, 100 to 150 goes between them.
    while (at < *count && intervals[at].start < end)
        at++;
    // Shifts from the back, so no entry is overwritten before it has been moved.
    for (int k = *count; k > at; --k)
        intervals[k] = intervals[k - 1];
    intervals[at].reference = reference;
    intervals[at].start = int16_t(start);
    intervals[at].end = int16_t(end);
    (*count)++;
}

// Has two modes: without segmentRefs only walls are returned, with it also the passages, where a
// reference of 0 marks a wall.
NavStatus dtNavMeshQuery::collectWallSegments(NavPolyRef ref, const dtQueryFilter* filter, float* segments,
                                              NavPolyRef* segmentRefs, int* segmentCount, int maxSegments) const
{
    if (segmentCount)
        *segmentCount = 0;
    const dtMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (!segmentCount || !filter || !segments || !m_Mesh || NavStatusFailed(m_Mesh->resolveRef(ref, &tile, &poly)))
        return NavFailure | NavInvalidParam;
    NavStatus status = NavSuccess;
    int n = 0;
    const NavPolyRef tileRef = m_Mesh->tileRef(tile);
    // Stores the part of edge a to b between the fractions t0 and t1. When the array is full it
    // only sets the flag, so n stays within maxSegments.
    auto store = [&](const float* a, const float* b, float t0, float t1, NavPolyRef r) {
        if (n >= maxSegments)
        {
            status |= NavBufferTooSmall;
            return;
        }
        navquery_local::Lerp(&segments[n * 6], a, b, t0);
        navquery_local::Lerp(&segments[n * 6 + 3], a, b, t1);
        if (segmentRefs)
            segmentRefs[n] = r;
        n++;
    };
    const int nv = poly->vertexCount;
    for (int i = 0, j = nv - 1; i < nv; j = i++)
    {
        const float* vj = navquery_local::Vertex(tile, poly, j);
        const float* vi = navquery_local::Vertex(tile, poly, i);
        const uint16_t code = poly->neighbours[j];
        // An edge on the tile border can touch several polygons, each along a part of it, so it is
        // cut into intervals. A neighbour the filter refuses is not inserted, and its part comes
        // out as wall.
        if (code & NavExternalEdge)
        {
            NavEdgeInterval ints[NavMaxEdgeIntervals];
            int count = 0;
            for (uint32_t k = poly->firstLink; k != NavNoLink; k = tile->links[k].next)
            {
                const NavPolygonLink& link = tile->links[k];
                if (link.edge != j || link.reference == 0)
                    continue;
                const dtMeshTile* nt = nullptr;
                const NavPolygon* np = nullptr;
                if (NavStatusSucceeded(m_Mesh->resolveRef(link.reference, &nt, &np)) &&
                    (np->flags & filter->includeMask) != 0)
                    insertEdgeInterval(ints, &count, link.portalStart, link.portalEnd, link.reference);
            }
            // Empty guards just outside both ends make the gaps at the ends fall out of the same
            // comparison. With one portal from 64 to 128, the loop yields walls from 0 to 64 and
            // from 128 to 255; with no portal, the whole edge is one wall.
            insertEdgeInterval(ints, &count, -1, 0, 0);
            insertEdgeInterval(ints, &count, 255, 256, 0);
            for (int k = 1; k < count; ++k)
            {
                if (segmentRefs && ints[k].reference)
                    store(vj, vi, ints[k].start / 255.0f, ints[k].end / 255.0f, ints[k].reference);
                if (ints[k - 1].end != ints[k].start)
                    store(vj, vi, ints[k - 1].end / 255.0f, ints[k].start / 255.0f, 0);
            }
            continue;
        }
        // Inside a tile the neighbour is stored as its index plus one, with 0 for none: code 3
        // means polygon 2 of this tile.
        const NavPolyRef neighbour = code > 0 ? (tileRef | NavPolyRef(code - 1)) : 0;
        if (segmentRefs)
        {
            store(vj, vi, 0.0f, 1.0f, neighbour);
            continue;
        }
        if (neighbour)
        {
            const dtMeshTile* nt = nullptr;
            const NavPolygon* np = nullptr;
            if (NavStatusSucceeded(m_Mesh->resolveRef(neighbour, &nt, &np)) && (np->flags & filter->includeMask) != 0)
                continue;
        }
        store(vj, vi, 0.0f, 1.0f, 0);
    }
    *segmentCount = n;
    return status;
}

namespace navquery_local
{
// Nodes waiting in the local searches, taken from the front.
struct NodeQueue
{
    // push does not test for room and take does not test for emptiness, so callers check full()
    // and size first. Taking from the front makes the searches spread breadth first.
    static const int Capacity = 48;
    NavSearchNode* items[Capacity];
    int size = 0;

    bool full() const { return size >= Capacity; }
    void push(NavSearchNode* n) { items[size++] = n; }
    NavSearchNode* take()
    {
        NavSearchNode* n = items[0];
        for (int i = 1; i < size; ++i)
            items[i - 1] = items[i];
        size--;
        return n;
    }
};

// The references from the start to last (bounded by the pool); the first max of them.
inline int WriteChain(const NavSearchNodePool* pool, const NavSearchNode* last, NavPolyRef* out, int max,
                      NavStatus* status)
{
    // The chain can only be followed from its end, so it is measured first and then written
    // backwards. With five nodes and max 3, the two nearest to last are skipped and the start with
    // the two after it are kept.
    int length = 0;
    for (const NavSearchNode* n = last; n && length <= pool->nodeCount(); n = pool->nodeAt(n->parentIndex()))
        length++;
    const int written = length < max ? length : (max > 0 ? max : 0);
    if (length > written)
        *status |= NavBufferTooSmall;
    const NavSearchNode* n = last;
    for (int i = length - 1; i >= 0 && n; --i, n = pool->nodeAt(n->parentIndex()))
    {
        if (i < written)
            out[i] = n->reference;
    }
    return written;
}

// poly is read only after the reference has resolved, which the order of the two tests ensures.
inline bool Passes(const dtNavMesh* mesh, NavPolyRef ref, const dtQueryFilter* filter, const dtMeshTile** tile,
                   const NavPolygon** poly)
{
    return NavStatusSucceeded(mesh->resolveRef(ref, tile, poly)) && ((*poly)->flags & filter->includeMask) != 0;
}
} // namespace navquery_local

// Spreads breadth first from the start polygon through passable edges near the move. If it finds
// the polygon under endPos, the result is endPos itself with its given height; otherwise it is the
// nearest point found on an edge. Although const, it clears and fills m_SmallPool, as
// collectLocalPolygons does, so nodes from an earlier call are gone.
NavStatus dtNavMeshQuery::slideAlongSurface(NavPolyRef startRef, const float* startPos, const float* endPos,
                                            const dtQueryFilter* filter, float* resultPos, NavPolyRef* visited,
                                            int* visitedCount, int maxVisited) const
{
    if (visitedCount)
        *visitedCount = 0;
    if (!visitedCount || !startPos || !endPos || !filter || !resultPos || !m_Mesh || !m_SmallPool || !startRef ||
        !m_Mesh->isValidRef(startRef))
        return NavFailure | NavInvalidParam;
    const dtMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    m_Mesh->resolveRef(startRef, &tile, &poly);
    if ((poly->flags & filter->includeMask) == 0)
        return NavFailure;

    NavStatus status = NavSuccess;
    m_SmallPool->clear();
    NavSearchNode* start = m_SmallPool->acquire(startRef);
    start->parentAndState = NavNodeClosed;
    navquery_local::NodeQueue queue;
    queue.push(start);

    float bestPos[3];
    navquery_local::Copy(bestPos, startPos);
    float bestDist = FLT_MAX;
    const NavSearchNode* bestNode = nullptr;
    // The search is limited to edges around the middle of the move: a level move of 4 gives a
    // radius of 2.001. The small margin keeps a move of no length able to cross an edge it stands
    // on.
    const float centre[3] = {(startPos[0] + endPos[0]) * 0.5f, (startPos[1] + endPos[1]) * 0.5f,
                             (startPos[2] + endPos[2]) * 0.5f};
    const float dx = endPos[0] - startPos[0], dy = endPos[1] - startPos[1], dz = endPos[2] - startPos[2];
    const float radius = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f + 0.001f;
    const float radiusSq = radius * radius;

    while (queue.size > 0)
    {
        NavSearchNode* node = queue.take();
        const dtMeshTile* ct = nullptr;
        const NavPolygon* cp = nullptr;
        if (NavStatusFailed(m_Mesh->resolveRef(node->reference, &ct, &cp)))
            continue;
        float verts[NavMaxPolygonVertices * 3];
        const int nv = navquery_local::GatherVertices(ct, cp, verts);
        if (pointInConvexPolygon2D(endPos, verts, nv))
        {
            bestNode = node;
            navquery_local::Copy(bestPos, endPos);
            break;
        }
        const NavPolyRef tileRef = m_Mesh->tileRef(ct);
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            NavPolyRef neighbours[8];
            int count = 0;
            const uint16_t code = cp->neighbours[j];
            if (code & NavExternalEdge)
            {
                // The limit of 8 is the size of neighbours; further links on this edge are left
                // out.
                for (uint32_t k = cp->firstLink; k != NavNoLink && count < 8; k = ct->links[k].next)
                {
                    const NavPolygonLink& link = ct->links[k];
                    const dtMeshTile* nt = nullptr;
                    const NavPolygon* np = nullptr;
                    if (link.edge == j && link.reference != 0 && navquery_local::Passes(m_Mesh, link.reference, filter, &nt, &np))
                        neighbours[count++] = link.reference;
                }
            }
            else if (code > 0)
            {
                const dtMeshTile* nt = nullptr;
                const NavPolygon* np = nullptr;
                const NavPolyRef r = tileRef | NavPolyRef(code - 1);
                if (navquery_local::Passes(m_Mesh, r, filter, &nt, &np))
                    neighbours[count++] = r;
            }
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            float tseg = 0.0f;
            const float d = pointSegmentDistanceSq2D(endPos, vj, vi, &tseg);
            // Edges with a neighbour are measured as well as walls, so there is a result even
            // where the search cannot go on. On a tie the polygon found first is kept.
            if (d < bestDist)
            {
                navquery_local::Lerp(bestPos, vj, vi, tseg);
                bestDist = d;
                bestNode = node;
            }
            for (int k = 0; k < count; ++k)
            {
                NavSearchNode* next = m_SmallPool->acquire(neighbours[k]);
                // The pool may be exhausted, which gives null, or the polygon may already have
                // been queued. One turned down below for its distance is not closed, so it can
                // still be reached over another edge.
                if (!next || next->isClosed())
                    continue;
                float tc = 0.0f;
                if (pointSegmentDistanceSq2D(centre, vj, vi, &tc) > radiusSq || queue.full())
                    continue;
                // Closing on entry to the queue lets each polygon in only once. The parent index
                // kept beside the state is what WriteChain follows back to the start.
                next->parentAndState = NavNodeClosed | (m_SmallPool->indexOf(node) & NavNodeParentMask);
                queue.push(next);
            }
        }
    }
    int n = 0;
    if (bestNode && visited)
        n = navquery_local::WriteChain(m_SmallPool, bestNode, visited, maxVisited, &status);
    navquery_local::Copy(resultPos, bestPos);
    *visitedCount = n;
    return status;
}

// Spreads breadth first over links from the start polygon, which comes first in the results with
// parent 0. A polygon is reached only if the portal leading to it comes within radius of centre.
NavStatus dtNavMeshQuery::collectLocalPolygons(NavPolyRef startRef, const float* centre, float radius,
                                               const dtQueryFilter* filter, NavPolyRef* resultRefs,
                                               NavPolyRef* resultParents, int* resultCount, int maxResult) const
{
    if (resultCount)
        *resultCount = 0;
    if (!resultCount || !centre || !filter || !resultRefs || !m_Mesh || !m_SmallPool || !startRef ||
        !m_Mesh->isValidRef(startRef))
        return NavFailure | NavInvalidParam;
    m_SmallPool->clear();
    NavSearchNode* start = m_SmallPool->acquire(startRef);
    start->parentAndState = NavNodeClosed;
    NavStatus status = NavSuccess;
    int n = 0;
    if (maxResult > 0)
    {
        resultRefs[0] = startRef;
        if (resultParents)
            resultParents[0] = 0;
        n = 1;
    }
    else
    {
        status |= NavBufferTooSmall;
    }
    const float radiusSq = radius * radius;
    navquery_local::NodeQueue queue;
    queue.push(start);
    // Results found (also past maxResult) are kept for the overlap test only as far as stored.
    while (queue.size > 0)
    {
        NavSearchNode* node = queue.take();
        const dtMeshTile* ct = nullptr;
        const NavPolygon* cp = nullptr;
        if (NavStatusFailed(m_Mesh->resolveRef(node->reference, &ct, &cp)))
            continue;
        for (uint32_t k = cp->firstLink; k != NavNoLink; k = ct->links[k].next)
        {
            const NavPolyRef nref = ct->links[k].reference;
            if (!nref)
                continue;
            NavSearchNode* next = m_SmallPool->acquire(nref);
            if (!next || next->isClosed())
                continue;
            const dtMeshTile* nt = nullptr;
            const NavPolygon* np = nullptr;
            if (NavStatusFailed(m_Mesh->resolveRef(nref, &nt, &np)) || np->GetType() == NavPolyOffMeshLink ||
                (np->flags & filter->includeMask) == 0)
                continue;
            float left[3], right[3], t = 0.0f;
            if (NavStatusFailed(portalPoints(node->reference, nref, left, right, nullptr, nullptr)))
                continue;
            if (pointSegmentDistanceSq2D(centre, left, right, &t) > radiusSq)
                continue;
            // Closed before the overlap test, so a polygon rejected there is not tried again from
            // another neighbour.
            next->parentAndState = NavNodeClosed | (m_SmallPool->indexOf(node) & NavNodeParentMask);

            float nverts[NavMaxPolygonVertices * 3];
            const int nnv = navquery_local::GatherVertices(nt, np, nverts);
            bool overlaps = false;
            // Compares the candidate with each stored result in 2D, which keeps out, for instance,
            // a floor lying above one already found. Results linked to the current polygon are
            // exempt from the test.
            for (int j = 0; j < n && !overlaps; ++j)
            {
                bool linked = false;
                for (uint32_t m = cp->firstLink; m != NavNoLink; m = ct->links[m].next)
                {
                    if (ct->links[m].reference == resultRefs[j])
                    {
                        linked = true;
                        break;
                    }
                }
                if (linked)
                    continue;
                const dtMeshTile* rt = nullptr;
                const NavPolygon* rp = nullptr;
                if (NavStatusFailed(m_Mesh->resolveRef(resultRefs[j], &rt, &rp)))
                    continue;
                float rverts[NavMaxPolygonVertices * 3];
                const int rnv = navquery_local::GatherVertices(rt, rp, rverts);
                overlaps = convexPolygonsOverlap2D(nverts, nnv, rverts, rnv);
            }
            // An overlapping polygon is not queued either, so the search does not spread through
            // it.
            if (overlaps)
                continue;
            // When the results are full the search still goes on, and polygons that find no place
            // are queued all the same.
            if (n < maxResult)
            {
                resultRefs[n] = nref;
                if (resultParents)
                    resultParents[n] = node->reference;
                n++;
            }
            else
            {
                status |= NavBufferTooSmall;
            }
            // With a full queue the polygon remains a result, but its own neighbours are not
            // explored from it.
            if (!queue.full())
                queue.push(next);
        }
    }
    *resultCount = n;
    return status;
}
