#pragma once
// Reducing the five candidate lists to index lists of the visible nodes: a
// plane test (or the occlusion kit's queries when the scene has occlusion
// data), then a per-node filter for layer, liveness, LOD and per-layer cull
// distance. The caller preallocates each index list for all its candidates.
#include "Runtime/Camera/CullResults.h"

bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters);
// Keeps, in order, the indices whose node passes IsNodeVisible.
void FilterVisibleNodes(VisibleIndexList& list, const SceneNode* nodes, const AABB* bounds,
                        const CullingParameters& parameters);
// Plane culling of every list, then the filter. out: kCullingListCount lists.
void CullRendererLists(const CullingParameters& parameters, VisibleIndexList* out);
// Through the occlusion query; a failed query switches occlusion off in the
// parameters and falls back to plane culling.
void CullRendererListsWithOcclusion(CullingParameters& parameters, VisibleIndexList* out);
// Directional-light shadow casters through the occlusion kit.
void CullShadowCastersWithOcclusion(const CullingParameters& parameters, VisibleIndexList* out);
