#pragma once
// Small geometry on float[3] points, y up. The 2D functions work in xz and ignore y. In the
// polygon loops edge k runs from the vertex before k to vertex k; per-edge results are stored
// at the index of that previous vertex.
#include <cstdint>

void closestPointOnTriangle(float* out, const float* p, const float* a, const float* b, const float* c);

// tmin/tmax: the segment's parameters inside the polygon; the edges crossed on entry and exit
// (-1: none, the segment starts or ends inside).
bool clipSegmentToConvexPolygon2D(const float* p0, const float* p1, const float* vertices, int n,
                                  float* tmin, float* tmax, int* entryEdge, int* exitEdge);

float pointSegmentDistanceSq2D(const float* p, const float* a, const float* b, float* t);

// h is left untouched when p lies outside the triangle.
bool triangleHeightAt(const float* p, const float* a, const float* b, const float* c, float* h);

// Points on an edge count as inside; assumes the mesh's winding.
bool pointInConvexPolygon2D(const float* p, const float* vertices, int n);

// Crossing-number inside test (any winding), with per-edge squared distances and parameters.
bool pointPolygonEdgeDistances2D(const float* p, const float* vertices, int n, float* distances,
                                 float* parameters);

// Polygons that only touch count as separate.
bool convexPolygonsOverlap2D(const float* a, int na, const float* b, int nb);

void projectPolygonOnAxis2D(const float* axis, const float* vertices, int n, float* min, float* max);

// Side 0..7 of p outside the xz box, counter-clockwise from +x; 0xFF inside.
uint8_t classifyPointOutsideBounds(const float* p, const float* boundsMin, const float* boundsMax);
