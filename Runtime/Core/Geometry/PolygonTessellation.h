#pragma once
// Polygon tessellation over GLU's tessellator: closed contours in, triangles
// out. The polygon colliders' convex decomposition and the sprite meshes use it.
// GLU's triangles are not libtess2's: callers rely on coverage and winding,
// never on the order of the triangles.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2f.h"

enum TessellationWinding
{
    kTessellationWindingNonZero = 0, // inside where the winding number is not 0
    kTessellationWindingOdd = 1, // inside where it is odd: overlaps and holes cancel
};

// One closed contour (its last point joins its first); the caller keeps the points.
struct TessellationContour
{
    const Vector2f* points = nullptr;
    int count = 0;
};

// The vertices (the input points in contour order, then the points made where
// edges cross, in double) and the triangles, three vertex indices each,
// counter-clockwise (seen from +z).
struct PolygonTriangulation
{
    dynamic_array<double> coordinates; // x, y per vertex
    dynamic_array<int> triangles;

    int GetVertexCount() const { return int(coordinates.size() / 2); }
    double GetX(int vertex) const { return coordinates[2 * size_t(vertex)]; }
    double GetY(int vertex) const { return coordinates[2 * size_t(vertex) + 1]; }
    Vector2f GetVertex(int vertex) const { return Vector2f(float(GetX(vertex)), float(GetY(vertex))); }
    int GetTriangleCount() const { return int(triangles.size() / 3); }
};

// Tessellates the contours under the winding rule into out (emptied first).
// False, with out empty, when the tessellator fails or a point is not finite
// (logged); no contours give true and no triangles.
bool TessellatePolygon(const TessellationContour* contours, int contourCount, TessellationWinding winding,
                       PolygonTriangulation& out);
