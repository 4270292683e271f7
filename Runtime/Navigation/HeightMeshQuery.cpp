/*
 * Finds the surface height for a position from two sources, a polygon's detail triangles and a
 * list of terrains. GetHeight lifts the position by the vertical offset and asks GetDetailHeight
 * and GetTerrainHeight, which each pass their candidates through a NearestHeight; it then keeps
 * the result nearer to the lifted point. Init supplies the terrain list and the offset; before it
 * runs, only detail triangles can answer, with an offset of 0.
 */
#include "Runtime/Navigation/HeightMeshQuery.h"
#include <cmath>
#include <limits>
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Scene/TerrainInterface.h"

namespace heightmeshquery
{
// The candidate height nearest to a reference height; the first of equals stays.
struct NearestHeight
{
    explicit NearestHeight(float reference) : reference(reference), best(reference) {}
    void Offer(float height)
    {
        const float distance = std::fabs(height - reference);
        // With reference 2.0, the offers 1.5, 2.25 and 2.5 leave 2.25. A NaN or infinite height
        // fails this comparison and is never taken.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = height;
            found = true;
        }
    }
    // Writes the best height when one was offered.
    bool Take(float* height) const
    {
        if (found)
            *height = best;
        // On false the output is left untouched, so a caller's preset value survives.
        return found;
    }

    float reference;
    float best;
    float bestDistance = std::numeric_limits<float>::infinity();
    bool found = false;
};
} // namespace heightmeshquery

HeightMeshQuery::~HeightMeshQuery() {}

void HeightMeshQuery::Init(const dynamic_array<HeightmapData>* heightmaps, float verticalOffset)
{
    m_Heightmaps = heightmaps;
    m_VerticalOffset = verticalOffset;
}

bool HeightMeshQuery::GetDetailHeight(const dtMeshTile* tile, const NavPolygon* polygon, const Vector3f& raised,
                                      float* height) const
{
    if (tile == nullptr || tile->header == nullptr || polygon == nullptr)
        return false;
    // The index is the polygon's distance from the start of this tile's array, so the polygon must
    // belong to the tile passed with it. One without a detail mesh entry gives no height.
    const ptrdiff_t polyIndex = polygon - tile->polys;
    if (polyIndex < 0 || polyIndex >= tile->header->detailMeshCount)
        return false;
    const NavDetailMesh& detail = tile->detailMeshes[polyIndex];
    const int vertexCount = polygon->vertexCount;
    const float q[3] = {raised.x, raised.y, raised.z};
    heightmeshquery::NearestHeight nearest(raised.y);
    for (int i = 0; i < detail.triangleCount; ++i)
    {
        const NavDetailTriangle& triangle = tile->detailTris[size_t(detail.triangleBase) + size_t(i)];
        const float* corner[3];
        for (int k = 0; k < 3; ++k)
        {
            const int c = triangle.corners[k];
            // Corner numbers below vertexCount name the polygon's own vertices; the rest continue
            // into the tile's detail vertices. With 4 vertices, corner 2 is polygon vertex 2 and
            // corner 5 is detail vertex vertexBase + 1. The factor 3 steps over x, y and z.
            corner[k] = c < vertexCount ? &tile->verts[size_t(polygon->vertices[c]) * 3]
                                        : &tile->detailVerts[(size_t(detail.vertexBase) + size_t(c - vertexCount)) * 3];
        }
        float h = 0.0f;
        if (triangleHeightAt(q, corner[0], corner[1], corner[2], &h))
            nearest.Offer(h);
    }
    return nearest.Take(height);
}

bool HeightMeshQuery::GetTerrainHeight(const Vector3f& raised, float* height) const
{
    const ITerrainManager* terrains = GetITerrainManager();
    // Without a list or a terrain manager there is simply no terrain candidate, and GetHeight
    // falls back on the detail triangles.
    if (m_Heightmaps == nullptr || terrains == nullptr)
        return false;
    heightmeshquery::NearestHeight nearest(raised.y);
    for (const HeightmapData& entry : *m_Heightmaps)
    {
        // The terrain manager refuses anything that is not terrain data.
        const SInt32 instanceID = entry.terrainData.GetInstanceID();
        // An ID of 0 refers to nothing and skips the lookup. The thread-safe variant matters
        // because crowd jobs run this concurrently.
        const Object* terrainData = instanceID != 0 ? FindOrLoadObjectThreadSafe(instanceID) : nullptr;
        if (terrainData == nullptr)
            continue;
        float h = 0.0f;
        if (terrains->GetInterpolatedHeight(terrainData, entry.position, raised, h))
            nearest.Offer(h);
    }
    return nearest.Take(height);
}

NavStatus HeightMeshQuery::GetHeight(const dtMeshTile* tile, const NavPolygon* polygon, const Vector3f& position,
                                     float* height) const
{
    // Lifting favours the floor just above the position: at y 1.0 with offset 0.5, both sources
    // compare against 1.5, so a floor at 1.2 beats one at 0.
    const Vector3f raised(position.x, position.y + m_VerticalOffset, position.z);
    float detailHeight = raised.y;
    float terrainHeight = raised.y;
    const bool hasDetail = GetDetailHeight(tile, polygon, raised, &detailHeight);
    const bool hasTerrain = GetTerrainHeight(raised, &terrainHeight);
    float result = position.y;
    if (hasDetail && hasTerrain)
        // Equally near: the terrain wins.
        result = std::fabs(detailHeight - raised.y) < std::fabs(terrainHeight - raised.y) ? detailHeight
                                                                                           : terrainHeight;
    else if (hasDetail)
        result = detailHeight;
    else if (hasTerrain)
        result = terrainHeight;
    // When neither source answers, the caller still gets the original y, without the offset, along
    // with the failure status. A null height asks for the status alone.
    if (height != nullptr)
        *height = result;
    return hasDetail || hasTerrain ? NavSuccess : NavFailure;
}
