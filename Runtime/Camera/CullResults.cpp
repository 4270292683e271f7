/*
 * Sets up and tears down the storage that one camera cull writes into, and reads each visible
 * node's lights back out of it. CreateVisibleIndexLists relies on the node lists being bound in
 * the parameters already, since their counts decide the room. The parameters hold a pointer back
 * to the results object that contains them, so a copy would point at the wrong object.
 */
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Log/Log.h"
#if __has_include("Runtime/Camera/ShadowCulling.h")
#include "Runtime/Camera/ShadowCulling.h"
#define VELMO_HAS_SHADOW_CULL_DATA 1
#endif

// Defined here because delete needs the complete ShadowCullData type, which the header only
// declares.
void ShadowCullDataDeleter::operator()(ShadowCullData* data) const
{
#if VELMO_HAS_SHADOW_CULL_DATA
    delete data;
#else
    (void)data; // nothing makes the record before the shadow code exists
#endif
}

CullingOcclusionQuery::~CullingOcclusionQuery()
{
    if (query)
        occlusion::QueryDestroy(query);
}

void SetCullingPlanes(CullingParameters& parameters, const Plane* planes, int planeCount)
{
    if (planeCount > kMaxCullingPlanes)
    {
        ErrorString("Too many culling planes: the extra ones are ignored.");
        planeCount = kMaxCullingPlanes;
    }
    if (planeCount < 0 || planes == nullptr)
        planeCount = 0;
    for (int i = 0; i < planeCount; ++i)
        parameters.cullingPlanes[i] = planes[i];
    parameters.cullingPlaneCount = planeCount;
}

CameraCullingResults::CameraCullingResults()
    : perObjectLightIndices(kMemTempAlloc)
{
    parameters.results = this;
}

CameraCullingResults::~CameraCullingResults()
{
    // Occlusion query first, then the index lists, the shadow record, the arrays.
    occlusionQuery.reset();
    for (int i = 0; i < kCullingListCount; ++i)
    {
        dynamic_array<int>().swap(visibleIndexStorage[i]);
        visibleIndices[i] = VisibleIndexList();
    }
    shadowCullData.reset();
}

void CameraCullingResults::CreateVisibleIndexLists()
{
    for (int i = 0; i < kCullingListCount; ++i)
    {
        const int capacity = parameters.nodeLists[i].count > 0 ? parameters.nodeLists[i].count : 0;
        visibleIndexStorage[i].resize_uninitialized(capacity);
        visibleIndices[i].indices = visibleIndexStorage[i].data();
        visibleIndices[i].capacity = capacity;
        visibleIndices[i].count = 0;
    }
}

int CameraCullingResults::GetObjectLightCount(int node) const
{
    // Node i needs offsets i and i + 1, so three offsets serve nodes 0 and 1. Offsets {0, 2, 2}
    // give node 0 two lights and node 1 none.
    if (node < 0 || node + 1 >= int(perObjectLightOffsets.size()))
        return 0;
    return perObjectLightOffsets[node + 1] - perObjectLightOffsets[node];
}

const int* CameraCullingResults::GetObjectLights(int node) const
{
    if (GetObjectLightCount(node) == 0)
        return nullptr;
    return perObjectLightIndices.data() + perObjectLightOffsets[node];
}
