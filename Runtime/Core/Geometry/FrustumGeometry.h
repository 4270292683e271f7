#pragma once
// Corners of view frustums and light volumes, polygon clipping, and the fits
// the lighting and shadow code needs (screen rectangles, shadow volumes,
// bounding spheres). Frustum corners use the face order of
// GetMinMaxBoundsCorners (Intersection.h) with clip-space -1 / +1: corners 0-3
// are the near face, 4-7 the far face. Pure functions; any thread.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4f.h"

// Each clip-space corner through matrix (normally an inverse view-projection)
// and divided by w; (0, 0, 0) where |w| <= 1e-7.
void GetFrustumCornersFromMatrix(const Matrix4x4f& matrix, Vector3f corners[8]);
// The six planes of a (view-)projection matrix, normals inward and unit
// length: 0 left, 1 right, 2 bottom, 3 top, 4 near, 5 far (row 3 +/- rows 0,
// 1, 2). A degenerate row (zero normal) is left unscaled instead of dividing by 0.
void FrustumPlanesFromMatrix(const Matrix4x4f& matrix, Plane planes[6]);
// The slice between fractions a and b along the four near-to-far edges.
void GetFrustumSliceCorners(const Vector3f corners[8], float a, float b, Vector3f out[8]);
// The apex (the matrix's position) and the four far corners of a spot light's
// pyramid of range r, half-width r / divisor, in the matrix's axes.
void GetSpotPyramidPoints(float range, float divisor, const Matrix4x4f& matrix, Vector3f out[5]);

// One clipping step of a convex polygon: keeps the part on the plane's inner
// side (points on the plane count as inside). out holds count + 1 vertices at
// most (and never more than 255). Each crossing point is also appended to
// newPoints at newPointCount, which is incremented (up to 255: the array holds
// 255 points). False, with outCount 0, when nothing remains or count <= 2.
bool ClipPolygonByPlane(UInt8 count, const Vector3f* vertices, const Plane& plane, UInt8& outCount, Vector3f* out,
                        UInt8& newPointCount, Vector3f* newPoints);
// Clips each of polygonCount convex polygons (packed one after another,
// counts[i] vertices each) by plane, projects what remains through matrix
// (divided by w; (0, 0, 0) where |w| <= 1e-7) and grows bounds to hold it;
// then clamps bounds' x and y to [-1, 1] (also when nothing was added).
void ProjectClippedPolygonsBounds(const Vector3f* vertices, const UInt8* counts, int polygonCount, const Plane& plane,
                                  const Matrix4x4f& matrix, MinMaxAABB& bounds);
// The part of the frustum (8 corners) inside box, as its vertices, each
// followed by the point where the ray from it along -direction leaves the box.
// Appends to out; nothing when the frustum lies outside the box.
void ClipFrustumByBoxAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                                dynamic_array<Vector3f>& out);
// A sphere around a frustum slice's corners 0, 3, 5 and 7.
void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);
// The sphere through four points. Four coplanar points (no such sphere) give
// the sphere around their bounding box.
void CircumsphereOfFourPoints(const Vector3f points[4], Vector3f& outCenter, float& outRadius);
