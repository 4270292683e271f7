/*
 * Turns a camera into what its render needs: visible renderers with copied transform data, active
 * lights, per-object light lists and a shadow record. Cull and CullForStandaloneRender build a
 * request for CustomCull, which sends the pre-cull message, settles pending scene changes, fills
 * the parameters in PrepareCullingResults and runs CullScene. CullScene culls to index lists,
 * flattens them into visible nodes, collects lights and last calls the renderers back, then
 * repairs what those callbacks touched. The CameraCullingResults object is the shared state: its
 * parameters point into its own arrays and into the scene's, so neither may move while they are in
 * use.
 */
#include <algorithm>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RendererListCulling.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Mesh/LODGroupManager.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Scene/TerrainInterface.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include "Runtime/Textures/LightmapSettings.h"

namespace
{
const char* const kRecursiveCullingError = "Recursive culling with the same camera is not possible.";

// Lightmap mode 1 is dual lightmaps.
constexpr int kDualLightmapsMode = 1;

// Without a settings object the mode reads as 0, which is not the dual mode, so callers take the
// non-dual route.
int CurrentLightmapsMode()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetLightmapsMode() : 0;
}

bool LightProbesPresent()
{
    const LightProbeSet* set = GetLightProbeSet();
    return set != nullptr && !set->positions.empty();
}

// Only a Renderer component carries the probe setting; any other kind of BaseRenderer fails the
// cast and gives false.
bool RendererUsesLightProbes(const BaseRenderer& renderer)
{
    const Renderer* component = dynamic_cast<const Renderer*>(&renderer);
    return component != nullptr && component->GetUseLightProbes();
}

// Some renderer of the lists has a material without a deferred-lighting pass:
// those objects are drawn forward and need their own light lists.
bool AnyMaterialLacksDeferredPass(const CullingNodeList* lists)
{
    for (int l = 0; l < kCullingListCount; ++l)
    {
        for (int i = 0; i < lists[l].count; ++i)
        {
            const SceneNode& node = lists[l].nodes[i];
            // A pending node's renderer may already be gone.
            if (node.renderer == nullptr || node.pendingRemoval)
                continue;
            // A renderer without materials, or a material without a shader or parsed shader, has
            // no say in the answer.
            const int materialCount = node.renderer->GetMaterialCount();
            for (int m = 0; m < materialCount; ++m)
            {
                Material* material = node.renderer->GetMaterial(m);
                Shader* shader = material != nullptr ? material->GetShader() : nullptr;
                const ShaderKit::ParsedShader* parsed = shader != nullptr ? shader->GetShaderKitShader() : nullptr;
                // One entry of -1 settles the answer, so the walk stops at the first hit.
                if (parsed != nullptr && parsed->bestForPath[3] == -1)
                    return true;
            }
        }
    }
    return false;
}

// Stores raw pointers and counts, so a binding holds only until either container grows; that is
// why CustomCull binds again after the callbacks. Without a scene the shared list is reset, while
// the camera's own list is bound in both cases.
void BindIntermediateLists(Camera& camera, RendererScene* scene, CullingNodeList* lists)
{
    if (scene != nullptr)
    {
        IntermediateRenderers& shared = scene->GetIntermediateRenderers();
        lists[kSceneIntermediate] = {shared.GetBoundingBoxes(), shared.GetSceneNodes(), shared.GetRendererCount()};
    }
    else
        lists[kSceneIntermediate] = CullingNodeList();
    IntermediateRenderers& own = camera.GetIntermediateRenderers();
    lists[kCameraIntermediate] = {own.GetBoundingBoxes(), own.GetSceneNodes(), own.GetRendererCount()};
}

// Copies the renderer's transform data, refreshing it first when it is dirty.
inline void CopyTransformInfo(BaseRenderer& renderer, VisibleNode& node)
{
    if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
        renderer.GetWorldBounds(); // refreshes and clears both marks
    // Only the TransformInfo base is assigned, so whatever VisibleNode adds to it keeps its value
    // when a node that is already filled gets refreshed.
    static_cast<BaseRenderer::TransformInfo&>(node) = renderer.GetTransformInfo();
}

