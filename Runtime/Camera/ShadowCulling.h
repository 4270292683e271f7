#pragma once
// Shadow caster culling: the per-camera shadow record (frustum, shadow
// distance, fade sphere, cascade data), the light-specific culling planes,
// which renderers cast into a light's map with which pass and cascades, and
// the fade values receivers read. The record lives on the caller's stack for
// one camera; the caster lists live in temporary memory for one light.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Camera;
class Light;
class Material;
class Shader;
class BaseRenderer;
struct SceneNode;
struct CullingParameters;

constexpr int kMaxShadowCascades = 4;
constexpr int kMaxLightCullingPlanes = 10;
constexpr int kShadowLayerCount = 32;

// The split distances and fractions of the cascades (entries 0..count used).
struct ShadowCascadeSplits
{
    float distances[kMaxShadowCascades + 1] = {};
    float fractions[kMaxShadowCascades + 1] = {};
};

// The camera's replacement shader for the shadow passes: null when none.
struct ShadowReplacementData
{
    Shader* shader = nullptr;
    int tagName = -1; // the shader tag's name index
    bool useTag = false;
};

// What the record needs of the camera: the camera fills it (FillShadowCameraData),
// tests build it directly.
struct ShadowCameraData
{
    Rectf pixelRect;
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;
    Matrix4x4f projection;     // the camera's own
    Matrix4x4f viewProjection; // projection * worldToCamera
    // The projection rebuilt with the camera's own near and far planes.
    Matrix4x4f implicitProjection;
    float nearPlane = 0.3f; // effective
    float farPlane = 1000.0f;
    float fieldOfView = 60.0f;
    bool orthographic = false;
    float layerCullDistances[kShadowLayerCount] = {};
    bool sphericalLayerCulling = false;
    UInt32 cullingMask = 0xFFFFFFFFu;
};

// The quality level's shadow settings (the player's answers come through
// the player settings queries).
struct ShadowQuality
{
    int shadows = 0;          // 0 off, 1 hard only, 2 hard and soft
    int shadowResolution = 0; // 0..3
    int shadowProjection = 1; // 1 = split spheres (stable fit)
    int shadowCascades = 1;   // 1, 2 or 4
    float shadowDistance = 15.0f;
};
// The current quality level's (CameraSettings).
ShadowQuality GetCurrentShadowQuality();

struct ShadowCullData
{
    Camera* camera = nullptr;
    Matrix4x4f invCullingViewProj;
    Matrix4x4f cullingViewProj;
    Matrix4x4f cameraViewProj;
    Vector3f cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f viewDir = Vector3f(0.0f, 0.0f, 0.0f);
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    float layerCullDistances[kShadowLayerCount] = {};
    bool layerCullSpherical = false;
    UInt32 cameraCullingMask = 0xFFFFFFFFu;
    float baseFarDistance = 0.0f; // the far plane's distance term before the shadow distance
    Plane shadowCullPlanes[6];    // left, right, bottom, top, near, far (at the shadow distance)
    Plane cameraCullPlanes[6];    // a copy the light-specific planes start from
    float farPlaneTerm = 0.0f;    // baseFarDistance + camera far
    Vector3f shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    float shadowCullRadius = 0.0f;
    float shadowCullSquareRadius = 0.0f;
    bool useSphereCulling = false;
    float shadowDistance = 0.0f;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float farNearRatio = 0.0f; // shadow distance / camera far
    int shadowProjection = 0;  // the quality level's, when the record was made
    float fieldOfView = 60.0f;
    bool orthographic = false;
    Matrix4x4f implicitProjection;
    Matrix4x4f cameraToWorld;
    const CullingParameters* sceneCullParameters = nullptr;
    ShadowReplacementData replacement;
    // Filled by the shadow maps, per light.
    int shadowCascadeCount = 1;
    ShadowCascadeSplits splits;
    Vector4f splitSphereCentersAndSquaredRadii[kMaxShadowCascades];
    int resolutionShift = 0;
};

// Algorithm of the record from the camera data (the camera position is the caller's).
void SetupShadowCullData(const ShadowCameraData& camera, const ShadowQuality& quality, const Vector3f& cameraPosition,
                         const ShadowReplacementData* replacement, const CullingParameters* sceneCull,
                         ShadowCullData& out);
// The camera's own data, then the above with the current quality; out.camera = &camera.
void FillShadowCameraData(Camera& camera, ShadowCameraData& out);
void SetupShadowCullData(Camera& camera, const Vector3f& cameraPosition, const ShadowReplacementData* replacement,
                         const CullingParameters* sceneCull, ShadowCullData& out);

