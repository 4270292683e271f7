// libFuzzer target: the tile-set loader and the mesh lookups over what loads.
// An input whose first byte is odd patches a writer-made set (two tiles linked
// across their border, a baked link crossing it, bounds trees) with the
// (offset, value) pairs that follow, so the search starts from sets that load;
// an even first byte hands the rest over as a set as it is. What loads is then
// looked up polygon by polygon, searched across (path, straight path, ray casts,
// walls, sliding, local polygons), searched again through a run-time link whose area
// the input picks, walked by a small crowd, a tile is restored, and the mesh is freed. Any crash, leak, hang or
// sanitizer report is a fault of the loader or of its checks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"

namespace navtilesetfuzz
{
NavTileWriterTile GridTile(const NavMeshSetup& setup, int32_t x)
{
    NavTileWriterTile tile;
    tile.x = x;
    const float x0 = setup.origin[0] + x * setup.tileWidth;
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 2; ++c)
            tile.vertices.push_back(Vector3f(x0 + c, 0.1f * c, float(r)));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
        {
            NavTileWriterPolygon p;
            const int v = r * 3 + c;
            p.vertices[0] = uint16_t(v);
            p.vertices[1] = uint16_t(v + 3);
            p.vertices[2] = uint16_t(v + 4);
            p.vertices[3] = uint16_t(v + 1);
            p.vertexCount = 4;
            p.area = uint8_t(c + r);
            tile.polygons.push_back(p);
        }
    return tile;
}

const std::vector<uint8_t>& BaseSet()
{
    static const std::vector<uint8_t> set = [] {
        NavTileSetWriterInput input;
        input.setup.tileWidth = 2.0f;
        input.setup.tileHeight = 2.0f;
        input.setup.maxTiles = 4;
        input.setup.maxPolygons = 64;
        input.tiles = {GridTile(input.setup, 0), GridTile(input.setup, 1)};
        NavTileWriterOffMeshLink link;
        link.start = Vector3f(0.5f, 0, 0.5f);
        link.end = Vector3f(3.5f, 0.3f, 1.5f);
        input.tiles[0].offMeshLinks.push_back(link);
        input.tiles[1].boundsTree = false;
        std::vector<uint8_t> out;
        NavMeshTileWriter::WriteTileSet(input, out);
        return out;
    }();
    return set;
}

class CountingCallback : public dtQueryCallback
{
public:
    void visitPolygons(const dtMeshTile* tile, const NavPolyRef* refs, const NavPolygon* const* polys,
                       int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            float out[3];
            const float point[3] = {1.0f, 0.0f, 1.0f};
            if (mesh->closestPointOnTilePolygon(tile, polys[i], point, out))
                sum += out[0] + out[1] + out[2];
            sum += float(refs[i] & 1);
        }
    }
    const dtNavMesh* mesh = nullptr;
    float sum = 0.0f;
};

float Search(const dtNavMesh* mesh)
{
    dtNavMeshQuery* query = allocateNavMeshQuery(mesh, 64);
    if (query == nullptr)
        return 0.0f;
    dtQueryFilter filter;
    const float extents[3] = {1.0f, 2.0f, 1.0f};
    const float start[3] = {0.5f, 0.0f, 0.5f};
    const float end[3] = {3.5f, 0.3f, 1.5f};
    NavPolyRef startRef = 0, endRef = 0;
    float startPos[3] = {0, 0, 0}, endPos[3] = {0, 0, 0};
    query->findNearestPoly(start, extents, &filter, &startRef, startPos);
    query->findNearestPoly(end, extents, &filter, &endRef, endPos);
    float sum = 0.0f;
    if (startRef != 0 && endRef != 0)
    {
        NavPolyRef path[32];
        int pathCount = 0;
        int done = 0;
        if (!NavStatusFailed(query->beginPathSearch(startRef, endRef, startPos, endPos, &filter)))
        {
            query->continuePathSearch(256, &done);
            if (!NavStatusFailed(query->finishPathSearch(path, &pathCount, 32)) && pathCount > 0)
            {
                float points[3 * 16];
                unsigned char flags[16];
                NavPolyRef refs[16];
                int pointCount = 0;
                query->straightPath(startPos, endPos, path, pathCount, points, flags, refs, &pointCount, 16);
                for (int i = 0; i < pointCount * 3; ++i)
                    sum += points[i];
            }
        }
        float t = 0.0f, hit[3], normal[3], cost = 0.0f, height = 0.0f;
        uint32_t lastFlags = 0;
        int rayCount = 0;
        query->castRay(startRef, startPos, endPos, &filter, &t, hit, normal, path, &rayCount, 32);
        query->castCostRay(startRef, startPos, endPos, &filter, &t, normal, &lastFlags, &cost, &height);
        float segments[6 * 16];
        NavPolyRef segmentRefs[16];
        int segmentCount = 0;
        query->collectWallSegments(startRef, &filter, segments, segmentRefs, &segmentCount, 16);
        float h = 0.0f;
        query->polygonHeight(startRef, startPos, &h);
        float slid[3] = {0, 0, 0};
        int visitedCount = 0;
        query->slideAlongSurface(startRef, startPos, endPos, &filter, slid, path, &visitedCount, 32);
        NavPolyRef parents[32];
        int localCount = 0;
        query->collectLocalPolygons(startRef, startPos, 2.0f, &filter, path, parents, &localCount, 32);
        sum += t + cost + h + float(segmentCount) + slid[0] + float(visitedCount + localCount);
    }
    freeNavMeshQuery(query);
    return sum;
}