// Dereferences every node's renderer. CullScene therefore drops the nodes of destroyed scene
// renderers before it calls this.
void UpdateVisibleNodeTransforms(CameraCullingResults& results)
{
    for (VisibleNode& node : results.visibleNodes)
        CopyTransformInfo(*node.renderer, node);
}

// What the light culling reads of the camera's shadow record.
LightCullingView LightViewOf(const ShadowCullData& data)
{
    // The view keeps a pointer to the record in its source field, so it must not outlive the
    // record. CollectPerObjectLights uses it as a temporary for a single call.
    LightCullingView view;
    view.camera = data.camera;
    view.cameraPosition = data.cameraPosition;
    view.viewDirection = data.viewDir;
    view.cameraWorldToClip = data.cameraViewProj;
    view.cameraNear = data.projectionNear;
    view.cameraFar = data.projectionFar;
    view.shadowDistance = data.shadowDistance;
    // Index 5 is the far plane, the same order in which CalculateCullingParameters takes its far
    // normal from planes[5].
    view.shadowFarPlane = data.shadowCullPlanes[5];
    view.fadeSphereCenter = data.shadowCullCenter;
    view.fadeSphereRadius = data.shadowCullRadius;
    view.useFadeSphere = data.useSphereCulling;
    view.source = &data;
    view.withinShadowRange = &IsObjectWithinShadowRange;
    return view;
}

// Distance in nodes between the one being copied and the one prefetched. With 10 visible nodes
// only k = 0 and k = 1 prefetch, since 2 + 8 already reaches the count.
constexpr int kPrefetchAhead = 8;

// Where a visible node came from: its list and its index there.
struct NodeSource
{
    int list;
    int index;
};

// Drops the visible nodes whose scene node went pending while renderers were
// called back (a handler destroyed the renderer), with their light lists.
void DropRemovedNodes(CameraCullingResults& results, const dynamic_array<NodeSource>& sources)
{
    const CullingNodeList* lists = results.parameters.nodeLists;
    // One offset per node plus a closing one means that light lists were collected. An offset
    // array of any other size is left alone and only the nodes are compacted.
    const bool hasLightLists = results.perObjectLightOffsets.size() == results.visibleNodes.size() + 1;
    size_t kept = 0;
    int keptLights = 0;
    for (size_t i = 0; i < results.visibleNodes.size(); ++i)
    {
        const NodeSource& source = sources[i];
        // Terrain and intermediate nodes are always kept and their lists are not read here:
        // handlers may have queued draws, so the intermediate pointers in the parameters can be
        // stale at this point.
        const bool sceneNode = source.list == kStaticRenderers || source.list == kDynamicRenderers;
        if (sceneNode && lists[source.list].nodes[source.index].pendingRemoval)
            continue;
        if (hasLightLists)
        {
            // The copy can work in place because kept never passes i and keptLights never passes
            // begin. With offsets 0, 2, 5, 6 and the middle node dropped, the last node's light
            // index moves from slot 5 to slot 2 and the offsets become 0, 2, 3.
            const int begin = results.perObjectLightOffsets[i];
            const int end = results.perObjectLightOffsets[i + 1];
            results.perObjectLightOffsets[kept] = keptLights;
            for (int k = begin; k < end; ++k)
                results.perObjectLightIndices[keptLights++] = results.perObjectLightIndices[k];
        }
        results.visibleNodes[kept++] = results.visibleNodes[i];
    }
    // When nothing was dropped, each value was written back to its own place, so the arrays are
    // already right.
    if (kept == results.visibleNodes.size())
        return;
    results.visibleNodes.resize_uninitialized(kept);
    if (hasLightLists)
    {
        results.perObjectLightOffsets[kept] = keptLights;
        results.perObjectLightOffsets.resize_uninitialized(kept + 1);
        results.perObjectLightIndices.resize_uninitialized(keptLights);
    }
}
} // namespace

