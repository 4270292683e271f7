/*
 * Turns candidate nodes and their boxes into index lists of what a camera or a directional light
 * should draw. A volume test comes first and rewrites each output list, using either the culling
 * planes or the occlusion query; FilterVisibleNodes then shrinks the list in place with the
 * per-node checks. Both occlusion entry points fall back to CullRendererLists when their query
 * reports failure. An index is relative to its own candidate list, so that list's node and bounds
 * arrays must share one numbering.
 */
#include "Runtime/Camera/RendererListCulling.h"
#include <cmath>
#include <cstdlib>
#include "Runtime/Core/Geometry/Intersection.h"

bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters)
{
    // The range check comes first because the layer is both a shift count and an index into the
    // distance table. A mask of 5 lets layers 0 and 2 through.
    const int layer = node.layer;
    if (layer < 0 || layer >= kCullingLayerCount)
        return false;
    if ((parameters.cullingMask & (1u << layer)) == 0)
        return false;
    if (node.renderer == nullptr || node.pendingRemoval)
        return false;
    // A zero mask skips LOD selection. Otherwise one shared bit is enough: node mask 2 passes
    // against a group mask of 3 and fails against 1.
    if (node.lodMask != 0)
    {
        // A group the masks do not cover selects nothing.
        const int group = node.lodGroupIndex;
        const UInt8 current =
            (parameters.lodMasks && group >= 0 && group < parameters.lodMaskCount) ? parameters.lodMasks[group] : 0;
        if ((node.lodMask & current) == 0)
            return false;
    }
    const float distance = parameters.layerFarCullDistances[layer];
    switch (parameters.layerCull)
    {
    case kLayerCullSpherical:
    {
        // Zero means no limit. Distance is measured to the box centre, ignoring its extent: with a
        // limit of 100, an offset of (60, 80, 0) gives 10000 and still passes.
        if (distance == 0.0f)
            return true;
        const Vector3f d = bounds.m_Center - parameters.position;
        return Dot(d, d) <= distance * distance;
    }
    case kLayerCullPlanar:
    {
        // The layer's distance is the plane's constant term, and the extent terms reach the box
        // corner farthest along the normal. With normal (0, 0, -1), distance 50 and centre z 52,
        // an extent z of 3 gives 1 and stays, while 1 gives -1 and goes. The negated comparison
        // keeps a node whose sum is NaN.
        const Vector3f& n = parameters.layerCullFarNormal;
        const Vector3f& e = bounds.m_Extent;
        return !(Dot(n, bounds.m_Center) + distance + std::fabs(n.x) * e.x + std::fabs(n.y) * e.y +
                     std::fabs(n.z) * e.z <
                 0.0f);
    }
    default:
        return true;
    }
}

void FilterVisibleNodes(VisibleIndexList& list, const SceneNode* nodes, const AABB* bounds,
                        const CullingParameters& parameters)
{
    // Compacts in place: kept never passes i, so no unread index is overwritten. {3, 5, 8} with
    // node 5 rejected becomes {3, 8}.
    int kept = 0;
    for (int i = 0; i < list.count; ++i)
    {
        const int index = list.indices[i];
        if (IsNodeVisible(nodes[index], bounds[index], parameters))
            list.indices[kept++] = index;
    }
    list.count = kept;
}

namespace
{
// The culling planes as flat arrays, with each normal's absolute value worked
// out once per cull rather than once per box.
struct PlaneSet
{
    float nx[kMaxCullingPlanes], ny[kMaxCullingPlanes], nz[kMaxCullingPlanes];
    float ax[kMaxCullingPlanes], ay[kMaxCullingPlanes], az[kMaxCullingPlanes];
    float d[kMaxCullingPlanes];
    int count = 0;

    PlaneSet(const Plane* planes, int planeCount)
    {
        // A negative count becomes zero planes, which lets every box through, and planes beyond
        // the maximum are ignored. Array entries from count upwards stay uninitialized.
        count = planeCount < 0 ? 0 : (planeCount > kMaxCullingPlanes ? kMaxCullingPlanes : planeCount);
        for (int i = 0; i < count; ++i)
        {
            const Vector3f& n = planes[i].normal;
            nx[i] = n.x;
            ny[i] = n.y;
            nz[i] = n.z;
            ax[i] = std::fabs(n.x);
            ay[i] = std::fabs(n.y);
            az[i] = std::fabs(n.z);
            d[i] = planes[i].distance;
        }
    }

