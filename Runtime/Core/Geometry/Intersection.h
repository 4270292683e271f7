#pragma once
// Small geometry over the shared math types: distances and overlap tests of
// boxes, spheres, planes and rays, and moving boxes between spaces. Pure
// functions: results through the return value or out-parameters; any thread.
#include "Runtime/Core/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Ray.h"

// Squared distance from point to the box; 0 inside or on its surface.
float SqrDistancePointToBounds(const Vector3f& point, const AABB& bounds);

// Corner k = center + (+-extent.x, +-extent.y, +-extent.z), + on x for bit 0
// of k, on y for bit 1, on z for bit 2.
void GetBoundsCorners(const AABB& bounds, Vector3f corners[8]);
// Face order: 0 (min.x, min.y, min.z), 1 (max.x, min.y, min.z), 2 (max.x, max.y, min.z),
// 3 (min.x, max.y, min.z), then 4-7 the same at max.z.
void GetMinMaxBoundsCorners(const MinMaxAABB& bounds, Vector3f corners[8]);

// Grows bounds to hold point.
void BoundsEncapsulatePoint(AABB& bounds, const Vector3f& point);
// out = the box holding a and b; empty inputs add nothing.
void MergeMinMaxBounds(MinMaxAABB& out, const MinMaxAABB& a, const MinMaxAABB& b);

// The box of bounds moved by the affine matrix (centre as a point, extent
// through the absolute upper 3x3).
void TransformBoundsAffine(const AABB& bounds, const Matrix4x4f& matrix, AABB& out);
// The same for a rotation then a move; the inverse undoes them.
void TransformBoundsByPose(const AABB& bounds, const Vector3f& position, const Quaternionf& rotation, AABB& out);
void InverseTransformBoundsByPose(const AABB& bounds, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// The box of the 8 corners moved as points (any matrix, no projective divide).
void TransformBoundsByCorners(const AABB& bounds, const Matrix4x4f& matrix, AABB& out);

// Boxes overlap when on every axis the centres are closer than the extents'
// sum (strictly; the inclusive form also counts touching boxes).
bool BoundsOverlap(const AABB& a, const AABB& b);
bool BoundsOverlapInclusive(const AABB& a, const AABB& b);
// Strict: a sphere touching the box from outside does not overlap.
bool BoundsOverlapSphere(const AABB& bounds, const Sphere& sphere);

// False as soon as the box lies wholly on one plane's negative side; true
// otherwise (also for count < 1).
bool BoundsInsidePlanes(const AABB& bounds, const Plane* planes, int count);
bool BoundsInsideFrustum(const AABB& bounds, const Plane planes[6]);
// Only the planes whose bit is set in mask (plane i for bit i); mask 0 gives true.
bool BoundsInsidePlanesMasked(const AABB& bounds, const Plane* planes, UInt32 mask);

// The ray's distance to the plane: false, distance unwritten, for a ray
// parallel to it (within 1e-6); else the distance is written and the result is
// whether it is ahead of the origin (> 0).
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outDistance);
// The crossing point of segment a-b with the plane; the end points count.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint);
// Narrows [tmin, tmax] by the slab a t <= b; false when it becomes empty.
bool ClipRaySlab(float& tmin, float& tmax, float a, float b);
// The distance to the nearest plane the point is outside of (signed distance
// < 0 and largest), as a positive value; 0 when inside all of them.
float SmallestOutsideDistanceToPlanes(const Vector3f& point, const Plane* planes, int count);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