// Stores the node lists in the results, makes the visible index lists and, when there is occlusion
// data, opens a query over memory that the results own. CreateVisibleIndexLists gets no arguments,
// so the node lists have to be stored before it runs.
void PrepareOcclusionQuery(CameraCullingResults& results, const occlusion::Data* data, const CullingNodeList* nodeLists)
{
    for (int i = 0; i < kCullingListCount; ++i)
        results.parameters.nodeLists[i] = nodeLists[i];
    results.CreateVisibleIndexLists();
    // A reused results object must not keep the query of an earlier cull when this one has no
    // data.
    results.occlusionQuery.reset();
    if (data == nullptr)
        return;

    auto record = std::make_unique<CullingOcclusionQuery>();
    const int objectCount = occlusion::DataObjectCount(data);
    // A count of zero or less gives an empty array; a negative value converted to an unsigned size
    // would be huge.
    record->objectIndices.resize_initialized(objectCount > 0 ? objectCount : 0, 0);
    record->storage.resize_uninitialized(occlusion::kQueryStorageSize);
    VisibleIndexList& statics = results.visibleIndices[kStaticRenderers];
    // The query's static list borrows the index array made above instead of owning one, so the two
    // must live equally long. Both belong to the results.
    record->staticList = {statics.indices, statics.capacity, 0};
    record->clusterList = {record->objectIndices.data(), int(record->objectIndices.size()), 0};
    // The query works in the record's own storage. Moving the unique_ptr afterwards leaves the
    // record at the same address, so pointers into it stay good.
    record->query = occlusion::QueryCreate(record->storage.data(), record->storage.size(), data);
    // Without a query the renderer-list culling falls back to the planes.
    results.occlusionQuery = std::move(record);
}

// Sets no force flag, so CustomCull turns away a camera that is disabled or whose object is
// inactive.
void Camera::Cull(CameraCullingResults& results)
{
    CameraCullingRequest request;
    request.camera = this;
    request.flags = kCullFlagNeedsLighting | (m_OcclusionCulling ? kCullFlagOcclusionCull : 0);
    CustomCull(request, results);
}

// Unlike Cull, this also works for a camera that is switched off, and it can bring its own
// replacement shader. With a null replacement the tag is ignored and CustomCull falls back to the
// camera's own replacement, if it has one.
void Camera::CullForStandaloneRender(Shader* replacement, const EngineString& replacementTag,
                                     CameraCullingResults& results)
{
    CameraCullingRequest request;
    request.camera = this;
    request.flags = kCullFlagForceEvenIfCameraIsNotActive | kCullFlagNeedsLighting |
                    (m_OcclusionCulling ? kCullFlagOcclusionCull : 0);
    if (replacement != nullptr)
    {
        request.replacementShader = replacement;
        request.replacementTag = ShaderKit::GetShaderTag(replacementTag.c_str());
        // Whether a tag was given is kept apart from the tag value, so later code need not judge
        // by the value.
        request.hasReplacementTag = !replacementTag.empty();
    }
    CustomCull(request, results);
}

