/*
 * Cuts obstacle boxes out of navigation mesh tiles. Obstacles register a record; DetectChanges
 * captures new shapes into the records and notes the places they left as dirty regions. Rebuild
 * then restores each tile touched by a record or a dirty region and passes the overlapping shapes,
 * sorted, to CarveTile, which turns them into hulls and swaps in a newly built tile. Obstacles
 * hold the index of their record, so a record that moves must tell its obstacle.
 */
#include "Runtime/Navigation/NavMeshCarving.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"

namespace navmeshcarving
{
AABB ToAABB(const CarveBox& box) { return AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f); }

Vector3f Column(const Matrix4x4f& m, int k) { return Vector3f(m.Get(0, k), m.Get(1, k), m.Get(2, k)); }

// The tile's box for choosing obstacles: x and z widened by the agent radius, the top raised by it.
CarveBox TileTestBox(const NavTileHeader& h)
{
    // BuildHull grows obstacles by the same radius, so one outside the tile can still cut it. With
    // a radius of 0.5 and a tile ending at x = 10, a box starting at 10.3 reaches 9.8 once grown.
    const float r = h.walkableRadius;
    CarveBox box;
    box.min = Vector3f(h.boundsMin[0] - r, h.boundsMin[1], h.boundsMin[2] - r);
    box.max = Vector3f(h.boundsMax[0] + r, h.boundsMax[1] + r, h.boundsMax[2] + r);
    return box;
}
// A new record's zero box has cut nothing: leaving it is no dirty region. A captured matrix
// always has 1 in its last element.
bool HasShape(const CarveRecord& record) { return record.shape.matrix.Get(3, 3) != 0.0f; }
} // namespace navmeshcarving

NavMeshCarving::NavMeshCarving() : m_Records(kMemNavigation), m_DirtyRegions(kMemNavigation) {}

NavMeshCarving::~NavMeshCarving() {}

void NavMeshCarving::AddObstacle(NavMeshObstacle& obstacle, int& index)
{
    CarveRecord record;
    // The zero in the last matrix element is what HasShape reads as "nothing captured yet", so
    // removing or updating this record before its first capture adds no dirty region.
    std::memset(record.shape.matrix.m_Data, 0, sizeof record.shape.matrix.m_Data);
    record.shape.halfSize = Vector3f(0.0f, 0.0f, 0.0f);
    record.bounds.min = record.bounds.max = Vector3f(0.0f, 0.0f, 0.0f);
    record.obstacle = &obstacle;
    m_Records.push_back(record);
    index = int(m_Records.size()) - 1;
}

void NavMeshCarving::RemoveObstacle(int& index)
{
    using namespace navmeshcarving;
    if (index < 0 || index >= int(m_Records.size()))
    {
        index = -1;
        return;
    }
    // The bounds must be saved before the last record overwrites this one; they are what gets the
    // vacated tiles restored at the next Update.
    if (HasShape(m_Records[index]))
        m_DirtyRegions.push_back(m_Records[index].bounds);
    const int last = int(m_Records.size()) - 1;
    // The last record fills the hole. Removing index 1 of 4 moves record 3 to index 1 and hands
    // its obstacle the new handle 1; without that the obstacle would keep pointing past the end.
    if (index != last)
    {
        m_Records[index] = m_Records[last];
        if (m_Records[index].obstacle)
            m_Records[index].obstacle->SetCarveHandle(index);
    }
    m_Records.resize_uninitialized(size_t(last));
    index = -1;
}

// The local box is centred on the origin, so the matrix alone supplies position, turn and scale.
// The result encloses the turned box and is looser than the box itself.
CarveBox NavMeshCarving::ShapeBounds(const CarveShape& shape)
{
    AABB out;
    TransformBoundsByCorners(AABB(Vector3f(0.0f, 0.0f, 0.0f), shape.halfSize), shape.matrix, out);
    CarveBox box;
    box.min = out.m_Center - out.m_Extent;
    box.max = out.m_Center + out.m_Extent;
    return box;
}

bool NavMeshCarving::DetectChanges()
{
    using namespace navmeshcarving;
    bool changed = false;
    for (CarveRecord& record : m_Records)
    {
        if (!record.obstacle || !record.obstacle->NeedsCarveUpdate())
            continue;
        // The old bounds go out first, because the capture below overwrites them. The new place
        // needs no region: Rebuild finds it through the record's bounds.
        if (HasShape(record))
            m_DirtyRegions.push_back(record.bounds);
        record.obstacle->CaptureCarveState(record.shape.matrix, record.shape.halfSize);
        record.bounds = ShapeBounds(record.shape);
        changed = true;
    }
    return changed;
}