// 0.4 * clamp(1 - fov / 180, 0, 1); NaN gives 0.
float CalcShadowSphereOffset(float fieldOfView);
// False (nothing changed) with shadowProjection 0; else the fade sphere.
bool GetShadowFadeSphere(const ShadowCullData& data, Vector3f& outCenter, float& inOutRadius);
// _LightShadowData and the fade centre and type; true when the sphere was used.
bool CalcLightShadowData(const ShadowCullData& data, float strength, Vector4f& outLightShadowData,
                         Vector4f& outFadeCenterAndType);
// The same for a light (its shadow strength is the caller's).
bool CalculateLightShadowFade(const ShadowCullData& data, const Light& light, float strength, Vector4f& outFade,
                              Vector4f& outFadeCenterAndType);

// Can a receiver with these bounds be in shadow range?
bool IsReceiverInShadowRange(const ShadowCullData& data, const AABB& bounds);
bool IsObjectWithinShadowRange(const ShadowCullData& data, const AABB& bounds);

// A light's culling planes: up to 10.
struct ShadowCasterCullingPlanes
{
    Plane planes[kMaxLightCullingPlanes];
    int count = 0;
};
// skipMask bit i skips camera plane i (its flags still count). For a directional
// light lightVector is the light's direction (its (0, 0, 1) axis), else its position.
void CalculateShadowCasterCullingPlanes(const Plane cameraPlanes[6], const Vector3f corners[8],
                                        const Vector3f& lightVector, bool directional, UInt32 skipMask,
                                        ShadowCasterCullingPlanes& out);

// The light as culling sees it.
struct ShadowLightData
{
    int type = 1; // LightType
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal; // without scale
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f forward = Vector3f(0.0f, 0.0f, 1.0f); // the (0, 0, 1) axis
    float range = 10.0f;
    float spotCotangent = 1.0f;
    UInt32 cullingMask = 0xFFFFFFFFu;
};
void GetShadowLightData(const Light& light, ShadowLightData& out);

struct ShadowCasterPartData
{
    int subsetIndex = 0;
    int subShaderIndex = 0;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

struct ShadowCasterData
{
    const SceneNode* node = nullptr;
    const AABB* worldAABB = nullptr;
    UInt32 partsStart = 0;
    UInt32 partsEnd = 0;
    UInt32 visibleCascades = 0; // bit i: draw into cascade or cube face i
};

typedef dynamic_array<ShadowCasterData> ShadowCasters;
typedef dynamic_array<ShadowCasterPartData> ShadowCasterParts;

// A candidate list of the culling parameters' shape (bounds, nodes, count).
struct ShadowCandidateList
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int count = 0;
};
constexpr int kShadowCandidateListCount = 5;
struct ShadowCandidateLists
{
    ShadowCandidateList lists[kShadowCandidateListCount];
    // The camera's LOD mask per LOD group (null: no LOD filtering).
    const UInt8* lodMasks = nullptr;
    int lodMaskCount = 0;
};
// Per-list indices of the candidates that survive.
struct ShadowCasterIndexLists
{
    dynamic_array<int> lists[kShadowCandidateListCount];
};

// The caster candidates of one light, then collected into casters and parts.
// Candidates come from the record's scene culling parameters; a plane cull
// then the per-candidate filter.
void CullShadowCasters(const ShadowLightData& light, const ShadowCullData& data, bool excludeLightmapped,
                       const ShadowCandidateLists& candidates, ShadowCasterIndexLists& out);
void CollectShadowCasters(const ShadowLightData& light, const ShadowCullData& data,
                          const ShadowCandidateLists& candidates, const ShadowCasterIndexLists& indices,
                          MinMaxAABB& casterBounds, ShadowCasters& casters, ShadowCasterParts& parts);

// A directional light's cascade slice.
struct ShadowCascadeInfo
{
    bool enabled = false;
    Matrix4x4f viewMatrix;
    Matrix4x4f projMatrix;
    Vector3f sphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
    float sphereRadius = -1e9f;
    float minViewDistance = 0.0f;
    float maxViewDistance = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    Vector3f lightRight = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f lightUp = Vector3f(0.0f, 1.0f, 0.0f);
};
void ComputeCascadeCasterMasks(ShadowCasters& casters, const ShadowCascadeInfo* cascades, int cascadeCount,
                               const ShadowLightData& light, const ShadowCullData& data);