// Only a run that reaches the end sets isValid; the early returns leave the results as the caller
// passed them.
void Camera::CustomCull(const CameraCullingRequest& request, CameraCullingResults& results)
{
    // The flag stays up while terrain, scene and renderer callbacks run, so an
    // "OnWillRenderObject" handler that culls this same camera ends here. Each camera has its own
    // flag, so handlers may still cull another one.
    if (m_IsCulling)
    {
        ErrorStringObject(kRecursiveCullingError, this);
        return;
    }
    if (!IsValidToRender())
        return;
    if (GameObject* go = GetGameObject())
    {
        // Sent before any culling state is built, so changes that a handler makes to the camera
        // still count for this cull.
        MessageData data;
        go->SendMessageAny(kOnPreCull, data);
    }
    // Read again: the message may have switched the camera off.
    GameObject* go = GetGameObject();
    const bool active = go != nullptr && go->IsActive() && GetEnabled();
    if (!active && (request.flags & kCullFlagForceEvenIfCameraIsNotActive) == 0)
        return;

    // Set only now: an "OnPreCull" handler may cull this camera itself.
    m_IsCulling = true;
    // Terrains are culled before PrepareCullingResults collects their nodes. An empty mask skips
    // the step.
    if (m_CullingMask.m_Bits != 0)
        if (ITerrainManager* terrain = GetITerrainManager())
            terrain->CullAllTerrains(*this, m_CullingMask.m_Bits);
    // Pending renderer updates can still move objects, so they come before the scene brings its
    // dirty bounds up to date. Both must be done before the parameters take pointers to the
    // scene's nodes and bounds.
    FlushRendererUpdates();
    if (RendererScene* scene = GetRendererScenePtr())
        scene->UpdateDirtyBounds();

    PrepareCullingResults(request, GetRenderingPath(), results);

    // A shader given with the request wins over the camera's own. The choice has to be settled
    // here because the shadow setup below receives it.
    if (request.replacementShader != nullptr)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTag = request.replacementTag;
        results.hasReplacementTag = request.hasReplacementTag;
    }
    else if (Shader* shader = GetReplacementShader())
    {
        results.replacementShader = shader;
        results.replacementTag = ShaderKit::GetShaderTag(m_ReplacementTag.c_str());
        results.hasReplacementTag = !m_ReplacementTag.empty();
    }

    if (request.flags & kCullFlagNeedsLighting)
    {
        ShadowReplacementData replacement;
        replacement.shader = results.replacementShader;
        replacement.tagName = results.replacementTag;
        replacement.useTag = results.hasReplacementTag;
        std::unique_ptr<ShadowCullData, ShadowCullDataDeleter> record(new ShadowCullData());
        // The shadow code takes its caster candidates (and the occlusion
        // query, when there is one) from the scene parameters.
        SetupShadowCullData(*this, GetPosition(), results.replacementShader != nullptr ? &replacement : nullptr,
                            &results.parameters, *record);
        // CollectPerObjectLights builds its light view from this record and finds no lights
        // without it, so it must be in place before CullScene runs.
        results.shadowCullData = std::move(record);
    }

    CullScene(results.parameters, results);
    // "OnWillRenderObject" handlers may have queued one-frame draws: those lists may have moved.
    BindIntermediateLists(*this, GetRendererScenePtr(), results.parameters.nodeLists);
    results.isValid = true;
    // This is the only place that lowers the flag. A new early return between raising it and here
    // must lower it too, or the camera would refuse every later cull.
    m_IsCulling = false;
}