// Removal reshuffles the records, so their index is no stable order to cut in; position and size
// are. At equal positions a half-size of (2, 1, 1), squared length 6, goes before (1, 1, 1) with
// 3. Shapes equal in all keys precede neither way, as std::sort requires.
bool NavMeshCarving::OrderShapes(const CarveShape& a, const CarveShape& b)
{
    const float ax = a.matrix.Get(0, 3), ay = a.matrix.Get(1, 3), az = a.matrix.Get(2, 3);
    const float bx = b.matrix.Get(0, 3), by = b.matrix.Get(1, 3), bz = b.matrix.Get(2, 3);
    if (ax != bx)
        return ax < bx;
    if (az != bz)
        return az < bz;
    if (ay != by)
        return ay < by;
    return Dot(a.halfSize, a.halfSize) > Dot(b.halfSize, b.halfSize);
}

// Describes the obstacle as planes (normal, d) with the inside where dot(normal, p) + d <= 0. The
// box is grown by r in x and z and by h downwards, so that an agent's foot point can be tested as
// a mere point. An upright box of half-size 0.5 at C, with r = 0.5 and h = 2, spans x from -1 to 1
// and y from -2.5 to 0.5.
bool NavMeshCarving::BuildHull(const Matrix4x4f& matrix, const Vector3f& E, const CarveBox& bounds,
                               const Vector3f& C, float r, float h, CarveHull& hull)
{
    using namespace navmeshcarving;
    hull.planeCount = 0;
    const Vector3f T = Column(matrix, 3) - C;
    bool covered[3] = {false, false, false};
    const float extent[3] = {E.x, E.y, E.z};
    for (int k = 0; k < 3; ++k)
    {
        const Vector3f a = Column(matrix, k);
        const float lengthSqr = Dot(a, a);
        // Also refuses NaN axes.
        if (!(lengthSqr >= 9.999999e-9f))
        {
            hull.planeCount = 0;
            return false;
        }
        const Vector3f n = a / std::sqrt(lengthSqr);
        // The signs pick, for each face, the corner of the growth box that lies farthest out along
        // that face's normal: s1 for the low face, s2 for the high one. The top is not raised,
        // since y only ever shifts by -h.
        const Vector3f s1(n.x <= 0.0f ? r : -r, n.y > 0.0f ? -h : 0.0f, n.z <= 0.0f ? r : -r);
        const Vector3f s2(n.x < 0.0f ? -r : r, n.y < 0.0f ? -h : 0.0f, n.z < 0.0f ? -r : r);
        const Vector3f low = T - a * extent[k] + s1;
        const Vector3f high = T + a * extent[k] + s2;
        hull.planes[hull.planeCount++] = Vector4f(-n.x, -n.y, -n.z, Dot(n, low));
        hull.planes[hull.planeCount++] = Vector4f(n.x, n.y, n.z, -Dot(n, high));
        const float components[3] = {n.x, n.y, n.z};
        for (int w = 0; w < 3; ++w)
            if (std::fabs(components[w]) > 0.9848077f)
                covered[w] = true;
    }
    const Vector3f m = bounds.min - C;
    const Vector3f M = bounds.max - C;
    // Growing slanted faces leaves long corners, which the grown world bounds trim. A box of
    // half-size 0.5 turned 45 degrees about y, with r = 0.5, would reach x = 1.707; this plane
    // stops it at 1.207. A hull has 6 to 12 planes.
    if (!covered[0])
    {
        hull.planes[hull.planeCount++] = Vector4f(-1.0f, 0.0f, 0.0f, m.x - r);
        hull.planes[hull.planeCount++] = Vector4f(1.0f, 0.0f, 0.0f, -(M.x + r));
    }
    if (!covered[1])
    {
        hull.planes[hull.planeCount++] = Vector4f(0.0f, -1.0f, 0.0f, m.y - h);
        hull.planes[hull.planeCount++] = Vector4f(0.0f, 1.0f, 0.0f, -M.y);
    }
    if (!covered[2])
    {
        hull.planes[hull.planeCount++] = Vector4f(0.0f, 0.0f, -1.0f, m.z - r);
        hull.planes[hull.planeCount++] = Vector4f(0.0f, 0.0f, 1.0f, -(M.z + r));
    }
    return true;
}

