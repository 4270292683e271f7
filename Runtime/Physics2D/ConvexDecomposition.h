#pragma once
// Convex decomposition of a Polygon2D for the 2D polygon collider: each path
// transformed into the body's frame, tessellated under the odd winding rule
// (holes and overlaps cancel) into triangles, the triangles merged greedily
// into convex pieces of at most 8 vertices, and each piece kept only when
// IsValidConvexPolygon2D accepts it.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Polygon2D.h"

// Transforms path[0..n) by matrix as (x, y, 0, 1) into out (room for n):
// a non-finite point or one farther than 1e6 from the origin makes the
// whole path 0 points; a point within 0.005 of the last kept one is dropped.
// Returns the kept count.
int TransformPath2D(const Vector2f* path, int n, const Matrix4x4f& matrix, Vector2f* out);

// The convex pieces of the polygon's paths (paths of fewer than 3 points are
// skipped), transformed by matrix: vertices of each piece counter-clockwise,
// 3..8 of them. Empty when nothing survives.
void DecomposePolygon2D(const Polygon2D& polygon, const Matrix4x4f& matrix, dynamic_array<dynamic_array<Vector2f>>& pieces);