// The order of the steps matters: the material scan for deferred lighting reads the node lists
// stored by PrepareOcclusionQuery, and the LOD masks need the position, field of view and size set
// by CalculateCullingParameters.
void Camera::PrepareCullingResults(const CameraCullingRequest& request, RenderingPath path,
                                   CameraCullingResults& results)
{
    SceneCullingParameters& parameters = results.parameters;
    RendererScene* scene = GetRendererScenePtr();
    // Stays null when occlusion culling was not requested or there is no scene, and all the
    // occlusion settings below follow from that.
    OcclusionDataRef occlusionData;
    if ((request.flags & kCullFlagOcclusionCull) && scene != nullptr)
        occlusionData = scene->GetOcclusionData();

    CullingNodeList lists[kCullingListCount];
    if (scene != nullptr)
    {
        // The static nodes lead the scene's arrays; the scene counts none without occlusion data.
        const int staticCount = scene->GetStaticNodeCount();
        lists[kStaticRenderers] = {scene->GetBounds(), scene->GetNodes(), staticCount};
        lists[kDynamicRenderers] = {scene->GetDynamicBounds(), scene->GetDynamicNodes(), scene->GetDynamicNodeCount()};
    }
    BindIntermediateLists(*this, scene, lists);
    // The terrain arrays belong to the results because the node list points into them long after
    // this method returns.
    results.terrainNodes.clear();
    results.terrainBounds.clear();
    if (ITerrainManager* terrain = GetITerrainManager())
    {
        terrain->CollectTerrainNodes(results.terrainNodes, results.terrainBounds);
        // A node without its bounds (or the reverse) is left out.
        const size_t count = std::min(results.terrainNodes.size(), results.terrainBounds.size());
        // Bound only after the collecting is done, since growing the arrays may move them.
        lists[kTerrainRenderers] = {results.terrainBounds.data(), results.terrainNodes.data(), int(count)};
    }
    PrepareOcclusionQuery(results, occlusionData.data, lists);

    CalculateCullingParameters(parameters);

    // The reference and its data pointer are tested apart. A reference without data still sends
    // the renderer lists down the occlusion route, with no query, but keeps occlusion out of
    // shadow caster and light culling.
    const bool useOcclusion = !occlusionData.IsNull();
    parameters.useOcclusionCulling = useOcclusion;
    parameters.useShadowCasterCulling = useOcclusion && occlusionData.data != nullptr;
    parameters.useLightOcclusionCulling = parameters.useShadowCasterCulling;
    // A back pointer to the object that holds these parameters: a copy or move of the results
    // would leave it pointing at the old one.
    parameters.results = &results;
    parameters.occlusionData = occlusionData.data;
    parameters.occlusionQuery = results.occlusionQuery ? results.occlusionQuery->query : nullptr;
    parameters.gateStateWords = useOcclusion && scene != nullptr ? scene->GetGateState() : nullptr;
    parameters.gateCount = useOcclusion && scene != nullptr ? scene->GetGateCount() : 0;
    // The scene keeps no query word of its own: the middle word stays 0.
    parameters.occlusionQueryWords[0] = request.occlusionWords[0];
    parameters.occlusionQueryWords[1] = 0;
    parameters.occlusionQueryWords[2] = request.occlusionWords[1];
    parameters.occlusionQueryFlags = request.occlusionWords[0];

    // CustomCull builds the shadow record under the same flag, so the light collection finds a
    // record whenever this is true.
    parameters.lightsAndShadows = (request.flags & kCullFlagNeedsLighting) != 0;

    const int pathCode = static_cast<int>(path);
    switch (pathCode)
    {
    case kRenderPathForward:
    {
        const LightmapSettings* settings = GetLightmapSettingsPtr();
        // Lightmapped casters stay in only when settings exist and ask for dual lightmaps in
        // forward; without settings they are excluded.
        parameters.excludeLightmappedShadowCasters = !(settings != nullptr && settings->UseDualLightmapsInForward());
        parameters.needsPerObjectLights = true;
        break;
    }
    case kRenderPathDeferredLighting:
        parameters.excludeLightmappedShadowCasters = false;
        // The scan covers every candidate before visibility is known, so a single such material
        // turns on light lists for all visible nodes, even if its own renderer is off screen.
        parameters.needsPerObjectLights = AnyMaterialLacksDeferredPass(parameters.nodeLists);
        break;
    // Any path code other than the two above lands here too.
    default: // vertex lit
        parameters.excludeLightmappedShadowCasters = false;
        parameters.needsPerObjectLights = true;
        break;
    }
    parameters.renderPath = pathCode;

    results.lodMasks.clear();
    results.lodFades.clear();
    if (const LODGroupManager* lod = GetLODGroupManager())
    {
        const int groups = lod->GetLODGroupCount();
        // Both arrays start at zero with one entry per group. With no groups they stay empty and
        // the computation is skipped.
        results.lodMasks.resize_initialized(groups, 0);
        results.lodFades.resize_initialized(groups, 0.0f);
        LODParameters lodParameters;
        lodParameters.cameraPosition = parameters.lodPosition;
        lodParameters.fieldOfView = parameters.lodFieldOfView;
        lodParameters.orthoSize = parameters.orthoSize;
        lodParameters.isOrthographic = parameters.isOrthographic;
        if (groups > 0)
            lod->ComputeLODMasks(lodParameters, results.lodMasks.data(), results.lodFades.data());
    }
    // Taken after the resizing, which may move the array. Without an LOD manager the count is 0
    // and the pointer must not be read.
    parameters.lodMasks = results.lodMasks.data();
    parameters.lodMaskCount = int(results.lodMasks.size());
}