bool NavMeshCarving::CarveTile(dtNavMesh& mesh, const dtMeshTile* tile, const CarveObstacleShape* obstacles,
                               int count, NavTileAllocFunction allocate)
{
    if (count <= 0 || !obstacles || !tile || !tile->header)
        return false;
    const NavTileHeader& header = *tile->header;
    const Vector3f C((header.boundsMin[0] + header.boundsMax[0]) * 0.5f,
                     (header.boundsMin[1] + header.boundsMax[1]) * 0.5f,
                     (header.boundsMin[2] + header.boundsMax[2]) * 0.5f);
    const float r = header.walkableRadius;
    const float h = header.walkableHeight;
    dynamic_array<CarveHull> hulls(kMemTempAlloc);
    hulls.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        // An obstacle with an axis shorter than about 0.0001 yields no hull and is skipped; the
        // others still cut.
        CarveHull hull;
        if (BuildHull(obstacles[i].matrix, obstacles[i].halfSize, obstacles[i].bounds, C, r, h, hull))
            hulls.push_back(hull);
    }
    // The polygons are copied relative to C, the same origin the hulls use. The mesh itself is not
    // touched until the new block has been built and checked.
    CarvePolygonSet set;
    if (!set.CopyTile(tile, C))
        return false;
    if (!set.CutHulls(hulls.data(), int(hulls.size())))
        return false;
    set.Clean();
    // The new data comes first: without memory the restored tile stays.
    int size = 0;
    unsigned char* data = BuildCarvedTileData(&size, set, *tile, C, allocate);
    if (!data)
        return false;
    // A block the mesh would refuse (more pieces than the polygon bits name) must not cost the
    // restored tile its slot.
    const NavTileHeader& built = *reinterpret_cast<const NavTileHeader*>(data);
    // The mask plus one is the number of polygons a reference can name: a mask of 1023 admits
    // 1024. The sum is taken in 64 bits so that a full 32-bit mask does not wrap to zero.
    if (uint64_t(built.polygonCount) > uint64_t(NavLowMask(mesh.polyBits())) + 1 ||
        ValidateNavTileData(data, size_t(size)) != NavSuccess)
    {
        NavFree(data);
        return false;
    }
    // The reference is read while the tile is still there and given to the add below, so the new
    // tile asks for the old one's place.
    const NavPolyRef reference = mesh.tileRef(tile);
    RemoveNavMeshTile(&mesh, reference, nullptr, nullptr);
    if (NavStatusFailed(AddNavMeshTile(&mesh, data, size, NavTileOwnsData, reference, nullptr)))
    {
        // The mesh takes over the block only when the add succeeds; until then freeing it is this
        // method's duty.
        NavFree(data);
        return false;
    }
    return true;
}

bool NavMeshCarving::Rebuild(dtNavMesh& mesh, const unsigned char* tileSet, size_t tileSetSize)
{
    using namespace navmeshcarving;
    const size_t recordCount = m_Records.size();
    dynamic_array<int> chosen(kMemTempAlloc);
    chosen.reserve(recordCount);
    dynamic_array<CarveObstacleShape> shapes(kMemTempAlloc);
    shapes.reserve(recordCount);
    int changed = 0;
    for (int j = 0; j < mesh.slotCount(); ++j)
    {
        const dtMeshTile* tile = mesh.tileAt(j);
        if (!tile->header)
            continue;
        // The records' bounds are not grown, so the widened tile box has to account for the agent
        // radius.
        const AABB test = ToAABB(TileTestBox(*tile->header));
        chosen.clear();
        for (size_t i = 0; i < recordCount; ++i)
            if (BoundsOverlap(ToAABB(m_Records[i].bounds), test))
                chosen.push_back(int(i));
        std::sort(chosen.begin(), chosen.end(),
                  [this](int a, int b) { return OrderShapes(m_Records[a].shape, m_Records[b].shape); });
        shapes.clear();
        for (int index : chosen)
        {
            CarveObstacleShape shape;
            shape.matrix = m_Records[index].shape.matrix;
            shape.halfSize = m_Records[index].shape.halfSize;
            shape.bounds = m_Records[index].bounds;
            shapes.push_back(shape);
        }
        // 0 leaves the tile alone, 1 restores it only, 2 restores it and cuts. A tile with shapes
        // gets 2 even if those shapes did not move, since another one may have.
        int decision = shapes.empty() ? 0 : 2;
        if (decision == 0)
            for (const CarveBox& region : m_DirtyRegions)
                if (BoundsOverlap(ToAABB(region), test))
                {
                    decision = 1;
                    break;
                }
        if (decision == 0)
            continue;
        const NavStatus restored = RestoreNavMeshTile(&mesh, tileSet, tileSetSize, j);
        ++changed;
        // The tile is fetched again by slot after the restore, and cutting is tried only on a tile
        // that really is back in its baked state.
        if (decision == 2 && NavStatusSucceeded(restored))
            CarveTile(mesh, mesh.tileAt(j), shapes.data(), int(shapes.size()));
    }
    // Regions are dropped only after the last tile, because one region can overlap several tiles.
    m_DirtyRegions.clear();
    return changed != 0;
}

bool NavMeshCarving::Update()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    NavMesh* asset = settings != nullptr ? settings->GetNavMeshAsset() : nullptr;
    // Without an asset nothing is captured and the dirty regions stay for a later call.
    if (asset == nullptr)
        return false;
    const bool changed = DetectChanges();
    // Both tests are needed: a removed obstacle leaves a dirty region but no changed record.
    if (!changed && m_DirtyRegions.empty())
        return false;
    dtNavMesh* mesh = asset->GetNavMesh();
    if (mesh == nullptr)
    {
        // With no runtime mesh there are no tiles to restore, and the asset builds a later one
        // from its baked bytes.
        m_DirtyRegions.clear();
        return false;
    }
    return Rebuild(*mesh, asset->GetMeshData(), asset->GetMeshDataSize());
}
