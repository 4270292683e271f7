#pragma once
// Queries against the 2D world: a ray cast along a 2D segment, a point
// overlap, and the 3D ray cast into the 2D world that touch picking uses (the
// collider whose own plane the ray crosses first, inside its shape, comes
// first). All filter by a layer mask and a depth range tested against the z
// of the collider's transform; sensors count only with the settings'
// m_RaycastsHitTriggers. Main thread; they read the world's current state.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"

class Collider2D;

// The native record; the script-side twin has the same layout up to the
// collider, which the script entry replaces by the managed object.
struct RaycastHit2D
{
    Vector2f centroid;  // the centre of the cast shape: the point for rays
    Vector2f point;
    Vector2f normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};

// The 3D ray (origin, direction: normalised here) through the 2D world's
// colliders, front to back; the first min(capacity, count) hits go to
// results. 0 when capacity is 0 or the ray runs parallel to the plane.
int Physics2DGetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                                RaycastHit2D* results, int capacity);
// Every hit; distance +infinity reaches 100000 units with fraction = t.
int Physics2DGetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                                   dynamic_array<RaycastHit2D>& out);
// The segment from start to end: colliders containing start first (fraction
// 0, normal back along the ray), then every other collider crossed, once
// each, by fraction. Non-finite input answers 0.
int Physics2DRaycast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                     dynamic_array<RaycastHit2D>& out);
// The colliders whose shapes contain point, by transform z ascending.
int Physics2DOverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                          dynamic_array<Collider2D*>& out);