    // Outside when some plane has the whole box behind it; the sum keeps the
    // order of the general box-plane test, so both agree to the bit. Most
    // boxes of a scene fall behind the first side planes: early exit pays.
    template<int N> bool InsideFixed(const AABB& bounds) const
    {
        // Reads N planes without consulting count, so the caller must have checked that at least N
        // were filled in.
        const float cx = bounds.m_Center.x, cy = bounds.m_Center.y, cz = bounds.m_Center.z;
        const float ex = bounds.m_Extent.x, ey = bounds.m_Extent.y, ez = bounds.m_Extent.z;
#pragma GCC unroll 6
        for (int i = 0; i < N; ++i)
            if (nx[i] * cx + ny[i] * cy + nz[i] * cz + d[i] + ax[i] * ex + ay[i] * ey + az[i] * ez < 0.0f)
                return false;
        return true;
    }
    bool Inside(const AABB& bounds) const
    {
        const float cx = bounds.m_Center.x, cy = bounds.m_Center.y, cz = bounds.m_Center.z;
        const float ex = bounds.m_Extent.x, ey = bounds.m_Extent.y, ez = bounds.m_Extent.z;
        for (int i = 0; i < count; ++i)
            if (nx[i] * cx + ny[i] * cy + nz[i] * cz + d[i] + ax[i] * ex + ay[i] * ey + az[i] * ez < 0.0f)
                return false;
        return true;
    }
};

// Keeps the candidates of one list that pass test (by index), up to the list's room.
template<class Test> void CollectIndices(const CullingNodeList& nodes, VisibleIndexList& out, Test test)
{
    int count = 0;
    // Candidates past the output's capacity are not even tested, so a list sized below its
    // candidate count can lose visible nodes.
    const int limit = nodes.count < out.capacity ? nodes.count : out.capacity;
    for (int i = 0; i < limit; ++i)
        if (test(nodes.bounds[i]))
            out.indices[count++] = i;
    out.count = count;
}

void ToOcclusionBox(const AABB& bounds, occlusion::Box& box)
{
    const Vector3f mn = bounds.GetMin();
    const Vector3f mx = bounds.GetMax();
    box = {{mn.x, mn.y, mn.z}, {mx.x, mx.y, mx.z}};
}

// The kit reads the gate words only.
struct GateStates
{
    explicit GateStates(const CullingParameters& p)
        : vector(const_cast<UInt32*>(p.gateStateWords), p.gateStateWords ? p.gateCount : 0)
    {
    }
    // The pointer leads into this object. Callers pass it from a temporary, which lives until the
    // end of the full call expression, so the query must not be expected to find it there later.
    const occlusion::GateStateVector* Get() const { return vector.GetCount() > 0 ? &vector : nullptr; }
    occlusion::GateStateVector vector;
};

occlusion::Plane ToOcclusionPlane(const Plane& p)
{
    return {{p.normal.x, p.normal.y, p.normal.z}, p.distance};
}
} // namespace

void CullRendererLists(const CullingParameters& parameters, VisibleIndexList* out)
{
    const PlaneSet planes(parameters.cullingPlanes, parameters.cullingPlaneCount);
    for (int list = 0; list < kCullingListCount; ++list)
    {
        const CullingNodeList& nodes = parameters.nodeLists[list];
        // A camera's frustum is the common case: six planes, unrolled.
        if (planes.count == 6)
            CollectIndices(nodes, out[list], [&](const AABB& bounds) { return planes.InsideFixed<6>(bounds); });
        else
            CollectIndices(nodes, out[list], [&](const AABB& bounds) { return planes.Inside(bounds); });
        FilterVisibleNodes(out[list], nodes.nodes, nodes.bounds, parameters);
    }
}

void CullRendererListsWithOcclusion(CullingParameters& parameters, VisibleIndexList* out)
{
    // The query camera takes its six planes from the matrix alone: the
    // camera's own near and far planes (they may differ from the matrix's)
    // and any planes past the first six go in as extra planes.
    occlusion::QueryCamera queryCamera;
    const Vector3f& position = parameters.position;
    const float positionArray[3] = {position.x, position.y, position.z};
    queryCamera.SetViewProjection(parameters.worldToClipMatrix.GetPtr(), positionArray);
    occlusion::Plane extra[kMaxCullingPlanes];
    int extraCount = 0;
    // Planes 4 and up are handed over: a count of 7 yields three extra planes, a count of 4 or
    // less yields none.
    for (int i = 4; i < parameters.cullingPlaneCount && i < kMaxCullingPlanes; ++i)
        extra[extraCount++] = ToOcclusionPlane(parameters.cullingPlanes[i]);
    queryCamera.SetExtraPlanes(extra, extraCount);

    VisibleIndexList& statics = out[kStaticRenderers];
    occlusion::IndexList staticList = {statics.indices, statics.capacity, 0};
    // Starting from a failure code sends a null query down the same fallback path as a query that
    // fails.
    int result = occlusion::kQueryInvalidArgument;
    if (parameters.occlusionQuery)
    {
        occlusion::QuerySetFlags(parameters.occlusionQuery, parameters.occlusionQueryFlags);
        result = occlusion::QueryVisibility(parameters.occlusionQuery,
                                            parameters.occlusionQueryFlags | occlusion::kQueryFlagNoHiddenTest,
                                            GateStates(parameters).Get(), &queryCamera, 0.0f, &staticList);
    }
    if (result != occlusion::kQueryOk)
    {
        parameters.useOcclusionCulling = false;
        CullRendererLists(parameters, out);
        return;
    }

    // Object indices the static list does not hold are dropped.
    const CullingNodeList& staticNodes = parameters.nodeLists[kStaticRenderers];
    // The query wrote into statics.indices itself, so this is another in-place compaction, and it
    // must finish before the filter uses the indices to address nodes.
    int kept = 0;
    for (int i = 0; i < staticList.count && i < statics.capacity; ++i)
    {
        const int index = staticList.indices[i];
        if (index >= 0 && index < staticNodes.count)
            statics.indices[kept++] = index;
    }
    statics.count = kept;
    FilterVisibleNodes(statics, staticNodes.nodes, staticNodes.bounds, parameters);

    for (int list = kDynamicRenderers; list < kCullingListCount; ++list)
    {
        const CullingNodeList& nodes = parameters.nodeLists[list];
        // The box test takes no camera argument, so it has to follow the successful
        // QueryVisibility call that gave this query its camera.
        CollectIndices(nodes, out[list], [&](const AABB& bounds) {
            occlusion::Box box;
            ToOcclusionBox(bounds, box);
            return occlusion::QueryIsBoxVisible(parameters.occlusionQuery, box.min, box.max);
        });
        FilterVisibleNodes(out[list], nodes.nodes, nodes.bounds, parameters);
    }
}