// A few agents walking across whatever loaded: every pass of the crowd over the mesh.
float Walk(const dtNavMesh* mesh)
{
    NavCrowd crowd;
    if (!crowd.Initialize(4, 100) || !crowd.SetNavMesh(mesh, 0.5f))
        return 0.0f;
    const NavCrowdAgentParams params = {0.4f, 2.0f, 8.0f, 3.5f, 50,
                                        CrowdUpdateFlags::AvoidObstacles | CrowdUpdateFlags::TraverseOffMeshLinks |
                                            CrowdUpdateFlags::AutoBrake,
                                        0, 0xFFFFFFFFu};
    const Vector3f starts[3] = {Vector3f(0.5f, 0.0f, 0.5f), Vector3f(3.5f, 0.3f, 1.5f), Vector3f(1.5f, 0.0f, 1.5f)};
    const Vector3f target(3.0f, 0.3f, 0.5f);
    const float* extents = crowd.GetQueryExtents();
    for (const Vector3f& start : starts)
    {
        int slot = -1;
        if (!crowd.AddAgent(slot, start, params))
            continue;
        NavPolyRef ref = 0;
        float nearest[3] = {0, 0, 0};
        crowd.GetNavMeshQuery()->findNearestPoly(&target.x, extents, crowd.GetAgentFilter(slot), &ref, nearest);
        if (ref != 0)
            crowd.RequestTarget(slot, ref, Vector3f(nearest[0], nearest[1], nearest[2]));
    }
    for (int frame = 0; frame < 8; ++frame)
        crowd.Update(1.0f / 30.0f, nullptr);
    float sum = 0.0f;
    for (int slot = 0; slot < 3; ++slot)
        sum += crowd.GetRemainingDistance(slot);
    return sum;
}

void Exercise(const std::vector<uint8_t>& set, unsigned linkArea, bool walk)
{
    dtNavMesh* mesh = allocateNavMesh();
    if (mesh == nullptr)
        return;
    if (!NavStatusFailed(LoadNavMeshTileSet(mesh, set.data(), set.size())))
    {
        CountingCallback callback;
        callback.mesh = mesh;
        const float centre[3] = {2.0f, 0.0f, 1.0f};
        const float extents[3] = {3.0f, 5.0f, 3.0f};
        mesh->collectPolygons(centre, extents, callback);
        for (int i = 0; i < mesh->slotCount(); ++i)
        {
            const dtMeshTile* tile = mesh->tileAt(i);
            if (tile->header == nullptr)
                continue;
            float nearest[3];
            mesh->findNearestPolyInTile(tile, centre, extents, nearest);
            const NavPolyRef base = mesh->tileRef(tile);
            for (int p = 0; p < tile->header->polygonCount; ++p)
                for (const NavPolygonLink* l = mesh->firstLinkEntry(tile, base | uint32_t(p)); l != nullptr;
                     l = mesh->nextLinkEntry(tile, l))
                    callback.sum += mesh->isValidRef(l->reference) ? 1.0f : 0.0f;
        }
        callback.sum += Search(mesh);
        // A run-time link from the first tile to the second: an area outside the costs must be refused.
        const float linkStart[3] = {0.5f, 0.0f, 1.5f}, linkEnd[3] = {3.5f, 0.3f, 0.5f};
        const NavPolyRef link = mesh->addOffMeshLink(linkStart, linkEnd, 7, true, linkArea);
        callback.sum += Search(mesh);
        // The crowd costs far more than the lookups: a quarter of the inputs walk.
        if (walk)
            callback.sum += Walk(mesh);
        if (link != 0)
            mesh->removeOffMeshLink(link);
        if (mesh->slotCount() > 0)
        {
            RestoreNavMeshTile(mesh, set.data(), set.size(), 0);
            const float far[3] = {-50.0f, 0.0f, -50.0f};
            mesh->collectPolygons(far, extents, callback);
        }
        volatile float keep = callback.sum;
        (void)keep;
    }
    freeNavMesh(mesh);
}
} // namespace navtilesetfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> set;
    if (data[0] & 1)
    {
        set = navtilesetfuzz::BaseSet();
        for (size_t i = 1; i + 2 < size; i += 3)
        {
            const size_t offset = size_t(data[i]) | (size_t(data[i + 1]) << 8);
            set[offset % set.size()] = data[i + 2];
        }
    }
    else
        set.assign(data + 1, data + size);
    navtilesetfuzz::Exercise(set, unsigned(data[0] >> 1) % 40, (data[0] & 6) == 6);
    return 0;
}