void Camera::CalculateCullingParameters(SceneCullingParameters& parameters) const
{
    const Matrix4x4f& viewProjection = GetViewProjectionMatrix();
    parameters.worldToClipMatrix = viewProjection;
    parameters.position = GetPosition();

    Plane planes[6];
    float baseDistance = 0.0f;
    // The call also hands back baseDistance, the offset to which the layer distances are added
    // below.
    CalculateFrustumPlanes(planes, viewProjection, m_FarClip, baseDistance, false);
    // Has to come before the layer block: it sets layerCull to kLayerCullNone and would wipe out
    // the mode chosen there.
    CalculateSceneCullingParameters(parameters, planes, 6);

    if (m_LayerCullSpherical)
    {
        // Spherical distances are passed on unchanged, zeros included; only the planar branch
        // replaces a zero.
        for (int i = 0; i < kCullingLayerCount; ++i)
            parameters.layerFarCullDistances[i] = m_LayerCullDistances[i];
        parameters.layerCull = kLayerCullSpherical;
    }
    else
    {
        // Each layer's far plane is the camera's far plane moved to its distance.
        for (int i = 0; i < kCullingLayerCount; ++i)
        {
            // A distance of 0 means the layer has no limit of its own and uses the far clip. With
            // a base of 5 and a far clip of 1000, a layer at 0 gets 1005 and a layer at 200 gets
            // 205.
            const float distance = m_LayerCullDistances[i] != 0.0f ? m_LayerCullDistances[i] : m_FarClip;
            parameters.layerFarCullDistances[i] = baseDistance + distance;
        }
        // One normal serves all layers, since their far planes are parallel and differ only in
        // distance.
        parameters.layerCullFarNormal = planes[5].normal;
        parameters.layerCull = kLayerCullPlanar;
    }
}

// The planes come from the caller and everything else from the camera, the matrix included, so
// planes that differ from the camera's frustum do not change the matrix.
void Camera::CalculateSceneCullingParameters(SceneCullingParameters& parameters, const Plane* planes,
                                             int planeCount) const
{
    const Vector3f position = GetPosition();
    parameters.lodPosition = position;
    parameters.lodFieldOfView = m_FieldOfView;
    parameters.orthoSize = m_OrthographicSize;
    // The conversion saturates, so an outsized height cannot overflow the integer.
    parameters.cameraPixelHeight = FloatToIntSaturated(GetPixelRect(false).height);
    SetCullingPlanes(parameters, planes, planeCount);
    parameters.layerCull = kLayerCullNone;
    parameters.isOrthographic = m_Orthographic;
    parameters.cullingMask = m_CullingMask.m_Bits;
    parameters.worldToClipMatrix = GetViewProjectionMatrix();
    parameters.position = position;
}

