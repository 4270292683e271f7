#pragma once
// One camera's culling output for one render: the visible index list of each
// of the five candidate lists, the visible nodes with their transform data,
// the active lights with each node's light indices, the shadowed lights, LOD
// masks and the culling parameters the culling ran with. Made fresh on the
// caller's stack per render; invalid until the camera's cull completes.
// Main thread only.
#include <memory>
#include "Platform/Occlusion/Occlusion.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Mesh/IRendererScene.h"

class Camera;
class Shader;
struct CameraCullingResults;
struct ShadowCullData;

// The candidate lists, in this order.
enum CullingListIndex
{
    kStaticRenderers = 0,   // the scene nodes the occlusion data covers
    kDynamicRenderers = 1,  // the remaining scene nodes
    kSceneIntermediate = 2, // scene-wide one-frame renderers
    kCameraIntermediate = 3, // the camera's own one-frame renderers
    kTerrainRenderers = 4,
    kCullingListCount = 5
};

enum LayerCullKind
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

constexpr int kMaxCullingPlanes = 10;
constexpr int kCullingLayerCount = 32;

// Request flags of a cull.
enum CullFlag
{
    kCullFlagForceEvenIfCameraIsNotActive = 1,
    kCullFlagOcclusionCull = 2,
    kCullFlagNeedsLighting = 4,
};

struct CullingNodeList
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int count = 0;
};

// Indices into one candidate list; room for all its candidates. The indices
// live in the results' visibleIndexStorage (not owned here).
struct VisibleIndexList
{
    int* indices = nullptr;
    int count = 0;
    int capacity = 0;
};

// What the renderer-list culling reads; the shadow caster culling works on
// copies with a light's planes.
struct CullingParameters
{
    Plane cullingPlanes[kMaxCullingPlanes];
    int cullingPlaneCount = 0;
    UInt32 cullingMask = 0;
    // Spherical: each layer's distance (0 = no limit); planar: each layer's
    // far-plane distance term along the far plane's normal.
    float layerFarCullDistances[kCullingLayerCount] = {};
    int layerCull = kLayerCullNone;
    // Planar layer culling: the normal of the camera's far plane.
    Vector3f layerCullFarNormal = Vector3f(0.0f, 0.0f, 0.0f);
    bool isOrthographic = false;
    Matrix4x4f worldToClipMatrix;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    CullingNodeList nodeLists[kCullingListCount];
    // One mask byte per LOD group (count entries).
    const UInt8* lodMasks = nullptr;
    int lodMaskCount = 0;
    // Occlusion: use, and the two copies for shadow casters and lights.
    bool useOcclusionCulling = false;
    bool useShadowCasterCulling = false;
    bool useLightOcclusionCulling = false;
    const occlusion::Data* occlusionData = nullptr;
    // Gate states: one bit per gate (1 open), or null.
    const UInt32* gateStateWords = nullptr;
    int gateCount = 0;
    occlusion::Query* occlusionQuery = nullptr;
    UInt32 occlusionQueryFlags = 0;
    // Shadow casters only: the light's direction.
    Vector3f lightDirection = Vector3f(0.0f, 0.0f, 0.0f);
    // The exclude-lightmapped flag: forward rendering without dual lightmaps.
    bool excludeLightmappedShadowCasters = false;
};

// Installs planes (at most kMaxCullingPlanes; more are dropped with an error,
// a negative count installs none).
void SetCullingPlanes(CullingParameters& parameters, const Plane* planes, int planeCount);

// The camera's own parameters.
struct SceneCullingParameters : CullingParameters
{
    Vector3f lodPosition = Vector3f(0.0f, 0.0f, 0.0f);
    float lodFieldOfView = 60.0f;
    float orthoSize = 5.0f;
    int cameraPixelHeight = 0;
    bool needsPerObjectLights = false;
    bool lightsAndShadows = false;
    int renderPath = 1;
    CameraCullingResults* results = nullptr;
    UInt32 occlusionQueryWords[3] = {};
};

// What a cull was asked for (on the caller's stack).
struct CameraCullingRequest
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTag = 0;
    bool hasReplacementTag = false;
    int flags = 0; // CullFlag bits
    UInt32 occlusionWords[2] = {};
};

// One visible renderer: its transform data copied at culling time. The
// renderer is the scene's (not owned), alive for the frame that culled it.
struct VisibleNode : BaseRenderer::TransformInfo
{
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
};

// The occlusion query and its buffers, made per cull when the scene has data.
struct CullingOcclusionQuery
{
    dynamic_array<int> objectIndices;
    dynamic_array<UInt8, 16> storage;
    occlusion::Query* query = nullptr;
    occlusion::IndexList staticList = {};
    occlusion::IndexList clusterList = {};
    ~CullingOcclusionQuery();
};

struct ShadowCullDataDeleter
{
    void operator()(ShadowCullData* data) const;
};

struct CameraCullingResults
{
    CameraCullingResults();
    ~CameraCullingResults();
    CameraCullingResults(const CameraCullingResults&) = delete;
    CameraCullingResults& operator=(const CameraCullingResults&) = delete;

    VisibleIndexList visibleIndices[kCullingListCount];
    dynamic_array<int> visibleIndexStorage[kCullingListCount];
    std::unique_ptr<CullingOcclusionQuery> occlusionQuery;
    dynamic_array<VisibleNode> visibleNodes;
    ActiveLights activeLights;
    // Node i's lights: perObjectLightIndices[offset i .. offset i+1).
    dynamic_array<int> perObjectLightIndices;
    dynamic_array<int> perObjectLightOffsets;
    dynamic_array<int> shadowedLights;
    SceneCullingParameters parameters;
    dynamic_array<UInt8> lodMasks;
    dynamic_array<float> lodFades;
    dynamic_array<SceneNode> terrainNodes;
    dynamic_array<AABB> terrainBounds;
    std::unique_ptr<ShadowCullData, ShadowCullDataDeleter> shadowCullData;
    Shader* replacementShader = nullptr; // the request's, not owned
    int replacementTag = 0;
    bool hasReplacementTag = false;
    bool isValid = false;

    // Each index list gets room for its node list's count, count 0.
    void CreateVisibleIndexLists();
    // The lights of visible node i (none when per-object lights were not built).
    int GetObjectLightCount(int node) const;
    const int* GetObjectLights(int node) const;
};

// The camera's cull after its parameters are prepared: the visible nodes,
// their lights (when the parameters want lights and shadows), became-visible,
// "OnWillRenderObject" and the transform data copied into the visible nodes.
void CullScene(SceneCullingParameters& parameters, CameraCullingResults& results);
// The active lights, each visible node's light indices and the shadowed lights.
void CollectPerObjectLights(const SceneCullingParameters& parameters, CameraCullingResults& results);
// Binds the node lists, makes the index lists and, with occlusion data, the query.
void PrepareOcclusionQuery(CameraCullingResults& results, const occlusion::Data* data, const CullingNodeList* nodeLists);
