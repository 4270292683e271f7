#include "Runtime/Physics2D/ConvexDecomposition.h"

int TransformPath2D(const Vector2f*, int, const Matrix4x4f&, Vector2f*) { return 0; }
void DecomposePolygon2D(const Polygon2D&, const Matrix4x4f&, dynamic_array<dynamic_array<Vector2f>>& pieces) { pieces.clear(); }
