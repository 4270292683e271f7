#include "Runtime/Navigation/NavMeshCarving.h"

NavMeshCarving::NavMeshCarving() : m_Records(kMemNavigation), m_DirtyRegions(kMemNavigation) {}
NavMeshCarving::~NavMeshCarving() {}
void NavMeshCarving::AddObstacle(NavMeshObstacle&, int& index) { index = -1; }
void NavMeshCarving::RemoveObstacle(int& index) { index = -1; }
bool NavMeshCarving::Update() { return false; }
bool NavMeshCarving::DetectChanges() { return false; }
bool NavMeshCarving::Rebuild(dtNavMesh&, const unsigned char*, size_t) { return false; }
bool NavMeshCarving::OrderShapes(const CarveShape&, const CarveShape&) { return false; }
bool NavMeshCarving::CarveTile(dtNavMesh&, const dtMeshTile*, const CarveObstacleShape*, int) { return false; }
bool NavMeshCarving::BuildHull(const Matrix4x4f&, const Vector3f&, const CarveBox&, const Vector3f&, float, float,
                               CarveHull& hull)
{
    hull.planeCount = 0;
    return false;
}
CarveBox NavMeshCarving::ShapeBounds(const CarveShape&) { return CarveBox(); }