void CullShadowCastersWithOcclusion(const CullingParameters& parameters, VisibleIndexList* out)
{
    // The dynamic lists are joined end to end for a single query, and offsets holds where each
    // begins. Lists of 10, 0, 4 and 0 nodes begin at 0, 10, 10 and 14.
    int offsets[kCullingListCount] = {};
    int total = 0;
    for (int list = kDynamicRenderers; list < kCullingListCount; ++list)
    {
        offsets[list] = total;
        total += parameters.nodeLists[list].count > 0 ? parameters.nodeLists[list].count : 0;
    }
    dynamic_array<int> indices(kMemTempAlloc);
    dynamic_array<occlusion::Box> boxes(kMemTempAlloc);
    dynamic_array<int> keptDynamic(kMemTempAlloc);
    indices.resize_uninitialized(total);
    boxes.resize_uninitialized(total);
    keptDynamic.resize_uninitialized(total);
    for (int list = kDynamicRenderers; list < kCullingListCount; ++list)
    {
        const CullingNodeList& nodes = parameters.nodeLists[list];
        for (int i = 0; i < nodes.count; ++i)
        {
            // Each box is numbered by its place in the joined array, so an index coming back
            // identifies both the list and the node.
            indices[offsets[list] + i] = offsets[list] + i;
            ToOcclusionBox(nodes.bounds[i], boxes[offsets[list] + i]);
        }
    }
    // The size is rounded up to a multiple of 16 because aligned_alloc expects a multiple of the
    // alignment.
    void* work = std::aligned_alloc(16, (occlusion::kShadowWorkBufferSize + 15) & ~size_t(15));
    VisibleIndexList& statics = out[kStaticRenderers];
    occlusion::IndexList staticOut = {statics.indices, statics.capacity, 0};
    occlusion::IndexList dynamicOut = {keptDynamic.data(), total, 0};
    const float direction[3] = {parameters.lightDirection.x, parameters.lightDirection.y, parameters.lightDirection.z};
    const int result = occlusion::QueryShadowCasters(parameters.occlusionQuery, direction, GateStates(parameters).Get(),
                                                     boxes.data(), indices.data(), total, work,
                                                     occlusion::kShadowWorkBufferSize, &staticOut, &dynamicOut);
    std::free(work);
    // The plane path refills all lists, so anything the query wrote before failing is discarded.
    // The parameters are const here, and occlusion stays switched on in them.
    if (result != occlusion::kQueryOk)
    {
        CullRendererLists(parameters, out);
        return;
    }

    const int staticCount = parameters.nodeLists[kStaticRenderers].count;
    int kept = 0;
    for (int i = 0; i < staticOut.count; ++i)
        if (staticOut.indices[i] >= 0 && staticOut.indices[i] < staticCount)
            statics.indices[kept++] = staticOut.indices[i];
    statics.count = kept;
    // The loop below appends through these counts, so they must start at zero.
    for (int list = kDynamicRenderers; list < kCullingListCount; ++list)
        out[list].count = 0;
    for (int i = 0; i < dynamicOut.count; ++i)
    {
        const int index = dynamicOut.indices[i];
        if (index < 0 || index >= total)
            continue;
        // Searching from the end finds the last list starting at or before the index, which also
        // steps over empty lists sharing a start. With starts 0, 10, 10 and 14, index 12 lands in
        // the third list as node 2.
        int list = kCullingListCount - 1;
        while (list > kDynamicRenderers && index < offsets[list])
            --list;
        VisibleIndexList& target = out[list];
        if (target.count < target.capacity)
            target.indices[target.count++] = index - offsets[list];
    }
    for (int list = 0; list < kCullingListCount; ++list)
        FilterVisibleNodes(out[list], parameters.nodeLists[list].nodes, parameters.nodeLists[list].bounds, parameters);
}
