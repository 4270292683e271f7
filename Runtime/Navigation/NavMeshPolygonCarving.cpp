#include "Runtime/Navigation/NavMeshPolygonCarving.h"

float CarveWindingMeasure(const Vector3f*, int) { return 0.0f; }
bool IsValidCarvePolygon(const Vector3f*, int) { return false; }
float QuantizeCarveCoordinate(float c) { return c; }
Vector3f QuantizeCarvePoint(const Vector3f& p) { return p; }
void ClipPolygonByPlane(const dynamic_array<Vector3f>&, const Vector4f&, dynamic_array<Vector3f>& out) { out.clear(); }
void SubtractConvex(const Vector3f*, int, const Vector3f*, int, CarveTriangleList& out) { out.corners.clear(); }
void MergeCarvedTriangles(const CarveTriangleList&, dynamic_array<CarveMergedPolygon>& out) { out.clear(); }
bool MergeConvex(CarveMergedPolygon&, const CarveMergedPolygon&) { return false; }

CarvePolygonSet::CarvePolygonSet() : polygons(kMemNavigation), vertices(kMemNavigation), sourcePolygons(kMemNavigation) {}
bool CarvePolygonSet::CopyTile(const dtMeshTile*, const Vector3f&) { return false; }
bool CarvePolygonSet::CutHulls(const CarveHull*, int) { return false; }
void CarvePolygonSet::Clean() {}
int CarvePolygonSet::FindOrAddVertex(const Vector3f&) { return -1; }
CarvedTileInput CarvePolygonSet::AsTileInput() const
{
    CarvedTileInput input;
    input.polygons = polygons.data();
    input.sourcePolygons = sourcePolygons.data();
    input.polygonCount = int32_t(polygons.size());
    input.vertices = vertices.data();
    input.vertexCount = int32_t(vertices.size());
    return input;
}