// Culls to index lists, copies the nodes, collects lights and calls the renderers back, in that
// order. After callbacks, removed nodes are dropped and transforms copied again, but the light
// lists are not rebuilt: they reflect the bounds from before the callbacks.
void CullScene(SceneCullingParameters& parameters, CameraCullingResults& results)
{
    if (parameters.useOcclusionCulling)
        CullRendererListsWithOcclusion(parameters, results.visibleIndices);
    else
        CullRendererLists(parameters, results.visibleIndices);

    // Counting first gives both arrays their final size, so the raw output pointers stay good
    // through the whole loop.
    int total = 0;
    for (int l = 0; l < kCullingListCount; ++l)
        total += results.visibleIndices[l].count;
    // Each node is written once, straight from its renderer.
    results.visibleNodes.resize_uninitialized(size_t(total));
    dynamic_array<NodeSource> sources(kMemTempAlloc);
    sources.resize_uninitialized(size_t(total));
    dynamic_array<NodeSource> willRender(kMemTempAlloc);
    VisibleNode* out = results.visibleNodes.data();
    NodeSource* source = sources.data();
    for (int l = 0; l < kCullingListCount; ++l)
    {
        const VisibleIndexList& visible = results.visibleIndices[l];
        const SceneNode* nodes = parameters.nodeLists[l].nodes;
        const bool sceneList = l == kStaticRenderers || l == kDynamicRenderers;
        for (int k = 0; k < visible.count; ++k)
        {
            // The renderers lie apart in memory: ask for one a few nodes ahead.
            if (k + kPrefetchAhead < visible.count)
            {
                // There is no null test here or in the copy below: a visible index must name a
                // node with a live renderer.
                const BaseRenderer* ahead = nodes[visible.indices[k + kPrefetchAhead]].renderer;
                __builtin_prefetch(&ahead->GetTransformInfo());
                // Also asks for the address 64 bytes on, as the transform data may reach past one
                // cache line.
                __builtin_prefetch(reinterpret_cast<const char*>(&ahead->GetTransformInfo()) + 64);
            }
            const int index = visible.indices[k];
            const SceneNode& node = nodes[index];
            // Only the scene's renderer components hear the message.
            if (node.wantsWillRenderObject && sceneList)
                willRender.push_back({l, index});
            CopyTransformInfo(*node.renderer, *out);
            out->renderer = node.renderer;
            // The array was sized without initializing it, so a field added to VisibleNode needs
            // its value written here as well.
            out->lodFade = 0.0f;
            *source++ = {l, index};
            ++out;
        }
    }

    if (parameters.lightsAndShadows)
        CollectPerObjectLights(parameters, results);

    // Renderer callbacks may move objects: only then is the transform data copied again.
    int callbacks = 0;
    RendererScene* scene = GetRendererScenePtr();
    // The lists count as the scene's only when they point at its current arrays. Otherwise the
    // indices would mean nothing to the scene, so it is neither notified nor locked.
    const bool sceneLists = scene != nullptr && parameters.nodeLists[kDynamicRenderers].nodes == scene->GetDynamicNodes();
    if (sceneLists)
    {
        const VisibleIndexList& statics = results.visibleIndices[kStaticRenderers];
        const VisibleIndexList& dynamics = results.visibleIndices[kDynamicRenderers];
        // The returned count joins the callbacks, so a notification alone can trigger the clean-up
        // and the second transform copy below.
        callbacks += scene->NotifyVisible(statics.indices, statics.count, dynamics.indices, dynamics.count);
    }

    // Removals asked for by the callbacks stay pending: the node lists point
    // into the scene's arrays until the render is over.
    if (sceneLists)
        scene->SetPreventAddRemove(true);
    for (const NodeSource& source : willRender)
    {
        const SceneNode& node = parameters.nodeLists[source.list].nodes[source.index];
        if (node.pendingRemoval || node.renderer == nullptr)
            continue; // an earlier handler destroyed it
        if (Renderer* renderer = dynamic_cast<Renderer*>(node.renderer))
        {
            MessageData data;
            renderer->SendMessageAny(kOnWillRenderObject, data);
            ++callbacks;
        }
    }
    if (sceneLists)
        scene->SetPreventAddRemove(false);
    // Only a callback can have asked for a removal.
    if (sceneLists && callbacks > 0)
        DropRemovedNodes(results, sources);
    if (callbacks > 0)
        UpdateVisibleNodeTransforms(results);
}

