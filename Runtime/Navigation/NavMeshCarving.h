#pragma once
// The registry of carving obstacles, owned by the navigation manager. Once per frame it finds the
// obstacles that moved, turned or scaled beyond their threshold, restores every tile that an
// obstacle touches or has left to its baked state from the asset's tile set, and cuts the
// obstacles that overlap it out of it. Tiles are always carved from their baked state.
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Navigation/NavMeshPolygonCarving.h"

class NavMeshObstacle;
class NavMesh;
class dtNavMesh;
struct dtMeshTile;

struct CarveBox
{
    Vector3f min;
    Vector3f max;
};

// The shape an obstacle carves: local-to-world matrix (columns 0..2 the scaled axes, column 3 the
// position) and the box half-size in local space.
struct CarveShape
{
    Matrix4x4f matrix;
    Vector3f halfSize;
};

struct CarveRecord
{
    CarveShape shape;
    CarveBox bounds;
    NavMeshObstacle* obstacle; // not owned; keeps this record's index as its carve handle
};

// One obstacle chosen for a tile.
struct CarveObstacleShape
{
    Matrix4x4f matrix;
    Vector3f halfSize;
    CarveBox bounds;
};

class NavMeshCarving
{
public:
    NavMeshCarving();
    ~NavMeshCarving();
    NavMeshCarving(const NavMeshCarving&) = delete;
    NavMeshCarving& operator=(const NavMeshCarving&) = delete;

    // Appends a record (all zero but the obstacle) and writes its index.
    void AddObstacle(NavMeshObstacle& obstacle, int& index);
    // Leaves the record's bounds as a dirty region, moves the last record into its place and
    // writes -1 into index.
    void RemoveObstacle(int& index);

    // Once per frame: true when at least one tile was replaced.
    bool Update();
    // The scene's asset is resolved by Update; tests hand the mesh and its tile set directly.
    bool DetectChanges();
    bool Rebuild(dtNavMesh& mesh, const unsigned char* tileSet, size_t tileSetSize);

    // Strict order of two records' shapes: x, z, y of the position ascending, then the larger
    // half-size first.
    static bool OrderShapes(const CarveShape& a, const CarveShape& b);
    // The carve of one restored tile; obstacles in their order. True when the tile was replaced. The
    // new data is built before the old tile goes: without memory the restored tile stays.
    static bool CarveTile(dtNavMesh& mesh, const dtMeshTile* tile, const CarveObstacleShape* obstacles, int count,
                          NavTileAllocFunction allocate = &NavAlloc);
    // The hull of one obstacle in tile coordinates (relative to centre C); false for a degenerate axis.
    static bool BuildHull(const Matrix4x4f& matrix, const Vector3f& halfSize, const CarveBox& bounds,
                          const Vector3f& centre, float radius, float height, CarveHull& hull);
    // The world box of a shape, over the box's eight corners.
    static CarveBox ShapeBounds(const CarveShape& shape);

    int GetRecordCount() const { return int(m_Records.size()); }
    const CarveRecord& GetRecord(int index) const { return m_Records[index]; }
    int GetDirtyRegionCount() const { return int(m_DirtyRegions.size()); }

private:
    dynamic_array<CarveRecord> m_Records;
    dynamic_array<CarveBox> m_DirtyRegions;
};