void CollectPerObjectLights(const SceneCullingParameters& parameters, CameraCullingResults& results)
{
    // Without a shadow record there is no light view to cull with, so the active lights are
    // emptied rather than left from an earlier cull.
    if (results.shadowCullData)
        FindActiveLights(parameters, LightViewOf(*results.shadowCullData), results.activeLights);
    else
        results.activeLights.Clear();

    // When no per-object lights are needed both arrays stay empty, which DropRemovedNodes
    // recognizes by the offset count.
    results.perObjectLightIndices.clear();
    results.perObjectLightOffsets.clear();
    if (parameters.needsPerObjectLights && results.activeLights.lights.empty())
    {
        // No light can touch any node: every list is empty.
        results.perObjectLightOffsets.resize_initialized(results.visibleNodes.size() + 1, 0);
    }
    else if (parameters.needsPerObjectLights)
    {
        const int count = int(results.visibleNodes.size());
        // Three lights per node is only an estimate to save reallocations; the array still grows
        // beyond it.
        results.perObjectLightIndices.reserve(size_t(count) * 3);
        results.perObjectLightOffsets.resize_uninitialized(count + 1);
        const bool probes = LightProbesPresent();
        const int lightmapsMode = CurrentLightmapsMode();
        const bool dualLightmaps = lightmapsMode == kDualLightmapsMode;
        for (int i = 0; i < count; ++i)
        {
            // Node i owns the indices from its offset up to the next one. Nodes touched by 2, 0
            // and 1 lights give offsets 0, 2, 2, 3, the last being the closing entry written after
            // the loop.
            results.perObjectLightOffsets[i] = int(results.perObjectLightIndices.size());
            const VisibleNode& node = results.visibleNodes[i];
            const BaseRenderer& renderer = *node.renderer;
            const int type = renderer.GetRendererType();
            const int layer = renderer.GetLayer();
            // Layer 3 gives 8. A layer out of range gives no bit at all, because shifting by a
            // negative or too large amount is undefined.
            const UInt32 layerBit = layer >= 0 && layer < kCullingLayerCount ? 1u << layer : 0u;
            // Outside vertex lit and dual lightmaps, an object lit by probes counts as lightmapped
            // too, unless it is an intermediate mesh. The dynamic cast stands last so that the
            // cheaper tests can spare it.
            const bool treatAsLightmapped =
                renderer.IsLightmappedForRendering() ||
                (parameters.renderPath != kRenderPathVertexLit && lightmapsMode != kDualLightmapsMode &&
                 type != kRendererIntermediateMesh && probes && RendererUsesLightProbes(renderer));
            // Appends to the shared index array, so nodes must be handled in order and nothing
            // else may append in between.
            CullLightsForObject(results.activeLights, node.worldAABB, node.localAABB, node.worldMatrix, node.invScale,
                                type, layerBit, treatAsLightmapped, dualLightmaps, results.perObjectLightIndices);
        }
        results.perObjectLightOffsets[count] = int(results.perObjectLightIndices.size());
    }

    // Room for every light up front: the records point into this array.
    results.shadowedLights.clear();
    results.shadowedLights.reserve(results.activeLights.lights.size());
    const bool shadows = GetCurrentShadowQuality().shadows != 0;
    for (size_t i = 0; i < results.activeLights.lights.size(); ++i)
    {
        ActiveLight& light = results.activeLights.lights[i];
        // Cleared before the tests, so a light that fails one of them holds no pointer into the
        // array that was just refilled.
        light.shadowedLight = nullptr;
        if (!shadows || !light.mayCastShadows || light.light == nullptr || light.light->GetShadows().m_Type == 0)
            continue;
        // Light and entry refer to each other: the entry stores the light's index and the light
        // points to the entry. If lights 0 and 2 of three cast shadows, the array holds 0, 2 and
        // light 2 points to slot 1.
        results.shadowedLights.push_back(int(i));
        light.shadowedLight = &results.shadowedLights.back();
    }
}
